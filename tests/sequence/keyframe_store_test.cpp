// Keyframe stores: insertion in frame order, the range query of one head
// movement with its boundary rules, the split of a movement at a wrap or a
// bounce, the lookup by position and the effective length of stretched
// keyframes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sequence/sequence_fixture.h"

namespace keyframe_store_test {

namespace {

struct KeyAt {
  float frame;
  float length;
  bool stretch = false;
};

class KeyframeStores : public SequenceFixture {
 protected:
  CKeyFrameStore* Store(std::vector<KeyAt> keys) {
    auto* store = Keep(new CKeyFrameStore(SEQ_KEY_MESSAGE));
    for (const KeyAt& k : keys) EXPECT_TRUE(store->AddKeyframe(k.frame, k.length, k.stretch, false, IntMap_New(1)));
    return store;
  }
  // "first..last" of a query, or "none".
  static std::string Range(const CKeyFrameStore* s, float from, float to, float direction, bool includeEnd,
                           float limit) {
    int32_t first = -7, last = -7;
    if (!s->QueryKeyframeRange(from, to, &first, &last, direction, includeEnd, limit)) {
      EXPECT_EQ(first, -7) << "a false result writes nothing";
      return "none";
    }
    return std::to_string(first) + ".." + std::to_string(last);
  }
};

TEST_F(KeyframeStores, KeyframesGoInFrameOrderAndADuplicateFrameIsRefused) {
  CKeyFrameStore* s = Keep(new CKeyFrameStore(SEQ_KEY_GRAPHIC));
  const int32_t stamp = s->changeStamp;
  auto* key = new CGraphicTrackKey();
  OpenHashMap* withKey = IntMap_New(1);
  IntHashMap_Insert(withKey, 0, key);
  EXPECT_TRUE(s->AddKeyframe(10, 1, false, false, withKey));
  EXPECT_TRUE(s->AddKeyframe(0, 1, true, false, IntMap_New(1)));
  EXPECT_TRUE(s->AddKeyframe(5, 2, false, true, IntMap_New(1)));
  ASSERT_EQ(s->keyframeCount, 3);
  EXPECT_EQ(s->keyframes[0]->frame, 0.0f);
  EXPECT_EQ(s->keyframes[1]->frame, 5.0f);
  EXPECT_EQ(s->keyframes[2]->frame, 10.0f);
  EXPECT_TRUE(s->keyframes[0]->stretch);
  EXPECT_TRUE(s->keyframes[1]->disabled);
  EXPECT_EQ(s->keyframes[2]->Channel(0), key);
  EXPECT_GT(s->changeStamp, stamp);
  EXPECT_FALSE(s->ChangedSince(s->changeStamp));

  OpenHashMap* refused = IntMap_New(1);
  EXPECT_FALSE(s->AddKeyframe(5, 9, false, false, refused));
  EXPECT_EQ(s->keyframeCount, 3);
  EXPECT_EQ(s->keyframes[1]->length, 2.0f);
  delete refused;  // the caller kept it
  CWeakRef* watch = Watch(key);
  CollectAll();
  EXPECT_EQ(watch->Target(), key) << "store, keyframe and key hold together";
}

TEST_F(KeyframeStores, RangeQueriesApplyTheBoundaryRules) {
  CKeyFrameStore* s = Store({{0, 2}, {5, 1}, {10, 0}});
  struct Case {
    float from, to, direction;
    bool includeEnd;
    float limit;
    const char* range;
  };
  const Case cases[] = {
      {0, 10, 1, false, 60, "0..1"},                                 // a keyframe starting at the end does not count
      {0, 10, 1, true, 60, "0..1"},                                  // ... unless the end is the limit
      {0, 10, 1, true, 10, "0..2"},   {2, 4, 1, false, 60, "0..0"},  // forwards, a keyframe ending at the start counts
      {4, 2, -1, false, 60, "none"},                                 // backwards, not
      {3, 4, 1, false, 60, "none"},   {10, 0, -1, false, 60, "2..0"},      // travel order
      {11, 12, 1, false, 60, "none"}, {5.5f, 5.5f, 1, false, 60, "1..1"},  // a head at rest inside a keyframe
      {5, 5, 1, false, 60, "none"},                                        // resting on a start, forwards
      {0, 0, 1, false, 60, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Range(s, c.from, c.to, c.direction, c.includeEnd, c.limit), c.range)
        << c.from << " -> " << c.to << " dir " << c.direction << " end " << c.includeEnd << " limit " << c.limit;
  }
  CKeyFrameStore* backwards = Store({{5, 0}, {10, 1}});
  EXPECT_EQ(Range(backwards, 10, 5, -1, false, 60), "1..1") << "the one ending at 5 does not count";
  CKeyFrameStore* atZero = Store({{0, 0}, {10, 1}});
  EXPECT_EQ(Range(atZero, 4, 0, -1, false, 60), "none");
  EXPECT_EQ(Range(atZero, 4, 0, -1, true, 60), "0..0") << "down to 0 with includeEnd";
  CKeyFrameStore* empty = Keep(new CKeyFrameStore(SEQ_KEY_MESSAGE));
  EXPECT_EQ(Range(empty, 0, 10, 1, true, 10), "none");
}

TEST_F(KeyframeStores, MovementsSplitAtWrapsAndBounces) {
  struct Case {
    int32_t mode;
    float inverseStep, previous, next, direction;
    bool includeEnd, wrapped;
    std::vector<int32_t> pieces;  // first0, last0, first1, last1
    bool any;
  };
  // Keyframes at 0, 5, 55 and 60 (length 0), sequence length 60.
  CKeyFrameStore* s = Store({{0, 0}, {5, 0}, {55, 0}, {60, 0}});
  const Case cases[] = {
      {0, 0, 0, 10, 1, false, false, {0, 1, -1, -1}, true},
      // Loop forwards from 55 over the end to 5: 55..60 (60 with includeEnd), then 0..5 (not 5).
      {1, 0, 55, 5, 1, true, true, {2, 3, 0, 0}, true},
      {1, 0, 55, 5, 1, false, true, {2, 2, 0, 0}, true},
      // Loop backwards from 5 under 0 to 55: the keyframe ending at 0 only counts with includeEnd.
      {1, 0, 5, 55, -1, false, true, {1, 1, 3, 3}, true},
      {1, 0, 5, 55, -1, true, true, {1, 0, 3, 3}, true},
      // Ping-pong: a movement shorter than the threshold (0.99 of 10 frames) is a bounce at 0:
      // back from 8 to 0, then forwards from 0 to 9.
      {2, 0.1f, 8, 9, 1, false, false, {1, 1, 0, 1}, true},
      {2, 0.1f, 3, 20, 1, false, false, {1, 1, -1, -1}, true},
      {3, 0, 0, 10, 1, false, false, {-1, -1, -1, -1}, false},
      {-1, 0, 0, 10, 1, false, false, {-1, -1, -1, -1}, false},
  };
  for (const Case& c : cases) {
    int32_t first[2] = {9, 9}, last[2] = {9, 9};
    EXPECT_EQ(s->GetKeyframeRange(c.mode, c.inverseStep, 60, c.previous, c.next, c.direction, first, last, c.includeEnd,
                                  c.wrapped),
              c.any)
        << "mode " << c.mode << " " << c.previous << " -> " << c.next;
    EXPECT_EQ((std::vector<int32_t>{first[0], last[0], first[1], last[1]}), c.pieces)
        << "mode " << c.mode << " " << c.previous << " -> " << c.next;
  }
}

TEST_F(KeyframeStores, FindKeyframeAtAndEffectiveLengths) {
  CKeyFrameStore* s = Store({{0, 5}, {10, 5}, {20, 5}});
  struct Case {
    float position, end;
    int32_t index;
  };
  const Case cases[] = {{3, 60, 0}, {7, 60, -1}, {20, 60, 2}, {25, 25, 2}, {25, 30, -1}, {-1, 60, -1}, {10, 60, 1}};
  for (const Case& c : cases) EXPECT_EQ(s->FindKeyframeAt(c.position, c.end), c.index) << c.position << " " << c.end;
  EXPECT_EQ(s->GetKeyframeLength(1, 60), 5.0f);
  EXPECT_EQ(s->GetKeyframeLength(3, 60), 0.0f);
  EXPECT_EQ(s->GetKeyframeLength(-1, 60), 0.0f);

  CKeyFrameStore* stretched = Store({{0, 5}, {10, 1, true}, {20, 5, true}});
  EXPECT_EQ(stretched->FindKeyframeAt(19.5f, 60), 1);
  EXPECT_EQ(stretched->GetKeyframeLength(1, 60), 9.0f);
  EXPECT_EQ(stretched->FindKeyframeAt(1000, 60), 2) << "a stretched last keyframe covers every later position";
  EXPECT_EQ(stretched->GetKeyframeLength(2, 60), 39.0f);
  CKeyFrameStore* empty = Keep(new CKeyFrameStore(SEQ_KEY_MESSAGE));
  EXPECT_EQ(empty->FindKeyframeAt(0, 60), -1);
  CKeyFrameStore* one = Store({{4, 2}});
  EXPECT_EQ(one->FindKeyframeAt(5, 60), 0);
  EXPECT_EQ(one->FindKeyframeAt(6, 60), -1);
}

}  // namespace

}  // namespace keyframe_store_test
