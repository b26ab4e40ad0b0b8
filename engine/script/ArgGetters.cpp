// Argument getters of built-ins. Messages go through Error_Raise, which
// throws while a game runs; the fallback results only matter while errors
// are suppressed. Text forms of non-string arguments are made in the nursery.
#include "engine/script/ArgGetters.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/Nursery.h"
#include "engine/value/ValueText.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

// Converts script arguments into the C++ types that built-ins work with. Most getters switch on
// the kind of the value: reals are truncated or cast, integer kinds and references are read from
// their stored bits, and digit-led strings and objects go through NumberOf, whose result is read
// once more by the same getter. A kind that fits no case ends in an error naming the running
// built-in, followed by a fallback return. The reference getters are layered: ZqrGRefIndex checks
// the reference type, and ZqrGRefRanged and ZqrGRef add the check of the index itself.
int32_t Script_TruncateToInt32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// As a double, 9223372036854775807.0 rounds up to 2^63, so the >= test catches the first value
// that would not fit. The cast below therefore only sees values in range; casting NaN or an
// out-of-range double would be undefined behaviour.
int64_t Script_TruncateToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

namespace {

// Reads the global CurrentBuiltin, so a message names the right function only while that is set to
// the built-in being run.
const char* Running() { return BuiltinFunction_Name(CurrentBuiltin); }

// Takes the low half of the stored bits and reads it as signed. An int64 of 4294967297 gives 1,
// and a reference gives its index without its type.
int32_t Low32(const RValue* v) { return static_cast<int32_t>(static_cast<uint32_t>(v->bits)); }

// Looks at the first character only: "12abc" passes, while "-5", " 5" and an empty string do not.
// The cast keeps bytes above 127 from reaching isdigit as negative values, which is undefined.
bool DigitLed(const RValue* v) {
  const char* text = RValue_StringText(v);
  return text != nullptr && std::isdigit(static_cast<unsigned char>(text[0]));
}

// The script-language number of a digit-led string or an object, always a
// number kind, so that the getter's second reading cannot loop.
RValue NumberOf(const RValue* v, bool wantInt64) {
  // The value is made a valid real before JS_ToNumber gets it as its output.
  RValue number;
  number.flags = 0;
  RValue_InitReal(&number, 0.0);
  JS_ToNumber(&number, v, wantInt64);
  switch (RValue_Kind(&number)) {
    case VALUE_REAL: case VALUE_BOOL: case VALUE_INT32: case VALUE_INT64:
      break;
    default:
      // Whatever non-number came back is released before NaN takes its place. The integer getters
      // then read that NaN as 0, while ZqrGR and ZqrGF pass it on.
      RValue_Free(&number);
      RValue_InitReal(&number, std::nan(""));
      break;
  }
  return number;
}

void TypeError(const RValue* v, int32_t n, const char* expecting) {
  Error_Raise("%s argument %d incorrect type (%s) expecting a %s", Running(), n + 1, RValue_KindName(v),
              expecting);
}

}  // namespace

// Takes over whatever the inline ZqrGI32 does not answer, including reals at or beyond the int32
// limits and NaN. Reals clamp but int64 values wrap: the real 4294967297.0 gives INT32_MAX, the
// int64 of the same value gives 1.
int32_t ZqrGI32_Other(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_BOOL:
      return Script_TruncateToInt32(v->real);
    case VALUE_INT32: case VALUE_INT64: case VALUE_REF:
      return Low32(v);
    case VALUE_STRING:
      if (!DigitLed(v)) break;
      [[fallthrough]];
    case VALUE_OBJECT: {
      RValue number = NumberOf(v, false);
      // The temporary stands alone, so it is read as argument 0. It is always a number kind, so
      // this second call cannot reach TypeError and report the wrong position.
      return ZqrGI32(&number, 0);
    }
    default:
      break;
  }
  TypeError(v, n, "Number (ZqrGI32)");
  return 0;
}

// Int32 values and references are sign-extended from their low half, so a reference yields its
// bare index here and not the whole handle.
int64_t ZqrGI64(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_BOOL:
      return Script_TruncateToInt64(v->real);
    case VALUE_INT32: case VALUE_REF:
      return Low32(v);
    case VALUE_INT64:
      return v->i64;
    case VALUE_STRING:
      if (!DigitLed(v)) break;
      [[fallthrough]];
    case VALUE_OBJECT: {
      // Passing true asks JS_ToNumber for an int64 where the other getters pass false.
      RValue number = NumberOf(v, true);
      return ZqrGI64(&number, 0);
    }
    default:
      break;
  }
  TypeError(v, n, "Number");
  return 0;
}

