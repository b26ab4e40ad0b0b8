// Freeing the cells of one held item (picked up, acted on from its menu, or
// moved by a swap), in the grids the pointer or gamepad works in.
// Invariants: every footprint cell is clamped into its grid; in the trunk and
// extra-space grids only cells marked with the item's own index change; the
// outside area has no marking and is freed as it is; the item's fields and
// every marking stay as they are.
#include <algorithm>

#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_free_item) {
  const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad, {CValue()}).Bool();
  const CValue input = Game_ObjectIndex(f, "obj_input_controller");
  const bool left = grid_kit::IsText(f.Of(input, var_gamepad_screen_focus).Get(), "left");
  const bool right = !left && !Game_CallByName(f, var_scr_top_close_button_active, {"right"}).Bool();
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined()) return;
  const CValue index = f.Arg(0);
  const int32_t i = index.Int();
  const CValue item = Var(inv, var_item)[i].Get();
  // An emptied entry has no size: it frees nothing.
  if (item == -1.0) return;
  const grid_kit::Size s = grid_kit::ItemSize(f, item, Var(inv, var_item_rotated)[i].Bool());
  const int32_t x0 = Var(inv, var_item_x)[i].Int();
  const int32_t y0 = Var(inv, var_item_y)[i].Int();
  auto clear = [&](const CVariableBinding& empty, const CVariableBinding* marking, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    for (int32_t dx = 0; dx < s.w; ++dx) {
      for (int32_t dy = 0; dy < s.h; ++dy) {
        const int32_t cx = std::clamp(x0 + dx, 0, w - 1);
        const int32_t cy = std::clamp(y0 + dy, 0, h - 1);
        if (marking != nullptr && Var(inv, *marking)[cx][cy].Get() != index) continue;
        Var(inv, empty)[cx][cy] = CValue(true);
      }
    }
  };
  if (Var(inv, var_mouse_in_inventory).Bool() || gamepad) {
    if (grid_kit::IsText(Var(inv, var_mode).Get(), "normal")) {
      clear(var_slot_empty, &var_slot_item_marking, Var(inv, var_w).Int(), Var(inv, var_h).Int());
    } else {
      clear(var_es_grid_empty, &var_es_slot_item_marking, Var(inv, var_es_w).Int(), Var(inv, var_es_h).Int());
    }
  }
  if (Var(inv, var_mouse_in_outside_grid).Bool() || right) {
    clear(var_outside_grid_empty, nullptr, Var(inv, var_outside_grid_w).Int(), Var(inv, var_outside_grid_h).Int());
  }
}

GRID_BIND_SCRIPT(scr_inventory_free_item)
