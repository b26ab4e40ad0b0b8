// The names the hitchhiker screens bind at load (stop buttons, preview card,
// menu, pick-up message, level-up window, experience delayer, fade), with
// this folder's screen prefixes (hsv_ variables, hsf_ built-ins, hsc_
// scripts of other parts called by their global name), and the few helpers
// these screens share.
// Invariant: a name HitchhikerNames.h already binds is taken from there,
// never bound twice; every script of another part goes through its global
// name, so a callee not built yet answers undefined and test stand-ins
// meet it.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/hitchhikers/HitchhikerNames.h"

// The menu's openers (MenuOpen.cpp), for direct calls from tests.
QXL_DECLARE_SCRIPT(scr_open_hh_menu);
QXL_DECLARE_SCRIPT(scr_open_hh_menu_pickup);

#define HS_VAR(name) \
  inline CVariableBinding hsv_##name { #name }
#define HS_BUILTIN(name) \
  inline CFunctionBinding hsf_##name { #name }
#define HS_CALL(name) \
  inline CVariableBinding hsc_##name { #name }

HS_BUILTIN(sprite_get_width);
HS_BUILTIN(sprite_get_height);
HS_BUILTIN(draw_sprite_stretched);
HS_BUILTIN(round);

// Scripts of other parts.
HS_CALL(scr_create_button);
HS_CALL(scr_create_button_text);
HS_CALL(scr_draw_button);
HS_CALL(scr_tween_ease_in_out_back);
HS_CALL(scr_tween_in_lin);
HS_CALL(scr_draw_text_transformed_outline);
HS_CALL(scr_draw_gui_begin);
HS_CALL(scr_draw_gui_end);
HS_CALL(scr_ui_draw_divider);
HS_CALL(scr_dark_screen_left);
HS_CALL(scr_dark_screen_right);
HS_CALL(scr_gb_close);
HS_CALL(scr_top_close_button_right_activate);
HS_CALL(scr_top_close_button_right_deactivate);
HS_CALL(scr_top_close_button_right_clicked);
HS_CALL(scr_tooltip_show);
HS_CALL(scr_create_prompt);
HS_CALL(scr_create_prompt_empty);
HS_CALL(scr_input_lclick_pressed);
HS_CALL(scr_input_lclick_released);
HS_CALL(input_check_repeat);
HS_CALL(scr_skill_get_name);
HS_CALL(scr_skill_get_desc);
HS_CALL(scr_skill_focus);
HS_CALL(scr_passive_skill_get_name);
HS_CALL(scr_passive_skill_get_desc);
HS_CALL(scr_draw_skill);
HS_CALL(scr_draw_skill_passive);
HS_CALL(scr_give_reward);
HS_CALL(scr_quest_add);
HS_CALL(scr_quest_get_dev_name);
HS_CALL(scr_dialogue_get_id);
HS_CALL(scr_create_dialogue);
HS_CALL(scr_leave_dest);
// This folder's seat scripts, by name: the screens meet them as any other part does.
HS_CALL(scr_hh_add);
HS_CALL(scr_hh_add_slot);
HS_CALL(scr_hh_add_perk);
HS_CALL(scr_hh_kick);
HS_CALL(scr_hh_gain_exp);

// Shared fields of other objects.
HS_VAR(x);
HS_VAR(y);
HS_VAR(hovered);
HS_VAR(clicked);
HS_VAR(choice);
HS_VAR(picked_up_hh);
HS_VAR(gp_status_mode);
HS_VAR(hh_exists);
HS_VAR(road_mode);
HS_VAR(starting_up);
HS_VAR(start_up_t);
HS_VAR(stopped);
HS_VAR(hh_sprite);
HS_VAR(hh_x);
HS_VAR(gp_legend_string);
HS_VAR(hh_perk_shown);
HS_VAR(slot_active);
HS_VAR(gp_x);
HS_VAR(gp_y);
HS_VAR(gp_glovebox);
HS_VAR(inv_x);
HS_VAR(inv_y);
HS_VAR(grid_size);
HS_VAR(hh_pickup_holding);
HS_VAR(pickup_seat);
HS_VAR(pickup_slot);
HS_VAR(seat_active);
HS_VAR(seats_adj);
HS_VAR(seat_adj);
HS_VAR(gp_just_picked_up_seat);
HS_VAR(hh_mode);
HS_VAR(hh_perk_to_unlock);
HS_VAR(dialogue);
HS_VAR(zoom_wait);
HS_VAR(skip_zoom_out);