uint32_t ZqrGU32(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_BOOL: {
      const double d = v->real;
      // Negative reals go through the signed conversion and keep its bit pattern: -1.0 gives
      // 0xFFFFFFFF, and -3000000000.0 clamps to INT32_MIN, giving 0x80000000. Casting a negative
      // double straight to unsigned would be undefined.
      if (d < 0.0) return static_cast<uint32_t>(Script_TruncateToInt32(d));
      if (std::isnan(d)) return 0;
      if (d >= 4294967295.0) return UINT32_MAX;
      return static_cast<uint32_t>(d);
    }
    case VALUE_INT32: case VALUE_INT64: case VALUE_REF:
      return static_cast<uint32_t>(v->bits);
    case VALUE_STRING:
      if (!DigitLed(v)) break;
      [[fallthrough]];
    case VALUE_OBJECT: {
      RValue number = NumberOf(v, false);
      return ZqrGU32(&number, 0);
    }
    default:
      break;
  }
  TypeError(v, n, "Number (ZqrGU32)");
  return 0;
}

double ZqrGR_Other(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_BOOL:
      return v->real;
    case VALUE_INT32: case VALUE_REF:
      return static_cast<double>(Low32(v));
    case VALUE_INT64:
      // An int64 beyond 2^53 in magnitude may be rounded, since a double has 53 bits of precision.
      return static_cast<double>(v->i64);
    case VALUE_STRING:
      if (!DigitLed(v)) break;
      [[fallthrough]];
    case VALUE_OBJECT: {
      RValue number = NumberOf(v, false);
      return ZqrGR(&number, 0);
    }
    default:
      break;
  }
  TypeError(v, n, "Number (ZqrGR)");
  return 0.0;
}

// Narrowing to float rounds large integers: 16777217 becomes 16777216.
float ZqrGF(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_BOOL:
      return static_cast<float>(v->real);
    case VALUE_INT32: case VALUE_REF:
      return static_cast<float>(Low32(v));
    case VALUE_INT64:
      return static_cast<float>(v->i64);
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (text == nullptr) break;
      const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
      // Unlike the other numeric getters, this one also takes a minus sign directly followed by a
      // digit, so "-5" is read here while ZqrGI32 raises an error for it. Reading t[1] is in
      // bounds because t[0] is then not the terminator.
      if (!std::isdigit(t[0]) && !(t[0] == '-' && std::isdigit(t[1]))) break;
      RValue number = NumberOf(v, false);
      return ZqrGF(&number, 0);
    }
    case VALUE_OBJECT: {
      RValue number = NumberOf(v, false);
      return ZqrGF(&number, 0);
    }
    default:
      break;
  }
  TypeError(v, n, "Number (ZqrGF)");
  return 0.0f;
}

bool ZqrGB(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      // Reals are true only above one half: 0.5 is false and 0.51 is true. Integers below need to
      // be greater than 0, so negative numbers are false in either form.
      return v->real > 0.5;
    case VALUE_BOOL:
      return v->real != 0.0;  // NaN compares unequal, so it counts as true
    case VALUE_PTR: case VALUE_OBJECT:
      return v->ptr != nullptr;
    case VALUE_INT32: case VALUE_REF:
      return Low32(v) > 0;
    case VALUE_INT64:
      return v->i64 > 0;
    case VALUE_UNDEFINED:
      return false;
    // Strings and arrays end here and raise an error; no text is read as a boolean.
    default:
      break;
  }
  TypeError(v, n, "Boolean (ZqrGB)");
  return false;
}

const char* ZqrGS(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_STRING: {
      // The string's own text is returned without a nursery copy, so it must not be used after the
      // argument's string is gone.
      const char* text = RValue_StringText(v);
      return text ? text : "";
    }
    case VALUE_REAL: case VALUE_ARRAY: case VALUE_PTR: case VALUE_UNDEFINED: case VALUE_OBJECT:
    case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_REF: {
      return Nursery_CopyText(ValueText_String(v).c_str());
    }
    default:
      break;
  }
  TypeError(v, n, "String (ZqrGS)");
  return "";
}

void* ZqrGPtr(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  if (RValue_Kind(v) == VALUE_PTR) return v->ptr;
  TypeError(v, n, "Pointer");
  return nullptr;
}

// Bools, strings and objects are refused here although ZqrGI64 takes them. The fallback is -1, not
// 0, so it differs from a null pointer.
intptr_t ZqrGPtrOrNum(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      return static_cast<intptr_t>(Script_TruncateToInt64(v->real));
    case VALUE_PTR: case VALUE_INT64:
      return static_cast<intptr_t>(v->i64);
    case VALUE_INT32: case VALUE_REF:
      return static_cast<intptr_t>(Low32(v));
    default:
      break;
  }
  TypeError(v, n, "Number or Pointer");
  return -1;
}

ZqrObjectBase* ZqrGStruct(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  // A null object and an instance are both refused, so a non-null result is never an instance.
  if (v->kind == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind != OBJECT_KIND_INSTANCE) return v->obj;
  Error_Raise("%s argument %d incorrect type (%s) needs to be a struct", Running(), n + 1, RValue_KindName(v));
  return nullptr;
}

