// What a skill costs in each resource, given the driver's state: the
// additive adjustment (ailments, road buffs, upgrades, perks, the skill
// bar's own modifiers) and the rules that bring a cost to nothing.
// Invariant: both scripts only read; an unknown resource gets 0 and the
// amount unchanged; the skill bar's modifiers count only when it asks.
#include "engine/value/Instance.h"
#include "game/stats/AilmentKit.h"
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsScripts.h"

namespace skill_cost_adjust {

using namespace stats_kit;
using ailment_kit::Got;

bool IsCarHealth(const CValue& resource) {
  return IsText(resource, "durability") || IsText(resource, "car_health") || IsText(resource, "carhealth");
}

// The skill's dev name is `name` (never for the id -1).
bool SkillIs(const CScriptFrame& f, const CValue& skill, const char* name) {
  if (!IsNumber(skill) || skill.Real() < 0) return false;
  return IsText(f.Of(Obj(f, "obj_skill_list"), var_skill)[skill.Int()].Get(), name);
}

bool CallerIsSkillBar(const CScriptFrame& f) {
  const CValue bar = Game_ObjectIndex(f, "obj_skill_ui");
  return f.self != nullptr && f.self->m_kind == OBJECT_KIND_INSTANCE && bar.Real() >= 0 &&
         Script_Instance(f.self)->m_objectIndex == bar.Int();
}

// The skill bar's standing and next-skill modifiers of one resource.
CValue BarMods(const CScriptFrame& f, const CVariableBinding& standing, const CVariableBinding& next) {
  if (!CallerIsSkillBar(f)) return CValue(0);
  return Num(f.Self(standing), 0) + Num(f.Self(next), 0);
}

CValue StatModifier(const CScriptFrame& f) { return Game_CallByName(f, call_scr_skill_get_stat_modifier, {"gas"}); }

// An upgrade's point off, and one more with the "double_engine" perk.
double UpgradeOff(const CScriptFrame& f, const char* upgrade) {
  if (!UpgradeInstalled(f, upgrade)) return 0;
  return HasPerk(f, "double_engine") ? 2 : 1;
}

CValue Energy(const CScriptFrame& f, const CValue& skill) {
  CValue a = BarMods(f, var_energy_cost_mod, var_temp_energy_cost_mod);
  const CValue list = Obj(f, "obj_ailment_list");
  if (Got(f, "hungry")) a += 1;
  if (Got(f, "starving")) a += 2;
  if (Got(f, "satisfied")) a -= 1;
  if (Got(f, "speeded")) a -= CValue(f.Of(list, var_speeded_amount));
  if (Got(f, "low")) a += CValue(f.Of(list, var_low_amount));
  if (Got(f, "inspired")) a = CValue(0);
  if (SkillIs(f, skill, "road_trip")) a -= Num(Read(f, "obj_social_ui", var_hhs), 0) * StatModifier(f);
  return a + Num(Game_CallByName(f, call_scr_road_buffs_get_cost_mod, {"energy"}), 0);
}

CValue Gas(const CScriptFrame& f, const CValue& skill) {
  CValue a = BarMods(f, var_gas_cost_mod, var_temp_gas_cost_mod);
  // Only the skill bar counts exhausted skills; anyone else asks with none.
  if (SkillIs(f, skill, "running_on_fumes") && CallerIsSkillBar(f)) {
    a -= Num(f.Self(var_exhausted_skills), 0) * StatModifier(f);
  }
  a -= UpgradeOff(f, "fuel_injection");
  const CValue buffs = Num(Game_CallByName(f, call_scr_road_buffs_get_cost_mod, {"gas"}), 0);
  return a - a * buffs;
}

CValue CarHealth(const CScriptFrame& f) {
  CValue a = BarMods(f, var_durability_cost_mod, var_temp_durability_cost_mod);
  const CValue road = Read(f, "obj_road_controller", var_road_type);
  if (IsText(road, "motorway") && UpgradeInstalled(f, "spoiler_1")) a -= 1;
  if (IsText(road, "rough") && UpgradeInstalled(f, "spoiler_2")) a -= 1;
  return a - UpgradeOff(f, "exhaust_manifold");
}

}  // namespace skill_cost_adjust

QXL_SCRIPT(scr_skill_stat_adjust_cost) {
  using namespace skill_cost_adjust;
  const CValue skill = f.Arg(0), resource = f.Arg(1);
  if (stats_kit::IsText(resource, "energy")) {
    f.Return(Energy(f, skill));
  } else if (stats_kit::IsText(resource, "gas")) {
    f.Return(Gas(f, skill));
  } else if (IsCarHealth(resource)) {
    f.Return(CarHealth(f));
  } else if (stats_kit::IsText(resource, "money")) {
    f.Return(BarMods(f, var_money_cost_mod, var_temp_money_cost_mod));
  } else {
    f.Return(CValue(0));
  }
}

QXL_SCRIPT(scr_skill_stat_adjust_cost_multipliers) {
  using namespace skill_cost_adjust;
  CValue amount = f.Arg(0);
  const CValue skill = f.Arg(1), resource = f.Arg(2);
  if (stats_kit::IsText(resource, "energy")) {
    if (ailment_kit::Got(f, "inspired")) amount = CValue(0);
    if (SkillIs(f, skill, "social_free") && ailment_kit::Got(f, "social")) amount *= 0;
  } else if (stats_kit::IsText(resource, "money")) {
    if (SkillIs(f, skill, "shady_deals") && stats_kit::Flag(Game_CallByName(f, call_scr_is_night))) amount *= 0;
  }
  f.Return(amount);
}

STATS_BIND_SCRIPT(scr_skill_stat_adjust_cost)
STATS_BIND_SCRIPT(scr_skill_stat_adjust_cost_multipliers)
