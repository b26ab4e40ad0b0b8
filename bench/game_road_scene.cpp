// The road scene's Draw and Draw End on the recording device, in the road
// scene's test world: ten layers with their surfaces (one blurred), three
// water layers, 300 temporary road objects across the three depth passes and
// a rainy night at a place, the other parts' scripts answering at once.
// Targets: Draw and Draw End together under 25 % of a 60-fps frame
// (4.2 ms); the road-object passes reported in ns per instance.
// The second benchmark times the same two events in the full game on its
// first road (tests/game/scenarios/new_run_drive.scenario) with the traffic
// controller's five lanes holding eight cars each, all on screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Variable.h"
#include "game/GameRegister.h"
#include "game/road/draw/DrawKit.h"
#include "game/road/draw/DrawScripts.h"
#include "game/scenery/traffic/TrafficKit.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/road/scene_world.h"

void qxl_Object_obj_road_controller_Draw_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_controller_Draw_73(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 300, kFrames = 40, kSkip = 5;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

CValue Road(const CScriptFrame& f) { return road_kit::Obj(f, "obj_road_controller"); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }

void Scene(const CScriptFrame& f) {
  Set(f, rc_initialized, CValue(true));
  Set(f, rd_mode, CValue("destination"));
  Set(f, rd_weather, CValue("rain"));
  Set(f, rd_is_night, CValue(true));
  Set(f, rd_city_reflection, CValue(true));
  for (int i = 0; i < 10; ++i) {
    f.Of(Road(f), rd_bg_layer_has_surf)[i] = CValue(true);
    f.Of(Road(f), rd_bg_layer_speed)[i] = CValue(0.5);
    f.Of(Road(f), rd_bg_layer_horizon_y)[i] = CValue(100);
    f.Of(Road(f), rd_haze_sprite)[i] = Game_ObjectIndex(f, "spr_road_haze");
    f.Of(Road(f), rd_bg_layer_blur)[i] = CValue(i == 2);
  }
  for (int k = 0; k < kObjects; ++k) {
    const char* kinds[] = {"obj_road_temp_object", "obj_tractor", "obj_biker", "obj_epa", "obj_cyclist"};
    const CValue o = road_kit::Make(f, kinds[k % 5]);
    f.Of(o, rd_sprite) = Game_ObjectIndex(f, "spr_test_thing");
    for (const auto* b : {&rd_leg_sprite, &rd_back_wheel_sprite, &rd_front_wheel_sprite, &rd_wheel_sprite,
                          &rd_body_sprite, &rd_window_sprite, &rd_extra_sprite}) {
      f.Of(o, *b) = Game_ObjectIndex(f, "spr_test_part");
    }
    f.Of(o, rd_ii) = CValue(0);
    f.Of(o, rd_draw_x) = CValue(k * 1.5);
    f.Of(o, rd_draw_y) = CValue(150);
    f.Of(o, rd_alpha) = CValue(1);
    f.Of(o, rd_front) = CValue(k % 3 == 0);
    f.Of(o, rd_way_back) = CValue(k % 3 == 1);
  }
}

CInstance* Controller(const CScriptFrame& f) {
  return Instance_Find(int32_t(road_kit::Num(road_draw::Find(f, "obj_road_controller", 0), -1)));
}

void BM_RoadSceneDrawAndOverlay(benchmark::State& state) {
  Game_Register();
  std::vector<double> samples, passes;
  const double median = Bench_RunMedian(
      state,
      [&] {
        StatsWorld world;
        SceneLog log;
        world.frames = kFrames;
        world.answers["input_player_using_gamepad"] = [](const CScriptFrame&) { return CValue(false); };
        world.scene2 = [&](const CScriptFrame& f) { Scene(f); };
        world.after = [&](const CScriptFrame& f, int) {
          CInstance* road = Controller(f);
          const Clock::time_point start = Clock::now();
          qxl_Object_obj_road_controller_Draw_0(road, road);
          qxl_Object_obj_road_controller_Draw_73(road, road);
          samples.push_back(Seconds(start));
          const Clock::time_point objects = Clock::now();
          f.Call(qxl_Script_scr_draw_road_temp_objects_way_back);
          f.Call(qxl_Script_scr_draw_road_temp_objects_back);
          f.Call(qxl_Script_scr_draw_road_temp_objects_front);
          passes.push_back(Seconds(objects));
        };
        return SceneWorld_Run(world, log);
      },
      &samples, kFrames - 2, kSkip);
  state.counters["frame_us"] = median * 1e6;
  state.counters["frame_percent"] = median * 1e6 / 16667.0 * 100.0;
  state.counters["object_ns"] = Bench_Median(&passes, kSkip) * 1e9 / kObjects;
}
BENCHMARK(BM_RoadSceneDrawAndOverlay)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// ---- the full game's first road with forty cars -------------------------------

QXL_BUILTIN(ds_list_size);
QXL_BUILTIN(ds_list_find_value);

constexpr int kCarsPerLane = 8, kTrafficFrom = 2200, kTrafficSteps = 60;
const CVariableBinding* const kLanes[] = {&tr_meeting_cars, &tr_behind_cars, &tr_speeding_cars, &tr_bg_cars_a,
                                          &tr_bg_cars_b};

struct TrafficRun {
  void (*endFrame)(bool) = nullptr;
  int steps = 0;
  std::vector<double>* samples = nullptr;
  int cars = 0;  // in the lanes at the last timed step
};
TrafficRun g_traffic;

// Fills the lanes once, then each step puts the cars back on screen (55 px
// apart) and times the road controller's Draw and Draw End.
void TrafficEndFrame(bool present) {
  g_traffic.endFrame(present);
  const int step = ++g_traffic.steps;
  if (step < kTrafficFrom || step > kTrafficFrom + kTrafficSteps) return;
  RValue result;
  CInstance* road = nullptr;
  {
    CScriptFrame probe(nullptr, nullptr, &result, 0, nullptr, "bench_traffic", 0);
    road = Controller(probe);
  }
  if (road == nullptr) return;
  CScriptFrame f(road, road, &result, 0, nullptr, "bench_traffic", 0);
  const CValue controller = road_kit::Obj(f, "obj_traffic_controller");
  g_traffic.cars = 0;
  for (const CVariableBinding* name : kLanes) {
    const CValue lane = f.Of(controller, *name);
    const CValue list = f.Of(lane, tr_list);
    if (step == kTrafficFrom) {
      for (int c = f.Call(fn_ds_list_size, {list}).Int(); c < kCarsPerLane; ++c) {
        traffic_kit::Call(f, lane, tr_add_car, {CValue(c % 3), CValue(3)});
      }
    }
    const int32_t n = f.Call(fn_ds_list_size, {list}).Int();
    g_traffic.cars += n;
    for (int32_t i = 0; i < n; ++i)
      f.Of(f.Call(fn_ds_list_find_value, {list, CValue(i)}), tr_x) = CValue(20.0 + 55.0 * i);
  }
  if (step == kTrafficFrom) return;
  const Clock::time_point start = Clock::now();
  qxl_Object_obj_road_controller_Draw_0(road, road);
  qxl_Object_obj_road_controller_Draw_73(road, road);
  g_traffic.samples->push_back(Seconds(start));
}

void BM_FirstRoadDrawWithFortyCars(benchmark::State& state) {
  Game_Register();
  std::vector<double> samples;
  const double median = Bench_RunMedian(
      state,
      [&] {
        g_traffic = TrafficRun{Run_Hooks.endFrame, 0, &samples};
        Run_Hooks.endFrame = &TrafficEndFrame;
        const ScenarioResult r = Scenario_Run("tests/game/scenarios/new_run_drive.scenario");
        Run_Hooks.endFrame = g_traffic.endFrame;
        return Scenario_Failure(r);
      },
      &samples, kTrafficSteps, kSkip);
  state.counters["frame_us"] = median * 1e6;
  state.counters["frame_percent"] = median * 1e6 / 16667.0 * 100.0;
  state.counters["cars"] = g_traffic.cars;
}
BENCHMARK(BM_FirstRoadDrawWithFortyCars)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
