// The road phase: each chosen threat in turn blinks, sends its attack to the
// resource it targets and takes resources, an ailment or an armour piece;
// then the turn ends, by flight or with the turn's attack card. Also the
// armour piece that drifts off when it absorbs a hit, and the creator that
// turns a fled police stop into a chase once the car drives again.
// Invariants: a threat hands over only when its attack effect is gone; an
// armour piece absorbs a whole hit; after the last attack no threat is left
// marked as attacking or as having attacked.
#include <cmath>
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStep.h"
#include "game/road_event/RoadEventStepNames.h"

namespace threat_attacks {

using namespace re_kit;

// Reads one of the instance's own variables as a double; the step functions below do their
// arithmetic on these reads.
double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
void Add(const CScriptFrame& f, const CVariableBinding& name, double d) { f.Self(name) = CValue(Num(f, name) + d); }
// An instance that is there (an id, a reference or the instance itself); noone, -1 and undefined are not.
bool Present(const CScriptFrame& f, const CValue& v) {
  // Negative numbers are turned away here, so instance_exists is only asked about values that
  // could name an instance.
  const bool designates = (IsNumber(v) && v.Real() >= 0) || v.Kind() == VALUE_REF || v.Kind() == VALUE_OBJECT;
  return designates && f.Call(refn_instance_exists, {v}).Bool();
}

// Draws until the ailment is one not yet held. After 1000 redraws the last draw is added as it
// stands, even if it is already held.
void NegativeAilment(const CScriptFrame& f) {
  CValue a = Call(f, rqcall_scr_ailment_get_random, {CValue("negative")});
  // "tired" may come again; any other ailment already there is drawn anew
  // (bounded, so a run holding every negative ailment cannot hang).
  for (int tries = 0; tries < 1000 && !Is(a, "tired") && Holds(f, recall_scr_ailment_got, {a}); ++tries) {
    a = Call(f, rqcall_scr_ailment_get_random, {CValue("negative")});
  }
  Call(f, rqcall_scr_ailment_add, {a});
}

// Lands the hit of threat ca, called by Attacking once its blink has run out. It starts the attack
// effect, uses up the threat's status, then either one armour piece takes the hit or the target
// resource or an ailment does.
void Land(const CScriptFrame& f, double ca) {
  const int32_t k = int32_t(ca);
  const CValue target = At(f.Self(re_threat_target), ca);
  f.Self(rq_attack_effect) =
      f.Call(qxl_Script_scr_road_event_create_attack_effect,
             {CValue(Number(MyBuiltin(f, "x")) + Number(f.Call(qxl_Script_scr_road_event_threat_get_x, {CValue(ca)}))),
              CValue(Number(MyBuiltin(f, "y")) + Num(f, re_threat_y)), target});
  // Marks the hit as delivered. While the threat still counts as attacking, the end of its next
  // blink round then waits on the effect instead of landing a second hit.
  f.Self(rq_threat_attack_done)[k] = CValue(true);
  f.Self(re_golden_clear) = CValue(false);
  double amount = 1;
  bool debuff = false;
  const CValue status = At(f.Self(re_threat_status), ca);
  // Each of these statuses lasts for one attack and is reset to none here, even when armour then
  // absorbs the hit. A crit takes 2, a shield status still takes the plain 1, and a debuff takes
  // nothing but asks for an ailment.
  if (Is(status, "crit")) {
    amount = 2;
    f.Self(re_threat_status)[k] = CValue("none");
  } else if (Is(status, "shield")) {
    f.Self(re_threat_status)[k] = CValue("none");
  } else if (Is(status, "debuff")) {
    amount = 0;
    debuff = true;
    f.Self(re_threat_status)[k] = CValue("none");
  }
  // The factors multiply: a crit on money with the headache ailment takes 2 * 10 * 2 = 40, a plain
  // hit on gas takes 1. A debuff's 0 stays 0.
  if (Is(target, "money")) amount *= 10;
  if (HasAilment(f, "headache")) amount *= 2;
  const double armor = Num(f, re_armor);
  if (armor <= 0) {
    if (debuff) {
      NegativeAilment(f);
    } else {
      // The stat is read on both sides of the change because the change may have no effect. Money
      // that reads 0 before and 0 after could not be paid, and that gains the "broke" trait.
      const double before = Number(Call(f, recall_scr_stat_check, {target}));
      Call(f, recall_scr_stat_change, {target, CValue(-amount), CValue(), CValue()});
      const double after = Number(Call(f, recall_scr_stat_check, {target}));
      if (Is(target, "money") && before == after) Call(f, rqcall_scr_trait_gain, {CValue("broke")});
    }
    // Only a hit that got past the armour is reported. A debuff passes true in place of a resource
    // name.
    Call(f, rqcall_scr_trigger_threat_damage, {debuff ? CValue(true) : target});
    return;
  }
  // Pieces are indexed from 0, so the last one goes first: with armor at 3, piece 2 is lost and
  // armor becomes 2. Its position, angle and frame are read from the armour arrays at that index.
  const double piece = armor - 1;
  const CValue effect =
      f.Call(refn_instance_create_depth, {At(f.Self(re_armor_x), piece), At(f.Self(re_armor_y), piece),
                                          CValue(Number(MyBuiltin(f, "depth")) + 2), Obj(f, "obj_armor_lose_effect")});
  const double angle = Number(At(f.Self(re_armor_angle), piece));
  // The Create event has already run inside the create call, so these writes replace its default
  // sprite, frame and angle. Setting them any earlier is not possible.
  f.Of(effect, re_sprite) = CValue(f.Self(rq_armor_sprite));
  f.Call(refn_variable_instance_set, {effect, CValue("image_angle"), CValue(angle)});
  f.Of(effect, rq_ii) = At(f.Self(re_armor_ii), piece);
  // The effect's Step subtracts the movement vector, so the piece drifts towards angle + 90. At
  // angle 0 this stores -90, lengthdir_y gives +1, and y falls by 1 a step: straight up the
  // screen.
  f.Of(effect, rq_move_angle) = CValue(angle - 90);
  f.Self(re_armor) = CValue(armor - 1);
  // With this trait the attacker dies when armour stops its hit. The death effect is called first,
  // while index ca still stands for this threat, and the removal of dead threats comes last.
  if (HasTrait(f, "hiking_mastery")) {
    f.Call(qxl_Script_scr_road_event_threat_death_effect, {CValue(ca), CValue(false)});
    f.Self(re_threat_dead)[k] = CValue(true);
    f.Call(qxl_Script_scr_road_event_remove_dead_threat);
  }
}

// Closes the encounter after the last attack of a fleeing turn. It starts the fade-out, resets the
// skill interface if there is one, runs the death check and the flee trigger, then applies what
// fleeing from particular enemies brings.
void Flee(const CScriptFrame& f) {
  f.Self(re_tween_out) = CValue(true);
  if (Exists(f, "obj_skill_ui")) {
    const CValue ui = Obj(f, "obj_skill_ui");
    f.Of(ui, rq_outro_tween) = CValue(true);
    f.Of(ui, re_current_event) = CValue(kNoone);
    f.Of(ui, re_skills_used) = CValue(0);
  }
  f.Call(qxl_Script_scr_road_event_check_death);
  Call(f, recall_scr_skills_reset_usability);
  Call(f, rqcall_scr_trigger_road_event_flee);
  // Once a black-out is present the flight has no further consequences: no police chase and no
  // kick.
  if (Exists(f, "obj_black_out")) return;
  // The two fallbacks differ, -1 here and -2 in the lookup, so a missing enemy id and a missing
  // lookup result cannot compare as equal.
  const double enemy = Number(f.Self(re_enemy_id), -1);
  auto is = [&](const char* name) {
    return enemy == Number(f.Call(qxl_Script_scr_road_event_enemy_get_id, {CValue(name)}), -2);
  };
  if (is("police_pull_over")) {
    f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_police_chase_creator")});
  }
  // The kick needs a real slot; -1, or a result that is no number, leaves everyone in place.
  if (is("pee_break")) {
    const CValue slot = Call(f, recall_scr_hh_get_slot, {Call(f, recall_scr_hh_get_id, {CValue("kid")})});
    if (Number(slot, -1) != -1) Call(f, recall_scr_hh_kick, {slot, CValue()});
  }
}

// Clears the marks of the row and picks the next mode. The turn-end trigger runs while the mode is
// still "attacking"; "passive" remains only when fleeing, since both other branches overwrite it.
void EndOfAttacks(const CScriptFrame& f) {
  f.Self(re_current_attack) = CValue(0);
  for (int32_t i = 0; i < int32_t(Num(f, re_threat)); ++i) {
    f.Self(rq_threat_attack_done)[i] = CValue(false);
    f.Self(re_threat_attacking)[i] = CValue(false);
  }
  Call(f, rqcall_scr_trigger_road_event_turn_end);
  f.Self(re_mode) = CValue("passive");
  Call(f, recall_scr_tutorial_action_done, {CValue("attack_wait")});
  if (Flag(f.Self(re_flee_mode))) {
    Flee(f);
  } else if (Num(f, re_threat_status_extra_y) != Num(f, rq_threat_status_extra_y_out)) {
    f.Self(re_mode) = CValue("threat_status_tween_out");
  } else {
    f.Self(re_mode) = CValue("attack_card");
    f.Call(qxl_Script_scr_road_event_create_attack_card);
  }
}

// Runs one step for the threat at re_current_attack. A threat that does not attack is passed over
// at a cost of one step, so if only the third of three attacks, two steps go by before it blinks.
void Attacking(const CScriptFrame& f) {
  const double ca = Num(f, re_current_attack);
  const CValue status = At(f.Self(re_threat_status), ca);
  // The bounds test comes first so that the arrays are not read past the row. A crit, shield or
  // debuff status makes a living threat attack even without the attacking flag.
  const bool attacks =
      ca < Num(f, re_threat) && !Flag(At(f.Self(re_threat_dead), ca)) &&
      (Flag(At(f.Self(re_threat_attacking), ca)) || Is(status, "crit") || Is(status, "shield") || Is(status, "debuff"));
  if (!attacks) {
    f.Self(rq_attack_played_sound) = CValue(false);
    Add(f, re_current_attack, 1);
  } else {
    // The flag keeps the sound to one play per threat, although this branch runs on each step of
    // the blink; moving on to the next threat clears it.
    if (!Flag(f.Self(rq_attack_played_sound))) {
      f.Call(qxl_Script_scr_re_sound_threat_attack);
      f.Self(rq_attack_played_sound) = CValue(true);
    }
    const double t = Num(f, rq_attack_start_t), start = Num(f, rq_attack_blink_freq_start);
    f.Self(rq_attack_blink_freq) = Call(
        f, recall_scr_tween_in_lin,
        {CValue(t), CValue(start), CValue(Num(f, rq_attack_blink_freq_goal) - start), f.Self(rq_attack_start_time)});
    const int32_t k = int32_t(ca);
    // The blink is a sine in radians whose frequency slides from start to goal, beginning at
    // sin(0) = 0.
    f.Self(rq_threat_status_alpha)[k] = CValue(std::sin(Num(f, rq_attack_blink_freq) * t));
    // With a start time of 30, t counts 0 to 29 over thirty steps and the thirty-first, at t = 30,
    // gets to the landing below.
    if (t < Num(f, rq_attack_start_time)) {
      Add(f, rq_attack_start_t, 1);
    } else {
      f.Self(rq_attack_start_t) = CValue(0);
      f.Self(rq_threat_status_alpha)[k] = CValue(0);
      // This is looked at only when a blink round ends, so a threat that still counts as attacking
      // blinks a further round after its hit, and more rounds while the effect lives.
      if (Flag(At(f.Self(rq_threat_attack_done), ca))) {
        if (!Present(f, f.Self(rq_attack_effect))) {
          Add(f, re_current_attack, 1);
          f.Self(rq_attack_played_sound) = CValue(false);
        }
      } else {
        Land(f, ca);
      }
    }
  }
  // Tested in the same step as the move to the next threat. An empty row also ends here on its
  // first step, as the index goes to 1 against a count of 0.
  if (Num(f, re_current_attack) >= Num(f, re_threat)) EndOfAttacks(f);
}

}  // namespace threat_attacks

