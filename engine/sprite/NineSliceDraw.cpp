// Nine-slice drawing: a bitmap frame cut into a 3 x 3 grid whose corners keep
// their pixel size. Invariants: the all-stretch path writes exactly 54
// vertices and never touches the cache; the cache holds whole triangles and
// is rebuilt whenever its key (size, frame, sprite) or the settings change;
// texture coordinates only ever come from image edges clipped to the stored
// pixels of the frame, so trimmed borders produce no vertices.
#include <algorithm>
#include <cmath>

#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/TextureTable.h"

namespace {

// The frame's image on its texture.
struct NineSliceImage {
  GPUTexture* texture = nullptr;
  // The frame's stored rectangle starts at (px, py) on the texture and is sw by sh texels; it
  // covers tw by th image pixels from (ox, oy). The two sizes may differ, so U and V rescale. With
  // px 100, ox 4, sw 16, tw 32 and gpuWidth 256, image x 20 gives (100 + 16 * 16 / 32) / 256 = 108
  // / 256.
  float px = 0, py = 0, sw = 1, sh = 1, ox = 0, oy = 0, tw = 1, th = 1;
  float gpuWidth = 1, gpuHeight = 1;
  float U(float x) const { return (px + (x - ox) * sw / tw) / gpuWidth; }
  float V(float y) const { return (py + (y - oy) * sh / th) / gpuHeight; }
};

// Page entries win over the sprite's own textures. Only the upper bound of frame is tested, so
// callers pass an index that was wrapped first. On false, out may be half filled and must not be
// used.
bool NineSliceFrameImage(const CSprite* s, int32_t frame, NineSliceImage* out) {
  int32_t id = -1;
  if (s->entries != nullptr) {
    if (frame >= s->entryCount || s->entries[frame] == nullptr) return false;
    const TexturePageEntry* e = s->entries[frame];
    id = e->texture;
    out->px = e->x;
    out->py = e->y;
    out->sw = e->width;
    out->sh = e->height;
    out->ox = e->xOffset;
    out->oy = e->yOffset;
    out->tw = e->targetWidth;
    out->th = e->targetHeight;
  } else {
    if (s->textures == nullptr || frame >= s->textureCount) return false;
    id = s->textures[frame];
    // Without a page entry the image fills its texture from the corner and nothing is trimmed;
    // equal stored and target sizes make the scale in U and V 1.
    out->px = out->py = out->ox = out->oy = 0;
    out->sw = out->tw = float(s->width);
    out->sh = out->th = float(s->height);
  }
  // U and V divide by these sizes, and by the texture sizes tested below.
  if (out->tw <= 0 || out->th <= 0) return false;
  const TextureEntry* t = Texture_GetForUse(id, true, false, false, true);
  if (t == nullptr || t->gpuTexture == nullptr || t->gpuWidth <= 0 || t->gpuHeight <= 0) return false;
  out->texture = t->gpuTexture;
  out->gpuWidth = t->gpuWidth;
  out->gpuHeight = t->gpuHeight;
  return true;
}

// Image edges s and target edges t of one axis.
struct NineSliceAxis {
  // Slice i shows image pixels s[i]..s[i + 1] at t[i]..t[i + 1]. Target edges are unsigned here;
  // mirroring is applied later through the sign factors.
  float s[4];
  float t[4];
  float middle;  // drawn middle
  float m;       // stretchable middle of the image
};

// Borders keep their pixel size and the middle takes the rest. For size 32 with borders of 8,
// target 100 gives s = 0, 8, 24, 32 and t = 0, 8, 92, 100. Target 12 leaves no middle and cuts the
// far border to 4: s = 0, 8, 24, 28 and t = 0, 8, 8, 12. Below the near border, at target 5, only
// the first 5 pixels of that border remain.
NineSliceAxis NineSliceLayout(float target, float size, float l, float r) {
  const float W = std::fabs(target);
  NineSliceAxis a{};
  a.m = size - l - r;
  float dl, dr;
  if (l > W) {
    dl = W;
    dr = 0;
    a.middle = 0;
  } else if (l + r > W) {
    dl = l;
    dr = W - l;
    a.middle = 0;
  } else {
    dl = l;
    dr = r;
    a.middle = W - l - r;
  }
  a.s[0] = 0;
  a.s[1] = dl;
  a.s[2] = dl + a.m;
  a.s[3] = a.s[2] + dr;
  a.t[0] = 0;
  a.t[1] = dl;
  a.t[2] = dl + a.middle;
  a.t[3] = a.t[2] + dr;
  return a;
}

uint32_t NineSliceColour(uint32_t colour, float alpha) {
  const float a = alpha * 255.0f;
  // The negated test also sends NaN to 0, and large values are caught before the cast, which is
  // undefined for a float outside the integer's range. Alpha 0.5 gives 127.5, stored as 127 in the
  // top byte.
  const int32_t byte = !(a >= 0.0f) ? 0 : (a >= 256.0f ? 255 : std::min(int32_t(a), 255));
  return (colour & 0xFFFFFFu) | uint32_t(byte) << 24;
}

// Zero counts as positive, so the factor is 1 or -1 and never wipes out a coordinate.
float NineSliceSign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Places a point: translation only, or T(-o) Rz T(x, y) as a row vector.
struct NineSlicePlacer {
  float x, y, ox, oy;
  bool rotated;
  float rz[16];
  NineSlicePlacer(float px, float py, float originX, float originY, float angle)
      : x(px), y(py), ox(originX), oy(originY), rotated(angle != 0.0f) {
    // rz is filled only for a non-zero angle, so Place has to test rotated before reading it.
    if (rotated) Matrix_BuildRotationZ(rz, angle);
  }
  void Place(float px, float py, float* outX, float* outY) const {
    if (!rotated) {
      *outX = px + (x - ox);
      *outY = py + (y - oy);
      return;
    }
    // The origin is subtracted before turning, which makes it the pivot that lands exactly on (x,
    // y).
    const float lx = px - ox, ly = py - oy;
    *outX = lx * rz[0] + ly * rz[4] + x;
    *outY = lx * rz[1] + ly * rz[5] + y;
  }
};

int32_t NineSliceMode(const CNineSliceData* d, int32_t row, int32_t column) {
  // Maps grid cells to tileModes slots: edges 0 to 3, centre 4. Corners have no slot and count as
  // stretch, which copies them unscaled because their image and target sizes agree.
  static constexpr int32_t kSlot[3][3] = {{-1, 1, -1}, {0, 4, 2}, {-1, 3, -1}};
  const int32_t slot = kSlot[row][column];
  if (slot < 0) return 0;
  const int32_t mode = d->tileModes[slot];
  // An indexed script write can store any number, so a value outside 0..4 is drawn as mode 3, a
  // single unscaled copy.
  return mode < 0 || mode > 4 ? 3 : mode;
}

// Clips [a, b] to [lo, hi], moving the target range [ta, tb] in proportion;
// false when nothing is left.
bool NineSliceClip(float* a, float* b, float* ta, float* tb, float lo, float hi) {
  const float sa = *a, sb = *b, span = sb - sa, tspan = *tb - *ta;
  const float na = std::max(sa, lo), nb = std::min(sb, hi);
  // Nothing has been written yet, so a refused clip leaves all four values as they were. The span
  // test also guards the divisions below.
  if (!(nb > na) || !(span > 0)) return false;
  // The start is kept because *ta is overwritten before *tb is worked out. Clipping image 0..10,
  // drawn at 0..40, to stored pixels 2..10 moves the target to 8..40.
  const float t0 = *ta;
  *ta = t0 + (na - sa) / span * tspan;
  *tb = t0 + (nb - sa) / span * tspan;
  *a = na;
  *b = nb;
  return true;
}

void NineSliceAddQuad(NineSliceVertexList* list, const NineSliceImage& img, float l, float t, float r, float b,
                      float il, float it, float ir, float ib, float sx, float sy) {
  const float x0 = l * sx, x1 = r * sx, y0 = t * sy, y1 = b * sy;
  const float u0 = img.U(il), u1 = img.U(ir), v0 = img.V(it), v1 = img.V(ib);
  // Mirroring one axis flips the winding, so the vertices are emitted backwards to restore it;
  // mirroring both is a half turn and needs no change.
  const bool reversed = (sx < 0) != (sy < 0);
  const float tri[2][3][4] = {{{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}},
                              {{x0, y1, u0, v1}, {x1, y0, u1, v0}, {x1, y1, u1, v1}}};
  for (const auto& tr : tri) {
    for (int k = 0; k < 3; ++k) {
      const auto& p = tr[reversed ? 2 - k : k];
      NineSliceVertexList_Add(list, p[0], p[1], p[2], p[3]);
    }
  }
}

}  // namespace

