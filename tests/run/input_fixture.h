// A fresh keyboard, mouse and window for each input test: a headless window
// of its own is installed, and the process-wide input and window state is
// put back to a fresh process's on both ends of the test.
#pragma once

#include <gtest/gtest.h>

#include "engine/platform/PlatformWindow.h"
#include "engine/platform/Thread.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/Window.h"
#include "engine/script/datafile/GameOptions.h"

class InputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform_RecordMainThread();
    previous_ = PlatformWindow_Install(&window_);
    IO_ResetAll();
    Window_ResetAll();
    savedWindowHooks_ = WindowProc_Hooks;
    savedIOHooks_ = IO_Hooks;
    frame_ = Frame_Timing;
    IO_Init();
  }
  void TearDown() override {
    IO_ResetAll();
    Window_ResetAll();
    WindowProc_Hooks = savedWindowHooks_;
    IO_Hooks = savedIOHooks_;
    Frame_Timing = frame_;
    GameOptions_Settings = GameOptionSettings();
    Runner_Running = false;
    Runner_QuitSeen = false;
    Runner_PauseEventRegistered = false;
    PlatformWindow_Install(previous_);
  }

  void Send(WindowMsg kind, int32_t a = 0, int32_t b = 0, int32_t x = 0, int32_t y = 0) {
    Window_Proc({kind, a, b, x, y});
  }
  void KeyDown(int32_t key, uint32_t flags = 0) { Send(WindowMsg::KeyDown, key, int32_t(flags)); }
  void KeyUp(int32_t key, uint32_t flags = 0) { Send(WindowMsg::KeyUp, key, int32_t(flags)); }
  void Step() { IO_Update(); }

  CHeadlessWindow window_;
  CPlatformWindow* previous_ = nullptr;
  WindowProcHooks savedWindowHooks_{};
  IOHooks savedIOHooks_{};
  FrameTiming frame_{};
};
