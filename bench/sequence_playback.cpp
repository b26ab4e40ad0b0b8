// One frame of sequence playback: every element of a room updated, each
// playing a sequence of graphic tracks whose position, rotation and scale
// come from keyed parameter sub-tracks, the head moving every frame. Reports
// microseconds and heap allocations per frame; once the nodes and sample
// rows exist a frame must allocate nothing (the run fails otherwise).
// Recorded (RelWithDebInfo, one core): 10 x 20 about 80 us, 100 x 20 about
// 850 us a frame, 0 allocations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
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

void BM_Seq_PlaybackFrame(benchmark::State& state) {
  PlaybackRoom room(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  for (int i = 0; i < 3; ++i) room.Frame();  // nodes and sample rows are made here
  const int64_t before = g_heapCalls.load();
  int64_t frames = 0;
  for (auto _ : state) {
    room.Frame();
    ++frames;
  }
  const int64_t calls = g_heapCalls.load() - before;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(calls) / static_cast<double>(frames) : 0.0;
  if (calls != 0) state.SkipWithError("a steady playback frame allocated");
}
BENCHMARK(BM_Seq_PlaybackFrame)->Args({10, 20})->Args({100, 20})->Unit(benchmark::kMicrosecond);

}  // namespace
