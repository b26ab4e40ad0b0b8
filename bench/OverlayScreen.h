// The overlay's benchmark screen: the debug area registered, the recording
// device at a 1280 x 720 client size and the overlay's screen text ready.
// The overlay state and the client size it found are put back, and the
// device stopped, when the screen goes; a benchmark whose device cannot
// start is skipped and the screen reports not Ready().
#pragma once

#include <benchmark/benchmark.h>

#include "bench/RecordingDevice.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugRegister.h"
#include "engine/debug/DebugTiming.h"
#include "engine/script/builtins/MiscBuiltins.h"

class COverlayBenchScreen {
 public:
  explicit COverlayBenchScreen(benchmark::State& state) {
    Debug_Register();
    if (!Bench_StartRecordingDevice()) {
      state.SkipWithError("no recording device");
      return;
    }
    m_ready = true;
    DebugRender_OverrideClientSize(1280, 720);
    DebugOverlay_InitScreenText();
    m_saved = Debug_Overlay;
  }
  ~COverlayBenchScreen() {
    if (!m_ready) return;
    Debug_Overlay = m_saved;
    DebugRender_OverrideClientSize(-1, -1);
    Bench_StopRecordingDevice();
  }
  COverlayBenchScreen(const COverlayBenchScreen&) = delete;
  COverlayBenchScreen& operator=(const COverlayBenchScreen&) = delete;

  bool Ready() const { return m_ready; }

 private:
  bool m_ready = false;
  DebugOverlayState m_saved{};
};
