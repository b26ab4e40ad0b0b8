// Arithmetic and comparison of dynamic values.
// Invariants: integer arithmetic wraps (never undefined behaviour); an error
// leaves the left operand as far as the operation got; the comparison of two
// kinds is decided by the pair of masked kinds alone.
#include "engine/value/ValueOps.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/ValueScopes.h"

// Applies operators to dynamic values by switching on the kind of the left operand and then of the
// right. The compound operators work in place and may change the left operand's kind; the general
// binary forms put the left side into out and run the matching compound operator on it, with a
// short cut for two reals. The relational operators turn the result of RValue_Compare into a bool
// and share this tolerance, which counts only where reals or two bools are compared. That function
// returns -2 for a pair without order, so a caller must not take every negative result for "less".
double ComparisonEpsilon = 1e-05;

namespace {

// ---------------------------------------------------------------------------
// Helpers

int32_t WrapAdd32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Signed overflow is undefined in C++, so these work in unsigned arithmetic and cast back:
// -2147483648 minus 1 gives 2147483647.
int32_t WrapSub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t WrapMul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int64_t WrapAdd64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t WrapSub64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t WrapMul64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
// The most negative integer divided by -1 wraps to itself, its remainder is 0.
int32_t Div32(int32_t a, int32_t b) { return (b == -1) ? WrapSub32(0, a) : a / b; }
// Callers rule out b == 0 before using any of these four, because a zero divisor is undefined
// here.
int32_t Mod32(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }
int64_t Div64(int64_t a, int64_t b) { return (b == -1) ? WrapSub64(0, a) : a / b; }
int64_t Mod64(int64_t a, int64_t b) { return (b == -1) ? 0 : a % b; }

// real(b): the payload of a real, otherwise the converted value.
inline double RealOf(const RValue* b) { return RValue_AsReal(b); }

// Overwrites payload and kind without releasing anything, so a must hold a number or have been
// freed already. The flags stay as they are.
void SetReal(RValue* a, double d) {
  a->real = d;
  a->kind = VALUE_REAL;
}
void SetInt64(RValue* a, int64_t n) {
  a->i64 = n;
  a->kind = VALUE_INT64;
}

// Text of a value for the operator type error.
void AppendText(char* out, size_t size, const RValue* v, int depth) {
  // The end of the text is looked up again on each call, so the nested calls for array items
  // continue where the last one stopped. An array of 1 and "a" comes out as [ 1,"a" ].
  size_t used = std::strlen(out);
  // Stops when only the terminator still fits, so room below is at least 2.
  if (used + 1 >= size) return;
  char* at = out + used;
  size_t room = size - used;
  switch (RValue_Kind(v)) {
    case VALUE_REAL: {
      // The range test comes before the cast because converting a double outside the int64 range
      // is undefined. 3.0 prints as 3 and 2.5 as 2.50.
      double d = v->real;
      if (std::isnan(d)) std::snprintf(at, room, "NaN");
      else if (std::isinf(d)) std::snprintf(at, room, d < 0 ? "-inf" : "inf");
      else if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
               static_cast<double>(static_cast<int64_t>(d)) == d)
        std::snprintf(at, room, "%" PRId64, static_cast<int64_t>(d));
      else std::snprintf(at, room, "%.2f", d);
      break;
    }
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      std::snprintf(at, room, depth > 0 ? "\"%s\"" : "%s", text ? text : "");
      break;
    }
    case VALUE_ARRAY: {
      // The depth limit also ends the recursion for an array that contains itself: at depth 8 an
      // array prints as if it were empty.
      if (depth >= 8 || !v->arr) {
        std::snprintf(at, room, "[ ]");
        break;
      }
      std::snprintf(at, room, "[ ");
      for (int32_t k = 0; k < v->arr->length; ++k) {
        // The bound of strncat does not count the terminator it adds, hence the extra - 1.
        if (k) std::strncat(out, ",", size - std::strlen(out) - 1);
        AppendText(out, size, &v->arr->items[k], depth + 1);
      }
      std::strncat(out, " ]", size - std::strlen(out) - 1);
      break;
    }
    case VALUE_PTR:
      if (v->ptr) std::snprintf(at, room, "%p", v->ptr);
      else std::snprintf(at, room, "null");
      break;
    case VALUE_UNDEFINED: std::snprintf(at, room, "undefined"); break;
    case VALUE_OBJECT: std::snprintf(at, room, v->obj ? "%s" : "null", RValue_KindName(v)); break;
    case VALUE_INT32: std::snprintf(at, room, "%d", v->i32); break;
    case VALUE_INT64: std::snprintf(at, room, "%" PRId64, v->i64); break;
    case VALUE_BOOL: std::snprintf(at, room, v->real == 0.0 ? "0" : "1"); break;
    case VALUE_REF:
      std::snprintf(at, room, "ref %s %d", RefType_Name(static_cast<int32_t>(RValue_RefType(v))), RValue_RefIndex(v));
      break;
    case VALUE_UNSET: std::snprintf(at, room, "unset"); break;
    default: break;
  }
}

