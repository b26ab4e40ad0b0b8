// String records and arrays: construction, release, copy-on-write across
// owners, growth, the element routines and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "tests/support/error_text.h"

namespace counted_test {

namespace {

std::string Raised(const std::function<void()>& f) { return MessageOf(f, "<no error>"); }

RValue Real(double d) {
  RValue v;
  v.flags = 0;
  return *RValue_InitReal(&v, d);
}

// Arrays made here are freed at the end of each test unless a collector
// holder owns them (the collector frees those, also at the end of the test).
class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorsSuppressed = false;
    ArrayCopyOnWriteEnabled = true;
    ArrayOwnerContext = &m_ownerA;
    ArrayIndexError = {0, 0, 0, 0, -1};
  }
  void TearDown() override {
    ArrayOwnerContext = nullptr;
    ArrayCopyOnWriteEnabled = true;
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    for (RValue* v : m_values) RValue_Free(v);
    for (CountedArray* a : m_arrays)
      if (!a->holder) Array_FreeRecord(a);
    // The holders are collected here rather than in whichever test runs next.
    GC_Shutdown();
  }
  // An array value of reals owned by the current owner.
  RValue* NewArray(std::initializer_list<double> items) {
    auto* v = Track(new RValue(Real(0)));
    int32_t i = 0;
    for (double d : items) {
      RValue x = Real(d);
      RValue_ArrayAssign(v, &x, nullptr, i++);
    }
    if (RValue_Kind(v) != VALUE_ARRAY) {  // an empty list: a fresh empty array
      v->arr = Array_Create();
      v->kind = VALUE_ARRAY;
    }
    Keep(v->arr);
    return v;
  }
  RValue* Track(RValue* v) {
    m_owned.emplace_back(v);
    m_values.push_back(v);
    return v;
  }
  void Keep(CountedArray* a) {
    for (CountedArray* known : m_arrays)
      if (known == a) return;
    m_arrays.push_back(a);
  }
  static std::vector<double> Reals(const RValue* v) {
    std::vector<double> out;
    for (int32_t i = 0; i < v->arr->length; ++i) out.push_back(v->arr->items[i].real);
    return out;
  }

  int m_ownerA = 0;
  int m_ownerB = 0;
  std::vector<RValue*> m_values;
  std::vector<CountedArray*> m_arrays;
  std::vector<std::unique_ptr<RValue>> m_owned;
};

}  // namespace

// ---------------------------------------------------------------------------
// Strings

TEST(CountedStringTest, InitCopiesTheTextAndCountsOne) {
  char text[] = "mutable";
  RValue v;
  v.flags = 0;
  RValue_InitString(&v, text);
  text[0] = 'X';
  EXPECT_STREQ(RValue_StringText(&v), "mutable");
  EXPECT_EQ(v.str->count, 1u);
  EXPECT_EQ(v.str->length, 7u);
  RValue_Free(&v);

  RValue_InitString(&v, nullptr);
  EXPECT_EQ(v.str->text, nullptr);
  EXPECT_EQ(v.str->count, 1u);
  EXPECT_EQ(v.str->length, 0u);
  RValue_Free(&v);

  RValue_WrapConstString(&v, nullptr);
  EXPECT_EQ(v.str->length, 0u);
  RValue_Free(&v);
}

TEST(CountedStringTest, AssignStringReleasesTheOldRecordEvenFromItsOwnText) {
  RValue v;
  v.flags = 0;
  RValue_InitString(&v, "hello world");
  // The new text is the tail of the old record's own text.
  RValue_AssignString(&v, RValue_StringText(&v) + 6);
  EXPECT_STREQ(RValue_StringText(&v), "world");
  EXPECT_EQ(v.str->length, 5u);
  RValue_Free(&v);
}

TEST(CountedStringTest, SetFromRecordSharesConstantTextAndCopiesOwnedText) {
  static const char kConst[] = "builtin";
  CountedString constant = {kConst, 1, static_cast<uint32_t>(std::strlen(kConst)) | COUNTED_STRING_CONSTANT};
  RValue v = Real(1);
  RValue_SetStringFromRecord(&v, &constant);
  EXPECT_NE(v.str, &constant);
  EXPECT_EQ(v.str->text, kConst);
  EXPECT_EQ(v.str->count, 1u);
  RValue_Free(&v);

  RValue owned;
  owned.flags = 0;
  RValue_InitString(&owned, "owned");
  RValue_SetStringFromRecord(&v, owned.str);
  EXPECT_NE(v.str->text, owned.str->text);  // no shared ownership of one text
  EXPECT_STREQ(RValue_StringText(&v), "owned");
  RValue_Free(&owned);
  RValue_Free(&v);
}

