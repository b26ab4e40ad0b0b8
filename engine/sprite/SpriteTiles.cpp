// Precise tests against one tile of a tilemap: room samples are mapped
// through the cell's quad and the tile's quad (which carries the tile's
// mirror, flip and rotation) into tileset pixels and read from the tileset
// mask.
// Invariants: every tileset bit is read through MaskBit with the mask's
// size; samples never leave the cell (the grid covers query and cell only)
// and the loops are bounded by SpriteSteps.
#include <cmath>

#include "engine/object/Collision.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteInternal.h"
#include "engine/value/ValueOps.h"

namespace {

// The affine map from the cell to the tileset, fixed by the top and left
// edges of the two quads, and the tileset range the tile covers.
struct TileMapping {
  // Tileset position of the tile's corner 0, then the tileset step for one room pixel right (xx,
  // xy) and one room pixel down (yx, yy). An unturned tile has only xx and yy nonzero; a quarter
  // turn moves the steps into xy and yx.
  double ox, oy, xx, xy, yx, yy;  // tileset = o + (sx - S0.x) * x? + (sy - S0.y) * y?
  double sx0, sy0;
  double minX, maxX, minY, maxY;
  // The cell's width is read from x alone and its height from y alone, so the cell quad must be
  // upright and of nonzero size; only the tile quad may be mirrored or turned. Example: a cell
  // from x 32 to 48 with a mirrored tile running from 16 to 0 gives xx = -1, so room x 32.5 lands
  // at tileset x 15.5.
  TileMapping(const TileQuad& s, const TileQuad& t) {
    sx0 = s.x[0];
    sy0 = s.y[0];
    const double w = double(s.x[1]) - s.x[0], h = double(s.y[3]) - s.y[0];
    ox = t.x[0];
    oy = t.y[0];
    xx = (double(t.x[1]) - t.x[0]) / w;
    xy = (double(t.y[1]) - t.y[0]) / w;
    yx = (double(t.x[3]) - t.x[0]) / h;
    yy = (double(t.y[3]) - t.y[0]) / h;
    // Mirroring or turning can put any corner lowest, hence the min and max. Corners 0 and 2 are
    // opposite, so three corners are enough to span an axis-aligned tile.
    minX = std::fmin(t.x[0], std::fmin(t.x[1], t.x[2]));
    maxX = std::fmax(t.x[0], std::fmax(t.x[1], t.x[2]));
    minY = std::fmin(t.y[0], std::fmin(t.y[1], t.y[2]));
    maxY = std::fmax(t.y[0], std::fmax(t.y[1], t.y[2]));
  }
  void Map(double sx, double sy, double* tx, double* ty) const {
    *tx = ox + (sx - sx0) * xx + (sy - sy0) * yx;
    *ty = oy + (sx - sx0) * xy + (sy - sy0) * yy;
  }
  // The far edge is left out because it belongs to the neighbouring tile in the tileset: a tile
  // covering 16 to 32 accepts 31.5 and refuses 32.
  bool InHalfOpen(double tx, double ty) const { return minX <= tx && tx < maxX && minY <= ty && ty < maxY; }
};

// The tileset cell at a truncated position counts: inside the tileset's box
// with its bit set, or any position when there is no mask.
bool TilesetCell(const CSprite* tileset, const uint8_t* mask, int32_t size, int32_t x, int32_t y) {
  if (mask == nullptr) return true;
  // The box includes its right and bottom pixels, so both ends compare with <=.
  if (!(tileset->bboxLeft <= float(x) && float(x) <= tileset->bboxRight && tileset->bboxTop <= float(y) &&
        float(y) <= tileset->bboxBottom)) {
    return false;
  }
  // Mask bits count from the box's corner, not the tileset's, so the box offset comes off first.
  return MaskBit(mask, size, int64_t(x) - SpriteInt(tileset->bboxLeft), int64_t(y) - SpriteInt(tileset->bboxTop),
                 tileset->MaskRowBytes());
}

// The float sample grid over [lo, hi] on both axes: calls visit(sx, sy)
// until it returns true. With `inclusive` samples run while at most the
// ceiling, otherwise while below it.
template <typename Visit>
bool TileGrid(double loX, double loY, double hiX, double hiY, bool inclusive, Visit visit) {
  // Samples sit at pixel centres. For a range of 10.2 to 12.7 the first is 10.5 and the ceiling is
  // 13, so the exclusive bound is 12.5, the last centre below it.
  const double x0 = SpriteGridFloor(loX) + 0.5, y0 = SpriteGridFloor(loY) + 0.5;
  const double xEnd = SpriteGridCeil(hiX), yEnd = SpriteGridCeil(hiY);
  const int64_t columns = SpriteSteps(x0, inclusive ? xEnd : xEnd - 0.5);
  const int64_t rows = SpriteSteps(y0, inclusive ? yEnd : yEnd - 0.5);
  for (int64_t j = 0; j < rows; ++j) {
    for (int64_t i = 0; i < columns; ++i) {
      // The first hit ends the whole scan, so visit must return true only for a final answer.
      if (visit(x0 + double(i), y0 + double(j))) return true;
    }
  }
  return false;
}

}  // namespace

