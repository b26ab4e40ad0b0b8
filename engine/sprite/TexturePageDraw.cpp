// The texture page drawers. Each obtains a usable entry, reserves vertices
// and writes them; the corner order, rotation rule and texture-coordinate
// rules live in the helpers at the top so that every drawer agrees.
// Invariant: every reservation is filled completely before the next call
// into the batcher (a tiled draw reserves whole tiles only).
#include "engine/sprite/TexturePageDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/Primitives.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"

// Turns texture ids and page entries into vertices for the open batch. The drawers resolve an
// entry through the texture table, work out four colour words, a corner rectangle and a texture
// rectangle, then hand them to the quad helpers or, when tiling, write the vertices themselves. A
// false result means that the drawer found no usable entry or refused its sizes or scales. Once an
// entry is resolved, a failed vertex reservation is not reported to the caller. Depth, draw alpha,
// view bounds and corner marking are global graphics state read while drawing, so they must be set
// beforehand.
TexturePageDrawHooks TexturePageDraw_Hooks{};

namespace {

constexpr float kExtAngleThreshold = 0.001f;
constexpr float kGeneralAngleThreshold = 0.0001f;
// The lowest bit of two different colour bytes. Replacing them changes each of those bytes by at
// most 1 and leaves the alpha byte alone.
constexpr uint32_t kCornerBits = 0x10001u;
// Corner identifiers: TL none, TR bit 0, BR bit 16, BL both.
constexpr uint32_t kCornerMark[4] = {0x0u, 0x1u, 0x10000u, 0x10001u};

struct Point {
  float x, y;
};

// Corner (dx, dy) of a quad drawn at (x, y), turned by the angle unless it is
// below the drawer's threshold.
struct Rotation {
  bool on;
  float s, c;
  // The members are initialised in declaration order, so on must stay declared before s and c,
  // which read it. A NaN angle fails the comparison and draws unrotated.
  Rotation(float angle, float threshold)
      : on(std::fabs(angle) >= threshold), s(on ? std::sin(angle) : 0.0f), c(on ? std::cos(angle) : 1.0f) {}
  // With y growing downwards, a positive angle turns counterclockwise on screen. For a quarter
  // turn s is 1 and c is 0, so corner (10, 0) lands at (x, y - 10), straight above the drawing
  // position.
  Point At(float x, float y, float dx, float dy) const {
    if (!on) return {x + dx, y + dy};
    return {x + c * dx + s * dy, y - s * dx + c * dy};
  }
};

// Depth is taken from GR_Depth at the moment of writing, so vertices already in the batch keep
// their depth when it changes later.
void Put(GR_Vertex24* v, Point p, float u, float vv, uint32_t colour) {
  v->u = u;
  v->v = vv;
  v->colour = colour;
  v->x = p.x;
  v->y = p.y;
  v->z = GR_Depth;
}

// The colours come in the order TL, TR, BR, BL. BR and TL are written twice because a triangle
// list shares no vertices between its two triangles.
void Quad(GPUTexture* texture, Point tl, Point tr, Point br, Point bl, float uL, float vT, float uR, float vB,
          const uint32_t colours[4]) {
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, texture, kVF_TextureColourPosition, 6));
  // Without room the quad is dropped, and the drawers that come through here still return true.
  if (v == nullptr) return;
  Put(v + 0, tl, uL, vT, colours[0]);
  Put(v + 1, tr, uR, vT, colours[1]);
  Put(v + 2, br, uR, vB, colours[2]);
  Put(v + 3, br, uR, vB, colours[2]);
  Put(v + 4, bl, uL, vB, colours[3]);
  Put(v + 5, tl, uL, vT, colours[0]);
}

// A quad from (left, top) to (right, bottom) around the drawing position.
void RectQuad(GPUTexture* texture, float x, float y, float left, float top, float right, float bottom,
              const Rotation& r, float uL, float vT, float uR, float vB, const uint32_t colours[4]) {
  Quad(texture, r.At(x, y, left, top), r.At(x, y, right, top), r.At(x, y, right, bottom), r.At(x, y, left, bottom), uL,
       vT, uR, vB, colours);
}

