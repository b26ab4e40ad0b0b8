// Cost of the physics layer: one frame of a world of 500 dynamic boxes
// piled in contact (held against stepping the same pile in the library
// directly, so the ratio is our layer's overhead: contact records, write-back
// and Collision events), binding 10^3 bodies, 10^4 ray casts, and one step
// and one drawing of 10^4 particles.
// Recorded (RelWithDebInfo, loaded 8-core machine): BM_PhysicsWorldUpdate
// 0.31 ms a frame against 0.28 ms for the library alone (ratio 1.11);
// BM_PhysicsBind 4.6 ms per 10^3 bodies (each new body re-checks the filters
// of the bodies before it); BM_PhysicsRayCast 1.0 ms per 10^4 rays;
// BM_PhysicsParticleStep 0.18 ms per frame of 10^4 particles;
// BM_PhysicsParticleDraw 0.13 ms per 10^4 particles.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRoom.h"
#include "bench/RatioTimer.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/object/physics/PhysicsWorld.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/GC.h"

namespace {

int64_t g_physicsEvents = 0;
void CountingCollision(CInstance*, CInstance*) { ++g_physicsEvents; }

// Object 0 collides with itself, so its bodies all get one category.
struct PhysicsBenchWorld : CBenchRoom {
  CompiledFunctionEntry handler{};

  PhysicsBenchWorld() {
    Object_Register();
    GC_SetTorture(false);
    handler.name = "qxl_Object_bench_Collision_0";
    handler.event = &CountingCollision;
    Object_InitTable();
    auto* o = new CObjectType(0);
    o->m_physics.usesPhysics = true;
    auto* code = new CCode(0, 0);
    code->m_function = &handler;
    code->m_name = handler.name;
    code->m_isScript = 0;
    auto* e = new CEvent(code, 0);
    o->m_ownedEvents.push_back(e);
    o->m_events.Insert(Event_Key(EVENT_COLLISION, 0), e);
    Object_Insert(o);
    Object_SetCounts(1, 0);
    Object_LinkParents();
    ObjectLists_Build();
    RoomHooks h{};
    h.current = [](RoomFields* out) { return Get().Fields(out); };
    Room_Hooks = h;
  }

  static PhysicsBenchWorld& Get() {
    static PhysicsBenchWorld world;
    return world;
  }

