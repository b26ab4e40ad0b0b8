// The game room's shortcuts of the input controller: keys and shoulder
// buttons that open the car screens, the pause verb, the gamepad's cancel
// that closes one half-screen panel a press, and the gamepad's choice of
// the destination dot nearest the view's centre.
// Invariant: nothing here keeps state; each frame decides again from the
// other objects, so a gate that holds in a frame blocks only that frame.
#include <cmath>

#include "engine/room/Room.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/InputNames.h"
#include "game/frame/TextTables.h"

namespace input_shortcuts {

constexpr int kCtrl = 17, kKeyI = 73, kKeyJ = 74, kKeyL = 76, kKeyM = 77, kGameRoom = 3, kDotPressSound = 306;

bool Pressed(const CScriptFrame& f, int key) { return f.Call(fn_keyboard_check_pressed, {CValue(key)}).Bool(); }
bool Verb(const CScriptFrame& f, const char* verb) {
  return Game_CallByName(f, var_input_check_pressed, {CValue(verb)}).Bool();
}
bool PanelOpen(const CScriptFrame& f, const char* side) {
  return Game_CallByName(f, var_scr_top_close_button_active, {CValue(side)}).Bool();
}
bool NoPanel(const CScriptFrame& f) { return !PanelOpen(f, "left") && !PanelOpen(f, "right"); }

// A script of another part called with the with-block's self.
void CallIn(const CScriptFrame& f, const CWith& w, const CVariableBinding& name, CArgs args = {}) {
  const CValue function = Global(name);
  if (function.Obj() == nullptr) {
    Game_CallByName(f, name, args);
    return;
  }
  w.CallMethod(function, args);
}

// While driving the car stops first and the road controller opens the
// inventory once it stands; at a destination, beside a hitchhiker or in a
// black-out it opens at once.
void OpenInventory(const CScriptFrame& f) {
  const bool trunkOpen =
      Input_Exists(f, "obj_inventory") && f.Of(Game_ObjectIndex(f, "obj_inventory"), var_active).Bool();
  CWith w(f, Game_ObjectIndex(f, "obj_road_controller"));
  while (w.Next()) {
    if (CValue(w.Self(icv_mode)) != CValue("road")) {
      CallIn(f, w, icc_scr_inventory_open);
    } else if (w.Self(icv_stopping).Bool() || trunkOpen) {
      continue;
    } else if (w.Self(icv_hh_exists).Bool() || Input_Exists(f, "obj_black_out")) {
      CallIn(f, w, icc_scr_inventory_open);
    } else {
      CallIn(f, w, icc_scr_car_stop, {CValue("inventory")});
    }
  }
}

// Whether one cancel press may close a panel: not while a prompt, a drag, a
// detail view or the map's legend page holds the gamepad.
bool CanClose(const CScriptFrame& f) {
  auto of = [&](const char* object, const CVariableBinding& field) {
    return CValue(f.Of(Game_ObjectIndex(f, object), field));
  };
  auto live = [&](const char* object) { return Input_Exists(f, object); };
  // The game room holds the run record and the inventory; a world without
  // them (a test room) reads them as idle rather than stopping the game.
  if (live("obj_stats_controller") && of("obj_stats_controller", icv_gp_status_mode).Bool()) return false;
  if (live("obj_prompt")) return false;
  if (live("obj_inventory") && of("obj_inventory", var_active).Bool() &&
      (of("obj_inventory", icv_rc_menu_active).Bool() || of("obj_inventory", icv_holding_item) != CValue(-1) ||
       of("obj_inventory", icv_seat_dragging) != CValue(-1))) {
    return false;
  }
  if (live("obj_work_ui") && of("obj_work_ui", var_active).Bool() && of("obj_work_ui", icv_prompt).Bool()) return false;
  if (live("obj_quest_board") && of("obj_quest_board", var_active).Bool() &&
      of("obj_quest_board", icv_mode) == CValue("quest")) {
    return false;
  }
  if (live("obj_junkyard") && of("obj_junkyard", var_active).Bool() &&
      of("obj_junkyard", icv_inspect_menu_active).Bool()) {
    return false;
  }
  if (live("obj_calendar") && of("obj_calendar", var_active).Bool() &&
      ((of("obj_calendar", icv_main_mode) == CValue("calendar") &&
        of("obj_calendar", icv_mode) == CValue("day_view")) ||
       of("obj_calendar", icv_gp_just_closed_day_view).Bool())) {
    return false;
  }
  if (live("obj_journal") && of("obj_journal", icv_gp_holding_skill).Bool()) return false;
  if (live("obj_hh_menu") && of("obj_hh_menu", icv_portrait_holding).Bool()) return false;
  if (live("obj_skill_focus")) return false;
  if (live("obj_map") && of("obj_map", var_show).Bool() && of("obj_map", var_gp_mode) == CValue("legend") &&
      !of("obj_map", var_gp_calendar_focus).Bool()) {
    return false;
  }
  return true;
}

}  // namespace input_shortcuts

