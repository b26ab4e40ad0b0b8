#version 330
// The dashboard display's glow: the source, and under it a glow of glow_col
// made from the alpha of the eight neighbours one pixel away.
layout(std140) uniform PSBlock {
  vec2 pixel_size;
  vec3 glow_col;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 src = texture(kvg_BaseTexture, v_uv) * v_colour;
  float around = 0.0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      around += texture(kvg_BaseTexture, v_uv + vec2(float(dx), float(dy)) * pixel_size).a;
    }
  }
  float glow = clamp(around / 8.0, 0.0, 1.0) * 0.6;
  // Premultiplied: the source over the glow.
  vec3 rgb = src.rgb + glow_col * glow * (1.0 - src.a);
  float a = src.a + glow * (1.0 - src.a);
  o_colour = vec4(rgb, a);
}
