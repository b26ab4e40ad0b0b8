// The road summary's sequence: the title line opens, the panel rises, the
// three pages run one after another (the graph waits for a click, the events
// count up, the riders count up and then gain their experience), the panel
// sinks, the line closes, and the summary grants "driving", runs its hook
// and goes.
// Invariant: each page runs once, in order; clicks count only once the
// graph's reveal has ended; the summary ends only from its closing line.
#include "game/road/summary/RoadSummaryNames.h"

namespace road_summary_step {

using namespace road_summary;

// Change is the distance to travel, not the end value: start 2 with change -1 ends at 1. The time
// t is raised by the caller before the call, so a tween's first step passes 1 and its last passes
// the full duration.
double Tween(const CScriptFrame& f, RValue* (*ease)(CInstance*, CInstance*, RValue*, int32_t, RValue**), double t,
             double start, double change, double time) {
  return Num(f.Call(ease, {CValue(t), CValue(start), CValue(change), CValue(time)}));
}

// Hands back whatever the effect script returned. EventsPage needs that to turn the burst, while
// the sparkles drop it.
CValue Effect(const CScriptFrame& f, const CValue& x, const CValue& y, const CValue& sprite, double depth) {
  return Game_CallByName(f, sumcall_scr_create_gui_effect,
                         {x, y, sprite, CValue(depth), CValue(false), CValue(kWhite), CValue(1)});
}

double Depth(const CScriptFrame& f) { return Num(Game_BuiltinVariable(f, "depth")); }

// The sprite being shown doubles as the line's state: TitleLine and Panel tell which segment is
// playing by comparing sum_line_sprite with the stored sprites.
bool Same(const CScriptFrame& f, const CVariableBinding& a, const CVariableBinding& b) {
  return CValue(f.Self(a).Get()) == CValue(f.Self(b).Get());
}

// Sprite, frame count and frame index have to change together, because TitleLine compares the
// index with the count of the sprite being shown. With 12 frames, atEnd starts at 11 for backward
// play, otherwise play starts at 0.
void UseLine(const CScriptFrame& f, const CVariableBinding& sprite, bool atEnd) {
  f.Self(sum_line_sprite) = f.Self(sprite).Get();
  const double n = SpriteN(f, f.Self(sprite).Get());
  f.Self(sum_line_iis) = CValue(n);
  f.Self(sum_line_ii) = CValue(atEnd ? n - 1 : 0);
}

// Opening plays intro_a, intro_b and then the loop, each forward; closing plays intro_b and then
// intro_a, each backward from its last frame. Panel changes sum_main_mode and with it the
// direction, so this method only advances the index and swaps segments when one runs out.
void TitleLine(const CScriptFrame& f) {
  const double is = R(f, sum_line_is);
  if (Is(f, sum_main_mode, "tween_in_line")) {
    f.Self(sum_line_ii) = CValue(R(f, sum_line_ii) + is);
    if (!Ge(R(f, sum_line_ii), R(f, sum_line_iis))) return;
    if (Same(f, sum_line_sprite, sum_line_sprite_intro_a)) {
      UseLine(f, sum_line_sprite_intro_b, false);
    } else if (Same(f, sum_line_sprite, sum_line_sprite_intro_b)) {
      UseLine(f, sum_line_sprite_loop, false);
    }
  } else if (Is(f, sum_main_mode, "tween_out_line")) {
    f.Self(sum_line_ii) = CValue(R(f, sum_line_ii) - is);
    // Strictly below zero, so frame 0 still gets its turn: at speed 1 a 12-frame segment runs 11
    // down to 0 and ends on the step that reaches -1.
    if (!(CValue(R(f, sum_line_ii)) < CValue(0))) return;
    if (Same(f, sum_line_sprite, sum_line_sprite_intro_a)) {
      Game_CallByName(f, sumcall_scr_skill_tree_add, {CValue("driving")});
      Game_CallByName(f, sumcall_scr_trigger_road_summary_done);
      // Destroying comes last because the skill grant and the hook are called from this instance.
      // The event still runs to its end afterwards, but Panel has no branch for "tween_out_line"
      // and so changes nothing.
      f.Call(rfn_instance_destroy, {f.SelfValue()});
    } else if (Same(f, sum_line_sprite, sum_line_sprite_intro_b)) {
      UseLine(f, sum_line_sprite_intro_a, true);
    }
  } else {
    f.Self(sum_line_ii) = CValue(R(f, sum_line_ii) + is);
    // The overshoot is dropped rather than carried over, so each round of the loop starts exactly
    // on frame 0.
    if (Ge(R(f, sum_line_ii), R(f, sum_line_iis))) f.Self(sum_line_ii) = CValue(0);
  }
}

// The drawn share of the graph goes from 0 to 1 while the tween flag is set. The click is tested
// in the other branch, so a click on the very step that ends the reveal is not counted; the next
// step is the first that can take one.
void GraphPage(const CScriptFrame& f) {
  if (B(f, sum_dmg_stat_tween)) {
    const double t = R(f, sum_dmg_stat_tween_t) + 1, time = R(f, sum_dmg_stat_tween_time);
    f.Self(sum_dmg_stat_tween_t) = CValue(t);
    f.Self(sum_dmg_stat_surf_draw_perc) = CValue(Tween(f, qxl_Script_scr_tween_in_out_sin, t, 0, 1, time));
    if (Ge(t, time)) f.Self(sum_dmg_stat_tween) = CValue(false);
  } else if (Flag(Call(f, rcall_scr_input_lclick_pressed))) {
    f.Self(sum_current_mode) = CValue(R(f, sum_current_mode) + 1);
  }
}

// Icons appear one at a time, each using the full tween time, with sum_ec_current as the index of
// the one in motion. After the last icon, or at once when the goal is 0, a fixed wait runs before
// the page index moves on.
void EventsPage(const CScriptFrame& f) {
  if (Is(f, sum_ec_mode, "count")) {
    const int32_t goal = Whole(R(f, sum_ec_goal));
    if (goal > 0) {
      const double t = R(f, sum_ec_event_icon_tween_t) + 1, time = R(f, sum_ec_event_icon_tween_time);
      f.Self(sum_ec_event_icon_tween_t) = CValue(t);
      const int32_t k = Whole(R(f, sum_ec_current));
      // The icon shrinks from double size to normal while it fades in, both linearly over the same
      // time, so it lands at scale 1 and full alpha together.
      f.Self(sum_ec_icon_scale)[k] = CValue(Tween(f, qxl_Script_scr_tween_in_lin, t, 2, -1, time));
      f.Self(sum_ec_icon_alpha)[k] = CValue(Tween(f, qxl_Script_scr_tween_in_lin, t, 0, 1, time));
      if (Ge(t, time)) {
        // Experience is added once per icon, on the step its tween ends: two plain icons and a
        // gold one give 10 + 10 + 15 = 35.
        double exp = 10;
        if (CValue(At(f, sum_ec_icon_sprite, k)) == CValue(f.Self(sum_ec_gold_sprite).Get())) {
          exp = 15;
          // A lower depth draws in front, so the burst covers the summary.
          const CValue burst = Effect(f, At(f, sum_ec_icon_x, k), At(f, sum_ec_icon_y, k),
                                      Asset(f, "spr_road_summary_burst"), Depth(f) - 1);
          // The angle is set only on a result that is a number of at least 0; the -1 fallback
          // makes an unreadable one fail the test.
          if (IsNumber(burst) && Num(burst, -1) >= 0) {
            f.Call(rfn_variable_instance_set, {burst, CValue("image_angle"), f.Call(rfn_irandom, {CValue(360)})});
          }
        }
        f.Self(sum_ec_icons_exp) = CValue(R(f, sum_ec_icons_exp) + exp);
        f.Self(sum_ec_event_icon_tween_t) = CValue(0);
        f.Self(sum_ec_current) = CValue(k + 1);
        if (k + 1 >= goal) f.Self(sum_ec_mode) = CValue("wait");
      }
    } else {
      f.Self(sum_ec_mode) = CValue("wait");
    }
  } else if (Is(f, sum_ec_mode, "wait")) {
    const double t = R(f, sum_ec_wait_t) + 1;
    f.Self(sum_ec_wait_t) = CValue(t);
    if (Ge(t, R(f, sum_ec_wait_time))) f.Self(sum_current_mode) = CValue(R(f, sum_current_mode) + 1);
  }
}

// Three stages: a short wait, a count-up for one rider after another, and an exit step that hands
// out the experience to all slots in one go. The count-up only fills the displayed amounts.
void RidersPage(const CScriptFrame& f) {
  const int32_t slots = Whole(R(f, sum_hhe_slots));
  if (Is(f, sum_hhe_mode, "intro_wait")) {
    const double t = R(f, sum_hhe_intro_t) + 1;
    f.Self(sum_hhe_intro_t) = CValue(t);
    if (Ge(t, R(f, sum_hhe_intro_time))) {
      f.Self(sum_hhe_mode) = CValue("exp_count");
      // With no riders the page is left on this same step, so the count-up does not run against
      // slot 0, which would not exist.
      if (slots == 0) f.Self(sum_current_mode) = CValue(R(f, sum_current_mode) + 1);
    }
  } else if (Is(f, sum_hhe_mode, "exp_count")) {
    const double t = R(f, sum_hhe_count_t) + 1, time = R(f, sum_hhe_count_time);
    const int32_t k = Whole(R(f, sum_current_hh));
    f.Self(sum_hhe_count_t) = CValue(t);
    f.Self(sum_hhe_slot_exp_amount)[k] =
        CValue(Tween(f, qxl_Script_scr_tween_in_out_sin, t, 0, SAt(f, sum_hhe_slot_exp_amount_goal, k), time));
    if (Ge(t, time)) {
      f.Self(sum_current_hh) = CValue(k + 1);
      f.Self(sum_hhe_count_t) = CValue(0);
      if (k + 1 >= slots) f.Self(sum_hhe_mode) = CValue("exit");
    }
  } else if (Is(f, sum_hhe_mode, "exit")) {
    // The full goal, whatever was counted; the rider's own factors apply there.
    for (int32_t i = 0; i < slots; ++i) {
      f.Self(sum_i) = CValue(i);
      Game_CallByName(f, sumcall_scr_hh_gain_exp, {At(f, sum_hhe_slot, i), At(f, sum_hhe_slot_exp_amount_goal, i)});
    }
    f.Self(sum_i) = CValue(slots);
    // Leaving the page on the step that grants the experience keeps the exit branch from granting
    // it again on the next one.
    f.Self(sum_current_mode) = CValue(R(f, sum_current_mode) + 1);
  }
}

// Each page raises sum_current_mode itself when it is done. A name without a branch here does
// nothing and so holds the summary on that page; a new page needs both a branch and its own
// advance.
void Page(const CScriptFrame& f) {
  const CValue page = At(f, sum_mode, Whole(R(f, sum_current_mode)));
  if (IsText(page, "dmg_stats")) {
    GraphPage(f);
  } else if (IsText(page, "events_cleared")) {
    EventsPage(f);
  } else if (IsText(page, "hh_exp")) {
    RidersPage(f);
  }
}

void Panel(const CScriptFrame& f) {
  const double yIn = R(f, sum_y_in), yOut = R(f, sum_y_out);
  // The rise waits until intro_a has played out. TitleLine runs earlier in the step, so the panel
  // makes its first move on the very step intro_b appears.
  if (Is(f, sum_main_mode, "tween_in_line") && Same(f, sum_line_sprite, sum_line_sprite_intro_b)) {
    const double t = R(f, sum_tween_in_t) + 1, time = R(f, sum_tween_in_time);
    f.Self(sum_tween_in_t) = CValue(t);
    // With yOut at 300 and yIn at 100 the change is -200, which brings the panel to 100; the
    // sinking tween below swaps the two ends.
    SetPos(f, "y", Tween(f, qxl_Script_scr_tween_ease_in_out_back, t, yOut, yIn - yOut, time));
    if (Ge(t, time)) {
      f.Self(sum_main_mode) = CValue("idle");
      UseLine(f, sum_line_sprite_loop, false);
    }
  } else if (Is(f, sum_main_mode, "tween_out")) {
    const double t = R(f, sum_tween_out_t) + 1, time = R(f, sum_tween_out_time);
    f.Self(sum_tween_out_t) = CValue(t);
    SetPos(f, "y", Tween(f, qxl_Script_scr_tween_in_out_sin, t, yIn, yOut - yIn, time));
    if (Ge(t, time)) {
      f.Self(sum_main_mode) = CValue("tween_out_line");
      UseLine(f, sum_line_sprite_intro_b, true);
    }
  } else if (Is(f, sum_main_mode, "idle")) {
    Page(f);
    // Tested right after Page in the same step, so an index that has just passed the last page is
    // not used to look one up. The reset to 0 does not replay the pages, since Page runs only in
    // "idle".
    if (Ge(R(f, sum_current_mode), R(f, sum_modes))) {
      f.Self(sum_main_mode) = CValue("tween_out");
      f.Self(sum_current_mode) = CValue(0);
    }
  }
}

}  // namespace road_summary_step

