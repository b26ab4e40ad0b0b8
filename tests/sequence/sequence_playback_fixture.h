// Playback tests build sequences by hand: tracks with keyed parameter
// sub-tracks, an instance and a layer element that plays it, a game speed
// of 60, and playback hooks that count what the update asked for. Every
// hook and the game speed are put back at the end.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequencePlayback.h"
#include "tests/sequence/sequence_fixture.h"

// What the playback hooks were asked.
struct PlaybackLog {
  int32_t firstSteps = 0;
  int32_t secondSteps = 0;
  int32_t queuedEvents = 0;
  int32_t instanceSetUps = 0;
  std::vector<ZqrObjectBase*> clearedBuses;
};

// One keyframe of a real or audio-effect track: frame, length and one value
// per channel.
struct TestKey {
  float frame;
  float length;
  std::vector<float> values;
};

class PlaybackFixture : public SequenceFixture {
 public:
  static PlaybackLog& Played() {
    static PlaybackLog log;
    return log;
  }

 protected:
  void SetUp() override {
    SequenceFixture::SetUp();
    savedPlayback_ = SequencePlayback_Hooks;
    SequencePlayback_Hooks = {};
    Played() = PlaybackLog{};
    SequencePlayback_Hooks.firstTypeStep = [](const SequenceEvalContext&, TrackEvalNode*, CSequenceBaseTrack*, bool) {
      ++Played().firstSteps;
    };
    SequencePlayback_Hooks.secondTypeStep = [](const SequenceEvalContext&, TrackEvalNode*, CSequenceBaseTrack*,
                                               const float*, bool) { ++Played().secondSteps; };
    SequencePlayback_Hooks.queueEvents = [](const SequenceEvalContext&, double) { ++Played().queuedEvents; };
    SequencePlayback_Hooks.setupInstanceStates = [](CSequenceInstance*, CSequenceBaseTrack*, int32_t) {
      ++Played().instanceSetUps;
    };
    savedFps_ = GameClock_Main()->fps.load();
    GameClock_SetFPS(GameClock_Main(), 60.0);
    element_.kind = ELEMENT_SEQUENCE;
    element_.layer = &layer_;
  }
  void TearDown() override {
    GameClock_SetFPS(GameClock_Main(), savedFps_);
    SequencePlayback_Hooks = savedPlayback_;
    SequenceFixture::TearDown();
  }

  // A sequence in the table and an instance of it on the element.
  CSequence* Play(int32_t loopmode, float length, float speed, int32_t speedType = 0) {
    CSequence* s = SequenceManager.CreateSequence();
    s->loopmode = loopmode;
    s->length = length;
    s->playbackSpeed = speed;
    s->playbackSpeedType = speedType;
    instance_ = SequenceManager.CreateInstance();
    instance_->sequence = s->index;
    element_.sequence.instance = instance_->index;
    return s;
  }
  void Step(bool drawing = false) { CSequenceManager_UpdateElement(&element_, drawing); }

  // A track of the type with its name (and parameter number).
  static CSequenceBaseTrack* NewTrack(int32_t type, const char* name = nullptr) {
    CSequenceBaseTrack* t = SequenceTrack_New(type);
    t->name = Sequence_CopyText(name);
    t->DeriveSubType();
    return t;
  }
  // A real (or audio-effect) track with constant keys under `parent`.
  static CSequenceParameterTrack* AddParameter(CSequenceBaseTrack* parent, const char* name,
                                               std::initializer_list<TestKey> keys, int32_t type = SEQ_TRACK_REAL,
                                               int32_t interpolation = 1) {
    auto* t = static_cast<CSequenceParameterTrack*>(NewTrack(type, name));
    t->interpolation = interpolation;
    for (const TestKey& k : keys) AddKey(t, k);
    if (parent) parent->AddSubTrack(t);
    return t;
  }
  static void AddKey(CSequenceParameterTrack* t, const TestKey& k) {
    OpenHashMap* map = IntMap_New(1);
    for (size_t c = 0; c < k.values.size(); ++c) {
      CTrackKeyBase* key = SequenceKey_New(t->GetKeyframeStore()->keyType);
      key->channel = static_cast<int32_t>(c);
      if (key->keyType == SEQ_KEY_REAL) static_cast<CRealTrackKey*>(key)->value = k.values[c];
      if (key->keyType == SEQ_KEY_AUDIO_EFFECT) static_cast<CAudioEffectTrackKey*>(key)->value = k.values[c];
      if (key->keyType == SEQ_KEY_COLOUR)
        static_cast<CColorTrackKey*>(key)->colour = static_cast<uint32_t>(k.values[c]);
      IntHashMap_Insert(map, key->channel, key);
    }
    t->GetKeyframeStore()->AddKeyframe(k.frame, k.length, false, false, map);
  }
  static int32_t NodeCount(TrackEvalNode* first) {
    int32_t n = 0;
    for (TrackEvalNode* node = first; node; node = node->nextNode) ++n;
    return n;
  }

  RoomLayer layer_;
  LayerElement element_;
  CSequenceInstance* instance_ = nullptr;

 private:
  SequencePlaybackHooks savedPlayback_ = {};
  double savedFps_ = 0.0;
};
