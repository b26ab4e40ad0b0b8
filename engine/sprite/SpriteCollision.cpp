// Pixel-exact tests of points, rectangles, lines, ellipses and other
// instances against a sprite's collision mask, in the float and the integer
// collision modes.
// Invariants: the tests only read (sprite, mask); every mask bit goes through
// MaskBit with the mask's byte size, so no frame, box, scale or position can
// make a test read outside the mask; sample loops are bounded by SpriteSteps.
#include <cmath>

#include "engine/object/Collision.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteInternal.h"
#include "engine/value/ValueOps.h"

namespace {

// Answers whether a room point, rectangle, line, ellipse or second instance touches a solid pixel
// of a scaled and rotated sprite. The point tests look at one position; the others walk sample
// positions in the overlap of the room boxes and stop at the first hit. Each position goes back
// through SpriteLocalMap into image space and ends as one mask lookup, by way of PointInMask or a
// SpriteSampler. The integer variants walk whole room pixels, while the float ones use pixel
// centers or exact line positions. Nothing is kept between calls.
constexpr float kRotationThreshold = 0.0001f;

// Room position to the sprite's local image space of one instance.
struct SpriteLocalMap {
  // The identity rotation stands until the constructor replaces it, so an unrotated map holds
  // valid values too.
  double c = 1.0, s = 0.0;
  // xs and ys are divisors in Map and must be nonzero for a finite result; the two instance tests
  // return before building a map when a scale is zero.
  double xs, ys, ox, oy;
  // Decided by the caller, because the tests differ in when an angle counts as rotated.
  bool rotated;
  SpriteLocalMap(const CSprite* sprite, float xscale, float yscale, float angle, bool rotatedNow)
      : xs(xscale), ys(yscale), ox(sprite->xOrigin), oy(sprite->yOrigin), rotated(rotatedNow) {
    if (rotated) {
      // The angle is in degrees. The conversion to radians is done in float and widened to double
      // only for the cosine and sine.
      const float a = angle * 3.1415927f / 180.0f;
      c = std::cos(double(a));
      s = std::sin(double(a));
    }
  }
  // Undoes the instance transform for an offset from the instance position: rotation first, then
  // scale, then the origin, since the scale lies along the sprite's own axes. With angle 90, scale
  // 2 and origin (8, 8), the offset (0, -10) gives lx = 10 / 2 + 8 = 13 and ly = 8, so a point
  // above the instance lands right of the origin.
  void Map(double dx, double dy, double* lx, double* ly) const {
    if (rotated) {
      *lx = (dx * c - dy * s) / xs + ox;
      *ly = (dx * s + dy * c) / ys + oy;
    } else {
      *lx = dx / xs + ox;
      *ly = dy / ys + oy;
    }
  }
};

// Exactly the threshold already counts as rotated. The angle isn't wrapped, so 360 takes the
// cosine path as well.
bool RotatedPrecise(float angle) { return std::fabs(angle) >= kRotationThreshold; }
// Uses the shared comparison tolerance and a strict comparison. The float rectangle test and both
// instance tests depend on this one, so changing it leaves points, lines and ellipses alone.
bool RotatedLoose(float angle) { return std::fabs(double(angle)) > ComparisonEpsilon; }

// One instance in a test: the sprite, its frame's mask and its mapping.
struct SpriteSampler {
  // Borrowed, like the mask: the sampler frees neither and must not outlive them.
  const CSprite* sprite;
  // Null when the frame has no mask; Cell then lets the bounding box alone decide.
  const uint8_t* mask;
  int32_t size = 0;
  int64_t rowBytes;
  SpriteSampler(const CSprite* s, int32_t frame) : sprite(s) {
    mask = s->GetMaskData(frame, &size);
    rowBytes = s->MaskRowBytes();
  }
  // The last pixel is covered over its full width, hence the + 1 with a strict comparison: with
  // bboxRight 15, 15.9 passes and 16.0 doesn't. NaN fails these comparisons, so Sample rejects it
  // before converting to whole pixels.
  bool InRange(double lx, double ly) const {
    return sprite->bboxLeft <= lx && lx < double(sprite->bboxRight) + 1 && sprite->bboxTop <= ly &&
           ly < double(sprite->bboxBottom) + 1;
  }
  // The box holds the whole-pixel position and, with a mask, its bit is set.
  bool Cell(int32_t x, int32_t y) const {
    // Both edges are inclusive because x and y are whole pixels. The negated form makes a NaN box
    // edge a miss.
    if (!(sprite->bboxLeft <= float(x) && float(x) <= sprite->bboxRight && sprite->bboxTop <= float(y) &&
          float(y) <= sprite->bboxBottom)) {
      return false;
    }
    // The mask covers just the bounding box, so its bit (0, 0) is the box's top left pixel: with
    // bboxLeft 4, image column 10 is mask column 6. The subtraction is 64-bit so that extreme
    // positions can't overflow.
    return mask == nullptr || MaskBit(mask, size, int64_t(x) - SpriteInt(sprite->bboxLeft),
                                      int64_t(y) - SpriteInt(sprite->bboxTop), rowBytes);
  }
  // Range and then the mask cell of a local point.
  bool Sample(double lx, double ly) const { return InRange(lx, ly) && Cell(SpriteInt(lx), SpriteInt(ly)); }
};

}  // namespace

