// Names the car menu's sub-steps bind beyond the road controller's own list:
// the scripts of other parts they call by global name (cmc_) and the fields
// of other objects and of the controller they read (cmv_), kept apart from
// RoadNames.h so that the road's other files never meet them in a batch.
// Invariant: each name here is bound once in game/, under these prefixes.
#pragma once

#include <string>

#include "game/road/RoadKit.h"
#include "scriptlibs/input/system/InputScripts.h"

QXL_DECLARE_SCRIPT(input_direction);

#define CM_VAR(name) \
  inline CVariableBinding cmv_##name { #name }
#define CM_CALL(name) \
  inline CVariableBinding cmc_##name { #name }

CM_CALL(scr_gas_meter_angle);
CM_CALL(scr_can_open_car_menu);
CM_CALL(scr_waiting_for_tutorial);
CM_CALL(scr_car_clicked);
CM_CALL(scr_gb_close);
CM_CALL(input_check_pressed);
CM_CALL(input_direction);
CM_CALL(input_distance);
CM_CALL(scr_tutorial_action_done);
CM_CALL(scr_stat_check);
CM_CALL(scr_item_got);
CM_CALL(scr_item_get_id);
CM_CALL(scr_upgrade_got);
CM_CALL(scr_upgrade_get_id);
CM_CALL(scr_input_rclick_pressed);
CM_CALL(scr_menu_text_get);
CM_CALL(scr_tooltip_show);
CM_CALL(scr_stat_durability_hl);
CM_CALL(scr_car_menu_sound_select);
CM_CALL(scr_close_car_menu);
CM_CALL(scr_inventory_close);
CM_CALL(scr_inventory_close_action);
CM_CALL(scr_trigger_side_stop_leave);
CM_CALL(scr_map_open);
CM_CALL(scr_create_prompt);
CM_CALL(scr_create_prompt_empty);
CM_CALL(scr_journal_open);
CM_CALL(scr_music_menu_open);
CM_CALL(scr_calendar_open);
CM_CALL(scr_sleep_in_car);
CM_CALL(scr_black_out_select_option);

CM_VAR(gas_meter_angle_goal);
CM_VAR(__players);
CM_VAR(__verb_state_dict);
inline CFunctionBinding cmfn_variable_struct_exists{"variable_struct_exists"};
CM_VAR(gp_gb_mode);
CM_VAR(gp_status_mode);
CM_VAR(car_rest_durability_cost);
CM_VAR(car_rest_energy_gain);
CM_VAR(car_rest_energy_gain_tent);
CM_VAR(car_rest_energy_gain_tent_rack);
CM_VAR(bo_walk_energy_cost);
CM_VAR(bo_walk_money_cost);
CM_VAR(bo_tow_money_cost);
CM_VAR(phone_success_chance);
CM_VAR(mouse_ii);
CM_VAR(bottom_ui_y_extra);
CM_VAR(IGNORE_CAMERA_SPLIT);
CM_VAR(TRAILER_BUILD);
CM_VAR(prev_left_screen_alpha);
CM_VAR(prev_right_screen_alpha);
CM_VAR(tcb_left_current_mode);
CM_VAR(tcb_right_current_mode);
CM_VAR(interact_button);
CM_VAR(skill_points);
CM_VAR(dest_locked);
CM_VAR(dest_name);
CM_VAR(MAP_DEST_ID);

namespace car_menu {

// The controller's per-slot arrays are [cm_mode][slot].
inline CValue Slot(const CScriptFrame& f, const CVariableBinding& b, int m, int j) {
  const CValue a = f.Self(b).Get();
  if (m < 0 || m >= a.Length()) return CValue();
  const CValue row = a[m];
  return (j >= 0 && j < row.Length()) ? row[j] : CValue();
}
inline int Mode(const CScriptFrame& f) { return int(road_kit::R(f, rc_cm_mode)); }
inline int Count(const CScriptFrame& f) { return int(road_kit::AtNum(f, rc_cm_options, Mode(f))); }
// A field of the run record, or the fallback without one.
inline double Stat(const CScriptFrame& f, const CVariableBinding& b, double fallback) {
  return road_kit::Num(road_kit::Read(f, "obj_stats_controller", b), fallback);
}
inline bool Pressed(const CScriptFrame& f, const char* verb) {
  return road_kit::Flag(road_kit::Call(f, cmc_input_check_pressed, {CValue(verb)}));
}
inline bool TutorialWaits(const CScriptFrame& f) {
  return road_kit::Flag(road_kit::Call(f, cmc_scr_waiting_for_tutorial));
}
inline bool HasItem(const CScriptFrame& f, const char* item) {
  return road_kit::Flag(road_kit::Call(f, cmc_scr_item_got, {road_kit::Call(f, cmc_scr_item_get_id, {CValue(item)})}));
}
inline bool HasUpgrade(const CScriptFrame& f, const char* upgrade) {
  return road_kit::Flag(
      road_kit::Call(f, cmc_scr_upgrade_got, {road_kit::Call(f, cmc_scr_upgrade_get_id, {CValue(upgrade)})}));
}
inline bool HasAilment(const CScriptFrame& f, const char* ailment) {
  return road_kit::Flag(road_kit::Call(f, rcall_scr_ailment_got, {CValue(ailment)}));
}
inline double StatNow(const CScriptFrame& f, const char* stat) {
  return road_kit::Num(road_kit::Call(f, cmc_scr_stat_check, {CValue(stat)}));
}

// A stick as four verbs: its direction in degrees (0 at rest) and its
// deflection. A verb the input configuration does not define answers no
// value; such a stick reads at rest rather than raising inside the Step.
struct Stick {
  double dir = 0, dist = 0;
};
// Whether player 0 of the input library knows the verb (its readings raise
// for one it does not).
inline bool VerbKnown(const CScriptFrame& f, const CValue& verb) {
  const CValue global = InputLib_StateOf(const_cast<CScriptFrame&>(f), qxl_id_input_direction);
  const CValue players = Var(global, cmv___players).Get();
  if (players.Length() == 0) return false;
  const CValue dict = Var(players[0], cmv___verb_state_dict).Get();
  return dict.Obj() != nullptr && f.Call(cmfn_variable_struct_exists, {dict, verb}).Bool();
}
inline Stick ReadStick(const CScriptFrame& f, const char* side) {
  const std::string s(side);
  const CValue v[] = {CValue((s + "_left").c_str()), CValue((s + "_right").c_str()), CValue((s + "_up").c_str()),
                      CValue((s + "_down").c_str())};
  for (const CValue& verb : v) {
    if (!VerbKnown(f, verb)) return {};
  }
  return {road_kit::Num(road_kit::Call(f, cmc_input_direction, {CValue(0), v[0], v[1], v[2], v[3]})),
          road_kit::Num(road_kit::Call(f, cmc_input_distance, {v[0], v[1], v[2], v[3]}))};
}

}  // namespace car_menu
