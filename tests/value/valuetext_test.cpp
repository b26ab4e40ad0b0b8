// Value text: the engine's text form of every kind (numbers, nested and
// recursive arrays, structs), the script-language ToString and ToNumber,
// and the text-to-number parsers with their prefixes, separators, spaces
// and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/platform/Console.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/ValueText.h"
#include "engine/value/VariableNames.h"

namespace valuetext_test {

namespace {

// Copies the text out before freeing the buffer, so the result doesn't depend on engine memory.
// The buffer starts with no storage and the append makes it; a data pointer that is still null
// counts as empty text.
std::string TextOf(const RValue* v) {
  TextBuffer text{nullptr, 0, 0};
  TextBuffer_AppendValue(&text, v);
  std::string s = text.data ? text.data : "";
  TextBuffer_Free(&text);
  return s;
}

// Returned by value. A real holds no reference, so tests can let it go out of scope without
// RValue_Free.
RValue Real(double d) {
  RValue v;
  v.flags = 0;
  return *RValue_InitReal(&v, d);
}

// An array value of reals and nested values, built through element writes.
struct CArray {
  RValue v;
  // The holder owns one reference to the new array, which the destructor gives back.
  CArray() {
    v.flags = 0;
    v.arr = Array_Create();
    v.kind = VALUE_ARRAY;
  }
  ~CArray() { RValue_Free(&v); }
  // The element keeps its own hold on what is stored, so the caller still frees x if x owns
  // something.
  void Set(int32_t i, const RValue* x) { RValue_ArraySetElement(&v, x, nullptr, i); }
  void SetReal(int32_t i, double d) {
    RValue x = Real(d);
    Set(i, &x);
  }
};

// Owns a string value for one scope, so the text is released even when an ASSERT leaves the test
// early.
struct CString {
  RValue v;
  explicit CString(const char* text) {
    v.flags = 0;
    RValue_InitString(&v, text);
  }
  ~CString() { RValue_Free(&v); }
};

// For tests that build arrays and structs, which need the variable tables and the global
// container. The scalar tests use plain TEST and run without them.
class ValueTextWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_Shutdown();
    // A production that returned without undoing its nesting count would leave less depth for the
    // next one, so each test must end at zero.
    EXPECT_EQ(ValueText_ContainerDepth(), 0);
  }
};

