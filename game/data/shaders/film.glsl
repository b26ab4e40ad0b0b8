#version 330
// The film look: a colour look-up strip (256 x 16, 16 cells of 16) mixed in
// by lut_strength, the streamer strip instead in streamer mode, two
// scrolling noise layers and a faint grain.
layout(std140) uniform PSBlock {
  float noise_pos1;
  float noise_pos2;
  float lut_strength;
  float streamer_mode;
  float uYrot;
  float uScale;
  float uFreq;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D lut_tex;
uniform sampler2D noise_tex;
uniform sampler2D pure_noise_tex;
uniform sampler2D streamer_lut_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
vec3 Look(sampler2D strip, vec3 c) {
  float cell = floor(c.b * 15.0);
  vec2 uv = vec2((cell * 16.0 + c.r * 15.0 + 0.5) / 256.0, (c.g * 15.0 + 0.5) / 16.0);
  return texture(strip, uv).rgb;
}
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv);
  vec3 looked = streamer_mode > 0.5 ? Look(streamer_lut_tex, c.rgb) : Look(lut_tex, c.rgb);
  vec3 graded = mix(c.rgb, looked, lut_strength);
  float n1 = texture(noise_tex, fract(v_uv * uScale + vec2(noise_pos1, noise_pos1 * 0.5))).r;
  float n2 = texture(noise_tex, fract(v_uv * uScale + vec2(noise_pos2 * 0.5, noise_pos2))).r;
  float grain = texture(pure_noise_tex, fract(v_uv + vec2(uYrot, 0.0) + sin(v_uv.y * uFreq) * 0.0)).r;
  graded += ((n1 + n2) * 0.5 - 0.5) * 0.03 + (grain - 0.5) * 0.02;
  o_colour = vec4(graded, c.a) * v_colour;
}