// The four colour words of the four-colour drawers and the tiled texture drawer.
void FourColours(const int32_t c[4], uint32_t alphaByte, uint32_t out[4]) {
  // Index i is the corner in the order TL, TR, BR, BL, matching kCornerMark. The top byte of the
  // given colour is discarded for alphaByte. With marking on, opaque white at TR goes from
  // 0xFFFFFFFF to 0xFFFEFFFE once the bits are cleared, then to 0xFFFEFFFF with its mark.
  for (int i = 0; i < 4; ++i) {
    out[i] = (uint32_t(c[i]) & 0xFFFFFFu) | alphaByte << 24;
    if (GR_CornerIds) out[i] = (out[i] & ~kCornerBits) | kCornerMark[i];
  }
}

// Rounds to nearest, so 0.5 gives 127.5 and then 128. The clamp lets NaN through, hence the
// separate test before the conversion, which makes it fully transparent.
uint32_t RoundedAlphaByte(float alpha) {
  const float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
  return std::isnan(a) ? 0u : uint32_t(std::lround(a));
}

// Reads exactly four words from the pointer, so the drawers work on their own copy from here on.
void CopyColours(const uint32_t* from, uint32_t out[4]) { std::copy(from, from + 4, out); }

// The entry of a texture id for the id drawers: no fallback texture.
TextureEntry* EntryOfId(int32_t id) {
  // The request comes first because Texture_GetForUse would otherwise lend the entry a fallback
  // texture. Refusing here is what makes the id drawers draw nothing until the texture is ready.
  if (!Texture_RequestLoad(id, false, false, false, true)) return nullptr;
  TextureEntry* e = Texture_GetForUse(id, false, false, false, true);
  return e != nullptr && e->gpuTexture != nullptr ? e : nullptr;
}

// The entry of a page entry's texture: the fallback may stand in.
TextureEntry* EntryOfPage(const TexturePageEntry* page) {
  if (page == nullptr) return nullptr;
  TextureEntry* e = Texture_GetForUse(page->texture, false, false, false, true);
  return e != nullptr && e->gpuTexture != nullptr ? e : nullptr;
}

struct UVRect {
  float uL, vT, uR, vB;
};
// The right and bottom edges fall below 1 when the GPU texture is larger than the image: a width
// of 100 in a 128 wide texture gives 100 / 128 = 0.78125.
UVRect WholeTexture(const TextureEntry* e) {
  return {0.0f, 0.0f, float(e->width) * e->texelWidth, float(e->height) * e->texelHeight};
}
// Covers the page's stored rectangle, in texels from the texture's corner. The stored size may
// differ from the target size, in which case the quad stretches or shrinks the image.
UVRect PageRect(const TextureEntry* e, const TexturePageEntry* p) {
  return {float(p->x) * e->texelWidth, float(p->y) * e->texelHeight, float(p->x + p->width) * e->texelWidth,
          float(p->y + p->height) * e->texelHeight};
}
UVRect PartRect(const TextureEntry* e, float left, float top, float width, float height) {
  return {left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth, (top + height) * e->texelHeight};
}

// Writes into the page entry itself, so the repaired size of 1 stays for later draws and other
// users of the same entry.
void RepairTargetSize(TexturePageEntry* p) {
  if (p->targetWidth == 0) p->targetWidth = 1;
  if (p->targetHeight == 0) p->targetHeight = 1;
}

// Crop-offset shifts shared by the part and general page drawers (steps 2-3).
void CropShift(const TexturePageEntry* p, float s, float c, float xscale, float yscale, float* left, float* top,
               float* width, float* height, float* x, float* y) {
  // Turns left from frame coordinates into coordinates of the cropped image. With xOffset 4, a
  // part starting at 0 and 10 wide loses the 4 empty columns: width becomes 6, left becomes 0, and
  // at angle 0 with xscale 2 x moves right by 8. A part starting at 6 just gets left 2. Either way
  // left ends up at 0 or more.
  if (float(p->xOffset) > *left) {
    const float d = float(p->xOffset) - *left;
    *width -= d;
    *x += d * c * xscale;
    *y -= d * s * yscale;
    *left = 0.0f;
  } else {
    *left -= float(p->xOffset);
  }
  if (float(p->yOffset) > *top) {
    const float d = float(p->yOffset) - *top;
    *height -= d;
    *x += d * s * xscale;
    *y += d * c * yscale;
    *top = 0.0f;
  } else {
    *top -= float(p->yOffset);
  }
}

}  // namespace