// The order lets one step go from the last attack to the card check. The status strip comes back
// once re_attack_card names no live instance, and shattering runs in whatever mode the event is.
void RoadEventStep_Attacks(const CScriptFrame& f) {
  using namespace threat_attacks;
  if (Is(f.Self(re_mode), "attacking")) Attacking(f);
  if (Is(f.Self(re_mode), "attack_card") && !Present(f, f.Self(re_attack_card))) {
    f.Self(re_mode) = CValue("threat_status_tween_in");
    Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_strip_in")});
  }
  RoadEventStep_Shattering(f);
}

QXL_EVENT(obj_armor_lose_effect, Create, 0) {
  using namespace re_kit;
  f.Self(re_sprite) = Obj(f, "spr_re_armor_lost");
  f.Self(rq_ii) = CValue(0);
  f.Self(rq_move_angle) = CValue(0);
  f.Self(rq_move_speed) = CValue(1);
  f.Self(rq_fade_t) = CValue(0);
  f.Self(rq_fade_time) = CValue(40);
}

// Moves the piece, then fades it linearly: at fade step 10 of 40 the alpha is 0.75, and at 40 it
// is 0 and the instance goes.
QXL_EVENT(obj_armor_lose_effect, Step, 0) {
  using namespace re_kit;
  const CValue me = Designate(f.self);
  const CValue speed = f.Self(rq_move_speed), angle = f.Self(rq_move_angle);
  const double x = Number(MyBuiltin(f, "x")) - Number(f.Call(rqfn_lengthdir_x, {speed, angle}));
  const double y = Number(MyBuiltin(f, "y")) - Number(f.Call(rqfn_lengthdir_y, {speed, angle}));
  f.Call(refn_variable_instance_set, {me, CValue("x"), CValue(x)});
  f.Call(refn_variable_instance_set, {me, CValue("y"), CValue(y)});
  f.Self(rq_fade_t) = CValue(Number(f.Self(rq_fade_t)) + 1);
  f.Call(refn_variable_instance_set,
         {me, CValue("image_alpha"),
          Call(f, recall_scr_tween_in_lin, {f.Self(rq_fade_t), CValue(1), CValue(-1), f.Self(rq_fade_time)})});
  if (Number(f.Self(rq_fade_t)) >= Number(f.Self(rq_fade_time))) f.Call(refn_instance_destroy);
}

