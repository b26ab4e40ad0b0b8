// Sequence records from the data file: the SEQN chunk and the record a
// sprite embeds, written with the data-file writer and read back field by
// field, the binding of their functions at game preparation, and damaged
// records refused without a read outside the image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/SequenceLoad.h"
#include "engine/sprite/Sprite.h"
#include "tests/sequence/sequence_fixture.h"
#include "tests/support/whole_builtin_table.h"
#include "tools/datafile/DataFileSequenceWriter.h"

namespace seqn_load_test {

namespace {

using Item = DataFileSeqItem;

// The loader picks the track class by the model name, which is the type with a fixed prefix:
// "RealTrack" is written as "KvgRealTrack".
DataFileSeqTrackDesc Track(const std::string& type, const std::string& name = "") {
  DataFileSeqTrackDesc t;
  t.model = "Kvg" + type;
  t.name = name;
  return t;
}

// Puts the channels of one keyframe together; frame and length are in the sequence's own frames,
// and a test can pass a length the loader is expected to drop.
DataFileSeqKeyframeDesc Frame(float frame, float length, std::vector<DataFileSeqChannelDesc> channels) {
  DataFileSeqKeyframeDesc k;
  k.frame = frame;
  k.length = length;
  k.channels = std::move(channels);
  return k;
}

// The items are written in the order the loader reads them: the value, a flag for an embedded
// curve and a curve index. With the flag at 0 no curve may follow, and -1 stands for no curve.
DataFileSeqChannelDesc RealKey(int32_t channel, float value, int32_t curveIndex = -1) {
  return {channel, {Item::F(value), Item::I(0), Item::I(curveIndex)}};
}

// One channel "x" that rises from 0 at position 0 to 10 at position 1, so a test can recognise the
// curve by its second point.
std::vector<DataFileCurveChannelDesc> RampCurve() { return {{"x", 0, 16, {{0, 0}, {1, 10}}}}; }

// Writes an image, loads its SEQN chunk and keeps the image and the console text as members, so a
// test can inspect or alter the bytes after the load.
class SeqnLoad : public SequenceFixture {
 protected:
  void TearDown() override {
    // Takes the image away from the reader before image_ is destroyed, so no pointer to freed
    // bytes remains.
    GameData_SetWalkImage(nullptr, 0);
    SequenceFixture::TearDown();
  }
  // Loads the SEQN chunk as the second pass would; `padding` chunk bytes
  // stand before it.
  bool Load(const std::vector<DataFileSequenceDesc>& sequences, uint32_t padding = 0) {
    CDataFileWriter w;
    if (padding > 0) w.Chunk("PADS").Zeros(padding);
    // The last argument is where the chunk's data starts, modulo 4: three headers of 8 bytes plus
    // the padding, so padding 3 gives 27 % 4 = 3. Without padding the extra chunk is absent, but
    // its 8 header bytes do not change the remainder.
    DataFileWrite_SEQN(w, sequences, (8 + 8 + padding + 8) % 4);
    image_ = w.Finish();
    return LoadImage();
  }
  // Kept apart from Load so that a test can patch image_ and load it again without writing it
  // anew.
  bool LoadImage() {
    const uint32_t at = image_.ChunkData("SEQN");
    GameData_SetWalkImage(image_.Data(), image_.Size());
    CConsoleCapture console;
    // The chunk's length is the word just before its data. The last argument is the start of the
    // whole image, because positions in the records count from there and not from the chunk.
    const bool ok = Sequences_LoadChunk(image_.Data() + at, image_.GetU32(at - 4), image_.Data());
    console_ = console.Text();
    return ok;
  }
  static CSequence* Seq(int32_t index) { return SequenceManager.GetSequence(index); }
  // Follows the list forwards and gives an empty string for a track without a name, so whole lists
  // can be compared at once.
  static std::vector<std::string> Names(CSequenceBaseTrack* first) {
    std::vector<std::string> names;
    for (CSequenceBaseTrack* t = first; t; t = t->nextTrack) names.push_back(t->name ? t->name : "");
    return names;
  }
  // Returns null for a missing store or an index past the end, letting a test fail on an assertion
  // instead of a bad read. A negative index is not checked.
  static Keyframe* KeyframeAt(CKeyFrameStore* store, int32_t i) {
    return store && i < store->keyframeCount ? store->keyframes[i] : nullptr;
  }

