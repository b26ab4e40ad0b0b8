// Cost of the four players' cursor ticks in one frame, for each source
// that drives them (the uncaptured mouse, the aim verbs, the gyro) and each
// limit mode (none, rectangle, circle, the GUI boundary). The library
// starts for real with the four aim verbs; the gyro's motion read is a
// fixed struct, so the figure is the cursor's own work.
// Seen on the loaded build machine (RelWithDebInfo, short runs): 45 to 90 us
// for the four ticks (about 11 to 22 us a cursor), with no clear order
// between sources or limits at that noise; not profiled yet.
#include <benchmark/benchmark.h>

#include "bench/InputLibBench.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/pointer/InputCursor.h"

namespace {

constexpr const char* kAimVerbs[] = {"aim_left", "aim_right", "aim_up", "aim_down"};

}  // namespace

QXL_BUILTIN(array_push);

QXL_SCRIPT(bench_cursor_profiles) {
  const CValue s = f.Call(qxl_Script___input_global);
  for (const char* verb : kAimVerbs) {
    f.Call(fn_array_push, {Var(s, var___basic_verb_array), verb});
    f.Call(fn_array_push, {Var(s, var___all_verb_array), verb});
  }
  for (int32_t p = 0; p < 4; ++p) {
    const CValue player = Var(s, var___players)[p];
    f.Call(fn_variable_struct_set, {Var(player, var___profiles_dict), "bench", CValue::NewStruct()});
    for (const char* verb : kAimVerbs) InputLib_CallMethod(f, player, var___verb_ensure, {"bench", verb});
  }
}

namespace {

CValue g_motion;
QXL_SCRIPT(bench_cursor_motion) { f.Return(g_motion); }

void Put(const CValue& s, const char* name, const CValue& v) {
  InputBench_CallBuiltin("variable_struct_set", {s, CValue(name), v});
}
CValue Get(const CValue& s, const char* name) {
  return InputBench_CallBuiltin("variable_struct_get", {s, CValue(name)});
}

CValue& EnsureState() {
  static CValue state = [] {
    CValue started = InputBench_Start(&qxl_Script_bench_cursor_profiles);
    g_motion = CValue::NewStruct();
    Put(g_motion, "delta_time", CValue(16666.0));
    Put(g_motion, "angular_velocity_x", CValue(0.25));
    Put(g_motion, "angular_velocity_y", CValue(-0.5));
    return started;
  }();
  return state;
}

// Arguments: source (0 mouse, 1 verbs, 2 gyro), limit (0 none, 1 rectangle, 2 circle, 3 boundary).
void BM_FourCursorTicks(benchmark::State& bench) {
  const CValue state = EnsureState();
  const int64_t source = bench.range(0);
  const int64_t limit = bench.range(1);
  Put(state, "__game_input_allowed", CValue(true));
  Put(state, "__mouse_allowed", CValue(true));
  Put(state, "__cursor_verbs_valid", CValue(true));
  Put(state, "__pointer_moved", CValue(source == 0));
  CValue cursors[4];
  const CValue players = Get(state, "__players");
  for (int32_t p = 0; p < 4; ++p) {
    const CValue player = players[p];
    const CValue cursor = Get(player, "__cursor");
    cursors[p] = cursor;
    Put(player, "__gyro_enabled", CValue(source == 2));
    Put(player, "__gyro_screen_width", CValue(1920));
    Put(player, "__gyro_screen_height", CValue(1080));
    Put(player, "__motion_data_get", CValue::Method(&qxl_Script_bench_cursor_motion, nullptr));
    const CValue right = Get(Get(player, "__verb_state_dict"), "aim_right");
    Put(right, "__value", CValue(source == 1 ? 1.0 : 0.0));
    Put(right, "__raw", CValue(source == 1 ? 1.0 : 0.0));
    Put(cursor, "__using_mouse", CValue(false));
    Put(cursor, "__coord_space", CValue(1));
    const CValue none;
    const CValue edges[8] = {limit == 1 ? CValue(0) : none,   limit == 1 ? CValue(0) : none,
                             limit == 1 ? CValue(960) : none, limit == 1 ? CValue(540) : none,
                             limit == 2 ? CValue(480) : none, limit == 2 ? CValue(270) : none,
                             limit == 2 ? CValue(200) : none, limit == 3 ? CValue(8) : none};
    const char* names[8] = {"__limit_l", "__limit_t", "__limit_r",      "__limit_b",
                            "__limit_x", "__limit_y", "__limit_radius", "__limit_boundary_margin"};
    for (int32_t i = 0; i < 8; ++i) Put(cursor, names[i], edges[i]);
  }
  CValue result;
  for (auto _ : bench) {
    for (const CValue& cursor : cursors) {
      CValue tick = Get(cursor, "__tick");
      Method_Call(Script_Instance(cursor.Obj()), Script_Instance(GlobalStruct), &result.v, 0, &tick.v, nullptr);
    }
  }
  static const char* const kSources[] = {"mouse", "verbs", "gyro"};
  static const char* const kLimits[] = {"none", "rectangle", "circle", "boundary"};
  bench.SetLabel(std::string(kSources[source]) + " / " + kLimits[limit]);
}
BENCHMARK(BM_FourCursorTicks)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

}  // namespace
