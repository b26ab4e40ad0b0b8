#version 330
// The standard text shader's pixel stage: the glyph's texel in the vertex
// colour. Everything the element and the typist send (colours, effects,
// curve, reveal) is applied per corner by the shared vertex stage, whose
// header gives the maths; a texel here is only multiplied, so with the
// element's neutral values (blend white at alpha 1, no effect, method 0) a
// glyph draws exactly as its font texture and colour say.
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = texture(kvg_BaseTexture, v_uv) * v_colour; }
