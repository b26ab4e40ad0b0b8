// The probe of tests/game/frame/input.toml. It stands in for the input
// library (the gamepad question, the axis thresholds, the trigger verbs)
// and for the top-bar test, records the threshold calls, and drives a
// schedule: the click lockout at step 5, the game room from step 20 to 40,
// a gamepad from step 50 with the half-screen panels in turn.
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/stats/StatsNames.h"

namespace frame_input {

// The run record's services that no part of this game provides: answered
// before the record is made (this object comes first in the room).
QXL_SCRIPT(frame_input_no_service) {}
QXL_CONSTRUCTOR(frame_input_introspection_deck) {
  f.Self(var_discard_pile_setup) = CValue::Method(&qxl_Script_frame_input_no_service, f.self);
}
QXL_EVENT(obj_frame_input_services, Create, 0) {
  for (const CVariableBinding* name :
       {&call_scr_road_log_reset, &call_scr_road_buffs_get_cost_mod, &call_scr_banter_deck_shuffle}) {
    Global(*name) = CValue::Method(&qxl_Script_frame_input_no_service, nullptr);
  }
  Global(call_struct_introspection_deck) = CValue::Method(&qxl_Script_frame_input_introspection_deck, nullptr);
}

QXL_VAR(fi_steps);
QXL_VAR(fi_gamepad);
QXL_VAR(fi_left);
QXL_VAR(fi_right);
QXL_VAR(fi_trigger);
QXL_VAR(fi_thresholds);
QXL_VAR(fi_lockout);
QXL_VAR(fi_focus);

int Step() { return CValue(Global(var_fi_steps)).Int(); }

void Append(const CVariableBinding& log, const std::string& text) {
  const CValue now = Global(log);
  const std::string old = now.Text() != nullptr ? now.Text() : "";
  Global(log) = CValue((old.empty() ? text : old + " " + text).c_str());
}

std::string Num(const CValue& v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v.Real());
  return text;
}

QXL_SCRIPT(frame_input_using_gamepad) { f.Return(Global(var_fi_gamepad)); }
QXL_SCRIPT(frame_input_axis_threshold_set) {
  Append(var_fi_thresholds, std::to_string(Step()) + ":" + Num(f.Arg(0)) + "=" + Num(f.Arg(1)) + "/" + Num(f.Arg(2)));
}
QXL_SCRIPT(frame_input_check_pressed) { f.Return(CValue(CValue(Global(var_fi_trigger)) == f.Arg(0))); }
QXL_SCRIPT(frame_top_close_button_active) {
  f.Return(CValue(f.Arg(0)) == CValue("left") ? Global(var_fi_left) : Global(var_fi_right));
}

// The packing grid the inventory's Create calls is not this game's subject.
QXL_SCRIPT(frame_inventory_grid) {}

QXL_EVENT(obj_frame_input, Create, 0) {
  Global(var_scr_inventory_set_for_car) = CValue::Method(&qxl_Script_frame_inventory_grid, nullptr);
  Global(var_scr_inventory_items_take_space) = CValue::Method(&qxl_Script_frame_inventory_grid, nullptr);
  Global(var_CURRENT_CAR) = CValue(0);
  f.Of(Game_ObjectIndex(f, "obj_car_list"), var_car_inv_background)[0] = CValue(3400);
  f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_gp_status_mode) = CValue(false);
  Global(var_input_player_using_gamepad) = CValue::Method(&qxl_Script_frame_input_using_gamepad, nullptr);
  Global(var_input_axis_threshold_set) = CValue::Method(&qxl_Script_frame_input_axis_threshold_set, nullptr);
  Global(var_input_check_pressed) = CValue::Method(&qxl_Script_frame_input_check_pressed, nullptr);
  Global(var_scr_top_close_button_active) = CValue::Method(&qxl_Script_frame_top_close_button_active, nullptr);
  // A release build's flags (the first setup is not in this game).
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_STREAMER_MODE) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  Global(var_MENU_COL) = CValue(1448724);
  Global(var_TEXT_COL) = CValue(16777215);
  Global(var_fi_steps) = CValue(0);
  Global(var_fi_gamepad) = CValue(false);
  Global(var_fi_left) = CValue(false);
  Global(var_fi_right) = CValue(false);
  Global(var_fi_trigger) = CValue("");
  Global(var_fi_thresholds) = CValue("");
  Global(var_fi_lockout) = CValue("");
  Global(var_fi_focus) = CValue("");
}

// Panels under a gamepad, from step 50, each held for two Steps:
// left only, right only, both with "rt" then with "lt", none, left with the
// inventory active.
struct Panels {
  int step;
  bool left, right, inventory;
  const char* trigger;
};
const Panels kPanels[] = {{50, true, false, false, ""},  {52, false, true, false, ""}, {54, true, true, false, "rt"},
                          {56, true, true, false, "lt"}, {58, true, true, false, ""},  {60, false, false, false, ""},
                          {62, true, false, true, ""},   {64, true, false, false, ""}};

QXL_EVENT(obj_frame_input, Step, 0) {
  ++Global(var_fi_steps);
  const int step = Step();
  const CValue controller = Game_ObjectIndex(f, "obj_input_controller");
  if (step == 5) {
    f.Of(controller, var_deactivate_mouse) = CValue(true);
    f.Of(controller, var_deactivate_mouse_t) = CValue(0);
  }
  if (step == 20) f.Call(fn_room_goto, {CValue(3)});
  if (step == 40) f.Call(fn_room_goto, {CValue(0)});
  if (step == 45) f.Call(fn_room_goto, {CValue(3)});
  if (step >= 48) Global(var_fi_gamepad) = CValue(true);
  for (const Panels& p : kPanels) {
    if (step != p.step) continue;
    Global(var_fi_left) = CValue(p.left);
    Global(var_fi_right) = CValue(p.right);
    Global(var_fi_trigger) = CValue(p.trigger);
    f.Of(Game_ObjectIndex(f, "obj_inventory"), var_active) = CValue(p.inventory);
  }
  // The glovebox lid is not worked with the gamepad here.
  if (f.Call(fn_instance_exists, {Game_ObjectIndex(f, "obj_glovebox_lid")}).Bool()) {
    f.Of(Game_ObjectIndex(f, "obj_glovebox_lid"), var_gp_gb_mode) = CValue(false);
    if (!f.Call(fn_instance_exists, {Game_ObjectIndex(f, "obj_inventory")}).Bool()) return;
    if (step < 50) f.Of(Game_ObjectIndex(f, "obj_inventory"), var_active) = CValue(false);
  }
}

// After the controller's Step: the lockout while it lasts and the focus
// with its separator under the gamepad.
QXL_EVENT(obj_frame_input, Step, 2) {
  const int step = Step();
  const CValue controller = Game_ObjectIndex(f, "obj_input_controller");
  if (f.Of(controller, var_deactivate_mouse).Bool()) Append(var_fi_lockout, std::to_string(step));
  if (step >= 50 && step <= 65) {
    const CValue focus = f.Of(controller, var_gamepad_screen_focus);
    Append(var_fi_focus, std::to_string(step) + ":" + focus.Text() +
                             (f.Of(controller, var_draw_gp_screen_separator).Bool() ? "|" : "") +
                             (f.Of(controller, var_inv_left).Bool() ? "inv" : ""));
  }
}

}  // namespace frame_input
