// How the screens drive the top close-button bar: open a half in a mode
// (laying its tabs out and selecting the first tab on the left, the last on
// the right), poll the close button and the tabs, close a half (saving the
// run when parked at a destination), ask whether a half is open, and
// refresh the hitchhiker portraits.
// Invariants: a mode key not in the table opens mode 0; a click is reported
// once, and never while a prompt or a tutorial blocks; objects that are
// absent count as false (their numbers as 0).
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace top_bar_scripts {

// Drives a bar object with a left and a right half, each with its own button instance, current
// mode index and row of tabs. Activating a half runs Open, which picks the mode, then LayTabs,
// which rebuilds the per-tab arrays for it, and then the half's own script marks the selected tab.
// The polling scripts read the clicked flags and reset the ones they report. The state lives in
// script variables on the bar and its buttons, so both halves share these helpers and pass `left`
// to choose the variables.
constexpr int kTabFont = 7, kExitLook = 4468, kMouseLook = 4577, kGamepadLook = 4576;

CValue Bar(const CScriptFrame& f) { return TkObj(f, "obj_top_close_buttons"); }

// The existence test comes first and short-circuits, so a field of an absent object is not read.
bool Flag(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  return TkExists(f, object) && f.Of(TkObj(f, object), field).Bool();
}
bool Is(const CScriptFrame& f, const char* object, const CVariableBinding& field, const char* text) {
  return TkExists(f, object) && TkIs(f.Of(TkObj(f, object), field), text);
}

// Scans the whole table without stopping, so the last match wins: with keys a, b, b the key b
// gives 2.
int FindMode(const CScriptFrame& f, const CValue& bar, const CVariableBinding& keys, const CVariableBinding& count,
             const CValue& key) {
  int index = 0;
  const CValue table = f.Of(bar, keys);
  for (int m = 0; m < f.Of(bar, count).Int(); ++m) {
    // Only a string key can match. Any other kind of argument falls through to mode 0.
    if (table[m].Kind() == key.Kind() && TkText(table[m]) == TkText(key) && key.Kind() == VALUE_STRING) index = m;
  }
  return index;
}

// Steps 1 to 5 of an activation; answers the mode index.
int Open(const CScriptFrame& f, bool left) {
  const CValue bar = Bar(f);
  if (TkExists(f, "obj_banter")) f.Call(tkfn_instance_destroy, {TkObj(f, "obj_banter")});
  const CValue button = f.Of(bar, left ? tk_tcb_left_button : tk_tcb_right_button);
  // Drops a click left over from before, which the next poll would otherwise report and answer by
  // closing the half just opened.
  f.Of(button, tk_clicked) = CValue(false);
  // Runs before the active flags and the mode index are written, so it still sees the half's
  // previous state.
  Game_CallByName(f, tkcall_scr_trigger_any_top_button_activate);
  const int index = left ? FindMode(f, bar, tk_tcb_left_mode, tk_tcb_left_modes, f.Arg(0))
                         : FindMode(f, bar, tk_tcb_right_mode, tk_tcb_right_modes, f.Arg(0));
  f.Of(button, tk_active) = CValue(true);
  f.Of(bar, left ? tk_sub_menu_left_active : tk_sub_menu_right_active) = CValue(true);
  // TabClicked and the left click poll read this index; Close sets it to -1.
  f.Of(bar, left ? tk_tcb_left_current_mode : tk_tcb_right_current_mode) = CValue(index);
  return index;
}

// The tab row of mode `index`: positions from the strip start, label widths.
int LayTabs(const CScriptFrame& f, bool left, int index) {
  const CValue bar = Bar(f);
  const CVariableBinding& count = left ? tk_tcb_left_sub_buttons : tk_tcb_right_sub_buttons;
  // Copies the count of this mode into the bar's current count, which TabClicked later uses as its
  // loop bound.
  f.Of(bar, count) = f.Of(bar, left ? tk_tcb_left_mode_sub_buttons : tk_tcb_right_mode_sub_buttons)[index];
  const int n = f.Of(bar, count).Int();
  const double start = f.Of(bar, left ? tk_tcb_left_sub_button_start_x : tk_tcb_right_sub_button_start_x).Real();
  const double spc = f.Of(bar, tk_sub_button_spc).Real();
  double offset = 0;
  for (int k = 0; k < n; ++k) {
    // Each tab starts one gap after the end of the one before. With start 100, gap 10 and widths
    // 40 and 60, the tabs land at 110 and 160.
    f.Of(bar, left ? tk_left_sub_button_x : tk_right_sub_button_x)[k] = CValue(start + spc + offset);
    // string_width measures in the current font, so the font has to be set before the label is
    // measured.
    f.Call(tkfn_draw_set_font, {CValue(kTabFont)});
    const CValue label = f.Of(bar, left ? tk_tcb_left_sub_button_name : tk_tcb_right_sub_button_name)[index][k];
    const double w = f.Call(tkfn_string_width, {label}).Real();
    f.Of(bar, left ? tk_left_sub_button_w : tk_right_sub_button_w)[k] = CValue(w);
    // Clears the selection on every tab; the activate script marks one after this returns.
    f.Of(bar, left ? tk_left_sub_button_active : tk_right_sub_button_active)[k] = CValue(false);
    f.Of(bar, left ? tk_left_sub_button_clicked : tk_right_sub_button_clicked)[k] = CValue(false);
    offset += spc + w;
    if (left) {
      // Only the left half keeps an enabled array. Its "extra_space" tab follows the inventory's
      // flag and is disabled when there is no inventory object.
      const bool extra = TkIs(f.Of(bar, tk_tcb_left_sub_button)[index][k], "extra_space");
      f.Of(bar, tk_left_sub_button_enabled)[k] =
          extra ? CValue(Flag(f, "obj_inventory", tk_extra_space_available)) : CValue(true);
    }
  }
  return n;
}

void Close(const CScriptFrame& f, bool left) {
  const CValue bar = Bar(f);
  f.Of(f.Of(bar, left ? tk_tcb_left_button : tk_tcb_right_button), tk_active) = CValue(false);
  // With -1 stored, TabClicked answers false before it indexes any table.
  f.Of(bar, left ? tk_tcb_left_current_mode : tk_tcb_right_current_mode) = CValue(-1);
  f.Of(bar, left ? tk_sub_menu_left_active : tk_sub_menu_right_active) = CValue(false);
  // Saves last, when the half is already marked closed.
  if (Is(f, "obj_road_controller", tk_mode, "destination")) Game_CallByName(f, tkcall_scr_save_game);
}

// Only asks; a poll that is turned away here leaves the button's clicked flag as it was.
bool Blocked(const CScriptFrame& f) {
  return TkExists(f, "obj_prompt") || Game_CallByName(f, tkcall_scr_waiting_for_tutorial).Bool() ||
         TkExists(f, "obj_prompt_empty");
}

// Script arguments 1 and 2 are the mode key and the tab key. The click counts only if that mode is
// the current one, so the same tab key in another mode is not mistaken for it.
bool TabClicked(const CScriptFrame& f, bool left) {
  const CValue bar = Bar(f);
  const int mode = f.Of(bar, left ? tk_tcb_left_current_mode : tk_tcb_right_current_mode).Int();
  // Must come before the lookups below, which use the mode as an index.
  if (mode == -1) return false;
  const CValue key = f.Of(bar, left ? tk_tcb_left_mode : tk_tcb_right_mode)[mode];
  if (!(key.Kind() == VALUE_STRING && TkText(key) == TkText(f.Arg(1)))) return false;
  bool result = false;
  const int n = f.Of(bar, left ? tk_tcb_left_sub_buttons : tk_tcb_right_sub_buttons).Int();
  for (int k = 0; k < n; ++k) {
    const CValue tab = f.Of(bar, left ? tk_tcb_left_sub_button : tk_tcb_right_sub_button)[mode][k];
    const CVariableBinding& clicked = left ? tk_left_sub_button_clicked : tk_right_sub_button_clicked;
    if (tab.Kind() == VALUE_STRING && TkText(tab) == TkText(f.Arg(2)) && f.Of(bar, clicked)[k].Bool()) {
      // The loop goes on after a match, so if several tabs share the key, each clicked one is
      // reset in the same poll.
      f.Of(bar, clicked)[k] = CValue(false);
      result = true;
    }
  }
  return result;
}

}  // namespace top_bar_scripts

