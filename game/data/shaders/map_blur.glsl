#version 330
// The map's blur. Until its own program lands it passes the drawn colour
// through; the texel size and blur direction are declared so the map can
// look them up.
layout(std140) uniform PSBlock {
  vec2 texel_size;
  vec2 blur_vector;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float zero = 0.0 * (texel_size.x + blur_vector.x);
  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour + vec4(zero);
}
