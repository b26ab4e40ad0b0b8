// The arithmetic, bitwise, neg and not instructions over the test value
// stack: each row is (instruction, S, T -> result or message); the
// instruction's suffixes are type 1 (T, top) then type 2 (S).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "tests/script/vm/vm_case_runner.h"

namespace vm_arith_test {

using namespace vmtest;

// Feeds tables of operands to the arithmetic and bitwise instructions and compares what each
// leaves on the stack or reports. RunCase carries out one row. Operands are listed in the order
// they are pushed, so in a binary row the first is the left one and the last is on top, while the
// suffixes name the top type first. Expected values tell raw results (WInt, WReal) from 16-byte
// values (WVInt, WVReal). WFault expects a fault text, with several messages joined by a bar, and
// WRaise a raised conversion error. The last test drives the stack by hand to count string
// references.
class VMArithTest : public VMValueCaseTest {};

// A real's kind with one extra high bit. Handlers must report it as malformed and not read the
// payload as a number.
constexpr uint32_t kMalformedKind = 0x01000000u | VALUE_REAL;

TEST_F(VMArithTest, AddTable) {
  // Operand order decides how text is treated: a string on top of a number is converted, but a
  // number on top of a string faults. Conversion cuts real text to an integer, so 1.5 plus "2.7"
  // is 1.5 + 2 = 3.5, while "0x10" is read as hexadecimal, giving 5 + 16 = 21. In the faults, :1:
  // marks the top operand and :2: the one below. Integer sums wrap at the width of the result
  // type.
  const ValueCase cases[] = {
      {"add.s.d", {R(1.5), S("2.7")}, WReal(3.5)},  // c 0x06: the text truncated to an integer
      {"add.v.v", {VR(1.5), VS("2.7")}, WVReal(3.5)},
      {"add.i.d", {R(1.5), I(2)}, WReal(3.5)},                                 // 0x02
      {"add.i.i", {I(INT32_MAX), I(1)}, WInt(INT32_MIN)},                      // 0x22 wraps
      {"add.l.i", {I(2), L(5)}, WLong(7)},                                      // 0x23
      {"add.l.l", {L(INT64_MAX), L(1)}, WLong(INT64_MIN)},                      // 0x33 wraps
      {"add.s.i", {I(5), S("7")}, WInt(12)},                                    // 0x26
      {"add.s.l", {L(5), S("0x10")}, WLong(21)},                                // 0x36
      {"add.s.s", {S("ab"), S("cd")}, WText("abcd")},                           // 0x66
      {"add.v.v", {VS("ab"), VS("")}, WVText("ab")},
      {"add.v.v", {VI(2), VI(3)}, WVInt(5)},
      {"add.v.v", {VL(2), VI(3)}, WVLong(5)},
      {"add.v.v", {VB(true), VR(1)}, WVReal(2)},                                // bool narrows to real
      {"add.d.s", {S("2.7"), R(1.5)}, WFault("DoAdd :: Execution Error")},      // string left of a number
      {"add.f.f", {Fl(1), Fl(2)}, WFault("DoAdd :: Execution Error")},
      {"add.v.v", {VR(1), VU()}, WFault("DoAdd :1: undefined value | DoAdd :: Execution Error")},
      {"add.v.v", {VP(8), VR(1)}, WFault("DoAdd :2: illegal pointer use | DoAdd :: Execution Error")},
      {"add.v.v", {V(kMalformedKind), VR(1)}, WFault("DoAdd :2: Malformed variable | DoAdd :: Execution Error")},
      {"add.s.i", {I(5), S("x")}, WRaise("unable to convert string \"x\" to int64")},
      {"add.s.d", {R(5), S("x")}, WRaise("unable to convert string \"x\" to float")},
  };
  for (const ValueCase& c : cases) RunCase(c);
}

TEST_F(VMArithTest, SubMulTable) {
  // Unlike add, sub parses real text in full: 5 minus "1.5" is 3.5. For mul, a string on top is
  // repeated by the number below, so 3 and "ab" give "ababab", and zero or negative counts give an
  // empty text; the reverse order faults. Products wrap: 0x10000 squared is 2^32, which leaves 0
  // in 32 bits, and three times INT64_MAX leaves INT64_MAX - 2 in 64.
  const ValueCase cases[] = {
      {"sub.d.d", {R(5), R(1.5)}, WReal(3.5)},
      {"sub.s.d", {R(5), S("1.5")}, WReal(3.5)},  // strings are parsed first
      {"sub.v.v", {VS("5"), VI(2)}, WVReal(3)},
      {"sub.i.i", {I(INT32_MIN), I(1)}, WInt(INT32_MAX)},
      {"sub.l.l", {L(INT64_MIN), L(1)}, WLong(INT64_MAX)},
      {"sub.b.b", {B(1), B(1)}, WFault("DoSub:: Execution Error")},
      {"sub.s.d", {R(5), S("zz")}, WRaise("unable to convert string \"zz\" to float")},
      {"mul.s.d", {R(3), S("ab")}, WText("ababab")},  // c 0x06
      {"mul.s.d", {R(0), S("ab")}, WText("")},
      {"mul.s.d", {R(-2), S("ab")}, WText("")},
      {"mul.s.i", {I(2), S("xy")}, WText("xyxy")},  // 0x26
      {"mul.v.v", {VR(3), VS("ab")}, WVText("ababab")},
      {"mul.i.i", {I(0x10000), I(0x10000)}, WInt(0)},  // wraps
      {"mul.l.i", {I(3), L(INT64_MAX)}, WLong(INT64_MAX - 2)},
      {"mul.d.s", {S("ab"), R(3)}, WFault("DoMul :: Execution Error")},
      {"mul.v.v", {VP(8), VR(1)}, WFault("illegal pointer use | DoMul :: Execution Error")},
      {"mul.v.v", {VR(1), VU()}, WFault("undefined value | DoMul :: Execution Error")},
      {"mul.v.v", {VR(1), V(kMalformedKind)}, WFault("Variable is malformed | DoMul :: Execution Error")},
  };
  for (const ValueCase& c : cases) RunCase(c);
}

TEST_F(VMArithTest, DivRemModTable) {
  // rem yields the integer quotient, not the remainder: 7.9 is cut to 7, and 7 / 2 gives 3. A
  // divisor of 0.5 is cut to 0 and therefore faults. mod yields the remainder with the sign of the
  // left operand, so -5.5 by 2 is -1.5, and it takes a divisor as small as 1e-11 for zero. The
  // lowest integer divided by -1 has no representable quotient and is undefined in C++, so
  // handlers must treat it apart: the quotient wraps to the same value and the remainder is 0.
  const ValueCase cases[] = {
      {"div.i.i", {I(7), I(2)}, WInt(3)},
      {"div.d.d", {R(7), R(2)}, WReal(3.5)},
      {"div.d.d", {R(1), R(0)}, WReal(INFINITY)},  // reals divide without a zero test
      {"div.i.i", {I(1), I(0)}, WFault("DoDiv :: Divide by zero")},
      {"div.l.i", {I(1), L(0)}, WFault("DoDiv :: Divide by zero")},
      {"div.i.i", {I(INT32_MIN), I(-1)}, WInt(INT32_MIN)},
      {"div.l.l", {L(INT64_MIN), L(-1)}, WLong(INT64_MIN)},
      {"div.l.l", {L(-7), L(2)}, WLong(-3)},
      {"rem.i.d", {R(7.9), I(2)}, WReal(3)},  // 0x02: integer division, real result
      {"rem.d.d", {R(1), R(0.5)}, WFault("DoRem :: Divide by zero")},
      {"rem.i.i", {I(-7), I(2)}, WInt(-3)},
      {"rem.l.d", {R(7), L(2)}, WLong(3)},  // 0x03
      {"rem.i.i", {I(INT32_MIN), I(-1)}, WInt(INT32_MIN)},
      {"rem.l.l", {L(INT64_MIN), L(-1)}, WLong(INT64_MIN)},
      {"rem.d.d", {R(NAN), R(2)}, WReal(0)},  // NaN truncates to 0
      {"mod.i.i", {I(-7), I(2)}, WInt(-1)},
      {"mod.i.d", {R(5.5), I(2)}, WReal(1.5)},
      {"mod.d.d", {R(-5.5), R(2)}, WReal(-1.5)},
      {"mod.d.d", {R(1), R(1e-11)}, WFault("DoMod :: Divide by zero")},
      {"mod.i.i", {I(1), I(0)}, WFault("DoMod :: Divide by zero")},
      {"mod.l.l", {L(1), L(0)}, WFault("DoMod :: Divide by zero")},
      {"mod.i.i", {I(INT32_MIN), I(-1)}, WInt(0)},
      {"mod.l.l", {L(INT64_MIN), L(-1)}, WLong(0)},
  };
  for (const ValueCase& c : cases) RunCase(c);
}

TEST_F(VMArithTest, BitwiseAndShiftTable) {
  // Two booleans combine by truth, not bits: 1 and 2 give true although 1 & 2 is 0. Reals are cut
  // first, so 12.9 and 10 give 12 & 10 = 8. A 32-bit shift by 33 moves one place, while a 64-bit
  // left operand takes the full 40. For -8 shifted right by 1, the result is -4; with bit 15 set
  // its top bit is cleared, leaving 0x7FFFFFFC, or 2147483644. As a real the same -4 is read as
  // 2^64 - 4.
  const ValueCase cases[] = {
      {"and.i.i", {I(12), I(10)}, WInt(8)},
      {"and.d.d", {R(12.9), R(10)}, WReal(8)},
      {"and.b.b", {B(1), B(2)}, WTruth(1)},
      {"and.b.b", {B(1), B(0)}, WTruth(0)},
      {"and.b.d", {R(3), B(1)}, WReal(1)},  // 0x04
      {"and.f.f", {Fl(1), Fl(1)}, WFault("DoAnd :: Execution Error")},
      {"or.b.d", {R(4), B(2)}, WReal(4)},  // a boolean beside a real counts as 1 only when it is 1
      {"or.b.d", {R(4), B(1)}, WReal(5)},
      {"or.l.i", {I(1), L(2)}, WLong(3)},
      {"or.b.b", {B(0), B(0)}, WTruth(0)},
      {"xor.i.i", {I(6), I(3)}, WInt(5)},
      {"xor.b.b", {B(1), B(1)}, WTruth(0)},
      {"xor.b.d", {R(1), B(1)}, WFault("DoXor :: Execution Error")},
      {"xor.v.v", {VS("6"), VI(3)}, WVReal(5)},
      {"shl.i.i", {I(1), I(33)}, WInt(2)},  // a 32-bit shift counts modulo 32
      {"shl.i.l", {L(1), I(40)}, WLong(int64_t(1) << 40)},
      {"shl.d.d", {R(1), R(3.9)}, WReal(8)},
      {"shl.v.v", {VR(1), VP(8)}, WFault("DoShl :: illegal pointer use | DoShl :: Execution Error")},
      {"shr.i.i", {I(-8), I(1)}, WInt(-4)},
      {"shr.i.i 0x8000", {I(-8), I(1)}, WInt(2147483644)},  // bit 15 clears the sign bit
      {"shr.i.l", {L(-8), I(1)}, WLong(-4)},
      {"shr.i.d", {R(-8), I(1)}, WReal(18446744073709551612.0)},  // a real result reads the bits unsigned
      {"shr.v.v", {VR(1), VU()}, WFault("DoShr :1: undefined value | DoShr :: Execution Error")},
  };
  for (const ValueCase& c : cases) RunCase(c);
}

TEST_F(VMArithTest, NegAndNotTable) {
  // These take one operand. The lowest integers negate to themselves, as their positive
  // counterpart does not fit. not flips all the bits of a number after cutting it to an integer,
  // so 5.7 becomes 5 and then -6, but on a raw boolean it is a truth test, so 3 gives 0. neg names
  // the reason for a bad operand, while not reports undefined and pointer values alike as
  // malformed.
  const ValueCase cases[] = {
      {"neg.d", {R(1.5)}, WReal(-1.5)},
      {"neg.f", {Fl(2.5)}, WFloat(-2.5)},
      {"neg.i", {I(INT32_MIN)}, WInt(INT32_MIN)},
      {"neg.l", {L(INT64_MIN)}, WLong(INT64_MIN)},
      {"neg.v", {VR(2)}, WVReal(-2)},
      {"neg.v", {VB(true)}, WVBool(-1)},  // the kind stays
      {"neg.v", {VI(3)}, WVInt(-3)},
      {"neg.v", {VS("2.5")}, WVReal(-2.5)},
      {"neg.s", {S("4")}, WVReal(-4)},  // a raw string becomes a 16-byte value
      {"neg.v", {VU()}, WFault("DoNeg :1: undefined value")},
      {"neg.v", {V(VALUE_REF, 0, 7)}, WFault("DoNeg :1: illegal reference use")},
      {"neg.v", {V(kMalformedKind)}, WFault("DoNeg :1: Malformed variable")},
      {"neg.v", {VS("x")}, WRaise("unable to convert string \"x\" to float")},
      {"not.d", {R(5.7)}, WReal(-6)},
      {"not.f", {Fl(2.7)}, WFloat(-3)},
      {"not.i", {I(0)}, WInt(-1)},
      {"not.l", {L(-1)}, WLong(0)},
      {"not.b", {B(0)}, WTruth(1)},
      {"not.b", {B(3)}, WTruth(0)},
      {"not.v", {VI(0)}, WVInt(-1)},
      {"not.s", {S("1")}, WVReal(-2)},
      {"not.v", {VU()}, WFault("DoNot :: Malformed variable")},
      {"not.v", {VP(8)}, WFault("DoNot :: Malformed variable")},
  };
  for (const ValueCase& c : cases) RunCase(c);
}

// While faults are suppressed, a string that does not parse stops the code
// with the handler's fault after the (suppressed) conversion error.
TEST_F(VMArithTest, UnparsableStringsStopTheCodeWhileSuppressed) {
  // The flag is global, so its old value is kept and put back after the loop; otherwise later
  // tests would run with errors suppressed.
  const bool savedErrors = ErrorsSuppressed;
  ErrorsSuppressed = true;
  // The conversion error no longer leaves the handler, so each handler has to stop by itself and
  // not compute with a value that was never parsed. add is the exception: 1.5 plus "x" is 1.5 + 0.
  const ValueCase cases[] = {
      {"sub.s.d", {R(5), S("zz")}, WFault("DoSub :: Execution Engine - Cannot operate on string type")},
      {"div.v.v", {VR(1), VS("x")}, WFault("DoDiv :1: Execution Engine - Cannot operate on string type")},
      {"rem.v.v", {VS("x"), VR(1)}, WFault("DoRem :: Execution Engine - Cannot operate on string type")},
      {"and.s.i", {I(1), S("")}, WFault("DoAnd :: Execution Engine - Cannot operate on string type")},
      {"neg.s", {S("q")}, WFault("DoNeg :: Execution Engine - Cannot operate on string type")},
      {"add.s.d", {R(1.5), S("x")}, WReal(1.5)},  // add uses 0 for the text
  };
  for (const ValueCase& c : cases) RunCase(c);
  ErrorsSuppressed = savedErrors;
}

// A consumed string loses exactly one reference; on an error it keeps it.
TEST_F(VMArithTest, ConsumedStringsAreReleasedOnce) {
  stack_.Push(S("ab"));
  CountedString* left = stack_.Read<CountedString*>();
  stack_.Push(VS("cd"));
  CountedString* right = stack_.ReadValue().str;
  // An extra reference held by the test keeps each string alive after the instruction drops its
  // own, so the counts can still be read.
  ++left->count;
  ++right->count;
  stack_.Run(DoAdd, AsmWord("add.v.s"), &ctx_);
  EXPECT_EQ(FaultText(), "");
  stack_.Replace(2, 5);
  const RValue joined = stack_.ReadValue();
  // Compared before the stack is cleared, since joined is a plain copy that holds no reference of
  // its own.
  EXPECT_STREQ(RValue_StringText(&joined), "abcd");
  stack_.Clear();
  // Only the test's reference is left. A count of 2 would mean the instruction kept its reference.
  EXPECT_EQ(left->count, 1u);
  EXPECT_EQ(right->count, 1u);
  // Gives back the references taken by hand above, which nothing else releases.
  CountedString_Release(left);
  CountedString_Release(right);

  stack_.Push(S("ab"));
  left = stack_.Read<CountedString*>();
  ++left->count;
  stack_.Push(R(1));
  // A number on top of a string faults, which takes the handler down its error path with the
  // string still on the stack.
  stack_.Run(DoAdd, AsmWord("add.d.s"), &ctx_);
  EXPECT_EQ(FaultText(), "DoAdd :: Execution Error");
  // One reference belongs to the stack and one to the test. The handler must not release on a
  // fault, because clearing the stack does so next and brings the count to 1.
  EXPECT_EQ(left->count, 2u);
  stack_.Clear();
  EXPECT_EQ(left->count, 1u);
  CountedString_Release(left);
}

}  // namespace vm_arith_test