  // The loader works on pointers into these bytes, so the image has to stay in place for the whole
  // load.
  DataFileImage image_;
  std::string console_;
  CWholeBuiltinTable table_;  // function names resolve against the built-ins
};

TEST_F(SeqnLoad, HeaderFieldsAndTrackListsRunInReverseFileOrder) {
  // Every start position modulo 4, of the record and of the chunk itself:
  // the keyframe sections are found by rounding from the file's start.
  const struct {
    uint32_t misalign;
    uint32_t padding;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "misalign " << c.misalign << " padding " << c.padding);
    DataFileSequenceDesc s;
    s.name = "seq_walk";
    s.misalign = c.misalign;
    s.loopmode = 2;
    s.playbackSpeed = 12.5f;
    s.playbackSpeedType = 1;
    s.length = 90.0f;
    s.xorigin = 12;
    s.yorigin = -3;
    s.volume = 0.5f;
    DataFileSeqTrackDesc a = Track("GroupTrack", "A");
    a.subTracks = {Track("RealTrack", "a1"), Track("RealTrack", "a2"), Track("BoolTrack", "a3")};
    a.subTracks[0].interpolation = 1;
    a.subTracks[0].keyframes = {Frame(4, 2, {RealKey(0, 7.5f)})};
    DataFileSeqTrackDesc b = Track("GraphicTrack", "B");
    b.keyframes = {Frame(0, 10, {{0, {Item::I(5)}}}), Frame(10, 10, {{0, {Item::I(6)}}})};
    s.tracks = {a, b, Track("ClipMaskTrack", "C")};
    ASSERT_TRUE(Load({s}, c.padding)) << console_;
    CSequence* q = Seq(0);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->name, "seq_walk");
    EXPECT_EQ(q->loopmode, 2);
    EXPECT_EQ(q->playbackSpeed, 12.5f);
    EXPECT_EQ(q->playbackSpeedType, 1);
    EXPECT_EQ(q->length, 90.0f);
    EXPECT_EQ(q->xorigin, 12.0f);
    EXPECT_EQ(q->yorigin, -3.0f);
    EXPECT_EQ(q->volume, 0.5f);
    EXPECT_TRUE(q->createdInIde);
    // The file holds A, B, C, and the list runs the other way: the first track of the file is
    // lastTrack. The same goes for sub-tracks, so a1 is found at group->lastSubTrack.
    EXPECT_EQ(Names(q->firstTrack), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_STREQ(q->lastTrack->name, "A");
    CSequenceBaseTrack* group = q->lastTrack;
    EXPECT_EQ(group->type, SEQ_TRACK_GROUP);
    EXPECT_EQ(Names(group->firstSubTrack), (std::vector<std::string>{"a3", "a2", "a1"}));
    EXPECT_EQ(group->firstSubTrack->parentTrack, group);
    auto* a1 = static_cast<CSequenceParameterTrack*>(group->lastSubTrack);
    EXPECT_EQ(a1->interpolation, 1);
    ASSERT_EQ(a1->keyframes->keyframeCount, 1);
    EXPECT_EQ(static_cast<CRealTrackKey*>(a1->keyframes->keyframes[0]->Channel(0))->value, 7.5f);
    CSequenceBaseTrack* graphic = q->firstTrack->nextTrack;
    // Only the track lists are turned round. Keyframes keep their file order, so index 1 is the
    // frame written second, with sprite 6.
    ASSERT_EQ(graphic->GetKeyframeStore()->keyframeCount, 2);
    EXPECT_EQ(static_cast<CGraphicTrackKey*>(graphic->GetKeyframeStore()->keyframes[1]->Channel(0))->spriteIndex, 6);
    // Empties the sequence system and collects the released objects, so the next alignment is not
    // judged by this one's tracks.
    SequenceSystem_Shutdown();
    CollectAll();
  }
}

TEST_F(SeqnLoad, MessageAndMomentKeysSnapToTheEndAndHaveNoLength) {
  const struct {
    float frame;
    float stored;
  } cases[] = {{59.9999f, 60.0f}, {59.9f, 59.9f}, {59.9997f, 59.9997f}, {12.0f, 12.0f}};
  // With a length of 60, a key 0.0001 before the end moves onto it and one 0.0003 before the end
  // stays, so the tolerance lies between the two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    DataFileSequenceDesc s;
    s.length = 60.0f;
    s.messages = {Frame(c.frame, 5, {DataFileSeq_MessageChannel(0, {"hello", "", "bye"})})};
    s.moments = {Frame(c.frame, 5, {DataFileSeq_MomentChannel(0, 1, "animcurve_get")})};
    DataFileSeqTrackDesc real = Track("RealTrack");
    real.keyframes = {Frame(c.frame, 5, {RealKey(0, 1)})};
    s.tracks = {real};
    ASSERT_TRUE(Load({s})) << console_;
    CSequence* q = Seq(0);
    // Message and moment keys follow the same rules: written with a length of 5, both are stored
    // with 0.
    for (CKeyFrameStore* store : {q->messageEventKeyframes, q->momentKeyframes}) {
      Keyframe* k = KeyframeAt(store, 0);
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->frame, c.stored);
      EXPECT_EQ(k->length, 0.0f);
    }
    Keyframe* track = KeyframeAt(q->firstTrack->GetKeyframeStore(), 0);
    EXPECT_EQ(track->frame, c.frame) << "track keys keep their frame";
    EXPECT_EQ(track->length, 5.0f);
    auto* message = static_cast<CMessageEventKey*>(q->messageEventKeyframes->keyframes[0]->Channel(0));
    // An empty message keeps its place in the list as a null entry, so the count stays 3 and "bye"
    // stays at index 2.
    ASSERT_EQ(message->eventCount, 3);
    EXPECT_STREQ(message->events[0], "hello");
    EXPECT_EQ(message->events[1], nullptr);
    EXPECT_STREQ(message->events[2], "bye");
    SequenceSystem_Shutdown();
  }
}

