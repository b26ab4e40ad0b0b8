// The traffic controller's five lanes and the reactions that retune them to
// the road phase and the city, the pause switch, and the road controller's
// scripted (hand-moved) cars.
// Invariant: each reaction fires once per change of state (its flag blocks
// it until the opposite reaction clears it); the controller's Clean Up and
// the scripted-car clear destroy every car they let go, so no engine sound
// outlives its car.
#include "game/scenery/traffic/TrafficKit.h"
#include "game/stats/StatsKit.h"

namespace traffic_controller {

using namespace traffic_kit;

const CVariableBinding* const kLanes[] = {&tr_meeting_cars, &tr_behind_cars, &tr_speeding_cars, &tr_bg_cars_a,
                                          &tr_bg_cars_b};

CValue Lane(const CScriptFrame& f, double dir) { return f.New(qxl_id_struct_traffic_line, {CValue(dir)}); }
void Freq(const CScriptFrame& f, const CVariableBinding& lane, double freq) {
  Call(f, f.Self(lane).Get(), tr_change_spawn_freq, {CValue(freq)});
}
void Field(const CScriptFrame& f, const CVariableBinding& lane, const CVariableBinding& field, const CValue& v) {
  f.Of(f.Self(lane).Get(), field) = v;
}

}  // namespace traffic_controller

QXL_SCRIPT(scr_traffic_pause) { f.Of(traffic_kit::Controller(f), tr_pause_all_cars) = f.Arg(0); }
TR_BIND_SCRIPT(scr_traffic_pause)

QXL_EVENT(obj_traffic_controller, Create, 0) {
  using namespace traffic_controller;
  const CValue meeting = Lane(f, -1);
  f.Self(tr_meeting_cars) = meeting;
  Call(f, meeting, tr_change_spawn_freq, {CValue(120)});
  f.Of(meeting, tr_road_y_offset) = CValue(1);
  // The saved flag is read by its truth value.
  f.Self(tr_pause_all_cars) = CValue(stats_kit::Flag(stats_kit::Read(f, "obj_save_controller", tr_pause_traffic)));
  f.Self(tr_reacted_to_road_start) = CValue(false);
  f.Self(tr_reacted_to_road_end) = CValue(false);
  f.Self(tr_reacted_to_city_enter) = CValue(false);
  f.Self(tr_reacted_to_city_exit) = CValue(false);
  const CValue behind = Lane(f, 1);
  f.Self(tr_behind_cars) = behind;
  Call(f, behind, tr_change_spawn_freq, {CValue(-1)});
  f.Of(behind, tr_base_speed) = CValue(4.25);
  f.Of(behind, tr_static_speed) = CValue(true);
  const CValue speeding = Lane(f, 1);
  f.Self(tr_speeding_cars) = speeding;
  f.Of(speeding, tr_base_speed) = CValue(6);
  f.Of(speeding, tr_road_y_offset) = CValue(1);
  for (const CVariableBinding* name : {&tr_bg_cars_a, &tr_bg_cars_b}) {
    const CValue lane = Lane(f, name == &tr_bg_cars_a ? 1 : -1);
    f.Self(*name) = lane;
    Call(f, lane, tr_change_spawn_freq, {CValue(120)});
    f.Of(lane, tr_base_speed) = CValue(4.25);
    f.Of(lane, tr_static_speed) = CValue(true);
    f.Of(lane, tr_destroy_dist) = CValue(512);
    f.Of(lane, tr_bg_layer) = CValue(6);
  }
}

