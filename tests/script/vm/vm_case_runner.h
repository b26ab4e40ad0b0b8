// Runs value-instruction cases over the test value stack: operands pushed
// (S below T), one assembled word, then either the result (its slot, kind
// and value, with the stack pointer checked) or the recorded faults or the
// raised script error (with the operands still in place).
// Invariant: every case ends with the stack empty and the faults cleared.
#pragma once

#include <cmath>
#include <string>

#include "tests/script/vm/vm_stack_fixture.h"
#include "tests/support/error_text.h"

namespace vmtest {

// What a case expects.
struct Want {
  // The first six kinds are read straight from a typed slot, the Val kinds from a whole RValue,
  // and Fault and Raise expect no result at all.
  enum Kind { Real, Float, Int32, Int64, Truth, Text, ValReal, ValInt32, ValInt64, ValBool, ValText, Fault, Raise };
  Kind kind;
  // The kind decides which of d, l and text is compared; the others keep their defaults and are
  // ignored.
  double d = 0.0;
  int64_t l = 0;
  const char* text = nullptr;
};
inline Want WReal(double d) { return {Want::Real, d}; }
inline Want WFloat(double d) { return {Want::Float, d}; }
inline Want WInt(int64_t l) { return {Want::Int32, 0, l}; }
inline Want WLong(int64_t l) { return {Want::Int64, 0, l}; }
// Checked exactly like Int32; the separate kind only tells the reader that a comparison result is
// meant.
inline Want WTruth(int64_t l) { return {Want::Truth, 0, l}; }
inline Want WText(const char* t) { return {Want::Text, 0, 0, t}; }
inline Want WVReal(double d) { return {Want::ValReal, d}; }
inline Want WVInt(int64_t l) { return {Want::ValInt32, 0, l}; }
inline Want WVLong(int64_t l) { return {Want::ValInt64, 0, l}; }
// Takes a double because a boolean RValue is compared through its real member.
inline Want WVBool(double d) { return {Want::ValBool, d}; }
inline Want WVText(const char* t) { return {Want::ValText, 0, 0, t}; }
inline Want WFault(const char* t) { return {Want::Fault, 0, 0, t}; }
inline Want WRaise(const char* t) { return {Want::Raise, 0, 0, t}; }

struct ValueCase {
  const char* instruction;
  std::vector<Item> operands;  // deepest first: {S, T} or {T}
  Want want;
};

class VMValueCaseTest : public VMHandlerTest {
 protected:
  // Gives the type code of the result's slot, in the numbering of the assembler's suffixes (6 is
  // .s, 5 is .v). Fault and Raise would fall to 5, but RunCase asks only for cases with a result.
  static uint32_t ResultType(const Want& w) {
    switch (w.kind) {
      case Want::Real: return 0;
      case Want::Float: return 1;
      case Want::Int32:
      case Want::Truth: return 2;
      case Want::Int64: return 3;
      case Want::Text: return 6;
      default: return 5;
    }
  }

  // NaN never equals itself, so an expected NaN needs its own test.
  static void ExpectNumber(double want, double got) {
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(got));
    else EXPECT_DOUBLE_EQ(want, got);
  }

  void RunCase(const ValueCase& c) {
    SCOPED_TRACE(c.instruction);
    for (const Item& item : c.operands) stack_.Push(item);
    const uint32_t word = AsmWord(c.instruction);
    // Taken after the operands are pushed, so an unchanged top proves that a failing handler left
    // them in place.
    uint8_t* before = stack_.Top();
    const uint32_t depth = stack_.Depth();
    // Looked up by slot alone, so the decoder's choice of a specialised handler plays no part in
    // these cases.
    const VMHandler handler = VM_GenericHandler(VM_Slot(word));
    if (c.want.kind == Want::Raise) {
      EXPECT_EQ(MessageOf([&] { stack_.Run(handler, word, &ctx_); }), c.want.text);
      EXPECT_EQ(stack_.Top(), before);
    } else if (c.want.kind == Want::Fault) {
      stack_.Run(handler, word, &ctx_);
      EXPECT_EQ(FaultText(), c.want.text);
      EXPECT_EQ(stack_.Top(), before);
    } else {
      stack_.Run(handler, word, &ctx_);
      EXPECT_EQ(FaultText(), "");
      const uint32_t type = ResultType(c.want);
      uint32_t operandBytes = 0;
      for (const Item& item : c.operands) operandBytes += CValueStack::SlotSize(item.type);
      // Compared before Replace, so that the check sees the handler's own effect on the stack.
      EXPECT_EQ(stack_.Depth(), depth - operandBytes + CValueStack::SlotSize(type));
      stack_.Replace(uint32_t(c.operands.size()), type);
      CheckResult(c.want);
    }
    // Cleanup runs for failing cases too. A fault left behind would break the empty-fault check of
    // the next successful case.
    stack_.Clear();
    Faults().clear();
  }

  void CheckResult(const Want& w) {
    switch (w.kind) {
      case Want::Real: ExpectNumber(w.d, stack_.Read<double>()); break;
      case Want::Float: EXPECT_FLOAT_EQ(float(w.d), stack_.Read<float>()); break;
      case Want::Int32:
      // The expected value is narrowed to 32 bits, so WInt(0xFFFFFFFF) matches -1.
      case Want::Truth: EXPECT_EQ(int32_t(w.l), stack_.Read<int32_t>()); break;
      case Want::Int64: EXPECT_EQ(w.l, stack_.Read<int64_t>()); break;
      case Want::Text: {
        const CountedString* s = stack_.Read<CountedString*>();
        // A failed assertion returns from CheckResult only, so RunCase still clears the stack and
        // the faults.
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->text, w.text);
        // Comparing the text stops at the first zero byte; the stored length has to be checked
        // separately.
        EXPECT_EQ(s->length, std::strlen(w.text));
        break;
      }
      default: {
        const RValue v = stack_.ReadValue();
        switch (w.kind) {
          case Want::ValReal: EXPECT_EQ(v.kind, VALUE_REAL); ExpectNumber(w.d, v.real); break;
          case Want::ValBool: EXPECT_EQ(v.kind, VALUE_BOOL); EXPECT_EQ(w.d, v.real); break;
          case Want::ValInt32: EXPECT_EQ(v.kind, VALUE_INT32); EXPECT_EQ(int32_t(w.l), v.i32); break;
          case Want::ValInt64: EXPECT_EQ(v.kind, VALUE_INT64); EXPECT_EQ(w.l, v.i64); break;
          case Want::ValText:
            // The kind must be right before the text is read, hence an assertion that stops here.
            ASSERT_EQ(v.kind, VALUE_STRING);
            EXPECT_STREQ(RValue_StringText(&v), w.text);
            break;
          default: break;
        }
      }
    }
  }
};

}  // namespace vmtest
