// Tracks and tags: ids and the registry, the defaults and script classes of
// the track types, stores, tags, embedded curves given up at release, link
// marking, and a construction that fails part-way.
#include <gtest/gtest.h>

#include <new>

#include "tests/sequence/sequence_fixture.h"

namespace sequence_tracks_test {

namespace {

using SequenceTracks = SequenceFixture;

// Tracks are made through SequenceTrack_New and then judged from outside: by what
// TrackRegistry_Find still returns for their ids, and by weak references read after a collector
// run. Whether a track outlives CollectAll depends on how it is reached: held by Keep, through a
// kept sequence or group, or by the id in a link tag. The registry, the curve table and
// NextTrackId are shared by the whole process, so counts of their contents are compared with a
// value taken beforehand.
TEST_F(SequenceTracks, IdsCountFromZeroAndStayInTheRegistryUntilRelease) {
  const int32_t saved = NextTrackId;
  // Starting from 0 makes the two ids predictable whatever ran before; the saved value goes back
  // as soon as both tracks have theirs.
  NextTrackId = 0;
  CSequenceBaseTrack* first = SequenceTrack_New(SEQ_TRACK_GRAPHIC);
  CSequenceBaseTrack* second = SequenceTrack_New(SEQ_TRACK_GROUP);
  NextTrackId = saved;
  EXPECT_EQ(first->trackId, 0);
  EXPECT_EQ(second->trackId, 1);
  // Only the first track is kept. Nothing holds the second, so the collector run below releases
  // it, while id 0 must still find the first.
  Keep(first);
  EXPECT_EQ(TrackRegistry_Find(0), first);
  EXPECT_EQ(TrackRegistry_Find(1), second);
  CWeakRef* watch = Watch(second);
  CollectAll();
  EXPECT_EQ(watch->Target(), nullptr);
  EXPECT_EQ(TrackRegistry_Find(1), nullptr) << "released, so no longer registered";
  EXPECT_EQ(TrackRegistry_Find(0), first);
}

TEST_F(SequenceTracks, EachTypeHasItsClassStoreAndScriptClass) {
  struct Case {
    int32_t type;
    int32_t keyType;  // -1: no store
    const char* className;
    const char* prototypeName;
  };
  const Case cases[] = {
      {SEQ_TRACK_GRAPHIC, SEQ_KEY_GRAPHIC, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_AUDIO, SEQ_KEY_AUDIO, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_REAL, SEQ_KEY_REAL, "SequenceRealTrack", "SequenceRealTrackPrototype"},
      {SEQ_TRACK_COLOUR, SEQ_KEY_COLOUR, "SequenceColourTrack", "SequenceColourPrototype"},
      {SEQ_TRACK_BOOL, SEQ_KEY_BOOL, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_STRING, SEQ_KEY_STRING, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_SEQUENCE, SEQ_KEY_SEQUENCE, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_CLIP_MASK, -1, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype"},
      {SEQ_TRACK_CLIP_MASK_MASK, -1, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_CLIP_MASK_SUBJECT, -1, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_GROUP, -1, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_SPRITE_FRAMES, SEQ_KEY_SPRITE_FRAMES, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_INSTANCE, SEQ_KEY_INSTANCE, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_TEXT, SEQ_KEY_TEXT, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_PARTICLE, SEQ_KEY_PARTICLE, "SequenceTrack", "SequenceTrackPrototype"},
      {SEQ_TRACK_AUDIO_EFFECT, SEQ_KEY_AUDIO_EFFECT, "SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype"},
  };
  for (const Case& c : cases) {
    CSequenceBaseTrack* t = Keep(SequenceTrack_New(c.type));
    ASSERT_NE(t, nullptr) << c.type;
    EXPECT_EQ(t->type, c.type);
    EXPECT_EQ(t->m_kind, OBJECT_KIND_SEQ_TRACK);
    EXPECT_STREQ(t->m_className, c.className) << c.type;
    EXPECT_STREQ(t->m_prototype->m_className, c.prototypeName) << c.type;
    EXPECT_EQ(SequenceTrack_KeyType(c.type), c.keyType);
    // Types with keyType -1 must answer null for both the store and the address of the field that
    // holds it. For the others, reading the field through its address must give the same store as
    // the getter.
    if (c.keyType < 0) {
      EXPECT_EQ(t->GetKeyframeStoreField(), nullptr) << c.type;
      EXPECT_EQ(t->GetKeyframeStore(), nullptr) << c.type;
    } else {
      ASSERT_NE(t->GetKeyframeStore(), nullptr) << c.type;
      EXPECT_EQ(t->GetKeyframeStore()->keyType, c.keyType);
      EXPECT_EQ(*t->GetKeyframeStoreField(), t->GetKeyframeStore());
    }
  }
  for (int32_t type : {0, 12, 15, 16, 20, -1}) EXPECT_EQ(SequenceTrack_New(type), nullptr) << type;
}

TEST_F(SequenceTracks, AGraphicTrackStartsEmpty) {
  CSequenceBaseTrack* t = Keep(SequenceTrack_New(SEQ_TRACK_GRAPHIC));
  EXPECT_EQ(t->name, nullptr);
  EXPECT_EQ(t->subType, 0);
  EXPECT_EQ(t->traits, 0);
  EXPECT_EQ(t->tags, nullptr);
  EXPECT_EQ(t->firstSubTrack, nullptr);
  EXPECT_EQ(t->parentTrack, nullptr);
  EXPECT_EQ(t->GetKeyframeStore()->GetKeyframeCount(), 0);
  EXPECT_TRUE(t->IsVisible());
  EXPECT_TRUE(t->IsEnabled());
  // Parameter tracks without a store answer null and -1.
  auto* real = static_cast<CSequenceParameterTrack*>(Keep(SequenceTrack_New(SEQ_TRACK_REAL)));
  EXPECT_EQ(real->KeyframesChangeStamp(), real->GetKeyframeStore()->changeStamp);
  EXPECT_FALSE(real->KeyframesChangedSince(real->KeyframesChangeStamp()));
  real->keyframes = nullptr;
  EXPECT_EQ(real->KeyframesChangeStamp(), -1);
  // With no store the stamp is -1, and -1 compared with -100 would look like a change. The
  // expected false shows that a missing store is not treated as a changed one.
  EXPECT_FALSE(real->KeyframesChangedSince(-100));
}

TEST_F(SequenceTracks, TagsHideDisableAndReplaceOnePerType) {
  CSequenceBaseTrack* t = Keep(SequenceTrack_New(SEQ_TRACK_GROUP));
  t->SetTag(new TagInvisible());
  EXPECT_FALSE(t->IsVisible());
  EXPECT_TRUE(t->IsEnabled());
  t->SetTag(new TagInvisible());  // replaces (the sanitizer build sees the old one deleted)
  EXPECT_EQ(t->tags->Count(), 1u);
  t->SetTag(new TagDisable());
  EXPECT_FALSE(t->IsEnabled());
  // One RemoveTag is enough to show the track again, although SetTag ran twice for this type.
  t->RemoveTag(TAG_INVISIBLE);
  EXPECT_TRUE(t->IsVisible());
  t->SetTag(new TagLink(12345));  // deleted with the track
}

TEST_F(SequenceTracks, ReleasingATrackGivesUpItsEmbeddedCurvesAndItsId) {
  CSequenceBaseTrack* t = SequenceTrack_New(SEQ_TRACK_REAL);
  CAnimCurve* a = AnimCurveTable::Add();
  CAnimCurve* b = AnimCurveTable::Add();
  CAnimCurve* other = AnimCurveTable::Add();
  // Only a and b are embedded in the track. The third curve stays out, so the drop of exactly 2
  // and the Contains checks show that release touches just the track's own curves.
  t->AddEmbeddedCurve(a);
  t->AddEmbeddedCurve(b);
  const int32_t id = t->trackId;
  CWeakRef* watchA = Watch(a);
  const int32_t before = AnimCurveTable::curveCount;
  CollectAll();
  EXPECT_EQ(AnimCurveTable::curveCount, before - 2);
  EXPECT_FALSE(AnimCurveTable::Contains(a));
  EXPECT_FALSE(AnimCurveTable::Contains(b));
  EXPECT_TRUE(AnimCurveTable::Contains(other));
  EXPECT_EQ(TrackRegistry_Find(id), nullptr);
  // The first run releases the track, which takes its curves out of the table; the curve itself is
  // expected to be gone only after this second run.
  CollectAll();
  EXPECT_EQ(watchA->Target(), nullptr) << "handed to the collector with the track";
}

TEST_F(SequenceTracks, ALinkMarksTheLinkedTrackAndItsStoreNotTheOwnStore) {
  CSequenceBaseTrack* linking = Keep(SequenceTrack_New(SEQ_TRACK_GRAPHIC));
  // The target is not kept: once the tag is set, only the id in it leads here. Its survival
  // therefore shows that marking follows the link and goes on to the target's store.
  CSequenceBaseTrack* target = SequenceTrack_New(SEQ_TRACK_GRAPHIC);
  linking->SetTag(new TagLink(target->trackId));
  CWeakRef* watchTarget = Watch(target);
  CWeakRef* watchTargetStore = Watch(target->GetKeyframeStore());
  CWeakRef* watchOwnStore = Watch(linking->GetKeyframeStore());
  EXPECT_EQ(CSequenceBaseTrack_GetLinkedTrack(linking), target);
  EXPECT_EQ(CSequenceBaseTrack_GetLinkedKeyframeStore(linking), target->GetKeyframeStore());
  CollectAll();
  EXPECT_EQ(watchTarget->Target(), target);
  EXPECT_EQ(watchTargetStore->Target(), target->GetKeyframeStore());
  EXPECT_EQ(watchOwnStore->Target(), nullptr) << "a linked track's own store is not kept";

  // A link to an id that no track holds finds nothing; a loop of links ends.
  auto* link = static_cast<TagLink*>(linking->FindTag(TAG_LINK));
  link->linkedTrackId = 999999;
  EXPECT_EQ(CSequenceBaseTrack_GetLinkedTrack(linking), nullptr);
  // Makes the two tracks link to each other. The lookup must stop and still return a store; which
  // of the two it returns is left open.
  link->linkedTrackId = target->trackId;
  target->SetTag(new TagLink(linking->trackId));
  EXPECT_NE(CSequenceBaseTrack_GetLinkedKeyframeStore(linking), nullptr);
  target->RemoveTag(TAG_LINK);
}

TEST_F(SequenceTracks, SubTracksAndTopLevelTracksGoToTheFront) {
  // Only the sequence is kept. Track a survives through the chain from sequence to group to
  // sub-tracks, where b stands before it, so marking has to go past the first child.
  auto* s = Keep(new CSequence());
  CSequenceBaseTrack* group = SequenceTrack_New(SEQ_TRACK_GROUP);
  CSequenceBaseTrack* a = SequenceTrack_New(SEQ_TRACK_GRAPHIC);
  CSequenceBaseTrack* b = SequenceTrack_New(SEQ_TRACK_GRAPHIC);
  s->AddTrack(group);
  group->AddSubTrack(a);
  group->AddSubTrack(b);
  EXPECT_EQ(group->firstSubTrack, b);
  EXPECT_EQ(group->lastSubTrack, a);
  EXPECT_EQ(b->nextTrack, a);
  EXPECT_EQ(a->previousTrack, b);
  EXPECT_EQ(a->parentTrack, group);
  CWeakRef* watchA = Watch(a);
  CollectAll();
  EXPECT_EQ(watchA->Target(), a) << "reached from the sequence through the group";
  EXPECT_EQ(s->firstTrack, group);
}

// A track whose construction fails after the base part registered it.
class FailingTrack final : public CSequenceKeyedTrack {
 public:
  // The base constructors have finished when the body throws, so C++ runs their destructors but
  // not FailingTrack's own. Undoing the registration is therefore up to the base part.
  FailingTrack() : CSequenceKeyedTrack(SEQ_TRACK_GRAPHIC, SEQ_KEY_GRAPHIC) { throw std::bad_alloc(); }
};

TEST_F(SequenceTracks, AConstructionThatFailsLeavesNoRegistryEntryOrSlot) {
  // Clears garbage left by earlier work first. Otherwise the second run could collect it too, and
  // the live count would fall below the value noted here.
  CollectAll();
  const int32_t live = GC_LiveCount();
  const uint32_t registered = TrackRegistry_Get()->Count();
  // NextTrackId is the id the next track gets, so this is the one the failing track registers
  // under before it throws.
  const int32_t id = NextTrackId;
  EXPECT_THROW(new FailingTrack(), std::bad_alloc);
  EXPECT_EQ(TrackRegistry_Get()->Count(), registered);
  EXPECT_EQ(TrackRegistry_Find(id), nullptr);
  CollectAll();  // the store it had made is unreachable
  EXPECT_EQ(GC_LiveCount(), live);
}

}  // namespace

}  // namespace sequence_tracks_test
