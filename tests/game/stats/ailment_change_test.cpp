// Gaining and curing ailments on the real scripts: the limit of six and its
// rotation, escalation (hungry, drunk), kinds that cancel each other,
// upgrades that protect, traits earned, riders' perks, stacks, the rebuild
// of the held slots and the kinds that come back after a cure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace ailment_change_test {

using stats_kit::Obj;

QXL_BUILTIN(array_length);

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
std::string Num(const CValue& v) { return StatsWorld_Number(v.Real()); }

void Add(const CScriptFrame& f, const char* name) { f.Call(qxl_Script_scr_ailment_add, {CValue(name)}); }
void Cure(const CScriptFrame& f, const char* name, CValue show = CValue()) {
  f.Call(qxl_Script_scr_ailment_cure, {CValue(name), show});
}

// The held slots as "name timer/max", in slot order.
std::string Slots(const CScriptFrame& f) {
  const CValue s = Stats(f);
  std::string out;
  for (int i = 0; i < CValue(f.Of(s, var_ailments)).Int(); ++i) {
    const CValue name = f.Call(qxl_Script_scr_ailment_get_dev_name, {f.Of(s, var_ailment)[i].Get()});
    out += (i ? ", " : "") + std::string(name.Text() ? name.Text() : "?") + " " +
           Num(f.Of(s, var_ailment_timer)[i].Get()) + "/" + Num(f.Of(s, var_ailment_timer_max)[i].Get());
  }
  return out;
}

// A world in room 0 (or the game room) whose traits, perks and upgrades are
// the test's; the gain and the cure are the real scripts.
class AilmentChange : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.frames = 2;
    world_.dashboard = false;
    world_.real = {"scr_ailment_cure"};
    auto member = [](const std::set<std::string>& set) {
      return [&set](const CScriptFrame& f) { return CValue(f.Arg(0).Text() && set.count(f.Arg(0).Text()) != 0); };
    };
    world_.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
    world_.answers["scr_upgrade_got"] = member(upgrades_);
    world_.answers["scr_got_trait"] = member(traits_);
    world_.answers["scr_hh_got_perk"] = member(perks_);
    world_.answers["scr_passive_skill_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
    world_.answers["scr_passive_skill_get_name"] = [](const CScriptFrame& f) { return f.Arg(0); };
    world_.answers["scr_passive_skill_get_desc"] = [](const CScriptFrame&) { return CValue("desc"); };
  }
  void Run(std::function<void(const CScriptFrame&)> body, bool gameRoom = false) {
    world_.gameRoom = gameRoom;
    world_.after = [body](const CScriptFrame& f, int n) {
      if (n == 2) body(f);
    };
    ASSERT_EQ(StatsWorld_Run(world_), "");
  }
  // The calls of these stand-ins since `from`, joined.
  std::string Calls(std::initializer_list<const char*> names, size_t from = 0) const {
    std::string out;
    for (size_t i = from; i < world_.calls.size(); ++i) {
      for (const char* name : names) {
        if (world_.calls[i].rfind(std::string(name) + "(", 0) == 0) out += (out.empty() ? "" : "; ") + world_.calls[i];
      }
    }
    return out;
  }
  StatsWorld world_;
  std::set<std::string> upgrades_, traits_, perks_;
};

std::string Sound(const CScriptFrame& f, const char* name) {
  return "scr_sfx_play(ref sound " + Num(Game_ObjectIndex(f, name)) + ")";
}

TEST_F(AilmentChange, TheSeventhPushesTheOldestOut) {
  std::string slots, expected;
  size_t from = 0;
  int held = 0;
  Run([&](const CScriptFrame& f) {
    for (const char* name : {"headache", "social", "dirty", "zone", "camping", "scared"}) Add(f, name);
    from = world_.calls.size();
    Add(f, "satisfied");
    slots = Slots(f);
    held = CValue(f.Of(Stats(f), var_ailments)).Int();
    expected = Sound(f, "snd_ailment_gained") + "; scr_create_ailment_effect(headache, 0); " +
               Sound(f, "snd_ailment_cured") +
               "; scr_trigger_ailment_rotate(); scr_create_ailment_effect(satisfied, 1)";
  });
  EXPECT_EQ(held, 6);
  EXPECT_EQ(slots, "social 0/480, dirty 0/-60, zone 0/-60, camping 0/-60, scared 0/180, satisfied 0/120");
  // The oldest goes with its effect and sound, the hook runs, then the new one shows.
  EXPECT_EQ(Calls({"scr_create_ailment_effect", "scr_trigger_ailment_rotate", "scr_sfx_play"}, from), expected);
}

TEST_F(AilmentChange, HungerEscalatesAndStarvingHoldsIt) {
  std::string second, third, effects;
  Run([&](const CScriptFrame& f) {
    Add(f, "social");
    Add(f, "hungry");
    const size_t from = world_.calls.size();
    Add(f, "hungry");
    second = Slots(f);
    effects = Calls({"scr_create_ailment_effect"}, from);
    f.Of(Stats(f), var_ailment_timer)[1] = CValue(45);
    Add(f, "hungry");
    third = Slots(f);
  });
  // No cure effect for hungry, the gain effect of starving; a third hunger adds
  // nothing and leaves the timer running.
  EXPECT_EQ(second, "social 0/480, starving 0/-60");
  EXPECT_EQ(effects, "scr_create_ailment_effect(starving, 1)");
  EXPECT_EQ(third, "social 0/480, starving 45/-60");
}

