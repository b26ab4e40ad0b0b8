// The draw state and the shapes. Every shape writes straight into memory the
// batcher reserved (nothing is allocated per shape), takes z from GR_Depth,
// and is drawn with the white texture so that untextured geometry batches
// with itself. The script-built primitive collects at most 1,001 vertices and
// is handed to the batcher in one piece at its end.
#include "engine/graphics/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/Display.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/value/Error.h"

// Alpha sits in the top byte, then blue, green and red in the lowest byte, the order
// Colour_FromRGB packs. It starts as opaque black.
uint32_t GR_DrawColour = 0xFF000000u;
// Kept apart from GR_DrawColour because Colour_CombineAlpha puts it on the colours passed to the
// shapes. Change it through draw_set_alpha_direct, which updates both.
int32_t GR_DrawAlphaByte = 255;
int32_t GR_CirclePrecision = 24;
// The largest precision, 64, uses 65 entries including the closing one. Until FillCircleTables has
// run the entries are zero, and an ellipse would collapse onto its centre.
float GR_CircleCos[68];
float GR_CircleSin[68];
bool GR_CornerIds = false;
// Copied into each vertex as it is built, so a later change does not move geometry that is already
// queued or collected.
float GR_Depth = 0.0f;

namespace {

// plain and corners are the white quad colours for the alpha stored here, and scratch serves the
// other colours. The initial values must agree with alpha 1, because GR_GetQuadColours refills
// them only when the alpha changes.
struct QuadColourCache {
  float alpha = 1.0f;
  uint32_t plain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t corners[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
  uint32_t scratch[4] = {};
};

QuadColourCache g_quad;

// Holds one primitive between GR_Primitive_Begin and GR_Primitive_End. Only the first count
// vertices are meaningful, entry matters only while hasEntry is set, and texture -1 stands for no
// texture.
struct PrimitiveStore {
  int32_t kind = 0;
  int32_t texture = -1;
  bool hasEntry = false;
  GR_PrimitiveTexture entry;
  int32_t count = 0;
  GR_Vertex24 vertices[kGR_PrimitiveMaxVertices];
};

PrimitiveStore g_primitive;

// Fills n + 1 points of a full turn; n = 24 gives steps of 15 degrees. The last entry is then
// copied from the first, because the sine of a rounded full turn is not exactly 0 and closed
// outlines would not quite meet.
void FillCircleTables(int32_t n) {
  for (int32_t i = 0; i <= n; ++i) {
    const float angle = float(2 * i) * 3.1415927f / float(n);
    GR_CircleCos[i] = std::cos(angle);
    GR_CircleSin[i] = std::sin(angle);
  }
  GR_CircleCos[n] = GR_CircleCos[0];
  GR_CircleSin[n] = GR_CircleSin[0];
}

}  // namespace

GPUTexture* GR_PrimitiveWhiteTexture() {
  if (VertexBuilder_Hooks.textureForUse == nullptr) return nullptr;
  return VertexBuilder_Hooks.textureForUse(GR_Display().whiteTexture);
}

namespace {

// Returns room for n position-and-colour vertices, or null, in which case the callers drop the
// shape. The caller must fill all n, since the memory belongs to the batcher's queue.
GR_Vertex16* Reserve16(int32_t type, int32_t n) {
  return static_cast<GR_Vertex16*>(VertexBuilder_Reserve(type, GR_PrimitiveWhiteTexture(), kVF_PositionColour, n));
}

GR_Vertex24* Reserve24(int32_t type, int32_t n) {
  return static_cast<GR_Vertex24*>(VertexBuilder_Reserve(type, GR_PrimitiveWhiteTexture(), kVF_TextureColourPosition, n));
}

// The texture coordinates stay 0 because these vertices are drawn with the white texture.
GR_Vertex24 V24(float x, float y, uint32_t colour) { return {0.0f, 0.0f, colour, x, y, GR_Depth}; }
GR_Vertex16 V16(float x, float y, uint32_t colour) { return {x, y, GR_Depth, colour}; }

// Alpha times 255 as a byte, truncated; out-of-range and NaN values clamp.
uint32_t AlphaTimes255(float alpha) {
  const float scaled = alpha * 255.0f;
  // Written as a negated test so that NaN, which fails every comparison, gives 0 and never reaches
  // the integer cast, where it would be undefined.
  if (!(scaled > 0.0f)) return 0;
  if (scaled > 255.0f) return 255;
  return uint32_t(scaled);
}

// Moves a whole coordinate slightly past the pixel boundary: 20 becomes 20.01, while 20.5 stays as
// it is.
void NudgeWhole(float* value) {
  if (std::floor(*value) == *value) *value += 0.01f;
}

// Numbers the corners 0 to 3 in the lowest bits of red (bit 0) and blue (bit 16), which shifts
// each channel by at most one step. For 0xFF808080 the four results are 0xFF808080, 0xFF808081,
// 0xFF818080 and 0xFF818081.
void CornerSet(uint32_t w, uint32_t out[4]) {
  const uint32_t c0 = w & ~0x10001u;
  out[0] = c0;
  out[1] = c0 | 1u;
  out[2] = c0 | 0x10000u;
  out[3] = w | 0x10001u;
}

// True when the vertices make at least one whole primitive of the kind: two for a line, three for
// a triangle. An unknown kind never draws.
bool PrimitiveDraws(int32_t kind, int32_t count) {
  switch (kind) {
    case kPrim_PointList:
      return count > 0;
    case kPrim_LineList:
      return count / 2 > 0;
    case kPrim_LineStrip:
      return count - 1 > 0;
    case kPrim_TriangleList:
      return count / 3 > 0;
    case kPrim_TriangleStrip:
    case kPrim_TriangleFan:
      return count - 2 > 0;
    default:
      return false;
  }
}

// Once the store is full further vertices are dropped silently and the count stays at 1,001.
void AppendPrimitiveVertex(float x, float y, float u, float v, uint32_t colour) {
  PrimitiveStore& p = g_primitive;
  if (p.count > kGR_PrimitiveMaxVertices - 1) return;
  p.vertices[p.count++] = {u, v, colour, x, y, GR_Depth};
}

// Turns coordinates within a texture page entry into coordinates on the whole page. With an entry
// 64 wide at x 128 on a page 512 wide, u = 0.5 gives (32 + 128) / 512 = 0.3125. Without an entry
// they pass unchanged.
void MapUV(float u, float v, float* outU, float* outV) {
  const PrimitiveStore& p = g_primitive;
  if (!p.hasEntry) {
    *outU = u;
    *outV = v;
    return;
  }
  *outU = (p.entry.entryTargetWidth * u + p.entry.entrySourceX) / p.entry.pageWidth;
  *outV = (p.entry.entryTargetHeight * v + p.entry.entrySourceY) / p.entry.pageHeight;
}

}  // namespace

// ---- draw state --------------------------------------------------------------------------------

uint32_t GR_GetDrawColour() { return GR_DrawColour; }
// Reads back the truncated byte, so an alpha set to 0.5 is stored as 127 and returned as about
// 0.498.
float GR_GetDrawAlpha() { return float(GR_DrawAlphaByte) / 255.0f; }
int32_t GR_GetCirclePrecision() { return GR_CirclePrecision; }

// The top byte of the argument is ignored; the current alpha byte takes its place.
void draw_set_colour_direct(uint32_t colour) {
  GR_DrawColour = uint32_t(GR_DrawAlphaByte) << 24 | (colour & 0xFFFFFFu);
}

// The byte has to be updated first, since the colour is rebuilt from it.
void draw_set_alpha_direct(float alpha) {
  GR_DrawAlphaByte = int32_t(Alpha_ToByte(alpha));
  GR_DrawColour = uint32_t(GR_DrawAlphaByte) << 24 | (GR_DrawColour & 0xFFFFFFu);
}

// Clamps to 4..64 and rounds down to a multiple of 4, so 3 becomes 4, 30 becomes 28 and 100
// becomes 64. The rounded rectangle needs the multiple of 4 to split the table into equal
// quarters. The tables are refilled at once so that they match the new precision.
void GR_SetCirclePrecision(int32_t n) {
  n = std::max(n, 4);
  n = n > 64 ? 64 : n & ~3;
  GR_CirclePrecision = n;
  FillCircleTables(n);
}

void GR_InitCirclePrecision() {
  GR_CirclePrecision = 24;
  FillCircleTables(24);
}

void GR_SetDepth(float depth) { GR_Depth = std::clamp(depth, -16000.0f, 16000.0f); }

const uint32_t* GR_GetQuadColours(uint32_t colour, float alpha) {
  const uint32_t a = AlphaTimes255(alpha);
  if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
    // The comparison is with the alpha of the last refill, so many tiny changes add up and trigger
    // a new one instead of drifting unnoticed.
    if (std::fabs(alpha - g_quad.alpha) > 0.0001f) {
      g_quad.alpha = alpha;
      const uint32_t w = a << 24 | 0xFFFFFFu;
      std::fill(std::begin(g_quad.plain), std::end(g_quad.plain), w);
      // Both arrays are refilled together, so GR_CornerIds can be switched at any time without
      // making the cache stale.
      CornerSet(w, g_quad.corners);
    }
    return GR_CornerIds ? g_quad.corners : g_quad.plain;
  }
  // Colours other than white are not cached; scratch is rebuilt on every call.
  const uint32_t w = (colour & 0xFFFFFFu) | a << 24;
  if (GR_CornerIds) {
    CornerSet(w, g_quad.scratch);
  } else {
    std::fill(std::begin(g_quad.scratch), std::end(g_quad.scratch), w);
  }
  return g_quad.scratch;
}

