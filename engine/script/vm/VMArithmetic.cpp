// The binary arithmetic and bitwise instructions, and `neg` and `not`.
// Each reads S (below) and T (top), narrows dynamic values, parses strings
// where its family does, and selects its operation by the combination byte
// (S type << 4) | T type.
// Invariant: integer forms wrap and never divide the smallest integer by
// -1 natively; reals become integers only through the clamping truncation
// of compiled code (NaN gives 0). An error leaves both operands in place.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/script/ArgGetters.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"

namespace {

// Runs the two-operand arithmetic, bitwise and shift instructions, plus negation and complement,
// on the interpreter's stack. Each two-operand handler passes its info record and compute function
// to RunArith, which reads the operands, reports faults, parses strings if asked, and replaces
// both operands by the computed result. Done allows that replacement, Unhandled adds the fallback
// message, and Failed leaves the operands in place without a further message.
// VM_RawArithResultType runs the same compute functions on made-up operands to learn a result
// type. DoNeg and DoNot bypass RunArith and work on the top slot directly.
enum class ArithOutcome { Done, Unhandled, Failed };

// How a handler words its narrowing faults.
enum class NarrowWording { Numbered, Bare, TopUnnumbered };

struct ArithHandlerInfo {
  const char* name;
  const char* fallback;  // the message of an unhandled combination
  // When set, string operands become reals before the combination byte is formed. DoAdd and DoMul
  // leave it off because their compute functions handle strings themselves, by joining, adding a
  // parsed number or repeating.
  bool parseStrings;
  NarrowWording wording;
  bool numberedParseFault;  // a dynamic string on top that fails to parse reports ":1:"
};

const char* ArithFaultText(VMNarrowFault fault, bool bare, bool isS) {
  switch (fault) {
    // In the bare wording only an array below the top is called malformed; an array on top keeps
    // the array text.
    case VMNarrowFault::Array: return (bare && isS) ? "Variable is malformed" : "illegal array use";
    case VMNarrowFault::Pointer: return "illegal pointer use";
    case VMNarrowFault::Undefined: return "undefined value";
    default: return bare ? "Variable is malformed" : "Malformed variable";
  }
}

void ReportArithFault(VMContext* ctx, const ArithHandlerInfo& info, const VMOperand& op, bool isS) {
  if (op.fault == VMNarrowFault::None) return;
  const char* text = ArithFaultText(op.fault, info.wording == NarrowWording::Bare, isS);
  if (info.wording == NarrowWording::Bare) {
    VM_Error(ctx, "%s", text);
  } else if (info.wording == NarrowWording::TopUnnumbered && !isS) {
    VM_Error(ctx, "%s :: %s", info.name, text);
  } else {
    // An undefined operand on top of DoSub reads "DoSub :1: undefined value", and one below it
    // reads ":2:".
    VM_Error(ctx, "%s :%d: %s", info.name, isS ? 2 : 1, text);
  }
}

// Strings of the parsing handlers become reals; false after a failure
// (reported as a script error, then as a fault of the handler).
bool ParseArithString(VMContext* ctx, const ArithHandlerInfo& info, VMOperand* op, bool isT) {
  if (op->type != VMTYPE_STRING) return true;
  bool failed = false;
  const double d = String_ToDouble(VMStack_Text(op->s), true, &failed);
  if (failed) {
    // The numbered text needs all three conditions: the operand is on top, it came out of a
    // dynamic value, and the handler asks for it, as DoDiv and DoRem do.
    if (isT && op->fromValue && info.numberedParseFault)
      VM_Error(ctx, "%s :1: Execution Engine - Cannot operate on string type", info.name);
    else
      VM_Error(ctx, "%s :: Execution Engine - Cannot operate on string type", info.name);
    return false;
  }
  // Changing the type here changes the combination byte formed later: an int32 below the text "2"
  // becomes 0x20, an int32 with a real, instead of 0x26.
  op->type = VMTYPE_DOUBLE;
  op->d = d;
  return true;
}

// An operand as a 64-bit integer: reals truncated and clamped, a truth value
// as its 32-bit value.
int64_t ArithAsInt64(const VMOperand& op) {
  switch (op.type) {
    case VMTYPE_DOUBLE: return Script_TruncateToInt64(op.d);
    case VMTYPE_INT64: return op.l;
    default: return op.i;
  }
}
double ArithAsReal(const VMOperand& op) {
  switch (op.type) {
    case VMTYPE_DOUBLE: return op.d;
    case VMTYPE_INT64: return double(op.l);
    default: return double(op.i);
  }
}

// At least one side is a real and the other is a real, an int32 or an int64. The high nibble is S,
// so 0x20 is an int32 below a real on top.
bool IsRealForm(uint32_t c) { return c == 0x00 || c == 0x02 || c == 0x03 || c == 0x20 || c == 0x30; }
// At least one side is an int64 and the other an int64 or int32. ArithAsInt64 widens the int32
// before the operation.
bool IsInt64Form(uint32_t c) { return c == 0x23 || c == 0x32 || c == 0x33; }

VMResult RealResult(double d) {
  VMResult r;
  r.type = VMTYPE_DOUBLE;
  r.d = d;
  return r;
}
VMResult Int32Result(int32_t i) {
  VMResult r;
  r.type = VMTYPE_INT32;
  r.i = i;
  return r;
}
VMResult Int64Result(int64_t l) {
  VMResult r;
  r.type = VMTYPE_INT64;
  r.l = l;
  return r;
}

using ArithCompute = ArithOutcome (*)(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t word,
                                      VMContext* ctx, VMResult* out);

uint8_t* RunArith(uint32_t word, uint8_t* sp, VMContext* ctx, const ArithHandlerInfo& info, ArithCompute compute) {
  const uint32_t typeT = VM_Type1(word);
  const uint32_t typeS = VM_Type2(word);
  const uint32_t slotT = VM_StackSlotSize(typeT);
  const uint32_t slotS = VM_StackSlotSize(typeS);
  // A true result ends the handler before either operand is read; the size passed covers both
  // slots.
  if (VM_PopsPastFrame(ctx, sp, slotT + slotS, info.name)) return sp;
  VMOperand t = VMStack_ReadOperand(typeT, sp);
  // T starts at sp and S follows it at the higher address, so T's slot size locates S: with a
  // 16-byte value on top, S is read at sp + 16.
  VMOperand s = VMStack_ReadOperand(typeS, sp + slotT);
  ReportArithFault(ctx, info, t, false);
  ReportArithFault(ctx, info, s, true);
  if (info.parseStrings) {
    if (!ParseArithString(ctx, info, &t, true)) return sp;
    if (!ParseArithString(ctx, info, &s, false)) return sp;
  }
  // Built from the operands' types after narrowing and parsing, not from the types in the word, so
  // one compute function serves raw and dynamic operands alike.
  const uint32_t c = (s.type << 4) | t.type;
  VMResult result;
  const ArithOutcome outcome = compute(c, s, t, word, ctx, &result);
  if (outcome == ArithOutcome::Unhandled) VM_Error(ctx, "%s", info.fallback);
  if (outcome != ArithOutcome::Done) return sp;
  // The operands are released only after compute has finished, since string results are made from
  // their text. The slots are released by the word's types, which describe what really lies on the
  // stack.
  VMStack_ReleaseItem(typeT, sp);
  VMStack_ReleaseItem(typeS, sp + slotT);
  // Whether an operand was dynamic is taken from the word's types, because the operand records may
  // already carry narrowed ones.
  return VMStack_PushResult(result, sp, slotT + slotS, typeT == VMTYPE_VALUE || typeS == VMTYPE_VALUE);
}

// ---- add, sub, mul ---------------------------------------------------------------

CountedString* ConcatRecords(const CountedString* a, const CountedString* b) {
  const uint32_t la = VMStack_TextLength(a);
  const uint32_t lb = VMStack_TextLength(b);
  // Widened before the addition, so with a 64-bit size_t two 32-bit lengths cannot wrap to a small
  // total and slip under the limit. The limit is the longest length the record's length bits can
  // hold.
  const size_t total = size_t(la) + lb;
  if (total > COUNTED_STRING_LENGTH_MASK) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(total + 1));
    return nullptr;
  }
  std::string text;
  text.reserve(total);
  text.append(VMStack_Text(a), la);
  text.append(VMStack_Text(b), lb);
  CountedString* record = CountedString_New(text.data(), total);
  return record;
}

