// The mouse pass over 10^3 instances of one object with local mouse events
// (button, no button, pressed, enter and leave): each step tests every
// instance's shape against the mouse for each local event and for the
// enter/leave state, with the mouse moving across the instances.
// Recorded (RelWithDebInfo, loaded 8-core machine): 40 us per step (40 ns per instance).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

namespace {

constexpr int32_t kMouseInstances = 1000;
int64_t g_mouseCalls = 0;

void CountingMouseHandler(CInstance*, CInstance*) { ++g_mouseCalls; }

struct MouseWorld;
// The hook lambdas below capture nothing, so they reach the world's instances and room fields
// through this pointer.
MouseWorld* g_world = nullptr;

struct MouseWorld {
  // The code object of each event keeps this entry's address, and the room hooks hand out the
  // addresses of the three sizes below, so the world has to stay at one place for as long as the
  // hooks are used.
  CompiledFunctionEntry handler{};
  std::vector<CInstance*> instances;
  int32_t width = 1280, height = 720, persistent = 0;

  MouseWorld() {
    Object_Register();
    GC_SetTorture(false);
    handler.name = "qxl_Object_bench_Mouse_0";
    handler.event = &CountingMouseHandler;
    Object_InitTable();
    auto* o = new CObjectType(0);
    for (int32_t number : {0, 3, 4, 10, 11}) {
      auto* code = new CCode(0, 0);
      code->m_function = &handler;
      code->m_name = handler.name;
      code->m_isScript = 0;
      auto* event = new CEvent(code, 0);
      o->m_ownedEvents.push_back(event);
      o->m_events.Insert(Event_Key(6, number), event);
    }
    Object_Insert(o);
    Object_SetCounts(1, 0);
    Object_LinkParents();
    ObjectLists_Build();
    Collision_Hooks.spriteData = [](int32_t, CollisionSpriteData* out) {
      *out = CollisionSpriteData{};
      // The box ends at pixel 31 counted from 0, matching the 32 x 32 size that the sprite info
      // hook reports.
      out->kind = COLLISION_RECTANGLE;
      out->right = out->bottom = 31;
      out->frameCount = 1;
      return true;
    };
    Instance_Hooks.spriteInfo = [](int32_t, InstanceSpriteInfo* out) {
      *out = InstanceSpriteInfo{};
      out->width = out->height = 32;
      out->frameCount = 1;
      return true;
    };
    RoomHooks h{};
    h.current = [](RoomFields* out) {
      MouseWorld& w = *g_world;
      out->width = &w.width;
      out->height = &w.height;
      out->persistent = &w.persistent;
      out->firstInstance = w.instances.empty() ? nullptr : w.instances.front();
      out->instanceCount = int32_t(w.instances.size());
      return true;
    };
    h.createInstance = [](int32_t object, float x, float y, RoomLayer*, float depth) -> CInstance* {
      MouseWorld& w = *g_world;
      // The id comes from the count before the push, so ids run from 100000 to 100999 without
      // repeats.
      auto* in = new CInstance(x, y, 100000 + int32_t(w.instances.size()), object, true);
      in->m_depth = depth;
      // Link the old tail before the push; afterwards back() would be the new instance and it
      // would point at itself.
      if (!w.instances.empty()) w.instances.back()->m_roomNext = in;
      w.instances.push_back(in);
      return in;
    };
    Room_Hooks = h;
    // This must precede the loop, because creating an instance runs a hook that dereferences the
    // pointer.
    g_world = this;
    for (int32_t i = 0; i < kMouseInstances; ++i) {
      // Instances fill 40 columns and 25 rows: i = 85 gives column 5, row 2, at (160, 56). Columns
      // touch, but rows 28 apart overlap by 4 pixels, so one mouse position can hit two instances.
      // The last row ends at y = 703, leaving a strip of the room empty.
      CInstance* in = Instance_CreateDepth(0, float(i % 40) * 32, float(i / 40) * 28, 0, nullptr, nullptr);
      in->SetSpriteIndex(0);
      Compute_BoundingBox(in, false);
    }
  }
};

}  // namespace

static void BM_HandleMouse(benchmark::State& state) {
  // The framework may call this function several times while choosing an iteration count; a static
  // world is built once and the installed hooks stay valid between calls.
  static MouseWorld world;
  IO_ResetAll();
  IO_Init();
  // Each step moves x by 37, more than a sprite's width, so the mouse changes column every time.
  // Step 35 wraps to x = 1295 % 1280 = 15.
  int32_t step = 0;
  for (auto _ : state) {
    // The mouse sweeps across the grid, pressing every fourth step.
    IO_OnMouseMove((step * 37) % 1280, (step * 23) % 720);
    // The button goes down on steps 0, 4, 8 and up on the step after, leaving two steps with no
    // button change.
    if (step % 4 == 0) IO_OnMouseDown(1, 0, 0);
    if (step % 4 == 1) IO_OnMouseUp(1, 0, 0);
    IO_Update();
    HandleMouse();
    ++step;
  }
  // Items are instances, so the reported rate is per instance, not per step.
  state.SetItemsProcessed(state.iterations() * kMouseInstances);
  state.counters["handlers"] = double(g_mouseCalls) / double(state.iterations());
  IO_ResetAll();
}
BENCHMARK(BM_HandleMouse)->Unit(benchmark::kMicrosecond);
