// Typed access to a built-in's arguments. Each getter converts one argument
// or raises a fixed message naming the running built-in (CurrentBuiltin),
// the argument's 1-based number (0-based in the three "::" messages) and the
// kind received; while errors are suppressed it returns its fallback.
// Invariant: getters allocate nothing but converted text and made method
// values, which live in the nursery until the next frame's reset.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

int32_t ZqrGI32(const RValue* args, int32_t n);
int64_t ZqrGI64(const RValue* args, int32_t n);
uint32_t ZqrGU32(const RValue* args, int32_t n);
double ZqrGR(const RValue* args, int32_t n);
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