// Each channel keeps only its low eight bits, so 256 wraps to 0. Red 255, green 128, blue 0 gives
// 0x000080FF, with the alpha byte left at 0.
uint32_t Colour_FromRGB(int32_t red, int32_t green, int32_t blue) {
  return uint32_t(blue & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(red & 0xFF);
}

// Replaces the top byte, so applying it to GR_DrawColour, as the single-colour shapes do through
// their colour versions, changes nothing.
uint32_t Colour_CombineAlpha(uint32_t colour) { return uint32_t(GR_DrawAlphaByte) << 24 | (colour & 0xFFFFFFu); }

uint32_t Alpha_ToByte(float alpha) {
  if (!(alpha > 0.0f)) return 0;  // negative and NaN
  alpha = std::min(alpha, 1.0f);
  // Truncation means only an alpha of 1 or very near it reaches 255; 0.5 gives 127.
  return uint32_t(alpha * 255.0f);
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
    // The clamp covers a t outside 0..1. Mixing 0 and 255 at t = 0.5 gives 127.5, which rounds to
    // the even 128.
    const double mixed = std::clamp(std::nearbyint((1.0 - t) * x + t * y), 0.0, 255.0);
    out |= uint32_t(mixed) << shift;
  }
  return out;
}

// ---- shapes ------------------------------------------------------------------------------------

