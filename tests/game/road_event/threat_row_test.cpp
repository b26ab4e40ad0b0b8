// An encounter's row from set-up to clearing: the enemy's pattern with the
// rider's and the litterbug's extra threats and the night bomb, adding,
// shuffling and ordering threats, armour pieces, removing dead threats, the
// defeat check's police verdicts and the clearing of a won encounter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/game/road_event/road_event_fixture.h"

namespace threat_row_test {

using road_event_fixture::Enemy;
using road_event_fixture::Threat;

// The tests of the threat row share one course: Fresh, a row or an enemy, the answers the scripts
// will ask for, one script, then the row compared as text. The helpers hide how the road event is
// passed and how created icons are looked up.
class ThreatRowTest : public RoadEventTest {
 protected:
  // The road event goes in as an argument and not as the running instance, since the script takes
  // it that way. The number is a row of the table that Enemies filled.
  static void SetEnemy(int enemy) {
    Run(qxl_Script_scr_road_event_set_enemy, {CValue::Object(Object("obj_road_event")), CValue(enemy)});
  }
  // Counts since the last Fresh, because that is when the list of created instances was emptied.
  // Each comparison adds 0 or 1.
  static int Count(const std::string& object) {
    int n = 0;
    for (const auto& made : road_event_fixture::Created()) n += made.object == object;
    return n;
  }
  // Reads a field of the i-th created instance. If fewer were made, the text "(none)" comes back,
  // which spares the test an access past the end.
  static CValue Made(size_t i, const char* field) {
    const auto& made = road_event_fixture::Created();
    return i < made.size() ? Member(made[i].instance, field) : CValue("(none)");
  }
};

TEST_F(ThreatRowTest, SetUpSpellsThePatternWithItsExtraThreats) {
  struct Case {
    const char* pattern;
    std::function<void()> state;
    const char* targets;
  };
  // The cases store bare character pointers, so these strings are named locals that outlive the
  // table; temporaries would leave the pointers dangling.
  const std::string nine = "MMMMMMMMM", ten = "DDDDDDDDDD";
  auto both = [] {
    Answer("scr_hh_got_perk(weather_extra_energy)", CValue(true));
    Answer("scr_got_trait(litterbug)", CValue(true));
    Set("obj_road_controller", re_weather, CValue("fog"));
  };
  // Letters are read without regard to case, and unknown ones become energy. The litterbug's gas
  // goes to the front and the weather perk's energy to the end, the latter only in rain or fog and
  // not in the default clear weather. Nine letters still get both extras and end at eleven
  // threats, while ten letters get neither.
  const Case cases[] = {
      {"EGMD", [] {}, "energy,gas,money,durability"},
      {"egmd", [] {}, "energy,gas,money,durability"},
      {"EqX7", [] {}, "energy,energy,energy,energy"},
      {"GM",
       [] {
         Answer("scr_hh_got_perk(weather_extra_energy)", CValue(true));
         Set("obj_road_controller", re_weather, CValue("rain"));
       },
       "gas,money,energy"},
      {"GM", [] { Answer("scr_hh_got_perk(weather_extra_energy)", CValue(true)); }, "gas,money"},
      {"MM", [] { Answer("scr_got_trait(litterbug)", CValue(true)); }, "gas,money,money"},
      {nine.c_str(), both, "gas,money,money,money,money,money,money,money,money,money,energy"},
      {ten.c_str(), both,
       "durability,durability,durability,durability,durability,durability,durability,durability,durability,durability"},
      {"", [] {}, ""},
  };
  for (const Case& c : cases) {
    Fresh();
    Enemies({{.name = "filler", .pattern = c.pattern}});
    // The state comes after Fresh, which would wipe its answers, and before the script that asks
    // for them.
    c.state();
    SetEnemy(0);
    EXPECT_EQ(Targets(), c.targets) << c.pattern;
    EXPECT_EQ(Get("obj_road_event", re_name).Text(), std::string("The filler"));
    EXPECT_EQ(CallsOf("scr_dashboard_set_text"), "scr_dashboard_set_text(The filler)");
    EXPECT_EQ(Text(Get("obj_road_event", re_reward_string)), "money:0");
  }
}

TEST_F(ThreatRowTest, SetUpResetsEveryThreatAndArmsOneBombAtNightWithLights) {
  Enemies({{.name = "filler", .pattern = "EGMDEGMD"}});
  for (int seed = 0; seed < 30; ++seed) {
    Fresh();
    // The two answers form a chain: the id given for the upgrade's name is the argument of the
    // next question. The 9 is arbitrary but must be the same in both lines.
    Answer("scr_upgrade_get_id(roof_lights)", CValue(9));
    Answer("scr_upgrade_got(9)", CValue(true));
    // Even turns are night and expect exactly one bomb among the eight threats; odd turns are day
    // and expect none, although the lights are owned in both.
    Answer("scr_is_night", CValue(seed % 2 == 0));
    SetEnemy(0);
    int bombs = 0;
    for (int i = 0; i < Threats(); ++i) {
      // The comparison with its own floor demands a whole number, so 12 and 24 are allowed and
      // 12.5 is not.
      const double flicker = At("obj_road_event", re_threat_status_flicker_t, i).Real();
      EXPECT_TRUE(flicker >= 12 && flicker <= 24 && flicker == std::floor(flicker)) << flicker;
      bombs += Text(At("obj_road_event", re_threat_status, i)) == "bomb";
      EXPECT_FALSE(At("obj_road_event", re_threat_dead, i).Bool());
      // Threats from the set-up start out fully transparent, unlike those placed by Row, which
      // start at alpha 1.
      EXPECT_EQ(At("obj_road_event", re_threat_alpha, i).Real(), 0);
    }
    EXPECT_EQ(bombs, seed % 2 == 0 ? 1 : 0);
  }
}

TEST_F(ThreatRowTest, AddingThreatsKeepsStatusesAndFadesInOnlyTheNew) {
  // The new threat enters at the front and pushes the others back, so the bomb moves with its
  // threat from place 0 to place 1. The obscured flag set on the next line is expected to be
  // cleared and not moved.
  Row({{"energy", "bomb"}, {"gas"}});
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event"), re_threat_obscured)[1] = CValue(true); });
  Run(qxl_Script_scr_road_event_add_threat, {CValue::Object(Object("obj_road_event")), CValue("energy"), CValue(1)});
  EXPECT_EQ(Targets(), "energy,energy,gas");
  EXPECT_EQ(Statuses(), "none,bomb,none");
  EXPECT_EQ(Joined("obj_road_event", re_threat_fade_t, 3), "0,60,60");
  EXPECT_EQ(Joined("obj_road_event", re_threat_alpha, 3), "0,1,1");
  EXPECT_EQ(Joined("obj_road_event", re_threat_obscured, 3), "0,0,0");
  // Every threat gets an icon that stays where it is.
  EXPECT_EQ(Count("obj_threat_move_effect"), 3);

  // A full row adds none, but flags, fades and flicker are reset and statuses kept.
  Fresh();
  // Ten threats fill the row. One odd value is planted in several places, each at a different
  // index, so that a failed check shows which field was not reset: the timer of 7 must return to
  // 60, the flicker of 9 to 0, and the attack mark must go.
  std::vector<Threat> full(10, Threat{"money"});
  full[3].status = "crit";
  Row(full);
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* re = Object("obj_road_event");
    Var(re, re_threat_attacking)[2] = CValue(true);
    Var(re, re_threat_fade_t)[4] = CValue(7);
    Var(re, re_threat_status_flicker_t)[5] = CValue(9);
  });
  Run(qxl_Script_scr_road_event_add_threat, {CValue::Object(Object("obj_road_event")), CValue("gas"), CValue(3)});
  EXPECT_EQ(Threats(), 10);
  EXPECT_EQ(Statuses(), "none,none,none,crit,none,none,none,none,none,none");
  EXPECT_EQ(Marks(), "0000000000");
  EXPECT_EQ(At("obj_road_event", re_threat_fade_t, 4).Real(), 60);
  EXPECT_EQ(At("obj_road_event", re_threat_status_flicker_t, 5).Real(), 0);
}

