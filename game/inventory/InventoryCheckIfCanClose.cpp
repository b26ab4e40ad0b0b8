// The guarded close of the car's radial menu: closes at once when nothing
// lies outside, refuses while the songwriter's guitar lies outside, and
// otherwise asks with a yes/no prompt that the inventory's step answers.
// Invariant: only the question sets `prompt` and `prompt_mode`; the refusal
// changes nothing and loses nothing.
#include "game/inventory/ScreenNames.h"

QXL_SCRIPT(scr_inventory_close_action) {
  const bool sleep = grid_kit::IsText(f.Arg(0), "sleep");
  for (const CValue& inv : inventory_screen::InstancesOf(f, "obj_inventory")) {
    if (f.Call(qxl_Script_scr_inventory_outside_grid_empty).Bool()) {
      f.Call(qxl_Script_scr_inventory_close);
      if (sleep) Game_CallByName(f, iscall_scr_sleep_in_car);
      continue;
    }
    const CValue guitar = f.Call(qxl_Script_scr_item_get_id, {"songwriter_guitar"});
    if (f.Call(qxl_Script_scr_item_is_in_outside_space, {guitar}).Bool()) {
      Game_CallByName(f, iscall_scr_create_prompt_empty,
                      {CValue("Warning!"), CValue("You can't throw away the Songwriter's Guitar"), CValue(-4)});
      continue;
    }
    Game_CallByName(f, iscall_scr_top_close_button_left_activate, {"inventory"});
    f.Of(inv, var_prompt) = Game_CallByName(
        f, iscall_scr_create_prompt, {CValue("Warning"), CValue("All items outside the trunk will be lost"), inv});
    f.Of(inv, var_prompt_mode) = CValue(sleep ? "close_sleep" : "close");
  }
}

// The file's stub binds the close action under its own global name.
inline CVariableBinding gbind_scr_inventory_close_action{"scr_inventory_close_action"};
QXL_GLOBAL_SCRIPT(scr_inventory_check_if_can_close) {
  Global(gbind_scr_inventory_close_action) = CValue::Method(&qxl_Script_scr_inventory_close_action, nullptr);
}
