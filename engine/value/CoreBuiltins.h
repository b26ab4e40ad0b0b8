// The numeric kernels of the core built-ins and the direct-call forms that
// compiled scripts use in place of the most frequent of them. A built-in and
// its direct form compute through the same kernel, so they cannot drift.
// Single-precision kernels take and give floats and compute in floats.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// ---- kernels -------------------------------------------------------------------

// Ties to even through a 64-bit integer; infinities, NaN and values beyond
// the 64-bit range come back as they are; -0.5 and -0 give +0.
double Math_Round(double x);
double Math_Frac(double x);
double Math_Sign(double x);
double Math_Clamp(double value, double lo, double hi);
double Math_Abs(double x);
// sqrt with the epsilon band; raises "Cannot apply sqrt to ..." below it.
double Math_Sqrt(double x);
// asin / acos of x clamped to [-1, 1] inside the epsilon band, in radians;
// outside it (NaN included) the message is raised and 0 returned.
double Math_ArcSinChecked(double x, const char* message);
double Math_ArcCosChecked(double x, const char* message);
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthdirX(float length, float direction);
float Math_LengthdirY(float length, float direction);
float Math_AngleDifference(float a, float b);
// irandom / irandom_range as reals (argument ranges saturated, never 0).
double Math_IRandom(int64_t n);
double Math_IRandomRange(int64_t a, int64_t b);
// The index choose picks among count values (count > 0).
int32_t Math_ChooseIndex(int32_t count);
// math_set_epsilon: outside [0, 1) ignored, 0 becomes 1e-11.
void Math_SetEpsilon(double x);

// median's order: -1, 0, or 1 for greater and for any pair holding a NaN.
int32_t Sort_CompareReals(const void* a, const void* b);

// ---- direct-call forms ---------------------------------------------------------

double abs_direct(double x);
double cos_direct(double x);
double degtorad_direct(double x);
double clamp_direct(double value, double lo, double hi);
double sign_direct(double x);
double random_direct(double x);
double random_range_direct(double a, double b);
double irandom_direct(int64_t n);
double irandom_range_direct(int64_t a, int64_t b);
float lengthdir_x_direct(float length, float direction);
float lengthdir_y_direct(float length, float direction);
float point_direction_direct(float x1, float y1, float x2, float y2);
// result (released first) := a copy of one of the values; real 0 for none.
RValue* choose_direct(RValue* result, int32_t count, RValue** values);

// ---- reference handles -------------------------------------------------------------

// What handle checks need of assets, data structures and run-time tables
// (filled by the owning areas; an empty entry answers "there is none").
struct CoreBuiltinsHooks {
  // The asset's name, null when there is none (kind = low 24 bits of the code).
  const char* (*assetName)(int32_t assetKind, int32_t index);
  // ds_exists for a data-structure type (1 map, 2 list, 3 stack, 4 queue,
  // 5 grid, 6 priority, 0 other).
  bool (*dsExists)(int32_t index, int32_t dsType);
  // The bound below which an index of a run-time handle type is valid.
  int32_t (*handleLimit)(uint32_t typeCode);
  bool (*timeSourceExists)(int32_t index);
};
extern CoreBuiltinsHooks CoreBuiltins_Hooks;

// Whether a reference handle names something that exists.
bool Ref_IsValid(uint32_t type, int32_t index);
