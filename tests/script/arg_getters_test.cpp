// Argument getters: conversions per kind, the fixed messages (1-based
// argument numbers, 0-based in the "::" messages, the running built-in's
// name), fallbacks while errors are suppressed, and nursery lifetimes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/Nursery.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "tests/support/error_text.h"

namespace arg_getters_test {

namespace {

// Makes a number value that owns no record, so unlike Str it needs no RValue_Free.
RValue Real(double d) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, d);
  return v;
}

// A string value that owns its record; released by the fixture.
struct Str {
  RValue v;
  explicit Str(const char* text) {
    v.flags = 0;
    RValue_InitString(&v, text);
  }
  ~Str() { RValue_Free(&v); }
};

// The getters take the name in their messages from this entry. Its function is null because the
// tests call the getters directly and never run it.
const BuiltinFunction kRunning = {"draw_thing", nullptr, 2};

// Makes kRunning the current built-in for each test. TearDown also clears the two error flags,
// since a test that leaves errors suppressed would make later message checks see no error.
class ArgGettersTest : public ::testing::Test {
 protected:
  void SetUp() override { CurrentBuiltin = &kRunning; }
  void TearDown() override {
    CurrentBuiltin = nullptr;
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
  }
};

TEST_F(ArgGettersTest, NumberGettersConvertEachKind) {
  RValue args[7];
  args[0] = Real(3.9);
  args[1] = Real(-3.9);
  RValue_InitInt32(&args[2], 12);
  RValue_InitInt32(&args[3], -7);
  RValue_InitInt64(&args[4], 0x100000005LL);
  RValue_InitRef(&args[5], REFTYPE_SCRIPT, 42);
  RValue_InitBool(&args[6], 1);

  // Reals are cut towards zero, not rounded down: 3.9 gives 3 and -3.9 gives -3.
  EXPECT_EQ(ZqrGI32(args, 0), 3);
  EXPECT_EQ(ZqrGI32(args, 1), -3);
  EXPECT_EQ(ZqrGI32(args, 3), -7);
  EXPECT_EQ(ZqrGI32(args, 4), 5);  // low 32 bits
  EXPECT_EQ(ZqrGI32(args, 5), 42);
  EXPECT_EQ(ZqrGI32(args, 6), 1);

  EXPECT_EQ(ZqrGI64(args, 4), 0x100000005LL);
  EXPECT_EQ(ZqrGI64(args, 3), -7);  // sign-extended

  RValue minusOne = Real(-1.0);
  // A negative real wraps to the unsigned value with the same bits; it is not clamped to 0.
  EXPECT_EQ(ZqrGU32(&minusOne, 0), 0xFFFFFFFFu);

  EXPECT_DOUBLE_EQ(ZqrGR(args, 3), -7.0);
  // Floats just above 4294967296 lie 512 apart, so the 5 is lost on both sides of the comparison.
  EXPECT_FLOAT_EQ(ZqrGF(args, 4), 4294967296.0f + 5.0f);

  // Out-of-range reals clamp instead of overflowing.
  RValue huge = Real(1e300);
  EXPECT_EQ(ZqrGI32(&huge, 0), INT32_MAX);
  RValue nan = Real(std::nan(""));
  // NaN has no nearest limit to clamp to, so it gives 0.
  EXPECT_EQ(ZqrGI32(&nan, 0), 0);
}

// Reals either side of the int32 limits, where the inline truncation hands
// over to the clamping one: both give the same integer.
TEST_F(ArgGettersTest, RealsAtTheInt32LimitsTruncateOrClamp) {
  struct Case {
    double in;
    int32_t out;
  };
  // Values on both sides of each limit. 2147483646.9 is cut to 2147483646, while 2147483648.0 no
  // longer fits an int32 and is clamped. A plain cast of such a value is undefined in C++, so the
  // range must be tested before casting.
  const Case cases[] = {
      {2147483646.9, 2147483646},
      {2147483647.0, INT32_MAX},
      {2147483647.5, INT32_MAX},
      {2147483648.0, INT32_MAX},
      {-2147483647.9, -2147483647},
      {-2147483648.0, INT32_MIN},
      {-2147483648.5, INT32_MIN},
      {-1e300, INT32_MIN},
      {-0.9, 0},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
  };
  for (const Case& c : cases) {
    RValue v = Real(c.in);
    EXPECT_EQ(ZqrGI32(&v, 0), c.out) << c.in;
    // The real getter hands back the same value unrounded, even where the integer one clamps.
    EXPECT_EQ(ZqrGR(&v, 0), c.in) << c.in;
  }
}

