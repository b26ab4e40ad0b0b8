#version 330
// The calendar's paper: the page drawn through a soft ripple of the paper
// texture. uFreq sets the ripple's fineness, uYrot tilts its lines and
// uScale its depth; the page's own alpha is kept, so empty parts stay clear.
layout(std140) uniform PSBlock {
  float uScale;
  float uYrot;
  float uFreq;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D paper_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 page = texture(kvg_BaseTexture, v_uv) * v_colour;
  float angle = radians(uYrot);
  float along = v_uv.x * cos(angle) + v_uv.y * sin(angle);
  float ripple = sin(along * uFreq) * 0.5 + 0.5;
  vec3 grain = texture(paper_tex, v_uv * uScale).rgb;
  float shade = mix(1.0, 0.92 + 0.08 * ripple, 0.5) * mix(1.0, dot(grain, vec3(0.3333)), 0.15);
  o_colour = vec4(page.rgb * shade, page.a);
}
