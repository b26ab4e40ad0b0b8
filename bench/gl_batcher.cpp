// The batcher's sprite scenes (1k, 10k, 100k sprites of 16 x 16 pixels a
// frame) on the GL device over Mesa's software rasteriser at 256 x 256.
// Submission (reserve, vertex writes, the flush and the GL calls it makes)
// is timed apart from rasterisation (waiting for the frame's pixels by
// reading one back), since llvmpipe rasterises on worker threads after the
// calls return.
// Recorded (RelWithDebInfo, a shared 8-core machine under load), per frame:
// 1k sprites 0.8 ms submit, 4 ms raster; 10k 16 ms, 47 ms; 100k (steady
// state) 280 ms, 360 ms, where submission waits on the rasteriser's queue.
// A 2,000-glyph text page through the text shaders: bench/text_shaders_gl.cpp.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/GLPixelWait.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuGL.h"

namespace {

bool StartGLDevice() {
  setenv("ENGINE_GPU", "gl", 1);
  Graphics_Register();
  GR_Hooks.setTexture = nullptr;
  VertexBuilder_ResetForTests();
  GR_D3D_StateResetForTests();
  GR_DisplayResetForTests();
  CConsoleCapture quiet(PlatformConsole::Debug);
  if (!GR_D3D_Init(0, 256, 256, 0) || GpuGL_RendererName(GR_Device()).empty()) return false;
  GR_SetView(0, 0, 256, 256, 0);
  return true;
}

void StopGLDevice() {
  VertexBuilder_ResetForTests();
  GR_D3D_StateResetForTests();
  GR_DisplayResetForTests();
}

void BM_GLSpritesPerFrame(benchmark::State& state) {
  if (!StartGLDevice()) {
    state.SkipWithError("no GL device");
    return;
  }
  auto wait = std::make_unique<CGLPixelWait>();
  const int64_t sprites = state.range(0);
  double submit = 0, raster = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < sprites; ++i) {
      const float x = float((i * 37) & 255), y = float((i * 101) & 255);
      auto* v = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_TriangleList, nullptr, 16, 6));
      const uint32_t colour = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
      v[0] = {x, y, 0, colour};
      v[1] = {x + 16, y, 0, colour};
      v[2] = {x + 16, y + 16, 0, colour};
      v[3] = {x + 16, y + 16, 0, colour};
      v[4] = {x, y + 16, 0, colour};
      v[5] = {x, y, 0, colour};
    }
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
    const Clock::time_point submitted = Clock::now();
    wait->WaitForBackBuffer();
    const Clock::time_point done = Clock::now();
    submit += std::chrono::duration<double, std::micro>(submitted - start).count();
    raster += std::chrono::duration<double, std::micro>(done - submitted).count();
  }
  const double frames = double(state.iterations());
  state.counters["submit_us_per_frame"] = submit / frames;
  state.counters["raster_us_per_frame"] = raster / frames;
  state.SetItemsProcessed(state.iterations() * sprites);
  wait.reset();
  StopGLDevice();
}
BENCHMARK(BM_GLSpritesPerFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
