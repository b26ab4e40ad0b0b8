#version 330
// The MSDF text shader's pixel stage. The median of the three channels is
// the signed distance to the glyph's edge (0.5 on it), in units of the
// font's pixel range; the thickness offset moves the edge outwards. The
// distance is turned into screen pixels from how many screen pixels one
// texel covers, so the edge stays one pixel soft at any scale. The second
// draw (Arabic and Thai, drawn twice) lays the fill again over what the
// first draw put around neighbouring glyphs; with nothing around the fill
// it draws the same.
uniform sampler2D kvg_BaseTexture;
layout(std140) uniform PSBlock {
  vec2 u_vTexel;
  float u_fMSDFRange;
  float u_fMSDFThicknessOffset;
  float u_fSecondDraw;
};
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
float median(vec3 c) { return max(min(c.r, c.g), min(max(c.r, c.g), c.b)); }
void main() {
  vec4 texel = texture(kvg_BaseTexture, v_uv);
  float distance = median(texel.rgb) - 0.5 + u_fMSDFThicknessOffset;
  vec2 texelsPerPixel = fwidth(v_uv) / max(u_vTexel, vec2(1e-9));
  float pixelsPerTexel = 2.0 / max(texelsPerPixel.x + texelsPerPixel.y, 1e-6);
  float alpha = clamp(distance * u_fMSDFRange * pixelsPerTexel + 0.5, 0.0, 1.0);
  o_colour = vec4(v_colour.rgb, v_colour.a * alpha);
}
