// The sequence code's hash maps: the growth point (count above 0.6 of the
// buckets, tested before the insertion counts), replacement, backward-shift
// removal, the int hash with bit 31 cleared, the TrackPath key with its own
// copies, and the bucket order that owners walk.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sequence/SequenceMaps.h"

namespace sequence_maps_test {

namespace {

// Keys of each bucket in order, -99 for an empty one.
std::vector<int32_t> Layout(const OpenHashMap& map) {
  std::vector<int32_t> keys;
  for (uint32_t i = 0; i < map.Capacity(); ++i) {
    const OpenHashMapBucket& b = map.Bucket(i);
    keys.push_back(b.hash == 0 ? -99 : static_cast<int32_t>(static_cast<uint32_t>(b.key)));
  }
  return keys;
}

TrackPath PathOf(std::vector<void*> items) {
  TrackPath given;
  TrackPath source{static_cast<int32_t>(items.size()), items.data()};
  PtrArray_Assign(&given, &source);
  return given;
}

TEST(SequenceMaps, GrowthPointsOfEightAndOneBuckets) {
  struct Case {
    uint32_t buckets;
    int32_t inserts;
    std::vector<uint32_t> capacityAfterEach;
  };
  const Case cases[] = {
      // 8 buckets (threshold 4) hold 5; the 6th insertion finds 5 > 4 and doubles first.
      {8, 6, {8, 8, 8, 8, 8, 16}},
      // A channel map: threshold 0, so the 2nd insertion grows it to 2, the 3rd to 4.
      {1, 3, {1, 2, 4}},
  };
  for (const Case& c : cases) {
    OpenHashMap* map = IntMap_New(c.buckets);
    for (int32_t i = 0; i < c.inserts; ++i) {
      IntIntHashMap_Insert(map, 100 + i, i);
      EXPECT_EQ(map->Capacity(), c.capacityAfterEach[static_cast<size_t>(i)]) << c.buckets << " buckets, insert " << i;
    }
    EXPECT_EQ(map->Count(), static_cast<uint32_t>(c.inserts));
    for (int32_t i = 0; i < c.inserts; ++i) EXPECT_EQ(IntIntHashMap_Value(*map->FindBucket(IntKey(100 + i))), i);
    delete map;
  }
  OpenHashMap* one = IntMap_New(1);
  EXPECT_EQ(one->GrowThreshold(), 0u);
  delete one;
}

TEST(SequenceMaps, ReinsertingKeepsTheCountAndReplacesTheValue) {
  OpenHashMap* map = IntMap_New(8);
  IntIntHashMap_Insert(map, 4, 40);
  IntIntHashMap_Insert(map, 5, 50);
  IntIntHashMap_Insert(map, 4, 41);
  EXPECT_EQ(map->Count(), 2u);
  EXPECT_EQ(IntIntHashMap_Value(*map->FindBucket(IntKey(4))), 41);
  delete map;
}

TEST(SequenceMaps, IntHashClearsBitThirtyOneAndKeysStayApart) {
  OpenHashMap* map = IntMap_New(8);
  for (int32_t k : {0, 1, -1, 12345, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(map->HashOf(IntKey(k)), (Hash_Int(k) & 0x7FFFFFFFu) == 0 ? 1u : (Hash_Int(k) & 0x7FFFFFFFu)) << k;
  }
  // 5 and 5 + 2^31 share a hash; the keys are still compared.
  IntIntHashMap_Insert(map, 5, 1);
  IntIntHashMap_Insert(map, static_cast<int32_t>(0x80000005u), 2);
  EXPECT_EQ(map->Count(), 2u);
  EXPECT_EQ(IntIntHashMap_Value(*map->FindBucket(IntKey(5))), 1);
  EXPECT_EQ(IntIntHashMap_Value(*map->FindBucket(IntKey(static_cast<int32_t>(0x80000005u)))), 2);
  delete map;
}

TEST(SequenceMaps, RemovingTheFirstOfThreeCollidingEntriesShiftsTheOthersBack) {
  // Keys 8 apart share a home bucket in 8 buckets (0, 8 and 16: bucket 1).
  OpenHashMap* map = IntMap_New(8);
  for (int32_t k : {0, 8, 16}) IntIntHashMap_Insert(map, k, k);
  EXPECT_EQ(Layout(*map), (std::vector<int32_t>{-99, 0, 8, 16, -99, -99, -99, -99}));
  EXPECT_EQ(OpenHashMap_FindSlot(map, IntKey(16)), 3);
  map->Remove(IntKey(0));
  EXPECT_EQ(Layout(*map), (std::vector<int32_t>{-99, 8, 16, -99, -99, -99, -99, -99}));
  EXPECT_EQ(OpenHashMap_FindSlot(map, IntKey(0)), -1);
  map->Remove(IntKey(0));  // absent: nothing
  EXPECT_EQ(map->Count(), 2u);
  // Removing the only entry of a run leaves its bucket empty.
  IntIntHashMap_Insert(map, 5, 5);
  map->Remove(IntKey(5));
  EXPECT_EQ(Layout(*map), (std::vector<int32_t>{-99, 8, 16, -99, -99, -99, -99, -99}));
  delete map;
}

TEST(SequenceMaps, TheSameInsertionsGiveTheSameBucketWalk) {
  // Golden: 10 and 50 share home 3, so 50 goes on to bucket 4; 40, 20 and
  // 30 sit at their homes 1, 5 and 7.
  for (int run = 0; run < 2; ++run) {
    OpenHashMap* map = IntMap_New(8);
    for (int32_t k : {10, 20, 30, 40, 50}) IntIntHashMap_Insert(map, k, k);
    EXPECT_EQ(Layout(*map), (std::vector<int32_t>{-99, 40, -99, 10, 50, 20, -99, 30}));
    delete map;
  }
}

TEST(SequenceMaps, PathKeysCompareItemByItemAndTheMapOwnsItsCopies) {
  int a = 0, b = 0;
  OpenHashMap* map = PathMap_New();
  TrackPath ab = PathOf({&a, &b});
  TrackPath ba = PathOf({&b, &a});
  EXPECT_NE(Hash_PtrArray(&ab), Hash_PtrArray(&ba));
  AudioStateMap_Insert(map, &ab, AudioTrackState{1, 1, 10, 0});
  EXPECT_EQ(ab.count, 0) << "the insertion consumed the caller's path";
  EXPECT_EQ(ab.items, nullptr);
  AudioStateMap_Insert(map, &ba, AudioTrackState{2, 1, 20, 0});
  EXPECT_EQ(map->Count(), 2u) << "[A, B] and [B, A] are different keys";

  // Another copy of [A, B] finds and replaces the same entry.
  TrackPath again = PathOf({&a, &b});
  ASSERT_NE(AudioStateMap_Find(map, &again), nullptr);
  EXPECT_EQ(AudioStateMap_Find(map, &again)->sound, 1);
  AudioStateMap_Insert(map, &again, AudioTrackState{3, -1, 30, 0});
  EXPECT_EQ(map->Count(), 2u);
  TrackPath probe = PathOf({&a, &b});
  EXPECT_EQ(AudioStateMap_Find(map, &probe)->sound, 3);
  EXPECT_EQ(AudioStateMap_Find(map, &probe)->playDirection, -1);
  // A prefix is another key.
  TrackPath shorter = PathOf({&a});
  EXPECT_EQ(AudioStateMap_Find(map, &shorter), nullptr);
  AudioStateMap_RemoveSlot(map, OpenHashMap_FindSlot(map, PathKey(&probe)));
  EXPECT_EQ(map->Count(), 1u);
  EXPECT_EQ(AudioStateMap_Find(map, &probe), nullptr);
  PtrArray_Free(&probe);
  PtrArray_Free(&shorter);
  AudioStateMap_FreeValues(map);
  delete map;  // the sanitizer build checks that no key or state is left behind
}

TEST(SequenceMaps, PathHashFoldsShiftedHalvesWithoutRotating) {
  // One item 1 at position 0 (s = 7): 1 << 24 | 1 >> 7 = 0x01000000; item
  // 0x80000001 at position 1 (s = 8): its left part loses bit 31 and more.
  void* items[2] = {reinterpret_cast<void*>(uintptr_t{1}), reinterpret_cast<void*>(uintptr_t{0x80000001u})};
  TrackPath one{1, items};
  EXPECT_EQ(Hash_PtrArray(&one), 0x01000000u);
  TrackPath two{2, items};
  const uint32_t v = 0x80000001u;
  const uint32_t second = (v << 23) | (v >> 8);
  EXPECT_EQ(Hash_PtrArray(&two), (0x01000000u ^ second) & 0x7FFFFFFFu);
  TrackPath empty{0, nullptr};
  EXPECT_EQ(Hash_PtrArray(&empty), 0u);
}

}  // namespace

}  // namespace sequence_maps_test
