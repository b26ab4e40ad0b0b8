// Cost of the room's hot paths: element lookup by id (the one-entry cache
// missed on purpose, and an unknown id), inserting and removing a sprite
// element on a layer of 10^4 elements, the end-of-step removal of 10^2, 250,
// 251 and 10^4 destroyed instances out of 10^4, and one layer animation step
// over 10^4 elements.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// lookup hit 24 ns, miss 8 ns; insert + remove 205 ns; removal of 100, 250,
// 251 and 10^4 of 10^4: 0.33, 0.41, 0.42 and 6.9 ms (the walk of the active
// list dominates small removals, freeing the instances large ones);
// AnimateLayers 59 us per 10^4 elements.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/object/InstanceLifecycle.h"
#include "engine/room/Room.h"
#include "engine/room/RoomRegister.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

namespace {

constexpr int32_t kElements = 10000;

// A room with one layer of kElements sprite elements; returns their ids.
std::vector<int32_t> FillSprites(CRoom* room, RoomLayer** layerOut) {
  RoomLayer* layer = Layer_Create(room, 0, "bench");
  std::vector<int32_t> ids;
  ids.reserve(kElements);
  for (int32_t k = 0; k < kElements; ++k)
    ids.push_back(Layer_AddElement(room, layer, LayerElement_New(ELEMENT_SPRITE), false));
  if (layerOut) *layerOut = layer;
  return ids;
}

void BM_FindElementHit(benchmark::State& state) {
  CRoom room;
  const std::vector<int32_t> ids = FillSprites(&room, nullptr);
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Room_FindElement(&room, ids[k], nullptr));
    k = (k + 7919) % ids.size();
  }
}
BENCHMARK(BM_FindElementHit);

void BM_FindElementMiss(benchmark::State& state) {
  CRoom room;
  FillSprites(&room, nullptr);
  int32_t id = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Room_FindElement(&room, id, nullptr));
    id = id == -1 ? -2 : -1;
  }
}
BENCHMARK(BM_FindElementMiss);

void BM_InsertRemoveOnLargeLayer(benchmark::State& state) {
  CRoom room;
  RoomLayer* layer = nullptr;
  FillSprites(&room, &layer);
  for (auto _ : state) {
    const int32_t id = Layer_AddElement(&room, layer, LayerElement_New(ELEMENT_SPRITE), false);
    Room_RemoveElement(&room, id, false, false);
  }
}
BENCHMARK(BM_InsertRemoveOnLargeLayer);

void BM_RemoveMarked(benchmark::State& state) {
  const int32_t destroyed = int32_t(state.range(0));
  GC_SetEnabled(false);
  std::vector<CInstance*> made;
  made.reserve(kElements);
  for (auto _ : state) {
    state.PauseTiming();
    auto* room = new CRoom();
    Room_SetCurrent(room, 0);
    made.clear();
    for (int32_t k = 0; k < kElements; ++k) made.push_back(Room_CreateInstanceAtDepth(room, 0, 0, float(k % 16), -1));
    for (int32_t k = 0; k < destroyed; ++k)
      made[size_t(k) * size_t(kElements / destroyed)]->m_instanceFlags |= INSTANCE_DESTROYED;
    Instance_DestroyedCount = destroyed;
    UpdateActiveLists();  // the frame drains its pending lists before the removal
    state.ResumeTiming();
    room->RemoveMarkedInstances(false);
    state.PauseTiming();
    room->FreeActiveInstances();
    Room_SetCurrent(nullptr, -1);
    delete room;  // freeing the maps' storage is not part of the removal
    state.ResumeTiming();
  }
  GC_SetEnabled(true);
}
BENCHMARK(BM_RemoveMarked)->Arg(100)->Arg(250)->Arg(251)->Arg(kElements)->Unit(benchmark::kMicrosecond);

void BM_AnimateLayers(benchmark::State& state) {
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 0, "bench");
  for (int32_t k = 0; k < kElements; ++k) {
    LayerElement* e = LayerElement_New(k % 2 ? ELEMENT_BACKGROUND : ELEMENT_TILEMAP);
    if (e->kind == ELEMENT_BACKGROUND) {
      e->background = new BackgroundData();
      e->background->imageSpeed = 1.0f;
      e->background->speedType = 1;
    }
    Layer_AddElement(&room, layer, e, false);
  }
  for (auto _ : state) room.AnimateLayers();
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_AnimateLayers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Room_Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
