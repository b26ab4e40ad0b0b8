#version 330
// The map's paper sheet folding. The geometry stays flat; the fold is a
// fold of what the sheet shows: "time" (0..60) closes the sheet across,
// "time_2" (0..60) closes it top to bottom, each toward the centre line,
// the folded panels shading darker at their creases. At 0 and 0 the whole
// map shows unchanged; a fold parameter at 59 or more leaves at most a
// sliver, at 60 nothing (the sheet is shut). "real_time" adds nothing.
layout(std140) uniform PSBlock {
  float time;
  float time_2;
  float real_time;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
const float PANELS = 4.0;
// Where a point of the sheet lands on the open map along one axis, and the
// crease shade there; false when the folded sheet does not reach it.
bool unfold(float at, float amount, out float mapped, out float shade) {
  float open = 1.0 - clamp(amount / 60.0, 0.0, 1.0);
  float half_w = 0.5 * open;
  mapped = at;
  shade = 1.0;
  if (open <= 0.0 || abs(at - 0.5) > half_w) return false;
  mapped = 0.5 + (at - 0.5) / open;
  float crease = abs(sin(3.14159265 * PANELS * mapped));
  shade = 1.0 - 0.35 * (1.0 - open) * (1.0 - crease);
  return true;
}
void main() {
  float u, v, su, sv;
  if (!unfold(v_uv.x, time, u, su) || !unfold(v_uv.y, time_2, v, sv)) discard;
  vec4 c = texture(kvg_BaseTexture, vec2(u, v)) * v_colour;
  o_colour = vec4(c.rgb * su * sv, c.a) + vec4(0.0 * real_time);
}
