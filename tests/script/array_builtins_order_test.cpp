// Reordering (reverse, shuffle, sort with the built-in orders and with
// comparison functions, nested, inconsistent, throwing or changing the
// array), the distinct-value operations and equality.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/value/Random.h"
#include "tests/script/array_builtins_fixture.h"

namespace array_builtins_order_test {

using namespace arraytest;

namespace {

using ArrayOrderTest = ArrayBuiltinsTest;

// Reads each element through RValue_GetReal, so it suits arrays of numbers only. The vector is
// separate from the array: a test can sort it, or keep it while the array changes.
std::vector<double> Reals(const CValue& array) {
  std::vector<double> out;
  for (int32_t i = 0; i < array.Length(); ++i) out.push_back(RValue_GetReal(&array.v.arr->items[i]));
  return out;
}

// ---- reverse and shuffle ------------------------------------------------------------------

TEST_F(ArrayOrderTest, ReverseCopiesAndReverseExtSwapsInPlace) {
  // Offset 3 with length -2 visits indexes 3 and 2, that is the values 4 and 3. Reversing that
  // visit gives [3,4].
  EXPECT_EQ(ShowCall("array_reverse", {Arr({1, 2, 3, 4}), 3, -2}), "[3,4]");
  EXPECT_EQ(ShowCall("array_reverse", {Arr({1, "b", 3})}), "[3,\"b\",1]");
  CValue a = Arr({1, 2, 3, 4, 5});
  // The argument is a byte copy that points to the same array, so the swap shows in `a`. The
  // result is the number of elements covered, not the array.
  EXPECT_EQ(ShowCall("array_reverse_ext", {a}), "5");
  EXPECT_EQ(Show(a), "[5,4,3,2,1]");
  // Indexes 1 and 2 of [5,4,3,2,1] hold 4 and 3. Only these two change places.
  EXPECT_EQ(ShowCall("array_reverse_ext", {a, 1, 2}), "2");
  EXPECT_EQ(Show(a), "[5,3,4,2,1]");
}

// Fixes the exact use of the random generator. A shuffle that drew more or fewer numbers would
// shift every later random value for the same seed.
TEST_F(ArrayOrderTest, ShuffleDrawsTwiceForEachOfEightNSwaps) {
  const int32_t n = 10;
  // What the generator gives after the shuffle's 2 x 8n draws.
  Random_Seed(77);
  // With n = 10 there are 80 swaps of two draws each, so 160 numbers are thrown away and the next
  // one is kept for comparison.
  for (int32_t i = 0; i < 16 * n; ++i) Random_Next();
  const uint32_t after = Random_Next();

  Random_Seed(77);
  CValue source = Iota(n);
  CValue first = Call("array_shuffle", {source});
  // Matches only if the shuffle left the generator exactly 160 draws after the seed.
  EXPECT_EQ(Random_Next(), after);
  Random_Seed(77);
  CValue second = Call("array_shuffle", {source});
  EXPECT_EQ(Show(first), Show(second)) << "the same state gives the same permutation";
  EXPECT_EQ(Show(source), Show(Iota(n))) << "the source is not touched";
  // Sorting the shuffled values and comparing them with 0 to 9 shows that none was lost or
  // doubled.
  std::vector<double> sorted = Reals(first);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, Reals(Iota(n)));

