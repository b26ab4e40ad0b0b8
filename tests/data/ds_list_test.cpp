// Lists: positional edits and their edge positions, search, sort and
// shuffle, marks and the children that a clear (not a delete) destroys,
// cycles of marked children, and values that the collector must see.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/DsBuiltinsInternal.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Console.h"
#include "engine/value/Random.h"
#include "engine/value/ValueOps.h"
#include "tests/data/ds_fixture.h"

namespace ds_list_test {

namespace {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Both helpers read through the built-ins rather than the list's own storage, so they see what a
// script would see. Tests that care about capacity, raw kind words or vacated slots go to
// DsList_Find instead.
class DsListTest : public dstest::DsTest {
 protected:
  // Asks for the size once and then reads each position as a number, so it suits lists whose
  // entries are numeric. Lists that hold text are checked entry by entry in the tests.
  std::vector<double> Reals(const V& list) {
    std::vector<double> out;
    const int n = static_cast<int>(Call("ds_list_size", {list}).Real());
    for (int i = 0; i < n; ++i) out.push_back(Call("ds_list_find_value", {list, V(i)}).Real());
    return out;
  }
  // The type is needed beside the index because lists and maps are numbered separately: list 0 and
  // map 0 can exist at the same time.
  bool Exists(int32_t index, int32_t type) { return Call("ds_exists", {V(index), V(type)}).Real() == 1.0; }
};

// The built-ins differ in how they treat a position outside the list. Set grows it, insert and
// delete ignore the call, replace raises an error, and find_value gives undefined. A negative
// position is an error for set_post and set_pre, but only a console message for set.
TEST_F(DsListTest, EditsAtTheEdgePositions) {
  const V list = Call("ds_list_create");
  // The list is empty, so writing position 5 must create positions 0 to 4 as well; the size
  // becomes 6.
  Call("ds_list_set", {list, V(5), V(7)});
  EXPECT_EQ(Reals(list), (std::vector<double>{0, 0, 0, 0, 0, 7})) << "set past the end grows with zeros";

  const V two = Call("ds_list_create");
  Call("ds_list_add", {two, V(1), V(2)});
  // Position 3 of a two-entry list has no old value to hand back, so the post form reports 0. The
  // pre form on the next line returns the value just stored.
  EXPECT_EQ(Call("ds_list_set_post", {two, V(3), V(9)}).Real(), 0) << "the old value past the end is 0";
  EXPECT_EQ(Call("ds_list_set_pre", {two, V(0), V("x")}).Text(), "x");
  // The post form returns what the previous call stored, which shows that set_pre really wrote "x"
  // and did not merely echo it.
  EXPECT_EQ(Call("ds_list_set_post", {two, V(0), V(4)}).Text(), "x");

  const V l = Call("ds_list_create");
  Call("ds_list_add", {l, V(1), V(2), V(3)});
  Call("ds_list_insert", {l, V(3), V(4)});
  EXPECT_EQ(Reals(l), (std::vector<double>{1, 2, 3, 4})) << "insert at size appends";
  // The size is 4 here, so 4 would be the last valid insert position and 5 is the first one
  // ignored.
  Call("ds_list_insert", {l, V(5), V(9)});
  Call("ds_list_insert", {l, V(-1), V(9)});
  EXPECT_EQ(Reals(l), (std::vector<double>{1, 2, 3, 4})) << "insert past size or below 0 does nothing";
  Call("ds_list_insert", {l, V(0), V(0)});
  // After the insert at 0 the list has five entries, so -1 and 5 lie just outside the valid range
  // 0 to 4 on either side.
  Call("ds_list_delete", {l, V(-1)});
  Call("ds_list_delete", {l, V(5)});
  EXPECT_EQ(Reals(l), (std::vector<double>{0, 1, 2, 3, 4}));
  // Deleting 4 drops the last entry and leaves 0, 1, 2, 3. Deleting 1 then shifts the tail down to
  // 0, 2, 3.
  Call("ds_list_delete", {l, V(4)});
  Call("ds_list_delete", {l, V(1)});
  EXPECT_EQ(Reals(l), (std::vector<double>{0, 2, 3}));
  // The count is now 3, so slot 3 lies outside the list but still inside its storage. It has to be
  // read directly because find_value answers undefined there.
  EXPECT_EQ(DsList_Find(l.Index())->m_entries[3].kind, static_cast<uint32_t>(VALUE_REAL)) << "vacated entries are 0";
  EXPECT_EQ(DsList_Find(l.Index())->m_entries[3].real, 0.0);

  // Position 3 equals the size. Replace refuses it where set would have grown the list.
  EXPECT_EQ(ErrorOf("ds_list_replace", {l, V(3), V(1)}), "ds_list_replace :: Trying to access an out-of-bounds index [| 3]");
  EXPECT_EQ(ErrorOf("ds_list_replace", {l, V(-2), V(1)}), "ds_list_replace :: Trying to access an out-of-bounds index [| -2]");
  Call("ds_list_replace", {l, V(2), V(8)});
  EXPECT_EQ(Reals(l), (std::vector<double>{0, 2, 8}));
  EXPECT_EQ(ErrorOf("ds_list_set_post", {l, V(-1), V(1)}), "DS_LIST index is negative (-1)\n");
  EXPECT_EQ(ErrorOf("ds_list_set_pre", {l, V(-3), V(1)}), "DS_LIST index is negative (-3)\n");
  {
    // The capture lives in its own block so that it covers just this one call. The empty error
    // text shows that set with a negative position reports to the debug console and carries on.
    CConsoleCapture capture(PlatformConsole::Debug);
    EXPECT_EQ(ErrorOf("ds_list_set", {l, V(-1), V(1)}), "");
    EXPECT_EQ(capture.Text(), "LIST " + std::to_string(l.Index()) + " index is negative (-1)\n");
  }
  EXPECT_TRUE(Call("ds_list_find_value", {l, V(3)}).IsUndefined());
  EXPECT_TRUE(Call("ds_list_find_value", {l, V(-1)}).IsUndefined());
  EXPECT_EQ(Call("ds_list_empty", {l}).Real(), 0);
}

TEST_F(DsListTest, GrowthRulesOfAddInsertAndSet) {
  const V l = Call("ds_list_create");
  // The pointer is kept across all the adds below. Growth must therefore replace the entry storage
  // and leave the CDS_List object where it is.
  CDS_List* list = DsList_Find(l.Index());
  Call("ds_list_add", {l, V(1)});
  EXPECT_EQ(list->m_capacity, 16);
  // These 16 adds bring the count to 17, one more than the first allocation holds, which forces
  // the step from 16 to 32.
  for (int i = 0; i < 16; ++i) Call("ds_list_add", {l, V(i)});
  EXPECT_EQ(list->m_capacity, 32);
  for (int i = 0; i < 200; ++i) Call("ds_list_add", {l, V(i)});
  EXPECT_EQ(list->m_count, 217);
  // 32 -> 48 -> ... each step adds max(16, capacity / 8).
  int32_t expected = 16;
  while (expected < 217) expected += std::max(16, expected / 8);
  EXPECT_EQ(list->m_capacity, expected);
  const V s = Call("ds_list_create");
  // Set sizes the storage from the position in one go instead of stepping: 40 + 1 + 16 = 57.
  Call("ds_list_set", {s, V(40), V(1)});
  EXPECT_EQ(DsList_Find(s.Index())->m_capacity, 57) << "set: pos + 1 + 16";
}

// The search returns the first position whose value matches under the current precision, so the
// order of the entries decides which of several near matches is found.
TEST_F(DsListTest, FindIndexUsesThePrecisionAndKindsAreMasked) {
  const V l = Call("ds_list_create");
  Call("ds_list_add", {l, V("1"), V(2), V(1.05), V::Int32(7)});
  Call("ds_set_precision", {V(0.1)});
  EXPECT_EQ(Call("ds_list_find_index", {l, V(1)}).Real(), 0) << "the numeric string compares first";
  // With the string gone the list is 2, 1.05, 7. A search for 1 passes over 2 and stops at 1.05,
  // which differs by 0.05.
  Call("ds_list_delete", {l, V(0)});
  EXPECT_EQ(Call("ds_list_find_index", {l, V(1)}).Real(), 1) << "1.05 within 0.1 of 1";
  EXPECT_EQ(Call("ds_list_find_index", {l, V(7)}).Real(), 2) << "int32 7 equals 7";
  EXPECT_EQ(Call("ds_list_find_index", {l, V("zzz")}).Real(), -1);
  // A marked entry is still a real: every kind test looks at the low 24 bits.
  Call("ds_list_mark_as_map", {l, V(0)});
  // The mark is stored in the same word as the kind, above the low 24 bits. Comparing the whole
  // word with VALUE_REAL would fail for this entry, so code that tests the kind has to mask first.
  EXPECT_EQ(DsList_Find(l.Index())->m_entries[0].kind, DS_MARK_MAP | VALUE_REAL);
  EXPECT_EQ(Call("ds_list_find_index", {l, V(2)}).Real(), 0);
  const V found = Call("ds_list_find_value", {l, V(0)});
  EXPECT_EQ(found.kindWord(), static_cast<uint32_t>(VALUE_REAL)) << "handed back without marks";
  // The second argument 0 asks for descending order, giving 7, 2, 1.05. The marked 2 lands at
  // position 1; had the mark confused the comparison it could have ended elsewhere.
  Call("ds_list_sort", {l, V(0)});
  EXPECT_EQ(Call("ds_list_find_index", {l, V(2)}).Real(), 1) << "sorted numerically despite the mark";
}

// Marks belong to the entry, not to the value. Reads and the marking calls strip them from their
// results, copy carries them over, and set_post hands them out with the old value.
TEST_F(DsListTest, MarksAreSetClearedOnReadAndKeptBySetPostAndCopy) {
  const V l = Call("ds_list_create");
  Call("ds_list_add", {l, V(3), V(4)});
  // The marking call returns the entry's value without the mark it has just set, so the kind word
  // is a plain real.
  EXPECT_EQ(Call("ds_list_mark_as_list", {l, V(0)}).kindWord(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(Call("ds_list_mark_as_map", {l, V(0)}).Real(), 3);
  EXPECT_EQ(Call("ds_list_is_map", {l, V(0)}).Real(), 1);
  EXPECT_EQ(Call("ds_list_is_list", {l, V(0)}).Real(), 1) << "the other mark stays";
  EXPECT_EQ(Call("ds_list_is_map", {l, V(1)}).kind(), VALUE_BOOL);
  EXPECT_EQ(Call("ds_list_is_map", {l, V(1)}).Real(), 0);
  // Position 2 is one past the end. The question gives undefined there, while the marking call
  // below gives -1, so a caller must not expect the same failure value from both.
  EXPECT_TRUE(Call("ds_list_is_list", {l, V(2)}).IsUndefined());
  EXPECT_EQ(Call("ds_list_mark_as_map", {l, V(2)}).Real(), -1);
  const V copy = Call("ds_list_create");
  Call("ds_list_copy", {copy, l});
  EXPECT_EQ(Call("ds_list_is_map", {copy, V(0)}).Real(), 1) << "copy keeps marks";
  // Both marks set above come back in the kind word of the old value. This is the one read here
  // that does not strip them.
  EXPECT_EQ(Call("ds_list_set_post", {l, V(0), V(9)}).kindWord(), DS_MARK_MAP | DS_MARK_LIST | VALUE_REAL);
  EXPECT_EQ(Call("ds_list_is_map", {l, V(0)}).Real(), 0) << "a store replaces the whole kind word";
}

// A marked child is destroyed when its list is cleared or destroyed. Removing or overwriting the
// single entry just forgets the reference, and the child lives on until something else frees it.
TEST_F(DsListTest, MarkedChildrenGoWithClearAndDestroyButNotWithDeleteOrOverwrite) {
  struct Case {
    const char* what;
    const char* call;
    bool childGone;
  };
  const Case cases[] = {
      {"clear", "ds_list_clear", true},
      {"destroy", "ds_list_destroy", true},
      {"delete", "ds_list_delete", false},
      {"overwrite", "ds_list_set", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The delete and overwrite rows leave their children alive, so the tables are emptied before
    // each row to keep indices from carrying over.
    DS_FreeAll();
    const V parent = Call("ds_list_create");
    const V map = Call("ds_map_create");
    const V list = Call("ds_list_create");
    Call("ds_map_add", {map, V("k"), V(1)});
    Call("ds_list_add", {parent, map, list});
    Call("ds_list_mark_as_map", {parent, V(0)});
    Call("ds_list_mark_as_list", {parent, V(1)});
    if (std::string(c.call) == "ds_list_delete") {
      // The higher position goes first. Deleting 0 first would shift the list's entry down to 0,
      // and the second call at position 1 would then be past the end and do nothing.
      Call(c.call, {parent, V(1)});
      Call(c.call, {parent, V(0)});
    } else if (std::string(c.call) == "ds_list_set") {
      Call(c.call, {parent, V(0), V(0)});
      Call(c.call, {parent, V(1), V(0)});
    } else {
      Call(c.call, {parent});
    }
    EXPECT_EQ(Exists(map.Index(), DS_TYPE_MAP), !c.childGone);
    EXPECT_EQ(Exists(list.Index(), DS_TYPE_LIST), !c.childGone);
  }
}

// A mark is only a claim about the entry, and the clear must check it. Map 0 is the witness: it
// would disappear if "text" were read as index 0, or if the entry 0 marked as a list were looked
// up among the maps.
TEST_F(DsListTest, AMarkNamesWhateverHasThatIndexAndNothingElse) {
  const V parent = Call("ds_list_create");  // list 0
  const V map = Call("ds_map_create");      // map 0
  Call("ds_list_add", {parent, V(5), V("text"), V(0)});
  Call("ds_list_mark_as_map", {parent, V(0)});  // map 5 does not exist
  Call("ds_list_mark_as_map", {parent, V(1)});  // not a number
  // Clearing the parent reaches the parent again through its own entry. The clear has to notice
  // that it is already running on this list, or it would destroy the list it is working on.
  Call("ds_list_mark_as_list", {parent, V(2)}); // list 0 is the parent itself
  Call("ds_list_clear", {parent});
  EXPECT_TRUE(Exists(map.Index(), DS_TYPE_MAP));
  EXPECT_TRUE(Exists(parent.Index(), DS_TYPE_LIST)) << "a list whose clear is running is not destroyed by it";
  EXPECT_EQ(Call("ds_list_size", {parent}).Real(), 0);
}

// Destroying a leads to b, then to m, and from m back to a while a is still being destroyed. The
// walk must stop there instead of freeing a twice or recursing without end.
TEST_F(DsListTest, CyclesOfMarkedChildrenAreDestroyedOnce) {
  // list a -> list b -> map m -> list a
  const V a = Call("ds_list_create");
  const V b = Call("ds_list_create");
  const V m = Call("ds_map_create");
  Call("ds_list_add", {a, b});
  Call("ds_list_mark_as_list", {a, V(0)});
  Call("ds_list_add", {b, m});
  Call("ds_list_mark_as_map", {b, V(0)});
  // The map built-in stores the list as a marked child in one step, so no separate marking call is
  // needed as it is for list entries.
  Call("ds_map_add_list", {m, V("back"), a});
  Call("ds_list_destroy", {a});
  EXPECT_FALSE(Exists(a.Index(), DS_TYPE_LIST));
  EXPECT_FALSE(Exists(b.Index(), DS_TYPE_LIST));
  EXPECT_FALSE(Exists(m.Index(), DS_TYPE_MAP));

  // Clearing (not destroying) the map of a cycle keeps it.
  const V m2 = Call("ds_map_create");
  const V l2 = Call("ds_list_create");
  Call("ds_map_add_list", {m2, V("l"), l2});
  Call("ds_list_add", {l2, m2});
  Call("ds_list_mark_as_map", {l2, V(0)});
  // The clear of m2 destroys l2, and l2 in turn holds m2 as a marked child. Because m2 is in the
  // middle of its own clear it is left alone and survives, empty.
  Call("ds_map_clear", {m2});
  EXPECT_TRUE(Exists(m2.Index(), DS_TYPE_MAP));
  EXPECT_FALSE(Exists(l2.Index(), DS_TYPE_LIST));
}

// Each row sorts its input once and compares the result position by position, in value and in
// kind.
TEST_F(DsListTest, SortOrdersByTheValueComparison) {
  struct Case {
    const char* what;
    std::vector<V> input;
    bool ascending;
    std::vector<V> expected;
  };
  // In the mixed row 2 comes before "10" and "3" as a number, while "10" comes before "3" because
  // the two strings compare by their first byte. In the byte-wise row "B" precedes "a" because
  // capitals have lower codes.
  const Case cases[] = {
      {"descending", {V(1), V(3), V(2)}, false, {V(3), V(2), V(1)}},
      {"ascending", {V(3), V(-1), V(2.5), V(0)}, true, {V(-1), V(0), V(2.5), V(3)}},
      {"strings byte-wise", {V("b"), V("B"), V("ab"), V("a")}, true, {V("B"), V("a"), V("ab"), V("b")}},
      // A string against a number compares as a number, two strings byte-wise.
      {"numeric strings against numbers", {V("10"), V(2), V("3")}, true, {V(2), V("10"), V("3")}},
      {"int32 among reals", {V::Int32(5), V(1), V(9)}, true, {V(1), V::Int32(5), V(9)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FreeAll();
    const V l = Call("ds_list_create");
    // The list handle comes first and all the values follow, so a single add call appends the
    // whole row in order.
    std::vector<V> args{l};
    args.insert(args.end(), c.input.begin(), c.input.end());
    Call("ds_list_add", args);
    Call("ds_list_sort", {l, V::Bool(c.ascending)});
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const V got = Call("ds_list_find_value", {l, V(static_cast<int>(i))});
      EXPECT_EQ(RValue_Compare(got.raw(), c.expected[i].raw(), 0, false), 0) << i;
      // The comparison treats an int32 5 and a real 5 as equal, so the kind is checked separately
      // to show that sorting moved the entry without converting it.
      EXPECT_EQ(got.kind(), c.expected[i].kind()) << i;
    }
  }
}

// Sorting promises only that the result holds the same entries. A caller must not rely on the
// order of equal values, nor on a meaningful order where the comparison contradicts itself.
TEST_F(DsListTest, SortIsNotStableButLosesNothingEvenWhenComparisonsDisagree) {
  // 40 values that all compare equal at the default precision: the order
  // among them is not kept, but every value is still there once.
  const V l = Call("ds_list_create");
  std::vector<double> equal;
  // The values run from 1.0 to 1.0 + 3.9e-9. They are distinct doubles, so each can be recognised
  // afterwards even though the sort treats them as equal.
  for (int i = 0; i < 40; ++i) equal.push_back(1.0 + i * 1e-10);
  for (double d : equal) Call("ds_list_add", {l, V(d)});
  Call("ds_list_mark_as_map", {l, V(7)});
  Call("ds_list_sort", {l, V(1)});
  std::vector<double> after = Reals(l);
  int marked = 0;
  for (int i = 0; i < 40; ++i) {
    if (Call("ds_list_is_map", {l, V(i)}).Real() == 1) {
      ++marked;
      // The entry marked before the sort held 1.0 + 7e-10. Finding exactly that value beside the
      // mark shows that value and kind word were moved together.
      EXPECT_EQ(after[static_cast<size_t>(i)], equal[7]) << "the mark moved with its entry";
    }
  }
  EXPECT_EQ(marked, 1);
  // The plain double comparison tells the values apart, so it restores the original ascending
  // order. A lost or doubled entry would make the vectors differ.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, equal);

  // Numbers against non-numeric strings are "greater" both ways; undefined
  // against numbers is unordered. Nothing may be lost or read out of range.
  const V mixed = Call("ds_list_create");
  // Multiples of 3 become words, 100 in all. Multiples of 7 that are not multiples of 3 become
  // undefined, and the remaining positions get numbers from 0 to 100.
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) Call("ds_list_add", {mixed, V("word")});
    else if (i % 7 == 0) Call("ds_list_add", {mixed, V()});
    else Call("ds_list_add", {mixed, V((i * 7919) % 101)});
  }
  // Sorting both ways runs the contradictory comparisons in either direction, the second time from
  // an order that the first sort left behind.
  Call("ds_list_sort", {mixed, V(1)});
  Call("ds_list_sort", {mixed, V(0)});
  int words = 0, undefineds = 0;
  for (int i = 0; i < 300; ++i) {
    const V v = Call("ds_list_find_value", {mixed, V(i)});
    if (v.kind() == VALUE_STRING) ++words;
    if (v.IsUndefined()) ++undefineds;
  }
  EXPECT_EQ(words, 100);
  // The multiples of 7 below 300 less those of 21 give 42 - 14 = 28. Both quotients leave out
  // position 0, which cancels, since 0 became a word.
  EXPECT_EQ(undefineds, 300 / 7 - 300 / 21 + 0);
}

TEST_F(DsListTest, SortOfManyRealsAndStrings) {
  const V reals = Call("ds_list_create");
  const V texts = Call("ds_list_create");
  uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    // Unsigned arithmetic wraps at 32 bits by definition, so this recurrence from a fixed start
    // gives the same data on every run.
    x = x * 1664525u + 1013904223u;
    // There are at most 1000 different reals and 977 different strings among 5000 entries, so both
    // sorts also meet many duplicates.
    Call("ds_list_add", {reals, V(static_cast<double>(x % 1000) / 7.0)});
    Call("ds_list_add", {texts, V(std::to_string(x % 977).c_str())});
  }
  Call("ds_list_sort", {reals, V(1)});
  Call("ds_list_sort", {texts, V(0)});
  CDS_List* r = DsList_Find(reals.Index());
  CDS_List* t = DsList_Find(texts.Index());
  for (int i = 1; i < 5000; ++i) {
    // The entries are read straight from storage, which is possible because the first list holds
    // only reals and the second only strings. The strings are in descending byte order, so "97"
    // comes before "9" and "9" before "100".
    ASSERT_LE(r->m_entries[i - 1].real, r->m_entries[i].real) << i;
    ASSERT_GE(std::string(t->m_entries[i - 1].str->text), std::string(t->m_entries[i].str->text)) << i;
  }
}

// A scripted generator: the draws come from a fixed sequence and are recorded.
std::vector<int32_t> g_drawRanges;
// The sequence must not be empty when the generator is called, since its length is used as a
// divisor. It repeats from the start once all draws are used.
std::vector<uint32_t> g_draws;
size_t g_nextDraw = 0;
// Has the signature of DsList_RandomInt so that it can stand in for it. It records the requested
// range and reduces the next scripted number to 0 to n - 1, so n must be positive.
uint32_t ScriptedRandom(int32_t n) {
  g_drawRanges.push_back(n);
  const uint32_t d = g_draws[g_nextDraw++ % g_draws.size()];
  return d % static_cast<uint32_t>(n);
}

// The expected order is computed here by repeating the swaps on a plain vector, so the test fixes
// the number of draws, their range and how they pair up.
TEST_F(DsListTest, ShuffleSwapsCountTimesEightPairsDrawnFromTheGenerator) {
  // The hook is global. It is put back at the end because the next shuffle test asserts that it
  // points at Random_Int.
  uint32_t (*saved)(int32_t) = DsList_RandomInt;
  DsList_RandomInt = &ScriptedRandom;
  g_draws = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9};
  g_drawRanges.clear();
  g_nextDraw = 0;

  const V l = Call("ds_list_create");
  Call("ds_list_add", {l, V(10), V(11), V(12), V(13), V(14)});
  Call("ds_list_mark_as_map", {l, V(2)});
  Call("ds_list_shuffle", {l});
  ASSERT_EQ(g_drawRanges.size(), 80u) << "5 entries x 8 swaps x 2 draws";
  EXPECT_TRUE(std::all_of(g_drawRanges.begin(), g_drawRanges.end(), [](int32_t n) { return n == 5; }));
  std::vector<double> expected{10, 11, 12, 13, 14};
  std::vector<int> marks{0, 0, 1, 0, 0};
  // Swap k uses draws 2k and 2k + 1. The first pair, 3 and 1, turns 10 11 12 13 14 into 10 13 12
  // 11 14; the next, 4 and 1, gives 10 14 12 11 13. The 15 scripted numbers wrap during swap 7,
  // which pairs the last 9 with the first 3.
  for (size_t k = 0; k < 40; ++k) {
    const uint32_t a = g_draws[(2 * k) % g_draws.size()] % 5;
    const uint32_t b = g_draws[(2 * k + 1) % g_draws.size()] % 5;
    std::swap(expected[a], expected[b]);
    // The marks follow the same swaps as the values, because a shuffle moves whole entries and the
    // mark is part of the entry.
    std::swap(marks[a], marks[b]);
  }
  EXPECT_EQ(Reals(l), expected);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("ds_list_is_map", {l, V(i)}).Real() == 1, marks[static_cast<size_t>(i)] == 1);

