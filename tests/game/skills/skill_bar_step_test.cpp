// The skill bar object's Step on the world of plain structs, with the input
// scripts as stand-ins answering scripted mouse and gamepad state: the seat
// choice, the mirror frame image, card usability, the glovebox and the
// cards' hover, play, manage moves and aiming cancel.
#include <gtest/gtest.h>

#include <string>

#include "engine/room/Room.h"
#include "tests/game/skills/skill_bar_fixture.h"

namespace skill_bar_step_test {

using skill_bar_fixture::SkillBar;

std::string Card(const char* dev, const char* type, const char* cost, const char* extra = "") {
  return std::string("\t{\n\tdev_name: ") + dev + "\n\ttribe: player\n\ttype: " + type + "\n\tcost_string: " + cost +
         "\n\tuses: 3\n" + extra + "\t}\n";
}
// Ids: 0 have_a_go, 1 relax, 2 snore, 3 sleepy, 4 halfway, 5 topped, 6 pricey, 7 cheap, 8 quiet, 9 gassy
const std::string kCards =
    Card("have_a_go", "basic", "none", "\tpattern: E\n\ttext: Give it a go.\n") +
    Card("relax", "resource", "none", "\tresource: energy:2\n") + Card("snore", "resource", "none") +
    Card("sleepy", "resource", "none", "\tcondition: asleep\n") +
    Card("halfway", "resource", "none", "\tcondition: energy_half\n") +
    Card("topped", "resource", "none", "\tcondition: energy_full\n") + Card("pricey", "resource", "money:3") +
    Card("cheap", "resource", "energy:2") + Card("quiet", "resource", "none", "\ttext: none\n") +
    Card("gassy", "basic", "gas:2, money:1, energy:3", "\tpattern: G\n");

class SkillStep : public SkillBar {
 protected:
  void SetUp() override {
    SkillBar::SetUp();
    previousRoom_ = Room_CurrentIndex();
    Room_SetCurrent(nullptr, 3);
    LoadTable(kCards);
    Create();
    InFrame([](CScriptFrame&) {
      Var(Ui(), sk_active) = CValue(true);
      Var(Ui(), sk_current_event) = CValue(-4);
      Var(Object("obj_road_event"), sk_mode) = CValue("passive");
      Global(sk_RACING) = CValue(false);
      Global(var_MX) = CValue(-100);
      Global(var_MY) = CValue(-100);
    });
  }
  void TearDown() override {
    Room_SetCurrent(nullptr, previousRoom_);
    SkillBar::TearDown();
  }
  static void Step() { qxl_Object_obj_skill_ui_Step_0(Script_Instance(Ui()), nullptr); }
  static void Set(const CVariableBinding& field, const CValue& v) {
    InFrame([&](CScriptFrame&) { Var(Ui(), field) = v; });
  }
  static void SetAt(const CVariableBinding& field, int i, const CValue& v) {
    InFrame([&](CScriptFrame&) { Var(Ui(), field)[i] = v; });
  }
  static void SetAt(const CVariableBinding& field, int i, int j, const CValue& v) {
    InFrame([&](CScriptFrame&) { Var(Ui(), field)[i][j] = v; });
  }
  static void Pointer(double x, double y) {
    InFrame([&](CScriptFrame&) {
      Global(var_MX) = CValue(x);
      Global(var_MY) = CValue(y);
    });
  }
  // Bar b holds `cards` (ids, -1 empty) with 3 uses each.
  static void Bar(int b, std::initializer_list<int> cards) {
    int j = 0;
    for (int c : cards) {
      SetAt(sk_skill, b, j, CValue(c));
      SetAt(sk_skill_uses, b, j, CValue(3));
      SetAt(sk_skill_hovered, b, j, CValue(false));
      SetAt(sk_skill_hover_t, b, j, CValue(0));
      ++j;
    }
    SetAt(sk_skills, b, CValue(j));
    SetAt(sk_skill_slots, b, CValue(j));
  }
  static int Usable(int b, int j) { return Member(Ui(), "skill_usable")[b][j].Bool() ? 1 : 0; }
  static int Emblem(int b, int j) { return Member(Ui(), "skill_driving_master_emblem")[b][j].Bool() ? 1 : 0; }
  static void Gamepad(bool on) { Answer("input_player_using_gamepad", CValue(on)); }
  static void Press(const char* verb, bool on = true) {
    Answer(std::string("input_check_pressed(") + verb + ")", CValue(on));
  }
  static void Click(const char* what, bool on) { Answer(what, CValue(on)); }

