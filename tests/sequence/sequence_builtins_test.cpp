// The sequence built-ins: new tracks, keyframes and keys by type number,
// making, finding and destroying sequences, the objects a sequence creates
// and overriding the object of a playing instance, with the messages of
// every misuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sequence/SequenceInstances.h"
#include "tests/sequence/sequence_playback_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/whole_builtin_table.h"

namespace sequence_builtins_test {

namespace {

// Calls the sequence built-ins by name through CallBuiltin and checks the value or the error text
// that comes back. The track helpers build instance and sequence tracks by hand, with one key on
// channel 0 per keyframe, so a test can lay out a tree without the built-ins it is testing.
// MessageOf catches what a call raises and yields "(no error)" when nothing was. Results assigned
// inside its lambda are then decoded by Obj, Real and Refs.
class SequenceBuiltins : public PlaybackFixture {
 protected:
  // Gives null for a value that is no object, so a wrong result kind shows up as a failed null
  // check.
  static ZqrObjectBase* Obj(const CValue& v) { return RValue_Kind(&v.v) == VALUE_OBJECT ? v.v.obj : nullptr; }
  // Reads the real member without checking the kind, so it suits only results expected to be
  // reals.
  static double Real(const CValue& v) { return v.v.real; }
  // An instance track with one key per object index, added to the sequence.
  static CSequenceBaseTrack* InstanceTrack(CSequence* s, std::vector<int32_t> objects) {
    CSequenceBaseTrack* t = NewTrack(SEQ_TRACK_INSTANCE);
    float frame = 0.0f;
    // Keyframes go at frames 0, 2, 4 and so on, in list order: {9, 4} puts object 9 at frame 0 and
    // object 4 at frame 2.
    for (int32_t object : objects) {
      OpenHashMap* map = IntMap_New(1);
      auto* key = new CInstanceTrackKey();
      key->channel = 0;
      key->objectIndex = object;
      IntHashMap_Insert(map, 0, key);
      t->GetKeyframeStore()->AddKeyframe(frame, 1.0f, false, false, map);
      frame += 2.0f;
    }
    // With a null sequence the track stays unattached, for a caller that hangs it under a group
    // instead.
    if (s) s->AddTrack(t);
    return t;
  }
  // The key holds the nested sequence's index, not a pointer, which lets a test make sequences
  // that contain each other or themselves.
  static CSequenceBaseTrack* SequenceTrack(CSequence* s, int32_t nested) {
    CSequenceBaseTrack* t = NewTrack(SEQ_TRACK_SEQUENCE);
    OpenHashMap* map = IntMap_New(1);
    auto* key = new CSequenceTrackKey();
    key->channel = 0;
    key->sequence = nested;
    IntHashMap_Insert(map, 0, key);
    t->GetKeyframeStore()->AddKeyframe(0.0f, 10.0f, false, false, map);
    s->AddTrack(t);
    return t;
  }
  // A result that is no array gives an empty list, which then fails the comparison. Items are
  // compared as whole 64-bit words, so the upper half counts as well as the index.
  static std::vector<int64_t> Refs(const CValue& v) {
    std::vector<int64_t> out;
    if (RValue_Kind(&v.v) != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < v.v.arr->length; ++i) out.push_back(v.v.arr->items[i].i64);
    return out;
  }
  // The index fills the low 32 bits under a fixed upper half: 4 becomes 0x0100000000000004. The
  // unsigned cast keeps a negative index from spreading its sign into the upper half.
  static int64_t ObjectRef(int32_t index) { return (int64_t(0x1000000) << 32) | uint32_t(index); }

