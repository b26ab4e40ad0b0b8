// Closing the inventory from its close button, with the warnings and the
// questions that come first, and carrying out the player's answer to a
// question the inventory asked.
// Invariants: the waiting hitchhiker's question comes before anything about
// the outside area, the guitar's refusal before the letter's; an answer is
// carried out exactly once, because `prompt_mode` returns to "standby" in the
// step that sees it, whichever of the two objects steps first.
#include "game/inventory/step/StepKit.h"

namespace inventory_step_close {

using namespace inventory_step;

const char kWarning[] = "Warning";
const char kItemsLost[] = "All items outside the trunk will be lost";

bool Outside(const CScriptFrame& f, const char* dev) {
  return f.Call(qxl_Script_scr_item_is_in_outside_space, {f.Call(qxl_Script_scr_item_get_id, {CValue(dev)})}).Bool();
}

void Ask(const CScriptFrame& f, const char* text, const char* mode) {
  f.Self(var_prompt) = Game_CallByName(f, stcall_scr_create_prompt, {CValue(kWarning), CValue(text), StepSelfId(f)});
  f.Self(var_prompt_mode) = CValue(mode);
}

void Close(const CScriptFrame& f) { f.Call(qxl_Script_scr_inventory_close); }

void LeaveHitchhiker(const CScriptFrame& f) {
  const CValue road = Road(f);
  const CValue list = Game_ObjectIndex(f, "obj_hh_list");
  const CValue sprite = f.Of(list, stv_hh_kicked_sprite)[f.Of(road, stv_hh_id).Get().Int()][0].Get();
  Game_CallByName(
      f, stcall_scr_create_road_temp_object,
      {sprite, f.Of(road, stv_hh_x_goal).Get(), CValue(0), CValue(false), CValue(true), CValue(), CValue(), CValue()});
  f.Of(road, stv_hh_exists) = CValue(false);
  if (Exists(f, "obj_hh_menu")) {
    Game_CallByName(f, stcall_scr_top_close_button_right_deactivate);
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_hh_menu")});
  }
  Close(f);
}

void Discard(const CScriptFrame& f) {
  const int32_t k = f.Self(stv_prompt_discard_item).Get().Int();
  const CValue quest = f.Self(var_item_quest)[k].Get();
  if (quest != CValue(-1)) Game_CallByName(f, stcall_scr_quest_fail, {quest});
  f.Self(var_item)[k] = CValue(-1);
  f.Self(var_item_in_trunk)[k] = CValue(false);
  CloseUpAfterAction(f, var_hovering_item);
}

}  // namespace inventory_step_close

namespace inventory_step {

void CloseButton(const CScriptFrame& f) {
  using namespace inventory_step_close;
  if (!Exists(f, "obj_top_close_buttons") || !Called(f, stcall_scr_top_close_button_left_clicked)) return;
  if (Yes(f.Of(Road(f), stv_hh_exists).Get())) {
    Ask(f, "Abandon hithchiker?", "leave_hh");
  } else if (f.Call(qxl_Script_scr_inventory_outside_grid_empty).Bool()) {
    Close(f);
  } else if (Outside(f, "songwriter_guitar")) {
    Game_CallByName(f, stcall_scr_create_prompt_empty,
                    {CValue("Warning!"), CValue("You can't throw away the Songwriter's Guitar"), CValue()});
  } else if (Outside(f, "letter_festival")) {
    Game_CallByName(f, stcall_scr_create_prompt_empty,
                    {CValue("Warning!"), CValue("Don't throw this letter!"), CValue()});
  } else {
    Game_CallByName(f, stcall_scr_top_close_button_left_activate, {CValue("inventory")});
    Ask(f, kItemsLost, "close");
  }
}

void PromptResults(const CScriptFrame& f) {
  using namespace inventory_step_close;
  const CValue mode = f.Self(var_prompt_mode).Get();
  if (Is(mode, "standby")) return;
  const CValue choice = f.Of(f.Self(var_prompt).Get(), stv_choice).Get();
  if (Is(choice, "yes")) {
    // Back to standby first: whatever the effect starts, the answer is spent.
    f.Self(var_prompt_mode) = CValue("standby");
    if (Is(mode, "leave_hh")) LeaveHitchhiker(f);
    if (Is(mode, "discard_item")) Discard(f);
    if (Is(mode, "close")) Close(f);
    if (Is(mode, "close_sleep")) {
      Close(f);
      Game_CallByName(f, stcall_scr_sleep_in_car);
    }
  } else if (Is(choice, "no")) {
    f.Self(var_prompt_mode) = CValue("standby");
  }
}

}  // namespace inventory_step