void TypeError(const char* op, const RValue* a, const RValue* b) {
  // Both buffers must start as empty strings, because AppendText searches for the end of the text
  // already there.
  char left[256] = "";
  char right[256] = "";
  AppendText(left, sizeof left, a, 0);
  AppendText(right, sizeof right, b, 0);
  Error_Raise("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, left,
              static_cast<int>(RValue_Kind(a)), right, static_cast<int>(RValue_Kind(b)));
}

// a (a string) becomes the real its text parses to.
void StringToReal(RValue* a) {
  // The number is read before RValue_Free lets the text go.
  double d = RValue_GetReal(a);
  RValue_Free(a);
  SetReal(a, d);
}

}  // namespace

// ---------------------------------------------------------------------------
// Compound operators

RValue* RValue_AddAssign(RValue* a, const RValue* b) {
  // Two reals with no other bits in their kind words skip the masking and the switch.
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
    a->real = a->real + b->real;
    return a;
  }
  uint32_t kb = RValue_Kind(b);
  switch (RValue_Kind(a)) {
    case VALUE_STRING:
      // Adding is not symmetric: a string on the left takes only a string, while a number on the
      // left converts a string on the right to a number.
      if (kb == VALUE_STRING) RValue_ConcatString(a, b);
      else Error_Raise("unable to add a number to string");
      break;
    case VALUE_INT32:
      // An int32 widens to suit a real or an int64 on the right. Other kinds are converted to
      // int32, so int32 5 plus a bool holding 1 stays an int32, 6.
      if (kb == VALUE_REAL) SetReal(a, static_cast<double>(a->i32) + b->real);
      else if (kb == VALUE_INT64) SetInt64(a, WrapAdd64(b->i64, a->i32));
      else if (kb == VALUE_INT32) a->i32 = WrapAdd32(a->i32, b->i32);
      else a->i32 = WrapAdd32(a->i32, RValue_GetInt32(b));
      break;
    case VALUE_INT64:
      if (kb == VALUE_REAL) SetReal(a, static_cast<double>(a->i64) + b->real);
      else a->i64 = WrapAdd64(a->i64, RValue_GetInt64(b));
      break;
    case VALUE_BOOL:
      // A bool keeps its payload in the real field, so changing the kind is enough and the real
      // case finishes the work. The other operators use the same step.
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL:
      a->real = a->real + RealOf(b);
      break;
    default:
      TypeError("+=", a, b);
      break;
  }
  return a;
}

RValue* RValue_SubAssign(RValue* a, const RValue* b) {
  uint32_t kb = RValue_Kind(b);
  switch (RValue_Kind(a)) {
    case VALUE_STRING:
      // Unlike +=, subtraction parses the string, and a is a real from then on: "10" minus 4 gives
      // the real 6.
      StringToReal(a);
      a->real = a->real - RealOf(b);
      break;
    case VALUE_INT32:
      if (kb == VALUE_REAL) SetReal(a, static_cast<double>(a->i32) - b->real);
      else if (kb == VALUE_INT64) SetInt64(a, WrapSub64(a->i32, b->i64));
      else a->i32 = WrapSub32(a->i32, RValue_GetInt32(b));
      break;
    case VALUE_INT64:
      if (kb == VALUE_REAL) SetReal(a, static_cast<double>(a->i64) - b->real);
      else a->i64 = WrapSub64(a->i64, RValue_GetInt64(b));
      break;
    case VALUE_BOOL:
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL:
      a->real = a->real - RealOf(b);
      break;
    default:
      TypeError("-=", a, b);
      break;
  }
  return a;
}

RValue* RValue_MulAssign(RValue* a, const RValue* b) {
  uint32_t kb = RValue_Kind(b);
  uint32_t whole = a->kind;
  if ((whole == VALUE_REAL || whole == VALUE_INT32 || whole == VALUE_INT64 || whole == VALUE_BOOL) &&
      kb == VALUE_STRING) {
    // Only a number on the left repeats: 3 times "ab" gives "ababab", while a string on the left
    // reaches the type error below. The count is taken from a before RValue_RepeatString replaces
    // it.
    RValue_RepeatString(a, b, RValue_GetInt32(a));
    return a;
  }
  switch (RValue_Kind(a)) {
    case VALUE_INT32:
      if (kb == VALUE_INT32) a->i32 = WrapMul32(a->i32, b->i32);
      else if (kb == VALUE_INT64) SetInt64(a, WrapMul64(a->i32, b->i64));
      else {
        // Any right side other than int32 or int64 gives a real, so int32 times bool is a real
        // although int32 plus bool stays an int32.
        double d = RealOf(b);
        SetReal(a, static_cast<double>(a->i32) * d);
      }
      break;
    case VALUE_INT64:
      if (kb == VALUE_INT32) a->i64 = WrapMul64(a->i64, b->i32);
      else if (kb == VALUE_INT64) a->i64 = WrapMul64(a->i64, b->i64);
      else {
        double d = RealOf(b);
        SetReal(a, static_cast<double>(a->i64) * d);
      }
      break;
    case VALUE_BOOL:
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL:
      a->real = a->real * RealOf(b);
      break;
    default:
      TypeError("*=", a, b);
      break;
  }
  return a;
}