// Strings are joined only with strings. When a number lies below a string, the text is parsed and
// the number's type decides the result type. A string below a number is not handled and ends in
// the fallback message.
ArithOutcome ComputeAdd(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext*, VMResult* out) {
  switch (c) {
    case 0x00: case 0x02: case 0x03: case 0x20: case 0x30:
      *out = RealResult(ArithAsReal(s) + ArithAsReal(t));
      return ArithOutcome::Done;
    case 0x06: {
      // The parsed text is cut to a 32-bit integer before the addition, so 1.5 plus "2.7" gives
      // 3.5.
      const double n = String_ToDouble(VMStack_Text(t.s), true, nullptr);
      *out = RealResult(s.d + double(Script_TruncateToInt32(n)));
      return ArithOutcome::Done;
    }
    case 0x22: *out = Int32Result(VMWrap_Add32(s.i, t.i)); return ArithOutcome::Done;
    case 0x23: case 0x32: case 0x33:
      *out = Int64Result(VMWrap_Add64(ArithAsInt64(s), ArithAsInt64(t)));
      return ArithOutcome::Done;
    case 0x26: {
      // Only the low 32 bits of the parsed integer are added: 4294967297 is 2^32 + 1, so it adds 1
      // and the result stays an int32.
      const int64_t n = String_ToInt64(VMStack_Text(t.s), true, nullptr);
      *out = Int32Result(VMWrap_Add32(s.i, int32_t(uint32_t(uint64_t(n)))));
      return ArithOutcome::Done;
    }
    case 0x36:
      *out = Int64Result(VMWrap_Add64(s.l, String_ToInt64(VMStack_Text(t.s), true, nullptr)));
      return ArithOutcome::Done;
    case 0x66: {
      CountedString* record = ConcatRecords(s.s, t.s);
      if (!record) return ArithOutcome::Failed;
      out->type = VMTYPE_STRING;
      out->s = record;
      return ArithOutcome::Done;
    }
    default: return ArithOutcome::Unhandled;
  }
}

