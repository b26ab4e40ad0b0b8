// The "Sequence" and "SequenceInstance" properties: range rules and their
// console lines, the keyframe and track lists (refused writes change
// nothing, a written list reads back reversed), the sequence assignment,
// the head position, the read-only rows and the element lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/room/Room.h"
#include "tests/sequence/property_fixture.h"

namespace sequence_object_properties_test {

// Creates sequences and instances through the global SequenceManager, because an instance names
// its sequence by table index. Track lists are checked by walking the links themselves, apart from
// what the "tracks" property reports.
class SequenceProperties : public PropertyFixture {
 protected:
  // A plain new sequence has length 0, which would clamp every head position to 0; the default of
  // 60 leaves room to move.
  CSequence* NewSequence(float length = 60.0f) {
    CSequence* s = SequenceManager.CreateSequence();
    s->length = length;
    return s;
  }
  // The instance stores the sequence's table index, not a pointer. A null argument gives -1, an
  // instance with no sequence.
  CSequenceInstance* NewInstance(CSequence* s) {
    CSequenceInstance* i = SequenceManager.CreateInstance();
    i->sequence = s ? s->index : -1;
    return i;
  }
  // The track comes back without Keep, so before a collection it must hang under a sequence or be
  // kept by the test.
  static CSequenceBaseTrack* NewTrack(int32_t type = SEQ_TRACK_GRAPHIC) { return SequenceTrack_New(type); }
  // Follows nextTrack from the first track until null, giving the order in which the sequence
  // really holds its tracks. A link that formed a loop would keep this walk from ending.
  static std::vector<CSequenceBaseTrack*> Chain(const CSequence* s) {
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* t = s->firstTrack; t; t = t->nextTrack) out.push_back(t);
    return out;
  }
  // The chain walked back from the last track, reversed: equal to Chain
  // only when both directions agree.
  static std::vector<CSequenceBaseTrack*> ChainBackwards(const CSequence* s) {
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* t = s->lastTrack; t; t = t->previousTrack) out.insert(out.begin(), t);
    return out;
  }
};

