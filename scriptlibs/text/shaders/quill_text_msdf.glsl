#version 330
// The MSDF text shader's pixel stage. The median of the three channels is
// the signed distance to the glyph's edge (0.5 on it), in units of the
// font's pixel range; the thickness offset moves the edge outwards. The
// distance is turned into screen pixels from how many screen pixels one
// texel covers, so the edge stays one pixel soft at any scale. The shared
// vertex stage has already applied the element's colours, effects and
// reveal to v_colour; its alpha also fades the border and the shadow.
//
// The element's own uniforms:
//   u_fBorderThickness    border width in the font's texels (so it grows with
//                         the text), in u_vBorderColour; 0 or less: none.
//                         The distances reach range / 2 texels outside the
//                         edge, which bounds the visible width.
//   u_vShadowOffsetAndSoftness  x, y the shadow's offset in pixels of the
//                         output (+ y down), z how many more pixels its
//                         edge fades over; drawn in u_vShadowColour (alpha
//                         its opacity, 0: none) under border and fill, and it
//                         takes the border's outline.
//   u_vOutputSize         the target's size. The offset is measured in the
//                         target's pixels through the fragment's texture
//                         derivatives; a size of 0 (or not finite) has no
//                         pixels to measure by and draws no shadow.
// The first draw ("u_fSecondDraw" 0) paints shadow, border and fill, each
// over the one before; the second draw (1, for Arabic and Thai, whose glyphs
// overlap) paints the fill alone again, so a glyph's border never covers a
// neighbour's fill. With no border and no shadow both draws give the fill.
// Border and shadow are drawn inside the glyph's quad, so they reach as far
// as the padding the font's atlas leaves around each glyph.
// NaN and infinite settings read as 0.
uniform sampler2D kvg_BaseTexture;
layout(std140) uniform PSBlock {
  vec2 u_vTexel;
  float u_fMSDFRange;
  float u_fMSDFThicknessOffset;
  float u_fSecondDraw;
  vec3 u_vShadowOffsetAndSoftness;
  vec4 u_vShadowColour;
  vec3 u_vBorderColour;
  float u_fBorderThickness;
  vec2 u_vOutputSize;
};
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
float fin(float v) { return isnan(v) || isinf(v) ? 0.0 : v; }
float median(vec3 c) { return max(min(c.r, c.g), min(max(c.r, c.g), c.b)); }
float distanceAt(vec2 uv) { return median(texture(kvg_BaseTexture, uv).rgb) - 0.5 + u_fMSDFThicknessOffset; }
// a over b, straight alpha.
vec4 over(vec4 a, vec4 b) {
  float alpha = a.a + b.a * (1.0 - a.a);
  vec3 rgb = alpha > 0.0 ? (a.rgb * a.a + b.rgb * b.a * (1.0 - a.a)) / alpha : a.rgb;
  return vec4(rgb, alpha);
}
void main() {
  vec2 du = dFdx(v_uv), dv = dFdy(v_uv);
  vec2 texelsPerPixel = fwidth(v_uv) / max(u_vTexel, vec2(1e-9));
  float pixelsPerTexel = 2.0 / max(texelsPerPixel.x + texelsPerPixel.y, 1e-6);
  float toPixels = u_fMSDFRange * pixelsPerTexel;
  float distance = distanceAt(v_uv);
  float alpha = clamp(distance * toPixels + 0.5, 0.0, 1.0);
  vec4 fill = vec4(v_colour.rgb, v_colour.a * alpha);
  float border = max(fin(u_fBorderThickness), 0.0) * pixelsPerTexel;
  float shadowAlpha = clamp(fin(u_vShadowColour.a), 0.0, 1.0);
  vec2 size = vec2(fin(u_vOutputSize.x), fin(u_vOutputSize.y));
  if (size.x <= 0.0 || size.y <= 0.0) shadowAlpha = 0.0;
  if (u_fSecondDraw > 0.5 || (border <= 0.0 && shadowAlpha <= 0.0)) {
    o_colour = fill;
    return;
  }
  vec4 under = vec4(0.0);
  if (shadowAlpha > 0.0) {
    vec2 offset = vec2(fin(u_vShadowOffsetAndSoftness.x), fin(u_vShadowOffsetAndSoftness.y));
    float softness = max(fin(u_vShadowOffsetAndSoftness.z), 0.0);
    float shadow = distanceAt(v_uv - du * offset.x - dv * offset.y) * toPixels + border;
    under = vec4(u_vShadowColour.rgb, v_colour.a * shadowAlpha * clamp(shadow / (1.0 + softness) + 0.5, 0.0, 1.0));
  }
  if (border > 0.0) {
    under = over(vec4(u_vBorderColour, v_colour.a * clamp(distance * toPixels + border + 0.5, 0.0, 1.0)), under);
  }
  o_colour = over(fill, under);
}