  g_drawRanges.clear();
  const V empty = Call("ds_list_create");
  Call("ds_list_shuffle", {empty});
  EXPECT_TRUE(g_drawRanges.empty()) << "an empty list draws nothing";
  const V one = Call("ds_list_create");
  Call("ds_list_add", {one, V(1)});
  Call("ds_list_shuffle", {one});
  // One entry still makes 8 swaps of position 0 with itself, so 16 draws are consumed. Skipping
  // them would change what later users of the same seed receive.
  EXPECT_EQ(g_drawRanges.size(), 16u);
  DsList_RandomInt = saved;
}

TEST_F(DsListTest, ShuffleDrawsFromTheEnginesSeededGenerator) {
  ASSERT_EQ(DsList_RandomInt, &Random_Int);
  RandomState saved;
  // Seeding below overwrites the engine's global random state, so it is saved here and restored
  // after the check.
  Random_SaveState(&saved);
  const V l = Call("ds_list_create");
  std::vector<double> expected;
  for (int i = 0; i < 12; ++i) {
    Call("ds_list_add", {l, V(i)});
    expected.push_back(i);
  }
  Random_Seed(1234);
  Call("ds_list_shuffle", {l});
  // Seeding again rewinds the generator to where the shuffle began. The 12 x 8 swaps below then
  // see the same 192 draws.
  Random_Seed(1234);
  for (int k = 0; k < 12 * 8; ++k) {
    const uint32_t a = Random_Int(12);
    const uint32_t b = Random_Int(12);
    std::swap(expected[a], expected[b]);
  }
  EXPECT_EQ(Reals(l), expected) << "a fixed seed replays the same shuffle";
  Random_RestoreState(&saved);
}

// A copy takes over the source's capacity too, so the target may shrink: b goes from room for 112
// entries to room for 32.
TEST_F(DsListTest, CopyTakesCountCapacityAndEveryEntry) {
  const V a = Call("ds_list_create");
  const V b = Call("ds_list_create");
  for (int i = 0; i < 20; ++i) Call("ds_list_add", {a, V(i)});
  Call("ds_list_add", {a, V("text")});
  for (int i = 0; i < 100; ++i) Call("ds_list_add", {b, V("old")});
  Call("ds_list_copy", {b, a});
  CDS_List* la = DsList_Find(a.Index());
  CDS_List* lb = DsList_Find(b.Index());
  EXPECT_EQ(lb->m_count, la->m_count);
  EXPECT_EQ(lb->m_capacity, la->m_capacity);
  EXPECT_EQ(Call("ds_list_size", {b}).Real(), 21);
  EXPECT_EQ(Call("ds_list_find_value", {b, V(20)}).Text(), "text");
  // The source and the target are the same list here. Releasing the old entries before copying
  // would lose them, so this case has to leave the list alone.
  Call("ds_list_copy", {a, a});
  EXPECT_EQ(Call("ds_list_size", {a}).Real(), 21) << "onto itself: nothing";
  Call("ds_list_clear", {a});
  Call("ds_list_copy", {b, a});
  EXPECT_EQ(Call("ds_list_size", {b}).Real(), 0);
}

// A two-argument list built-in as compiled code calls it: by id through the
// table with a pointer table, into a result that may still hold a value.
V CallById(const char* name, const V& list, const V& second, const V& previous) {
  // The result begins as a copy of the previous value. If that is a string it owns a reference,
  // which the called built-in has to release before writing its answer.
  V result(previous);
  // The table holds pointers to the callers' own values, not copies. The const_cast is there only
  // because the call takes pointers to non-const values.
  RValue* pointers[2] = {const_cast<RValue*>(list.raw()), const_cast<RValue*>(second.raw())};
  BuiltinFunction_Call(nullptr, nullptr, result.raw(), 2, BuiltinFunction_IndexOf(name), pointers);
  return result;
}
V FindThroughTable(const V& list, const V& pos, const V& previous) {
  return CallById("ds_list_find_value", list, pos, previous);
}

// What a read gave: the kind word and the value's text form.
std::string Seen(const V& v) {
  if (v.IsUndefined()) return "undefined";
  // The number is cut to an int, which is enough for the whole-number entries used here. The full
  // kind word is appended, so a mark that leaked out of the read would change the text.
  const std::string text = v.kind() == VALUE_STRING ? v.Text() : std::to_string(static_cast<int>(v.Real()));
  return text + "/" + std::to_string(v.kindWord());
}

// The same positions are read through the built-in's body and through a call by id with three
// different previous results. All four must agree, so a change to either path has to be made in
// both.
TEST_F(DsListTest, FindValueReadsItsPositionAsZqrGI32ByEveryRoute) {
  // Without an inline case a call by id would not exercise the separate inline path, and the
  // comparison below would prove little.
  ASSERT_NE(BuiltinFunction_InlineCase(BuiltinFunction_IndexOf("ds_list_find_value")), nullptr)
      << "a call by id reads inline";
  const V l = Call("ds_list_create");
  Call("ds_list_add", {l, V(10), V("twenty"), V(30), V::Int32(40)});
  Call("ds_list_mark_as_map", {l, V(2)});
  const std::string real = "/" + std::to_string(VALUE_REAL);
  struct Case {
    const char* what;
    V pos;
    std::string expected;
  };
  // Positions lose their fraction towards zero before the range check: 2.9 reads entry 2, and -0.5
  // reads entry 0 although -1 is out of range. The list has four entries, so 3 is the last one
  // found.
  const Case cases[] = {
      {"first", V(0), "10" + real},
      {"truncated", V(2.9), "30" + real + ""},
      {"truncated towards 0", V(-0.5), "10" + real},
      {"NaN reads as 0", V(std::nan("")), "10" + real},
      {"a string entry", V(1), "twenty/" + std::to_string(VALUE_STRING)},
      {"an int32 entry", V(3), "40/" + std::to_string(VALUE_INT32)},
      {"last plus one", V(4), "undefined"},
      {"negative", V(-1), "undefined"},
      {"beyond int32", V(1e10), "undefined"},
      {"below int32", V(-1e10), "undefined"},
      {"int32 position", V::Int32(1), "twenty/" + std::to_string(VALUE_STRING)},
      {"int64 position", V::Int64(2), "30" + real},
      {"bool position", V::Bool(true), "twenty/" + std::to_string(VALUE_STRING)},
      {"digit-led string position", V("2"), "30" + real},
  };
  const V held("held");
  const uint32_t before = held.raw()->str->count;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Seen(Call("ds_list_find_value", {l, c.pos})), c.expected) << "the body";
    EXPECT_EQ(Seen(FindThroughTable(l, c.pos, V())), c.expected) << "a call by id";
    EXPECT_EQ(Seen(FindThroughTable(l, c.pos, held)), c.expected) << "a call by id over a string";
    EXPECT_EQ(Seen(FindThroughTable(l, c.pos, V(99))), c.expected) << "a call by id over a real";
    // The results are temporaries that are gone by now, so the count must be back where it
    // started. A higher count would mean that a call overwrote the string without releasing it.
    EXPECT_EQ(held.raw()->str->count, before);
  }
  EXPECT_EQ(ErrorOf("ds_list_find_value", {l, V()}),
            "ds_list_find_value argument 2 incorrect type (undefined) expecting a Number (ZqrGI32)");
  // A string position is accepted when it starts with a digit, as "2" did above; "x" does not and
  // raises the same error as an undefined one, with its own type name.
  EXPECT_EQ(MessageOf([&] { FindThroughTable(l, V("x"), V()); }),
            "ds_list_find_value argument 2 incorrect type (string) expecting a Number (ZqrGI32)");
  const V stale = Call("ds_list_create");
  Call("ds_list_add", {stale, V(1)});
  Call("ds_list_destroy", {stale});
  EXPECT_EQ(MessageOf([&] { FindThroughTable(stale, V(0), V()); }),
            "ds_list_find_value argument 1 invalid reference to (ds_list) - requested " +
                std::to_string(stale.Index()) + " max is " + std::to_string(DsListTable.count));
}

