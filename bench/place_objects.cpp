// The per-frame work of a busy stretch of road: 300 temporary road objects
// stepping (scrolling, following the road line, the wheel tests of 20
// puddles and 20 potholes under a car whose wheels stand at x 120 and 200,
// the splashes they throw, and their animation), and the markers of a 12-option place, on the real
// road controller and temporary object run by the real runner through the
// scenario harness. Each benchmark iteration runs the scenario once; its
// probe times 200 frames' worth of that work and reports the median.
// Target: under 2% of a 60 fps frame (334 us).
// Recorded (RelWithDebInfo): 250 us (1.5%) with the machine's other cores
// lightly used; 500-570 us (3-3.4%) with 13 of its 15 cores busy building.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/road/RoadScripts.h"
#include "game/road/RoadTempNames.h"
#include "game/road/step/PlaceNames.h"
#include "game/road/step/RoadStep.h"
#include "tests/game/ScenarioHarness.h"

void qxl_Object_obj_road_temp_object_Step_0(CInstance* self, CInstance* other);

namespace {

// The destination dots are not what is timed here: their maker answers no dot.
QXL_SCRIPT(bench_place_no_dot) { f.Return(CValue(-4)); }

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);

constexpr int kObjects = 300, kOptions = 12, kSamples = 200;
std::vector<double> g_frames;  // seconds per frame's work

// The controller's Create asks for these; this world answers none.
QXL_SCRIPT(bench_place_no_answer) {}
// The car's wheels: the front one over 200..230, the back one over 120..150.
QXL_SCRIPT(bench_place_wheel) {
  const double x1 = f.Arg(0).Real(), x2 = f.Arg(1).Real();
  auto over = [&](double a, double b) { return (x1 >= a && x1 <= b) || (x2 >= a && x2 <= b); };
  f.Return(CValue(over(200, 230) ? 215 : over(120, 150) ? 135 : -1));
}
QXL_EVENT(obj_bench_place_services, Create, 0) {
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_place_no_answer, nullptr);
  }
  Global(rtocall_scr_car_get_wheel_collision) = CValue::Method(&qxl_Script_bench_place_wheel, nullptr);
}

void Place(const CScriptFrame& f, const CValue& road) {
  f.Of(road, rc_mode) = CValue("destination");
  f.Of(road, rc_road_y) = CValue(200);
  f.Of(road, rc_road_part_speed) = CValue(-3);
  f.Of(road, rc_dest_pos) = CValue(0);
  f.Of(road, rc_cam_x) = CValue(0);
  f.Of(road, rc_cm_active) = CValue(false);
  f.Of(road, rpl_next_dest_options) = CValue(kOptions);
  for (int32_t j = 0; j < kOptions; ++j) {
    f.Of(road, rc_next_dest_option_x)[j] = CValue(-200 + 60.0 * j);
    f.Of(road, rpl_next_dest_option)[j] = CValue(j % 4 == 1 ? "person" : "building");
    f.Of(road, rpl_next_dest_option_person_id)[j] = CValue(-1);
    f.Of(road, rpl_next_dest_option_person)[j] = CValue(-4);
    f.Of(road, rpl_next_dest_option_dot)[j] = CValue(-4);
  }
  f.Of(road_kit::Obj(f, "obj_camera"), rpl_zoom_mode) = CValue("idle");
}

bool g_made = false;

QXL_EVENT(obj_zz_bench_place, Create, 0) { g_made = false; }

QXL_EVENT(obj_zz_bench_place, Step, 2) {
  const CValue road = road_kit::Obj(f, "obj_road_controller");
  if (!g_made) {
    Global(plcall_scr_create_dest_dot) = CValue::Method(&qxl_Script_bench_place_no_dot, nullptr);
    Place(f, road);
    // 20 puddles and 20 potholes 150 px apart among 260 props and animations,
    // along 3000 px: about one puddle is under a wheel at a time.
    const char* const props[] = {"spr_bench_prop_tree", "spr_bench_prop_sign", "spr_road_temp_default"};
    for (int32_t i = 0; i < kObjects; ++i) {
      const char* sprite = i % 15 == 0 ? "spr_road_puddle" : i % 15 == 7 ? "spr_road_pothole" : props[i % 3];
      const CValue inst = f.Call(qxl_Script_scr_create_road_temp_object,
                                 {f.Call(fn_asset_get_index, {sprite}), CValue(-100 + 10.0 * i), CValue(0)});
      // Nothing leaves while timed: the stretch stays as busy as it starts.
      f.Of(inst, rto_kill_x) = CValue(-1e9);
    }
    g_made = true;
    return;
  }
  const CValue temp = road_kit::Obj(f, "obj_road_temp_object");
  CInstance* controller = nullptr;
  QXL_WITH(w, f, road) { controller = Script_Instance(w.Self()); }
  CValue result;
  CScriptFrame rf(controller, controller, &result.v, 0, nullptr, "bench", 0);
  const road_step::Ctx c{rf, 100, 100, false};
  for (int32_t s = 0; s < kSamples; ++s) {
    // The puddles splash only while the road moves; at the place it moves with the car.
    const Clock::time_point start = Clock::now();
    QXL_WITH(w, f, temp) {
      CInstance* inst = Script_Instance(w.Self());
      qxl_Object_obj_road_temp_object_Step_0(inst, inst);
    }
    road_step::Markers(c, true);
    g_frames.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // The world fell apart: the objects are gone.
  if (f.Call(fn_instance_number, {temp}).Real() < kObjects) g_frames.clear();
  f.Call(fn_game_end);
}

void BM_PlaceObjectsFrame(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/place_objects/places.scenario")); }, &g_frames, kSamples);
  Bench_ReportMedian(state, "frame_us", median);
}
BENCHMARK(BM_PlaceObjectsFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
