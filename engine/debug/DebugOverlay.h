// The debug overlay frame: an immediate-mode GUI drawn over every rendered
// frame, opened when the graphics frame starts and drawn when it ends, with
// the main menu bar and the tool windows the overlay flag word switches.
// Invariants: the GUI and the seven windows are made on the first frame
// begin and live until the process ends; a GUI frame is started at most
// once per overlay frame and rendered only by the frame end that follows;
// begin and end run every frame whether or not the overlay is shown.
#pragma once

#include <cstdint>

struct DebugOverlayFrameState {
  bool guiCreated = false;
  int32_t guiFrameStarted = 0;  // 0 or 1
  bool windowsCreated = false;
};
extern DebugOverlayFrameState DebugOverlay_Frame;

void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
// The GUI exists, the overlay is shown and the GUI wants the keyboard
// (the mouse): the game's keyboard (mouse) events are skipped.
bool DebugOverlay_WantsKeyboard();
bool DebugOverlay_WantsMouse();

// The runner's version in the menu bar: the numbers the start-up banner prints.
constexpr int32_t kDebugRunnerVersion[4] = {2024, 11, 0, 226};
