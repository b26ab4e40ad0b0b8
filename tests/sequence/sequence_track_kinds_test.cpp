// The track kinds in evaluation: audio keys starting, restarting and
// stopping their sounds, instance keys moving and showing their instances,
// nested sequences at the mapped head, text-effect switches and the image
// index of a sprite-frames track.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/SequenceEvents.h"
#include "engine/sequence/SequenceInstances.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Instance.h"
#include "tests/sequence/sequence_playback_fixture.h"
#include "tests/support/error_text.h"
#include "tools/datafile/DataFileSequenceWriter.h"

namespace sequence_track_kinds_test {

namespace {

// Exercises how one evaluation step treats each kind of track. A test builds a sequence around one
// track of interest, places the instance's head, then either calls Step or runs the second type
// step directly with a hand-made matrix. What the engine does comes back through hooks that record
// into globals or static locals, and through the evaluation nodes the step leaves on the instance.
// Sounds, seeks and emitters have shared hooks bound in SetUp, so both globals must be cleared
// there before any test steps.
std::vector<double> g_seeks;
// Counts the sounds started and also numbers them: the first sound gets id 101, the second 102, so
// a test can tell from an id alone which start a stop or pause refers to.
int32_t g_soundsPlayed = 0;

// Adds the real type steps and the audio hooks to the playback fixture. Without the two step hooks
// bound here the tests would not exercise the track kinds at all.
class TrackKinds : public PlaybackFixture {
 protected:
  // The base set-up runs first so that the bindings made here have the last word. The lambdas
  // capture nothing, which is why their records live at namespace scope.
  void SetUp() override {
    PlaybackFixture::SetUp();
    g_seeks.clear();
    g_soundsPlayed = 0;
    SequencePlayback_Hooks.firstTypeStep = &SequenceTrackKinds_FirstStep;
    SequencePlayback_Hooks.secondTypeStep = &SequenceTrackKinds_SecondStep;
    SequencePlayback_Hooks.setupAudioStates = &CSequenceInstance_PrepareAudioEmitters;
    SequencePlayback_Hooks.emitterCreate = []() { return 5; };
    SequencePlayback_Hooks.soundPlayOnEmitter = [](int32_t, int32_t emitter, bool, double) {
      EXPECT_EQ(emitter, 5);
      return 100 + ++g_soundsPlayed;
    };
    SequencePlayback_Hooks.soundSetPosition = [](int32_t, double seconds) { g_seeks.push_back(seconds); };
    // Emitter 5 has to match the number emitterCreate returns, so that the one emitter a track is
    // given is also listed as live.
    Log().liveEmitters = {5};
  }
  // An audio track with one key (sound 3) over [frame, frame + length).
  static CSequenceAudioTrack* AudioTrack(CSequence* s, float frame, float length) {
    // The key sits in the map under channel 0 and carries the same number itself, and the map goes
    // to the keyframe with AddKeyframe. The track joins the sequence last, once its key is
    // complete.
    auto* t = static_cast<CSequenceAudioTrack*>(NewTrack(SEQ_TRACK_AUDIO));
    OpenHashMap* map = IntMap_New(1);
    auto* key = new CAudioTrackKey();
    key->channel = 0;
    key->soundIndex = 3;
    IntHashMap_Insert(map, 0, key);
    t->GetKeyframeStore()->AddKeyframe(frame, length, false, false, map);
    s->AddTrack(t);
    return t;
  }
  // Sets the place before the next Step, not the place evaluated: Step advances first. A head put
  // at 12 with 0.5 a step is evaluated at 12.5.
  void StartAt(float head, float direction = 1.0f) {
    instance_->headPosition = head;
    instance_->headDirection = direction;
  }
};

// A sound entered partway must be sought to the matching time, in seconds of the sequence's own
// speed: 2.5 frames into the key at 30 a second is about 0.083 s. The second step, at 13, must not
// start it again.
TEST_F(TrackKinds, AudioKeysStartFromTheHeadsPlaceInTheKey) {
  Play(0, 60.0f, 30.0f);  // 0.5 a step at 60 steps a second
  AudioTrack(SequenceManager.GetSequence(instance_->sequence), 10.0f, 20.0f);
  StartAt(12.0f);
  Step();
  ASSERT_EQ(g_soundsPlayed, 1);
  ASSERT_EQ(g_seeks.size(), 1u);
  EXPECT_DOUBLE_EQ(g_seeks[0], double(2.5f / 30.0f)) << "entered at 12.5, the key at 10";
  Step();
  EXPECT_EQ(g_soundsPlayed, 1) << "still playing forwards";
  EXPECT_EQ(instance_->activeTracks->typeWords[0], 101) << "the node names the sound";

  // Paused, then moved by a script: the forced evaluation stops the sound.
  static std::vector<int32_t> paused;
  paused.clear();
  SequencePlayback_Hooks.soundPause = [](int32_t sound) { paused.push_back(sound); };
  instance_->Pause();
  EXPECT_EQ(paused, (std::vector<int32_t>{101}));
  element_.sequence.changedMask = uint64_t(1) << 14;
  Step();
  EXPECT_EQ(Log().stoppedSounds, (std::vector<int32_t>{101}));
}

// A sound that was started forwards cannot carry on once the head turns, so the turn stops sound
// 101 and starts another. The head reads 29.5 both before and after the turn, so only the
// direction tells the two steps apart. The seek goes from 19.5 to the mirrored 9.5.
TEST_F(TrackKinds, APingPongTurnRestartsTheSoundMirrored) {
  Play(2, 30.0f, 1.0f, 1);
  AudioTrack(SequenceManager.GetSequence(instance_->sequence), 10.0f, 30.0f);
  StartAt(28.5f);
  Step();  // 29.5, started forwards
  ASSERT_EQ(g_soundsPlayed, 1);
  EXPECT_DOUBLE_EQ(g_seeks.back(), 19.5);
  Step();  // 30.5 turns to 29.5, backwards
  EXPECT_EQ(instance_->headDirection, -1.0f);
  EXPECT_EQ(Log().stoppedSounds, (std::vector<int32_t>{101}));
  ASSERT_EQ(g_soundsPlayed, 2);
  EXPECT_DOUBLE_EQ(g_seeks.back(), 30.0 - 1.0 + 10.0 - 29.5) << "length - 1 + frame - head";
}

// Nine effects against a bus of eight slots. The error must come back on the second round too,
// when the slots are already filled, so a failed assignment is not remembered as done.
TEST_F(TrackKinds, MoreThanEightEffectsFailEveryPlayingEvaluation) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  CSequenceAudioTrack* audio = AudioTrack(s, 0.0f, 60.0f);
  for (int i = 0; i < 9; ++i) {
    auto* effect = static_cast<CSequenceAudioEffectTrack*>(NewTrack(SEQ_TRACK_AUDIO_EFFECT));
    effect->effect = Keep(new CCurvePoint());
    audio->AddSubTrack(effect);
  }
  // The hook lambdas have no captures and can reach only static variables. Statics outlive the
  // test body, so the slots are emptied and the bus is replaced on each run.
  static ZqrObjectBase* slots[8];
  for (ZqrObjectBase*& slot : slots) slot = nullptr;
  static ZqrObjectBase* bus = nullptr;
  // The hooks merely store and hand back pointers, so a plain CCurvePoint can serve as the bus, as
  // it does for the effects.
  bus = Keep(new CCurvePoint());
  SequencePlayback_Hooks.busCreate = []() { return bus; };
  SequencePlayback_Hooks.busGetEffect = [](ZqrObjectBase*, int32_t slot) { return slots[slot]; };
  SequencePlayback_Hooks.busSetEffect = [](ZqrObjectBase*, int32_t slot, ZqrObjectBase* e) { slots[slot] = e; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::string error = MessageOf([&] { Step(); });
    EXPECT_NE(error.find("Failed to assign effect to bus. Audio tracks cannot hold more than 8 audio effect tracks"),
              std::string::npos)
        << error;
    // The error leaves the evaluation midway, yet the shared stack has to be empty again. Leftover
    // entries would become part of the path of whatever is evaluated next.
    EXPECT_EQ(SequenceStack.top, 0);
  }
  // Slots fill from the top down: the first effect track lands in slot 7 and the eighth in slot 0.
  // The loop ends there, which leaves the ninth track, the one without a slot, unchecked.
  int32_t slot = 7;
  for (CSequenceBaseTrack* q = audio->firstSubTrack; slot >= 0; q = q->nextTrack, --slot) {
    EXPECT_EQ(slots[slot], static_cast<CSequenceAudioEffectTrack*>(q)->effect) << slot;
  }
  // The bus was handed to the fixture by Keep, so the track lets go of its pointer before
  // tear-down.
  audio->bus = nullptr;
}

// Calls the second type step directly, with a world matrix built by hand, to see exactly what a
// matrix turns into on the instance. The keys cover frames 0 to 5 and 10 to 15, and the context's
// head of 2 makes only the first one active.
TEST_F(TrackKinds, InstanceKeysMoveShowAndHideTheirInstances) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  CSequenceBaseTrack* track = NewTrack(SEQ_TRACK_INSTANCE);
  for (float frame : {0.0f, 10.0f}) {
    OpenHashMap* map = IntMap_New(1);
    auto* key = new CInstanceTrackKey();
    key->channel = 0;
    key->objectIndex = 5;
    IntHashMap_Insert(map, 0, key);
    track->GetKeyframeStore()->AddKeyframe(frame, 5.0f, false, false, map);
  }
  s->AddTrack(track);
  // Two driven instances, one per key, entered as the set-up pass would.
  CInstance* driven[2];
  // An instance is found again by its path: sequence, track, keyframe, channel. The path is taken
  // from the stack, so the four objects are pushed in that order and popped again before the state
  // is stored under it.
  for (int k = 0; k < 2; ++k) {
    driven[k] = Keep(new CInstance(0.0f, 0.0f, 525250 + k, -1, false));
    InstanceIdMap_Add(driven[k]);
    Keyframe* keyframe = track->GetKeyframeStore()->keyframes[k];
    SequenceStack_PushObject(s);
    SequenceStack_PushObject(track);
    SequenceStack_PushObject(keyframe);
    SequenceStack_PushObject(keyframe->Channel(0));
    TrackPath path;
    SequenceStack_GetPath(&path);
    for (int p = 0; p < 4; ++p) SequenceStack_Pop();
    InstanceStateMap_Insert(instance_->instanceStates, &path, {keyframe->Channel(0), -1, driven[k]->m_id, true});
  }
  // Scale and angle are read back out of the matrix. A mirror on y shows up as a negative y scale
  // with no turn, while a mirror on x gives a negative x scale and an angle of -360. That is a
  // full turn and looks like 0, but scripts can read the number, so the exact value is held.
  const struct {
    const char* what;
    float sx, sy;
    float angle, xscale, yscale;
  } cases[] = {
      {"plain", 2.0f, 3.0f, 0.0f, 2.0f, 3.0f},
      {"mirrored on y", 1.0f, -1.0f, 0.0f, 1.0f, -1.0f},
      {"mirrored on x", -1.0f, 1.0f, -360.0f, -1.0f, 1.0f},
  };
  auto* node = Keep(new TrackEvalNode(nullptr));
  node->setParameterMask = (uint64_t(1) << 8) | (uint64_t(1) << 14) | (uint64_t(1) << 15);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The scales are on the diagonal and the translation is in elements 12 and 13, hence the
    // expected position of 40, 50 in each case.
    float world[16] = {c.sx, 0, 0, 0, 0, c.sy, 0, 0, 0, 0, 1, 0, 40, 50, 0, 1};
    const SequenceEvalContext context{&element_, s, instance_, 2.0f, 1.0f, 1.0f};
    // Only the sequence and the track are pushed here. The step adds the keyframe and channel
    // itself, which completes the path the states were stored under.
    SequenceStack_PushObject(s);
    SequenceStack_PushObject(track);
    SequenceTrackKinds_SecondStep(context, node, track, world, true);
    SequenceStack_Pop();
    SequenceStack_Pop();
    EXPECT_EQ(node->typeWords01[0], driven[0]->m_id);
    EXPECT_EQ(driven[0]->m_x, 40.0f);
    EXPECT_EQ(driven[0]->m_y, 50.0f);
    EXPECT_FLOAT_EQ(driven[0]->m_imageAngle, c.angle);
    EXPECT_EQ(driven[0]->m_imageXScale, c.xscale);
    EXPECT_EQ(driven[0]->m_imageYScale, c.yscale);
    EXPECT_NE(driven[0]->m_instanceFlags & INSTANCE_VISIBLE, 0u);
    EXPECT_EQ(driven[1]->m_instanceFlags & INSTANCE_VISIBLE, 0u) << "an inactive key hides its instance";
    EXPECT_NE(driven[1]->m_instanceFlags & INSTANCE_IN_SEQUENCE, 0u) << "but keeps it linked";
    for (CInstance* i : driven) {
      EXPECT_NE(i->m_instanceFlags & INSTANCE_SEQUENCE_MANAGED, 0u);
      EXPECT_EQ(i->m_instanceFlags & INSTANCE_MANAGED, 0u) << "the rollback bit is not the sequence's";
    }
    EXPECT_EQ(driven[1]->m_sequenceInstance, instance_);
  }
  // The id map holds plain entries for these instances, so they are taken out before the fixture
  // disposes of the instances.
  for (CInstance* i : driven) InstanceIdMap_Remove(i->m_id);
}

