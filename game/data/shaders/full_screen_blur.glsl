#version 330
// The full-screen blur: a blur pass weighted by blur_amount on the halves it
// covers (left, right), darkened when asked, and kept sharp where the
// highlight mask (the blur masks' rectangles) is set.
layout(std140) uniform PSBlock {
  vec2 texel_size;
  vec2 blur_vector;
  float blur_amount;
  float left;
  float right;
  float darken;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D highlight_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  const float w[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
  vec2 step = texel_size * blur_vector * 2.0;
  vec4 sharp = texture(kvg_BaseTexture, v_uv);
  vec4 sum = sharp * w[0];
  for (int i = 1; i < 5; ++i) {
    sum += texture(kvg_BaseTexture, v_uv + step * float(i)) * w[i];
    sum += texture(kvg_BaseTexture, v_uv - step * float(i)) * w[i];
  }
  float side = v_uv.x < 0.5 ? left : right;
  float amount = blur_amount * side * (1.0 - texture(highlight_tex, v_uv).a);
  vec4 c = mix(sharp, sum, amount);
  c.rgb *= 1.0 - 0.35 * amount * darken;
  o_colour = c * v_colour;
}
