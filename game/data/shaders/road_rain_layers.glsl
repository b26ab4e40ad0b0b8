#version 330
// The falling rain, made here from two rain textures scrolled at two rates
// (pos falls, pos2 follows the road) and a rain wave (a gust crossing the
// screen at wave_pos, its two frames blended). Night: the drops are dark
// and pick up the scene's lights (night_tex). full_force draws every drop
// at full strength. scale maps the target's size back to 480 x 270.
layout(std140) uniform PSBlock {
  vec2 scale;
  float pos;
  float pos2;
  float wave_pos;
  float night;
  float full_force;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D rain1;
uniform sampler2D rain2;
uniform sampler2D rainwave1;
uniform sampler2D rainwave2;
uniform sampler2D night_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec2 uv = v_uv / max(scale, vec2(0.001));
  float r1 = texture(rain1, fract(uv * vec2(3.75, 2.1) + vec2(0.3 * pos - pos2 * 0.002, pos * 2.0))).r;
  float r2 = texture(rain2, fract(uv * vec2(5.0, 2.8) + vec2(0.4 * pos - pos2 * 0.003, pos * 3.0))).r;
  float drops = step(0.82, r1) * 0.6 + step(0.86, r2) * 0.4;
  vec2 wuv = fract(vec2(uv.x - wave_pos, uv.y));
  float wave = mix(texture(rainwave1, wuv).r, texture(rainwave2, wuv).r, 0.5);
  float gust = smoothstep(0.35, 0.0, abs(uv.x - wave_pos)) * wave;
  float strength = mix(0.45 + 0.55 * gust, 1.0, clamp(full_force, 0.0, 1.0));
  vec3 colour = vec3(0.78, 0.82, 0.9);
  if (night > 0.5) colour = colour * 0.25 + texture(night_tex, uv).rgb * 0.6;
  float base = texture(kvg_BaseTexture, v_uv).a * 0.0;
  o_colour = vec4(colour, clamp(drops * strength + base, 0.0, 1.0));
}