void NineSliceVertexList_Add(NineSliceVertexList* list, float x, float y, float u, float v) {
  // Capacity doubles from 1 and both vectors hold two floats per vertex of capacity. Their size
  // therefore says nothing about the vertices in use; only count does.
  if (list->count >= list->capacity) {
    list->capacity = list->capacity == 0 ? 1 : list->capacity * 2;
    list->positions.resize(size_t(list->capacity) * 2);
    list->uvs.resize(size_t(list->capacity) * 2);
  }
  const size_t i = size_t(list->count++) * 2;
  list->positions[i] = x;
  list->positions[i + 1] = y;
  list->uvs[i] = u;
  list->uvs[i + 1] = v;
}

void CNineSliceData::Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha,
                          int32_t frame, CSprite* sprite, bool ignoreOrigin) {
  // The frame count must be positive before the index is wrapped by it.
  if (sprite == nullptr || sprite->kind != SPRITE_BITMAP || sprite->frameCount <= 0) return;
  frame = Sprite_WrapFrame(frame, sprite->frameCount);
  bool allStretch = true;
  for (int32_t m : tileModes) allStretch = allStretch && m == 0;
  if (!allStretch) {
    // The cache belongs to the settings, not to the sprite: two sprites sharing them and drawn in
    // turn with tiling rebuild it each time. Width and height are compared with their signs, so
    // mirroring rebuilds too.
    if (changed || cacheWidth != width || cacheHeight != height || cacheFrame != frame || cacheSprite != sprite->index)
      BuildTiledVertices(width, height, frame, sprite);
    DrawCached(x, y, angle, colour, alpha, sprite, ignoreOrigin);
    return;
  }
  NineSliceImage img;
  if (!NineSliceFrameImage(sprite, frame, &img)) return;
  const float w = float(sprite->width), h = float(sprite->height);
  NineSliceAxis ax = NineSliceLayout(width, w, float(left), float(right));
  NineSliceAxis ay = NineSliceLayout(height, h, float(top), float(bottom));
  // Image edges into the stored pixels; target edges follow.
  const auto clampAxis = [](NineSliceAxis* a, float o, float stored, float size) {
    for (float& e : a->s) {
      if (o > 0) e = std::max(e, o);
      if (o + stored < size) e = std::min(e, o + stored);
    }
    // A missing middle, in the image or in the target, collapses to zero width instead of dividing
    // by zero.
    const float factor = a->middle == 0.0f || a->m == 0.0f ? 0.0f : a->middle / a->m;
    a->t[0] = a->s[0];
    a->t[1] = a->s[1];
    a->t[2] = a->t[1] + (a->s[2] - a->s[1]) * factor;
    a->t[3] = a->t[2] + (a->s[3] - a->s[2]);
  };
  clampAxis(&ax, img.ox, img.tw, w);
  clampAxis(&ay, img.oy, img.th, h);
  const float sx = NineSliceSign(width), sy = NineSliceSign(height);
  // The origin scales with the drawn size and takes its sign, matching the mirrored points: width
  // -200 on a sprite 100 wide turns an origin of 10 into -20.
  const float originX = ignoreOrigin ? 0.0f : std::fabs(width) / w * float(sprite->xOrigin) * sx;
  const float originY = ignoreOrigin ? 0.0f : std::fabs(height) / h * float(sprite->yOrigin) * sy;
  const NineSlicePlacer placer(x, y, originX, originY, angle);
  // The 16 grid corners are placed once, indexed by row then column, and shared by the triangles
  // below.
  float px[4][4], py[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) placer.Place(ax.t[j] * sx, ay.t[i] * sy, &px[i][j], &py[i][j]);
  }
  // Nine cells of two triangles need 54 vertices. Cells that collapsed to no area are still
  // written, so the reserved block is filled completely.
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, img.texture, 24, 54));
  if (v == nullptr) return;
  const uint32_t c = NineSliceColour(colour, alpha);
  const bool reversed = (sx < 0) != (sy < 0);
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int corners[2][3][2] = {{{i, j}, {i, j + 1}, {i + 1, j}}, {{i + 1, j}, {i, j + 1}, {i + 1, j + 1}}};
      for (const auto& tri : corners) {
        for (int k = 0; k < 3; ++k) {
          const int r = tri[reversed ? 2 - k : k][0], col = tri[reversed ? 2 - k : k][1];
          v[n++] = GR_Vertex24{img.U(ax.s[col]), img.V(ay.s[r]), c, px[r][col], py[r][col], GR_Depth};
        }
      }
    }
  }
}

