// Cost of motion and planning: move_contact_solid over 100 pixels through a
// room of 10^3 solids, GetPosition on a 1,000-point path, PathStep for 10^4
// followers, and mp_grid_path on a 200 x 200 grid with 30% of the cells
// blocked.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/BenchRoom.h"
#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/MotionBuiltins.h"
#include "engine/object/MotionPlanning.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PathAsset.h"
#include "engine/script/RoomHooks.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

namespace {

// Times four motion and planning operations. The two benchmarks that need instances share one
// MotionWorld, built on the first Get, whose constructor registers two object types and installs
// the sprite and room hooks the engine calls back through. Each fills the world before its timed
// loop and calls Clear afterwards, so the next starts without its instances. The path and grid
// benchmarks use no instances and free their own paths and grids.
struct MotionWorld : CBenchRoom {
  MotionWorld() {
    Object_Register();
    GC_SetTorture(false);
    Object_InitTable();
    // Object 0 is the plain mover or follower and object 1 the solid obstacle; both use sprite 0.
    for (int32_t i = 0; i < 2; ++i) {
      auto* o = new CObjectType(i);
      o->m_spriteIndex = 0;
      if (i == 1) o->m_flags |= OBJECT_SOLID;
      Object_Insert(o);
    }
    Object_SetCounts(2, 1);
    Object_LinkParents();
    ObjectLists_Build();
    // This hook and spriteInfo below ignore the sprite index and describe the same 16 x 16
    // rectangle with its origin at 8, 8, so a change to one needs the same change in the other.
    Collision_Hooks.spriteData = [](int32_t, CollisionSpriteData* out) {
      *out = CollisionSpriteData{COLLISION_RECTANGLE, 0, 0, 15, 15, 8, 8, 1, false, false};
      return true;
    };
    Instance_Hooks.spriteInfo = [](int32_t, InstanceSpriteInfo* out) {
      *out = InstanceSpriteInfo{16, 16, 8, 8, 1, 0, COLLISION_RECTANGLE, false};
      return true;
    };
    RoomHooks h{};
    // Only stored here: calling it inside the constructor would re-enter Get while its static is
    // still being initialised.
    h.current = [](RoomFields* out) { return Get().Fields(out); };
    Room_Hooks = h;
  }

  static MotionWorld& Get() {
    static MotionWorld world;
    return world;
  }

  CInstance* Add(int32_t object, float x, float y) {
    // Ids follow the list size, starting at 100000, so they stay unique only while instances are
    // appended and never removed singly.
    return Append(new CInstance(x, y, 100000 + int32_t(instances.size()), object, true));
  }

  void Clear() {
    DeleteInstances();
    Collision_ResetTrees();
    Collision_AllObjectsTracked = false;
  }
};

// 10^3 solids scattered over the room; the mover heads right from spots
// where 100 pixels are clear, so every call takes its full 100 steps.
void BM_MoveContactSolid(benchmark::State& state) {
  MotionWorld& w = MotionWorld::Get();
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(0.0f, 4000.0f);
  for (int32_t i = 0; i < 1000; ++i) w.Add(1, pos(rng), pos(rng));
  CInstance* mover = w.Add(0, 0, 0);
  Collision_FlushMoved();
  std::vector<std::pair<float, float>> starts;
  for (int32_t i = 0; i < 64; ++i) {
    const float x = pos(rng), y = pos(rng);
    mover->SetPosition(x, y);
    Instance_MoveContact(mover, 0, 100, false);
    // Keeps a start only if the trial move ended exactly 100 pixels to the right; a mover stopped
    // early by a solid fails the test.
    if (mover->m_x == x + 100) starts.emplace_back(x, y);
  }
  size_t k = 0;
  for (auto _ : state) {
    const auto& s = starts[k++ % starts.size()];
    mover->SetPosition(s.first, s.second);
    Instance_MoveContact(mover, 0, 100, false);
  }
  w.Clear();
}
BENCHMARK(BM_MoveContactSolid)->Unit(benchmark::kMicrosecond);

void BM_PathGetPosition(benchmark::State& state) {
  const int32_t index = Path_Add();
  CPathAsset* path = Path_Get(index);
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> pos(0.0f, 1000.0f);
  for (int32_t i = 0; i < 1000; ++i) path->AddPoint(pos(rng), pos(rng), 100);
  // The generator is reseeded on each run, so both kinds are measured over the same 1,000 points.
  path->SetKind(int32_t(state.range(0)));
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  float sum = 0;
  for (auto _ : state) {
    float x, y, s;
    path->GetPosition(fraction(rng), &x, &y, &s);
    sum += x;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["computed"] = double(path->Computed().size());
  Path_FreeAll();
}
BENCHMARK(BM_PathGetPosition)->Arg(0)->Arg(1);

void BM_PathStepFollowers(benchmark::State& state) {
  MotionWorld& w = MotionWorld::Get();
  const int32_t index = Path_Add();
  CPathAsset* path = Path_Get(index);
  // Scatters points without a generator: i = 11 gives 407 % 400 = 7 and 1001 % 400 = 201.
  for (int32_t i = 0; i < 32; ++i) path->AddPoint(float(i * 37 % 400), float(i * 91 % 400), 100);
  path->SetKind(1);
  for (int32_t i = 0; i < 10000; ++i) {
    // Lays followers out 100 to a row, 40 pixels apart: i = 257 lands at 2280, 80.
    CInstance* in = w.Add(0, float(i % 100) * 40, float(i / 100) * 40);
    // Restarting at the path's end keeps followers moving however many iterations run.
    in->StartPath(index, 3.0f, 1.0f, 0.0f, true, PATH_END_RESTART);
  }
  for (auto _ : state) {
    for (CInstance* in : w.instances) in->PathStep();
    Collision_FlushMoved();
  }
  // Followers go before the path they were started on is freed.
  w.Clear();
  Path_FreeAll();
}
BENCHMARK(BM_PathStepFollowers)->Unit(benchmark::kMillisecond);

void BM_GridPath(benchmark::State& state) {
  const int32_t grid = MotionGrid_Create(0, 0, 200, 200, 8, 8);
  CGrid* g = MotionGrid_Get(grid);
  const int32_t index = Path_Add();
  // The first layout (from seed 3 on) in which the corners are connected.
  for (uint32_t seed = 3;; ++seed) {
    std::mt19937 rng(seed);
    // Remainders 0, 1 and 2 of ten block a cell with -1, which gives the 30%.
    for (int32_t i = 0; i < g->m_cellCount; ++i) g->m_cells[i] = (rng() % 10) < 3 ? -1 : 0;
    // The search runs from pixel 4, 4 to 1596, 1596; with 8-pixel cells that is cell 0, 0 to 199,
    // 199, so both must be open.
    g->Cell(0, 0) = 0;
    g->Cell(199, 199) = 0;
    // Tested without diagonals, the stricter case, so the chosen layout is solvable for both
    // arguments.
    if (g->FindPath(Path_Get(index), 4, 4, 1596, 1596, false)) break;
  }
  int64_t found = 0;
  for (auto _ : state) found += g->FindPath(Path_Get(index), 4, 4, 1596, 1596, state.range(0) != 0) ? 1 : 0;
  // Averaged over iterations, so 1 means that every timed search found a path.
  state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
  MotionGrid_FreeAll();
  Path_FreeAll();
}
BENCHMARK(BM_GridPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