// Takes finished positions and colour words: no rotation, alpha or corner marking is applied here,
// so callers do that first.
void GR_Texture_WriteQuad(GPUTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t colourTL,
                          uint32_t colourTR, uint32_t colourBR, uint32_t colourBL) {
  const uint32_t colours[4] = {colourTL, colourTR, colourBR, colourBL};
  Quad(texture, {x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, uLeft, vTop, uRight, vBottom, colours);
}

bool GR_Texture_Draw(int32_t id, float x, float y) {
  TextureEntry* e = EntryOfId(id);
  if (e == nullptr) return false;
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(0xFFFFFFFFu, GR_GetDrawAlpha()), colours);
  const UVRect uv = WholeTexture(e);
  // An angle of 0 under a threshold of 1 gives a Rotation that is switched off, which makes this a
  // plain axis-aligned quad.
  RectQuad(e->gpuTexture, x, y, 0.0f, 0.0f, float(e->width), float(e->height), Rotation(0.0f, 1.0f), uv.uL, uv.vT,
           uv.uR, uv.vB, colours);
  return true;
}

bool GR_TPE_Draw(TexturePageEntry* p, float x, float y) {
  if (p == nullptr) return false;
  RepairTargetSize(p);
  TextureEntry* e = EntryOfPage(p);
  if (e == nullptr) return false;
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(0xFFFFFFFFu, GR_GetDrawAlpha()), colours);
  const UVRect uv = PageRect(e, p);
  // The offset puts the cropped image back at its place inside the frame: with xOffset 4 and x 100
  // the quad starts at 104.
  const float left = float(p->xOffset), top = float(p->yOffset);
  RectQuad(e->gpuTexture, x, y, left, top, left + float(p->targetWidth), top + float(p->targetHeight),
           Rotation(0.0f, 1.0f), uv.uL, uv.vT, uv.uR, uv.vB, colours);
  return true;
}

bool GR_Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                        float angle, int32_t colour, float alpha) {
  TextureEntry* e = EntryOfId(id);
  if (e == nullptr) return false;
  // An entry without a size is given 8 by 8 and keeps it. The texel size of 0.125 matches, so 8 *
  // 0.125 = 1 and the quad spans the full texture.
  if (e->width == 0 || e->height == 0) {
    e->width = e->height = e->gpuWidth = e->gpuHeight = 8;
    e->texelWidth = e->texelHeight = 0.125f;
  }
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(uint32_t(colour), alpha), colours);
  // The corners are relative to (x, y), which is also the pivot, so the origin stays put while the
  // image turns. With xOrigin 16 and xscale 2 the left edge is at -32. A negative scale swaps the
  // edges and mirrors the image.
  const float left = -xscale * xOrigin, top = -yscale * yOrigin;
  const UVRect uv = WholeTexture(e);
  RectQuad(e->gpuTexture, x, y, left, top, left + float(e->width) * xscale, top + float(e->height) * yscale,
           Rotation(angle, kExtAngleThreshold), uv.uL, uv.vT, uv.uR, uv.vB, colours);
  return true;
}

bool GR_TPE_DrawExt(TexturePageEntry* p, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                    float angle, int32_t colour, float alpha) {
  if (p == nullptr) return false;
  RepairTargetSize(p);
  TextureEntry* e = EntryOfPage(p);
  if (e == nullptr) return false;
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(uint32_t(colour), alpha), colours);
  // The origin is measured in the uncropped frame, so the crop offset is taken off before scaling:
  // xOrigin 16, xOffset 4 and xscale 2 give a left edge of -24.
  const float left = -(xOrigin - float(p->xOffset)) * xscale;
  const float top = -(yOrigin - float(p->yOffset)) * yscale;
  const UVRect uv = PageRect(e, p);
  RectQuad(e->gpuTexture, x, y, left, top, left + float(p->targetWidth) * xscale, top + float(p->targetHeight) * yscale,
           Rotation(angle, kExtAngleThreshold), uv.uL, uv.vT, uv.uR, uv.vB, colours);
  return true;
}

// The part's top left corner sits at (x, y) and is the pivot. The rectangle is not limited to the
// texture, so a part reaching past the edge gets texture coordinates beyond the image.
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, int32_t colour, float alpha) {
  TextureEntry* e = EntryOfId(id);
  if (e == nullptr) return false;
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(uint32_t(colour), alpha), colours);
  const UVRect uv = PartRect(e, left, top, width, height);
  RectQuad(e->gpuTexture, x, y, 0.0f, 0.0f, width * xscale, height * yscale, Rotation(angle, kExtAngleThreshold), uv.uL,
           uv.vT, uv.uR, uv.vB, colours);
  return true;
}

