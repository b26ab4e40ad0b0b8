// The conversion instruction `conv` and the text parsers of the value
// instructions. Invariant: a conversion replaces its source by exactly one
// item of the destination's slot size; a consumed string is released once
// (a string kept as a value or a string hands its reference on instead).
#include <cstdarg>
#include <cstdio>
#include <strings.h>

#include "engine/script/ArgGetters.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"

// The error flag is only ever raised, never cleared, so a caller that passes one must set it to
// false first, as ParseComparand does. Null text is read as empty text. The same holds for the two
// parsers below.
double String_ToDouble(const char* text, bool report, bool* error) {
  if (!text) text = "";
  double d = 0.0;
  if (String_ParseNumber(text, &d)) return d;
  if (error) *error = true;
  if (report) Error_Raise("unable to convert string \"%s\" to float", text);
  return 0.0;
}

int64_t String_ToInt64(const char* text, bool report, bool* error) {
  if (!text) text = "";
  int64_t n = 0;
  if (String_ParseInt64(text, &n)) return n;
  if (error) *error = true;
  if (report) Error_Raise("unable to convert string \"%s\" to int64", text);
  return 0;
}

bool String_ToBool(const char* text, bool report, bool* error) {
  if (!text) text = "";
  double d = 0.0;
  // A number is tried before the words: "0.5" is false, "0.6" is true and "-1" is false. The words
  // match in any letter case.
  if (String_ParseNumber(text, &d)) return d > 0.5;
  if (strcasecmp(text, "true") == 0) return true;
  if (strcasecmp(text, "false") == 0) return false;
  if (error) *error = true;
  if (report) Error_Raise("unable to convert string \"%s\" to bool", text);
  return false;
}

