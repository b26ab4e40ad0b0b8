// Track properties: value kinds of the reads, the name and its parameter
// number, interpolation's range line, tags made and freed by "visible" and
// "enabled", keyframes of own, linked and missing stores, the sub-track
// list writes (order, parent, moves between lists, loops refused) and the
// clip mask's mask and subject places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sequence/property_fixture.h"

namespace sequence_track_properties_test {

// Drives track properties through the same getters and setters scripts use, then compares the
// result with the track's own fields and links. Set and Get perform a normal access, while
// SetError and GetError return the message raised, or "(no error)" when there is none. For lists,
// Subs walks forwards and checks each parent link, and SubsBackwards walks from the tail, so equal
// results show that both link directions agree. Tracks and keyframes made by the helpers go to the
// fixture through Keep, which lets a test drop them from a list and still inspect them.
class TrackProperties : public PropertyFixture {
 protected:
  // Writing the name field directly skips the property setter, so the parameter number has to be
  // derived by hand afterwards. With no name the field stays null, a case the reads must cope
  // with.
  CSequenceBaseTrack* NewTrack(int32_t type, const char* name = nullptr) {
    CSequenceBaseTrack* t = Keep(SequenceTrack_New(type));
    if (name) {
      t->name = Sequence_CopyText(name);
      t->DeriveSubType();
    }
    return t;
  }
  Keyframe* NewKeyframe(float frame) {
    auto* k = Keep(new Keyframe(SEQ_KEY_GRAPHIC));
    k->frame = frame;
    return k;
  }
  // The parent expectation is made for each track on the way, so a call fails the test even where
  // only the order is being compared.
  static std::vector<CSequenceBaseTrack*> Subs(const CSequenceBaseTrack* t) {
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* s = t->firstSubTrack; s; s = s->nextTrack) {
      EXPECT_EQ(s->parentTrack, t);
      out.push_back(s);
    }
    return out;
  }
  // Each track goes in at the front, so the result is in forward order and can be compared
  // directly with Subs.
  static std::vector<CSequenceBaseTrack*> SubsBackwards(const CSequenceBaseTrack* t) {
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* s = t->lastSubTrack; s; s = s->previousTrack) out.insert(out.begin(), s);
    return out;
  }
  // Property reads return base object pointers. Vectors of different pointer types do not compare,
  // so the tracks are converted first.
  static std::vector<ZqrObjectBase*> AsObjects(const std::vector<CSequenceBaseTrack*>& tracks) {
    return std::vector<ZqrObjectBase*>(tracks.begin(), tracks.end());
  }
};

// The number kinds matter to scripts: traits reads as a 32-bit integer, type and subType as reals.
// Parameter numbers are compared with those of a track named directly and not with literals, so
// the test does not depend on their values.
TEST_F(TrackProperties, ReadsHaveTheirValueKindsAndNameDerivesTheParameter) {
  CSequenceBaseTrack* t = NewTrack(SEQ_TRACK_REAL);
  EXPECT_EQ(Text(Get(t, "name")), "") << "no name reads as empty text";
  // A number is accepted as a name and turned into text, and the parameter number is derived from
  // that text.
  Set(t, "name", 42);
  EXPECT_STREQ(t->name, "42");
  CSequenceBaseTrack* reference = NewTrack(SEQ_TRACK_REAL, "42");
  EXPECT_EQ(t->subType, reference->subType);
  Set(t, "name", "rotation");
  CSequenceBaseTrack* rotation = NewTrack(SEQ_TRACK_REAL, "rotation");
  EXPECT_EQ(Get(t, "subType").v.real, rotation->subType);
  EXPECT_NE(rotation->subType, 0);

  // Fractions are cut off, not rounded: 6.9 is stored as 6.
  Set(t, "traits", 6.9);
  CValue traits = Get(t, "traits");
  EXPECT_EQ(RValue_Kind(&traits.v), VALUE_INT32);
  EXPECT_EQ(traits.v.i32, 6);
  CValue type = Get(t, "type");
  EXPECT_EQ(RValue_Kind(&type.v), VALUE_REAL);
  EXPECT_EQ(type.v.real, SEQ_TRACK_REAL);
  CValue subType = Get(t, "subType");
  EXPECT_EQ(RValue_Kind(&subType.v), VALUE_REAL);
  for (const char* readOnly : {"type", "subType", "linked", "linkedTrack"}) {
    EXPECT_EQ(SetError(t, readOnly, 1), "Unable to set property") << readOnly;
  }
  // Index 0 is refused as well, although it would name the first element of an array: a scalar
  // property takes no index at all.
  for (const char* scalar : {"type", "name", "traits", "visible", "interpolation"}) {
    EXPECT_EQ(GetError(t, scalar, 0), "trying to index a property which is not an array") << scalar;
  }
  // A track without a link answers 0 and -1, so scripts get a number here and an object only when
  // a link exists.
  EXPECT_EQ(Get(t, "linked").v.real, 0.0);
  EXPECT_EQ(Get(t, "linkedTrack").v.real, -1.0);
}