bool GR_TPE_DrawPart(TexturePageEntry* p, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, int32_t colour, float alpha) {
  if (p == nullptr) return false;
  TextureEntry* e = EntryOfPage(p);
  if (e == nullptr) return false;
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(uint32_t(colour), alpha), colours);
  const float s = std::sin(angle), c = std::cos(angle);
  // Has to run before the limits below, which compare against the cropped image and so need left
  // and top relative to it.
  CropShift(p, s, c, xscale, yscale, &left, &top, &width, &height, &x, &y);
  // Cuts the part at the image's far edge: with targetWidth 20, left 15 and width 10, only 5
  // remain.
  if (left + width > float(p->targetWidth)) width = float(p->targetWidth) - left;
  if (top + height > float(p->targetHeight)) height = float(p->targetHeight) - top;
  // A part wholly inside the cropped border counts as drawn. The return also keeps a target size
  // of 0 away from the divisions below, because the limits above have already brought width or
  // height to 0 or less.
  if (width <= 0.0f || height <= 0.0f) return true;
  // Stored pixels per drawn pixel: a page scaled down samples fewer than it draws.
  const float rx = float(p->width) / float(p->targetWidth), ry = float(p->height) / float(p->targetHeight);
  // Left and width are in drawn pixels and need the ratio to become stored ones. A page stored 32
  // wide for a target of 64 has rx 0.5, so left 10 and width 20 sample 10 stored pixels starting 5
  // into the page.
  const float tw = e->texelWidth, th = e->texelHeight;
  const float uL = (float(p->x) + left * rx) * tw, uR = (float(p->x) + left * rx + width * rx) * tw;
  const float vT = (float(p->y) + top * ry) * th, vB = (float(p->y) + top * ry + height * ry) * th;
  RectQuad(e->gpuTexture, x, y, 0.0f, 0.0f, width * xscale, height * yscale, Rotation(angle, kExtAngleThreshold), uL,
           vT, uR, vB, colours);
  return true;
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, int32_t colourTL, int32_t colourTR,
                            int32_t colourBR, int32_t colourBL, float alpha) {
  TextureEntry* e = EntryOfId(id);
  if (e == nullptr) return false;
  const int32_t given[4] = {colourTL, colourTR, colourBR, colourBL};
  uint32_t colours[4];
  // The four colours may differ, so they go through FourColours instead of the single-colour
  // GR_GetQuadColours.
  FourColours(given, Alpha_ToByte(alpha), colours);
  const UVRect uv = PartRect(e, left, top, width, height);
  RectQuad(e->gpuTexture, x, y, 0.0f, 0.0f, width * xscale, height * yscale, Rotation(angle, kGeneralAngleThreshold),
           uv.uL, uv.vT, uv.uR, uv.vB, colours);
  return true;
}

bool GR_TPE_DrawGeneral(TexturePageEntry* p, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, int32_t colourTL, int32_t colourTR, int32_t colourBR,
                        int32_t colourBL, float alpha) {
  if (p == nullptr) return false;
  TextureEntry* e = EntryOfPage(p);
  if (e == nullptr) return false;
  const int32_t given[4] = {colourTL, colourTR, colourBR, colourBL};
  uint32_t colours[4];
  FourColours(given, RoundedAlphaByte(alpha), colours);
  const float s = std::sin(angle), c = std::cos(angle);
  CropShift(p, s, c, xscale, yscale, &left, &top, &width, &height, &x, &y);
  width = std::min(float(p->targetWidth), width);
  height = std::min(float(p->targetHeight), height);
  const Rotation r(angle, kGeneralAngleThreshold);
  const float w = width * xscale, h = height * yscale;
  const float tw = e->texelWidth, th = e->texelHeight;
  // The corners are turned here because GR_Texture_WriteQuad takes final positions. They are
  // passed on as TL, TR, BR, BL, the same order as the colours.
  const Point tl = r.At(x, y, 0.0f, 0.0f), tr = r.At(x, y, w, 0.0f), br = r.At(x, y, w, h), bl = r.At(x, y, 0.0f, h);
  GR_Texture_WriteQuad(e->gpuTexture, tl.x, tl.y, tr.x, tr.y, br.x, br.y, bl.x, bl.y, (float(p->x) + left) * tw,
                       (float(p->y) + top) * th, (float(p->x) + left + width) * tw, (float(p->y) + top + height) * th,
                       colours[0], colours[1], colours[2], colours[3]);
  return true;
}

