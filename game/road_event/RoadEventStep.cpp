// The encounter's Step event and the blocks that drive its flow up to the
// player's aim: the info button, the phase list, the panel's rise, the
// timed wait, the status strip's slides with the choice of attackers, and
// the snap of the aimed pattern onto the threat row.
// Invariants: blocks run in one fixed order and never end the Step early;
// the phase list waits in "execute_wait" until the effect's wait ends; the
// gamepad's slot cursor stays within the row's reach for the pattern held.
#include <algorithm>
#include <cmath>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStep.h"
#include "game/road_event/RoadEventStepNames.h"

namespace road_event_step {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
void Set(const CScriptFrame& f, const CVariableBinding& name, const CValue& v) { f.Self(name) = v; }
bool Tutorial(const CScriptFrame& f) { return Holds(f, rqcall_scr_waiting_for_tutorial); }
// The fourth argument is the change, not the end value, so a slide from `out` back to 0 passes
// `out, -out`.
double Ease(const CScriptFrame& f, const CVariableBinding& curve, double t, double start, double change, double d) {
  return Number(Call(f, curve, {CValue(t), CValue(start), CValue(change), CValue(d)}));
}
// The script's result is an offset from the road event's own x. Adding that x puts the slot in the
// same coordinates as the pointer.
double RowX(const CScriptFrame& f, double i) {
  return Number(MyBuiltin(f, "x")) + Number(f.Call(qxl_Script_scr_road_event_threat_get_x, {CValue(i)}));
}

void InfoButton(const CScriptFrame& f, double mx, double my, bool gamepad) {
  // Cleared before the early returns, so a paused or blocked button never keeps last frame's
  // hover.
  Set(f, rq_info_button_hovered, CValue(false));
  if (Flag(f.Self(rq_info_button_paused))) {
    Set(f, rq_info_button_paused_t, CValue(Num(f, rq_info_button_paused_t) + 1));
    if (Num(f, rq_info_button_paused_t) >= Num(f, rq_info_button_paused_time)) {
      Set(f, rq_info_button_paused_t, CValue(0));
      Set(f, rq_info_button_paused, CValue(false));
    }
  }
  // Tested after the pause counter, so a pause runs down even during the outro or a tutorial. When
  // the count reaches its limit, the button can answer in that same frame.
  if (Flag(f.Self(re_tween_out)) || Flag(f.Self(rq_info_button_paused)) || Tutorial(f)) return;
  // An open window holds the button on image 2 and returns before the input tests, so a second
  // window can't be created from here.
  if (Exists(f, "obj_threat_status_window")) {
    Set(f, rq_info_button_ii, CValue(2));
    return;
  }
  Set(f, rq_info_button_ii, CValue(0));
  const double bx = Num(f, rq_info_button_x), by = Num(f, rq_info_button_y);
  // Left and top edges inside, right and bottom outside.
  if (bx <= mx && mx < bx + Num(f, rq_info_button_w) && by <= my && my < by + Num(f, rq_info_button_h)) {
    Set(f, rq_info_button_hovered, CValue(true));
    Set(f, rq_info_button_ii, CValue(1));
  }
  // A mouse click counts only over the button, while the gamepad's stick press works wherever the
  // pointer is.
  const bool click = Holds(f, rqcall_scr_input_lclick_pressed) && Flag(f.Self(rq_info_button_hovered));
  if (click || (gamepad && Holds(f, rqcall_input_check_pressed, {CValue("right_stick_press")}))) {
    f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_threat_status_window")});
  }
}

// Chooses the bar shown when the player's turn opens: bar 0 the first time, later the one last
// current, with -1 replaced by 0. The first-time flag is used up even if there is no skill UI to
// receive the bar.
void SkillBars(const CScriptFrame& f) {
  const bool first = Flag(f.Self(rq_first_time_player_phase));
  if (!Exists(f, "obj_skill_ui")) {
    if (first) Set(f, rq_first_time_player_phase, CValue(false));
    return;
  }
  QXL_WITH(w, f, Obj(f, "obj_skill_ui")) {
    if (first) {
      CallAs(w, rqcall_scr_skill_ui_set_skill_bar, {CValue(0)});
    } else {
      if (Number(w.Self(rq_skill_bar_current), -1) == -1) w.Self(rq_skill_bar_current) = CValue(0);
      CallAs(w, rqcall_scr_skill_ui_set_skill_bar, {CValue(w.Self(rq_skill_bar_current))});
    }
  }
  if (first) Set(f, rq_first_time_player_phase, CValue(false));
}

void SetUi(const CScriptFrame& f, const CVariableBinding& name, const CValue& v) {
  if (Exists(f, "obj_skill_ui")) f.Of(Obj(f, "obj_skill_ui"), name) = v;
}

// Runs when the index has passed the last entry, and hands the encounter to whatever follows the
// current phase. The index returns to 0 first, so the scripts called here already see a rewound
// list.
void FinishList(const CScriptFrame& f) {
  Set(f, re_phase_list_current, CValue(0));
  const CValue phase = f.Self(re_phase);
  if (Is(phase, "event_start")) {
    f.Call(qxl_Script_scr_road_event_start_phase, {CValue("player_phase")});
  } else if (Is(phase, "player_phase")) {
    Set(f, re_phase_mode, CValue("main"));
    Set(f, re_mode, CValue("passive"));
    SetUi(f, re_mode, CValue("selecting"));
    SkillBars(f);
  } else if (Is(phase, "road_phase")) {
    Set(f, re_phase_mode, CValue("main"));
    f.Call(qxl_Script_scr_road_event_attack);
  }
}

// The entry's type picks the script and its id is the argument. A type outside these four runs
// nothing.
void Fire(const CScriptFrame& f, double c) {
  const CValue type = At(f.Self(re_pl_type), c), id = At(f.Self(re_pl_id), c);
  if (Is(type, "wheel")) f.Call(qxl_Script_scr_road_event_do_wheel_effect, {id});
  if (Is(type, "trait")) f.Call(qxl_Script_scr_road_event_do_trait_effect, {id});
  if (Is(type, "upgrade")) f.Call(qxl_Script_scr_road_event_do_upgrade_effect, {id});
  if (Is(type, "item")) f.Call(qxl_Script_scr_road_event_do_item_effect, {id});
}

// Three tests in a row, so one frame can pass from "execute" into the pause.
void PhaseList(const CScriptFrame& f) {
  // Each entry passes through "execute", "execute_wait_start", "execute_wait" and
  // "execute_wait_end", then back to "execute" with the index one higher. No test here matches
  // "execute_wait"; Waiting moves the list on from it.
  if (Is(f.Self(re_phase), "none")) return;
  if (Is(f.Self(re_phase_mode), "execute")) {
    const double c = Num(f, re_phase_list_current);
    // An empty list finishes at once, since index 0 already equals the entry count.
    if (c >= Num(f, re_phase_list_entries)) {
      FinishList(f);
    } else {
      Call(f, rqcall_scr_create_passive_effect_flash, {At(f.Self(re_pl_name), c), At(f.Self(re_pl_text), c)});
      Set(f, re_phase_mode, CValue("execute_wait_start"));
      Set(f, rq_phase_execute_t, CValue(0));
    }
  }
  if (Is(f.Self(re_phase_mode), "execute_wait_start")) {
    // The frame that shows the flash is counted too: with a start time of 30, the effect fires 29
    // frames after the flash appears.
    Set(f, rq_phase_execute_t, CValue(Num(f, rq_phase_execute_t) + 1));
    if (Num(f, rq_phase_execute_t) >= Num(f, rq_phase_execute_start_time)) {
      Set(f, rq_phase_execute_t, CValue(0));
      // Set before Fire, so that a phase mode written by the effect's script is not overwritten
      // here.
      Set(f, re_phase_mode, CValue("execute_wait"));
      Fire(f, Num(f, re_phase_list_current));
    }
  }
  if (Is(f.Self(re_phase_mode), "execute_wait_end")) {
    Set(f, rq_phase_execute_t, CValue(Num(f, rq_phase_execute_t) + 1));
    if (Num(f, rq_phase_execute_t) >= Num(f, rq_phase_execute_end_time)) {
      Set(f, rq_phase_execute_t, CValue(0));
      Set(f, re_phase_mode, CValue("execute"));
      // The "execute" test lies above, so the next entry, or the end of the list, is taken up in
      // the following frame.
      Set(f, re_phase_list_current, CValue(Num(f, re_phase_list_current) + 1));
    }
  }
}

void Rise(const CScriptFrame& f) {
  if (!Flag(f.Self(rq_tween_in))) return;
  // The counter is tested before it is raised, so a rise starting from 0 sounds on its 20th frame.
  // The flag keeps the later frames from repeating it.
  if (!Flag(f.Self(rq_raise_sound_played)) && Num(f, re_tween_t) > 18) {
    Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_rise")});
    Set(f, rq_raise_sound_played, CValue(true));
  }
  Set(f, re_tween_t, CValue(Num(f, re_tween_t) + 1));
  Set(f, rq_re_alpha, CValue(1));
  const double out = Num(f, rq_threat_bg_extra_y_out);
  // Carries the panel from its outside offset to 0. Rounding keeps the offset whole while the
  // curve gives fractions.
  Set(f, re_threat_bg_extra_y,
      CValue(std::round(
          Ease(f, recall_scr_tween_ease_in_out_back, Num(f, re_tween_t), out, -out, Num(f, re_tween_time)))));
  if (Num(f, re_tween_t) >= Num(f, re_tween_time)) {
    Set(f, rq_tween_in, CValue(false));
    Set(f, re_tween_t, CValue(0));
    f.Call(qxl_Script_scr_road_event_start_phase, {CValue("road_phase")});
    Call(f, rqcall_scr_gb_open);
  }
}

void Waiting(const CScriptFrame& f) {
  if (!Is(f.Self(re_mode), "waiting")) return;
  Set(f, rq_wait_t, CValue(Num(f, rq_wait_t) + 1));
  if (Num(f, rq_wait_t) < Num(f, rq_wait_time)) return;
  Set(f, rq_wait_t, CValue(0));
  // The mode to enter was left in re_wait_mode by whoever started the wait. It is stored before
  // the branches run, so a script they call can still replace it.
  const CValue next = f.Self(re_wait_mode);
  Set(f, re_mode, next);
  if (Is(next, "attacking")) {
    f.Call(qxl_Script_scr_road_event_remove_dead_threat);
    // Counted after the dead threats are removed, so a player who has cleared the row does not
    // trigger another road phase.
    if (Num(f, re_threat) > 0) {
      Call(f, rqcall_scr_trigger_road_event_player_turn_end);
      f.Call(qxl_Script_scr_road_event_start_phase, {CValue("road_phase")});
    }
  } else if (Is(next, "passive")) {
    f.Call(qxl_Script_scr_road_event_remove_dead_threat);
    SetUi(f, re_mode, CValue("selecting"));
  } else if (Is(next, "phase_execute")) {
    f.Call(qxl_Script_scr_road_event_remove_dead_threat);
    // This releases the phase list from "execute_wait". PhaseList has already run this frame, so
    // its closing pause starts counting in the next one. "phase_execute" is only a signal, and the
    // mode itself becomes "passive".
    Set(f, re_phase_mode, CValue("execute_wait_end"));
    Set(f, re_mode, CValue("passive"));
  }
}

void StatusIn(const CScriptFrame& f) {
  if (!Is(f.Self(re_mode), "threat_status_tween_in")) return;
  Set(f, rq_threat_status_tween_t, CValue(Num(f, rq_threat_status_tween_t) + 1));
  const double out = Num(f, rq_threat_status_extra_y_out);
  Set(f, re_threat_status_extra_y,
      CValue(Ease(f, recall_scr_tween_in_out_sin, Num(f, rq_threat_status_tween_t), out, -out,
                  Num(f, rq_threat_status_tween_time))));
  if (Num(f, rq_threat_status_tween_t) >= Num(f, rq_threat_status_tween_time)) {
    Set(f, rq_threat_status_tween_t, CValue(0));
    // SelectAttackers runs later in the same Step, so its animation advances in this very frame.
    Set(f, re_mode, CValue("select_attackers_animation"));
    f.Call(qxl_Script_scr_re_sound_threat_warning);
  }
}

void StatusOut(const CScriptFrame& f) {
  if (!Is(f.Self(re_mode), "threat_status_tween_out")) return;
  // A tutorial holds the slide.
  if (!Tutorial(f)) Set(f, rq_threat_status_tween_t, CValue(Num(f, rq_threat_status_tween_t) + 1));
  // The reverse of StatusIn: from 0 out to the full offset. It is computed even while the counter
  // is held, which keeps the strip where it stopped.
  Set(f, re_threat_status_extra_y,
      CValue(Ease(f, recall_scr_tween_in_out_sin, Num(f, rq_threat_status_tween_t), 0,
                  Num(f, rq_threat_status_extra_y_out), Num(f, rq_threat_status_tween_time))));
  if (Num(f, rq_threat_status_tween_t) >= Num(f, rq_threat_status_tween_time)) {
    Set(f, rq_threat_status_tween_t, CValue(0));
    if (Num(f, re_threat) > 0) {
      Set(f, re_mode, CValue("attack_card"));
      f.Call(qxl_Script_scr_road_event_create_attack_card);
    }
  }
}

void SelectAttackers(const CScriptFrame& f) {
  if (!Is(f.Self(re_mode), "select_attackers_animation")) return;
  Set(f, rq_sae_ii, CValue(Num(f, rq_sae_ii) + Num(f, rq_sae_is)));
  // The counter stays past the trigger for several frames, so the flag makes the choice happen
  // once per animation. It is cleared again when the animation ends.
  if (Num(f, rq_sae_ii) >= Num(f, rq_sae_ii_trigger) && !Flag(f.Self(rq_sae_ii_triggered))) {
    // irandom(1) gives 0 or 1, so level 3 yields 1 + 1 + 0 or 1, that is 2 or 3 attackers. The
    // "drunk" ailment replaces the result with a fixed count, though the random draw has still
    // been made.
    double n = 1 + std::floor(Num(f, re_enemy_level) * 0.5) + Number(f.Call(refn_irandom, {CValue(1)}));
    if (HasAilment(f, "drunk")) n = Num(f, rq_drunk_attacks);
    Call(f, rqcall_scr_road_event_select_attackers, {CValue(n)});
    Set(f, rq_sae_ii_triggered, CValue(true));
  }
  if (Num(f, rq_sae_ii) < Num(f, rq_sae_iis)) return;
  Set(f, rq_sae_ii, CValue(0));
  Set(f, re_mode, CValue("passive"));
  Set(f, rq_sae_ii_triggered, CValue(false));
  // Only the encounter's first choice of attackers goes through "event_start", which reaches the
  // player's phase once its list is finished. Later choices go there directly.
  if (!Flag(f.Self(rq_first_time_attackers))) {
    f.Call(qxl_Script_scr_road_event_start_phase, {CValue("player_phase")});
    return;
  }
  f.Call(qxl_Script_scr_road_event_start_phase, {CValue("event_start")});
  Set(f, rq_first_time_attackers, CValue(false));
  if (!Exists(f, "obj_skill_ui")) return;
  // Taken before the loop, because inside it self is the skill UI and no longer the road event.
  const CValue me = Designate(f.self);
  QXL_WITH(w, f, Obj(f, "obj_skill_ui")) {
    w.Self(rq_active) = CValue(true);
    // The UI waits while the "event_start" list runs; FinishList switches it to "selecting" when
    // the player's phase is ready.
    w.Self(re_mode) = CValue("waiting");
    w.Self(re_current_event) = me;
    w.Self(rq_intro_tween_in) = CValue(true);
    w.Self(rq_skill_bar_x) = CValue(w.Self(rq_skill_bar_x_selecting));
  }
}

// The threat under the pattern's middle slot, shifting the slot used when
// the middle one falls beside the row.
void Snap(const CScriptFrame& f, double mx, double my, bool gamepad) {
  if (!Exists(f, "obj_skill_ui")) return;
  const CValue ui = Obj(f, "obj_skill_ui");
  // Cleared before the mode test, so an old snap does not outlast targeting.
  f.Of(ui, rq_target_snapped) = CValue(false);
  if (!Is(f.Of(ui, re_mode), "targeting")) return;
  const double length = Number(f.Of(ui, rq_target_pattern_length));
  const double threats = Num(f, re_threat);
  double ax = mx, ay = my;
  const double rowY = Number(MyBuiltin(f, "y")) + Num(f, re_threat_y);
  if (gamepad) {
    double snap = Num(f, rq_gp_threat_snap);
    if (Holds(f, rqcall_input_check_pressed, {CValue("left")})) snap -= 1;
    if (Holds(f, rqcall_input_check_pressed, {CValue("right")})) snap += 1;
    // Lets the middle slot pass the row's ends while another slot still covers a threat. With 4
    // threats, a pattern of length 3 may go from -1 to 4, and one of length 1 from 0 to 3.
    snap = std::clamp(snap, -std::floor(length * 0.5), threats + std::ceil(length * 0.5) - 2);
    Set(f, rq_gp_threat_snap, CValue(snap));
    const double s = Num(f, re_threat_spc) + Num(f, re_threat_spr_w);
    ax = RowX(f, 0) + snap * s + s * 0.5;
    // The row's top edge passes the inclusive height test below, so a gamepad aim is always level
    // with the row.
    ay = rowY;
  }
  const CValue tpX = f.Of(ui, rq_tp_x);
  const double half = Number(f.Of(ui, rq_target_sprite_w)) * 0.5;
  // Slots count from 0, so the middle one is 1 for length 3 and 2 for length 4.
  double point = std::floor(length * 0.5);
  auto px = [&](double slot) { return ax + Number(At(tpX, slot)) + half; };
  double x = px(point), offset = 0;
  const double left = RowX(f, 0), right = RowX(f, threats - 1) + Num(f, re_threat_spr_w);
  // Left of the row, slots further right are tried, and offset records the shift. With length 3,
  // if slot 1 is outside but slot 2 is inside, point is 2 and offset -1. If no slot fits, offset
  // returns to 0 and x stays outside, so nothing snaps.
  while (x < left && point < length) {
    point += 1;
    if (point >= length) {
      offset = 0;
      break;
    }
    x = px(point);
    offset -= 1;
  }
  // The mirror case past the right edge: slots further left are tried and offset grows.
  while (x > right && point > -1) {
    point -= 1;
    if (point < 0) {
      offset = 0;
      break;
    }
    x = px(point);
    offset += 1;
  }
  Set(f, rq_snap_point_number, CValue(point));
  Set(f, rq_snap_offset, CValue(offset));
  double snapped = -1;
  const double w = Num(f, re_threat_spr_w), h = Num(f, re_threat_spr_h), spc = Num(f, re_threat_spc);
  for (double i = 0; i < threats; ++i) {
    const double tx = RowX(f, i);
    // Both edges count as inside, but the gap between two threats belongs to neither, and an aim
    // there leaves -1.
    if (tx <= x && x <= tx + w && rowY <= ay && ay <= rowY + h) {
      const double o = offset * (w + spc);
      // The offset moves the goal back to the pattern's own middle. With width 20, spacing 4 and
      // offset -1, an odd pattern goes to tx + 10 - 24, or tx - 14. An even one has its middle
      // between two slots, so it is placed from the threat's left edge.
      f.Of(ui, rq_tl_goal_x) = CValue(Flag(f.Of(ui, rq_target_even)) ? tx - 1 + o : tx + w * 0.5 + o);
      f.Of(ui, rq_tl_goal_y) = CValue(rowY + h * 0.5);
      snapped = i;
      break;
    }
  }
  Set(f, rq_threat_snapped, CValue(snapped));
  // The flags are wiped before RoadEventStep_Play runs in the same Step, so last frame's hover
  // does not carry over while targeting.
  for (int32_t i = 0; i < int32_t(threats); ++i) f.Self(re_threat_hovered)[i] = CValue(false);
}

}  // namespace road_event_step

QXL_EVENT(obj_road_event, Step, 0) {
  using namespace road_event_step;
  const double mx = Number(Global(re_MX)), my = Number(Global(re_MY));
  // While the status mode is on, a gamepad player is treated as a pointer user by the blocks that
  // take this flag.
  const bool gamepad =
      Holds(f, rqcall_input_player_using_gamepad) && !Flag(Read(f, "obj_stats_controller", rq_gp_status_mode));
  RoadEventStep_Muddy(f);
  f.Call(qxl_Script_scr_road_event_armor_set_positions);
  InfoButton(f, mx, my, gamepad);
  RoadEventStep_Actors(f);
  RoadEventStep_Sway(f);
  RoadEventStep_Spawns(f);
  PhaseList(f);
  RoadEventStep_Opening(f);
  Rise(f);
  Waiting(f);
  StatusIn(f);
  StatusOut(f);
  SelectAttackers(f);
  Snap(f, mx, my, gamepad);
  RoadEventStep_Play(f, gamepad);
  RoadEventStep_Attacks(f);
  RoadEventStep_Turn(f, mx, my);
}