// An inline case duplicates a built-in's body, so replacing the body must also stop the inline
// case from being used. Otherwise calls by id would keep the old behaviour.
TEST_F(DsListTest, AReplacedListBuiltinIsCalledByEveryRoute) {
  const int32_t id = BuiltinFunction_IndexOf("ds_list_find_value");
  // The original function is kept so that it can be put back; the table is global and later tests
  // use these built-ins.
  const NativeFunction body = BuiltinFunction_Entry(id)->function;
  BuiltinFunction_Replace("ds_list_find_value",
                          [](RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, -7); });
  const V l = Call("ds_list_create");
  Call("ds_list_add", {l, V(1)});
  EXPECT_EQ(FindThroughTable(l, V(0), V()).Real(), -7) << "the inline case stood for the old body only";
  BuiltinFunction_Replace("ds_list_find_value", body);
  EXPECT_EQ(FindThroughTable(l, V(0), V()).Real(), 1);
  // Reinstalls the inline cases after the body is restored, since other tests assert that they are
  // present.
  DsBuiltins_InstallListCases();
  EXPECT_NE(BuiltinFunction_InlineCase(id), nullptr);

  const int32_t addId = BuiltinFunction_IndexOf("ds_list_add");
  const NativeFunction add = BuiltinFunction_Entry(addId)->function;
  BuiltinFunction_Replace("ds_list_add",
                          [](RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, -8); });
  EXPECT_EQ(CallById("ds_list_add", l, V(2), V()).Real(), -8);
  // The replacement adds nothing, so the size stays 1. A size of 2 would mean that the inline add
  // had run all the same.
  EXPECT_EQ(Call("ds_list_size", {l}).Real(), 1) << "the inline add stood for the old body only";
  BuiltinFunction_Replace("ds_list_add", add);
  DsBuiltins_InstallListCases();
  EXPECT_TRUE(CallById("ds_list_add", l, V(2), V()).IsUndefined());
  EXPECT_EQ(Call("ds_list_size", {l}).Real(), 2);
}

