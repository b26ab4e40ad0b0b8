// The open-addressing map: growth point, robin-hood placement (bucket order
// is observable through iteration), early-stopping lookups, backward-shift
// removal and the key rules of each key kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/value/Hash.h"
#include "engine/value/OpenHashMap.h"

namespace object_hashmap_test {

namespace {

void* V(intptr_t n) { return reinterpret_cast<void*>(n); }
uintptr_t K(int32_t k) { return static_cast<uintptr_t>(static_cast<uint32_t>(k)); }

// Keys of each bucket in order, -99 for an empty one.
std::vector<int32_t> Layout(const OpenHashMap& map) {
  std::vector<int32_t> keys;
  for (uint32_t i = 0; i < map.Capacity(); ++i) {
    const OpenHashMapBucket& b = map.Bucket(i);
    keys.push_back(b.hash == 0 ? -99 : static_cast<int32_t>(static_cast<uint32_t>(b.key)));
  }
  return keys;
}

TEST(OpenHashMap, GrowsBeforeTheInsertThatFindsCountAboveSixTenths) {
  // 8 buckets: threshold 4; the 6th insert finds count 5 > 4 and doubles first.
  OpenHashMap map(HashMapKeys::VariableId, 8);
  EXPECT_EQ(map.GrowThreshold(), 4u);
  for (int32_t k = 0; k < 5; ++k) ASSERT_TRUE(IntHashMap_Insert(&map, 100000 + k, V(k + 1)));
  EXPECT_EQ(map.Capacity(), 8u);
  ASSERT_TRUE(IntHashMap_Insert(&map, 100005, V(6)));
  EXPECT_EQ(map.Capacity(), 16u);
  EXPECT_EQ(map.GrowThreshold(), 9u);
  EXPECT_EQ(map.Count(), 6u);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(IntHashMap_Find(&map, 100000 + k), V(k + 1));

  // Capacity over a longer run: doubling happens exactly when count > 0.6 x capacity.
  OpenHashMap big(HashMapKeys::Int, 8);
  for (int32_t k = 0; k < 200; ++k) {
    const uint32_t before = big.Capacity();
    const bool mustGrow = big.Count() > static_cast<uint32_t>(before * 0.6);
    big.Insert(K(k * 7919), V(k + 1));
    EXPECT_EQ(big.Capacity(), mustGrow ? before * 2 : before) << "insert " << k;
  }
  for (int32_t k = 0; k < 200; ++k) ASSERT_EQ(big.Find(K(k * 7919)), V(k + 1));
}

TEST(OpenHashMap, ReinsertingAKeyReplacesAndKeepsTheCount) {
  static std::vector<intptr_t> replaced;
  replaced.clear();
  OpenHashMap map(HashMapKeys::Pointer, 8, [](void* value, uintptr_t) { replaced.push_back(reinterpret_cast<intptr_t>(value)); });
  int a = 0, b = 0;
  map.Insert(reinterpret_cast<uintptr_t>(&a), V(1));
  map.Insert(reinterpret_cast<uintptr_t>(&b), V(2));
  map.Insert(reinterpret_cast<uintptr_t>(&a), V(3));
  EXPECT_EQ(map.Count(), 2u);
  EXPECT_EQ(map.Find(reinterpret_cast<uintptr_t>(&a)), V(3));
  EXPECT_EQ(replaced, std::vector<intptr_t>{1});
  EXPECT_TRUE(map.Remove(reinterpret_cast<uintptr_t>(&b)));
  EXPECT_FALSE(map.Remove(reinterpret_cast<uintptr_t>(&b)));
  EXPECT_EQ(replaced, (std::vector<intptr_t>{1, 2}));
  EXPECT_EQ(map.Count(), 1u);
}

TEST(OpenHashMap, RobinHoodPlacementAndBackwardShiftDeletion) {
  // Variable ids hash to (id + 1) & 0x7FFFFFFF: with 8 buckets, ids 7 and 15
  // are at home in bucket 0, id 0 in bucket 1.
  OpenHashMap map(HashMapKeys::VariableId, 8);
  IntHashMap_Insert(&map, 0, V(100));
  IntHashMap_Insert(&map, 7, V(107));
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{7, 0, -99, -99, -99, -99, -99, -99}));
  // 15 walks past 7 (same distance) and displaces 0, which is closer to home.
  IntHashMap_Insert(&map, 15, V(115));
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{7, 15, 0, -99, -99, -99, -99, -99}));
  EXPECT_EQ(IntHashMap_Find(&map, 0), V(100));
  // 23 is also at home 0; its walk meets id 0 (distance 1) at distance 2
  // and stops without reaching the empty bucket.
  EXPECT_EQ(IntHashMap_Find(&map, 23), nullptr);

  // Removing 7 shifts the run back until an entry at its home or a gap.
  EXPECT_TRUE(map.Remove(K(7)));
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{15, 0, -99, -99, -99, -99, -99, -99}));
  EXPECT_EQ(IntHashMap_Find(&map, 15), V(115));
  EXPECT_EQ(IntHashMap_Find(&map, 0), V(100));
}

