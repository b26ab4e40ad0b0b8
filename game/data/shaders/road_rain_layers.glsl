#version 330
// Layered rain over two rain and two wave textures. Stand-in arithmetic: it passes the texture
// through; the drawing's own issue writes the real pass. Every uniform and
// sampler the road controller looks up is declared so its handle resolves.
layout(std140) uniform PSBlock {
  float pos;
  float pos2;
  float wave_pos;
  float scale;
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
  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour;
}
