// The range rule of optional offset and length arguments, as one table that
// every built-in taking such arguments must follow: each built-in's result
// is turned back into the list of indexes it visited (or selected) and
// compared with the table's.
#include <algorithm>
#include <set>

#include "tests/script/array_builtins_fixture.h"

namespace array_builtins_range_test {

using namespace arraytest;

namespace {

// `visited` is in visiting order, which runs downwards for a negative length. The tests fill
// arrays with Iota, where element i holds i, so the same list also serves as the expected values.
struct RangeCase {
  int32_t n;
  std::vector<double> range;  // none, offset, or offset and length
  std::vector<int32_t> visited;
};

// Offset -1 with n = 5 starts at 4, and length -2 then visits 4 and 3. For -0.5 the addition comes
// before the truncation: truncating first would give 0 instead of 4. The rows with n = 0 check
// that an empty array visits nothing, whatever the arguments.
const RangeCase kRangeCases[] = {
    {0, {}, {}},
    {0, {2, -3}, {}},
    {5, {}, {0, 1, 2, 3, 4}},
    {5, {2}, {2, 3, 4}},
    {5, {10}, {4}},                   // past the end: the last element
    {5, {-1}, {4}},                   // negative: from the end
    {5, {-2}, {3, 4}},
    {5, {-10}, {0, 1, 2, 3, 4}},      // ... never before 0
    {5, {-0.5}, {4}},                 // -0.5 + 5 truncates to 4
    {5, {2, 2}, {2, 3}},
    {5, {2, 100}, {2, 3, 4}},
    {5, {2, -2}, {2, 1}},             // negative length walks backwards
    {5, {3, -10}, {3, 2, 1, 0}},
    {5, {-1, -2}, {4, 3}},
    {5, {10, -1}, {4}},
    {5, {1.9, 1.9}, {1}},             // both truncated toward zero
    {5, {0, 0}, {}},
    {1, {0, -1}, {0}},
};

// The recording functions only append to this list, so it must be cleared before each call under
// test.
std::vector<int32_t> g_visits;

// args[0] is the element and args[1] its index. Returning the element makes a map produce a copy
// and makes the in-place map write back what was there. The old result is freed first, since
// freeing after the copy would release the new value.
RValue* RecordAndEcho(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  g_visits.push_back(RValue_GetInt32(args[1]));
  RValue_Free(result);
  RValue_CopyConstruct(result, args[0]);
  return result;
}
// Accepting everything keeps array_filter, array_copy_while and array_all going to the end of the
// range.
RValue* RecordAndAccept(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  g_visits.push_back(RValue_GetInt32(args[1]));
  RValue_SetBool(result, 1);
  return result;
}
// Rejecting everything does the same for array_any and array_find_index, which would stop at the
// first accepted element.
RValue* RecordAndReject(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  g_visits.push_back(RValue_GetInt32(args[1]));
  RValue_SetBool(result, 0);
  return result;
}
// The index is args[2] here, because the accumulated value comes first. Handing that value back
// leaves it unchanged from step to step.
RValue* RecordReduction(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  g_visits.push_back(RValue_GetInt32(args[2]));
  RValue_Free(result);
  RValue_CopyConstruct(result, args[0]);
  return result;
}

std::vector<int32_t> Ints(const CValue& array) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < array.Length(); ++i) out.push_back(RValue_GetInt32(&array.v.arr->items[i]));
  return out;
}

class ArrayRangeTest : public ArrayBuiltinsTest {
 protected:
  // name(lead..., the case's range arguments).
  CValue CallWithRange(const char* name, std::vector<CValue> lead, const RangeCase& c) {
    // `lead` is a copy, so appending leaves the caller's list alone. It also keeps the values
    // alive during the call, as Bytes only copies their bits.
    for (double r : c.range) lead.emplace_back(r);
    return CallBytes(name, Bytes(lead));
  }
};

// Names the row in failure messages, since one test loops over the whole table.
std::string Describe(const RangeCase& c) {
  std::string text = "n=" + std::to_string(c.n) + " range=";
  for (double r : c.range) text += std::to_string(r) + " ";
  return text;
}

