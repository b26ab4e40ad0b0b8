// One frame of sequence playback: every element of a room updated, each
// playing a sequence of graphic tracks whose position, rotation and scale
// come from keyed parameter sub-tracks, the head moving every frame; the
// queueing of passed messages and moments per element step; the audio step
// of ten playing keys. Reports microseconds and heap allocations per frame;
// once nodes, sample rows and queues exist a frame must allocate nothing
// (the run fails otherwise).
// Recorded (RelWithDebInfo, a shared machine): playback 10 x 20 about 80-120
// us and 100 x 20 about 0.85-1.1 ms a frame; queueing 4 us for 10 elements;
// the audio step of ten playing keys 3.5 us; 0 allocations in each.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceEvents.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sequence/SequenceRegister.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"

namespace {
std::atomic<int64_t> g_heapCalls{0};
}

// Every heap allocation of the program is counted (the C library's own
// entry points do the work).
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* malloc(size_t size) {
  g_heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  g_heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  g_heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
}

namespace {

CSequenceParameterTrack* KeyedTrack(CSequenceBaseTrack* parent, const char* name, int32_t channels) {
  auto* t = static_cast<CSequenceParameterTrack*>(SequenceTrack_New(SEQ_TRACK_REAL));
  t->name = Sequence_CopyText(name);
  t->DeriveSubType();
  t->interpolation = 1;
  for (int32_t k = 0; k < 3; ++k) {
    OpenHashMap* map = IntMap_New(1);
    for (int32_t c = 0; c < channels; ++c) {
      auto* key = new CRealTrackKey();
      key->channel = c;
      key->value = static_cast<float>(10 * k + c);
      IntHashMap_Insert(map, c, key);
    }
    t->keyframes->AddKeyframe(static_cast<float>(40 * k), 30.0f, false, false, map);
  }
  parent->AddSubTrack(t);
  return t;
}

struct PlaybackRoom {
  RoomLayer layer;
  std::vector<LayerElement> elements;