bool Input_Exists(const CScriptFrame& f, const char* object) {
  const CValue index = Game_ObjectIndex(f, object);
  const uint32_t kind = index.Kind();
  const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
  return !(number && index.Real() < 0) && f.Call(fn_instance_exists, {index}).Bool();
}

bool Input_GlobalFlag(const CVariableBinding& flag) {
  const CValue value = Global(flag);
  return value.Kind() != VALUE_UNSET && !value.IsUndefined() && value.Bool();
}

void InputShortcuts_Screens(const CScriptFrame& f, bool usingGamepad) {
  using namespace input_shortcuts;
  if (f.Call(icfn_keyboard_check, {CValue(kCtrl)}).Bool() || !Input_GlobalFlag(var_HOTKEYS_ENABLED) ||
      f.Self(icv_cheat_typing).Bool() || !Game_CallByName(f, icc_scr_can_open_car_menu).Bool()) {
    return;
  }
  if (!Input_Exists(f, "obj_black_out")) {
    if (Pressed(f, kKeyM)) Game_CallByName(f, icc_scr_map_open, {CValue("choose")});
    if (Pressed(f, kKeyJ)) Game_CallByName(f, icc_scr_journal_open);
    if (Pressed(f, kKeyL)) Game_CallByName(f, icc_scr_calendar_open);
    if (usingGamepad && NoPanel(f) && Verb(f, "rb")) Game_CallByName(f, icc_scr_map_open, {CValue("choose")});
  }
  if (usingGamepad && NoPanel(f) && Verb(f, "lb")) OpenInventory(f);
  if (Pressed(f, kKeyI)) OpenInventory(f);
}

void InputShortcuts_Pause(const CScriptFrame& f) {
  // The options script decides itself whether it may open now.
  if (input_shortcuts::Verb(f, "pause") && Room_CurrentIndex() == input_shortcuts::kGameRoom) {
    Game_CallByName(f, icc_scr_open_options);
  }
}

void InputShortcuts_Cancel(const CScriptFrame& f, bool usingGamepad) {
  using namespace input_shortcuts;
  if (Room_CurrentIndex() != kGameRoom || !Verb(f, "cancel") || !usingGamepad) return;
  const bool canClose = CanClose(f);
  const bool mapShown = Input_Exists(f, "obj_map") && f.Of(Game_ObjectIndex(f, "obj_map"), var_show).Bool();
  if (!canClose || !Input_Exists(f, "obj_top_close_buttons")) return;
  const CValue buttons = Game_ObjectIndex(f, "obj_top_close_buttons");
  const bool left = CValue(f.Of(buttons, icv_tcb_left_current_mode)) != CValue(-1);
  const bool right = CValue(f.Of(buttons, icv_tcb_right_current_mode)) != CValue(-1);
  // The open map sits on the left and closes before a right-hand panel.
  const char* first = mapShown ? "left" : "right";
  const char* second = mapShown ? "right" : "left";
  const bool firstOpen = mapShown ? left : right, secondOpen = mapShown ? right : left;
  if (firstOpen) {
    Game_CallByName(f, icc_scr_force_top_close_button_click, {CValue(first)});
  } else if (secondOpen) {
    Game_CallByName(f, icc_scr_force_top_close_button_click, {CValue(second)});
  }
}

void InputShortcuts_DestDots(const CScriptFrame& f) {
  using namespace input_shortcuts;
  if (!Input_Exists(f, "obj_dest_dot")) return;
  const CValue dots = Game_ObjectIndex(f, "obj_dest_dot");
  CValue best = CValue(-4);  // noone
  double bestDistance = 9999;
  const int32_t n = f.Call(fn_instance_number, {dots}).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue dot = f.Call(fn_instance_find, {dots, CValue(i)});
    const double distance = std::abs(CValue(f.Of(dot, icv_draw_x)).Real() - 240);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = dot;
    }
  }
  if (!f.Call(fn_instance_exists, {best}).Bool()) return;
  f.Of(best, icv_gp_chosen) = CValue(true);
  if (!Verb(f, "accept")) return;
  CWith w(f, best);
  while (w.Next()) {
    CallIn(f, w, icc_scr_sfx_play, {CValue(kDotPressSound)});
    CallIn(f, w, icc_scr_dest_dot_pressed);
  }
}