// TitleLine goes before Panel so that a segment Panel selects keeps its starting frame until the
// next step. Sparkles stop once the line begins to close.
QXL_EVENT(obj_road_summary, Step, 0) {
  using namespace road_summary_step;
  f.Call(qxl_Script_scr_dark_screen_left);
  f.Call(qxl_Script_scr_dark_screen_right);
  if (!Is(f, sum_main_mode, "tween_out_line")) {
    const double t = R(f, sum_sparkle_t) + 1;
    f.Self(sum_sparkle_t) = CValue(t);
    if (Ge(t, R(f, sum_sparkle_tick))) {
      // Drawn in this order: the sprite, then x, then y.
      const CValue sprite =
          f.Call(rfn_choose, {Asset(f, "spr_road_summary_sparkle_1"), Asset(f, "spr_road_summary_sparkle_2"),
                              Asset(f, "spr_road_summary_sparkle_3")});
      const CValue x = f.Call(rfn_irandom, {CValue(480)});
      const CValue y = f.Call(rfn_irandom, {CValue(270)});
      // One depth behind the summary, so sparkles stay under it, unlike the gold burst.
      Effect(f, x, y, sprite, Depth(f) + 1);
    }
  }
  TitleLine(f);
  Panel(f);
  // The gold icon's animation runs in every mode, independent of the page shown. With 8 frames and
  // speed 0.5, 7.5 goes to 8 and wraps to 0.
  const double ii = R(f, sum_ec_gold_ii) + R(f, sum_ec_gold_is);
  f.Self(sum_ec_gold_ii) = CValue(Ge(ii, R(f, sum_ec_gold_iis)) ? 0 : ii);
}
