// The gamepad's cell cursor: its steps through the trunk (or extra-space)
// grid with skips over disabled cells, the front and back seats, the
// glovebox, the outside area and the way over to an open shop; and the
// gamepad's own actions on the glovebox item and the outside item under it.
// Invariants: the start-of-step focus decides which half moves, so a focus
// change made here acts next frame; the trunk cursor is clamped into its
// grid and the outside cursor into the outside area after every step; a
// skipping run that reaches an edge leaves the cursor where it was.
#include <algorithm>
#include <utility>

#include "game/inventory/step/StepKit.h"

namespace inventory_step_cursor {

using namespace inventory_step;

// The lower bound wins when the range is inverted, so a grid with no columns still gives a valid
// number: Clamp(3, 0, -1) takes min(3, -1) = -1 and then max(0, -1) = 0.
double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// The footprint of the hovered item as it lies, or 1 x 1.
std::pair<double, double> HoverStep(const CScriptFrame& f) {
  const CValue hovered = f.Self(var_hovering_item).Get();
  if (hovered == CValue(-1)) return {1, 1};
  const int32_t k = hovered.Int();
  // The size is taken with the item's current rotation, because the result is used as a step
  // length: right and down advance by the width or height as it lies, which carries the cursor
  // from the item's first cell to just past it.
  const grid_kit::Size size =
      grid_kit::ItemSize(f, f.Self(var_item)[k].Get(), f.Self(var_item_rotated)[k].Get().Bool());
  return {double(size.w), double(size.h)};
}

// Whether the held item is more than one cell (it cannot enter the glovebox).
bool HoldingLarge(const CScriptFrame& f) {
  const CValue held = f.Self(var_holding_item).Get();
  if (held == CValue(-1)) return false;
  // The rotation is passed as false since it cannot matter here: a side longer than one cell fails
  // the test whichever way the item lies.
  const grid_kit::Size size = grid_kit::ItemSize(f, f.Self(var_item)[held.Int()].Get(), false);
  return size.w > 1 || size.h > 1;
}

// A short-lived view of the disabled flags for one movement call. It keeps a reference to the
// frame, so it must not outlive it, and it holds the trunk's size, not that of the extra space.
struct Trunk {
  const CScriptFrame& f;
  int32_t w, h;
  bool Disabled(double x, double y) const {
    // The cursor may already have stepped off the grid when this is asked, so the coordinates are
    // clamped before indexing: with w = 8, x = -1 reads column 0 and x = 9 reads column 7.
    const int32_t c = int32_t(Clamp(x, 0, w - 1)), r = int32_t(Clamp(y, 0, h - 1));
    return Yes(f.Self(var_slot_disabled)[c][r].Get());
  }
};

// One skipping run along an axis: `pos` moves by `dir` over disabled cells
// while strictly inside the bounds; reaching a bound restores `from`.
void Skip(const Trunk& t, double& pos, double from, int32_t dir, double last, bool horizontal, double other) {
  // `pos` has already taken its step here. If that step landed on a bound or beyond it, the
  // position is kept without looking at the cell, which lets the caller see an overshoot and turn
  // it into a change of area.
  const bool inside = dir < 0 ? pos > 0 : pos < last;
  if (!inside) return;
  while (horizontal ? t.Disabled(pos, other) : t.Disabled(other, pos)) {
    pos += dir;
    // With last = 7, from = 4 and cells 5 and 6 disabled, a step right tries 5, then 6, then
    // reaches 7 and goes back to 4. The bound is tested before the cell there is read, so this
    // holds whether or not cell 7 is enabled.
    if (dir < 0 ? pos <= 0 : pos >= last) {
      pos = from;
      return;
    }
  }
}

// Hands the focus to the right half. An open shop takes precedence over the outside area, and its
// cursor starts in column 0 on the trunk cursor's row.
void LeaveRight(const CScriptFrame& f) {
  const CValue focus = Game_ObjectIndex(f, "obj_input_controller");
  const CValue shop = ActiveShop(f);
  if (shop != CValue(-4)) {
    // With an item in the hand the way to the shop is closed: the focus stays on the trunk and the
    // cursor remains on the front seat.
    if (f.Self(var_holding_item).Get() != CValue(-1)) return;
    f.Of(focus, var_gamepad_screen_focus) = CValue("right");
    f.Of(shop, var_gp_x) = CValue(0);
    f.Of(shop, var_gp_y) = f.Self(var_gp_y).Get();
    return;
  }
  f.Of(focus, var_gamepad_screen_focus) = CValue("right");
  f.Self(var_gp_og_x) = CValue(0);
  // The row is shifted by 3 between the two grids and may overshoot here. GamepadCursor clamps it
  // at the end of the same step: trunk row 4 gives 7, which becomes 5 in an outside area 6 rows
  // high.
  f.Self(var_gp_og_y) = CValue(Real(f.Self(var_gp_y).Get()) + 3);
}

// Works on local copies of the cursor that may run past the grid, since the overshoot is what
// signals a move to the front seat, the right half or the glovebox. The caller must run
// ClampToGrid afterwards to bring the stored position back.
void FreeMovement(const CScriptFrame& f, double stepW, double stepH) {
  const Trunk t{f, f.Self(var_w).Int(), f.Self(var_h).Int()};
  const bool extra = Is(f.Self(var_mode).Get(), "extra_space");
  // Disabled cells are jumped only with an empty hand in the trunk. A held item passes over them
  // cell by cell, and the extra space has no use of the trunk's disabled flags.
  const bool skip = f.Self(var_holding_item).Get() == CValue(-1) && !extra;
  const bool car1 = Real(Global(var_CURRENT_CAR).Get()) == 1;
  double x = Real(f.Self(var_gp_x).Get()), y = Real(f.Self(var_gp_y).Get());
  const auto store = [&] {
    f.Self(var_gp_x) = CValue(x);
    f.Self(var_gp_y) = CValue(y);
  };
  if (Fires(f, "left")) {
    const double from = x;
    x -= 1;
    if (skip) Skip(t, x, from, -1, t.w - 1, true, y);
    // Leaving the front seat overrides the step just made: with w = 8 the cursor goes from 7 to 6
    // and is then put back on 7, so the first press left lands on the last column.
    if (Yes(f.Self(var_gp_front_seat).Get())) {
      f.Self(var_gp_front_seat) = CValue(false);
      x = t.w - 1;
    }
  }
  if (Fires(f, "right")) {
    const double from = x;
    x += stepW;
    if (skip) Skip(t, x, from, 1, t.w - 1, true, y);
    // Leaving to the right takes two presses. With w = 8 and x = 7, the first gives 8 > 7 and
    // selects the front seat, and the clamp returns x to 7; the second gives 8 again and, with the
    // seat already selected, goes on to LeaveRight.
    if (x > t.w - 1 && !Yes(f.Self(var_gp_glovebox).Get()) && !extra) {
      if (!Yes(f.Self(var_gp_front_seat).Get())) {
        f.Self(var_gp_front_seat) = CValue(true);
      } else {
        // LeaveRight takes the row from the instance rather than from the local y, so the locals
        // are written back first.
        store();
        LeaveRight(f);
      }
    }
  }
  if (Fires(f, "up")) {
    const double from = y;
    y -= 1;
    if (skip) Skip(t, y, from, -1, t.h - 1, false, x);
    if (Yes(f.Self(var_gp_glovebox).Get())) f.Self(var_gp_glovebox) = CValue(false);
    if (Yes(f.Self(var_gp_front_seat).Get()) && car1) f.Self(var_gp_front_seat_number) = CValue(1);
  }
  if (Fires(f, "down")) {
    const double from = y;
    y += stepH;
    if (skip) Skip(t, y, from, 1, t.h - 1, false, x);
    if (Yes(f.Self(var_gp_front_seat).Get()) && car1) f.Self(var_gp_front_seat_number) = CValue(0);
    // The unclamped row shows that the cursor left through the bottom: with h = 4, a step of 2
    // from row 2 gives 4 and opens the glovebox. The test must come before ClampToGrid, after
    // which y can no longer reach h.
    if (!Yes(f.Self(var_gp_glovebox).Get()) && y >= t.h && !extra) {
      const bool allowed = !HoldingLarge(f) && !Yes(f.Self(var_hh_pickup_holding).Get()) &&
                           f.Self(var_seat_dragging).Get() == CValue(-1);
      f.Self(var_gp_glovebox) = CValue(allowed);
    }
  }
  store();
}

// While a rider is moved the cursor visits only the front seat and the back seats.
void SeatMovement(const CScriptFrame& f) {
  const bool car1 = Real(Global(var_CURRENT_CAR).Get()) == 1;
  const bool front = Yes(f.Self(var_gp_front_seat).Get());
  double current = Real(f.Self(var_gp_backseat_current).Get());
  if (Fires(f, "left") && front && !car1) {
    f.Self(var_gp_front_seat) = CValue(false);
    f.Self(var_gp_x) = CValue(f.Self(var_w).Int() - 1);
  }
  if (Fires(f, "right") && !Yes(f.Self(var_gp_front_seat).Get())) f.Self(var_gp_front_seat) = CValue(true);
  // Read again after left and right have been handled, so an up or down in the same frame acts on
  // the seat group the cursor has just entered.
  const bool onFront = Yes(f.Self(var_gp_front_seat).Get());
  if (Fires(f, "up")) {
    if (onFront) {
      if (car1) f.Self(var_gp_front_seat_number) = CValue(1);
    } else {
      current -= 1;
    }
  }
  if (Fires(f, "down")) {
    if (onFront) {
      if (car1) f.Self(var_gp_front_seat_number) = CValue(0);
    } else {
      current += 1;
    }
  }
  const double backseats = Real(f.Self(var_gp_backseats).Get());
  // The selection stops at both ends instead of wrapping: with 3 back seats, down from 2 gives 3
  // and is clamped to 2. Zero seats gives index 0, which the check below keeps from being used.
  current = backseats > 0 ? Clamp(current, 0, backseats - 1) : 0;
  f.Self(var_gp_backseat_current) = CValue(current);
  // A car without back seats leaves the cursor where it stands.
  if (!onFront && backseats > 0) {
    // `gp_backseat` maps the position in the back-seat order to a seat index, and that index is
    // what `seat_x` and `seat_y` are read with.
    const CValue seat = f.Self(var_gp_backseat)[int32_t(current)].Get();
    f.Self(var_gp_x) = f.Self(var_seat_x)[seat.Int()].Get();
    f.Self(var_gp_y) = f.Self(var_seat_y)[seat.Int()].Get();
  }
}

// Uses the size of whichever grid the mode shows, so a position left over from a larger grid is
// also pulled in: column 7 becomes 3 in an extra space 4 columns wide.
void ClampToGrid(const CScriptFrame& f) {
  const bool extra = Is(f.Self(var_mode).Get(), "extra_space");
  const double w = Real(f.Self(extra ? var_es_w : var_w).Get()), h = Real(f.Self(extra ? var_es_h : var_h).Get());
  f.Self(var_gp_x) = CValue(Clamp(Real(f.Self(var_gp_x).Get()), 0, w - 1));
  f.Self(var_gp_y) = CValue(Clamp(Real(f.Self(var_gp_y).Get()), 0, h - 1));
}

void GloveboxPickup(const CScriptFrame& f, const StepLocals& s, int32_t g) {
  f.Self(var_rc_menu_active) = CValue(false);
  // While this flag is set, Released in the holding stage ignores "action" and "accept", so the
  // press that lifted the item does not also let it go.
  f.Self(var_gp_just_picked_up_item) = CValue(true);
  f.Call(fn_alarm_set, {0, 2});
  f.Call(qxl_Script_scr_inventory_sound_pickup);
  TakeFromGlovebox(f, g, CValue(s.mx), CValue(s.my));
  f.Self(var_holding_item_gbx) = f.Self(var_gp_gb_hover).Get();
  // The entry is emptied after TakeFromGlovebox has worked with index g and before the glovebox
  // update runs, so the update sees a list without the lifted item.
  f.Self(var_gb_item)[g] = CValue(-1);
  f.Self(var_holding_item_was_rotated) = CValue(false);
  f.Self(var_holding_item_origin_x) = f.Self(var_holding_item_gbx).Get();
  f.Self(var_holding_item_origin_y) = CValue(0);
  f.Self(var_holding_item_offset_x) = CValue(0);
  f.Self(var_holding_item_offset_y) = CValue(0);
  f.Call(qxl_Script_scr_inventory_update_glovebox, {StepSelfId(f)});
  Game_CallByName(f, stcall_scr_tooltip_hide);
}

void GloveboxActions(const CScriptFrame& f, const StepLocals& s) {
  const int32_t g = f.Self(var_gp_gb_item_hover).Get().Int();
  const CValue item = f.Self(var_gb_item)[g].Get();
  ShowItemTooltip(f, s.mx, s.my, item, CValue(g), true);
  // The menu opens at the left edge of the hovered cell: with `gb_x` = 100, `grid_size` = 32 and
  // column 2, x is 164. `rc_menu_item` receives the entry's index, not the item, and
  // `rc_menu_from_gb` says which list that index belongs to.
  if (Pressed(f, "accept") && !Yes(f.Self(var_inventory_just_opened).Get()) && !Yes(f.Self(var_rc_menu_active).Get())) {
    f.Self(var_gp_rc_menu_hovered) = CValue(0);
    f.Self(var_rc_menu_active) = CValue(true);
    f.Self(var_gp_rc_just_opened) = CValue(true);
    f.Self(var_rc_menu_x) =
        CValue(Real(f.Self(var_gb_x).Get()) + Real(f.Self(var_gp_gb_hover).Get()) * Real(f.Self(var_grid_size).Get()));
    f.Self(var_rc_menu_y) = f.Self(var_gb_y).Get();
    f.Self(var_rc_menu_item) = CValue(g);
    f.Self(var_rc_menu_from_gb) = CValue(true);
    f.Call(fn_alarm_set, {0, 2});
  }
  bool picked = false;
  // Comes after the menu opening on purpose of order: if both buttons are pressed in one frame,
  // GloveboxPickup closes the menu that was just opened.
  if (Pressed(f, "action") && !Yes(f.Self(var_hh_pickup_holding).Get()) &&
      f.Self(var_holding_item).Get() == CValue(-1)) {
    GloveboxPickup(f, s, g);
    picked = true;
  }
  // The pickup compacts the glovebox, so g may name another entry by now:
  // that entry is not sold by the same frame's press.
  if (Pressed(f, "special") && !picked) {
    const CValue shop = ActiveShop(f);
    if (shop != CValue(-4) && ShopTakes(f, shop, item)) Game_CallByName(f, stcall_scr_sell_item_gb, {CValue(g), shop});
  }
}

void GloveboxCursor(const CScriptFrame& f, const StepLocals& s) {
  if (Pressed(f, "rt") && ActiveShop(f) != CValue(-4)) f.Self(var_gp_glovebox) = CValue(false);
  double column = Real(f.Self(var_gp_gb_hover).Get());
  if (Fires(f, "right")) column += 1;
  if (Fires(f, "left")) column -= 1;
  column = Clamp(column, 0, 3);
  f.Self(var_gp_gb_hover) = CValue(column);
  // Looks for the entry whose column equals the cursor's. The caller has reset `gp_gb_item_hover`
  // to -1, so an empty cell leaves it at -1 and no actions run.
  for (int32_t j = 0, n = f.Self(var_gb_items).Int(); j < n; ++j) {
    if (Real(f.Self(var_gb_item_x)[j].Get()) == column) f.Self(var_gp_gb_item_hover) = CValue(j);
  }
  f.Call(qxl_Script_scr_inventory_update_marker,
         {CValue(column), CValue(0), CValue(1), CValue(1), CValue(false), CValue(false), CValue(true)});
  if (f.Self(var_gp_gb_item_hover).Get() != CValue(-1)) GloveboxActions(f, s);
}

void OutsideAction(const CScriptFrame& f) {
  const CValue hovered = f.Self(var_hovering_item).Get();
  // The -1 test must stay first, because `hovered` is used as an array index right after it.
  if (hovered == CValue(-1) || Yes(f.Self(var_item_in_trunk)[hovered.Int()].Get())) return;
  if (!Pressed(f, "special")) return;
  Game_CallByName(f, stcall_scr_item_move_inside_trunk, {hovered, CValue(Is(f.Self(var_mode).Get(), "extra_space"))});
}

void OutsideMovement(const CScriptFrame& f, double stepW, double stepH) {
  double x = Real(f.Self(var_gp_og_x).Get()), y = Real(f.Self(var_gp_og_y).Get());
  if (Fires(f, "left")) {
    x -= 1;
    // Going left from column 0 enters the trunk side at the front seat, the same place LeaveRight
    // departs from. The -1 stored in `gp_og_x` is clamped to 0 at the end of the step.
    if (x < 0 && !Yes(f.Self(var_gp_glovebox).Get())) {
      f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue("left");
      f.Self(var_gp_front_seat) = CValue(true);
      f.Self(var_gp_x) = CValue(f.Self(var_w).Int() - 1);
    }
  }
  if (Fires(f, "right")) x += stepW;
  if (Fires(f, "up")) {
    y -= 1;
    if (Yes(f.Self(var_gp_glovebox).Get())) f.Self(var_gp_glovebox) = CValue(false);
  }
  if (Fires(f, "down")) {
    y += stepH;
    if (!Yes(f.Self(var_gp_glovebox).Get()) && y >= Real(f.Self(var_outside_grid_h).Get())) {
      f.Self(var_gp_glovebox) = CValue(!HoldingLarge(f));
    }
  }
  f.Self(var_gp_og_x) = CValue(x);
  f.Self(var_gp_og_y) = CValue(y);
}

}  // namespace inventory_step_cursor

