#version 330
// An option dot's label surface with a one-texel outline of col around its
// opaque pixels: the source over the outline, the outline at alpha.
layout(std140) uniform PSBlock {
  vec2 pixel_size;
  vec3 col;
  float alpha;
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
      around = max(around, texture(kvg_BaseTexture, v_uv + vec2(float(dx), float(dy)) * pixel_size).a);
    }
  }
  float line = around * alpha;
  vec3 rgb = src.rgb + col * line * (1.0 - src.a);
  float a = src.a + line * (1.0 - src.a);
  o_colour = vec4(rgb, a);
}