TEST(CountedStringTest, ParsersReadPrefixesAndSeparators) {
  struct Row {
    const char* text;
    bool strict;
    bool ok;
    double value;
  };
  const Row numbers[] = {
      {"0b1010_0101", true, true, 165}, {"0xff_ff", true, true, 65535}, {"1_000", true, false, 0},
      {"1_000", false, true, 1},        {"ref 12", true, true, 12},     {"0x", true, false, 0},
      {"-2.5e1", true, true, -25},      {"abc", false, false, 0},       {"0xAb", true, true, 171},
  };
  for (const Row& row : numbers) {
    StrictNumberParsing = row.strict;
    double d = -1;
    EXPECT_EQ(String_ParseNumber(row.text, &d), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(d, row.value) << row.text;
    }
  }
  StrictNumberParsing = true;
  int64_t n = 0;
  EXPECT_TRUE(String_ParseInt64("1_000", &n));
  EXPECT_EQ(n, 1000);
  EXPECT_TRUE(String_ParseInt64("-42", &n));
  EXPECT_EQ(n, -42);
  EXPECT_TRUE(String_ParseInt64("0xFFFFFFFFFF", &n));
  EXPECT_EQ(n, 0xFFFFFFFFFFLL);
  int32_t i = 0;
  EXPECT_FALSE(String_ParseInt32("12 ", &i));
  StrictNumberParsing = false;
  EXPECT_FALSE(String_ParseInt32("12 ", &i));  // left-over text always fails here
  EXPECT_TRUE(String_ParseInt64("12 ", &n));
  StrictNumberParsing = true;
  bool b = false;
  EXPECT_TRUE(String_ParseBool("TrUe", &b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(String_ParseBool("0.6", &b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(String_ParseBool("yes", &b));
}

TEST(CountedStringTest, RadixLiteralsRoundOnceToNearestEven) {
  // Digits beyond a double's 53 bits: a value below, at and above the halfway
  // point between two doubles, ties going to the even one; more than 64 bits
  // of digits, where only a sticky bit remembers the dropped ones; and the
  // top of the range, where rounding up overflows to infinity.
  const std::string zeros242(242, '0');
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0x1fffffffffffff", 0x1.fffffffffffffp+52},   // 2^53 - 1, the last odd integer held exactly
      {"0x20000000000001", 0x1p+53},                 // halfway, to the even one below
      {"0x20000000000003", 0x1.0000000000002p+53},   // halfway, to the even one above
      {"0x40000000000002", 0x1p+54},                 // halfway with two dropped bits
      {"0x40000000000003", 0x1.0000000000001p+54},   // above halfway
      {"0x20000000000001f", 0x1.0000000000001p+57},  // 144115188075855904
      {"0x2_0000_0000_0000_1f", 0x1.0000000000001p+57},
      {"0x0000000000000000000020000000000001f", 0x1.0000000000001p+57},  // leading zeros hold no bits
      {"0x8000000000000400", 0x1p+63},                                   // 64 bits, halfway
      {"0x8000000000000401", 0x1.0000000000001p+63},
      {"0x8000000000000c00", 0x1.0000000000002p+63},
      {"0xffffffffffffffff", 0x1p+64},
      {"0x80000000000004001", 0x1.0000000000001p+67},  // the sticky digit breaks the tie
      {"0x200000000000010000000000", 0x1p+93},         // 94 bits, an exact tie
      {"0x2000000000000100000000001", 0x1.0000000000001p+97},
      {"0b1" + std::string(52, '0') + "1", 0x1p+53},
      {"0b1" + std::string(52, '0') + "11", 0x1.0000000000001p+54},
      {"0b1" + std::string(52, '0') + "1" + std::string(20, '0'), 0x1p+73},
      {"0b1" + std::string(52, '0') + "1" + std::string(20, '0') + "1", 0x1.0000000000001p+74},
      {"0xfffffffffffff8" + zeros242, 0x1.fffffffffffffp+1023},  // the largest double
      {"0xfffffffffffffb" + std::string(242, 'f'), 0x1.fffffffffffffp+1023},
      {"0xfffffffffffffc" + zeros242, HUGE_VAL},  // halfway to 2^1024: the even neighbour overflows
  };
  for (const auto& c : cases) {
    double d = -1;
    ASSERT_TRUE(String_ParseNumber(c.text.c_str(), &d)) << c.text;
    EXPECT_EQ(d, c.value) << c.text;
  }
}

// ---------------------------------------------------------------------------
// Arrays

TEST_F(ArrayTest, CopyOnWriteAcrossOwners) {
  for (bool cow : {true, false}) {
    ArrayCopyOnWriteEnabled = cow;
    ArrayOwnerContext = &m_ownerA;
    RValue* a = NewArray({1, 2});
    // Another function (another self) takes a copy of the value and writes.
    ArrayOwnerContext = &m_ownerB;
    RValue* b = Track(new RValue(Real(0)));
    RValue_Assign(b, a);
    RValue nine = Real(9);
    RValue_ArrayAssign(b, &nine, nullptr, 0);
    Keep(b->arr);
    EXPECT_EQ(Reals(b), (std::vector<double>{9, 2}));
    if (cow) {
      EXPECT_EQ(Reals(a), (std::vector<double>{1, 2}));
      EXPECT_NE(a->arr, b->arr);
      EXPECT_EQ(a->arr->count, 1);
      EXPECT_EQ(b->arr->count, 1);
      EXPECT_EQ(b->arr->owner, &m_ownerB);
    } else {
      EXPECT_EQ(Reals(a), (std::vector<double>{9, 2}));
      EXPECT_EQ(a->arr, b->arr);
    }
  }
}

TEST_F(ArrayTest, TheOwnerWritesInPlaceAndASoleHolderToo) {
  RValue* a = NewArray({1, 2, 3});
  CountedArray* array = a->arr;
  RValue x = Real(7);
  for (int32_t i = 0; i < 3; ++i) RValue_ArrayAssign(a, &x, nullptr, i);
  EXPECT_EQ(a->arr, array);
  // Another owner holding the only count writes in place as well.
  ArrayOwnerContext = &m_ownerB;
  RValue_ArrayAssign(a, &x, nullptr, 0);
  EXPECT_EQ(a->arr, array);
  *RValue_ArrayPrepareWrite(a, 1) = Real(5);
  EXPECT_EQ(a->arr, array);
  EXPECT_EQ(Reals(a), (std::vector<double>{7, 5, 7}));
}

TEST_F(ArrayTest, PrepareWriteCopiesASharedArrayOfAnotherOwner) {
  RValue* a = NewArray({1, 2});
  RValue* b = Track(new RValue(Real(0)));
  RValue_Assign(b, a);
  ArrayOwnerContext = &m_ownerB;
  RValue* element = RValue_ArrayPrepareWrite(b, 1);
  Keep(b->arr);
  ASSERT_NE(element, nullptr);
  RValue_SetReal(element, 8);
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 2}));
  EXPECT_EQ(Reals(b), (std::vector<double>{1, 8}));
  EXPECT_EQ(RValue_ArrayPrepareWrite(b, -1), nullptr);
}