// The stored number acts as a yes or no: 0 and -4 give no name, 1 and 2 give one. Reading two
// names for 2, or skipping backwards for -4, would put everything after it out of step.
TEST_F(SeqnLoad, MomentChannelsTakeOneNameAtMost) {
  const struct {
    int32_t n;
    const char* name;
  } cases[] = {{0, nullptr}, {1, "animcurve_get"}, {2, "animcurve_get"}, {-4, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    DataFileSequenceDesc s;
    DataFileSeqKeyframeDesc k = Frame(3, 0, {DataFileSeq_MomentChannel(1, c.n, "animcurve_get")});
    k.channels.push_back({4, {Item::I(0)}});  // read only if the first channel ended where it should
    // A second keyframe shows that the reader is still in step after the whole first keyframe, not
    // just after its first channel.
    s.moments = {k, Frame(7, 0, {DataFileSeq_MomentChannel(0, 0, "")})};
    ASSERT_TRUE(Load({s})) << console_;
    CKeyFrameStore* moments = Seq(0)->momentKeyframes;
    ASSERT_EQ(moments->keyframeCount, 2);
    auto* first = static_cast<CMomentEventKey*>(moments->keyframes[0]->Channel(1));
    ASSERT_NE(first, nullptr);
    if (c.name) {
      EXPECT_STREQ(first->eventName, c.name);
    } else {
      EXPECT_EQ(first->eventName, nullptr);
    }
    EXPECT_NE(moments->keyframes[0]->Channel(4), nullptr);
    EXPECT_EQ(moments->keyframes[1]->frame, 7.0f);
    // Loading keeps the function as a name; the property stays at -1 until the preparation step
    // binds it.
    EXPECT_EQ(first->FindNamedVariable("event")->real, -1.0);
    SequenceSystem_Shutdown();
  }
}

TEST_F(SeqnLoad, EventFunctionsAreCountedWhenNamedAndStoredWhenBound) {
  int32_t get = -1, exists = -1;
  ASSERT_TRUE(Function_Find("animcurve_get", &get));
  ASSERT_TRUE(Function_Find("animcurve_exists", &exists));
  DataFileSequenceDesc s;
  // Seven entries, of which six have a name. Only keys 3 and 5 end up in the map: -1 and 9 are
  // refused as keys, key 0 names an unknown function and key 1 has no name.
  s.eventFunctions = {{3, "animcurve_get"}, {3, "animcurve_exists"}, {-1, "animcurve_get"},
                      {9, "animcurve_get"}, {0, "no_such_function"}, {1, ""},
                      {5, "animcurve_get"}};
  ASSERT_TRUE(Load({s})) << console_;
  CSequence* q = Seq(0);
  EXPECT_EQ(q->eventFunctionCount, 6) << "every named entry counts";
  EXPECT_EQ(q->eventFunctions->Count(), 2u);
  // The map holds the function's number itself, cast to a pointer, so it must not be dereferenced.
  EXPECT_EQ(IntHashMap_Find(q->eventFunctions, 3), reinterpret_cast<void*>(intptr_t(exists))) << "the later wins";
  EXPECT_EQ(IntHashMap_Find(q->eventFunctions, 5), reinterpret_cast<void*>(intptr_t(get)));
  EXPECT_EQ(IntHashMap_Find(q->eventFunctions, -1), nullptr);
  EXPECT_EQ(IntHashMap_Find(q->eventFunctions, 9), nullptr);

  // Preparation turns them into methods; unbound names keep -1.
  s.moments = {Frame(1, 0, {DataFileSeq_MomentChannel(0, 1, "animcurve_get")}),
               Frame(2, 0, {DataFileSeq_MomentChannel(0, 1, "no_such_function")})};
  ASSERT_TRUE(Load({s})) << console_;
  // Binding is a separate step after loading, because the records hold names while the properties
  // need method objects.
  ASSERT_TRUE(Sequences_Prepare());
  q = Seq(0);
  // The two entries that were stored, 3 and 5, turn into the methods of these two properties; an
  // event with nothing stored keeps -1.
  EXPECT_EQ(RValue_Kind(q->FindNamedVariable("event_step")), VALUE_OBJECT);
  EXPECT_EQ(RValue_Kind(q->FindNamedVariable("event_step_end")), VALUE_OBJECT);
  EXPECT_EQ(q->FindNamedVariable("event_create")->real, -1.0);
  auto* bound = static_cast<CMomentEventKey*>(q->momentKeyframes->keyframes[0]->Channel(0));
  auto* unbound = static_cast<CMomentEventKey*>(q->momentKeyframes->keyframes[1]->Channel(0));
  EXPECT_EQ(RValue_Kind(bound->FindNamedVariable("event")), VALUE_OBJECT);
  EXPECT_EQ(unbound->FindNamedVariable("event")->real, -1.0);
  EXPECT_EQ(bound->eventName, nullptr) << "names are freed once bound";
  EXPECT_EQ(unbound->eventName, nullptr);
}

TEST_F(SeqnLoad, KeyDataOfEveryTrackKind) {
  DataFileSequenceDesc s;
  // Gives each track one keyframe with a single channel numbered 2, so a loader that used the
  // position 0 in place of the stored number would be noticed.
  const auto with = [](const char* type, std::vector<Item> data) {
    DataFileSeqTrackDesc t = Track(type, type);
    t.keyframes = {Frame(0, 1, {{2, std::move(data)}})};
    return t;
  };
  s.tracks = {
      with("TextTrack", {Item::S("hi"), Item::I(2), Item::I(0x0102), Item::I(4)}),
      with("TextTrack", {Item::S(""), Item::I(1), Item::I(0), Item::I(-1)}),
      with("BoolTrack", {Item::I(256)}),
      with("BoolTrack", {Item::I(0x101)}),
      with("StringTrack", {Item::S("text")}),
      with("AudioTrack", {Item::I(3), Item::I(4), Item::I(1)}),
      with("ColourTrack", {Item::I(int32_t(0x80FF0000u)), Item::I(0), Item::I(-1)}),
      with("AudioEffectTrack", {Item::F(0.25f), Item::I(1), Item::I(-1), Item::C(RampCurve())}),
      with("SequenceTrack", {Item::I(7)}),
      with("SpriteFramesTrack", {Item::I(8)}),
      with("InstanceTrack", {Item::I(9)}),
      with("ParticleTrack", {Item::I(10)}),
  };
  ASSERT_TRUE(Load({s})) << console_;
  std::vector<CTrackKeyBase*> keys;
  // Walking back from lastTrack undoes the reversed list, so keys[i] belongs to the i-th entry of
  // the tracks above. Inserting an entry there shifts the indices used below.
  for (CSequenceBaseTrack* t = Seq(0)->lastTrack; t; t = t->previousTrack) {
    keys.push_back(t->GetKeyframeStore()->keyframes[0]->Channel(2));
    ASSERT_NE(keys.back(), nullptr) << t->name;
    EXPECT_EQ(keys.back()->channel, 2);
  }
  auto* text = static_cast<CTextTrackKey*>(keys[0]);
  EXPECT_STREQ(text->text, "hi");
  // The value written is 2, so any test for non-zero would wrongly give true here.
  EXPECT_FALSE(text->wrap) << "only 1 wraps";
  EXPECT_EQ(text->alignment, 0x0102);
  EXPECT_EQ(text->fontIndex, 4);
  EXPECT_TRUE(static_cast<CTextTrackKey*>(keys[1])->wrap);
  // An empty string in the record is stored as null, not as a string of length zero.
  EXPECT_EQ(static_cast<CTextTrackKey*>(keys[1])->text, nullptr);
  // 256 is 0x100, whose low byte is 0, while 0x101 has a low byte of 1.
  EXPECT_FALSE(static_cast<CBoolTrackKey*>(keys[2])->value) << "only the low byte counts";
  EXPECT_TRUE(static_cast<CBoolTrackKey*>(keys[3])->value);
  EXPECT_STREQ(static_cast<CStringTrackKey*>(keys[4])->value, "text");
  auto* audio = static_cast<CAudioTrackKey*>(keys[5]);
  EXPECT_EQ(audio->soundIndex, 3);
  EXPECT_EQ(audio->emitterIndex, 4);
  EXPECT_EQ(audio->playbackMode, 1);
  EXPECT_EQ(static_cast<CColorTrackKey*>(keys[6])->colour, 0x80FF0000u);
  auto* effect = static_cast<CAudioEffectTrackKey*>(keys[7]);
  EXPECT_EQ(effect->value, 0.25f);
  // The flag announces a curve directly after the index, and the index of -1 refers to no entry of
  // the curve table.
  EXPECT_EQ(effect->curveEmbedded, 1);
  ASSERT_NE(effect->curve, nullptr);
  EXPECT_EQ(effect->curve->index, -1) << "a key's curve stays out of the table";
  ASSERT_EQ(effect->curve->channelCount, 1);
  EXPECT_EQ(effect->curve->channels[0]->points[1]->value, 10.0f);
  EXPECT_EQ(static_cast<CSequenceTrackKey*>(keys[8])->sequence, 7);
  EXPECT_EQ(static_cast<CSpriteFramesTrackKey*>(keys[9])->imageIndex, 8);
  EXPECT_EQ(static_cast<CInstanceTrackKey*>(keys[10])->objectIndex, 9);
  EXPECT_EQ(static_cast<CParticleTrackKey*>(keys[11])->particleSystemIndex, 10);
}

// A curve in the record makes the first channel longer. If the reader skipped a curve that is
// there, or expected one that is not, the second channel would start at the wrong word.
TEST_F(SeqnLoad, CurveKeysReadWithAndWithoutTheirCurve) {
  for (int32_t embedded : {0, 1}) {
    SCOPED_TRACE(embedded);
    DataFileSequenceDesc s;
    DataFileSeqTrackDesc t = Track("RealTrack");
    std::vector<Item> first = {Item::F(1.5f), Item::I(embedded), Item::I(-1)};
    if (embedded) first.push_back(Item::C(RampCurve()));
    t.keyframes = {Frame(0, 4, {{0, first}, RealKey(1, 2.5f, 3)})};
    s.tracks = {t};
    ASSERT_TRUE(Load({s})) << console_;
    Keyframe* k = Seq(0)->firstTrack->GetKeyframeStore()->keyframes[0];
    auto* a = static_cast<CRealTrackKey*>(k->Channel(0));
    auto* b = static_cast<CRealTrackKey*>(k->Channel(1));
    ASSERT_NE(b, nullptr) << "the next channel follows the curve";
    EXPECT_EQ(a->value, 1.5f);
    EXPECT_EQ(a->curveEmbedded, embedded);
    EXPECT_EQ(a->curve != nullptr, embedded == 1);
    EXPECT_EQ(b->value, 2.5f);
    // The index is kept as a number even though no curve is embedded; it refers to a curve
    // elsewhere.
    EXPECT_EQ(b->curveIndex, 3);
    SequenceSystem_Shutdown();
  }
}

TEST_F(SeqnLoad, TagsResourcesAndEmptySlots) {
  DataFileSequenceDesc s;
  DataFileSeqTrackDesc plain = Track("GraphicTrack", "plain");
  DataFileSeqTrackDesc tagged = Track("GraphicTrack", "tagged");
  // Each tag is a kind and a value. Kinds 1 and 2 are the ones that make the track invisible and
  // disabled, 0 is a link with a track id, and 7 is unknown but must still be read past.
  tagged.tags = {{1, 0}, {7, 0}, {2, 0}, {0, 12345}};
  // Only the first and last resource are curves, so two are kept. The entries between them have
  // another model or none and must not leave gaps in the array.
  tagged.resources = {{"KvgAnimCurve", RampCurve()}, {"KvgSomethingElse", {}}, {"", {}}, {"KvgAnimCurve", {}}};
  s.tracks = {plain, tagged};
  DataFileSequenceDesc gap;
  gap.present = false;
  ASSERT_TRUE(Load({gap, s})) << console_;
  CSequence* empty = Seq(0);
  ASSERT_NE(empty, nullptr) << "offset 0 still takes its slot";
  EXPECT_TRUE(empty->createdInIde);
  EXPECT_EQ(empty->name, nullptr);
  EXPECT_EQ(empty->firstTrack, nullptr);
  // The gap counts as loaded, so the real sequence gets index 1 and indices stored elsewhere in
  // the data keep their meaning.
  EXPECT_EQ(Sequences_LoadedCount(), 2);
  CSequenceBaseTrack* t = Seq(1)->firstTrack;
  EXPECT_EQ(t->tags->Count(), 3u) << "an unknown kind is read and dropped";
  EXPECT_FALSE(t->IsVisible());
  EXPECT_FALSE(t->IsEnabled());
  ASSERT_NE(t->FindTag(TAG_LINK), nullptr);
  EXPECT_EQ(static_cast<TagLink*>(t->FindTag(TAG_LINK))->linkedTrackId, 12345);
  ASSERT_EQ(t->embeddedCurveCount, 2);
  EXPECT_GE(t->embeddedCurves[0]->index, 0) << "owned curves enter the table";
  EXPECT_EQ(t->embeddedCurves[0]->channelCount, 1);
  EXPECT_EQ(t->embeddedCurves[1]->channelCount, 0);
  EXPECT_EQ(Seq(1)->lastTrack->tags, nullptr) << "no tags, no map";
  // The asset lookups see the table.
  EXPECT_EQ(Asset_Hooks.kinds[ASSET_SEQUENCE].exists(0), true);
  EXPECT_EQ(Asset_Hooks.kinds[ASSET_SEQUENCE].exists(2), false);
}

TEST_F(SeqnLoad, LinkedTracksFillAnEarlierTargetsStore) {
  // Read before the load, since loading advances the counter. The four tracks then get base, base
  // + 1, base + 2 and base + 3 in the order they are written.
  const int32_t base = NextTrackId;  // ids run in record order, each track before its sub-tracks
  DataFileSequenceDesc s;
  DataFileSeqTrackDesc target = Track("RealTrack", "target");
  target.keyframes = {Frame(0, 1, {RealKey(0, 1)})};
  DataFileSeqTrackDesc follower = Track("RealTrack", "follower");
  // A tag of kind 0 links to a track by id. The target is already loaded at this point and is of
  // the same kind, so the follower's keys go into the target's store.
  follower.tags = {{0, base}};
  follower.keyframes = {Frame(5, 1, {RealKey(0, 2)})};
  DataFileSeqTrackDesc early = Track("RealTrack", "early");
  early.tags = {{0, base + 3}};  // the next track: not made yet
  early.keyframes = {Frame(6, 1, {RealKey(0, 3)})};
  DataFileSeqTrackDesc other = Track("GraphicTrack", "other kind");
  other.tags = {{0, base}};
  other.keyframes = {Frame(7, 1, {{0, {Item::I(1)}}})};
  s.tracks = {target, follower, early, other};
  ASSERT_TRUE(Load({s})) << console_;
  CSequenceBaseTrack* t = Seq(0)->lastTrack;
  ASSERT_STREQ(t->name, "target");
  EXPECT_EQ(t->trackId, base);
  EXPECT_EQ(t->GetKeyframeStore()->keyframeCount, 2) << "the follower's key joined";
  // The follower holds no keys of its own, so the joined key is not counted twice. In the reversed
  // list previousTrack leads to the next track of the file.
  EXPECT_EQ(t->previousTrack->GetKeyframeStore()->keyframeCount, 0);
  EXPECT_EQ(t->previousTrack->previousTrack->GetKeyframeStore()->keyframeCount, 1) << "a later target: own store";
  EXPECT_EQ(Seq(0)->firstTrack->GetKeyframeStore()->keyframeCount, 1) << "a store of another kind is not taken";
}

TEST_F(SeqnLoad, EmbeddedSequenceGivesTheSpriteItsOrigin) {
  auto record = std::make_shared<DataFileSequenceDesc>();
  record->name = "embedded";
  record->xorigin = 12;
  record->yorigin = -3;
  DataFileSeqTrackDesc frames = Track("SpriteFramesTrack");
  frames.keyframes = {Frame(0, 1, {{0, {Item::I(0)}}}), Frame(1, 1, {{0, {Item::I(1)}}})};
  record->tracks = {frames};
  DataFileSpriteDesc d;
  d.name = "spr_seq";
  // The sprite's own origin is left unset, so the 12 and -3 checked below can only come from the
  // sequence record.
  d.layoutVersion = 2;
  d.entries = {0};
  d.sequenceRecord = record;
  CDataFileWriter w;
  // Frame entry 0 of the sprite refers to this one texture page entry, so it has to be written
  // before the sprite chunk.
  DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, std::vector<DataFileTexturePageEntryDesc>(1));
  DataFileWrite_SPRT(w, {d}, pages);
  image_ = w.Finish();
  Sprite_Init();
  GameData_SetWalkImage(image_.Data(), image_.Size());
  const uint32_t at = image_.ChunkData("SPRT");
  ASSERT_TRUE(Sprite_Load(image_.Data() + at, image_.GetU32(at - 4), image_.Data())) << GameData_LastError();
  const CSprite* sprite = Sprite_Get(0);
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->sequence, nullptr);
  EXPECT_EQ(sprite->xOrigin, 12);
  EXPECT_EQ(sprite->yOrigin, -3);
  auto* embedded = static_cast<CSequence*>(sprite->sequence);
  EXPECT_STREQ(embedded->name, "embedded");
  EXPECT_EQ(embedded->firstTrack->GetKeyframeStore()->keyframeCount, 2);
  // The sprite alone refers to its embedded sequence, so no index leads to it and the table's
  // count stays at zero.
  EXPECT_EQ(SequenceManager.sequenceCount, 0) << "never placed in the table";
  Sprite_FreeAll();
}

