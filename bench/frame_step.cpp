// Cost of one empty game step (DoAStep) over 10^4 instances of 100 objects
// that define no events: the per-instance save and animation advance (no
// sprite, so Animation End is looked up for each instance every step), the
// movement pass, every update group's walk of its empty event list, the
// list points and the draw phase's bookkeeping.
// Recorded (RelWithDebInfo, on a loaded 8-core machine): BM_EmptyStep 314 us
// per step of 10^4 instances (31 ns each).
#include <benchmark/benchmark.h>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunRegister.h"
#include "engine/script/RoomHooks.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

namespace {

constexpr int32_t kObjects = 100;
constexpr int32_t kInstances = 10000;

struct StepRoom {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
  int32_t width = 640, height = 480, persistent = 0;
} g_stepRoom;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  Run_Register();
  GC_SetTorture(false);
  GC_SetAutomatic(false);
  Object_InitTable();
  for (int32_t i = 0; i < kObjects; ++i) Object_Insert(new CObjectType(i));
  Object_SetCounts(kObjects, kObjects - 1);
  Object_LinkParents();
  ObjectLists_Build();
  RoomHooks h{};
  h.current = [](RoomFields* out) {
    out->width = &g_stepRoom.width;
    out->height = &g_stepRoom.height;
    out->persistent = &g_stepRoom.persistent;
    out->firstInstance = g_stepRoom.head;
    out->instanceCount = g_stepRoom.count;
    return true;
  };
  h.newRoom = [] { return Run_NewRoom; };
  Room_Hooks = h;
  for (int32_t i = 0; i < kInstances; ++i) {
    auto* instance = new CInstance(float(i % 640), float(i % 480), 100001 + i, i % kObjects, true);
    if (g_stepRoom.tail) {
      g_stepRoom.tail->m_roomNext = instance;
    } else {
      g_stepRoom.head = instance;
    }
    g_stepRoom.tail = instance;
    ++g_stepRoom.count;
  }
}

void BM_EmptyStep(benchmark::State& state) {
  Setup();
  for (auto _ : state) DoAStep();
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_EmptyStep)->Unit(benchmark::kMicrosecond);

}  // namespace
