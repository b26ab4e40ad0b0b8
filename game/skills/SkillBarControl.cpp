// The current skill bar, the reload of every card from the skill table,
// manage mode, the mirror highlight's target and the skill-point frame's
// slides.
// Invariants: a reload copies uses from the table and never restores them;
// an empty slot gets 0 uses and keeps its other fields; the swift tutorial
// starts only in a road event, once; a frame slide reversed midway turns
// back from where it is.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_bar_control {

// Points the swift tutorial at the first swift card of the current bar.
void SwiftTutorial(const CScriptFrame& f, const CWith& w) {
  if (!Game_InstanceExists(f, "obj_road_event")) return;
  // This entry is read but not set here; while it is true the tutorial stays away.
  if (f.Of(Game_ObjectIndex(f, "obj_stats_controller"), sk_counter)[44].Bool()) return;
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const int32_t bar = w.Self(sk_skill_bar_current).Int();
  // Rider bars are created with three slots, so reading up to slot_max there would leave the row.
  const int32_t n = bar > 0 ? 3 : w.Self(sk_skill_slots_max).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue sk = w.Self(sk_skill)[bar][i].Get();
    // The -1 test has to come first, because the id is then used as an index into the table.
    if (sk.Real() == -1 || !f.Of(list, sk_skill_swift)[sk.Int()].Bool()) continue;
    // While another tutorial exists no card may start one.
    if (Game_InstanceExists(f, "obj_tutorial")) continue;
    const CValue t = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_swift_journal_tutorial")});
    const double step = w.Self(sk_skill_spacing).Real() + w.Self(sk_skill_wh).Real();
    // Same layout as SlotX. For bar x 240, 5 slots and slot 2, left is 145, the card spans 221 to
    // 253, and the mask with its margin of 4 spans 217 to 257.
    const double left = w.Self(sk_skill_bar_x).Real() - step * w.Self(sk_skill_slots)[bar].Real() * 0.5;
    const double x1 = left + step * i, x2 = x1 + w.Self(sk_skill_wh).Real();
    // The top is a fixed 67 and does not follow skill_bar_y, so moving the bar's resting place
    // means changing this as well.
    const double y1 = 67, y2 = 67 + w.Self(sk_skill_wh).Real();
    f.Of(t, sk_step_blur_mask_x1)[1][0] = CValue(x1 - 4);
    f.Of(t, sk_step_blur_mask_x2)[1][0] = CValue(x2 + 4);
    f.Of(t, sk_step_blur_mask_y1)[1][0] = CValue(y1 - 4);
    f.Of(t, sk_step_blur_mask_y2)[1][0] = CValue(y2 + 4);
    return;
  }
}

}  // namespace skill_bar_control

// Makes the given bar current on each skill bar object and restarts the cards' slide from time 0.
// The bar has to be stored before SwiftTutorial runs, since that reads it back.
QXL_SCRIPT(scr_skill_ui_set_skill_bar) {
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) {
    // Bars differ in length, so a cursor left at slot 4 of the player's bar would lie outside a
    // rider's three slots.
    w.Self(sk_gp_skill_hovered) = CValue(0);
    w.Self(sk_skill_bar_current) = f.Arg(0);
    w.Self(sk_skills_tweening) = CValue(true);
    w.Self(sk_skills_tween_t) = CValue(0);
    const int32_t slots = w.Self(sk_skill_slots_max).Int();
    for (int32_t i = 0; i < slots; ++i) {
      // irandom includes its upper bound, so the kick is a whole number from 6 to 12.
      w.Self(sk_skill_wob_amp_y)[i] = CValue(f.Call(fn_irandom, {CValue(6)}).Real() + 6);
    }
    skill_bar_control::SwiftTutorial(f, w);
  }
}
SK_BIND_SCRIPT(scr_skill_ui_set_skill_bar);

QXL_SCRIPT(scr_skill_ui_reload_skills) {
  // A scene without the skill table has no cards to refresh.
  if (!SkillBar_Has(f, "obj_skill_list")) return;
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) {
    const int32_t bars = w.Self(sk_skill_bars).Int();
    for (int32_t i = 0; i < bars; ++i) {
      // The count comes from skills, not from the slots: a rider bar with a count of 0 is passed
      // over although it has three slots.
      const int32_t n = w.Self(sk_skills)[i].Int();
      for (int32_t j = 0; j < n; ++j) {
        const CValue sk = w.Self(sk_skill)[i][j].Get();
        // An empty slot has no table row to read, so it is handled before the id is used as an
        // index.
        if (sk.Real() == -1) {
          w.Self(sk_skill_uses)[i][j] = CValue(0);
          continue;
        }
        w.Self(sk_skill_hovered)[i][j] = CValue(false);
        w.Self(sk_skill_hover_t)[i][j] = CValue(0);
        // Uses come from the table's active_uses at this moment, so a change there reaches the bar
        // at the next reload.
        w.Self(sk_skill_uses)[i][j] = f.Of(list, sk_skill_active_uses)[sk.Int()].Get();
        // The flags of the previous turn are wiped with the uses: the card is usable again, unused
        // this turn and without extra threat.
        w.Self(sk_skill_usable)[i][j] = CValue(true);
        w.Self(sk_skill_driving_master_emblem)[i][j] = CValue(false);
        w.Self(sk_skill_extra_threat)[i][j] = CValue(0);
        w.Self(sk_skill_used_this_turn)[i][j] = CValue(false);
      }
    }
  }
}
SK_BIND_SCRIPT(scr_skill_ui_reload_skills);

