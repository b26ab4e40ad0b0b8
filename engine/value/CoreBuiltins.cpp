// Numeric kernels, direct-call forms and the handle existence test.
// Invariants: every double-to-integer step is clamped first (script values
// can be anything); single-precision kernels stay in floats from argument
// to result, so results are bit-exact with what the built-ins promise.
#include "engine/value/CoreBuiltins.h"

#include <cmath>
#include <cstring>

#include "engine/value/Error.h"
#include "engine/value/Random.h"
#include "engine/value/ValueOps.h"

// Computes the numeric built-ins and decides whether a reference handle names something. The
// *_direct forms mostly pass straight to the Math_ kernels, and random picks draw from the shared
// generator, so each draw moves its sequence on. ComparisonEpsilon is shared state:
// Math_SetEpsilon changes it, and the square root and arc kernels read it as their tolerance.
// Ref_IsValid asks the tables in CoreBuiltins_Hooks, which start empty; until an entry is filled,
// the checks that need it answer false.
CoreBuiltinsHooks CoreBuiltins_Hooks = {};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPiF = 3.14159265358979323846f;
// 2^63 is exact as a double while INT64_MAX is not, so range checks exclude this value and include
// its negative.
constexpr double kTwo63 = 9223372036854775808.0;

// The integer part below 0.0001 of fraction snaps to it (lengthdir).
float SnapToInteger(float p) {
  // Truncation makes the snap one-sided: 3.00005 becomes 3, but 2.99995 has whole part 2 and stays
  // as it is.
  const float whole = std::trunc(p);
  return std::fabs(p - whole) < 0.0001f ? whole : p;
}

}  // namespace

double Math_Round(double x) {
  // llrint has no defined result outside the 64-bit range, so such values must leave before it.
  if (!std::isfinite(x) || x >= kTwo63 || x < -kTwo63) return x;
  return static_cast<double>(std::llrint(x));
}

// The fraction keeps the sign of x: -1.25 gives -0.25.
double Math_Frac(double x) { return x - std::trunc(x); }

double Math_Sign(double x) {
  if (x > 0.0) return 1.0;
  if (x == 0.0) return 0.0;
  // NaN fails both comparisons above and ends here too.
  return -1.0;
}

double Math_Clamp(double value, double lo, double hi) {
  const double m = lo > value ? lo : value;
  // The upper bound is applied last and wins when the bounds are crossed: value 5 with lo 10 and
  // hi 3 gives 3. A NaN value passes through both steps unchanged.
  return hi < m ? hi : m;
}

double Math_Abs(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  // Clearing the sign bit also turns -0 into +0, which a test for x < 0 would miss.
  bits &= 0x7FFFFFFFFFFFFFFFull;
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

double Math_Sqrt(double x) {
  // Small negatives left by rounding count as 0. NaN fails this test and so reaches the errors
  // below.
  if (x >= -ComparisonEpsilon) return std::sqrt(x > 0.0 ? x : 0.0);
  if (std::isnan(x)) Error_Raise("Cannot apply sqrt to NaN");
  else Error_Raise("Cannot apply sqrt to negative number.");
  return 0.0;
}

static bool InUnitBand(double x) { return x >= -1.0 - ComparisonEpsilon && x <= 1.0 + ComparisonEpsilon; }

double Math_ArcSinChecked(double x, const char* message) {
  if (!InUnitBand(x)) {
    Error_RaiseText(message);
    return 0.0;
  }
  // Inside the band x may still lie slightly beyond 1, where asin would return NaN.
  return std::asin(x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x));
}

double Math_ArcCosChecked(double x, const char* message) {
  if (!InUnitBand(x)) {
    Error_RaiseText(message);
    return 0.0;
  }
  return std::acos(x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x));
}

float Math_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  // Vertical directions are answered exactly, without atan2 rounding, and coincident points give
  // 0.
  if (dx == 0.0f) {
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
  }
  const float a = std::atan2(dy, dx) * 180.0f / kPiF;
  // Flips the sign, since y grows downwards, and maps to 0 up to 360: dx 1, dy 1 has a = 45 and
  // gives 315, while dy -1 has a = -45 and gives 45.
  return a <= 0.0f ? -a : 360.0f - a;
}

float Math_LengthdirX(float length, float direction) {
  return SnapToInteger(length * std::cos(direction * kPiF / 180.0f));
}

float Math_LengthdirY(float length, float direction) {
  // Negated for the downward y axis: length 10 at direction 90 gives -10.
  return SnapToInteger(-(length * std::sin(direction * kPiF / 180.0f)));
}

float Math_AngleDifference(float a, float b) {
  // The inner fmod lies between -360 and 360, so adding 540 makes it positive before the second
  // one. For 10 and 350: -340, then 200, then 20. The result runs from -180 up to but not
  // including 180, so a difference of 180 gives -180.
  return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
}