ArithOutcome ComputeSub(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext*, VMResult* out) {
  if (IsRealForm(c)) *out = RealResult(ArithAsReal(s) - ArithAsReal(t));
  else if (c == 0x22) *out = Int32Result(VMWrap_Sub32(s.i, t.i));
  else if (IsInt64Form(c)) *out = Int64Result(VMWrap_Sub64(ArithAsInt64(s), ArithAsInt64(t)));
  else return ArithOutcome::Unhandled;
  return ArithOutcome::Done;
}

ArithOutcome ComputeMul(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext*, VMResult* out) {
  if (IsRealForm(c)) {
    *out = RealResult(ArithAsReal(s) * ArithAsReal(t));
  } else if (c == 0x22) {
    *out = Int32Result(VMWrap_Mul32(s.i, t.i));
  } else if (IsInt64Form(c)) {
    *out = Int64Result(VMWrap_Mul64(ArithAsInt64(s), ArithAsInt64(t)));
  } else if (c == 0x06 || c == 0x26) {
    // The count is the operand below and the text is the one on top, so a real count of 3.9
    // repeats it three times. An int64 count is not among the handled forms.
    const int32_t times = c == 0x06 ? Script_TruncateToInt32(s.d) : s.i;
    // The temporary value borrows the operand's string and is not freed here; RunArith releases
    // the stack slot after success.
    RValue unit{};
    unit.str = t.s;
    unit.kind = VALUE_STRING;
    CountedString empty{"", 1, COUNTED_STRING_CONSTANT};
    if (!unit.str) unit.str = &empty;
    RValue repeated{};
    RValue_InitUndefined(&repeated);
    RValue_RepeatString(&repeated, &unit, times);
    // Any other kind means that no repeated string was made, so the operands stay on the stack.
    if (RValue_Kind(&repeated) != VALUE_STRING) return ArithOutcome::Failed;
    out->type = VMTYPE_STRING;
    out->s = repeated.str;
  } else {
    return ArithOutcome::Unhandled;
  }
  return ArithOutcome::Done;
}

