// The open context menu, every step: which of its four rows are active and
// which labels they wear, its area and closing, the gamepad highlight and
// the hovered row, the rotation preview, and the dispatch of a chosen row.
// Invariants: a menu whose entry has gone closes before anything else of it
// runs, so no option acts on an empty entry; a glovebox menu has one row;
// an inactive row is never executed; a preview left on the grid is removed
// in the first step the preview row is not hovered or the menu is closed.
#include <algorithm>
#include <string>

#include "game/inventory/step/StepKit.h"

namespace inventory_step_menu {

using namespace inventory_step;

// Runs the item menu for one step, from deciding what its rows may do to carrying out the chosen
// one. ContextMenu is the entry: with a menu open it hands over to RunOpenMenu, otherwise it
// clears a leftover rotation preview. RunOpenMenu lets Evaluate set the row states and label
// flags, finds the hovered row, shows the preview through Preview and RotationTarget, and passes
// an accepted choice to Dispatch. The steps communicate through the instance's rc_menu fields, so
// Evaluate has to run before a row is tested or dispatched.
struct Kind {
  CValue type;
  bool Of(const char* t) const { return Is(type, t); }
};

bool Tag(const CScriptFrame& f, const CValue& item, const char* tag) {
  return Yes(f.Call(qxl_Script_scr_item_got_tag, {item, CValue(tag)}));
}

// Recomputes the label flags and the active state of the rows. The flags stay on the instance
// between steps, so they are cleared first, or one item's label would carry over to the next. A
// row with an unknown key stays inactive.
void Evaluate(const CScriptFrame& f, const CValue& item) {
  f.Self(var_rc_menu_install_instead_of_use) = CValue(false);
  f.Self(var_rc_menu_read_instead_of_use) = CValue(false);
  f.Self(var_rc_menu_play_music) = CValue(false);
  f.Self(var_rc_menu_refill_instead_of_rotate) = CValue(false);
  const Kind kind{f.Call(qxl_Script_scr_item_get_type, {item})};
  const bool fromGb = Yes(f.Self(var_rc_menu_from_gb).Get());
  const grid_kit::Size size = grid_kit::ItemSize(f, item, false);
  // Walks the full option list even for a glovebox menu, although RunOpenMenu then offers row 0
  // alone.
  for (int32_t i = 0, n = f.Self(var_rc_menu_options).Int(); i < n; ++i) {
    bool active = false;
    const CValue key = f.Self(var_rc_menu_option)[i].Get();
    if (Is(key, "use")) {
      // The tests for this row run in order and later ones may overrule earlier ones, so their
      // sequence matters.
      if (kind.Of("consumable") || kind.Of("cd")) active = true;
      const bool jack =
          Yes(f.Call(qxl_Script_scr_item_got, {f.Call(qxl_Script_scr_item_get_id, {CValue("car_jack")})}));
      // Installing away from a garage takes either an upgrade together with the upgrade_anywhere
      // perk, or an item tagged wheels together with a car_jack.
      if ((kind.Of("upgrade") && Called(f, stcall_scr_hh_got_perk, {CValue("upgrade_anywhere")})) ||
          (jack && Tag(f, item, "wheels"))) {
        f.Self(var_rc_menu_install_instead_of_use) = CValue(true);
        active = true;
      }
      if (kind.Of("book")) {
        f.Self(var_rc_menu_read_instead_of_use) = CValue(true);
        // Assigned outright: a book can be read unless the road controller exists and is in its
        // "road" mode.
        active = !(Exists(f, "obj_road_controller") && Is(f.Of(Road(f), var_mode).Get(), "road"));
      }
      if (kind.Of("upgrade") && Exists(f, "obj_garage_ui") &&
          Is(f.Of(Game_ObjectIndex(f, "obj_garage_ui"), var_mode).Get(), "customize")) {
        f.Self(var_rc_menu_install_instead_of_use) = CValue(true);
        active = true;
      }
      // Has to follow the first test, which has just made the cd active.
      if (kind.Of("cd") && fromGb) active = false;
      if (kind.Of("music")) {
        f.Self(var_rc_menu_play_music) = CValue(true);
        active = true;
      }
      // There is no install from the glovebox: such a row reads "Use", greyed.
      if (fromGb && Yes(f.Self(var_rc_menu_install_instead_of_use).Get())) {
        f.Self(var_rc_menu_install_instead_of_use) = CValue(false);
        active = false;
      }
    } else if (Is(key, "rotate")) {
      // A 1x1 item looks the same when turned, so it gets no rotation.
      if (size.w > 1 || size.h > 1) active = true;
      // At the gas interface a refillable item takes over this row, which is then active even for
      // a 1x1 item.
      if (Exists(f, "obj_gas_interface") && Tag(f, item, "gas_refillable")) {
        f.Self(var_rc_menu_refill_instead_of_rotate) = CValue(true);
        active = true;
      }
    } else if (Is(key, "discard")) {
      // An item counts as a key by its type or by its tag; either one blocks discarding, as does
      // lying in the glovebox.
      active = !kind.Of("key") && !Tag(f, item, "key") && !fromGb;
    } else if (Is(key, "move")) {
      active = Yes(f.Self(var_extra_space_available).Get());
    }
    f.Self(var_rc_menu_option_active)[i] = CValue(active);
  }
}

// The flag makes this cheap to call on any step: the grid is touched just once after a preview.
// Preview freed the item's cells, so after the hover marks are removed the items have to take
// their space again.
void PreviewOff(const CScriptFrame& f) {
  if (!Yes(f.Self(var_highlighting_rotation).Get())) return;
  f.Self(var_highlighting_rotation) = CValue(false);
  const CValue self = StepSelfId(f);
  f.Call(qxl_Script_scr_inventory_unhover_grid, {self});
  f.Call(qxl_Script_scr_inventory_items_take_space, {self});
}

void Preview(const CScriptFrame& f, int32_t row) {
  const int32_t k = f.Self(var_rc_menu_item).Get().Int();
  if (!Is(f.Self(var_rc_menu_option)[row].Get(), "rotate")) {
    PreviewOff(f);
    return;
  }
  if (Yes(f.Self(var_rc_menu_from_gb).Get()) || !Yes(f.Self(var_item_in_trunk)[k].Get())) return;
  f.Self(var_highlighting_rotation) = CValue(true);
  // The item's own cells are released first, so that it does not stand in the way of its turned
  // shape.
  f.Call(qxl_Script_scr_inventory_free_item, {CValue(k)});
  const CValue item = f.Self(var_item)[k].Get();
  const MenuTarget t = RotationTarget(f, k, item);
  // The negated flag asks for the orientation the item would have after turning, not its present
  // one.
  f.Call(qxl_Script_scr_inventory_item_hover_rotated,
         {StepSelfId(f), item, CValue(t.x), CValue(t.y), CValue(!f.Self(var_item_rotated)[k].Get().Bool())});
}

// All four edges are inclusive, so neighbouring rows share a line. With y 100 and rows 12 high,
// 112 lies in rows 0 and 1, and the loop in RunOpenMenu ends with row 1 as the hovered one.
bool InBox(double x, double y, double x1, double y1, double x2, double y2) {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

// Expects a valid, active hovered row; RunOpenMenu checks both before calling. The refill flag
// read here was set by Evaluate in the same step.
void Dispatch(const CScriptFrame& f, const StepLocals& s, const CValue& item) {
  const int32_t row = f.Self(var_rc_menu_option_hovered).Get().Int();
  const CValue key = f.Self(var_rc_menu_option)[row].Get();
  const int32_t k = f.Self(var_rc_menu_item).Get().Int();
  if (Is(key, "use")) {
    MenuUse(f, s, item);
  } else if (Is(key, "rotate")) {
    if (Yes(f.Self(var_rc_menu_refill_instead_of_rotate).Get())) {
      MenuRefill(f, s, k);
    } else {
      MenuRotate(f, k, item);
    }
  } else if (Is(key, "discard")) {
    MenuDiscard(f, k);
  } else if (Is(key, "move")) {
    MenuMove(f, k);
  }
}

void RunOpenMenu(const CScriptFrame& f, const StepLocals& s) {
  // Set ahead of the early exits, so it holds even in the step that closes the menu.
  f.Self(var_rc_menu_active_this_step) = CValue(true);
  const bool fromGb = Yes(f.Self(var_rc_menu_from_gb).Get());
  const int32_t k = f.Self(var_rc_menu_item).Get().Int();
  // The menu's index refers to the glovebox list or the main item list depending on where the menu
  // was opened.
  const CValue item = f.Self(fromGb ? var_gb_item : var_item)[k].Get();
  if (item == CValue(-1)) {
    f.Self(var_rc_menu_active) = CValue(false);
    return;
  }
  Evaluate(f, item);
  f.Self(var_rc_menu_option_hovered) = CValue(-1);
  const int32_t n = fromGb ? 1 : f.Self(var_rc_menu_options).Int();
  const double x = Real(f.Self(var_rc_menu_x).Get()), y = Real(f.Self(var_rc_menu_y).Get());
  const double ow = Real(f.Self(var_rc_menu_option_w).Get()), oh = Real(f.Self(var_rc_menu_option_h).Get());
  // The area reaches 4 pixels past the top and left edges. A menu at 50, 80 with four rows of 60
  // by 12 stays open from 46 to 110 and from 76 to 128.
  bool entered = InBox(s.mx, s.my, x - 4, y - 4, x + ow, y + n * oh);
  // With a gamepad the pointer position is ignored and the menu stays open until cancel is
  // pressed.
  if (s.gamepad) entered = !Pressed(f, "cancel");
  if (!entered) {
    f.Self(var_rc_menu_active) = CValue(false);
    f.Self(var_rc_menu_item) = CValue(-1);
    return;
  }
  if (s.gamepad) {
    int32_t hl = f.Self(var_gp_rc_menu_hovered).Get().Int();
    // The highlight wraps: with four rows, down from 3 gives 4 and then 0, and up from 0 gives -1
    // and then 3.
    if (Pressed(f, "down") && ++hl >= n) hl = 0;
    if (Pressed(f, "up") && --hl < 0) hl = n - 1;
    // The stored highlight may come from a longer menu, so it is clamped: 2 becomes 0 in a one-row
    // glovebox menu.
    f.Self(var_gp_rc_menu_hovered) = CValue(std::clamp(hl, 0, n - 1));
  }
  for (int32_t j = 0; j < n; ++j) {
    const bool hovered = s.gamepad ? f.Self(var_gp_rc_menu_hovered).Get().Int() == j
                                   : InBox(s.mx, s.my, x, y + j * oh, x + ow, y + j * oh + oh);
    if (!hovered) continue;
    f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_mouse_ii) = CValue(1);
    f.Self(var_rc_menu_option_hovered) = CValue(j);
    Preview(f, j);
  }
  const bool click =
      Called(f, stcall_scr_input_lclick_pressed) || (s.gamepad && Pressed(f, "accept") && (s.left || s.outside));
  const int32_t row = f.Self(var_rc_menu_option_hovered).Get().Int();
  // A menu flagged as just opened takes no choice yet. The test against -1 must precede the lookup
  // of the row's active state.
  if (click && !Yes(f.Self(var_gp_rc_just_opened).Get()) && f.Self(var_rc_menu_item).Get() != CValue(-1) && row != -1 &&
      Yes(f.Self(var_rc_menu_option_active)[row].Get())) {
    Dispatch(f, s, item);
  }
}

}  // namespace inventory_step_menu

