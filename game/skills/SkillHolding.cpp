// Holding a card (it follows the pointer until it is let go by a release or
// by leaving the drag range), its spring-back and wobble kick, and the idle
// wobble and clamp animation of the shown bar; the cards' four sounds.
// Invariants: nothing happens while no card is held; a card is played or
// aimed by a drag only while usable; in manage mode a card let go always
// goes to the journal and leaves bar 0; a moving car never lets a card's
// wobble goal fall below 1 pixel.
#include <algorithm>
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_holding {

// Asks for a random asset under the tag on every call, so one action can sound different from one
// time to the next.
void Play(const CScriptFrame& f, const char* tag) {
  const CValue sound = Game_CallByName(f, skcall_scr_get_random_asset_from_tag, {tag});
  Game_CallByName(f, skcall_scr_sfx_play, {sound, false, true});
}

// Copies the card's id and pointer offsets from this object to the journal, then empties the slot.
// It works on bar 0 whatever bar is current, so s must be a slot of that bar.
void HandToJournal(const CScriptFrame& f, int32_t s) {
  f.Call(qxl_Script_scr_skill_sound_remove);
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  f.Of(journal, sk_holding_skill) = CValue(s);
  // The id has to be read before the last line of this function writes -1 into the same slot, or
  // the journal would receive an empty card.
  f.Of(journal, sk_holding_skill_id) = f.Self(sk_skill)[0][s].Get();
  // The negated absolute value keeps the offset at zero or below whichever side the press was on:
  // a start of 120 against a card position of 100 gives -20.
  f.Self(sk_hovered_skill_offset_x) =
      CValue(-std::fabs(f.Self(sk_skill_holding_start_mx).Real() - f.Self(sk_skill_holding_x).Real()));
  f.Self(sk_hovered_skill_offset_y) =
      CValue(-std::fabs(f.Self(sk_skill_holding_start_my).Real() - f.Self(sk_skill_holding_y).Real()));
  f.Of(journal, sk_holding_sill_offset_x) = f.Self(sk_hovered_skill_offset_x).Get();
  f.Of(journal, sk_holding_sill_offset_y) = f.Self(sk_hovered_skill_offset_y).Get();
  f.Of(journal, sk_holding_skill_from_eq) = CValue(true);
  f.Self(sk_skill)[0][s] = CValue(-1);
}

}  // namespace skill_holding

QXL_SCRIPT(scr_skill_ui_holding_skill) {
  const CValue mx = Global(var_MX).Get(), my = Global(var_MY).Get();
  // -1 means no card is held; slot 0 is a real card, so a test for zero would not do.
  if (f.Self(sk_skill_holding).Real() == -1) return;
  const int32_t s = f.Self(sk_skill_holding).Int();
  // s is the slot on the bar, while k indexes the skill table; the two must not be swapped in the
  // calls below.
  const CValue k = f.Self(sk_skill_holding_actual).Get();
  const double sx = f.Self(sk_skill_holding_start_mx).Real(), sy = f.Self(sk_skill_holding_start_my).Real();
  const double dx = mx.Real() - sx, dy = my.Real() - sy;
  f.Self(sk_skill_move_x)[s] = CValue(dx);
  f.Self(sk_skill_move_y)[s] = CValue(dy);
  // The wobble script eases the amplitude back towards its goal on each of its runs, so it is
  // zeroed again on every run while the card is held.
  f.Self(sk_skill_wob_amp_x)[s] = CValue(0);
  f.Self(sk_skill_wob_amp_y)[s] = CValue(0);
  const double range = f.Self(sk_skill_move_range).Real();
  // Each axis is tested alone and strictly: with a range of 40, a drag of (40, 40) still holds the
  // card, while (41, 0) ends the hold.
  const bool moved = std::fabs(dx) > range || std::fabs(dy) > range;
  const bool released = Game_CallByName(f, skcall_scr_input_lclick_released).Bool();
  if (!released && !moved) return;
  // Spring-back and the wobble kick.
  f.Self(sk_skill_move_x_t_start)[s] = CValue(dx);
  // The spring-back starts from the offset the card had when it was let go, so both start values
  // are stored along with the tween flag.
  f.Self(sk_skill_move_y_t_start)[s] = CValue(dy);
  f.Self(sk_skill_move_tween)[s] = CValue(true);
  const double ax = std::fabs(double(float(dx))), ay = std::fabs(double(float(dy)));
  // The kick grows with the drag but has a floor of 4 across and 10 down. A drag of (-60, 5) gives
  // amplitudes of 60 and 10.
  f.Self(sk_skill_wob_amp_x)[s] = CValue(std::max(4.0, ax));
  // The goal is a tenth of the drag, 6 for a drag of 60, unless a larger goal is still left from
  // before; a small drag therefore never calms a card that is wobbling more.
  f.Self(sk_wob_amp_goal_x)[s] = CValue(std::max(f.Self(sk_wob_amp_goal_x)[s].Real(), 0.1 * ax));
  f.Self(sk_skill_wob_amp_y)[s] = CValue(std::max(10.0, ay));
  f.Self(sk_wob_amp_goal_y)[s] = CValue(std::max(f.Self(sk_wob_amp_goal_y)[s].Real(), 0.1 * ay));
  f.Self(sk_skill_wob_t)[s] = CValue(0);
  // This branch comes first and does not look at usability, so in manage mode even a plain click
  // and release hands the card over.
  if (Skill_TextOf(f.Self(sk_mode).Get()) == "manage") {
    skill_holding::HandToJournal(f, s);
  } else if (moved && f.Self(sk_skill_usable)[f.Self(sk_skill_bar_current).Int()][s].Bool()) {
    // Reached only when the drag left the range with a usable card; a release within the range
    // just springs back.
    const CValue list = Game_ObjectIndex(f, "obj_skill_list");
    // A basic card goes to targeting for a drag in any direction. Other cards need dy itself above
    // the range: with a range of 40, dy of 50 plays the card and dy of -50 only springs it back.
    if (Skill_TextOf(f.Of(list, sk_skill_type)[k.Int()].Get()) == "basic") {
      f.Self(sk_hovered_slot) = CValue(s);
      f.Call(qxl_Script_scr_set_target_skill, {"skill", k, true});
    } else if (dy > range) {
      f.Self(sk_hovered_cat) = f.Self(sk_skill_bar_current).Get();
      f.Self(sk_hovered_slot) = CValue(s);
      f.Call(qxl_Script_scr_skill_ui_play_skill_instant, {k});
    }
  }
  // Cleared last, so the calls above still run with the card marked as held; the next run then
  // returns at the top and the same release is not handled twice.
  f.Self(sk_skill_holding) = CValue(-1);
}
SK_BIND_SCRIPT(scr_skill_ui_holding_skill);

