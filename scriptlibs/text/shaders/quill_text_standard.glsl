#version 330
// The standard text shader's pixel stage: the glyph's texel in the
// vertex colour.
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = texture(kvg_BaseTexture, v_uv) * v_colour; }
