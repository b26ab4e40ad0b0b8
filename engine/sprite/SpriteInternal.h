// Helpers shared by the sprite mask and collision files: conversions that
// stay defined for any float a damaged box or a wild position can hold, the
// sample grid's floor and ceiling, and the mask bit read.
// Invariant: no helper here converts an out-of-range float to an integer
// directly, and MaskBit never reads a byte at or past the size it is given.
#pragma once

#include <cmath>
#include <cstdint>

// (int)v, saturated; NaN gives 0.
inline int32_t SpriteInt(double v) {
  if (v != v) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}
inline int32_t SpriteFloor(double v) { return SpriteInt(std::floor(v)); }

// The sample grid's floor and ceiling: offset by 32768 and truncated, so
// exact above -32768 and truncation below it.
inline double SpriteGridFloor(double v) { return double(SpriteInt(v + 32768.0)) - 32768.0; }
inline double SpriteGridCeil(double v) { return 32768.0 - double(SpriteInt(32768.0 - v)); }

// Number of whole steps from lo to hi inclusive (0 when hi < lo), limited so
// that enormous ranges cannot stall a step.
inline int64_t SpriteSteps(double lo, double hi) {
  if (!(hi >= lo)) return 0;
  const double n = std::floor(hi - lo) + 1.0;
  return n > double(1 << 26) ? int64_t(1) << 26 : int64_t(n);
}

// (int)(hi - lo + 1) of a box side, 0 when empty.
inline int64_t MaskSpan(float lo, float hi) {
  const double span = double(hi) - double(lo) + 1.0;
  if (!(span > 0.0)) return 0;
  if (span > 2147483647.0) return 2147483647;
  return int64_t(span);
}

// Bit (x, y) of a mask whose rows are rowBytes long, x and y relative to the
// box's top-left; false outside the mask's bytes.
inline bool MaskBit(const uint8_t* mask, int32_t size, int64_t x, int64_t y, int64_t rowBytes) {
  if (x < 0 || y < 0) return false;
  const int64_t byte = x / 8 + y * rowBytes;
  return byte < size && (mask[byte] & (0x80 >> (x & 7))) != 0;
}
