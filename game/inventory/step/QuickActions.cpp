// Shortcuts on the hovered carried item: the quick sale to an open shop or
// the move in from the outside area, the right-click or "accept" opening of
// the context menu, and the gamepad's "action" lift into the hand.
// Invariants: the gamepad acts only with free hands, outside the glovebox
// and with its focus on the left half or the free outside area; of the three
// gamepad actions at most one runs a step; a gamepad lift is marked so the
// holding phase of the same step does not drop it.
#include "game/inventory/step/StepKit.h"

namespace inventory_step_quick {

using namespace inventory_step;

void OpenAtItem(const CScriptFrame& f, const StepLocals& s, int32_t k) {
  f.Self(var_gp_rc_menu_hovered) = CValue(0);
  f.Self(var_rc_menu_active) = CValue(true);
  f.Self(var_gp_rc_just_opened) = CValue(true);
  const double size = Real(f.Self(var_grid_size).Get());
  const double x = Real(f.Self(var_item_x)[k].Get()) * size, y = Real(f.Self(var_item_y)[k].Get()) * size;
  const CVariableBinding* ox = &var_inv_x;
  const CVariableBinding* oy = &var_inv_y;
  if (s.outside) {
    ox = &var_outside_grid_x;
    oy = &var_outside_grid_y;
  }
  if (Is(f.Self(var_mode).Get(), "extra_space")) {
    ox = &var_es_x;
    oy = &var_es_y;
  }
  f.Self(var_rc_menu_x) = CValue(Real(f.Self(*ox).Get()) + x);
  f.Self(var_rc_menu_y) = CValue(Real(f.Self(*oy).Get()) + y);
  f.Self(var_rc_menu_item) = CValue(k);
  f.Self(var_rc_menu_from_gb) = CValue(false);
  f.Call(fn_alarm_set, {0, 2});
}

// The gamepad holds the item by its top-left corner, from the press on.
void Lift(const CScriptFrame& f, int32_t k) {
  f.Self(var_rc_menu_active) = CValue(false);
  f.Self(var_gp_just_picked_up_item) = CValue(true);
  f.Call(fn_alarm_set, {0, 2});
  f.Call(qxl_Script_scr_inventory_sound_pickup);
  f.Self(var_holding_item) = CValue(k);
  f.Self(var_holding_item_from_glovebox) = CValue(-1);
  f.Self(var_holding_item_was_rotated) = f.Self(var_item_rotated)[k].Get();
  f.Self(var_holding_item_origin_x) = f.Self(var_item_x)[k].Get();
  f.Self(var_holding_item_origin_y) = f.Self(var_item_y)[k].Get();
  f.Self(var_holding_item_offset_x) = CValue(0);
  f.Self(var_holding_item_offset_y) = CValue(0);
  f.Call(qxl_Script_scr_inventory_free_item, {CValue(k)});
  Game_CallByName(f, stcall_scr_tooltip_hide);
  f.Self(var_hovering_item) = CValue(-1);
}

}  // namespace inventory_step_quick

namespace inventory_step {

void QuickSaleOrMove(const CScriptFrame& f, const StepLocals&, int32_t k) {
  const CValue item = f.Self(var_item)[k].Get();
  const CValue shop = ActiveShop(f);
  if (shop != CValue(-4)) {
    if (ShopTakes(f, shop, item)) Game_CallByName(f, stcall_scr_sell_item, {CValue(k), shop});
    return;
  }
  if (!Yes(f.Self(var_item_in_trunk)[k].Get())) {
    Game_CallByName(f, stcall_scr_item_move_inside_trunk,
                    {CValue(k), CValue(Is(f.Self(var_mode).Get(), "extra_space"))});
  }
}

void QuickActions(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_quick;
  const CValue hovered = f.Self(var_hovering_item).Get();
  if (!s.gamepad) {
    if (Called(f, stcall_scr_input_rclick_pressed) && hovered != CValue(-1)) {
      f.Self(var_rc_menu_active) = CValue(true);
      f.Self(var_rc_menu_x) = f.Call(fn_round, {CValue(s.mx)});
      f.Self(var_rc_menu_y) = f.Call(fn_round, {CValue(s.my)});
      f.Self(var_rc_menu_item) = hovered;
      f.Self(var_rc_menu_from_gb) = CValue(false);
    }
    return;
  }
  if (f.Self(var_holding_item).Get() != CValue(-1) || Yes(f.Self(var_gp_glovebox).Get()) ||
      Yes(f.Self(var_hh_pickup_holding).Get()) || !(s.left || s.outside)) {
    return;
  }
  if (hovered == CValue(-1)) return;
  const int32_t k = hovered.Int();
  if (Pressed(f, "accept") && !Yes(f.Self(var_inventory_just_opened).Get())) {
    if (!Yes(f.Self(var_rc_menu_active).Get())) OpenAtItem(f, s, k);
  } else if (Pressed(f, "action")) {
    Lift(f, k);
  } else if (Pressed(f, "special")) {
    QuickSaleOrMove(f, s, k);
  }
}

}  // namespace inventory_step