// Answers the button's own active flag; a side other than "left" or "right" gives false.
QXL_SCRIPT(scr_top_close_button_active) {
  const CValue bar = top_bar_scripts::Bar(f);
  if (TkIs(f.Arg(0), "left")) {
    f.Return(f.Of(f.Of(bar, tk_tcb_left_button), tk_active));
  } else if (TkIs(f.Arg(0), "right")) {
    f.Return(f.Of(f.Of(bar, tk_tcb_right_button), tk_active));
  } else {
    f.Return(CValue(false));
  }
}

QXL_SCRIPT(scr_top_close_button_left_activate) {
  using namespace top_bar_scripts;
  const int index = Open(f, true);
  // A mode without tabs stops here: there is no tab 0 to select, and the button's look and the
  // exit flag keep their earlier values.
  if (LayTabs(f, true, index) <= 0) return;
  const CValue bar = Bar(f);
  const CValue button = f.Of(bar, tk_tcb_left_button);
  // The exit look needs both an active inventory and the road mode; otherwise the look follows the
  // gamepad flag.
  if (Flag(f, "obj_inventory", tk_active) && Is(f, "obj_road_controller", tk_mode, "road")) {
    TkSet(f, button, "sprite_index", CValue(kExitLook));
    f.Of(bar, tk_tcb_left_exit) = CValue(true);
  } else {
    f.Of(bar, tk_tcb_left_exit) = CValue(false);
    TkSet(f, button, "sprite_index", CValue(f.Of(bar, tk_gp_buttons).Bool() ? kGamepadLook : kMouseLook));
  }
  f.Of(bar, tk_left_sub_button_active)[0] = CValue(true);
}

