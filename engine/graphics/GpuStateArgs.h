// Argument and result helpers shared by the GPU state, matrix and light
// built-ins. Invariant: no reader looks past the argument count (a missing
// number reads as 0) nor past an array's length.
#pragma once

#include <cstdint>

#include "engine/script/ArgGetters.h"
#include "engine/value/CountedArray.h"
#include "engine/value/RValue.h"

inline int32_t GS_ArgI32(const RValue* args, int32_t argc, int32_t n) { return n < argc ? ZqrGI32(args, n) : 0; }
inline float GS_ArgF(const RValue* args, int32_t argc, int32_t n) { return n < argc ? ZqrGF(args, n) : 0.0f; }
inline double GS_ArgR(const RValue* args, int32_t argc, int32_t n) { return n < argc ? ZqrGR(args, n) : 0.0; }
inline bool GS_ArgB(const RValue* args, int32_t argc, int32_t n) { return n < argc && ZqrGB(args, n); }

// The array of an argument, or null when it is not an array.
inline CountedArray* GS_ArrayOf(const RValue* v) {
  return RValue_Kind(v) == VALUE_ARRAY && v->arr != nullptr ? v->arr : nullptr;
}

inline void GS_SetReal(RValue* result, double d) {
  RValue_Free(result);
  RValue_InitReal(result, d);
}

inline void GS_SetUndefined(RValue* result) {
  RValue_Free(result);
  RValue_InitUndefined(result);
}

// result (released first) := a new array of n reals.
inline void GS_SetRealArray(RValue* result, const double* values, int32_t n) {
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->arr->owner = ArrayOwnerContext;
  result->kind = VALUE_ARRAY;
  Array_SetLength(result->arr, n);
  for (int32_t i = 0; i < n; ++i) RValue_InitReal(&result->arr->items[i], values[i]);
}

inline void GS_SetMatrixResult(RValue* result, const float m[16]) {
  double values[16];
  for (int i = 0; i < 16; ++i) values[i] = double(m[i]);
  GS_SetRealArray(result, values, 16);
}

// The 16 elements of a script matrix (each rounded to a float); false when
// the value is not an array of exactly 16 elements.
inline bool GS_ReadMatrix(const RValue* v, float out[16]) {
  const CountedArray* a = GS_ArrayOf(v);
  if (a == nullptr || a->length != 16) return false;
  for (int i = 0; i < 16; ++i) out[i] = float(RValue_AsReal(&a->items[i]));
  return true;
}