// The stop buttons.
HS_VAR(tween_in_t);
HS_VAR(tween_in_time);
HS_VAR(button_center_y);
HS_VAR(button_spacing);
HS_VAR(text_scale_amp);
HS_VAR(text_scale_freq);
#define HS_BUTTON_VARS(p)      \
  HS_VAR(p##_bg_sprite);       \
  HS_VAR(p##_button_sprite);   \
  HS_VAR(p##_bg_sprite_y_off); \
  HS_VAR(p##_button_w);        \
  HS_VAR(p##_button_h);        \
  HS_VAR(p##_bg_ii);           \
  HS_VAR(p##_bg_is);           \
  HS_VAR(p##_bg_iis);          \
  HS_VAR(p##_text);            \
  HS_VAR(p##_text_scale);      \
  HS_VAR(p##_text_scale_t);    \
  HS_VAR(p##_button_x);        \
  HS_VAR(p##_button_y);        \
  HS_VAR(p##_button_x_in);     \
  HS_VAR(p##_button_x_out);    \
  HS_VAR(p##_button)
HS_BUTTON_VARS(stop);
HS_BUTTON_VARS(leave);
#undef HS_BUTTON_VARS
HS_VAR(or_sprite);
HS_VAR(or_sprite_w);
HS_VAR(or_sprite_h);
HS_VAR(or_sprite_x);
HS_VAR(or_sprite_y);
HS_VAR(text_col);
HS_VAR(text_ol_col);
HS_VAR(gp_option);
HS_VAR(marker_sprite);
HS_VAR(marker_x1);
HS_VAR(marker_y1);
HS_VAR(marker_x2);
HS_VAR(marker_y2);
HS_VAR(marker_grid_wh);

// The preview card and the level-up window.
HS_VAR(name_x);
HS_VAR(name_y);
HS_VAR(desc_x);
HS_VAR(desc_y);
HS_VAR(accept_x);
HS_VAR(decline_x);
HS_VAR(buttons_y);
HS_VAR(accept_button);
HS_VAR(decline_button);
HS_VAR(perk_hovered);
HS_VAR(topic_selected);
HS_VAR(title);
HS_VAR(title_x);
HS_VAR(title_y);
HS_VAR(perks_x);
HS_VAR(perks_start_y);
HS_VAR(perks_y_spc);
HS_VAR(perk_w);
HS_VAR(perk_h);

// The menu.
HS_VAR(slot);
HS_VAR(level);
HS_VAR(portrait);
HS_VAR(portrait_x);
HS_VAR(portrait_y);
HS_VAR(portrait_w);
HS_VAR(portrait_h);
HS_VAR(small_portrait_wh);
HS_VAR(draw_portrait);
HS_VAR(portrait_float);
HS_VAR(pf_y);
HS_VAR(pf_t);
HS_VAR(pf_amp);
HS_VAR(pf_freq);
HS_VAR(portrait_hovered);
HS_VAR(portrait_holding);
HS_VAR(portrait_holding_sprite);
HS_VAR(portrait_holding_x);
HS_VAR(portrait_holding_y);
HS_VAR(portrait_holding_offset_x);
HS_VAR(portrait_holding_offset_y);
HS_VAR(portrait_holding_center_x);
HS_VAR(portrait_holding_center_y);
HS_VAR(pickup_frame_sprite);
HS_VAR(pickup_frame_ii);
HS_VAR(pickup_frame_iis);
HS_VAR(pickup_frame_is);
HS_VAR(skill_frame);
HS_VAR(skill_frame_locked);
HS_VAR(skill_frame_x);
HS_VAR(skill_frame_y_top);
HS_VAR(skill_frame_y_bottom);
HS_VAR(skill_frame_y_spc);
HS_VAR(skill_frame_spc);
HS_VAR(skill_frame_w);
HS_VAR(skill_frame_h);
HS_VAR(skill_text_col);
HS_VAR(skill_text_col_hover);
HS_VAR(skill_top_number_ol_col);
HS_VAR(top_number_hovered);
HS_VAR(tn_h);
HS_VAR(skill_frame_skill_offset_x);
HS_VAR(skill_frame_skill_offset_y);
HS_VAR(perks_to_draw);
HS_VAR(perk_fade);
HS_VAR(perk_fade_t);
HS_VAR(perk_fade_time);
HS_VAR(perk_fade_alpha);
HS_VAR(new_sign_sprite);
HS_VAR(new_sign_w);
HS_VAR(new_sign_h);
HS_VAR(new_sign_wob_freq);
HS_VAR(new_sign_wob_amp);
HS_VAR(new_sign_wob_y);
HS_VAR(new_sign_wob_t);
HS_VAR(new_sign_base_y);
HS_VAR(new_sign_x);
HS_VAR(perk_id);
HS_VAR(perk_type);
HS_VAR(perk_locked);
HS_VAR(hh_perk_fade);
HS_VAR(hh_perk_draw_new);
HS_VAR(start_skill);
HS_VAR(prompt_mode);
HS_VAR(prompt);
HS_VAR(exp_bar_x);
HS_VAR(exp_bar_y);
HS_VAR(exp_bar_sprite);
HS_VAR(exp_bar_w);
HS_VAR(exp_bar_h);
HS_VAR(exp_w);
HS_VAR(stat_text_col);
HS_VAR(age);
HS_VAR(age_x);
HS_VAR(age_y);
HS_VAR(level_x);
HS_VAR(level_y);
HS_VAR(occupation);
HS_VAR(occupation_x);
HS_VAR(occupation_y);
HS_VAR(impression_text_w);
HS_VAR(impression_text_x);
HS_VAR(impression_text_y);
HS_VAR(impression_text);
HS_VAR(kick_button_x);
HS_VAR(kick_button_y);
HS_VAR(kick_button_sprite);
HS_VAR(kick_button_w);
HS_VAR(kick_button_h);
HS_VAR(kick_button);
HS_VAR(gp_in_portrait);
HS_VAR(gp_kick_hovered);
HS_VAR(gp_just_picked_up_portrait);
HS_VAR(gp_just_dropped_portrait);

// The pick-up message, the delayer and the fade.
HS_VAR(bg_alpha);
HS_VAR(main_alpha);
HS_VAR(text);
HS_VAR(tween_in);
HS_VAR(bg_w);
HS_VAR(bg_h);
HS_VAR(bg_x);
HS_VAR(bg_y);
HS_VAR(text_x);
HS_VAR(text_y);
HS_VAR(delay_t);
HS_VAR(hh_t);
HS_VAR(hh_tick);
HS_VAR(current_slot);
HS_VAR(fade_in_time);
HS_VAR(linger_time);
HS_VAR(fade_out_time);
HS_VAR(fade_t);
HS_VAR(leaving);
HS_VAR(hide_them);

namespace hh_screens {

inline CValue By(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
// True only for a true number or truth value (undefined and texts are false).
inline bool Yes(const CValue& v) {
  const uint32_t k = v.Kind();
  return (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) && v.Bool();
}
inline double Num(const CValue& v, double fallback = 0) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL ? v.Real() : fallback;
}
inline bool Gamepad(const CScriptFrame& f) { return Yes(By(f, var_input_player_using_gamepad)); }
inline bool Pressed(const CScriptFrame& f, const char* verb) { return Yes(By(f, var_input_check_pressed, {verb})); }
inline bool Click(const CScriptFrame& f) { return Yes(By(f, hsc_scr_input_lclick_pressed)); }
inline CValue Input(const CScriptFrame& f) { return hh_kit::Obj(f, "obj_input_controller"); }
inline bool FocusRight(const CScriptFrame& f) {
  return hh_kit::Exists(f, "obj_input_controller") && hh_kit::Is(f.Of(Input(f), var_gamepad_screen_focus), "right");
}
// The pointing cursor for this step, when an input controller runs.
inline void PointCursor(const CScriptFrame& f) {
  if (hh_kit::Exists(f, "obj_input_controller")) f.Of(Input(f), var_mouse_ii) = CValue(1);
}
inline double Width(const CScriptFrame& f, const CValue& sprite) { return Num(f.Call(hsf_sprite_get_width, {sprite})); }
inline double Height(const CScriptFrame& f, const CValue& sprite) {
  return Num(f.Call(hsf_sprite_get_height, {sprite}));
}
inline double Frames(const CScriptFrame& f, const CValue& sprite) {
  return Num(f.Call(hkf_sprite_get_number, {sprite}));
}
inline void Sfx(const CScriptFrame& f, const CValue& sound) { By(f, hkc_scr_sfx_play, {sound}); }
// The top bar's right button scripts, asked only while the bar exists (a
// world without it, such as a trunk opened on its own, has no button to read).
inline CValue TopBar(const CScriptFrame& f, const CVariableBinding& script, CArgs args = {}) {
  return hh_kit::Exists(f, "obj_top_close_buttons") ? Game_CallByName(f, script, args) : CValue();
}
// One random sound of an asset tag.
inline void SfxTag(const CScriptFrame& f, const char* tag) {
  By(f, hkc_scr_sfx_play, {By(f, hkc_scr_get_random_asset_from_tag, {tag})});
}
// Whether a value names a live instance (noone, undefined and ids of gone instances do not).
inline bool Live(const CScriptFrame& f, const CValue& instance) {
  return !instance.IsUndefined() && Yes(f.Call(fn_instance_exists, {instance}));
}
inline void Destroy(const CScriptFrame& f, const CValue& instance) {
  if (instance.IsUndefined()) return;
  if (Yes(f.Call(fn_instance_exists, {instance}))) f.Call(fn_instance_destroy, {instance});
}

}  // namespace hh_screens

// The menu's pick-up by dragging (MenuPickup.cpp), run inside the menu's Step.
namespace hh_menu_pickup {

// The gamepad grab of the portrait (the cursor is on the portrait).
void GamepadGrab(const CScriptFrame& f);
// The mouse grab, the holding with its drop, and the gamepad cancel, with
// this step's pointer and input mode. Returns false when the menu ended.
bool Drag(const CScriptFrame& f, double px, double py, bool gamepad);

}  // namespace hh_menu_pickup
