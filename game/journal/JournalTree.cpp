// The cells of the shown skill tree on the skills page: the gamepad cursor,
// hover and tooltips, learning by holding (the lock shakes harder as the
// hold goes on), the unlock that follows, the details window and the answer
// of the learn prompt.
// Invariants: a hold counts only on the cell it was armed on, by a press on
// that cell; one unlock runs at a time and gains its skill once; a hold that
// ends short of points raises one refusal, because the refusal's own
// message box stops the hold like a question does.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/journal/JournalKit.h"
#include "game/journal/JournalNames.h"

namespace journal_tree {

using journal::Call;

constexpr int kHoldSound = 373, kRefusalSound = 374, kUnlockSound = 375;

// A cell holding -1 has no skill. The indices are not checked here, so callers must keep them
// inside the grid.
bool Empty(const CScriptFrame& f, int c, int r) { return journal::Num(f.Self(jn_s_skill)[c][r].Get(), -1) == -1; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Called after a cursor move and before Empty reads the cell, so that a step over the edge does
// not index outside the grid.
void ClampCursor(const CScriptFrame& f) {
  const int cols = f.Self(jn_positions_x).Int(), rows = f.Self(jn_positions_y).Int();
  f.Self(jn_gp_book_x) = CValue(Clamp(f.Self(jn_gp_book_x).Int(), 0, cols - 1));
  f.Self(jn_gp_book_y) = CValue(Clamp(f.Self(jn_gp_book_y).Int(), 0, rows - 1));
}

void Back(const CScriptFrame& f, int bx, int by) {
  f.Self(jn_gp_book_x) = CValue(bx);
  f.Self(jn_gp_book_y) = CValue(by);
}

void EnterTabs(const CScriptFrame& f) {
  f.Self(jn_gp_in_tab) = CValue(true);
  // The second flag keeps the Step from running TabRow on the press that led here.
  f.Self(jn_gp_just_entered_tab) = CValue(true);
}

// Within the column: dir -1 down, +1 up; past the top the cursor enters the tabs.
void Vertical(const CScriptFrame& f, int dir, int bx, int by) {
  const int rows = f.Self(jn_positions_y).Int();
  f.Self(jn_gp_book_y) += CValue(dir);
  ClampCursor(f);
  // Empty cells are skipped until a filled one is found. With five rows, the cursor on row 2 and
  // rows 3 and 4 empty, an upward move tries 3, 4 and then 5, which is off the grid: the cursor
  // returns to row 2 and the tabs are entered. Going down off the grid only returns it.
  while (Empty(f, f.Self(jn_gp_book_x).Int(), f.Self(jn_gp_book_y).Int())) {
    f.Self(jn_gp_book_y) += CValue(dir);
    const int y = f.Self(jn_gp_book_y).Int();
    // The range is tested before the loop condition reads the next cell.
    if (y < 0 || y >= rows) {
      Back(f, bx, by);
      if (dir > 0) EnterTabs(f);
      break;
    }
  }
}

bool Prompting(const CScriptFrame& f) {
  return journal::Exists(f, "obj_prompt") || journal::Exists(f, "obj_prompt_empty");
}

// A right click always counts. The gamepad's "special" counts only when neither the "skills" mode
// of `obj_skill_ui` nor the tab row has the gamepad.
bool SpecialForDetails(const CScriptFrame& f, const journal::StepInputs& in) {
  if (Call(f, jnc_scr_input_rclick_pressed).Bool()) return true;
  return in.gamepad && journal::Pressed(f, "special") &&
         journal::Text(journal::FieldOf(f, "obj_skill_ui", jn_gp_mode)) != "skills" && !f.Self(jn_gp_in_tab).Bool();
}

void Hovered(const CScriptFrame& f, journal::StepInputs& in, int c, int r) {
  const CValue k = f.Self(jn_s_skill)[c][r].Get();
  // The cost follows from the column: a skill in column 0 costs 1 point and one in column 3 costs
  // 4.
  const int cost = c + 1;
  f.Self(jn_hovered_skill_id) = k;
  const double slot = journal::Num(journal::SkillSlot(f, k), -1);
  const CValue title = Call(f, jnc_scr_skill_get_name, {k});
  const bool got = f.Self(jn_s_skill_got)[c][r].Bool();
  const bool available = f.Self(jn_s_skill_available)[c][r].Bool();

  // The text is chosen by overwriting, so the last match wins: unavailable beats owned, and with a
  // gamepad the skill's description beats them all. The first text has its "%" replaced by the
  // cost.
  CValue text = f.Call(jnfn_string_replace,
                       {f.Self(jn_tooltip_skill_locked).Get(), CValue("%"), f.Call(fn_string, {CValue(cost)})});
  if (got) text = f.Self(jn_tooltip_skill_owned).Get();
  if (!available) text = f.Self(jn_tooltip_skill_unavailable).Get();
  if (in.gamepad) text = Call(f, jnc_scr_skill_get_desc, {k});
  Call(f, jnc_scr_tooltip_show,
       {CValue(0), CValue(0), title, text, CValue("normal"), k, CValue(false), CValue(0), CValue(false)});

  if (journal::Exists(f, "obj_input_controller")) {
    f.Of(journal::Obj(f, "obj_input_controller"), jn_mouse_ii) = CValue(slot >= 0 && slot < 5 ? 3 : 1);
  }

  if (got) {
    const bool action = in.gamepad && journal::Pressed(f, "action") && !f.Self(jn_gp_just_picked_up_skill).Bool();
    if (Call(f, jnc_scr_input_lclick_pressed).Bool() || action) {
      if (slot >= 5) journal::PickUpFromTree(f, in, c, r);
    }
    if (SpecialForDetails(f, in) && !journal::Exists(f, "obj_skill_focus")) {
      Call(f, jnc_scr_skill_focus, {k, CValue(0), CValue(0), CValue()});
      f.Self(jn_focus_skill_id) = k;
      f.Self(jn_focus_skill_xx) = CValue(c);
      f.Self(jn_focus_skill_yy) = CValue(r);
    }
  }

  // The shake dies down by a tenth per step while the cell is hovered, from 1 to 0.9 to 0.81.
  // During a hold these values are replaced further down.
  f.Self(jn_s_skill_lock_shake_x)[c][r] = f.Self(jn_s_skill_lock_shake_x)[c][r].Get() * 0.9;
  f.Self(jn_s_skill_lock_shake_y)[c][r] = f.Self(jn_s_skill_lock_shake_y)[c][r].Get() * 0.9;

  // An unlock in progress or any open prompt makes every cell unlearnable, which is what ends a
  // hold once it has led to either of them.
  const bool learnable = !got && available && !f.Self(jn_unlocking).Bool() && !Prompting(f);
  if ((Call(f, jnc_scr_input_lclick_pressed).Bool() || (in.gamepad && journal::Pressed(f, "accept"))) && learnable) {
    // The press arms this cell. Moving onto another cell with the button still down does not count
    // there, because the hold below also asks for the armed skill to match.
    f.Self(jn_unlocking_skill_id) = k;
  }

  const bool held = Call(f, jnc_scr_input_lclick).Bool() || (in.gamepad && journal::Held(f, "accept"));
  if (held && learnable && f.Self(jn_unlocking_skill_id).Get() == k) {
    f.Self(jn_s_skill_lock_t)[c][r] += CValue(1);
    const double t = f.Self(jn_s_skill_lock_t)[c][r].Real();
    if (!f.Call(jnfn_audio_is_playing, {CValue(kHoldSound)}).Bool()) {
      Call(f, jnc_scr_sfx_play, {CValue(kHoldSound), CValue(false), CValue(false)});
    }
    const double lockTime = f.Self(jn_lock_time).Real();
    // The shake's reach grows from 0.5 at the start of the hold to 1.5 when `lock_time` is
    // reached, a start of 0.5 plus a change of 1.
    const double a =
        journal::Num(Call(f, jnc_scr_tween_in_out_sin, {CValue(t), CValue(0.5), CValue(1), CValue(lockTime)}), 0.5);
    if (t >= lockTime) {
      const CValue stats = journal::Obj(f, "obj_stats_controller");
      // Points are checked only when the hold completes. In column 2 the cost is 3, so 2 points
      // lead to the refusal and 3 are just enough.
      if (f.Of(stats, jn_skill_points).Real() >= cost) {
        journal::Sfx(f, CValue(kUnlockSound));
        f.Self(jn_s_skill_unlocking)[c][r] = CValue(true);
        // This flag makes `learnable` false from the next step on, so the points below are taken
        // once however long the button stays down. The skill itself is gained later, in Unlock.
        f.Self(jn_unlocking) = CValue(true);
        f.Self(jn_unlock_t) = CValue(0);
        f.Of(stats, jn_skill_points) -= CValue(cost);
      } else {
        journal::Sfx(f, CValue(kRefusalSound));
        Call(f, jnc_scr_create_prompt_empty,
             {Call(f, jnc_scr_menu_text_get, {CValue("journal_learn_skill_title")}),
              Call(f, jnc_scr_menu_text_get, {CValue("journal_not_enough_skill_points")}), f.SelfValue()});
      }
    }
    f.Self(jn_s_skill_lock_shake_x)[c][r] = f.Call(fn_random_range, {CValue(-a), CValue(a)});
    f.Self(jn_s_skill_lock_shake_y)[c][r] = f.Call(fn_random_range, {CValue(-a), CValue(a)});
  } else {
    // A broken hold loses its progress gradually and not at once: 50 steps become 45, then 40.5,
    // for as long as the cell stays hovered. Pressing again soon therefore continues from what is
    // left.
    f.Self(jn_s_skill_lock_t)[c][r] = f.Self(jn_s_skill_lock_t)[c][r].Get() * 0.9;
    if (f.Call(jnfn_audio_is_playing, {CValue(kHoldSound)}).Bool()) f.Call(jnfn_audio_stop_sound, {CValue(kHoldSound)});
  }

  // Owned skills were handled above, so `!got` keeps one press from opening the window twice.
  if (SpecialForDetails(f, in) && !got) {
    const CValue window = Call(f, jnc_scr_skill_focus, {k, CValue(0), CValue(0), CValue(false)});
    f.Self(jn_focus_skill_id) = k;
    f.Self(jn_focus_skill_xx) = CValue(c);
    f.Self(jn_focus_skill_yy) = CValue(r);
    // The call may return nothing, and the cell's column and row are stored only in a window that
    // was returned.
    if (!window.IsUndefined()) {
      f.Of(window, jn_journal_x) = CValue(c);
      f.Of(window, jn_journal_y) = CValue(r);
    }
  }
}

// TreeCells calls this for each filled cell, and it returns at once unless that cell is being
// unlocked. One shared `unlock_t` is enough because a second unlock cannot start while `unlocking`
// is set.
void Unlock(const CScriptFrame& f, int c, int r) {
  if (!f.Self(jn_s_skill_unlocking)[c][r].Bool()) return;
  f.Self(jn_unlock_t) += CValue(1);
  if (f.Self(jn_unlock_t).Real() < f.Self(jn_unlock_time).Real()) return;
  const CValue k = f.Self(jn_s_skill)[c][r].Get();
  // Ended before the gain: a gain that does not lay the tree out again
  // must not gain the skill a second time.
  f.Self(jn_s_skill_unlocking)[c][r] = CValue(false);
  Call(f, jnc_scr_skill_gain, {k});
  f.Self(jn_s_skill_got)[c][r] = CValue(true);
  f.Self(jn_unlock_t) = CValue(0);
  f.Self(jn_unlocking) = CValue(false);
  const int t = f.Self(jn_current_skill_tree).Int();
  // The completion check comes after the gain and after the cell is marked as owned, so that it
  // can count the new skill.
  Call(f, jnc_scr_skill_tree_check_completion, {f.Self(jn_skill_tree_id)[t].Get()});
}

}  // namespace journal_tree

namespace journal {

// Moves to the lowest filled cell of the next column in direction `dir`, passing over columns with
// no skill. From column 2 going right, with row 0 of column 3 empty and row 1 filled, the cursor
// lands on column 3, row 1. If no filled column follows, it returns to `bx`, `by`.
void CursorSideways(const CScriptFrame& f, int dir, int bx, int by) {
  using namespace journal_tree;
  const int cols = f.Self(jn_positions_x).Int(), rows = f.Self(jn_positions_y).Int();
  f.Self(jn_gp_book_x) += CValue(dir);
  // At the outermost column the clamp keeps the cursor in that column, and the search below then
  // puts it on the column's lowest filled cell.
  ClampCursor(f);
  f.Self(jn_gp_book_y) = CValue(0);
  while (Empty(f, f.Self(jn_gp_book_x).Int(), f.Self(jn_gp_book_y).Int())) {
    f.Self(jn_gp_book_y) += CValue(1);
    if (f.Self(jn_gp_book_y).Int() >= rows) {
      f.Self(jn_gp_book_x) += CValue(dir);
      f.Self(jn_gp_book_y) = CValue(0);
    }
    const int x = f.Self(jn_gp_book_x).Int();
    // This must come before the loop condition reads the cell, since the column may just have left
    // the grid.
    if (x < 0 || x >= cols) {
      Back(f, bx, by);
      break;
    }
  }
}

void TreeCursor(const CScriptFrame& f, StepInputs&) {
  using namespace journal_tree;
  // The starting cell is saved before any move, as the place to return to when a search finds
  // nothing.
  const int bx = f.Self(jn_gp_book_x).Int(), by = f.Self(jn_gp_book_y).Int();
  if (PressedOrRepeat(f, "left")) CursorSideways(f, -1, bx, by);
  if (PressedOrRepeat(f, "right")) CursorSideways(f, 1, bx, by);
  if (PressedOrRepeat(f, "down")) Vertical(f, -1, bx, by);
  if (PressedOrRepeat(f, "up")) {
    // The top row is handled here because Vertical would clamp the move back onto the same filled
    // cell and never reach the tabs.
    if (f.Self(jn_gp_book_y).Int() == f.Self(jn_positions_y).Int() - 1) {
      EnterTabs(f);
    } else {
      Vertical(f, 1, bx, by);
    }
  }
}

void TreeCells(const CScriptFrame& f, StepInputs& in) {
  using namespace journal_tree;
  // Cleared on each step and set again by Hovered, so after the loop it tells whether any cell is
  // hovered.
  f.Self(jn_hovered_skill_id) = CValue(-1);
  const int cols = f.Self(jn_positions_x).Int(), rows = f.Self(jn_positions_y).Int();
  const double x = journal::X(f), y = journal::Y(f), wh = f.Self(jn_skill_wh).Real();
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) {
      if (Empty(f, c, r)) continue;
      const double left = x + f.Self(jn_pos_x)[c][r].Real(), top = y + f.Self(jn_pos_y)[c][r].Real();
      bool hovered = left <= in.mx && in.mx <= left + wh && top <= in.my && in.my <= top + wh;
      // The gamepad cursor counts as hovering its cell, except while a skill is being carried.
      if (in.gamepad && in.book && !f.Self(jn_gp_holding_skill).Bool() && f.Self(jn_gp_book_x).Int() == c &&
          f.Self(jn_gp_book_y).Int() == r) {
        hovered = true;
      }
      if (hovered) Hovered(f, in, c, r);
      // Called whether or not the cell is hovered, so an unlock runs to its end after the pointer
      // has left.
      Unlock(f, c, r);
    }
  }
  if (journal::Num(f.Self(jn_hovered_skill_id).Get(), -1) != -1) {
    f.Self(jn_hover_skill_wob_t) += CValue(1);
    // The wobble is a sine of the steps spent hovering, scaled by its amplitude. It starts from 0
    // again once nothing is hovered.
    const double t = f.Self(jn_hover_skill_wob_t).Real();
    const double s = f.Call(fn_sin, {CValue(t * f.Self(jn_hover_skill_wob_freq).Real())}).Real();
    f.Self(jn_hover_skill_wob) = CValue(s * f.Self(jn_hover_skill_wob_amp).Real());
  } else {
    f.Self(jn_hover_skill_wob_t) = CValue(0);
    // With no cell hovered the armed skill is dropped, so coming back with the button still down
    // does not resume the hold; a new press is needed.
    f.Self(jn_unlocking_skill_id) = CValue(-1);
  }
}

