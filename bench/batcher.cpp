// The vertex batcher's hot paths on the recording device with recording off
// (resources and call checks kept, nothing stored), so the numbers are the
// batcher's own: sprites a frame as reserve + six vertex writes + flush copy,
// state and texture switches, and shape vertices.
// Recorded (RelWithDebInfo, one core of an 8-core machine under load ~30):
// BM_QuadExpansion/100000 9.4 ns per sprite (reserve and six writes, no
// device); BM_SpritesPerFrame 1k 14 ns, 10k 17 ns, 100k 28 ns per sprite
// with the flush copy and the recording device's discard fill (100k: 28
// draws, 28 ring buffers = 16.5 MB, staging 524,288 bytes); BM_Switches:
// draws = switches, one blend object per blend switch, none for texture
// switches (4,096 draws a frame cost ~0.9 ms textures, ~1.9 ms blend);
// BM_Shapes: circles 460, rectangles 230, lines 160 vertices per microsecond.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/RecordingDevice.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"

namespace {

GPUTexture* Texture(int n) {
  static char storage[4];
  return reinterpret_cast<GPUTexture*>(&storage[n & 3]);
}

// A device with the batcher's hooks, started once per benchmark run.
bool StartDevice() {
  Graphics_Register();
  return Bench_StartRecordingDevice();
}

void StopDevice() { Bench_StopRecordingDevice(); }

inline void Sprite(GPUTexture* texture, float x) {
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, texture, 24, 6));
  v[0] = {0, 0, 0xFFFFFFFFu, x, 0, 0};
  v[1] = {1, 0, 0xFFFFFFFFu, x + 16, 0, 0};
  v[2] = {1, 1, 0xFFFFFFFFu, x + 16, 16, 0};
  v[3] = {1, 1, 0xFFFFFFFFu, x + 16, 16, 0};
  v[4] = {0, 1, 0xFFFFFFFFu, x, 16, 0};
  v[5] = {0, 0, 0xFFFFFFFFu, x, 0, 0};
}

void BM_SpritesPerFrame(benchmark::State& state) {
  if (!StartDevice()) {
    state.SkipWithError("no device");
    return;
  }
  const int64_t sprites = state.range(0);
  int64_t frames = 0, draws = 0;
  for (auto _ : state) {
    const int32_t before = VertexBuilder_Stats().drawCalls;
    for (int64_t i = 0; i < sprites; ++i) Sprite(Texture(0), float(i & 1023));
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
    draws += VertexBuilder_Stats().drawCalls - before;
    ++frames;
  }
  const VertexBuilderStats& stats = VertexBuilder_Stats();
  state.counters["ns_per_sprite"] =
      benchmark::Counter(double(sprites) * double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
  state.counters["draws_per_frame"] = double(draws) / double(frames);
  state.counters["ring_buffers"] = stats.ringBuffers;
  state.counters["ring_bytes"] = double(stats.ringBytes);
  state.counters["staging_bytes"] = stats.stagingBytes;
  state.SetItemsProcessed(frames * sprites);
  StopDevice();
}
BENCHMARK(BM_SpritesPerFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The CPU side alone, without a device: reserve and six vertex writes per
// sprite, the batch bookkeeping of each flush, no copy.
void BM_QuadExpansion(benchmark::State& state) {
  Graphics_Register();
  GR_Hooks.setTexture = nullptr;
  VertexBuilder_ResetForTests();
  GR_DisplayResetForTests();
  const int64_t sprites = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < sprites; ++i) Sprite(Texture(0), float(i & 1023));
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  state.counters["ns_per_sprite"] =
      benchmark::Counter(double(sprites) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.SetItemsProcessed(state.iterations() * sprites);
  VertexBuilder_ResetForTests();
}
BENCHMARK(BM_QuadExpansion)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A texture (arg 1 = 0) or blend (arg 1 = 1) switch every n sprites over
// 4,096 sprites a frame: one draw per switch, one blend object per draw that
// follows a blend change and none otherwise.
void BM_Switches(benchmark::State& state) {
  if (!StartDevice()) {
    state.SkipWithError("no device");
    return;
  }
  const int64_t every = state.range(0);
  const bool blend = state.range(1) != 0;
  constexpr int64_t kSprites = 4096;
  const int64_t switches = kSprites / every;
  RenderStateManager& rs = GR_RenderStates();
  auto frame = [&] {
    for (int64_t i = 0; i < kSprites; ++i) {
      const int64_t run = i / every;
      if (blend) {
        if (i % every == 0) GR_SetBlendMode(int32_t(run & 1));
        Sprite(Texture(0), float(i & 1023));
      } else {
        Sprite(Texture(int(run & 1)), float(i & 1023));
      }
    }
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  };
  frame();  // warm-up: staging size and the first state objects
  int64_t frames = 0;
  bool wrong = false;
  for (auto _ : state) {
    const int32_t draws = VertexBuilder_Stats().drawCalls;
    const int64_t builds = GR_StateObjects().stats.blendBuilds;
    frame();
    const int64_t drawn = VertexBuilder_Stats().drawCalls - draws;
    const int64_t built = GR_StateObjects().stats.blendBuilds - builds;
    // Every run of sprites is one draw; blend objects only follow blend changes.
    if (drawn != switches || built > drawn || (!blend && built != 0) || (blend && built != switches)) wrong = true;
    ++frames;
  }
  rs.SetDefaults();
  if (wrong) state.SkipWithError("draws or state rebuilds differ from the switches");
  state.counters["draws_per_frame"] = double(switches);
  state.SetItemsProcessed(frames * kSprites);
  StopDevice();
}
BENCHMARK(BM_Switches)->ArgsProduct({{1, 8, 64}, {0, 1}})->ArgNames({"every", "blend"})->Unit(benchmark::kMicrosecond);

// 10^4 shapes of one kind a frame; items are vertices.
void BM_Shapes(benchmark::State& state) {
  if (!StartDevice()) {
    state.SkipWithError("no device");
    return;
  }
  const int64_t kind = state.range(0);
  int64_t vertices = 0;
  for (auto _ : state) {
    const int64_t before = VertexBuilder_Stats().verticesThisFrame;
    for (int i = 0; i < 10000; ++i) {
      const float x = float(i % 640), y = float(i / 640);
      switch (kind) {
        case 0:
          GR_Draw_Circle(x, y, 8, false);
          break;
        case 1:
          draw_rectangle_direct(x, y, x + 10, y + 6, false);
          break;
        default:
          GR_Draw_Line(x, y, x + 30, y + 7);
          break;
      }
    }
    VertexBuilder_Flush();
    vertices += VertexBuilder_Stats().verticesThisFrame - before;
    VertexBuilder_EndFrame();
  }
  state.SetItemsProcessed(vertices);
  StopDevice();
}
BENCHMARK(BM_Shapes)->Arg(0)->Arg(1)->Arg(2)->ArgName("circle_rect_line")->Unit(benchmark::kMicrosecond);

}  // namespace