TEST_F(ArrayTest, GrowingFillsWithRealZero) {
  RValue* a = NewArray({});
  RValue x = Real(3);
  RValue_ArrayAssign(a, &x, nullptr, 5);
  ASSERT_EQ(a->arr->length, 6);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(a->arr->items[i].kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(a->arr->items[i].real, 0.0);
  }
  EXPECT_EQ(a->arr->items[5].real, 3.0);
}

// Cuts keep spare room and a later growth reuses it: what a cut left in the
// room must never show through, whichever way the length changes.
TEST_F(ArrayTest, LengthChangesThroughSpareRoomShowOnlyRealZero) {
  RValue* a = NewArray({});
  const struct {
    int32_t length;
    int32_t fillFrom;  // elements from here on are written 7 after the change
  } steps[] = {{1, 0}, {2, 1}, {3, 2}, {64, 3}, {5, 5}, {40, 40}, {2, 2}, {0, 0}, {9, 9}};
  int32_t previous = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.length);
    // Strings in the cut part must be released, not left for the regrowth.
    for (int32_t i = step.length; i < previous; ++i) {
      RValue_Free(&a->arr->items[i]);
      RValue_InitUndefined(&a->arr->items[i]);
    }
    ASSERT_TRUE(Array_SetLength(a->arr, step.length));
    ASSERT_EQ(a->arr->length, step.length);
    EXPECT_TRUE(step.length == 0 ? a->arr->items == nullptr : a->arr->capacity >= step.length);
    for (int32_t i = previous; i < step.length; ++i) {
      EXPECT_EQ(a->arr->items[i].kind, static_cast<uint32_t>(VALUE_REAL)) << i;
      EXPECT_EQ(a->arr->items[i].real, 0.0) << i;
    }
    for (int32_t i = step.fillFrom; i < step.length; ++i) {
      RValue s;
      s.flags = 0;
      RValue_InitString(&s, "left behind");
      RValue_ArraySetElement(a, &s, nullptr, i);
      RValue_Free(&s);
    }
    previous = step.length;
  }
}

