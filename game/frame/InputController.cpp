// The game's input hub, obj_input_controller: per-frame resets at Begin
// Step, the stick deadzone mode (thresholds handed to the input library only
// on a change), the click lockout, the pointer in MX/MY (GUI halved, -1 under
// a gamepad), the screen-half focus, and the software cursor drawn on the GUI
// surface (and again, sharp, above the full-screen blur). The platform,
// console, shortcut and legend stages live in their own files (InputNames.h).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/room/Room.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GamePlaceholder.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/InputNames.h"
#include "game/frame/TextTables.h"

namespace input_controller {

constexpr int kAxisLH = 32785, kAxisLV = 32786, kGameRoom = 3;

// Asks the input library at each call; the using_gamepad field is only a copy taken at the start
// of Step.
bool UsingGamepad(const CScriptFrame& f) { return Game_CallByName(f, var_input_player_using_gamepad).Bool(); }

// The built-in `room`.
bool InGameRoom(const CScriptFrame&) { return Room_CurrentIndex() == kGameRoom; }

bool PanelOpen(const CScriptFrame& f, const char* side) {
  return Game_CallByName(f, var_scr_top_close_button_active, {CValue(side)}).Bool();
}

// Both stick axes get the same range. The upper end comes from gp_deadzone_max, so that field must
// be set before the first call.
void SetThresholds(const CScriptFrame& f, const CValue& minimum) {
  const CValue maximum = f.Self(var_gp_deadzone_max);
  Game_CallByName(f, var_input_axis_threshold_set, {CValue(kAxisLH), minimum, maximum});
  Game_CallByName(f, var_input_axis_threshold_set, {CValue(kAxisLV), minimum, maximum});
}

// Mode 0 selects the large menu threshold and mode 1 the small one for free stick movement.
// Outside the game room the mode stays 0.
void DeadzoneMode(const CScriptFrame& f) {
  const CValue previous = f.Self(var_gp_deadzone_mode);
  int mode = 0;
  if (InGameRoom(f)) {
    // The first way to mode 1 is that nothing covers the road: both panels are closed, no road
    // event is running and the glovebox is not in its gamepad mode.
    if (!PanelOpen(f, "left") && !PanelOpen(f, "right") && !Game_InstanceExists(f, "obj_road_event") &&
        !f.Of(Game_ObjectIndex(f, "obj_glovebox_lid"), var_gp_gb_mode).Bool()) {
      mode = 1;
    }
    const CValue map = Game_ObjectIndex(f, "obj_map");
    // The second way holds even with a panel open: a shown map in its normal mode, without
    // calendar focus. The existence test comes first so that the map's fields are read only from a
    // live instance.
    if (Game_InstanceExists(f, "obj_map") && f.Of(map, var_show).Bool() &&
        CValue(f.Of(map, var_gp_mode)) == CValue("normal") && !f.Of(map, var_gp_calendar_focus).Bool()) {
      mode = 1;
    }
  }
  f.Self(var_gp_deadzone_mode) = CValue(mode);
  // Create starts with mode 0 and has already sent 0.7, so the first step in mode 0 sends nothing.
  // A change to mode 1 sends 0.2 to 0.9 with the values set there.
  if (CValue(mode) != previous) {
    SetThresholds(f, mode == 0 ? CValue(f.Self(var_gp_deadzone_menus)) : CValue(f.Self(var_gp_deadzone_normal)));
  }
}

void PointerAndFocus(const CScriptFrame& f) {
  // Cleared before any return, so the separator shows only in a step where two halves are found
  // open below.
  f.Self(var_draw_gp_screen_separator) = CValue(false);
  if (!UsingGamepad(f)) {
    // Halving turns GUI coordinates into the game's own: a GUI x of 300 gives an MX of 150.
    Global(var_MX) = f.Call(fn_device_mouse_x_to_gui, {CValue(0)}) / 2.0;
    Global(var_MY) = f.Call(fn_device_mouse_y_to_gui, {CValue(0)}) / 2.0;
    return;
  }
  Global(var_MX) = CValue(-1);
  Global(var_MY) = CValue(-1);
  if (!InGameRoom(f)) return;
  const bool left = PanelOpen(f, "left");
  bool right = PanelOpen(f, "right");
  f.Self(var_inv_left) = CValue(false);
  // An active inventory with only the left panel open counts as a second half. Setting right sends
  // it into the two-half branch, and inv_left records that this was the reason.
  if (left && !right && f.Of(Game_ObjectIndex(f, "obj_inventory"), var_active).Bool()) {
    f.Self(var_inv_left) = CValue(true);
    right = true;
  }
  if (left && right) {
    // With two halves open the triggers choose, and lt wins if both are pressed in one frame. With
    // neither pressed, the earlier choice stands.
    if (Game_CallByName(f, var_input_check_pressed, {CValue("lt")}).Bool()) {
      f.Self(var_gamepad_screen_focus) = CValue("left");
    } else if (Game_CallByName(f, var_input_check_pressed, {CValue("rt")}).Bool()) {
      f.Self(var_gamepad_screen_focus) = CValue("right");
    }
    f.Self(var_draw_gp_screen_separator) = CValue(true);
  } else {
    // With fewer than two halves open the focus isn't a choice: it goes to the right if only that
    // one is open, otherwise to the left, also when both are closed.
    f.Self(var_gamepad_screen_focus) = CValue(right ? "right" : "left");
  }
}

}  // namespace input_controller