// Stretches the page's stored rectangle over four corners given as TL, TR, BR, BL. Crop offset and
// target size play no part, so the caller's corners are where the cropped image itself ends.
bool GR_TPE_DrawPos(TexturePageEntry* p, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    int32_t colour, float alpha) {
  if (p == nullptr) return false;
  TextureEntry* e = EntryOfPage(p);
  if (e == nullptr) return false;
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(uint32_t(colour), alpha), colours);
  const UVRect uv = PageRect(e, p);
  Quad(e->gpuTexture, {x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, uv.uL, uv.vT, uv.uR, uv.vB, colours);
  return true;
}

bool GR_Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                          bool tileH, bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight,
                          int32_t colour, float alpha) {
  TextureEntry* e = EntryOfId(id);
  if (e == nullptr) return false;
  // A negative scale makes the step negative, so this drawer refuses mirrored tiles with false.
  const float fw = float(e->width) * xscale, fh = float(e->height) * yscale;
  // Truncated steps; a step of 0 or less tiles nothing (and would never end).
  if (!(fw >= 1.0f) || !(fh >= 1.0f) || fw > 2147483647.0f || fh > 2147483647.0f) return false;
  // Only the step is truncated; each quad keeps its full size. A width of 10 at scale 1.25 steps
  // by 12 but draws 12.5, so neighbours overlap by half a unit.
  const int64_t w = int64_t(fw), h = int64_t(fh);
  const int32_t given[4] = {colour, colour, colour, colour};
  uint32_t colours[4];
  FourColours(given, RoundedAlphaByte(alpha), colours);
  // The first column and row that reach into the view (counted, not stepped to).
  auto start = [](float position, int64_t step, bool tile, float viewStart) {
    // With position 70 and step 32 the remainder is 6, moved back to -26 so that the first tile
    // starts at or before 0. For a view starting at 100 that tile ends at 6, so ceil(94 / 32) = 3
    // steps are added: the tile at 70 ends at 102 and reaches into the view.
    int64_t at = std::llround(double(position));
    if (!tile) return at;
    at %= step;
    if (at > 0) at -= step;
    if (double(viewStart) > double(at + step))
      at += int64_t(std::ceil((double(viewStart) - double(at + step)) / double(step))) * step;
    return at;
  };
  int64_t cx = start(x, w, tileH, viewLeft);
  // The comparison is negated so that a NaN view bound ends the work instead of looping forever;
  // the loop tests below are written the same way.
  if (!(double(viewLeft) + double(viewWidth) > double(cx))) return true;
  const int64_t cy0 = start(y, h, tileV, viewTop);
  const UVRect uv = WholeTexture(e);
  for (;;) {
    // Each column starts again from cy0 and runs downwards. Without tileV the body runs once,
    // whatever the view's height.
    for (int64_t row = cy0;; row += h) {
      if (tileV && !(double(viewTop) + double(viewHeight) > double(row))) break;
      auto* v = static_cast<GR_Vertex24*>(
          VertexBuilder_Reserve(kPrim_TriangleFan, e->gpuTexture, kVF_TextureColourPosition, 4));
      // A failed reservation skips this tile only; the loop goes on to the next one.
      if (v != nullptr) {
        const float left = float(cx) - xscale * xOrigin, right = left + float(e->width) * xscale;
        const float top = float(row) - yscale * yOrigin, bottom = top + float(e->height) * yscale;
        Put(v + 0, {left, top}, uv.uL, uv.vT, colours[0]);
        Put(v + 1, {right, top}, uv.uR, uv.vT, colours[1]);
        Put(v + 2, {right, bottom}, uv.uR, uv.vB, colours[2]);
        Put(v + 3, {left, bottom}, uv.uL, uv.vB, colours[3]);
      }
      if (!tileV) break;
    }
    if (!tileH) break;
    cx += w;
    if (!(double(viewLeft) + double(viewWidth) > double(cx))) break;
  }
  return true;
}

