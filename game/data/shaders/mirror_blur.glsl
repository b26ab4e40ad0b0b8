#version 330
// The rear-view mirror's blur: one nine-tap pass along blur_vector in steps of
// texel_size, whose strength at each pixel follows the blur mask ("blur_surf"):
// where the mask is bright (the highlighted seat) the picture stays sharp, where
// it is black it is blurred fully.
layout(std140) uniform PSBlock {
  vec2 texel_size;
  vec2 blur_vector;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D blur_surf;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  const float w[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
  float strength = 1.0 - clamp(texture(blur_surf, v_uv).r, 0.0, 1.0);
  vec2 step = texel_size * blur_vector * (0.25 + 1.75 * strength);
  vec4 sharp = texture(kvg_BaseTexture, v_uv);
  vec4 sum = sharp * w[0];
  for (int i = 1; i < 5; ++i) {
    sum += texture(kvg_BaseTexture, v_uv + step * float(i)) * w[i];
    sum += texture(kvg_BaseTexture, v_uv - step * float(i)) * w[i];
  }
  o_colour = mix(sharp, sum, strength) * v_colour;
}
