#version 330
// The map's city and water layer. Until its own program lands it passes
// the drawn colour through; the city and lake textures, the pixel size and
// the city and water colours are declared so the map can look them up, and
// weigh in at zero.
layout(std140) uniform PSBlock {
  float pixelW;
  float pixelH;
  vec3 city_col;
  vec3 water_col;
  vec3 water_ol_col;
  vec3 water_il_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D city;
uniform sampler2D lake_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 unused = texture(city, v_uv) + texture(lake_tex, v_uv);
  float zero = 0.0 * (unused.a + pixelW + pixelH + city_col.r + water_col.r + water_ol_col.r + water_il_col.r);
  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour + vec4(zero);
}
