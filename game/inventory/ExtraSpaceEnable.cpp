// Rebuilding the extra-space grid's enabled cells after the set of
// installed extra spaces changed, and the top bar's "extra_space" button.
// Invariants: a cell is enabled exactly when an active extra space covers
// it, and then carries the largest such id; ids of cells no active space
// covers are left as they were; with no space active the view goes back to
// the trunk and nothing is recomputed.
#include "game/inventory/GridKit.h"

namespace extra_space_enable {

void TopBar(const CScriptFrame& f, const CValue& inv) {
  const CValue bar = Game_ObjectIndex(f, "obj_top_close_buttons");
  if (!f.Of(bar, gv_sub_menu_left_active).Bool()) return;
  const int32_t mode = f.Of(bar, gv_tcb_left_current_mode).Int();
  f.Of(bar, gv_tcb_left_sub_buttons) = f.Of(bar, gv_tcb_left_mode_sub_buttons)[mode].Get();
  const int32_t buttons = f.Of(bar, gv_tcb_left_sub_buttons).Int();
  for (int32_t k = 0; k < buttons; ++k) {
    if (grid_kit::IsText(f.Of(bar, gv_tcb_left_sub_button)[mode][k].Get(), "extra_space")) {
      f.Of(bar, gv_left_sub_button_enabled)[k] = Var(inv, var_extra_space_available).Get();
    }
  }
}

}  // namespace extra_space_enable

QXL_SCRIPT(scr_inventory_extra_space_enable_space) {
  const bool loading = Global(var_IS_LOADING).Bool();
  const int32_t car = Global(var_CURRENT_CAR).Int();
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined()) return;
  Var(inv, var_extra_space_available) = CValue(false);
  const int32_t w = Var(inv, var_es_w).Int();
  const int32_t h = Var(inv, var_es_h).Int();
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) Var(inv, var_es_grid_disabled)[x][y] = CValue(true);
  }
  bool any = false;
  const int32_t spaces = Var(inv, var_extra_spaces).Int();
  for (int32_t i = 0; i < spaces; ++i) {
    if (!Var(inv, var_extra_space_active)[i].Bool()) continue;
    any = true;
    Var(inv, var_extra_space_available) = CValue(true);
    const int32_t x0 = Var(inv, var_extra_space_x)[i].Int();
    const int32_t y0 = Var(inv, var_extra_space_y)[i].Int();
    const int32_t sw = Var(inv, var_extra_space_w)[i].Int();
    const int32_t sh = Var(inv, var_extra_space_h)[i].Int();
    for (int32_t dx = 0; dx < sw; ++dx) {
      for (int32_t dy = 0; dy < sh; ++dy) {
        const int32_t x = x0 + dx, y = y0 + dy;
        // A space reaching past the shared grid never grows it.
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        Var(inv, var_es_grid_disabled)[x][y] = CValue(false);
        Var(inv, var_es_grid_id)[x][y] = CValue(i);
      }
    }
  }
  if (Game_InstanceExists(f, "obj_top_close_buttons") && !Game_InstanceExists(f, "obj_character_creation") &&
      !loading) {
    extra_space_enable::TopBar(f, inv);
  }
  if (!any) {
    Var(inv, var_gp_x) = CValue(0);
    Var(inv, var_gp_y) = CValue(0);
    if (car == 0) Var(inv, var_gp_y) = CValue(1);  // (0, 0) is a cut corner of car 0
    Var(inv, var_mode) = CValue("normal");
    return;
  }
  f.Call(qxl_Script_scr_inventory_items_take_space, {grid_kit::InventoryObject(f)});
}

GRID_BIND_SCRIPT(scr_inventory_extra_space_enable_space)
