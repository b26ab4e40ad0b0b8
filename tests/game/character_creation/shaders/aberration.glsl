#version 330
// Colour fringe of the pause screen: red and blue are read sideways by the
// intensity, more strongly on a band around intensity_line (a fraction of
// the height), green stays put.
layout(std140) uniform PSBlock {
  float base_intensity;
  float intensity;
  float intensity_line;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float band = 1.0 - smoothstep(0.0, 0.08, abs(v_uv.y - intensity_line));
  float shift = base_intensity + intensity * (1.0 + 4.0 * band);
  vec4 centre = texture(kvg_BaseTexture, v_uv);
  float r = texture(kvg_BaseTexture, v_uv + vec2(shift, 0.0)).r;
  float b = texture(kvg_BaseTexture, v_uv - vec2(shift, 0.0)).b;
  o_colour = vec4(r, centre.g, b, centre.a) * v_colour;
}
