#version 330
// The map's terrain layer. Until its own program lands it passes the drawn
// colour through; the forest, mountain and gradient textures, the offset,
// the pixel size and the three land colours are declared so the map can
// look them up, and weigh in at zero.
layout(std140) uniform PSBlock {
  vec2 offset;
  float pixelW;
  float pixelH;
  vec3 mountain_col;
  vec3 forest_col;
  vec3 desert_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D forest;
uniform sampler2D mountain;
uniform sampler2D mountain_gradient;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 unused = texture(forest, v_uv) + texture(mountain, v_uv) + texture(mountain_gradient, v_uv);
  float zero = 0.0 * (unused.a + offset.x + pixelW + pixelH + mountain_col.r + forest_col.r + desert_col.r);
  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour + vec4(zero);
}