RValue* RValue_DivAssign(RValue* a, const RValue* b) {
  uint32_t kb = RValue_Kind(b);
  switch (RValue_Kind(a)) {
    case VALUE_STRING:
      StringToReal(a);
      a->real = a->real / RealOf(b);
      break;
    case VALUE_INT32:
      // Two integers divide as integers and truncate toward zero: 7 / 2 is 3 and -7 / 2 is -3. An
      // int32 7 over the real 2 gives 3.5.
      if (kb == VALUE_INT32) {
        if (b->i32 == 0) Error_Raise("divide by zero");
        else a->i32 = Div32(a->i32, b->i32);
      } else if (kb == VALUE_INT64) {
        if (b->i64 == 0) Error_Raise("divide by zero");
        else SetInt64(a, Div64(a->i32, b->i64));
      } else {
        // Only integer divisors are tested for zero. A real zero goes through and gives an
        // infinity or NaN.
        double d = RealOf(b);
        SetReal(a, static_cast<double>(a->i32) / d);
      }
      break;
    case VALUE_INT64:
      if (kb == VALUE_PTR) TypeError("/=", a, b);
      else if (kb == VALUE_INT32 || kb == VALUE_INT64) {
        // An int32 divisor is widened so that one zero test and one division serve both integer
        // kinds.
        int64_t divisor = kb == VALUE_INT32 ? b->i32 : b->i64;
        if (divisor == 0) Error_Raise("divide by zero");
        else a->i64 = Div64(a->i64, divisor);
      } else {
        double d = RealOf(b);
        SetReal(a, static_cast<double>(a->i64) / d);
      }
      break;
    case VALUE_BOOL:
      // Tested before the kind is changed, so that the error text still shows a as a bool.
      if (kb == VALUE_PTR) {
        TypeError("/=", a, b);
        break;
      }
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL:
      if (kb == VALUE_PTR) TypeError("/=", a, b);
      else a->real = a->real / RealOf(b);
      break;
    default:
      TypeError("/=", a, b);
      break;
  }
  return a;
}

RValue* RValue_ModAssign(RValue* a, const RValue* b) {
  uint32_t kb = RValue_Kind(b);
  switch (RValue_Kind(a)) {
    case VALUE_STRING: {
      // The divisor is read and tested before a is parsed. A zero divisor therefore leaves a as
      // the string it was, and b may be a itself.
      double divisor = RealOf(b);
      if (divisor == 0.0) {
        Error_Raise("unable to mod by 0");
        break;
      }
      StringToReal(a);
      a->real = std::fmod(a->real, divisor);
      break;
    }
    case VALUE_INT32:
      if (kb == VALUE_PTR) TypeError("%=", a, b);
      else if (kb == VALUE_INT32) {
        if (b->i32 == 0) Error_Raise("unable to mod by 0");
        else a->i32 = Mod32(a->i32, b->i32);
      } else if (kb == VALUE_INT64) {
        if (b->i64 == 0) Error_Raise("unable to mod by 0");
        else SetInt64(a, Mod64(a->i32, b->i64));
      } else {
        // std::fmod gives the remainder the sign of the dividend, as % does for integers: -7 mod 3
        // is -1 either way. Unlike in division, a zero divisor raises even when it is a real.
        double divisor = RealOf(b);
        if (divisor == 0.0) Error_Raise("unable to mod by 0");
        else SetReal(a, std::fmod(static_cast<double>(a->i32), divisor));
      }
      break;
    case VALUE_INT64:
      if (kb == VALUE_PTR) TypeError("%=", a, b);
      else if (kb == VALUE_INT32 || kb == VALUE_INT64) {
        int64_t divisor = kb == VALUE_INT32 ? b->i32 : b->i64;
        if (divisor == 0) Error_Raise("unable to mod by 0");
        else a->i64 = Mod64(a->i64, divisor);
      } else {
        double divisor = RealOf(b);
        if (divisor == 0.0) Error_Raise("unable to mod by 0");
        else SetReal(a, std::fmod(static_cast<double>(a->i64), divisor));
      }
      break;
    case VALUE_BOOL:
      // As in division, the check precedes the change of kind so that the message reports a bool.
      if (kb == VALUE_PTR) {
        TypeError("%=", a, b);
        break;
      }
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL:
      if (kb == VALUE_PTR) TypeError("%=", a, b);
      else {
        double divisor = RealOf(b);
        if (divisor == 0.0) Error_Raise("unable to mod by 0");
        else a->real = std::fmod(a->real, divisor);
      }
      break;
    default:
      TypeError("%=", a, b);
      break;
  }
  return a;
}

