#version 330
// Premultiplies: colour times alpha, alpha kept (for the premultiplied blend).
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv) * v_colour;
  o_colour = vec4(c.rgb * c.a, c.a);
}
