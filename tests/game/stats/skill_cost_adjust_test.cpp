// A skill's cost in each resource after the driver's state: ailments, road
// buffs, upgrades, perks, riders aboard, the skill bar's own modifiers, and
// the rules that bring a cost to nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/stats/stats_world.h"

namespace skill_cost_adjust_test {

using stats_kit::Obj;

// Rows of the ailment table by dev name (its order is the save format's).
const std::map<std::string, int> kAilment = {{"social", 1},   {"hungry", 3},   {"inspired", 5}, {"satisfied", 6},
                                             {"starving", 7}, {"speeded", 10}, {"low", 11}};
// The skills of the test's skill list, by id.
const char* const kSkills[] = {"plain", "road_trip", "running_on_fumes", "social_free", "shady_deals"};

// One row is one question: a driver's state, a resource and a base cost, with the two numbers
// expected back. `adjustment` is the sum of the flat changes; `cost` is what the multiplier step
// makes of base plus adjustment. Hungry and starving add 1 and 2, so a base of 3 gives 3 and 6. A
// cost may go below zero: hungry with speeded is 1 - 5 = -4, and 3 - 4 = -1.
struct Case {
  const char* label;
  const char* resource;
  double base;
  int skill;  // index into kSkills, -1: no skill
  std::vector<const char*> ailments;
  std::set<std::string> upgrades;
  bool doubleEngine;
  double energyBuff, gasBuff;
  const char* road;
  bool night, fromBar;
  double adjustment, cost;  // the adjustment, and base + it through the multipliers
};

// The skill bar's modifiers: energy -2 for the next skill (a discount), gas +1, 2 exhausted skills.
const Case kCases[] = {
    {"hungry and starving", "energy", 3, 0, {"hungry", "starving"}, {}, false, 0, 0, "highway", false, false, 3, 6},
    {"speeded takes 5", "energy", 3, 0, {"hungry", "speeded"}, {}, false, 0, 0, "highway", false, false, -4, -1},
    {"satisfied and low", "energy", 3, 0, {"satisfied", "low"}, {}, false, 0, 0, "highway", false, false, 2, 5},
    {"inspired drops the rest", "energy", 3, 0, {"inspired", "low"}, {}, false, 1, 0, "highway", false, false, 1, 0},
    {"road trip, three riders", "energy", 5, 1, {}, {}, false, 0, 0, "highway", false, false, -3, 2},
    {"energy road buff", "energy", 2, -1, {}, {}, false, 2, 0, "highway", false, false, 2, 4},
    {"social free while social", "energy", 4, 3, {"social"}, {}, false, 0, 0, "highway", false, false, 0, 0},
    {"social free alone", "energy", 4, 3, {}, {}, false, 0, 0, "highway", false, false, 0, 4},
    {"discount on the bar", "energy", 3, 0, {}, {}, false, 0, 0, "highway", false, true, -2, 1},
    {"the bar's gas and fumes", "gas", 3, 2, {}, {}, false, 0, 0, "highway", false, true, -1, 2},
    {"fumes asked elsewhere", "gas", 3, 2, {}, {}, false, 0, 0, "highway", false, false, 0, 3},
    {"injection, perk, buffs", "gas", 2, 0, {}, {"fuel_injection"}, true, 0, 0.25, "highway", false, false, -1.5, 0.5},
    {"gas buffs alone", "gas", 2, 0, {}, {}, false, 0, 0.25, "highway", false, false, 0, 2},
    {"spoiler 1 on a rough road", "durability", 2, 0, {}, {"spoiler_1"}, false, 0, 0, "rough", false, false, 0, 2},
    {"spoiler 2 on a rough road", "durability", 2, 0, {}, {"spoiler_2"}, false, 0, 0, "rough", false, false, -1, 1},
    {"spoiler 1 on the motorway", "car_health", 2, 0, {}, {"spoiler_1"}, false, 0, 0, "motorway", false, false, -1, 1},
    {"manifold and perk", "carhealth", 3, 0, {}, {"exhaust_manifold"}, true, 0, 0, "highway", false, false, -2, 1},
    {"shady deals at night", "money", 4, 4, {}, {}, false, 0, 0, "highway", true, false, 0, 0},
    {"shady deals by day", "money", 4, 4, {}, {}, false, 0, 0, "highway", false, false, 0, 4},
    {"an unknown resource", "charm", 4, 0, {"hungry"}, {"fuel_injection"}, true, 3, 3, "rough", true, true, 0, 4},
};

TEST(SkillCostAdjust, EveryRuleOfEveryResource) {
  StatsWorld w;
  w.frames = 2;
  w.gameRoom = true;
  w.dashboard = false;
  // Until the cases run, the record's own step asks with nothing set.
  const Case none{"", "", 0, -1, {}, {}, false, 0, 0, "", false, false, 0, 0};
  const Case* current = &none;
  // Returning the name as its own id lets `scr_upgrade_got` look the upgrade up by name in the
  // row's set.
  w.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_upgrade_got"] = [&](const CScriptFrame& f) {
    // The text is tested first because `count` builds a std::string from it, which must not be
    // done from a null pointer.
    return CValue(f.Arg(0).Text() && current->upgrades.count(f.Arg(0).Text()) != 0);
  };
  w.answers["scr_hh_got_perk"] = [&](const CScriptFrame&) { return CValue(current->doubleEngine); };
  w.answers["scr_road_buffs_get_cost_mod"] = [&](const CScriptFrame& f) {
    // Anything other than gas gets the energy buff, so the row with an unknown resource also has a
    // non-zero buff on offer and has to ignore it.
    return CValue(stats_kit::IsText(f.Arg(0), "gas") ? current->gasBuff : current->energyBuff);
  };
  w.answers["scr_skill_get_stat_modifier"] = [](const CScriptFrame&) { return CValue(1); };
  std::vector<std::string> got;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue skills =
        f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_skill_list")});
    // A skill's id is its position in this list, which is why the rows can give an index into
    // `kSkills`. The order of the two must stay the same.
    for (int i = 0; i < int(std::size(kSkills)); ++i) f.Of(skills, var_skill)[i] = CValue(kSkills[i]);
    const CValue bar = Obj(f, "obj_skill_ui");
    // These modifiers stay set for every row, but count only when the bar itself asks. For
    // running_on_fumes on the bar, gas is +1 less 2 exhausted skills, or -1, and 3 becomes 2; the
    // same question asked elsewhere gives 0 and 3.
    f.Of(bar, var_energy_cost_mod) = CValue(0);
    f.Of(bar, var_temp_energy_cost_mod) = CValue(-2);
    f.Of(bar, var_gas_cost_mod) = CValue(1);
    f.Of(bar, var_temp_gas_cost_mod) = CValue(0);
    f.Of(bar, var_exhausted_skills) = CValue(2);
    const CValue social =
        f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_social_ui")});
    // Three riders take 3 off the energy cost of road_trip, so 5 becomes 2.
    f.Of(social, var_hhs) = CValue(3);
    const CValue stats = Obj(f, "obj_stats_controller");
    for (const Case& c : kCases) {
      current = &c;
      // The count decides how many slots are in force. Slots filled by an earlier row are not
      // cleared, so a row without ailments relies on the count of 0 to hide them.
      f.Of(stats, var_ailments) = CValue(int(c.ailments.size()));
      for (size_t i = 0; i < c.ailments.size(); ++i)
        f.Of(stats, var_ailment)[int(i)] = CValue(kAilment.at(c.ailments[i]));
      f.Of(Obj(f, "obj_road_controller"), var_road_type) = CValue(c.road);
      f.Of(stats, var_day_status) = CValue(c.night ? "night" : "day");
      const CValue skill(c.skill);
      CValue adjustment, cost;
      // A generic lambda, because it is called both with the plain frame and with the one QXL_WITH
      // supplies.
      auto ask = [&](auto& frame) {
        adjustment = frame.Call(qxl_Script_scr_skill_stat_adjust_cost, {skill, CValue(c.resource)});
        // The rules that make a skill free act here and not in the adjustment. social_free while
        // social has an adjustment of 0, and its 4 + 0 turns to 0 in this call; inspired likewise
        // turns 3 + 1 into 0.
        cost = frame.Call(qxl_Script_scr_skill_stat_adjust_cost_multipliers,
                          {CValue(c.base) + adjustment, skill, CValue(c.resource)});
      };
      if (c.fromBar) {
        // Asking from inside the bar's scope makes the bar the calling instance, which is how the
        // scripts can tell this question from one asked elsewhere.
        QXL_WITH(with, f, bar) ask(with);
      } else {
        ask(f);
      }
      got.push_back(StatsWorld_Number(adjustment.Real()) + " " + StatsWorld_Number(cost.Real()));
    }
  };
  ASSERT_EQ(StatsWorld_RunScenario(w, "tests/game/stats/skill_costs.scenario", nullptr), "");
  // Checked before the loop, since a run whose second step never came would leave `got` empty or
  // short.
  ASSERT_EQ(got.size(), std::size(kCases));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], StatsWorld_Number(kCases[i].adjustment) + " " + StatsWorld_Number(kCases[i].cost))
        << kCases[i].label;
  }
}

}  // namespace skill_cost_adjust_test
