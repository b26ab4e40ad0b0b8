#version 330
// The CD player's display: what is drawn shows as it is, and a clear texel
// next to an opaque one (four neighbours, one texel "pixelW"/"pixelH" away)
// takes the outline colour "ol_col".
layout(std140) uniform PSBlock {
  vec3 ol_col;
  float pixelW;
  float pixelH;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 src = texture(kvg_BaseTexture, v_uv) * v_colour;
  float around = 0.0;
  around = max(around, texture(kvg_BaseTexture, v_uv + vec2(pixelW, 0.0)).a);
  around = max(around, texture(kvg_BaseTexture, v_uv - vec2(pixelW, 0.0)).a);
  around = max(around, texture(kvg_BaseTexture, v_uv + vec2(0.0, pixelH)).a);
  around = max(around, texture(kvg_BaseTexture, v_uv - vec2(0.0, pixelH)).a);
  float edge = step(0.5, around) * (1.0 - step(0.5, src.a));
  o_colour = mix(src, vec4(ol_col, 1.0), edge);
}
