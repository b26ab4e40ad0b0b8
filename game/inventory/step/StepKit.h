// What the phases of the inventory's Step share: the values computed once at
// the top of the step, the fields and other parts' scripts they name (stv_
// and stcall_ bindings of their own), and the phases each file defines.
// Invariant: a phase reads the start-of-step values from the one StepLocals
// of its step and never recomputes them; calls to other parts go by global
// name, so a part not in this build answers undefined.
#pragma once

#include "engine/value/Instance.h"
#include "game/frame/FrameScripts.h"
#include "game/inventory/RewardKit.h"
#include "game/inventory/ScreenNames.h"

#define STEP_VAR(name) \
  inline CVariableBinding stv_##name { #name }
#define STEP_FN(name) \
  inline CFunctionBinding stfn_##name { #name }
#define STEP_CALL(name) \
  inline CVariableBinding stcall_##name { #name }

STEP_VAR(i);
STEP_FN(keyboard_check);
STEP_VAR(prompt_discard_item);
STEP_VAR(hh_floating_portrait);
STEP_VAR(choice);
STEP_VAR(hh_exists);
STEP_VAR(hh_x_goal);
STEP_VAR(hh_id);
STEP_VAR(hh_kicked_sprite);
STEP_VAR(upgrade_slot_hovered);
STEP_VAR(upg_slot_id);
STEP_VAR(upg_id);
STEP_VAR(upg);
STEP_VAR(portrait_holding);
STEP_VAR(slot_blocked);
STEP_VAR(slot_block_id);
STEP_VAR(slot);
STEP_VAR(moving_seats);
STEP_VAR(portrait_holding_center_x);
STEP_VAR(portrait_holding_center_y);
STEP_VAR(jerrycan_item_slot);
STEP_VAR(jerrycan_item_id);
STEP_VAR(jerrycan_active);
STEP_VAR(jerrycan_gas);
STEP_VAR(jerrycan_gas_start);
STEP_VAR(jerrycan_current_tier);
STEP_VAR(jerrycan_cost);
STEP_VAR(cost_per_gas);
STEP_VAR(tcb_right_current_mode);
STEP_VAR(tcb_left_current_mode);
STEP_VAR(book_id);
STEP_VAR(book_complete);
STEP_FN(choose);
STEP_FN(audio_get_name);
STEP_FN(clamp);

STEP_CALL(scr_input_lclick);
STEP_CALL(scr_input_lclick_pressed);
STEP_CALL(scr_input_lclick_released);
STEP_CALL(scr_input_rclick_pressed);
STEP_CALL(scr_tooltip_show);
STEP_CALL(scr_tooltip_hide);
STEP_CALL(input_check_pressed);
STEP_CALL(scr_dark_screen_left);
STEP_CALL(scr_top_close_button_left_clicked);
STEP_CALL(scr_top_sub_menu_button_clicked);
STEP_CALL(scr_top_close_button_left_activate);
STEP_CALL(scr_top_close_button_right_deactivate);
STEP_CALL(scr_create_prompt);
STEP_CALL(scr_create_prompt_empty);
STEP_CALL(scr_create_road_temp_object);
STEP_CALL(scr_create_gui_effect);
STEP_CALL(scr_open_hh_menu);
STEP_CALL(scr_quest_fail);
STEP_CALL(scr_sleep_in_car);
STEP_CALL(scr_sell_item);
STEP_CALL(scr_upgrade_install);
STEP_CALL(scr_upgrade_uninstall);
STEP_CALL(scr_garage_unequip_upgrade);
STEP_CALL(input_check_repeat);
STEP_CALL(scr_item_move_inside_trunk);
STEP_CALL(scr_sell_item_gb);
STEP_CALL(scr_item_consume);
STEP_CALL(scr_trigger_item_fully_consumed);
STEP_CALL(scr_upgrade_get_item);
STEP_CALL(scr_got_trait);
STEP_CALL(scr_pass_time);
STEP_CALL(scr_music_group_got);
STEP_CALL(scr_music_unlock);
STEP_CALL(scr_hh_got_perk);
STEP_CALL(scr_hh_get_name);
STEP_CALL(scr_hh_get_dev_name);
STEP_CALL(scr_hh_swap_slots);
STEP_CALL(scr_force_top_close_button_click);
STEP_CALL(scr_menu_text_get);

// The values of the top of the step, read by every later phase.
struct StepLocals {
  double mx = -1, my = -1;  // the pointer in interface pixels (-1, -1 while a gamepad is used)
  bool gamepad = false;     // a gamepad drives the inventory, not the status bar
  bool left = false;        // the gamepad works on the left half
  bool outside = false;     // the gamepad works on the free outside area
  bool lidOpen = true;      // the glovebox can be used with the mouse
};

