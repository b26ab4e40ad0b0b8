// The comparison instruction `set`. Invariant: numbers compare through their
// difference against the comparison epsilon, texts byte by byte, references
// by identity; the result is always a 32-bit truth value in a 4-byte slot,
// and both operands are released only once a result exists.
#include <cmath>

#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/ValueOps.h"

namespace {

// These codes stand in VMOperand::type beside the VMTYPE ones, for comparison only. IsNumberType
// accepts none of them, so such an operand never reaches the text parsing or the number path of
// DoSet.
constexpr uint32_t kIdentityType = 10;
constexpr uint32_t kUndefinedType = 15;
constexpr uint32_t kOtherType = 14;

// Reads an operand with the narrowing of comparisons; false for a kind that
// cannot be compared (reported by the caller).
bool ReadComparand(uint32_t type, const uint8_t* slot, VMOperand* op, bool* isArray) {
  *op = VMOperand();
  *isArray = false;
  if (type != VMTYPE_VALUE) {
    *op = VMStack_ReadOperand(type, slot);
    // The code matches no typed branch of DoSet, so even two operands of this sort give true for
    // VMCMP_NE and false for the rest.
    if (type > VMTYPE_STRING) op->type = kOtherType;  // compares unequal to everything
    // Widened here because IsNumberType and CompareAsReal have no case for float.
    if (type == VMTYPE_FLOAT) {
      op->type = VMTYPE_DOUBLE;
      op->d = double(op->f);
    }
    return true;
  }
  op->fromValue = true;
  op->value = VMStack_Read<RValue>(slot);
  op->kind = op->value.kind;
  switch (op->kind) {
    // A dynamic truth value is compared as a double. Text beside it is therefore read by
    // String_ToDouble, not by String_ToBool, which also knows the words true and false.
    case VALUE_REAL:
    case VALUE_BOOL: op->type = VMTYPE_DOUBLE; op->d = op->value.real; return true;
    case VALUE_STRING: op->type = VMTYPE_STRING; op->s = op->value.str; return true;
    case VALUE_INT32:
    case VALUE_REF: op->type = VMTYPE_INT32; op->i = op->value.i32; return true;
    case VALUE_INT64: op->type = VMTYPE_INT64; op->l = op->value.i64; return true;
    // An array is compared by its bits like an object; the flag lets DoSet refuse to order it
    // against something else.
    case VALUE_ARRAY: *isArray = true; [[fallthrough]];
    case VALUE_PTR:
    case VALUE_OBJECT: op->type = kIdentityType; op->l = int64_t(op->value.bits); return true;
    case VALUE_UNDEFINED: op->type = kUndefinedType; op->i = op->value.i32; return true;
    // Null and unset values end here, so comparing them is a fault even for equality.
    default: return false;
  }
}

bool IsNumberType(uint32_t type) {
  return type == VMTYPE_DOUBLE || type == VMTYPE_INT32 || type == VMTYPE_INT64 || type == VMTYPE_BOOL;
}

// The tests on a difference against the epsilon.
bool TestDifference(int32_t kind, double d, double eps) {
  // With an epsilon of 0.00001, a difference of 0.000005 passes EQ, LE and GE and fails LT, GT and
  // NE. LT and GE, LE and GT, EQ and NE are opposites for any d but NaN, which CompareNumbers
  // filters out first.
  switch (kind) {
    case VMCMP_LT: return d < -eps;
    case VMCMP_LE: return d <= eps;
    case VMCMP_EQ: return -eps <= d && d <= eps;
    case VMCMP_NE: return d < -eps || d > eps;
    case VMCMP_GE: return d >= -eps;
    case VMCMP_GT: return d > eps;
    default: return false;
  }
}

// The exact tests on a sign (-1, 0, 1).
bool TestSign(int32_t kind, int sign) {
  switch (kind) {
    case VMCMP_LT: return sign < 0;
    case VMCMP_LE: return sign <= 0;
    case VMCMP_EQ: return sign == 0;
    case VMCMP_NE: return sign != 0;
    case VMCMP_GE: return sign >= 0;
    case VMCMP_GT: return sign > 0;
    default: return false;
  }
}

double CompareAsReal(const VMOperand& op) {
  switch (op.type) {
    // The default case serves int32 and bool, which both keep their number in op.i.
    case VMTYPE_DOUBLE: return op.d;
    case VMTYPE_INT64: return double(op.l);
    default: return double(op.i);
  }
}
int64_t CompareAsInt64(const VMOperand& op) { return op.type == VMTYPE_INT64 ? op.l : int64_t(op.i); }

bool CompareNumbers(int32_t kind, const VMOperand& s, const VMOperand& t) {
  const double eps = ComparisonEpsilon;
  // One real operand takes the other to double as well, so an int64 beyond 2^53 may lose its low
  // bits there; two integers stay in 64-bit arithmetic below.
  if (s.type == VMTYPE_DOUBLE || t.type == VMTYPE_DOUBLE) {
    const double a = CompareAsReal(s), b = CompareAsReal(t);
    double d = a - b;
    // Two infinities of the same sign subtract to NaN and count as equal. Two NaNs get a
    // difference just above the epsilon, so they pass NE, GT and GE but not EQ. A NaN beside an
    // ordinary number answers false to every kind, NE included.
    if (std::isnan(d)) {
      if (std::isinf(a) && std::isinf(b)) d = 0.0;
      else if (std::isnan(a) && std::isnan(b)) d = 2.0 * eps;
      else return false;
    }
    return TestDifference(kind, d, eps);
  }
  // Widening first keeps int32 differences exact: 2147483647 minus -1 is 2147483648, which 32 bits
  // could not hold.
  const int64_t diff = VMWrap_Sub64(CompareAsInt64(s), CompareAsInt64(t));
  return TestDifference(kind, double(diff), eps);
}

int CompareTexts(const CountedString* a, const CountedString* b) {
  const uint32_t la = VMStack_TextLength(a), lb = VMStack_TextLength(b);
  // Only the common length is compared, so neither text is read past its end. "ab" against "abc"
  // ties on two bytes and then sorts first for being shorter.
  const int c = std::memcmp(VMStack_Text(a), VMStack_Text(b), la < lb ? la : lb);
  if (c != 0) return c < 0 ? -1 : 1;
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

bool CompareStrings(int32_t kind, const CountedString* a, const CountedString* b) {
  if (kind == VMCMP_EQ || kind == VMCMP_NE) {
    bool equal = VMStack_Text(a) == VMStack_Text(b);
    // The same text pointer settles equality without reading; otherwise the lengths must match
    // before memcmp runs, which keeps it inside both texts.
    if (!equal) {
      const uint32_t la = VMStack_TextLength(a);
      equal = la == VMStack_TextLength(b) && std::memcmp(VMStack_Text(a), VMStack_Text(b), la) == 0;
    }
    return kind == VMCMP_EQ ? equal : !equal;
  }
  return TestSign(kind, CompareTexts(a, b));
}

// A string operand parsed to the type of the number beside it; false when
// the text does not read (errors raised for ordering comparisons only).
bool ParseComparand(VMOperand* op, uint32_t otherType, bool report) {
  // Rewrites the operand's type along with its number, so DoSet must build its type pair after
  // this call. The stack slot still holds the string, and DoSet releases it from there by the
  // instruction's type.
  bool failed = false;
  const char* text = VMStack_Text(op->s);
  if (otherType == VMTYPE_DOUBLE) {
    op->d = String_ToDouble(text, report, &failed);
    op->type = VMTYPE_DOUBLE;
  } else if (otherType == VMTYPE_BOOL) {
    op->i = String_ToBool(text, report, &failed) ? 1 : 0;
    op->type = VMTYPE_BOOL;
  } else {
    op->l = String_ToInt64(text, report, &failed);
    op->type = VMTYPE_INT64;
  }
  return !failed;
}

int SignOf(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// The top item is the right operand t; s was pushed before it and lies at sp + slotT. Pushing 3,
// then 5, and testing VMCMP_LT takes 3 - 5 = -2 and gives true.
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  const uint32_t typeT = VM_Type1(word);
  const uint32_t typeS = VM_Type2(word);
  const uint32_t slotT = VM_StackSlotSize(typeT);
  const uint32_t slotS = VM_StackSlotSize(typeS);
  // Both slots are checked before either is read. This and each later fault return the unchanged
  // sp with nothing released, as VM_Error requires.
  if (VM_PopsPastFrame(ctx, sp, slotT + slotS, "DoSet")) return sp;
  const int32_t kind = VM_CompareKind(word);
  VMOperand t, s;
  bool arrayT = false, arrayS = false;
  if (!ReadComparand(typeT, sp, &t, &arrayT)) {
    VM_Error(ctx, "DoSet :1: Malformed variable");
    return sp;
  }
  if (!ReadComparand(typeS, sp + slotT, &s, &arrayS)) {
    VM_Error(ctx, "DoSet :2: Malformed variable");
    return sp;
  }
  const bool equality = kind == VMCMP_EQ || kind == VMCMP_NE;
  // An array beside a number may be tested for equality (always unequal) but ordering them is a
  // fault. Undefined is exempt: ordering it against an array falls through to the last branch and
  // gives false.
  const bool arrayBesideOther = (arrayT && !arrayS && s.type != kUndefinedType) ||
                                (arrayS && !arrayT && t.type != kUndefinedType);
  if (arrayBesideOther && !equality) {
    VM_Error(ctx, "illegal array use");
    return sp;
  }
  bool truth = false;
  bool parsed = true;
  if (s.type == VMTYPE_STRING && IsNumberType(t.type)) parsed = ParseComparand(&s, t.type, !equality);
  else if (t.type == VMTYPE_STRING && IsNumberType(s.type)) parsed = ParseComparand(&t, s.type, !equality);
  // Taken after parsing: text "5" beside an int32 has become an int64 by now and takes the number
  // path.
  const uint32_t c = (s.type << 4) | t.type;
  if (!parsed) {
    truth = kind == VMCMP_NE;
  } else if (IsNumberType(s.type) && IsNumberType(t.type)) {
    truth = CompareNumbers(kind, s, t);
  } else if (c == 0x66) {
    truth = CompareStrings(kind, s.s, t.s);
  } else if (s.type == kIdentityType && t.type == kIdentityType) {
    truth = TestSign(kind, SignOf(VMWrap_Sub64(s.l, t.l)));
  } else if (s.type == kUndefinedType && t.type == kUndefinedType) {
    // Widened before subtracting so that the difference of two int32 payloads cannot overflow.
    truth = TestSign(kind, SignOf(int64_t(s.i) - int64_t(t.i)));
  } else {
    truth = kind == VMCMP_NE;
  }
  // Released only now because the operands borrowed their texts from these items, and the
  // comparisons above read them.
  VMStack_ReleaseItem(typeT, sp);
  VMStack_ReleaseItem(typeS, sp + slotT);
  VMResult result;
  result.type = VMTYPE_BOOL;
  result.i = truth ? 1 : 0;
  return VMStack_PushResult(result, sp, slotT + slotS, false);
}
