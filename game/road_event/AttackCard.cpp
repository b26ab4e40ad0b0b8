// The attack card: announced with static, it waits for the player (or 240
// frames), plays a lead-up for a few cards, applies its effect to the
// player, the threat row or the riders, and leaves. The encounter waits for
// it to be gone.
// Invariants: input during the intro is ignored; every card reaches
// "tween_out" and destroys itself, also one of a type the table does not
// know (it leaves with one debug line) and one whose encounter is gone; the
// camera hold and release each start once.
#include <algorithm>
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStepNames.h"

namespace attack_card {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
void Add(const CScriptFrame& f, const CVariableBinding& name, double d) { f.Self(name) = CValue(Num(f, name) + d); }
void Mode(const CScriptFrame& f, const char* mode) { f.Self(re_mode) = CValue(mode); }
bool In(const CScriptFrame& f, const char* mode) { return Is(f.Self(re_mode), mode); }
void Static(const CScriptFrame& f) { Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_card_static")}); }

// Both tweens get the same duration, so the car camera and the road's y move in step. The caller
// guards each use with a started flag, as otherwise they would be started anew on each step.
void Camera(const CScriptFrame& f, const CVariableBinding& tween) {
  Call(f, tween, {f.Self(rq_cp_time), CValue(0)});
  Call(f, rqcall_scr_road_y_tween_time, {f.Self(rq_cp_y_start), f.Self(rq_cp_time)});
}

// Reads one column of the card table at this card's id. The id is still 0 during Create, because
// the creator fills it in after the instance exists, so this is meant for Step code.
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  return At(Read(f, "obj_road_event_card_list", field), Num(f, re_card_id));
}

// Chooses the tag from which a random hit sound is drawn. The three names for the car's condition
// share one tag, and a stat not listed here falls through to "sfx_re_hit_e".
const char* HitTag(const std::string& stat) {
  if (stat == "durability" || stat == "car_health" || stat == "carhealth") return "sfx_re_hit_d";
  if (stat == "gas") return "sfx_re_hit_g";
  if (stat == "money") return "sfx_re_hit_m";
  return "sfx_re_hit_e";
}

// "tween_out" is set first as the default, so a card that only flips a flag, or has no branch
// here, leaves at once. Branches whose result needs time on screen replace it with "wait".
void Special(const CScriptFrame& f, const CValue& encounter) {
  Mode(f, "tween_out");
  // Despite its name this field holds the table's key, not the displayed name: the creator copies
  // re_card into it and puts the table's re_card_name into the title.
  const std::string dev = Text(f.Self(re_card_name));
  if (dev == "all_attack") {
    QXL_WITH(w, f, Obj(f, "obj_road_event")) { w.Self(re_all_attack) = CValue(true); }
  } else if (dev == "animal_instincts" || dev == "follow_the_law" || dev == "idiot_sort") {
    f.Call(dev == "animal_instincts" ? qxl_Script_scr_road_event_shuffle_threat
                                     : qxl_Script_scr_road_event_order_threat);
    f.Self(rq_wait_time) = CValue(f.Self(rq_shuffle_wait_time));
    Mode(f, "wait");
  } else if (dev == "foggy") {
    const double threats = Number(f.Of(encounter, re_threat));
    if (threats > 0) {
      // irandom includes its upper bound, hence threats - 1: three threats give 0, 1 or 2. This
      // pick guarantees that at least one threat ends up obscured.
      const double first = Number(f.Call(refn_irandom, {CValue(threats - 1)}));
      f.Of(encounter, re_threat_obscured)[int32_t(first)] = CValue(true);
      for (int32_t i = 0; i < int32_t(threats); ++i) {
        // Threats already hidden, the guaranteed one among them, are skipped so that the draw
        // below cannot reveal them again. The rest have one chance in three: of four visible
        // threats, 1 + 3 / 3 = 2 are hidden on average.
        if (Flag(At(f.Of(encounter, re_threat_obscured), i))) continue;
        f.Of(encounter, re_threat_obscured)[i] = f.Call(refn_choose, {CValue(true), CValue(false), CValue(false)});
      }
    }
  } else if (dev == "drunk_driving") {
    // Gives 2, 3 or 4 extra threats, each equally likely.
    const double n = 2 + Number(f.Call(refn_irandom, {CValue(2)}));
    f.Call(qxl_Script_scr_road_event_add_threat, {encounter, CValue("random"), CValue(n)});
    f.Call(qxl_Script_scr_road_event_shuffle_threat);
    Mode(f, "wait");
  } else if (dev == "motorway_bomb") {
    f.Call(qxl_Script_scr_road_event_add_threat, {encounter, CValue("gas"), CValue(2)});
    f.Of(encounter, re_force_side_bombs) = CValue(true);
    Mode(f, "wait");
  } else if (dev == "hh_sleep") {
    if (Exists(f, "obj_skill_ui")) {
      const CValue ui = Obj(f, "obj_skill_ui");
      f.Of(ui, re_hh_wake_up) = CValue(false);
      // Starts at 1, so bar 0 is left as it is: with four bars, 1 to 3 fall asleep.
      for (int32_t b = 1; b < int32_t(Number(f.Of(ui, re_skill_bars))); ++b) {
        f.Of(ui, re_skill_bar_sleeping)[b] = CValue(true);
      }
    }
    Mode(f, "wait");
  }
}

// Picks distinct threats by shuffling a list of all indices and taking them from the front. With
// amount 2 and five threats, a shuffle of 3, 0, 4, 1, 2 marks threats 3 and 0. Drawing an index at
// random each time could hit the same threat twice.
void Status(const CScriptFrame& f, const CValue& encounter) {
  const double threats = Number(f.Of(encounter, re_threat));
  // Capped at the number of threats, so the loop below does not read from an emptied list; with no
  // threats nothing is marked.
  const double n = std::min(Number(Field(f, re_card_amount)), threats);
  const CValue status = Field(f, rq_card_status);
  const CValue list = f.Call(refn_ds_list_create);
  for (double i = 0; i < threats; ++i) f.Call(refn_ds_list_add, {list, CValue(i)});
  f.Call(refn_ds_list_shuffle, {list});
  if (Is(status, "bomb")) Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_bomb")});
  for (double k = 0; k < n; ++k) {
    const double i = Number(f.Call(refn_ds_list_find_value, {list, CValue(0)}));
    f.Call(refn_ds_list_delete, {list, CValue(0)});
    f.Of(encounter, re_threat_status)[int32_t(i)] = status;
  }
  // A ds_list is not garbage collected and this one is known only here, so it must be freed before
  // returning.
  f.Call(refn_ds_list_destroy, {list});
}

// Each path must leave the mode at something other than "execute", because Step would otherwise
// apply the effect again on the next step. The encounter is looked up first, since most types
// write to it or pass it on.
void Execute(const CScriptFrame& f) {
  if (!Exists(f, "obj_road_event")) {
    Mode(f, "tween_out");
    return;
  }
  const CValue encounter = Obj(f, "obj_road_event");
  const std::string type = Text(f.Self(re_card_type));
  if (type == "special") {
    Special(f, encounter);
  } else if (type == "stat_change") {
    const CValue stat = Field(f, re_card_stat), amount = Field(f, re_card_amount);
    Call(f, recall_scr_stat_change, {stat, amount, CValue(), CValue()});
    // Only losses get the hit sound and the shake; a card that gives something leaves quietly.
    if (Number(amount) < 0) {
      Call(f, recall_scr_sfx_play, {Call(f, recall_scr_get_random_asset_from_tag, {CValue(HitTag(Text(stat)))})});
      Call(f, recall_scr_screen_shake_add, {CValue(25)});
    }
    Mode(f, "tween_out");
  } else if (type == "add_threat") {
    f.Call(qxl_Script_scr_road_event_add_threat, {encounter, Field(f, re_card_stat), Field(f, re_card_amount)});
    // Added threats hold the card for 60 steps instead of the default 30.
    f.Self(rq_wait_time) = CValue(f.Self(rq_add_threat_wait_time));
    Mode(f, "wait");
  } else if (type == "ailment") {
    Call(f, rqcall_scr_ailment_add, {Field(f, rq_card_ailment)});
    Mode(f, "tween_out");
  } else if (type == "status") {
    Status(f, encounter);
    Mode(f, "tween_out");
  } else {
    // A type the table should not hold would keep the encounter waiting for ever.
    const std::string line = "attack card " + Text(f.Self(re_card_name)) + ": unknown type \"" + type + "\", no effect";
    f.Call(refn_show_debug_message, {CValue(line.c_str())});
    Mode(f, "tween_out");
  }
}

void PlayerEffect(const CScriptFrame& f) {
  const CValue effect =
      f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_temp_player_effect")});
  const double carX = Number(Read(f, "obj_road_controller", rq_car_x));
  const double carW = Number(Read(f, "obj_road_controller", rq_car_w));
  // Places the effect 8 pixels right of the car's middle: a car at x 100 that is 60 wide gives 100
  // + 30 + 8 = 138.
  f.Of(effect, rq_draw_x) = CValue(carX + Number(f.Call(refn_round, {CValue(carW * 0.5)})) + 8);
  f.Of(effect, rq_rise) = CValue(true);
  f.Of(effect, re_tween_out) = CValue(true);
  f.Of(effect, re_sprite) = Obj(f, "spr_re_country_ailment");
}

}  // namespace attack_card