bool GR_TPE_DrawTiled(TexturePageEntry* p, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                      bool tileH, bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight,
                      int32_t colour, float alpha) {
  (void)viewLeft;
  (void)viewTop;
  (void)viewWidth;
  (void)viewHeight;
  // Both scales are divisors by way of the tile size further down, so values near zero are refused
  // first.
  if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f || p == nullptr) return false;
  TextureEntry* e = EntryOfPage(p);
  if (e == nullptr) return false;
  // The hook is optional, and without one the camera counts as not perspective. Under perspective
  // the flat view bounds do not limit what is seen, so a single image is drawn instead of a grid.
  const bool perspective = TexturePageDraw_Hooks.perspectiveCamera && TexturePageDraw_Hooks.perspectiveCamera();
  if (perspective || (!tileH && !tileV)) {
    GR_TPE_DrawExt(p, xOrigin, yOrigin, x, y, xscale, yscale, 0.0f, colour, alpha);
    return true;
  }
  // Steps use the scale without its sign, so a mirrored image still tiles to the right and down.
  // They span the whole frame, including the cropped border, which keeps the gaps between images.
  const float ax = std::fabs(xscale), ay = std::fabs(yscale);
  const float tileW = float(p->frameWidth) * ax, tileHgt = float(p->frameHeight) * ay;
  // A frame of no size has no tile step.
  if (!(tileW > 0.0f) || !(tileHgt > 0.0f)) return false;
  const GR_ViewBounds& view = GR_GetViewBounds();
  // A direction that is not tiled keeps a span of one tile, which gives one column or row at the
  // unchanged position.
  float spanW = tileW, spanH = tileHgt;
  if (tileH) {
    // For a view 320 wide and tiles of 64 this is (383 / 64 + 2) tiles, truncated to 7 columns
    // below. With view.left 0, x 100 becomes 36 - 64 = -28, and 7 columns reach 420, past the
    // right edge. The extra tiles make up for starting a tile early.
    spanW = ((view.right - view.left + (tileW - 1.0f)) / tileW + 2.0f) * tileW;
    x = std::fmod(x - view.left, tileW) + view.left - tileW;
  }
  if (tileV) {
    spanH = ((view.bottom - view.top + (tileHgt - 1.0f)) / tileHgt + 2.0f) * tileHgt;
    y = std::fmod(y - view.top, tileHgt) + view.top - tileHgt;
  }
  const double columnsF = std::trunc(double(spanW / tileW)), rowsF = std::trunc(double(spanH / tileHgt));
  // More vertices than a 32-bit count holds cannot be meant (a view far
  // larger than the tiles): nothing is drawn.
  if (!(columnsF >= 0.0) || !(rowsF >= 0.0) || columnsF * rowsF * 6.0 > 2147483647.0) return false;
  const int64_t columns = int64_t(columnsF), rows = int64_t(rowsF);
  uint32_t colours[4];
  CopyColours(GR_GetQuadColours(uint32_t(colour), alpha), colours);
  // Two triangles, TL TR BR and TL BR BL. The corner, us and vs arrays below follow the same order
  // and must change together with it.
  const uint32_t order[6] = {colours[0], colours[1], colours[2], colours[0], colours[2], colours[3]};
  const UVRect uv = PageRect(e, p);
  const int64_t capacity = VertexBuilder_MaxBatchVertices();
  int64_t remaining = rows * columns * 6;
  GR_Vertex24* v = nullptr;
  int64_t room = 0;
  float top = y + float(p->yOffset) * ay;
  for (int64_t i = 0; i < rows; ++i, top += float(p->frameHeight) * ay) {
    const float bottom = top + float(p->targetHeight) * yscale;
    float left = x + float(p->xOffset) * ax;
    for (int64_t j = 0; j < columns; ++j, left += float(p->frameWidth) * ax) {
      // Reserves as many whole tiles as fit. With 35 tiles, 210 vertices remain; a capacity of 100
      // is cut to 96, so the reservations are 96, 96 and 18. Because room is a multiple of 6 it
      // reaches exactly 0 between tiles, and the next reservation never comes before the last is
      // filled.
      if (room == 0) {
        room = std::min(remaining, capacity);
        if (room > 6) room -= room % 6;
        v = static_cast<GR_Vertex24*>(
            VertexBuilder_Reserve(kPrim_TriangleList, e->gpuTexture, kVF_TextureColourPosition, int32_t(room)));
        // Gives up on the remaining tiles; those already written stay in the batch.
        if (v == nullptr) return true;
        remaining -= room;
      }
      // The signed scale is used here, so a negative xscale puts right to the left of left and
      // mirrors the tile while the column step stays positive.
      const float right = left + float(p->targetWidth) * xscale;
      const Point corners[6] = {{left, top}, {right, top},    {right, bottom},
                                {left, top}, {right, bottom}, {left, bottom}};
      const float us[6] = {uv.uL, uv.uR, uv.uR, uv.uL, uv.uR, uv.uL};
      const float vs[6] = {uv.vT, uv.vT, uv.vB, uv.vT, uv.vB, uv.vB};
      for (int k = 0; k < 6; ++k) Put(v + k, corners[k], us[k], vs[k], order[k]);
      v += 6;
      room -= 6;
    }
  }
  return true;
}
