// One input-update poll with four pads connected through the scripted
// backend: two fixed slots and two pool slots, one of them mapped, with the
// raw values changing every poll so pressed and released have work.
// Recorded (RelWithDebInfo, loaded 8-core machine): 1.2 us per poll.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/Console.h"
#include "engine/run/Gamepad.h"
#include "engine/run/GamepadMapping.h"

namespace {

void BM_GamepadPoll(benchmark::State& state) {
  Gamepad_Hooks.queueConnectionEvent = [](const char*, int32_t) {};
  {
    CConsoleCapture quiet;
    Gamepad_CreateSlots(kGamepadPoolSlots);
    const std::string db = "03000000300f00000a01000000000000,Bench pad,a:b2,b:b1,leftx:a0,lefty:a1,dpup:h0.1,\n";
    GamepadMapping_ParseList(db.data(), db.size());
  }
  const uint8_t guid[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};
  GamepadScript_Connect(0, nullptr, 0, 0, 0);
  GamepadScript_Connect(1, nullptr, 0, 0, 0);
  GamepadScript_Connect(4, guid, 16, 6, 1);
  GamepadScript_Connect(5, nullptr, 16, 6, 1);
  int step = 0;
  for (auto _ : state) {
    const float v = (step & 1) ? 1.0f : 0.0f;
    for (int slot : {0, 1, 4, 5}) {
      GamepadScript_SetButton(slot, step % 16, v);
      GamepadScript_SetAxis(slot, step % 4, v - 0.5f);
    }
    Gamepad_Poll();
    benchmark::DoNotOptimize(Gamepad_ButtonCheck(4, 32769));
    ++step;
  }
  Gamepad_End();
  GamepadScript_Reset();
  GamepadMapping_ClearList();
  Gamepad_Hooks = GamepadHooks{};
}
BENCHMARK(BM_GamepadPoll);

}  // namespace

BENCHMARK_MAIN();