TEST_F(AilmentChange, DrinksWhileDrunk) {
  struct Case {
    bool gameRoom;
    int drinks;            // gains of "drunk" after the first
    const char* expected;  // wasted gains, counter 22, counter 79, alcoholic
  } const cases[] = {
      {true, 4, "0 4 4 no"},
      {true, 5, "1 5 0 no"},   // the fifth gives wasted, which restarts the count in the game room
      {false, 6, "2 6 6 no"},  // elsewhere every drink from the fifth on gives it again
      {true, 8, "1 8 3 yes"},  // the eighth earns the trait (goal 8)
  };
  for (const Case& c : cases) {
    SetUp();
    world_.calls.clear();
    std::string got;
    Run(
        [&](const CScriptFrame& f) {
          auto counter = [&](int slot) { return f.Of(Stats(f), var_counter)[slot]; };
          counter(22) = CValue(0);
          counter(23) = CValue(8);
          counter(79) = CValue(0);
          Add(f, "drunk");
          int wasted = 0;
          for (int i = 0; i < c.drinks; ++i) {
            const size_t from = world_.calls.size();
            Add(f, "drunk");
            if (Calls({"scr_create_ailment_effect"}, from).find("wasted, 1") != std::string::npos) ++wasted;
            if (f.Call(qxl_Script_scr_ailment_got, {CValue("wasted")}).Bool()) Cure(f, "wasted", CValue(false));
          }
          got = std::to_string(wasted) + " " + Num(counter(22).Get()) + " " + Num(counter(79).Get()) + " " +
                (Calls({"scr_trait_gain"}).find("alcoholic") != std::string::npos ? "yes" : "no");
        },
        c.gameRoom);
    EXPECT_EQ(got, c.expected) << c.drinks << (c.gameRoom ? " in the game room" : " elsewhere");
  }
}

TEST_F(AilmentChange, UpgradesProtectYetTheRulesRun) {
  upgrades_ = {"ac"};
  std::string slots, calls, expected;
  Run([&](const CScriptFrame& f) {
    expected = "scr_create_passive_effect_flash_upgrade(14); scr_driver_change_sprite(ref sprite " +
               Num(Game_ObjectIndex(f, "spr_driver_hot")) + ", 1); scr_create_passive_effect_flash_upgrade(14)";
    f.Of(Stats(f), var_upg_id)[2] = CValue(14);
    Add(f, "cold");
    Add(f, "hot");
    slots = Slots(f);
    calls = Calls({"scr_driver_change_sprite", "scr_create_passive_effect_flash_upgrade", "scr_create_ailment_effect"});
  });
  // ac keeps both out; hot still plays its animation and cures cold (never held).
  EXPECT_EQ(slots, "");
  EXPECT_EQ(calls, expected);
}

TEST_F(AilmentChange, RidersPerksAndTraits) {
  perks_ = {"hh_no_inspire", "inspire_happy"};
  traits_ = {"spartan", "happy_user"};
  std::string slots, flashes;
  Run([&](const CScriptFrame& f) {
    Add(f, "sad");
    Add(f, "inspired");
    Add(f, "satisfied");
    slots = Slots(f);
    flashes = Calls({"scr_create_passive_effect_flash_passive_skill"});
  });
  // happy instead of inspired (cures sad), doubled by happy_user; spartan with
  // an empty inventory keeps satisfied for good.
  EXPECT_EQ(slots, "happy 0/360, satisfied 0/-1");
  EXPECT_EQ(flashes,
            "scr_create_passive_effect_flash_passive_skill(hh_no_inspire); "
            "scr_create_passive_effect_flash_passive_skill(inspire_happy)");
}

TEST_F(AilmentChange, ExtraNegativeStatusOnlyForANewPositive) {
  perks_ = {"extra_neg_status"};
  std::string first, again, flash;
  Run([&](const CScriptFrame& f) {
    Add(f, "social");
    first = Slots(f);
    flash = Calls({"scr_create_passive_effect_flash"});
    Add(f, "social");
    again = Slots(f);
  });
  EXPECT_EQ(first.rfind("social 0/480, ", 0), 0u) << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), ','), 1) << "one negative comes along: " << first;
  EXPECT_EQ(again, first) << "a held positive brings nothing";
  EXPECT_EQ(flash, "scr_create_passive_effect_flash(extra_neg_status, desc)");
}

