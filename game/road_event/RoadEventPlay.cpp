// The player's play onto the threat row: which threats the aimed pattern
// covers and whether it is perfect, the confirmation, the passes that
// destroy, re-mark or swap the covered threats (bombs chain into their
// neighbours), the extra-turn rule, the perfect bonuses, the costs or the
// item's use, and the hold after every play.
// Invariants: a confirmation with nothing snapped, or refused by the
// "relax_wait" tutorial step, changes nothing; no index outside the row is
// used; a dead threat is never hit again, so every chain ends; an extra
// turn grants no further one except the single one "happy" allows.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStep.h"
#include "game/road_event/RoadEventStepNames.h"

namespace road_event_play {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
void Set(const CScriptFrame& f, const CVariableBinding& name, const CValue& v) { f.Self(name) = v; }
void Bump(const CScriptFrame& f, const CValue& target, const CVariableBinding& name, double d) {
  f.Of(target, name) = CValue(Number(f.Of(target, name)) + d);
}
CValue Counters(const CScriptFrame& f) { return Read(f, "obj_stats_controller", re_counter); }
double CounterAt(const CScriptFrame& f, int k) { return Number(At(Counters(f), k)); }
// Without a stats controller nothing is counted. CounterTrait is called after this so that it
// compares the new count: slot 30 is checked against its goal in slot 31, slot 33 against 34.
void CounterAdd(const CScriptFrame& f, int k, double d) {
  if (Exists(f, "obj_stats_controller")) {
    f.Of(Obj(f, "obj_stats_controller"), re_counter)[k] = CValue(CounterAt(f, k) + d);
  }
}
// Count slot k reaching its goal slot k + 1 gains the trait.
void CounterTrait(const CScriptFrame& f, int k, const char* trait) {
  // The test is "at or past the goal", so the trait is asked for again on each later call, not
  // just on the one that reaches the goal.
  if (CounterAt(f, k) >= CounterAt(f, k + 1)) Call(f, rqcall_scr_trait_gain, {CValue(trait)});
}
void Sfx(const CScriptFrame& f, const char* sound) { Call(f, recall_scr_sfx_play, {Obj(f, sound)}); }

// What is being played, read once from the skill interface. skillId is copied for items too, so
// code that uses it must check skill first; item is filled only when the targeting came from an
// item.
struct Play {
  bool skill = false;
  CValue skillId, item;
  std::string dev;
};

Play ThePlay(const CScriptFrame& f, const CValue& ui) {
  Play p;
  p.skill = Is(f.Of(ui, rq_targeting_from), "skill");
  p.skillId = f.Of(ui, rq_targeting_skill_id);
  if (p.skill) {
    p.dev = Text(At(Read(f, "obj_skill_list", rq_skill), Number(p.skillId, -1)));
  } else if (Is(f.Of(ui, rq_targeting_from), "item")) {
    p.item = At(Read(f, "obj_inventory", rq_gb_item), Number(f.Of(ui, rq_targeting_item_slot), -1));
    p.dev = Text(Call(f, rqcall_scr_item_get_dev_name, {p.item}));
  }
  return p;
}

void Hover(const CScriptFrame& f, const CValue& ui) {
  const double length = Number(f.Of(ui, rq_target_pattern_length));
  const double snapped = Num(f, rq_threat_snapped);
  // With nothing snapped, the pattern's cells are detached from the row and the rest is skipped.
  // The perfect and change flags keep their last values, so RoadEventStep_Play has to test
  // threat_snapped itself before it resolves a play.
  if (snapped == -1) {
    f.Of(ui, rq_target_snapped) = CValue(false);
    for (int32_t k = 0; k < int32_t(length); ++k) f.Of(ui, rq_tp_re_target)[k] = CValue(-1);
    return;
  }
  f.Of(ui, rq_target_snapped) = CValue(true);
  // Row index under the pattern's first cell. With threat 2 snapped to pattern cell 1, base is 1,
  // and a pattern of length 3 covers threats 1, 2 and 3. It can be negative when the pattern hangs
  // over the left edge.
  const double base = snapped - Num(f, rq_snap_point_number);
  const Play p = ThePlay(f, ui);
  bool change = false, swap = false;
  // A change play writes this status onto the covered threats: time_out and bandage clear it with
  // "none", songwriter_setup and harmonica arm a bomb. A swap exchanges targets instead. Other
  // plays leave both flags false and destroy what they hit.
  CValue status("none");
  if (p.skill && p.dev == "time_out") change = true;
  if (p.skill && p.dev == "resourceful") swap = true;
  if (p.skill && p.dev == "songwriter_setup") change = true, status = CValue("bomb");
  if (!p.skill && p.dev == "bandage") change = true;
  if (!p.skill && p.dev == "harmonica") change = true, status = CValue("bomb");
  Set(f, rq_threat_change_status, status);
  Set(f, rq_threat_swap, CValue(swap));
  Set(f, rq_threat_do_status_change, CValue(change));
  Set(f, rq_perfect_attack, CValue(false));
  double count = 0;
  const double threats = Num(f, re_threat);
  const CValue types = f.Of(ui, rq_tp_type);
  for (double k = 0; k < length; ++k) {
    f.Of(ui, rq_tp_re_target)[int32_t(k)] = CValue(-1);
    const double x = base + k;
    // A cell outside the row keeps target -1 and adds nothing to count. An ordinary pattern of 3
    // with base -1 therefore reaches at most 2 and is not perfect.
    if (x < 0 || x >= threats) continue;
    f.Of(ui, rq_tp_re_target)[int32_t(k)] = CValue(x);
    const std::string type = Text(At(types, k));
    // A cell hits when its type equals the threat's target or is "all". Hover only raises the
    // hovered flag and never lowers one.
    if (type == Text(At(f.Self(re_threat_target), x)) || type == "all") {
      f.Self(re_threat_hovered)[int32_t(x)] = CValue(true);
      count += 1;
    }
    // A "none" cell accepts whichever threat lies under it without marking it. A pattern of length
    // 3 with "none" in the middle can thus be perfect with two threats hovered. Change and swap
    // plays mark each covered threat whatever its target.
    if (type == "none" || change || swap) {
      if (change || swap) f.Self(re_threat_hovered)[int32_t(x)] = CValue(true);
      count += 1;
    }
  }
  // A change play is never perfect, so it gets neither the perfect bonuses nor, unless it is
  // swift, an extra turn.
  if (count >= length && !change) Set(f, rq_perfect_attack, CValue(true));
}

// On a gamepad only the accept button counts. With the mouse a click confirms, and so does letting
// go of the button when the pattern was being dragged.
bool Confirmed(const CScriptFrame& f, const CValue& ui, bool gamepad) {
  if (gamepad) return Holds(f, rqcall_input_check_pressed, {CValue("accept")});
  if (Holds(f, rqcall_scr_input_lclick_pressed)) return true;
  return Flag(f.Of(ui, rq_drag_targeting)) && Holds(f, rqcall_scr_input_lclick_released);
}

bool Hovered(const CScriptFrame& f, double i) { return Flag(At(f.Self(re_threat_hovered), i)); }
bool Dead(const CScriptFrame& f, double i) { return Flag(At(f.Self(re_threat_dead), i)); }
bool StatusIs(const CScriptFrame& f, double i, const char* s) { return Is(At(f.Self(re_threat_status), i), s); }
void Death(const CScriptFrame& f, double i, const CValue& blast) {
  f.Call(qxl_Script_scr_road_event_threat_death_effect, {CValue(i), blast});
  f.Call(qxl_Script_scr_road_event_threat_hit_effect, {CValue(i)});
}

// The passes over the row; the hit count.
double Passes(const CScriptFrame& f, const CValue& ui, bool pierce, bool flash, bool matches) {
  const bool change = Flag(f.Self(rq_threat_do_status_change)), swap = Flag(f.Self(rq_threat_swap));
  double hits = 0;
  // A bomb raises hovered on both neighbours. The right one is reached later in the same pass, but
  // the left one is already behind the loop, so another pass is needed. With a bomb at 2 in a row
  // of 5, threats 2 and 3 are hit in the first pass and 1 in the second. The loop stops after a
  // pass without an explosion.
  for (bool chain = true; chain;) {
    bool exploded = false;
    const double threats = Num(f, re_threat);
    for (double i = 0; i < threats; ++i) {
      Set(f, rq_i, CValue(i));
      if (!Hovered(f, i) || Dead(f, i)) continue;
      const int32_t k = int32_t(i);
      if (change) {
        f.Self(re_threat_status)[k] = CValue(f.Self(rq_threat_change_status));
        if (Is(f.Self(rq_threat_change_status), "bomb")) Sfx(f, "snd_re_bomb_armed");
        f.Self(re_threat_attacking)[k] = CValue(false);
      } else if (swap) {
        f.Self(re_threat_status)[k] = CValue("none");
        f.Self(re_threat_attacking)[k] = CValue(false);
        // The partner is the right neighbour. The last threat has none, so the index clamps to
        // itself: it keeps its target and only loses its status and attack.
        const int32_t r = int32_t(std::min(threats - 1, i + 1));
        // Both targets are read before either is written, since the first write would otherwise
        // overwrite the value the second needs.
        const CValue mine = At(f.Self(re_threat_target), i), theirs = At(f.Self(re_threat_target), r);
        f.Self(re_threat_target)[k] = theirs;
        f.Self(re_threat_target)[r] = mine;
        // Lowering the partner's hovered flag makes the loop skip it. With threats 0 and 1
        // hovered, 0 swaps with 1; without this line, 1 would go on to swap with 2.
        f.Self(re_threat_hovered)[r] = CValue(false);
        f.Self(re_threat_status)[r] = CValue("none");
        f.Self(re_threat_attacking)[r] = CValue(false);
      } else {
        hits += 1;
        // Matches toss a coin for each hit, and hits counts the threat either way. A survivor
        // stays hovered, so a further pass caused by a bomb tosses for it again.
        f.Self(re_threat_dead)[k] = matches ? f.Call(refn_choose, {CValue(true), CValue(false)}) : CValue(true);
        Bump(f, ui, rq_last_skill_threat_destroyed, 1);
        if (StatusIs(f, i, "bomb")) {
          exploded = true;
          // Clamped to the row, so a bomb at index 0 takes itself as its left neighbour; once dead
          // it is skipped by the check at the top of the loop.
          const double l = std::max(0.0, i - 1), r = std::min(i + 1, threats - 1);
          f.Self(re_threat_hovered)[int32_t(l)] = CValue(true);
          f.Self(re_threat_hovered)[int32_t(r)] = CValue(true);
          // The neighbours get their blast effects now but are not marked dead here. That happens
          // when the loop reaches them through the raised hovered flag, which also lets a
          // neighbouring bomb go off in turn.
          Death(f, l, CValue(true));
          Death(f, r, CValue(true));
        }
        if (StatusIs(f, i, "shield")) {
          if (pierce) {
            // The shield is removed before Death is called below, so the effect scripts run on a
            // threat whose status is already "none".
            f.Self(re_threat_status)[k] = CValue("none");
            CounterAdd(f, 30, 1);
            CounterTrait(f, 30, "precision");
            if (flash) {
              Call(f, rqcall_scr_create_passive_effect_flash_trait,
                   {Call(f, recall_scr_trait_get_id, {CValue("precision")})});
            }
          }
          Sfx(f, "snd_re_shield");
        }
        Death(f, i, CValue());
      }
    }
    chain = exploded;
  }
  return hits;
}

// Needs a swift or perfect play for an extra turn, and "sad" refuses it even then. The first such
// play gets one, and SkillWait raises turn_flash when it begins. Another during that turn ends it,
// unless "happy" is present and its own turn is unused. After the happy turn, the next swift or
// perfect play takes the last branch, which lowers done_happy_turn and ends the turn.
void TurnDecision(const CScriptFrame& f, bool swift) {
  if (!swift && !Flag(f.Self(rq_perfect_attack))) {
    f.Call(qxl_Script_scr_road_event_skill_wait, {CValue("end_turn")});
    return;
  }
  const bool happy = HasAilment(f, "happy"), sad = HasAilment(f, "sad");
  if (!Flag(f.Self(rq_turn_flash)) && !sad) {
    f.Call(qxl_Script_scr_road_event_skill_wait, {CValue("extra_turn")});
  } else if (happy && !Flag(f.Self(rq_done_happy_turn)) && !sad) {
    Set(f, rq_done_happy_turn, CValue(true));
    Set(f, re_phase_text, CValue(f.Self(rq_phase_text_happy)));
    f.Call(qxl_Script_scr_road_event_skill_wait, {CValue("extra_turn")});
    CounterAdd(f, 33, 1);
    CounterTrait(f, 33, "happy_user");
  } else {
    Set(f, rq_done_happy_turn, CValue(false));
    f.Call(qxl_Script_scr_road_event_skill_wait, {CValue("end_turn")});
  }
}

void Perfect(const CScriptFrame& f, const Play& p) {
  Call(f, recall_scr_screen_shake_add, {CValue(5)});
  Call(f, rqcall_scr_trigger_perfect_attack);
  Set(f, rq_draw_perfect, CValue(true));
  Set(f, rq_perfect_xscale, CValue(1));
  const double y = Num(f, rq_threat_status_bg_y) + Num(f, re_threat_bg_extra_y) + Num(f, re_threat_status_extra_y);
  const CValue effect = Call(f, recall_scr_create_gui_effect,
                             {f.Self(rq_threat_status_bg_x), CValue(y), f.Self(rq_perfect_flash_sprite),
                              CValue(Number(MyBuiltin(f, "depth")) - 1), CValue(false), CValue(16777215), CValue(1)});
  // The effect may come back as an object or as a numeric id. A negative number means there is no
  // instance to write the animation speed to.
  if (effect.Obj() != nullptr || (IsNumber(effect) && effect.Real() >= 0)) {
    f.Of(effect, re_is) = CValue(f.Self(rq_perfect_flash_is));
  }
  // An item's perfect play gets the shake, the trigger and the flash above; the bonuses below
  // belong to skills.
  if (!p.skill) return;
  if (p.dev == "spend_to_gain") {
    Call(f, recall_scr_stat_change, {CValue("money"), CValue(10), CValue(), CValue()});
    Call(f, rqcall_scr_skills_restore_uses, {CValue(1)});
  } else if (p.dev == "eco_driving") {
    Call(f, recall_scr_stat_change, {CValue("gas"), CValue(1), CValue(), CValue()});
  } else if (p.dev == "bride_happy") {
    // TurnDecision has already run for this play, so this "happy" cannot win it an extra turn; it
    // can count from the next play on.
    Call(f, rqcall_scr_ailment_add, {CValue("happy")});
  } else if (p.dev == "road_trip_2") {
    Call(f, rqcall_scr_ailment_add, {CValue("social")});
  }
}

// The item's use, run as the skill interface.
void UseItem(const CScriptFrame& g, const CValue& item) {
  g.Self(rq_gp_mode) = CValue("skills");
  const CValue inventory = Obj(g, "obj_inventory");
  const double slot = Number(g.Self(rq_targeting_item_slot), -1);
  const bool hasInventory = Exists(g, "obj_inventory") && slot >= 0;
  // Takes d charges from the used slot, and does nothing without an inventory or a valid slot. The
  // count may drop below zero, which is why the slot is emptied at "<= 0" further down.
  auto charge = [&](double d) {
    if (hasInventory)
      g.Of(inventory, rq_gb_item_charges)[int32_t(slot)] =
          CValue(Number(At(g.Of(inventory, rq_gb_item_charges), slot)) - d);
  };
  Call(g, rqcall_scr_item_event_use, {item});
  if (Holds(g, rqcall_scr_item_got_tag, {item, CValue("cigarettes")})) {
    Call(g, rqcall_scr_driver_change_sprite, {Obj(g, "spr_re_driver_smoking"), CValue(1), CValue()});
    Sfx(g, "snd_re_smoking");
    // The smoking charges add to the one that each item use costs. With both traits a use takes 1
    // + 2 + 1 = 4 charges, and counter slot 3 rises by the same 4.
    if (HasTrait(g, "smoker")) {
      charge(1);
      CounterAdd(g, 3, 1);
    }
    if (HasTrait(g, "heavy_smoker")) {
      charge(2);
      CounterAdd(g, 3, 2);
    }
    if (RiderPerk(g, "smoke_sleep")) {
      const CValue sleeper = Call(g, recall_scr_hh_get_id, {CValue("sleeper")});
      double bar = 0;
      for (double b = 0; b < Number(g.Self(re_skill_bars)); ++b) {
        if (Number(At(g.Self(re_skill_bar_hh), b), -2) == Number(sleeper, -3)) bar = b;
      }
      g.Self(re_skill_bar_sleeping)[int32_t(bar)] = CValue(true);
    }
    CounterAdd(g, 3, 1);
    Call(g, rqcall_scr_stats_controller_update_stats);
  }
  if (Holds(g, rqcall_scr_item_got_tag, {item, CValue("mechanic")})) {
    CounterAdd(g, 56, 1);
    CounterTrait(g, 56, "mechanic");
  }
  const std::string dev = Text(Call(g, rqcall_scr_item_get_devname, {item}));
  if (dev == "duct_tape") {
    Call(g, rqcall_scr_car_wear_inc, {Call(g, rqcall_scr_car_wear_get_id, {CValue("duct_tape")}), CValue(1)});
  }
  if (dev == "harmonica") Sfx(g, "snd_re_harmonica");
  if (dev == "coupon") {
    double range = 1000000;
    if (UpgradeInstalled(g, "lucky_cat")) {
      range *= 0.5;
      if (RiderPerk(g, "idol_power")) range *= 0.5;
    }
    // irandom includes both ends, so the chance is 1 in 1,000,001. The lucky_cat upgrade halves
    // the range to 500,000, and idol_power on top of it to 250,000; idol_power alone changes
    // nothing.
    if (Number(g.Call(refn_irandom, {CValue(range)})) == 1) {
      Call(g, recall_scr_stat_change, {CValue("money"), CValue(99999), CValue(), CValue()});
      Call(g, rqcall_scr_trait_gain, {CValue("lottery_winner")});
    }
  }
  charge(1);
  // Checked after the last charge is taken, so an item whose charges run out leaves its slot in
  // the same use.
  if (hasInventory && Number(At(g.Of(inventory, rq_gb_item_charges), slot)) <= 0) {
    g.Of(inventory, rq_gb_item)[int32_t(slot)] = CValue(-1);
    g.Of(inventory, rq_gb_item_in_gb)[int32_t(slot)] = CValue(false);
  }
  if (Exists(g, "obj_inventory")) {
    // Both scripts run as the inventory, and after the slot was emptied, so that the space is
    // worked out without a used-up item.
    QXL_WITH(w, g, inventory) {
      CallAs(w, rqcall_scr_inventory_items_take_space);
      CallAs(w, rqcall_scr_inventory_unhover_grid);
    }
  }
}

void Resolve(const CScriptFrame& f, const CValue& ui) {
  f.Of(ui, rq_drag_targeting) = CValue(false);
  Call(f, recall_scr_tutorial_action_done, {CValue("relax_wait")});
  Call(f, recall_scr_tutorial_action_done, {CValue("haveago_wait")});
  // Reset before Passes, which adds one for each hit, so the number belongs to this play alone.
  f.Of(ui, rq_last_skill_threat_destroyed) = CValue(0);
  const Play p = ThePlay(f, ui);
  const double skillId = Number(p.skillId, -1);
  bool pierce = false, flash = false;
  if (p.skill) pierce = Flag(At(Read(f, "obj_skill_list", rq_skill_pierce), skillId));
  // The trait pierces shields only for a single-target skill or an item whose pattern is one
  // character long. It also asks for the trait's flash, which a skill that pierces by itself does
  // not show.
  if (HasTrait(f, "precision")) {
    const bool single = p.skill && Flag(At(Read(f, "obj_skill_list", rq_skill_single_target), skillId));
    const CValue pattern = p.skill ? CValue() : At(Read(f, "obj_item_list", rq_item_pattern), Number(p.item, -1));
    const bool oneLetter = !p.skill && pattern.Text() != nullptr && Number(f.Call(rqfn_string_length, {pattern})) == 1;
    if (single || oneLetter) pierce = flash = true;
  }
  const bool matches =
      !p.skill && Number(p.item, -1) == Number(Call(f, recall_scr_item_get_id, {CValue("matches")}), -2);
  const double hits = Passes(f, ui, pierce, flash, matches);
  const CValue idOf = Call(f, rqcall_scr_skill_get_id, {CValue("step_on_it")});
  if (p.skill && IsNumber(idOf) && skillId == idOf.Real()) Set(f, rq_step_on_it_escape, CValue(true));
  const CValue idiotic = Call(f, rqcall_scr_skill_get_id, {CValue("idiotic_1")});
  // hits counts destroying hits only, so this skill gives "happy" when it struck no threat. It is
  // given before TurnDecision looks for the ailment, so it already counts for this play.
  if (hits == 0 && p.skill && IsNumber(idiotic) && skillId == idiotic.Real()) {
    Call(f, rqcall_scr_ailment_add, {CValue("happy")});
  } else {
    Set(f, re_mode, CValue("waiting"));
    f.Of(ui, re_mode) = CValue("waiting");
  }
  // Kept in a local because the scripts called below may run before it is used again, and the
  // field itself is cleared once the bonuses are given.
  const bool perfect = Flag(f.Self(rq_perfect_attack));
  f.Call(perfect ? qxl_Script_scr_re_sound_threat_perfect : qxl_Script_scr_re_sound_threat_disappear);
  bool swift = false;
  if (p.skill) {
    f.Of(ui, rq_last_played_skill) = p.skillId;
    swift = Flag(At(Read(f, "obj_skill_list", rq_skill_swift), skillId));
    Call(f, rqcall_scr_trigger_skill_played);
  } else if (HasTrait(f, "macgyver")) {
    swift = true;
    Call(f, rqcall_scr_create_passive_effect_flash_trait, {Call(f, recall_scr_trait_get_id, {CValue("macgyver")})});
  }
  // Must follow the "waiting" mode set above. Its skill_wait call puts the encounter into
  // "waiting_for_skill", and writing "waiting" afterwards would keep SkillWait from ever counting.
  TurnDecision(f, swift);
  if (perfect) Perfect(f, p);
  Set(f, rq_perfect_attack, CValue(false));
  // The costs or the item's use run with the skill interface as self, because the targeting slot
  // and category are read from there.
  QXL_WITH(w, f, ui) {
    RE_AS(g, w);
    if (p.skill) {
      Call(g, rqcall_scr_skill_do_costs,
           {p.skillId, CValue(g.Self(rq_targeting_cat)), CValue(g.Self(rq_targeting_slot))});
      Call(g, rqcall_scr_skill_basic_played, {p.skillId});
    } else {
      UseItem(g, p.item);
    }
  }
}

void SkillWait(const CScriptFrame& f) {
  if (!Is(f.Self(re_mode), "waiting_for_skill")) return;
  // The count stands still while a tutorial is waiting. RoadEventStep_Play calls this right after
  // Resolve, so the frame of the play already counts: with a wait time of 30 and no tutorial, the
  // hold ends 29 frames later.
  if (!Holds(f, rqcall_scr_waiting_for_tutorial)) Set(f, rq_skill_wait_t, CValue(Num(f, rq_skill_wait_t) + 1));
  if (Num(f, rq_skill_wait_t) < Num(f, rq_skill_wait_time)) return;
  Set(f, rq_draw_perfect, CValue(false));
  // Cleared before the next turn is chosen, so the next hold starts from zero.
  Set(f, rq_skill_wait_t, CValue(0));
  Call(f, rqcall_scr_trigger_skill_played);
  const CValue next = f.Self(re_skill_wait_mode);
  if (Is(next, "end_turn")) {
    Call(f, rqcall_scr_skill_end_turn);
  } else if (Is(next, "extra_turn")) {
    Set(f, re_wait_mode, CValue("passive"));
    // Marks that an extra turn is running, which makes TurnDecision refuse a second ordinary one.
    Set(f, rq_turn_flash, CValue(true));
    Set(f, re_phase_text, CValue(f.Self(Flag(f.Self(rq_done_happy_turn)) ? rq_phase_text_happy : rq_phase_text_extra)));
    Set(f, re_mode, CValue("waiting"));
    if (Exists(f, "obj_skill_ui")) {
      QXL_WITH(w, f, Obj(f, "obj_skill_ui")) {
        // The end of a skill may leave no bar selected (-1). Bar 0 is then chosen so that
        // set_skill_bar gets a usable index for the extra turn.
        if (Number(w.Self(rq_skill_bar_current), -1) == -1) w.Self(rq_skill_bar_current) = CValue(0);
        CallAs(w, rqcall_scr_skill_ui_set_skill_bar, {CValue(w.Self(rq_skill_bar_current))});
      }
    }
  }
}

}  // namespace road_event_play

void RoadEventStep_Play(const CScriptFrame& f, bool gamepad) {
  using namespace road_event_play;
  if (Exists(f, "obj_skill_ui")) {
    const CValue ui = Obj(f, "obj_skill_ui");
    if (Is(f.Of(ui, re_mode), "targeting")) {
      // Runs before the confirmation so that the hovered threats and the perfect flag match this
      // frame's aim when Resolve uses them.
      Hover(f, ui);
      // In the "relax_wait" step of a tutorial only a perfect play is taken.
      const bool allowed =
          !Holds(f, rqcall_scr_tutorial_current_action, {CValue("relax_wait")}) || Flag(f.Self(rq_perfect_attack));
      if (Confirmed(f, ui, gamepad) && Num(f, rq_threat_snapped) != -1 && allowed) Resolve(f, ui);
    }
  }
  SkillWait(f);
}