QXL_EVENT(obj_traffic_controller, Step, 0) {
  using namespace traffic_controller;
  for (const CVariableBinding* lane : kLanes) Call(f, f.Self(*lane).Get(), tr_update);
  const CValue mode = RoadSoft(f, "mode");
  if (IsText(mode, "road") && !f.Self(tr_reacted_to_road_start).Bool()) {
    Freq(f, tr_speeding_cars, 800);
    Field(f, tr_speeding_cars, tr_base_speed, CValue(6));
    Freq(f, tr_behind_cars, 600);
    Field(f, tr_behind_cars, tr_destroy_mode, CValue("left"));
    f.Self(tr_reacted_to_road_start) = CValue(true);
    f.Self(tr_reacted_to_road_end) = CValue(false);
  } else if (IsText(mode, "destination") && !f.Self(tr_reacted_to_road_end).Bool()) {
    Freq(f, tr_speeding_cars, 200);
    Field(f, tr_speeding_cars, tr_base_speed, CValue(3));
    Freq(f, tr_behind_cars, -1);
    Field(f, tr_behind_cars, tr_destroy_mode, CValue("right"));
    f.Self(tr_reacted_to_road_end) = CValue(true);
    f.Self(tr_reacted_to_road_start) = CValue(false);
  }
  const CValue types = RoadSoft(f, "bg_layer_type");
  const bool city = types.Length() > 6 && IsText(types[6], "town_country_6");
  if (city && !f.Self(tr_reacted_to_city_enter).Bool()) {
    // Cleared before spawning restarts, so new city cars are not shed off screen.
    Field(f, tr_bg_cars_a, tr_delete_all_cars, CValue(false));
    Field(f, tr_bg_cars_b, tr_delete_all_cars, CValue(false));
    Freq(f, tr_bg_cars_a, 120);
    Freq(f, tr_bg_cars_b, 120);
    f.Self(tr_reacted_to_city_enter) = CValue(true);
    f.Self(tr_reacted_to_city_exit) = CValue(false);
  } else if (!city && !f.Self(tr_reacted_to_city_exit).Bool()) {
    Field(f, tr_bg_cars_a, tr_delete_all_cars, CValue(true));
    Field(f, tr_bg_cars_b, tr_delete_all_cars, CValue(true));
    Freq(f, tr_bg_cars_a, -1);
    Freq(f, tr_bg_cars_b, -1);
    f.Self(tr_reacted_to_city_enter) = CValue(false);
    f.Self(tr_reacted_to_city_exit) = CValue(true);
  }
}

// The lanes go with the controller: every car is destroyed (its sounds stop)
// and every list freed, so a room change or a restart leaves nothing looping.
QXL_EVENT(obj_traffic_controller, CleanUp, 0) {
  using namespace traffic_controller;
  for (const CVariableBinding* name : kLanes) {
    const CValue lane = f.Self(*name).Get();
    if (lane.Obj() == nullptr) continue;
    const CValue list = f.Of(lane, tr_list).Get();
    const int32_t n = f.Call(trfn_ds_list_size, {list}).Int();
    for (int32_t i = 0; i < n; ++i) Call(f, f.Call(trfn_ds_list_find_value, {list, CValue(i)}), tr_destroy);
    f.Call(trfn_ds_list_destroy, {list});
  }
}

QXL_SCRIPT(scr_road_controller_add_c_car) {
  using namespace traffic_kit;
  const CValue road = Road(f);
  const int32_t n = f.Of(road, tr_controlled_cars).Int();
  const CValue car = f.New(qxl_id_struct_traffic_car, {f.Arg(0), f.Arg(1), f.Arg(2), CValue(0)});
  f.Of(car, tr_move_manually) = CValue(true);
  f.Of(road, tr_controlled_car)[n] = car;
  f.Of(road, tr_controlled_car_identifier)[n] = f.Arg(3);
  f.Of(road, tr_controlled_cars) = CValue(n + 1);
  f.Return(f.Of(road, tr_controlled_car)[n].Get());
}
TR_BIND_SCRIPT(scr_road_controller_add_c_car)

QXL_SCRIPT(scr_road_controller_clear_cars) {
  using namespace traffic_kit;
  const CValue road = Road(f);
  const int32_t n = f.Of(road, tr_controlled_cars).Int();
  for (int32_t i = 0; i < n; ++i) {
    Call(f, f.Of(road, tr_controlled_car)[i].Get(), tr_destroy);
    f.Of(road, tr_controlled_car)[i] = CValue();
  }
  f.Of(road, tr_controlled_cars) = CValue(0);
}
TR_BIND_SCRIPT(scr_road_controller_clear_cars)
