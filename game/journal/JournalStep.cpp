// The journal's Step: the two pages and their buttons, the tree tabs (mouse
// and gamepad row), the hitchhiker button, closing, the traits scroll, the
// page tweens and the cross-fade between trees. The tree cells and the
// loadout are their own files; this one calls them at their place in order.
// Invariants: after every step the traits offset lies within
// -trait_scroll_max .. 0 and the thumb within its track; a thumb drag runs
// only while the journal is open; while driving the skills page takes no
// input but the page buttons, closing and the traits page still work.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/journal/JournalKit.h"
#include "game/journal/JournalNames.h"

namespace journal_step {

using journal::Call;

// `current_mode` is an index into the `mode` array of page names. PageButtons writes 0 for the
// skills page and 1 for the traits page, so the order of that array must match.
std::string Page(const CScriptFrame& f) {
  const int m = f.Self(jn_current_mode).Int();
  return journal::Text(f.Self(jn_mode)[m].Get());
}

bool SubButton(const CScriptFrame& f, const char* which) {
  return Call(f, jnc_scr_top_sub_menu_button_clicked, {CValue("left"), CValue("journal"), CValue(which)}).Bool();
}

void CursorFrame(const CScriptFrame& f, int frame) {
  if (journal::Exists(f, "obj_input_controller"))
    f.Of(journal::Obj(f, "obj_input_controller"), jn_mouse_ii) = CValue(frame);
}

// Surfaces can vanish while the game runs, and closing the journal frees them, so a stored handle
// is checked before use. A new surface gets the journal's own width and height, and its handle
// replaces the old one in the field.
CValue EnsureSurface(const CScriptFrame& f, const CVariableBinding& field) {
  if (!f.Call(fn_surface_exists, {f.Self(field).Get()}).Bool()) {
    f.Self(field) = f.Call(fn_surface_create, {f.Self(jn_w).Get(), f.Self(jn_h).Get()});
  }
  return f.Self(field).Get();
}

void SwitchTree(const CScriptFrame& f, int t) {
  journal::Sfx(f, Call(f, jnc_scr_get_random_asset_from_tag, {CValue("sfx_journal_tab")}));
  f.Self(jn_current_skill_tree) = CValue(t);
  Call(f, jnc_scr_journal_set_active_skill_tree, {f.Self(jn_skill_tree_id)[t].Get()});
  const CValue curr = EnsureSurface(f, jn_surf_curr);
  const CValue old = EnsureSurface(f, jn_surf_old);
  // The destination comes first in this call: the current picture is copied into the old surface.
  // Fades then lets that copy fade out while the current surface fades in.
  f.Call(jnfn_surface_copy, {old, CValue(0), CValue(0), curr});
  f.Self(jn_surf_fading) = CValue(true);
  // Setting the counter to 0 makes a switch during a running fade start a full new fade instead of
  // finishing the earlier one.
  f.Self(jn_surf_fade_t) = CValue(0);
}

void Tabs(const CScriptFrame& f, const journal::StepInputs& in) {
  const int n = f.Self(jn_skill_trees).Int();
  const double x = journal::X(f), y = journal::Y(f);
  const double start = f.Self(jn_skill_tree_tab_start_x).Real(), spc = f.Self(jn_skill_tree_tab_spc).Real();
  const double top = y + f.Self(jn_skill_tree_tab_y).Real() + f.Self(jn_bg_extra_y).Real();
  const double tw = f.Self(jn_skill_tree_tab_sprite_w).Real(), th = f.Self(jn_skill_tree_tab_sprite_h).Real();
  for (int i = 0; i < n; ++i) {
    const double left = x + start + spc * i;
    // The right and bottom edges are left out, so tabs that touch never both match. With the first
    // tab at 10 and a width and spacing of 40, tab 0 covers 10 up to but not including 50, and a
    // pointer at 50 hits tab 1 only.
    if (left <= in.mx && in.mx < left + tw && top <= in.my && in.my < top + th) {
      CursorFrame(f, 1);
      if (Call(f, jnc_scr_input_lclick_pressed).Bool()) SwitchTree(f, i);
    }
  }
}

void TabRow(const CScriptFrame& f) {
  using journal::PressedOrRepeat;
  if (PressedOrRepeat(f, "left")) f.Self(jn_gp_tab) -= CValue(1);
  if (PressedOrRepeat(f, "right")) f.Self(jn_gp_tab) += CValue(1);
  if (journal::Pressed(f, "down")) {
    f.Self(jn_gp_in_tab) = CValue(false);
    // The present cell is handed over as the place to return to, in case the search for a filled
    // cell runs off the grid.
    const int bx = f.Self(jn_gp_book_x).Int(), by = f.Self(jn_gp_book_y).Int();
    journal::CursorSideways(f, 1, bx, by);
  }
  if (journal::Pressed(f, "up") && journal::Exists(f, "obj_skill_ui")) {
    f.Of(journal::Obj(f, "obj_skill_ui"), jn_gp_mode) = CValue("skills");
  }
  const int last = f.Self(jn_skill_trees).Int() - 1;
  int tab = f.Self(jn_gp_tab).Int();
  tab = tab > last ? last : tab;
  // The lower bound is applied last, so with no trees, where `last` is -1, the tab still comes out
  // as 0. With five trees a step right from tab 4 gives 5 and is brought back to 4.
  tab = tab < 0 ? 0 : tab;
  f.Self(jn_gp_tab) = CValue(tab);
  if (journal::Pressed(f, "accept")) SwitchTree(f, tab);
}

// The Step calls this while the skills page takes input, which keeps the button switched on. A
// click opens the menu for the first filled slot only, and with no filled slot it has no effect.
void HitchhikerButton(const CScriptFrame& f) {
  const CValue button = f.Self(jn_hh_button).Get();
  journal::ButtonSet(f, button, jn_active, CValue(true));
  if (!journal::ButtonGet(f, button, jn_clicked).Bool()) return;
  if (journal::Exists(f, "obj_social_ui")) {
    const CValue social = journal::Obj(f, "obj_social_ui");
    const int slots = f.Of(social, jn_slots).Int();
    for (int s = 0; s < slots; ++s) {
      const CValue hh = f.Of(social, jn_slot_hh)[s].Get();
      // A slot holding -1 is empty and is passed over.
      if (journal::Num(hh, -1) != -1) {
        Call(f, jnc_scr_open_hh_menu, {hh, CValue(s), CValue(false)});
        break;
      }
    }
  }
  // The click is cleared once handled, even if no menu was opened. Otherwise the same click would
  // be answered again on the next step.
  journal::ButtonSet(f, button, jn_clicked, CValue(false));
}

// The thumb's top for a scroll offset; at the track's top when nothing scrolls.
double ThumbY(const CScriptFrame& f, double scroll) {
  const double max = f.Self(jn_trait_scroll_max).Real();
  const double y1 = f.Self(jn_trait_scroll_bar_y1).Real();
  // This also guards the division by `max` below.
  if (max == 0) return y1 + 1;
  // The thumb can travel only the part of the track it does not cover itself. With a track of 100,
  // a thumb of 20, `y1` 50, `max` 200 and a scroll of -100, the part is -0.5, its size 0.5, and
  // the thumb's top 50 + 0.5 * 80 + 1 = 91.
  const double free = f.Self(jn_trait_scroll_bar_h).Real() - f.Self(jn_tsbb_h).Real();
  const double part = scroll / max;
  return y1 + (part < 0 ? -part : part) * free + 1;
}

// The wheel and the gamepad move the offset first, then a running drag may replace it, and the
// clamp at the end applies to whatever resulted. The offset is 0 at the top of the list and grows
// more negative further down.
void TraitsScroll(const CScriptFrame& f, const journal::StepInputs& in, bool active) {
  using journal::Held;
  using journal::PressedOrRepeat;
  const double max = f.Self(jn_trait_scroll_max).Real();
  const double inc = f.Self(jn_traits_scroll_inc).Real();
  if (f.Call(jnfn_mouse_wheel_down).Bool() || PressedOrRepeat(f, "down") || Held(f, "right_down")) {
    double s = f.Self(jn_traits_scroll_y).Real() - inc;
    if (s <= -max) s = -max;
    f.Self(jn_traits_scroll_y) = CValue(s);
    f.Self(jn_tsbb_y) = CValue(ThumbY(f, s));
  }
  if (f.Call(jnfn_mouse_wheel_up).Bool() || PressedOrRepeat(f, "up") || Held(f, "right_up")) {
    double s = f.Self(jn_traits_scroll_y).Real() + inc;
    if (s >= 0) s = 0;
    f.Self(jn_traits_scroll_y) = CValue(s);
    f.Self(jn_tsbb_y) = CValue(ThumbY(f, s));
  }
  if (!active) {
    // No pointer is read while closed: a drag left running ends here.
    f.Self(jn_trait_scroll_dragging) = CValue(false);
  } else {
    // The thumb's place is read after the wheel and gamepad have moved it, so the pointer is
    // tested against where it is now.
    const double tx = f.Self(jn_tsbb_x).Real(), ty = f.Self(jn_tsbb_y).Real();
    const double tw = f.Self(jn_tsbb_w).Real(), th = f.Self(jn_tsbb_h).Real();
    if (tx <= in.mx && in.mx < tx + tw && ty <= in.my && in.my < ty + th) {
      CursorFrame(f, 1);
      if (Call(f, jnc_scr_input_lclick_pressed).Bool()) {
        // The drag keeps its starting pointer and offset, and each step works out the offset anew
        // from these two. Nothing is added up from step to step, so no rounding error gathers.
        f.Self(jn_trait_scroll_start_y) = CValue(in.my);
        f.Self(jn_trait_scroll_start_scroll_y) = f.Self(jn_traits_scroll_y).Get();
        f.Self(jn_trait_scroll_dragging) = CValue(true);
      }
    }
    if (f.Self(jn_trait_scroll_dragging).Bool()) {
      const double free = f.Self(jn_trait_scroll_bar_h).Real() - th;
      if (free != 0) {  // a thumb that fills the track does not move the list
        const double moved = in.my - f.Self(jn_trait_scroll_start_y).Real();
        // This is the reverse of ThumbY: pixels of thumb travel become list travel. With `free` 80
        // and `max` 200, a drag of 20 pixels down from offset 0 gives 0 - 20 / 80 * 200 = -50. A
        // drag past the track's end overshoots here and is brought back by the clamp below.
        f.Self(jn_traits_scroll_y) = CValue(f.Self(jn_trait_scroll_start_scroll_y).Real() - moved / free * max);
      }
      // The release is read outside the hit test, so letting go ends the drag even when the
      // pointer has left the thumb.
      if (Call(f, jnc_scr_input_lclick_released).Bool()) f.Self(jn_trait_scroll_dragging) = CValue(false);
    }
  }
  double s = f.Self(jn_traits_scroll_y).Real();
  // The order of these two clamps matters for a short list, whose `max` can be negative. If the
  // last title box ends at 40, `max` is 40 - 64 = -24: the first clamp lifts the offset to 24 and
  // the second brings it to 0. The other way round it would end at 24.
  s = s < -max ? -max : s;
  s = s > 0 ? 0 : s;
  f.Self(jn_traits_scroll_y) = CValue(s);
  // The thumb is placed again from the final offset. This is what moves it during a drag, and what
  // replaces the 0 that building the trait list leaves in `tsbb_y`.
  f.Self(jn_tsbb_y) = CValue(journal::Round(f, ThumbY(f, s)));
}

// The curve takes the elapsed steps, the start value, the change (not the end value) and the
// duration. If it returns no number, the start value is used.
double Ease(const CScriptFrame& f, const CVariableBinding& curve, double t, double b, double c, double d) {
  return journal::Num(Call(f, curve, {CValue(t), CValue(b), CValue(c), CValue(d)}), b);
}

// The tween in moves the journal from `y_skill_tree` to `y_equip` for the skills page, and the
// tween out moves it back for the traits page. Both count on `equip_tween_t`, so whichever ends
// must put it back to 0 for the next one.
void Tweens(const CScriptFrame& f) {
  const double time = f.Self(jn_equip_tween_time).Real();
  const double top = f.Self(jn_y_skill_tree).Real(), low = f.Self(jn_y_equip).Real();
  if (f.Self(jn_equip_tween_in).Bool()) {
    f.Self(jn_equip_tween_t) += CValue(1);
    const double t = f.Self(jn_equip_tween_t).Real();
    journal::SetY(f, Ease(f, jnc_scr_tween_in_out_sin, t, top, low - top, time));
    if (t >= time) {
      f.Self(jn_equip_tween_in) = CValue(false);
      f.Self(jn_equip_tween_t) = CValue(0);
    }
  }
  if (f.Self(jn_equip_tween_out).Bool()) {
    f.Self(jn_equip_tween_t) += CValue(1);
    const double t = f.Self(jn_equip_tween_t).Real();
    journal::SetY(f, Ease(f, jnc_scr_tween_in_out_sin, t, low, top - low, time));
    if (t >= time) {
      f.Self(jn_equip_tween_out) = CValue(false);
      f.Self(jn_equip_tween_t) = CValue(0);
    }
  }
}

void Fades(const CScriptFrame& f) {
  const double time = f.Self(jn_surf_fade_time).Real();
  if (f.Self(jn_surf_fading).Bool()) {
    f.Self(jn_surf_fade_t) += CValue(1);
    const double t = f.Self(jn_surf_fade_t).Real();
    f.Self(jn_surf_curr_alpha) = CValue(Ease(f, jnc_scr_tween_in_lin, t, 0, 1, time));
    // A start of 1 with a change of -1 ends at 0, so the old picture fades out as the current one
    // fades in.
    f.Self(jn_surf_old_alpha) = CValue(Ease(f, jnc_scr_tween_in_lin, t, 1, -1, time));
    if (t >= time) {
      const CValue old = EnsureSurface(f, jn_surf_old);
      // The faded picture is wiped to full transparency. The target must be reset right after the
      // clear, or later drawing would go into this surface instead of the screen.
      f.Call(fn_surface_set_target, {old});
      f.Call(fn_draw_clear_alpha, {CValue(0xFFFFFF), CValue(0)});
      f.Call(fn_surface_reset_target);
      f.Self(jn_surf_fade_t) = CValue(0);
      f.Self(jn_surf_fading) = CValue(false);
    }
  }
  // This is the fade used when the page changes: only the current picture's alpha moves and no old
  // copy is involved. It counts on the same `surf_fade_t` as the cross-fade.
  if (f.Self(jn_surf_fade_in).Bool()) {
    f.Self(jn_surf_fade_t) += CValue(1);
    const double t = f.Self(jn_surf_fade_t).Real();
    f.Self(jn_surf_curr_alpha) = CValue(Ease(f, jnc_scr_tween_in_lin, t, 0, 1, time));
    if (t >= time) {
      f.Self(jn_surf_fade_t) = CValue(0);
      f.Self(jn_surf_fade_in) = CValue(false);
    }
  }
}

void PageButtons(const CScriptFrame& f) {
  using journal::Tutorial;
  // Page changes are refused while a learn prompt waits for its answer or the tutorial is up.
  if (SubButton(f, "skills") && !f.Self(jn_skill_prompt_wait).Bool() && !Tutorial(f)) {
    journal::Sfx(f, CValue(339));
    // The page is looked up before `current_mode` is written below, since afterwards it would
    // always read as the skills page. Pressing the button while already there only starts the
    // outro of `obj_skill_ui`.
    if (Page(f) == "skills") {
      if (journal::Exists(f, "obj_skill_ui")) f.Of(journal::Obj(f, "obj_skill_ui"), jn_outro_tween) = CValue(true);
    } else {
      f.Self(jn_equip_tween_in) = CValue(true);
      f.Self(jn_surf_fade_in) = CValue(true);
      const int t = f.Self(jn_current_skill_tree).Int();
      Call(f, jnc_scr_journal_set_active_skill_tree, {f.Self(jn_skill_tree_id)[t].Get()});
      Call(f, jnc_scr_skill_ui_open_manage);
    }
    f.Self(jn_current_mode) = CValue(0);
  }
  if (SubButton(f, "traits") && !f.Self(jn_skill_prompt_wait).Bool() && !Tutorial(f)) {
    journal::Sfx(f, CValue(344));
    if (journal::Exists(f, "obj_skill_focus")) f.Call(fn_instance_destroy, {journal::Obj(f, "obj_skill_focus")});
    if (Page(f) == "skills") {
      f.Self(jn_equip_tween_out) = CValue(true);
      f.Self(jn_surf_fade_in) = CValue(true);
      if (journal::Exists(f, "obj_skill_ui")) f.Of(journal::Obj(f, "obj_skill_ui"), jn_outro_tween) = CValue(true);
    }
    f.Self(jn_current_mode) = CValue(1);
    // The trait list is built again on each accepted press, even when the traits page is already
    // shown, so it picks up traits gained since.
    Call(f, jnc_scr_journal_set_trait_text);
  }
}

}  // namespace journal_step

