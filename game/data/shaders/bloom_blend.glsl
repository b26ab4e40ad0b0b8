#version 330
// The frame with its blurred bright part added.
uniform sampler2D kvg_BaseTexture;
uniform sampler2D blur_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv);
  o_colour = vec4(c.rgb + texture(blur_tex, v_uv).rgb * 0.5, c.a) * v_colour;
}