void CNineSliceData::BuildTiledVertices(float width, float height, int32_t frame, CSprite* sprite) {
  ++cacheBuilds;
  const float w = float(sprite->width), h = float(sprite->height);
  const float sx = NineSliceSign(width), sy = NineSliceSign(height);
  cacheWidth = width;
  cacheHeight = height;
  cacheSprite = sprite->index;
  cacheFrame = frame;
  // Stored whether or not the caller ignores the origin. DrawCached applies that choice, so it
  // needs no place in the key.
  cacheOriginX = std::fabs(width) / w * float(sprite->xOrigin) * sx;
  cacheOriginY = std::fabs(height) / h * float(sprite->yOrigin) * sy;
  // Only the count is reset; the vectors keep their storage for the next build.
  cache.count = 0;
  changed = false;
  NineSliceImage img;
  if (!NineSliceFrameImage(sprite, frame, &img)) return;
  const NineSliceAxis ax = NineSliceLayout(width, w, float(left), float(right));
  const NineSliceAxis ay = NineSliceLayout(height, h, float(top), float(bottom));
  const float storedL = img.ox, storedR = img.ox + img.tw, storedT = img.oy, storedB = img.oy + img.th;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const int32_t mode = NineSliceMode(this, row, col);
      const float sa = ax.s[col], sb = ax.s[col + 1], sc = ay.s[row], sd = ay.s[row + 1];
      const float ta = ax.t[col], tb = ax.t[col + 1], tc = ay.t[row], td = ay.t[row + 1];
      // Mode 4 leaves the cell undrawn. Skipping empty cells also keeps pw and ph above zero for
      // the divisions below.
      if (mode == 4 || !(sb > sa) || !(sd > sc)) continue;
      // A cell entirely in the trimmed border is dropped. For the rest some stored width and
      // height remain, so the divisors used when cutting tiles are positive.
      if (sb <= storedL || sa >= storedR || sd <= storedT || sc >= storedB) continue;
      if (mode == 0) {
        float ia = sa, ib = sb, ic = sc, id = sd, xa = ta, xb = tb, yc = tc, yd = td;
        if (!NineSliceClip(&ia, &ib, &xa, &xb, storedL, storedR) || !NineSliceClip(&ic, &id, &yc, &yd, storedT, storedB))
          continue;
        NineSliceAddQuad(&cache, img, xa, yc, xb, yd, ia, ic, ib, id, sx, sy);
        continue;
      }
      const float pw = sb - sa, ph = sd - sc;
      // Rounded up so the last tile may be partial: 16 pixel tiles over 84 give 5.25, so 6 tiles.
      // Mode 3 places one copy and leaves any remaining target empty.
      const int64_t n = mode == 3 ? 1 : int64_t(std::ceil((tb - ta) / pw));
      const int64_t k = mode == 3 ? 1 : int64_t(std::ceil((td - tc) / ph));
      // The stored part of the tile, as offsets within it.
      const float d = std::max(sa, storedL) - sa, f = std::min(sb, storedR) - sa;
      const float dy = std::max(sc, storedT) - sc, fy = std::min(sd, storedB) - sc;
      for (int64_t a = 0; a < k; ++a) {
        const bool flipY = mode == 2 && (a & 1) != 0;
        // A flipped tile has its trimmed margin on the opposite side. With ph 16 and stored
        // offsets 2..16, the pixels land at 0..14, and the image edges below are swapped to run
        // backwards.
        const float ty0 = flipY ? ph - fy : dy, ty1 = flipY ? ph - dy : fy;
        float top0 = tc + float(a) * ph + ty0, bottom0 = tc + float(a) * ph + ty1;
        float iTop = flipY ? sc + fy : sc + dy, iBottom = flipY ? sc + dy : sc + fy;
        // With trimmed pixels at its start, the last tile may begin beyond the target.
        if (top0 >= td) continue;
        if (bottom0 > td) {
          iBottom = iTop + (iBottom - iTop) * (td - top0) / (bottom0 - top0);
          bottom0 = td;
        }
        for (int64_t b = 0; b < n; ++b) {
          const bool flipX = mode == 2 && (b & 1) != 0;
          const float tx0 = flipX ? pw - f : d, tx1 = flipX ? pw - d : f;
          float l0 = ta + float(b) * pw + tx0, r0 = ta + float(b) * pw + tx1;
          float iL = flipX ? sa + f : sa + d, iR = flipX ? sa + d : sa + f;
          if (l0 >= tb) continue;
          if (r0 > tb) {
            // Cuts the image in the same proportion as the target. A 16 pixel tile from image x 8,
            // placed at 88..104 with the target ending at 92, keeps a quarter: iR = 8 + 16 * 4 /
            // 16 = 12. For a flipped tile the difference is negative and the same formula holds.
            iR = iL + (iR - iL) * (tb - l0) / (r0 - l0);
            r0 = tb;
          }
          NineSliceAddQuad(&cache, img, l0, top0, r0, bottom0, iL, iTop, iR, iBottom, sx, sy);
        }
      }
    }
  }
}