TEST_F(DsListTest, AddByIdAppendsEveryKindAndLeavesAnUndefinedResult) {
  ASSERT_NE(BuiltinFunction_InlineCase(BuiltinFunction_IndexOf("ds_list_add")), nullptr) << "a call by id adds inline";
  const V l = Call("ds_list_create");
  const V held("held");
  const V text("text");
  const uint32_t heldBefore = held.raw()->str->count;
  const uint32_t textBefore = text.raw()->str->count;
  // The pointer stays usable while the list grows, and must not be used once the list is destroyed
  // further down.
  const CDS_List* list = DsList_Find(l.Index());
  // Past several capacity steps, so that adds into room and adds that grow
  // the list both run, into results that hold nothing and a string.
  std::vector<double> expected;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    // This picks i = 3, 10, 17, 24, 31 and 38, six adds of the same string, which is where the + 6
    // in the reference check comes from.
    const bool counted = i % 7 == 3;
    const V result = CallById("ds_list_add", l, counted ? text : V(i), i % 2 == 0 ? held : V(i));
    EXPECT_TRUE(result.IsUndefined());
    // Minus one stands for a string entry in the expected values; the numbers added are 0 or more,
    // so it cannot be mistaken for one of them.
    expected.push_back(counted ? -1 : i);
  }
  EXPECT_EQ(held.raw()->str->count, heldBefore) << "every result released what it held";
  EXPECT_EQ(text.raw()->str->count, textBefore + 6) << "each stored string holds its own reference";
  EXPECT_EQ(list->m_count, 40);
  // Forty entries pass two growth steps, 16 to 32 and 32 to 48.
  EXPECT_EQ(list->m_capacity, 48);
  for (int i = 0; i < 40; ++i) {
    if (expected[i] < 0) {
      EXPECT_EQ(Call("ds_list_find_value", {l, V(i)}).Text(), "text");
    } else {
      EXPECT_EQ(Call("ds_list_find_value", {l, V(i)}).Real(), expected[i]);
    }
  }
  CallById("ds_list_add", l, V(), V());
  CallById("ds_list_add", l, V::Int64(5), V());
  CallById("ds_list_add", V(l.Index()), V(6), V());
  EXPECT_TRUE(Call("ds_list_find_value", {l, V(40)}).IsUndefined());
  EXPECT_EQ(Call("ds_list_find_value", {l, V(41)}).kind(), static_cast<uint32_t>(VALUE_INT64));
  EXPECT_EQ(Call("ds_list_find_value", {l, V(42)}).Real(), 6) << "a plain number names the slot";

  const V map = Call("ds_map_create");
  // The map's handle is refused for its type, before its index could be taken for a list slot.
  EXPECT_EQ(MessageOf([&] { CallById("ds_list_add", map, V(1), V()); }),
            "ds_list_add argument 1 incorrect type (ds_map) expecting a ds_list");
  Call("ds_list_destroy", {l});
  EXPECT_EQ(MessageOf([&] { CallById("ds_list_add", l, V(1), V()); }),
            "ds_list_add argument 1 invalid reference to (ds_list) - requested " + std::to_string(l.Index()) +
                " max is " + std::to_string(DsListTable.count));
}

