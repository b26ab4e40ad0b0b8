// The special skills: one fixed effect per dev name on the running road
// event's threats, the armour, the resources, the glovebox and trunk and the
// bars. Runs as obj_skill_ui before the play is charged, so effects see the
// resources, uses and skills_used of before the play.
// Invariants: a dev name outside the 36 does nothing; nothing runs without a
// road event; an effect that indexes the threat row does nothing on an empty
// row; a bar entry changes only on the bar the skill was played from.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace special_skills {

// What every effect needs, gathered once per play. It holds the frame by reference, so it must not
// outlive the script call that built it. scr_skill_play_special builds it only after finding the
// road event, which is why the effects use the event without testing it.
struct Play {
  const CScriptFrame& f;
  // Index of the played skill in obj_skill_list.
  CValue skill;
  CValue event;  // obj_road_event
  CValue ui;     // obj_skill_ui

  // Runs a script with the caller's own self, the skill bars. Effects that need the road event as
  // self go through QXL_WITH and Skill_CallByNameAs instead.
  CValue Call(const CVariableBinding& name, CArgs args = {}) const { return Game_CallByName(f, name, args); }
  // Shatters `amount` threats of `type`; a swift skill's shattering then goes back to the passive wait.
  void Shatter(const CValue& type, const CValue& amount) const {
    const CValue list = Game_ObjectIndex(f, "obj_skill_list");
    const char* wait = f.Of(list, sk_skill_swift)[skill.Int()].Bool() ? "passive" : "attacking";
    Call(skcall_scr_threat_shatter_start, {type, amount, wait});
  }
  // Each threat of the row with the road event as self (the count is read again every pass).
  template <class Body>
  void EachThreat(Body&& body) const {
    // A return inside the body ends the pass for one threat only and the loop goes on, so a body
    // that should act once must keep a flag of its own, as ambitious_plan does.
    QXL_WITH(w, f, event) {
      for (int32_t i = 0; i < w.Self(sk_threat).Int(); ++i) body(w, i);
    }
  }
  void Armour(double pieces) const {
    QXL_WITH(w, f, event) { Skill_CallByNameAs(w, skcall_scr_road_event_add_armor, {pieces}); }
  }
};

// Hit and Death take a row index and expect a scope whose self is the road event, so they are
// called from inside EachThreat or QXL_WITH.
void Hit(const CWith& w, int32_t i) { Skill_CallByNameAs(w, skcall_scr_road_event_threat_hit_effect, {i}); }
void Death(const CWith& w, int32_t i) { Skill_CallByNameAs(w, skcall_scr_road_event_threat_death_effect, {i}); }

// Turns the threats that are attacking towards another resource and leaves waiting ones alone. The
// target is written before the hit effect, which thus runs on the changed threat.
void Retarget(const Play& p, const char* resource) {
  p.EachThreat([&](const CWith& w, int32_t i) {
    if (!w.Self(sk_threat_attacking)[i].Bool()) return;
    w.Self(sk_threat_target)[i] = CValue(resource);
    Hit(w, i);
  });
}

