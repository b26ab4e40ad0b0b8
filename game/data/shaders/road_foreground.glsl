#version 330
// The road scene's foreground composite: graded by its set, darkened toward
// darkness_col by the night amount except where the light surface shines,
// shaded by the forest shadow at shadow_alpha, brightened by thunder.
layout(std140) uniform PSBlock {
  float night;
  vec3 darkness_col;
  float thunder;
  float shadow_alpha;
  float lut_strength;
  float lut_strength_env;
  float lut_strength_env_prev;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D light_tex;
uniform sampler2D bg_tex;
uniform sampler2D fox_tex;
uniform sampler2D shadow_tex;
uniform sampler2D lut_tex;
uniform sampler2D lut_tex_env;
uniform sampler2D lut_tex_env_prev;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
vec3 Look(sampler2D strip, vec3 c) {
  float cell = floor(c.b * 15.0);
  vec2 uv = vec2((cell * 16.0 + c.r * 15.0 + 0.5) / 256.0, (c.g * 15.0 + 0.5) / 16.0);
  return texture(strip, uv).rgb;
}
// The base table, then the current and the previous environment's, each by its strength.
vec3 Grade(vec3 c) {
  c = mix(c, Look(lut_tex, c), lut_strength);
  c = mix(c, Look(lut_tex_env, c), lut_strength_env);
  return mix(c, Look(lut_tex_env_prev, c), lut_strength_env_prev);
}
// Colours arrive premultiplied: graded on the straight colour, multiplied back.
vec3 Straight(vec4 c) { return c.a > 0.0 ? c.rgb / c.a : vec3(0.0); }
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv) * v_colour;
  vec3 g = Grade(Straight(c));
  float n = clamp(night, 0.0, 1.0);
  vec3 light = texture(light_tex, v_uv).rgb;
  vec3 dark = mix(g, g * darkness_col, n);
  g = dark + g * light * n;
  g *= 1.0 - texture(shadow_tex, v_uv).a * shadow_alpha;
  g = clamp(g + vec3(thunder), 0.0, 1.0);
  o_colour = vec4(g * c.a, c.a);
}
