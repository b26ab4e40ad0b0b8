// Keys, keyframes, stores and the curve table as objects: key defaults and
// script classes, what keyframes and curve keys mark, the keyframe stamps
// taken from the keys' curves, and the table's removal rules.
#include <gtest/gtest.h>

#include "engine/value/GCHolders.h"
#include "tests/sequence/sequence_fixture.h"

namespace sequence_keys_test {

namespace {

using SequenceKeys = SequenceFixture;

// Checks the sequence objects as the collector and the curve table see them. The lifetime tests
// share one pattern: Keep roots the outermost object, Watch puts a weak reference on something
// inside it, and after CollectAll the target is either still there, because its owner marked it,
// or null. The others cover what a new key holds, how a curve's change reaches a keyframe, and how
// table slots are handed out and given back.
TEST_F(SequenceKeys, EveryKeyTypeHasItsClassAndChannelMinusOne) {
  // Indexed by key type, so the order must follow the SequenceKeyType values. The array has a
  // fixed size: an extra name fails to compile, but a missing one becomes a null pointer.
  const char* const names[SEQ_KEY_TYPE_COUNT] = {"SequenceGraphicKeyframeData",
                                                 "SequenceInstanceKeyframeData",
                                                 "SequenceParticleKeyframeData",
                                                 "SequenceSequenceKeyframeData",
                                                 "SequenceSpriteFramesKeyframeData",
                                                 "SequenceBoolKeyframeData",
                                                 "SequenceStringKeyframeData",
                                                 "SequenceAudioKeyframeData",
                                                 "SequenceRealKeyframeData",
                                                 "SequenceAudioEffectKeyframeData",
                                                 "SequenceColourKeyframeData",
                                                 "SequenceMessageEventKeyframeData",
                                                 "SequenceKeyframeData",
                                                 "SequenceTextKeyframeData"};
  for (int32_t type = 0; type < SEQ_KEY_TYPE_COUNT; ++type) {
    CTrackKeyBase* key = Keep(SequenceKey_New(type));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->keyType, type);
    EXPECT_EQ(key->m_kind, OBJECT_KIND_SEQ_KEY);
    EXPECT_EQ(key->channel, -1);
    EXPECT_STREQ(key->m_className, names[type]);
    EXPECT_EQ(std::string(key->m_prototype->m_className), std::string(names[type]) + "Prototype");
    EXPECT_NE(key->m_prototype->FindNamedVariable("channel"), nullptr) << "the first property of every key";
  }
  // The count is one past the last valid type; out of range on either side gives null, not a
  // generic key.
  EXPECT_EQ(SequenceKey_New(SEQ_KEY_TYPE_COUNT), nullptr);
  EXPECT_EQ(SequenceKey_New(-1), nullptr);
}

TEST_F(SequenceKeys, NewKeysHoldTheirDefaults) {
  auto* colour = Keep(new CColorTrackKey());
  EXPECT_EQ(colour->colour, 0xFFFFFFFFu);
  EXPECT_EQ(colour->curveIndex, -1);
  EXPECT_EQ(colour->curveEmbedded, 0);
  EXPECT_EQ(colour->curve, nullptr);
  auto* text = Keep(new CTextTrackKey());
  EXPECT_EQ(text->text, nullptr);
  EXPECT_FALSE(text->wrap);
  EXPECT_EQ(text->alignment, 0);
  EXPECT_EQ(text->fontIndex, -1);
  auto* audio = Keep(new CAudioTrackKey());
  EXPECT_EQ(audio->soundIndex, -1);
  EXPECT_EQ(audio->emitterIndex, -1);
  EXPECT_EQ(audio->playbackMode, 0);
  EXPECT_EQ(Keep(new CSpriteFramesTrackKey())->imageIndex, 0);
  EXPECT_EQ(Keep(new CSequenceTrackKey())->sequence, -1);
  auto* moment = Keep(new CMomentEventKey());
  // The event of a moment key is a named script variable, so it is looked up by name.
  const RValue* event = moment->FindNamedVariable("event");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(RValue_Kind(event), VALUE_REAL);
  EXPECT_EQ(event->real, -1.0);
  // Owned texts go with their keys (the sanitizer build checks the frees).
  text->text = Sequence_CopyText("hello");
  auto* message = new CMessageEventKey();
  message->events = static_cast<char**>(MemoryManager_Allocate(2 * sizeof(char*), __FILE__, __LINE__, true));
  message->events[0] = Sequence_CopyText("a");
  message->events[1] = Sequence_CopyText("b");
  // The count has to match the strings stored above, since it is what tells how many entries the
  // array holds.
  message->eventCount = 2;
}

TEST_F(SequenceKeys, AKeyframeMarksItsKeysAndAStoreItsKeyframes) {
  auto* store = Keep(new CKeyFrameStore(SEQ_KEY_GRAPHIC));
  auto* keyframe = new Keyframe(SEQ_KEY_GRAPHIC);
  EXPECT_STREQ(keyframe->m_className, "SequenceKeyframe");
  // One bucket is enough for a keyframe with a single channel; adding the second key below makes
  // the map grow.
  EXPECT_EQ(keyframe->channels->Capacity(), 1u);
  auto* key0 = new CGraphicTrackKey();
  auto* key1 = new CGraphicTrackKey();
  keyframe->SetChannel(0, key0);
  keyframe->SetChannel(1, key1);
  Sequence_GrowArray(&store->keyframes, &store->keyframeCapacity);
  store->keyframes[store->keyframeCount++] = keyframe;
  // The pointer was stored straight into the array, so the collector has to be told of the new
  // reference by hand.
  GC_WriteBarrier(store, keyframe);
  EXPECT_EQ(keyframe->Channel(1), key1);
  EXPECT_EQ(keyframe->Channel(2), nullptr);
  CWeakRef* watch1 = Watch(key1);
  // Nothing but the store is rooted, so key1 survives only if the store marks the keyframe and the
  // keyframe marks its keys.
  CollectAll();
  EXPECT_EQ(watch1->Target(), key1);
  // Keys taken over with a new map are recorded too; the old map's keys go.
  OpenHashMap* map = IntMap_New(1);
  auto* key5 = new CGraphicTrackKey();
  IntHashMap_Insert(map, 5, key5);
  // The keyframe takes over the map itself, so the test does not delete it. Key1 was held by the
  // old map alone and becomes collectable.
  keyframe->AdoptChannels(map);
  CWeakRef* watch5 = Watch(key5);
  CollectAll();
  EXPECT_EQ(watch5->Target(), key5);
  EXPECT_EQ(watch1->Target(), nullptr);
}

TEST_F(SequenceKeys, ACurveKeyKeepsItsEmbeddedCurveAndOnlyTableSlotsItsIndexNames) {
  CAnimCurve* tableCurve = AnimCurveTable::Add();
  auto* key = Keep(new CRealTrackKey());
  key->curveIndex = tableCurve->index;
  EXPECT_EQ(key->CurveInUse(), tableCurve);
  auto* embedded = new CAnimCurve();
  // The index stays set, so the key now carries both links, and the embedded curve wins.
  key->SetEmbeddedCurve(embedded);
  EXPECT_EQ(key->CurveInUse(), embedded);
  CWeakRef* watchTable = Watch(tableCurve);
  CWeakRef* watchEmbedded = Watch(embedded);
  // Out of the table, the index names a free slot and marks nothing.
  AnimCurveTable::Remove(tableCurve);
  CollectAll();
  EXPECT_EQ(watchTable->Target(), nullptr);
  EXPECT_EQ(watchEmbedded->Target(), embedded);
  // Marking must check the range before it reads the table, or this index would read far past its
  // end.
  key->curveIndex = 12345;  // outside the table
  CollectAll();
  EXPECT_EQ(watchEmbedded->Target(), embedded);
}

TEST_F(SequenceKeys, AKeyframeTakesTheStampOfItsKeysCurves) {
  CAnimCurve* curve = AnimCurveTable::Add();
  auto* keyframe = Keep(new Keyframe(SEQ_KEY_COLOUR));
  auto* key = new CColorTrackKey();
  key->curveIndex = curve->index;
  keyframe->SetChannel(0, key);
  keyframe->MarkChanged();
  const int32_t stamp = keyframe->changeStamp;
  // The comparison is strict: a keyframe has not changed since its own stamp.
  EXPECT_FALSE(keyframe->ChangedSince(stamp));
  curve->MarkChanged();
  // Marking the curve does not notify the keyframe. ChangedSince asks the keys for their curves,
  // finds the newer stamp and stores it in the keyframe, which is why the next line finds the two
  // equal.
  EXPECT_TRUE(keyframe->ChangedSince(stamp));
  EXPECT_EQ(keyframe->changeStamp, curve->changeStamp);
}

TEST_F(SequenceKeys, TheCurveTableGivesFirstFreeSlotsAndRemovesOnce) {
  CAnimCurve* a = AnimCurveTable::Add();
  CAnimCurve* b = AnimCurveTable::Add();
  CAnimCurve* c = AnimCurveTable::Add();
  EXPECT_EQ(a->index, 0);
  EXPECT_EQ(c->index, 2);
  // Three curves leave the table with four slots, so index 3 is a valid but empty slot and index 4
  // is outside. Get answers null for both. The exact numbers need a table that was empty when the
  // test began.
  EXPECT_EQ(AnimCurveTable::slotCount, 4);
  EXPECT_EQ(AnimCurveTable::Get(1), b);
  EXPECT_EQ(AnimCurveTable::Get(3), nullptr);
  EXPECT_EQ(AnimCurveTable::Get(4), nullptr);
  EXPECT_EQ(AnimCurveTable::Get(-1), nullptr);
  const int32_t count = AnimCurveTable::curveCount;
  AnimCurveTable::Remove(b);
  AnimCurveTable::Remove(b);
  AnimCurveTable::Remove(nullptr);
  EXPECT_EQ(AnimCurveTable::curveCount, count - 1) << "a second removal changes nothing";
  EXPECT_EQ(AnimCurveTable::Get(1), nullptr);
  EXPECT_EQ(AnimCurveTable::Add()->index, 1) << "the freed slot is given out first";
  // A curve freed by the collector never stays in the table.
  CWeakRef* watchA = Watch(a);
  // A table slot does not keep a curve alive by itself. Once its root is gone the curve is freed,
  // and freeing it clears slot 0 and lowers the count: 3, then 2 after removing b, 3 after the new
  // Add, and 2 again here.
  ObjectContainer_Remove(a);
  CollectAll();
  EXPECT_EQ(watchA->Target(), nullptr);
  EXPECT_EQ(AnimCurveTable::Get(0), nullptr);
  EXPECT_EQ(AnimCurveTable::curveCount, count - 1);
}

}  // namespace

}  // namespace sequence_keys_test
