#version 330
// The glow under what the player can use: two drifting samples of the noise
// texture make a slow shimmer in the glow colour, shaped by the gradient
// mask (its alpha) and by the glow surface itself. Output is premultiplied,
// as the glow is drawn with (one, inverse source alpha).
layout(std140) uniform PSBlock {
  float time;
  vec3 glow_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D noise_tex;
uniform sampler2D alpha_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 base = texture(kvg_BaseTexture, v_uv);
  float n1 = texture(noise_tex, v_uv * vec2(1.0, 2.0) + vec2(0.0, time * 0.01)).r;
  float n2 = texture(noise_tex, v_uv * vec2(2.0, 1.0) - vec2(time * 0.007, 0.0)).r;
  float shimmer = 0.6 + 0.4 * (n1 * n2);
  float mask = texture(alpha_tex, v_uv).a;
  float a = clamp(base.a * mask * shimmer * v_colour.a, 0.0, 1.0);
  o_colour = vec4(glow_col * a, a);
}
