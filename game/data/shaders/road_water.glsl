#version 330
// The background's water layers. Stand-in arithmetic: it passes the texture
// through; the drawing's own issue writes the real pass. Every uniform and
// sampler the road controller looks up is declared so its handle resolves.
layout(std140) uniform PSBlock {
  vec3 water_shift_RGB;
  vec2 distort_strength;
  vec2 pattern_size;
  vec3 water_col;
  vec2 col_mix;
  vec3 brt_sat_con;
  vec3 glitter_col;
  float blend_mode;
  float show_result;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D distort_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour;
}
