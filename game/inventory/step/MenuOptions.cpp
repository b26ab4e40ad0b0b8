// The context menu's rotate, discard and move, and the hand-over of a gas
// can to the pump: each runs in the step its row is chosen and closes the
// menu.
// Invariants: a turn in the trunk or an extra space stands only where the
// turned item fits (else it shakes and keeps its old turn and corner); an
// outside item turns without a fit test but stays inside the outside area;
// discard touches no item before the question is answered; the can keeps
// its place and kind until the pump changes it.
#include <algorithm>
#include <string>

#include "game/inventory/step/StepKit.h"

namespace inventory_step_options {

using namespace inventory_step;

void Regrid(const CScriptFrame& f) {
  const CValue self = StepSelfId(f);
  f.Call(qxl_Script_scr_inventory_unhover_grid, {self});
  f.Call(qxl_Script_scr_inventory_items_take_space, {self});
}

struct CanKind {
  const char* dev;
  int32_t gas, tier;
};
constexpr CanKind kCans[] = {
    {"gas_tank_big", 6, 3}, {"gas_tank_half", 3, 2}, {"gas_tank_low", 2, 1}, {"gas_tank_empty", 0, 0}};

}  // namespace inventory_step_options

namespace inventory_step {

void MenuRotate(const CScriptFrame& f, int32_t k, const CValue& item) {
  using namespace inventory_step_options;
  const grid_kit::Size size = grid_kit::ItemSize(f, item, false);
  if (size.w > 1 || size.h > 1) {
    const bool inside = Yes(f.Self(var_item_in_trunk)[k].Get());
    if (!inside) f.Call(qxl_Script_scr_inventory_free_item, {CValue(k)});
    const CValue oldX = f.Self(var_item_x)[k].Get(), oldY = f.Self(var_item_y)[k].Get();
    MenuTarget t = RotationTarget(f, k, item);
    const bool turned = !f.Self(var_item_rotated)[k].Get().Bool();
    if (!inside) {
      // The outside area takes no fit test, but the footprint stays on its grid.
      const grid_kit::Size now = grid_kit::ItemSize(f, item, turned);
      t.x = std::max(0, std::min(t.x, f.Self(var_outside_grid_w).Int() - now.w));
      t.y = std::max(0, std::min(t.y, f.Self(var_outside_grid_h).Int() - now.h));
    }
    f.Self(var_item_rotated)[k] = CValue(turned);
    f.Self(var_item_x)[k] = CValue(t.x);
    f.Self(var_item_y)[k] = CValue(t.y);
    if (inside) {
      f.Call(qxl_Script_scr_inventory_free_item, {CValue(k)});
      const bool fits = Yes(f.Self(var_item_in_es)[k].Get())
                            ? Yes(f.Call(qxl_Script_scr_inventory_extra_space_check_empty,
                                         {CValue(t.x), CValue(t.y), item, CValue(k)}))
                            : Yes(f.Call(qxl_Script_scr_inventory_check_empty,
                                         {CValue(t.x), CValue(t.y), item, CValue(k), CValue()}));
      if (!fits) {
        f.Self(var_item_rotated)[k] = CValue(!turned);
        f.Self(var_item_shake_x)[k] = CValue(4);
        f.Self(var_item_shake_y)[k] = CValue(4);
        f.Self(var_item_x)[k] = oldX;
        f.Self(var_item_y)[k] = oldY;
      }
    }
  }
  f.Self(var_rc_menu_active) = CValue(false);
  f.Self(var_rc_menu_item) = CValue(-1);
  Regrid(f);
  Game_CallByName(f, stcall_scr_tooltip_hide);
}

void MenuDiscard(const CScriptFrame& f, int32_t k) {
  const std::string name = Game_TextOf(f.Call(qxl_Script_scr_item_get_name, {f.Self(var_item)[k].Get()}));
  f.Self(var_prompt) =
      Game_CallByName(f, stcall_scr_create_prompt,
                      {CValue(("Discard " + name).c_str()),
                       CValue(("Do you really want to discard " + name + "?").c_str()), StepSelfId(f)});
  f.Self(var_prompt_mode) = CValue("discard_item");
  f.Self(stv_prompt_discard_item) = CValue(k);
  Game_CallByName(f, stcall_scr_tooltip_hide);
  f.Self(var_rc_menu_active) = CValue(false);
}

void MenuMove(const CScriptFrame& f, int32_t k) {
  Game_CallByName(f, stcall_scr_item_move_inside_trunk,
                  {CValue(k), CValue(!Is(f.Self(var_mode).Get(), "extra_space"))});
  f.Self(var_rc_menu_active) = CValue(false);
}

void MenuRefill(const CScriptFrame& f, const StepLocals& s, int32_t k) {
  using namespace inventory_step_options;
  const CValue pump = Game_ObjectIndex(f, "obj_gas_interface");
  f.Of(pump, stv_jerrycan_item_slot) = CValue(k);
  f.Of(pump, stv_jerrycan_item_id) = f.Self(var_item)[k].Get();
  f.Of(pump, stv_jerrycan_active) = CValue(true);
  const char* sound = "snd_inv_can_handover";
  const CValue dev = f.Call(qxl_Script_scr_item_get_devname, {f.Of(pump, stv_jerrycan_item_id).Get()});
  for (const CanKind& can : kCans) {
    if (!Is(dev, can.dev)) continue;
    f.Of(pump, stv_jerrycan_gas) = CValue(can.gas);
    f.Of(pump, stv_jerrycan_gas_start) = CValue(can.gas);
    f.Of(pump, stv_jerrycan_current_tier) = CValue(can.tier);
    if (can.gas == 0) sound = "snd_inv_can_empty";
  }
  Game_CallByName(f, var_scr_sfx_play, {f.Call(fn_asset_get_index, {CValue(sound)})});
  for (int32_t n = 0, count = f.Call(fn_instance_number, {pump}).Int(); n < count; ++n) {
    const CValue gas = f.Call(fn_instance_find, {pump, CValue(n)});
    f.Of(gas, stv_jerrycan_cost) =
        CValue(Real(f.Of(gas, stv_cost_per_gas).Get()) *
               (Real(f.Of(gas, stv_jerrycan_gas).Get()) - Real(f.Of(gas, stv_jerrycan_gas_start).Get())));
  }
  if (s.gamepad) f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue("right");
  f.Self(var_rc_menu_active) = CValue(false);
  f.Self(var_rc_menu_item) = CValue(-1);
}

}  // namespace inventory_step