// The one-threat shattering skills: type and amount (after any "before" step).
bool ShatterSkill(const Play& p, const std::string& name) {
  const CScriptFrame& f = p.f;
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  if (name == "idiot_think") {
    const CValue drawn = f.Call(skfn_choose, {"all", "energy", "gas", "money", "durability"});
    // The draw is kept on the bars as well as passed on, so the drawn type can still be read after
    // this call.
    f.Of(p.ui, sk_idiot_resource) = drawn;
    p.Shatter(drawn, CValue(1));
  } else if (name == "patience") {
    // The play itself is not counted yet: with two skills used before it, this shatters two
    // threats, and as the first skill it asks for 0.
    p.Shatter(CValue("all"), f.Of(p.ui, sk_skills_used).Get());
  } else if (name == "power_break") {
    // irandom(5) gives 0 to 5 inclusive, so the amount is 1 to 6.
    p.Shatter(CValue("all"), CValue(f.Call(fn_irandom, {5}).Real() + 1));
  } else if (name == "convict_2") {
    p.Shatter(CValue("all"), CValue(2));
  } else if (name == "armor_shatter") {
    p.Shatter(CValue("all"), f.Of(p.event, sk_armor).Get());
    // The armour is spent only after its value has been passed on. Clearing it first would make
    // the amount 0. The snore skill below uses the same amount but keeps the armour.
    f.Of(p.event, sk_armor) = CValue(0);
  } else if (name == "snore") {
    p.Shatter(CValue("all"), f.Of(p.event, sk_armor).Get());
  } else if (name == "dont_worry_2") {
    p.Shatter(CValue("one_of_each"), CValue(4));
  } else if (name == "poison_heart") {
    p.Shatter(CValue("all"), CValue(3));
  } else if (name == "on_the_edge") {
    p.Shatter(CValue("all"), f.Of(stats, sk_ailments).Get());
  } else if (name == "big_gamble") {
    // Set before the shattering starts, so the flag is already up when scr_threat_shatter_start
    // runs.
    f.Of(p.event, sk_shatter_gambler) = CValue(true);
    p.Shatter(CValue("all"), CValue(1));
  } else if (name == "hunger_rage") {
    // The ailment comes before the read of tired_stacks, so a stack gained here already counts
    // towards the amount.
    p.Call(skcall_scr_ailment_add, {"tired"});
    p.Shatter(CValue("all"), f.Of(stats, sk_tired_stacks).Get());
  } else if (name == "rowdy_bunch") {
    // The fixed 1 keeps the skill useful with no riders; with two it shatters three.
    p.Shatter(CValue("all"), CValue(1 + f.Of(Game_ObjectIndex(f, "obj_social_ui"), sk_hhs).Real()));
  } else if (name == "kid_game_2") {
    p.Shatter(CValue("all"), CValue(3));
    // First step of a chain on the bar: kid_game_2 becomes kid_game_3 here, and playing that one
    // in OtherSkill puts kid_game_1 in its place.
    Skill_ReplaceOnShownBar(f, p.skill, "kid_game_3");
  } else {
    // False means the name belongs to another group, and scr_skill_play_special goes on to the
    // next. A handled skill has to return true even when it had nothing to act on.
    return false;
  }
  return true;
}