// An out-of-range value is reported on the console and raises no script error, so Set returns
// normally and the old value stays.
TEST_F(TrackProperties, InterpolationTruncatesOrPrintsItsRangeLine) {
  CSequenceBaseTrack* t = NewTrack(SEQ_TRACK_COLOUR);
  auto* p = static_cast<CSequenceParameterTrack*>(t);
  p->interpolation = 1;
  struct Case {
    double written;
    int32_t stored;
    const char* console;
  };
  // The cases run in order on one track and each starts from what the last one stored. From 1,
  // writing 0.9 truncates to 0 where rounding would keep 1. Then 2 and -1 are refused and leave
  // that 0, and the final 1 is accepted.
  const Case cases[] = {
      {0.9, 0, ""},
      {2, 0, "Trying to set interpolation property of track to out-of-bounds value 2.000000\n"},
      {-1, 0, "Trying to set interpolation property of track to out-of-bounds value -1.000000\n"},
      {1, 1, ""},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps one case's text out of the next comparison.
    CConsoleCapture console;
    Set(t, "interpolation", c.written);
    EXPECT_EQ(console.Text(), c.console) << c.written;
    EXPECT_EQ(p->interpolation, c.stored) << c.written;
  }
  EXPECT_EQ(Get(t, "interpolation").v.real, 1.0);
}

// Both properties are stored inverted, as a tag that is present while the property is false. A
// track with neither tag is therefore visible and enabled, and needs no tag map.
TEST_F(TrackProperties, VisibleAndEnabledAddOneTagAndRemoveIt) {
  struct Case {
    const char* property;
    int32_t tagType;
  };
  for (const Case& c : {Case{"visible", TAG_INVISIBLE}, Case{"enabled", TAG_DISABLE}}) {
    CSequenceBaseTrack* t = NewTrack(SEQ_TRACK_GRAPHIC);
    Set(t, c.property, true);
    EXPECT_EQ(t->tags, nullptr) << c.property << ": the state it had makes no map";
    Set(t, c.property, false);
    // The repeated write must find the existing tag and not add another, hence the count of 1
    // below.
    Set(t, c.property, false);
    ASSERT_NE(t->tags, nullptr);
    EXPECT_EQ(t->tags->Count(), 1u) << c.property;
    EXPECT_EQ(t->FindTag(c.tagType)->tagType, c.tagType);
    EXPECT_EQ(Get(t, c.property).v.real, 0.0);
    Set(t, c.property, 1);
    // Removing the last tag empties the map but does not discard it, so the count can still be
    // asked for.
    EXPECT_EQ(t->tags->Count(), 0u) << c.property << ": the tag is gone (and freed)";
    EXPECT_EQ(Get(t, c.property).v.real, 1.0);
  }
}

