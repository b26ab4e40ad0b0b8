#version 330
// Water of one background layer: the distortion texture, tiled at the
// pattern size, bends the lookup of the layer's water surface; the result
// is mixed toward the water colour by the pattern's brightness (col_mix
// gives the ramp), shifted per channel, graded by brightness, saturation
// and contrast, and the brightest ripples light up in the glitter colour.
// blend_mode 3 overlays the water colour; show_result 1 shows the bare
// distortion (a tuning aid).
layout(std140) uniform PSBlock {
  vec3 water_shift_RGB;
  vec2 distort_strength;
  vec2 pattern_size;
  vec3 water_col;
  vec2 col_mix;
  vec3 brt_sat_con;
  float blend_mode;
  float show_result;
  vec3 glitter_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D distort_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;

vec3 overlay(vec3 base, vec3 top) {
  return mix(2.0 * base * top, 1.0 - 2.0 * (1.0 - base) * (1.0 - top), step(0.5, base));
}

void main() {
  vec2 cell = gl_FragCoord.xy / max(pattern_size, vec2(0.001));
  vec2 d = texture(distort_tex, fract(cell)).rg * 2.0 - 1.0;
  if (show_result > 0.5) {
    o_colour = vec4(d * 0.5 + 0.5, 0.0, 1.0);
    return;
  }
  vec4 src = texture(kvg_BaseTexture, v_uv + d * distort_strength * 0.002);
  float lum = dot(src.rgb, vec3(0.299, 0.587, 0.114));
  float ramp = smoothstep(col_mix.x, col_mix.y, lum);
  vec3 tinted = blend_mode > 2.5 && blend_mode < 3.5 ? overlay(src.rgb, water_col) : src.rgb * water_col;
  vec3 c = mix(water_col, tinted, ramp) + water_shift_RGB * 0.01;
  // brt_sat_con: a brightness offset (-1..1), then saturation and contrast factors (1 leaves them).
  c += brt_sat_con.x * 0.5;
  float grey = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(vec3(grey), c, brt_sat_con.y);
  c = (c - 0.5) * brt_sat_con.z + 0.5;
  float sparkle = smoothstep(0.85, 1.0, abs(d.x * d.y) * 2.0 + lum * 0.5);
  c = mix(c, glitter_col, sparkle * 0.6);
  o_colour = vec4(clamp(c, 0.0, 1.0), src.a) * v_colour;
}
