// Cost of the collision hot paths: position writes (half of them repeat the
// current value and must cost next to nothing), box computation, the
// instance-against-instance test, inserting and removing boxes in the tree,
// and the collision pass over 10^4 instances with 10% moving each step,
// against rebuilding the trees from scratch.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// BM_SetPosition 4.6 ms per 10^6 writes (4.6 ns each); BM_ComputeBoundingBox
// 17 ns unrotated, 51 ns rotated; BM_CollisionInstance 35 ns;
// BM_TreeInsertRemove 11.6 ms per 10^4 boxes, 183 ms per 10^5;
// BM_CollisionPass 2.1 ms per step of 10^4 instances; BM_RebuildTrees 11.9 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/BenchRoom.h"
#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

namespace {

int64_t g_events = 0;
// Does the least a handler can, one increment, so the time of a collision pass goes to the
// engine's own work and not to event code.
void CountingHandler(CInstance*, CInstance*) { ++g_events; }

struct World : CBenchRoom {
  // The event's code entry keeps a pointer to this member, so the world has to outlive the object
  // table's use of it; the static in Get() sees to that.
  CompiledFunctionEntry handler{};

  World() {
    Object_Register();
    GC_SetTorture(false);
    handler.name = "qxl_Object_bench_Collision_1";
    handler.event = &CountingHandler;
    Object_InitTable();
    for (int32_t i = 0; i < 2; ++i) {
      auto* o = new CObjectType(i);
      o->m_spriteIndex = 0;
      // Only object 0 gets a collision event, and its key names object 1, so the handler is bound
      // for that pairing alone.
      if (i == 0) {
        auto* code = new CCode(0, 0);
        code->m_function = &handler;
        code->m_name = handler.name;
        code->m_isScript = 0;
        auto* e = new CEvent(code, 0);
        o->m_ownedEvents.push_back(e);
        o->m_events.Insert(Event_Key(EVENT_COLLISION, 1), e);
      }
      Object_Insert(o);
    }
    Object_SetCounts(2, 1);
    Object_LinkParents();
    ObjectLists_Build();
    // The sprite index is ignored: whatever sprite is asked for, the answer is the same rectangle
    // with bounds 0 to 15.
    Collision_Hooks.spriteData = [](int32_t, CollisionSpriteData* out) {
      *out = CollisionSpriteData{COLLISION_RECTANGLE, 0, 0, 15, 15, 8, 8, 1, false, false};
      return true;
    };
    RoomHooks h{};
    // Captures nothing and reaches the world through Get() when called. It must not run before
    // this constructor has returned, as Get() would then re-enter the initialization of its own
    // static.
    h.current = [](RoomFields* out) { return Get().Fields(out); };
    Room_Hooks = h;
  }

  static World& Get();

  // The fixed seed gives the same layout for the same n on every run. Object indices alternate
  // with i & 1, so 10000 instances are 5000 of each object. The closing flush keeps the work of
  // placing them out of the caller's timed loop.
  void Fill(int32_t n) {
    Clear();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(0.0f, 4000.0f);
    for (int32_t i = 0; i < n; ++i) Append(new CInstance(pos(rng), pos(rng), 100000 + i, i & 1, true));
    Collision_FlushMoved();
  }

  void Clear() {
    DeleteInstances();
    Collision_ResetTrees();
  }
};

// Built on first use and shared by the benchmarks here, so the object table is set up once and
// each benchmark has to leave the room cleared for the next.
World& World::Get() {
  static World world;
  return world;
}

void BM_SetPosition(benchmark::State& state) {
  World& w = World::Get();
  w.Fill(1);
  CInstance* in = w.instances[0];
  for (auto _ : state) {
    // x runs 0, 0, 1, 1 and so on up to 1023, 1023, then starts again from 0 at i = 2048, while y
    // stays 5.
    for (int32_t i = 0; i < 1000000; ++i) {
      // Every other write repeats the current position.
      in->SetPosition(float((i >> 1) & 1023), 5.0f);
    }
    // Inside the timed loop, so the deferred work for the moved instance is counted too, once per
    // million writes.
    Collision_FlushMoved();
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
  w.Clear();
}
BENCHMARK(BM_SetPosition)->Unit(benchmark::kMillisecond);

void BM_ComputeBoundingBox(benchmark::State& state) {
  World& w = World::Get();
  w.Fill(1);
  CInstance* in = w.instances[0];
  // Set before the loop, so only the box computation is timed: 0 gives the unrotated case, 30 the
  // rotated one.
  in->SetImageAngle(float(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Compute_BoundingBox(in, false));
  w.Clear();
}
BENCHMARK(BM_ComputeBoundingBox)->Arg(0)->Arg(30);

void BM_CollisionInstance(benchmark::State& state) {
  World& w = World::Get();
  w.Fill(2);
  CInstance* a = w.instances[0];
  CInstance* b = w.instances[1];
  // Replaces the random positions: offsets of 8 and 4 are below the box size of 16, so the two
  // boxes overlap and the test can't end early on boxes that lie apart.
  a->SetPosition(100, 100);
  b->SetPosition(108, 104);
  Collision_FlushMoved();
  for (auto _ : state) benchmark::DoNotOptimize(Collision_Instance(a, b, false));
  w.Clear();
}
BENCHMARK(BM_CollisionInstance);

void BM_TreeInsertRemove(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> pos(0.0f, 4000.0f);
  std::vector<RTreeRect> rects(static_cast<size_t>(n));
  for (RTreeRect& r : rects) {
    const float x = pos(rng), y = pos(rng);
    r = RTreeRect{{x, y}, {x + 16, y + 16}};
  }
  for (auto _ : state) {
    RTree tree(1024);
    for (int32_t i = 0; i < n; ++i) {
      // The pointers are only distinct, non-null tags (16, 32, 48 and so on) with no instance
      // behind them; tree code that read through one would crash.
      tree.InsertData(rects[size_t(i)].min, rects[size_t(i)].max, reinterpret_cast<CInstance*>(uintptr_t(i + 1) * 16));
    }
    for (int32_t i = 0; i < n; ++i) {
      // Needs the same rectangle and the same tag as the insertion, since together they identify
      // the entry.
      tree.RemoveRect(rects[size_t(i)], reinterpret_cast<CInstance*>(uintptr_t(i + 1) * 16), &tree.m_root);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TreeInsertRemove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CollisionPass(benchmark::State& state) {
  World& w = World::Get();
  w.Fill(10000);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> step(-2.0f, 2.0f);
  for (auto _ : state) {
    // Indices 0, 10, 20 and so on are all even, so the 1000 movers are all of object 0, the one
    // with the collision event.
    for (size_t i = 0; i < w.instances.size(); i += 10) {
      CInstance* in = w.instances[i];
      // Each step is at most 2 pixels per axis and adds to the last, so instances drift slowly and
      // the crowding stays much as Fill made it.
      in->SetPosition(in->m_x + step(rng), in->m_y + step(rng));
    }
    HandleCollision();
  }
  // Counts all the instances in the room, not just the 1000 that moved.
  state.SetItemsProcessed(state.iterations() * 10000);
  w.Clear();
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMicrosecond);

void BM_RebuildTrees(benchmark::State& state) {
  World& w = World::Get();
  w.Fill(10000);
  // Nothing moves between iterations, so each one repeats the same full rebuild, comparable with a
  // step of BM_CollisionPass at the same instance count.
  for (auto _ : state) {
    Collision_RebuildTrees(false);
    Collision_FlushMoved();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  w.Clear();
}
BENCHMARK(BM_RebuildTrees)->Unit(benchmark::kMicrosecond);

}  // namespace
