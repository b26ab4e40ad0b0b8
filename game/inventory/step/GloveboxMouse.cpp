// The glovebox with the mouse: whether the pointer is inside the open
// glovebox and over which cell, the entry under it with its tooltip and
// marker, lifting that entry into the hand after the button is held, and
// the right-click menu on it.
// Invariants: the inside test spans `grid_size` x `gb_w` without the gaps,
// so the last cell's far pixels are outside; an entry's columns are read
// only inside the grid (columns past `gb_w` count as not hovered); a lifted
// entry becomes the last held item and leaves the glovebox compacted.
#include "game/inventory/step/StepKit.h"

namespace inventory_step_glovebox {

using namespace inventory_step;

bool FreeHands(const CScriptFrame& f) {
  if (f.Self(var_holding_item).Get() != CValue(-1)) return false;
  if (Yes(f.Self(var_shop_holding_item).Get()) || Yes(f.Self(var_hh_pickup_holding).Get())) return false;
  if (Exists(f, "obj_hh_menu") && Yes(f.Of(Game_ObjectIndex(f, "obj_hh_menu"), stv_portrait_holding).Get())) {
    return false;
  }
  return f.Self(var_seat_dragging).Get() == CValue(-1);
}

void Lift(const CScriptFrame& f, const StepLocals& s, int32_t h) {
  f.Call(qxl_Script_scr_inventory_sound_pickup);
  f.Self(var_item_drag_t) = CValue(0);
  TakeFromGlovebox(f, h, CValue(s.mx), CValue(s.my));
  f.Self(var_holding_item_gbx) = f.Self(var_gb_item_x)[h].Get();
  const double size = Real(f.Self(var_grid_size).Get());
  const double gx = Real(f.Self(var_gb_x).Get()) + Real(f.Self(var_gb_item_x)[h].Get()) * size;
  const double gy = Real(f.Self(var_gb_y).Get()) + Real(f.Self(var_gb_item_y)[h].Get()) * size;
  f.Self(var_holding_item_offset_x) = CValue(gx - s.mx);
  f.Self(var_holding_item_offset_y) = CValue(gy - s.my);
  f.Self(var_gb_item)[h] = CValue(-1);
  const CValue self = StepSelfId(f);
  f.Call(qxl_Script_scr_inventory_items_take_space, {self});
  f.Call(qxl_Script_scr_inventory_update_glovebox, {self});
  Game_CallByName(f, stcall_scr_tooltip_hide);
  f.Self(var_gb_item_hover) = CValue(-1);
}

}  // namespace inventory_step_glovebox

namespace inventory_step {

void Glovebox(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_glovebox;
  const double size = Real(f.Self(var_grid_size).Get()), spacing = Real(f.Self(var_gb_spc).Get());
  const double x0 = Real(f.Self(var_gb_x).Get()), y0 = Real(f.Self(var_gb_y).Get());
  const int32_t w = f.Self(var_gb_w).Int(), h = f.Self(var_gb_h).Int();
  const bool inside = x0 <= s.mx && s.mx < x0 + size * w && y0 <= s.my && s.my < y0 + size * h && s.lidOpen;
  if (!inside) {
    f.Self(var_mouse_in_glovebox) = CValue(false);
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t y = 0; y < h; ++y) f.Self(var_gb_slot_hover)[x][y] = CValue(false);
    }
    return;
  }
  f.Self(var_mouse_in_glovebox) = CValue(true);
  f.Self(var_gb_slot_hover_x) = CValue(-1);
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      const double x1 = x0 + x * (size + spacing), y1 = y0 + y * size;
      const bool over = x1 <= s.mx && s.mx < x1 + size && y1 <= s.my && s.my < y1 + size;
      f.Self(var_gb_slot_hover)[x][y] = CValue(over);
      if (over) f.Self(var_gb_slot_hover_x) = CValue(x);
    }
  }
  f.Self(var_gb_item_hover) = CValue(-1);
  const bool emptyHand = f.Self(var_holding_item).Get() == CValue(-1);
  for (int32_t k = 0, n = f.Self(var_gb_items).Int(); k < n; ++k) {
    const CValue item = f.Self(var_gb_item)[k].Get();
    if (item == CValue(-1)) continue;
    const int32_t first = f.Self(var_gb_item_x)[k].Get().Int();
    const int32_t width = f.Of(grid_kit::ItemList(f), var_item_w)[item.Int()].Get().Int();
    for (int32_t c = 0; c < width; ++c) {
      const int32_t column = first + c;
      if (column < 0 || column >= w) continue;
      if (f.Self(var_gb_slot_hover)[column][0].Get().Bool() && emptyHand) f.Self(var_gb_item_hover) = CValue(k);
    }
  }
  const int32_t hovered = f.Self(var_gb_item_hover).Get().Int();
  if (hovered == -1) {
    f.Self(var_item_drag_t) = CValue(0);
    return;
  }
  const CValue item = f.Self(var_gb_item)[hovered].Get();
  ShowItemTooltip(f, s.mx, s.my, item, CValue(hovered), true);
  f.Call(qxl_Script_scr_inventory_update_marker, {f.Self(var_gb_item_x)[hovered].Get(), CValue(0), CValue(1), CValue(1),
                                                  CValue(false), CValue(false), CValue(true)});
  if (FreeHands(f)) {
    if (!Called(f, stcall_scr_input_lclick)) {
      f.Self(var_item_drag_t) = CValue(0);
    } else {
      f.Self(var_item_drag_t) = CValue(Real(f.Self(var_item_drag_t).Get()) + 1);
      if (Real(f.Self(var_item_drag_t).Get()) >= Real(f.Self(var_item_drag_time).Get())) Lift(f, s, hovered);
    }
  }
  if (Called(f, stcall_scr_input_rclick_pressed) && f.Self(var_gb_item_hover).Get() != CValue(-1)) {
    f.Self(var_rc_menu_active) = CValue(true);
    f.Self(var_rc_menu_x) = f.Call(fn_round, {CValue(s.mx)});
    f.Self(var_rc_menu_y) = f.Call(fn_round, {CValue(s.my)});
    f.Self(var_rc_menu_item) = f.Self(var_gb_item_hover).Get();
    f.Self(var_rc_menu_from_gb) = CValue(true);
  }
}

}  // namespace inventory_step