// A null mask is a hit at any position, because that return comes before the box test.
// SpriteSampler::Cell differs here: it checks the box even without a mask.
bool CSprite::PointInMask(int32_t x, int32_t y, const uint8_t* mask, int32_t maskSize) const {
  if (mask == nullptr) return true;
  if (!(bboxLeft <= float(x) && float(x) <= bboxRight && bboxTop <= float(y) && float(y) <= bboxBottom)) return false;
  return MaskBit(mask, maskSize, int64_t(x) - SpriteInt(bboxLeft), int64_t(y) - SpriteInt(bboxTop), MaskRowBytes());
}

bool CSprite::CollisionPoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                             float py) const {
  int32_t size = 0;
  const uint8_t* mask = GetMaskData(frame, &size);
  // Without a mask there is nothing finer than the box to test, so the answer is a hit and the
  // point isn't looked at.
  if (mask == nullptr) return true;
  const SpriteLocalMap m(this, xscale, yscale, angle, RotatedPrecise(angle));
  double lx, ly;
  m.Map(double(px) - x, double(py) - y, &lx, &ly);
  // Flooring keeps positions left of or above the image outside it: -0.3 becomes pixel -1, where
  // cutting off the fraction would give pixel 0.
  return PointInMask(SpriteFloor(lx), SpriteFloor(ly), mask, size);
}

bool CSprite::CollisionPointInt(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                                float py) const {
  int32_t size = 0;
  const uint8_t* mask = GetMaskData(frame, &size);
  if (mask == nullptr) return true;
  const SpriteLocalMap m(this, xscale, yscale, angle, RotatedPrecise(angle));
  double lx, ly;
  // The half moves the test to the center of the room pixel, which matters for mirrored and scaled
  // sprites. With xscale -1 and origin 8, offset 0 maps to 7.5 and so column 7; without the half
  // it would be column 8.
  m.Map(double(px) - x + 0.5, double(py) - y + 0.5, &lx, &ly);
  return PointInMask(SpriteFloor(lx), SpriteFloor(ly), mask, size);
}

