#version 330
// The rear-view mirror's cut: the drawn picture keeps its pixels where the mask
// ("alpha_tex") is opaque (where it is clear when invert is 1), its alpha never
// above max_alpha.
layout(std140) uniform PSBlock {
  float invert;
  float max_alpha;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D alpha_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 base = texture(kvg_BaseTexture, v_uv) * v_colour;
  float mask = texture(alpha_tex, v_uv).a;
  mask = mix(mask, 1.0 - mask, clamp(invert, 0.0, 1.0));
  o_colour = vec4(base.rgb, min(base.a * mask, max_alpha));
}
