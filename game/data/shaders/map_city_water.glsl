#version 330
// The map's cities and water. The drawn mask is white where a city lies and
// blue where water does. Cities take city_col, patterned by the city texture
// surface. Water takes water_col inside, water_il_col on a line two pixels
// in from its shore and water_ol_col on the shore itself (the pixels with a
// dry neighbour); the lake texture ripples it faintly.
layout(std140) uniform PSBlock {
  float pixelW;
  float pixelH;
  vec3 city_col;
  vec3 water_col;
  vec3 water_ol_col;
  vec3 water_il_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D city;
uniform sampler2D lake_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
float wet(vec2 uv) {
  vec4 m = texture(kvg_BaseTexture, uv);
  return m.a * max(m.b - min(m.r, m.g), 0.0);
}
void main() {
  vec4 m = texture(kvg_BaseTexture, v_uv);
  if (m.a <= 0.0) discard;
  float town = min(m.r, m.g);
  float water = max(m.b - town, 0.0);
  vec2 d = vec2(pixelW, pixelH);
  float dry1 = 0.0, dry3 = 0.0;
  for (int i = -1; i <= 1; i += 2) {
    dry1 = max(dry1, max(step(wet(v_uv + vec2(float(i), 0.0) * d), 0.5), step(wet(v_uv + vec2(0.0, float(i)) * d), 0.5)));
    dry3 = max(dry3, max(step(wet(v_uv + vec2(float(i) * 3.0, 0.0) * d), 0.5),
                         step(wet(v_uv + vec2(0.0, float(i) * 3.0) * d), 0.5)));
  }
  vec3 sea = dry1 > 0.0 ? water_ol_col : (dry3 > 0.0 ? water_il_col : water_col);
  sea *= 0.96 + 0.04 * texture(lake_tex, v_uv).g;
  vec4 pattern = texture(city, v_uv);
  vec3 town_rgb = mix(city_col, pattern.rgb, 0.35 * pattern.a);
  float cover = clamp(town + water, 0.0, 1.0);
  vec3 rgb = cover > 0.0 ? (town_rgb * town + sea * water) / max(town + water, 1e-4) : vec3(0.0);
  o_colour = vec4(rgb, m.a * cover) * v_colour;
}