// Whole numbers that fit in 64 signed bits print without decimals, and other finite values get
// two. So 1e20 is whole yet ends in ".00", and 1e-7 prints "0.00" rather than "0". The limit is
// lopsided: -2^63 fits, 2^63 does not, and 9223372036854774784 is the nearest double below it.
TEST(ValueText, RealsInTheEngineForm) {
  const struct {
    double d;
    const char* text;
  } cases[] = {
      {1.5, "1.50"},
      {2.0, "2"},
      {-7.0, "-7"},
      {0.125, "0.12"},  // two decimals, exact ties to even as printf does
      {0.375, "0.38"},
      {2.675, "2.67"},  // 2.67499999... in binary
      {-0.0, "0"},
      {1e20, "100000000000000000000.00"},  // beyond the 64-bit range
      {9.2233720368547748e18, "9223372036854774784"},
      {9223372036854775808.0, "9223372036854775808.00"},  // 2^63 does not fit
      {-9223372036854775808.0, "-9223372036854775808"},
      {1e-7, "0.00"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {HUGE_VAL, "inf"},
      {-HUGE_VAL, "-inf"},
  };
  for (const auto& c : cases) {
    RValue v = Real(c.d);
    EXPECT_EQ(TextOf(&v), c.text) << c.d;
  }
  // The largest double has 309 digits before the point, plus the three characters of ".00". No
  // fixed-size number buffer may cut it short.
  RValue huge = Real(1.7976931348623157e308);
  const std::string text = TextOf(&huge);
  EXPECT_EQ(text.size(), 309u + 3u);
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

TEST(ValueText, OtherScalarKinds) {
  RValue v;
  v.flags = 0;
  RValue_InitInt32(&v, -42);
  EXPECT_EQ(TextOf(&v), "-42");
  RValue_InitInt64(&v, INT64_MIN);
  EXPECT_EQ(TextOf(&v), "-9223372036854775808");
  // Bools print as numbers here, not as the words that JS_ToString gives.
  RValue_InitBool(&v, 1);
  EXPECT_EQ(TextOf(&v), "1");
  // A bool keeps its truth in the real field, so writing 0.0 there changes the value while the
  // kind stays bool.
  v.real = 0.0;
  EXPECT_EQ(TextOf(&v), "0");
  RValue_InitUndefined(&v);
  EXPECT_EQ(TextOf(&v), "undefined");
  RValue_InitPointer(&v, nullptr);
  EXPECT_EQ(TextOf(&v), "null");
  RValue_InitPointer(&v, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(TextOf(&v), "0x1234");
  // The first number picks the type name in the text and the second is printed after it as the
  // index.
  RValue_InitRef(&v, 0x2000002, 7);
  EXPECT_EQ(TextOf(&v), "ref ds_map 7");
  RValue_InitObject(&v, nullptr);
  EXPECT_EQ(TextOf(&v), "null");
  // An unset value has no text and raises. The throw must leave the nesting depth at zero, as a
  // normal return does.
  RValue_InitUnset(&v);
  EXPECT_THROW(TextOf(&v), ZqrQXLException);
  EXPECT_EQ(ValueText_ContainerDepth(), 0);
}

TEST_F(ValueTextWorld, StringsAreQuotedOnlyInsideContainers) {
  CString s("hi");
  EXPECT_EQ(TextOf(&s.v), "hi");
  CArray a;
  a.SetReal(0, 1);
  a.Set(1, &s.v);
  EXPECT_EQ(TextOf(&a.v), "[ 1,\"hi\" ]");
  // A string value with a null record prints as empty text instead of being dereferenced. It owns
  // nothing, so nothing is freed.
  RValue noRecord;
  noRecord.flags = 0;
  noRecord.kind = VALUE_STRING;
  noRecord.str = nullptr;
  EXPECT_EQ(TextOf(&noRecord), "");
}

TEST_F(ValueTextWorld, NestedEmptyAndRecursiveArrays) {
  CArray inner;
  inner.SetReal(0, 3);
  CArray outer;
  outer.SetReal(0, 1);
  outer.SetReal(1, 2.5);
  outer.Set(2, &inner.v);
  EXPECT_EQ(TextOf(&outer.v), "[ 1,2.50,[ 3 ] ]");

  // The opening "[ " and the closing " ]" are both written even with no elements between them,
  // hence two spaces.
  CArray empty;
  EXPECT_EQ(TextOf(&empty.v), "[  ]");

  CArray self;
  self.SetReal(0, 7);
  self.Set(1, &self.v);  // the array now holds itself
  EXPECT_EQ(TextOf(&self.v), "[ 7,\"Warning: recursive array found\" ]");
  // The array is on the guard only while it is being printed. If it stayed there, the next print
  // of the same array would give the warning at once.
  EXPECT_FALSE(CycleGuard_Contains(self.v.arr));
  EXPECT_EQ(ValueText_ContainerDepth(), 0);
}

// An array value holding the given value once per copy.
RValue ArrayOf(const RValue* item, int32_t copies) {
  // The caller owns the result and must free it. Each element has its own hold on the item, so the
  // item may be freed straight afterwards. Zero copies would give an empty array.
  RValue v;
  v.flags = 0;
  v.arr = Array_Create();
  v.kind = VALUE_ARRAY;
  for (int32_t i = 0; i < copies; ++i) RValue_ArraySetElement(&v, item, nullptr, i);
  return v;
}

// Moves on by one character after a hit, so overlapping matches count too. "[ [ " holds "[ "
// twice, at 0 and at 2.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Both chains are far deeper than the bound of 512 containers. Printing must stop there with one
// warning instead of recursing to the end and using up the stack.
TEST_F(ValueTextWorld, DeepChainsOfArraysAndStructsAreCutAtTheNestingBound) {
  RValue array = Real(0);
  for (int i = 0; i < 20000; ++i) {
    // The new outer array holds the previous one, so the local reference can be dropped. After the
    // loop, one free of the outermost array releases the whole chain.
    RValue outer = ArrayOf(&array, 1);
    RValue_Free(&array);
    array = outer;
  }
  ZqrObjectBase* last = nullptr;
  for (int i = 0; i < 10000; ++i) {
    ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(s);
    // Each struct is made reachable before the next one is allocated. The links run from newest to
    // oldest, so last ends as the head of the chain.
    GlobalContainer_Add(s);
    if (last != nullptr) s->SetNamedObject("next", last, RVALUE_FLAG_ALL_PROPERTIES);
    last = s;
  }
  RValue chain;
  chain.flags = 0;
  // The chain value only points at a struct that the global container keeps alive, so unlike the
  // array it is not freed at the end.
  RValue_InitObject(&chain, last);

  const struct {
    const RValue* value;
    const char* opening;
  } cases[] = {{&array, "[ "}, {&chain, "{ "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opening);
    const std::string text = TextOf(c.value);
    // 512 containers are opened and the warning stands where the 513th would have been, so it
    // appears once.
    EXPECT_EQ(Occurrences(text, "\"Warning: nested too deep\""), 1u);
    EXPECT_EQ(Occurrences(text, c.opening), 512u);
    EXPECT_EQ(ValueText_ContainerDepth(), 0);
    // The next production starts with the whole budget again.
    EXPECT_EQ(TextOf(c.value), text);
  }
  RValue_Free(&array);
}

// Only 25 levels deep, so the nesting bound never applies; it is the number of paths that grows.
// Level k would print 10 * 2^k - 5 characters, which is 10235 at level 10 and 167772155 at level
// 24. A separate limit on the total work has to stop it.
TEST_F(ValueTextWorld, SharedSubArraysAreCutAtTheWorkBound) {
  // Level k holds level k-1 twice: k + 1 arrays, 2^k paths through them.
  RValue level = Real(1);
  std::string expected = "1";
  for (int k = 0; k <= 24; ++k) {
    RValue next = ArrayOf(&level, k == 0 ? 1 : 2);
    RValue_Free(&level);
    level = next;
    // Doubles the expected text in step with the arrays: "[ 1 ]", then "[ [ 1 ],[ 1 ] ]", and so
    // on.
    expected = k == 0 ? "[ 1 ]" : "[ " + expected + "," + expected + " ]";
    if (k == 10) {
      // Small enough to print whole.
      EXPECT_EQ(TextOf(&level), expected);
      // The only full comparison is done. Without clearing, this string would itself grow to the
      // 167 million characters that the engine must avoid.
      expected.clear();
    }
  }
  const std::string text = TextOf(&level);
  EXPECT_EQ(Occurrences(text, "\"Warning: text too long, cut here\""), 1u);
  // The bound is 67108864 bytes, well under half of the uncut text.
  EXPECT_LT(text.size(), size_t{64} << 20);
  // rfind from position 0 is a starts-with test: the text begins as usual and is cut only later.
  EXPECT_EQ(text.rfind("[ [ [ ", 0), 0u);
  EXPECT_EQ(ValueText_ContainerDepth(), 0);
  RValue_Free(&level);

  // The cut ends with its production: a struct's default text called
  // directly afterwards still prints its members.
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(s);
  GlobalContainer_Add(s);
  s->SetNamedReal("x", 3, RVALUE_FLAG_ALL_PROPERTIES);
  RValue direct;
  direct.flags = 0;
  RValue_InitUndefined(&direct);
  // Called without TextOf and its TextBuffer, so no outer production is there to reset a leftover
  // cut. The result is an owned string, freed below.
  Struct_DefaultToString(&direct, s);
  EXPECT_STREQ(RValue_StringText(&direct), "{ x : 3 }");
  RValue_Free(&direct);
}

// The buffer may move when it grows, so write must be moved along with base and capacity. Fifty
// rounds of eight characters, 400 in all, starting from null pointers, make it allocate and append
// many times.
TEST(ValueText, AppendStringKeepsItsThreeCursorsInStep) {
  char* base = nullptr;
  char* write = nullptr;
  uint32_t capacity = 0;
  CString a("abc");
  RValue n = Real(12.25);
  for (int i = 0; i < 50; ++i) {
    RValue_AppendString(&write, &base, &capacity, &a.v);
    RValue_AppendString(&write, &base, &capacity, &n);
  }
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(static_cast<size_t>(write - base), 50u * std::strlen("abc12.25"));
  // Compares only the first two rounds, 16 characters, so it does not rely on a terminator.
  EXPECT_EQ(std::strncmp(base, "abc12.25abc12.25", 16), 0);
  // Strictly greater: at least one byte is left after the text.
  EXPECT_GT(capacity, static_cast<uint32_t>(write - base));
  // The loose pointers are put back into a TextBuffer only so that TextBuffer_Free can release
  // them. It also resets the fields.
  TextBuffer text{base, capacity, static_cast<uint32_t>(write - base)};
  TextBuffer_Free(&text);
  EXPECT_EQ(text.capacity, 0u);
  EXPECT_EQ(text.data, nullptr);
}

// Inserts cells 39, 37 and so on down to 1, so each new pointer sorts before those already there.
// The even cells in between were never added and must not be found, which catches a search that
// accepts a neighbour.
TEST(ValueText, CycleGuardKeepsASortedSet) {
  int cells[40];
  for (int i = 39; i >= 0; i -= 2) CycleGuard_Insert(&cells[i]);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(CycleGuard_Contains(&cells[i]), (i % 2) == 1) << i;
  for (int i = 1; i < 40; i += 2) CycleGuard_Remove(&cells[i]);
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(CycleGuard_Contains(&cells[i]));
  // Removing a pointer that is not in the set writes one message to the debug console and does not
  // raise. The capture starts only now, so it holds just that message.
  CConsoleCapture capture(PlatformConsole::Debug);
  CycleGuard_Remove(&cells[0]);
  EXPECT_EQ(capture.Text(), "This should not happen\n");
}

TEST_F(ValueTextWorld, StructsPrintTheirMembersAndGuardCycles) {
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(s);
  GlobalContainer_Add(s);
  RValue v;
  v.flags = 0;
  RValue_InitObject(&v, s);
  EXPECT_EQ(TextOf(&v), "{  }");
  s->SetNamedReal("x", 1, RVALUE_FLAG_ALL_PROPERTIES);
  s->SetNamedString("s", "hi", RVALUE_FLAG_ALL_PROPERTIES);
  // The order of the members is not fixed by this test, so each one is looked for by itself.
  const std::string text = TextOf(&v);
  EXPECT_EQ(text.rfind("{ ", 0), 0u) << text;
  EXPECT_NE(text.find("x : 1"), std::string::npos) << text;
  EXPECT_NE(text.find("s : \"hi\""), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), " }");
  // A member whose name is wrapped in @@ is left out of the text, both name and value.
  s->SetNamedString("@@hidden@@", "no", RVALUE_FLAG_ALL_PROPERTIES);
  s->SetNamedObject("me", s, RVALUE_FLAG_ALL_PROPERTIES);
  const std::string cyclic = TextOf(&v);
  EXPECT_EQ(cyclic.find("hidden"), std::string::npos) << cyclic;
  EXPECT_NE(cyclic.find("me : \"Warning: recursive struct found\""), std::string::npos) << cyclic;
  EXPECT_FALSE(CycleGuard_Contains(s));
}

// The fewest digits that still read back as the same double, unlike the two decimals of the engine
// form. Plain notation is used up to 1e20 and down to 0.000001; 1e21 and 1.5e-7 switch to an
// exponent. Negative zero loses its sign.
TEST(ValueText, ShortestRoundTripForScriptToString) {
  const struct {
    double d;
    const char* text;
  } cases[] = {
      {0.0, "0"}, {-0.0, "0"}, {1.5, "1.5"}, {0.1, "0.1"}, {-2.0, "-2"}, {123456789.0, "123456789"},
      {1e21, "1e+21"}, {1e20, "100000000000000000000"}, {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"},
      {1.0 / 3.0, "0.3333333333333333"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {HUGE_VAL, "Infinity"}, {-HUGE_VAL, "-Infinity"},
  };
  for (const auto& c : cases) {
    RValue v = Real(c.d);
    RValue out;
    out.flags = 0;
    ASSERT_EQ(JS_ToString(&out, &v), 0);
    EXPECT_STREQ(RValue_StringText(&out), c.text) << c.d;
    // NaN never equals itself, so only finite values are read back and compared.
    if (std::isfinite(c.d)) {
      EXPECT_EQ(std::strtod(RValue_StringText(&out), nullptr), c.d == 0 ? 0.0 : c.d);
    }
    RValue_Free(&out);
  }
  RValue v;
  v.flags = 0;
  RValue out;
  out.flags = 0;
  // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 2^53, so the last digit
  // changes from 3 to 2.
  RValue_InitInt64(&v, 9007199254740993LL);  // an int64 goes through a double
  JS_ToString(&out, &v);
  EXPECT_STREQ(RValue_StringText(&out), "9007199254740992");
  RValue_Free(&out);
  RValue_InitBool(&v, 0);
  // A NaN in a bool's real field counts as true, although NaN is neither above nor below any
  // threshold.
  v.real = std::nan("");
  JS_ToString(&out, &v);
  EXPECT_STREQ(RValue_StringText(&out), "true");
  RValue_Free(&out);
  RValue_InitUndefined(&v);
  JS_ToString(&out, &v);
  EXPECT_STREQ(RValue_StringText(&out), "undefined");
  RValue_Free(&out);
  // Only the kind is changed. A kind that the conversion does not handle gives a fixed text rather
  // than an error, and that text is still an owned string.
  v.kind = VALUE_VEC3;
  JS_ToString(&out, &v);
  EXPECT_STREQ(RValue_StringText(&out), "[[unknown]]");
  RValue_Free(&out);
}

// After spaces are trimmed the whole text must be a number, so "12abc" is NaN, while blank text is
// 0. Hex gives a real unless an int64 is asked for, but the 40-bit value becomes an int64 even
// unasked. A sign before a hex prefix is refused.
TEST(ValueText, ScriptToNumberOfStrings) {
  const struct {
    const char* text;
    bool wantInt64;
    uint32_t kind;
    double real;  // for reals; NaN means the ToNumber NaN
    int64_t i64;
  } cases[] = {
      {"0x1F", false, VALUE_REAL, 31, 0},
      {"0XfF", false, VALUE_REAL, 255, 0},
      {"0x1F", true, VALUE_INT64, 0, 31},
      {"0xFFFFFFFFFF", false, VALUE_INT64, 0, 0xFFFFFFFFFFLL},
      {"0x", false, VALUE_REAL, NAN, 0},
      {"12abc", false, VALUE_REAL, NAN, 0},
      {"", false, VALUE_REAL, 0, 0},
      {" \t\n ", false, VALUE_REAL, 0, 0},
      {"  42  ", false, VALUE_REAL, 42, 0},
      {"\xC2\xA0" "7\xE3\x80\x80", false, VALUE_REAL, 7, 0},  // no-break and ideographic spaces
      {"+1.5e3", false, VALUE_REAL, 1500, 0},
      {"-.5", false, VALUE_REAL, -0.5, 0},
      {"5.", false, VALUE_REAL, 5, 0},
      {"1e", false, VALUE_REAL, NAN, 0},
      {"1e400", false, VALUE_REAL, HUGE_VAL, 0},
      {"Infinity", false, VALUE_REAL, HUGE_VAL, 0},
      {"-Infinity", false, VALUE_REAL, -HUGE_VAL, 0},
      {"inf", false, VALUE_REAL, NAN, 0},
      {"-0x10", false, VALUE_REAL, NAN, 0},
      {"abc", false, VALUE_REAL, NAN, 0},
  };
  for (const auto& c : cases) {
    CString s(c.text);
    RValue out;
    out.flags = 0;
    // Text that is not a number is no error: the call still returns 0 and the result is NaN.
    ASSERT_EQ(JS_ToNumber(&out, &s.v, c.wantInt64), 0) << c.text;
    ASSERT_EQ(out.kind, c.kind) << c.text;
    if (c.kind == VALUE_INT64) {
      EXPECT_EQ(out.i64, c.i64) << c.text;
    } else if (std::isnan(c.real)) {
      // Compared by bits because NaN never equals NaN. This also pins the exact pattern that the
      // conversion must produce.
      EXPECT_EQ(out.bits, 0x7FFFFFFFFFFFFFFFull) << c.text;
    } else {
      EXPECT_EQ(out.real, c.real) << c.text;
    }
  }
}

TEST(ValueText, ScriptToNumberOfOtherKinds) {
  RValue v;
  v.flags = 0;
  RValue out;
  out.flags = 0;
  RValue_InitInt32(&v, -3);
  JS_ToNumber(&out, &v, false);
  EXPECT_EQ(out.kind, VALUE_REAL);
  EXPECT_EQ(out.real, -3.0);
  // A ref converts to its index alone; the type part is dropped.
  RValue_InitRef(&v, 0x2000001, 9);
  JS_ToNumber(&out, &v, false);
  EXPECT_EQ(out.real, 9.0);
  // Undefined gives 0 here, whereas standard JavaScript gives NaN.
  RValue_InitUndefined(&v);
  JS_ToNumber(&out, &v, false);
  EXPECT_EQ(out.real, 0.0);
  v.kind = VALUE_NULL;
  JS_ToNumber(&out, &v, false);
  EXPECT_EQ(out.real, 0.0);
  // Other kinds leave out as it was.
  RValue_InitReal(&out, 123.0);
  RValue_InitPointer(&v, &out);
  // The return value of 0 does not tell the caller that nothing was written, hence the 123 set
  // beforehand.
  EXPECT_EQ(JS_ToNumber(&out, &v, false), 0);
  EXPECT_EQ(out.real, 123.0);
}

class Parsers : public ::testing::Test {
 protected:
  // StrictNumberParsing is a global that the rows change, so it is set back to strict for the
  // tests that follow.
  void TearDown() override { StrictNumberParsing = true; }
};

// Strict parsing refuses leftover characters and lax parsing drops them, but both need at least
// one digit, so "abc" fails either way. Separators may repeat between binary or hex digits but may
// not directly follow the prefix. For example 0b1010_0101 is 128 + 32 + 4 + 1 = 165.
TEST_F(Parsers, NumberPrefixesSeparatorsSpacesAndFailures) {
  const struct {
    const char* text;
    bool strict;
    bool ok;
    double value;
  } cases[] = {
      {"0b1010_0101", true, true, 165},
      {"0b1__1", true, true, 3},
      {"0b", true, false, 0},
      {"0b2", true, false, 0},
      {"0xff_ff", true, true, 65535},
      {"0xFF", true, true, 255},
      {"0x_1", true, false, 0},
      {"0xffg", true, false, 0},
      {"0xffg", false, true, 255},
      {"1_000", true, false, 0},  // decimals take no separators: "_000" is left over
      {"1_000", false, true, 1},
      {"  12.5", true, true, 12.5},  // leading space is skipped
      {"12.5 ", true, false, 0},     // trailing space is left over
      {"12.5 ", false, true, 12.5},
      {"-3e2", true, true, -300},
      {"ref 42", true, true, 42},
      {"ref ", true, false, 0},
      {"ref x", true, false, 0},
      {"", true, false, 0},
      {"abc", true, false, 0},
      {"abc", false, false, 0},
  };
  for (const auto& c : cases) {
    StrictNumberParsing = c.strict;
    double value = -1;
    EXPECT_EQ(String_ParseNumber(c.text, &value), c.ok) << c.text << " strict " << c.strict;
    // The value is checked only on success, so what a failed parse leaves in it is not fixed here.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  double value;
  EXPECT_FALSE(String_ParseNumber(nullptr, &value));
}

// Here decimals do take separators, unlike in String_ParseNumber. The 32-bit parser keeps the low
// 32 bits of a larger number without failing: 0xFFFF_FFFF_FFFF and INT64_MAX both end in 32 one
// bits and so give -1.
TEST_F(Parsers, IntegerAndBoolParsers) {
  const struct {
    const char* text;
    bool strict;
    bool ok64;
    int64_t v64;
    bool ok32;
    int32_t v32;
  } cases[] = {
      {"1_000", true, true, 1000, true, 1000},
      {"-12", true, true, -12, true, -12},
      {"12 ", true, false, 0, false, 0},
      {"12 ", false, true, 12, false, 0},  // int32 refuses leftovers whatever the option
      {"0b1_1", true, true, 3, true, 3},
      {"0xFFFF_FFFF_FFFF", true, true, 0xFFFFFFFFFFFFLL, true, -1},
      {"9223372036854775807", true, true, INT64_MAX, true, -1},
      {"", true, false, 0, false, 0},
      {"x1", false, false, 0, false, 0},
      {"1.5", false, true, 1, false, 0},
  };
  for (const auto& c : cases) {
    StrictNumberParsing = c.strict;
    int64_t v64 = 0;
    int32_t v32 = 0;
    EXPECT_EQ(String_ParseInt64(c.text, &v64), c.ok64) << c.text;
    if (c.ok64) {
      EXPECT_EQ(v64, c.v64) << c.text;
    }
    EXPECT_EQ(String_ParseInt32(c.text, &v32), c.ok32) << c.text;
    if (c.ok32) {
      EXPECT_EQ(v32, c.v32) << c.text;
    }
  }
  // The words match in any letter case. Otherwise the text is read as a number, which is true only
  // above 0.5, so "0.5" itself is false.
  const struct {
    const char* text;
    bool ok;
    bool value;
  } bools[] = {{"TRUE", true, true}, {"False", true, false}, {"0.6", true, true},
               {"0.5", true, false}, {"yes", false, false}, {"", false, false}};
  for (const auto& b : bools) {
    // Starts as the opposite of the expected answer, so a parser that reports success without
    // writing fails the check.
    bool value = !b.value;
    EXPECT_EQ(String_ParseBool(b.text, &value), b.ok) << b.text;
    if (b.ok) {
      EXPECT_EQ(value, b.value) << b.text;
    }
  }
}

TEST(ValueText, BoundedLength) {
  EXPECT_EQ(String_BoundedLength("abc", 10), 3u);
  EXPECT_EQ(String_BoundedLength("abcdef", 4), 4u);
  // With no terminator in the array, the limit alone must stop the scan; reading a fourth byte
  // would be out of bounds.
  const char unterminated[3] = {'x', 'y', 'z'};
  EXPECT_EQ(String_BoundedLength(unterminated, 3), 3u);
}

}  // namespace

}  // namespace valuetext_test