// The skills that change the threats of the row directly.
bool ThreatSkill(const Play& p, const std::string& name) {
  const CScriptFrame& f = p.f;
  // Taken once for the empty-row tests below. The loops read the live count themselves, since
  // effects may change the row.
  const int32_t threats = f.Of(p.event, sk_threat).Int();
  if (name == "bribe") {
    Retarget(p, "money");
  } else if (name == "escape_plan") {
    Retarget(p, "gas");
  } else if (name == "cower") {
    p.EachThreat([&](const CWith& w, int32_t i) {
      // Only a threat that is neither attacking nor carrying a status is passed over. A waiting
      // threat with status "bomb" is therefore changed too, and loses the bomb to "debuff".
      if (!w.Self(sk_threat_attacking)[i].Bool() && Skill_TextOf(w.Self(sk_threat_status)[i]) == "none") return;
      w.Self(sk_threat_status)[i] = CValue("debuff");
      w.Self(sk_threat_attacking)[i] = CValue(false);
      Hit(w, i);
    });
  } else if (name == "ambitious_plan") {
    // Limits the effect to the first attacking threat in row order, because EachThreat cannot be
    // left early.
    bool done = false;
    p.EachThreat([&](const CWith& w, int32_t i) {
      if (done || !w.Self(sk_threat_attacking)[i].Bool()) return;
      w.Self(sk_threat_attacking)[i] = CValue(false);
      w.Self(sk_threat_status)[i] = CValue("bomb");
      Hit(w, i);
      done = true;
    });
  } else if (name == "smoke_break") {
    p.EachThreat([&](const CWith& w, int32_t i) {
      // Unlike Retarget this ignores whether the threat is attacking, so waiting ones are turned
      // as well.
      if (Skill_TextOf(w.Self(sk_threat_target)[i]) != "durability") return;
      w.Self(sk_threat_target)[i] = CValue("energy");
      Hit(w, i);
    });
    // Stands outside the loop, so exactly one add is made per play, whether or not a threat was
    // turned.
    QXL_WITH(w, f, p.event) {
      const CValue cigarettes = Skill_CallByNameAs(w, skcall_scr_item_get_id, {"cigarettes"});
      Skill_CallByNameAs(w, skcall_scr_gb_add_item, {cigarettes, 1});
    }
  } else if (name == "improvise") {
    if (threats <= 0) return true;  // no threat to draw
    QXL_WITH(w, f, p.event) {
      // irandom includes its upper bound, hence the minus 1: four threats give an index from 0 to
      // 3. An empty row would ask for irandom(-1), which the test above prevents.
      const int32_t t = f.Call(fn_irandom, {w.Self(sk_threat).Int() - 1}).Int();
      w.Self(sk_threat_dead)[t] = CValue(true);
      Death(w, t);
      Hit(w, t);
    }
  } else if (name == "songwriter_soothe") {
    // Tested before anything else happens, so on an empty row the play brings no quest progress,
    // no sound and no cure.
    if (threats <= 0) return true;  // no first or last threat
    p.Call(skcall_scr_quest_objective_progress, {"songwriter_use_skills"});
    p.Call(skcall_scr_re_sound_threat_disappear);
    QXL_WITH(w, f, p.event) {
      // The last index is fixed and both threats are marked dead before any effect runs, so the
      // effects cannot shift which threats are meant. Five threats give 0 and 4; a single threat
      // gives 0 twice.
      const int32_t last = w.Self(sk_threat).Int() - 1;
      w.Self(sk_threat_dead)[0] = CValue(true);
      w.Self(sk_threat_dead)[last] = CValue(true);
      Death(w, 0);
      Hit(w, 0);
      Death(w, last);
      Hit(w, last);
    }
    p.Call(skcall_scr_ailment_cure_random_negative);
  } else if (name == "power_chord") {
    p.Call(skcall_scr_quest_objective_progress, {"songwriter_use_skills"});
    p.Call(skcall_scr_re_sound_threat_disappear);
    QXL_WITH(w, f, p.event) {
      // Each pass shatters the first "bomb" threat and then searches again from the start, as a
      // shattering may change the row under the loop. The number of passes is fixed beforehand,
      // which bounds the work: with four threats and two bombs, two passes can shatter and the
      // rest find nothing.
      const int32_t passes = w.Self(sk_threat).Int();
      for (int32_t pass = 0; pass < passes; ++pass) {
        for (int32_t i = 0; i < w.Self(sk_threat).Int(); ++i) {
          if (Skill_TextOf(w.Self(sk_threat_status)[i]) != "bomb") continue;
          Skill_CallByNameAs(w, skcall_scr_threat_shatter, {"all", i});
          break;
        }
      }
    }
  } else {
    return false;
  }
  return true;
}

// The riders' skills get one use back, up to their day's maximum.
void RiderRestore(const Play& p) {
  const CScriptFrame& f = p.f;
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const int32_t bonus = Skill_RiderBonus(f);
  const int32_t skills = f.Of(list, sk_skills).Int();
  for (int32_t i = 0; i < skills; ++i) {
    if (Skill_TextOf(f.Of(list, sk_skill_tribe)[i]) != "hh") continue;
    double uses = f.Of(list, sk_skill_active_uses)[i].Real() + 1;
    // With 3 base uses and a bonus of 2 the limit is 5; with 4 base uses the sum of 6 is cut to 5.
    // A count already at the limit is raised by one and brought straight back.
    double cap = f.Of(list, sk_skill_uses)[i].Real() + bonus;
    if (cap > 5) cap = 5;
    if (uses >= cap) uses = cap;
    // Comes after the limit, which would otherwise cut the 999 down to 5 at most.
    if (Skill_IsKidGame(f.Of(list, sk_skill)[i].Get())) uses = 999;
    f.Of(list, sk_skill_active_uses)[i] = CValue(uses);
  }
  p.Call(skcall_scr_create_floating_text_effect,
         {"Hitchhiker Skill uses +1", f.Call(fn_asset_get_index, {CValue("spr_skill_uses_icon")})});
  p.Call(skcall_scr_skill_ui_reload_skills);
}

