// One frame of sequence element drawing: 100 elements, each playing a
// sequence of 5 graphic tracks moved, turned and scaled by keyed parameter
// tracks, drawn through the layer draw pass's entry (the instance made
// ready for drawing, the walk over the track tree, the world matrix per
// track). The sprite draw itself is a counting stand-in, so the figure is
// the walk's own cost. Reports microseconds and heap allocations per frame;
// a warm frame must allocate nothing (the run fails otherwise).
// Recorded (RelWithDebInfo, one core of a shared machine): 100 x 5 about 210
// us a frame (0.4 us a track); 0 allocations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "bench/RecordingDevice.h"
#include "engine/graphics/RoomRender.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceElements.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sequence/SequenceRegister.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"

namespace {
std::atomic<int64_t> g_drawHeapCalls{0};
}

// Every heap allocation of the program is counted (the C library's own
// entry points do the work).
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* malloc(size_t size) {
  g_drawHeapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  g_drawHeapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  g_drawHeapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
}

namespace {

int64_t g_spritesDrawn = 0;

void KeyedParameter(CSequenceBaseTrack* parent, const char* name, int32_t channels) {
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
}

struct DrawRoom {
  RoomLayer layer;
  std::vector<LayerElement> elements;

  DrawRoom(int32_t elementCount, int32_t trackCount) : elements(static_cast<size_t>(elementCount)) {
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    Sequence_Register();
    GameClock_SetFPS(GameClock_Main(), 60.0);
    auto* sprite = new CSprite();
    sprite->frameCount = 4;
    const int32_t spriteIndex = Sprite_Add(sprite, "spr_bench");
    CSequence* sequence = SequenceManager.CreateSequence();
    sequence->loopmode = 1;
    sequence->length = 120.0f;
    sequence->playbackSpeed = 60.0f;
    sequence->xorigin = 16.0f;
    for (int32_t t = 0; t < trackCount; ++t) {
      CSequenceBaseTrack* graphic = SequenceTrack_New(SEQ_TRACK_GRAPHIC);
      auto* key = new CGraphicTrackKey();
      key->channel = 0;
      key->spriteIndex = spriteIndex;
      OpenHashMap* map = IntMap_New(1);
      IntHashMap_Insert(map, 0, key);
      graphic->GetKeyframeStore()->AddKeyframe(0.0f, 120.0f, false, false, map);
      KeyedParameter(graphic, "position", 2);
      KeyedParameter(graphic, "rotation", 1);
      KeyedParameter(graphic, "scale", 2);
      sequence->AddTrack(graphic);
    }
    for (LayerElement& e : elements) {
      e.kind = ELEMENT_SEQUENCE;
      e.layer = &layer;
      e.sequence.x = 10.0f;
      e.sequence.angle = 30.0f;
      CSequenceInstance* instance = SequenceManager.CreateInstance();
      instance->sequence = sequence->index;
      e.sequence.instance = instance->index;
    }
  }
  ~DrawRoom() {
    SequenceSystem_Shutdown();
    Sprite_FreeAll();
  }
  // A step moves every head; the draw then walks what the step evaluated.
  void Frame() {
    for (LayerElement& e : elements) CSequenceManager_UpdateElement(&e, false);
  }
  void Draw() {
    for (LayerElement& e : elements) Layer_DrawSequence(&layer, &e);
  }
};

void BM_Seq_DrawElements(benchmark::State& state) {
  if (!Bench_StartRecordingDevice()) {
    state.SkipWithError("no recording device");
    return;
  }
  {
    DrawRoom room(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    // After the room: its start-up registers the sprite area's own entry.
    const RoomRenderHooks saved = RoomRender_Hooks;
    RoomRender_Hooks.spriteDraw = [](int32_t, float, float, float, float, float, float, uint32_t, float) {
      ++g_spritesDrawn;
    };
    for (int i = 0; i < 3; ++i) {
      room.Frame();
      room.Draw();
    }
    g_spritesDrawn = 0;
    const int64_t before = g_drawHeapCalls.load();
    int64_t frames = 0;
    for (auto _ : state) {
      state.PauseTiming();
      room.Frame();
      state.ResumeTiming();
      room.Draw();
      ++frames;
    }
    const int64_t calls = g_drawHeapCalls.load() - before;
    state.counters["sprites_per_frame"] = frames ? double(g_spritesDrawn) / double(frames) : 0.0;
    state.counters["allocs_per_frame"] = frames ? double(calls) / double(frames) : 0.0;
    if (g_spritesDrawn != frames * state.range(0) * state.range(1)) state.SkipWithError("a track was not drawn");
    if (calls != 0) state.SkipWithError("a warm frame allocated");
    RoomRender_Hooks = saved;
  }
  Bench_StopRecordingDevice();
}
BENCHMARK(BM_Seq_DrawElements)->Args({100, 5})->Unit(benchmark::kMicrosecond);

}  // namespace
