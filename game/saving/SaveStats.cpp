// The player's run state: resources, clock and date, traits, ailments, the
// car and its upgrades, the run counters, memories and the car's wear, and
// the introspection discard pile.
// Invariant: counters are always the fixed 83 keys; every list writes its
// count key, and table entries go by dev name where the loader looks names up.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/garage/GarageScripts.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"
#include "game/skills/SkillBarScripts.h"
#include "game/stats/StatsScripts.h"
#include "game/talk/TalkScripts.h"

namespace save_stats {
using namespace save_kit;

CValue At(const CValue& stats, const CScriptFrame& f, const CVariableBinding& field, int i) {
  const CValue a = f.Of(stats, field);
  return i >= 0 && i < a.Length() ? a[i] : CValue();
}

void RunState(const CScriptFrame& f, const CValue& s) {
  for (const char* stat : {"money", "gas", "energy", "car_health"}) {
    // The stat name serves both as the argument of scr_stat_check and as the key, so changing a
    // name in the list changes the saved format as well as the lookup.
    Real(f, "stats", stat, CallScript(f, svcall_scr_stat_check, qxl_Script_scr_stat_check, {CValue(stat)}));
  }
  Real(f, "stats", "portrait", f.Of(s, sv_rw_portrait_current));
  Real(f, "stats", "road_level", f.Of(s, sv_road_level));
  Real(f, "stats", "day", f.Of(s, sv_day));
  Real(f, "stats", "month", f.Of(s, sv_month));
  Real(f, "stats", "time_hour", f.Of(s, sv_time_hour));
  Real(f, "stats", "time_minute", f.Of(s, sv_time_minute));
  Text(f, "stats", "day_status", f.Of(s, sv_day_status));
  Real(f, "stats", "roads_done", G(f, sv_ROADS_DONE));
  Real(f, "stats", "skill_points", f.Of(s, sv_skill_points));
  // The count is cut to an int once, and that int is both written and used as the loop bound, so
  // the count key matches the entries: 2.7 would store 2 and write traits 0 and 1.
  const int traits = int(Num(f.Of(s, sv_traits), 0));
  Real(f, "stats", "traits", CValue(traits));
  for (int i = 0; i < traits; ++i) {
    Text(f, "stats", Key("trait_", i),
         CallScript(f, svcall_scr_trait_get_dev_name, qxl_Script_scr_trait_get_dev_name, {At(s, f, sv_trait, i)}));
  }
  const int ailments = int(Num(f.Of(s, sv_ailments), 0));
  Real(f, "stats", "ailments", CValue(ailments));
  for (int i = 0; i < ailments; ++i) {
    Real(f, "stats", Key("ailment_", i), At(s, f, sv_ailment, i));
    Real(f, "stats", Key("ailment_timer_", i), At(s, f, sv_ailment_timer, i));
    Real(f, "stats", Key("ailment_timer_max", i), At(s, f, sv_ailment_timer_max, i));
  }
  Real(f, "stats", "tired_stacks", f.Of(s, sv_tired_stacks));
  Real(f, "stats", "current_car", G(f, sv_CURRENT_CAR));
  const int slots = int(Num(f.Of(s, sv_upg_slots), 0));
  for (int i = 0; i < slots; ++i) {
    // A slot past the end of upg_id still gets its key: At returns undefined and the dev-name
    // script is asked about that.
    Text(f, "stats", Key("upg_", i),
         CallScript(f, svcall_scr_upgrade_get_dev_name, qxl_Script_scr_upgrade_get_dev_name, {At(s, f, sv_upg_id, i)}));
  }
}

void Lasting(const CScriptFrame& f, const CValue& s) {
  // The bound is the constant, not the length of the array, so a shorter array still gets every
  // key, with undefined passed as the value of the missing ones.
  for (int i = 0; i < kCounters; ++i) Real(f, "stats", Key("counter_", i), At(s, f, sv_counter, i));
  Real(f, "stats", "memories", f.Of(s, sv_memories));
  for (int i = 0; i < Num(f.Of(s, sv_memories), 0); ++i) Text(f, "stats", Key("memory_", i), At(s, f, sv_memory, i));
  Real(f, "stats", "wears", f.Of(s, sv_car_wears));
  for (int i = 0; i < Num(f.Of(s, sv_car_wears), 0); ++i) {
    Real(f, "stats", Key("wear_", i), At(s, f, sv_car_wear, i));
    Real(f, "stats", Key("wear_alpha_current_", i), At(s, f, sv_car_wear_alpha_current, i));
    const int sprites = int(Num(At(s, f, sv_car_wear_sprites, i), 0));
    Real(f, "stats", Key("wear_sprites_", i), CValue(sprites));
    const CValue alphas = At(s, f, sv_car_wear_alpha, i);
    for (int j = 0; j < sprites; ++j) {
      // The sprite count and the alpha row can differ in length. With three sprites and two
      // alphas, three keys are written and the third is given undefined.
      Real(f, "stats", Key("wear_sprite_alpha_", i, j), j < alphas.Length() ? alphas[j] : CValue());
    }
  }
}

void Discards(const CWith& w, const CScriptFrame& f) {
  const CValue pile = w.Self(sv_introspection_discard_pile);
  const CValue deck = pile.Obj() != nullptr ? CValue(Var(pile, sv_deck)) : CValue();
  // The list is asked for its size at each loop test and again for the final count. A pile that is
  // no object leaves deck undefined, which gives 0 here without calling ds_list_size.
  const auto size = [&] { return IsNumber(deck) ? Num(f.Call(svfn_ds_list_size, {deck}), 0) : 0; };
  for (int i = 0; i < size(); ++i) {
    const CValue card = f.Call(svfn_ds_list_find_value, {deck, CValue(i)});
    // An entry that is no object is passed on as id -1 rather than skipped, so the numbering of
    // the discards has no gaps and agrees with discard_size.
    const CValue id = card.Obj() != nullptr ? CValue(Var(card, sv_introspection_id)) : CValue(-1);
    Text(f, "introspection", Key("discard_", i),
         CallScript(f, svcall_scr_introspection_get_name, qxl_Script_scr_introspection_get_name, {id}));
  }
  Real(f, "introspection", "discard_size", CValue(size()));
}

}  // namespace save_stats

QXL_SCRIPT(scr_save_stats) {
  using namespace save_kit;
  const CValue s = Obj(f, "obj_stats_controller");
  if (Exists(f, "obj_stats_controller")) {
    // scr_save_game_start calls this script only with END_SAVE unset, so both parts run there.
    // Under any other caller a set flag drops the run state, while the counters, memories and wear
    // are still written.
    if (!Flag(G(f, sv_END_SAVE))) save_stats::RunState(f, s);
    save_stats::Lasting(f, s);
  }
  QXL_WITH(w, f, s) save_stats::Discards(w, f);
}

SAVE_BIND_SCRIPT(scr_save_stats)
