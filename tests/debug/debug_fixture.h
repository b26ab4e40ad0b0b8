// The debug tests' fixture: a recording device at 640 x 480 (the batcher's
// own fixture), a virtual clock, and the overlay's words, the recorder and
// the client size put back on exit. A test that begins an overlay frame ends
// it; the GUI itself is made once and lives for the process, as it does in
// the program.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugTiming.h"
#include "engine/platform/Clock.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "tests/graphics/batcher_fixture.h"

class DebugFixture : public BatcherFixture {
 protected:
  void SetUp() override {
    BatcherFixture::SetUp();
    m_overlay = Debug_Overlay;
    std::memcpy(static_cast<void*>(&m_timing), &DebugOverlay_Timing, sizeof m_timing);
    Debug_Overlay = {0, 0, 1.0f, 0.8f};
    DebugTiming_ResetForTests();
    DebugRender_OverrideClientSize(640, 480);
    DebugOverlay_InitScreenText();
  }
  void TearDown() override {
    // A frame begun while the overlay was hidden keeps its GUI frame open;
    // one shown frame closes it.
    if (DebugOverlay_Frame.guiFrameStarted != 0) {
      Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
      DebugOverlay_BeginFrame();
      DebugOverlay_EndFrame();
    }
    DebugRender_OverrideClientSize(-1, -1);
    std::memcpy(static_cast<void*>(&DebugOverlay_Timing), &m_timing, sizeof m_timing);
    Debug_Overlay = m_overlay;
    BatcherFixture::TearDown();
  }
  // Advances the virtual clock.
  void Wait(int64_t micros) { m_clock.SleepMicros(micros); }

  CVirtualClock m_clock{1000000};
  CClockOverride m_clockOverride{&m_clock};

 private:
  DebugOverlayState m_overlay{};
  DebugTimingState m_timing;
};
