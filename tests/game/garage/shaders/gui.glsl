#version 330
// Interface drawing into the premultiplied GUI surfaces: colour times alpha,
// so a texel of alpha 0 adds nothing under one / inverse source alpha.
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv) * v_colour;
  o_colour = vec4(c.rgb * c.a, c.a);
}