  // In place over a block, same draws.
  Random_Seed(77);
  // A new array from the same seed, so the in-place form must reach the same permutation as the
  // copying form.
  CValue inPlace = Iota(n);
  Call("array_shuffle_ext", {inPlace});
  EXPECT_EQ(Show(inPlace), Show(first));
}

// The source's count must be the same after the call, and the result must be another array. An
// empty array still gives an empty array.
TEST_F(ArrayOrderTest, ShuffleCopiesWithoutTakingTheSourcesCount) {
  CValue a = Arr({1, 2, 3});
  const int32_t before = a.v.arr->count;
  CValue copy = Call("array_shuffle", {a});
  EXPECT_EQ(a.v.arr->count, before);
  EXPECT_NE(copy.v.arr, a.v.arr);
  EXPECT_EQ(Show(Call("array_shuffle", {Arr({})})), "[]");
}

// ---- sorting ---------------------------------------------------------------------------------

TEST_F(ArrayOrderTest, BuiltInOrdersSortInPlace) {
  // A bool as the second argument picks a built-in order: true sorts upwards, false downwards.
  CValue a = Arr({3, 1, 2});
  Call("array_sort", {a, true});
  EXPECT_EQ(Show(a), "[1,2,3]");
  Call("array_sort", {a, false});
  EXPECT_EQ(Show(a), "[3,2,1]");
  // Strings byte by byte; numbers within the epsilon are equal.
  CValue s = Arr({"b", "B", "a", "ab"});
  // "B" is byte 66 and "a" is 97, so the capital comes first. "a" is a prefix of "ab" and
  // therefore precedes it.
  Call("array_sort", {s, true});
  EXPECT_EQ(Show(s), "[\"B\",\"a\",\"ab\",\"b\"]");

  // Larger: sorted, and the same multiset of values.
  CValue big = Arr({});
  // A fixed start value and unsigned arithmetic, which wraps, give the same sequence in every run.
  // The 1000 values fall in 0 to 499, so there are many duplicates among them.
  uint32_t x = 12345;
  for (int32_t i = 0; i < 1000; ++i) {
    x = x * 1103515245u + 12345u;
    big[i] = static_cast<double>((x >> 8) % 500);
  }
  // Taken before the call, because the sort works in place. A later copy would compare the result
  // with itself.
  std::vector<double> expected = Reals(big);
  std::sort(expected.begin(), expected.end());
  Call("array_sort", {big, true});
  EXPECT_EQ(Reals(big), expected);

  // Counts are untouched: values move as they are.
  CValue inner = Arr({});
  // Read before `holder` exists. Afterwards the one extra count is the holder's element, so a sort
  // that counted values while moving them would show a different number.
  const int32_t before = inner.v.arr->count;
  CValue holder = Arr({2, inner, 1});
  Call("array_sort", {holder, true});
  EXPECT_EQ(inner.v.arr->count, before + 1);
}

// Shared by several comparison functions. Tests that depend on the number of the call set it to 0
// before they sort.
int32_t g_compares = 0;
// The sign of the difference decides: 3 - 5 = -2 puts 3 first. Since results are truncated, this
// orders whole numbers correctly, while 1.5 and 1 would count as equal.
RValue* Ascending(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  ++g_compares;
  RValue_SetReal(result, RValue_GetReal(args[0]) - RValue_GetReal(args[1]));
  return result;
}
// Returns 0.5 rather than 0, so the test tells truncation apart from a plain check of the sign.
RValue* AllEqual(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  RValue_SetReal(result, 0.5);
  return result;
}
uint32_t g_noise = 1;
// Ignores its arguments. The top two bits give 0 to 3, so the result is -1, 0, 1 or 2, and the
// same pair can get contradicting answers.
RValue* Inconsistent(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  g_noise = g_noise * 1664525u + 1013904223u;
  RValue_SetReal(result, static_cast<double>(static_cast<int32_t>(g_noise >> 30) - 1));
  return result;
}

TEST_F(ArrayOrderTest, ComparisonFunctionsDecideTheOrder) {
  CValue a = Arr({5, 3, 9, 1});
  Call("array_sort", {a, Fn(&Ascending)});
  EXPECT_EQ(Show(a), "[1,3,5,9]");
  EXPECT_GT(g_compares, 0);
  // A result between -1 and 1 truncates to 0: every pair is equal.
  CValue b = Arr({"c", "a", "b"});
  Call("array_sort", {b, Fn(&AllEqual)});
  EXPECT_EQ(Show(b), "[\"c\",\"a\",\"b\"]");
  // Anything but a bool is read as a function.
  EXPECT_EQ(ErrorOf("array_sort", {a, "up"}), "array_sort :: argument 1 is neither a method or a function");
}

// No order can be expected from random answers, so only the contents are checked: the sort must
// end, and each of 0 to n - 1 must still be there once.
TEST_F(ArrayOrderTest, AnInconsistentComparisonStillGivesAPermutation) {
  CValue f = Fn(&Inconsistent);
  for (int32_t n : {2, 7, 13, 100, 1000}) {
    CValue a = Iota(n);
    Call("array_sort", {a, f});
    std::vector<double> values = Reals(a);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, Reals(Iota(n))) << n;
  }
}

