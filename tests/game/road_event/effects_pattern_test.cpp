// The passive effects of items, traits, upgrades and wheels (amounts, shatter
// types, the wait that hands control back, the wheel multipliers, winter
// tyres' retargeting, keep_mode and ids outside the table), and the threat
// pattern rows: icon places at scale 1 and 2, the hover cells and their
// limits, the tooltip row and the in-line sprite string.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/road_event/road_event_fixture.h"

namespace effects_pattern_test {

using road_event_fixture::Threat;

// A shattering stand-in that leaves the encounter shattering, as the real one does.
RValue* Shatter(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  // The call is logged with its arguments before anything else, so a test can compare the shatter
  // type, the amount and the mode to return to as one string.
  skill_fixture::Record("scr_threat_shatter_start", result, argc, args);
  CValue mode("shattering");
  // The tests tell the two endings apart by this mode: an effect that started a shatter leaves
  // "shattering", one that did not leaves "waiting".
  skill_fixture::Objects()["obj_road_event"]->SetNamedValue("mode", &mode.v, RVALUE_FLAG_ALL_PROPERTIES);
  return result;
}

void FakeSpriteName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string name = skill_fixture::ArtOrText(args[0]);
  // Whatever result held is released first, because the next line writes a new string over it.
  RValue_Free(result);
  RValue_InitString(result, name.c_str());
}

// Fixture for the passive effects. It fills the item, trait and upgrade lists so that the numeric
// ids passed by the tests resolve to known names.
class Effects : public RoadEventTest {
 protected:
  void SetUp() override {
    RoadEventTest::SetUp();
    InFrame([](CScriptFrame&) {
      Global(recall_scr_threat_shatter_start) = CValue::Method(&Shatter, nullptr);
      // The position in the array is the id the script receives, so the order matters: item 5 is
      // "apple", trait 1 is "broke", upgrade 3 is "winter_tires". A name inserted in the middle
      // would shift the ids used by the cases.
      const char* items[] = {"gun", "crowbar", "sunglasses", "flash_light", "rope", "apple"};
      for (int i = 0; i < 6; ++i) Var(Object("obj_item_list"), re_item)[i] = CValue(items[i]);
      const char* traits[] = {"loner", "broke", "wanderlust"};
      for (int i = 0; i < 3; ++i) Var(Object("obj_trait_list"), re_trait)[i] = CValue(traits[i]);
      const char* upgrades[] = {"dimmed_windows",   "speakers",    "rough_road_tires", "winter_tires", "rim_wheels",
                                "super_wide_tires", "sport_tires", "rally_wheels",     "super_tires",  "basic_wheels"};
      for (int i = 0; i < 10; ++i) Var(Object("obj_upgrade_list"), re_upg)[i] = CValue(upgrades[i]);
    });
  }
  static std::string Mode() { return Text(Get("obj_road_event", re_mode)); }
  static std::string WaitMode() { return Text(Get("obj_road_event", re_wait_mode)); }
  static void Effect(ScriptFunction script, std::initializer_list<CValue> args) { OnEvent(script, args); }
};

// Fresh() runs before each id because CallsOf joins the logged calls of a script, so a call left
// from the previous item would spoil the comparison.
TEST_F(Effects, ItemsShatterByTheirTable) {
  struct Case {
    int item;
    const char* call;
  };
  const Case cases[] = {{0, "scr_threat_shatter_start(all,10,phase_execute)"},
                        {1, "scr_threat_shatter_start(all,10,phase_execute)"},
                        {2, "scr_threat_shatter_start(all,5,phase_execute)"},
                        {3, "scr_threat_shatter_start(all,1,phase_execute)"},
                        {4, "scr_threat_shatter_start(all,2,phase_execute)"}};
  for (const Case& c : cases) {
    Fresh();
    Effect(qxl_Script_scr_road_event_do_item_effect, {CValue(c.item)});
    EXPECT_EQ(CallsOf("scr_threat_shatter_start"), c.call) << c.item;
    EXPECT_EQ(Mode(), "shattering");
  }
  // An item without an effect (an enemy's clear item may be any item) still hands control back.
  Fresh();
  // Id 5 is in the list, so this is a known item without an effect, not an id out of range.
  Effect(qxl_Script_scr_road_event_do_item_effect, {CValue(5)});
  EXPECT_EQ(CallsOf("scr_threat_shatter_start"), "");
  EXPECT_EQ(Mode(), "waiting");
  EXPECT_EQ(WaitMode(), "phase_execute");
}

