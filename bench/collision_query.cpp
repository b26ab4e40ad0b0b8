// Cost of the collision queries: place_meeting against 10^3 and 10^4
// instances by a tree search and by a linear scan, collision_line across a
// crowded room collecting every hit, and place_meeting against a 256 x 256
// tilemap, precise and not.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// BM_PlaceMeeting 199 ns tree / 16 us linear at 10^3, 457 ns tree / 157 us
// linear at 10^4; BM_CollisionLineCrowded 16 us for about 54 hits among 10^4;
// BM_PlaceMeetingTilemap 172 ns plain, 163 ns precise.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/BenchRoom.h"
#include "engine/object/Collision.h"
#include "engine/object/CollisionQuery.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/object/TilemapCollision.h"
#include "engine/script/RoomHooks.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

namespace {

constexpr int32_t kMapSize = 256;
constexpr int32_t kTile = 16;

struct QueryWorld : CBenchRoom {
  CInstance* caller = nullptr;
  std::vector<uint32_t> cells;
  std::vector<int32_t> animation{0, 1};

  QueryWorld() {
    Object_Register();
    GC_SetTorture(false);
    Object_InitTable();
    for (int32_t i = 0; i < 2; ++i) {
      auto* o = new CObjectType(i);
      o->m_spriteIndex = 0;
      Object_Insert(o);
    }
    Object_SetCounts(2, 1);
    Object_LinkParents();
    ObjectLists_Build();
    Collision_Hooks.spriteData = [](int32_t, CollisionSpriteData* out) {
      *out = CollisionSpriteData{COLLISION_RECTANGLE, 0, 0, 15, 15, 8, 8, 1, false, false};
      return true;
    };
    Instance_Hooks.spriteInfo = [](int32_t, InstanceSpriteInfo* out) {
      *out =
          InstanceSpriteInfo{32, 16, 0, 0, 1, 0, Get().preciseImage ? COLLISION_PRECISE : COLLISION_RECTANGLE, false};
      return true;
    };
    // A quarter of the tile's pixels are set.
    Collision_Hooks.tileMaskInstance = [](CInstance* in, int32_t, int32_t, const float placed[4], const OrientedBox&) {
      return int32_t(in->m_bbox[0] - placed[0]) % 4 == 0;
    };
    RoomHooks h{};
    h.current = [](RoomFields* out) { return Get().Fields(out); };
    Room_Hooks = h;
    // A 256 x 256 map with every seventh cell holding a tile.
    cells.assign(size_t(kMapSize) * kMapSize, 0);
    for (size_t i = 0; i < cells.size(); i += 7) cells[i] = 1;
    Tilemap_Hooks.find = [](int32_t, TilemapView* out) {
      QueryWorld& w = Get();
      *out = TilemapView{0, 0, 0, kMapSize, kMapSize, 0, w.cells.data(), int64_t(w.cells.size()), 0xFFFFFFFF};
      return true;
    };
    Tilemap_Hooks.tileset = [](int32_t, TilesetView* out) {
      QueryWorld& w = Get();
      *out = TilesetView{kTile, kTile, 1, w.animation.data(), int64_t(w.animation.size()), 0};
      return true;
    };
  }

  static QueryWorld& Get();
  bool preciseImage = false;

  void Fill(int32_t n) {
    Clear();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(0.0f, 4000.0f);
    caller = Append(new CInstance(2000, 2000, 99999 + 1, 0, true));
    for (int32_t i = 0; i < n; ++i) Append(new CInstance(pos(rng), pos(rng), 100001 + i, 1, true));
    Collision_FlushMoved();
  }

  void Clear() {
    DeleteInstances();
    caller = nullptr;
    Collision_ResetTrees();
    Collision_AllObjectsTracked = false;
    Object_Get(1)->m_flags &= ~(OBJECT_QUERIED | OBJECT_MANAGED);
  }
};

QueryWorld& QueryWorld::Get() {
  static QueryWorld world;
  return world;
}

// Arguments: instance count, 0 tree / 1 linear.
void BM_PlaceMeeting(benchmark::State& state) {
  QueryWorld& w = QueryWorld::Get();
  w.Fill(int32_t(state.range(0)));
  const bool linear = state.range(1) != 0;
  const auto saved = Object_Hooks.rollbackActive;
  if (linear) {
    // A managed object in a rollback game is always scanned.
    Object_Get(1)->m_flags |= OBJECT_MANAGED;
    Object_Hooks.rollbackActive = [] { return true; };
  }
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> pos(0.0f, 4000.0f);
  int64_t met = 0;
  for (auto _ : state) met += Command_PlaceMeeting(w.caller, 1, pos(rng), pos(rng)) ? 1 : 0;
  benchmark::DoNotOptimize(met);
  Object_Hooks.rollbackActive = saved;
  w.Clear();
}
BENCHMARK(BM_PlaceMeeting)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1});

void BM_CollisionLineCrowded(benchmark::State& state) {
  QueryWorld& w = QueryWorld::Get();
  w.Fill(10000);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0.0f, 4000.0f);
  CollisionResults found;
  size_t hits = 0;
  for (auto _ : state) {
    found.hits.clear();
    Command_CollisionLine(w.caller, 0, pos(rng), 4000, pos(rng), 0, TARGET_ALL, false, true, &found);
    hits += found.hits.size();
  }
  state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
  w.Clear();
}
BENCHMARK(BM_CollisionLineCrowded)->Unit(benchmark::kMicrosecond);

// Argument: 1 precise.
void BM_PlaceMeetingTilemap(benchmark::State& state) {
  QueryWorld& w = QueryWorld::Get();
  w.Fill(0);
  w.preciseImage = state.range(0) != 0;
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> pos(0.0f, float(kMapSize * kTile));
  int64_t met = 0;
  for (auto _ : state) met += Tilemap_InstancePlace(w.caller, pos(rng), pos(rng), 1, nullptr, true) ? 1 : 0;
  benchmark::DoNotOptimize(met);
  w.preciseImage = false;
  w.Clear();
}
BENCHMARK(BM_PlaceMeetingTilemap)->Arg(0)->Arg(1);

}  // namespace