QXL_SCRIPT(scr_skill_ui_wobble_skills) {
  // Counts on even when no bar is shown, because the early return comes after it.
  f.Self(sk_wob_t_general) += CValue(1);
  const CValue bar = f.Self(sk_skill_bar_current).Get();
  if (bar.Real() == -1) return;
  const double speed = f.Of(Game_ObjectIndex(f, "obj_road_controller"), sk_road_part_speed).Real();
  // The absolute value makes backward movement count too, and the small threshold treats a speed
  // that is almost zero as standing still.
  const bool moving = std::fabs(speed) > 1e-5;
  const int32_t slots = f.Self(sk_skill_slots)[bar.Int()].Int();
  for (int32_t i = 0; i < slots; ++i) {
    f.Self(sk_skill_wob_t)[i] += CValue(1);
    // Nine steps of phase per slot keep neighbouring cards from swinging in unison: with a timer
    // of 10, slot 0 is at phase 10 and slot 2 at 28.
    const double phase = f.Self(sk_skill_wob_t)[i].Real() + 9.0 * i;
    const double freq = f.Self(sk_skill_wob_freq)[i].Real();
    const double ampx = f.Self(sk_skill_wob_amp_x)[i].Real(), ampy = f.Self(sk_skill_wob_amp_y)[i].Real();
    // The sideways swing runs at half the frequency of the vertical one, so the card moves along a
    // figure of eight rather than a straight line.
    f.Self(sk_skill_wob_x)[i] = CValue(std::sin(0.5 * freq * phase) * ampx);
    f.Self(sk_skill_wob_y)[i] = CValue(std::sin(freq * phase) * ampy);
    double gx = f.Self(sk_wob_amp_goal_x)[i].Real(), gy = f.Self(sk_wob_amp_goal_y)[i].Real();
    // Closes 5% of the gap per run: an amplitude of 60 with a goal of 6 becomes 57.3, so a kick
    // dies down smoothly.
    f.Self(sk_skill_wob_amp_x)[i] = CValue(ampx + (gx - ampx) * 0.05);
    f.Self(sk_skill_wob_amp_y)[i] = CValue(ampy + (gy - ampy) * 0.05);
    // The goal itself loses 0.1% per run, halving in about 700 runs. While the car stands, the
    // wobble thus fades towards nothing; while it moves, the floor below holds it at 1.
    gx *= 0.999;
    gy *= 0.999;
    if (moving) {
      gx = std::max(gx, 1.0);
      gy = std::max(gy, 1.0);
    }
    f.Self(sk_wob_amp_goal_x)[i] = CValue(gx);
    f.Self(sk_wob_amp_goal_y)[i] = CValue(gy);
    // An empty slot drops straight to clamp state 0, whatever state it was in.
    if (f.Self(sk_skill)[bar.Int()][i].Real() == -1) {
      f.Self(sk_skill_clamp_ii)[i] = CValue(0);
    } else if (f.Self(sk_skill_clamp_ii)[i].Real() == 2) {
      // State 2 is timed: the counter rises once per run until it reaches the slot's time, then
      // the state becomes 1 and the counter returns to zero for the next use.
      f.Self(sk_skill_clamp_ii_t)[i] += CValue(1);
      if (f.Self(sk_skill_clamp_ii_t)[i].Real() >= f.Self(sk_skill_clamp_ii_time)[i].Real()) {
        f.Self(sk_skill_clamp_ii)[i] = CValue(1);
        f.Self(sk_skill_clamp_ii_t)[i] = CValue(0);
      }
    }
  }
}
SK_BIND_SCRIPT(scr_skill_ui_wobble_skills);

QXL_SCRIPT(scr_skill_sound_hanger) { skill_holding::Play(f, "sfx_skill_hanger"); }
QXL_SCRIPT(scr_skill_sound_equip) { skill_holding::Play(f, "sfx_skill_equip"); }
QXL_SCRIPT(scr_skill_sound_remove) { skill_holding::Play(f, "sfx_skill_remove"); }
QXL_SCRIPT(scr_skill_sound_select) { skill_holding::Play(f, "sfx_skill_select"); }
SK_BIND_SCRIPT(scr_skill_sound_hanger);
SK_BIND_SCRIPT(scr_skill_sound_equip);
SK_BIND_SCRIPT(scr_skill_sound_remove);
SK_BIND_SCRIPT(scr_skill_sound_select);