TEST_F(SequenceProperties, ScalarWritesFollowTheirRangeRules) {
  struct Case {
    const char* property;
    double written;
    double readBack;
    const char* console;
  };
  // Three kinds of rule appear here. The mode properties refuse out-of-range values with a console
  // line and keep the old value; length and volume silently raise negatives to 0; playbackSpeed
  // and xorigin take any sign. A fraction is cut before it is stored, so loopmode 2.7 becomes 2,
  // and a NaN length becomes 0.
  const Case cases[] = {
      {"loopmode", 3, 1, "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
      {"loopmode", -1, 1, "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"},
      {"loopmode", 2.7, 2, ""},
      {"playbackSpeedType", 2, 0,
       "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"},
      {"playbackSpeedType", 1, 1, ""},
      {"length", -5, 0, ""},
      {"length", std::nan(""), 0, ""},
      {"volume", -1, 0, ""},
      {"volume", 0, 0, ""},
      {"volume", 2.5, 2.5, ""},
      {"playbackSpeed", -12.5, -12.5, ""},
      {"xorigin", 3.25, 3.25, ""},
  };
  for (const Case& c : cases) {
    CSequence* s = NewSequence();
    // Starting at 1 instead of the default 0 shows that a refused loopmode write keeps the old
    // value and does not reset it.
    s->loopmode = 1;
    // A new capture for each row, opened before the write, so the text compared holds only what
    // this write printed.
    CConsoleCapture console;
    Set(s, c.property, c.written);
    EXPECT_EQ(console.Text(), c.console) << c.property << " " << c.written;
    EXPECT_EQ(Get(s, c.property).v.real, c.readBack) << c.property << " " << c.written;
  }
  CSequence* s = NewSequence();
  // A number written to the name is converted to text, and both the property and the stored C
  // string must show "42".
  Set(s, "name", 42);
  EXPECT_EQ(Text(Get(s, "name")), "42");
  EXPECT_STREQ(s->name, "42");
  EXPECT_EQ(GetError(s, "length", 0), "trying to index a property which is not an array");
  EXPECT_EQ(SetError(s, "volume", 1, 0), "trying to index a property which is not an array");
}

TEST_F(SequenceProperties, InstanceScalarWrites) {
  struct Case {
    const char* property;
    double written;
    double initial;
    double readBack;
  };
  // headDirection keeps only the sign: 0.25 becomes 1 and -7 becomes -1. Zero and NaN have no sign
  // to take and leave the old value. Where a change is expected, the initial value differs from
  // the result, so a write that did nothing would fail.
  const Case cases[] = {
      {"headDirection", 0, -1, -1}, {"headDirection", 0.25, -1, 1},
      {"headDirection", -7, 1, -1}, {"headDirection", std::nan(""), -1, -1},
      {"volume", -1, 1, 0},         {"speedScale", -2, 1, -2},
  };
  // One instance serves all rows, so each row first writes its own initial value to be free of the
  // row before.
  CSequenceInstance* i = NewInstance(NewSequence());
  for (const Case& c : cases) {
    Set(i, c.property, c.initial);
    Set(i, c.property, c.written);
    EXPECT_EQ(Get(i, c.property).v.real, c.readBack) << c.property << " " << c.written;
  }
}

TEST_F(SequenceProperties, HeadPositionIsClampedToTheSequenceAndSetsBothHeads) {
  CSequenceInstance* i = NewInstance(NewSequence(60));
  // Pairs of written and expected position for a length of 60: 500 is cut to 60, -3 rises to 0,
  // and NaN lands on 0.
  const double cases[][2] = {{500, 60}, {-3, 0}, {12.5, 12.5}, {std::nan(""), 0}};
  for (const auto& c : cases) {
    // 7 is none of the expected results, so a match below proves that the write moved
    // lastHeadPosition as well as headPosition.
    i->lastHeadPosition = 7;
    Set(i, "headPosition", c[0]);
    EXPECT_EQ(i->headPosition, c[1]) << c[0];
    EXPECT_EQ(i->lastHeadPosition, c[1]) << c[0];
  }
  // Without a sequence there is no upper bound.
  CSequenceInstance* loose = NewInstance(nullptr);
  Set(loose, "headPosition", 500);
  EXPECT_EQ(loose->headPosition, 500.0f);
}

TEST_F(SequenceProperties, ReadOnlyRowsRefuseWritesAndElementIdIsMinusOneOutsideARoom) {
  CSequenceInstance* i = NewInstance(NewSequence());
  for (const char* name : {"paused", "finished", "activeTracks", "elementID", "async_load", "event_data"}) {
    // The refusal belongs to the property, not the value: 1 would be a valid value for a flag such
    // as paused.
    EXPECT_EQ(SetError(i, name, 1), "Unable to set property") << name;
  }
  i->paused = true;
  EXPECT_EQ(Get(i, "paused").v.real, 1.0);
  EXPECT_EQ(Get(i, "finished").v.real, 0.0);
  // The current room is global state, so it is saved here and put back before the test ends.
  CRoom* before = Room_Current();
  const int32_t beforeIndex = Room_CurrentIndex();
  Room_SetCurrent(nullptr, -1);
  // A stale id is planted first: with no current room the read must return -1 and also overwrite
  // the remembered 5.
  i->elementID = 5;
  EXPECT_EQ(Get(i, "elementID").v.real, -1.0);
  EXPECT_EQ(i->elementID, -1);
  Room_SetCurrent(before, beforeIndex);
  EXPECT_EQ(Get(i, "async_load").v.real, -1.0);
  EXPECT_EQ(Objects(Get(i, "activeTracks")).size(), 0u);
}

TEST_F(SequenceProperties, ElementIdFindsTheElementPlayingTheInstance) {
  CSequenceInstance* i = NewInstance(NewSequence());
  auto* room = new CRoom();
  RoomLayer* layer = Layer_Create(room, 0, "Sequences");
  LayerElement* other = LayerElement_New(ELEMENT_SEQUENCE);
  // This element comes first in the layer but names a different instance, so a search that took
  // the first sequence element it met would return the wrong id.
  other->sequence.instance = i->index + 1;
  Layer_AddElement(room, layer, other, false);
  LayerElement* playing = LayerElement_New(ELEMENT_SEQUENCE);
  playing->sequence.instance = i->index;
  // The id handed out when the element joins the layer is the value elementID has to read.
  const int32_t id = Layer_AddElement(room, layer, playing, false);
  CRoom* before = Room_Current();
  const int32_t beforeIndex = Room_CurrentIndex();
  Room_SetCurrent(room, -1);
  EXPECT_EQ(Get(i, "elementID").v.real, id);
  // The lookup result is remembered in the instance. The next step plants a wrong id there to show
  // that the remembered value is checked against its element before it is used.
  EXPECT_EQ(i->elementID, id);
  // A remembered id that names another element is looked up again.
  i->elementID = other->id;
  EXPECT_EQ(Get(i, "elementID").v.real, id);
  // The old room must be current again before the delete below, or the global would point at a
  // freed room. The elements also stop naming instances before they go.
  Room_SetCurrent(before, beforeIndex);
  playing->sequence.instance = -1;
  other->sequence.instance = -1;
  delete room;
}

TEST_F(SequenceProperties, KeyframeListsRefuseBadWritesAndIgnoreNonArrays) {
  CSequence* s = NewSequence();
  auto* k1 = new Keyframe(SEQ_KEY_MOMENT);
  auto* k2 = new Keyframe(SEQ_KEY_MOMENT);
  // Keyframes read back in the order written, k2 then k1, unlike tracks, which come back reversed.
  Set(s, "momentKeyframes", ArrayOf({Obj(k2), Obj(k1)}));
  ASSERT_EQ(s->momentKeyframes->keyframeCount, 2);
  EXPECT_EQ(Objects(Get(s, "momentKeyframes")), (std::vector<ZqrObjectBase*>{k2, k1}));
  EXPECT_EQ(Objects(Get(s, "messageEventKeyframes")).size(), 0u);

  struct Case {
    const char* what;
    CValue value;
    int32_t index;
    const char* message;
  };
  // The first row puts a valid keyframe ahead of the number, so a write that replaced the list
  // before checking every entry would be caught. A value that is no array raises no error and is
  // ignored; "(no error)" is what the helper gives in that case.
  const Case cases[] = {
      {"a number inside", ArrayOf({Obj(k1), 5}), ARRAY_INDEX_NONE,
       "Invalid value found in keyframe array passed to keyframes property"},
      {"a track inside", ArrayOf({Obj(s)}), ARRAY_INDEX_NONE,
       "Invalid value found in keyframe array passed to keyframes property"},
      {"an element", Obj(k1), 0, "Can't currently set an individual element of the keyframes property"},
      {"a plain number", 5, ARRAY_INDEX_NONE, "(no error)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetError(s, "momentKeyframes", c.value, c.index), c.message) << c.what;
    EXPECT_EQ(Objects(Get(s, "momentKeyframes")), (std::vector<ZqrObjectBase*>{k2, k1})) << c.what;
  }
  EXPECT_EQ(GetError(s, "momentKeyframes", 0), "trying to index a property which is not an array");
  // A missing store is not the same as an empty one: an empty store reads as an empty array, a
  // missing one as -1, and writing to it fails even with an empty array.
  s->messageEventKeyframes = nullptr;
  EXPECT_EQ(Get(s, "messageEventKeyframes").v.real, -1.0);
  EXPECT_EQ(SetError(s, "messageEventKeyframes", ArrayOf({})), "Sequence data is corrupted");
}

TEST_F(SequenceProperties, TracksReadBackReversedAndByIndex) {
  CSequence* s = NewSequence();
  CSequenceBaseTrack* a = NewTrack();
  CSequenceBaseTrack* b = NewTrack();
  // Writing {a, b} yields the chain b, a, as if each entry were put in front of the one before it.
  // Reads by index count along that chain, so index 1 is a.
  Set(s, "tracks", ArrayOf({Obj(a), Obj(b)}));
  EXPECT_EQ(Objects(Get(s, "tracks")), (std::vector<ZqrObjectBase*>{b, a}));
  EXPECT_EQ(Chain(s), ChainBackwards(s));
  EXPECT_EQ(Get(s, "tracks", 1).v.obj, a);
  // The list write also sets the owner, which later lets a track be taken out of its old sequence.
  EXPECT_EQ(a->ownerSequence, s);

  struct Bad {
    double index;
    const char* message;
  };
  // The index is turned into a 32-bit integer before the range check, so NaN is reported as -1 and
  // negative infinity as -2147483647. Index 2, equal to the count, is the first one refused at the
  // top.
  const Bad bad[] = {
      {2, "trying to access index 2 from an array with 2 elements"},
      {-1, "trying to access index -1 from an array with 2 elements"},
      {2147483647.0, "trying to access index 2147483647 from an array with 2 elements"},
      {std::nan(""), "trying to access index -1 from an array with 2 elements"},
      {-std::numeric_limits<double>::infinity(), "trying to access index -2147483647 from an array with 2 elements"},
  };
  for (const Bad& c : bad) EXPECT_EQ(RawGetError(s, "tracks", c.index), c.message) << c.index;
  EXPECT_EQ(GetError(s, "tracks", 2), "trying to access index 2 from an array with 2 elements");
}

TEST_F(SequenceProperties, TrackListWritesAreCheckedWholeAndKeepListsWellFormed) {
  CSequence* s = NewSequence();
  CSequenceBaseTrack* a = NewTrack();
  CSequenceBaseTrack* b = NewTrack();
  CSequenceBaseTrack* c = NewTrack();
  Set(s, "tracks", ArrayOf({Obj(a), Obj(b)}));
  {
    // Scoped: the arrays are gone before the collection below.
    struct Case {
      const char* what;
      CValue value;
      int32_t index;
      const char* message;
    };
    // In the first row c is a valid track in front of a bad entry. The chain must stay b, a, so
    // every entry is checked before any link changes. An element write is refused even when its
    // value is a proper track.
    const Case cases[] = {
        {"a number at 1", ArrayOf({Obj(c), 3}), ARRAY_INDEX_NONE,
         "Entry 1 in array passed to tracks property is not a track"},
        {"an element", Obj(c), 0, "Can't currently set an individual element of the tracks property"},
        {"a plain number", 7, ARRAY_INDEX_NONE, "(no error)"},
    };
    for (const Case& k : cases) {
      EXPECT_EQ(SetError(s, "tracks", k.value, k.index), k.message) << k.what;
      EXPECT_EQ(Chain(s), (std::vector<CSequenceBaseTrack*>{b, a})) << k.what;
    }
  }
  // Named twice: the first place counts; dropped tracks leave with no links.
  Set(s, "tracks", ArrayOf({Obj(c), Obj(b), Obj(c)}));
  // The second c is skipped, leaving {c, b}, which is stored reversed as b, c. Had the last
  // mention counted, the chain would be c, b.
  EXPECT_EQ(Chain(s), (std::vector<CSequenceBaseTrack*>{b, c}));
  EXPECT_EQ(Chain(s), ChainBackwards(s));
  // The dropped track must lose its links and its owner; a leftover pointer would tie it to a list
  // it no longer belongs to.
  EXPECT_EQ(a->nextTrack, nullptr);
  EXPECT_EQ(a->previousTrack, nullptr);
  EXPECT_EQ(a->ownerSequence, nullptr);
  // A track taken from another sequence leaves that one's chain intact.
  CSequence* t = NewSequence();
  Set(t, "tracks", ArrayOf({Obj(a), Obj(b)}));
  EXPECT_EQ(Chain(t), (std::vector<CSequenceBaseTrack*>{b, a}));
  // b was the first track of s, so taking it has to move s->firstTrack on to c and clear c's back
  // link; the backward walk checks the second half.
  EXPECT_EQ(Chain(s), (std::vector<CSequenceBaseTrack*>{c}));
  EXPECT_EQ(Chain(s), ChainBackwards(s));
  EXPECT_EQ(Chain(t), ChainBackwards(t));
  // A sub-track moves up to the sequence and leaves its parent's list.
  CSequenceBaseTrack* group = NewTrack(SEQ_TRACK_GROUP);
  CSequenceBaseTrack* child = NewTrack();
  group->AddSubTrack(child);
  Set(t, "tracks", ArrayOf({Obj(child)}));
  // The child was the group's only sub-track, so both ends of the group's list must become null.
  // The same write drops a and b from t.
  EXPECT_EQ(group->firstSubTrack, nullptr);
  EXPECT_EQ(group->lastSubTrack, nullptr);
  EXPECT_EQ(child->parentTrack, nullptr);
  EXPECT_EQ(Chain(t), (std::vector<CSequenceBaseTrack*>{child}));
  // No sequence holds group, a or b any more, so they are kept by hand through the collection. The
  // child is left without Keep: only its place in t's chain can save it.
  Keep(group);
  Keep(a);
  Keep(b);
  CollectAll();
  EXPECT_EQ(Chain(t), (std::vector<CSequenceBaseTrack*>{child}));
}

TEST_F(SequenceProperties, SequenceAssignmentWarnsOrSwitchesTheSequenceOnly) {
  CSequence* first = NewSequence();
  CSequence* second = NewSequence();
  CSequenceInstance* i = NewInstance(first);
  // A position other than 0 would show up any rewind that came with the switch of sequence.
  i->headPosition = 12;
  struct Case {
    const char* what;
    CValue value;
    int32_t expected;
    std::string console;
  };
  // The rows run in order on one instance. The first four must leave it on first; the fifth moves
  // it to second and the sixth back, so both successful forms make a real change. A successful
  // switch prints a console line too, and a null struct has a message of its own.
  const Case cases[] = {
      {"an empty slot", 7, first->index, "sequence property - specified sequence does not exist\n"},
      {"a negative index", -1, first->index, "sequence property - specified sequence does not exist\n"},
      {"not a sequence", Obj(i), first->index, "sequence property - specified object is not a sequence\n"},
      {"a null struct", Obj(nullptr), first->index, "sequence property - invalid sequence specified\n"},
      {"by index", second->index, second->index, "setting sequence ID " + std::to_string(second->index) + "!!!\n"},
      {"by struct", Obj(first), first->index, "setting sequence ID " + std::to_string(first->index) + "!!!\n"},
  };
  for (const Case& c : cases) {
    CConsoleCapture console;
    // A bad sequence is only a console warning, not a script error, so the plain Set is used for
    // every row.
    Set(i, "sequence", c.value);
    EXPECT_EQ(console.Text(), c.console) << c.what;
    EXPECT_EQ(i->sequence, c.expected) << c.what;
  }
  EXPECT_EQ(i->headPosition, 12.0f) << "only the sequence changes";
  EXPECT_EQ(Get(i, "sequence").v.obj, first);
  // An index put straight into the field skips the write's check. With no sequence in that slot,
  // the read falls back to the bare number in place of an object.
  i->sequence = 9;
  EXPECT_EQ(Get(i, "sequence").v.real, 9.0);
  EXPECT_EQ(SetError(i, "sequence", 0, 0), "trying to index a property which is not an array");
}

}  // namespace sequence_object_properties_test