// The outer sequence runs at 30 a second and the inner at 60, so the inner head moves two frames
// for each outer one. At 15.7 the key that began at 10 maps to 11.4. The second key, from 30 to
// 40, holds the outer sequence itself and would recurse without end if it were entered.
TEST_F(TrackKinds, NestedSequencesPlayAtTheMappedHead) {
  CSequence* inner = SequenceManager.CreateSequence();
  inner->length = 100.0f;
  inner->playbackSpeed = 60.0f;
  inner->loopmode = 1;
  // The only graphic track in either sequence, so the hook below sees a graphic track just when
  // the inner sequence is evaluated, and the head it records is the nested one.
  CSequenceBaseTrack* probe = NewTrack(SEQ_TRACK_GRAPHIC);
  inner->AddTrack(probe);
  CSequence* s = Play(1, 60.0f, 30.0f);
  CSequenceBaseTrack* track = NewTrack(SEQ_TRACK_SEQUENCE);
  for (int32_t nested : {inner->index, s->index}) {  // the second key holds the sequence itself
    OpenHashMap* map = IntMap_New(1);
    auto* key = new CSequenceTrackKey();
    key->channel = 0;
    key->sequence = nested;
    IntHashMap_Insert(map, 0, key);
    track->GetKeyframeStore()->AddKeyframe(nested == inner->index ? 10.0f : 30.0f, 10.0f, false, false, map);
  }
  s->AddTrack(track);
  static float g_nestedHead = -1.0f;
  g_nestedHead = -1.0f;
  // Records the head, then passes the call on. Without the forward call the sequence track would
  // not get its own first step and nothing nested would run.
  SequencePlayback_Hooks.firstTypeStep = [](const SequenceEvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* t,
                                            bool r) {
    if (t->type == SEQ_TRACK_GRAPHIC) g_nestedHead = c.head;
    SequenceTrackKinds_FirstStep(c, n, t, r);
  };
  StartAt(15.2f);
  Step();  // 15.7
  EXPECT_FLOAT_EQ(instance_->headPosition, 15.7f);
  EXPECT_FLOAT_EQ(g_nestedHead, (15.7f - 10.0f) * 2.0f) << "5.7 frames at twice the speed";
  EXPECT_EQ(instance_->activeTracks->typeWords[1], inner->index);
  StartAt(34.0f);
  Step();  // the self-containing key: evaluated, not entered
  EXPECT_EQ(instance_->activeTracks->typeWords[1], -1);
  EXPECT_EQ(SequenceStack.top, 0);
}

