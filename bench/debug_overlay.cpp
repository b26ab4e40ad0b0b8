// The debug area's per-frame costs: an overlay frame while the overlay is
// hidden (the recorder, the counters and a GUI frame that stays open), and
// one Profiler_Begin + Profiler_End pair as an instrumented caller makes
// it, with the frame profiled and not.
// Recorded (RelWithDebInfo, headless virtual clock, one core of an 8-core
// machine under load): BM_HiddenOverlayFrame 39 ns per frame;
// BM_ProfilerBeginEnd 44 ns per pair profiling, 4.7 ns not profiling (the
// hook call and the active-flag test).
#include <benchmark/benchmark.h>

#include "bench/OverlayScreen.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugRegister.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/Profiler.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/sequence/Particle.h"

namespace {

void BM_HiddenOverlayFrame(benchmark::State& state) {
  COverlayBenchScreen screen(state);
  if (!screen.Ready()) return;
  Debug_Overlay.flags = 0;
  for (auto _ : state) {
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
  }
  benchmark::DoNotOptimize(DebugOverlay_Timing.renderedFrames);
  // Close the GUI frame the hidden frames left open.
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
  DebugOverlay_BeginFrame();
  DebugOverlay_EndFrame();
}
BENCHMARK(BM_HiddenOverlayFrame);

// Through the particle area's named hook, as the instrumented code calls it;
// range(0): 1 profiling on, 0 off.
void BM_ProfilerBeginEnd(benchmark::State& state) {
  Debug_Register();
  Profiler_Start(nullptr, 0);
  Profiler_SetOn(state.range(0) != 0);
  Profiler_FrameBegin();
  int64_t calls = 0;
  for (auto _ : state) {
    Particle_Hooks.profileBegin("ParticleSystem_UpdateAll");
    Particle_Hooks.profileEnd("ParticleSystem_UpdateAll");
    // A frame every 4,096 calls, as a game's frames would bound the tree.
    if ((++calls & 4095) == 0) {
      Profiler_FrameEnd();
      Profiler_FrameBegin();
    }
  }
  Profiler_FrameEnd();
  state.counters["nodes"] = double(Profiler.nodes.size());
  Profiler_Shutdown();
}
BENCHMARK(BM_ProfilerBeginEnd)->Arg(1)->Arg(0);

}  // namespace