// Covers the three places a keyframes access can end up: the track's own store, the store of the
// track it links to, or nowhere for kinds that hold no keyframes.
TEST_F(TrackProperties, KeyframesOfOwnLinkedAndMissingStores) {
  CSequenceBaseTrack* t = NewTrack(SEQ_TRACK_GRAPHIC);
  Keyframe* k1 = NewKeyframe(1);
  Keyframe* k2 = NewKeyframe(5);
  Set(t, "keyframes", ArrayOf({Obj(k2), Obj(k1)}));
  EXPECT_EQ(Objects(Get(t, "keyframes")), (std::vector<ZqrObjectBase*>{k2, k1})) << "the order written, not by frame";
  EXPECT_EQ(Get(t, "keyframes", 1).v.obj, k1);
  EXPECT_EQ(GetError(t, "keyframes", 2), "trying to access index 2 from an array with 2 elements");
  // The capacity matches the two keyframes written, with no spare room.
  EXPECT_EQ(t->GetKeyframeStore()->keyframeCapacity, 2);
  // The store's own variable works on the same keyframes.
  CKeyFrameStore* store = t->GetKeyframeStore();
  EXPECT_EQ(Objects(Get(store, "keyframes")), (std::vector<ZqrObjectBase*>{k2, k1}));
  Set(store, "keyframes", ArrayOf({Obj(k1)}));
  EXPECT_EQ(store->keyframeCount, 1);

  // These kinds have no store. Reading gives -1 even with an index, where a track with a store
  // would raise a range error, but writing is an error.
  for (int32_t type : {SEQ_TRACK_GROUP, SEQ_TRACK_CLIP_MASK}) {
    CSequenceBaseTrack* none = NewTrack(type);
    EXPECT_EQ(Get(none, "keyframes").v.real, -1.0);
    EXPECT_EQ(Get(none, "keyframes", 3).v.real, -1.0) << "whatever the index";
    EXPECT_EQ(SetError(none, "keyframes", ArrayOf({Obj(k1)})), "Track data is corrupted");
  }

  // A linked track reads and writes its target's keyframes.
  CSequenceBaseTrack* target = NewTrack(SEQ_TRACK_GRAPHIC);
  CSequenceBaseTrack* linked = NewTrack(SEQ_TRACK_GRAPHIC);
  // The link is held as a track id and not as a pointer, so the target is looked up when the
  // property is used.
  linked->SetTag(new TagLink(target->trackId));
  Set(linked, "keyframes", ArrayOf({Obj(k2)}));
  EXPECT_EQ(target->GetKeyframeStore()->keyframeCount, 1);
  // The linked track's own store stays empty. If the write went there, the read through the link
  // would not find it.
  EXPECT_EQ(linked->GetKeyframeStore()->keyframeCount, 0);
  EXPECT_EQ(Objects(Get(linked, "keyframes")), (std::vector<ZqrObjectBase*>{k2}));
  EXPECT_EQ(Get(linked, "linked").v.real, 1.0);
  EXPECT_EQ(Get(linked, "linkedTrack").v.obj, target);

  struct Case {
    const char* what;
    CValue value;
    int32_t index;
    const char* message;
  };
  // In each case the target keeps exactly k2. The first array starts with a valid keyframe, so its
  // refusal also shows that the whole array is checked before anything is replaced. A plain number
  // is ignored without an error.
  const Case cases[] = {
      {"a track inside", ArrayOf({Obj(k1), Obj(t)}), ARRAY_INDEX_NONE,
       "Invalid value found in keyframe array passed to keyframes property"},
      {"an element", Obj(k1), 0, "Can't currently set an individual element of the keyframes property"},
      {"not an array", 3, ARRAY_INDEX_NONE, "(no error)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetError(target, "keyframes", c.value, c.index), c.message) << c.what;
    EXPECT_EQ(Objects(Get(target, "keyframes")), (std::vector<ZqrObjectBase*>{k2})) << c.what;
  }
}

// Tracks are linked through fields of their own, so a track can be in one list at a time and a
// loop would make walks endless. A write is therefore checked as a whole before any link changes.
TEST_F(TrackProperties, SubTrackListsKeepTheWrittenOrderAndRefuseLoops) {
  CSequenceBaseTrack* group = NewTrack(SEQ_TRACK_GROUP);
  CSequenceBaseTrack* a = NewTrack(SEQ_TRACK_GRAPHIC);
  CSequenceBaseTrack* b = NewTrack(SEQ_TRACK_GRAPHIC);
  CSequenceBaseTrack* c = NewTrack(SEQ_TRACK_GROUP);
  Set(group, "tracks", ArrayOf({Obj(a), Obj(b), Obj(c)}));
  EXPECT_EQ(Subs(group), (std::vector<CSequenceBaseTrack*>{a, b, c}));
  EXPECT_EQ(SubsBackwards(group), Subs(group));
  EXPECT_EQ(Objects(Get(group, "tracks")), AsObjects({a, b, c}));
  EXPECT_EQ(Get(group, "tracks", 2).v.obj, c);

  // Loops are refused whole: the track itself, its parent, its grandparent.
  CSequenceBaseTrack* grandchild = NewTrack(SEQ_TRACK_GROUP);
  Set(c, "tracks", ArrayOf({Obj(grandchild)}));
  struct Case {
    const char* what;
    CSequenceBaseTrack* writer;
    CValue value;
    int32_t index;
    const char* message;
  };
  // The tree at this point is group over a, b and c, with grandchild under c. In "itself" and "a
  // keyframe" the valid entry a comes first, so an early relink would show up in the lists
  // compared below.
  const Case cases[] = {
      {"itself", group, ArrayOf({Obj(a), Obj(group)}), ARRAY_INDEX_NONE, "Invalid array passed to tracks property"},
      {"its parent", c, ArrayOf({Obj(group)}), ARRAY_INDEX_NONE, "Invalid array passed to tracks property"},
      {"its grandparent", grandchild, ArrayOf({Obj(group)}), ARRAY_INDEX_NONE,
       "Invalid array passed to tracks property"},
      {"a keyframe", group, ArrayOf({Obj(a), Obj(NewKeyframe(0))}), ARRAY_INDEX_NONE,
       "Entry 1 in array passed to tracks property is not a track"},
      {"an element", group, Obj(a), 0, "Can't currently set an individual element of the tracks property"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(SetError(k.writer, "tracks", k.value, k.index), k.message) << k.what;
    EXPECT_EQ(Subs(group), (std::vector<CSequenceBaseTrack*>{a, b, c})) << k.what;
    EXPECT_EQ(Subs(c), (std::vector<CSequenceBaseTrack*>{grandchild})) << k.what;
  }

  // A grandchild may move up: it leaves its old parent first.
  Set(group, "tracks", ArrayOf({Obj(grandchild), Obj(a), Obj(grandchild)}));
  EXPECT_EQ(Subs(group), (std::vector<CSequenceBaseTrack*>{grandchild, a}));
  EXPECT_EQ(SubsBackwards(group), Subs(group));
  EXPECT_EQ(Subs(c).size(), 0u);
  EXPECT_EQ(c->lastSubTrack, nullptr);
  EXPECT_EQ(b->parentTrack, nullptr) << "dropped tracks leave with no links";
  EXPECT_EQ(b->nextTrack, nullptr);
  Set(group, "tracks", ArrayOf({}));
  EXPECT_EQ(Subs(group).size(), 0u);
}

// Each removal position touches different links: a middle track joins its neighbours, the first
// moves the head pointer and the last moves the tail. All three are taken from the left list, and
// both lists are walked in both directions after every move.
TEST_F(TrackProperties, MovingATrackBetweenParentsLeavesBothListsIntact) {
  CSequenceBaseTrack* left = NewTrack(SEQ_TRACK_GROUP);
  CSequenceBaseTrack* right = NewTrack(SEQ_TRACK_GROUP);
  std::vector<CSequenceBaseTrack*> tracks;
  for (int k = 0; k < 4; ++k) tracks.push_back(NewTrack(SEQ_TRACK_GRAPHIC));
  Set(left, "tracks", ArrayOf({Obj(tracks[0]), Obj(tracks[1]), Obj(tracks[2])}));
  Set(right, "tracks", ArrayOf({Obj(tracks[3])}));
  // The middle, the first and the last of the left list in turn.
  const int32_t moved[] = {1, 0, 2};
  // Each round puts the moved track in front of what the right list already holds, so tracks
  // already in the list are relinked too. The right list grows from 3 to 1 3, then 0 1 3, then 2 0
  // 1 3, and the left one ends empty.
  for (int32_t m : moved) {
    std::vector<CValue> items = {Obj(tracks[m])};
    for (CSequenceBaseTrack* s : Subs(right)) items.push_back(Obj(s));
    Set(right, "tracks", ArrayOf(items));
    EXPECT_EQ(SubsBackwards(left), Subs(left)) << m;
    EXPECT_EQ(SubsBackwards(right), Subs(right)) << m;
    EXPECT_EQ(tracks[m]->parentTrack, right);
  }
  EXPECT_EQ(Subs(left).size(), 0u);
  EXPECT_EQ(left->lastSubTrack, nullptr);
  EXPECT_EQ(Subs(right), (std::vector<CSequenceBaseTrack*>{tracks[2], tracks[0], tracks[1], tracks[3]}));
}

// The mask and subject are ordinary sub-tracks found by their type, so writing either property
// edits the same list that "tracks" shows.
TEST_F(TrackProperties, MaskAndSubjectTakeTheirPlaceInTheList) {
  CSequenceBaseTrack* clip = NewTrack(SEQ_TRACK_CLIP_MASK);
  CSequenceBaseTrack* mask1 = NewTrack(SEQ_TRACK_CLIP_MASK_MASK);
  CSequenceBaseTrack* mask2 = NewTrack(SEQ_TRACK_CLIP_MASK_MASK);
  CSequenceBaseTrack* subject = NewTrack(SEQ_TRACK_CLIP_MASK_SUBJECT);
  // With no mask in the list the read gives -1, and each refused write after it must leave the
  // list empty.
  EXPECT_EQ(Get(clip, "mask").v.real, -1.0);
  EXPECT_EQ(SetError(clip, "mask", Obj(subject)), "Attempting to set mask track to an invalid value");
  EXPECT_EQ(SetError(clip, "subject", Obj(mask1)), "Attempting to set subject track to an invalid value");
  EXPECT_EQ(SetError(clip, "mask", 3), "Attempting to set mask track to an invalid value");
  EXPECT_EQ(SetError(clip, "mask", Obj(mask1), 0), "trying to index a property which is not an array");
  EXPECT_EQ(clip->firstSubTrack, nullptr);

  // The subject is written first on purpose: the mask still ends up ahead of it, so the order of
  // the two writes does not matter.
  Set(clip, "subject", Obj(subject));
  Set(clip, "mask", Obj(mask1));
  EXPECT_EQ(Subs(clip), (std::vector<CSequenceBaseTrack*>{mask1, subject}));
  EXPECT_EQ(Get(clip, "mask").v.obj, mask1);
  EXPECT_EQ(Get(clip, "subject").v.obj, subject);
  // A new mask replaces the old one in place.
  Set(clip, "mask", Obj(mask2));
  EXPECT_EQ(Subs(clip), (std::vector<CSequenceBaseTrack*>{mask2, subject}));
  EXPECT_EQ(SubsBackwards(clip), Subs(clip));
  // The replaced mask must lose its neighbour links, because it is written into a list again
  // below.
  EXPECT_EQ(mask1->nextTrack, nullptr);
  EXPECT_EQ(mask1->previousTrack, nullptr);
  Set(clip, "mask", Obj(mask2));
  EXPECT_EQ(Subs(clip), (std::vector<CSequenceBaseTrack*>{mask2, subject})) << "writing the holder again";
  // Of two masks the first is read.
  Set(clip, "tracks", ArrayOf({Obj(subject), Obj(mask1), Obj(mask2)}));
  EXPECT_EQ(Get(clip, "mask").v.obj, mask1);
  // A mask of another clip mask moves over.
  CSequenceBaseTrack* other = NewTrack(SEQ_TRACK_CLIP_MASK);
  Set(other, "mask", Obj(mask2));
  EXPECT_EQ(Subs(clip), (std::vector<CSequenceBaseTrack*>{subject, mask1}));
  EXPECT_EQ(Subs(other), (std::vector<CSequenceBaseTrack*>{mask2}));
  // An ancestor of the clip mask is refused.
  CSequenceBaseTrack* outer = NewTrack(SEQ_TRACK_CLIP_MASK_MASK);
  // AddSubTrack makes outer the parent of other. Outer has the right type for a mask, so only the
  // loop check can refuse it.
  outer->AddSubTrack(other);
  EXPECT_EQ(SetError(other, "mask", Obj(outer)), "Attempting to set mask track to an invalid value");
  EXPECT_EQ(Subs(other), (std::vector<CSequenceBaseTrack*>{mask2}));
}

// Takes accessors from a track that has the property and calls them on an object that does not.
// The getter has to check the class before it reads a field, since the object's layout differs.
TEST_F(TrackProperties, AccessorsRefuseObjectsOfAnotherClass) {
  CSequenceBaseTrack* real = NewTrack(SEQ_TRACK_REAL);
  CSequenceBaseTrack* graphic = NewTrack(SEQ_TRACK_GRAPHIC);
  CSequenceBaseTrack* clip = NewTrack(SEQ_TRACK_CLIP_MASK);
  auto* keyframe = Keep(new Keyframe(SEQ_KEY_REAL));
  struct Case {
    CSequenceBaseTrack* from;
    const char* property;
    ZqrObjectBase* self;
  };
  const Case cases[] = {
      {real, "interpolation", graphic},
      {clip, "mask", graphic},
      {graphic, "name", keyframe},
  };
  for (const Case& c : cases) {
    const PropertyAccessorParts parts = Accessors(c.from, c.property);
    // Accessors take an instance pointer for self and other whatever the object really is, so the
    // cast only satisfies the signature.
    auto* self = reinterpret_cast<CInstance*>(c.self);
    EXPECT_NE(MessageOf([&] {
                CValue out;
                CValue index(static_cast<double>(ARRAY_INDEX_NONE));
                parts.getter(&out.v, self, self, 1, &index.v);
              }),
              "(no error)")
        << c.property;
  }
  EXPECT_EQ(static_cast<CSequenceParameterTrack*>(real)->interpolation, 0);
}

}  // namespace sequence_track_properties_test
