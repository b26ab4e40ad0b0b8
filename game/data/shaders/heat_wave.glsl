#version 330
// Heat shimmer: the distortion texture, scrolled by time, shifts the lookup
// by up to a few texels; "high" sways the strength with high_intensity.
layout(std140) uniform PSBlock {
  vec2 texel;
  float time;
  float high;
  float high_intensity;
  float heat_intensity;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D distort_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec2 d = texture(distort_tex, fract(v_uv + vec2(0.0, time))).rg * 2.0 - 1.0;
  float strength = heat_intensity + high * high_intensity;
  o_colour = texture(kvg_BaseTexture, v_uv + d * texel * 3.0 * strength) * v_colour;
}
