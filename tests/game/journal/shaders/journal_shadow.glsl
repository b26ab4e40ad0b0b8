#version 330
// The journal's glow: a clear texel near the black silhouettes (within two
// texels, its lookup wobbled by the distortion texture scrolled by time)
// takes the outline colour; the silhouettes themselves stay clear.
layout(std140) uniform PSBlock {
  float pixelW;
  float pixelH;
  float time;
  vec3 ol_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D distort_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec2 d = (texture(distort_tex, fract(v_uv * 2.0 + vec2(time, time * 0.5))).rg - 0.5) * vec2(pixelW, pixelH);
  vec2 uv = v_uv + d;
  float inside = texture(kvg_BaseTexture, v_uv).a;
  float around = 0.0;
  for (int i = -2; i <= 2; ++i) {
    for (int j = -2; j <= 2; ++j) {
      around = max(around, texture(kvg_BaseTexture, uv + vec2(float(i) * pixelW, float(j) * pixelH)).a);
    }
  }
  float edge = step(0.5, around) * (1.0 - step(0.5, inside));
  o_colour = vec4(ol_col, edge * v_colour.a);
}