// With one old threat and four new ones, the sides take turns starting at the front, so the
// shielded threat ends up in the middle with two on each side. Its alpha of 1 against the zeros
// confirms that it is the old one.
TEST_F(ThreatRowTest, NewThreatsGoFrontThenBackAndUnknownResourcesAreEnergy) {
  const std::set<std::string> resources = {"energy", "gas", "money", "durability"};
  for (int seed = 0; seed < 10; ++seed) {
    Fresh();
    Row({{"money", "shield"}});
    Run(qxl_Script_scr_road_event_add_threat, {CValue::Object(Object("obj_road_event")), CValue("random"), CValue(4)});
    ASSERT_EQ(Threats(), 5);
    EXPECT_EQ(Statuses(), "none,none,shield,none,none");
    EXPECT_EQ(Joined("obj_road_event", re_threat_alpha, 5), "0,0,1,0,0");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(resources.count(Text(At("obj_road_event", re_threat_target, i))));
  }
  Fresh();
  Row({{"gas"}});
  Run(qxl_Script_scr_road_event_add_threat, {CValue::Object(Object("obj_road_event")), CValue("lava"), CValue(2)});
  EXPECT_EQ(Targets(), "energy,gas,energy");
  // A count that is not a number must add nothing. The row is compared with the same text as
  // before the call.
  Run(qxl_Script_scr_road_event_add_threat,
      {CValue::Object(Object("obj_road_event")), CValue("gas"), CValue(std::nan(""))});
  EXPECT_EQ(Targets(), "energy,gas,energy");
}