  CWholeBuiltinTable table_;
};

// Each number is given to all three built-ins, because tracks and keys accept different subsets of
// one numbering. 8, 11 and 19 make a track but no key, 15 and 16 a key but no track, and 12, 0 and
// -7 neither.
TEST_F(SequenceBuiltins, TracksKeyframesAndKeysByTypeNumber) {
  const struct {
    int32_t number;
    int32_t trackType;     // -1: "Unsupported track type"
    int32_t keyframeType;  // -1: "Unsupported keyframe type"
  } cases[] = {
      {1, SEQ_TRACK_GRAPHIC, SEQ_KEY_GRAPHIC},
      {3, SEQ_TRACK_REAL, SEQ_KEY_REAL},
      {8, SEQ_TRACK_CLIP_MASK, -1},
      {11, SEQ_TRACK_GROUP, -1},
      {12, -1, -1},
      {13, SEQ_TRACK_SPRITE_FRAMES, SEQ_KEY_SPRITE_FRAMES},
      {15, -1, SEQ_KEY_MESSAGE},
      {16, -1, SEQ_KEY_MOMENT},
      {18, SEQ_TRACK_PARTICLE, SEQ_KEY_PARTICLE},
      {19, SEQ_TRACK_AUDIO_EFFECT, -1},
      {0, -1, -1},
      {-7, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    CValue track;
    const std::string trackError = MessageOf([&] { track = CallBuiltin("sequence_track_new", {CValue(c.number)}); });
    if (c.trackType < 0) {
      EXPECT_EQ(trackError, "Unsupported track type");
    } else {
      ASSERT_EQ(trackError, "(no error)");
      auto* t = static_cast<CSequenceBaseTrack*>(Obj(track));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->type, c.trackType);
      // A keyframe store must exist exactly when the track type has a key type.
      EXPECT_EQ(t->GetKeyframeStore() != nullptr, SequenceTrack_KeyType(c.trackType) >= 0);
    }
    CValue keyframe, key;
    const std::string keyframeError =
        MessageOf([&] { keyframe = CallBuiltin("sequence_keyframe_new", {CValue(c.number)}); });
    const std::string keyError = MessageOf([&] { key = CallBuiltin("sequence_keyframedata_new", {CValue(c.number)}); });
    // The keyframe and key built-ins must accept and refuse the same numbers, with the same
    // message.
    if (c.keyframeType < 0) {
      EXPECT_EQ(keyframeError, "Unsupported keyframe type");
      EXPECT_EQ(keyError, "Unsupported keyframe type");
    } else {
      ASSERT_NE(Obj(keyframe), nullptr) << keyframeError;
      EXPECT_EQ(static_cast<Keyframe*>(Obj(keyframe))->keyType, c.keyframeType);
      EXPECT_EQ(static_cast<Keyframe*>(Obj(keyframe))->frame, 0.0f);
      ASSERT_NE(Obj(key), nullptr) << keyError;
      EXPECT_EQ(static_cast<CTrackKeyBase*>(Obj(key))->keyType, c.keyframeType);
      // A new key belongs to no channel yet, which reads as -1.
      EXPECT_EQ(static_cast<CTrackKeyBase*>(Obj(key))->channel, -1);
    }
  }
  // The loop's values are out of scope here, so this collection runs over the new objects after
  // their last use.
  CollectAll();
}

// The texts are compared whole. Three of them spell the function without its first underscore, as
// sequencetrack_new() does for sequence_track_new, so they can't be derived from the name column.
TEST_F(SequenceBuiltins, ArgumentCountsGetTheirMessages) {
  const struct {
    const char* name;
    int32_t argc;
    const char* message;
  } cases[] = {
      {"sequence_destroy", 0, "sequence_destroy() - requires a sequence ID or object"},
      {"sequence_get", 2, "sequence_get() - requires a sequence ID"},
      {"sequence_exists", 0, "sequence_exists() - requires a sequence ID or struct"},
      {"sequence_keyframe_new", 2, "sequencekeyframe_new() - requires a type parameter"},
      {"sequence_keyframedata_new", 0, "sequencekeyframedata_new() - requires a type parameter"},
      {"sequence_track_new", 0, "sequencetrack_new() - requires a type parameter"},
      {"sequence_get_objects", 2, "sequence_get_objects() - wrong number of arguments"},
      {"sequence_instance_override_object", 1, "sequence_instance_override_object() - wrong number of arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result lives outside the lambda so that it can still be read after the call has raised;
    // it must then be -1.
    CValue result;
    const std::string error = MessageOf(
        [&] { CallBuiltinInto(&result, c.name, std::vector<CValue>(static_cast<size_t>(c.argc), CValue(1))); });
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(Real(result), -1.0);
  }
}

TEST_F(SequenceBuiltins, SequencesAreMadeFoundAndDestroyed) {
  CSequence* fromFile = SequenceManager.CreateSequence();
  // This flag is what makes sequence_destroy refuse the sequence; the one from sequence_create
  // below has it clear.
  fromFile->createdInIde = true;
  fromFile->name = Sequence_CopyText("seq_intro");
  EXPECT_EQ(Obj(CallBuiltin("sequence_get", {CValue("seq_intro")})), fromFile);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("sequence_destroy", {CValue(fromFile->index)}); }),
            "sequence_destroy() - can't delete a sequence created in the IDE");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("sequence_get", {CValue("seq_none")}); }),
            "sequence_get() - specified sequence not valid");

  // This value still refers to the struct after the sequence is destroyed, so the test can pass
  // the old struct again and read its index.
  CValue made = CallBuiltin("sequence_create", {});
  auto* created = static_cast<CSequence*>(Obj(made));
  ASSERT_NE(created, nullptr);
  EXPECT_FALSE(created->createdInIde);
  EXPECT_EQ(Real(CallBuiltin("sequence_exists", {made})), 1.0);
  EXPECT_EQ(Real(CallBuiltin("sequence_exists", {CValue(created->index)})), 1.0);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("sequence_destroy", {made}); }), "(no error)");
  EXPECT_EQ(Real(CallBuiltin("sequence_exists", {made})), 0.0) << "its old struct";
  EXPECT_NE(MessageOf([&] { CallBuiltin("sequence_destroy", {CValue(created->index)}); }), "(no error)")
      << "its index designates nothing any more";
  // An index that names nothing is an ordinary answer of 0 for sequence_exists, whereas
  // sequence_get raises for an unknown name.
  for (int32_t index : {-1, 99999}) {
    SCOPED_TRACE(index);
    CValue r;
    EXPECT_EQ(MessageOf([&] { r = CallBuiltin("sequence_exists", {CValue(index)}); }), "(no error)");
    EXPECT_EQ(Real(r), 0.0);
  }
  EXPECT_EQ(Real(CallBuiltin("sequence_exists", {CValue::Object(Keep(new CCurvePoint()))})), 0.0)
      << "a struct of another kind";
}