void CNineSliceData::DrawCached(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite,
                                bool ignoreOrigin) {
  NineSliceImage img;
  // The cache holds no texture, so it is looked up again for each draw.
  if (cache.count == 0 || !NineSliceFrameImage(sprite, cacheFrame, &img)) return;
  const uint32_t c = NineSliceColour(colour, alpha);
  // Cached positions precede origin and rotation, so moving, turning or recolouring the sprite
  // needs no rebuild.
  const NineSlicePlacer placer(x, y, ignoreOrigin ? 0.0f : cacheOriginX, ignoreOrigin ? 0.0f : cacheOriginY, angle);
  // Division rounds down to whole triangles, so none is split between batches: a limit of 1000
  // vertices gives 333 triangles, or 999 vertices.
  const int32_t maxTriangles = VertexBuilder_MaxBatchVertices() / 3;
  int32_t done = 0;
  const int32_t triangles = cache.count / 3;
  while (done < triangles) {
    const int32_t chunk = std::min(maxTriangles, triangles - done);
    auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, img.texture, 24, chunk * 3));
    if (v == nullptr) return;
    for (int32_t i = 0; i < chunk * 3; ++i) {
      // done counts triangles, so it becomes vertices by 3 and floats by 2: after 333 triangles
      // the next vertex starts at 1998.
      const size_t at = size_t(done * 3 + i) * 2;
      float px, py;
      placer.Place(cache.positions[at], cache.positions[at + 1], &px, &py);
      v[i] = GR_Vertex24{cache.uvs[at], cache.uvs[at + 1], c, px, py, GR_Depth};
    }
    done += chunk;
  }
}
