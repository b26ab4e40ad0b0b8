// The names the tutorials and the feedback effects bind at load, and the
// small helpers they share. Every binding lives in namespace `tut` with a
// prefix of its own, so no file of another part that meets these in a unity
// batch declares the same identifier.
// Invariant: every file of this folder takes its bindings from here; a read
// of a missing object answers undefined, and nothing here writes.
#pragma once

#include <cmath>
#include <cstring>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/Instance.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

#define TUT_VAR(name) \
  inline CVariableBinding tv_##name { #name }
#define TUT_FN(name) \
  inline CFunctionBinding tf_##name { #name }
// A function of another part (or of this one, so tests can stand in for it) called by its global name.
#define TUT_CALL(name) \
  inline CVariableBinding tc_##name { #name }
// The global initialiser of one of this folder's scripts: binds its name.
#define TUT_BIND(name)                           \
  inline CVariableBinding tutbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(tutbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

namespace tut {

// The step machine and its table.
TUT_VAR(active);
TUT_VAR(mode);
TUT_VAR(surf);
TUT_VAR(current_step);
TUT_VAR(active_messages);
TUT_VAR(message_tween_t);
TUT_VAR(message_tween_time);
TUT_VAR(active_arrows);
TUT_VAR(arrow_sprite);
TUT_VAR(arrow_ii);
TUT_VAR(arrow_iis);
TUT_VAR(arrow_is);
TUT_VAR(action_done);
TUT_VAR(wait_t);
TUT_VAR(wait_time);
TUT_VAR(steps);
TUT_VAR(step);
TUT_VAR(step_type);
TUT_VAR(step_message);
TUT_VAR(step_message_x);
TUT_VAR(step_message_y);
TUT_VAR(step_arrow_x);
TUT_VAR(step_arrow_y);
TUT_VAR(step_arrow_dir);
TUT_VAR(step_blur_masks);
TUT_VAR(step_blur_mask_x1);
TUT_VAR(step_blur_mask_y1);
TUT_VAR(step_blur_mask_x2);
TUT_VAR(step_blur_mask_y2);
TUT_VAR(step_wait_time);
TUT_VAR(active_message);
TUT_VAR(active_message_x);
TUT_VAR(active_message_y);
TUT_VAR(active_message_alpha);
TUT_VAR(active_arrow_x);
TUT_VAR(active_arrow_y);
TUT_VAR(active_arrow_dir);
// Highlight rectangles.
TUT_VAR(x1);
TUT_VAR(x2);
TUT_VAR(y1);
TUT_VAR(y2);
TUT_VAR(alpha);
TUT_VAR(tween_in);
TUT_VAR(tween_in_t);
TUT_VAR(tween_in_time);
TUT_VAR(tween_out);
TUT_VAR(tween_out_t);
TUT_VAR(tween_out_time);
// Prompts and the hint box.
TUT_VAR(sprite);
TUT_VAR(ii);
TUT_VAR(iis);
TUT_VAR(is);
TUT_VAR(text);
TUT_VAR(text_gp);
TUT_VAR(w);
TUT_VAR(h);
TUT_VAR(title);
TUT_VAR(title_x);
TUT_VAR(title_y);
TUT_VAR(text_x);
TUT_VAR(text_y);
TUT_VAR(text_w);
TUT_VAR(text_sep);
// Other objects' fields read here.
TUT_VAR(counter);
TUT_VAR(dest_pos);
TUT_VAR(car_x);
TUT_VAR(cam_x);
TUT_VAR(car_w);
TUT_VAR(road_y);
TUT_VAR(zoom_x);
TUT_VAR(zoom_y);
TUT_VAR(zoom_w);
TUT_VAR(zoom_h);
TUT_VAR(level_max);
TUT_VAR(gp_gb_mode);
// The floating effect.
TUT_VAR(number_string);
TUT_VAR(lvl_up_sfx_played);
TUT_VAR(linger_t);
TUT_VAR(linger_time);
TUT_VAR(start_y);
TUT_VAR(extra_y);
TUT_VAR(sprite_x_offset);
TUT_VAR(sprite_y_offset);
TUT_VAR(number_x_offset);
TUT_VAR(number_y_offset);
TUT_VAR(text_col);
TUT_VAR(ol_col);
TUT_VAR(draw_x);
TUT_VAR(draw_y);
TUT_VAR(actual_draw_x);
TUT_VAR(actual_draw_y);
TUT_VAR(hh_exp_mode);
TUT_VAR(hh_portait_offset);
TUT_VAR(hh_bar_w);
TUT_VAR(hh_bar_h);
TUT_VAR(hh_bar_x);
TUT_VAR(hh_bar_y);
TUT_VAR(hh_level);
TUT_VAR(hh_bar_exp_start);
TUT_VAR(hh_bar_exp_goal);
TUT_VAR(hh_bar_exp);
TUT_VAR(hh_bar_exp_max);
TUT_VAR(hh_bar_exp_passed);
TUT_VAR(hh_bar_perc);
TUT_VAR(tween_exp);
TUT_VAR(exp_tween_t);
TUT_VAR(exp_tween_time);
TUT_VAR(tween_y_change);
TUT_VAR(tween_t);
TUT_VAR(tween_time);
// The passive flash.
TUT_VAR(show_desc);
TUT_VAR(title_tween_time);
TUT_VAR(text_tween_time);
TUT_VAR(title_tween);
TUT_VAR(text_tween);
TUT_VAR(title_tween_out);
TUT_VAR(text_tween_out);
TUT_VAR(title_tween_t);
TUT_VAR(text_tween_t);
TUT_VAR(title_bg_sprite);
TUT_VAR(title_bg_sprite_ii);
TUT_VAR(title_bg_sprite_w);
TUT_VAR(title_w);
TUT_VAR(title_h);
TUT_VAR(title_text_extra);
TUT_VAR(text_h);
TUT_VAR(y_move);
TUT_VAR(draw_title_y);
TUT_VAR(text_bg_color);
TUT_VAR(text_ol_col);
TUT_VAR(title_x_in);
TUT_VAR(title_x_out);
// The reward message.
TUT_VAR(rewards);
TUT_VAR(reward_x);
TUT_VAR(reward_y_start);
TUT_VAR(reward_y_sep);
TUT_VAR(reward_type);
TUT_VAR(reward_amount);
TUT_VAR(reward_item);
TUT_VAR(reward_ailment);
TUT_VAR(close_message);
TUT_VAR(close_message_y);
// Sprite effects.
TUT_VAR(loops);
TUT_VAR(loops_max);
TUT_VAR(col);
TUT_VAR(delay);
TUT_VAR(destroy);
// The banner and the camera flash.
TUT_VAR(base_col);
TUT_VAR(warning_sprite);
TUT_VAR(ws_w);
TUT_VAR(start_x);
TUT_VAR(goal_x);
TUT_VAR(alpha_start);
TUT_VAR(fade_t);
TUT_VAR(fade_time);
// Element methods of the text library.
TUT_VAR(starting_format);
TUT_VAR(blend);
TUT_VAR(flash);
TUT_VAR(draw);

TUT_FN(keyboard_check_released);
TUT_FN(variable_instance_exists);
TUT_FN(alarm_set);
TUT_FN(draw_clear_alpha);
TUT_FN(draw_rectangle);
TUT_FN(draw_set_alpha);
TUT_FN(draw_set_colour);
TUT_FN(draw_set_font);
TUT_FN(draw_set_halign);
TUT_FN(draw_set_valign);
TUT_FN(draw_sprite);
TUT_FN(draw_sprite_ext);
TUT_FN(draw_surface);
TUT_FN(draw_text);
TUT_FN(draw_text_ext);
TUT_FN(instance_create_depth);
TUT_FN(instance_destroy);
TUT_FN(instance_exists);
TUT_FN(instance_find);
TUT_FN(instance_number);
TUT_FN(keyboard_check_pressed);
TUT_FN(random);
TUT_FN(round);
TUT_FN(show_debug_message);
TUT_FN(sprite_get_height);
TUT_FN(sprite_get_number);
TUT_FN(sprite_get_width);
TUT_FN(string);
TUT_FN(surface_create);
TUT_FN(surface_exists);
TUT_FN(surface_free);
TUT_FN(surface_reset_target);
TUT_FN(surface_set_target);
TUT_FN(variable_instance_get);
TUT_FN(variable_instance_set);

TUT_CALL(input_player_using_gamepad);
TUT_CALL(input_check_pressed);
TUT_CALL(scr_input_lclick_pressed);
TUT_CALL(scr_input_rclick_released);
TUT_CALL(quill);
TUT_CALL(scr_sfx_play);
TUT_CALL(scr_threat_get_icon_status);
TUT_CALL(scr_ailment_get_id);
TUT_CALL(scr_ailment_get_type);
TUT_CALL(scr_ailment_get_sprite);
TUT_CALL(scr_ailment_get_name);
TUT_CALL(scr_hh_get_button_sprite);
TUT_CALL(scr_hh_get_level);
TUT_CALL(scr_hh_get_max_exp);
TUT_CALL(scr_hh_get_exp);
TUT_CALL(scr_passive_skill_get_name);
TUT_CALL(scr_passive_skill_get_desc);
TUT_CALL(scr_trait_get_name);
TUT_CALL(scr_trait_get_desc);
TUT_CALL(scr_upgrade_get_name);
TUT_CALL(scr_upgrade_get_desc);
TUT_CALL(scr_gb_close);
TUT_CALL(scr_create_gui_effect);

// Fonts by index: a name look-up of that kind is not reliable.
constexpr int kFontFlashTitle = 5, kFontFlashDesc = 7, kFontBanner = 38;
constexpr int kFontSmall = 20, kFontPrompt = 66, kFontHintTitle = 67, kFontHintBody = 68;
constexpr int kWhite = 16777215, kNoone = -4;
constexpr int kAlignLeft = 0, kAlignCentre = 1, kAlignTop = 0, kAlignMiddle = 1, kAlignBottom = 2;
// Numbers within this of each other are equal for the game's scripts.
constexpr double kSlack = 0.00001;

inline bool Reached(double a, double b) { return a >= b - kSlack; }

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}
// A true flag or a non-zero number (a loaded save may hold 1 for true).
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }
inline bool IsText(const CValue& v, const char* text) {
  return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0;
}
inline double Num(const CValue& v, double fallback = 0) { return IsNumber(v) ? v.Real() : fallback; }

