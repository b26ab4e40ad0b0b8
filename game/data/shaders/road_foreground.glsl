#version 330
// The road scene's foreground, graded, lit and shaded. Stand-in arithmetic: it passes the texture
// through; the drawing's own issue writes the real pass. Every uniform and
// sampler the road controller looks up is declared so its handle resolves.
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
void main() {
  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour;
}