// Covers the three endings a passive can have: "loner" changes a stat and waits, "broke" and
// "dimmed_windows" shatter, "wanderlust" and "speakers" go straight to the wait.
TEST_F(Effects, TraitsAndUpgrades) {
  Effect(qxl_Script_scr_road_event_do_trait_effect, {CValue(0)});
  EXPECT_EQ(CallsOf("scr_stat_change"), "scr_stat_change(energy,1)");
  EXPECT_EQ(Mode(), "waiting");
  EXPECT_EQ(WaitMode(), "phase_execute");
  Fresh();
  Effect(qxl_Script_scr_road_event_do_trait_effect, {CValue(1)});
  EXPECT_EQ(CallsOf("scr_threat_shatter_start"), "scr_threat_shatter_start(money,1,phase_execute)");
  EXPECT_EQ(Mode(), "shattering");
  Fresh();
  Effect(qxl_Script_scr_road_event_do_trait_effect, {CValue(2)});
  EXPECT_EQ(Mode(), "waiting");
  // The whole log has to be empty, which is stricter than asking CallsOf about one script.
  EXPECT_EQ(Calls().size(), 0u);
  Fresh();
  Effect(qxl_Script_scr_road_event_do_upgrade_effect, {CValue(0)});
  EXPECT_EQ(CallsOf("scr_threat_shatter_start"), "scr_threat_shatter_start(all,5,phase_execute)");
  Fresh();
  Effect(qxl_Script_scr_road_event_do_upgrade_effect, {CValue(1)});
  EXPECT_EQ(Mode(), "waiting");
}

// Suspension doubles the base amount, and the perk doubles it again if the caller allows it. Wheel
// 2 therefore goes 2, 4, 8, and stays at 4 when the perk is held but doubling is not allowed.
// Wheel 8 follows the same rule through a stat change: 2 * 2 * 2 = 8.
TEST_F(Effects, WheelAmountsDoubleWithSuspensionAndTheEnginePerk) {
  struct Case {
    int wheel;
    bool suspension, allowDouble, perk;
    const char* call;
    bool waits;
  };
  const Case cases[] = {
      {2, false, false, false, "scr_threat_shatter_start(all,2,phase_execute)", false},
      {2, true, false, false, "scr_threat_shatter_start(all,4,phase_execute)", false},
      {2, true, true, true, "scr_threat_shatter_start(all,8,phase_execute)", false},
      {2, true, false, true, "scr_threat_shatter_start(all,4,phase_execute)", false},
      {2, false, true, false, "scr_threat_shatter_start(all,2,phase_execute)", false},
      {4, false, false, false, "scr_threat_shatter_start(money,1,phase_execute)", false},
      {6, true, false, false, "scr_threat_shatter_start(gas,2,phase_execute)", false},
      {7, false, true, true, "scr_threat_shatter_start(durability,2,phase_execute)", false},
      {8, true, true, true, "scr_stat_change(durability,8)", true},
      {9, true, true, true, "", true},
  };
  for (const Case& c : cases) {
    Fresh();
    // The ownership answer is keyed to id 30, so suspension counts only if the script passes on
    // the id it looked up. The upgrade list ends at 9, so 30 cannot be mistaken for a wheel.
    Answer("scr_upgrade_get_id(suspension)", CValue(30));
    Answer("scr_upgrade_got(30)", CValue(c.suspension));
    Answer("scr_hh_got_perk(double_engine)", CValue(c.perk));
    Effect(qxl_Script_scr_road_event_do_wheel_effect, {CValue(c.wheel), CValue(false), CValue(c.allowDouble)});
    // Joining both logs also checks that the other script stayed silent: a wheel that shattered
    // and changed a stat as well would give a longer string.
    const std::string calls = CallsOf("scr_threat_shatter_start") + CallsOf("scr_stat_change");
    EXPECT_EQ(calls, c.call) << c.wheel;
    EXPECT_EQ(Mode(), c.waits ? "waiting" : "shattering") << c.wheel;
    // The perk is asked only when doubling is allowed.
    EXPECT_EQ(CallsOf("scr_hh_got_perk").empty(), !c.allowDouble) << c.wheel;
  }
}

