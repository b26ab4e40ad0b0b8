// The road controller's per-frame work while driving: the drive along a road
// with 60 road signs, the road speed and car motion, the 23-tile road parts
// ring, the speed records and the End Step. Goal: the whole under 1 % of a
// 16.7 ms frame (167 us). Without a data file there is no game room and no
// other object, so the sub-steps run on a struct that stands in for the
// controller (a read through an object's name would read self); calls to
// other parts' scripts answer undefined.
#include <benchmark/benchmark.h>

#include "bench/ScriptWorld.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "game/GameRegister.h"
#include "game/road/step/RoadStep.h"

void qxl_Object_obj_road_controller_Step_2(CInstance* self, CInstance* other);

namespace {

constexpr int kSigns = 60, kParts = 23;

ROAD_VAR(bench_road_controller);
CValue g_road;

void Field(const CVariableBinding& b, const CValue& v) { Var(g_road.Obj(), b) = v; }

void Setup() {
  static const bool ready = [] {
    CConsoleCapture quiet;
    Bench_StartScriptWorld(&Game_Register);
    g_road = CValue::NewStruct();
    ::Global(rc_bench_road_controller) = g_road;  // rooted by the global object
    ZqrObjectBase* road = g_road.Obj();
    Field(rc_initialized, CValue(true));
    Field(rc_mode, CValue("road"));
    Field(rc_road_mode, CValue("driving"));
    Field(rc_road_type, CValue("country"));
    Field(rc_road_time, CValue(1e12));  // never arrives while timed
    Field(rc_road_length, CValue(1e13));
    Field(rc_road_t, CValue(0));
    for (const CVariableBinding* b : {&rc_road_t_inc_base, &rc_slow_down_factor, &rc_car_wheel_angle_inc}) Field(*b, 1);
    Field(rc_road_t_inc_min, CValue(0.15));
    Field(rc_road_t_inc_max, CValue(3));
    Field(rc_car_pos_max, CValue(100));
    Field(rc_slow_down_time, CValue(60));
    Field(rc_event_draw_dist, CValue(16000));
    Field(rc_event_track_center_x, CValue(240));
    Field(rc_event_track_w, CValue(800));
    Field(rc_event_track_is, CValue(0.25));
    Field(rc_event_track_iis, CValue(8));
    Field(rc_car_angle_max, CValue(2.5));
    Field(rc_road_signs, CValue(kSigns));
    for (int i = 0; i < kSigns; ++i) {
      Var(road, rc_road_sign)[i] = CValue("road_event");
      Var(road, rc_road_sign_id)[i] = CValue(-1);
      Var(road, rc_road_sign_x)[i] = CValue(1.0 + i);
      // Done signs are placed and drawn each frame but trigger nothing.
      Var(road, rc_road_sign_done)[i] = CValue(true);
      Var(road, rc_road_sign_dead)[i] = CValue(i % 10 == 0);
    }
    Field(rc_road_parts, CValue(kParts));
    Field(rc_road_part_w, CValue(64));
    Field(rc_road_part_range, CValue(1440));
    Field(rc_road_part_left, CValue(0));
    Field(rc_road_part_right, CValue(kParts - 1));
    Field(rc_rp_extra_sprite_chance, CValue(100));
    Field(rc_road_extra_sprite, CValue(-1));
    for (int k = 0; k < kParts; ++k) {
      Var(road, rc_road_part_x)[k] = CValue(-600 + 64.0 * k);
      Var(road, rc_road_part_y_extra)[k] = CValue(0);
      Var(road, rc_rp_sprite)[k] = CValue(-1);
      Var(road, rc_rp_extra_sprite)[k] = CValue(-1);
    }
    return true;
  }();
  (void)ready;
}

void BM_RoadStepDriving(benchmark::State& state) {
  Setup();
  CInstance* self = Script_Instance(g_road.Obj());
  CValue result;
  CScriptFrame f(self, self, &result.v, 0, nullptr, "bench", 0);
  const road_step::Ctx c{f, 100, 100, false};
  for (auto _ : state) {
    road_step::Driving(c);
    road_step::RoadSpeedAndMotion(c);
    road_step::RoadParts(c);
    road_step::SpeedRecords(c);
    qxl_Object_obj_road_controller_Step_2(self, self);
  }
}
BENCHMARK(BM_RoadStepDriving);

}  // namespace