// Sorts each element (an array) by value, from inside the outer comparison.
RValue* SortInnerThenCompareLength(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  // Only the outer sort is active on entry. The inner sorts must remove their own contexts again,
  // which the second check after the loop confirms.
  EXPECT_EQ(ArraySort_ContextDepth(), 1);
  for (int32_t k = 0; k < 2; ++k) {
    CValue order = Fn(&Ascending);
    // The vector holds plain byte copies. `order` has to live until the call returns, since the
    // bytes do not keep the method alive.
    std::vector<RValue> bytes{*args[k], order.v};
    CValue ignored;
    BuiltinFunction_Invoke(BuiltinFunction_IndexOf("array_sort"), &ignored.v, nullptr, nullptr, 2, bytes.data());
  }
  EXPECT_EQ(ArraySort_ContextDepth(), 1);
  // Puts shorter rows first, for example 1 - 3 = -2. The inner sorts move elements but never
  // change a length, so the answers stay consistent between calls.
  RValue_SetReal(result, static_cast<double>(args[0]->arr->length - args[1]->arr->length));
  return result;
}

TEST_F(ArrayOrderTest, AComparisonFunctionMaySortToo) {
  // The lengths are 3, 1 and 2. Each row takes part in at least one comparison, so all of them end
  // up sorted inside as well.
  CValue rows = Arr({Arr({3, 1, 2}), Arr({9}), Arr({5, 4})});
  Call("array_sort", {rows, Fn(&SortInnerThenCompareLength)});
  EXPECT_EQ(Show(rows), "[[9],[4,5],[1,2,3]]");
  EXPECT_EQ(ArraySort_ContextDepth(), 0);
}

// Raises at its third call.
RValue* FailingOrder(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  // Sorting four elements takes at least three comparisons, so the error is sure to be reached
  // when the counter starts at 0.
  if (++g_compares == 3) Error_Raise("cannot order %s", "these");
  RValue_SetReal(result, RValue_GetReal(args[0]) - RValue_GetReal(args[1]));
  return result;
}

// An error halfway through must leave the array in its old order, with no half-sorted state, and
// must take the sort's context off the stack.
TEST_F(ArrayOrderTest, AFailingComparisonLeavesTheArrayWhole) {
  CValue a = Arr({4, 3, 2, 1});
  g_compares = 0;
  EXPECT_EQ(ErrorOf("array_sort", {a, Fn(&FailingOrder)}), "cannot order these");
  EXPECT_EQ(Show(a), "[4,3,2,1]");
  EXPECT_EQ(ArraySort_ContextDepth(), 0);
  // The built-in orders raise on unset values the same way.
  CValue u = Arr({1, 2});
  // Written straight into the element. The real 2 that it replaces owns nothing, so nothing has to
  // be released first.
  RValue_InitUnset(&u.v.arr->items[1]);
  EXPECT_EQ(ErrorOf("array_sort", {u, true}), "Cannot compare unset variables");
  EXPECT_EQ(RValue_Kind(&u.v.arr->items[1]), static_cast<uint32_t>(VALUE_UNSET));
}

