// What the map screen's per-frame code shares: the names it binds beyond
// MapNames.h and MapDrawNames.h (msv_ variables, msf_ built-ins, msc_ scripts
// of other parts reached by their global names), the values one Step
// computes once and hands to each of its phases, and small readers of the
// pointer, the keys and the input verbs.
// Invariants: whether the gamepad drives the map is decided once per frame
// (MapFrame::pad); reads of other objects go through Exists first, so an
// absent object reads as a safe default and is never mistaken for self.
#pragma once

#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/map/MapDrawKit.h"
#include "game/map/MapScripts.h"

// The map screen's own scripts (each bound by the file that defines it).
QXL_DECLARE_SCRIPT(scr_map_open);
QXL_DECLARE_SCRIPT(scr_map_start_focus_tween);
QXL_DECLARE_SCRIPT(scr_map_store_exrra_location);
QXL_DECLARE_SCRIPT(scr_map_add_pin);
QXL_DECLARE_SCRIPT(scr_map_remove_pin);
QXL_DECLARE_SCRIPT(scr_map_add_pins_from_quest_obj);
QXL_DECLARE_SCRIPT(scr_map_remove_pins_from_quest_obj);
QXL_DECLARE_SCRIPT(scr_map_reset_pins);
QXL_DECLARE_SCRIPT(scr_map_update_legend);

#define MS_VAR(name) \
  inline CVariableBinding msv_##name { #name }
#define MS_FN(name) \
  inline CFunctionBinding msf_##name { #name }
#define MS_CALL(name) \
  inline CVariableBinding msc_##name { #name }

MS_FN(keyboard_check_pressed);
MS_FN(instance_place);
MS_FN(lengthdir_x);
MS_FN(lengthdir_y);
MS_FN(string_upper);

MS_CALL(input_check);
MS_CALL(input_check_pressed);
MS_CALL(input_check_repeat);
MS_CALL(input_value);
MS_CALL(scr_calendar_close);
MS_CALL(scr_calendar_get_quest_n);
MS_CALL(scr_calendar_open);
MS_CALL(scr_calendar_quest_expand);
MS_CALL(scr_check_prompt_block);
MS_CALL(scr_check_top_close_button_hovering);
MS_CALL(scr_close_explore);
MS_CALL(scr_create_prompt);
MS_CALL(scr_dark_screen_left);
MS_CALL(scr_dark_screen_right);
MS_CALL(scr_destination_set_prev);
MS_CALL(scr_gas_meter_hl_on);
MS_CALL(scr_input_lclick);
MS_CALL(scr_input_lclick_pressed);
MS_CALL(scr_input_lclick_released);
MS_CALL(scr_input_rclick);
MS_CALL(scr_input_rclick_pressed);
MS_CALL(scr_inventory_close);
MS_CALL(scr_journal_close);
MS_CALL(scr_leave_dest);
MS_CALL(scr_map_3d_fold);
MS_CALL(scr_map_close);
MS_CALL(scr_map_dest_hide);
MS_CALL(scr_map_find_dest_x_stops_from_dest);
MS_CALL(scr_map_split_path_and_add_sidestop);
MS_CALL(scr_move_to_dest);
MS_CALL(scr_music_menu_close);
MS_CALL(scr_road_calc_est_time_of_arrival);
MS_CALL(scr_tooltip_show);
MS_CALL(scr_top_close_button_active);
MS_CALL(scr_top_close_button_left_clicked);
MS_CALL(scr_top_close_button_left_deactivate);
MS_CALL(scr_top_close_button_right_activate);
MS_CALL(scr_top_close_button_right_clicked);

MS_VAR(choice);
MS_VAR(dest_hidden);
MS_VAR(dest_mode);
MS_VAR(dest_path_back_road_id);
MS_VAR(dest_path_road_id);
MS_VAR(dest_pins);
MS_VAR(drag_dist_x);
MS_VAR(drag_dist_y);
MS_VAR(draw_gp_legend);
MS_VAR(extra_dest_double);
MS_VAR(extra_dest_x);
MS_VAR(extra_dest_y);
MS_VAR(extra_dests);
MS_VAR(gamepad_screen_focus);
MS_VAR(get_bottom);
MS_VAR(get_left);
MS_VAR(get_right);
MS_VAR(get_top);
MS_VAR(gp_legend_string);
MS_VAR(gp_status_mode);
MS_VAR(hovered);
MS_VAR(icon_desc);
MS_VAR(icon_title);
MS_VAR(k);
MS_VAR(left_sub_button_active);
MS_VAR(main_mode);
MS_VAR(mouse_ii);
MS_VAR(next_button);
MS_VAR(option_desc);
MS_VAR(option_title);
MS_VAR(pin_angle);
MS_VAR(pin_dest);
MS_VAR(pin_dest_x);
MS_VAR(pin_dest_y);
MS_VAR(pin_tween_t);
MS_VAR(prev_button);
MS_VAR(quest_color);
MS_VAR(region_detect);
MS_VAR(region_get_active);
MS_VAR(region_set_active);
MS_VAR(quest_color_id);
MS_VAR(road_name);
MS_VAR(road_type_main_id);

