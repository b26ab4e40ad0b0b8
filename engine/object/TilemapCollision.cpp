// Tilemap tests of the collision queries. Every size read here came from
// the data file, so each is checked once at the start of a test and every
// index is bounded before it is used.
// Invariant: a cell takes part only when its masked index, its animation
// entry and the image tile that entry names all lie inside their arrays.
#include "engine/object/TilemapCollision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/value/Error.h"

// Decides whether a point, rectangle, ellipse, line or placed instance meets a cell whose tile
// currently shows something. Each query fills a TileQuery through TileBegin, which settles the
// sizes that later steps divide by and index with. The area queries turn their bounds into a cell
// range, walk it column by column and let TileShown reduce each cell word to an image tile, 0
// meaning skip. A box test or, for masks, a hook fed with the tile's source corners then decides.
// The first hit ends the walk through TileHit, so a query adds at most one entry to the list.
TilemapHooks Tilemap_Hooks = {};

namespace {

// Everything a test needs, checked.
struct TileQuery {
  int32_t element;
  TilemapView map;
  TilesetView set;
  InstanceSpriteInfo image;
  int32_t perRow;
  uint32_t mask;
  bool preciseImage;
};

// Truncates toward zero with the value clamped first (NaN: lo).
int64_t TileTrunc(double v, int64_t lo, int64_t hi) {
  // The comparison is negated because NaN fails every comparison; it therefore lands on lo and
  // never reaches the cast.
  if (!(v >= double(lo))) return lo;
  if (v >= double(hi)) return hi;
  return int64_t(v);
}

// False without a message for a missing or malformed map; raises for a
// missing tileset; false for sizes that do not agree.
bool TileBegin(int32_t element, const char* who, TileQuery* q) {
  q->element = element;
  q->map = TilemapView{};
  if (!Tilemap_Hooks.find || !Tilemap_Hooks.find(element, &q->map)) return false;
  const TilemapView& m = q->map;
  // The product is taken in 64 bits because two large int32 sizes could overflow. Once it fits in
  // cellCount, j * width + i stays inside cells for every i below width and j below height.
  if (!m.cells || m.width <= 0 || m.height <= 0 || int64_t(m.width) * int64_t(m.height) > m.cellCount) return false;
  if (!std::isfinite(m.x) || !std::isfinite(m.y)) return false;
  q->set = TilesetView{};
  if (!Tilemap_Hooks.tileset || !Tilemap_Hooks.tileset(m.tileset, &q->set)) {
    Error_Raise("%s() - could not find tileset for this map", who);
    return false;
  }
  const TilesetView& s = q->set;
  // The tile sizes become divisors and framesPerTile scales the animation index, so zero or
  // negative values have to stop here.
  if (s.tileWidth <= 0 || s.tileHeight <= 0 || s.framesPerTile <= 0 || !s.animation || s.animationCount <= 0) {
    return false;
  }
  q->image = InstanceSpriteInfo{};
  if (!Instance_Hooks.spriteInfo || !Instance_Hooks.spriteInfo(s.sprite, &q->image)) return false;
  if (q->image.frameCount <= 0) return false;
  // Whole tiles in one image row: a 70 pixel wide image with 16 pixel tiles gives 4, and the 6
  // pixels left over belong to no tile. An image narrower than a tile gives 0 and is refused,
  // which keeps n / perRow and n % perRow defined.
  q->perRow = q->image.width / s.tileWidth;
  if (q->perRow <= 0 || q->image.height < s.tileHeight) return false;
  const uint32_t global = Tilemap_Hooks.globalTileMask ? Tilemap_Hooks.globalTileMask() : 0xFFFFFFFFu;
  // A bit survives only when the map's mask and the global mask both keep it. That holds for the
  // mirror, flip and turn bits too, so a mask can change how a tile is read as well as which one.
  q->mask = m.mask & global;
  q->preciseImage = q->image.collisionKind == COLLISION_PRECISE;
  return true;
}

// The masked cell word of (i, j), both in range.
uint32_t TileCell(const TileQuery& q, int32_t i, int32_t j) {
  return q.map.cells[int64_t(j) * q.map.width + i] & q.mask;
}

// The image tile a cell shows now; 0 when the cell takes no part.
int32_t TileShown(const TileQuery& q, uint32_t cell) {
  const int64_t index = cell & TILE_INDEX_MASK;
  // Index 0 is the empty cell and is dropped before the animation table is consulted.
  if (index == 0) return 0;
  const int64_t frame = TileTrunc(q.map.frame, INT32_MIN, INT32_MAX);
  // With 4 frames per tile, index 3 at frame 2.7 reads entry 3 * 4 + 2 = 14. The frame is clamped
  // to int32 first, so the 64-bit sum cannot overflow.
  const int64_t entry = index * q.set.framesPerTile + frame;
  if (entry < 0 || entry >= q.set.animationCount) return 0;
  const int32_t n = q.set.animation[entry];
  if (n <= 0) return 0;
  // The tile must lie wholly inside the image.
  const int64_t row = n / q.perRow;
  // With 4 tiles per row and 16 pixel tiles, tile 9 sits in row 2 and needs an image at least 48
  // pixels high.
  if ((row + 1) * int64_t(q.set.tileHeight) > int64_t(q.image.height)) return 0;
  return n;
}

// The placed box of cell (i, j): left, top, right, bottom.
void TilePlaced(const TileQuery& q, int32_t i, int32_t j, float out[4]) {
  out[0] = q.map.x + float(i) * float(q.set.tileWidth);
  out[1] = q.map.y + float(j) * float(q.set.tileHeight);
  out[2] = out[0] + float(q.set.tileWidth);
  out[3] = out[1] + float(q.set.tileHeight);
}

// Tiles are numbered along the image rows, so with 4 per row tile 9 is row 2, column 1.
OrientedBox TileSource(const TileQuery& q, int32_t n, uint32_t cell) {
  return Tile_SourceCorners(n / q.perRow, n % q.perRow, q.set.tileWidth, q.set.tileHeight, cell);
}

// Cells whose index is at most the fractional last index are visited, so a
// far edge on a boundary takes in the next cell.
struct TileRange {
  int32_t first[2];
  int32_t last[2];
  bool Empty() const { return first[0] > last[0] || first[1] > last[1]; }
};

// Turns room coordinates into inclusive cell indices on both axes. With the map at 0 and 16 pixel
// tiles, a span from 20 to 48 gives cells 1 to 3; cell 3 only starts at 48, so callers that need a
// stricter answer test the placed box again.
TileRange TileRangeOf(const TileQuery& q, double minX, double minY, double maxX, double maxY) {
  TileRange r{};
  const double origin[2] = {q.map.x, q.map.y};
  const double size[2] = {double(q.set.tileWidth), double(q.set.tileHeight)};
  const double lo[2] = {minX, minY};
  const double hi[2] = {maxX, maxY};
  const int32_t count[2] = {q.map.width, q.map.height};
  for (int a = 0; a < 2; ++a) {
    const double firstF = std::max(0.0, (lo[a] - origin[a]) / size[a]);
    // A NaN quotient passes through this std::min because it is the first argument; the step below
    // turns it into -1, which empties the axis.
    const double lastF = std::min((hi[a] - origin[a]) / size[a], double(count[a] - 1));
    // The first index can reach count, one past the end, but the last never exceeds count - 1, so
    // such a range is empty instead of out of bounds.
    r.first[a] = int32_t(TileTrunc(firstF, 0, count[a]));
    // floor, so a negative last index visits nothing.
    r.last[a] = std::isnan(lastF) ? -1 : int32_t(std::max(-1.0, std::floor(lastF)));
  }
  return r;
}

// The entry pairs a null instance with the element id. The result is true even without a list, so
// callers can return it directly.
bool TileHit(const TileQuery& q, CollisionResults* list) {
  if (list) list->hits.push_back(CollisionHit{nullptr, q.element});
  return true;
}

// Pixel centres of the overlap of the placed box and the ellipse's
// rectangle, the first one inside the ellipse hits.
bool TileEllipseMeetsBox(const float box[4], float x1, float y1, float x2, float y2) {
  const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const double cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0;
  const double rx = (maxX - minX) / 2.0, ry = (maxY - minY) / 2.0;
  const double xEnd = std::ceil(std::min(maxX, double(box[2])));
  const double yEnd = std::ceil(std::min(maxY, double(box[3])));
  // Sampling starts at the centre of the first pixel touched. An ellipse from 0 to 4 over a box
  // from 2 to 18 gives xStart 2.5 and xEnd 4, so the columns at 2.5 and 3.5 are tried.
  const double xStart = std::floor(std::max(minX, double(box[0]))) + 0.5;
  const double yStart = std::floor(std::max(minY, double(box[1]))) + 0.5;
  if (!(xStart < xEnd) || !(yStart < yEnd)) return false;
  if (rx <= 0.0 || ry <= 0.0) return true;  // a flat ellipse over the box: its rectangle decides
  // Counted steps: the overlap is at most a tile, and a counter always ends.
  const int64_t columns = int64_t(std::min(std::ceil(xEnd - xStart), 1048576.0));
  const int64_t rows = int64_t(std::min(std::ceil(yEnd - yStart), 1048576.0));
  for (int64_t r = 0; r < rows; ++r) {
    const double v = (yStart + double(r) - cy) / ry;
    for (int64_t c = 0; c < columns; ++c) {
      const double u = (xStart + double(c) - cx) / rx;
      // Dividing by the radii turns the ellipse into a unit circle, so 1.0 is its edge and counts
      // as inside. In the span 0 to 4, the column at 3.5 has u = 0.75.
      if (u * u + v * v <= 1.0) return true;
    }
  }
  return false;
}

// The segment clipped to the box, then stepped one pixel along its major
// axis; a step inside the box hits.
bool TileLineMeetsBox(const float box[4], double x1, double y1, double x2, double y2) {
  // Liang-Barsky clip keeps the stepping within the tile, however long the
  // segment is.
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  // One entry per edge: left, right, top, bottom. For a box from 0 to 16 and a line from (-8, 8)
  // to (24, 8), the left edge gives t = -8 / -32 = 0.25 and the right edge 24 / 32 = 0.75, which
  // cuts the line to x 0 to 16.
  const double p[4] = {-dx, dx, -dy, dy};
  const double qv[4] = {x1 - box[0], box[2] - x1, y1 - box[1], box[3] - y1};
  for (int k = 0; k < 4; ++k) {
    // A line parallel to this edge never crosses it, so it only has to lie on the inner side;
    // dividing by zero is avoided as well.
    if (p[k] == 0.0) {
      if (qv[k] < 0.0) return false;
      continue;
    }
    const double t = qv[k] / p[k];
    // A negative p means the line enters across this edge and can only raise t0; a positive one
    // means it leaves and can only lower t1. Once t0 passes t1 nothing of the line is left in the
    // box.
    if (p[k] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double ax = x1 + dx * t0, ay = y1 + dy * t0;
  const double bx = x1 + dx * t1, by = y1 + dy * t1;
  const double major = std::max(std::fabs(bx - ax), std::fabs(by - ay));
  // A segment clipped down to a single point gives 0 steps, and the loop still tests that point
  // once.
  const int32_t steps = int32_t(std::min(65536.0, std::ceil(major)));
  for (int32_t k = 0; k <= steps; ++k) {
    const double t = steps > 0 ? double(k) / double(steps) : 0.0;
    const double px = ax + (bx - ax) * t, py = ay + (by - ay) * t;
    // Right and bottom are exclusive here although the clip accepts them, so a vertical line at x
    // = 16 misses the box from 0 to 16 and belongs to the next cell.
    if (px >= box[0] && px < box[2] && py >= box[1] && py < box[3]) return true;
  }
  return false;
}

}  // namespace

OrientedBox Tile_SourceCorners(int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight, uint32_t cell) {
  const float x0 = float(column) * float(tileWidth), y0 = float(row) * float(tileHeight);
  float cx[4] = {x0, x0 + float(tileWidth), x0 + float(tileWidth), x0};
  float cy[4] = {y0, y0, y0 + float(tileHeight), y0 + float(tileHeight)};
  // Corner i takes the old corner from[i]. The temporaries are needed because writing in place
  // would overwrite corners still to be read.
  auto reorder = [&](const int(&from)[4]) {
    float nx[4], ny[4];
    for (int i = 0; i < 4; ++i) {
      nx[i] = cx[from[i]];
      ny[i] = cy[from[i]];
    }
    std::memcpy(cx, nx, sizeof cx);
    std::memcpy(cy, ny, sizeof cy);
  };
  // Mirror swaps left with right, flip swaps top with bottom, and the turns come last. The order
  // matters: a quarter turn followed by a mirror gives a different picture from a mirror followed
  // by the turn.
  if (cell & TILE_MIRROR) reorder({1, 0, 3, 2});
  if (cell & TILE_FLIP) reorder({3, 2, 1, 0});
  const int turns = int((cell >> TILE_TURN_SHIFT) & 3u);
  if (turns > 0) {
    int from[4];
    // One turn gives from = {3, 0, 1, 2}: the placed top-left shows the source's bottom-left, a
    // clockwise quarter turn with y pointing down. Adding 4 keeps the remainder from going
    // negative.
    for (int i = 0; i < 4; ++i) from[i] = (i - turns + 4) % 4;
    reorder(from);
  }
  OrientedBox out;
  std::memcpy(out.x, cx, sizeof cx);
  std::memcpy(out.y, cy, sizeof cy);
  return out;
}

bool Tilemap_PointPlace(float x, float y, int32_t tilemap, CollisionResults* list) {
  TileQuery q;
  if (!TileBegin(tilemap, "Tilemap_PointPlace", &q)) return false;
  const double u = (double(x) - q.map.x) / q.set.tileWidth;
  const double v = (double(y) - q.map.y) / q.set.tileHeight;
  // Written so that NaN is refused too. Past this line u and v lie in [0, width) and [0, height),
  // so the casts and the cell lookup are in range.
  if (!(u >= 0.0) || !(v >= 0.0) || u >= q.map.width || v >= q.map.height) return false;
  const int32_t i = int32_t(u), j = int32_t(v);
  const uint32_t cell = TileCell(q, i, j);
  const int32_t n = TileShown(q, cell);
  if (n == 0) return false;
  if (q.preciseImage) {
    const double tw = q.set.tileWidth, th = q.set.tileHeight;
    const double fu = (double(x) - (i * tw + q.map.x)) / tw;
    const double fv = (double(y) - (j * th + q.map.y)) / th;
    const OrientedBox c = TileSource(q, n, cell);
    // Walks from source corner 0 along the edge to corner 1 by fu and along the edge to corner 3
    // by fv, which follows any mirror, flip or turn. For a mirrored 16 pixel tile in column 0, fu
    // = 0.25 gives 16 - 16 * 0.25 = 12.
    const double sx = std::nearbyint(c.x[0] + (double(c.x[1]) - c.x[0]) * fu + (double(c.x[3]) - c.x[0]) * fv);
    const double sy = std::nearbyint(c.y[0] + (double(c.y[1]) - c.y[0]) * fu + (double(c.y[3]) - c.y[0]) * fv);
    const double column = n % q.perRow, row = n / q.perRow;
    // Rounding can reach the far edge, as fu = 0 on that mirrored tile gives 16; the clamp brings
    // it back to 15 so that no neighbouring tile's pixel is read.
    const int32_t px = int32_t(std::clamp(sx, column * tw, column * tw + tw - 1.0));
    const int32_t py = int32_t(std::clamp(sy, row * th, row * th + th - 1.0));
    if (Collision_Hooks.maskBit && !Collision_Hooks.maskBit(q.set.sprite, 0, px, py)) return false;
  }
  return TileHit(q, list);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionResults* list,
                           bool precise) {
  TileQuery q;
  if (!TileBegin(tilemap, "Tilemap_CollisionRect", &q)) return false;
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const TileRange r = TileRangeOf(q, minX, minY, maxX, maxY);
  if (r.Empty()) return false;
  const float rect[4] = {minX, minY, maxX, maxY};
  for (int32_t i = r.first[0]; i <= r.last[0]; ++i) {
    for (int32_t j = r.first[1]; j <= r.last[1]; ++j) {
      const uint32_t cell = TileCell(q, i, j);
      const int32_t n = TileShown(q, cell);
      if (n == 0) continue;
      // Without masks every shown tile in the range is a hit, including one the rectangle only
      // touches with its far edge.
      if (!precise || !q.preciseImage) return TileHit(q, list);
      float placed[4];
      TilePlaced(q, i, j, placed);
      if (minX >= placed[2] || maxX < placed[0] || minY >= placed[3] || maxY < placed[1]) continue;
      // Without a mask hook the overlap of the boxes alone counts as a hit.
      if (!Collision_Hooks.tileMaskRectangle ||
          Collision_Hooks.tileMaskRectangle(q.set.sprite, placed, TileSource(q, n, cell), rect)) {
        return TileHit(q, list);
      }
    }
  }
  return false;
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionResults* list,
                              bool precise) {
  TileQuery q;
  // The ellipse form reports with the rectangle form's text.
  if (!TileBegin(tilemap, "Tilemap_CollisionRect", &q)) return false;
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const TileRange r = TileRangeOf(q, minX, minY, maxX, maxY);
  if (r.Empty()) return false;
  const float rect[4] = {minX, minY, maxX, maxY};
  for (int32_t i = r.first[0]; i <= r.last[0]; ++i) {
    for (int32_t j = r.first[1]; j <= r.last[1]; ++j) {
      const uint32_t cell = TileCell(q, i, j);
      const int32_t n = TileShown(q, cell);
      if (n == 0) continue;
      float placed[4];
      TilePlaced(q, i, j, placed);
      if (!precise || !q.preciseImage) {
        if (TileEllipseMeetsBox(placed, x1, y1, x2, y2)) return TileHit(q, list);
        continue;
      }
      if (placed[2] <= minX || placed[0] > maxX || placed[3] <= minY || placed[1] > maxY) continue;
      // The hook gets the sorted bounding rectangle of the ellipse, not the corners in the order
      // the caller gave them.
      if (!Collision_Hooks.tileMaskEllipse ||
          Collision_Hooks.tileMaskEllipse(q.set.sprite, placed, TileSource(q, n, cell), rect)) {
        return TileHit(q, list);
      }
    }
  }
  return false;
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionResults* list,
                           bool precise) {
  TileQuery q;
  if (!TileBegin(tilemap, "Tilemap_CollisionLine", &q)) return false;
  // Both ends are swapped together, so the line stays the same while x1 becomes the smaller x that
  // the range and the clipping below rely on.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const TileRange r = TileRangeOf(q, x1, minY, x2, maxY);
  if (r.Empty()) return false;
  const double slope = x2 != x1 ? (double(y2) - y1) / (double(x2) - x1) : 0.0;
  for (int32_t i = r.first[0]; i <= r.last[0]; ++i) {
    for (int32_t j = r.first[1]; j <= r.last[1]; ++j) {
      const uint32_t cell = TileCell(q, i, j);
      const int32_t n = TileShown(q, cell);
      if (n == 0) continue;
      float placed[4];
      TilePlaced(q, i, j, placed);
      if (!precise || !q.preciseImage) {
        if (TileLineMeetsBox(placed, x1, y1, x2, y2)) return TileHit(q, list);
        continue;
      }
      if (placed[2] <= x1 || placed[0] > x2 || placed[3] <= minY || placed[1] > maxY) continue;
      // A fresh copy for each cell, cut to the tile's columns and always computed from the
      // original start, so errors do not build up. For a line from (0, 0) to (32, 16) and a tile
      // starting at x = 16, the left end becomes (16, 8).
      float line[4] = {x1, y1, x2, y2};
      if (x1 != x2) {
        if (line[0] < placed[0]) {
          line[1] = float(y1 + (placed[0] - double(x1)) * slope);
          line[0] = placed[0];
        }
        if (line[2] > placed[2]) {
          line[3] = float(y1 + (placed[2] - double(x1)) * slope);
          line[2] = placed[2];
        }
        // After the cut, both ends above the tile, or both at or below its bottom, mean the line
        // passes it by within these columns. A vertical line skips this and goes to the hook
        // whole.
        if (line[1] < placed[1] && line[3] < placed[1]) continue;
        if (line[1] >= placed[3] && line[3] >= placed[3]) continue;
      }
      if (!Collision_Hooks.tileMaskLine ||
          Collision_Hooks.tileMaskLine(q.set.sprite, placed, TileSource(q, n, cell), line)) {
        return TileHit(q, list);
      }
    }
  }
  return false;
}

namespace {

// Puts the instance back at its position with its kept box.
class TilePlaceRestore {
 public:
  explicit TilePlaceRestore(CInstance* in) : m_in(in), m_x(in->m_x), m_y(in->m_y) {
    std::memcpy(m_box, in->m_bbox, sizeof m_box);
  }
  ~TilePlaceRestore() {
    // The position goes back first and the box is copied last, so the kept box stands whatever
    // SetPosition does to it.
    m_in->SetPosition(m_x, m_y);
    std::memcpy(m_in->m_bbox, m_box, sizeof m_box);
  }
  TilePlaceRestore(const TilePlaceRestore&) = delete;
  TilePlaceRestore& operator=(const TilePlaceRestore&) = delete;

 private:
  CInstance* m_in;
  float m_x, m_y;
  float m_box[4];
};

}  // namespace

bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t tilemap, CollisionResults* list,
                           bool precise) {
  TileQuery q;
  if (!instance || !TileBegin(tilemap, "Tilemap_InstancePlace", &q)) return false;
  // The box has to be refreshed before the restore object is built, since its constructor copies
  // m_bbox as the state to return to. From then on each return puts the instance back.
  instance->RefreshBoundingBox(true);
  TilePlaceRestore restore(instance);
  instance->SetPosition(x, y);
  if (!Compute_BoundingBox(instance, false)) return false;
  CollisionSpriteData shape{};
  const int32_t sprite = Collision_SpriteOf(instance);
  if (sprite < 0 || !Collision_Hooks.spriteData || !Collision_Hooks.spriteData(sprite, &shape) ||
      shape.frameCount <= 0) {
    return false;
  }
  const float* b = instance->m_bbox;
  const double right = double(q.map.x) + double(q.map.width) * q.set.tileWidth;
  const double bottom = double(q.map.y) + double(q.map.height) * q.set.tileHeight;
  // The box is cut to the map's area before it becomes a range, so an instance wholly outside the
  // map ends up with an empty one.
  const TileRange r = TileRangeOf(q, std::max(double(b[0]), double(q.map.x)), std::max(double(b[1]), double(q.map.y)),
                                  std::min(double(b[2]), right), std::min(double(b[3]), bottom));
  if (r.Empty()) return false;
  // One precise side is enough to need the masks: a precise sprite against a plain tileset image
  // goes to the hook as well.
  const bool byMask = precise && (q.preciseImage || shape.kind == COLLISION_PRECISE);
  for (int32_t i = r.first[0]; i <= r.last[0]; ++i) {
    for (int32_t j = r.first[1]; j <= r.last[1]; ++j) {
      const uint32_t cell = TileCell(q, i, j);
      const int32_t n = TileShown(q, cell);
      if (n == 0) continue;
      float placed[4];
      TilePlaced(q, i, j, placed);
      if (byMask) {
        if (!Collision_Hooks.tileMaskInstance ||
            Collision_Hooks.tileMaskInstance(instance, sprite, q.set.sprite, placed, TileSource(q, n, cell))) {
          return TileHit(q, list);
        }
        continue;
      }
      // Compares the overlap's edges rounded to pixels; equal values mean it is no pixel wide. For
      // a tile starting at 16, a box ending at 16.3 gives 16 and 16 and is skipped, while one
      // ending at 16.6 gives 16 and 17 and goes on. It also drops a cell the box merely touches.
      if (std::floor(std::max(b[0], placed[0]) + 0.49999f) == std::floor(std::min(b[2], placed[2]) + 0.5f)) continue;
      if (std::floor(std::max(b[1], placed[1]) + 0.49999f) == std::floor(std::min(b[3], placed[3]) + 0.5f)) continue;
      return TileHit(q, list);
    }
  }
  return false;
}