// Changes the sorted array on every call and collects.
RValue* MeddlingOrder(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  // The count makes the first call special: only that call changes the array, while later ones
  // just collect and compare.
  ++g_compares;
  RValue* a = GlobalStruct->FindNamedVariable("a");
  if (g_compares == 1) {
    CValue fresh = Arr({"junk"});
    // Cut the array to one element and drop the global's hold on it.
    std::vector<RValue> bytes{*a};
    RValue one;
    one.flags = 0;
    RValue_InitReal(&one, 1);
    bytes.push_back(one);
    CValue ignored;
    // Cuts 20 elements to one during the sort, so the array no longer holds the other 19 structs
    // that are still to be compared.
    BuiltinFunction_Invoke(BuiltinFunction_IndexOf("array_resize"), &ignored.v, nullptr, nullptr, 2, bytes.data());
    // Must come before "a" is replaced. It keeps the cut array reachable, so that the test can
    // look at it after the sort.
    GlobalStruct->SetNamedValue("kept", a, RVALUE_FLAG_ALL_PROPERTIES);
    GlobalStruct->SetNamedValue("a", &fresh.v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  // Collects during every comparison, so the sort itself has to keep its elements alive.
  GC_SafePoint();
  // The kind is checked before `obj` is followed. Anything that is not a struct counts as 0.
  const double x = RValue_Kind(args[0]) == VALUE_OBJECT ? RValue_GetReal(args[0]->obj->FindNamedVariable("n")) : 0;
  const double y = RValue_Kind(args[1]) == VALUE_OBJECT ? RValue_GetReal(args[1]->obj->FindNamedVariable("n")) : 0;
  RValue_SetReal(result, x - y);
  return result;
}

TEST_F(ArrayOrderTest, AComparisonThatCutsTheArrayAndCollectsReadsNothingFreed) {
  GC_SetTorture(true);
  CValue a = Arr({});
  for (int32_t i = 0; i < 20; ++i) {
    CValue s = CValue::NewStruct();
    // The values run from 20 down to 1, so the struct that sorts first starts at the last index,
    // among those that the cut removes.
    s.Obj()->SetNamedReal("n", 20 - i, RVALUE_FLAG_ALL_PROPERTIES);
    a[i] = s;
  }
  Root("a", a);
  Root("f", Fn(&MeddlingOrder));
  // Drops the local hold. Otherwise this variable would keep the array alive and hide an early
  // release.
  a = CValue();
  g_compares = 0;
  Call("array_sort", {Global("a"), Global("f")});
  GC_SafePoint();
  // The cut array got the first of the sorted structs; the rest were let go.
  const CValue kept = Global("kept");
  // Stops the test here if the length is wrong, so that items[0] is not read from an empty array.
  ASSERT_EQ(kept.Length(), 1);
  EXPECT_EQ(RValue_GetReal(kept.v.arr->items[0].obj->FindNamedVariable("n")), 1.0);
}

// ---- distinct values and equality -------------------------------------------------------------

TEST_F(ArrayOrderTest, DistinctValuesByHash) {
  EXPECT_EQ(ShowCall("array_unique", {Arr({1, 1, 2, "1"})}), "[1,2,\"1\"]");
  EXPECT_EQ(ShowCall("array_unique", {Arr({1, CValue::Int32(1)})}), "[1,i1]") << "real 1 and int32 1 hash apart";
  CValue u = Arr({1, 2, 1, 3, 2});
  // The distinct values 1, 2, 3 fill the first three places. The length stays 5, and the last two
  // places keep their old 3 and 2.
  EXPECT_EQ(ShowCall("array_unique_ext", {u}), "3");
  EXPECT_EQ(Show(u), "[1,2,3,3,2]");
  CValue back = Arr({3, 3, 1, 2, 2});
  // Starts at index 4 and walks back over 2, 2, 1, 3, 3. The distinct 2, 1, 3 go to indexes 4, 3
  // and 2, while indexes 1 and 0 stay as they were.
  EXPECT_EQ(ShowCall("array_unique_ext", {back, -1, -5}), "3");
  EXPECT_EQ(Show(back), "[3,3,3,1,2]") << "written from the start in the visiting direction";

  EXPECT_EQ(ShowCall("array_union", {Arr({1, 2}), Arr({2, 3})}), "[1,2,3]");
  EXPECT_EQ(ShowCall("array_union", {Arr({"a", "a"}), Arr({}), Arr({"b", "a"})}), "[\"a\",\"b\"]");
  EXPECT_EQ(ShowCall("array_intersection", {Arr({1, 2, 2, 3}), Arr({2, 3, 4})}), "[2,3]");
  // A value must be in every array. 3 is missing from the last one, and the repeated 2 there adds
  // no second result.
  EXPECT_EQ(ShowCall("array_intersection", {Arr({1, 2, 3}), Arr({3, 2}), Arr({2, 2})}), "[2]");
  EXPECT_EQ(ShowCall("array_intersection", {Arr({1, 2}), Arr({})}), "[]");

  EXPECT_EQ(ErrorOf("array_union", {Arr({1})}), "array_union :: needs at least 2 arguments to operate on");
  EXPECT_EQ(ErrorOf("array_intersection", {Arr({1})}),
            "array_intersection :: needs at least 2 arguments to operate on");
  // Arguments are numbered from 0 in these messages, so the second one is argument 1.
  EXPECT_EQ(ErrorOf("array_union", {Arr({1}), 5}), "array_union :: argument 1 is not an array");
  EXPECT_EQ(ErrorOf("array_intersection", {Arr({1}), Arr({1}), "x"}),
            "array_intersection :: argument 2 is not an array");
}

TEST_F(ArrayOrderTest, EqualityComparesElementsAndNestedArrays) {
  struct Case {
    CValue a, b;
    bool equal;
  };
  CValue shared = Arr({1});
  // 0.1 + 0.2 is not exactly 0.3 as a double, so that row passes only through the epsilon. The
  // `shared` row has the same inner array on both sides.
  const Case cases[] = {
      {Arr({1, Arr({2})}), Arr({1, Arr({2})}), true},
      {Arr({0.3}), Arr({0.1 + 0.2}), true},
      {Arr({1, Arr({2})}), Arr({1, Arr({3})}), false},
      {Arr({1, 2}), Arr({1}), false},
      {Arr({Arr({1, 2})}), Arr({Arr({1})}), false},
      {Arr({"a"}), Arr({"a"}), true},
      {Arr({"a"}), Arr({"b"}), false},
      {Arr({shared}), Arr({shared}), true},
      {Arr({}), Arr({}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call("array_equals", {c.a, c.b}).Bool(), c.equal) << Show(c.a) << " vs " << Show(c.b);
  }
  EXPECT_EQ(ErrorOf("array_equals", {Arr({})}), "array_equals :: takes 2 arguments");
  EXPECT_EQ(ErrorOf("array_equals", {Arr({}), 1}), "array_equals :: argument 1 is not an array");
}

TEST_F(ArrayOrderTest, ArraysHoldingThemselvesCompareWithoutEndlessRecursion) {
  // a = [1, a] and b = [1, b]: each holds itself.
  CValue a = Arr({1, 0});
  CValue b = Arr({1, 0});
  // Replaces the placeholder 0 with the array itself.
  RValue_ArraySetElement(&a.v, &a.v, nullptr, 1);
  RValue_ArraySetElement(&b.v, &b.v, nullptr, 1);
  // Array_Equals gives 0 for equal, the opposite sense of the array_equals built-in. Index 1 leads
  // back to the pair a, b, so the comparison must not enter that pair again.
  EXPECT_EQ(Array_Equals(a.v.arr, b.v.arr), 0);
  RValue two;
  two.flags = 0;
  RValue_InitReal(&two, 2);
  // Makes b = [2, b]. The handling of cycles must not hide a plain difference at index 0.
  RValue_ArraySetElement(&b.v, &two, nullptr, 0);
  EXPECT_NE(Array_Equals(a.v.arr, b.v.arr), 0);

  // Deep nesting is compared without deep native recursion.
  CValue deepA = Arr({});
  CValue deepB = Arr({});
  // Each round wraps the previous array in a new one, which gives a chain 50000 levels deep on
  // each side.
  for (int32_t i = 0; i < 50000; ++i) {
    deepA = Arr({deepA});
    deepB = Arr({deepB});
  }
  EXPECT_EQ(Array_Equals(deepA.v.arr, deepB.v.arr), 0);
}

TEST_F(ArrayOrderTest, SubArraysSharedAtEveryLevelCompareOncePerPair) {
  // a = [a', a'] at each of 40 levels: 2^40 paths, 41 arrays per side. Only
  // a comparison that remembers equal pairs ends; a difference at the
  // bottom is still found.
  CValue a = Arr({1});
  CValue b = Arr({1});
  CValue c = Arr({2});
  for (int32_t level = 0; level < 40; ++level) {
    // Both elements are the same array, so a level adds one array per side but doubles the number
    // of paths.
    a = Arr({a, a});
    b = Arr({b, b});
    c = Arr({c, c});
  }
  EXPECT_TRUE(Call("array_equals", {a, b}).Bool());
  EXPECT_FALSE(Call("array_equals", {a, c}).Bool());
}

}  // namespace

}  // namespace array_builtins_order_test