// Here `this` is the colliding sprite and the tileset is passed in. Each sample in the overlap of
// box and cell is taken back into the sprite's own pixels, then forward into the tileset, and must
// be solid in both.
bool CSprite::CollisionTile(int32_t frame, const float box[4], float x, float y, float xscale, float yscale,
                            float angle, const TileQuad& s, const TileQuad& t, const uint8_t* tilesetMask,
                            int32_t tilesetMaskSize, const CSprite* tileset) const {
  CollisionProfileScope profile("PreciseCollision");
  const TileMapping map(s, t);
  int32_t size = 0;
  const uint8_t* mask = GetMaskData(frame, &size);
  const int64_t rowBytes = MaskRowBytes();
  // The box's right and bottom are inclusive pixels; adding 1 turns them into exclusive limits for
  // fractional positions.
  double left = bboxLeft, right = double(bboxRight) + 1, top = bboxTop, bottom = double(bboxBottom) + 1;
  if (collisionKind == 1) {
    left = std::fmax(left, 0.0);
    right = std::fmin(right, double(width));
    top = std::fmax(top, 0.0);
    bottom = std::fmin(bottom, double(height));
  }
  const bool rotated = std::fabs(double(angle)) > ComparisonEpsilon;
  double c = 1.0, sn = 0.0;
  if (rotated) {
    const float a = angle * 3.1415927f / 180.0f;
    c = std::cos(double(a));
    sn = std::sin(double(a));
  }
  return TileGrid(std::fmax(box[0], s.x[0]), std::fmax(box[1], s.y[0]), std::fmin(box[2], s.x[2]),
                  std::fmin(box[3], s.y[2]), false, [&](double sx, double sy) {
                    const double dx = sx - x, dy = sy - y;
                    double lx, ly;
                    if (rotated) {
                      // Undoes the sprite's rotation, then its scale, then adds the origin. At 90
                      // degrees and scale 1, a sample with dx = 0, dy = -10 comes out 10 pixels
                      // right of the origin in the sprite.
                      lx = (dx * c - dy * sn) / xscale + xOrigin;
                      ly = (dx * sn + dy * c) / yscale + yOrigin;
                    } else {
                      lx = dx / xscale + xOrigin;
                      ly = dy / yscale + yOrigin;
                    }
                    // Written as a negated range so that the infinity or NaN of a zero scale
                    // counts as a miss.
                    if (!(left <= lx && lx < right && top <= ly && ly < bottom)) return false;
                    // Without a mask the whole box is solid. With one, lx = 11.5 and bboxLeft = 3
                    // read column 8.
                    if (mask != nullptr && !MaskBit(mask, size, int64_t(SpriteInt(lx)) - SpriteInt(bboxLeft),
                                                    int64_t(SpriteInt(ly)) - SpriteInt(bboxTop), rowBytes)) {
                      return false;
                    }
                    double tx, ty;
                    map.Map(sx, sy, &tx, &ty);
                    return map.InHalfOpen(tx, ty) &&
                           TilesetCell(tileset, tilesetMask, tilesetMaskSize, SpriteInt(tx), SpriteInt(ty));
                  });
}

// Here `this` is the tileset, and mask is its mask. The rectangle has no shape of its own to test,
// so clipping the grid to it and the cell is enough.
bool CSprite::CollisionRectTile(const uint8_t* mask, int32_t maskSize, const TileQuad& s, const TileQuad& t,
                                const float rect[4]) const {
  CollisionProfileScope profile("PreciseCollision");
  const TileMapping map(s, t);
  return TileGrid(std::fmax(rect[0], s.x[0]), std::fmax(rect[1], s.y[0]), std::fmin(rect[2], s.x[2]),
                  std::fmin(rect[3], s.y[2]), false, [&](double sx, double sy) {
                    double tx, ty;
                    map.Map(sx, sy, &tx, &ty);
                    return map.InHalfOpen(tx, ty) && TilesetCell(this, mask, maskSize, SpriteInt(tx), SpriteInt(ty));
                  });
}

// `this` is again the tileset. Samples are first held against the ellipse inscribed in the given
// box, and only those inside are mapped to the tileset.
bool CSprite::CollisionEllipseTile(const uint8_t* mask, int32_t maskSize, const TileQuad& s, const TileQuad& t,
                                   const float ellipse[4]) const {
  CollisionProfileScope profile("PreciseCollision");
  const TileMapping map(s, t);
  const double cx = (double(ellipse[0]) + ellipse[2]) / 2, cy = (double(ellipse[1]) + ellipse[3]) / 2;
  const double rx = (double(ellipse[2]) - ellipse[0]) / 2, ry = (double(ellipse[3]) - ellipse[1]) / 2;
  return TileGrid(std::fmax(ellipse[0], s.x[0]), std::fmax(ellipse[1], s.y[0]), std::fmin(ellipse[2], s.x[2]),
                  std::fmin(ellipse[3], s.y[2]), true, [&](double sx, double sy) {
                    const double u = (sx - cx) / rx, v = (sy - cy) / ry;
                    // For the box 0, 0, 20, 10 the sample (16.5, 8.5) gives 0.4225 + 0.49 and
                    // passes, while (17.5, 8.5) gives 0.5625 + 0.49 and fails. A box with no width
                    // or height divides by zero and matches nothing.
                    if (!(u * u + v * v <= 1.0)) return false;
                    double tx, ty;
                    map.Map(sx, sy, &tx, &ty);
                    return map.InHalfOpen(tx, ty) && TilesetCell(this, mask, maskSize, SpriteInt(tx), SpriteInt(ty));
                  });
}