QXL_EVENT(obj_armor_lose_effect, Draw, 73) {
  using namespace re_kit;
  if (!Exists(f, "obj_world_drawer")) return;  // no interface surface to draw into
  Call(f, rqcall_scr_draw_gui_begin);
  f.Call(rqfn_draw_sprite_ext, {f.Self(re_sprite), f.Self(rq_ii), MyBuiltin(f, "x"), MyBuiltin(f, "y"),
                                MyBuiltin(f, "image_xscale"), MyBuiltin(f, "image_yscale"), MyBuiltin(f, "image_angle"),
                                MyBuiltin(f, "image_blend"), MyBuiltin(f, "image_alpha")});
  Call(f, rqcall_scr_draw_gui_end);
}

QXL_EVENT(obj_police_chase_creator, Create, 0) {
  using namespace re_kit;
  // The road position at the time of the flight, which the Step event compares against.
  f.Self(rq_road_t_start) = Read(f, "obj_road_controller", rq_road_t);
}

QXL_EVENT(obj_police_chase_creator, Step, 0) {
  using namespace re_kit;
  if (!Exists(f, "obj_road_controller")) return;
  const CValue road = Obj(f, "obj_road_controller");
  // Holds the chase back until the road is at or past the stored position, start-up is over and
  // the mode is "driving".
  if (Number(f.Of(road, rq_road_t)) < Number(f.Self(rq_road_t_start)) || Flag(f.Of(road, rq_starting_up)) ||
      !Is(f.Of(road, rq_road_mode), "driving")) {
    return;
  }
  Call(f, rqcall_scr_road_controller_start_road_event,
       {f.Call(qxl_Script_scr_road_event_enemy_get_id, {CValue("police_chase")})});
  // Destroying itself right after the start keeps this creator to a single chase.
  f.Call(refn_instance_destroy);
}
