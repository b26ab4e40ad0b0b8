// The sequence objects under the collector: what evaluation nodes mark, a
// sequence tree kept whole by its root, every object freed once nothing
// holds it, torture collections between the steps of building a tree, and a
// release on the collector thread that touches only the object and the
// deferred list.
#include <gtest/gtest.h>

#include <thread>

#include "engine/value/GCDeferred.h"
#include "tests/sequence/sequence_fixture.h"

namespace sequence_collector_test {

namespace {

using SequenceCollector = SequenceFixture;

TEST_F(SequenceCollector, ASequenceTrackNodeKeepsItsNestedSequenceOthersMarkNoTypeValues) {
  struct Case {
    int32_t trackType;
    bool nestedKept;
  };
  const Case cases[] = {{SEQ_TRACK_SEQUENCE, true}, {SEQ_TRACK_GRAPHIC, false}, {SEQ_TRACK_INSTANCE, false}};
  for (const Case& c : cases) {
    auto* instance = Keep(new CSequenceInstance());
    auto* node = new TrackEvalNode(instance);
    instance->activeTracks = node;
    node->track = SequenceTrack_New(c.trackType);
    GC_WriteBarrier(node, node->track);
    auto* nested = new CSequence();
    node->SetNestedSequence(nested);
    CWeakRef* watch = Watch(nested);
    CWeakRef* watchTrack = Watch(node->track);
    GC_SafePoint();
    CollectAll();
    EXPECT_EQ(watch->Target() != nullptr, c.nestedKept) << c.trackType;
    EXPECT_EQ(watchTrack->Target(), node->track) << "the node keeps its track";
    if (!c.nestedKept) node->nestedSequence = nullptr;  // freed: the node's words are plain values
  }
}

TEST_F(SequenceCollector, ATreeBuiltStepByStepSurvivesCollectionsAtEveryStep) {
  // Each step leaves everything built so far reachable from the kept
  // sequence; under ENGINE_GC_TORTURE=1 every safe point collects.
  auto* s = Keep(new CSequence());
  GC_SafePoint();
  CSequenceBaseTrack* group = SequenceTrack_New(SEQ_TRACK_GROUP);
  s->AddTrack(group);
  GC_SafePoint();
  std::vector<CWeakRef*> watches;
  for (int32_t i = 0; i < 4; ++i) {
    CSequenceBaseTrack* t = SequenceTrack_New(i % 2 ? SEQ_TRACK_REAL : SEQ_TRACK_GRAPHIC);
    group->AddSubTrack(t);
    GC_SafePoint();
    auto* keyframe = new Keyframe(static_cast<SequenceKeyType>(t->GetKeyframeStore()->keyType));
    CKeyFrameStore* store = t->GetKeyframeStore();
    Sequence_GrowArray(&store->keyframes, &store->keyframeCapacity);
    store->keyframes[store->keyframeCount++] = keyframe;
    GC_WriteBarrier(store, keyframe);
    GC_SafePoint();
    CTrackKeyBase* key = SequenceKey_New(keyframe->keyType);
    keyframe->SetChannel(0, key);
    if (i % 2) {
      auto* curve = new CAnimCurve();
      static_cast<CCurveTrackKey*>(key)->SetEmbeddedCurve(curve);
      GC_SafePoint();
      auto* channel = new CAnimCurveChannel();
      curve->SetChannels(&channel, 1);
      GC_SafePoint();
      auto* point = new CCurvePoint();
      channel->SetPoints(&point, 1);
      watches.push_back(Watch(point));
    }
    watches.push_back(Watch(key));
    GC_SafePoint();
  }
  CollectAll();
  for (CWeakRef* w : watches) EXPECT_NE(w->Target(), nullptr);
  // Dropping the root frees the whole tree.
  Release(s);
  CollectAll();
  for (CWeakRef* w : watches) EXPECT_EQ(w->Target(), nullptr);
}

TEST_F(SequenceCollector, AReleaseOnTheCollectorThreadTouchesOnlyTheObject) {
  // Do on the main thread what the sweep does before it hands an object
  // over, then release on another thread. The tables, the registry and the
  // counter stay as they were; the sanitizer build checks the memory.
  CSequenceBaseTrack* track = SequenceTrack_New(SEQ_TRACK_TEXT);
  track->SetTag(new TagInvisible());
  track->name = Sequence_CopyText("text track");
  track->SetNamedString("label", "kept until the flush", 0);
  auto* key = new CTextTrackKey();
  key->text = Sequence_CopyText("hello");
  auto* node = new TrackEvalNode(nullptr);
  ZqrObjectBase* objects[] = {track, key, node};
  for (ZqrObjectBase* o : objects) {
    o->ClearWeakRefs();
    GC_ReleaseSlot(o);
  }
  EXPECT_EQ(TrackRegistry_Find(track->trackId), nullptr) << "given up on the main thread";
  const int32_t counter = SequenceChangeCounter;
  const uint32_t registered = TrackRegistry_Get()->Count();
  GCDeferredList deferred;
  std::thread collector([&] {
    for (ZqrObjectBase* o : objects) o->ReleaseObjectOnGCThread(true, &deferred);
  });
  collector.join();
  EXPECT_EQ(SequenceChangeCounter, counter);
  EXPECT_EQ(TrackRegistry_Get()->Count(), registered);
  EXPECT_GT(deferred.valueCount, 0u) << "the string waits for the main thread";
  GCDeferred_Flush(&deferred);
  GCDeferred_Free(&deferred);
}

}  // namespace

}  // namespace sequence_collector_test