TEST_F(AilmentChange, TiredStacksAndTheirCure) {
  std::string stacked, cured, demanded;
  Run([&](const CScriptFrame& f) {
    const CValue s = Stats(f);
    f.Of(s, var_energy) = CValue(9);
    for (int i = 0; i < 3; ++i) Add(f, "tired");
    stacked = Slots(f) + " stacks " + Num(f.Of(s, var_tired_stacks)) + " max " + Num(f.Of(s, var_energy_max)) +
              " energy " + Num(f.Of(s, var_energy)) + " effects " +
              std::to_string(StatsWorld_Calls(world_, "scr_create_ailment_effect").size());
    Add(f, "social");
    Cure(f, "tired");
    cured = Slots(f) + " max " + Num(f.Of(s, var_energy_max));
    Add(f, "tired");
    perks_ = {"demanding"};
    Cure(f, "tired");
    demanded = Slots(f) + " stacks " + Num(f.Of(s, var_tired_stacks));
  });
  // One slot; every gain shows its effect (the first through the new slot).
  EXPECT_EQ(stacked, "tired 0/-60 stacks 3 max 7 energy 7 effects 3");
  EXPECT_EQ(cured, "social 0/480 max 10");
  EXPECT_EQ(demanded, "social 0/480, tired 0/-60 stacks 1");
}

TEST_F(AilmentChange, CureRebuildsTheSlots) {
  std::string only, moved, starving, sober, all;
  Run([&](const CScriptFrame& f) {
    const CValue s = Stats(f);
    Add(f, "social");
    Cure(f, "social");
    only = std::to_string(CValue(f.Of(s, var_ailments)).Int()) + " " +
           Num(f.Call(fn_array_length, {f.Of(s, var_ailment)})) + " " + Num(f.Of(s, var_ailment)[0].Get());
    Add(f, "headache");
    Add(f, "social");
    Add(f, "hot");
    f.Of(s, var_ailment_timer)[2] = CValue(30);
    f.Of(s, var_ailment_alpha)[1] = CValue(0.25);
    f.Of(s, var_ailment_alpha)[2] = CValue(0.75);
    Cure(f, "social");
    moved = Slots(f) + " alphas " + Num(f.Of(s, var_ailment_alpha)[1].Get()) + " " +
            Num(f.Of(s, var_ailment_alpha)[2].Get());
    Cure(f, "headache");
    Cure(f, "hot");
    Add(f, "hungry");
    Add(f, "hungry");
    const size_t from = world_.calls.size();
    Cure(f, "hungry", CValue(true));
    starving = Slots(f) + " | " + Calls({"scr_create_ailment_effect", "scr_sfx_play"}, from);
    traits_ = {"alcoholic", "junkie"};
    Cure(f, "hungry");
    Cure(f, "drunk");
    sober = Slots(f);
    Add(f, "low");
    f.Call(qxl_Script_scr_ailment_cure_all);
    all = Slots(f);
  });
  EXPECT_EQ(only, "0 1 -1");
  // The former slot 2 moves down with its timers; the display values stay put.
  EXPECT_EQ(moved, "headache 0/480, hot 30/240 alphas 0.25 0.75");
  // Curing hungry while starving: no effect (no hungry held), a hungry that never ends.
  EXPECT_EQ(starving, "hungry 0/-1 | ");
  // Curing drunk for a sober alcoholic makes the driver sad.
  EXPECT_EQ(sober, "sad 0/300");
  // low comes back for a junkie; sad goes.
  EXPECT_EQ(all, "low 0/1440");
}

TEST_F(AilmentChange, RandomCuresTakeOnlyTheirType) {
  std::string positive, negative;
  Run([&](const CScriptFrame& f) {
    Add(f, "headache");
    Add(f, "scared");
    f.Call(qxl_Script_scr_ailment_cure_random_positive);
    positive = Slots(f);
    Add(f, "social");
    for (int i = 0; i < 2; ++i) f.Call(qxl_Script_scr_ailment_cure_random_negative);
    negative = Slots(f);
  });
  EXPECT_EQ(positive, "headache 0/480, scared 0/180");
  EXPECT_EQ(negative, "social 0/480");
}

TEST_F(AilmentChange, UnknownNamesChangeNothingAndUnknownKindsGo) {
  std::string slots, outside;
  size_t sounds = 0, effects = 0;
  Run([&](const CScriptFrame& f) {
    Add(f, "sour");
    Cure(f, "sour");
    slots = Slots(f) + "|" + Num(f.Of(Stats(f), var_ailments));
    sounds = StatsWorld_Calls(world_, "scr_sfx_play").size();
    effects = StatsWorld_Calls(world_, "scr_create_ailment_effect").size();
    // A save holding a kind the table no longer has: any cure drops it.
    Add(f, "social");
    f.Of(Stats(f), var_ailment)[1] = CValue(40);
    f.Of(Stats(f), var_ailments) = CValue(2);
    Cure(f, "headache");
    outside = Slots(f);
  });
  EXPECT_EQ(outside, "social 0/480");
  EXPECT_EQ(StatsWorld_Lines(world_, "dropped an ailment outside the table, 40"), 1u);
  // An unknown name still sounds, adds nothing and shows no effect.
  EXPECT_EQ(slots, "|0");
  EXPECT_EQ(sounds, 1u);
  EXPECT_EQ(effects, 0u);
}

}  // namespace ailment_change_test
