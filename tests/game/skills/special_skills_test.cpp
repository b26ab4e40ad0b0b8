// The special skills over a road event of plain fields: retargeting and
// statuses, the shattering skills' types, amounts and wait modes, armour and
// resources, the riders' and the bars' uses, the glovebox and trunk, the kid
// games' turns, and what happens without a road event or with an empty row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/skills/skill_fixture.h"

namespace special_skills_test {

// The position is the skill id, 0 to 35. Table() appends four more records whose ids, 36 to 39,
// the tests write as bare numbers, so a name added here moves those too.
const char* const kSpecials[] = {
    "bribe",        "escape_plan",   "cower",          "safety_first",   "exploit",
    "going_home",   "sleeper_armor", "hiker_resource", "improvise",      "songwriter_soothe",
    "power_chord",  "idiot_think",   "team_refresh",   "lose_status",    "refreshing_thoughts",
    "sing_along",   "hh_restore",    "scavenge",       "ambitious_plan", "smoke_break",
    "patience",     "power_break",   "convict_2",      "armor_shatter",  "snore",
    "dont_worry_2", "poison_heart",  "on_the_edge",    "big_gamble",     "hunger_rage",
    "gourmet",      "nice_wheels",   "backrubber",     "rowdy_bunch",    "kid_game_2",
    "kid_game_3"};

std::string Table() {
  std::string out;
  // Every record has the type "special", including those whose names have no effect of their own,
  // so it is the name that selects what a play does.
  auto rec = [&](const std::string& dev, const char* tribe, int uses, const char* extra) {
    out += "\t{\n\tdev_name: " + dev + "\n\ttribe: " + tribe +
           "\n\ttype: special\n\tcost_string: none\n\tuses: " + std::to_string(uses) + "\n" + extra + "\t}\n";
  };
  for (const char* name : kSpecials) rec(name, "player", 2, "");
  rec("swift_break", "player", 2, "\tswift: 1\n");  // 36: not a special name
  rec("rider", "hh", 2, "");                        // 37
  rec("kid_game_1", "hh", 3, "");                   // 38
  rec("plain", "player", 4, "");                    // 39
  return out;
}
// Finds only the names in kSpecials. The records added after them, such as rider or plain, give -1
// here and have to be used by number.
int32_t Id(const char* name) {
  for (int32_t i = 0; i < int32_t(std::size(kSpecials)); ++i) {
    if (std::string(kSpecials[i]) == name) return i;
  }
  return -1;
}

double g_random = 0;
// Ignores the bound it is called with, so a test must pick a g_random that the real call could
// return.
void FakeIrandom(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, g_random); }
int32_t g_choice = 0;
void FakeChoose(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Returns the argument at g_choice without checking the count, so g_choice must stay below the
  // number of options the script offers.
  RValue_Assign(result, &args[g_choice]);
}