// The object's index, or noone when the data file has no such object.
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return index.Real() < 0 ? CValue(kNoone) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return index.Real() >= 0 && f.Call(tf_instance_exists, {index}).Bool();
}
// A number field of an object's first instance; false (and `out` untouched) when
// there is no instance, or it has no such field yet.
inline bool ReadField(const CScriptFrame& f, const char* object, const CVariableBinding& field, double* out) {
  const CValue index = Obj(f, object);
  if (index.Real() < 0 || !f.Call(tf_instance_exists, {index}).Bool()) return false;
  const CValue first = f.Call(tf_instance_find, {index, CValue(0)});
  if (!f.Call(tf_variable_instance_exists, {first, CValue(field.m_binding.name)}).Bool()) return false;
  const CValue v = f.Of(first, field);
  if (!IsNumber(v)) return false;
  *out = v.Real();
  return true;
}
inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  return f.Call(tf_instance_create_depth, {CValue(x), CValue(y), CValue(depth), Game_ObjectIndex(f, object)});
}
// The engine's own instance variables go through the instance built-ins.
inline CValue SelfId(const CScriptFrame& f) { return CValue(Script_Instance(f.self)->m_id); }
inline CValue Mine(const CScriptFrame& f, const char* name) {
  return f.Call(tf_variable_instance_get, {SelfId(f), CValue(name)});
}
inline void SetMine(const CScriptFrame& f, const char* name, const CValue& value) {
  f.Call(tf_variable_instance_set, {SelfId(f), CValue(name), value});
}
// The engine's own position and image fields of self, read directly (the hot draws read them every frame).
inline const CInstance& Me(const CScriptFrame& f) { return *Script_Instance(f.self); }
inline void Inherited(const CScriptFrame& f) {
  event_inherited_direct(Script_Instance(f.self), Script_Instance(f.other));
}

// The full-screen blur lives on the world drawer; without one (a test world) there is none to fade.
inline void Blur(const CScriptFrame& f, bool on) {
  if (Exists(f, "obj_world_drawer")) f.Call(qxl_Script_scr_full_screen_blur, {CValue(on)});
}
inline bool UsingGamepad(const CScriptFrame& f) { return Flag(Game_CallByName(f, tc_input_player_using_gamepad)); }
inline bool ClickPressed(const CScriptFrame& f) { return Flag(Game_CallByName(f, tc_scr_input_lclick_pressed)); }

// A run counter slot of the stats controller, tested for truth.
inline bool SlotSet(const CScriptFrame& f, int slot) {
  if (!Exists(f, "obj_stats_controller")) return false;
  const CValue counter = f.Of(Obj(f, "obj_stats_controller"), tv_counter);
  return counter.Kind() == VALUE_ARRAY && slot < counter.Length() && Flag(counter[slot]);
}
inline void SetSlot(const CScriptFrame& f, int slot) {
  if (Exists(f, "obj_stats_controller")) f.Of(Obj(f, "obj_stats_controller"), tv_counter)[slot] = CValue(true);
}

}  // namespace tut
