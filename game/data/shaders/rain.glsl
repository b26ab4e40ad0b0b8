#version 330
// Windscreen drops: each drop's own shape bends the frame ("tex") behind it.
uniform sampler2D kvg_BaseTexture;
uniform sampler2D tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 drop = texture(kvg_BaseTexture, v_uv);
  vec2 bend = (drop.rg - 0.5) * 0.04 * drop.a;
  vec3 behind = texture(tex, v_uv + bend).rgb;
  o_colour = vec4(mix(behind, drop.rgb, 0.25) * drop.a, drop.a) * v_colour;
}