// A large cut gives most of the room back.
TEST_F(ArrayTest, AFarCutShrinksTheRoom) {
  RValue* a = NewArray({});
  ASSERT_TRUE(Array_SetLength(a->arr, 1000));
  ASSERT_TRUE(Array_SetLength(a->arr, 10));
  EXPECT_EQ(a->arr->length, 10);
  EXPECT_LE(a->arr->capacity, 20);
  EXPECT_GE(a->arr->capacity, 10);
}

TEST_F(ArrayTest, NegativeIndexSetsTheIndexErrorAndStoresNothing) {
  RValue* a = NewArray({1, 2});
  RValue x = Real(9);
  RValue_ArrayAssign(a, &x, nullptr, -1);
  EXPECT_EQ(ArrayIndexError.flag, 1);
  EXPECT_EQ(ArrayIndexError.index, -1);
  EXPECT_EQ(ArrayIndexError.zero, 0);
  EXPECT_EQ(ArrayIndexError.length, 2);
  EXPECT_EQ(ArrayIndexError.minusOne, -1);
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 2}));
  // Compiled code's element write refuses it with an error.
  EXPECT_EQ(Raised([&] { RValue_ArrayWriteBegin(a, -3); }), "index out of bounds request -3 maximum size is 2");
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 2}));
  ErrorsSuppressed = true;
  RValue* slot = RValue_ArrayWriteBegin(a, -3);
  ASSERT_NE(slot, nullptr);
  RValue_Assign(slot, &x);
  GCOwnerStack_Pop(1);
  ErrorsSuppressed = false;
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 2}));
}

TEST_F(ArrayTest, ChainedWriteTurnsANumberElementIntoAnArray) {
  RValue* a = NewArray({4, 5});
  RValue x = Real(6);
  RValue* outer = RValue_ArrayWriteBegin(a, 1);
  RValue* inner = RValue_ArrayWriteBegin(outer, 2);
  RValue_Assign(inner, &x);
  GCOwnerStack_Pop(2);
  RValue* element = &a->arr->items[1];
  ASSERT_EQ(element->kind, static_cast<uint32_t>(VALUE_ARRAY));
  Keep(element->arr);
  EXPECT_EQ(Reals(element), (std::vector<double>{0, 0, 6}));
  EXPECT_EQ(a->arr->items[0].real, 4.0);
}

TEST_F(ArrayTest, AnElementWriteReleasesAStringItReplaces) {
  RValue s;
  s.flags = 0;
  RValue_InitString(&s, "text");
  RValue* v = Track(new RValue(Real(0)));
  RValue_CopyConstruct(v, &s);
  EXPECT_EQ(s.str->count, 2u);
  RValue x = Real(1);
  RValue_ArrayAssign(v, &x, nullptr, 0);
  Keep(v->arr);
  EXPECT_EQ(s.str->count, 1u);
  EXPECT_EQ(v->kind, static_cast<uint32_t>(VALUE_ARRAY));
  RValue_Free(&s);

  // The same through compiled code's element write.
  RValue_InitString(&s, "again");
  RValue* w = Track(new RValue(Real(0)));
  RValue_CopyConstruct(w, &s);
  RValue_ArrayPrepareWrite(w, 0);
  Keep(w->arr);
  EXPECT_EQ(s.str->count, 1u);
  RValue_Free(&s);
}

