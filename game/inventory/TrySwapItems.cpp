// Exchanging the dragged item with the item under its drop cell, when each
// fits in the other's place: within the grids (or between the outside area
// and a grid), or a glovebox item with a 1 x 1 item.
// Invariants: a false answer changes no item's cell or flags (the working
// marks of the second test are put right by the recomputation after every
// release); neither item's turn changes; an upgrade taken off the car never
// swaps; an item sent to the outside area is moved left and up until it
// lies inside the area.
#include <algorithm>

#include "game/inventory/GridKit.h"

namespace try_swap {

bool Fits(const CScriptFrame& f, bool es, const CValue& x, const CValue& y, const CValue& item, const CValue& index) {
  return f
      .Call(es ? qxl_Script_scr_inventory_extra_space_check_empty : qxl_Script_scr_inventory_check_empty,
            {x, y, item, index})
      .Bool();
}

bool WithinGrids(const CScriptFrame& f, bool es, int32_t h, int32_t other, const CValue& otherItem) {
  const CValue hx = f.Self(var_item_x)[h].Get(), hy = f.Self(var_item_y)[h].Get();
  const CValue ox = f.Self(var_item_x)[other].Get(), oy = f.Self(var_item_y)[other].Get();
  const bool heldOutside = !f.Self(var_item_in_trunk)[h].Bool();
  bool fits = Fits(f, es, hx, hy, otherItem, CValue(other));
  if (heldOutside) fits = true;  // the outside area takes it as it is
  if (!fits) return false;
  f.Call(qxl_Script_scr_inventory_free_item, {CValue(other)});
  const grid_kit::Size s = grid_kit::ItemSize(f, otherItem, f.Self(var_item_rotated)[other].Bool());
  if (!heldOutside) {
    // Reserve the other item's new cells so the held item cannot take them too.
    const CVariableBinding& empty = es ? var_es_grid_empty : var_slot_empty;
    const int32_t gw = f.Self(es ? var_es_w : var_w).Int(), gh = f.Self(es ? var_es_h : var_h).Int();
    for (int32_t dx = 0; dx < s.w; ++dx) {
      for (int32_t dy = 0; dy < s.h; ++dy) {
        const int32_t x = hx.Int() + dx, y = hy.Int() + dy;
        if (x >= 0 && y >= 0 && x < gw && y < gh) f.Self(empty)[x][y] = CValue(false);
      }
    }
  }
  if (!Fits(f, es, ox, oy, f.Self(var_item)[h].Get(), CValue(h))) return false;
  f.Self(var_item_x)[other] = hx;
  f.Self(var_item_y)[other] = hy;
  f.Self(var_item_x)[h] = ox;
  f.Self(var_item_y)[h] = oy;
  if (heldOutside) {
    if (es) {
      f.Self(var_item_in_es)[other] = CValue(false);
      f.Self(var_item_in_es)[h] = CValue(true);
    }
    f.Self(var_item_in_trunk)[other] = CValue(false);
    f.Self(var_item_in_trunk)[h] = CValue(true);
    // Overlaps are allowed outside, but the footprint stays inside the area.
    const int32_t ow = f.Self(var_outside_grid_w).Int(), oh = f.Self(var_outside_grid_h).Int();
    f.Self(var_item_x)[other] = CValue(std::max(0, std::min(hx.Int(), ow - s.w)));
    f.Self(var_item_y)[other] = CValue(std::max(0, std::min(hy.Int(), oh - s.h)));
  }
  return true;
}

bool WithGlovebox(const CScriptFrame& f, int32_t h, int32_t other, const CValue& otherItem) {
  if (otherItem == -1.0) return false;
  if (!(f.Call(qxl_Script_scr_item_get_w, {otherItem}) == 1.0 &&
        f.Call(qxl_Script_scr_item_get_h, {otherItem}) == 1.0)) {
    return false;
  }
  grid_kit::AppendGlovebox(f, otherItem, f.Self(var_holding_item_gbx).Get(), f.Self(var_item_charges)[other].Get(),
                           f.Self(var_item_quest)[other].Get());
  f.Self(var_item)[other] = CValue(-1);  // dropped at the next compaction
  f.Self(var_item_x)[h] = f.Self(var_item_x)[other].Get();
  f.Self(var_item_y)[h] = f.Self(var_item_y)[other].Get();
  f.Self(var_item_in_trunk)[h] = f.Self(var_item_in_trunk)[other].Get();
  f.Self(var_item_in_es)[h] = f.Self(var_item_in_es)[other].Get();
  return true;
}

}  // namespace try_swap

QXL_SCRIPT(scr_inventory_try_to_swap_items) {
  const bool es = !f.Arg(0).IsUndefined() && f.Arg(0).Bool();
  const int32_t h = f.Self(var_holding_item).Int();
  const CValue gx = f.Self(var_mouse_gridpos_x).Get(), gy = f.Self(var_mouse_gridpos_y).Get();
  const CValue other =
      f.Call(es ? qxl_Script_scr_inventory_pos_get_item_extra_space : qxl_Script_scr_inventory_pos_get_item,
             {gx, gy, f.SelfValue()});
  if (other == -1.0 || h < 0) {
    f.Return(CValue(false));
    return;
  }
  const CValue otherItem = f.Self(var_item)[other.Int()].Get();
  bool swapped = false;
  const bool fromGarage = f.Self(var_holding_item_from_garage_slot).Get() != -1.0;
  const bool fromGlovebox = f.Self(var_holding_item_from_glovebox).Get() != -1.0;
  if (!fromGarage && !fromGlovebox && otherItem != -1.0) {
    swapped = try_swap::WithinGrids(f, es, h, other.Int(), otherItem);
  } else if (fromGlovebox) {
    swapped = try_swap::WithGlovebox(f, h, other.Int(), otherItem);
  }
  f.Return(CValue(swapped));
}

GRID_BIND_SCRIPT(scr_inventory_try_to_swap_items)