  PlaybackRoom(int32_t elementCount, int32_t trackCount) : elements(static_cast<size_t>(elementCount)) {
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    Sequence_Register();
    GameClock_SetFPS(GameClock_Main(), 60.0);
    CSequence* sequence = SequenceManager.CreateSequence();
    sequence->loopmode = 1;
    sequence->length = 120.0f;
    sequence->playbackSpeed = 60.0f;
    for (int32_t t = 0; t < trackCount; ++t) {
      CSequenceBaseTrack* graphic = SequenceTrack_New(SEQ_TRACK_GRAPHIC);
      KeyedTrack(graphic, "position", 2);
      KeyedTrack(graphic, "rotation", 1);
      KeyedTrack(graphic, "scale", 2);
      sequence->AddTrack(graphic);
    }
    for (LayerElement& e : elements) {
      e.kind = ELEMENT_SEQUENCE;
      e.layer = &layer;
      e.sequence.x = 10.0f;
      CSequenceInstance* instance = SequenceManager.CreateInstance();
      instance->sequence = sequence->index;
      e.sequence.instance = instance->index;
    }
  }
  ~PlaybackRoom() { SequenceSystem_Shutdown(); }
  void Frame() {
    for (LayerElement& e : elements) CSequenceManager_UpdateElement(&e, false);
  }
};

// Runs `frame` after a warm-up and reports heap calls per frame; a steady
// frame that allocates fails the run.
template <class Frame>
void MeasureSteadyFrames(benchmark::State& state, Frame frame) {
  for (int i = 0; i < 3; ++i) frame();
  const int64_t before = g_heapCalls.load();
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  const int64_t calls = g_heapCalls.load() - before;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(calls) / static_cast<double>(frames) : 0.0;
  if (calls != 0) state.SkipWithError("a steady frame allocated");
}

void BM_Seq_PlaybackFrame(benchmark::State& state) {
  PlaybackRoom room(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  MeasureSteadyFrames(state, [&] { room.Frame(); });  // nodes and sample rows are made in the warm-up
}
BENCHMARK(BM_Seq_PlaybackFrame)->Args({10, 20})->Args({100, 20})->Unit(benchmark::kMicrosecond);

OpenHashMap* OneKey(CTrackKeyBase* key) {
  OpenHashMap* map = IntMap_New(1);
  key->channel = 0;
  IntHashMap_Insert(map, 0, key);
  return map;
}

// Each element step queues the message and moment keyframes its head
// passed: a key every frame of a looping sequence, queued, not delivered.
void BM_Seq_EventQueueing(benchmark::State& state) {
  PlaybackRoom room(static_cast<int32_t>(state.range(0)), 0);
  CSequence* sequence = SequenceManager.GetSequence(0);
  sequence->playbackSpeed = 1.0f;
  sequence->playbackSpeedType = 1;
  for (int32_t f = 0; f < 120; ++f) {
    sequence->messageEventKeyframes->AddKeyframe(static_cast<float>(f) + 0.5f, 0.0f, false, false,
                                                 OneKey(new CMessageEventKey()));
    sequence->momentKeyframes->AddKeyframe(static_cast<float>(f) + 0.25f, 0.0f, false, false,
                                           OneKey(new CMomentEventKey()));
  }
  MeasureSteadyFrames(state, [&] {
    MessageEventQueue.count = 0;
    MomentQueue.count = 0;
    room.Frame();
  });
  MessageEventQueue.count = 0;
  MomentQueue.count = 0;
}
BENCHMARK(BM_Seq_EventQueueing)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

int32_t g_nextSound = 0;

// One element whose sequence has ten audio tracks, every key playing: the
// audio step finds each key's state and drives its emitter every frame.
void BM_Seq_AudioStep(benchmark::State& state) {
  const SequencePlaybackHooks savedPlayback = SequencePlayback_Hooks;
  const SequenceHooks savedHooks = Sequence_Hooks;
  // Only the audio calls this step makes, answered at once: the audio library
  // itself is not started here.
  SequencePlayback_Hooks.emitterGetBus = nullptr;
  SequencePlayback_Hooks.emitterSetBus = nullptr;
  SequencePlayback_Hooks.emitterSetPitch = nullptr;
  SequencePlayback_Hooks.emitterSetFalloff = nullptr;
  SequencePlayback_Hooks.soundSetPosition = nullptr;
  SequencePlayback_Hooks.busGetEffect = nullptr;
  SequencePlayback_Hooks.busSetEffect = nullptr;
  SequencePlayback_Hooks.emitterCreate = []() { return 7; };
  SequencePlayback_Hooks.soundPlayOnEmitter = [](int32_t, int32_t, bool, double) { return ++g_nextSound; };
  SequencePlayback_Hooks.emitterSetGain = [](int32_t, double) {};
  SequencePlayback_Hooks.emitterSetPosition = [](int32_t, double, double, double) {};
  Sequence_Hooks.emitterExists = [](int32_t) { return true; };
  Sequence_Hooks.soundStop = nullptr;
  Sequence_Hooks.emitterFree = nullptr;
  {
    PlaybackRoom room(1, 0);
    CSequence* sequence = SequenceManager.GetSequence(0);
    for (int32_t t = 0; t < 10; ++t) {
      CSequenceBaseTrack* audio = SequenceTrack_New(SEQ_TRACK_AUDIO);
      auto* key = new CAudioTrackKey();
      key->soundIndex = t;
      audio->GetKeyframeStore()->AddKeyframe(0.0f, 120.0f, false, false, OneKey(key));
      sequence->AddTrack(audio);
    }
    MeasureSteadyFrames(state, [&] { room.Frame(); });
  }
  SequencePlayback_Hooks = savedPlayback;
  Sequence_Hooks = savedHooks;
}
BENCHMARK(BM_Seq_AudioStep)->Unit(benchmark::kMicrosecond);

}  // namespace