// Three durability threats stand in the row and two are changed, counted from the left: 0 and 2
// turn to gas, 3 is left alone. The flag set on entry 2 does not exempt it.
TEST_F(Effects, WinterTyresRetargetLeftmostDurabilityThreats) {
  Row({{"durability"}, {"energy"}, {"durability", "none", true}, {"durability"}});
  // Only the id is passed, so this also covers the missing optional arguments: keep_mode then
  // counts as false and the mode becomes "waiting".
  Effect(qxl_Script_scr_road_event_do_wheel_effect, {CValue(3)});
  EXPECT_EQ(Targets(), "gas,energy,gas,durability");
  EXPECT_EQ(CallsOf("scr_road_event_threat_hit_effect"),
            "scr_road_event_threat_hit_effect(0); scr_road_event_threat_hit_effect(2)");
  EXPECT_EQ(Mode(), "waiting");
  Fresh();
  Row({{"energy"}, {"money"}});
  Effect(qxl_Script_scr_road_event_do_wheel_effect, {CValue(3)});
  EXPECT_EQ(Targets(), "energy,money");
  EXPECT_EQ(CallsOf("scr_road_event_threat_hit_effect"), "");
  EXPECT_EQ(Mode(), "waiting");
}

TEST_F(Effects, KeepModeLeavesTheEncountersMode) {
  Set("obj_road_event", re_mode, CValue("player_phase"));
  // Wheel 5 adds armour without shattering, so with keep_mode the mode must come out exactly as it
  // went in.
  Effect(qxl_Script_scr_road_event_do_wheel_effect, {CValue(5), CValue(true)});
  EXPECT_EQ(Get("obj_road_event", re_armor).Real(), 1);
  EXPECT_EQ(Mode(), "player_phase");
  Fresh();
  Set("obj_road_event", re_mode, CValue("skill_select"));
  Effect(qxl_Script_scr_road_event_do_wheel_effect, {CValue(2), CValue(true)});
  // With keep_mode the third argument is the mode found at the call, "skill_select", instead of
  // "phase_execute". The argument is checked rather than the mode because Shatter overwrites the
  // mode.
  EXPECT_EQ(CallsOf("scr_threat_shatter_start"), "scr_threat_shatter_start(all,2,skill_select)");
  // An empty wheel slot or an id past the table: nothing, and no error.
  for (const CValue& id : {CValue(-1), CValue(99), CValue(std::nan("")), CValue()}) {
    Fresh();
    Set("obj_road_event", re_mode, CValue("skill_select"));
    Effect(qxl_Script_scr_road_event_do_wheel_effect, {id, CValue(true), CValue(true)});
    EXPECT_EQ(Mode(), "skill_select");
    EXPECT_EQ(CallsOf("scr_threat_shatter_start") + CallsOf("scr_stat_change"), "");
  }
}

// Fixture for the pattern rows. Sprites are known by name here, so the recorded draws and the
// sprite string can be compared as text.
class Patterns : public RoadEventTest {
 protected:
  void SetUp() override {
    RoadEventTest::SetUp();
    // The new names go at the end so that the existing sprite numbers do not move. Their order
    // counts too: Icons() relies on spr_solution_e being 1011, which leaves 1010 to the money icon
    // before it.
    skill_fixture::Art().insert(skill_fixture::Art().end(),
                                {"spr_threat_icon_money", "spr_solution_e", "spr_solution_g", "spr_solution_m"});
    Swap("draw_sprite_ext", &skill_fixture::Drawn<0>);
    Swap("sprite_get_name", &FakeSpriteName);
    Icons();
  }
  // Two sets of icons are answered: 1011 to 1013 for the plain row, 1008 and 1009 for the tooltip
  // row and the sprite string. This is separate from SetUp so that a test can give the answers
  // again after Fresh().
  static void Icons() {
    Answer("scr_skill_get_threat_solution_icon(E)", CValue(1011));
    Answer("scr_skill_get_threat_solution_icon(G)", CValue(1012));
    Answer("scr_skill_get_threat_solution_icon(M)", CValue(1013));
    Answer("scr_threat_get_solution_icon(E)", CValue(1008));
    Answer("scr_threat_get_solution_icon(G)", CValue(1009));
    Answer("scr_threat_get_name(G)", CValue("Gas leak"));
    Answer("scr_threat_get_desc(G)", CValue("Drains the tank"));
  }
  static void Hover(double mx, double my, double scale) {
    Global(re_MX) = CValue(mx);
    Global(re_MY) = CValue(my);
    Run(qxl_Script_scr_hoverable_threat_pattern, {CValue(10), CValue(20), CValue("EGM"), CValue(scale)});
  }
};