void GR_Draw_Point(float x, float y) {
  // The position is shifted by 1 on both axes, as for the lines, triangles and ellipses here.
  if (GR_Vertex16* v = Reserve16(kPrim_PointList, 1)) v[0] = V16(x + 1.0f, y + 1.0f, GR_DrawColour);
}

void GR_Draw_PointColour(float x, float y, uint32_t colour) {
  if (GR_Vertex16* v = Reserve16(kPrim_PointList, 1)) v[0] = V16(x + 1.0f, y + 1.0f, Colour_CombineAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
  GR_Draw_LineColour(x1, y1, x2, y2, GR_DrawColour, GR_DrawColour);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
  GR_Vertex16* v = Reserve16(kPrim_LineList, 2);
  if (v == nullptr) return;
  v[0] = V16(x1 + 1.0f, y1 + 1.0f, Colour_CombineAlpha(colour1));
  v[1] = V16(x2 + 1.0f, y2 + 1.0f, Colour_CombineAlpha(colour2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
  GR_Draw_LineWidthColour(x1, y1, x2, y2, width, GR_DrawColour, GR_DrawColour);
}

// Draws the line as a rectangle of two triangles, width / 2 to either side of the segment.
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2) {
  const float X1 = x1 + 1.0f, Y1 = y1 + 1.0f, X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
  const float length = std::sqrt((X2 - X1) * (X2 - X1) + (Y2 - Y1) * (Y2 - Y1));
  // A line without length has no direction, and the division below would be by zero.
  if (length == 0.0f) return;
  const float h = width * 0.5f;
  // (px, py) runs along the line with half the width as its length, and (-py, px) is the same
  // vector turned by 90 degrees. From (0, 0) to (10, 0) with width 4 it is (2, 0), so after the
  // shift by 1 the corners lie at x 1 and 11 and y 3 and -1.
  const float px = (X2 - X1) * h / length, py = (Y2 - Y1) * h / length;
  const uint32_t c1 = Colour_CombineAlpha(colour1), c2 = Colour_CombineAlpha(colour2);
  GR_Vertex16* v = Reserve16(kPrim_TriangleList, 6);
  if (v == nullptr) return;
  v[0] = V16(X1 - py, Y1 + px, c1);
  v[1] = V16(X2 - py, Y2 + px, c2);
  v[2] = V16(X2 + py, Y2 - px, c2);
  v[3] = V16(X2 + py, Y2 - px, c2);
  v[4] = V16(X1 + py, Y1 - px, c1);
  v[5] = V16(X1 - py, Y1 + px, c1);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                       bool outline) {
  // The second corner is inclusive: x from 10 to 19 covers 10 up to 20.
  const float far2x = x2 + 1.0f, far2y = y2 + 1.0f;
  const float left = std::min(x1, far2x), top = std::min(y1, far2y);
  float right = std::max(x1, far2x), bottom = std::max(y1, far2y);
  // Done after the sorting, so it is the right and bottom edges that are moved.
  NudgeWhole(&right);
  NudgeWhole(&bottom);
  // c1 to c4 go clockwise on screen from the top left: top left, top right, bottom right, bottom
  // left.
  c1 = Colour_CombineAlpha(c1);
  c2 = Colour_CombineAlpha(c2);
  c3 = Colour_CombineAlpha(c3);
  c4 = Colour_CombineAlpha(c4);
  if (!outline) {
    GR_Vertex24* v = Reserve24(kPrim_TriangleList, 6);
    if (v == nullptr) return;
    v[0] = V24(left, top, c1);
    v[1] = V24(right, top, c2);
    v[2] = V24(right, bottom, c3);
    v[3] = V24(right, bottom, c3);
    v[4] = V24(left, bottom, c4);
    v[5] = V24(left, top, c1);
    return;
  }
  // The fifth point repeats the first to close the outline. The strip and the corner points are
  // reserved separately, so one can still be drawn if the other gets no memory.
  if (GR_Vertex24* v = Reserve24(kPrim_LineStrip, 5)) {
    v[0] = V24(left, top, c1);
    v[1] = V24(right, top, c2);
    v[2] = V24(right, bottom, c3);
    v[3] = V24(left, bottom, c4);
    v[4] = V24(left, top, c1);
  }
  // The strip's ends do not light the corner pixels: points do.
  if (GR_Vertex24* v = Reserve24(kPrim_PointList, 4)) {
    v[0] = V24(left, top, c1);
    v[1] = V24(right, top, c2);
    v[2] = V24(right, bottom, c3);
    v[3] = V24(left, bottom, c4);
  }
}

void draw_rectangle_direct(float x1, float y1, float x2, float y2, bool outline) {
  const uint32_t c = GR_DrawColour;
  GR_Draw_Rectangle(x1, y1, x2, y2, c, c, c, c, outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline) {
  GR_Draw_RoundRectColour(x1, y1, x2, y2, radiusX, radiusY, GR_DrawColour, GR_DrawColour, outline);
}

// Sorts the corners before nudging, so the right and bottom edges are the ones moved;
// GR_Draw_RoundRectEx then adds the shift by 1.
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre,
                             uint32_t edge, bool outline) {
  const float left = std::min(x1, x2), top = std::min(y1, y2);
  float right = std::max(x1, x2), bottom = std::max(y1, y2);
  NudgeWhole(&right);
  NudgeWhole(&bottom);
  GR_Draw_RoundRectEx(left, top, right, bottom, radiusX, radiusY, centre, edge, outline);
}

// Builds the outline in local arrays, with the centre at index 0, and then emits it as a line
// strip or as triangles around the centre.
void GR_Draw_RoundRectEx(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre,
                         uint32_t edge, bool outline) {
  const float X1 = x1 + 1.0f, Y1 = y1 + 1.0f, X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
  const float w = std::fabs(X2 - X1), h = std::fabs(Y2 - Y1);
  const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
  // The radii act as full widths of the corner ellipse, since the arcs halve them below. With w =
  // 100 and radiusX = 20, hw is 40 and the arcs add 10, reaching the edge at 50. Limiting them to
  // the box keeps hw and hh from going negative; at the limit the shape is an ellipse.
  const float a = std::min(w, radiusX), b = std::min(h, radiusY);
  const float hw = w * 0.5f - a * 0.5f, hh = h * 0.5f - b * 0.5f;
  const int32_t n = GR_CirclePrecision, q = n / 4;
  // Centre, four quarter arcs of q + 1 points, and the closing point.
  float px[1 + 64 + 4 + 1], py[1 + 64 + 4 + 1];
  int32_t k = 0;
  px[k] = cx;
  py[k++] = cy;
  const float arcX[4] = {cx + hw, cx - hw, cx - hw, cx + hw};
  const float arcY[4] = {cy + hh, cy + hh, cy - hh, cy - hh};
  // Neighbouring arcs share a table entry, as in 0..6 and 6..12 for n = 24. The shared direction
  // is emitted once around each corner centre, and the segment between the two points is the
  // straight side.
  for (int32_t arc = 0; arc < 4; ++arc) {
    for (int32_t i = arc * q; i <= (arc == 3 ? n : (arc + 1) * q); ++i) {
      px[k] = arcX[arc] + a * GR_CircleCos[i] * 0.5f;
      py[k++] = arcY[arc] + b * GR_CircleSin[i] * 0.5f;
    }
  }
  px[k] = px[1];
  py[k++] = py[1];
  const uint32_t cc = Colour_CombineAlpha(centre), ec = Colour_CombineAlpha(edge);
  const int32_t points = k - 1;  // outline points after the centre: n + 5
  if (outline) {
    GR_Vertex24* v = Reserve24(kPrim_LineStrip, points);
    if (v == nullptr) return;
    for (int32_t i = 0; i < points; ++i) v[i] = V24(px[i + 1], py[i + 1], ec);
    return;
  }
  // One triangle per outline segment: n = 24 gives 29 outline points, 28 triangles and 84
  // vertices.
  GR_Vertex24* v = Reserve24(kPrim_TriangleList, 3 * (points - 1));
  if (v == nullptr) return;
  for (int32_t i = 1; i < points; ++i) {
    *v++ = V24(cx, cy, cc);
    *v++ = V24(px[i], py[i], ec);
    *v++ = V24(px[i + 1], py[i + 1], ec);
  }
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  const uint32_t c = GR_DrawColour;
  GR_Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline) {
  c1 = Colour_CombineAlpha(c1);
  c2 = Colour_CombineAlpha(c2);
  c3 = Colour_CombineAlpha(c3);
  GR_Vertex24* v = Reserve24(outline ? kPrim_LineStrip : kPrim_TriangleList, outline ? 4 : 3);
  if (v == nullptr) return;
  v[0] = V24(x1 + 1.0f, y1 + 1.0f, c1);
  v[1] = V24(x2 + 1.0f, y2 + 1.0f, c2);
  v[2] = V24(x3 + 1.0f, y3 + 1.0f, c3);
  // Repeats the first vertex, colour included, so the strip closes; the fourth slot exists only
  // for an outline.
  if (outline) v[3] = v[0];
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  GR_Draw_EllipseEx(x1, y1, x2, y2, GR_DrawColour, GR_DrawColour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  GR_Draw_EllipseEx(x1, y1, x2, y2, centre, edge, outline);
}

// All ellipses and circles end here. The radii use absolute differences, so the corners may come
// in either order.
void GR_Draw_EllipseEx(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  const float X1 = x1 + 1.0f, Y1 = y1 + 1.0f, X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
  const float rx = std::fabs(X1 - X2) * 0.5f, ry = std::fabs(Y1 - Y2) * 0.5f;
  const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
  const int32_t n = GR_CirclePrecision;
  const uint32_t cc = Colour_CombineAlpha(centre), ec = Colour_CombineAlpha(edge);
  if (outline) {
    // n + 1 points, the last equal to the first through the closing table entry, make the ring
    // meet exactly.
    GR_Vertex16* v = Reserve16(kPrim_LineStrip, n + 1);
    if (v == nullptr) return;
    for (int32_t i = 0; i <= n; ++i) v[i] = V16(cx + rx * GR_CircleCos[i], cy + ry * GR_CircleSin[i], ec);
    return;
  }
  GR_Vertex16* v = Reserve16(kPrim_TriangleList, 3 * n);
  if (v == nullptr) return;
  // The last triangle reads entry n, which is the closing copy of entry 0.
  for (int32_t i = 0; i < n; ++i) {
    *v++ = V16(cx, cy, cc);
    *v++ = V16(cx + rx * GR_CircleCos[i], cy + ry * GR_CircleSin[i], ec);
    *v++ = V16(cx + rx * GR_CircleCos[i + 1], cy + ry * GR_CircleSin[i + 1], ec);
  }
}

void GR_Draw_Circle(float x, float y, float radius, bool outline) {
  GR_Draw_EllipseEx(x - radius, y - radius, x + radius, y + radius, GR_DrawColour, GR_DrawColour, outline);
}

void GR_Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline) {
  GR_Draw_EllipseEx(x - radius, y - radius, x + radius, y + radius, centre, edge, outline);
}

// Draws a shaft and a filled head whose tip is the second point. The head is size long and extends
// a third of that to each side: from (0, 0) to (30, 0) with size 9 the tip is (31, 1) and the back
// corners are (22, 4) and (22, -2).
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Without a length there is no direction for the head, and the division below would be by zero.
  if (length == 0.0f) return;
  // The head is never longer than the line itself.
  const float s = std::min(length, size);
  const float ex = dx * s / length, ey = dy * s / length;
  const float X1 = x1 + 1.0f, Y1 = y1 + 1.0f, X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
  const uint32_t c = GR_DrawColour;
  if (GR_Vertex16* v = Reserve16(kPrim_LineList, 2)) {
    v[0] = V16(X1, Y1, c);
    v[1] = V16(X2, Y2, c);
  }
  if (GR_Vertex24* v = Reserve24(kPrim_TriangleList, 3)) {
    v[0] = V24(X2 - ex - ey / 3.0f, Y2 - ey + ex / 3.0f, c);
    v[1] = V24(X2, Y2, c);
    v[2] = V24(X2 - ex + ey / 3.0f, Y2 - ey - ex / 3.0f, c);
  }
}

// Two triangles split the box along the diagonal from bottom left to top right, one light and one
// dark. The rectangle drawn over them afterwards leaves just a bevelled rim showing, so it has to
// come last. With up false the two shades swap.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  const uint32_t light = up ? 0xFFFFFFu : 0x808080u;
  const uint32_t dark = up ? 0x808080u : 0xFFFFFFu;
  GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
  GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
  const uint32_t c = GR_DrawColour;
  GR_Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, c, c, c, c, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
  if (showBack) {
    GR_Draw_Rectangle(x1, y1, x2, y2, back, back, back, back, false);
    // Colour 0 is black here; the rectangle adds the current draw alpha to it.
    if (showBorder) GR_Draw_Rectangle(x1, y1, x2, y2, 0, 0, 0, 0, true);
  }
  const float a = std::min(100.0f, std::max(0.0f, amount));
  if (!(a > 0.0f)) return;  // 0 (and NaN) draws no bar
  const float f = a / 100.0f;
  // The direction chooses the edge the bar grows from: 1 right, 2 top, 3 bottom, anything else
  // left. With x from 0 to 200 and an amount of 25, the default moves x2 to 50 and direction 1
  // moves x1 to 150.
  switch (direction) {
    case 1:
      x1 = x2 - (x2 - x1) * f;
      break;
    case 2:
      y2 = y1 + (y2 - y1) * f;
      break;
    case 3:
      y1 = y2 - (y2 - y1) * f;
      break;
    default:
      x2 = x1 + (x2 - x1) * f;
      break;
  }
  // The colour runs from minimum to middle over 0..50 and from middle to maximum above that. An
  // amount of 25 or 75 is halfway along its part, and 50 gives exactly the middle colour, so there
  // is no jump.
  const uint32_t colour = a > 50.0f ? Colour_Merge(midColour, maxColour, (double(a) - 50.0) / 50.0)
                                    : Colour_Merge(minColour, midColour, double(a) / 50.0);
  GR_Draw_Rectangle(x1, y1, x2, y2, colour, colour, colour, colour, false);
  // The coordinates have already been shrunk, so this border surrounds the filled part and not the
  // whole bar.
  if (showBorder) GR_Draw_Rectangle(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// ---- clears ------------------------------------------------------------------------------------

void GR_Clear(uint32_t colour) {
  // Queued geometry has to be submitted before the targets are cleared; otherwise it would be
  // drawn on top of the cleared image. The other clears flush first for the same reason.
  VertexBuilder_Flush();
  GR_ClearTargets(colour, 1.0f, 0, kClear_Colour | kClear_Depth | kClear_Stencil);
}

void GR_ClearAlpha(uint32_t colour, float alpha) {
  VertexBuilder_Flush();
  // The alpha is ORed in, so the colour should arrive with a zero top byte; bits already set there
  // would stay set.
  GR_ClearTargets(colour | Alpha_ToByte(alpha) << 24, 1.0f, 0, kClear_Colour | kClear_Depth | kClear_Stencil);
}

void GR_ClearDepth(float depth) {
  VertexBuilder_Flush();
  GR_ClearTargets(0, depth, 0, kClear_Depth);
}

void GR_ClearStencil(int32_t stencil) {
  VertexBuilder_Flush();
  GR_ClearTargets(0, 0.0f, stencil, kClear_Stencil);
}

void GR_ClearExt(uint8_t colourFlag, uint32_t colour, bool depthFlag, float depth, bool stencilFlag, int32_t stencil) {
  VertexBuilder_Flush();
  // Each flag contributes its own bit, so only the chosen targets are selected. With no flag set
  // the mask is 0, though the queue has still been flushed.
  const uint32_t mask =
      (colourFlag != 0 ? kClear_Colour : 0u) | (depthFlag ? kClear_Depth : 0u) | (stencilFlag ? kClear_Stencil : 0u);
  GR_ClearTargets(colour, depth, stencil, mask);
}

// ---- script-built primitive ----------------------------------------------------------------------

void GR_Primitive_Begin(int32_t kind, int64_t texture) {
  PrimitiveStore& p = g_primitive;
  p.kind = kind;
  p.texture = int32_t(texture);
  // Emptied before the texture is decoded, so a refused texture leaves no vertices of the previous
  // primitive behind.
  p.count = 0;
  p.hasEntry = false;
  GR_PrimitiveTexture decoded;
  if (VertexBuilder_Hooks.decodePrimitiveTexture != nullptr) {
    if (!VertexBuilder_Hooks.decodePrimitiveTexture(texture, &decoded)) {
      Error_Raise("Illegal texture supplied.");
      return;
    }
  } else {
    // Without a decode hook the value is taken as a plain texture id.
    decoded.id = texture == -1 ? -1 : int32_t(texture);
  }
  p.texture = decoded.id;
  p.hasEntry = decoded.hasEntry;
  p.entry = decoded;
}

void GR_Primitive_Vertex(float x, float y) { AppendPrimitiveVertex(x, y, 0.0f, 0.0f, GR_DrawColour); }

// Uses the alpha given here in place of the current draw alpha, and ignores the top byte of the
// colour.
void GR_Primitive_VertexColour(float x, float y, uint32_t colour, float alpha) {
  AppendPrimitiveVertex(x, y, 0.0f, 0.0f, (colour & 0xFFFFFFu) | Alpha_ToByte(alpha) << 24);
}

// The coordinates are mapped as the vertex is added, using the entry stored by GR_Primitive_Begin,
// so that call has to come first.
void GR_Primitive_VertexTexture(float x, float y, float u, float v) {
  float mu, mv;
  MapUV(u, v, &mu, &mv);
  AppendPrimitiveVertex(x, y, mu, mv, GR_DrawColour);
}

void GR_Primitive_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  float mu, mv;
  MapUV(u, v, &mu, &mv);
  AppendPrimitiveVertex(x, y, mu, mv, (colour & 0xFFFFFFu) | Alpha_ToByte(alpha) << 24);
}

void GR_Primitive_End() {
  const PrimitiveStore& p = g_primitive;
  // Too few vertices for one whole primitive, or an unknown kind, reserves nothing.
  if (!PrimitiveDraws(p.kind, p.count)) return;
  GPUTexture* texture = nullptr;
  // A primitive without a texture passes null, not the white texture the shapes use.
  if (p.texture != -1 && VertexBuilder_Hooks.textureForUse != nullptr) {
    texture = VertexBuilder_Hooks.textureForUse(p.texture);
  }
  void* out = VertexBuilder_Reserve(p.kind, texture, kVF_TextureColourPosition, p.count);
  // The store already has the batcher's vertex layout, so one copy is enough. The count is not
  // reset here: a second end without a new begin would submit the same vertices again.
  if (out != nullptr) std::memcpy(out, p.vertices, sizeof(GR_Vertex24) * size_t(p.count));
}

int32_t GR_Primitive_Count() { return g_primitive.count; }

// The collected vertices and the entry keep their old bytes; a count of 0 and a cleared hasEntry
// put them out of use.
void GR_PrimitivesResetForTests() {
  GR_DrawColour = 0xFF000000u;
  GR_DrawAlphaByte = 255;
  GR_CornerIds = false;
  GR_Depth = 0.0f;
  GR_InitCirclePrecision();
  g_quad = QuadColourCache();
  g_primitive.kind = 0;
  g_primitive.texture = -1;
  g_primitive.hasEntry = false;
  g_primitive.count = 0;
}