// Expects a walk that skips objects already seen and ends despite the cycles. Later tracks come
// first: the self reference adds nothing, the last instance track gives 4 and 2, the group adds 7
// (4 is known, -1 is no object), and the inner sequence adds 9. The result is 4, 2, 7, 9.
TEST_F(SequenceBuiltins, ObjectsAreListedOnceInFirstSeenOrder) {
  CSequence* inner = SequenceManager.CreateSequence();
  InstanceTrack(inner, {9, 4});
  CSequence* outer = SequenceManager.CreateSequence();
  InstanceTrack(outer, {2});
  SequenceTrack(outer, inner->index);
  CSequenceBaseTrack* group = NewTrack(SEQ_TRACK_GROUP);
  group->AddSubTrack(InstanceTrack(nullptr, {4, -1, 7}));
  outer->AddTrack(group);
  InstanceTrack(outer, {4, 2});
  SequenceTrack(inner, outer->index);  // each contains the other
  SequenceTrack(outer, outer->index);  // and itself
  // Track list order: outer-self, 4 2, group (4 7), inner (9 4 and back to outer), 2.
  EXPECT_EQ(Refs(CallBuiltin("sequence_get_objects", {CValue::Object(outer)})),
            (std::vector<int64_t>{ObjectRef(4), ObjectRef(2), ObjectRef(7), ObjectRef(9)}));
  // An unknown sequence gives -1 without an error, not an empty array.
  for (int32_t unknown : {4242, -1}) {
    CValue none;
    EXPECT_EQ(MessageOf([&] { none = CallBuiltin("sequence_get_objects", {CValue(unknown)}); }), "(no error)");
    EXPECT_EQ(Real(none), -1.0);
  }
}

TEST_F(SequenceBuiltins, OverridesRebindTheKeysOfAnObject) {
  CSequence* s = Play(1, 10.0f, 60.0f);
  InstanceTrack(s, {5, 6});
  // An entry per key as the first pass would have left them (no instances
  // exist: there is no room).
  SequenceStack_PushObject(s);
  // The replacement's value decides its kind: 7 is taken as an object index, while 10000 in the
  // next call is taken as an instance id.
  CSequenceInstance_SyncInstanceTracks(instance_, s->firstTrack, 5, 7, -1);
  CSequenceInstance_SyncInstanceTracks(instance_, s->firstTrack, 6, 10000, -1);
  SequenceStack_Pop();
  std::vector<InstanceTrackState> states;
  // Walks the raw buckets, where a hash of 0 marks an empty one. The states are copied out, in no
  // order the test relies on.
  for (uint32_t i = 0; i < instance_->instanceStates->Capacity(); ++i) {
    const OpenHashMapBucket& b = instance_->instanceStates->Bucket(i);
    if (b.hash != 0) states.push_back(*static_cast<InstanceTrackState*>(b.value));
  }
  ASSERT_EQ(states.size(), 2u);
  for (const InstanceTrackState& state : states) {
    // The key still names the original object, since the override is kept in this instance's state
    // and not in the sequence's track. That is how each state is matched to its call.
    const int32_t object = static_cast<CInstanceTrackKey*>(state.key)->objectIndex;
    if (object == 5) {
      EXPECT_EQ(state.objectIndex, 7) << "an object replacement is made at the next pass";
      EXPECT_EQ(state.instanceId, -1);
      EXPECT_TRUE(state.ownsInstance);
    } else {
      EXPECT_EQ(state.instanceId, 10000) << "an instance replacement is driven";
      EXPECT_EQ(state.objectIndex, -1);
      EXPECT_FALSE(state.ownsInstance);
    }
  }
  // The push and pop around the two calls must balance.
  EXPECT_EQ(SequenceStack.top, 0);
  // Passing the sequence itself, not a playing instance of it, is refused.
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("sequence_instance_override_object", {CValue::Object(s), CValue(5), CValue(1)});
            }),
            "sequence_instance_override_object() - specified sequence instance is not valid");
}

}  // namespace

}  // namespace sequence_builtins_test