// ---- div, rem, mod --------------------------------------------------------------

int32_t WrapDiv32(int32_t a, int32_t b) { return (a == INT32_MIN && b == -1) ? INT32_MIN : a / b; }
int64_t WrapDiv64(int64_t a, int64_t b) { return (a == INT64_MIN && b == -1) ? INT64_MIN : a / b; }
// Every integer divides evenly by -1, so 0 is exact, and the undefined INT32_MIN % -1 is never
// evaluated.
int32_t WrapRem32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
int64_t WrapRem64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

ArithOutcome ComputeDiv(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext* ctx, VMResult* out) {
  // Real forms divide without a zero test, so a zero divisor gives an IEEE infinity or NaN.
  // Integer forms report a zero divisor and truncate toward zero: -7 divided by 2 gives -3.
  if (IsRealForm(c)) {
    *out = RealResult(ArithAsReal(s) / ArithAsReal(t));
    return ArithOutcome::Done;
  }
  if (c != 0x22 && !IsInt64Form(c)) return ArithOutcome::Unhandled;
  if (ArithAsInt64(t) == 0) {
    VM_Error(ctx, "DoDiv :: Divide by zero");
    return ArithOutcome::Failed;
  }
  if (c == 0x22) *out = Int32Result(WrapDiv32(s.i, t.i));
  else *out = Int64Result(WrapDiv64(ArithAsInt64(s), ArithAsInt64(t)));
  return ArithOutcome::Done;
}

// Yields the whole quotient, not a remainder. Both sides are truncated to integers before
// dividing, so 7.9 with 2.5 computes 7 / 2 and gives 3.0 in the real form.
ArithOutcome ComputeRem(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext* ctx, VMResult* out) {
  const bool real = c == 0x00 || c == 0x02 || c == 0x20 || c == 0x30;
  // A real below an int64 gives an int64 result, while the mirrored 0x30 gives a real. That is why
  // the forms are listed here instead of calling IsRealForm.
  const bool wide = c == 0x03 || IsInt64Form(c);
  if (!real && !wide && c != 0x22) return ArithOutcome::Unhandled;
  // Zero is tested on the truncated divisor, so a real divisor of 0.5 is reported as a division by
  // zero.
  const int64_t divisor = ArithAsInt64(t);
  if (divisor == 0) {
    VM_Error(ctx, "DoRem :: Divide by zero");
    return ArithOutcome::Failed;
  }
  if (c == 0x22) {
    *out = Int32Result(WrapDiv32(s.i, t.i));
  } else {
    const int64_t q = WrapDiv64(ArithAsInt64(s), divisor);
    *out = real ? RealResult(double(q)) : Int64Result(q);
  }
  return ArithOutcome::Done;
}

ArithOutcome ComputeMod(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext* ctx, VMResult* out) {
  if (IsRealForm(c)) {
    const double divisor = ArithAsReal(t);
    // Real divisors closer to zero than 1e-10 are reported as zero. Otherwise fmod keeps the sign
    // of the dividend: -7.5 by 2 gives -1.5. The integer forms below keep that sign as well.
    if (std::fabs(divisor) < 1e-10) {
      VM_Error(ctx, "DoMod :: Divide by zero");
      return ArithOutcome::Failed;
    }
    *out = RealResult(std::fmod(ArithAsReal(s), divisor));
    return ArithOutcome::Done;
  }
  if (c != 0x22 && !IsInt64Form(c)) return ArithOutcome::Unhandled;
  if (ArithAsInt64(t) == 0) {
    VM_Error(ctx, "DoMod :: Divide by zero");
    return ArithOutcome::Failed;
  }
  if (c == 0x22) *out = Int32Result(WrapRem32(s.i, t.i));
  else *out = Int64Result(WrapRem64(ArithAsInt64(s), ArithAsInt64(t)));
  return ArithOutcome::Done;
}

// ---- and, or, xor ---------------------------------------------------------------