TEST_F(ArrayRangeTest, TheRuleComputesTheVisitedIndexes) {
  for (const RangeCase& c : kRangeCases) {
    // The flags tell a missing argument from a given 0. An absent offset or length is passed as 0
    // with its flag false.
    const ArrayRange r = ArrayRange_Compute(c.n, !c.range.empty(), c.range.empty() ? 0 : c.range[0],
                                            c.range.size() > 1, c.range.size() > 1 ? c.range[1] : 0);
    std::vector<int32_t> visited;
    // For offset 2 and length -2 the start is 2 and the step -1, which gives 2 and then 1.
    for (int32_t k = 0; k < r.count; ++k) visited.push_back(r.start + k * r.step);
    EXPECT_EQ(visited, c.visited) << Describe(c);
  }
}

TEST_F(ArrayRangeTest, PerElementBuiltinsVisitTheRange) {
  CValue echo = Fn(&RecordAndEcho);
  CValue accept = Fn(&RecordAndAccept);
  CValue reject = Fn(&RecordAndReject);
  CValue reduction = Fn(&RecordReduction);
  for (const RangeCase& c : kRangeCases) {
    const std::string what = Describe(c);
    CValue a = Iota(c.n);

    struct Visit {
      const char* name;
      const CValue* function;
      bool resultIsVisited;  // the new array lists the visited elements
    };
    // Each built-in is paired with a function whose answer does not end the walk early, so the
    // recorded indexes can be compared with the full range.
    const Visit visits[] = {
        {"array_foreach", &echo, false},   {"array_map", &echo, true},        {"array_filter", &accept, true},
        {"array_copy_while", &accept, true}, {"array_any", &reject, false},   {"array_all", &accept, false},
        {"array_find_index", &reject, false}, {"array_filter_ext", &accept, false},
        {"array_map_ext", &echo, false},
    };
    for (const Visit& v : visits) {
      g_visits.clear();
      // The same array serves all the built-ins in turn. This works because the _ext forms put
      // every element back in its own place.
      CValue r = CallWithRange(v.name, {a, *v.function}, c);
      EXPECT_EQ(g_visits, c.visited) << v.name << " " << what;
      if (v.resultIsVisited) {
        EXPECT_EQ(Ints(r), c.visited) << v.name << " " << what;
      }
    }
    // Every element still in place after the _ext forms that wrote it back.
    EXPECT_EQ(Show(a), Show(Iota(c.n))) << what;

    // The reduction's range arguments come after the initial value.
    g_visits.clear();
    // The initial value has to be present, as the range arguments follow it by position.
    std::vector<CValue> lead{a, reduction, CValue(-1)};
    for (double r : c.range) lead.emplace_back(r);
    CallBytes("array_reduce", Bytes(lead));
    EXPECT_EQ(g_visits, c.visited) << "array_reduce " << what;
  }
}

TEST_F(ArrayRangeTest, SearchesLookOnlyInsideTheRange) {
  for (const RangeCase& c : kRangeCases) {
    const std::string what = Describe(c);
    CValue a = Iota(c.n);
    // Membership is all that matters for a search, so the visiting order is dropped.
    const std::set<int32_t> inside(c.visited.begin(), c.visited.end());
    for (int32_t value = 0; value < c.n; ++value) {
      const bool in = inside.count(value) != 0;
      EXPECT_EQ(CallWithRange("array_contains", {a, CValue(value)}, c).Bool(), in) << value << " " << what;
      // Each value equals its own index and occurs once, so the index found is the value itself
      // whichever way the range runs. -1 means not found.
      EXPECT_EQ(CallWithRange("array_get_index", {a, CValue(value)}, c).Real(), in ? value : -1) << value << " " << what;
      // array_contains_ext puts its flag before the range.
      std::vector<CValue> lead{a, Arr({CValue(value)}), CValue(false)};
      for (double r : c.range) lead.emplace_back(r);
      EXPECT_EQ(CallBytes("array_contains_ext", Bytes(lead)).Bool(), in) << value << " " << what;
    }
  }
}