// An array is one block: its record lies inside its holder and goes with
// it, the items released (a string item gives its count back) and freed.
TEST_F(ArrayTest, AHolderCarriesItsRecordAndTakesTheItemsWithIt) {
  RValue s;
  s.flags = 0;
  RValue_InitString(&s, "kept");
  CountedArray* a = Array_Create();
  auto* holder = static_cast<GCArrayThing*>(a->holder);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->m_array, a);
  const auto* first = reinterpret_cast<const char*>(holder);
  const auto* record = reinterpret_cast<const char*>(a);
  EXPECT_TRUE(record >= first && record + sizeof(CountedArray) <= first + sizeof(GCArrayThing));
  ASSERT_TRUE(Array_SetLength(a, 40));  // items of their own, grown past the record
  RValue_CopyConstruct(&a->items[39], &s);
  EXPECT_EQ(s.str->count, 2u);
  delete holder;
  EXPECT_EQ(s.str->count, 1u);
  RValue_Free(&s);
}

TEST_F(ArrayTest, ElementReadErrors) {
  RValue* a = NewArray({1, 2, 3});
  EXPECT_EQ(RValue_ArrayElement(a, 2)->real, 3.0);
  EXPECT_EQ(Raised([&] { RValue_ArrayElement(a, 3); }), "index out of bounds request 3 maximum size is 3");
  EXPECT_EQ(Raised([&] { RValue_ArrayElement(a, -1); }), "index out of bounds request -1 maximum size is 3");
  RValue n = Real(1);
  EXPECT_EQ(Raised([&] { RValue_ArrayElement(&n, 0); }), "trying to index variable that is not an array");
  ErrorsSuppressed = true;
  EXPECT_EQ(RValue_ArrayElement(&n, 0), &n);
  EXPECT_EQ(RValue_ArrayElement(a, 9), nullptr);
  ErrorsSuppressed = false;

  EXPECT_EQ(RValue_TryArrayElement(a, 1)->real, 2.0);
  EXPECT_EQ(RValue_TryArrayElement(a, 3), nullptr);
  EXPECT_EQ(RValue_TryArrayElement(&n, 0), nullptr);
  RValue unset;
  unset.flags = 0;
  RValue_InitUnset(&unset);
  EXPECT_EQ(Raised([&] { RValue_TryArrayElement(&unset, 0); }), "ARRAY argument is unset");
}

