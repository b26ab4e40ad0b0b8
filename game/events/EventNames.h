// The names the event cards, the pop-up queue, the check meter and the
// debug browser bind at load, declared once here. Their C++ names carry this
// folder's prefix (evv_, evf_, evc_), so no other file of the game defines
// the same binding twice in one batch; two bindings of one name bind to the
// same thing.
// Invariant: every file of this folder takes its bindings from here.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"

#define EVENT_VAR(name) \
  inline CVariableBinding evv_##name { #name }
#define EVENT_BUILTIN(name) \
  inline CFunctionBinding evf_##name { #name }
// A script of another part, called through its global name.
#define EVENT_CALL(name) \
  inline CVariableBinding evc_##name { #name }
// The global initialiser that binds script `name` to its global name.
#define EVENT_BIND_SCRIPT(name) \
  EVENT_CALL(name);             \
  QXL_GLOBAL_SCRIPT(name) { Global(evc_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

EVENT_BUILTIN(abs);
EVENT_BUILTIN(alarm_set);
EVENT_BUILTIN(draw_line);
EVENT_BUILTIN(draw_rectangle);
EVENT_BUILTIN(draw_set_colour);
EVENT_BUILTIN(draw_set_font);
EVENT_BUILTIN(draw_set_halign);
EVENT_BUILTIN(draw_set_valign);
EVENT_BUILTIN(draw_sprite);
EVENT_BUILTIN(draw_text);
EVENT_BUILTIN(draw_text_ext);
EVENT_BUILTIN(instance_create_depth);
EVENT_BUILTIN(instance_destroy);
EVENT_BUILTIN(instance_exists);
EVENT_BUILTIN(irandom);
EVENT_BUILTIN(keyboard_check_pressed);
EVENT_BUILTIN(mouse_clear);
EVENT_BUILTIN(mouse_wheel_down);
EVENT_BUILTIN(mouse_wheel_up);
EVENT_BUILTIN(show_debug_message);
EVENT_BUILTIN(string);
EVENT_BUILTIN(string_width);
EVENT_BUILTIN(variable_instance_get);
EVENT_BUILTIN(variable_instance_set);

// Globals.
EVENT_VAR(ROAD_SPEED_MULTIPLIER);
EVENT_VAR(COL_NO_TRAIT);
EVENT_VAR(MX);
EVENT_VAR(MY);

// The event table on obj_event_list.
EVENT_VAR(events);
EVENT_VAR(event);
EVENT_VAR(event_sort);
EVENT_VAR(event_title);
EVENT_VAR(event_text);
EVENT_VAR(event_tags);
EVENT_VAR(event_tag);
EVENT_VAR(event_options);
EVENT_VAR(event_option);
EVENT_VAR(event_option_type);
EVENT_VAR(event_option_stats);
EVENT_VAR(event_check);
EVENT_VAR(event_choice_event);
EVENT_VAR(event_shop_tags);
EVENT_VAR(event_option_reqs);
EVENT_VAR(event_option_costs);
EVENT_VAR(event_option_rewards);
EVENT_VAR(event_option_win);
EVENT_VAR(event_option_lose);
EVENT_VAR(road_events);
EVENT_VAR(road_event);
EVENT_VAR(road_event_time);

// The event window, obj_event.
EVENT_VAR(title);
EVENT_VAR(text);
EVENT_VAR(font);
EVENT_VAR(subject_id);
EVENT_VAR(type);
EVENT_VAR(w);
EVENT_VAR(h);
EVENT_VAR(title_x);
EVENT_VAR(title_y);
EVENT_VAR(text_y);
EVENT_VAR(skill_check_traits);
EVENT_VAR(skill_check_option_id);
EVENT_VAR(doing_skill_check);
EVENT_VAR(skill_check);
EVENT_VAR(next_event);
EVENT_VAR(options);
EVENT_VAR(option_x_spacing);
EVENT_VAR(option_y);
EVENT_VAR(option_frame_w);
EVENT_VAR(option_frame_h);
EVENT_VAR(req_spacing);
EVENT_VAR(reqs_y);
EVENT_VAR(cost_spacing);
EVENT_VAR(costs_y);
EVENT_VAR(give_reward);
EVENT_VAR(reward_option);
EVENT_VAR(energy_spacing);
EVENT_VAR(car_health_spacing);
EVENT_VAR(road_timer_active);
EVENT_VAR(road_timer_t);
EVENT_VAR(road_timer_time);
EVENT_VAR(road_timer_w);
EVENT_VAR(road_timer_h);
EVENT_VAR(road_timer_x1);
EVENT_VAR(road_timer_x2);
EVENT_VAR(road_timer_y1);
EVENT_VAR(road_timer_y2);
EVENT_VAR(close_button_x);
EVENT_VAR(close_button_y);
EVENT_VAR(close_button);
EVENT_VAR(close_button_frame_w);
EVENT_VAR(close_button_frame_h);
EVENT_VAR(option);
EVENT_VAR(option_type);
EVENT_VAR(option_button);
EVENT_VAR(option_stats_string);
EVENT_VAR(_option_stats);
EVENT_VAR(option_stat);
EVENT_VAR(option_stat_amount);
EVENT_VAR(costs);
EVENT_VAR(cost);
EVENT_VAR(cost_amount);
EVENT_VAR(reqs);
EVENT_VAR(req);
EVENT_VAR(req_met_type);
EVENT_VAR(option_rewards_string);
EVENT_VAR(i);
EVENT_VAR(j);
// Buttons and the other parts' objects the window reads.
EVENT_VAR(active);
EVENT_VAR(hovered);
EVENT_VAR(clicked);
EVENT_VAR(money);
EVENT_VAR(person_ignore);
EVENT_VAR(speeded_amount);
EVENT_VAR(low_amount);
EVENT_VAR(show_options);
EVENT_VAR(mode);

// The pop-up queue, obj_event_queue.
EVENT_VAR(queue_type);
EVENT_VAR(queue_id);
EVENT_VAR(queue_length);
EVENT_VAR(qc);

// The check meter, obj_skill_check.
EVENT_VAR(skill_w);
EVENT_VAR(skill_x);
EVENT_VAR(pointer_x);
EVENT_VAR(pointer_speed);
EVENT_VAR(pressed);
EVENT_VAR(clear);

// The debug browser, obj_event_debug (and the enemy table it lists).
EVENT_VAR(text_sep);
EVENT_VAR(max_events);
EVENT_VAR(events_start);
EVENT_VAR(event_hovered);
EVENT_VAR(event_name);
EVENT_VAR(event_text_width);
EVENT_VAR(enemies);
EVENT_VAR(enemy);

// Scripts of other parts.
EVENT_CALL(scr_create_button_text);
EVENT_CALL(scr_draw_button);
EVENT_CALL(scr_tooltip_show);
EVENT_CALL(scr_draw_gui_begin);
EVENT_CALL(scr_draw_gui_end);
EVENT_CALL(scr_stat_check);
EVENT_CALL(scr_stat_change);
EVENT_CALL(scr_ailment_got);
EVENT_CALL(scr_ailment_cure);
EVENT_CALL(scr_road_buffs_get_cost_mod);
EVENT_CALL(scr_give_reward);
EVENT_CALL(scr_person_done);
EVENT_CALL(scr_person_get_id);
EVENT_CALL(scr_dialogue_get_id);
EVENT_CALL(scr_create_dialogue);
EVENT_CALL(scr_create_skill_check);
EVENT_CALL(scr_get_trait_text_color);
EVENT_CALL(scr_input_lclick_pressed);
EVENT_CALL(scr_skill_gain);
EVENT_CALL(scr_create_ending);
EVENT_CALL(scr_skill_tree_add);
EVENT_CALL(scr_skill_tree_get_dev_name);
EVENT_CALL(scr_gain_skill_point);
EVENT_CALL(scr_trait_gain);
EVENT_CALL(scr_trait_get_dev_name);
EVENT_CALL(scr_passive_skill_gain);
EVENT_CALL(scr_quest_complete);
EVENT_CALL(scr_quest_fail);
EVENT_CALL(scr_create_quest_window);
EVENT_CALL(scr_music_unlock);
EVENT_CALL(scr_road_controller_start_road_event);

// Asset indices the cards use.
inline constexpr int kEventFontSmall = 7;  // letter spacing 6, line spacing 8
inline constexpr int kEventFontTitle = 8;  // letter spacing 10, line spacing 11
inline constexpr int kEventEnergyIcon = 4283;
inline constexpr int kEventCarHealthIcon = 4239;
inline constexpr double kEventNoInstance = -4;

// Helpers shared by the folder's files.
namespace event_kit {

inline CValue Obj(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
inline bool Exists(const CScriptFrame& f, const char* name) {
  return f.Call(evf_instance_exists, {Obj(f, name)}).Bool();
}
inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}
// A number (an asset or instance reference by its index), or 0 for anything
// else (an array element never written).
inline double Num(const CValue& v) { return IsNumber(v) ? v.Real() : 0; }
inline std::string Text(const CValue& v) { return v.Text() != nullptr ? std::string(v.Text()) : std::string(); }
inline bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && Text(v) == text; }
// Element i of a value; undefined when the value is no array or is shorter
// (a field no line of the table wrote stays unset).
inline CValue At(const CValue& v, int32_t i) {
  return v.Kind() == VALUE_ARRAY && i >= 0 && i < v.Length() ? v[i] : CValue();
}
inline CValue At(const CValue& v, int32_t i, int32_t j) { return At(At(v, i), j); }
// A built-in variable (x, y) of an instance, by name.
inline CValue Get(const CScriptFrame& f, const CValue& instance, const char* name) {
  return f.Call(evf_variable_instance_get, {instance, CValue(name)});
}
inline void Set(const CScriptFrame& f, const CValue& instance, const char* name, const CValue& value) {
  f.Call(evf_variable_instance_set, {instance, CValue(name), value});
}

}  // namespace event_kit