// Digit-led strings (and "-" then a digit for ZqrGF) are read through the
// script-language ToNumber.
TEST_F(ArgGettersTest, DigitLedStringsGoThroughToNumber) {
  // Tries the conversion on "1" first. If it does not give the real 1, the test is skipped, since
  // the getters depend on it for strings.
  Str one("1");
  RValue probe;
  probe.flags = 0;
  RValue_InitReal(&probe, 0);
  JS_ToNumber(&probe, &one.v, false);
  if (!(RValue_Kind(&probe) == VALUE_REAL && probe.real == 1.0)) GTEST_SKIP() << "no string ToNumber in this build";
  Str twelve("12");
  Str minusTwo("-2");
  EXPECT_EQ(ZqrGI32(&twelve.v, 0), 12);
  EXPECT_EQ(ZqrGU32(&twelve.v, 0), 12u);
  EXPECT_DOUBLE_EQ(ZqrGR(&twelve.v, 0), 12.0);
  // ZqrGF accepts a leading minus; ZqrGR refuses the same "-2", as the message test shows.
  EXPECT_FLOAT_EQ(ZqrGF(&minusTwo.v, 0), -2.0f);
}

TEST_F(ArgGettersTest, MessagesNameTheBuiltinAndCountFromOne) {
  Str spaced(" 12");
  Str minusTwo("-2");
  Str truth("true");
  RValue undefined;
  undefined.flags = 0;
  RValue_InitUndefined(&undefined);
  RValue number = Real(5);

  // The messages are collected while the table is being built, so kRunning is still the current
  // built-in for these rows. It is cleared only after they have been compared.
  struct Row {
    const char* label;
    std::string message;
    const char* expected;
  };
  // The faulty value sits at index 1, so most messages call it argument 2 and the "::" form calls
  // it argument 1. The copy of the string shares its record with spaced, which alone frees it.
  RValue pair[2] = {number, spaced.v};
  const Row rows[] = {
      {"ZqrGI32 space-led", MessageOf([&] { ZqrGI32(pair, 1); }),
       "draw_thing argument 2 incorrect type (string) expecting a Number (ZqrGI32)"},
      {"ZqrGR minus-led", MessageOf([&] { ZqrGR(&minusTwo.v, 0); }),
       "draw_thing argument 1 incorrect type (string) expecting a Number (ZqrGR)"},
      {"ZqrGI64 undefined", MessageOf([&] { ZqrGI64(&undefined, 0); }),
       "draw_thing argument 1 incorrect type (undefined) expecting a Number"},
      {"ZqrGU32 undefined", MessageOf([&] { ZqrGU32(&undefined, 0); }),
       "draw_thing argument 1 incorrect type (undefined) expecting a Number (ZqrGU32)"},
      {"ZqrGB string", MessageOf([&] { ZqrGB(&truth.v, 0); }),
       "draw_thing argument 1 incorrect type (string) expecting a Boolean (ZqrGB)"},
      {"ZqrGPtr number", MessageOf([&] { ZqrGPtr(&number, 0); }),
       "draw_thing argument 1 incorrect type (number) expecting a Pointer"},
      {"ZqrGStruct number", MessageOf([&] { ZqrGStruct(&number, 0); }),
       "draw_thing argument 1 incorrect type (number) needs to be a struct"},
      {"ZqrGArray number (0-based)", MessageOf([&] { ZqrGArray(pair, 1, false); }),
       "draw_thing :: argument 1 is not an array"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.message, row.expected) << row.label;

  // With no built-in running the message falls back to "Unknown Function" and must not read the
  // null entry.
  CurrentBuiltin = nullptr;
  EXPECT_EQ(MessageOf([&] { ZqrGI32(&undefined, 0); }),
            "Unknown Function argument 1 incorrect type (undefined) expecting a Number (ZqrGI32)");
}

TEST_F(ArgGettersTest, FallbacksWhileSuppressed) {
  RValue undefined;
  undefined.flags = 0;
  RValue_InitUndefined(&undefined);
  RValue number = Real(1);
  // While errors are suppressed a failing getter returns its fallback and the error is noted in
  // ScriptErrorPending. The fallback differs by getter: 0 for ZqrGI32, -1 for ZqrGPtrOrNum, null
  // for ZqrGPtr.
  ErrorsSuppressed = true;
  EXPECT_EQ(ZqrGI32(&undefined, 0), 0);
  EXPECT_EQ(ZqrGPtrOrNum(&undefined, 0), -1);
  EXPECT_EQ(ZqrGPtr(&number, 0), nullptr);
  // Undefined has a text form, so ZqrGS gives the same result here as it does without suppression.
  EXPECT_STREQ(ZqrGS(&undefined, 0), "undefined");
  EXPECT_TRUE(ScriptErrorPending);
}

TEST_F(ArgGettersTest, BooleanRules) {
  RValue args[5];
  args[0] = Real(0.5);
  args[1] = Real(0.6);
  RValue_InitBool(&args[2], 0);
  // Written after the init call, so the kind stays bool while the payload becomes NaN.
  args[2].real = std::nan("");  // a NaN bool counts as true
  RValue_InitUndefined(&args[3]);
  RValue_InitInt32(&args[4], -1);
  // A number has to be above 0.5 to be true: 0.5 is false and 0.6 is true. By the same rule -1 is
  // false, unlike in C++. Undefined is false and raises no error.
  EXPECT_FALSE(ZqrGB(args, 0));
  EXPECT_TRUE(ZqrGB(args, 1));
  EXPECT_TRUE(ZqrGB(args, 2));
  EXPECT_FALSE(ZqrGB(args, 3));
  EXPECT_FALSE(ZqrGB(args, 4));
}

TEST_F(ArgGettersTest, TextFormsLiveInTheNurseryUntilReset) {
  RValue args[4];
  args[0] = Real(1.5);
  args[1] = Real(2.0);
  RValue_InitUndefined(&args[2]);
  RValue_InitRef(&args[3], 0x2000002, 7);
  // The four pointers are kept while 2000 more texts are made, so a getter that reused one buffer
  // would fail the comparisons below.
  const char* a = ZqrGS(args, 0);
  const char* b = ZqrGS(args, 1);
  const char* c = ZqrGS(args, 2);
  const char* d = ZqrGS(args, 3);
  // Later texts do not overwrite earlier ones within a frame.
  for (int i = 0; i < 2000; ++i) ZqrGS(args, 0);
  // 1.5 is written with two decimals and the whole number 2.0 with none; a reference is written as
  // its type name and index.
  EXPECT_STREQ(a, "1.50");
  EXPECT_STREQ(b, "2");
  EXPECT_STREQ(c, "undefined");
  EXPECT_STREQ(d, "ref ds_map 7");
  // The reset comes last because it ends the lifetime of the four texts.
  Nursery_Reset();
}

TEST_F(ArgGettersTest, NurseryChainsThenFoldsIntoOneBlock) {
  // The main block is made on first use; make sure it exists whatever ran before.
  Nursery_Alloc(1);
  Nursery_Reset();
  const size_t before = Nursery_LargestBlockSize();
  // Twice the largest block cannot fit in it, so the nursery has to chain a new block. The memory
  // is then filled to its end to show that all of it can be written.
  void* big = Nursery_Alloc(before * 2);
  ASSERT_NE(big, nullptr);
  std::memset(big, 0xAB, before * 2);
  EXPECT_EQ(Nursery_ChainLength(), 1);
  EXPECT_GE(Nursery_LargestBlockSize(), before * 2);
  // The reset leaves one empty block and no chain, so the room left equals the block's size and
  // every earlier pointer is dead.
  Nursery_Reset();
  EXPECT_EQ(Nursery_ChainLength(), 0);
  EXPECT_EQ(Nursery_RoomLeft(), Nursery_LargestBlockSize());

  // Only the last allocation can be given back.
  void* first = Nursery_Alloc(32);
  void* second = Nursery_Alloc(32);
  const size_t room = Nursery_RoomLeft();
  // The second allocation lies after this one, so giving back the first changes nothing. Giving
  // back the second returns its 32 bytes, and the next allocation of 32 lands at the same address.
  Nursery_FreeLast(first);
  EXPECT_EQ(Nursery_RoomLeft(), room);
  Nursery_FreeLast(second);
  EXPECT_EQ(Nursery_RoomLeft(), room + 32);
  EXPECT_EQ(Nursery_Alloc(32), second);
  Nursery_Reset();
}

TEST_F(ArgGettersTest, ReferenceGetters) {
  RValue args[3];
  RValue_InitRef(&args[0], 0x2000001, 3);  // ds_list 3
  RValue_InitRef(&args[1], 0x2000002, 3);  // ds_map 3
  args[2] = Real(4);
  // A matching reference comes back whole, with type and index packed together, and not as the
  // bare index 3.
  EXPECT_EQ(ZqrGRefIndex(args, 0, 0x2000001, false), RValue_MakeRef(0x2000001, 3));
  EXPECT_EQ(MessageOf([&] { ZqrGRefIndex(args, 1, 0x2000001, false); }),
            "draw_thing argument 2 incorrect type (ds_map) expecting a ds_list");
  // With the last flag true a wrong type gives -1 and no error.
  EXPECT_EQ(ZqrGRefIndex(args, 1, 0x2000001, true), -1);
  EXPECT_EQ(ZqrGRefIndex(args, 2, 0x2000001, false), 4);  // numbers are read as ids

  // The maximum is a count, so with 3 the valid indexes are 0 to 2 and index 3 is refused.
  EXPECT_EQ(MessageOf([&] { ZqrGRefRanged(args, 0, 0x2000001, 3, nullptr, false, false); }),
            "draw_thing argument 1 invalid reference to (ds_list) - requested 3 max is 3");
  // A null entry marks an index with nothing behind it. Index 3 is accepted, while 1 is refused
  // although it is below the maximum of 5.
  void* table[5] = {&args[0], nullptr, &args[0], &args[0], &args[0]};
  EXPECT_EQ(ZqrGRefRanged(args, 0, 0x2000001, 5, table, false, false), 3);
  RValue one = Real(1);
  EXPECT_EQ(MessageOf([&] { ZqrGRefRanged(&one, 0, 0x2000001, 5, table, false, false); }),
            "draw_thing argument 1 invalid reference to (ds_list) - requested 1 max is 5");
  EXPECT_EQ(ZqrGRefRanged(&one, 0, 0x2000001, 0, nullptr, true, false), 1);

  // Here a function decides whether an index is valid. 1 is odd and is refused, and the message
  // gives no maximum because none is known.
  auto evenOnly = [](int32_t index) { return index % 2 == 0; };
  EXPECT_EQ(MessageOf([&] { ZqrGRef(&one, 0, 0x2000001, evenOnly, false, false); }),
            "draw_thing argument 1 invalid reference to (ds_list) - requested 1");
}

TEST_F(ArgGettersTest, PointerConversions) {
  Str hex("ff");
  RValue undefined;
  undefined.flags = 0;
  RValue_InitUndefined(&undefined);
  RValue minus;
  RValue_InitInt32(&minus, -2);
  // Strings are read as hexadecimal without a prefix, so "ff" is 255.
  EXPECT_EQ(RValue_GetPtr(&hex.v), 255);
  EXPECT_EQ(RValue_GetPtr(&minus), -2);
  EXPECT_EQ(MessageOf([&] { RValue_GetPtr(&undefined); }), "PTR argument is undefined");
  // Unset and undefined are separate kinds, and each has its own message.
  RValue unset;
  RValue_InitUnset(&unset);
  EXPECT_EQ(MessageOf([&] { RValue_GetPtr(&unset); }), "PTR argument is unset");
  EXPECT_EQ(ZqrGPtrOrNum(&minus, 0), -2);
}

}  // namespace

}  // namespace arg_getters_test