static RValue* Step(RValue* a, int32_t delta, const char* op) {
  switch (RValue_Kind(a)) {
    case VALUE_STRING:
      // A string steps as a number: "41" becomes the real 42 under ++ and the real 40 under --.
      StringToReal(a);
      a->real = a->real + delta;
      break;
    case VALUE_INT32: a->i32 = WrapAdd32(a->i32, delta); break;
    case VALUE_INT64: a->i64 = WrapAdd64(a->i64, delta); break;
    case VALUE_BOOL:
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL: a->real = a->real + delta; break;
    // There is no right operand, so the message shows a on both sides.
    default: TypeError(op, a, a); break;
  }
  return a;
}

RValue* RValue_Increment(RValue* a) { return Step(a, 1, "++"); }
RValue* RValue_Decrement(RValue* a) { return Step(a, -1, "--"); }

RValue* RValue_AddAssignInt(RValue* a, int32_t i) {
  switch (a->kind) {  // the whole kind word, on purpose
    case VALUE_STRING: Error_Raise("unable to add a number to string"); break;
    // An int32 stays an int32 and wraps. RValue_SubInt differs: its constant is a real, and so is
    // its result.
    case VALUE_INT32: a->i32 = WrapAdd32(a->i32, i); break;
    case VALUE_INT64: a->i64 = WrapAdd64(a->i64, i); break;
    case VALUE_BOOL:
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL: a->real = a->real + i; break;
    default: {
      // Made only for the error text, which needs a right operand; the constant is reported as a
      // real.
      RValue right;
      RValue_InitRealFromInt(&right, i);
      right.flags = 0;
      TypeError("+=", a, &right);
      break;
    }
  }
  return a;
}

RValue* RValue_AddAssignReal(RValue* a, double d) {
  switch (a->kind) {  // the whole kind word, on purpose
    case VALUE_STRING: Error_Raise("unable to add a number to string"); break;
    // Integers turn into reals even for a whole d: int32 2 plus 1.0 is the real 3. An int64 beyond
    // 2^53 may be rounded on the way.
    case VALUE_INT32: SetReal(a, static_cast<double>(a->i32) + d); break;
    case VALUE_INT64: SetReal(a, static_cast<double>(a->i64) + d); break;
    case VALUE_BOOL:
      a->kind = VALUE_REAL;
      [[fallthrough]];
    case VALUE_REAL: a->real = a->real + d; break;
    default: {
      RValue right;
      RValue_InitReal(&right, d);
      right.flags = 0;
      TypeError("+=", a, &right);
      break;
    }
  }
  return a;
}

// ---------------------------------------------------------------------------
// Binary forms

namespace {

// out := (left side, which init puts into out) op b. When out is b, b is read
// from a saved copy that is let go afterwards; on a raise out is left
// undefined.
template <typename Init, typename Op>
RValue* ApplyInto(RValue* out, const RValue* b, bool outIsB, Init init, Op op) {
  // Declared outside the try so that the old b outlives the operation and is let go on return and
  // on throw alike.
  CHeldValue savedB;
  if (outIsB) {
    // This must come before init, which overwrites out: in out = a - out the right side would
    // otherwise be read from the copy of a.
    savedB.v = *b;
    b = &savedB.v;
  }
  // Kept outside the try because the handler frees out, which is only right once init has filled
  // it.
  init(out);
  try {
    op(out, b);
  } catch (...) {
    // The caller's out is reset, not a local let go: it stays readable.
    RValue_Free(out);
    // Freeing alone is not enough, since the caller still owns out and may read or free it after
    // catching the error.
    RValue_InitUndefined(out);
    throw;
  }
  return out;
}

// out := a op b. out may be a or b itself; the old b is then let go.
template <typename Op>
RValue* Binary(RValue* out, const RValue* a, const RValue* b, Op op) {
  // When out is a, the operation runs in place and nothing is copied. When out, a and b are all
  // the same value, b is not saved either, and the compound operator reads its right side from the
  // value it is changing.
  return ApplyInto(out, b, out == b && out != a, [a](RValue* o) {
    if (o != a) RValue_CopyConstruct(o, a);
  }, op);
}

// out := d op b, d as a real. out may be b itself.
template <typename Op>
RValue* FromConstant(RValue* out, double d, const RValue* b, Op op) {
  return ApplyInto(out, b, out == b, [d](RValue* o) {
    RValue_InitReal(o, d);
    o->flags = 0;
  }, op);
}

// Wraps a constant as an operand on the stack. A real holds no reference, so callers need not
// release it.
RValue RealValue(double d) {
  RValue v;
  RValue_InitReal(&v, d);
  v.flags = 0;
  return v;
}

}  // namespace