// Sorting moves the resources and leaves the statuses where they are: the bomb is on gas before
// and on energy afterwards, at place 0 both times. This is the opposite of adding, where a status
// travels with its threat.
TEST_F(ThreatRowTest, OrderingAlternatesAndStatusesStayWithPositions) {
  Row({{"gas", "bomb"}, {"energy"}, {"gas"}, {"money", "shield"}});
  // Place 0 has no answer on purpose; its undefined result is expected to read as a goal of 0.
  Answer("scr_road_event_threat_get_x(1)", CValue(10));
  Answer("scr_road_event_threat_get_x(2)", CValue(20));
  Answer("scr_road_event_threat_get_x(3)", CValue(30));
  Run(qxl_Script_scr_road_event_order_threat);
  EXPECT_EQ(Targets(), "energy,gas,gas,money");
  EXPECT_EQ(Statuses(), "bomb,none,none,shield");
  // The icon of old position 1 (energy) flies to position 0; gas 0 to 1; gas 2 stays.
  EXPECT_EQ(Made(1, "goal_x").Real(), 0);
  EXPECT_EQ(Made(0, "goal_x").Real(), 10);
  EXPECT_EQ(Made(2, "goal_x").Real(), 20);
  // The direction flips with each call, so the second one sorts downwards, and two flips bring the
  // flag back to true.
  Run(qxl_Script_scr_road_event_order_threat);
  EXPECT_EQ(Targets(), "money,gas,gas,energy");
  EXPECT_TRUE(Get("obj_road_event", re_order_ascending).Bool());

  Fresh();
  // An empty row makes no icons, but the direction still flips. Shuffling it must also leave it
  // empty.
  Row({});
  Run(qxl_Script_scr_road_event_order_threat);
  EXPECT_FALSE(Get("obj_road_event", re_order_ascending).Bool());
  EXPECT_EQ(Count("obj_threat_move_effect"), 0);
  Run(qxl_Script_scr_road_event_shuffle_threat);
  EXPECT_EQ(Threats(), 0);

  Fresh();
  Row({{"gas", "bomb"}, {"energy"}, {"money"}, {"durability"}});
  Run(qxl_Script_scr_road_event_shuffle_threat);
  EXPECT_EQ(Statuses(), "bomb,none,none,none");
  std::multiset<std::string> after;
  for (int i = 0; i < 4; ++i) after.insert(Text(At("obj_road_event", re_threat_target, i)));
  // The order after a shuffle is random, so only the contents are compared, each resource counted
  // as often as it occurs.
  EXPECT_EQ(after, (std::multiset<std::string>{"durability", "energy", "gas", "money"}));
}