TEST_F(ArrayRangeTest, ReorderingAndSetBuiltinsTakeTheRangeAfterTheArray) {
  for (const RangeCase& c : kRangeCases) {
    const std::string what = Describe(c);
    // Reversal applies to the visiting order: offset 2 with length -2 visits 2, 1 and so returns
    // 1, 2.
    std::vector<int32_t> reversed(c.visited.rbegin(), c.visited.rend());

    CValue a = Iota(c.n);
    EXPECT_EQ(Ints(CallWithRange("array_reverse", {a}, c)), reversed) << what;
    EXPECT_EQ(Ints(CallWithRange("array_unique", {a}, c)), c.visited) << what;
    // All values differ, so nothing is dropped and each is written back to where it was read. That
    // is why `a` must be unchanged below.
    EXPECT_EQ(CallWithRange("array_unique_ext", {a}, c).Real(), static_cast<double>(c.visited.size())) << what;
    EXPECT_EQ(Show(a), Show(Iota(c.n))) << what;

    // In place: the visited positions now hold their values in reverse.
    EXPECT_EQ(CallWithRange("array_reverse_ext", {a}, c).Real(), static_cast<double>(c.visited.size())) << what;
    std::vector<int32_t> expected = Ints(Iota(c.n));
    // Offset 2 with length 2 visits 2 and 3, so these positions get 3 and 2, and the whole array
    // becomes [0,1,3,2,4].
    for (size_t k = 0; k < c.visited.size(); ++k) expected[static_cast<size_t>(c.visited[k])] = reversed[k];
    EXPECT_EQ(Ints(a), expected) << what;

    // A shuffle keeps the selected block's elements, whatever their order.
    CValue b = Iota(c.n);
    std::vector<int32_t> shuffled = Ints(CallWithRange("array_shuffle", {b}, c));
    std::vector<int32_t> block = c.visited;
    // Both lists are sorted, because the shuffle's order is random and a backward range lists its
    // block downwards.
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(block.begin(), block.end());
    EXPECT_EQ(shuffled, block) << what;
    CallWithRange("array_shuffle_ext", {b}, c);
    std::vector<int32_t> outside = Ints(b);
    // Marks the shuffled positions with -1, which no element can hold, so the loop below checks
    // only that elements outside the block stayed in place.
    for (int32_t i : c.visited) outside[static_cast<size_t>(i)] = -1;
    for (size_t i = 0; i < outside.size(); ++i) {
      if (outside[i] >= 0) {
        EXPECT_EQ(outside[i], static_cast<int32_t>(i)) << what;
      }
    }
  }
}

TEST_F(ArrayRangeTest, CopyAndDeleteTakeBothRangeArguments) {
  for (const RangeCase& c : kRangeCases) {
    // Both range arguments are passed by position below, so rows with fewer than two are left out.
    if (c.range.size() != 2) continue;
    const std::string what = Describe(c);
    CValue src = Iota(c.n);
    CValue dest = Arr({});
    // The 0 is the position in `dest`, which starts empty. A backward range also copies backwards,
    // so 2, -2 gives [2,1].
    Call("array_copy", {dest, 0, src, c.range[0], c.range[1]});
    EXPECT_EQ(Ints(dest), c.visited) << what;

    CValue a = Iota(c.n);
    Call("array_delete", {a, c.range[0], c.range[1]});
    std::vector<int32_t> rest;
    // The direction makes no difference to a deletion: 2, -2 removes indexes 2 and 1 and leaves
    // [0,3,4].
    const std::set<int32_t> gone(c.visited.begin(), c.visited.end());
    for (int32_t i = 0; i < c.n; ++i) {
      if (gone.count(i) == 0) rest.push_back(i);
    }
    EXPECT_EQ(Ints(a), rest) << what;
  }
}

}  // namespace

}  // namespace array_builtins_range_test