namespace inventory_step {

using reward_kit::Exists;
using reward_kit::Is;
using reward_kit::Yes;

// The step's own instance id (what `id` reads).
inline CValue StepSelfId(const CScriptFrame& f) { return CValue(Script_Instance(f.self)->m_id); }
inline double Real(const CValue& v) { return grid_kit::IsNumber(v) ? v.Real() : 0; }
inline bool Called(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Yes(Game_CallByName(f, name, args));
}
inline bool Pressed(const CScriptFrame& f, const char* verb) {
  return Called(f, stcall_input_check_pressed, {CValue(verb), CValue(), CValue()});
}
// A movement verb acts on its press and on the library's repeats while held.
inline bool Fires(const CScriptFrame& f, const char* verb) {
  return Pressed(f, verb) || Called(f, stcall_input_check_repeat, {CValue(verb)});
}
inline bool LiveInstance(const CScriptFrame& f, const CValue& instance) {
  return grid_kit::IsHandle(instance) && instance.Real() >= 0 && f.Call(fn_instance_exists, {instance}).Bool();
}
inline CValue Road(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_road_controller"); }
inline void ShowItemTooltip(const CScriptFrame& f, double x, double y, const CValue& item, const CValue& slot,
                            bool glovebox) {
  Game_CallByName(
      f, stcall_scr_tooltip_show,
      {CValue(x), CValue(y), f.Call(qxl_Script_scr_item_get_name, {item}), f.Call(qxl_Script_scr_item_get_desc, {item}),
       CValue("item"), item, CValue(true), slot, CValue(glovebox)});
}

// A glovebox entry taken into the hand: appended as the last held entry at
// cell (x, y), outside the car, and held; the glovebox entry dies. Returns
// the new held index.
inline int32_t TakeFromGlovebox(const CScriptFrame& f, int32_t g, const CValue& x, const CValue& y) {
  const int32_t n = f.Self(var_items).Int();
  f.Self(var_item)[n] = f.Self(var_gb_item)[g].Get();
  f.Self(var_item_x)[n] = x;
  f.Self(var_item_y)[n] = y;
  f.Self(var_item_charges)[n] = f.Self(var_gb_item_charges)[g].Get();
  f.Self(var_item_rotated)[n] = CValue(false);
  f.Self(var_item_quest)[n] = f.Self(var_gb_item_quest)[g].Get();
  f.Self(var_item_shake_x)[n] = CValue(0);
  f.Self(var_item_shake_y)[n] = CValue(0);
  f.Self(var_item_in_trunk)[n] = CValue(false);
  f.Self(var_item_in_es)[n] = CValue(false);
  f.Self(var_items) = CValue(n + 1);
  f.Self(var_holding_item) = CValue(n);
  f.Self(var_holding_item_from_glovebox) = CValue(g);
  return n;
}
// How the step closes up after an action on an item: the list's hover index
// cleared, the menu closed, the hover marks cleared, every grid rebuilt and
// the tooltip hidden.
inline void CloseUpAfterAction(const CScriptFrame& f, const CVariableBinding& hover) {
  f.Self(hover) = CValue(-1);
  f.Self(var_rc_menu_active) = CValue(false);
  f.Self(var_rc_menu_item) = CValue(-1);
  const CValue self = StepSelfId(f);
  f.Call(qxl_Script_scr_inventory_unhover_grid, {self});
  f.Call(qxl_Script_scr_inventory_items_take_space, {self});
  Game_CallByName(f, stcall_scr_tooltip_hide);
}

// The phases, in the order the step runs them.
void TopBlock(const CScriptFrame& f, const StepLocals& s);
void CloseButton(const CScriptFrame& f);
void Glovebox(const CScriptFrame& f, const StepLocals& s);
void Hover(const CScriptFrame& f, const StepLocals& s);
void Pickup(const CScriptFrame& f, const StepLocals& s);
void Holding(const CScriptFrame& f, const StepLocals& s);
void Drop(const CScriptFrame& f, const StepLocals& s);
void PromptResults(const CScriptFrame& f);

void GamepadCursor(const CScriptFrame& f, const StepLocals& s);
void QuickActions(const CScriptFrame& f, const StepLocals& s);
void QuickSaleOrMove(const CScriptFrame& f, const StepLocals& s, int32_t item);
void ContextMenu(const CScriptFrame& f, const StepLocals& s);
void Seats(const CScriptFrame& f, const StepLocals& s);
// The kick button off (the seats' gate, and the body's gate while closed).
void KickButtonOff(const CScriptFrame& f);

// The last open shop in instance order, kept in `shop` (-4 for none).
CValue ActiveShop(const CScriptFrame& f);
// Whether a shop buys the item by the quick sale: not the home storage, no key, nothing illegal.
bool ShopTakes(const CScriptFrame& f, const CValue& shop, const CValue& item);

// The context menu's executions, each on the menu's entry and item id.
struct MenuTarget {
  int32_t x, y;
};
// Where held entry k lands when turned (its corner, or about its middle for a tall item).
MenuTarget RotationTarget(const CScriptFrame& f, int32_t k, const CValue& item);
void MenuRotate(const CScriptFrame& f, int32_t k, const CValue& item);
void MenuDiscard(const CScriptFrame& f, int32_t k);
void MenuMove(const CScriptFrame& f, int32_t k);
void MenuRefill(const CScriptFrame& f, const StepLocals& s, int32_t k);
void MenuUse(const CScriptFrame& f, const StepLocals& s, const CValue& item);

}  // namespace inventory_step
