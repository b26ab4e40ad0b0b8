#version 330
// The nearest background layer through the zoom's alpha mask: the mask's
// alpha_tex's alpha (inverted when invert is set), at most max_alpha, scales
// the drawn texture (its colour arrives premultiplied, so every channel).
// The colour is then darkened by darkness_col (white by day).
layout(std140) uniform PSBlock {
  float invert;
  float max_alpha;
  vec3 darkness_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D alpha_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float m = texture(alpha_tex, v_uv).a;
  if (invert > 0.5) m = 1.0 - m;
  vec4 c = texture(kvg_BaseTexture, v_uv) * v_colour * min(m, max_alpha);
  o_colour = vec4(c.rgb * darkness_col, c.a);
}
