// Holding an item in the hand: its tooltip at the pointer, turning it, the
// cell its top-left cell is over (in the trunk or extra-space grid, the
// outside area or under the gamepad), the hover marks of the cells it would
// cover, the shop grid and garage slot under it, and whether it is let go.
// Invariants: every size is taken after a turn in the same step; with the
// mouse over the trunk the item always lies wholly inside the trunk (its
// reference point is clamped); `shop` and `garage_can_install` are rebuilt
// every step; a release runs the drop in the same step.
#include <algorithm>

#include "game/inventory/step/StepKit.h"

namespace inventory_step_holding {

using namespace inventory_step;

constexpr int32_t kKeyR = 82;

// Applied to an item larger than the grid, the upper bound falls below the lower one and the lower
// wins, which pins the item to the grid's left or top edge.
double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// The cell of a w x h grid at (x, y) that contains the point; each matching
// cell overwrites the result, as a scan over every cell would.
void Search(const CScriptFrame& f, double rx, double ry, double x, double y, int32_t w, int32_t h) {
  // Cells include their near edge and exclude the far one, so a shared border belongs to one cell:
  // with x = 100 and size 32, rx = 132 gives column 1. A point outside the grid changes nothing,
  // and the caller's earlier values stand as the default.
  const double size = Real(f.Self(var_grid_size).Get());
  for (int32_t c = 0; c < w; ++c) {
    for (int32_t r = 0; r < h; ++r) {
      if (x + c * size <= rx && rx < x + c * size + size && y + r * size <= ry && ry < y + r * size + size) {
        f.Self(var_mouse_gridpos_x) = CValue(c);
        f.Self(var_mouse_gridpos_y) = CValue(r);
      }
    }
  }
}

void Turn(const CScriptFrame& f, int32_t held) {
  const bool turn = f.Call(fn_keyboard_check_pressed, {CValue(kKeyR)}).Bool() || Pressed(f, "rb") || Pressed(f, "lb");
  if (!turn) return;
  f.Self(var_item_rotated)[held] = CValue(!f.Self(var_item_rotated)[held].Get().Bool());
  // Turning swaps the item's sides, so the offset from the pointer to its top-left corner is
  // swapped too: (-40, -10) becomes (-10, -40), and the pointer keeps hold of the same part of the
  // item.
  const CValue dx = f.Self(var_holding_item_offset_x).Get(), dy = f.Self(var_holding_item_offset_y).Get();
  f.Self(var_holding_item_offset_x) = dy;
  f.Self(var_holding_item_offset_y) = dx;
}

void Shops(const CScriptFrame& f, const StepLocals& s, const CValue& item, int32_t held) {
  // Here `shop` means the active shop under the pointer, a narrower sense than in ActiveShop,
  // which writes the same field. The reset comes before the early return so that no earlier value
  // survives.
  f.Self(var_shop) = CValue(-4);
  const CValue object = Game_ObjectIndex(f, "obj_shop");
  if (!Exists(f, "obj_shop")) return;
  for (int32_t k = 0; k < f.Call(fn_instance_number, {object}).Int(); ++k) {
    const CValue shop = f.Call(fn_instance_find, {object, CValue(k)});
    if (!Yes(f.Of(shop, var_active).Get())) continue;
    const double x = Real(f.Of(shop, var_inv_x).Get()), y = Real(f.Of(shop, var_inv_y).Get());
    const double size = Real(f.Of(shop, var_grid_size).Get());
    const bool over = s.mx >= x && s.mx <= x + size * Real(f.Of(shop, var_w).Get()) && s.my >= y &&
                      s.my <= y + size * Real(f.Of(shop, var_h).Get());
    // Done before the `over` test, so an active shop the pointer has just left also loses its
    // marks from the previous step.
    f.Call(qxl_Script_scr_inventory_unhover_grid, {shop});
    if (!over) continue;
    f.Self(var_shop) = shop;
    f.Call(qxl_Script_scr_inventory_item_hover,
           {shop, item, f.Self(var_other_inv_x).Get(), f.Self(var_other_inv_y).Get(), CValue(held)});
  }
}

void Garage(const CScriptFrame& f, const StepLocals& s, const CValue& item) {
  // Cleared first, so each early return below means "cannot install". `garage_install_slot` is not
  // reset and has meaning only while this flag is true.
  f.Self(var_garage_can_install) = CValue(false);
  if (!Exists(f, "obj_garage_ui")) return;
  const CValue garage = Game_ObjectIndex(f, "obj_garage_ui");
  if (!Is(f.Of(garage, var_mode).Get(), "customize")) return;
  if (!Is(f.Call(qxl_Script_scr_item_get_type, {item}), "upgrade")) return;
  const CValue slot = f.Of(garage, stv_upgrade_slot_hovered).Get();
  if (slot == CValue(-1)) return;
  const CValue id = f.Of(garage, stv_upg_slot_id)[slot.Int()].Get();
  // The item must belong to the hovered slot, and a gamepad whose focus is on the trunk half does
  // not count as pointing at the garage.
  if (f.Call(qxl_Script_scr_item_get_upg_slot, {item}) == id && !(s.gamepad && s.left)) {
    f.Self(var_garage_can_install) = CValue(true);
    f.Self(var_garage_install_slot) = slot;
  }
}

bool Released(const CScriptFrame& f, const StepLocals& s) {
  if (!s.gamepad) return Called(f, stcall_scr_input_lclick_released);
  bool release = (Pressed(f, "action") || Pressed(f, "accept")) && !Yes(f.Self(var_gp_just_picked_up_item).Get());
  // Cancel lets go even right after a pickup, when the other two buttons are ignored. Clearing
  // `mouse_in_inventory` first means Drop runs with the item counted as outside the inventory.
  if (Pressed(f, "cancel")) {
    f.Self(var_mouse_in_inventory) = CValue(false);
    release = true;
  }
  return release;
}

}  // namespace inventory_step_holding

