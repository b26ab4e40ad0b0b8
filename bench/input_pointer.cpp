// Cost of the input library's pointer reads: a frame's worth of 1,000
// conversions between device and GUI space (half each way, the drawn
// rectangle cached, so no array is built and the one result struct is
// reused), and one frame of the mouse reads a game makes (three button
// checks, the wheel, moved, the four position readers, the bounds test and
// the held button). The library starts for real; the window is a fixed
// rectangle, the rest of the display as the headless backend answers.
// Seen on the loaded 2-core build machine (RelWithDebInfo): about 1.4 us a
// conversion (1.4 ms for the 1,000), most of it struct member lookups and
// built-in calls, and 4.7 us for the frame of twelve mouse reads.
#include <benchmark/benchmark.h>

#include "bench/InputLibBench.h"
#include "engine/graphics/WindowBuiltins.h"
#include "scriptlibs/input/pointer/InputPointer.h"

namespace {

// A 1280 x 720 window at (40, 30) on the desktop.
bool BenchClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  *x = 40, *y = 30, *w = 1280, *h = 720;
  return true;
}

CValue& EnsureState() {
  static CValue state = [] {
    CValue started = InputBench_Start(&qxl_Script_bench_input_noop);
    Window_Hooks.clientRect = &BenchClientRect;  // after the engine's registration fills the hooks
    return started;
  }();
  return state;
}

void BM_TransformDeviceGuiFrame(benchmark::State& state) {
  EnsureState();
  CValue x(320.0), y(200.0), device(2), gui(1), camera;
  RValue* there[] = {&x.v, &y.v, &device.v, &gui.v, &camera.v};
  RValue* back[] = {&x.v, &y.v, &gui.v, &device.v, &camera.v};
  CValue result;
  for (auto _ : state) {
    for (int32_t i = 0; i < 500; ++i) {
      input_pointer::qxl_Script___input_transform_coordinate(Script_Instance(GlobalStruct),
                                                             Script_Instance(GlobalStruct), &result.v, 5, there);
      input_pointer::qxl_Script___input_transform_coordinate(Script_Instance(GlobalStruct),
                                                             Script_Instance(GlobalStruct), &result.v, 5, back);
    }
    benchmark::DoNotOptimize(result.v.obj);
  }
  state.counters["per_call"] =
      benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransformDeviceGuiFrame)->Unit(benchmark::kMicrosecond);

void BM_MouseReadsFrame(benchmark::State& state) {
  EnsureState();
  CValue left(1), none;
  RValue* button[] = {&left.v};
  RValue* space[] = {&none.v};
  const struct {
    ScriptFunction script;
    int32_t argc;
    RValue** args;
  } reads[] = {
      {&input_pointer::qxl_Script_input_mouse_check, 1, button},
      {&input_pointer::qxl_Script_input_mouse_check_pressed, 1, button},
      {&input_pointer::qxl_Script_input_mouse_check_released, 1, button},
      {&input_pointer::qxl_Script_input_mouse_wheel_up, 0, nullptr},
      {&input_pointer::qxl_Script_input_mouse_wheel_down, 0, nullptr},
      {&input_pointer::qxl_Script_input_mouse_moved, 0, nullptr},
      {&input_pointer::qxl_Script_input_mouse_x, 1, space},
      {&input_pointer::qxl_Script_input_mouse_y, 1, space},
      {&input_pointer::qxl_Script_input_mouse_dx, 1, space},
      {&input_pointer::qxl_Script_input_mouse_dy, 1, space},
      {&input_pointer::qxl_Script_input_mouse_in_bounds, 0, nullptr},
      {&input_pointer::qxl_Script___input_mouse_button, 0, nullptr},
  };
  CValue result;
  for (auto _ : state) {
    for (const auto& r : reads)
      r.script(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &result.v, r.argc, r.args);
    benchmark::DoNotOptimize(result.v.real);
  }
}
BENCHMARK(BM_MouseReadsFrame);

}  // namespace