TEST_F(ThreatRowTest, ArmourPiecesFanOutFromTheAnchor) {
  Answer("scr_get_random_asset_from_tag", CValue(77));
  // Pieces stand 8 apart, centred on x 240: two give 236 and 244 with angles 10 and -10. The call
  // with one more piece below lays out all three again for the new total, which gives 232, 240 and
  // 248, and the angles 13.333, 0 and -13.333.
  Run(qxl_Script_scr_road_event_add_armor, {CValue(2)});
  EXPECT_EQ(Get("obj_road_event", re_armor).Real(), 2);
  EXPECT_EQ(Joined("obj_road_event", re_armor_x, 2), "236,244");
  EXPECT_EQ(Joined("obj_road_event", re_armor_y, 2), "210,210");
  EXPECT_EQ(Joined("obj_road_event", re_armor_angle, 2), "10,-10");
  for (int i = 0; i < 2; ++i) {
    const double image = At("obj_road_event", re_armor_ii, i).Real();
    EXPECT_TRUE(image >= 0 && image <= 3);
  }
  EXPECT_EQ(CallsOf("scr_get_random_asset_from_tag"), "scr_get_random_asset_from_tag(sfx_cc_car_swap)");
  EXPECT_EQ(CallsOf("scr_sfx_play"), "scr_sfx_play(77)");

  Run(qxl_Script_scr_road_event_add_armor, {CValue(1)});
  EXPECT_EQ(Joined("obj_road_event", re_armor_x, 3), "232,240,248");
  EXPECT_NEAR(At("obj_road_event", re_armor_angle, 0).Real(), 13.333, 0.001);
  EXPECT_NEAR(At("obj_road_event", re_armor_angle, 1).Real(), 0, 1e-9);
  EXPECT_NEAR(At("obj_road_event", re_armor_angle, 2).Real(), -13.333, 0.001);

  Fresh();
  // Adding no pieces leaves the armour at 0 but still plays the sound.
  Run(qxl_Script_scr_road_event_add_armor, {CValue(0)});
  EXPECT_EQ(Get("obj_road_event", re_armor).Real(), 0);
  EXPECT_EQ(CallsOf("scr_sfx_play").empty(), false);

  // The roof wrap's energy with its pop-up, once a call.
  Fresh();
  Answer("scr_upgrade_get_id(roof_wrap_2)", CValue(5));
  // The second upgrade level is the one owned, with 5 as its id, yet the first level must have
  // been looked up too. The chance is answered by the bare name, which matches whatever arguments
  // the script passes.
  Answer("scr_upgrade_got(5)", CValue(true));
  Answer("scr_percent_chance", CValue(true));
  Run(qxl_Script_scr_road_event_add_armor, {CValue(3)});
  EXPECT_EQ(CallsOf("scr_stat_change"), "scr_stat_change(energy,1)");
  EXPECT_EQ(CallsOf("scr_upgrade_get_id(roof_wrap_1)").empty(), false);
  EXPECT_EQ(CallsOf("scr_create_passive_effect_flash_upgrade").size() > 0, true);

  // No road event: nothing at all.
  Fresh();
  Gone("obj_road_event");
  Answer("scr_upgrade_got", CValue(true));
  // The empty call log is the strict part: without a road event the script must return before it
  // asks anything, even though an upgrade would be granted.
  Run(qxl_Script_scr_road_event_add_armor, {CValue(2)});
  EXPECT_TRUE(Calls().empty());
}

// A dead threat without a shield leaves the row, while a dead shielded one stays, alive again and
// with the status "done", so its shield serves once. The attack mark moves with its threat from
// place 2 to place 1, and the two threats that remain each get an icon.
TEST_F(ThreatRowTest, RemovingDeadThreatsKeepsShieldsAsDone) {
  Row({{"energy", "none", true}, {"gas", "shield", true}, {"money"}});
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event"), re_threat_attacking)[2] = CValue(true); });
  OnEvent(qxl_Script_scr_road_event_remove_dead_threat);
  EXPECT_EQ(Targets(), "gas,money");
  EXPECT_EQ(Statuses(), "done,none");
  EXPECT_EQ(Joined("obj_road_event", re_threat_dead, 2), "0,0");
  EXPECT_EQ(Marks(), "01");
  EXPECT_EQ(Count("obj_threat_move_effect"), 2);
}

