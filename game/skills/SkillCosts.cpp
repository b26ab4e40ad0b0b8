// Paying a played skill (costs after their modifiers, floored at 0, money in
// tens), booking its use, the side effects of the seven skills that have
// them, and the end of the player's turn. Runs as obj_skill_ui.
// Invariants: a play always books one use (two while "scared") whatever it
// costs; a skill's remaining uses never stay below 0 (a play that leaves them
// at or under 0 sets 0 and counts one exhausted skill); the temporary cost
// modifiers survive only discount skills.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_costs {

bool HasAilment(const CScriptFrame& f, const char* name) {
  return Game_CallByName(f, skcall_scr_ailment_got, {name}).Bool();
}

// Amount of cost entry i as paid: table amount, the player's modifiers, not below 0.
double Paid(const CScriptFrame& f, const CValue& list, const CValue& skill, int32_t i, const CValue& resource) {
  // The additive modifiers come first and the multipliers receive their result: a table amount of
  // 3, a modifier of -1 and a doubling give 4, where the other order would give 5.
  double amount = f.Of(list, sk_skill_cost_amount)[skill.Int()][i].Real();
  amount += Skill_Number(Game_CallByName(f, skcall_scr_skill_stat_adjust_cost, {skill, resource}), 0);
  amount = Skill_Number(
      Game_CallByName(f, skcall_scr_skill_stat_adjust_cost_multipliers, {CValue(amount), skill, resource}), amount);
  // The floor keeps a large discount from turning into a gain, since scr_skill_do_costs books the
  // negated amount.
  return amount < 0 ? 0 : amount;
}

}  // namespace skill_costs

// Changes only the bar now shown, and every slot there that holds the skill, as the loop does not
// stop at the first. Copies on other bars and the uses stored for the slot stay as they are. The
// replacement is given by name and turned into an id here.
void Skill_ReplaceOnShownBar(const CScriptFrame& f, const CValue& skill, const char* next) {
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  const int32_t bar = f.Of(ui, sk_skill_bar_current).Int();
  const int32_t slots = f.Of(ui, sk_skill_slots)[bar].Int();
  for (int32_t i = 0; i < slots; ++i) {
    if (f.Of(ui, sk_skill)[bar][i].Get() != skill) continue;
    f.Call(fn_show_debug_message, {"found skill"});
    const std::string where = "bar: " + std::to_string(bar) + ",skill_slot: " + std::to_string(i);
    f.Call(fn_show_debug_message, {where.c_str()});
    f.Of(ui, sk_skill)[bar][i] = f.Call(qxl_Script_scr_skill_get_id, {next});
  }
}

QXL_SCRIPT(scr_skill_do_costs) {
  const CValue skill = f.Arg(0);
  const int32_t bar = f.Arg(1).Int(), slot = f.Arg(2).Int(), id = skill.Int();
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const int32_t costs = f.Of(list, sk_skill_costs)[id].Int();
  for (int32_t i = 0; i < costs; ++i) {
    const CValue resource = f.Of(list, sk_skill_cost)[id][i].Get();
    double amount = skill_costs::Paid(f, list, skill, i, resource);
    if (Skill_TextOf(resource) == "money") amount *= 10;  // the table counts money in tens
    Game_CallByName(f, skcall_scr_stat_change, {resource, CValue(-amount)});
    // Cured after the stat change, so the ailment is still in force while Paid works out this
    // energy cost. A card without an energy cost leaves it in place.
    if (skill_costs::HasAilment(f, "inspired") && Skill_TextOf(resource) == "energy") {
      Game_CallByName(f, skcall_scr_ailment_cure, {"inspired"});
    }
  }
  if (f.Self(sk_skill_driving_master_emblem)[bar][slot].Bool()) {
    const CValue trait = Game_CallByName(f, skcall_scr_trait_get_id, {"driving_mastery"});
    Game_CallByName(f, skcall_scr_create_passive_effect_flash_trait, {trait});
    Game_CallByName(f, skcall_scr_stat_change, {"durability", -1});
    Game_CallByName(f, skcall_scr_stat_change, {"gas", -1});
    Game_CallByName(f, skcall_scr_sfx_play, {f.Call(fn_asset_get_index, {CValue("snd_skill_mastery_1")})});
    Game_CallByName(f, skcall_scr_sfx_play, {f.Call(fn_asset_get_index, {CValue("snd_skill_mastery_2")})});
  }
  if (f.Of(list, sk_skill_swift)[id].Bool()) {
    const CValue brakes = Game_CallByName(f, skcall_scr_upgrade_get_id, {"sport_brakes"});
    if (Game_CallByName(f, skcall_scr_upgrade_got, {brakes}).Bool()) {
      Game_CallByName(f, skcall_scr_create_passive_effect_flash_upgrade, {brakes});
      // The loss is 2 with the perk and 1 without it, and needs both a swift skill and the
      // upgrade.
      const int n = Game_CallByName(f, skcall_scr_hh_got_perk, {"double_engine"}).Bool() ? 2 : 1;
      Game_CallByName(f, skcall_scr_stat_change, {"durability", -n, false, "Improved Brakes"});
    }
  }
  // Cleared only once the cost loop is done. A discount skill skips this, so the modifiers last
  // until a skill of another type is played.
  if (Skill_TextOf(f.Of(list, sk_skill_type)[id].Get()) != "discount") {
    f.Self(sk_temp_energy_cost_mod) = CValue(0);
    f.Self(sk_temp_gas_cost_mod) = CValue(0);
    f.Self(sk_temp_durability_cost_mod) = CValue(0);
    f.Self(sk_temp_money_cost_mod) = CValue(0);
  }
  // skills_used is the next free index of the list, so the entry has to be written before the
  // counter goes up; swapping them would leave a gap at the start.
  f.Self(sk_skill_used)[f.Self(sk_skills_used).Int()] = skill;
  f.Of(list, sk_skill_active_uses)[id] -= CValue(1);
  ++f.Self(sk_skills_used);
  // Uses are counted twice, per skill in active_uses and per bar slot in skill_uses, so a booking
  // has to lower both.
  f.Self(sk_skill_uses)[bar][slot] -= CValue(1);
  if (skill_costs::HasAilment(f, "scared")) {
    f.Self(sk_skill_uses)[bar][slot] -= CValue(1);
    f.Of(list, sk_skill_active_uses)[id] -= CValue(1);
    Game_CallByName(f, skcall_scr_ailment_cure, {"scared"});
  }
  f.Self(sk_skill_used_this_turn)[bar][slot] = CValue(true);
  // Tested once, after both bookings: with 1 use left, a scared play goes to -1, is set back to 0
  // and counts as a single exhausted skill.
  if (f.Of(list, sk_skill_active_uses)[id].Real() <= 0) {
    ++f.Self(sk_exhausted_skills);
    f.Of(list, sk_skill_active_uses)[id] = CValue(0);
  }
}