TEST_F(SeqnLoad, BadRecordsAreRefusedNamingTheSequence) {
  DataFileSequenceDesc unknown;
  unknown.name = "seq_odd";
  // The first track is valid, which shows that one unknown model later in the record is enough to
  // refuse the chunk. The message names chunk, sequence and model so the bad asset can be found.
  unknown.tracks = {Track("GraphicTrack"), Track("WobbleTrack")};
  EXPECT_FALSE(Load({unknown}));
  EXPECT_NE(console_.find("chunk SEQN"), std::string::npos) << console_;
  EXPECT_NE(console_.find("seq_odd"), std::string::npos) << console_;
  EXPECT_NE(console_.find("KvgWobbleTrack"), std::string::npos) << console_;

  // Nesting: 64 levels read, 65 are refused.
  for (int32_t depth : {64, 65}) {
    SCOPED_TRACE(depth);
    DataFileSeqTrackDesc t = Track("GroupTrack");
    // Builds from the inside out: the innermost group exists already, so depth - 1 rounds of
    // wrapping give exactly depth levels.
    for (int32_t i = 1; i < depth; ++i) {
      DataFileSeqTrackDesc outer = Track("GroupTrack");
      outer.subTracks = {t};
      t = outer;
    }
    DataFileSequenceDesc deep;
    deep.name = "seq_deep";
    deep.tracks = {t};
    // The limit is inclusive. Both sides of it are tried, so an off-by-one in either direction
    // fails.
    EXPECT_EQ(Load({deep}), depth <= SEQUENCE_MAX_TRACK_DEPTH) << console_;
  }
}