// Two reals, the common case, skip the general copy-and-apply path.
#define REAL_PAIR_FAST_PATH(expression)                      \
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {      \
    double result = (expression);                            \
    out->flags = a->flags;                                   \
    return RValue_InitReal(out, result);                     \
  }

RValue* RValue_Add(RValue* out, const RValue* a, const RValue* b) {
  // The result is held in a local before out is written, so out may be a or b. A kind word with
  // further bits set takes the general path.
  REAL_PAIR_FAST_PATH(a->real + b->real)
  return Binary(out, a, b, RValue_AddAssign);
}
RValue* RValue_Sub(RValue* out, const RValue* a, const RValue* b) {
  REAL_PAIR_FAST_PATH(a->real - b->real)
  return Binary(out, a, b, RValue_SubAssign);
}
RValue* RValue_Mul(RValue* out, const RValue* a, const RValue* b) {
  REAL_PAIR_FAST_PATH(a->real * b->real)
  return Binary(out, a, b, RValue_MulAssign);
}
RValue* RValue_Div(RValue* out, const RValue* a, const RValue* b) {
  // A zero divisor gives an infinity or NaN here, just as RValue_DivAssign does for two reals.
  REAL_PAIR_FAST_PATH(a->real / b->real)
  return Binary(out, a, b, RValue_DivAssign);
}
#undef REAL_PAIR_FAST_PATH

RValue* RValue_AddInt(RValue* out, const RValue* a, int32_t i) {
  // The constant travels inside the lambda, so b is null and the lambda must not read it.
  return Binary(out, a, nullptr, [i](RValue* x, const RValue*) { RValue_AddAssignInt(x, i); });
}
RValue* RValue_AddReal(RValue* out, const RValue* a, double d) {
  return Binary(out, a, nullptr, [d](RValue* x, const RValue*) { RValue_AddAssignReal(x, d); });
}
RValue* RValue_AddFloat(RValue* out, const RValue* a, float f) {
  return RValue_AddReal(out, a, static_cast<double>(f));
}
// The constant travels as a real, so an int32 left side gives a real.
RValue* RValue_SubInt(RValue* out, const RValue* a, int32_t i) {
  RValue right = RealValue(i);
  return Binary(out, a, &right, RValue_SubAssign);
}
RValue* RValue_SubReal(RValue* out, const RValue* a, double d) {
  RValue right = RealValue(d);
  return Binary(out, a, &right, RValue_SubAssign);
}
RValue* RValue_MulInt(RValue* out, const RValue* a, int32_t i) {
  // With the constant on the right, a string in a raises the type error of *=. RValue_IntMul has
  // it on the left and repeats the string instead.
  RValue right = RealValue(i);
  return Binary(out, a, &right, RValue_MulAssign);
}
RValue* RValue_MulReal(RValue* out, const RValue* a, double d) {
  RValue right = RealValue(d);
  return Binary(out, a, &right, RValue_MulAssign);
}
RValue* RValue_DivReal(RValue* out, const RValue* a, double d) {
  // The real constant makes an int32 7 divided by 2 come out as 3.5, and a zero d gives an
  // infinity or NaN instead of raising.
  RValue right = RealValue(d);
  return Binary(out, a, &right, RValue_DivAssign);
}

// i becomes a real first, so the sum is a real even when b is an int32, and integer wrapping does
// not apply.
RValue* RValue_IntAdd(RValue* out, int32_t i, const RValue* b) { return FromConstant(out, i, b, RValue_AddAssign); }
RValue* RValue_IntSub(RValue* out, int32_t i, const RValue* b) { return FromConstant(out, i, b, RValue_SubAssign); }
RValue* RValue_IntMul(RValue* out, int32_t i, const RValue* b) { return FromConstant(out, i, b, RValue_MulAssign); }
RValue* RValue_RealSub(RValue* out, double d, const RValue* b) { return FromConstant(out, d, b, RValue_SubAssign); }
RValue* RValue_RealMul(RValue* out, double d, const RValue* b) { return FromConstant(out, d, b, RValue_MulAssign); }
// With a real on the left, an int32 zero in b gives an infinity or NaN instead of the
// divide-by-zero error.
RValue* RValue_RealDiv(RValue* out, double d, const RValue* b) { return FromConstant(out, d, b, RValue_DivAssign); }

// out := a, then a is stepped; out being a itself is simply stepped.
static RValue* PostStep(RValue* out, RValue* a, RValue* (*step)(RValue*)) {
  if (out == a) return step(a);
  // The copy is taken before the step and keeps the old kind: for "41" and ++, out holds the
  // string and a becomes the real 42.
  RValue_CopyConstruct(out, a);
  step(a);
  return out;
}