class SpecialSkills : public SkillWorldTest {
 protected:
  void SetUp() override {
    SkillWorldTest::SetUp();
    // The two fakes read globals that outlive a test, so they are reset here; otherwise one test's
    // pick would steer the next.
    g_random = 0;
    g_choice = 0;
    Swap("irandom", &FakeIrandom);
    Swap("choose", &FakeChoose);
    LoadTable(Table());
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, sk_skill_bars) = CValue(1);
      Var(ui, sk_skill_bar_current) = CValue(0);
      Var(ui, sk_skill_slots)[0] = CValue(5);
      Var(ui, sk_skills_used) = CValue(0);
      Var(Object("obj_road_event"), sk_armor) = CValue(0);
    });
    // The row starts empty, with a count of 0, so a test that needs threats calls Row itself.
    Row(std::vector<Threat>{});
  }
  static std::map<std::string, ZqrObjectBase*>& Objects() { return skill_fixture::Objects(); }
  struct Threat {
    const char* target;
    const char* status;
    bool attacking;
  };
  // Fills the row from slot 0 with every threat alive. The count bounds the row: after a shorter
  // one, old elements remain past it, and RowOf does not read them.
  static void Row(const std::vector<Threat>& row) {
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* event = Object("obj_road_event");
      Var(event, sk_threat) = CValue(int32_t(row.size()));
      for (size_t i = 0; i < row.size(); ++i) {
        Var(event, sk_threat_target)[int32_t(i)] = CValue(row[i].target);
        Var(event, sk_threat_status)[int32_t(i)] = CValue(row[i].status);
        Var(event, sk_threat_attacking)[int32_t(i)] = CValue(row[i].attacking);
        Var(event, sk_threat_dead)[int32_t(i)] = CValue(false);
      }
    });
  }
  static void Set(const char* object, const CVariableBinding& field, const CValue& value) {
    InFrame([&](CScriptFrame&) { Var(Object(object), field) = value; });
  }
  // Writes bar 0 only, and the slot count stays at the 5 set in SetUp, so the tests pass five
  // entries. `uses` must be at least as long as `skills`.
  static void SetBar(const std::vector<int>& skills, const std::vector<int>& uses) {
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* ui = Object("obj_skill_ui");
      for (size_t s = 0; s < skills.size(); ++s) {
        Var(ui, sk_skill)[0][int32_t(s)] = CValue(skills[s]);
        Var(ui, sk_skill_uses)[0][int32_t(s)] = CValue(uses[s]);
      }
    });
  }
  static void Play(int32_t skill) {
    // Runs with the skill bar as self, the object on which the tests later find fields such as
    // mode and idiot_resource.
    CallScript(&qxl_Script_scr_skill_play_special, Object("obj_skill_ui"), nullptr, {CValue(skill)});
  }
  static void Play(const char* name) { Play(Id(name)); }
  // Joins one field over the live count, so a whole row compares as a single string; flags show as
  // 1 and 0.
  static std::string RowOf(const char* field) {
    std::string out;
    const CValue a = Field("obj_road_event", field);
    for (int32_t i = 0; i < Field("obj_road_event", "threat").Int(); ++i) {
      out += (i ? "," : "") + skill_fixture::TextOfArg(a[i].v);
    }
    return out;
  }
};