// The names of functions not in this build, listed once each.
namespace game_by_name {
// A std::set never moves its elements, and nothing here erases any, so the c_str() pointer handed
// to a placeholder record stays valid.
std::set<std::string>& Missing() {
  static std::set<std::string> names;
  return names;
}
std::set<std::unique_ptr<CGamePlaceholder>>& Entries() {
  static std::set<std::unique_ptr<CGamePlaceholder>> entries;
  return entries;
}
}  // namespace game_by_name

// Looks the function up at each call, so one assigned to the global later is picked up. If there
// is none, the caller gets a default CValue and must cope with it.
CValue Game_CallByName(const CScriptFrame& f, const CVariableBinding& name, CArgs args) {
  const CValue function = Global(name);
  if (function.Obj() != nullptr) return f.CallMethod(function, args);
  const char* text = name.m_binding.name;
  // insert reports true only for a new name, so calling a missing function every frame adds a
  // single record.
  if (game_by_name::Missing().insert(text).second) {
    // Kept for the life of the process, as the other placeholder records are.
    game_by_name::Entries().insert(std::make_unique<CGamePlaceholder>(game_by_name::Missing().find(text)->c_str()));
  }
  return CValue();
}

// A target that is no object, or one without this method, yields a default CValue, so calls can be
// chained on a missing result. The method runs with the target as its instance and the caller as
// the second one.
CValue Game_CallMember(const CScriptFrame& f, const CValue& target, const CVariableBinding& method, CArgs args) {
  if (target.Obj() == nullptr) return CValue();
  CValue callee = Var(target, method).Get();
  if (callee.Obj() == nullptr) return CValue();
  std::vector<RValue*> pointers;
  pointers.reserve(args.size());
  // The pointers refer to the caller's arguments, which have to live only until the call returns.
  for (const CArg& a : args) pointers.push_back(a.Get());
  CValue result;
  Method_Call(Script_Instance(target.Obj()), Script_Instance(f.self), &result.v, int32_t(pointers.size()), &callee.v,
              pointers.data());
  return result;
}

