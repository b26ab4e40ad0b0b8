// The Step's last stretch: the re-targeting tooltip, the threats' and their
// statuses' tooltips, the check for a won encounter and the player's turn
// timer, the outro that lowers the panel and destroys the encounter, and
// the counters of the small animations the drawing shows.
// Invariants: tooltip boxes are 13 px with their right and bottom edges
// outside; the timer runs only while the player chooses or aims in the
// player phase; the outro's last step destroys the encounter.
#include <cmath>
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStep.h"
#include "game/road_event/RoadEventStepNames.h"

namespace turn_timer_outro {

using namespace re_kit;

// Runs the closing part of the road event's step: hover tooltips, the turn timer, the outro slide
// and the small animation counters. RoadEventStep_Turn calls the four in a fixed order on the same
// instance, and they communicate through its fields. The tween flags decide most of what happens:
// a slide in either direction silences the threat tooltips and the timer, while the outward one
// drives Outro until it destroys the instance. Animations runs whatever the others did.
double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
CValue Menu(const CScriptFrame& f, const char* key) { return Call(f, recall_scr_menu_text_get, {CValue(key)}); }
// Half-open on both axes: a box at x1 = 100 takes 100 up to but not including 113.
bool Inside(double mx, double my, double x1, double y1) { return x1 <= mx && mx < x1 + 13 && y1 <= my && my < y1 + 13; }
void Pointing(const CScriptFrame& f) {
  if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), re_mouse_ii) = CValue(2);
}

// The targeting tooltip comes before the early return, so it shows even while the panel slides;
// the threats' own tooltips do not.
void Tooltips(const CScriptFrame& f, double mx, double my) {
  if (Is(Read(f, "obj_skill_ui", re_mode), "targeting")) {
    Call(f, recall_scr_tooltip_show,
         {CValue(0), CValue(0), Menu(f, "re_targeting_title"), Menu(f, "re_targeting"), CValue("normal")});
  }
  if (Is(f.Self(re_mode), "event_start_wait") || Is(f.Self(re_mode), "police_pull_over_walk") ||
      Flag(f.Self(rq_tween_in)) || Flag(f.Self(re_tween_out))) {
    return;
  }
  const double x = Number(MyBuiltin(f, "x")), rowY = Number(MyBuiltin(f, "y")) + Num(f, re_threat_y);
  // Both hit boxes get the same two offsets, so they move together when the row is shifted.
  const double slide = Num(f, re_threat_bg_extra_y) + Num(f, re_threat_status_extra_y);
  struct Status {
    const char* status;
    const char* title;
    const char* text;
  };
  const Status statuses[] = {{"shield", "threat_shield_title", "threat_shield"},
                             {"bomb", "threat_bomb_title", "threat_bomb"},
                             {"crit", "threat_crit_title", "threat_crit"},
                             {"debuff", "threat_debuff_title", "threat_debuff"}};
  for (double i = 0; i < Num(f, re_threat); ++i) {
    // The script's result is relative to the panel, so the instance's x is added to compare it
    // with the mouse.
    const double x1 = x + Number(f.Call(qxl_Script_scr_road_event_threat_get_x, {CValue(i)}));
    const CValue status = At(f.Self(re_threat_status), i);
    const bool attacking = Flag(At(f.Self(re_threat_attacking), i));
    // An attacking threat gets a status box even when its status is "none" or "done".
    if ((!Is(status, "none") && !Is(status, "done")) || attacking) {
      if (Inside(mx, my, x1, rowY + Num(f, rq_threat_status_y) + slide)) {
        Pointing(f);
        CValue title("Threat status"), text("(ERROR)Describes the status of the threat");
        if (attacking) {
          title = Menu(f, "threat_attacking_title");
          text = Menu(f, "threat_attacking");
        }
        // Runs after the attacking text is set, so a listed status wins: an attacking "bomb" shows
        // the bomb's text. A status outside the table keeps whatever was there before.
        for (const Status& s : statuses) {
          if (Is(status, s.status)) {
            title = Menu(f, s.title);
            text = Menu(f, s.text);
          }
        }
        Call(f, recall_scr_tooltip_show, {CValue(0), CValue(0), title, text, CValue("none")});
      }
    }
    if (Inside(mx, my, x1, rowY + slide)) {
      Pointing(f);
      Call(f, recall_scr_tooltip_show,
           {CValue(0), CValue(0), CValue("Threat"), Menu(f, "threat_desc"), CValue("none")});
    }
  }
}

// An empty row calls the clear script whatever the phase or mode, as long as no slide is on. The
// timer below it is much stricter.
void Timer(const CScriptFrame& f) {
  if (Flag(f.Self(rq_tween_in)) || Flag(f.Self(re_tween_out))) return;
  if (Num(f, re_threat) <= 0) f.Call(qxl_Script_scr_road_event_clear);
  const CValue ui = Read(f, "obj_skill_ui", re_mode);
  // The outro flag is tested a second time because the clear call lies in between; an outro begun
  // there stops the timer within the same step.
  if (Flag(f.Self(re_tween_out)) || !Is(f.Self(re_phase), "player_phase") || !Is(f.Self(re_mode), "passive") ||
      !(Is(ui, "selecting") || Is(ui, "targeting"))) {
    return;
  }
  if (Flag(f.Self(rq_do_timer))) f.Self(re_time) = CValue(Num(f, re_time) + 1);
  // The drawn time closes a tenth of the gap per step: with the real time at 50 it goes from 0 to
  // 5, then to 9.5. It therefore glides back after a reset instead of jumping, and keeps easing
  // while rq_do_timer is off.
  f.Self(rq_draw_time) = CValue(Num(f, rq_draw_time) + (Num(f, re_time) - Num(f, rq_draw_time)) * 0.1);
  if (Num(f, re_time) >= Num(f, rq_time_max)) {
    Call(f, rqcall_scr_skill_end_turn);
    f.Self(re_time) = CValue(0);
  }
}