enum class BitOp { And, Or, Xor };

int64_t ApplyBitOp(BitOp op, int64_t a, int64_t b) {
  switch (op) {
    case BitOp::And: return a & b;
    case BitOp::Or: return a | b;
    default: return a ^ b;
  }
}

ArithOutcome ComputeBits(BitOp op, uint32_t c, const VMOperand& s, const VMOperand& t, VMResult* out) {
  // Two truth values give a truth value: any nonzero operand counts as true, and the result is
  // stored as 0 or 1.
  if (c == 0x44) {
    const bool a = s.i != 0, b = t.i != 0;
    out->type = VMTYPE_BOOL;
    out->i = op == BitOp::And ? (a && b) : op == BitOp::Or ? (a || b) : (a != b);
    return ArithOutcome::Done;
  }
  const bool boolWithReal = c == 0x04 || c == 0x40;
  // Xor has no form for a truth value with a real, though and and or do. A truth value with an
  // integer is handled by none of the three.
  if (boolWithReal && op == BitOp::Xor) return ArithOutcome::Unhandled;
  if (IsRealForm(c) || boolWithReal) {
    // Reals are truncated before their bits are combined, and the result goes back to a real: 6.9
    // and 3.0 under and give 6 & 3 = 2.0.
    int64_t a = ArithAsInt64(s), b = ArithAsInt64(t);
    // For or, the truth value joins in as 1 only if its stored integer is exactly 1, otherwise as
    // 0; and uses the stored integer as it is. With 4.7 below true, or gives 4 | 1 = 5.0.
    if (op == BitOp::Or && c == 0x04) b = (t.i == 1) ? 1 : 0;
    if (op == BitOp::Or && c == 0x40) a = (s.i == 1) ? 1 : 0;
    *out = RealResult(double(ApplyBitOp(op, a, b)));
  } else if (c == 0x22) {
    *out = Int32Result(int32_t(ApplyBitOp(op, s.i, t.i)));
  } else if (IsInt64Form(c)) {
    *out = Int64Result(ApplyBitOp(op, ArithAsInt64(s), ArithAsInt64(t)));
  } else {
    return ArithOutcome::Unhandled;
  }
  return ArithOutcome::Done;
}

ArithOutcome ComputeAnd(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext*, VMResult* out) {
  return ComputeBits(BitOp::And, c, s, t, out);
}
ArithOutcome ComputeOr(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext*, VMResult* out) {
  return ComputeBits(BitOp::Or, c, s, t, out);
}
ArithOutcome ComputeXor(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t, VMContext*, VMResult* out) {
  return ComputeBits(BitOp::Xor, c, s, t, out);
}

// ---- shl, shr -------------------------------------------------------------------

ArithOutcome ComputeShift(bool left, uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t word,
                          VMResult* out) {
  // The combination byte picks the result type, but S alone picks the shift width. An int32 1
  // shifted left by an int64 33 is shifted in 32 bits, by 33 & 31 = 1, and gives 2 as an int64.
  const bool realResult = IsRealForm(c);
  if (!realResult && c != 0x22 && !IsInt64Form(c)) return ArithOutcome::Unhandled;
  // Made unsigned so that the masks below keep the count within the operand's width; a count of -1
  // becomes 31 or 63.
  const uint64_t count = uint64_t(ArithAsInt64(t));
  // Bit 15 of the word makes a right shift clear the top bit afterwards. It clears that one bit
  // whatever the count: -8 shifted by 1 is 0xFFFFFFFC, which becomes 0x7FFFFFFC.
  const bool clearTop = !left && (word & 0x8000u) != 0;
  if (s.type == VMTYPE_INT32) {
    const uint32_t n = uint32_t(count & 31);
    // The left shift works on unsigned bits, which avoids signed overflow; the right shift works
    // on the signed value and so copies the sign downward.
    uint32_t bits = left ? uint32_t(s.i) << n : uint32_t(s.i >> n);
    if (clearTop) bits &= 0x7FFFFFFFu;
    // A real result reads left-shifted bits as signed and right-shifted bits as unsigned: an int32
    // -8 shifted right by 1.0 gives 4294967292.0.
    if (realResult) *out = RealResult(left ? double(int32_t(bits)) : double(bits));
    else if (c == 0x22) *out = Int32Result(int32_t(bits));
    else *out = Int64Result(int64_t(int32_t(bits)));
    return ArithOutcome::Done;
  }
  const uint32_t n = uint32_t(count & 63);
  const int64_t value = ArithAsInt64(s);
  uint64_t bits = left ? uint64_t(value) << n : uint64_t(value >> n);
  if (clearTop) bits &= 0x7FFFFFFFFFFFFFFFull;
  if (realResult) *out = RealResult(left ? double(int64_t(bits)) : double(bits));
  else *out = Int64Result(int64_t(bits));
  return ArithOutcome::Done;
}