TEST_F(SpecialSkills, TurnAttackersAndStatuses) {
  // Each slot differs: 0 is a plain attacker, 1 has a status but does not attack, 2 has neither, 3
  // attacks behind a shield. A skill that picks the wrong slots therefore changes the expected
  // strings.
  const std::vector<Threat> row = {
      {"energy", "none", true}, {"gas", "bomb", false}, {"money", "none", false}, {"durability", "shield", true}};
  // bribe and escape_plan turn both attackers, 0 and 3, to one resource. cower spares only slot 2.
  // ambitious_plan takes the attacker without a status, turning it into a bomb that no longer
  // attacks, and smoke_break turns only slot 3, from durability to energy.
  const struct {
    const char* skill;
    const char* targets;
    const char* statuses;
    const char* attacking;
    const char* hits;
  } cases[] = {
      {"bribe", "money,gas,money,money", "none,bomb,none,shield", "1,0,0,1",
       "scr_road_event_threat_hit_effect(0); scr_road_event_threat_hit_effect(3)"},
      {"escape_plan", "gas,gas,money,gas", "none,bomb,none,shield", "1,0,0,1",
       "scr_road_event_threat_hit_effect(0); scr_road_event_threat_hit_effect(3)"},
      {"cower", "energy,gas,money,durability", "debuff,debuff,none,debuff", "0,0,0,0",
       "scr_road_event_threat_hit_effect(0); scr_road_event_threat_hit_effect(1); scr_road_event_threat_hit_effect(3)"},
      {"ambitious_plan", "energy,gas,money,durability", "bomb,bomb,none,shield", "0,0,0,1",
       "scr_road_event_threat_hit_effect(0)"},
      {"smoke_break", "energy,gas,money,energy", "none,bomb,none,shield", "1,0,0,1",
       "scr_road_event_threat_hit_effect(3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skill);
    // The row is rebuilt for each case, because a play changes targets, statuses and attacks in
    // place.
    Row(row);
    Calls().clear();
    Play(c.skill);
    EXPECT_EQ(RowOf("threat_target"), c.targets);
    EXPECT_EQ(RowOf("threat_status"), c.statuses);
    EXPECT_EQ(RowOf("threat_attacking"), c.attacking);
    EXPECT_EQ(CallsOf("scr_road_event_threat_hit_effect"), c.hits);
  }
  // Reads the calls left by the last case, smoke_break, so that case has to stay at the end of the
  // table.
  EXPECT_EQ(CallsOf("scr_gb_add_item"), "scr_gb_add_item(undefined,1)");
  // No attacker: nothing turns and nothing is hit.
  Row({{"energy", "none", false}});
  Calls().clear();
  Play("bribe");
  EXPECT_EQ(RowOf("threat_target"), "energy");
  EXPECT_EQ(CallsOf("scr_road_event_threat_hit_effect"), "");
}

TEST_F(SpecialSkills, StartShatteringsOfTheirTypeAndAmount) {
  // Each row sets the one input its amount comes from. patience shatters as many as the skills
  // used, 2 for 2. power_break adds 1 to the random number, 5 giving 6. rowdy_bunch adds 1 to the
  // riders, 2 giving 3. armor_shatter and snore take the armour, on_the_edge the ailments,
  // hunger_rage the tired stacks.
  const struct {
    const char* skill;
    double armour, ailments, tired, riders, random, used;
    int32_t choice;
    const char* shatter;
  } cases[] = {
      {"patience", 0, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,0,attacking)"},
      {"patience", 0, 0, 0, 0, 0, 2, 0, "scr_threat_shatter_start(all,2,attacking)"},
      {"power_break", 0, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,1,attacking)"},
      {"power_break", 0, 0, 0, 0, 5, 0, 0, "scr_threat_shatter_start(all,6,attacking)"},
      {"convict_2", 0, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,2,attacking)"},
      {"armor_shatter", 3, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,3,attacking)"},
      {"snore", 3, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,3,attacking)"},
      {"dont_worry_2", 0, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(one_of_each,4,attacking)"},
      {"poison_heart", 0, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,3,attacking)"},
      {"on_the_edge", 0, 2, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,2,attacking)"},
      {"hunger_rage", 0, 0, 4, 0, 0, 0, 0, "scr_threat_shatter_start(all,4,attacking)"},
      {"rowdy_bunch", 0, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,1,attacking)"},
      {"rowdy_bunch", 0, 0, 0, 2, 0, 0, 0, "scr_threat_shatter_start(all,3,attacking)"},
      {"idiot_think", 0, 0, 0, 0, 0, 0, 2, "scr_threat_shatter_start(gas,1,attacking)"},
      {"big_gamble", 0, 0, 0, 0, 0, 0, 0, "scr_threat_shatter_start(all,1,attacking)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skill);
    // All inputs are written for every case, including the zeros. Without that, a value left by
    // one case, or armour spent by another, would change the next amount.
    Set("obj_road_event", sk_armor, CValue(c.armour));
    Set("obj_stats_controller", sk_ailments, CValue(c.ailments));
    Set("obj_stats_controller", sk_tired_stacks, CValue(c.tired));
    Set("obj_social_ui", sk_hhs, CValue(c.riders));
    Set("obj_skill_ui", sk_skills_used, CValue(c.used));
    g_random = c.random;
    g_choice = c.choice;
    Calls().clear();
    Play(c.skill);
    EXPECT_EQ(CallsOf("scr_threat_shatter_start"), c.shatter);
  }
  // Armour: spent by one, kept by the other.
  Set("obj_road_event", sk_armor, CValue(3));
  Play("armor_shatter");
  EXPECT_EQ(Field("obj_road_event", "armor").Real(), 0);
  Set("obj_road_event", sk_armor, CValue(3));
  Play("snore");
  EXPECT_EQ(Field("obj_road_event", "armor").Real(), 3);
  // This flag and the resource below were left by the loop's big_gamble and idiot_think cases;
  // choice 2 there picked "gas".
  EXPECT_TRUE(Field("obj_road_event", "shatter_gambler").Bool());
  EXPECT_EQ(Text(Field("obj_skill_ui", "idiot_resource")), "gas");
  // The weary stack is added before it is counted.
  Calls().clear();
  Play("hunger_rage");
  // The ailment call is only recorded and raises no stack, which is why the table expects 4 for
  // four tired stacks and the order is checked apart.
  EXPECT_EQ(Calls().front(), "scr_ailment_add(tired)");
  // A swift skill's shattering goes back to the passive wait.
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_list"), sk_skill_swift)[Id("convict_2")] = CValue(true); });
  Calls().clear();
  Play("convict_2");
  EXPECT_EQ(CallsOf("scr_threat_shatter_start"), "scr_threat_shatter_start(all,2,passive)");
}

TEST_F(SpecialSkills, GiveArmourAndResources) {
  const struct {
    const char* env;
    const char* calls;
  } cases[] = {
      {"city",
       "scr_road_event_add_armor(1); scr_stat_change(energy,1); scr_stat_change(gas,1); "
       "scr_stat_change(money,1); scr_stat_change(durability,1)"},
      {"town_country",
       "scr_road_event_add_armor(1); scr_stat_change(energy,1); scr_stat_change(gas,1); "
       "scr_stat_change(money,1); scr_stat_change(durability,1)"},
      {"forest",
       "scr_road_event_add_armor(2); scr_stat_change(energy,2); scr_stat_change(gas,2); "
       "scr_stat_change(money,2); scr_stat_change(durability,2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    Set("obj_road_controller", sk_road_env, CValue(c.env));
    Calls().clear();
    Play("hiker_resource");
    std::string got;
    // Two kinds of call are collected in one pass to keep their order, armour first and then the
    // resources, which separate CallsOf checks would lose.
    for (const std::string& call : Calls()) {
      if (call.rfind("scr_road_event_add_armor", 0) == 0 || call.rfind("scr_stat_change", 0) == 0) {
        got += (got.empty() ? "" : "; ") + call;
      }
    }
    EXPECT_EQ(got, c.calls);
  }
  Calls().clear();
  // The three plays share one call list, so the checks below cover their sum: each kind of call is
  // in order, but the order between kinds is not tested.
  Play("exploit");
  Play("safety_first");
  Play("refreshing_thoughts");
  EXPECT_EQ(CallsOf("scr_stat_change"), "scr_stat_change(money,20); scr_stat_change(energy,3)");
  EXPECT_EQ(CallsOf("scr_road_event_add_threat"), "scr_road_event_add_threat(object,money,2)");
  EXPECT_EQ(CallsOf("scr_road_event_add_armor"), "scr_road_event_add_armor(2)");
}

TEST_F(SpecialSkills, GoHomeAndEndTheTurn) {
  Set("obj_road_event", sk_step_on_it_escape, CValue(true));
  Set("obj_road_event", sk_mode, CValue("idle"));
  Play("going_home");
  EXPECT_TRUE(Field("obj_road_event", "flee_mode").Bool());
  EXPECT_TRUE(Field("obj_road_event", "free_escape").Bool());
  EXPECT_EQ(CallsOf("scr_road_event_add_armor"), "scr_road_event_add_armor(3)");
  EXPECT_EQ(CallsOf("scr_road_event_select"), "scr_road_event_select_attackers(0)");
  // Two modes must change together: the event waits on the attacks and the skill bar itself goes
  // to waiting, which ends the player's turn.
  EXPECT_EQ(Text(Field("obj_road_event", "wait_mode")), "attacking");
  EXPECT_EQ(Text(Field("obj_skill_ui", "mode")), "waiting");
}

TEST_F(SpecialSkills, GiveUsesBackToRidersAndTheBars) {
  const struct {
    bool comfy, social;
    double rider;
  } cases[] = {{false, false, 2}, {true, true, 3}};
  // The rider's skill starts at its table count of 2. Without the seat and the trait it is already
  // full and stays at 2; with both it may pass that count and gets one more, 3.
  for (const auto& c : cases) {
    // Dropped before new ones are set, so that no answer from the case before remains.
    skill_fixture::Answers().clear();
    Answer("scr_upgrade_get_id(seat_comfy)", CValue(7));
    Answer("scr_upgrade_got(7)", CValue(c.comfy));
    Answer("scr_got_trait(social_mastery)", CValue(c.social));
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* list = Object("obj_skill_list");
      Var(list, sk_skill_active_uses)[37] = CValue(2);
      // Skills 37 and 38 belong to the hh tribe and 39 to the player. The restore reaches the
      // first two, with kid_game_1 going from 0 to 999, and leaves 39 at 1 though its table count
      // is 4.
      Var(list, sk_skill_active_uses)[38] = CValue(0);
      Var(list, sk_skill_active_uses)[39] = CValue(1);
    });
    Play("hh_restore");
    EXPECT_EQ(At("obj_skill_list", "skill_active_uses", 37).Real(), c.rider);
    EXPECT_EQ(At("obj_skill_list", "skill_active_uses", 38).Real(), 999);
    EXPECT_EQ(At("obj_skill_list", "skill_active_uses", 39).Real(), 1);
  }
  EXPECT_NE(CallsOf("scr_create_floating_text_effect").find("Hitchhiker Skill uses +1"), std::string::npos);

  // The bars: the played skill and empty entries are spared; a full entry stays full.
  const int32_t team = Id("team_refresh");
  // Skill 39 has a table count of 4 and 37 a count of 2, so 3 becomes 4, 4 stays, and 1 becomes 2.
  // The -1 slot must be skipped before its count is looked up, as it has no record.
  SetBar({team, -1, 39, 39, 37}, {0, 0, 3, 4, 1});
  Play(team);
  const CValue uses = At("obj_skill_ui", "skill_uses", 0);
  EXPECT_EQ(uses[0].Real(), 0);
  EXPECT_EQ(uses[1].Real(), 0);
  EXPECT_EQ(uses[2].Real(), 4);
  EXPECT_EQ(uses[3].Real(), 4);
  EXPECT_EQ(uses[4].Real(), 2);
}

TEST_F(SpecialSkills, FillTheGloveboxAndEatFromTheTrunk) {
  // Nothing else is there to be found, so the skill falls back to the apple, whose id this answer
  // supplies; the fallback is logged.
  Answer("scr_item_get_id(apple)", CValue(5));
  Play("scavenge");
  EXPECT_NE(Log().find("NO ITEM FOUND FOR SCAVENGE, ADDED apple"), std::string::npos);
  EXPECT_EQ(CallsOf("scr_gb_add_item"), "scr_gb_add_item(5)");

  // Trunk slot 2 holds item 14. The tag search answers with the slot, the price is asked for the
  // item in it, and the removal takes the slot again, so 2 and 14 must not be confused.
  InFrame([](CScriptFrame&) { Var(Object("obj_inventory"), sk_item)[2] = CValue(14); });
  // Without food the price of 9 plays no part and the energy is 1. Food worth 0 still gives 1, and
  // 3.4 gives 3. The hunger ailments are cured in all three cases, even when nothing is eaten.
  const struct {
    CValue held, price;
    const char* energy;
    const char* removed;
  } cases[] = {{CValue(-1), CValue(9), "scr_stat_change(energy,1)", ""},
               {CValue(2), CValue(0), "scr_stat_change(energy,1)", "scr_item_trunk_remove(2)"},
               {CValue(2), CValue(3.4), "scr_stat_change(energy,3)", "scr_item_trunk_remove(2)"}};
  for (const auto& c : cases) {
    skill_fixture::Answers().clear();
    Answer("scr_trunk_get_random_item_tag(food)", c.held);
    Answer("scr_item_get_price(14)", c.price);
    Calls().clear();
    Play("gourmet");
    EXPECT_EQ(CallsOf("scr_stat_change"), c.energy);
    EXPECT_EQ(CallsOf("scr_item_trunk_remove"), c.removed);
    EXPECT_EQ(CallsOf("scr_ailment_cure"), "scr_ailment_cure(starving); scr_ailment_cure(hungry)");
  }
}

TEST_F(SpecialSkills, CycleTheKidGamesOnTheShownBar) {
  const int32_t two = Id("kid_game_2"), three = Id("kid_game_3");
  // The same kid game sits in slots 2 and 3 to show that every copy on the bar turns over, not
  // just the first; both become 38, kid_game_1.
  SetBar({0, 1, three, three, 2}, {1, 1, 1, 1, 1});
  Play(three);
  const CValue bar = At("obj_skill_ui", "skill", 0);
  EXPECT_EQ(bar[2].Int(), 38);
  EXPECT_EQ(bar[3].Int(), 38);
  EXPECT_EQ(CallsOf("scr_road_event_add_armor"), "scr_road_event_add_armor(3)");
  EXPECT_EQ(CallsOf("scr_stat_change"), "scr_stat_change(energy,3)");
  // The plain numbers are filler ids: 3 is safety_first, not the `three` variable, which holds 35.
  SetBar({two, 1, 2, 3, 4}, {1, 1, 1, 1, 1});
  Play(two);
  EXPECT_EQ(At("obj_skill_ui", "skill", 0)[0].Int(), three);
  EXPECT_EQ(CallsOf("scr_threat_shatter_start"), "scr_threat_shatter_start(all,3,attacking)");
}

TEST_F(SpecialSkills, SootheAndBreakTheRow) {
  Row({{"gas", "none", true}});
  Play("songwriter_soothe");
  EXPECT_EQ(RowOf("threat_dead"), "1");
  // The skill acts twice, and with a single threat in the row both rounds land on slot 0, so its
  // effects appear twice.
  EXPECT_EQ(CallsOf("scr_road_event_threat_"),
            "scr_road_event_threat_death_effect(0); scr_road_event_threat_hit_effect(0); "
            "scr_road_event_threat_death_effect(0); scr_road_event_threat_hit_effect(0)");
  EXPECT_EQ(CallsOf("scr_ailment_cure_random_negative"), "scr_ailment_cure_random_negative()");
  Row({{"gas", "none", true}, {"gas", "none", true}, {"gas", "none", true}});
  // The random number is the slot that dies: 2 takes the last of three and leaves the others
  // alive.
  g_random = 2;
  Calls().clear();
  Play("improvise");
  EXPECT_EQ(RowOf("threat_dead"), "0,0,1");
  Row({{"gas", "none", true}, {"gas", "bomb", true}});
  Calls().clear();
  Play("power_chord");
  // The bracket is part of the search text, so calls to scr_threat_shatter_start do not match.
  EXPECT_EQ(CallsOf("scr_threat_shatter("), "scr_threat_shatter(all,1); scr_threat_shatter(all,1)");
}

TEST_F(SpecialSkills, DoNothingWithoutSomethingToActOn) {
  // An empty row, an empty wheel slot, a name outside the table, no road event.
  Calls().clear();
  Play("improvise");
  Play("songwriter_soothe");
  InFrame([](CScriptFrame&) { Var(Object("obj_stats_controller"), sk_upg_id)[5] = CValue(-1); });
  Play("nice_wheels");
  // Record 39, "plain", has the special type but a name without an effect, so playing it falls
  // through quietly.
  Play(39);
  // The streamed front() is evaluated only when the check fails, that is when there is a call to
  // show, so an empty list is never read.
  EXPECT_TRUE(Calls().empty()) << Calls().front();
  InFrame([](CScriptFrame&) { Var(Object("obj_stats_controller"), sk_upg_id)[5] = CValue(4); });
  // The same skill now finds an upgrade in slot 5 and hands its id, 4, to the wheel effect, which
  // shows that the -1 above was what stopped it.
  Play("nice_wheels");
  EXPECT_EQ(CallsOf("scr_road_event_do_wheel"), "scr_road_event_do_wheel_effect(4,1)");
  // With no object existing, even refreshing_thoughts, which needs no threat to act on, must do
  // nothing: the road event is checked before any effect.
  skill_fixture::Existing().clear();
  Calls().clear();
  Play("refreshing_thoughts");
  Play("bribe");
  EXPECT_TRUE(Calls().empty());
}

}  // namespace special_skills_test
