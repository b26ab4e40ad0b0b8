// The remembered set's one-word buckets: growth at the map's point, entries
// that stay findable through robin-hood placement and backward-shift removal
// (checked against a plain set over random operations), and emptied entries
// that keep their bucket and count while reading as no object. The objects
// are addresses only: the set never reads through them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "engine/value/RememberedSet.h"

namespace remembered_set_test {

namespace {

ZqrObjectBase* Fake(uint64_t n) { return reinterpret_cast<ZqrObjectBase*>(uintptr_t{0x7f0000000000} + n * 160); }

// Every entry is found at its bucket, and the count is the occupied buckets.
void ExpectConsistent(const CRememberedSet& set) {
  uint32_t occupied = 0;
  for (uint32_t i = 0; i < set.Capacity(); ++i) {
    if (!set.Occupied(i)) continue;
    ++occupied;
    if (ZqrObjectBase* o = set.At(i)) {
      ASSERT_EQ(set.Find(o), static_cast<int64_t>(i));
    }
  }
  EXPECT_EQ(occupied, set.Count());
}

TEST(RememberedSet, GrowsBeforeTheInsertThatFindsCountAboveSixTenths) {
  CRememberedSet set(16);  // threshold 9
  for (uint64_t n = 0; n < 10; ++n) set.Insert(Fake(n));
  EXPECT_EQ(set.Capacity(), 16u);
  set.Insert(Fake(0));  // already filed: still grown first, as the map does
  EXPECT_EQ(set.Capacity(), 32u);
  EXPECT_EQ(set.Count(), 10u);
  ExpectConsistent(set);
}

TEST(RememberedSet, EmptiedEntriesKeepTheirBucketUntilRefiledOrRemoved) {
  CRememberedSet set(16);
  for (uint64_t n = 0; n < 8; ++n) set.Insert(Fake(n));
  const int64_t bucket = set.Find(Fake(3));
  ASSERT_GE(bucket, 0);
  set.EmptyAt(static_cast<uint32_t>(bucket));
  EXPECT_EQ(set.Find(Fake(3)), bucket);
  EXPECT_EQ(set.At(static_cast<uint32_t>(bucket)), nullptr);
  EXPECT_FALSE(set.Contains(Fake(3)));
  EXPECT_EQ(set.Count(), 8u);
  set.Insert(Fake(3));
  EXPECT_TRUE(set.Contains(Fake(3)));
  EXPECT_EQ(set.Count(), 8u);
  set.EmptyAt(static_cast<uint32_t>(set.Find(Fake(3))));
  EXPECT_TRUE(set.Remove(Fake(3)));
  EXPECT_EQ(set.Find(Fake(3)), -1);
  EXPECT_EQ(set.Count(), 7u);
  ExpectConsistent(set);
}

TEST(RememberedSet, RandomFilingRemovalAndEmptyingMatchAPlainSet) {
  std::mt19937 rng(7);
  CRememberedSet set(16);
  std::map<uint64_t, bool> reference;  // object -> has its value
  for (int32_t step = 0; step < 60000; ++step) {
    const uint64_t n = rng() % 4000;
    const uint32_t op = rng() % 8;
    if (op < 4) {
      set.Insert(Fake(n));
      reference[n] = true;
    } else if (op < 7) {
      EXPECT_EQ(set.Remove(Fake(n)), reference.erase(n) == 1);
    } else if (const int64_t bucket = set.Find(Fake(n)); bucket >= 0) {
      set.EmptyAt(static_cast<uint32_t>(bucket));
      reference[n] = false;
    }
  }
  EXPECT_EQ(set.Count(), reference.size());
  for (uint64_t n = 0; n < 4000; ++n) {
    const auto it = reference.find(n);
    ASSERT_EQ(set.Find(Fake(n)) >= 0, it != reference.end()) << n;
    ASSERT_EQ(set.Contains(Fake(n)), it != reference.end() && it->second) << n;
  }
  ExpectConsistent(set);
  set.Rebuild(set.Capacity() * 2);
  for (const auto& [n, valued] : reference) ASSERT_EQ(set.Contains(Fake(n)), valued) << n;
  ExpectConsistent(set);
}

TEST(RememberedSet, AnUnclearedSetIsUsableOnceItsBucketsAreCleared) {
  for (const uint32_t capacity : {16u, 1u << 20}) {  // the second takes the huge-page path
    CRememberedSet set(capacity, CRememberedSet::Uncleared{});
    for (uint32_t first = 0; first < set.Capacity(); first += 1000) set.ClearBuckets(first, 1000);
    for (uint64_t n = 0; n < 9; ++n) set.Insert(Fake(n));
    EXPECT_EQ(set.Count(), 9u);
    ExpectConsistent(set);
  }
}

}  // namespace

}  // namespace remembered_set_test