namespace {

// Declared apart from its definition because GCC does not accept the attribute after the
// declarator of a function definition.
CountedString* FormattedRecord(const char* format, ...) __attribute__((format(printf, 1, 2)));
CountedString* FormattedRecord(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, or a negative number on failure.
  // The clamp keeps CountedString_New inside the buffer: at most 63 bytes, and an empty string
  // after a failure.
  const size_t length = n < 0 ? 0 : (size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
  return CountedString_New(text, length);
}

// The result of converting a number (real, int32 or int64 source) or a
// truth value to a destination type; false for a destination outside the
// table.
bool ConvertNumber(const VMOperand& op, uint32_t to, VMResult* out) {
  // The type is set even when false is returned, so the result counts only after true. A refused
  // destination creates no string record, which leaves the caller nothing to release.
  out->type = to;
  switch (op.type) {
    case VMTYPE_DOUBLE:
      switch (to) {
        case VMTYPE_DOUBLE: out->d = op.d; return true;
        case VMTYPE_FLOAT: out->f = float(op.d); return true;
        case VMTYPE_INT32: out->i = Script_TruncateToInt32(op.d); return true;
        case VMTYPE_INT64: out->l = Script_TruncateToInt64(op.d); return true;
        case VMTYPE_BOOL: out->i = op.d > 0.5; return true;
        // This format keeps six significant digits: 1234567.0 becomes "1.23457e+06".
        case VMTYPE_STRING: out->s = FormattedRecord("%g", op.d); return true;
        default: return false;
      }
    case VMTYPE_FLOAT:
      switch (to) {
        case VMTYPE_DOUBLE: out->d = double(Script_TruncateToInt32(double(op.f))); return true;
        case VMTYPE_FLOAT: out->f = op.f; return true;
        case VMTYPE_INT32: out->i = Script_TruncateToInt32(double(op.f)); return true;
        case VMTYPE_INT64: out->l = Script_TruncateToInt64(double(op.f)); return true;
        case VMTYPE_BOOL: out->i = op.f > 0.5f; return true;
        case VMTYPE_STRING: out->s = FormattedRecord("%g", double(op.f)); return true;
        default: return false;
      }
    case VMTYPE_INT32:
      switch (to) {
        case VMTYPE_DOUBLE: out->d = double(op.i); return true;
        case VMTYPE_FLOAT: out->f = float(op.i); return true;
        case VMTYPE_INT32: out->i = op.i; return true;
        case VMTYPE_INT64: out->l = op.i; return true;
        // Positive numbers only: -1 converts to false, as reals up to 0.5 do. A typed truth value
        // further down instead takes any non-zero word as true.
        case VMTYPE_BOOL: out->i = op.i > 0; return true;
        case VMTYPE_STRING: out->s = FormattedRecord("%d", op.i); return true;
        default: return false;
      }
    case VMTYPE_INT64:
      switch (to) {
        case VMTYPE_DOUBLE: out->d = double(op.l); return true;
        case VMTYPE_FLOAT: out->f = float(op.l); return true;
        // Keeps the low 32 bits, so 4294967297 becomes 1; going through unsigned types makes the
        // cut explicit.
        case VMTYPE_INT32: out->i = int32_t(uint32_t(uint64_t(op.l))); return true;
        case VMTYPE_INT64: out->l = op.l; return true;
        case VMTYPE_BOOL: out->i = op.l > 0; return true;
        case VMTYPE_STRING: out->s = FormattedRecord("%lld", static_cast<long long>(op.l)); return true;
        default: return false;
      }
    case VMTYPE_BOOL: {
      // Normalised once, so each destination sees exactly 0 or 1 whatever non-zero word the slot
      // held.
      const bool b = op.i != 0;
      switch (to) {
        case VMTYPE_DOUBLE: out->d = b ? 1.0 : 0.0; return true;
        case VMTYPE_FLOAT: out->f = b ? 1.0f : 0.0f; return true;
        case VMTYPE_INT32:
        case VMTYPE_BOOL: out->i = b ? 1 : 0; return true;
        case VMTYPE_INT64: out->l = b ? 1 : 0; return true;
        case VMTYPE_STRING: out->s = FormattedRecord("%s", b ? "true" : "false"); return true;
        default: return false;
      }
    }
    default: return false;
  }
}

// A string source to a number or truth value (errors raised as script
// errors; after a suppressed one the value is 0).
bool ConvertString(const CountedString* s, uint32_t to, VMResult* out) {
  // The text is borrowed from the source item, which DoConv releases only after this returns.
  const char* text = VMStack_Text(s);
  out->type = to;
  switch (to) {
    // No error flag is asked for: a failed parse has already raised its script error, and the 0
    // that comes back is a finished conversion, so true is returned and DoConv consumes the
    // string.
    case VMTYPE_DOUBLE: out->d = String_ToDouble(text, true, nullptr); return true;
    case VMTYPE_FLOAT: out->f = float(String_ToDouble(text, true, nullptr)); return true;
    case VMTYPE_INT32: out->i = int32_t(uint32_t(uint64_t(String_ToInt64(text, true, nullptr)))); return true;
    case VMTYPE_INT64: out->l = String_ToInt64(text, true, nullptr); return true;
    case VMTYPE_BOOL: out->i = String_ToBool(text, true, nullptr) ? 1 : 0; return true;
    // String and value destinations are absent because DoConv moves the string itself before it
    // gets here.
    default: return false;
  }
}

// Narrows a dynamic source for conversion; false after a reported fault
// (or true with *undefinedFalse for undefined or null to a truth value).
bool NarrowConvertSource(VMContext* ctx, const RValue& v, uint32_t to, VMOperand* op, bool* undefinedFalse) {
  *undefinedFalse = false;
  // The operand is a view of the stack item: no reference is taken, and the item stays where it is
  // until DoConv has its result.
  op->fromValue = true;
  op->value = v;
  switch (v.kind) {
    case VALUE_REAL:
    // A dynamic truth value continues as a real, so turning it into a string gives "1" or "0",
    // while a typed one gives "true" or "false".
    case VALUE_BOOL: op->type = VMTYPE_DOUBLE; op->d = v.real; return true;
    case VALUE_STRING: op->type = VMTYPE_STRING; op->s = v.str; return true;
    case VALUE_INT32:
    case VALUE_REF: op->type = VMTYPE_INT32; op->i = v.i32; return true;
    // Pointers and objects continue as their 64-bit payload, so converting one to a truth value
    // tests that payload for being above zero.
    case VALUE_INT64:
    case VALUE_PTR:
    case VALUE_OBJECT: op->type = VMTYPE_INT64; op->l = v.i64; return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      // The operand's type is left unset here, so the caller must look at the flag before it uses
      // the operand.
      if (to == VMTYPE_BOOL) {
        *undefinedFalse = true;
        return true;
      }
      VM_Error(ctx, "DoConv :1: illegal undefined/null use");
      return false;
    case VALUE_ARRAY: VM_Error(ctx, "DoConv :1: illegal array use"); return false;
    case VALUE_UNSET: VM_Error(ctx, "DoConv :1: Could not find variable"); return false;
    default: VM_Error(ctx, "DoConv :1: Malformed variable"); return false;
  }
}

}  // namespace

// Checks the type pair and the frame, reads the source, then takes one of three ways: a string
// that stays a string is moved, a number becoming a value is wrapped in an RValue, and the rest
// goes through ConvertString or ConvertNumber. Every fault returns the old sp with the source
// still in place.
uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  const uint32_t from = VM_Type1(word);
  const uint32_t to = VM_Type2(word);
  const bool tableRow = from <= VMTYPE_BOOL || from == VMTYPE_VALUE || from == VMTYPE_STRING;
  const bool tableColumn = to <= VMTYPE_STRING;
  // Value to value is refused here, so the wrapping code further down only sees sources with a
  // typed slot.
  if (!tableRow || !tableColumn || (from == VMTYPE_VALUE && to == VMTYPE_VALUE)) {
    VM_Error(ctx, "DoConv :: Execution Error");
    return sp;
  }
  const uint32_t slotFrom = VM_StackSlotSize(from);
  if (VM_PopsPastFrame(ctx, sp, slotFrom, "DoConv")) return sp;
  VMOperand op;
  if (from == VMTYPE_VALUE) {
    bool undefinedFalse = false;
    if (!NarrowConvertSource(ctx, VMStack_Read<RValue>(sp), to, &op, &undefinedFalse)) return sp;
    if (undefinedFalse) {
      VMResult none;
      none.type = VMTYPE_BOOL;
      none.i = 0;
      // The source goes before the push because the result is written over the space it occupied;
      // slotFrom tells the push how many bytes were consumed.
      VMStack_ReleaseItem(from, sp);
      return VMStack_PushResult(none, sp, slotFrom, false);
    }
  } else {
    op = VMStack_ReadOperand(from, sp);
  }
  // A string kept as a string or a value hands its reference on.
  if (op.type == VMTYPE_STRING && (to == VMTYPE_STRING || to == VMTYPE_VALUE)) {
    // There is no VMStack_ReleaseItem on this path: the pushed item takes over the source's count,
    // and dropping that count could free the string the new item points to.
    VMResult moved;
    moved.type = VMTYPE_STRING;
    moved.s = op.s;
    return VMStack_PushResult(moved, sp, slotFrom, to == VMTYPE_VALUE);
  }
  VMResult result;
  if (to == VMTYPE_VALUE) {
    // Numbers become values of their own kind: int64 stays int64, a truth
    // value becomes a bool, the rest reals.
    RValue v{};
    v.flags = 0;
    switch (op.type) {
      case VMTYPE_DOUBLE: RValue_InitReal(&v, op.d); break;
      case VMTYPE_FLOAT: RValue_InitReal(&v, double(op.f)); break;
      case VMTYPE_INT32: RValue_InitReal(&v, double(op.i)); break;
      case VMTYPE_INT64: RValue_InitInt64(&v, op.l); break;
      // A truth value keeps its number in the real field, where NarrowConvertSource and
      // ReadComparand look for it. Strings were moved above, so they never fall into this default.
      default: v.real = op.i != 0 ? 1.0 : 0.0; v.kind = VALUE_BOOL; break;
    }
    VMStack_ReleaseItem(from, sp);
    return VMStack_PushValue(v, sp, slotFrom);
  }
  // Converting comes before releasing because ConvertString still reads the source's text.
  const bool done = op.type == VMTYPE_STRING ? ConvertString(op.s, to, &result) : ConvertNumber(op, to, &result);
  if (!done) {
    // Reached when the destination has no case in the tables; nothing was created or released, so
    // the stack is as it was found.
    VM_Error(ctx, "DoConv :: Execution Error");
    return sp;
  }
  VMStack_ReleaseItem(from, sp);
  return VMStack_PushResult(result, sp, slotFrom, false);
}

// The int32 to value case of DoConv on its own: 7 becomes the real 7.0. It reads neither the word
// nor the context and checks nothing, so it may only run where a 4-byte int32 is on top of the
// stack. An int32 holds no reference, hence no release.
uint8_t* DoConvIntToVar(uint32_t, uint8_t* sp, const uint8_t*, VMContext*) {
  RValue v{};
  v.flags = 0;
  RValue_InitReal(&v, double(VMStack_Read<int32_t>(sp)));
  return VMStack_PushValue(v, sp, 4);
}