namespace inventory_step {

// Rebuilds `shop` on the instance as well as returning it, and counts with the instance's own `i`,
// so a caller must not rely on either keeping its value. If several shops are active the last one
// found wins; -4 means none is.
CValue ActiveShop(const CScriptFrame& f) {
  f.Self(var_shop) = CValue(-4);
  if (!Exists(f, "obj_shop")) return CValue(-4);
  const CValue object = Game_ObjectIndex(f, "obj_shop");
  for (f.Self(stv_i) = CValue(0); f.Self(stv_i).Get().Int() < f.Call(fn_instance_number, {object}).Int();
       f.Self(stv_i) = CValue(f.Self(stv_i).Get().Int() + 1)) {
    const CValue shop = f.Call(fn_instance_find, {object, f.Self(stv_i).Get()});
    if (Yes(f.Of(shop, var_active).Get())) f.Self(var_shop) = shop;
  }
  return f.Self(var_shop).Get();
}

bool ShopTakes(const CScriptFrame& f, const CValue& shop, const CValue& item) {
  if (Is(f.Of(shop, var_shop_type).Get(), "home")) return false;
  // Keys are tested by type and by tag, and either one is enough to refuse the sale.
  if (Is(f.Call(qxl_Script_scr_item_get_type, {item}), "key")) return false;
  if (Yes(f.Call(qxl_Script_scr_item_got_tag, {item, CValue("key")}))) return false;
  return !Yes(f.Call(qxl_Script_scr_item_got_tag, {item, CValue("illegal")}));
}

void GamepadCursor(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_cursor;
  if (!s.gamepad) return;
  if (s.left) {
    auto [stepW, stepH] = HoverStep(f);
    if (f.Self(var_gp_seat_hovered).Get() != CValue(-1)) {
      stepW = Real(f.Self(var_seat_w).Get());
      stepH = Real(f.Self(var_seat_h).Get());
    }
    // Moving a rider replaces free movement, and it goes on even while the context menu is active,
    // which stops just the free kind.
    const bool moving = f.Self(var_seat_dragging).Get() != CValue(-1) || Yes(f.Self(var_hh_pickup_holding).Get());
    if (!Yes(f.Self(var_rc_menu_active).Get()) && !moving) FreeMovement(f, stepW, stepH);
    if (moving) SeatMovement(f);
    ClampToGrid(f);
    f.Self(var_mouse_in_inventory) = CValue(true);
  }
  f.Self(var_gp_gb_item_hover) = CValue(-1);
  // Runs after the trunk movement, so a glovebox entered from the trunk is handled in the same
  // frame. One entered from the outside area, further down, waits for the next.
  if (Yes(f.Self(var_gp_glovebox).Get())) GloveboxCursor(f, s);
  if (s.outside) {
    const auto [stepW, stepH] = HoverStep(f);
    if (!Yes(f.Self(var_rc_menu_active).Get()) && !Exists(f, "obj_hh_menu")) {
      OutsideAction(f);
      OutsideMovement(f, stepW, stepH);
    }
  }
  f.Self(var_gp_og_x) = CValue(Clamp(Real(f.Self(var_gp_og_x).Get()), 0, Real(f.Self(var_outside_grid_w).Get()) - 1));
  f.Self(var_gp_og_y) = CValue(Clamp(Real(f.Self(var_gp_og_y).Get()), 0, Real(f.Self(var_outside_grid_h).Get()) - 1));
}

}  // namespace inventory_step
