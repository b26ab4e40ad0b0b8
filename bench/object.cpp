// Cost of dispatch's hot paths: the event lookup on an object's map, a Step
// pass over 10^4 instances of 100 objects (one hash probe and one handler
// call per instance), and a frame that creates and destroys 10^4 instances
// (room storage, object lists, PreCreate and Create, Destroy and CleanUp,
// removal of the marked instances), and `with` over one object's instances
// and over all of them.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// BM_FindEvent 5.0 ns; BM_StepPass 333 us per 10^4 instances (33 ns each);
// BM_CreateDestroyFrame 2.2 ms per 10^4 instances (220 ns each).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/With.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

namespace {

constexpr int32_t kObjects = 100;
int64_t g_calls = 0;

void CountingHandler(CInstance*, CInstance*) { ++g_calls; }

// A room that appends to its active list and frees marked instances.
struct BenchRoom {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
  int32_t nextId = 100000;
  int32_t width = 640, height = 480, persistent = 0;

  void Add(CInstance* i) {
    i->m_roomNext = nullptr;
    if (tail)
      tail->m_roomNext = i;
    else
      head = i;
    tail = i;
    ++count;
  }
  void RemoveMarked() {
    CInstance** link = &head;
    tail = nullptr;
    while (*link) {
      CInstance* i = *link;
      if (i->m_instanceFlags & INSTANCE_DESTROYED) {
        *link = i->m_roomNext;
        --count;
        delete i;
      } else {
        tail = i;
        link = &i->m_roomNext;
      }
    }
    Instance_DestroyedCount = 0;
  }
} g_room;

struct World {
  CompiledFunctionEntry handler{};
  std::vector<CCode*> codes;

  World() {
    Object_Register();
    GC_SetTorture(false);
    handler.name = "qxl_Object_bench_Step_0";
    handler.event = &CountingHandler;
    Object_InitTable();
    for (int32_t i = 0; i < kObjects; ++i) {
      auto* o = new CObjectType(i);
      for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE}) {
        o->m_events.Insert(Event_Key(type, 0), Owned(o, new CEvent(Code(), i)));
      }
      o->m_events.Insert(Event_Key(EVENT_STEP, 0), Owned(o, new CEvent(Code(), i)));
      for (int32_t alarm = 0; alarm < 4; ++alarm)
        o->m_events.Insert(Event_Key(EVENT_ALARM, alarm), Owned(o, new CEvent(Code(), i)));
      Object_Insert(o);
    }
    Object_SetCounts(kObjects, kObjects - 1);
    Object_LinkParents();
    ObjectLists_Build();

    RoomHooks h{};
    h.current = [](RoomFields* out) {
      out->width = &g_room.width;
      out->height = &g_room.height;
      out->persistent = &g_room.persistent;
      out->firstInstance = g_room.head;
      out->instanceCount = g_room.count;
      return true;
    };
    h.createInstance = [](int32_t object, float x, float y, RoomLayer*, float depth) -> CInstance* {
      auto* i = new CInstance(x, y, ++g_room.nextId, object, true);
      i->m_depth = depth;
      g_room.Add(i);
      return i;
    };
    Room_Hooks = h;
  }

  static CEvent* Owned(CObjectType* o, CEvent* e) {
    o->m_ownedEvents.push_back(e);
    return e;
  }

  CCode* Code() {
    auto* code = new CCode(0, 0);
    code->m_function = &handler;
    code->m_name = handler.name;
    code->m_isScript = 0;
    codes.push_back(code);
    return code;
  }
};

World& EnsureWorld() {
  static World world;
  return world;
}

void FillRoom(int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    Instance_CreateDepth(i % kObjects, float(i % 640), float(i % 480), 0, nullptr, nullptr);
}

void EmptyRoom() {
  Instance_Destroy(nullptr, nullptr, TARGET_ALL, false, true);
  g_room.RemoveMarked();
}

void BM_FindEvent(benchmark::State& state) {
  EnsureWorld();
  int32_t k = 0;
  for (auto _ : state) {
    const CObjectType* o = Object_Get(k % kObjects);
    benchmark::DoNotOptimize(Object_FindEvent(o, EVENT_ALARM, k & 7));
    ++k;
  }
}
BENCHMARK(BM_FindEvent);

void BM_StepPass(benchmark::State& state) {
  EnsureWorld();
  FillRoom(10000);
  g_calls = 0;
  for (auto _ : state) HandleStep(0);
  state.SetItemsProcessed(state.iterations() * 10000);
  EmptyRoom();
}
BENCHMARK(BM_StepPass)->Unit(benchmark::kMicrosecond);

void BM_CreateDestroyFrame(benchmark::State& state) {
  EnsureWorld();
  for (auto _ : state) {
    FillRoom(10000);
    Instance_Destroy(nullptr, nullptr, TARGET_ALL, true, false);
    g_room.RemoveMarked();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CreateDestroyFrame)->Unit(benchmark::kMillisecond);

// state.range(0): the target, an object index or all (-3); 10^4 instances
// over 100 objects.
void BM_WithIteration(benchmark::State& state) {
  EnsureWorld();
  FillRoom(10000);
  RValue target;
  RValue_InitReal(&target, static_cast<double>(state.range(0)));
  target.flags = 0;
  int64_t visited = 0;
  for (auto _ : state) {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterationSet set{};
    if (WithIteration_Begin(&set, &self, &other, &target) > 0) {
      do {
        benchmark::DoNotOptimize(self);
        ++visited;
      } while (WithIteration_Next(&set, &self));
    }
    WithIteration_End(&set, &self, &other);
  }
  state.SetItemsProcessed(visited);
  EmptyRoom();
}
BENCHMARK(BM_WithIteration)->Arg(0)->Arg(TARGET_ALL)->Unit(benchmark::kMicrosecond);

}  // namespace