// Runs inside the instance creation, before the creator writes the id, texts and type, so those
// values here are placeholders. Times are counted in steps. The road's y is taken now, before the
// first Step starts the camera hold, and both camera moves are later given that saved value.
QXL_EVENT(obj_road_event_card, Create, 0) {
  using namespace attack_card;
  const std::pair<const CVariableBinding*, CValue> values[] = {
      {&re_mode, CValue("tween_in")},
      {&re_card_id, CValue(0)},
      {&re_title, CValue("WHOA WHOA WHOA")},
      {&re_desc, CValue("WHAT IS GOING ONNNNN!?")},
      {&re_card_name, CValue("")},
      {&re_card_type, CValue("")},
      {&rq_tween_in_t, CValue(0)},
      {&rq_tween_in_time, CValue(30)},
      {&rq_input_wait_t, CValue(0)},
      {&rq_input_wait_time, CValue(240)},
      {&rq_effect_t, CValue(0)},
      {&rq_effect_time, CValue(30)},
      {&rq_player_effect_t, CValue(0)},
      {&rq_player_effect_tick, CValue(30)},
      {&rq_wait_t, CValue(0)},
      {&rq_wait_time, CValue(30)},
      {&rq_shuffle_wait_time, CValue(30)},
      {&rq_add_threat_wait_time, CValue(60)},
      {&rq_tween_out_t, CValue(0)},
      {&rq_tween_out_time, CValue(30)},
      {&rq_cp_time, CValue(40)},
      {&rq_cp_y_start, CValue(Read(f, "obj_road_controller", rq_road_y))},
      {&rq_cp_1_started, CValue(false)},
      {&rq_cp_2_started, CValue(false)},
      {&rq_played_outro_static, CValue(false)},
  };
  for (const auto& [name, value] : values) f.Self(*name) = value;
  Static(f);
}

