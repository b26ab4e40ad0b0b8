#version 330
// Trees moving in the wind. Stand-in arithmetic: it passes the texture
// through; the drawing's own issue writes the real pass. Every uniform and
// sampler the road controller looks up is declared so its handle resolves.
layout(std140) uniform PSBlock {
  float time;
  float wind;
  float wind_strength;
  float wind_x;
  vec2 uv_sides;
  float extra_z;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour;
}
