// Operators and comparison of dynamic values, as compiled code calls them.
// Invariant: every equality and ordering test goes through RValue_Compare,
// whose result is -1, 0, 1, or -2 for an unordered pair (undefined against a
// number, object or handle); -2 counts as not equal and as no order.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// Tolerance of number comparisons; only math_set_epsilon changes it.
extern double ComparisonEpsilon;

// Compound operators, in place on a; each returns a.
RValue* RValue_AddAssign(RValue* a, const RValue* b);
RValue* RValue_SubAssign(RValue* a, const RValue* b);
RValue* RValue_MulAssign(RValue* a, const RValue* b);
RValue* RValue_DivAssign(RValue* a, const RValue* b);
RValue* RValue_ModAssign(RValue* a, const RValue* b);
RValue* RValue_Increment(RValue* a);
RValue* RValue_Decrement(RValue* a);
RValue* RValue_AddAssignInt(RValue* a, int32_t i);
RValue* RValue_AddAssignReal(RValue* a, double d);

// Binary forms: out (uninitialised) := the result; released on an error.
RValue* RValue_Add(RValue* out, const RValue* a, const RValue* b);
RValue* RValue_Sub(RValue* out, const RValue* a, const RValue* b);
RValue* RValue_Mul(RValue* out, const RValue* a, const RValue* b);
RValue* RValue_Div(RValue* out, const RValue* a, const RValue* b);
RValue* RValue_AddInt(RValue* out, const RValue* a, int32_t i);
RValue* RValue_AddReal(RValue* out, const RValue* a, double d);
RValue* RValue_AddFloat(RValue* out, const RValue* a, float f);
RValue* RValue_SubInt(RValue* out, const RValue* a, int32_t i);
RValue* RValue_SubReal(RValue* out, const RValue* a, double d);
RValue* RValue_MulInt(RValue* out, const RValue* a, int32_t i);
RValue* RValue_MulReal(RValue* out, const RValue* a, double d);
RValue* RValue_DivReal(RValue* out, const RValue* a, double d);
RValue* RValue_IntAdd(RValue* out, int32_t i, const RValue* b);
RValue* RValue_IntSub(RValue* out, int32_t i, const RValue* b);
RValue* RValue_IntMul(RValue* out, int32_t i, const RValue* b);
RValue* RValue_RealSub(RValue* out, double d, const RValue* b);
RValue* RValue_RealMul(RValue* out, double d, const RValue* b);
RValue* RValue_RealDiv(RValue* out, double d, const RValue* b);
RValue* RValue_PostIncrement(RValue* out, RValue* a);
RValue* RValue_PostDecrement(RValue* out, RValue* a);

// Three-way comparison; strict (ordering tests) makes some mismatches errors.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool strict);

bool RValue_Equal(const RValue* a, const RValue* b);
bool RValue_NotEqual(const RValue* a, const RValue* b);
bool RValue_Less(const RValue* a, const RValue* b);
bool RValue_LessEqual(const RValue* a, const RValue* b);
bool RValue_Greater(const RValue* a, const RValue* b);
bool RValue_GreaterEqual(const RValue* a, const RValue* b);

bool RValue_EqualInt(const RValue* a, int32_t i);
bool RValue_NotEqualInt(const RValue* a, int32_t i);
bool RValue_LessInt(const RValue* a, int32_t i);
bool RValue_LessEqualInt(const RValue* a, int32_t i);
bool RValue_GreaterInt(const RValue* a, int32_t i);
bool RValue_GreaterEqualInt(const RValue* a, int32_t i);
bool RValue_EqualInt64(const RValue* a, int64_t n);
bool RValue_NotEqualInt64(const RValue* a, int64_t n);
bool RValue_LessEqualReal(const RValue* a, double d);
bool RValue_GreaterReal(const RValue* a, double d);