bool CSprite::CollisionRect(int32_t frame, const float box[4], float x, float y, float xscale, float yscale,
                            float angle, const float rect[4]) const {
  const SpriteSampler a(this, frame);
  if (a.mask == nullptr) return true;
  const SpriteLocalMap m(this, xscale, yscale, angle, RotatedLoose(angle));
  // The overlap is widened to whole pixels and sampled at their centers. An overlap from 10.3 to
  // 14.2 becomes 10 to 15, so the centers run from 10.5 to 14.5.
  const double x0 = SpriteGridFloor(std::fmax(box[0], rect[0])) + 0.5;
  const double y0 = SpriteGridFloor(std::fmax(box[1], rect[1])) + 0.5;
  const double xEnd = SpriteGridCeil(std::fmin(box[2], rect[2]));
  const double yEnd = SpriteGridCeil(std::fmin(box[3], rect[3]));
  const int64_t columns = SpriteSteps(x0, xEnd - 0.5), rows = SpriteSteps(y0, yEnd - 0.5);
  for (int64_t i = 0; i < columns; ++i) {
    const double sx = x0 + double(i);
    // Widening can put a center just outside the rectangle, such as 14.5 when rect[2] is 14.2, and
    // such a center must not count as touched.
    if (sx < rect[0] || sx > rect[2]) continue;
    // Without rotation lx depends on sx alone, so one check can drop a column before its rows are
    // visited. With rotation lx changes from row to row and the shortcut would lose hits.
    if (!m.rotated) {
      double lx, unused;
      m.Map(sx - x, 0, &lx, &unused);
      if (!(bboxLeft <= lx && lx < double(bboxRight) + 1)) continue;  // the whole column is out of range
    }
    for (int64_t j = 0; j < rows; ++j) {
      const double sy = y0 + double(j);
      if (sy < rect[1] || sy > rect[3]) continue;
      double lx, ly;
      m.Map(sx - x, sy - y, &lx, &ly);
      if (a.Sample(lx, ly)) return true;
    }
  }
  return false;
}

bool CSprite::CollisionRectInt(int32_t frame, const float box[4], float x, float y, float xscale, float yscale,
                               float angle, const float rect[4]) const {
  int32_t size = 0;
  const uint8_t* mask = GetMaskData(frame, &size);
  if (mask == nullptr) return true;
  const bool rotated = RotatedPrecise(angle);
  const SpriteLocalMap m(this, xscale, yscale, angle, rotated);
  const int32_t i0 = SpriteInt(std::fmax(box[0], rect[0])), i1 = SpriteInt(std::fmin(box[2], rect[2]));
  const int32_t j0 = SpriteInt(std::fmax(box[1], rect[1])), j1 = SpriteInt(std::fmin(box[3], rect[3]));
  // The comparison with 1 is exact; a scale that is off by the smallest amount takes the general
  // mapping.
  const bool unit = xscale == 1.0f && yscale == 1.0f && !rotated;
  const int64_t columns = SpriteSteps(i0, i1), rows = SpriteSteps(j0, j1);
  for (int64_t a = 0; a < columns; ++a) {
    // Added in double, since a sum in int32 could overflow for a very large box.
    const double i = double(i0) + double(a);
    for (int64_t b = 0; b < rows; ++b) {
      const double j = double(j0) + double(b);
      int32_t lx, ly;
      // At scale 1 without rotation the mapping is a plain shift, so the divisions are skipped.
      // With i = 12, x = 10 and xOrigin = 4 the position is 6.5, the middle of image column 6.
      if (unit) {
        lx = SpriteInt(i - x + 0.5 + xOrigin);
        ly = SpriteInt(j - y + 0.5 + yOrigin);
      } else {
        double fx, fy;
        m.Map(i - x + 0.5, j - y + 0.5, &fx, &fy);
        lx = SpriteFloor(fx);
        ly = SpriteFloor(fy);
      }
      if (PointInMask(lx, ly, mask, size)) return true;
    }
  }
  return false;
}

