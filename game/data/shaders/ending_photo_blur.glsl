#version 330
// The ending photo's soft focus: one pass of a nine-tap binomial blur along
// blur_vector, texel_size apart; two passes (down, then across) make the photo.
layout(std140) uniform PSBlock {
  vec2 texel_size;
  vec2 blur_vector;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  // Row 8 of the binomial triangle, over 256: the weights sum to one.
  const float w[5] = float[](70.0 / 256.0, 56.0 / 256.0, 28.0 / 256.0, 8.0 / 256.0, 1.0 / 256.0);
  vec2 step = texel_size * blur_vector;
  vec4 sum = texture(kvg_BaseTexture, v_uv) * w[0];
  for (int i = 1; i < 5; ++i) {
    sum += texture(kvg_BaseTexture, v_uv + step * float(i)) * w[i];
    sum += texture(kvg_BaseTexture, v_uv - step * float(i)) * w[i];
  }
  o_colour = sum * v_colour;
}