TEST_F(DsListTest, FindValueAndAddCheckTheirHandleAndCount) {
  const V list = Call("ds_list_create");
  const V map = Call("ds_map_create");
  Call("ds_list_add", {list, V(5)});
  EXPECT_EQ(Call("ds_list_find_value", {V(list.Index()), V(0)}).Real(), 5) << "a plain number names the slot";
  // The message is built before the destroy and still has to match afterwards. Destroying a list
  // therefore frees its slot but must not lower the table's count.
  const std::string invalid = " argument 1 invalid reference to (ds_list) - requested " + std::to_string(list.Index()) +
                              " max is " + std::to_string(DsListTable.count);
  Call("ds_list_destroy", {list});
  EXPECT_EQ(ErrorOf("ds_list_find_value", {list, V(0)}), "ds_list_find_value" + invalid);
  EXPECT_EQ(ErrorOf("ds_list_add", {list, V(1)}), "ds_list_add" + invalid);
  EXPECT_EQ(ErrorOf("ds_list_find_value", {map, V(0)}),
            "ds_list_find_value argument 1 incorrect type (ds_map) expecting a ds_list");
  EXPECT_EQ(ErrorOf("ds_list_add", {map, V(0)}), "ds_list_add argument 1 incorrect type (ds_map) expecting a ds_list");
  // This call has two faults, a map handle and a third argument. The wrong argument count is the
  // one reported, so it is checked first.
  EXPECT_EQ(ErrorOf("ds_list_find_value", {map, V(0), V(0)}), "ds_list_find_value() - wrong number of arguments");
}