TEST_F(ArrayTest, ImmutableArraysRefuseWrites) {
  RValue* a = NewArray({1});
  a->arr->flags |= COUNTED_ARRAY_IMMUTABLE;
  RValue x = Real(2);
  EXPECT_EQ(Raised([&] { RValue_ArrayAssign(a, &x, nullptr, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(Raised([&] { RValue_ArrayPrepareWrite(a, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(Raised([&] { RValue_ArraySetElement(a, &x, nullptr, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(a->arr->items[0].real, 1.0);
}

TEST_F(ArrayTest, AppendingAnElementOfTheSameArrayAcrossGrowth) {
  RValue* a = NewArray({});
  RValue s;
  s.flags = 0;
  RValue_InitString(&s, "first");
  RValue_ArrayAssign(a, &s, nullptr, 0);
  RValue_Free(&s);
  // Each append moves the items; the source element must be read from its new place.
  for (int32_t i = 1; i < 40; ++i) RValue_ArrayAssign(a, &a->arr->items[0], nullptr, a->arr->length);
  ASSERT_EQ(a->arr->length, 40);
  for (int32_t i = 0; i < 40; ++i) EXPECT_STREQ(RValue_StringText(&a->arr->items[i]), "first") << i;
  EXPECT_EQ(a->arr->items[0].str->count, 40u);
}

TEST_F(ArrayTest, WholeValueAssignmentReplacesTheArray) {
  RValue* a = NewArray({1});
  RValue x = Real(4);
  RValue_ArrayAssign(a, &x, nullptr, ARRAY_INDEX_NONE);
  EXPECT_EQ(a->kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(a->real, 4.0);
  RValue* n = Track(new RValue(Real(1)));
  RValue_ArrayAssign(n, &x, nullptr, ARRAY_INDEX_NONE);
  EXPECT_EQ(n->real, 4.0);
}

TEST_F(ArrayTest, SetElementWritesWithoutCopyOnWrite) {
  RValue* a = NewArray({1, 2});
  RValue* b = Track(new RValue(Real(0)));
  RValue_Assign(b, a);
  ArrayOwnerContext = &m_ownerB;
  RValue x = Real(5);
  RValue_ArraySetElement(b, &x, nullptr, 3);
  EXPECT_EQ(a->arr, b->arr);
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 2, 0, 5}));
  RValue_ArraySetElement(b, &x, nullptr, -2);
  EXPECT_EQ(ArrayIndexError.index, -2);
  RValue n = Real(0);
  EXPECT_EQ(Raised([&] { RValue_ArraySetElement(&n, &x, nullptr, 0); }),
            "trying to index variable that is not an array");
}

TEST_F(ArrayTest, ArrayGetReadsElementsAndReportsBadIndexes) {
  RValue* a = NewArray({1, 2});
  RValue out;
  EXPECT_TRUE(RValue_ArrayGet(&out, a, nullptr, 1, false, false));
  EXPECT_EQ(out.real, 2.0);

  EXPECT_FALSE(RValue_ArrayGet(&out, a, nullptr, 2, false, false));
  EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(ArrayIndexError.flag, 1);
  EXPECT_EQ(ArrayIndexError.index, 2);
  EXPECT_EQ(ArrayIndexError.length, 2);

  // The whole value is a counted copy.
  EXPECT_TRUE(RValue_ArrayGet(&out, a, nullptr, ARRAY_INDEX_NONE, false, false));
  EXPECT_EQ(out.arr, a->arr);
  EXPECT_EQ(a->arr->count, 2);
  RValue_Free(&out);

  RValue n = Real(3);
  EXPECT_EQ(Raised([&] { RValue_ArrayGet(&out, &n, nullptr, 0, false, false); }),
            "trying to index a variable which is not an array");
  ErrorsSuppressed = true;
  EXPECT_TRUE(RValue_ArrayGet(&out, &n, nullptr, 0, false, false));
  EXPECT_EQ(out.real, 3.0);
}

TEST_F(ArrayTest, ArrayGetInWriteModeGrowsCopiesAndHandsOutTheElement) {
  RValue* a = NewArray({1});
  RValue* b = Track(new RValue(Real(0)));
  RValue_Assign(b, a);
  ArrayOwnerContext = &m_ownerB;
  RValue out;
  ASSERT_TRUE(RValue_ArrayGet(&out, b, nullptr, 2, true, true));
  Keep(b->arr);
  EXPECT_NE(b->arr, a->arr);  // another owner's array is copied first
  EXPECT_EQ(b->arr->length, 3);
  EXPECT_EQ(a->arr->length, 1);
  EXPECT_EQ(a->arr->count, 1);
  ASSERT_EQ(out.kind, static_cast<uint32_t>(VALUE_PTR));
  EXPECT_EQ(out.ptr, &b->arr->items[2]);
  // The element handed out for further indexing is now an array.
  EXPECT_EQ(b->arr->items[2].kind, static_cast<uint32_t>(VALUE_ARRAY));
  Keep(b->arr->items[2].arr);
  EXPECT_EQ(VM_CurrentArrayHolder, b->arr->holder);

  // A number written through becomes an array.
  RValue* n = Track(new RValue(Real(5)));
  ASSERT_TRUE(RValue_ArrayGet(&out, n, nullptr, 0, true, true));
  ASSERT_EQ(n->kind, static_cast<uint32_t>(VALUE_ARRAY));
  Keep(n->arr);
  Keep(n->arr->items[0].arr);
  EXPECT_EQ(n->arr->length, 1);
}

TEST_F(ArrayTest, CopyRange) {
  RValue* a = NewArray({1, 2, 3, 4});
  CountedArray* source = a->arr;
  source->count = 2;  // as if another value held it
  CountedArray* all = Array_CopyRange(source, &m_ownerB, 0, ARRAY_COPY_WHOLE);
  Keep(all);
  EXPECT_EQ(all->length, 4);
  EXPECT_EQ(all->owner, &m_ownerB);
  EXPECT_EQ(all->count, 1);
  EXPECT_EQ(source->count, 1);
  CountedArray* mid = Array_CopyRange(source, nullptr, 1, 2);
  Keep(mid);
  ASSERT_EQ(mid->length, 2);
  EXPECT_EQ(mid->items[0].real, 2.0);
  EXPECT_EQ(mid->items[1].real, 3.0);
  source->count = 1;
  // A range past the end is cut to what exists.
  CountedArray* tail = Array_CopyRange(source, nullptr, 3, 10);
  Keep(tail);
  EXPECT_EQ(tail->length, 1);
  source->count = 1;
  EXPECT_EQ(Array_CopyRange(nullptr, nullptr, 0, 1), nullptr);
}

// ---------------------------------------------------------------------------
// Property accessor objects: element routines read and write through them.

namespace {

struct AccessorLog {
  CInstance* self = nullptr;
  int32_t argc = 0;
  double index = 0;
  double stored = 0;
  int calls = 0;
};
AccessorLog g_log;

void LogGetter(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  g_log = {self, argc, args[0].real, g_log.stored, g_log.calls + 1};
  RValue_InitReal(result, 40.0);
}

void LogSetter(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  g_log = {self, argc, args[1].real, RValue_GetReal(&args[0]), g_log.calls + 1};
}

}  // namespace

TEST_F(ArrayTest, PropertyAccessorsRunTheirGetterAndSetter) {
  int store = 0;
  CInstance* bound = reinterpret_cast<CInstance*>(&store);
  RValue prop;
  prop.flags = 0;
  RValue_InitObject(&prop, Property_Create(&store, LogGetter, LogSetter));
  g_log = {};

  RValue out;
  RValue_ReadThroughAccessor(&out, &prop, nullptr, 4);
  EXPECT_EQ(out.real, 40.0);
  EXPECT_EQ(g_log.self, bound);
  EXPECT_EQ(g_log.argc, 1);
  EXPECT_EQ(g_log.index, 4.0);

  // The whole-value read of a variable holding one goes through the getter too.
  ASSERT_TRUE(RValue_ArrayGet(&out, &prop, nullptr, ARRAY_INDEX_NONE, false, false));
  EXPECT_EQ(out.real, 40.0);
  EXPECT_EQ(g_log.index, static_cast<double>(ARRAY_INDEX_NONE));

  RValue x = Real(12);
  RValue_ArrayAssign(&prop, &x, nullptr, ARRAY_INDEX_NONE);
  EXPECT_EQ(g_log.stored, 12.0);
  EXPECT_EQ(g_log.argc, 2);
  EXPECT_EQ(RValue_Kind(&prop), static_cast<uint32_t>(VALUE_OBJECT));  // the slot keeps its accessor
  EXPECT_EQ(g_log.calls, 3);

  // An element holding an accessor is read and written through it as well.
  RValue* a = NewArray({0});
  RValue_Assign(&a->arr->items[0], &prop);
  ASSERT_TRUE(RValue_ArrayGet(&out, a, nullptr, 0, false, false));
  EXPECT_EQ(out.real, 40.0);
  EXPECT_EQ(g_log.index, 0.0);
  RValue_ArrayAssign(a, &x, nullptr, 0);
  EXPECT_EQ(g_log.stored, 12.0);
  EXPECT_EQ(RValue_Kind(&a->arr->items[0]), static_cast<uint32_t>(VALUE_OBJECT));
}

TEST_F(ArrayTest, PropertyAccessorErrors) {
  int store = 0;
  CInstance* someSelf = reinterpret_cast<CInstance*>(&store);
  RValue unbound, noGetter;
  unbound.flags = noGetter.flags = 0;
  RValue_InitObject(&unbound, Property_Create(nullptr, LogGetter, nullptr));
  RValue_InitObject(&noGetter, Property_Create(&store, nullptr, LogSetter));
  RValue out, x = Real(1);
  EXPECT_EQ(Raised([&] { RValue_ReadThroughAccessor(&out, &unbound, nullptr, 0); }),
            "Dynamically bound property called with NULL self");
  RValue_ReadThroughAccessor(&out, &unbound, someSelf, 0);  // the caller's self stands in
  EXPECT_EQ(g_log.self, someSelf);
  EXPECT_EQ(Raised([&] { RValue_AssignThroughAccessor(&unbound, &x, someSelf, 0); }), "Unable to set property");
  EXPECT_EQ(Raised([&] { RValue_ReadThroughAccessor(&out, &noGetter, nullptr, 0); }), "Unable to get property");
}

}  // namespace counted_test
