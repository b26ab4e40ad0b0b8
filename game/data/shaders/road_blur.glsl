#version 330
// One pass of a nine-tap blur along blur_vector x texel_size.
layout(std140) uniform PSBlock {
  vec2 texel_size;
  vec2 blur_vector;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  const float w[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
  vec2 step = texel_size * blur_vector;
  vec4 sum = texture(kvg_BaseTexture, v_uv) * w[0];
  for (int i = 1; i < 5; ++i) {
    sum += texture(kvg_BaseTexture, v_uv + step * float(i)) * w[i];
    sum += texture(kvg_BaseTexture, v_uv - step * float(i)) * w[i];
  }
  o_colour = sum * v_colour;
}