bool CSprite::CollisionLine(int32_t frame, const float box[4], float x, float y, float xscale, float yscale,
                            float angle, float x1, float y1, float x2, float y2) const {
  int32_t size = 0;
  const uint8_t* mask = GetMaskData(frame, &size);
  if (mask == nullptr) return true;
  // A line without length would give 0 / 0 as its slope, so it becomes a point test, at the
  // instance position cut to whole units.
  if (x1 == x2 && y1 == y2) {
    return CollisionPoint(frame, std::trunc(x), std::trunc(y), xscale, yscale, angle, x1, y1);
  }
  const SpriteLocalMap m(this, xscale, yscale, angle, RotatedPrecise(angle));
  auto test = [&](double px, double py) {
    double lx, ly;
    m.Map(px - x, py - y, &lx, &ly);
    return PointInMask(SpriteFloor(lx), SpriteFloor(ly), mask, size);
  };
  // The walk steps along the longer axis, so the other coordinate moves by at most one per sample
  // and no row is jumped over. From (0, 0) to (10, 4), x moves by 1 and y by 0.4.
  if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
    // Both coordinates are swapped together, which reverses the direction but keeps the line, so
    // the walk can count upward.
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // Only the stepping axis is clipped to the instance's box; the other coordinate is left to the
    // box test in PointInMask.
    const double start = std::fmax(box[0], x1), end = std::fmin(box[2], x2);
    const double slope = (double(y2) - y1) / (double(x2) - x1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double px = start + double(k);
      // The distance is measured from x1 and not from start, so clipping doesn't shift the line.
      // For (0, 0) to (10, 5) clipped to start at 4, the first y is 2.
      if (test(px, y1 + (px - x1) * slope)) return true;
    }
  } else {
    // The steep case, with the axes exchanged. The y distance is strictly the larger one here, so
    // the divisor below can't be zero.
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const double start = std::fmax(box[1], y1), end = std::fmin(box[3], y2);
    const double slope = (double(x2) - x1) / (double(y2) - y1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double py = start + double(k);
      if (test(x1 + (py - y1) * slope, py)) return true;
    }
  }
  return false;
}