TEST_F(ThreatRowTest, DefeatFollowsThePolicesVerdict) {
  struct Case {
    const char* name;
    int enemy;
    std::function<void()> state;
    const char* sound;
    const char* blackOut;
    bool kicked;
  };
  // Sets one stat to 0. The others stay unanswered and thus undefined, and the last case relies on
  // that not being taken for an empty stat.
  auto at0 = [](const char* stat) { Answer(std::string("scr_stat_check(") + stat + ")", CValue(0)); };
  // The sounds are the numbers of the fixture's art list at places 5 to 7, and running out of
  // energy plays none. In the convict case the slot answered for id 6 is the one kicked, so the 2
  // reappears in the expected call.
  const Case cases[] = {
      {"gas, gun, police", 1,
       [&] {
         at0("gas");
         Answer("scr_item_get_id(gun)", CValue(4));
         Answer("scr_item_got(4)", CValue(true));
       },
       "scr_sfx_play(1005)", "scr_black_out(1)", false},
      {"car, convict, police", 1,
       [&] {
         at0("durability");
         Answer("scr_hh_get_id(convict)", CValue(6));
         Answer("scr_hh_got(6)", CValue(true));
         Answer("scr_hh_get_slot(6)", CValue(2));
       },
       "scr_sfx_play(1006)", "scr_black_out(0)", true},
      {"car, stopped, deer", 3,
       [&] {
         at0("durability");
         Set("obj_road_controller", re_road_event_mode, CValue("stop"));
       },
       "scr_sfx_play(1007)", "scr_black_out(0)", false},
      {"energy, chase", 2, [&] { at0("energy"); }, "", "scr_black_out(1)", false},
      {"energy, drunk, deer", 3,
       [&] {
         at0("energy");
         Answer("scr_ailment_got(drunk)", CValue(true));
       },
       "", "scr_black_out(0)", false},
      {"all above 0", 1, [] {}, "", "", false},
  };
  // The cases refer to these rows by position: 1 is the cop, 2 the chase and 3 the deer. Filling
  // them once before the loop is enough, because Fresh leaves the table standing.
  Enemies({{.name = "filler"},
           {.name = "cop", .types = {"police"}},
           {.name = "police_chase", .types = {"police"}},
           {.name = "deer", .types = {"animal_big"}}});
  for (const Case& c : cases) {
    Fresh();
    // Fresh sets the enemy id back to 0, so it has to be chosen again for each case.
    Set("obj_road_event", re_enemy_id, CValue(c.enemy));
    c.state();
    OnEvent(qxl_Script_scr_road_event_check_death);
    EXPECT_EQ(CallsOf("scr_sfx_play"), c.sound) << c.name;
    EXPECT_EQ(CallsOf("scr_black_out"), c.blackOut) << c.name;
    EXPECT_EQ(CallsOf("scr_hh_kick"), c.kicked ? "scr_hh_kick(2,undefined)" : "") << c.name;
    EXPECT_EQ(CallsOf("scr_create_prompt_empty"),
              c.kicked ? "scr_create_prompt_empty(Busted!,The cops took The Convict)" : "")
        << c.name;
  }
}

TEST_F(ThreatRowTest, ClearingTheThirdGoldenWin) {
  // With two encounters already cleared, this win is recorded at index 2, the count before it is
  // raised to 3.
  Set("obj_stats_controller", re_road_events_cleared, CValue(2));
  OnEvent(qxl_Script_scr_road_event_clear);
  EXPECT_TRUE(At("obj_stats_controller", re_road_event_golden_clear, 2).Bool());
  EXPECT_EQ(Get("obj_stats_controller", re_road_events_cleared).Real(), 3);
  EXPECT_EQ(CallsOf("scr_dashboard_set_text"), "scr_dashboard_set_text([blink]THREAT AVERTED)");
  // The log is searched by the beginning of the name, so one query finds both triggers and also
  // checks that the plain clear comes before the golden one.
  EXPECT_EQ(CallsOf("scr_trigger_road_event"), "scr_trigger_road_event_clear(); scr_trigger_road_event_golden_clear()");
  EXPECT_TRUE(Get("obj_road_event", re_tween_out).Bool());
  EXPECT_TRUE(Get("obj_road_event", re_give_reward).Bool());
  EXPECT_TRUE(Get("obj_skill_ui", re_outro_tween).Bool());
  EXPECT_EQ(Get("obj_skill_ui", re_current_event).Real(), -4);
  EXPECT_EQ(CallsOf("scr_skills_reset_usability"), "scr_skills_reset_usability()");
  // A win after an attack is not golden.
  Fresh();
  Set("obj_road_event", re_golden_clear, CValue(false));
  OnEvent(qxl_Script_scr_road_event_clear);
  // Fresh has put the count back to 0, so this win is recorded at index 0 and not next to the
  // earlier one.
  EXPECT_FALSE(At("obj_stats_controller", re_road_event_golden_clear, 0).Bool());
  EXPECT_EQ(CallsOf("scr_trigger_road_event_golden"), "");
}

}  // namespace threat_row_test