// A single glow parameter must be enough to switch on glow and the effects as a whole, while
// outline stays off.
TEST_F(TrackKinds, TextEffectsAndSpriteFrames) {
  CSequence* s = Play(1, 60.0f, 1.0f, 1);
  CSequenceBaseTrack* text = NewTrack(SEQ_TRACK_TEXT);
  OpenHashMap* map = IntMap_New(1);
  auto* key = new CTextTrackKey();
  key->channel = 0;
  IntHashMap_Insert(map, 0, key);
  text->GetKeyframeStore()->AddKeyframe(0.0f, 60.0f, false, false, map);
  AddParameter(text, "texteffect_glowEnd", {{0, 60, {8.0f}}});
  s->AddTrack(text);
  Step();
  const TextEffects* fx = instance_->activeTracks->textEffects;
  ASSERT_NE(fx, nullptr);
  EXPECT_TRUE(fx->glowEnabled) << "glow end 8 alone";
  EXPECT_TRUE(fx->enabled);
  EXPECT_FALSE(fx->outlineEnabled);

  // This track is not added to a sequence, so the fixture has to keep it.
  CSequenceBaseTrack* frames = Keep(NewTrack(SEQ_TRACK_SPRITE_FRAMES));
  for (auto [frame, image] : {std::pair{0.0f, 0}, {4.0f, 2}}) {
    OpenHashMap* m = IntMap_New(1);
    auto* k = new CSpriteFramesTrackKey();
    k->channel = 0;
    k->imageIndex = image;
    IntHashMap_Insert(m, 0, k);
    frames->GetKeyframeStore()->AddKeyframe(frame, 1.0f, false, false, m);
  }
  // The keys cover 0 to 1 and 4 to 5. Inside a key the index has a fraction, as at 4.5, halfway
  // through the last key, which gives 2.5. At 2, between the keys, the result is image 2, and at
  // 9, past the last key, it is -1.
  const struct {
    float x;
    float index;
  } cases[] = {{0.5f, 0.25f}, {2.0f, 2.0f}, {4.5f, 2.5f}, {9.0f, -1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_FLOAT_EQ(CSequenceSpriteFramesTrack_GetImageIndex(frames, c.x, 60.0f), c.index);
  }
}

// Checks the order of the particle calls. The matrix comes before the step, and bursts restart
// only on the step where the head wraps, between the two. The matrix x of 42 is the element's 12
// plus the track's 30.
TEST_F(TrackKinds, ParticleTracksMoveAndStepTheirSystem) {
  static std::vector<std::string> calls;
  calls.clear();
  SequencePlayback_Hooks.particleSystemSetMatrix = [](int32_t system, const float* m) {
    calls.push_back("matrix " + std::to_string(system) + " " + std::to_string(static_cast<int>(m[12])));
  };
  SequencePlayback_Hooks.particleSystemRestartBursts = [](int32_t system) {
    calls.push_back("bursts " + std::to_string(system));
  };
  SequencePlayback_Hooks.particleSystemStep = [](int32_t system) { calls.push_back("step " + std::to_string(system)); };
  CSequence* s = Play(1, 10.0f, 4.0f, 1);
  CSequenceBaseTrack* track = NewTrack(SEQ_TRACK_PARTICLE);
  OpenHashMap* map = IntMap_New(1);
  auto* key = new CParticleTrackKey();
  key->channel = 0;
  IntHashMap_Insert(map, 0, key);
  track->GetKeyframeStore()->AddKeyframe(0.0f, 10.0f, true, false, map);
  AddParameter(track, "position", {{0, 10, {30.0f, 0.0f}}});
  s->AddTrack(track);
  element_.sequence.x = 12.0f;
  Step();
  EXPECT_TRUE(calls.empty()) << "no system made for the track yet";
  // Systems are looked up by track id, so inserting 9 here is what lets the following steps make
  // calls.
  IntIntHashMap_Insert(instance_->particleSystems, track->trackId, 9);
  Step();  // 8
  Step();  // 12 wraps to 2
  EXPECT_EQ(calls, (std::vector<std::string>{"matrix 9 42", "step 9", "matrix 9 42", "bursts 9", "step 9"}));
}

// Builds a sprite from a data file image written in memory, so that its sequence is loaded and not
// assembled by hand. A graphic track then plays it, and the message waits in the queue until the
// broadcast dispatch delivers it.
TEST_F(TrackKinds, ASpriteMadeFromASequenceQueuesItsMessages) {
  // Sprite 0: two frames whose sequence has a message at frame 3.
  using Item = DataFileSeqItem;
  auto record = std::make_shared<DataFileSequenceDesc>();
  record->length = 10.0f;
  record->playbackSpeed = 30.0f;
  DataFileSeqTrackDesc frames;
  frames.model = "KvgSpriteFramesTrack";
  frames.keyframes = {{0, 5, 0, 0, {{0, {Item::I(0)}}}}, {5, 5, 0, 0, {{0, {Item::I(1)}}}}};
  record->tracks = {frames};
  record->messages = {{3, 0, 0, 0, {DataFileSeq_MessageChannel(0, {"hit"})}}};
  DataFileSpriteDesc d;
  d.name = "spr_anim";
  d.layoutVersion = 2;
  d.entries = {0, 1};
  d.sequenceRecord = record;
  CDataFileWriter w;
  DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, std::vector<DataFileTexturePageEntryDesc>(2));
  DataFileWrite_SPRT(w, {d}, pages);
  DataFileImage image = w.Finish();
  Sprite_Init();
  GameData_SetWalkImage(image.Data(), image.Size());
  // The chunk's size is the 32-bit value just before its data, hence the read at minus 4. The
  // loader also gets the start of the whole image besides the chunk.
  const uint32_t at = image.ChunkData("SPRT");
  ASSERT_TRUE(Sprite_Load(image.Data() + at, image.GetU32(at - 4), image.Data()));

  CSequence* s = Play(1, 60.0f, 30.0f);  // 0.5 a step, the sprite's own pace
  CSequenceBaseTrack* graphic = NewTrack(SEQ_TRACK_GRAPHIC);
  OpenHashMap* map = IntMap_New(1);
  auto* key = new CGraphicTrackKey();
  key->channel = 0;
  key->spriteIndex = 0;
  IntHashMap_Insert(map, 0, key);
  graphic->GetKeyframeStore()->AddKeyframe(0.0f, 20.0f, false, false, map);
  s->AddTrack(graphic);
  StartAt(2.0f);
  // The four steps evaluate 2.5, 3, 3.5 and 4. Frame 3 is landed on exactly and then left, so a
  // range check that counted both ends would queue the message twice.
  for (int i = 0; i < 4; ++i) Step();  // 2.0 to 4.0
  EXPECT_EQ(instance_->activeTracks->typeWords01[0], 0) << "the node shows sprite 0";
  ASSERT_EQ(SpriteMessageQueue.count, 1) << "frame 3 passed once";
  static std::vector<std::string> delivered;
  delivered.clear();
  // The async hooks are global, so they are put back right after the dispatch, before the
  // expectation is checked.
  const AsyncHooks saved = Async_Hooks;
  Async_Hooks.dispatchEvent = [](int32_t number) { delivered.push_back(std::to_string(number)); };
  Sprite_DispatchBroadcastMessages();
  Async_Hooks = saved;
  EXPECT_EQ(delivered, (std::vector<std::string>{"76"}));
  Sprite_FreeAll();
  // The image is a local of this test, so the global pointer to it must be cleared before it goes
  // out of scope.
  GameData_SetWalkImage(nullptr, 0);
}

}  // namespace

}  // namespace sequence_track_kinds_test
