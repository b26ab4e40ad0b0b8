// Resource changes and reads: bounds and the opening floor, the HUD's
// feedback (flash, segment losses, quarter mirrors), the trait, upgrade and
// perk reactions, the money roll and quest objective, the road log, the
// stats window texts, and amounts that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/stats/stats_test_names.h"
#include "tests/game/stats/stats_world.h"

namespace stats_change_test {

using stats_kit::Builtin;
using stats_kit::Obj;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
// Makes the change through the real script with the third argument true. Without a label the
// fourth argument is an undefined value, not an empty string.
void Change(const CScriptFrame& f, const char* stat, double amount, const char* label = nullptr) {
  f.Call(qxl_Script_scr_stat_change, {CValue(stat), CValue(amount), CValue(true), label ? CValue(label) : CValue()});
}
std::string Num(const CValue& v) { return StatsWorld_Number(v.Real()); }

// The HUD effects the stand-in makes: an instance per call at its place and depth.
CValue MakeEffect(const CScriptFrame& f) {
  // Argument 2 is skipped here because the instance needs only the place and the depth. `is` and
  // `delay` start at 1 and 0, and the caller can set its own values on the returned instance: the
  // energy segments end up with 0.25 and 19, 13 or 7.
  const CValue e = f.Call(fn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(3), Game_ObjectIndex(f, "obj_effect")});
  f.Of(e, var_is) = CValue(1);
  f.Of(e, var_delay) = CValue(0);
  return e;
}