QXL_SCRIPT(scr_top_close_button_right_activate) {
  using namespace top_bar_scripts;
  const int index = Open(f, false);
  const int n = LayTabs(f, false, index);
  // The guard keeps an empty row from writing to index -1.
  if (n > 0) f.Of(Bar(f), tk_right_sub_button_active)[n - 1] = CValue(true);
  // Runs even when the mode has no tabs.
  f.Call(qxl_Script_scr_top_close_button_set_hh_buttons);
}

QXL_SCRIPT(scr_top_close_button_left_deactivate) { top_bar_scripts::Close(f, true); }
QXL_SCRIPT(scr_top_close_button_right_deactivate) { top_bar_scripts::Close(f, false); }

// In the trunk mode (0) the half stays open: the trunk decides what the click does.
QXL_SCRIPT(scr_top_close_button_left_clicked) {
  using namespace top_bar_scripts;
  bool result = false;
  const CValue bar = Bar(f);
  if (!Blocked(f)) {
    const CValue button = f.Of(bar, tk_tcb_left_button);
    if (f.Of(button, tk_clicked).Bool()) {
      result = true;
      f.Of(button, tk_clicked) = CValue(false);
      // Any mode other than 0 closes the half; the click is reported as true either way.
      if (f.Of(bar, tk_tcb_left_current_mode).Real() != 0) f.Call(qxl_Script_scr_top_close_button_left_deactivate);
    }
  }
  f.Return(CValue(result));
}

QXL_SCRIPT(scr_top_close_button_right_clicked) {
  using namespace top_bar_scripts;
  bool result = false;
  const CValue bar = Bar(f);
  // The right half also ignores clicks while the map is tweening. Unlike the left, it closes in
  // mode 0 too.
  if (!Blocked(f) && !Flag(f, "obj_map_3d_test", tk_tweening)) {
    const CValue button = f.Of(bar, tk_tcb_right_button);
    if (f.Of(button, tk_clicked).Bool()) {
      result = true;
      f.Of(button, tk_clicked) = CValue(false);
      f.Call(qxl_Script_scr_top_close_button_right_deactivate);
    }
  }
  f.Return(CValue(result));
}

QXL_SCRIPT(scr_top_close_button_set_hh_buttons) {
  QXL_WITH(w, f, top_bar_scripts::Bar(f)) {
    // Counts filled slots only, so the portraits are packed without gaps. Slots holding 5, -1, 8
    // give hitchhikers 5 and 8, slot numbers 0 and 2, and a count of 2.
    int n = 0;
    const bool social = TkExists(f, "obj_social_ui");
    const CValue ui = TkObj(f, "obj_social_ui");
    // Without the social UI there are no slots to visit, and the count below becomes 0.
    const int slots = social ? f.Of(ui, tk_slots).Int() : 0;
    for (int i = 0; i < slots; ++i) {
      const CValue hh = f.Of(ui, tk_slot_hh)[i];
      if (hh.Real() == -1) continue;
      w.Self(tk_hh_button_hh)[n] = hh;
      w.Self(tk_hh_button_slot)[n] = CValue(i);
      w.Self(tk_hh_button_sprite)[n] = Game_CallByName(f, tkcall_scr_hh_get_button_sprite, {hh});
      // Points the gamepad cursor at the portrait whose hitchhiker the open menu shows; without a
      // match the cursor stays where it was.
      if (TkExists(f, "obj_hh_menu") && f.Of(TkObj(f, "obj_hh_menu"), tk_hh_id).Real() == hh.Real()) {
        w.Self(tk_gp_hh_button_current) = CValue(n);
      }
      ++n;
    }
    // Entries past this count are not cleared after a longer list, so readers must stop at the
    // count.
    w.Self(tk_hh_buttons) = CValue(n);
  }
}

QXL_SCRIPT(scr_top_sub_menu_button_clicked) {
  using namespace top_bar_scripts;
  bool result = false;
  // Any other side leaves the result false.
  if (TkIs(f.Arg(0), "left")) result = TabClicked(f, true);
  if (TkIs(f.Arg(0), "right")) result = TabClicked(f, false);
  f.Return(CValue(result));
}

TK_BIND_SCRIPT(scr_top_close_button_active)
TK_BIND_SCRIPT(scr_top_close_button_left_activate)
TK_BIND_SCRIPT(scr_top_close_button_right_activate)
TK_BIND_SCRIPT(scr_top_close_button_left_clicked)
TK_BIND_SCRIPT(scr_top_close_button_right_clicked)
TK_BIND_SCRIPT(scr_top_close_button_left_deactivate)
TK_BIND_SCRIPT(scr_top_close_button_right_deactivate)
TK_BIND_SCRIPT(scr_top_close_button_set_hh_buttons)
TK_BIND_SCRIPT(scr_top_sub_menu_button_clicked)