// The stages are separate tests in playing order, not an else chain, so a card can pass through
// several in one step: an accepted click can lead through "effect" and "execute" into the first
// step of "tween_out". Moving a block above its predecessor would delay that hand-over by a step.
QXL_EVENT(obj_road_event_card, Step, 0) {
  using namespace attack_card;
  if (!Flag(f.Self(rq_cp_1_started))) {
    Camera(f, rqcall_scr_car_cam_start_tween_lock);
    f.Self(rq_cp_1_started) = CValue(true);
  }
  if (In(f, "tween_in")) {
    Add(f, rq_tween_in_t, 1);
    // The step that ends the intro already counts as the first of waiting and already takes input.
    // With 30 and 240, an untouched card therefore goes off on step 269.
    if (Num(f, rq_tween_in_t) >= Num(f, rq_tween_in_time)) Mode(f, "input_wait");
  }
  if (In(f, "input_wait")) {
    Add(f, rq_input_wait_t, 1);
    if (Num(f, rq_input_wait_t) >= Num(f, rq_input_wait_time) || Holds(f, rqcall_scr_input_lclick_pressed) ||
        Holds(f, rqcall_input_check_pressed, {CValue("accept")})) {
      Mode(f, "effect");
    }
  }
  if (In(f, "effect")) {
    // Going straight to "execute" is the default; the cards named below override it with a lead-up
    // and its length.
    Mode(f, "execute");
    const std::string dev = Text(f.Self(re_card_name));
    if (dev == "all_attack" || dev == "rough_road_basic_stat") {
      Mode(f, "shake");
      f.Self(rq_effect_time) = CValue(20);
    } else if (dev == "country_ailment") {
      Mode(f, "player_effects");
      f.Self(rq_effect_time) = CValue(120);
    }
  }
  if (In(f, "shake")) {
    // Set anew on each step of the lead-up, which holds the shake at 5 until the effect timer runs
    // out.
    Call(f, rqcall_scr_screen_shake_set, {CValue(5)});
    Add(f, rq_effect_t, 1);
    if (Num(f, rq_effect_t) >= Num(f, rq_effect_time)) Mode(f, "execute");
  }
  if (In(f, "player_effects")) {
    Add(f, rq_player_effect_t, 1);
    // The spawn test comes before the end test, so the last tick still counts: with a tick of 30
    // and 120 steps, effects appear at 30, 60, 90 and 120, four in all.
    if (Num(f, rq_player_effect_t) >= Num(f, rq_player_effect_tick)) {
      PlayerEffect(f);
      f.Self(rq_player_effect_t) = CValue(0);
    }
    Add(f, rq_effect_t, 1);
    if (Num(f, rq_effect_t) >= Num(f, rq_effect_time)) Mode(f, "execute");
  }
  // Runs after both lead-ups and before "wait", so the effect lands on the step its lead-up ends,
  // and a wait it asks for starts counting on that step too.
  if (In(f, "execute")) Execute(f);
  if (In(f, "wait")) {
    Add(f, rq_wait_t, 1);
    if (Num(f, rq_wait_t) >= Num(f, rq_wait_time)) Mode(f, "tween_out");
  }
  if (In(f, "tween_out")) {
    // This block runs on each step of the exit, so the static and the camera release each need a
    // flag to happen once.
    if (!Flag(f.Self(rq_played_outro_static))) {
      Static(f);
      f.Self(rq_played_outro_static) = CValue(true);
    }
    if (!Flag(f.Self(rq_cp_2_started))) {
      Camera(f, rqcall_scr_car_cam_start_tween);
      f.Self(rq_cp_2_started) = CValue(true);
    }
    Add(f, rq_tween_out_t, 1);
    // Every route ends here, and the encounter goes on once the instance is gone. The card only
    // starts the camera tweens and does not advance them; its exit takes 30 steps, while they were
    // given 40.
    if (Num(f, rq_tween_out_t) >= Num(f, rq_tween_out_time)) f.Call(refn_instance_destroy);
  }
}