// The row is centred on x, with the fraction dropped, and its step is 5 * scale. Three icons at
// scale 1 give 10 - 7.5 + 1 = 3.5, then 8.5 and 13.5; at scale 2 they give 10 - 15 + 2 = -3, then
// 7 and 17. The y is 20 + 2 * scale.
TEST_F(Patterns, IconsStandAtTheRowsPlaces) {
  Run(qxl_Script_scr_draw_threat_pattern, {CValue(10.4), CValue(20), CValue("EGM")});
  EXPECT_EQ(CallsOf("draw_sprite_ext"),
            "draw_sprite_ext(spr_solution_e,0,3.5,22,1,1,0,16777215,1); "
            "draw_sprite_ext(spr_solution_g,0,8.5,22,1,1,0,16777215,1); "
            "draw_sprite_ext(spr_solution_m,0,13.5,22,1,1,0,16777215,1)");
  Calls().clear();
  Run(qxl_Script_scr_draw_threat_pattern, {CValue(10), CValue(20), CValue("EGM"), CValue(0.5), CValue(2)});
  EXPECT_EQ(CallsOf("draw_sprite_ext"),
            "draw_sprite_ext(spr_solution_e,0,-3,24,2,2,0,16777215,0.5); "
            "draw_sprite_ext(spr_solution_g,0,7,24,2,2,0,16777215,0.5); "
            "draw_sprite_ext(spr_solution_m,0,17,24,2,2,0,16777215,0.5)");
  Calls().clear();
  Run(qxl_Script_scr_draw_threat_pattern, {CValue(10), CValue(20), CValue(""), CValue(), CValue()});
  EXPECT_EQ(CallsOf("draw_sprite_ext"), "");
  // The tooltip row has a step of 15, so two icons start at 10 - 15 + 1 = -4 and 11. The last
  // argument is the colour handed to the draw.
  Run(qxl_Script_scr_draw_threat_pattern_tooltip, {CValue(10), CValue(20), CValue("EG"), CValue(255)});
  EXPECT_EQ(CallsOf("draw_sprite_ext"),
            "draw_sprite_ext(spr_threat_icon_energy,2,-4,22,1,1,0,255,1); "
            "draw_sprite_ext(spr_threat_icon_gas,2,11,22,1,1,0,255,1)");
}

// The start of a cell counts as inside and its end does not: for the middle icon x 7 and 15.5 hit,
// while 16 falls in the gap before the next cell at 17.
TEST_F(Patterns, HoverCellsStopOnePixelShortOfTheStep) {
  struct Case {
    double mx, my;
    const char* tooltip;
  };
  // Scale 2 at (10, 20): cells start at x -3, 7, 17 and y 24; each spans 9 pixels.
  const Case cases[] = {
      {7, 24, "scr_tooltip_show(0,0,Gas leak,Drains the tank,normal)"},
      {15.5, 32.5, "scr_tooltip_show(0,0,Gas leak,Drains the tank,normal)"},
      {16, 24, ""},
      {7, 33, ""},
      {6.5, 24, ""},
      {7, 23.5, ""},
  };
  for (const Case& c : cases) {
    Fresh();
    Icons();
    // Starting from 0 makes the later check meaningful: a hit must raise the value to 2 and a miss
    // must leave it alone.
    Set("obj_input_controller", re_mouse_ii, CValue(0));
    Hover(c.mx, c.my, 2);
    EXPECT_EQ(CallsOf("scr_tooltip_show"), c.tooltip) << c.mx << "," << c.my;
    EXPECT_EQ(Get("obj_input_controller", re_mouse_ii).Real(), *c.tooltip ? 2 : 0) << c.mx << "," << c.my;
  }
}

// The line break comes first even for an empty pattern, so the caller gets "\n" and not an empty
// string.
TEST_F(Patterns, TheSpriteStringPutsTheIconsOnALineOfTheirOwn) {
  EXPECT_EQ(Text(Run(qxl_Script_scr_get_threat_pattern_sprite_string, {CValue("EG")})),
            "\n[spr_threat_icon_energy,2][spr_threat_icon_gas,2]");
  EXPECT_EQ(Text(Run(qxl_Script_scr_get_threat_pattern_sprite_string, {CValue("")})), "\n");
}

}  // namespace effects_pattern_test