// Every other shown entry of every bar gets one use, up to the skill's uses.
void TeamRefresh(const Play& p) {
  const CScriptFrame& f = p.f;
  // The bars are read through self, so this works only while the script runs as obj_skill_ui.
  const int32_t bars = f.Self(sk_skill_bars).Int();
  for (int32_t b = 0; b < bars; ++b) {
    const int32_t slots = f.Self(sk_skill_slots)[b].Int();
    for (int32_t s = 0; s < slots; ++s) {
      const CValue held = f.Self(sk_skill)[b][s].Get();
      // An entry of -1 is an empty slot. The played skill is compared by id, so it is passed over
      // on every bar that holds it, not just in the slot it was played from.
      if (held == -1 || held == p.skill) continue;
      const CValue most = f.Call(qxl_Script_scr_skill_get_uses, {held});
      f.Self(sk_skill_uses)[b][s] += CValue(1);
      if (f.Self(sk_skill_uses)[b][s].Get() > most) f.Self(sk_skill_uses)[b][s] = most;
    }
  }
}

bool OtherSkill(const Play& p, const std::string& name) {
  const CScriptFrame& f = p.f;
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  if (name == "safety_first") {
    p.Armour(2);
  } else if (name == "exploit") {
    p.Call(skcall_scr_stat_change, {"money", 20});
    p.Call(skcall_scr_road_event_add_threat, {p.event, "money", 2});
  } else if (name == "going_home") {
    // The flags and the armour are set before attackers are chosen, and ending the turn comes last
    // so that it finds all of this in place. It is called through w and runs as the road event.
    QXL_WITH(w, f, p.event) {
      w.Self(sk_flee_mode) = CValue(true);
      w.Self(sk_free_escape) = CValue(true);
      if (w.Self(sk_step_on_it_escape).Bool()) Skill_CallByNameAs(w, skcall_scr_road_event_add_armor, {3});
      Skill_CallByNameAs(w, skcall_scr_road_event_select_attackers, {0});
      w.Call(qxl_Script_scr_skill_end_turn);
    }
  } else if (name == "sleeper_armor") {
    p.Armour(4);
    // Only the bar shown at this moment is put to sleep.
    f.Self(sk_skill_bar_sleeping)[f.Self(sk_skill_bar_current).Int()] = CValue(true);
  } else if (name == "hiker_resource") {
    double amount = 1;
    p.Call(skcall_scr_sfx_play, {f.Call(fn_asset_get_index, {CValue("snd_skill_hiker")})});
    const std::string env = Skill_TextOf(f.Of(Game_ObjectIndex(f, "obj_road_controller"), sk_road_env));
    // In "city" and "town_country" the skill gives 1 armour and 1 of each resource, in every other
    // environment 2 of each.
    if (env != "city" && env != "town_country") amount = 2;
    p.Armour(amount);
    for (const char* resource : {"energy", "gas", "money", "durability"}) {
      p.Call(skcall_scr_stat_change, {resource, amount});
    }
  } else if (name == "team_refresh") {
    TeamRefresh(p);
  } else if (name == "lose_status") {
    p.Call(skcall_scr_ailment_cure_all);
  } else if (name == "refreshing_thoughts") {
    p.Call(skcall_scr_stat_change, {"energy", 3});
  } else if (name == "sing_along") {
    f.Self(sk_sing_along_active) = CValue(true);
    p.Call(skcall_scr_ailment_add, {"happy"});
  } else if (name == "hh_restore") {
    RiderRestore(p);
  } else if (name == "scavenge") {
    const CValue pick = f.Call(skfn_choose, {"cigarettes", "joint", "banana", "bandage", "coupon", "skittles", "gum2"});
    CValue id = p.Call(skcall_scr_item_get_id, {pick});
    // Guards the glovebox against an id of -1 when the drawn item is not found; the apple is then
    // added instead.
    if (Skill_Number(id, -1) == -1) {
      f.Call(fn_show_debug_message, {"NO ITEM FOUND FOR SCAVENGE, ADDED apple"});
      id = p.Call(skcall_scr_item_get_id, {"apple"});
    }
    p.Call(skcall_scr_gb_add_item, {id});
  } else if (name == "gourmet") {
    p.Call(skcall_scr_ailment_cure, {"starving"});
    p.Call(skcall_scr_ailment_cure, {"hungry"});
    // k is a slot in the trunk, or -1 when it holds no food. In that case the play still cures
    // hunger and gives 1 energy.
    const CValue k = p.Call(skcall_scr_trunk_get_random_item_tag, {"food"});
    double amount = 1;
    if (Skill_Number(k, -1) != -1) {
      const CValue held = f.Of(Game_ObjectIndex(f, "obj_inventory"), sk_item)[k.Int()].Get();
      const CValue price = f.Call(skfn_round, {CValue(Skill_Number(p.Call(skcall_scr_item_get_price, {held}), 0))});
      // The energy is the rounded price but at least 1: a price of 3.6 gives 4, and 0.4 rounds to
      // 0 and gives 1. The price has to be read before the removal, since k no longer stands for
      // that item afterwards.
      amount = price.Real() > 1 ? price.Real() : 1;
      p.Call(skcall_scr_item_trunk_remove, {k});
    }
    p.Call(skcall_scr_stat_change, {"energy", amount});
  } else if (name == "nice_wheels") {
    const CValue wheel = f.Of(stats, sk_upg_id)[5].Get();
    // An empty wheel slot has no effect to show.
    if (wheel != -1) p.Call(skcall_scr_road_event_do_wheel_effect, {wheel, true});
  } else if (name == "backrubber") {
    p.Call(skcall_scr_ailment_add, {"inspired"});
    p.Call(skcall_scr_ailment_add, {"tired"});
  } else if (name == "kid_game_3") {
    Game_CallByName(f, skcall_scr_road_event_add_armor, {3});
    p.Call(skcall_scr_stat_change, {"energy", 3});
    Skill_ReplaceOnShownBar(f, p.skill, "kid_game_1");
  } else {
    return false;
  }
  return true;
}

}  // namespace special_skills

// Finds the dev name of the played skill and offers it to the three groups in turn until one
// accepts it. A name that appeared in two groups would run only in the earlier one. The last
// result is ignored because no group follows, so an unknown name simply ends here.
QXL_SCRIPT(scr_skill_play_special) {
  const CValue event = Game_ObjectIndex(f, "obj_road_event");
  // Specials act on a running road event; outside one they do nothing.
  if (!f.Call(fn_instance_exists, {event}).Bool()) return;
  const special_skills::Play play{f, f.Arg(0), event, Game_ObjectIndex(f, "obj_skill_ui")};
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const std::string name = Skill_TextOf(f.Of(list, sk_skill)[play.skill.Int()]);
  if (special_skills::ShatterSkill(play, name)) return;
  if (special_skills::ThreatSkill(play, name)) return;
  special_skills::OtherSkill(play, name);
}

QXL_SCRIPT(scr_skill_play) {}

SK_BIND_SCRIPT(scr_skill_play_special)
SK_BIND_SCRIPT(scr_skill_play)
