// The arrival probe of tests/game/road/places.toml, for the scenario run on
// its own (no test world): it takes the run to the game room and, once the
// road controller is there, puts the car at the last stretch of a road that
// ends at a place of three options (a shop, a person talked to 40 px in, a
// garage); the controller's own step then slows down, arrives and rolls the
// car onto the first option. Under a test world it does nothing.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/step/PlaceNames.h"
#include "tests/game/stats/stats_world.h"

namespace place_arrival_probe {

inline CVariableBinding place_arrival_probe_set{"place_arrival_probe_set"};
// The arrival's hooks react with parts this game leaves out: they do nothing here.
inline CVariableBinding place_arrival_hooks[] = {CVariableBinding{"scr_trigger_dest_arriving"},
                                                 CVariableBinding{"scr_trigger_dest_arrive"},
                                                 CVariableBinding{"scr_trigger_dest_arrived"}};
QXL_SCRIPT(place_arrival_probe_no_hook) {}

void List(const CScriptFrame& f, const CValue& target, const CVariableBinding& b, std::initializer_list<CValue> items) {
  int32_t i = 0;
  for (const CValue& v : items) f.Of(target, b)[i++] = v;
}

void Arrive(const CScriptFrame& f, const CValue& road) {
  f.Of(road, rc_initialized) = CValue(true);
  f.Of(road, rc_mode) = CValue("road");
  f.Of(road, rc_road_mode) = CValue("driving");
  f.Of(road, rc_stopped) = CValue(false);
  f.Of(road, rc_road_length) = CValue(72000);
  f.Of(road, rc_road_signs) = CValue(0);
  f.Of(road, rc_dest_mode) = CValue("normal");
  f.Of(road, rc_road_t) = CValue(7190);
  f.Of(road, rc_slowing_down) = CValue(true);
  f.Of(road, rc_next_dest_length) = CValue(2000);
  f.Of(road, rpl_next_dest_options) = CValue(3);
  List(f, road, rc_next_dest_option_x, {CValue(400), CValue(900), CValue(1500)});
  List(f, road, rc_next_dest_option_bar_x, {CValue(20), CValue(45), CValue(75)});
  List(f, road, rpl_next_dest_option, {CValue("building"), CValue("person"), CValue("building")});
  List(f, road, rpl_next_dest_option_person_id, {CValue(-1), CValue(0), CValue(-1)});
  List(f, road_kit::Make(f, "obj_people_list"), rpl_person_interact_x, {CValue(40)});
  // The option strip's overlay looks the options' types up in the destination list.
  road_kit::Make(f, "obj_destination_list");
}

QXL_EVENT(obj_place_arrival_probe, Create, 0) {
  Global(place_arrival_probe_set) = CValue(false);
  if (g_statsWorld != nullptr) return;
  for (const CVariableBinding& hook : place_arrival_hooks) {
    Global(hook) = CValue::Method(&qxl_Script_place_arrival_probe_no_hook, nullptr);
  }
}

QXL_EVENT(obj_place_arrival_probe, Step, 1) {
  if (g_statsWorld != nullptr || road_kit::Flag(Global(place_arrival_probe_set).Get())) return;
  if (!road_kit::InGameRoom()) {
    f.Call(fn_room_goto, {CValue(3)});
    return;
  }
  if (!road_kit::Exists(f, "obj_road_controller")) return;
  Arrive(f, road_kit::Obj(f, "obj_road_controller"));
  Global(place_arrival_probe_set) = CValue(true);
}

}  // namespace place_arrival_probe