// Input is handled only while the journal is active, but the tweens, the fades and the hitchhiker
// button's position are updated on every step. The pointer and gamepad values in `in` are filled
// only in the active part.
QXL_EVENT(obj_journal, Step, 0) {
  using journal::Call;
  using journal::Tutorial;
  using journal_step::Page;
  journal::StepInputs in;
  const bool active = f.Self(jn_active).Bool();
  if (active) {
    Call(f, jnc_scr_dark_screen_left);
    in.mx = journal::Num(Global(jn_MX).Get());
    in.my = journal::Num(Global(jn_MY).Get());
    const bool statusMode = journal::FieldOf(f, "obj_stats_controller", jn_gp_status_mode).Bool();
    // While the stats controller is in its gamepad status mode, the journal treats the gamepad as
    // not in use, so one press does not drive both.
    in.gamepad = Call(f, jnc_input_player_using_gamepad).Bool() && !statusMode;
    in.book = journal::Text(journal::FieldOf(f, "obj_skill_ui", jn_gp_mode)) == "in_book";

    f.Self(jn_shadow_t_ii) += f.Self(jn_shadow_t_is).Get();
    // The counter works as a divider: with `shadow_t_is` at 0.25, `shadow_t` grows by 0.02 on
    // every fourth step.
    if (f.Self(jn_shadow_t_ii).Real() >= 1) {
      f.Self(jn_shadow_t_ii) = CValue(0);
      f.Self(jn_shadow_t) += CValue(0.02);
    }
    if (f.Self(jn_scratch_ii).Real() >= f.Self(jn_scratch_iis).Real()) f.Self(jn_scratch_ii) = CValue(0);

    // The buttons come before the page tests below, so a page change already decides which page is
    // handled in this same step.
    journal_step::PageButtons(f);

    const bool driving = f.Self(jn_driving).Bool();
    if (Page(f) == "skills" && !Tutorial(f) && !driving) {
      journal_step::HitchhikerButton(f);
      // An open details window holds back the tabs, the cursor and the cells. PromptAnswer stays
      // outside this block because the answer is what closes that window.
      if (!journal::Exists(f, "obj_skill_focus")) {
        journal_step::Tabs(f, in);
        if (in.gamepad && in.book && !f.Self(jn_gp_in_tab).Bool()) journal::TreeCursor(f, in);
        // TreeCursor may have entered the tab row just above. Without the `gp_just_entered_tab`
        // test, TabRow would read the same "up" press in this step and send the gamepad on to
        // `obj_skill_ui`.
        if (in.gamepad && in.book && f.Self(jn_gp_in_tab).Bool() && !f.Self(jn_gp_just_entered_tab).Bool()) {
          journal_step::TabRow(f);
        }
        journal::TreeCells(f, in);
      }
      journal::PromptAnswer(f);
    } else {
      journal::ButtonSet(f, f.Self(jn_hh_button).Get(), jn_active, CValue(false));
    }

    // The conditions are looked up afresh, because PromptAnswer may have ended the wait a moment
    // ago.
    if (Page(f) == "skills" && !f.Self(jn_driving).Bool() && !Tutorial(f) && !f.Self(jn_skill_prompt_wait).Bool()) {
      journal::Loadout(f, in);
    } else {
      journal::ButtonSet(f, f.Self(jn_ue_left_button).Get(), jn_active, CValue(false));
      journal::ButtonSet(f, f.Self(jn_ue_right_button).Get(), jn_active, CValue(false));
    }

    if (Call(f, jnc_scr_top_close_button_left_clicked).Bool() && !Tutorial(f) && !f.Self(jn_skill_prompt_wait).Bool()) {
      Call(f, jnc_scr_journal_close);
    }
  }
  // `active` is read again instead of using the value from the start of the step, since the close
  // above may have cleared it.
  if (Page(f) == "traits") journal_step::TraitsScroll(f, in, f.Self(jn_active).Bool());
  journal_step::Tweens(f);
  const CValue button = f.Self(jn_hh_button).Get();
  // This follows Tweens so that the button uses the journal's y of this step and does not trail
  // behind it by one.
  journal::ButtonSet(f, button, jn_y, CValue(journal::Y(f)) + f.Self(jn_hh_button_y_extra).Get());
  journal_step::Fades(f);
}