bool CSprite::CollisionLineInt(int32_t frame, const float box[4], float x, float y, float xscale, float yscale,
                               float angle, float x1, float y1, float x2, float y2) const {
  int32_t size = 0;
  const uint8_t* mask = GetMaskData(frame, &size);
  if (mask == nullptr) return true;
  // A horizontal or vertical line is a rectangle without height or width. The ends are sorted
  // because CollisionRectInt takes left, top, right, bottom, and a single point ends here too,
  // before a slope is needed.
  if (x1 == x2 || y1 == y2) {
    const float rect[4] = {std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
    return CollisionRectInt(frame, box, x, y, xscale, yscale, angle, rect);
  }
  const SpriteLocalMap m(this, xscale, yscale, angle, RotatedPrecise(angle));
  auto test = [&](double px, double py) {
    double lx, ly;
    m.Map(px - x + 0.5, py - y + 0.5, &lx, &ly);
    return PointInMask(SpriteFloor(lx), SpriteFloor(ly), mask, size);
  };
  if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // The walk uses whole pixels while x1 keeps its fraction, so the first step may be partial:
    // with x1 = 2.5 and px = 4, y has moved by 1.5 slopes.
    const int32_t start = SpriteInt(std::fmax(box[0], x1)), end = SpriteInt(std::fmin(box[2], x2));
    const double slope = (double(y2) - y1) / (double(x2) - x1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double px = double(start) + double(k);
      if (test(px, y1 + (px - x1) * slope)) return true;
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int32_t start = SpriteInt(std::fmax(box[1], y1)), end = SpriteInt(std::fmin(box[3], y2));
    const double slope = (double(x2) - x1) / (double(y2) - y1);
    for (int64_t k = 0, n = SpriteSteps(start, end); k < n; ++k) {
      const double py = double(start) + double(k);
      if (test(x1 + (py - y1) * slope, py)) return true;
    }
  }
  return false;
}

bool CSprite::CollisionEllipse(int32_t frame, const float box[4], float x, float y, float xscale, float yscale,
                               float angle, const float ellipse[4]) const {
  int32_t size = 0;
  const uint8_t* mask = GetMaskData(frame, &size);
  if (mask == nullptr) return true;
  const bool rotated = RotatedPrecise(angle);
  const SpriteLocalMap m(this, xscale, yscale, angle, rotated);
  // The ellipse is given by its bounding box as left, top, right, bottom; center and radii follow
  // from it.
  const double cx = (double(ellipse[0]) + ellipse[2]) / 2, cy = (double(ellipse[1]) + ellipse[3]) / 2;
  const double rx = (double(ellipse[2]) - ellipse[0]) / 2, ry = (double(ellipse[3]) - ellipse[1]) / 2;
  const int32_t i0 = SpriteInt(std::fmax(box[0], ellipse[0])), i1 = SpriteInt(std::fmin(box[2], ellipse[2]));
  const int32_t j0 = SpriteInt(std::fmax(box[1], ellipse[1])), j1 = SpriteInt(std::fmin(box[3], ellipse[3]));
  const bool unit = xscale == 1.0f && yscale == 1.0f && !rotated;
  const int64_t columns = SpriteSteps(i0, i1), rows = SpriteSteps(j0, j1);
  for (int64_t a = 0; a < columns; ++a) {
    const double i = double(i0) + double(a);
    for (int64_t b = 0; b < rows; ++b) {
      const double j = double(j0) + double(b);
      const double u = (i - cx) / rx, v = (j - cy) / ry;
      // The rim counts as inside. The negated form also drops NaN, which an ellipse of zero width
      // yields at its center as 0 / 0, so a flat ellipse hits no mask pixel.
      if (!(u * u + v * v <= 1.0)) continue;
      int32_t lx, ly;
      if (unit) {
        lx = SpriteInt(xOrigin + i - x);
        ly = SpriteInt(yOrigin + j - y);
      } else {
        double fx, fy;
        m.Map(i - x + 0.5, j - y + 0.5, &fx, &fy);
        lx = SpriteFloor(fx);
        ly = SpriteFloor(fy);
      }
      if (PointInMask(lx, ly, mask, size)) return true;
    }
  }
  return false;
}

bool CSprite::PreciseCollision(int32_t frameA, const float boxA[4], float xA, float yA, float xscaleA, float yscaleA,
                               float angleA, const CSprite* b, int32_t frameB, const float boxB[4], float xB, float yB,
                               float xscaleB, float yscaleB, float angleB) const {
  // Map divides by the scales, so a zero scale must leave here; such an instance covers no area.
  if (b == nullptr || xscaleA == 0 || yscaleA == 0 || xscaleB == 0 || yscaleB == 0) return false;
  CollisionProfileScope profile("PreciseCollision");
  // A missing mask doesn't end the test as it does in the shape tests: that sprite's box counts as
  // solid, so masked and unmasked sprites can be tested against each other.
  const SpriteSampler sa(this, frameA), sb(b, frameB);
  const SpriteLocalMap ma(this, xscaleA, yscaleA, angleA, RotatedLoose(angleA));
  const SpriteLocalMap mb(b, xscaleB, yscaleB, angleB, RotatedLoose(angleB));
  const double x0 = SpriteGridFloor(std::fmax(boxA[0], boxB[0])) + 0.5;
  const double y0 = SpriteGridFloor(std::fmax(boxA[1], boxB[1])) + 0.5;
  const double xEnd = SpriteGridCeil(std::fmin(boxA[2], boxB[2]));
  const double yEnd = SpriteGridCeil(std::fmin(boxA[3], boxB[3]));
  const int64_t columns = SpriteSteps(x0, xEnd - 0.5), rows = SpriteSteps(y0, yEnd - 0.5);
  const bool straight = !ma.rotated && !mb.rotated;
  for (int64_t i = 0; i < columns; ++i) {
    const double sx = x0 + double(i);
    // The column shortcut needs both sprites unrotated, since a rotated one may still be reached
    // further down the same column.
    if (straight) {
      double la, lb, unused;
      ma.Map(sx - xA, 0, &la, &unused);
      mb.Map(sx - xB, 0, &lb, &unused);
      if (!(bboxLeft <= la && la < double(bboxRight) + 1) || !(b->bboxLeft <= lb && lb < double(b->bboxRight) + 1)) {
        continue;
      }
    }
    for (int64_t j = 0; j < rows; ++j) {
      const double sy = y0 + double(j);
      double lx, ly;
      ma.Map(sx - xA, sy - yA, &lx, &ly);
      // The second sprite is mapped only where the first is solid, which is what lets lx and ly be
      // reused.
      if (!sa.Sample(lx, ly)) continue;
      mb.Map(sx - xB, sy - yB, &lx, &ly);
      if (sb.Sample(lx, ly)) return true;
    }
  }
  return false;
}

bool CSprite::PreciseCollisionInt(int32_t frameA, const float boxA[4], float xA, float yA, float xscaleA, float yscaleA,
                                  float angleA, const CSprite* b, int32_t frameB, const float boxB[4], float xB,
                                  float yB, float xscaleB, float yscaleB, float angleB) const {
  if (b == nullptr || xscaleA == 0 || yscaleA == 0 || xscaleB == 0 || yscaleB == 0) return false;
  CollisionProfileScope profile("PreciseCollision");
  const SpriteSampler sa(this, frameA), sb(b, frameB);
  const int32_t i0 = SpriteInt(std::fmax(boxA[0], boxB[0])), i1 = SpriteInt(std::fmin(boxA[2], boxB[2]));
  const int32_t j0 = SpriteInt(std::fmax(boxA[1], boxB[1])), j1 = SpriteInt(std::fmin(boxA[3], boxB[3]));
  const int64_t columns = SpriteSteps(i0, i1), rows = SpriteSteps(j0, j1);
  const double eps = ComparisonEpsilon;
  // A mirrored scale of -1 doesn't pass, so mirrored instances go through the general mapping.
  auto unitScale = [eps](float s) { return std::fabs(double(s) - 1.0) <= eps; };
  // One flag serves both maps. If just one instance is turned, the other uses the rotated formula
  // with its own angle, and at angle 0 that gives the same result as the plain one.
  const bool rotated = RotatedLoose(angleA) || RotatedLoose(angleB);
  const bool unit = !rotated && unitScale(xscaleA) && unitScale(yscaleA) && unitScale(xscaleB) && unitScale(yscaleB);
  // Mirrored instances sample from one pixel to the left (above).
  const double xa = xscaleA < 0 ? double(xA) - 1 : xA, ya = yscaleA < 0 ? double(yA) - 1 : yA;
  const double xb = xscaleB < 0 ? double(xB) - 1 : xB, yb = yscaleB < 0 ? double(yB) - 1 : yB;
  const SpriteLocalMap ma(this, xscaleA, yscaleA, angleA, rotated);
  const SpriteLocalMap mb(b, xscaleB, yscaleB, angleB, rotated);
  // Only the unit path uses these rounded positions. In the default rounding mode halves go to the
  // even number, so 2.5 becomes 2 and 3.5 becomes 4.
  const double rxA = std::nearbyint(xA), ryA = std::nearbyint(yA), rxB = std::nearbyint(xB), ryB = std::nearbyint(yB);
  auto local = [&](const SpriteSampler& s, const SpriteLocalMap& m, double px, double py, double i, double j) {
    double lx, ly;
    m.Map(i - px, j - py, &lx, &ly);
    // Checked on the fractional position, before the conversion to whole pixels can pull a point
    // just outside the image back onto its edge.
    if (rotated && !(0 <= lx && lx < s.sprite->width && 0 <= ly && ly < s.sprite->height)) return false;
    return s.Cell(SpriteInt(lx), SpriteInt(ly));
  };
  for (int64_t a = 0; a < columns; ++a) {
    const double i = double(i0) + double(a);
    for (int64_t c = 0; c < rows; ++c) {
      const double j = double(j0) + double(c);
      if (unit) {
        if (sa.Cell(SpriteInt(xOrigin + i - rxA), SpriteInt(yOrigin + j - ryA)) &&
            sb.Cell(SpriteInt(b->xOrigin + i - rxB), SpriteInt(b->yOrigin + j - ryB))) {
          return true;
        }
      } else if (local(sa, ma, xa, ya, i, j) && local(sb, mb, xb, yb, i, j)) {
        return true;
      }
    }
  }
  return false;
}
