// The names the destination block binds beyond the controller's shared list
// (rpl_ for variables, rplfn_ for built-ins, plcall_ for scripts of other parts called
// by their global names). Kept apart so the shared list stays untouched.
// Invariant: every file of the destination block takes these from here, and
// no name here is also bound through RoadNames.h.
#pragma once

#include "game/road/RoadKit.h"

#define PLACE_VAR(name) \
  inline CVariableBinding rpl_##name { #name }
#define PLACE_FN(name) \
  inline CFunctionBinding rplfn_##name { #name }
#define PLACE_CALL(name) \
  inline CVariableBinding plcall_##name { #name }

PLACE_FN(instance_find);
PLACE_FN(instance_number);
PLACE_FN(keyboard_check_pressed);

PLACE_CALL(input_check);
PLACE_CALL(input_check_pressed);
PLACE_CALL(input_value);
PLACE_CALL(scr_can_move_car);
PLACE_CALL(scr_car_window_close);
PLACE_CALL(scr_create_dest_dot);
PLACE_CALL(scr_driver_change_sprite);
PLACE_CALL(scr_input_deactivate_mouse);
PLACE_CALL(scr_input_rclick);
PLACE_CALL(scr_input_rclick_pressed);
PLACE_CALL(scr_leave_dest);
PLACE_CALL(scr_map_open);
PLACE_CALL(scr_quest_get_id);
PLACE_CALL(scr_quest_got);
PLACE_CALL(scr_race_complete);
PLACE_CALL(scr_sound_fade_out);
PLACE_CALL(scr_top_close_button_active);
PLACE_CALL(scr_trigger_dest_arrived);

PLACE_VAR(dest_intro_time);
PLACE_VAR(dest_intro_time_race);
PLACE_VAR(dest_tween_goal);
PLACE_VAR(dest_tween_option);
PLACE_VAR(dest_tween_start);
PLACE_VAR(dest_tween_t);
PLACE_VAR(dest_tween_time);
PLACE_VAR(dest_tween_time_normal);
PLACE_VAR(from_exit_sign);
PLACE_VAR(hovered_dest_option);
PLACE_VAR(interact_button);
PLACE_VAR(interact_button_show);
PLACE_VAR(interactable);
PLACE_VAR(leave_mode);
PLACE_VAR(next_dest_option);
PLACE_VAR(next_dest_option_dot);
PLACE_VAR(next_dest_option_draw_x);
PLACE_VAR(next_dest_option_person);
PLACE_VAR(next_dest_option_person_id);
PLACE_VAR(next_dest_options);
PLACE_VAR(old_car_pos);
PLACE_VAR(person_interact_x);
PLACE_VAR(race_car_loop);
PLACE_VAR(race_complete);
PLACE_VAR(show);
PLACE_VAR(side_stop_length);
PLACE_VAR(side_stop_option_bar_x);
PLACE_VAR(side_stop_option_dot);
PLACE_VAR(side_stop_option_draw_x);
PLACE_VAR(side_stop_option_x);
PLACE_VAR(stat_menu_show);
PLACE_VAR(zoom_mode);

namespace place_kit {

using namespace road_kit;

// A variable of another instance, undefined when that instance never set
// it (reading an unset variable of another instance raises).
inline CValue Field(const CScriptFrame& f, const CValue& instance, const CVariableBinding& b) {
  if (!IsNumber(instance) || Num(instance, -1) < 0) return CValue();
  if (!f.Call(rfn_variable_instance_exists, {instance, CValue(b.m_binding.name)}).Bool()) return CValue();
  return f.Of(instance, b).Get();
}
// The same of an object's first instance.
inline CValue SafeRead(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  return road_kit::Exists(f, object) ? Field(f, f.Call(rplfn_instance_find, {road_kit::Obj(f, object), CValue(0)}), b)
                                     : CValue();
}

// Writes element i of an array field of self.
inline void SetAt(const CScriptFrame& f, const CVariableBinding& b, int32_t i, const CValue& v) { f.Self(b)[i] = v; }
// A field that must be a number, with the fallback of the controller's set-up.
inline int32_t Count(const CScriptFrame& f, const CVariableBinding& b) {
  const double n = R(f, b);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}
// A person's talking offset from the people list, 0 when it has none.
inline double InteractX(const CScriptFrame& f, int32_t option) {
  const CValue xs = SafeRead(f, "obj_people_list", rpl_person_interact_x);
  const int32_t id = static_cast<int32_t>(AtNum(f, rpl_next_dest_option_person_id, option, -1));
  return (id >= 0 && id < xs.Length()) ? Num(xs[id]) : 0;
}
inline bool IsPerson(const CScriptFrame& f, int32_t option) {
  return IsText(At(f, rpl_next_dest_option, option), "person");
}
// A live instance (a marker, a person), not noone or a number that names none.
inline bool Live(const CScriptFrame& f, const CValue& v) {
  return IsNumber(v) && Num(v, -1) >= 0 && f.Call(rfn_instance_exists, {v}).Bool();
}

// The active flag of an object's first instance, false when it has none.
inline bool Active(const CScriptFrame& f, const char* object) { return Flag(SafeRead(f, object, rc_active)); }

}  // namespace place_kit