double Math_IRandom(int64_t n) {
  // n + 1 and n - 1 saturate at the ends of the range.
  if (n >= 0) return static_cast<double>(Random_Int64(n == INT64_MAX ? n : n + 1));
  return static_cast<double>(Random_Int64(n == INT64_MIN ? n : n - 1));
}

double Math_IRandomRange(int64_t a, int64_t b) {
  const int64_t lo = a < b ? a : b;
  const int64_t hi = a < b ? b : a;
  // Unsigned arithmetic, because hi - lo can overflow a signed 64-bit integer.
  const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);  // |b - a|
  // Both ends count, hence the + 1: the range 3 to 7 has span 4 and n = 5.
  const int64_t n = span >= static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(span + 1);
  const uint64_t r = static_cast<uint64_t>(Random_Int64(n));
  // Added as unsigned so that a negative lo wraps back correctly: lo -3 with r 5 gives 2.
  return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(lo) + r));
}

int32_t Math_ChooseIndex(int32_t count) {
  const uint32_t k = Random_Int(count);
  // Through a float, as the generator's users always have; the float may
  // round up to count, which the last index stands in for.
  const double floored = std::floor(static_cast<double>(static_cast<float>(k)));
  // With count 16777220, k = 16777219 becomes 16777220 as a float, which is past the end, so
  // 16777219 is returned.
  return floored >= static_cast<double>(count) ? count - 1 : static_cast<int32_t>(floored);
}

void Math_SetEpsilon(double x) {
  // Written as a negated range test so that NaN is rejected as well.
  if (!(x >= 0.0 && x < 1.0)) return;
  ComparisonEpsilon = x == 0.0 ? 1e-11 : x;
}

int32_t Sort_CompareReals(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a);
  const double y = *static_cast<const double*>(b);
  if (x < y) return -1;
  if (x == y) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Direct-call forms

double abs_direct(double x) { return Math_Abs(x); }
double cos_direct(double x) { return std::cos(x); }
double degtorad_direct(double x) { return x * kPi / 180.0; }
double clamp_direct(double value, double lo, double hi) { return Math_Clamp(value, lo, hi); }
double sign_direct(double x) { return Math_Sign(x); }
double random_direct(double x) { return Random_Real(1.0) * x; }
double random_range_direct(double a, double b) {
  // Takes its bounds in either order: 5 and 2 give a span of 3 added to 2.
  return Random_Real(1.0) * std::fabs(b - a) + (a < b ? a : b);
}
double irandom_direct(int64_t n) { return Math_IRandom(n); }
double irandom_range_direct(int64_t a, int64_t b) { return Math_IRandomRange(a, b); }
float lengthdir_x_direct(float length, float direction) { return Math_LengthdirX(length, direction); }
float lengthdir_y_direct(float length, float direction) { return Math_LengthdirY(length, direction); }
float point_direction_direct(float x1, float y1, float x2, float y2) {
  return Math_PointDirection(x1, y1, x2, y2);
}

RValue* choose_direct(RValue* result, int32_t count, RValue** values) {
  // Released before the pick, so result must not be one of the values.
  RValue_Free(result);
  if (count <= 0 || !values) {
    RValue_InitReal(result, 0.0);
    return result;
  }
  RValue_CopyConstruct(result, values[Math_ChooseIndex(count)]);
  return result;
}

// ---------------------------------------------------------------------------
// Reference handles

bool Ref_IsValid(uint32_t type, int32_t index) {
  // The top byte selects the handle family, and the low 24 bits the kind within it.
  switch (type >> 24) {
    case 0x01:
      return CoreBuiltins_Hooks.assetName &&
             CoreBuiltins_Hooks.assetName(static_cast<int32_t>(type & 0xFFFFFF), index) != nullptr;
    case 0x02: {
      int32_t dsType = 0;
      // Translates the handle's one-bit kind codes into the numbering dsExists expects; a code not
      // listed keeps 0.
      switch (type) {
        case 0x2000001: dsType = 2; break;
        case 0x2000002: dsType = 1; break;
        case 0x2000004: dsType = 5; break;
        case 0x2000008: dsType = 4; break;
        case 0x2000010: dsType = 3; break;
        case 0x2000020: dsType = 6; break;
        default: break;
      }
      return CoreBuiltins_Hooks.dsExists && CoreBuiltins_Hooks.dsExists(index, dsType);
    }
    case 0x04:
    case 0x08:
      switch (type) {
        case 0x4000001: case 0x4000002: case 0x4000004: case 0x4000010:
        case 0x8000001: case 0x8000002: case 0x8000003: case 0x8000004:
          return CoreBuiltins_Hooks.handleLimit && index < CoreBuiltins_Hooks.handleLimit(type);
        case 0x8000005:
          return CoreBuiltins_Hooks.timeSourceExists && CoreBuiltins_Hooks.timeSourceExists(index);
        default:
          // A kind without a table to ask is accepted unchecked, as are the families in the outer
          // default.
          return true;
      }
    default:
      return true;
  }
}