QXL_SCRIPT(scr_skill_basic_played) {
  const CValue skill = f.Arg(0);
  const std::string name = Skill_TextOf(f.Call(qxl_Script_scr_skill_get_devname, {skill}));
  if (name == "have_a_go") {
    // Once the trait is there the counter stops rising. Until then each play adds one to counter
    // 72, and the play that brings it level with counter 73 grants the trait.
    if (Game_CallByName(f, skcall_scr_got_trait, {"have_a_go_nerf"}).Bool()) return;
    const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
    f.Of(stats, sk_counter)[72] += CValue(1);
    if (f.Of(stats, sk_counter)[72].Get() >= f.Of(stats, sk_counter)[73].Get()) {
      Game_CallByName(f, skcall_scr_trait_gain, {"have_a_go_nerf"});
    }
  } else if (name == "apetite") {
    Game_CallByName(f, skcall_scr_ailment_add, {"hungry"});
  } else if (name == "tired_eyes") {
    if (Skill_TextOf(f.Of(Game_ObjectIndex(f, "obj_road_controller"), sk_road_type)) == "country") {
      Game_CallByName(f, skcall_scr_road_event_add_armor, {1});
    }
  } else if (name == "songwriter_setup" || name == "songwriter_soothe") {
    Game_CallByName(f, skcall_scr_quest_objective_progress, {"songwriter_use_skills"});
  } else if (name == "fixer") {
    const CValue destroyed = f.Of(Game_ObjectIndex(f, "obj_skill_ui"), sk_last_skill_threat_destroyed);
    Game_CallByName(f, skcall_scr_road_event_add_armor, {destroyed});
  } else if (name == "kid_game_1") {
    Skill_ReplaceOnShownBar(f, skill, "kid_game_2");
  }
}

QXL_SCRIPT(scr_skill_end_turn) {
  const CValue event = Game_ObjectIndex(f, "obj_road_event");
  f.Of(event, sk_turn_flash) = CValue(false);
  f.Of(event, sk_time) = f.Of(event, sk_time_max).Get();
  f.Of(event, sk_draw_time) = f.Of(event, sk_time_max).Get();
  f.Of(Game_ObjectIndex(f, "obj_skill_ui"), sk_mode) = CValue("waiting");
  // While the event is shattering its mode is left alone, so that phase is not cut short; the
  // clock and the skill bars' mode are reset in either case.
  if (Skill_TextOf(f.Of(event, sk_mode)) != "shattering") {
    f.Of(event, sk_wait_mode) = CValue("attacking");
    f.Of(event, sk_mode) = CValue("waiting");
  }
}

SK_BIND_SCRIPT(scr_skill_do_costs)
SK_BIND_SCRIPT(scr_skill_basic_played)
SK_BIND_SCRIPT(scr_skill_end_turn)