RValue* RValue_PostIncrement(RValue* out, RValue* a) { return PostStep(out, a, RValue_Increment); }
RValue* RValue_PostDecrement(RValue* out, RValue* a) { return PostStep(out, a, RValue_Decrement); }

// ---------------------------------------------------------------------------
// Comparison

namespace {

inline int FloatTest(double d, double epsilon) {
  // The bound itself counts as equal. With an epsilon of 1e-05, 1.000001 equals 1 but 1.0001 does
  // not.
  if (std::fabs(d) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}

// Difference of two doubles with the rule for NaN: both infinite is equal,
// any other NaN is a difference beyond the tolerance.
inline int CompareDoubles(double x, double y, double epsilon) {
  double d = x - y;
  if (std::isnan(d)) {
    // Subtracting two infinities gives NaN only when their signs match; inf against -inf gives inf
    // and so 1. With a positive epsilon, a NaN operand gives 1 on whichever side it stands.
    if (std::isinf(x) && std::isinf(y)) return 0;
    d = 2 * epsilon;
  }
  return FloatTest(d, epsilon);
}

// Compares instead of subtracting, because the difference of two integers can overflow.
template <typename T>
inline int Order(T x, T y) {
  return x < y ? -1 : (x > y ? 1 : 0);
}

int64_t TruncateBool(double d) {
  if (std::isnan(d)) return 0;
  // As a double this literal rounds to 2^63, the first value too large for int64. Clamping at both
  // ends keeps the cast below defined.
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// Kind classes of the comparison table.
enum : int {
  C_REAL,   // real or bool
  C_INT32,  // int32 or ref
  C_INT64,
  C_STRING,
  C_ARRAY,
  C_UNDEF,
  C_OBJECT,
  C_PTR,
  C_UNSET,
  C_OTHER,
};

// A bool shares a class with real, and a ref with int32, because the comparisons read the same
// payload field for both. A kind not listed becomes C_OTHER, which compares unequal to everything,
// itself included.
int KindClassOf(uint32_t kind) {
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: return C_REAL;
    case VALUE_INT32:
    case VALUE_REF: return C_INT32;
    case VALUE_INT64: return C_INT64;
    case VALUE_STRING: return C_STRING;
    case VALUE_ARRAY: return C_ARRAY;
    case VALUE_UNDEFINED: return C_UNDEF;
    case VALUE_OBJECT: return C_OBJECT;
    case VALUE_PTR: return C_PTR;
    case VALUE_UNSET: return C_UNSET;
    default: return C_OTHER;
  }
}

const char* TextOf(const RValue* v) {
  const char* text = RValue_StringText(v);
  return text ? text : "";
}

// s is the string operand, n the other; the result is for (s, n), and the
// caller negates it when the string was on the right.
int CompareStringWith(const RValue* s, const RValue* n, double epsilon, bool strict, bool stringLeft) {
  const char* text = TextOf(s);
  uint32_t kn = RValue_Kind(n);
  if (kn == VALUE_BOOL) {
    bool parsed;
    // Text that does not parse gives 1 whichever side it is on, which RValue_Equal reads as
    // unequal. Under strict the error is raised instead.
    if (!String_ParseBool(text, &parsed)) {
      if (strict) Error_Raise("unable to convert string \"%s\" to bool", text);
      return 1;
    }
    int64_t x = parsed ? 1 : 0;
    int64_t y = TruncateBool(n->real);
    // stringLeft puts the operands back in their written order, so the result already fits the
    // expression and the caller returns it unchanged.
    return stringLeft ? Order(x, y) : Order(y, x);
  }
  if (kn == VALUE_REAL) {
    double parsed;
    if (!String_ParseNumber(text, &parsed)) {
      if (strict) Error_Raise("unable to convert string \"%s\" to float", text);
      return 1;
    }
    return stringLeft ? CompareDoubles(parsed, n->real, epsilon) : CompareDoubles(n->real, parsed, epsilon);
  }
  int64_t parsed;
  if (!String_ParseInt64(text, &parsed)) {
    if (strict) Error_Raise("unable to convert string \"%s\" to int64", text);
    return 1;
  }
  if (kn == VALUE_INT64) return stringLeft ? Order(parsed, n->i64) : Order(n->i64, parsed);
  // Against an int32 or a ref only the low 32 bits of the parsed number count: "4294967297" is
  // 2^32 + 1, so it equals the int32 1.
  int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(parsed)));
  return stringLeft ? Order(low, n->i32) : Order(n->i32, low);
}