QXL_EVENT(obj_input_controller, Create, 0) {
  Game_SetDepth(f, -999);
  f.Self(var_gp_deadzone_mode) = CValue(0);
  f.Self(var_gp_deadzone_normal) = CValue(0.2);
  f.Self(var_gp_deadzone_menus) = CValue(0.7);
  f.Self(var_gp_deadzone_max) = CValue(0.9);
  f.Self(var_deactivate_mouse) = CValue(false);
  f.Self(var_deactivate_mouse_t) = CValue(0);
  f.Self(var_deactivate_mouse_time) = CValue(6);
  f.Self(var_draw_mouse) = CValue(true);
  f.Self(var_mouse_normal_sprite) = CValue(3400);
  f.Self(var_mouse_mm_sprite) = CValue(3399);
  // Copies the field set two lines above, so the order matters.
  f.Self(var_mouse_sprite) = f.Self(var_mouse_normal_sprite);
  f.Self(var_mouse_ii) = CValue(0);
  f.Self(var_gamepad_screen_focus) = CValue("left");
  f.Self(var_draw_gp_screen_separator) = CValue(false);
  f.Self(var_inv_left) = CValue(false);
  f.Self(var_gamepad_index) = CValue(-1);
  f.Self(var_gp_deadzone) = CValue(0.25);
  f.Self(var_active_buttons) = CValue(-1);
  f.Self(var_current_button) = CValue(0);
  f.Self(var_using_gamepad) = CValue(false);
  InputLegend_Init(f);
  InputConsole_Init(f);
  // Must follow the gp_deadzone_max assignment, which it reads. The minimum repeats the
  // gp_deadzone_menus value, matching the starting mode 0.
  input_controller::SetThresholds(f, CValue(0.7));
  // The check keeps a second controller from being made when one is already there.
  if (!Game_InstanceExists(f, "obj_gamepad_screen_controller")) {
    f.Call(fn_instance_create_depth,
           {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_gamepad_screen_controller")});
  }
}

// Runs before the Step events, so what other objects request during the frame starts from these
// defaults and lapses unless it is asked for again.
QXL_EVENT(obj_input_controller, Step, 1) {
  f.Self(var_draw_gp_legend) = CValue(false);
  f.Self(var_gp_legend_w) = f.Self(var_gp_legend_w_original);
  Global(var_HOVERING_BUTTON) = CValue(false);
  f.Self(var_draw_mouse) = CValue(true);
  f.Self(var_mouse_ii) = CValue(0);
  f.Self(var_mouse_sprite) = f.Self(var_mouse_normal_sprite);
}

QXL_EVENT(obj_input_controller, Step, 0) {
  using namespace input_controller;
  const bool usingGamepad = UsingGamepad(f);
  f.Self(var_using_gamepad) = CValue(usingGamepad);
  DeadzoneMode(f);
  InputPlatform_Pump(f);
  if (f.Self(var_deactivate_mouse).Bool()) {
    ++f.Self(var_deactivate_mouse_t);
    // With the time of 6 set in Create and a counter starting at 0, the lockout ends in the sixth
    // step. The counter is reset too, so the next lockout has its full length.
    if (CValue(f.Self(var_deactivate_mouse_t)) >= CValue(f.Self(var_deactivate_mouse_time))) {
      f.Self(var_deactivate_mouse) = CValue(false);
      f.Self(var_deactivate_mouse_t) = CValue(0);
    }
  }
  InputConsole_BorderKey(f);
  InputShortcuts_Screens(f, usingGamepad);
  InputConsole_Step(f);
  InputShortcuts_Pause(f);
  InputShortcuts_Cancel(f, usingGamepad);
  // Asked again because the answer at the top of the step may be out of date after the stages
  // between; the cursor and pointer follow the newer one.
  const bool gamepadNow = UsingGamepad(f);
  f.Self(var_draw_mouse) = CValue(!gamepadNow);
  if (gamepadNow) InputShortcuts_DestDots(f);
  PointerAndFocus(f);
}

QXL_EVENT(obj_input_controller, Draw, 73) {
  const bool usingGamepad = input_controller::UsingGamepad(f);
  // Read once, so the sharp cursor below lands exactly on the one drawn in the first block.
  const CValue x = Global(var_MX), y = Global(var_MY);
  f.Call(qxl_Script_scr_draw_gui_begin);
  InputConsole_DrawDeadzone(f);
  if (f.Self(var_draw_mouse).Bool() && !usingGamepad) {
    f.Call(fn_draw_sprite_ext, {f.Self(var_mouse_sprite), f.Self(var_mouse_ii), x, y, CValue(1), CValue(1), CValue(0),
                                CValue(16777215), CValue(1)});
  }
  InputConsole_DrawPrompt(f);
  InputLegend_Draw(f);
  // Drawn before the hints, so that they appear on top of it.
  if (usingGamepad && input_controller::InGameRoom(f)) f.Call(qxl_Script_scr_input_draw_gp_screen_blocker);
  InputLegend_DrawHints(f, usingGamepad);
  f.Call(qxl_Script_scr_draw_gui_end);
  // The first GUI block has to be closed before this one opens, as each begin is paired with its
  // own end.
  if (f.Of(Game_ObjectIndex(f, "obj_world_drawer"), var_full_screen_blur).Bool() && !usingGamepad) {
    f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
    f.Call(fn_draw_sprite, {f.Self(var_mouse_sprite), f.Self(var_mouse_ii), x, y});
    f.Call(qxl_Script_scr_draw_gui_end);
  }
}
