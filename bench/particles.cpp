// A particle system of about 10,000 particles in a steady state (a stream of
// 100 a step, lives of 50 to 150 steps, so some die and are compacted away
// every step): one step, one draw on the recording device, and both as a
// frame; and a large legacy explosion made, stepped and drawn.
// Recorded (RelWithDebInfo, shared 8-core machine under load): step 1.7 ms,
// draw 1.4 ms, frame 3.8 ms for 10,000 particles; a large explosion 9 us.
#include <benchmark/benchmark.h>

#include "bench/RecordingDevice.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/room/Room.h"
#include "engine/sequence/Particle.h"
#include "engine/sequence/SequenceRegister.h"
#include "engine/value/Random.h"

namespace {

struct ParticleScene {
  CRoom room;
  int32_t system = -1;

  bool Start() {
    Sequence_Register();
    if (!Bench_StartRecordingDevice()) return false;
    Particle_InitShapeTextures();
    if (!Particle_ShapeDrawable(7)) return false;
    Room_SetCurrent(&room, 0);
    Random_Seed(7);
    system = ParticleSystem_CreateOnLayer(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetShape(type, 7);
    ParticleType_SetLife(type, 50, 150);
    ParticleType_SetSpeed(type, 0.5f, 2.0f, -0.01f, 0.2f);
    ParticleType_SetDirection(type, 0, 360, 0.5f, 5);
    ParticleType_SetColour3(type, 0xFFFFFF, 0x00C0FF, 0x0000FF);
    ParticleType_SetAlpha3(type, 1, 0.8f, 0);
    ParticleType_SetGravity(type, 0.02f, 270);
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, emitter, 600, 680, 300, 380, PE_SHAPE_ELLIPSE, PE_DIST_GAUSSIAN);
    ParticleEmitter_SetStream(system, emitter, type, 100);
    for (int i = 0; i < 200; ++i) ParticleSystem_Update(system);
    return true;
  }

  void Stop() {
    Particle_Shutdown();
    Room_SetCurrent(nullptr, -1);
    Room_ClearLayers(&room);
    Particle_FreeShapeTextures();
    Bench_StopRecordingDevice();
  }
};

void BM_ParticleStep(benchmark::State& state) {
  ParticleScene scene;
  if (!scene.Start()) {
    state.SkipWithError("no device or no shape texture");
    return;
  }
  for (auto _ : state) ParticleSystem_Update(scene.system);
  state.counters["particles"] = Particles_Count(scene.system);
  scene.Stop();
}
BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMillisecond);

void BM_ParticleDraw(benchmark::State& state) {
  ParticleScene scene;
  if (!scene.Start()) {
    state.SkipWithError("no device or no shape texture");
    return;
  }
  for (auto _ : state) {
    ParticleSystem_Draw(scene.system, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  state.counters["particles"] = Particles_Count(scene.system);
  scene.Stop();
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond);

void BM_ParticleFrame(benchmark::State& state) {
  ParticleScene scene;
  if (!scene.Start()) {
    state.SkipWithError("no device or no shape texture");
    return;
  }
  for (auto _ : state) {
    ParticleSystem_UpdateAll();
    ParticleSystem_DrawIt(scene.system);
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  state.counters["particles"] = Particles_Count(scene.system);
  scene.Stop();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

// effect_create_above of a large explosion on a fresh shared system, then
// one step and one draw.
void BM_EffectLargeExplosion(benchmark::State& state) {
  ParticleScene scene;
  if (!scene.Start()) {
    state.SkipWithError("no device or no shape texture");
    return;
  }
  Effect_Prepare();
  const int32_t above = Effect_SharedSystem(true);
  for (auto _ : state) {
    Effect_Clear();
    Effect_Create(above, 0, 640, 360, 2, 0x40A0FF);
    ParticleSystem_Update(above);
    ParticleSystem_Draw(above, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  scene.Stop();
}
BENCHMARK(BM_EffectLargeExplosion)->Unit(benchmark::kMicrosecond);

}  // namespace
