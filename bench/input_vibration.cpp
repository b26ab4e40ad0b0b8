// Cost of one frame's vibration update: four players, each holding a real
// pad record, with 8 running events each (two of every kind: constants,
// pulses, curves of one and two channels, envelopes), made by the public
// functions. The events are long enough never to end while measured, so
// every frame steps all 32 and hands four sums to the pads.
// Aim: under 1% of a 60 Hz frame (167 us).
// Seen on the 15-core build machine at load average 10 (RelWithDebInfo):
// 41-98 us a frame as the load swung. Counted in instructions (callgrind):
// about 226,000 a frame, of which the players' reads of each event's
// `__force` and outputs by name take 42%, the curve steps 16% (their
// "channels" read makes an array each step), the other 24 steps 11%.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/InputLibBench.h"
#include "engine/platform/Console.h"
#include "engine/run/Gamepad.h"
#include "engine/sequence/AnimCurve.h"
#include "scriptlibs/input/feedback/InputVibration.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"

namespace {

constexpr int32_t kPlayers = 4;
constexpr double kLong = 1e9;  // frames: no event ends while measured

// A curve in the engine's table: `count` linear channels from 0 to 1 and back.
CValue MakeCurve(int32_t count) {
  CAnimCurve* curve = AnimCurveTable::Add();
  std::vector<CAnimCurveChannel*> channels;
  for (int32_t c = 0; c < count; ++c) {
    auto* channel = new CAnimCurveChannel();
    CCurvePoint* points[3] = {new CCurvePoint(), new CCurvePoint(), new CCurvePoint()};
    points[1]->posx = 0.5f;
    points[1]->value = 1.0f;
    points[2]->posx = 1.0f;
    channel->SetPoints(points, 3);
    channels.push_back(channel);
  }
  curve->SetChannels(channels.data(), count);
  return CValue::Object(curve);
}

}  // namespace

// Player Arg(0) holds a pad record in slot Arg(1), both connected.
QXL_SCRIPT(bench_vibration_give_pad) {
  const CValue s = f.Call(qxl_Script___input_global);
  const int32_t slot = f.Arg(1).Int();
  const CValue pad = f.New(qxl_id___input_class_gamepad, {slot});
  Var(s, var___gamepads)[slot] = pad;
  Var(s, var___gamepad_connections_internal)[slot] = true;
  const CValue player = Var(s, var___players)[f.Arg(0).Int()];
  InputBench_CallBuiltin("array_push", {Var(player, var___source_array).Get(), Var(s, var___source_gamepad)[slot]});
  Var(player, var___connected) = true;
}

namespace {

struct World {
  CValue state;
  std::vector<CValue> players;

  World() {
    CConsoleCapture quiet;
    Gamepad_CreateSlots(kGamepadPoolSlots);
    state = InputBench_Start(&qxl_Script_bench_input_noop);
    const CValue one = MakeCurve(1);
    const CValue two = MakeCurve(2);
    for (int32_t p = 0; p < kPlayers; ++p) {
      const int32_t slot = kGamepadFixedSlots + p;
      GamepadScript_Connect(slot, nullptr, 16, 6, 1);
      InputBench_Run(qxl_Script_bench_vibration_give_pad, {CValue(p), CValue(slot)});
      const CValue at(p);
      for (const double pan : {-0.5, 0.5}) {
        InputBench_Run(qxl_Script_input_vibrate_constant, {CValue(0.3), CValue(pan), CValue(kLong), at});
        InputBench_Run(qxl_Script_input_vibrate_pulse, {CValue(0.5), CValue(pan), CValue(3), CValue(kLong), at});
        InputBench_Run(qxl_Script_input_vibrate_adsr,
                       {CValue(0.8), CValue(0.5), CValue(pan), CValue(2), CValue(3), CValue(kLong), CValue(4), at});
      }
      InputBench_Run(qxl_Script_input_vibrate_curve, {CValue(1), one, CValue(0), CValue(kLong), at});
      InputBench_Run(qxl_Script_input_vibrate_curve, {CValue(1), two, CValue(0), CValue(kLong), at});
      players.push_back(Var(Var(state, var___players)[p].Get(), var___vibration_event_array).Get().Length() == 8
                            ? CValue(Var(state, var___players)[p].Get())
                            : CValue());
    }
    Gamepad_Poll();
  }
};

World& EnsureWorld() {
  static World world;
  return world;
}

void BM_VibrationUpdateFourPlayers(benchmark::State& state) {
  World& w = EnsureWorld();
  for (const CValue& player : w.players) {
    if (player.IsUndefined()) {
      state.SkipWithError("a player did not get its 8 events");
      return;
    }
  }
  CValue result;
  // One update first: every pad must have been handed a sum.
  for (const CValue& player : w.players)
    qxl_Script___input_class_player__tick_vibration(Script_Instance(player.Obj()), Script_Instance(GlobalStruct),
                                                    &result.v, 0, nullptr);
  for (int32_t p = 0; p < kPlayers; ++p) {
    const CValue pad = Var(w.state, var___gamepads)[kGamepadFixedSlots + p];
    if (!Var(pad, pad___vibration_received_this_frame).Get().Bool() || Var(pad, pad___vibration_left).Real() <= 0) {
      state.SkipWithError("a pad was handed no vibration");
      return;
    }
  }
  for (auto _ : state) {
    for (const CValue& player : w.players)
      qxl_Script___input_class_player__tick_vibration(Script_Instance(player.Obj()), Script_Instance(GlobalStruct),
                                                      &result.v, 0, nullptr);
  }
  state.counters["events"] = double(kPlayers * 8);
}
BENCHMARK(BM_VibrationUpdateFourPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