TEST_F(SeqnLoad, DamagedWordsNeverReadOutsideTheImage) {
  // Each word of a chunk with every kind of field is replaced by values
  // that make counts, offsets and strings point far away; the loader must
  // refuse or read, never stray (the sanitizer build checks the reads).
  DataFileSequenceDesc s;
  s.name = "seq_full";
  s.messages = {Frame(1, 0, {DataFileSeq_MessageChannel(0, {"m"})})};
  DataFileSeqTrackDesc real = Track("RealTrack", "r");
  real.tags = {{0, 0}, {2, 0}};
  real.resources = {{"KvgAnimCurve", RampCurve()}};
  real.keyframes = {Frame(0, 1, {{0, {Item::F(1), Item::I(1), Item::I(-1), Item::C(RampCurve())}}})};
  DataFileSeqTrackDesc text = Track("TextTrack", "t");
  text.keyframes = {Frame(0, 1, {{0, {Item::S("x"), Item::I(1), Item::I(0), Item::I(0)}}})};
  real.subTracks = {text};
  s.tracks = {real};
  s.eventFunctions = {{0, "animcurve_get"}};
  s.moments = {Frame(2, 0, {DataFileSeq_MomentChannel(0, 1, "animcurve_get")})};
  // The undamaged chunk has to load first; otherwise the loop would only repeat an early refusal
  // and reach none of the later fields.
  ASSERT_TRUE(Load({s})) << console_;
  const DataFileImage pristine = image_;
  const uint32_t at = image_.ChunkData("SEQN");
  // The length word lies before the range that gets damaged, so each load is told the true size
  // and only the contents lie.
  const uint32_t size = image_.GetU32(at - 4);
  for (uint32_t word = at; word + 4 <= at + size; word += 4) {
    // The largest signed number, a value that is -16 when read as signed, an offset whose
    // four-byte read would cross the end of the image, and a small offset that is not a multiple
    // of 4.
    for (uint32_t value : {0x7FFFFFFFu, 0xFFFFFFF0u, image_.Size() - 2, 3u}) {
      // Starts each round from the intact image, so one word at a time is damaged and a failure
      // can be traced to it.
      image_ = pristine;
      image_.PutU32(word, value);
      // The result is ignored on purpose: some changed words still form a valid record, and both
      // outcomes are accepted.
      LoadImage();
      // Releases whatever was built, including tracks read before a refusal, so rounds do not add
      // up.
      SequenceSystem_Shutdown();
    }
  }
  CollectAll();
}

}  // namespace

}  // namespace seqn_load_test
