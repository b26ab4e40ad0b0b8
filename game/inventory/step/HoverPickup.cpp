// Hovering carried items with the mouse (or the gamepad's cursor cell): the
// item under the pointer, its tooltip and marker; and lifting the hovered
// item into the hand after the left button is held on it, or the quick
// action of a Shift press.
// Invariants: every item is tested, so the highest index hit wins; an
// item's rectangle is half-open (its right and bottom edge pixels belong to
// the next cell); a lift records where the item came from and frees its
// cells, and leaves nothing hovered for the rest of the step.
#include <utility>

#include "game/inventory/step/StepKit.h"

namespace inventory_step_hover {

using namespace inventory_step;

constexpr int32_t kShift = 16;

bool Within(double v, double from, double span) { return from <= v && v < from + span; }

}  // namespace inventory_step_hover

namespace inventory_step {

void Hover(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_hover;
  if (!Yes(f.Self(var_shop_holding_item).Get())) {
    f.Self(var_holding_item_offset_x) = CValue(0);
    f.Self(var_holding_item_offset_y) = CValue(0);
  }
  const double size = Real(f.Self(var_grid_size).Get());
  const bool extra = Is(f.Self(var_mode).Get(), "extra_space");
  const bool menu = Yes(f.Self(var_rc_menu_active).Get());
  const bool riderMenu = Exists(f, "obj_hh_menu");
  // The sizes come straight from the item table: this loop runs over every item each step.
  const CValue list = grid_kit::Resolve(f, grid_kit::ItemList(f));
  for (f.Self(stv_i) = CValue(0); f.Self(stv_i).Get().Int() < f.Self(var_items).Int();
       f.Self(stv_i) = CValue(f.Self(stv_i).Get().Int() + 1)) {
    const int32_t i = f.Self(stv_i).Get().Int();
    const CValue item = f.Self(var_item)[i].Get();
    if (item == CValue(-1)) continue;
    bool hoverable = true;
    grid_kit::Size size2{Var(list, var_item_w)[item.Int()].Int(), Var(list, var_item_h)[item.Int()].Int()};
    if (f.Self(var_item_rotated)[i].Get().Bool()) std::swap(size2.w, size2.h);
    const double ix = Real(f.Self(var_item_x)[i].Get()), iy = Real(f.Self(var_item_y)[i].Get());
    const bool inTrunk = f.Self(var_item_in_trunk)[i].Get().Bool(), inEs = f.Self(var_item_in_es)[i].Get().Bool();
    double px = Real(f.Self(var_inv_x).Get()) + ix * size, py = Real(f.Self(var_inv_y).Get()) + iy * size;
    if (!inTrunk) {
      px = Real(f.Self(var_outside_grid_x).Get()) + ix * size;
      py = Real(f.Self(var_outside_grid_y).Get()) + iy * size;
      if (riderMenu) hoverable = false;
    }
    if (extra) {
      if (inEs) {
        px = Real(f.Self(var_es_x).Get()) + ix * size;
        py = Real(f.Self(var_es_y).Get()) + iy * size;
      } else if (inTrunk) {
        hoverable = false;
      }
    } else if (inEs) {
      hoverable = false;
    }
    if (menu) hoverable = false;
    bool hit = false;
    if (s.gamepad && s.left) {
      hit = hoverable && inTrunk && Within(Real(f.Self(var_gp_x).Get()), ix, size2.w) &&
            Within(Real(f.Self(var_gp_y).Get()), iy, size2.h);
    } else if (s.gamepad && s.outside) {
      hit = hoverable && !inTrunk && Within(Real(f.Self(var_gp_og_x).Get()), ix, size2.w) &&
            Within(Real(f.Self(var_gp_og_y).Get()), iy, size2.h);
    } else if (!s.gamepad) {
      hit = hoverable && Within(s.mx, px, size2.w * size) && Within(s.my, py, size2.h * size);
    }
    if (!hit) continue;
    f.Self(var_gp_x) = CValue(ix);
    f.Self(var_gp_y) = CValue(iy);
    f.Self(var_hovering_item) = CValue(i);
    f.Self(var_hovering_item_x) = CValue(px);
    f.Self(var_hovering_item_y) = CValue(py);
    ShowItemTooltip(f, s.mx, s.my, item, CValue(i), false);
    f.Call(qxl_Script_scr_inventory_update_marker,
           {CValue(ix), CValue(iy), CValue(size2.w), CValue(size2.h), CValue(inTrunk), CValue(inEs), CValue(false),
            CValue(false), CValue(!inTrunk)});
  }
}

void Pickup(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_hover;
  if (!Called(f, stcall_scr_input_lclick)) {
    f.Self(var_item_drag_t) = CValue(0);
    return;
  }
  if (f.Call(stfn_keyboard_check, {CValue(kShift)}).Bool()) {
    if (Called(f, stcall_scr_input_lclick_pressed)) QuickSaleOrMove(f, s, f.Self(var_hovering_item).Get().Int());
    return;
  }
  f.Self(var_item_drag_t) = CValue(Real(f.Self(var_item_drag_t).Get()) + 1);
  if (Real(f.Self(var_item_drag_t).Get()) < Real(f.Self(var_item_drag_time).Get())) return;
  f.Call(qxl_Script_scr_inventory_sound_pickup);
  f.Self(var_item_drag_t) = CValue(0);
  const CValue held = f.Self(var_hovering_item).Get();
  const int32_t h = held.Int();
  f.Self(var_holding_item) = held;
  f.Self(var_holding_item_from_glovebox) = CValue(-1);
  f.Self(var_holding_item_was_rotated) = f.Self(var_item_rotated)[h].Get();
  f.Self(var_holding_item_origin_x) = f.Self(var_item_x)[h].Get();
  f.Self(var_holding_item_origin_y) = f.Self(var_item_y)[h].Get();
  f.Self(var_holding_item_offset_x) = CValue(Real(f.Self(var_hovering_item_x).Get()) - s.mx);
  f.Self(var_holding_item_offset_y) = CValue(Real(f.Self(var_hovering_item_y).Get()) - s.my);
  f.Call(qxl_Script_scr_inventory_free_item, {held});
  Game_CallByName(f, stcall_scr_tooltip_hide);
  f.Self(var_hovering_item) = CValue(-1);
}

}  // namespace inventory_step