// Puts the frame at its hidden position, switches the bar to manage mode, then selects the
// player's bar. The steps depend on one another in that order.
QXL_SCRIPT(scr_skill_ui_open_manage) {
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  {
    CWith w(f, ui);
    while (w.Next()) {
      w.Self(sk_rm_frame_y) = w.Self(sk_rm_frame_y_out).Get();
      // The height cancels out. With frame_y_out at -h - 40 and a distance of 8, the result is -32
      // less the y offset, so the bar begins above the screen together with the frame.
      w.Self(sk_skill_bar_y) = CValue(w.Self(sk_rm_frame_y).Real() + w.Self(sk_rm_frame_h).Real() +
                                      w.Self(sk_skill_bar_frame_dist).Real() - w.Self(sk_rm_y_offset).Real());
    }
  }
  {
    CWith w(f, ui);
    while (w.Next()) {
      w.Self(sk_active) = CValue(true);
      w.Self(sk_mode) = CValue("manage");
      // No event belongs to manage mode; -4 makes CardPlay skip the threat highlight.
      w.Self(sk_current_event) = CValue(-4);
      // The intro starts from time 0 and a running outro is dropped, so the two slides do not
      // overlap.
      w.Self(sk_intro_tween_in) = CValue(true);
      w.Self(sk_intro_tween_t) = CValue(0);
      w.Self(sk_outro_tween) = CValue(false);
      w.Self(sk_outro_tween_t) = CValue(0);
      w.Self(sk_skill_bar_x) = w.Self(sk_skill_bar_x_manage).Get();
      // The slide's end point changes as well: -32 instead of the normal 1 leaves the frame higher
      // up.
      w.Self(sk_rm_frame_y_in) = w.Self(sk_rm_frame_y_in_manage).Get();
      w.Self(sk_gp_mode) = CValue("skills");
    }
  }
  // Called last because it may place a tutorial mask from skill_bar_x, which was set above. Bar 0
  // is also the row that PickUp takes cards from.
  f.Call(qxl_Script_scr_skill_ui_set_skill_bar, {0});
}
SK_BIND_SCRIPT(scr_skill_ui_open_manage);

QXL_SCRIPT(scr_skill_rm_mirror_set_hl_position) {
  const CValue current = f.Self(sk_skill_bar_current).Get();
  const CValue hovered = f.Self(sk_sb_btn_hovered).Get();
  // The hovered button comes second and so wins over the current bar. If both are -1, the earlier
  // goal and target stay.
  for (const CValue& bar : {current, hovered}) {
    if (bar.Real() == -1) continue;
    // The goal is measured from the frame's left edge: a button at 200 with the frame at 140 gives
    // 60.
    f.Self(sk_rm_hl_gradient_x_goal) =
        CValue(f.Self(sk_skill_bar_button_x)[bar.Int()].Real() - f.Self(sk_rm_frame_x).Real());
    f.Self(sk_rm_hl_grad_target) = bar;
  }
}
SK_BIND_SCRIPT(scr_skill_rm_mirror_set_hl_position);

namespace skill_bar_control {

// Starts a slide (in or out) unless the frame is already headed that way.
void Slide(const CScriptFrame& f, bool in) {
  CWith w(f, Game_ObjectIndex(f, "obj_road_controller"));
  while (w.Next()) {
    // Asking twice for the same direction changes nothing, so a repeated call does not restart a
    // slide.
    if (w.Self(sk_skill_point_frame_active).Bool() == in) continue;
    const CVariableBinding& mine = in ? sk_skill_point_frame_tween_in : sk_skill_point_frame_tween_out;
    const CVariableBinding& theirs = in ? sk_skill_point_frame_tween_out : sk_skill_point_frame_tween_in;
    w.Self(sk_skill_point_frame_active) = CValue(in);
    w.Self(mine) = CValue(true);
    if (w.Self(theirs).Bool()) {
      // Turning back mirrors the time: with a length of 20 and 5 steps done, the opposite slide
      // begins at 15 and has 5 left. If no opposite slide is running, the time stays as it is.
      w.Self(sk_skill_point_frame_tween_t) =
          CValue(w.Self(sk_skill_point_frame_tween_time).Real() - w.Self(sk_skill_point_frame_tween_t).Real());
      w.Self(theirs) = CValue(false);
    }
  }
}

}  // namespace skill_bar_control

QXL_SCRIPT(scr_skill_point_frame_tween_in) { skill_bar_control::Slide(f, true); }
QXL_SCRIPT(scr_skill_point_frame_tween_out) { skill_bar_control::Slide(f, false); }
SK_BIND_SCRIPT(scr_skill_point_frame_tween_in);
SK_BIND_SCRIPT(scr_skill_point_frame_tween_out);