ArithOutcome ComputeShl(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t word, VMContext*, VMResult* out) {
  return ComputeShift(true, c, s, t, word, out);
}
ArithOutcome ComputeShr(uint32_t c, const VMOperand& s, const VMOperand& t, uint32_t word, VMContext*, VMResult* out) {
  return ComputeShift(false, c, s, t, word, out);
}

// The fallback texts are stored whole, not built from the name, because their spacing is not
// uniform.
constexpr ArithHandlerInfo kAddInfo{"DoAdd", "DoAdd :: Execution Error", false, NarrowWording::Numbered, false};
constexpr ArithHandlerInfo kSubInfo{"DoSub", "DoSub:: Execution Error", true, NarrowWording::Numbered, false};
constexpr ArithHandlerInfo kMulInfo{"DoMul", "DoMul :: Execution Error", false, NarrowWording::Bare, false};
constexpr ArithHandlerInfo kDivInfo{"DoDiv", "DoDiv :: Execution Error", true, NarrowWording::Numbered, true};
constexpr ArithHandlerInfo kRemInfo{"DoRem", "DoRem :: Execution Error", true, NarrowWording::Numbered, true};
constexpr ArithHandlerInfo kModInfo{"DoMod", "DoMod :: Execution Error", true, NarrowWording::Numbered, false};
constexpr ArithHandlerInfo kAndInfo{"DoAnd", "DoAnd :: Execution Error", true, NarrowWording::Numbered, false};
constexpr ArithHandlerInfo kOrInfo{"DoOr", "DoOr :: Execution Error", true, NarrowWording::Numbered, false};
constexpr ArithHandlerInfo kXorInfo{"DoXor", "DoXor :: Execution Error", true, NarrowWording::Numbered, false};
constexpr ArithHandlerInfo kShlInfo{"DoShl", "DoShl :: Execution Error", true, NarrowWording::TopUnnumbered, false};
constexpr ArithHandlerInfo kShrInfo{"DoShr", "DoShr :: Execution Error", true, NarrowWording::Numbered, false};

// ---- neg, not -------------------------------------------------------------------

const char* UnaryFaultText(uint32_t kind) {
  switch (kind) {
    case VALUE_ARRAY: return "illegal array use";
    case VALUE_PTR: return "illegal pointer use";
    case VALUE_UNDEFINED: return "undefined value";
    case VALUE_REF: return "illegal reference use";
    default: return "Malformed variable";
  }
}

// A string operand of neg or not parsed to a real; false after a failure.
bool ParseUnaryString(VMContext* ctx, const char* name, const CountedString* s, double* out) {
  bool failed = false;
  *out = String_ToDouble(VMStack_Text(s), true, &failed);
  if (failed) VM_Error(ctx, "%s :: Execution Engine - Cannot operate on string type", name);
  return !failed;
}

// A raw string on top replaced by a 16-byte real value.
uint8_t* ReplaceStringWithReal(uint8_t* sp, double d) {
  // The string must be released while its slot is still intact. It took 8 bytes and the new value
  // takes 16, so the stack top moves and the caller has to return the new pointer.
  VMStack_ReleaseItem(VMTYPE_STRING, sp);
  RValue v{};
  RValue_InitReal(&v, d);
  return VMStack_PushValue(v, sp, 8);
}

