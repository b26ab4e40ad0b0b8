// Cost of the run area's per-step services: Dispatch_TimeSources over 10^3
// sources in a three-level tree, Dispatch_TimeLineMoments for 10^3
// instances running one timeline, and tag_get_asset_ids over 10^4 tagged
// assets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/run/RunRegister.h"
#include "engine/run/TagManager.h"
#include "engine/run/TimeLine.h"
#include "engine/run/TimeSource.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RoomHooks.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

namespace {

// Measures three engine services by filling the engine's own global tables, timing a single call
// per iteration and emptying the tables afterwards. The library may call a benchmark function
// several times while it settles the iteration count, so setup must work again after teardown. The
// time source callback does nothing but return its result slot, which leaves the dispatch itself
// as the cost. The timeline benchmark also swaps Room_Hooks for a hook that serves g_timelineRoom,
// and puts the old hooks back at the end.
RValue* TsBenchCallback(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// 10 sources under the game root, 10 under each, 9 under each of those:
// 10 + 100 + 900 = 1,010 sources, every one firing every few steps.
void BM_DispatchTimeSources(benchmark::State& state) {
  Run_Register();
  GC_SetTorture(false);
  RValue callback;
  callback.flags = 0;
  RValue_MakeMethod(&callback, &TsBenchCallback, nullptr);
  std::vector<uint32_t> level = {1};
  for (int32_t fan : {10, 10, 9}) {
    std::vector<uint32_t> next;
    for (uint32_t parent : level) {
      for (int32_t k = 0; k < fan; ++k) {
        // The period cycles through 1, 2, 3 and 4 with k, so siblings do not all come due on the
        // same step.
        const int64_t id = TimeSource_Create(parent, 1 + k % 4, 1, &callback, nullptr, -1, 1);
        next.push_back(uint32_t(id));
      }
    }
    // The sources just made become the parents of the next pass, which gives 10, then 100, then
    // 900.
    level = next;
  }
  TimeSource_Start(1);
  for (uint32_t id : level) TimeSource_Start(id);
  for (auto _ : state) Dispatch_TimeSources(16666);
  state.counters["sources"] = TimeSource_Count();
  TimeSource_DestroyAll();
}
BENCHMARK(BM_DispatchTimeSources)->Unit(benchmark::kMicrosecond);

// Storage behind the pointers that the room hook hands out. The hook's lambda captures nothing, so
// it reaches this through the global.
struct TimelineRoom {
  std::vector<CInstance*> instances;
  int32_t width = 1000, height = 1000, persistent = 0;
};
TimelineRoom g_timelineRoom;

void BM_DispatchTimeLineMoments(benchmark::State& state) {
  Object_Register();
  Run_Register();
  GC_SetTorture(false);
  Object_InitTable();
  Object_Insert(new CObjectType(0));
  Object_SetCounts(1, 0);
  Object_LinkParents();
  ObjectLists_Build();
  RoomHooks saved = Room_Hooks;
  RoomHooks h{};
  h.current = [](RoomFields* out) {
    out->width = &g_timelineRoom.width;
    out->height = &g_timelineRoom.height;
    out->persistent = &g_timelineRoom.persistent;
    // front() needs a non-empty list, so the hook may be called only while instances are present.
    out->firstInstance = g_timelineRoom.instances.front();
    out->instanceCount = int32_t(g_timelineRoom.instances.size());
    return true;
  };
  Room_Hooks = h;
  TimeLine_Init();
  const int32_t t = TimeLine_Add();
  // Moments every 4 steps whose actions are empty (a cleared moment), so
  // the cost is the pass and the searches.
  for (int32_t step = 0; step < 400; step += 4) TimeLine_Get(t)->AddScript(step, 0);
  for (int32_t step = 0; step < 400; step += 4) TimeLine_Get(t)->ClearMoment(step);
  for (int32_t i = 0; i < 1000; ++i) {
    auto* in = new CInstance(0, 0, 100000 + i, 0, true);
    // The link is set before push_back, while back() is still the predecessor.
    if (!g_timelineRoom.instances.empty()) g_timelineRoom.instances.back()->m_roomNext = in;
    g_timelineRoom.instances.push_back(in);
    in->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP;
    in->SetTimelineIndex(t);
    // Start positions are spread over the 400 steps, so the instances do not move in lockstep; 250
    // of the 1000 begin exactly on a moment's step.
    in->SetTimelinePosition(float(i % 400));
    in->SetTimelineSpeed(1.0f);
  }
  for (auto _ : state) Dispatch_TimeLineMoments();
  for (CInstance* in : g_timelineRoom.instances) delete in;
  // The list is global and must not keep deleted pointers, or the next run would link its first
  // instance to a dead one.
  g_timelineRoom.instances.clear();
  TimeLine_FreeAll();
  ObjectLists_Free();
  Object_FreeAll();
  Room_Hooks = saved;
}
BENCHMARK(BM_DispatchTimeLineMoments)->Unit(benchmark::kMicrosecond);

void BM_TagGetAssetIds(benchmark::State& state) {
  TagManager& m = TagManager_Get();
  m.Reset();
  std::vector<std::string> names;
  for (int32_t i = 0; i < 16; ++i) names.push_back("tag" + std::to_string(i));
  for (int32_t i = 0; i < 10000; ++i) {
    // Asset 5 gets tag5 and tag3, since 35 % 16 is 3. Where i is a multiple of 8 both names are
    // the same, so duplicates are covered too.
    const char* tags[2] = {names[size_t(i % 16)].c_str(), names[size_t((i * 7) % 16)].c_str()};
    m.AddTags(i, 1 + i % 3, tags, 2);
  }
  // These two tags sit on the assets whose i % 16 is 3, 5, 11 or 13, which is 2,500 of the 10,000.
  const char* wanted[2] = {"tag3", "tag11"};
  size_t found = 0;
  for (auto _ : state) {
    // Built afresh so that every iteration asks the same question, whatever the call does to the
    // array.
    const char* ask[2] = {wanted[0], wanted[1]};
    found += m.GetAssetIdsForTags(ask, 2, int32_t(state.range(0))).size();
  }
  state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
  m.Reset();
}
BENCHMARK(BM_TagGetAssetIds)->Arg(-1)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
