// Cost of one frame of the virtual buttons' pass: 32 buttons (rectangles
// and circles, five types in turn, all under the touches), 10 touches
// held. Each iteration is a capture frame: every button is cleared, the 10
// touches are offered in device order and all 32 buttons tick, the held
// ones offering their verbs to a touch player that drops them.
// Seen on the 15-core build machine (RelWithDebInfo): about 48 us a frame,
// all 10 touches held after it.
#include <benchmark/benchmark.h>

#include "bench/InputLibBench.h"
#include "engine/run/IO.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/pointer/virtual/InputVirtual.h"

namespace {

namespace iv = input_virtual;

// The 32 buttons, made with the library's own constructor.
QXL_SCRIPT(bench_virtual_setup) {
  const CVariableBinding* types[] = {&iv::method_button, &iv::method_dpad, &iv::method_hpad, &iv::method_thumbstick,
                                     &iv::method_touchpad};
  CValue buttons = f.Call(iv::fn_array_create, {0});
  for (int32_t i = 0; i < 32; ++i) {
    const CValue b = f.Call(iv::qxl_Script_input_virtual_create);
    if (i % 2) {
      InputLib_CallMethod(f, b, iv::method_circle, {0, 0, 5000});
    } else {
      InputLib_CallMethod(f, b, iv::method_rectangle, {-10, -10, 4000, 4000});
    }
    InputLib_CallMethod(f, b, *types[i % 5], {"accept", "left", "right", "up", "down"});
    f.Call(iv::fn_array_push, {buttons, b});
  }
  f.Return(buttons);
}

QXL_SCRIPT(bench_virtual_pass) {
  const CValue buttons = f.Arg(0);
  const int32_t n = buttons.Length();
  for (int32_t b = 0; b < n; ++b) InputLib_CallMethod(f, buttons[b], iv::method___clear_state);
  for (int32_t t = 0; t < 10; ++t)
    for (int32_t b = 0; b < n; ++b)
      if (InputLib_CallMethod(f, buttons[b], iv::method___capture_touchpoint, {t}).Bool()) break;
  for (int32_t b = 0; b < n; ++b) InputLib_CallMethod(f, buttons[b], iv::method___tick);
}

void BM_VirtualPass32Buttons10Touches(benchmark::State& state) {
  const CValue s = InputBench_Start(&qxl_Script_bench_input_noop);
  CValue player = CValue::NewStruct();
  InputBench_CallBuiltin("variable_struct_set", {player, CValue("__verb_set_from_virtual"),
                                                 CValue::Method(&qxl_Script_bench_input_noop, nullptr)});
  Var(s, iv::var___touch_player) = player;
  const CValue buttons = InputBench_Run(&qxl_Script_bench_virtual_setup);
  for (int32_t d = 0; d < 10; ++d) IO_Frame.buttonHeld[d][0] = 1;  // the left button or finger of each device
  for (auto _ : state) InputBench_Run(&qxl_Script_bench_virtual_pass, {buttons});
  InputBench_Run(&qxl_Script_bench_virtual_pass, {buttons});
  int32_t held = 0;
  for (int32_t b = 0; b < buttons.Length(); ++b) held += Var(buttons[b], iv::var___held).Get().Bool() ? 1 : 0;
  state.counters["held"] = held;
}
BENCHMARK(BM_VirtualPass32Buttons10Touches)->Unit(benchmark::kMicrosecond);

}  // namespace
