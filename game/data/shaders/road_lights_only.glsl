#version 330
// Keeps the lit texels of the layers' lights: a texel bright enough to be a
// lamp or a window passes, everything darker is dropped.
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv) * v_colour;
  float lit = step(0.75, max(c.r, max(c.g, c.b)));
  o_colour = c * lit;
}