int CompareStrings(const RValue* a, const RValue* b) {
  const char* x = RValue_StringText(a);
  const char* y = RValue_StringText(b);
  bool xMissing = !x, yMissing = !y;
  if (xMissing || yMissing) {
    const char* present = xMissing ? y : x;
    if (xMissing && yMissing) return 0;
    // A missing text equals an empty one. Against a non-empty text the result is 1 in either
    // order, so it tells inequality and not which side is smaller.
    return (present && *present) ? 1 : 0;
  }
  int c = std::strcmp(x, y);  // compares as unsigned bytes
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsUnorderedWithUndefined(int c) {
  // Strings and pointers are left out: against undefined they reach the last return of
  // RValue_Compare and count as unequal, not as unordered.
  return c == C_REAL || c == C_OBJECT || c == C_INT32 || c == C_INT64;
}

}  // namespace

// Returns 0 for equal, -1 or 1 for order and -2 for a pair without order. strict only decides
// whether a failed string conversion or the use of an array with a number or object raises or
// counts as unequal. Pairs that no test takes reach the last return.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool strict) {
  uint32_t ka = RValue_Kind(a);
  uint32_t kb = RValue_Kind(b);
  if (ka == VALUE_REAL && kb == VALUE_REAL) return CompareDoubles(a->real, b->real, epsilon);
  if (ka == VALUE_INT32 && kb == VALUE_INT32) return Order(a->i32, b->i32);
  // Both sides are rounded to single precision, which holds whole numbers exactly only up to 2^24:
  // the real 16777216 and the int32 16777217 compare equal.
  if (ka == VALUE_REAL && kb == VALUE_INT32)
    return FloatTest(static_cast<float>(a->real) - static_cast<float>(b->i32), epsilon);
  int ca = KindClassOf(ka);
  int cb = KindClassOf(kb);

  if (ca == C_REAL && cb == C_REAL) return CompareDoubles(a->real, b->real, epsilon);

  // real against int32 or ref: single precision on both sides.
  if (ka == VALUE_REAL && cb == C_INT32)
    return FloatTest(static_cast<float>(a->real) - static_cast<float>(b->i32), epsilon);
  if (ca == C_INT32 && kb == VALUE_REAL)
    return FloatTest(static_cast<float>(a->i32) - static_cast<float>(b->real), epsilon);
  // An int64 is compared in double precision instead, so rounding starts only beyond 2^53:
  // 9007199254740993 equals the real 9007199254740992.
  if (ka == VALUE_REAL && kb == VALUE_INT64) return FloatTest(a->real - static_cast<double>(b->i64), epsilon);
  if (ka == VALUE_INT64 && kb == VALUE_REAL) return FloatTest(static_cast<double>(a->i64) - b->real, epsilon);

  if (ca == C_INT32 && cb == C_INT32) {
    // Two refs compare by their whole 64-bit payload, while a ref against an int32 uses the low 32
    // bits alone.
    if (ka == VALUE_REF && kb == VALUE_REF) return Order(a->i64, b->i64);
    return Order(a->i32, b->i32);
  }
  if (ca == C_INT32 && kb == VALUE_INT64) return Order(static_cast<int64_t>(a->i32), b->i64);
  if (ka == VALUE_INT64 && cb == C_INT32) return Order(a->i64, static_cast<int64_t>(b->i32));
  if (ka == VALUE_INT64 && kb == VALUE_INT64) return Order(a->i64, b->i64);
  // A bool against an integer is truncated and then compared exactly; epsilon plays no part.
  if (ca == C_INT32 && kb == VALUE_BOOL) return Order(static_cast<int64_t>(a->i32), TruncateBool(b->real));
  if (ka == VALUE_BOOL && cb == C_INT32) return Order(TruncateBool(a->real), static_cast<int64_t>(b->i32));
  if (ka == VALUE_INT64 && kb == VALUE_BOOL) return Order(a->i64, TruncateBool(b->real));
  if (ka == VALUE_BOOL && kb == VALUE_INT64) return Order(TruncateBool(a->real), b->i64);

  if (ca == C_STRING && cb == C_STRING) return CompareStrings(a, b);
  if (ca == C_STRING && (cb == C_REAL || cb == C_INT32 || cb == C_INT64))
    return CompareStringWith(a, b, epsilon, strict, true);
  if (cb == C_STRING && (ca == C_REAL || ca == C_INT32 || ca == C_INT64))
    return CompareStringWith(b, a, epsilon, strict, false);

  // Arrays are equal only when they share the same storage; their items are not looked at. Two
  // arrays without storage are unequal.
  if (ca == C_ARRAY && cb == C_ARRAY) return (a->arr && a->arr == b->arr) ? 0 : 1;
  // An array without storage equals undefined, and one with storage does not, even at length 0.
  if (ca == C_ARRAY && cb == C_UNDEF) return a->arr ? 1 : 0;
  if (ca == C_UNDEF && cb == C_ARRAY) return b->arr ? 1 : 0;
  if ((ca == C_ARRAY && IsUnorderedWithUndefined(cb)) || (cb == C_ARRAY && IsUnorderedWithUndefined(ca))) {
    if (strict) Error_Raise("Illegal array use");
    return 1;
  }

  if (ca == C_UNDEF && cb == C_UNDEF) return 0;
  // -2 keeps undefined apart from numbers and objects: it is not 0, so the pair is unequal, and
  // the ordering operators treat it as false.
  if ((ca == C_UNDEF && IsUnorderedWithUndefined(cb)) || (cb == C_UNDEF && IsUnorderedWithUndefined(ca)))
    return -2;

  if ((ca == C_PTR && cb == C_PTR) || (ca == C_OBJECT && cb == C_OBJECT)) {
    if (a->ptr == b->ptr) return 0;
    // The lower address gives 1, so the order runs from high to low. Swapping the operands flips
    // the sign.
    return reinterpret_cast<uintptr_t>(a->ptr) < reinterpret_cast<uintptr_t>(b->ptr) ? 1 : -1;
  }

  if ((ca == C_UNSET && (cb == C_UNSET || cb == C_ARRAY || IsUnorderedWithUndefined(cb))) ||
      (cb == C_UNSET && (ca == C_ARRAY || IsUnorderedWithUndefined(ca)))) {
    // This raises whether or not strict is set, so even RValue_Equal raises for an unset value
    // against a number, an array, an object or another unset.
    Error_Raise("Cannot compare unset variables");
    return 0;
  }

  // The remaining pairs, such as string and undefined, are never equal. The sign depends only on
  // whether the left side is a real and says nothing about order.
  return ka == VALUE_REAL ? -1 : 1;
}