  CInstance* Add(float x, float y) { return Append(new CInstance(x, y, 100000 + int32_t(instances.size()), 0, true)); }
};

CFixtureTemplate* BoxTemplate(float density) {
  CFixtureTemplate* t = FixtureTemplate_Create();
  t->SetBoxShape(0.5f, 0.5f);
  t->m_density = density;
  return t;
}

// A ground and a pile of 500 boxes, settled for a second.
CRoomPhysicsWorld* MakePile(PhysicsBenchWorld& w, CFixtureTemplate* ground, CFixtureTemplate* box) {
  auto* world = new CRoomPhysicsWorld(0.1f, 60);
  for (int32_t k = 0; k < 60; ++k) world->BindFixture(ground, w.Add(float(k * 10), 500), 0, 0, false);
  for (int32_t k = 0; k < 500; ++k)
    world->BindFixture(box, w.Add(float(50 + (k % 25) * 11), float(k / 25 * 11)), 0, 0, false);
  for (int32_t frame = 0; frame < 60; ++frame) world->Update(60, false);
  return world;
}

void BM_PhysicsWorldUpdate(benchmark::State& state) {
  PhysicsBenchWorld& w = PhysicsBenchWorld::Get();
  CFixtureTemplate* ground = BoxTemplate(0.0f);
  CFixtureTemplate* box = BoxTemplate(1.0f);
  CRoomPhysicsWorld* engine = MakePile(w, ground, box);
  CRoomPhysicsWorld* baseline = MakePile(w, ground, box);
  CRatioTimer timer(1);
  for (auto _ : state) {
    timer.Engine([&] { engine->Update(60, false); });
    timer.Baseline(state, [&] {
      baseline->m_world->Step(1.0f / 60.0f, 10, 10);
      baseline->m_world->ClearForces();
      baseline->m_contacts.count = 0;
    });
  }
  timer.Report(state);
  state.counters["events"] = double(g_physicsEvents);
  delete engine;
  delete baseline;
  w.DeleteInstances();
  FixtureTemplate_DeleteAll();
}
BENCHMARK(BM_PhysicsWorldUpdate)->Unit(benchmark::kMillisecond);

void BM_PhysicsBind(benchmark::State& state) {
  PhysicsBenchWorld& w = PhysicsBenchWorld::Get();
  CFixtureTemplate* box = BoxTemplate(1.0f);
  for (int32_t k = 0; k < 1000; ++k) w.Add(float(k % 40) * 20.0f, float(k / 40) * 20.0f);
  for (auto _ : state) {
    auto* world = new CRoomPhysicsWorld(0.1f, 60);
    for (CInstance* in : w.instances) world->BindFixture(box, in, 0, 0, false);
    state.PauseTiming();
    delete world;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  w.DeleteInstances();
  FixtureTemplate_DeleteAll();
}
BENCHMARK(BM_PhysicsBind)->Unit(benchmark::kMillisecond);

void BM_PhysicsRayCast(benchmark::State& state) {
  PhysicsBenchWorld& w = PhysicsBenchWorld::Get();
  auto* world = new CRoomPhysicsWorld(0.1f, 60);
  CInstance* in = w.Add(0, 0);
  for (int32_t k = 0; k < 4; ++k) world->BindFixture(BoxTemplate(1.0f), in, float(k * 30), 0, false);
  InstancePhysicsBody* body = Physics_BodyOf(in);
  for (auto _ : state) {
    float nx = 0, ny = 0, fraction = 0;
    int32_t hits = 0;
    for (int32_t i = 0; i < 10000; ++i) {
      const float y = float(i % 200) * 0.1f - 10.0f;
      hits += body->RayCast(-100.0f, y, 200.0f, -y, 1.0f, &nx, &ny, &fraction);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  delete world;
  w.DeleteInstances();
  FixtureTemplate_DeleteAll();
}
BENCHMARK(BM_PhysicsRayCast)->Unit(benchmark::kMillisecond);

// One world step with 10^4 particles falling onto a ground box.
void BM_PhysicsParticleStep(benchmark::State& state) {
  PhysicsBenchWorld& w = PhysicsBenchWorld::Get();
  auto* world = new CRoomPhysicsWorld(0.1f, 60);
  world->BindFixture(BoxTemplate(0.0f), w.Add(500, 1000), 0, 0, false);
  world->m_particles.m_radius = 0.05f;
  for (int32_t k = 0; k < 10000; ++k) world->CreateParticle(0, float(k % 100), float(k / 100), 0, 0, 0xFFFFFF, 1, 0);
  for (auto _ : state) world->Update(60, false);
  state.SetItemsProcessed(state.iterations() * 10000);
  delete world;
  w.DeleteInstances();
  FixtureTemplate_DeleteAll();
}
BENCHMARK(BM_PhysicsParticleStep)->Unit(benchmark::kMillisecond);

// Drawing 10^4 particles into a vertex sink the size of the batcher's chunks.
std::vector<PhysicsVertex> g_benchVertices(PHYSICS_DRAW_CHUNK);

void BM_PhysicsParticleDraw(benchmark::State& state) {
  auto* world = new CRoomPhysicsWorld(0.1f, 60);
  for (int32_t k = 0; k < 10000; ++k) world->CreateParticle(0, float(k % 100), float(k / 100), 0, 0, 0xFFFFFF, 1, 0);
  const PhysicsServiceHooks saved = PhysicsService_Hooks;
  PhysicsService_Hooks.spriteFrame = [](int32_t, int32_t, PhysicsSpriteFrame* out) {
    *out = PhysicsSpriteFrame{nullptr, 0, 0, 1, 1, 0, 0, 4, 4, 2, 2, 1};
    return true;
  };
  PhysicsService_Hooks.reserveTriangles = [](void*, int32_t) { return g_benchVertices.data(); };
  for (auto _ : state) {
    world->DrawParticleSprites(0, 0, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  PhysicsService_Hooks = saved;
  delete world;
}
BENCHMARK(BM_PhysicsParticleDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