 private:
  int32_t previousRoom_ = -1;
};

TEST_F(SkillStep, SeatChoiceByGamepadAndMouse) {
  // The 240 with four riders' seats: left to right 0, 2, 3, 4, 1; every seat empty.
  ASSERT_EQ(List("left_to_right_sb", 5), "0,2,3,4,1");
  Gamepad(true);
  Press("rb");
  Step();
  EXPECT_EQ(Ui("skill_bar_current").Real(), 1) << "every seat to the right is empty: the last one";
  EXPECT_EQ(Ui("ltr_sb_pos").Real(), 4);
  EXPECT_NE(CallsOf("scr_get_random_asset_from_tag(sfx_re_select_hh"), "");
  Press("rb", false);
  SetAt(sk_skill_bar_hh, 3, CValue(7));  // bar 3 (second from the left) has a rider
  Press("lb");
  Step();
  EXPECT_EQ(Ui("skill_bar_current").Real(), 3);
  EXPECT_EQ(Ui("ltr_sb_pos").Real(), 2);
  Step();
  EXPECT_EQ(Ui("skill_bar_current").Real(), 0) << "walks on to the player's bar";
  // Racing: only the player's bar; the shoulder buttons change nothing.
  InFrame([](CScriptFrame&) { Global(sk_RACING) = CValue(true); });
  Press("lb", false);
  Press("rb");
  Calls().clear();
  Step();
  EXPECT_EQ(Ui("skill_bar_current").Real(), 0);
  EXPECT_EQ(CallsOf("scr_get_random_asset_from_tag(sfx_re_select_hh"), "");
  InFrame([](CScriptFrame&) { Global(sk_RACING) = CValue(false); });
  Press("rb", false);

  // Mouse: buttons 40 wide side by side at y 100 (bar i centred at 50 + 40 i).
  Gamepad(false);
  Set(sk_sb_btn_h, CValue(40));
  for (int i = 0; i < 5; ++i) {
    SetAt(sk_skill_bar_button_x, i, CValue(50 + 40 * i));
    SetAt(sk_skill_bar_button_y, i, CValue(100));
    SetAt(sk_sb_btn_w, i, CValue(40));
  }
  Pointer(110, 120);  // the border of bars 1 and 2, and the buttons' bottom edge
  Calls().clear();
  Step();
  EXPECT_EQ(Ui("sb_btn_hovered").Real(), 2) << "the higher bar wins on the border";
  EXPECT_EQ(CallsOf("scr_get_random_asset_from_tag(sfx_re_hover_hh"), "") << "an empty rider seat is silent";
  Pointer(50, 100);
  Step();
  EXPECT_EQ(Ui("sb_btn_hovered").Real(), 0);
  EXPECT_NE(CallsOf("scr_get_random_asset_from_tag(sfx_re_hover_hh"), "");
  // A click on the current bar slides its cards in again.
  Set(sk_skills_tweening, CValue(false));
  Click("scr_input_lclick_pressed", true);
  Step();
  EXPECT_EQ(Ui("skill_bar_current").Real(), 0);
  EXPECT_TRUE(Ui("skills_tweening").Bool());
  Click("scr_input_lclick_pressed", false);
  // Not the player's turn: no seat is hovered or chosen.
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event"), sk_mode) = CValue("enemy"); });
  Pointer(90, 100);
  Step();
  EXPECT_EQ(Ui("sb_btn_hovered").Real(), 0) << "kept from the last frame the gate was open";
}

TEST_F(SkillStep, FrameImageStaysInItsRangeAndAnInactiveBarHasNoCurrentBar) {
  Set(sk_rm_frame_iis, CValue(6));
  struct Case {
    double x;
    double image;
  };
  for (const Case& c : {Case{-10000, 0}, Case{10000, 6}}) {
    Set(sk_rm_hl_gradient_x, CValue(c.x));
    Step();
    EXPECT_EQ(Ui("rm_frame_ii").Real(), c.image) << c.x;
    EXPECT_EQ(Ui("rm_frame_ii_skill_x_extra").Real(), 3 - c.image) << c.x;
  }
  Set(sk_skill_bar_current, CValue(2));
  Set(sk_active, CValue(false));
  Step();
  EXPECT_EQ(Ui("skill_bar_current").Real(), -1);
}

TEST_F(SkillStep, UsabilityIsDecidedEveryFrame) {
  InFrame([](CScriptFrame&) {
    Var(Object("obj_stats_controller"), sk_energy_max) = CValue(10);
    Var(Object("obj_road_event"), sk_armor) = CValue(0);
  });
  Set(sk_current_event, CValue(7));
  Answer("scr_stat_check(energy)", CValue(5));
  Answer("scr_stat_check(money)", CValue(25));
  Answer("scr_skill_stat_adjust_cost(7)", CValue(-5));  // "cheap" costs 2 - 5: counts 0
  Bar(0, {6, 4, 5, 0, 7});
  SetAt(sk_skill_uses, 0, 3, CValue(0));  // have_a_go used up
  Bar(1, {2, 0});                         // a sleeping rider: snore (used up) and have_a_go
  SetAt(sk_skill_uses, 1, 0, CValue(0));
  SetAt(sk_skill_bar_sleeping, 1, CValue(true));
  Bar(2, {3, 2, 99});  // an awake rider: "asleep", snore, an id outside the table
  SetAt(sk_skill_bar_sleeping, 2, CValue(false));
  Set(sk_skill_bars, CValue(3));
  Step();
  struct Case {
    int bar, slot, usable, emblem;
    const char* why;
  };
  const Case before[] = {{0, 0, 0, 0, "money 3 counts 30 > 25"},   {0, 1, 1, 0, "energy 5 is half of 10"},
                         {0, 2, 0, 0, "energy 5 is not full"},     {0, 3, 0, 0, "no uses"},
                         {0, 4, 1, 0, "a negative cost counts 0"}, {1, 0, 1, 0, "snore on a sleeping seat"},
                         {1, 1, 0, 0, "a sleeping seat"},          {2, 0, 0, 0, "asleep on an awake seat"},
                         {2, 1, 1, 0, "snore on an awake seat"},   {2, 2, 0, 0, "outside the table"}};
  for (const Case& c : before) {
    EXPECT_EQ(Usable(c.bar, c.slot), c.usable) << c.why;
    EXPECT_EQ(Emblem(c.bar, c.slot), c.emblem) << c.why;
  }
  // The next frame sees full energy, 30 money and the driving mastery.
  Answer("scr_stat_check(energy)", CValue(10));
  Answer("scr_stat_check(money)", CValue(30));
  Set(sk_driving_mastery, CValue(true));
  Step();
  const Case after[] = {{0, 0, 1, 0, "30 money affords 3"},
                        {0, 1, 0, 0, "10 is more than half"},
                        {0, 2, 1, 0, "exactly the maximum is full"},
                        {0, 3, 1, 1, "mastery plays a used-up card, with the emblem"},
                        {0, 4, 1, 0, "cards with uses show no emblem"}};
  for (const Case& c : after) {
    EXPECT_EQ(Usable(c.bar, c.slot), c.usable) << c.why;
    EXPECT_EQ(Emblem(c.bar, c.slot), c.emblem) << c.why;
  }
  // A tutorial waiting for "haveago_wait" leaves only have_a_go.
  Answer("scr_tutorial_current_action", CValue("haveago_wait"));
  Step();
  EXPECT_EQ(Usable(0, 3), 1);
  EXPECT_EQ(Usable(0, 0) + Usable(0, 1) + Usable(0, 2) + Usable(0, 4), 0);
}

class Glovebox : public SkillStep {
 protected:
  void SetUp() override {
    SkillStep::SetUp();
    skill_fixture::Objects()["obj_glovebox_lid"] = RootedStruct("obj_glovebox_lid");
    Exist({"obj_road_event", "obj_inventory", "obj_item_list", "obj_glovebox_lid"});
    InFrame([](CScriptFrame&) {
      const auto inv = Object("obj_inventory");
      Var(inv, sk_grid_size) = CValue(16);
      Var(inv, sk_gb_items) = CValue(3);
      const int items[] = {0, 1, 5}, columns[] = {0, 2, 3}, charges[] = {1, 2, 1};
      for (int m = 0; m < 3; ++m) {
        Var(inv, sk_gb_item)[m] = CValue(items[m]);
        Var(inv, sk_gb_item_x)[m] = CValue(columns[m]);
        Var(inv, sk_gb_item_charges)[m] = CValue(charges[m]);
        Var(inv, sk_gb_item_in_gb)[m] = CValue(true);
      }
      Var(Object("obj_item_list"), sk_items) = CValue(3);  // item 5 is outside the table
      for (int i = 0; i < 3; ++i) Var(Object("obj_item_list"), sk_item_pattern)[i] = CValue("E");
      Var(Object("obj_glovebox_lid"), sk_mode) = CValue("open");
      Var(Object("obj_road_event"), sk_done_happy_turn) = CValue(false);
    });
    Set(sk_current_event, CValue::Object(Object("obj_road_event")));
    Answer("scr_item_get_type(0)", CValue("consumable"));
    Answer("scr_item_get_type(1)", CValue("combat"));
    Answer("scr_item_get_type(5)", CValue("combat"));
  }
  // The pointer over glovebox column c.
  static void OverColumn(int c) { Pointer(333 + 16 * c + 8, 223 + 8); }
};

TEST_F(Glovebox, LidTutorialAndTableGateTheHover) {
  struct Case {
    const char* lid;
    const char* tutorial;
    int column;
    double hovered;
  };
  const Case cases[] = {{"closed", "", 0, -1}, {"open", "relax_wait", 0, -1}, {"open", "haveago_wait", 2, -1},
                        {"open", "", 3, -1},   {"open", "", 1, -1},           {"open", "", 2, 1}};
  for (const Case& c : cases) {
    InFrame([&](CScriptFrame&) { Var(Object("obj_glovebox_lid"), sk_mode) = CValue(c.lid); });
    Answer("scr_tutorial_current_action", CValue(c.tutorial));
    OverColumn(c.column);
    Calls().clear();
    Step();
    EXPECT_EQ(Ui("gb_slot_hovered").Real(), c.hovered) << c.lid << " " << c.tutorial << " " << c.column;
    EXPECT_EQ(CallsOf("scr_tooltip_show(0,0").empty(), c.hovered == -1) << c.column;
  }
  // The gamepad cursor walks the four columns whatever they hold.
  Gamepad(true);
  Set(sk_gp_mode, CValue("items"));
  Press("right");
  for (double want : {1, 2, 3, 3}) {
    Step();
    EXPECT_EQ(Ui("gp_item_hovered").Real(), want);
  }
  EXPECT_EQ(Ui("gb_slot_hovered").Real(), -1) << "column 3 holds an item outside the table";
}

TEST_F(Glovebox, CombatItemsAimByClickOrDragAndConsumablesEndTheTurn) {
  // Held 5 frames and released: aimed by click.
  OverColumn(2);
  Click("scr_input_lclick", true);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(Text(Ui("mode")), "selecting");
  Click("scr_input_lclick", false);
  Click("scr_input_lclick_released", true);
  Step();
  EXPECT_EQ(Text(Ui("mode")), "targeting");
  EXPECT_FALSE(Ui("drag_targeting").Bool());
  // Held 6 frames: aimed by drag.
  Set(sk_mode, CValue("selecting"));
  Click("scr_input_lclick_released", false);
  Click("scr_input_lclick", true);
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_EQ(Text(Ui("mode")), "targeting");
  EXPECT_TRUE(Ui("drag_targeting").Bool());
  // The consumable's last charge empties its place; a happy driver without
  // the trait ends the turn, and the happy turn is spent.
  Set(sk_mode, CValue("selecting"));
  Set(sk_drag_targeting, CValue(false));
  Click("scr_input_lclick", false);
  Click("scr_input_lclick_released", true);
  Answer("scr_ailment_got(happy)", CValue(true));
  OverColumn(0);
  Calls().clear();
  Step();
  EXPECT_EQ(CallsOf("scr_item_consume"), "scr_item_consume(0)");
  EXPECT_EQ(CallsOf("scr_trigger_item_fully_consumed"), "scr_trigger_item_fully_consumed(0)");
  EXPECT_EQ(Member(Object("obj_inventory"), "gb_item")[0].Real(), -1);
  EXPECT_FALSE(Member(Object("obj_inventory"), "gb_item_in_gb")[0].Bool());
  EXPECT_EQ(CallsOf("scr_road_event_skill_wait"), "scr_road_event_skill_wait(end_turn)");
  EXPECT_TRUE(Member(Object("obj_road_event"), "done_happy_turn").Bool());
  EXPECT_EQ(Text(Ui("gp_mode")), "skills");
  // The trait turns a sad-free, flash-free use into an extra turn.
  Answer("scr_ailment_got(happy)", CValue(false));
  Answer("scr_got_trait(macgyver)", CValue(true));
  InFrame([](CScriptFrame&) {
    const auto inv = Object("obj_inventory");
    Var(inv, sk_gb_item)[0] = CValue(0);
    Var(inv, sk_gb_item_charges)[0] = CValue(2);
  });
  Calls().clear();
  Step();
  EXPECT_EQ(CallsOf("scr_road_event_skill_wait"), "scr_road_event_skill_wait(extra_turn)");
  EXPECT_EQ(Member(Object("obj_inventory"), "gb_item")[0].Real(), 0) << "a charge is left";
}

TEST_F(SkillStep, CardsHoverPlayAndAim) {
  Set(sk_current_event, CValue(7));
  Bar(0, {-1, -1, 0, -1, -1});
  Bar(1, {-1, -1, 0});
  Set(sk_skill_bar_current, CValue(1));
  SetAt(sk_skill_bar_hh, 1, CValue(3));
  SetAt(sk_skill_bar_sleeping, 1, CValue(false));
  // Gamepad: the only card is in slot 2; left and right keep the cursor there.
  Gamepad(true);
  Set(sk_gp_mode, CValue("skills"));
  Set(sk_gp_skill_hovered, CValue(2));
  for (const char* verb : {"left", "right"}) {
    Press(verb);
    Step();
    Press(verb, false);
    EXPECT_EQ(Ui("gp_skill_hovered").Real(), 2) << verb;
  }
  // Manage mode (no road event) stops on empty slots.
  Exist({});
  Set(sk_mode, CValue("manage"));
  Press("left");
  Step();
  Press("left", false);
  EXPECT_EQ(Ui("gp_skill_hovered").Real(), 1);
  Set(sk_mode, CValue("selecting"));
  Exist({"obj_road_event"});
  Gamepad(false);

  // Mouse: a three-slot row starts at 240 - 38 * 1.5; slot 2 is two steps on.
  const double x0 = 240 - 38 * 1.5 + 38 * 2, y0 = Ui("skill_bar_y").Real();
  Pointer(x0 + 16, y0 + 16);
  Calls().clear();
  Step();
  EXPECT_EQ(Ui("hovered_skill").Real(), 0);
  EXPECT_NE(CallsOf("scr_tooltip_show"), "");
  // A release over a card never pressed plays nothing.
  Click("scr_input_lclick_released", true);
  Step();
  EXPECT_EQ(Text(Ui("mode")), "selecting");
  Click("scr_input_lclick_released", false);
  // Pressed then released: a basic card is aimed by click, and the release
  // does not cancel it.
  Click("scr_input_lclick_pressed", true);
  Step();
  Click("scr_input_lclick_pressed", false);
  Click("scr_input_lclick_released", true);
  Step();
  EXPECT_EQ(Text(Ui("mode")), "targeting");
  Step();
  EXPECT_EQ(Text(Ui("mode")), "targeting") << "a click-aimed card survives the release";
  // A dragged card let go beside the row (no threat snapped) returns to selecting.
  Set(sk_drag_targeting, CValue(true));
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event"), sk_threat_snapped) = CValue(-1); });
  Step();
  EXPECT_EQ(Text(Ui("mode")), "selecting");
  EXPECT_FALSE(Ui("drag_targeting").Bool());
  Click("scr_input_lclick_released", false);

  // Cost highlights of "gassy" (gas 2, money 1, energy 3): no money display.
  Bar(1, {9, -1, -1});
  Pointer(240 - 57 + 16, y0 + 16);
  Calls().clear();
  Step();
  EXPECT_EQ(CallsOf("scr_gas_meter_hl_on"), "scr_gas_meter_hl_on(2)");
  EXPECT_EQ(Member(Object("obj_stats_controller"), "energy_cost_hl").Real(), 3);
  EXPECT_EQ(Member(Object("obj_stats_controller"), "car_health_cost_hl").Real(), 0);

  // A card whose text is "none": an empty tooltip in a road event, none outside.
  Bar(1, {8, -1, -1});
  Calls().clear();
  Step();
  EXPECT_NE(CallsOf("scr_tooltip_show").find(",,skill_info,8,"), std::string::npos) << CallsOf("scr_tooltip");
  Set(sk_current_event, CValue(-4));
  Calls().clear();
  Step();
  EXPECT_EQ(CallsOf("scr_tooltip_show"), "");
}

TEST_F(SkillStep, EndStepLegendAndTooltipBackdrop) {
  skill_fixture::Objects()["obj_input_controller"] = RootedStruct("obj_input_controller");
  skill_fixture::Objects()["obj_tooltip"] = RootedStruct("obj_tooltip");
  Exist({"obj_road_event", "obj_input_controller", "obj_tooltip"});
  InFrame([](CScriptFrame&) {
    Var(Object("obj_road_event"), sk_phase) = CValue("player_phase");
    Var(Object("obj_input_controller"), sk_draw_gp_legend) = CValue(false);
    Var(Object("obj_tooltip"), sk_show) = CValue(true);
  });
  const auto end = [] { qxl_Object_obj_skill_ui_Step_2(Script_Instance(Ui()), nullptr); };
  const auto legend = [] { return Text(Member(Object("obj_input_controller"), "gp_legend_string")); };
  Gamepad(true);
  struct Case {
    const char* gpMode;
    const char* mode;
    const char* starts;
  };
  const Case cases[] = {{"skills", "selecting", "[spr_gp_icon_face1,0]: Select. [spr_gp_icon_face4,0]"},
                        {"items", "selecting", "[spr_gp_icon_face1,0]: Select. [spr_gp_icon_dpad_up,0]"},
                        {"items", "targeting", "[spr_gp_icon_face1,0]: Confirm target."}};
  for (const Case& c : cases) {
    Set(sk_gp_mode, CValue(c.gpMode));
    Set(sk_mode, CValue(c.mode));
    end();
    EXPECT_EQ(legend().rfind(c.starts, 0), 0u) << legend();
  }
  EXPECT_TRUE(Member(Object("obj_input_controller"), "draw_gp_legend").Bool());
  // The backdrop fades in over 20 frames while a tooltip shows, then out.
  EXPECT_EQ(Ui("rm_tt_bg_alpha_tween_t").Real(), 3);
  for (int i = 0; i < 30; ++i) end();
  EXPECT_EQ(Ui("rm_tt_bg_alpha_tween_t").Real(), 20);
  EXPECT_NEAR(Ui("rm_tt_bg_alpha").Real(), 0.95, 0.002);
  InFrame([](CScriptFrame&) { Var(Object("obj_tooltip"), sk_show) = CValue(false); });
  end();
  EXPECT_EQ(Ui("rm_tt_bg_alpha_tween_t").Real(), 19);
  // Not the player's phase: the legend is left alone.
  InFrame([](CScriptFrame&) {
    Var(Object("obj_road_event"), sk_phase) = CValue("enemy_phase");
    Var(Object("obj_input_controller"), sk_gp_legend_string) = CValue("kept");
  });
  end();
  EXPECT_EQ(legend(), "kept");
}

}  // namespace skill_bar_step_test
