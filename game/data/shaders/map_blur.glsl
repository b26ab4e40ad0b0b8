#version 330
// The map's soft blur: five taps along blur_vector, texel_size apart, with
// binomial weights (1 4 6 4 1) / 16, so a flat area keeps its colour and an
// edge spreads over two pixels each side. Colour is weighed by alpha so that
// transparent texels do not darken what they border.
layout(std140) uniform PSBlock {
  vec2 texel_size;
  vec2 blur_vector;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec2 step_uv = blur_vector * texel_size;
  float weights[5] = float[5](1.0, 4.0, 6.0, 4.0, 1.0);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 5; ++i) {
    vec4 c = texture(kvg_BaseTexture, v_uv + step_uv * float(i - 2));
    sum += vec4(c.rgb * c.a, c.a) * weights[i];
  }
  sum /= 16.0;
  vec3 rgb = sum.a > 0.0 ? sum.rgb / sum.a : vec3(0.0);
  o_colour = vec4(rgb, sum.a) * v_colour;
}
