// Sequences, instances and evaluation nodes as objects: their defaults,
// the change stamps, the sequence stack, and the manager's lookups and
// teardown (with recording fakes for sounds, emitters and particles).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/sequence/sequence_fixture.h"

namespace sequence_objects_test {

namespace {

using SequenceObjects = SequenceFixture;

TEST_F(SequenceObjects, ANewSequenceHasItsDefaults) {
  auto* s = Keep(new CSequence());
  EXPECT_EQ(s->m_kind, OBJECT_KIND_SEQ_SEQUENCE);
  EXPECT_STREQ(s->m_className, "Sequence");
  EXPECT_STREQ(s->m_prototype->m_className, "SequencePrototype");
  EXPECT_EQ(s->playbackSpeed, 30.0f);
  EXPECT_EQ(s->volume, 1.0f);
  EXPECT_EQ(s->loopmode, 0);
  EXPECT_EQ(s->length, 0.0f);
  EXPECT_EQ(s->firstTrack, nullptr);
  EXPECT_EQ(s->lastTrack, nullptr);
  EXPECT_FALSE(s->createdInIde);
  // The constructor makes both stores itself, empty and ready to take keyframes; their keyType is
  // what tells them apart.
  for (CKeyFrameStore* store : {s->messageEventKeyframes, s->momentKeyframes}) {
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetKeyframeCount(), 0);
    EXPECT_STREQ(store->m_className, "SequenceKeyframeStore");
  }
  EXPECT_EQ(s->messageEventKeyframes->keyType, SEQ_KEY_MESSAGE);
  EXPECT_EQ(s->momentKeyframes->keyType, SEQ_KEY_MOMENT);
  EXPECT_EQ(s->eventFunctions->Capacity(), 8u);
  // The event variables exist from the start with the real value -1, so a lookup by name finds an
  // entry even when no event was set.
  for (const char* name : SequenceEventVariableNames) {
    const RValue* v = s->FindNamedVariable(name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(RValue_Kind(v), VALUE_REAL) << name;
    EXPECT_EQ(v->real, -1.0) << name;
  }
  // The stores survive a collection through the sequence alone.
  CWeakRef* moments = Watch(s->momentKeyframes);
  CollectAll();
  EXPECT_EQ(moments->Target(), s->momentKeyframes);
}

TEST_F(SequenceObjects, ANewInstanceHasItsDefaults) {
  auto* i = Keep(new CSequenceInstance());
  EXPECT_EQ(i->m_kind, OBJECT_KIND_SEQ_INSTANCE);
  EXPECT_STREQ(i->m_className, "SequenceInstance");
  // An instance made with new belongs to no table, hence -1; only the manager's CreateInstance
  // gives out a slot.
  EXPECT_EQ(i->index, -1);
  EXPECT_EQ(i->sequence, -1);
  EXPECT_EQ(i->elementID, -1);
  EXPECT_EQ(i->headDirection, 1.0f);
  EXPECT_EQ(i->speedScale, 1.0f);
  EXPECT_EQ(i->volume, 1.0f);
  EXPECT_FALSE(i->paused);
  EXPECT_FALSE(i->finished);
  EXPECT_FALSE(i->initialised);
  EXPECT_EQ(i->activeTracks, nullptr);
  // All four maps are allocated up front, so code that uses an instance can look things up without
  // testing them for null.
  for (OpenHashMap* map : {i->audioStates, i->instanceStates, i->particleSystems, i->particleKeys}) {
    EXPECT_EQ(map->Capacity(), 8u);
    EXPECT_EQ(map->Count(), 0u);
  }
}

TEST_F(SequenceObjects, ANewNodeHasItsDefaultsAndHangsUnderItsParent) {
  auto* instance = Keep(new CSequenceInstance());
  // Only the instance is kept. The root hangs on its activeTracks and the child on the root's, so
  // the child survives the collection below only if marking goes down through both levels.
  auto* root = new TrackEvalNode(instance);
  instance->activeTracks = root;
  auto* child = new TrackEvalNode(root);
  root->activeTracks = child;
  EXPECT_EQ(root->parent, nullptr) << "made under an instance";
  EXPECT_EQ(child->parent, root);
  EXPECT_EQ(child->m_kind, OBJECT_KIND_SEQ_EVAL_NODE);
  EXPECT_STREQ(child->m_className, "SequenceEvalNode");
  EXPECT_EQ(child->lastEvaluatedHead, -1.0f);
  EXPECT_EQ(child->scalex, 1.0f);
  EXPECT_EQ(child->falloffRef, 100.0f);
  EXPECT_EQ(child->falloffMax, 10000.0f);
  // The colour defaults are neutral: multiplying by 1 and adding 0 leave a colour as it was.
  EXPECT_EQ(child->colormultiply[3], 1.0f);
  EXPECT_EQ(child->coloradd[0], 0.0f);
  ASSERT_NE(child->textEffects, nullptr);
  EXPECT_EQ(child->textEffects->glowEnd, 32.0f);
  EXPECT_EQ(child->textEffects->outlineColour, 0xFF000000u);
  EXPECT_EQ(child->nestedSequence, nullptr);
  CWeakRef* watch = Watch(child);
  CollectAll();
  EXPECT_EQ(watch->Target(), child) << "the instance keeps its node tree alive";
}

TEST_F(SequenceObjects, ChangeStampsOrderObjectsAndChanges) {
  auto* a = Keep(new CCurvePoint());
  auto* b = Keep(new CCurvePoint());
  // Every new object takes the next value of the shared counter, so two made in a row have
  // neighbouring stamps.
  EXPECT_EQ(b->changeStamp, a->changeStamp + 1);
  EXPECT_EQ(b->checkStamp, b->changeStamp);
  // The comparison is strict: an object has not changed since its own stamp, only since an older
  // one.
  EXPECT_FALSE(b->ChangedSince(b->changeStamp));
  EXPECT_TRUE(b->ChangedSince(b->changeStamp - 1));
  const int32_t before = SequenceChangeCounter;
  // The object takes the counter's old value and the call returns the new one. With the counter at
  // 12, a is stamped 12 and the result is 13, so a is now newer than b although it was made first.
  EXPECT_EQ(a->MarkChanged(), before + 1);
  EXPECT_EQ(a->changeStamp, before);
  EXPECT_TRUE(a->ChangedSince(b->changeStamp));
}

TEST_F(SequenceObjects, ARefreshTakesTheNewestChildStampOncePerCounterValue) {
  auto* curve = Keep(new CAnimCurve());
  auto* channel = new CAnimCurveChannel();
  curve->SetChannels(&channel, 1);
  curve->MarkChanged();  // newer than the channel made before it
  const int32_t stamp = curve->changeStamp;
  // This call also refreshes the curve and records the current counter as checked. Only because
  // the next MarkChanged moves the counter does the later call look at the channel again.
  EXPECT_FALSE(curve->ChangedSince(stamp));
  channel->MarkChanged();
  EXPECT_TRUE(curve->ChangedSince(stamp));
  // The parent takes over its child's stamp, so a change deep in the tree can be seen by asking
  // the top object.
  EXPECT_EQ(curve->changeStamp, channel->changeStamp);
  EXPECT_EQ(curve->checkStamp, SequenceChangeCounter);
}

TEST_F(SequenceObjects, TheStackPushesReturnsItsArgumentAndPopsToEmpty) {
  auto* s = Keep(new CSequence());
  // Push hands back its first argument whatever its type, a number here and a string below, so it
  // can wrap a value inside a larger expression.
  EXPECT_EQ(SequenceStack_Push(42, s), 42);
  EXPECT_EQ(std::string(SequenceStack_Push("text", s)), "text");
  TrackPath path;
  SequenceStack_GetPath(&path);
  // The same sequence pushed twice counts twice. The path is filled for the caller, who has to
  // free it.
  ASSERT_EQ(path.count, 2);
  EXPECT_EQ(path.items[0], s);
  PtrArray_Free(&path);
  SequenceStack_Pop();
  SequenceStack_Pop();
  EXPECT_EQ(SequenceStack.top, 0);
  // Popping an empty stack must leave top at 0; at -1 the next push would write in front of the
  // array.
  SequenceStack_Pop();
  EXPECT_EQ(SequenceStack.top, 0);
}

TEST_F(SequenceObjects, GetInstanceIsNullOutsideTheTableAndForFreedSlots) {
  CSequenceInstance* a = SequenceManager.CreateInstance();
  CSequenceInstance* b = SequenceManager.CreateInstance();
  ASSERT_NE(a, nullptr);
  // Slots are handed out from 0, which holds here because the test starts with an empty table.
  EXPECT_EQ(a->index, 0);
  EXPECT_EQ(b->index, 1);
  EXPECT_EQ(SequenceManager.GetInstance(1), b);
  EXPECT_EQ(SequenceManager.GetInstance(-1), nullptr);
  // The slot count is one past the last valid index, so it is the smallest value too large.
  EXPECT_EQ(SequenceManager.GetInstance(SequenceManager.instanceSlotCount), nullptr);
  SequenceManager.DestroyInstance(a);
  EXPECT_EQ(SequenceManager.GetInstance(0), nullptr);
  SequenceManager.DestroyInstance(nullptr);
  // The freed slot is the first one given out again.
  CSequenceInstance* c = SequenceManager.CreateInstance();
  EXPECT_EQ(c->index, 0);
}

TEST_F(SequenceObjects, DestroyInstanceStopsSoundsDestroysSystemsAndFreesItsSlot) {
  CSequenceInstance* i = SequenceManager.CreateInstance();
  SequenceManager.CreateInstance();
  int keyA = 0, keyB = 0;
  void* live[1] = {&keyA};
  void* gone[1] = {&keyB};
  TrackPath livePath{1, live}, gonePath{1, gone}, given;
  // The fake reports only emitter 7 as existing; emitter 9, used by the second entry, counts as
  // gone.
  Log().liveEmitters = {7};
  // The map is given a copy of the path, so livePath and gonePath remain usable as lookup keys
  // after the instance is destroyed.
  PtrArray_Assign(&given, &livePath);
  AudioStateMap_Insert(i->audioStates, &given, AudioTrackState{5, 1, 7, 0});
  PtrArray_Assign(&given, &gonePath);
  AudioStateMap_Insert(i->audioStates, &given, AudioTrackState{6, 1, 9, 0});
  IntIntHashMap_Insert(i->particleSystems, 1, 3);
  // A key whose system is -1 has nothing to destroy, so only system 3 may appear in the log.
  IntIntHashMap_Insert(i->particleSystems, 2, -1);
  const int32_t count = SequenceManager.instanceCount;

  SequenceManager.DestroyInstance(i);
  EXPECT_EQ(SequenceManager.GetInstance(0), nullptr);
  EXPECT_EQ(SequenceManager.instanceCount, count - 1);
  EXPECT_EQ(Log().releasedInstances, std::vector<CSequenceInstance*>{i});
  EXPECT_EQ(Log().stoppedSounds, std::vector<int32_t>{5}) << "only where the emitter still exists";
  EXPECT_EQ(Log().freedEmitters, std::vector<int32_t>{7});
  EXPECT_EQ(Log().destroyedSystems, std::vector<int32_t>{3});
  // The instance can still be read here because destroying it only empties its slot; the object
  // lives until a collection. Its sound entry stays in the map with the sound set to -1, while the
  // particle map is emptied.
  EXPECT_EQ(AudioStateMap_Find(i->audioStates, &livePath)->sound, -1);
  EXPECT_EQ(AudioStateMap_Find(i->audioStates, &gonePath)->sound, 6) << "an entry whose emitter is gone stays";
  EXPECT_EQ(i->particleSystems->Count(), 0u);

  // Once unreachable, the instance stops what its entries still name.
  Log().stoppedSounds.clear();
  CWeakRef* watch = Watch(i);
  CollectAll();
  EXPECT_EQ(watch->Target(), nullptr);
  // The order in which the map yields its entries is not part of the contract, so the log is
  // sorted before comparing.
  std::sort(Log().stoppedSounds.begin(), Log().stoppedSounds.end());
  // The cleanup at collection does not ask about emitters: it passes on -1 from the entry already
  // stopped and 6 from the one skipped earlier.
  EXPECT_EQ(Log().stoppedSounds, (std::vector<int32_t>{-1, 6}));
}

TEST_F(SequenceObjects, RemoveSequenceAndShutdownHandEverythingToTheCollector) {
  CSequence* a = SequenceManager.CreateSequence();
  CSequence* b = SequenceManager.CreateSequence();
  CWeakRef* watchA = Watch(a);
  CWeakRef* watchB = Watch(b);
  EXPECT_TRUE(SequenceManager.ContainsSequence(b));
  CollectAll();
  EXPECT_EQ(watchA->Target(), a) << "the table keeps its sequences";
  // Removal only ends the table's hold on the sequence; the object itself goes at the next
  // collection, as the watch shows.
  SequenceManager.RemoveSequence(a);
  EXPECT_FALSE(SequenceManager.ContainsSequence(a));
  EXPECT_EQ(SequenceManager.sequenceCount, 1);
  SequenceManager.RemoveSequence(nullptr);
  CollectAll();
  EXPECT_EQ(watchA->Target(), nullptr);
  // Shutdown drops the table as a whole, so even the slot count returns to 0, and b loses the last
  // thing that kept it alive.
  SequenceSystem_Shutdown();
  EXPECT_EQ(SequenceManager.sequenceSlotCount, 0);
  CollectAll();
  EXPECT_EQ(watchB->Target(), nullptr);
}

}  // namespace

}  // namespace sequence_objects_test
