// Cost of the layer built-ins' element lookup and of depth changes:
// 10^5 layer_sprite_x calls through the built-in table on one element (the
// room's one-entry cache hits) and on two alternating elements (every call
// goes to the element map), and Layer_UpdateInstanceDepth for 10^4
// instances that all change depth by 25 (so each moves to another dynamic
// layer) every step; and layer_depth on a layer of 10^4 instances, each
// of which goes into the depth-change queue once.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// layer_sprite_x 1.7 ms per 10^5 calls on one element, 1.9 ms alternating
// (the call itself dominates; the map lookup adds about 2 ns); depth changes
// 5.0 ms per step of 10^4 instances (0.5 us each: off one dynamic layer, onto
// another, with layers made and destroyed as they fill and empty);
// layer_depth on 10^4 instances 0.22 ms per call with the queue's per-instance
// flag, against 35 ms when each queueing searched the queue for duplicates.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/room/RoomRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

namespace {

constexpr int32_t kCalls = 100000;
constexpr int32_t kInstances = 10000;

void SpriteXCalls(benchmark::State& state, bool alternate) {
  CRoom room;
  Room_SetCurrent(&room, 0);
  RoomLayer* layer = Layer_Create(&room, 0, "bench");
  const int32_t ids[2] = {Layer_AddElement(&room, layer, LayerElement_New(ELEMENT_SPRITE), true),
                          Layer_AddElement(&room, layer, LayerElement_New(ELEMENT_SPRITE), true)};
  const int32_t function = BuiltinFunction_IndexOf("layer_sprite_x");
  RValue args[2];
  RValue_InitReal(&args[1], 0.0);
  RValue result;
  for (auto _ : state) {
    for (int32_t k = 0; k < kCalls; ++k) {
      RValue_InitRealFromInt(&args[0], ids[alternate ? (k & 1) : 0]);
      args[1].real = double(k);
      RValue_InitUndefined(&result);
      BuiltinFunction_Invoke(function, &result, nullptr, nullptr, 2, args);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  Room_SetCurrent(nullptr, -1);
  Room_ClearLayers(&room);
}

void BM_LayerSpriteXCacheHit(benchmark::State& state) { SpriteXCalls(state, false); }
BENCHMARK(BM_LayerSpriteXCacheHit)->Unit(benchmark::kMicrosecond);

void BM_LayerSpriteXAlternating(benchmark::State& state) { SpriteXCalls(state, true); }
BENCHMARK(BM_LayerSpriteXAlternating)->Unit(benchmark::kMicrosecond);

void BM_UpdateInstanceDepth(benchmark::State& state) {
  GC_SetEnabled(false);
  auto* room = new CRoom();
  Room_SetCurrent(room, 0);
  std::vector<CInstance*> made;
  made.reserve(kInstances);
  for (int32_t k = 0; k < kInstances; ++k)
    made.push_back(Room_CreateInstanceAtDepth(room, 0, 0, float((k % 64) * 100), -1));
  bool raised = false;
  for (auto _ : state) {
    raised = !raised;
    for (CInstance* i : made) {
      i->m_depth += raised ? 25.0f : -25.0f;
      Layer_UpdateInstanceDepth(room, i);
    }
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
  room->FreeActiveInstances();
  Room_SetCurrent(nullptr, -1);
  delete room;
  GC_SetEnabled(true);
}
BENCHMARK(BM_UpdateInstanceDepth)->Unit(benchmark::kMicrosecond);

// layer_depth queues every instance of the layer for a depth update; the
// queue is drained between calls as the frame loop would.
void BM_LayerDepthBuiltin(benchmark::State& state) {
  GC_SetEnabled(false);
  auto* room = new CRoom();
  Room_SetCurrent(room, 0);
  RoomLayer* layer = Layer_Create(room, 0, "crowd");
  for (int32_t k = 0; k < kInstances; ++k) Room_CreateLayerInstance(room, float(k % 100), 0, layer, -1);
  const int32_t function = BuiltinFunction_IndexOf("layer_depth");
  RValue args[2];
  RValue_InitRealFromInt(&args[0], layer->id);
  RValue result;
  bool raised = false;
  for (auto _ : state) {
    raised = !raised;
    RValue_InitRealFromInt(&args[1], raised ? 50 : 0);
    RValue_InitUndefined(&result);
    BuiltinFunction_Invoke(function, &result, nullptr, nullptr, 2, args);
    benchmark::DoNotOptimize(Instance_DepthChanged.count);
    DepthList_Clear();
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
  room->FreeActiveInstances();
  Room_SetCurrent(nullptr, -1);
  delete room;
  GC_SetEnabled(true);
}
BENCHMARK(BM_LayerDepthBuiltin)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Room_Register();
  {
    CConsoleCapture quiet;
    InitQXLFunctions();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