namespace map_screen {

using namespace map_draw_kit;

constexpr int32_t kKeyAlt = 18, kKeySpace = 32, kKeyD = 68, kKeyH = 72, kKeyK = 75, kKeyZ = 90;

// The values one Step computes first and every phase reads.
struct MapFrame {
  double mx = 0, my = 0;     // the pointer in map-screen space
  bool pad = false;          // the gamepad drives the map this frame
  bool padFocusRight = false;
  bool cursorMoved = false;  // the left stick moved the cursor this frame
  double leftEdge = 0;       // the map's left pointer edge this frame
};

inline bool Debug() { return Flag(Global(var_DEBUG_COMMANDS).Get()); }
inline double GuiX() { return Num(Global(var_MX).Get()); }
inline double GuiY() { return Num(Global(var_MY).Get()); }
inline bool KeyPressed(const CScriptFrame& f, int32_t key) {
  return f.Call(msf_keyboard_check_pressed, {CValue(key)}).Bool();
}
inline bool KeyHeld(const CScriptFrame& f, int32_t key) { return f.Call(mfn_keyboard_check, {CValue(key)}).Bool(); }
inline bool Ask(const CScriptFrame& f, const CVariableBinding& script, CArgs args = {}) {
  return Flag(Call(f, script, args));
}
inline bool VerbPressed(const CScriptFrame& f, const char* verb) {
  return Ask(f, msc_input_check_pressed, {CValue(verb)});
}
inline bool VerbHeld(const CScriptFrame& f, const char* verb) { return Ask(f, msc_input_check, {CValue(verb)}); }
inline double VerbValue(const CScriptFrame& f, const char* verb) {
  return std::abs(Num(Call(f, msc_input_value, {CValue(verb)})));
}
inline bool ClickPressed(const CScriptFrame& f) { return Ask(f, msc_scr_input_lclick_pressed); }
inline bool UsingGamepad(const CScriptFrame& f) { return Ask(f, mcall_input_player_using_gamepad, {CValue()}); }
inline bool PromptOpen(const CScriptFrame& f) { return Exists(f, "obj_prompt"); }
// A field of an object's first instance as a flag, false without one.
inline bool FlagOf(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  return Flag(Read(f, object, b));
}
inline void SetOf(const CScriptFrame& f, const char* object, const CVariableBinding& b, const CValue& v) {
  if (Exists(f, object)) f.Of(Obj(f, object), b) = v;
}
inline void SetMouseFrame(const CScriptFrame& f, double frame) {
  SetOf(f, "obj_input_controller", msv_mouse_ii, CValue(frame));
}
// A field of a button instance held by the map (false / no write without one).
inline bool ButtonFlag(const CScriptFrame& f, const CVariableBinding& button, const CVariableBinding& b) {
  const CValue inst = Me(f, button);
  return IsNumber(inst) && Num(inst, -1) >= 0 && f.Call(mfn_instance_exists, {inst}).Bool() &&
         Flag(Field(inst, b));
}
inline void SetButton(const CScriptFrame& f, const CVariableBinding& button, const CVariableBinding& b, bool v) {
  const CValue inst = Me(f, button);
  if (IsNumber(inst) && Num(inst, -1) >= 0 && f.Call(mfn_instance_exists, {inst}).Bool()) f.Of(inst, b) = CValue(v);
}
// The top bar's scripts read its instance unchecked; a game without the bar
// (a test game of another part) has no panel and no top button to click.
inline CValue TopBar(const CScriptFrame& f, const CVariableBinding& script, CArgs args = {}) {
  return Exists(f, "obj_top_close_buttons") ? Call(f, script, args) : CValue(false);
}
inline bool LeftPanel(const CScriptFrame& f) {
  return Flag(TopBar(f, msc_scr_top_close_button_active, {CValue("left")}));
}
inline void Tooltip(const CScriptFrame& f, CArgs args) { Call(f, msc_scr_tooltip_show, args); }
inline void PlayClick(const CScriptFrame& f) {
  Call(f, mcall_scr_sfx_play, {Asset(f, "sfx_map_click"), CValue(false), CValue(false)});
}
inline bool InBox(double x, double y, double x0, double y0, double x1, double y1) {  // [x0, x1) x [y0, y1)
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}
inline double Ease(const CScriptFrame& f, double t, double start, double change, double duration) {
  return Num(f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(t), CValue(start), CValue(change), CValue(duration)}));
}

}  // namespace map_screen

// The phases of the map's Step, in the files that define them (each runs
// with the map as self).
void MapScreen_CenterButton(const CScriptFrame& f, map_screen::MapFrame& m);
void MapScreen_ViewBlock(const CScriptFrame& f, map_screen::MapFrame& m);
void MapScreen_FocusTween(const CScriptFrame& f, const map_screen::MapFrame& m);
void MapScreen_Culling(const CScriptFrame& f);
void MapScreen_HoverAndClick(const CScriptFrame& f, map_screen::MapFrame& m);
void MapScreen_ShortClick(const CScriptFrame& f);
void MapScreen_HoverTooltip(const CScriptFrame& f);
void MapScreen_SelectedRoad(const CScriptFrame& f);
void MapScreen_RoadHighlight(const CScriptFrame& f);
void MapScreen_Labels(const CScriptFrame& f);
void MapScreen_LegendMode(const CScriptFrame& f, const map_screen::MapFrame& m);
void MapScreen_RoadLegendTab(const CScriptFrame& f, const map_screen::MapFrame& m);
void MapScreen_IconLegend(const CScriptFrame& f, const map_screen::MapFrame& m);
void MapScreen_RoadLegendHover(const CScriptFrame& f, const map_screen::MapFrame& m);