void Outro(const CScriptFrame& f) {
  if (!Flag(f.Self(re_tween_out))) return;
  if (Exists(f, "obj_stats_controller")) {
    const CValue stats = Obj(f, "obj_stats_controller");
    // Repeated on every step of the outro, so a cost highlight set meanwhile does not linger.
    f.Of(stats, rq_energy_cost_hl) = CValue(0);
    f.Of(stats, rq_car_health_cost_hl) = CValue(0);
  }
  // Counted before use, so the first eased position is for t = 1 and the last for t = d; a
  // duration of 0 ends the outro on its first step.
  f.Self(re_tween_t) = CValue(Num(f, re_tween_t) + 1);
  const double t = Num(f, re_tween_t), d = Num(f, re_tween_time);
  // The panel offset is rounded to whole pixels, while the status offset below stays fractional.
  f.Self(re_threat_bg_extra_y) = CValue(std::round(Number(Call(
      f, recall_scr_tween_ease_in_out_back, {CValue(t), CValue(0), f.Self(rq_threat_bg_extra_y_out), CValue(d)}))));
  f.Self(re_threat_status_extra_y) =
      Call(f, recall_scr_tween_in_out_sin, {CValue(t), CValue(0), f.Self(rq_threat_status_extra_y_out), CValue(d)});
  if (t >= d) {
    f.Self(re_tween_out) = CValue(false);
    // Control returns from this call, so Animations still works on the instance's fields in the
    // same step.
    f.Call(refn_instance_destroy);
  }
}

// Adds the speed and restarts at exactly 0, dropping any overshoot: with speed 0.3 and length 4,
// the fourteenth step reaches 4.2 and becomes 0.
void Cycle(const CScriptFrame& f, const CVariableBinding& ii, const CVariableBinding& is, const CVariableBinding& iis) {
  f.Self(ii) = CValue(Num(f, ii) + Num(f, is));
  if (Num(f, ii) >= Num(f, iis)) f.Self(ii) = CValue(0);
}

void Animations(const CScriptFrame& f) {
  if (Flag(f.Self(rq_turn_flash))) {
    f.Self(rq_turn_flash_t) = CValue(Num(f, rq_turn_flash_t) + 1);
    if (Num(f, rq_turn_flash_t) >= Num(f, rq_turn_flash_tick)) {
      f.Self(rq_turn_flash_t) = CValue(0);
      // Flips between 1 and 0 once per rq_turn_flash_tick steps. The other branch restores 1, so a
      // flash that is switched off halfway cannot leave the value at 0.
      f.Self(rq_turn_flash_alpha) = CValue(Num(f, rq_turn_flash_alpha) == 1 ? 0 : 1);
    }
  } else {
    f.Self(rq_turn_flash_alpha) = CValue(1);
  }
  Cycle(f, rq_attacking_ii, rq_attacking_is, rq_attacking_iis);
  Cycle(f, rq_timer_sprite_end_ii, rq_timer_sprite_end_is, rq_timer_sprite_end_iis);
  const bool attacking = Is(f.Self(re_mode), "attacking");
  // Holds the fade-in back until the panel has arrived and the start wait is over; the counters
  // keep their values until then.
  const bool fading = !Flag(f.Self(rq_tween_in)) && !Is(f.Self(re_mode), "event_start_wait");
  for (int32_t i = 0; i < int32_t(Num(f, re_threat)); ++i) {
    // Must come before the flicker, which overwrites it with a random 0 or 1; the other way round,
    // no flicker would be seen outside "attacking". During an attack the value is not reset here.
    if (!attacking) f.Self(rq_threat_status_alpha)[i] = CValue(1);
    const double flicker = Number(At(f.Self(rq_threat_status_flicker_t), i));
    if (flicker > 0) {
      f.Self(rq_threat_status_flicker_t)[i] = CValue(flicker - 1);
      f.Self(rq_threat_status_alpha)[i] = f.Call(refn_irandom, {CValue(1)});
    }
    const double fade = Number(At(f.Self(rq_threat_fade_t), i));
    // The tween gets the count already raised, so with a fade time of 10 its last call is for 10
    // of 10. After that the alpha is no longer written here.
    if (fading && fade < Num(f, rq_threat_fade_time)) {
      f.Self(rq_threat_fade_t)[i] = CValue(fade + 1);
      f.Self(rq_threat_alpha)[i] =
          Call(f, recall_scr_tween_in_lin, {CValue(fade + 1), CValue(0), CValue(1), f.Self(rq_threat_fade_time)});
    }
  }
}

}  // namespace turn_timer_outro

// Tooltips go first and so test the positions from before this step's slide. Timer precedes Outro,
// so an outro begun by its clear call takes its first step at once.
void RoadEventStep_Turn(const CScriptFrame& f, double mx, double my) {
  using namespace turn_timer_outro;
  Tooltips(f, mx, my);
  Timer(f);
  Outro(f);
  Animations(f);
}