// The complement is taken on the truncated 64-bit integer: 5.7 becomes ~5, which is -6.0.
double ComplementReal(double d) { return double(~Script_TruncateToInt64(d)); }

}  // namespace

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kAddInfo, ComputeAdd);
}
uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kSubInfo, ComputeSub);
}
uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kMulInfo, ComputeMul);
}
uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kDivInfo, ComputeDiv);
}
uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kRemInfo, ComputeRem);
}
uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kModInfo, ComputeMod);
}
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kAndInfo, ComputeAnd);
}
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kOrInfo, ComputeOr);
}
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kXorInfo, ComputeXor);
}
uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kShlInfo, ComputeShl);
}
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  return RunArith(word, sp, ctx, kShrInfo, ComputeShr);
}

// Finds the result type of a word's operation by a trial run, so the answer follows the compute
// functions without a second table of types. It gives -1 for opcodes outside the families and for
// combinations compute refuses. Dynamic operands are among those, since nothing narrows type 5
// here.
int32_t VM_RawArithResultType(uint32_t word) {
  static constexpr struct {
    uint32_t opcode;
    const ArithHandlerInfo* info;
    ArithCompute compute;
  } kFamilies[] = {
      {VMOP_ADD, &kAddInfo, ComputeAdd}, {VMOP_SUB, &kSubInfo, ComputeSub}, {VMOP_MUL, &kMulInfo, ComputeMul},
      {VMOP_DIV, &kDivInfo, ComputeDiv}, {VMOP_REM, &kRemInfo, ComputeRem}, {VMOP_MOD, &kModInfo, ComputeMod},
      {VMOP_AND, &kAndInfo, ComputeAnd}, {VMOP_OR, &kOrInfo, ComputeOr},    {VMOP_XOR, &kXorInfo, ComputeXor},
      {VMOP_SHL, &kShlInfo, ComputeShl}, {VMOP_SHR, &kShrInfo, ComputeShr},
  };
  const auto* family = std::find_if(std::begin(kFamilies), std::end(kFamilies),
                                    [word](const auto& f) { return f.opcode == VM_Opcode(word); });
  if (family == std::end(kFamilies)) return -1;
  // The handler's own parsing and operation on operands worth 1 (text "1"):
  // no divisor is zero and every text parses, so only the combination can
  // fail, and the result's type is the one every successful run gives.
  CountedString one{"1", 1, COUNTED_STRING_CONSTANT | 1};
  // All number fields hold 1 and the string field points to the text, so whichever field the type
  // selects is valid to read.
  const auto operand = [&one](uint32_t type) {
    VMOperand op;
    op.type = type;
    op.d = 1.0;
    op.f = 1.0f;
    op.i = 1;
    op.l = 1;
    op.s = &one;
    return op;
  };
  VMOperand s = operand(VM_Type2(word)), t = operand(VM_Type1(word));
  // Parsing changes the types just as RunArith would: sub with an int32 below a string becomes
  // combination 0x20 and reports a real result.
  if (family->info->parseStrings) {
    ParseArithString(nullptr, *family->info, &t, true);
    ParseArithString(nullptr, *family->info, &s, false);
  }
  VMResult result;
  if (family->compute((s.type << 4) | t.type, s, t, word, nullptr, &result) != ArithOutcome::Done) return -1;
  // An add of two strings or a mul that repeats one creates a real record even in this trial, and
  // nobody else will release it.
  if (result.type == VMTYPE_STRING && result.s) CountedString_Release(result.s);
  return int32_t(result.type);
}

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  if (VM_PopsPastFrame(ctx, sp, VM_StackSlotSize(VM_Type1(word)), "DoNeg")) return sp;
  switch (VM_Type1(word)) {
    case VMTYPE_DOUBLE: VMStack_Write(sp, -VMStack_Read<double>(sp)); return sp;
    case VMTYPE_FLOAT: VMStack_Write(sp, -VMStack_Read<float>(sp)); return sp;
    case VMTYPE_INT32:
    // Negation is a wrapping subtraction from 0, so INT32_MIN stays INT32_MIN instead of
    // overflowing. A raw truth value is negated as an integer: 1 becomes -1.
    case VMTYPE_BOOL: VMStack_Write(sp, VMWrap_Sub32(0, VMStack_Read<int32_t>(sp))); return sp;
    case VMTYPE_INT64: VMStack_Write(sp, VMWrap_Sub64(0, VMStack_Read<int64_t>(sp))); return sp;
    case VMTYPE_STRING: {
      double d = 0.0;
      if (!ParseUnaryString(ctx, "DoNeg", VMStack_Read<CountedString*>(sp), &d)) return sp;
      return ReplaceStringWithReal(sp, -d);
    }
    case VMTYPE_VALUE: {
      RValue v = VMStack_Read<RValue>(sp);
      switch (v.kind) {
        case VALUE_REAL:
        // A dynamic truth value keeps its number in the real field, so it shares the case of
        // reals. Its kind is left unchanged.
        case VALUE_BOOL: v.real = -v.real; break;
        case VALUE_INT32: v.i32 = VMWrap_Sub32(0, v.i32); break;
        case VALUE_INT64: v.i64 = VMWrap_Sub64(0, v.i64); break;
        case VALUE_STRING: {
          double d = 0.0;
          if (!ParseUnaryString(ctx, "DoNeg", v.str, &d)) return sp;
          // The local copy shares its string with the stack slot, so this frees the slot's string,
          // and the write after the switch must replace the stale slot. A failed parse returns
          // earlier, with the slot untouched.
          RValue_Free(&v);
          RValue_InitReal(&v, -d);
          break;
        }
        default: VM_Error(ctx, "DoNeg :1: %s", UnaryFaultText(v.kind)); return sp;
      }
      VMStack_Write(sp, v);
      return sp;
    }
    default: return sp;
  }
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  if (VM_PopsPastFrame(ctx, sp, VM_StackSlotSize(VM_Type1(word)), "DoNot")) return sp;
  switch (VM_Type1(word)) {
    case VMTYPE_DOUBLE: VMStack_Write(sp, ComplementReal(VMStack_Read<double>(sp))); return sp;
    case VMTYPE_FLOAT:
      // Floats go through a 32-bit integer, while doubles go through a 64-bit one: 2.5 becomes ~2
      // = -3.0.
      VMStack_Write(sp, float(~Script_TruncateToInt32(double(VMStack_Read<float>(sp)))));
      return sp;
    case VMTYPE_INT32: VMStack_Write(sp, ~VMStack_Read<int32_t>(sp)); return sp;
    case VMTYPE_INT64: VMStack_Write(sp, ~VMStack_Read<int64_t>(sp)); return sp;
    // A raw truth value is inverted logically, giving 0 or 1. A dynamic one, handled below, is
    // complemented as a real, so 1.0 gives -2.0.
    case VMTYPE_BOOL: VMStack_Write(sp, int32_t(VMStack_Read<int32_t>(sp) == 0)); return sp;
    case VMTYPE_STRING: {
      double d = 0.0;
      if (!ParseUnaryString(ctx, "DoNot", VMStack_Read<CountedString*>(sp), &d)) return sp;
      return ReplaceStringWithReal(sp, ComplementReal(d));
    }
    case VMTYPE_VALUE: {
      RValue v = VMStack_Read<RValue>(sp);
      switch (v.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: v.real = ComplementReal(v.real); break;
        case VALUE_INT32: v.i32 = ~v.i32; break;
        case VALUE_INT64: v.i64 = ~v.i64; break;
        case VALUE_STRING: {
          double d = 0.0;
          if (!ParseUnaryString(ctx, "DoNot", v.str, &d)) return sp;
          // As in DoNeg, the string shared with the slot is freed only after a successful parse,
          // and the slot is then overwritten.
          RValue_Free(&v);
          RValue_InitReal(&v, ComplementReal(d));
          break;
        }
        case VALUE_ARRAY: VM_Error(ctx, "DoNot :: illegal array use"); return sp;
        // Undefined values, pointers and references all get this one text here, while DoNeg words
        // each of them separately.
        default: VM_Error(ctx, "DoNot :: Malformed variable"); return sp;
      }
      VMStack_Write(sp, v);
      return sp;
    }
    default: return sp;
  }
}
