// The comparison and conversion instructions over the test value stack, and
// the text parsers they use.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/value/CountedArray.h"
#include "tests/script/vm/vm_case_runner.h"

namespace vm_compare_convert_test {

using namespace vmtest;

// Runs single set and conv instructions over a test value stack and checks what they leave behind:
// a typed result, a raised script error or a fault. The two tables list operands, instruction and
// expected outcome, and RunCase does the work for a row. Array operands and moved strings are
// built by hand instead, because their reference counts matter. The last test calls the string
// parsers directly, which explains the conversion results and error texts seen in the tables.
class VMCompareConvertTest : public VMValueCaseTest {};

// The kind word of a real with bit 24 set as well. It must be refused as malformed by both set and
// conv, so neither may look at the low bits alone and take it for an ordinary real.
constexpr uint32_t kMalformed = 0x01000000u | VALUE_REAL;

TEST_F(VMCompareConvertTest, SetTable) {
  // Operands are listed in push order, left operand first, while the instruction's suffix names
  // the top one first: "set.i.d >=" with 2.5 and 2 compares real 2.5 against int 2. The fault
  // texts count from the top too, so a bad left operand is reported as ":2:" and a bad right one
  // as ":1:". The real rows bracket the default epsilon: values 0.000001 apart are equal, so "<"
  // is false and "<=" true, while values 0.00002 apart are not equal.
  const ValueCase cases[] = {
      {"set.d.d ==", {R(0.1 + 0.2), R(0.3)}, WTruth(1)},  // inside the epsilon
      {"set.d.d ==", {R(1), R(1.00002)}, WTruth(0)},
      {"set.d.d <", {R(1), R(1.000001)}, WTruth(0)},
      {"set.d.d <=", {R(1.000001), R(1)}, WTruth(1)},
      {"set.d.d ==", {R(NAN), R(NAN)}, WTruth(0)},  // two NaNs differ by twice the epsilon
      {"set.d.d !=", {R(NAN), R(NAN)}, WTruth(1)},
      {"set.d.d >", {R(NAN), R(NAN)}, WTruth(1)},
      {"set.d.d !=", {R(NAN), R(1)}, WTruth(0)},  // one NaN: every comparison is false
      {"set.d.d ==", {R(INFINITY), R(INFINITY)}, WTruth(1)},
      {"set.i.d >=", {R(2.5), I(2)}, WTruth(1)},
      {"set.i.i <", {I(INT32_MIN), I(INT32_MAX)}, WTruth(1)},  // widened, no wrap
      {"set.b.i ==", {I(1), B(1)}, WTruth(1)},
      {"set.l.i >", {I(3), L(2)}, WTruth(1)},
      {"set.s.s ==", {S("abc"), S("abc")}, WTruth(1)},
      {"set.s.s ==", {S("ab"), S("abc")}, WTruth(0)},
      {"set.s.s <", {S("ab"), S("abc")}, WTruth(1)},
      {"set.s.s <", {S("b"), S("\xC3\xA9")}, WTruth(1)},  // bytes compare unsigned
      {"set.v.v !=", {VS("a"), VS("a")}, WTruth(0)},
      {"set.s.d ==", {R(2), S("2")}, WTruth(1)},
      {"set.s.i ==", {I(5), S("5")}, WTruth(1)},
      {"set.s.b ==", {B(1), S("TRUE")}, WTruth(1)},
      {"set.s.d ==", {R(2), S("x")}, WTruth(0)},  // a failed parse: "==" false ...
      {"set.s.d !=", {R(2), S("x")}, WTruth(1)},  // ... and "!=" true, silently
      {"set.s.d <", {R(2), S("x")}, WRaise("unable to convert string \"x\" to float")},
      {"set.v.v ==", {VU(), VU()}, WTruth(1)},
      {"set.v.v ==", {VR(0), VU()}, WTruth(0)},
      {"set.v.v !=", {VR(0), VU()}, WTruth(1)},
      {"set.v.v <", {VR(0), VU()}, WTruth(0)},
      {"set.v.v ==", {VP(8), VP(8)}, WTruth(1)},
      {"set.v.v <", {VP(8), VP(16)}, WTruth(1)},
      {"set.v.i ==", {I(7), V(VALUE_REF, 0, RValue_MakeRef(REFTYPE_INSTANCE, 7))}, WTruth(1)},
      {"set.v.v ==", {V(kMalformed), VR(1)}, WFault("DoSet :2: Malformed variable")},
      {"set.v.v ==", {VR(1), V(VALUE_UNSET)}, WFault("DoSet :1: Malformed variable")},
  };
  // A string that fails to parse settles "==" and "!=" quietly but raises for "<", since an
  // ordering has no sensible answer. Undefined equals undefined but not real 0, and "<" between
  // real 0 and undefined is simply false.
  for (const ValueCase& c : cases) RunCase(c);
}

TEST_F(VMCompareConvertTest, SetUsesTheCurrentEpsilon) {
  // Widens the tolerance so that 1 and 1.4, which are 0.4 apart, count as equal. The ">" case
  // shows that ordering obeys the same tolerance: 1.4 is larger, yet the answer is false.
  ComparisonEpsilon = 0.5;
  RunCase({"set.d.d ==", {R(1), R(1.4)}, WTruth(1)});
  RunCase({"set.d.d >", {R(1.4), R(1)}, WTruth(0)});
}

// Arrays compare by identity, and only for equality beside anything but an
// array or undefined.
TEST_F(VMCompareConvertTest, SetOnArrays) {
  CountedArray* a = Array_Create();
  CountedArray* b = Array_Create();
  // The four are the two operands of the first case, one in the second and one in the final fault
  // case, with the reference from creation making up the fourth.
  a->count += 3;  // four values hold it below
  // The pointer travels as a plain 64-bit payload, so building an item adds no reference; the
  // counts have to be raised by hand to match the items pushed.
  auto arrayItem = [](CountedArray* array) { return V(VALUE_ARRAY, 0, int64_t(reinterpret_cast<intptr_t>(array))); };
  RunCase({"set.v.v ==", {arrayItem(a), arrayItem(a)}, WTruth(1)});
  // Both arrays are newly created and have the same contents, so a comparison by contents would
  // call them equal. The false result proves that the pointers decide.
  RunCase({"set.v.v ==", {arrayItem(a), arrayItem(b)}, WTruth(0)});
  b->count += 2;
  RunCase({"set.v.v ==", {arrayItem(b), VR(1)}, WTruth(0)});
  RunCase({"set.v.v !=", {VR(1), arrayItem(b)}, WTruth(1)});
  // Equality with a real has an answer, false, but an ordering does not, so "<" faults where "=="
  // just above does not.
  RunCase({"set.v.v <", {arrayItem(a), VR(1)}, WFault("illegal array use")});
}

TEST_F(VMCompareConvertTest, ConvTable) {
  // The suffix reads source, then target. Reals truncate toward zero and clamp when out of range,
  // whereas int64 to int32 keeps the low 32 bits: 0x100000005 gives 5. Strings go to int32 through
  // int64, so "0x100000007" gives 7 and a failure names int64. Truth means greater than 0.5, hence
  // 0.5 and -3 are both false. An int32 becomes a real when stored in a value, but an int64 stays
  // an int64.
  const ValueCase cases[] = {
      // real
      {"conv.d.d", {R(2.5)}, WReal(2.5)},
      {"conv.d.f", {R(2.5)}, WFloat(2.5)},
      {"conv.d.i", {R(-2.7)}, WInt(-2)},
      {"conv.d.i", {R(1e20)}, WInt(INT32_MAX)},  // clamped
      {"conv.d.i", {R(NAN)}, WInt(0)},
      {"conv.d.l", {R(-1e300)}, WLong(INT64_MIN)},
      {"conv.d.b", {R(0.5)}, WTruth(0)},
      {"conv.d.b", {R(0.51)}, WTruth(1)},
      {"conv.d.v", {R(2.5)}, WVReal(2.5)},
      {"conv.d.s", {R(2.5)}, WText("2.5")},
      // float
      {"conv.f.d", {Fl(2.7)}, WReal(2.0)},  // truncated to an integer first
      {"conv.f.f", {Fl(2.7)}, WFloat(2.7)},
      {"conv.f.i", {Fl(-2.7)}, WInt(-2)},
      {"conv.f.l", {Fl(3.5)}, WLong(3)},
      {"conv.f.b", {Fl(0.6)}, WTruth(1)},
      {"conv.f.v", {Fl(2.7)}, WVReal(double(2.7f))},  // widened exactly
      {"conv.f.s", {Fl(0.25)}, WText("0.25")},
      // int32
      {"conv.i.d", {I(-3)}, WReal(-3)},
      {"conv.i.f", {I(16777217)}, WFloat(16777216.0)},
      {"conv.i.i", {I(-3)}, WInt(-3)},
      {"conv.i.l", {I(-3)}, WLong(-3)},
      {"conv.i.b", {I(-3)}, WTruth(0)},
      {"conv.i.b", {I(2)}, WTruth(1)},
      {"conv.i.v", {I(-3)}, WVReal(-3)},
      {"conv.i.s", {I(-3)}, WText("-3")},
      // int64
      {"conv.l.d", {L((int64_t(1) << 53) + 1)}, WReal(9007199254740992.0)},
      {"conv.l.f", {L(3)}, WFloat(3)},
      {"conv.l.i", {L(0x100000005)}, WInt(5)},
      {"conv.l.l", {L(-9)}, WLong(-9)},
      {"conv.l.b", {L(-9)}, WTruth(0)},
      {"conv.l.v", {L(0x100000005)}, WVLong(0x100000005)},
      {"conv.l.s", {L(-9000000000)}, WText("-9000000000")},
      // boolean
      {"conv.b.d", {B(1)}, WReal(1)},
      {"conv.b.f", {B(0)}, WFloat(0)},
      {"conv.b.i", {B(5)}, WInt(1)},
      {"conv.b.l", {B(1)}, WLong(1)},
      {"conv.b.b", {B(2)}, WTruth(1)},
      {"conv.b.v", {B(1)}, WVBool(1.0)},
      {"conv.b.s", {B(0)}, WText("false")},
      // string
      {"conv.s.d", {S("2.5")}, WReal(2.5)},
      {"conv.s.d", {S("x")}, WRaise("unable to convert string \"x\" to float")},
      {"conv.s.f", {S("0.1")}, WFloat(0.1)},
      {"conv.s.i", {S("0x100000007")}, WInt(7)},
      {"conv.s.i", {S("x")}, WRaise("unable to convert string \"x\" to int64")},
      {"conv.s.l", {S("-12")}, WLong(-12)},
      {"conv.s.b", {S("TRUE")}, WTruth(1)},
      {"conv.s.b", {S("0.4")}, WTruth(0)},
      {"conv.s.b", {S("maybe")}, WRaise("unable to convert string \"maybe\" to bool")},
      {"conv.s.v", {S("hi")}, WVText("hi")},
      {"conv.s.s", {S("hi")}, WText("hi")},
      // dynamic sources are narrowed first
      {"conv.v.d", {VB(true)}, WReal(1)},
      {"conv.v.i", {VL(0x100000002)}, WInt(2)},
      {"conv.v.i", {V(VALUE_REF, 0, RValue_MakeRef(REFTYPE_INSTANCE, 9))}, WInt(9)},
      {"conv.v.s", {VR(2.5)}, WText("2.5")},
      {"conv.v.s", {VS("hi")}, WText("hi")},
      {"conv.v.b", {VU()}, WTruth(0)},
      {"conv.v.b", {V(VALUE_NULL)}, WTruth(0)},
      {"conv.v.d", {VU()}, WFault("DoConv :1: illegal undefined/null use")},
      {"conv.v.d", {V(VALUE_UNSET)}, WFault("DoConv :1: Could not find variable")},
      {"conv.v.d", {V(kMalformed)}, WFault("DoConv :1: Malformed variable")},
      {"conv.v.d", {VS("x")}, WRaise("unable to convert string \"x\" to float")},
      {"conv.v.v", {VR(1)}, WFault("DoConv :: Execution Error")},
      {"conv.e.d", {}, WFault("DoConv :: Execution Error")},
  };
  // Two rows show rounding rather than truncation: 16777217 does not fit a float's 24-bit
  // significand and 2^53 + 1 does not fit a double's 53 bits, so both land on the even neighbour
  // below. Undefined and null convert to false, but undefined to real is a fault.
  for (const ValueCase& c : cases) RunCase(c);
}

TEST_F(VMCompareConvertTest, ConvOfAnArrayFaults) {
  CountedArray* a = Array_Create();
  // The kind word is well formed here, so the fault names array use and not a malformed variable.
  RunCase({"conv.v.d", {V(VALUE_ARRAY, 0, int64_t(reinterpret_cast<intptr_t>(a)))},
           WFault("DoConv :1: illegal array use")});
}

// The pre-decoded int32-to-value form, and a string kept by conversion
// handing its reference on instead of copying.
TEST_F(VMCompareConvertTest, ConvIntToVarAndMovedStrings) {
  stack_.Push(I(-3));
  // The specialised handler is called directly, yet it has to agree with the general conv.i.v row
  // of ConvTable, where -3 also becomes a real.
  stack_.Run(DoConvIntToVar, AsmWord("conv.i.v"), &ctx_);
  stack_.Replace(1, 5);
  EXPECT_EQ(stack_.Depth(), 16u);
  const RValue v = stack_.ReadValue();
  EXPECT_EQ(v.kind, VALUE_REAL);
  EXPECT_EQ(v.real, -3.0);
  // Empties the stack so that the string half does not start on top of the converted value.
  stack_.Clear();

  stack_.Push(S("kept"));
  // The record's address is taken before the conversion, as it is what the result is compared with
  // afterwards.
  CountedString* record = stack_.Read<CountedString*>();
  stack_.Run(DoConv, AsmWord("conv.s.v"), &ctx_);
  stack_.Replace(1, 5);
  // The same address rules out a copy, and the count of 1 rules out a second reference left behind
  // by the stack slot.
  EXPECT_EQ(stack_.ReadValue().str, record);
  EXPECT_EQ(record->count, 1u);
}

TEST(VMStringParsers, ParseTable) {
  // Holds one text with the result and success flag for the three parsers. A failed parse is
  // expected to return 0 or false as well as to report the failure.
  struct Case {
    const char* text;
    double real;
    bool realOk;
    int64_t wide;
    bool wideOk;
    bool truth;
    bool truthOk;
  };
  const Case cases[] = {
      {"12", 12, true, 12, true, true, true},
      {"0.5", 0.5, true, 0, false, false, true},
      {"0.51", 0.51, true, 0, false, true, true},
      {"True", 0, false, 0, false, true, true},
      {"FALSE", 0, false, 0, false, false, true},
      {"yes", 0, false, 0, false, false, false},
      {"", 0, false, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The flag is reset by hand before each parser, so a failure left by one cannot pass for a
    // failure of the next. "True" needs this: the two number parsers fail on it and the bool
    // parser succeeds.
    bool failed = false;
    EXPECT_EQ(String_ToDouble(c.text, false, &failed), c.real);
    EXPECT_EQ(failed, !c.realOk);
    failed = false;
    EXPECT_EQ(String_ToInt64(c.text, false, &failed), c.wide);
    EXPECT_EQ(failed, !c.wideOk);
    failed = false;
    EXPECT_EQ(String_ToBool(c.text, false, &failed), c.truth);
    EXPECT_EQ(failed, !c.truthOk);
  }
  // With the second argument true the parser raises instead of reporting through the flag, which
  // is why a null flag pointer is passed here.
  EXPECT_EQ(MessageOf([] { String_ToBool("yes", true, nullptr); }), "unable to convert string \"yes\" to bool");
}

}  // namespace vm_compare_convert_test