// Walks the line one pixel at a time along its longer axis, testing each point against the
// tileset, which is `this`.
bool CSprite::CollisionLineTile(const uint8_t* mask, int32_t maskSize, const TileQuad& s, const TileQuad& t, float x1,
                                float y1, float x2, float y2) const {
  const TileMapping map(s, t);
  auto test = [&](double px, double py) {
    double tx, ty;
    map.Map(px, py, &tx, &ty);
    // Unlike the grid tests, the far edge is accepted here, since a line's points can fall exactly
    // on it.
    if (!(map.minX <= tx && tx <= map.maxX && map.minY <= ty && ty <= map.maxY)) return false;
    if (mask == nullptr) return true;
    // The range's far edge reads the last column or row, not the one past it.
    int32_t ix = SpriteInt(tx), iy = SpriteInt(ty);
    // In a tile covering 16 to 32, tx = 32 reads column 31.
    if (ix == SpriteInt(map.maxX)) ix = SpriteInt(map.maxX - 1);
    if (iy == SpriteInt(map.maxY)) iy = SpriteInt(map.maxY - 1);
    return TilesetCell(this, mask, maskSize, ix, iy);
  };
  // A line of no length is tested as a point. Taking it out here also keeps both slopes below from
  // dividing by zero, as the longer axis then has a nonzero extent.
  if (x1 == x2 && y1 == y2) return test(x1, y1);
  if (std::fabs(double(x2) - x1) >= std::fabs(double(y2) - y1)) {
    const int32_t start = SpriteInt(std::fmax(s.x[0], x1)), end = SpriteInt(std::fmin(s.x[1], x2));
    const double slope = (double(y2) - y1) / (double(x2) - x1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double px = double(start) + double(k);
      // y comes from the line's own start, not the clipped one, so clipping to the cell does not
      // shift the line.
      if (test(px, y1 + (px - x1) * slope)) return true;
    }
  } else {
    // The walk goes down the cell, so the ends are swapped as pairs, which leaves the line itself
    // unchanged.
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // The start keeps its fraction here: from 3.25 the samples are 3.25, 4.25 and so on.
    const double start = std::fmax(s.y[0], y1), end = std::fmin(s.y[2], y2);
    const double slope = (double(x2) - x1) / (double(y2) - y1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double py = start + double(k);
      if (test(x1 + (py - y1) * slope, py)) return true;
    }
  }
  return false;
}

// The ellipse test against the cell alone, with no tileset read: any sample of the cell inside the
// ellipse is a hit.
bool Tile_EllipseOverlap(const TileQuad& s, const float ellipse[4]) {
  CollisionProfileScope profile("PreciseCollision");
  const double cx = (double(ellipse[0]) + ellipse[2]) / 2, cy = (double(ellipse[1]) + ellipse[3]) / 2;
  const double rx = (double(ellipse[2]) - ellipse[0]) / 2, ry = (double(ellipse[3]) - ellipse[1]) / 2;
  return TileGrid(std::fmax(ellipse[0], s.x[0]), std::fmax(ellipse[1], s.y[0]), std::fmin(ellipse[2], s.x[2]),
                  std::fmin(ellipse[3], s.y[2]), true, [&](double sx, double sy) {
                    const double u = (sx - cx) / rx, v = (sy - cy) / ry;
                    return u * u + v * v <= 1.0;
                  });
}

// The line test against the cell alone. A single point uses half-open edges, so a point on a
// shared edge belongs to one cell; the walks below accept both edges.
bool Tile_LineOverlap(const TileQuad& s, float x1, float y1, float x2, float y2) {
  if (x1 == x2 && y1 == y2) return s.x[0] <= x1 && x1 < s.x[1] && s.y[0] <= y1 && y1 < s.y[2];
  if (std::fabs(double(x2) - x1) >= std::fabs(double(y2) - y1)) {
    const int32_t start = SpriteInt(std::fmax(s.x[0], x1)), end = SpriteInt(std::fmin(s.x[1], x2));
    const double slope = (double(y2) - y1) / (double(x2) - x1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double py = y1 + (double(start) + double(k) - x1) * slope;
      // x was already clipped to the cell through start and end, so only y is left to check; the
      // steep branch does the reverse.
      if (s.y[0] <= py && py <= s.y[2]) return true;
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int32_t start = SpriteInt(std::fmax(s.y[0], y1)), end = SpriteInt(std::fmin(s.y[2], y2));
    const double slope = (double(x2) - x1) / (double(y2) - y1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double px = x1 + (double(start) + double(k) - y1) * slope;
      if (s.x[0] <= px && px <= s.x[1]) return true;
    }
  }
  return false;
}