TEST(OpenHashMap, VariableIdKeysCompareByHashOnly) {
  OpenHashMap map(HashMapKeys::VariableId, 8);
  IntHashMap_Insert(&map, 5, V(1));
  // 0x80000005 has the same 31-bit hash as 5: the map takes it for 5.
  EXPECT_EQ(IntHashMap_Find(&map, static_cast<int32_t>(0x80000005u)), V(1));
  // Its Int-keyed sibling compares the keys themselves.
  OpenHashMap ints(HashMapKeys::Int, 8);
  ints.Insert(K(5), V(1));
  EXPECT_EQ(ints.Find(K(static_cast<int32_t>(0x80000005u))), nullptr);
  EXPECT_EQ(ints.Find(K(5)), V(1));

  // -1 and 0x7FFFFFFF hash to the empty marker; they are refused, not lost.
  EXPECT_FALSE(IntHashMap_Insert(&map, -1, V(2)));
  EXPECT_FALSE(IntHashMap_Insert(&map, 0x7FFFFFFF, V(2)));
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_EQ(IntHashMap_Find(&map, -1), nullptr);
}

TEST(OpenHashMap, TextKeysHashWithMurmurAndCompareText) {
  OpenHashMap map(HashMapKeys::Text, 8);
  const std::string key = "player_speed";
  EXPECT_EQ(map.HashOf(reinterpret_cast<uintptr_t>(key.c_str())),
            MurmurHash3_32(key.data(), static_cast<int64_t>(key.size()), 0) & 0x7FFFFFFFu);
  ASSERT_TRUE(StringHashMap_Insert(&map, key.c_str(), 42));
  const std::string copy = key;  // another pointer, same characters
  const OpenHashMapBucket* b = StringHashMap_Find(&map, copy.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(StringHashMap_Value(b), 42);
  EXPECT_EQ(StringHashMap_Find(&map, "player_spee"), nullptr);
  // Replacing through another copy keeps one entry.
  StringHashMap_Insert(&map, copy.c_str(), 43);
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_EQ(StringHashMap_Value(StringHashMap_Find(&map, key.c_str())), 43);
}

TEST(OpenHashMap, ManyEntriesSurviveGrowthAndRemoval) {
  OpenHashMap map(HashMapKeys::Int, 8);
  for (int32_t k = 0; k < 1000; ++k) map.Insert(K(k * 31), V(k + 1));
  for (int32_t k = 0; k < 1000; k += 2) ASSERT_TRUE(map.Remove(K(k * 31)));
  EXPECT_EQ(map.Count(), 500u);
  for (int32_t k = 0; k < 1000; ++k) {
    ASSERT_EQ(map.Find(K(k * 31)), (k % 2) ? V(k + 1) : nullptr) << k;
  }
  map.Rebuild(1024);
  for (int32_t k = 1; k < 1000; k += 2) ASSERT_EQ(map.Find(K(k * 31)), V(k + 1));
}

// Bucket arrays of several megabytes are allocated and cleared on another
// path (advised to use huge pages before their first write, and starting on
// one, so that no part of them is left to small pages): a new one reads
// empty, and one grown onto it keeps every entry.
TEST(OpenHashMap, LargeBucketArraysStartEmptyAndKeepTheirEntries) {
  OpenHashMap big(HashMapKeys::Pointer, 1u << 19);
  ASSERT_EQ(big.Capacity(), 1u << 19);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&big.Bucket(0)) % (uintptr_t{2} << 20), 0u);
  uint32_t occupied = 0;
  for (uint32_t i = 0; i < big.Capacity(); ++i) occupied += big.Bucket(i).hash != 0 ? 1u : 0u;
  EXPECT_EQ(occupied, 0u);

  OpenHashMap grown(HashMapKeys::Int, 8);
  constexpr int32_t kCount = 200000;
  for (int32_t k = 0; k < kCount; ++k) grown.Insert(K(k), V(k + 1));
  ASSERT_GE(grown.Capacity() * sizeof(OpenHashMapBucket), size_t{4} << 20);
  for (int32_t k = 0; k < kCount; ++k) ASSERT_EQ(grown.Find(K(k)), V(k + 1)) << k;
  EXPECT_EQ(grown.Count(), static_cast<uint32_t>(kCount));
}

}  // namespace

}  // namespace object_hashmap_test