CountedArray* ZqrGArray(const RValue* args, int32_t n, bool refuseImmutable) {
  const RValue* v = &args[n];
  if (RValue_Kind(v) == VALUE_ARRAY) {
    // The immutable test is skipped for a null array, which is then returned as null with no
    // error; callers need to handle that.
    if (refuseImmutable && v->arr != nullptr && (v->arr->flags & COUNTED_ARRAY_IMMUTABLE) != 0) {
      Error_Raise("%s :: argument %d cannot be an immutable array", Running(), n);
      return nullptr;
    }
    return v->arr;
  }
  Error_Raise("%s :: argument %d is not an array", Running(), n);
  return nullptr;
}

RValue* ZqrGMethod(RValue* args, int32_t n, CInstance* self, CInstance* other) {
  RValue* v = &args[n];
  if (RValue_IsCallable(v)) {
    const uint32_t kind = RValue_Kind(v);
    const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    const bool scriptRef = kind == VALUE_REF && RValue_RefType(v) == REFTYPE_SCRIPT;
    // Callables that are neither a number nor a script reference are returned in place, pointing
    // into args. The other two carry just a function id and need a method value built around them.
    if (!number && !scriptRef) return v;
    auto* made = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
    // The new nursery value is set to undefined before Method_MakeUnbound receives it as its
    // output.
    made->flags = 0;
    RValue_InitUndefined(made);
    Method_MakeUnbound(made, RValue_GetInt32(v), self, other);
    return made;
  }
  Error_Raise("%s :: argument %d is neither a method or a function", Running(), n);
  return nullptr;
}

// A matching reference returns all 64 bits, type included, while a plain number returns just its
// index. Undefined and objects are refused before ZqrGI32 could convert an object to a number. The
// silent flag covers the messages raised here, not those of ZqrGI32, so an array still raises an
// error.
int64_t ZqrGRefIndex(const RValue* args, int32_t n, uint32_t type, bool silent) {
  const RValue* v = &args[n];
  switch (RValue_Kind(v)) {
    case VALUE_REF:
      if (RValue_RefType(v) == type) return v->i64;
      if (!silent) {
        Error_Raise("%s argument %d incorrect type (%s) expecting a %s", Running(), n + 1,
                    RefType_Name(static_cast<int32_t>(RValue_RefType(v))), RefType_Name(static_cast<int32_t>(type)));
      }
      return -1;
    case VALUE_UNDEFINED: case VALUE_OBJECT:
      if (!silent) {
        Error_Raise("%s argument %d incorrect type (%s) expecting a %s", Running(), n + 1, RValue_KindName(v),
                    RefType_Name(static_cast<int32_t>(type)));
      }
      return -1;
    default:
      return ZqrGI32(args, n);
  }
}

int32_t ZqrGRefRanged(const RValue* args, int32_t n, uint32_t type, int32_t max, void* const* table,
                      bool noCheck, bool silent) {
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(ZqrGRefIndex(args, n, type, silent)));
  // The range tests come before the table read, so table[index] is never reached with a bad index.
  // With silent set, a wrong type arrives as -1 and still raises this error unless noCheck is set
  // too.
  if (!noCheck && (index < 0 || index >= max || (table != nullptr && table[index] == nullptr))) {
    Error_Raise("%s argument %d invalid reference to (%s) - requested %d max is %d", Running(), n + 1,
                RefType_Name(static_cast<int32_t>(type)), index, max);
  }
  // The index is returned even when the check failed, so with errors suppressed a caller must test
  // it again before using it.
  return index;
}

int64_t ZqrGRef(const RValue* args, int32_t n, uint32_t type, RefValidityCheck validity, bool noCheck,
                bool silent) {
  const int64_t handle = ZqrGRefIndex(args, n, type, silent);
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(handle));
  if (!noCheck && validity != nullptr && !validity(index)) {
    Error_Raise("%s argument %d invalid reference to (%s) - requested %d", Running(), n + 1,
                RefType_Name(static_cast<int32_t>(type)), index);
  }
  // Returns the full handle so that the caller keeps the reference type; the validity callback got
  // only the low 32 bits.
  return handle;
}

void ZqrGInstanceContext(CInstance* self) {
  const ZqrObjectBase* object = Script_Object(self);
  if (object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE) return;
  Error_Raise("%s() must be called in an instance context", Running());
}

intptr_t RValue_GetPtr(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_BOOL:
      return static_cast<intptr_t>(Script_TruncateToInt64(v->real));
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      // Text is read as hexadecimal, with or without a 0x prefix: "10" gives 16. Parsing stops at
      // the first character that is not a hex digit, and text with no digits gives 0.
      return text ? static_cast<intptr_t>(std::strtoull(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY: case VALUE_PTR: case VALUE_OBJECT: case VALUE_INT64:
      return static_cast<intptr_t>(v->i64);
    case VALUE_INT32: case VALUE_REF:
      return static_cast<intptr_t>(Low32(v));
    case VALUE_UNDEFINED:
      Error_Raise("PTR argument is undefined");
      return 0;
    case VALUE_UNSET:
      Error_Raise("PTR argument is unset");
      return 0;
    default:
      Error_Raise("PTR argument incorrect type %d", static_cast<int>(RValue_Kind(v)));
      return 0;
  }
}
