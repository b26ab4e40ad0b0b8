// The tool windows' per-frame costs: the Memory window's sample once its
// histories are full (four 999-entry shifts), and a shown overlay frame with
// the FPS, Log and Memory windows open over a full log.
// Recorded (RelWithDebInfo, headless virtual clock, one core of an 8-core
// machine under load): BM_MemoryWindowSample 1.0 us per sample;
// BM_ShownToolWindowsFrame 6.3 ms per frame, nearly all of it the GUI
// renderer's batcher flushes on the recording device (one per clip
// rectangle), not the windows themselves.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/OverlayScreen.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugRegister.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/LogWindow.h"
#include "engine/debug/ToolWindows.h"
#include "engine/script/builtins/MiscBuiltins.h"

namespace {

void BM_MemoryWindowSample(benchmark::State& state) {
  Debug_Register();
  std::unique_ptr<KvgMemoryView> memory(MemoryView_Create());
  for (int i = 0; i < 999; ++i) memory->Sample();
  for (auto _ : state) memory->Sample();
  benchmark::DoNotOptimize(memory->allocatedHistory.Data);
}
BENCHMARK(BM_MemoryWindowSample);

void BM_ShownToolWindowsFrame(benchmark::State& state) {
  COverlayBenchScreen screen(state);
  if (!screen.Ready()) return;
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS | DEBUG_WINDOW_LOG | DEBUG_WINDOW_MEMORY;
  Debug_Overlay.openWindows = 0;
  const std::string line(99, 'x');
  for (int i = 0; i < 110; ++i) DebugOverlay_LogSink((line + "\n").c_str());
  for (auto _ : state) {
    DebugOverlay_BeginFrame();
    DebugOverlay_TimingBegin(kDebugTimingUpdateColour, "update");
    DebugOverlay_TimingEnd();
    DebugOverlay_EndFrame();
  }
  benchmark::DoNotOptimize(DebugOverlay_Timing.renderedFrames);
  DebugLog_Clear();
}
BENCHMARK(BM_ShownToolWindowsFrame);

}  // namespace
