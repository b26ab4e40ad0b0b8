// The input step: IO_Update once per step, with no input and with 20 window
// messages (keys, characters, moves, buttons) delivered through the window
// procedure before each step, over a headless window.
// Recorded (RelWithDebInfo, loaded 8-core machine): 320 ns without input, 530 ns with 20 messages.
#include <benchmark/benchmark.h>

#include "engine/platform/PlatformWindow.h"
#include "engine/run/IO.h"
#include "engine/run/Window.h"

namespace {

void Deliver20() {
  for (int32_t i = 0; i < 4; ++i) {
    Window_Proc({WindowMsg::KeyDown, 'A' + i});
    Window_Proc({WindowMsg::Char, 'a' + i});
    Window_Proc({WindowMsg::MouseMove, 0, 0, 10 * i, 20 * i});
    Window_Proc({WindowMsg::KeyUp, 'A' + i});
  }
  Window_Proc({WindowMsg::MouseDown, 1, 0, 5, 5});
  Window_Proc({WindowMsg::MouseUp, 1, 0, 5, 5});
  Window_Proc({WindowMsg::MouseWheel, 120});
  Window_Proc({WindowMsg::KeyDown, 17, int32_t(kWindowEventRight)});
}

}  // namespace

static void BM_IOUpdate(benchmark::State& state) {
  CHeadlessWindow window;
  CPlatformWindow* previous = PlatformWindow_Install(&window);
  IO_ResetAll();
  IO_Init();
  const bool withInput = state.range(0) != 0;
  for (auto _ : state) {
    if (withInput) Deliver20();
    IO_Update();
    benchmark::DoNotOptimize(IO_Frame.pressed[65]);
  }
  IO_ResetAll();
  Window_ResetAll();
  PlatformWindow_Install(previous);
}
BENCHMARK(BM_IOUpdate)->ArgName("events20")->Arg(0)->Arg(1);