// A world in the game room (a road controller on the road) or in room 0 (none);
// `body` runs after the second step, when the scene exists.
class StatChange : public ::testing::Test {
 protected:
  // The id lookups return the name they are given, so the sets of upgrades and traits can hold
  // plain names. Every quest gets id 7, which is the number to expect in the recorded objective
  // calls.
  void SetUp() override {
    world_.frames = 2;
    world_.answers["scr_create_gui_effect"] = &MakeEffect;
    world_.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
    world_.answers["scr_trait_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
    world_.answers["scr_quest_get_id"] = [](const CScriptFrame&) { return CValue(7); };
    // Captures the fixture and not a copy of the set, so a test can change its upgrades, traits or
    // perk between runs without installing the answers again.
    world_.answers["scr_upgrade_got"] = [this](const CScriptFrame& f) {
      return CValue(f.Arg(0).Text() != nullptr && upgrades_.count(f.Arg(0).Text()) != 0);
    };
    world_.answers["scr_got_trait"] = [this](const CScriptFrame& f) {
      return CValue(f.Arg(0).Text() != nullptr && traits_.count(f.Arg(0).Text()) != 0);
    };
    world_.answers["scr_hh_got_perk"] = [this](const CScriptFrame&) { return CValue(doubleEngine_); };
  }
  // `body` runs in the callback for step 2, and with 2 frames that is the last step. What it reads
  // straight after a change is therefore the change's own effect, with no later step to move
  // tweens or remove effects.
  void Run(bool gameRoom, std::function<void(const CScriptFrame&)> body) {
    world_.gameRoom = gameRoom;
    world_.dashboard = false;
    world_.after = [body](const CScriptFrame& f, int n) {
      if (n == 2) body(f);
    };
    ASSERT_EQ(StatsWorld_Run(world_), "");
  }
  // The effects made, as "sprite x y depth colour is delay xscale yscale".
  static std::vector<std::string> Effects(const CScriptFrame& f, int from = 0) {
    std::vector<std::string> out;
    const int n = f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_effect")}).Int();
    // Starting at `from` leaves out effects listed earlier. A caller passes the size of its
    // previous list to get just those made since.
    for (int i = from; i < n; ++i) {
      const CValue e = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_effect"), CValue(i)});
      // The fields come out as x, y, `is`, `delay`, x scale and y scale. "28 221 0.25 19 1 1" is
      // an effect at (28, 221) that advances by 0.25 and waits 19.
      out.push_back(Num(Builtin(f, e, "x")) + " " + Num(Builtin(f, e, "y")) + " " + Num(f.Of(e, var_is)) + " " +
                    Num(f.Of(e, var_delay)) + " " + Num(Builtin(f, e, "image_xscale")) + " " +
                    Num(Builtin(f, e, "image_yscale")));
    }
    return out;
  }
  StatsWorld world_;
  std::set<std::string> upgrades_, traits_;
  bool doubleEngine_ = false;
};

// Each row starts from a set value and goes past a bound. Gas at 12 + 5 stops at 13, car health at
// 26 + 5 stops at 27, and money stops at 99999.99. The three names for car health all have to
// reach the same field.
TEST_F(StatChange, BoundsAndTheOpeningFloor) {
  struct Case {
    const char* stat;
    const CVariableBinding* value;
    double start, amount;
    bool opening;
    double expected;
  } const cases[] = {
      {"money", &var_money, 99999, 5, false, 99999.99},
      {"money", &var_money, 3, -10, true, 0},
      {"gas", &var_gas, 2, -5, true, 1},
      {"gas", &var_gas, 2, -5, false, 0},
      {"gas", &var_gas, 12, 5, false, 13},
      {"energy", &var_energy, 2, -5, true, 1},
      {"carhealth", &var_car_health, 2, -5, true, 1},
      {"durability", &var_car_health, 2, -5, false, 0},
      {"car_health", &var_car_health, 26, 5, false, 27},
  };
  std::vector<std::string> got;
  Run(true, [&](const CScriptFrame& f) {
    for (const Case& c : cases) {
      // Switches the opening floor on or off. With it on, gas at 2 - 5 stops at 1; with it off,
      // the same loss goes to 0. Money has a floor of 0 even with the switch on.
      f.Of(Stats(f), var_counter)[42] = CValue(c.opening);
      f.Of(Stats(f), *c.value) = CValue(c.start);
      Change(f, c.stat, c.amount);
      got.push_back(std::string(c.stat) + " " + Num(f.Of(Stats(f), *c.value)));
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    // `at` throws when an entry is missing, so a run that ended early fails here and does not read
    // past the end of the vector.
    EXPECT_EQ(got.at(i), std::string(cases[i].stat) + " " + StatsWorld_Number(cases[i].expected)) << i;
  }
}

TEST_F(StatChange, UnknownNamesAndBadAmountsChangeNothing) {
  std::string values;
  Run(true, [&](const CScriptFrame& f) {
    // Cleared inside the body so that calls made by the world's first two steps don't count
    // against the check below.
    world_.calls.clear();
    Change(f, "fuel", 5);
    f.Of(Stats(f), var_money) = CValue(50);
    f.Call(qxl_Script_scr_stat_change, {CValue("money"), CValue(std::nan(""))});
    f.Call(qxl_Script_scr_stat_change, {CValue("gas"), CValue(std::numeric_limits<double>::infinity())});
    // A number given as text is refused just like NaN and infinity: the "3" is not converted, and
    // energy stays at 10.
    f.Call(qxl_Script_scr_stat_change, {CValue("energy"), CValue("3")});
    values = Num(f.Of(Stats(f), var_money)) + " " + Num(f.Of(Stats(f), var_gas)) + " " +
             Num(f.Of(Stats(f), var_energy)) + " " + Num(f.Call(qxl_Script_scr_stat_check, {CValue("fuel")}));
    // A stored 0.2 is read back as 1, so gas that is nearly gone does not show as empty.
    f.Of(Stats(f), var_gas) = CValue(0.2);
    values += " " + Num(f.Call(qxl_Script_scr_stat_check, {CValue("gas")}));
  });
  EXPECT_EQ(values, "50 13 10 -1 1");
  // Nothing shown, logged or rolled for any of them; each bad amount is one line.
  for (const std::string& call : world_.calls) {
    // `rfind` with position 0 tests for a prefix. Upgrade lookups are the one kind of call
    // allowed, because they only ask and change nothing.
    EXPECT_TRUE(call.rfind("scr_upgrade_", 0) == 0) << call;
  }
  EXPECT_EQ(StatsWorld_Lines(world_, "is not a finite number"), 3u) << world_.console;
}

TEST_F(StatChange, EnergyLossFlashesRedAndLosesSegmentsTopFirst) {
  std::vector<std::string> effects, zero;
  Run(true, [&](const CScriptFrame& f) {
    f.Of(Stats(f), var_energy) = CValue(7);
    // Clearing here makes the five effect calls counted below belong to the two changes alone: one
    // flash and three segments for the loss, then one flash for the change of 0.
    world_.calls.clear();
    Change(f, "energy", -3);
    effects = Effects(f);
    const size_t made = effects.size();
    Change(f, "energy", 0);
    zero = Effects(f, int(made));
  });
  // The flash over the gauge, then segments 4, 5 and 6 (x 4 + k x 6) starting after 19, 13 and 7 frames.
  const std::vector<std::string> expected = {"2 219 1 0 1 1", "28 221 0.25 19 1 1", "34 221 0.25 13 1 1",
                                             "40 221 0.25 7 1 1"};
  EXPECT_EQ(effects, expected);
  const auto flashes = StatsWorld_Calls(world_, "scr_create_gui_effect");
  ASSERT_EQ(flashes.size(), 5u);
  EXPECT_EQ(flashes[0].rfind("scr_create_gui_effect(2, 219, ", 0), 0u) << flashes[0];
  EXPECT_NE(flashes[0].find(", -99, 5, 255, 1)"), std::string::npos) << "a red flash: " << flashes[0];
  EXPECT_NE(flashes[4].find(", 5, 32768, 1)"), std::string::npos) << "a change of 0 flashes green: " << flashes[4];
  EXPECT_EQ(zero.size(), 1u);
  // One floating number, for the loss only.
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_stat_change_effect"),
            std::vector<std::string>{"scr_create_stat_change_effect(energy, -3, )"});
}

TEST_F(StatChange, CarHealthLossMirrorsTheLostQuarter) {
  std::vector<std::string> one, two;
  Run(true, [&](const CScriptFrame& f) {
    Change(f, "car_health", -1);
    one = Effects(f);
    // Drops the calls of the first loss, so the single wear call expected at the end belongs to
    // the second. A loss of 2 makes one such call, not one per point.
    world_.calls.clear();
    Change(f, "durability", -2);
    two = Effects(f, int(one.size()));
  });
  // 27 - 1: h 26 is segment 6, quarter 2 (x scale 1, y scale -1, one pixel up).
  // Seven 7-px segments centred at 35 (offset 8): x = 408 + 8 + 6 x 8 + 3, y 226 - 1.
  EXPECT_EQ(one, std::vector<std::string>{"467 225 1 0 1 -1"});
  // 26 - 2: h 24 and 25, segment 6 quarters 0 and 1, started together.
  EXPECT_EQ(two, (std::vector<std::string>{"468 226 1 0 -1 1", "468 225 1 0 -1 -1"}));
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_car_wear_inc"), std::vector<std::string>{"scr_car_wear_inc(undefined, 1)"});
}

TEST_F(StatChange, TraitsUpgradesAndPerksReactToCarHealth) {
  struct Case {
    const char* name;
    std::set<std::string> traits, upgrades;
    bool roadEvent, doubleEngine;
    double start, amount;
    const char* stat;
    double car, gas;
    const char* shatter;  // the shatter call, or ""
  } const cases[] = {
      {"savvy gain of 2 adds 3", {"car_savvy"}, {}, false, false, 20, 2, "car_health", 23, 13, ""},
      {"savvy leaves a gain below 1", {"car_savvy"}, {}, false, false, 20, 0.5, "car_health", 20.5, 13, ""},
      {"old compressor below half sends damage to gas",
       {},
       {"compressor_old"},
       false,
       false,
       10,
       -2,
       "durability",
       10,
       11,
       ""},
      {"old compressor takes the third name too",
       {},
       {"compressor_old"},
       false,
       false,
       10,
       -2,
       "carhealth",
       10,
       11,
       ""},
      {"old compressor at half or more", {}, {"compressor_old"}, false, false, 14, -2, "durability", 12, 13, ""},
      {"compressor in a road event",
       {},
       {"compressor"},
       true,
       false,
       20,
       -1,
       "car_health",
       19,
       13,
       "scr_threat_shatter_start(all, 1, passive)"},
      {"compressor with the double engine",
       {},
       {"compressor"},
       true,
       true,
       20,
       -1,
       "car_health",
       19,
       13,
       "scr_threat_shatter_start(all, 2, passive)"},
      {"compressor outside road events", {}, {"compressor"}, false, false, 20, -1, "car_health", 19, 13, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traits_ = c.traits;
    upgrades_ = c.upgrades;
    doubleEngine_ = c.doubleEngine;
    world_.calls.clear();
    std::string got;
    Run(true, [&](const CScriptFrame& f) {
      if (c.roadEvent) {
        const CValue e =
            f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_road_event")});
        // The mode comes back as the last argument of the expected shatter call, so the value set
        // here and the "passive" in the table must agree.
        f.Of(e, var_mode) = CValue("passive");
      }
      f.Of(Stats(f), var_car_health) = CValue(c.start);
      // Setting up the event and the starting value comes first, so that the record holds just
      // what this one change caused.
      world_.calls.clear();
      Change(f, c.stat, c.amount);
      got = Num(f.Of(Stats(f), var_car_health)) + " " + Num(f.Of(Stats(f), var_gas));
    });
    EXPECT_EQ(got, StatsWorld_Number(c.car) + " " + StatsWorld_Number(c.gas));
    const auto shatters = StatsWorld_Calls(world_, "scr_threat_shatter_start");
    EXPECT_EQ(shatters.empty() ? std::string() : shatters.front(), c.shatter);
    const auto numbers = StatsWorld_Calls(world_, "scr_create_stat_change_effect");
    ASSERT_EQ(numbers.size(), 1u);
    // The floating number names what changed, by what.
    const bool gas = c.gas != 13;
    // The expected amount is what really changed, not what was asked for: 23 - 20 = 3 for the
    // savvy gain of 2. When car health has not moved the loss went to gas, so the difference of 0
    // is replaced by the requested -2. Only the start of the call is compared, which leaves the
    // label after it free.
    EXPECT_EQ(numbers[0].rfind(std::string("scr_create_stat_change_effect(") + (gas ? "gas" : c.stat) + ", " +
                                   StatsWorld_Number(c.car - c.start == 0 ? c.amount : c.car - c.start),
                               0),
              0u)
        << numbers[0];
    // A redirected loss adds no scratches.
    if (gas) {
      EXPECT_TRUE(StatsWorld_Calls(world_, "scr_car_wear_inc").empty());
    }
  }
}

// The first half follows the rolling money display, the second the quest objective tied to an
// amount of money. Both go through the same change script, so the record is cleared between them.
TEST_F(StatChange, MoneyRollsAndKeepsTheDebtObjective) {
  std::vector<std::string> rolls;
  Run(true, [&](const CScriptFrame& f) {
    const CValue s = Stats(f);
    auto roll = [&] {
      rolls.push_back(Num(f.Of(s, var_money_tween_time)) + " " + Num(f.Of(s, var_money_tween_start)) + "->" +
                      Num(f.Of(s, var_money_tween_goal)) + " t" + Num(f.Of(s, var_money_tween_t)));
    };
    f.Of(s, var_money) = CValue(100);
    f.Of(s, var_money_draw) = CValue(100);
    Change(f, "money", 10);
    roll();
    // A change during a roll starts the new one from the amount on show, 104, and not from the old
    // goal of 110. The goal is the stored money, 110 - 100 = 10, and the tween's time goes back to
    // 0.
    f.Of(s, var_money_draw) = CValue(104);  // partway through the roll
    f.Of(s, var_money_tween_t) = CValue(5);
    Change(f, "money", -100);
    roll();
    world_.calls.clear();
    // Written straight to the field, so nothing reacts to 310 itself. The loss of 20 gives 290 and
    // takes the objective back; the gain of 10 gives 300 and completes it again, so exactly 300 is
    // enough.
    f.Of(s, var_money) = CValue(310);
    Change(f, "money", -20);
    Change(f, "money", 10);
  });
  EXPECT_EQ(rolls, (std::vector<std::string>{"22 100->110 t0", "72 104->10 t0"}));
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_quest_objective_uncomplete"),
            std::vector<std::string>{"scr_quest_objective_uncomplete(7, 0)"});
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_quest_objective_complete"),
            std::vector<std::string>{"scr_quest_objective_complete(7, 0)"});
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_road_log_stat_change").size(), 2u);
}

// Away from the road screen the value, bounds, quest and roll apply, and no HUD effect or road log.
TEST_F(StatChange, WithoutARoadControllerOnlyTheRecordChanges) {
  std::string got;
  Run(false, [&](const CScriptFrame& f) {
    world_.calls.clear();
    Change(f, "energy", -3);
    Change(f, "car_health", -30);
    Change(f, "money", 500);
    got = Num(f.Of(Stats(f), var_energy)) + " " + Num(f.Of(Stats(f), var_car_health)) + " " +
          Num(f.Of(Stats(f), var_money)) + " " + Num(f.Of(Stats(f), var_money_tween_time));
  });
  // From the starting values: energy 10 - 3 = 7, car health 27 - 30 raised to the floor of 1, and
  // money 75.5 + 500 = 575.5. The last number is the length of the money roll.
  EXPECT_EQ(got, "7 1 575.5 250");
  EXPECT_TRUE(StatsWorld_Calls(world_, "scr_create_gui_effect").empty());
  EXPECT_TRUE(StatsWorld_Calls(world_, "scr_road_log_stat_change").empty());
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_quest_objective_complete").size(), 1u);
  // The floating numbers do not depend on the road controller: all three changes still ask for
  // one.
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_stat_change_effect").size(), 3u);
}

TEST_F(StatChange, StatsWindowTexts) {
  struct Case {
    std::set<std::string> ailments;
    double gasBuff;
    const char *energyMod, *gasMod, *drain;
  } const cases[] = {
      {{}, 0, "Energy Cost Mod.: 0", "Gas Cost Mod.: 100%", "Gas Drain.: 100%"},
      {{"hungry", "starving"}, 0, "Energy Cost Mod.: 3", "Gas Cost Mod.: 100%", "Gas Drain.: 100%"},
      {{"satisfied"}, 0.2, "Energy Cost Mod.: -1", "Gas Cost Mod.: 80%", "Gas Drain.: 100%"},
      {{"zone"}, 0, "Energy Cost Mod.: 0", "Gas Cost Mod.: 100%", "Gas Drain.: 75%"},
  };
  for (const Case& c : cases) {
    // The ailments and the buff are copied into the answers, which stay installed in the shared
    // world until the next row replaces them.
    std::set<std::string> ailing = c.ailments;
    world_.answers["scr_ailment_got"] = [ailing](const CScriptFrame& f) {
      return CValue(f.Arg(0).Text() != nullptr && ailing.count(f.Arg(0).Text()) != 0);
    };
    const double buff = c.gasBuff;
    world_.answers["scr_road_buffs_get_cost_mod"] = [buff](const CScriptFrame& f) {
      // Only gas gets the buff, so the 0.2 shows up as a gas cost of 80% while the energy line
      // keeps the -1 that satisfied gives.
      return CValue(stats_kit::IsText(f.Arg(0), "gas") ? buff : 0.0);
    };
    std::vector<std::string> columns;
    Run(false, [&](const CScriptFrame& f) {
      const CValue s = Stats(f);
      for (int col = 0; col < 2; ++col) {
        std::string text;
        const int rows = f.Of(s, var_sw_part_rows)[col].Get().Int();
        // Every row is closed with a bar, so a missing, extra or misplaced row changes the joined
        // text and fails the comparison.
        for (int r = 0; r < rows; ++r) text += std::string(f.Of(s, var_sw_part_text)[col][r].Get().Text()) + "|";
        columns.push_back(text);
      }
    });
    // Guards the two reads below, since `columns` stays empty when the body did not run.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0],
              std::string("_-_-Player-_-_|Energy: 10/10|Socialmod: ") + "  1.00|Money: 75.50|" + c.energyMod + "|");
    EXPECT_EQ(columns[1], std::string("_-_-Car-_-_|Gas: 13/13|Durability: 27/27|") + c.gasMod +
                              "|Durability Cost Mod.: 100%|" + c.drain + "|");
  }
}

}  // namespace stats_change_test