namespace inventory_step {

// Finds the corner that keeps the item's middle in place when it turns. An upright 1x3 item at 2,
// 4 has d = 1 and goes to 1, 5, so cell 2, 5 stays covered; turning back leads to 2, 4 again. At x
// 0 the result of -1 is clamped to 0.
MenuTarget RotationTarget(const CScriptFrame& f, int32_t k, const CValue& item) {
  const grid_kit::Size size = grid_kit::ItemSize(f, item, false);
  MenuTarget t{f.Self(var_item_x)[k].Get().Int(), f.Self(var_item_y)[k].Get().Int()};
  // Items up to two cells high, and those outside the trunk, turn about their present corner.
  if (size.h <= 2 || !Yes(f.Self(var_item_in_trunk)[k].Get())) return t;
  const bool es = Yes(f.Self(var_item_in_es)[k].Get());
  const int32_t gw = f.Self(es ? var_es_w : var_w).Int(), gh = f.Self(es ? var_es_h : var_h).Int();
  const int32_t d = f.Call(fn_round, {CValue((size.h - size.w) * 0.5)}).Int();
  // Each bound is the far edge the item may start at once turned; low first,
  // then high, so an item larger than its grid gets a corner the fit test refuses.
  const auto clamp = [](int32_t v, int32_t hi) { return std::min(std::max(v, 0), hi); };
  // A rotated item becomes upright, so its limits use width and height as listed; the other case
  // swaps them.
  if (f.Self(var_item_rotated)[k].Get().Bool()) return {clamp(t.x + d, gw - size.w), clamp(t.y - d, gh - size.h)};
  return {clamp(t.x - d, gw - size.h), clamp(t.y + d, gh - size.w)};
}

void ContextMenu(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_menu;
  if (Yes(f.Self(var_rc_menu_active).Get()) && f.Self(var_rc_menu_item).Get() != CValue(-1)) {
    RunOpenMenu(f, s);
    return;
  }
  // Reached on each step without an open menu; PreviewOff returns at once when no preview is
  // showing.
  PreviewOff(f);
}

}  // namespace inventory_step