namespace inventory_step {

// Requires an item in the hand, since `holding_item` is used as an index without a test for -1.
// The steps build on each other: turn, size, cell, hover marks, then the shop and garage targets,
// and last the release.
void Holding(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_holding;
  const int32_t held = f.Self(var_holding_item).Get().Int();
  const CValue item = f.Self(var_item)[held].Get();
  ShowItemTooltip(f, Real(Global(var_MX).Get()), Real(Global(var_MY).Get()), item, CValue(held), false);
  Turn(f, held);
  // The item's own stored cell is the starting value, which remains if no search below finds a
  // match.
  f.Self(var_mouse_gridpos_x) = f.Self(var_item_x)[held].Get();
  f.Self(var_mouse_gridpos_y) = f.Self(var_item_y)[held].Get();
  const grid_kit::Size size = grid_kit::ItemSize(f, item, f.Self(var_item_rotated)[held].Get().Bool());
  const double gs = Real(f.Self(var_grid_size).Get());
  const double ox = Real(f.Self(var_holding_item_offset_x).Get()), oy = Real(f.Self(var_holding_item_offset_y).Get());
  const double invX = Real(f.Self(var_inv_x).Get()), invY = Real(f.Self(var_inv_y).Get());
  // Half a cell is added to the item's left edge so that it snaps to the nearest column: with
  // `inv_x` = 100, cells of 32, pointer 150 and offset -20, the point is 146, in column 1. The
  // upper limit leaves room for the width: 8 columns and a 3-wide item give 260, column 5,
  // covering 5 to 7.
  double rx = Clamp(s.mx + ox + 0.5 * gs, invX, invX + Real(f.Self(var_w).Get()) * gs - size.w * gs);
  double ry = Clamp(s.my + oy + 0.5 * gs, invY, invY + Real(f.Self(var_h).Get()) * gs - size.h * gs);
  const bool extra = Is(f.Self(var_mode).Get(), "extra_space");
  if (s.gamepad) {
    const double gx = Real(f.Self(var_gp_x).Get()), gy = Real(f.Self(var_gp_y).Get());
    // The gamepad's point is the exact corner of its cell, which Search counts as part of that
    // cell.
    rx = (extra ? Real(f.Self(var_es_x).Get()) : invX) + gx * gs;
    ry = (extra ? Real(f.Self(var_es_y).Get()) : invY) + gy * gs;
    CValue mx(gx), my(gy);
    if (s.outside) {
      mx = f.Self(var_gp_og_x).Get();
      my = f.Self(var_gp_og_y).Get();
      rx = Real(f.Self(var_outside_grid_x).Get()) + Real(mx) * gs;
      ry = Real(f.Self(var_outside_grid_y).Get()) + Real(my) * gs;
    }
    if (!Yes(f.Self(var_gp_glovebox).Get())) {
      f.Call(qxl_Script_scr_inventory_update_marker,
             {mx, my, CValue(size.w), CValue(size.h), f.Self(var_item_in_trunk)[held].Get(),
              f.Self(var_item_in_es)[held].Get(), CValue(false), CValue(true), CValue(s.outside)});
    }
  }
  // An item from the glovebox has no grid cell to fall back on, so -1 marks "no cell" and the
  // hover below is skipped unless a search finds one.
  if (f.Self(var_holding_item_from_glovebox).Get() != CValue(-1)) {
    f.Self(var_mouse_gridpos_x) = CValue(-1);
    f.Self(var_mouse_gridpos_y) = CValue(-1);
  }
  if (extra) {
    Search(f, rx, ry, Real(f.Self(var_es_x).Get()), Real(f.Self(var_es_y).Get()), f.Self(var_es_w).Int(),
           f.Self(var_es_h).Int());
  } else if (Is(f.Self(var_mode).Get(), "normal")) {
    Search(f, rx, ry, invX, invY, f.Self(var_w).Int(), f.Self(var_h).Int());
  }
  // Must follow the trunk search: that point is clamped into the trunk and may have matched a cell
  // there, which this second search overwrites.
  if ((Yes(f.Self(var_outside_grid_available).Get()) && Yes(f.Self(var_mouse_in_outside_grid).Get())) || s.outside) {
    f.Self(var_mouse_in_inventory) = CValue(false);
    const double x = Real(f.Self(var_outside_grid_x).Get()), y = Real(f.Self(var_outside_grid_y).Get());
    const int32_t w = f.Self(var_outside_grid_w).Int(), h = f.Self(var_outside_grid_h).Int();
    const double orx = Clamp(s.mx + ox + 0.5 * gs, x, x + w * gs - size.w * gs);
    const double ory = Clamp(s.my + oy + 0.5 * gs, y, y + h * gs - size.h * gs);
    Search(f, orx, ory, x, y, w, h);
  }
  // The search above went by the pointer's position, so for a gamepad in the outside area its
  // result is replaced by the cursor's own cell.
  if (s.outside) {
    f.Self(var_mouse_gridpos_x) = f.Self(var_gp_og_x).Get();
    f.Self(var_mouse_gridpos_y) = f.Self(var_gp_og_y).Get();
  }
  const CValue self = StepSelfId(f);
  // Old marks are removed before the new ones are set and even when no hover follows, so none
  // remain once the item is over the glovebox or a menu is active.
  f.Call(qxl_Script_scr_inventory_unhover_grid, {self});
  if (f.Self(var_mouse_gridpos_x).Get() != CValue(-1) && f.Self(var_mouse_gridpos_y).Get() != CValue(-1) &&
      !Yes(f.Self(var_rc_menu_active).Get()) && !Yes(f.Self(var_mouse_in_glovebox).Get()) &&
      !Yes(f.Self(var_gp_glovebox).Get()) &&
      (Yes(f.Self(var_mouse_in_inventory).Get()) || Yes(f.Self(var_mouse_in_outside_grid).Get()) || s.outside)) {
    f.Call(qxl_Script_scr_inventory_item_hover,
           {self, item, f.Self(var_mouse_gridpos_x).Get(), f.Self(var_mouse_gridpos_y).Get(), CValue(held)});
  }
  Shops(f, s, item, held);
  Garage(f, s, item);
  // Last, so that Drop finds the cell, `shop` and `garage_can_install` as worked out in this step
  // rather than the previous one.
  if (Released(f, s)) Drop(f, s);
}

}  // namespace inventory_step