void PromptAnswer(const CScriptFrame& f) {
  const CValue prompt = f.Self(jn_skill_learn_prompt).Get();
  // Both tests are needed: the wait flag keeps an answer from being handled again while the prompt
  // still exists. Any choice other than "yes" or "no" leaves the wait running.
  if (!f.Call(fn_instance_exists, {prompt}).Bool() || !f.Self(jn_skill_prompt_wait).Bool()) return;
  const std::string choice = Text(f.Of(prompt, jn_choice).Get());
  if (choice == "yes") {
    Call(f, jnc_scr_skill_gain, {f.Self(jn_skill_prompt_id).Get()});
    f.Of(Obj(f, "obj_stats_controller"), jn_skill_points) -= CValue(1);
    // The cell comes from the position stored with the prompt, not from the pointer, which may
    // have moved since.
    f.Self(jn_s_skill_got)[f.Self(jn_skill_prompt_x).Int()][f.Self(jn_skill_prompt_y).Int()] = CValue(true);
    f.Self(jn_skill_prompt_wait) = CValue(false);
    if (Exists(f, "obj_skill_focus")) f.Call(fn_instance_destroy, {Obj(f, "obj_skill_focus")});
  } else if (choice == "no") {
    if (Exists(f, "obj_skill_focus")) f.Call(fn_instance_destroy, {Obj(f, "obj_skill_focus")});
    f.Self(jn_skill_prompt_wait) = CValue(false);
  }
}

}  // namespace journal