// Equality is not strict, so "abc" against 5 is simply unequal, whereas the ordering operators
// below raise for it.
bool RValue_Equal(const RValue* a, const RValue* b) { return RValue_Compare(a, b, ComparisonEpsilon, false) == 0; }
bool RValue_NotEqual(const RValue* a, const RValue* b) { return RValue_Compare(a, b, ComparisonEpsilon, false) != 0; }
bool RValue_Less(const RValue* a, const RValue* b) {
  int c = RValue_Compare(a, b, ComparisonEpsilon, true);
  // -2 is negative and would pass for "less" without the first test.
  return c != -2 && c < 0;
}
bool RValue_LessEqual(const RValue* a, const RValue* b) {
  int c = RValue_Compare(a, b, ComparisonEpsilon, true);
  return c != -2 && c <= 0;
}
// -2 fails this test and the >= 0 below by itself. Undefined against a number is therefore false
// under all four ordering operators.
bool RValue_Greater(const RValue* a, const RValue* b) { return RValue_Compare(a, b, ComparisonEpsilon, true) > 0; }
bool RValue_GreaterEqual(const RValue* a, const RValue* b) {
  return RValue_Compare(a, b, ComparisonEpsilon, true) >= 0;
}

namespace {
RValue Int64Value(int64_t n) {
  RValue v;
  RValue_InitInt64(&v, n);
  v.flags = 0;
  return v;
}
}  // namespace

// The constant is compared as a real in these int forms, so the tolerance applies, an int32 in a
// goes through single precision, and a string is parsed as a number and not as an int64.
bool RValue_EqualInt(const RValue* a, int32_t i) { RValue b = RealValue(i); return RValue_Equal(a, &b); }
bool RValue_NotEqualInt(const RValue* a, int32_t i) { RValue b = RealValue(i); return RValue_NotEqual(a, &b); }
bool RValue_LessInt(const RValue* a, int32_t i) { RValue b = RealValue(i); return RValue_Less(a, &b); }
bool RValue_LessEqualInt(const RValue* a, int32_t i) { RValue b = RealValue(i); return RValue_LessEqual(a, &b); }
bool RValue_GreaterInt(const RValue* a, int32_t i) { RValue b = RealValue(i); return RValue_Greater(a, &b); }
bool RValue_GreaterEqualInt(const RValue* a, int32_t i) { RValue b = RealValue(i); return RValue_GreaterEqual(a, &b); }
// An int64 constant keeps integer comparisons exact: an int32 is widened, and only a real in a
// brings in the tolerance.
bool RValue_EqualInt64(const RValue* a, int64_t n) { RValue b = Int64Value(n); return RValue_Equal(a, &b); }
bool RValue_NotEqualInt64(const RValue* a, int64_t n) { RValue b = Int64Value(n); return RValue_NotEqual(a, &b); }
// The tolerance widens this test and narrows the next: a real counts as at most d until it exceeds
// d by more than ComparisonEpsilon, and only beyond that as greater.
bool RValue_LessEqualReal(const RValue* a, double d) { RValue b = RealValue(d); return RValue_LessEqual(a, &b); }
bool RValue_GreaterReal(const RValue* a, double d) { RValue b = RealValue(d); return RValue_Greater(a, &b); }
