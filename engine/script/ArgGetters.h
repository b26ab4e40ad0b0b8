// Typed access to a built-in's arguments. Each getter converts one argument
// or raises a fixed message naming the running built-in (CurrentBuiltin),
// the argument's 1-based number (0-based in the three "::" messages) and the
// kind received; while errors are suppressed it returns its fallback.
// Invariant: getters allocate nothing but converted text and made method
// values, which live in the nursery until the next frame's reset.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/value/ObjectBase.h"

// ZqrGI32 and ZqrGR answer a real inline (the argument scripts pass almost
// always); every other kind, and the messages, are out of line.
int32_t ZqrGI32_Other(const RValue* args, int32_t n);
inline int32_t ZqrGI32(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  // Inside this range truncation is what the clamping conversion gives.
  if (RValue_Kind(v) == VALUE_REAL && v->real > -2147483648.0 && v->real < 2147483647.0) {
    return static_cast<int32_t>(v->real);
  }
  return ZqrGI32_Other(args, n);
}
int64_t ZqrGI64(const RValue* args, int32_t n);
uint32_t ZqrGU32(const RValue* args, int32_t n);
double ZqrGR_Other(const RValue* args, int32_t n);
inline double ZqrGR(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  return RValue_Kind(v) == VALUE_REAL ? v->real : ZqrGR_Other(args, n);
}
float ZqrGF(const RValue* args, int32_t n);
bool ZqrGB(const RValue* args, int32_t n);
// The text of a string, or the text form of most other kinds (in the nursery).
const char* ZqrGS(const RValue* args, int32_t n);
void* ZqrGPtr(const RValue* args, int32_t n);
intptr_t ZqrGPtrOrNum(const RValue* args, int32_t n);
ZqrObjectBase* ZqrGStruct(const RValue* args, int32_t n);
CountedArray* ZqrGArray(const RValue* args, int32_t n, bool refuseImmutable);
// A callable: a method object as it is, a function id as a new unbound
// method value made in the nursery.
RValue* ZqrGMethod(RValue* args, int32_t n, CInstance* self, CInstance* other);
int64_t ZqrGRefIndex(const RValue* args, int32_t n, uint32_t type, bool silent);
int32_t ZqrGRefRanged(const RValue* args, int32_t n, uint32_t type, int32_t max, void* const* table,
                      bool noCheck, bool silent);
using RefValidityCheck = bool (*)(int32_t index);
int64_t ZqrGRef(const RValue* args, int32_t n, uint32_t type, RefValidityCheck validity, bool noCheck,
                bool silent);
// Raises unless self is an instance.
void ZqrGInstanceContext(CInstance* self);
intptr_t RValue_GetPtr(const RValue* v);

// Double to integer truncation toward zero, clamped to the range (NaN: 0).
int32_t Script_TruncateToInt32(double d);
int64_t Script_TruncateToInt64(double d);

// True, with *pos, when ZqrGI32 reads the real d as a position in
// 0 .. limit-1 (limit >= 0). Inline for the bodies and the call path that
// read positions on every call.
[[gnu::always_inline]] inline bool Script_PositionBelow(double d, int32_t limit, uint32_t* pos) {
#if defined(__x86_64__)
  // A 64-bit truncation is exact for every real that can pass and gives
  // INT64_MIN for NaN and the rest, so one unsigned compare is both the
  // conversion's range test and the position's.
  const int64_t t = _mm_cvttsd_si64(_mm_set_sd(d));
#else
  if (!(d > -1.0 && d < static_cast<double>(limit))) return false;
  const auto t = static_cast<int64_t>(d);
#endif
  if (static_cast<uint64_t>(t) >= static_cast<uint64_t>(static_cast<uint32_t>(limit))) return false;
  *pos = static_cast<uint32_t>(t);
  return true;
}