TEST_F(DsListTest, ResultsAndStoredStringsKeepTheirCounts) {
  const V l = Call("ds_list_create");
  const V text("held");
  const uint32_t before = text.raw()->str->count;
  Call("ds_list_add", {l, text, V(2)});
  EXPECT_EQ(text.raw()->str->count, before + 1) << "the list holds its own reference";

  // A result that still holds a string is released before the read fills it.
  const V old("previous");
  const uint32_t oldBefore = old.raw()->str->count;
  V result(old);
  // These are raw copies that take no reference. The temporary V(1) is gone after this statement,
  // which is fine because a real owns nothing that could be released with it.
  RValue args[2] = {*l.raw(), *V(1).raw()};
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf("ds_list_find_value"), result.raw(), nullptr, nullptr, 2, args);
  EXPECT_EQ(result.Real(), 2);
  EXPECT_EQ(old.raw()->str->count, oldBefore);
  // Loads the string into the result again, so that the second read has to release a string and
  // store another one, not just a number.
  RValue_Assign(result.raw(), old.raw());
  args[1] = *V(0).raw();
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf("ds_list_find_value"), result.raw(), nullptr, nullptr, 2, args);
  EXPECT_EQ(result.Text(), "held");
  EXPECT_EQ(old.raw()->str->count, oldBefore);
  // One reference belongs to the list's entry and one to the result; the local text already
  // counted in the starting value.
  EXPECT_EQ(text.raw()->str->count, before + 2) << "the read is a copy with its own reference";

  // A clear and a destroy release what entries hold; cleared storage reads 0.
  RValue_Free(result.raw());
  // The string has just been released, so the result is reset to a kind that owns nothing and
  // cannot release it a second time.
  RValue_InitUndefined(result.raw());
  Call("ds_list_clear", {l});
  EXPECT_EQ(text.raw()->str->count, before);
  // Position 0 held the string before the clear. Growing the list again must show zeros there, not
  // the old entry whose reference is already released.
  Call("ds_list_set", {l, V(3), V(1)});
  EXPECT_EQ(Reals(l), (std::vector<double>{0, 0, 0, 1}));
  Call("ds_list_add", {l, text});
  Call("ds_list_destroy", {l});
  EXPECT_EQ(text.raw()->str->count, before);
}

}  // namespace

}  // namespace ds_list_test
