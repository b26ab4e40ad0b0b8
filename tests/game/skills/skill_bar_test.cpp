// The skill bar object and its scripts on a world of plain structs: the
// object at creation and per car, the seat bars, the current bar and reload,
// the highlight and the skill-point frame; the trait table, gaining and
// losing, the new-trait pop-up; aiming, instant play, holding and wobbling
// cards and their sounds. The other parts' scripts are stand-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/skills/skill_bar_fixture.h"

namespace skill_bar_test {
using skill_bar_fixture::kSkills;
using skill_bar_fixture::Rec;
using skill_bar_fixture::SkillBar;

// Create runs twice on the same world, so the second half also shows that a fresh creation
// replaces the bars and cards the first one left behind.
TEST_F(SkillBar, CreationGivesThePlayersBarAndSleepingEmptyRiderBars) {
  // The number of bars is one for the player plus one per rider seat, so 0 slots must give 1 bar
  // here and the 4 slots set later must give 5.
  InFrame([](CScriptFrame&) { Var(Object("obj_social_ui"), sk_slots) = CValue(0); });
  Create();
  EXPECT_EQ(Ui("skill_bars").Real(), 1);
  EXPECT_EQ(List("skill_cat", 3), "player,car,hh");
  // Two things are joined into one text: a list of length 0, which prints as nothing, and the card
  // id in bar 0, slot 0. The expected "|0" therefore means an empty left part and card 0 on the
  // right.
  EXPECT_EQ(List("skill", 0) + "|" + skill_fixture::TextOfArg(Member(Ui(), "skill")[0][0].Get().v), "|0");
  EXPECT_EQ(Ui("skill", 0, 1), 1);
  for (int s = 2; s < 5; ++s) EXPECT_EQ(Ui("skill", 0, s), -1) << s;
  EXPECT_EQ(Ui("skill_uses", 0, 0), 3);
  EXPECT_EQ(Ui("skill_bar_current").Real(), -1);
  EXPECT_EQ(Text(Ui("mode")), "selecting");
  EXPECT_EQ(Ui("sb_btn_hovered").Real(), 0);
  // Which resource is picked is not fixed, so the check accepts each of the five names instead of
  // one.
  const std::string idiot = Text(Ui("idiot_resource"));
  EXPECT_TRUE(idiot == "all" || idiot == "energy" || idiot == "gas" || idiot == "money" || idiot == "durability")
      << idiot;
  // Four seats, the debug card in slot 3; every rider bar asleep and empty.
  InFrame([](CScriptFrame&) {
    Var(Object("obj_social_ui"), sk_slots) = CValue(4);
    Global(var_DEBUG_COMMANDS) = CValue(true);
  });
  Create();
  // With debug commands on, card 2 lands in slot 3 while slot 2 stays -1. The player's bar can
  // therefore have a hole between cards, and code that walks it must test each slot for -1 and not
  // stop at the first empty one.
  EXPECT_EQ(Ui("skill", 0, 3), 2);
  EXPECT_EQ(Ui("skill", 0, 2), -1);
  EXPECT_EQ(Ui("skill_bars").Real(), 5);
  // Rider bars start at index 1, as bar 0 is the player's. An empty one has all four marks
  // together: asleep, rider -1, a card count of 0 and -1 in its slots.
  for (int b = 1; b < 5; ++b) {
    EXPECT_TRUE(Member(Ui(), "skill_bar_sleeping")[b].Bool()) << b;
    EXPECT_EQ(Ui("skill_bar_hh", b), -1);
    EXPECT_EQ(Ui("skills", b), 0);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(Ui("skill", b, s), -1);
  }
  EXPECT_FALSE(Member(Ui(), "skill_bar_sleeping")[0].Bool());
  // Clean Up after the surfaces were lost (freed here first) frees and reports nothing.
  qxl_Object_obj_skill_ui_CleanUp_0(Script_Instance(Ui()), nullptr);
  // The value is read after the first Clean Up, so the comparison covers the second run alone, the
  // one that finds the surfaces already gone.
  const double ping = Ui("rm_surf_ping").Real();
  qxl_Object_obj_skill_ui_CleanUp_0(Script_Instance(Ui()), nullptr);
  EXPECT_EQ(Ui("rm_surf_ping").Real(), ping);
  EXPECT_EQ(Log(), "");
}

// The cars are changed one after another on the same object, so leftovers of the previous car are
// part of what is checked. The second argument of ChangeCar is the number of rider seats: 2, 3 and
// 4 lead to 3, 4 and 5 bars.
TEST_F(SkillBar, PanelAndBarsFollowTheCar) {
  Create();
  // The 240: 2 front and 3 back seats.
  EXPECT_EQ(Ui("front_seats").Real(), 2);
  EXPECT_EQ(Ui("back_seats").Real(), 3);
  // Slot -1 stands for the player's own seat, which has no rider slot. For the others the slot is
  // the bar number minus 1: bars 0,1 and 2,3,4 give slots -1,0 and 1,2,3.
  EXPECT_EQ(List("front_seat_slot", 2) + ";" + List("back_seat_slot", 3), "-1,0;1,2,3");
  EXPECT_EQ(List("front_seat_skill_bar", 2) + ";" + List("back_seat_skill_bar", 3), "0,1;2,3,4");
  // The order runs across the car and not by bar number: front left (bar 0), the three back seats
  // (2, 3, 4), then front right (bar 1).
  EXPECT_EQ(List("left_to_right_sb", 5), "0,2,3,4,1");
  EXPECT_EQ(Ui("rear_mirror_bg").Real(), 70);
  const double bw = Ui("rm_back_seat_w").Real(), w = Ui("rm_frame_w").Real();
  // Seat x is a left edge measured inside the frame. Three back seats of width bw centred on w/2
  // would start at w/2 - 1.5 bw, and the first one is moved a further 4 pixels left, while the
  // last one has no such shift.
  EXPECT_DOUBLE_EQ(Ui("back_seat_x", 0), w / 2 - 1.5 * bw - 4);
  EXPECT_DOUBLE_EQ(Ui("back_seat_x", 2), w / 2 + 0.5 * bw);
  // The button x is a centre on the screen, not a left edge in the frame, hence the added frame x
  // and half a seat width.
  EXPECT_DOUBLE_EQ(Ui("skill_bar_button_x", 2), Ui("rm_frame_x").Real() + Ui("back_seat_x", 0) + bw / 2);
  EXPECT_EQ(List("sb_seat_type", 5), "front,front,back,back,back");
  // The truck: three front seats (left, right, middle), stale back entries kept.
  ChangeCar(1, 2);
  EXPECT_EQ(Ui("skill_bars").Real(), 3);
  EXPECT_EQ(Ui("front_seats").Real(), 3);
  EXPECT_EQ(Ui("back_seats").Real(), 0);
  EXPECT_EQ(List("front_seat_slot", 3) + ";" + List("front_seat_skill_bar", 3), "-1,0,1;0,1,2");
  // Three bars overwrite only the first three entries with 0,2,1. The trailing 4,1 is left from
  // the previous car, so the list may be read only up to the number of bars.
  EXPECT_EQ(List("left_to_right_sb", 5), "0,2,1,4,1");
  // The back seat entries are likewise kept although back_seats is now 0. The count, and not the
  // content of the list, tells how many are valid.
  EXPECT_EQ(List("back_seat_slot", 3), "1,2,3");
  // The third front seat sits in the middle: its left edge is the frame's centre less half a seat
  // width.
  EXPECT_DOUBLE_EQ(Ui("front_seat_x", 2), w / 2 - Ui("rm_front_seat_w").Real() / 2);
  EXPECT_EQ(List("front_seat_y", 3),
            List("front_seat_y", 1) + "," + List("front_seat_y", 1) + "," + List("front_seat_y", 1));
  EXPECT_EQ(Text(Member(Ui(), "sb_seat_type")[2]), "front");
  // The seat number counts within its row, so bar 2, a back seat in the first car, is now front
  // seat 2 and takes the front seat's button width.
  EXPECT_EQ(Ui("sb_seat", 2), 2);
  EXPECT_EQ(Ui("sb_btn_w", 2), Ui("rm_front_seat_w").Real());
  EXPECT_FALSE(Member(Ui(), "skill_bar_sleeping")[0].Bool());
  EXPECT_TRUE(Member(Ui(), "skill_bar_sleeping")[2].Bool());
  // A change of car leaves no seat hovered (-1), unlike creation, which starts with the player's
  // bar hovered (0).
  EXPECT_EQ(Ui("sb_btn_hovered").Real(), -1);
  // The muscle car: 2 and 2, its back seats 20 pixels apart.
  ChangeCar(2, 3);
  EXPECT_EQ(Ui("skill_bars").Real(), 4);
  EXPECT_EQ(Ui("front_seats").Real(), 2);
  EXPECT_EQ(List("back_seat_slot", 2) + ";" + List("back_seat_skill_bar", 2), "1,2;2,3");
  EXPECT_DOUBLE_EQ(Ui("back_seat_x", 1) - Ui("back_seat_x", 0), bw + 20);
  EXPECT_EQ(List("left_to_right_sb", 4), "0,2,3,1");
  // A car outside 0..2 (from a save): only bars 0 and 1 get a seat.
  InFrame([](CScriptFrame&) {
    // The width -7 is a marker. Without it the 32 expected below could not be told from a width
    // that an earlier car had left in place.
    for (int b = 2; b < 5; ++b) Var(Ui(), sk_sb_btn_w)[b] = CValue(-7);
  });
  ChangeCar(7, 4);
  // Bars 0 and 1 are placed as front seats even for an unknown car, so the player's bar keeps a
  // usable button. The remaining bars exist but stay at the reset values: width 32 and x 0.
  EXPECT_EQ(Ui("sb_btn_w", 0), Ui("rm_front_seat_w").Real());
  EXPECT_EQ(Ui("sb_btn_w", 1), Ui("rm_front_seat_w").Real());
  for (int b = 2; b < 5; ++b) EXPECT_EQ(Ui("sb_btn_w", b), 32) << b;  // reset's width, no seat
  for (int b = 2; b < 5; ++b) EXPECT_EQ(Ui("skill_bar_button_x", b), 0) << b;
}

// Seat s fills bar s + 1. The test covers a seat with mixed perks, an empty seat whose bar still
// holds a card, and a rider without a skill perk, and checks that the player's bar is left alone.
TEST_F(SkillBar, UpdateFillsRiderBarsFromTheirSkillPerksOnly) {
  Create();
  // Seat 0: rider 3 with perks gained as 2 (skill), 0 (passive), 1 (skill); seat 1 empty
  // (after holding cards); seat 2 rider 5 with a passive perk only.
  Answer("scr_hh_perk_get_id", CValue());
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* social = Object("obj_social_ui");
    // Seats 0 and 2 hold riders 3 and 5, and -1 marks an empty seat. They belong to bars 1 and 3.
    const int hh[] = {3, -1, 5, -1};
    for (int s = 0; s < 4; ++s) Var(social, sk_slot_hh)[s] = CValue(hh[s]);
    // The perk count per seat limits how many entries of slot_perk are read. Seats 1 and 3 get no
    // perks here.
    Var(social, sk_slot_perks)[0] = CValue(3);
    Var(social, sk_slot_perks)[2] = CValue(1);
    Var(social, sk_slot_perk)[0][0] = CValue("p2");
    Var(social, sk_slot_perk)[0][1] = CValue("p0");
    Var(social, sk_slot_perk)[0][2] = CValue("p1");
    Var(social, sk_slot_perk)[2][0] = CValue("p0");
    ZqrObjectBase* riders = Object("obj_hh_list");
    // These are the dev names of rider 3's perks at positions 1 and 2. The update turns them into
    // card ids through the skill table, which gives 3 for "swifty" and 9 for "rider".
    Var(riders, sk_hh_perk)[3][1] = CValue("swifty");
    Var(riders, sk_hh_perk)[3][2] = CValue("rider");
    // Bar 2 belongs to the empty seat 1, so this old card and its count of 1 must be gone after
    // the update.
    Var(Ui(), sk_skill)[2][0] = CValue(4);
    Var(Ui(), sk_skills)[2] = CValue(1);
    // A marker in the player's bar: the update must not touch bar 0, so the 9 has to be there
    // afterwards.
    Var(Ui(), sk_skill)[0][4] = CValue(9);
  });
  Answer("scr_hh_perk_get_id(3)", CValue());
  // The perk's position is its name's digit; types: 0 passive, 1 and 2 skill.
  skill_fixture::Answers().clear();
  static const std::pair<const char*, int> kPerkIds[] = {{"p0", 0}, {"p1", 1}, {"p2", 2}};
  (void)kPerkIds;
  InFrame([](CScriptFrame&) {
    Global(skcall_scr_hh_perk_get_id) = CValue::Method(
        +[](CInstance*, CInstance*, RValue* result, int32_t, RValue** args) -> RValue* {
          // The second argument is the perk's name, and its second character is the position: "p2"
          // gives '2' - '0' = 2.
          RValue_SetReal(result, Text(CValue(*args[1]))[1] - '0');
          return result;
        },
        nullptr);
    Global(skcall_scr_hh_get_perk_type) = CValue::Method(
        +[](CInstance*, CInstance*, RValue* result, int32_t, RValue** args) -> RValue* {
          // Here the second argument is the position found by the script above, so "p0" becomes
          // passive and "p1" and "p2" become skills.
          const CValue type(CValue(*args[1]).Real() == 0 ? "passive" : "skill");
          RValue_Assign(result, &type.v);
          return result;
        },
        nullptr);
  });
  Run(&qxl_Script_scr_skill_bars_update);
  // Three perks were gained but one is passive, so two cards remain. They follow the order of
  // gaining (p2, then p1) and not the order of the rider's own perk list.
  EXPECT_EQ(Ui("skills", 1), 2);
  EXPECT_EQ(Ui("skill", 1, 0), 9);  // gained first: perk 2, "rider"
  EXPECT_EQ(Ui("skill", 1, 1), 3);  // perk 1, "swifty"; the passive leaves no hole
  EXPECT_EQ(Ui("skill", 1, 2), -1);
  EXPECT_EQ(Ui("skill_bar_hh", 1), 3);
  EXPECT_EQ(Ui("skills", 2), 0);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(Ui("skill", 2, s), -1);
  EXPECT_EQ(Ui("skills", 3), 0);
  // The slot is stored for an occupied seat even if the rider brings no card: bar 3 belongs to
  // slot 2.
  EXPECT_EQ(Ui("skill_bar_hh_slot", 3), 2);
  EXPECT_EQ(Ui("skill", 0, 4), 9);  // bar 0 untouched
  // Filling a bar with cards does not wake it; the sleeping flag set at creation is still there.
  EXPECT_TRUE(Member(Ui(), "skill_bar_sleeping")[1].Bool());
  EXPECT_EQ(Ui("skill_uses", 1, 0), 3);  // refreshed by the reload
}

TEST_F(SkillBar, ReloadAndCurrentBar) {
  Create();
  // Fields are spoiled first so that the reload has something to undo. Slot 0 holds a card and
  // slot 2 is empty, which lets the checks tell a reset slot from a skipped one.
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* ui = Ui();
    Var(ui, sk_skill_used_this_turn)[0][0] = CValue(true);
    Var(ui, sk_skill_extra_threat)[0][0] = CValue(2);
    Var(ui, sk_skill_driving_master_emblem)[0][0] = CValue(true);
    Var(ui, sk_skill_usable)[0][0] = CValue(false);
    Var(ui, sk_skill_usable)[0][2] = CValue(false);
    Var(ui, sk_skill_uses)[0][2] = CValue(7);
    // The remaining uses live in the skill table and the bar keeps a copy. Setting the table's
    // value for card 1 to 0 shows that the reload reads it from there.
    Var(Object("obj_skill_list"), sk_skill_active_uses)[1] = CValue(0);
  });
  Run(&qxl_Script_scr_skill_ui_reload_skills);
  EXPECT_FALSE(Member(Ui(), "skill_used_this_turn")[0][0].Bool());
  EXPECT_EQ(Ui("skill_extra_threat", 0, 0), 0);
  EXPECT_FALSE(Member(Ui(), "skill_driving_master_emblem")[0][0].Bool());
  EXPECT_TRUE(Member(Ui(), "skill_usable")[0][0].Bool());
  EXPECT_EQ(Ui("skill_uses", 0, 1), 0);  // used up in the table stays used up
  EXPECT_EQ(Ui("skill_uses", 0, 2), 0);  // an empty slot: 0 uses, other fields kept
  EXPECT_FALSE(Member(Ui(), "skill_usable")[0][2].Bool());
  // Bar 2 with a swift second card in a road event: the tutorial once, around card 1.
  InFrame([](CScriptFrame&) {
    // The cards are 0, 3, 1, and the swift one, card 3, is deliberately not first, so the mask
    // position below depends on its slot.
    Var(Ui(), sk_skill)[2][0] = CValue(0);
    Var(Ui(), sk_skill)[2][1] = CValue(3);
    Var(Ui(), sk_skill)[2][2] = CValue(1);
    Var(Ui(), sk_skills)[2] = CValue(3);
  });
  Run(&qxl_Script_scr_skill_ui_set_skill_bar, {CValue(2)});
  EXPECT_EQ(CallsOf("instance_create_depth"), "instance_create_depth(0,0,0,object)");
  // A row of three cards 38 apart is centred on x 240, so it starts at 240 - 57 = 183. Card 1 is
  // at 221 and its mask begins 4 pixels earlier, at 217. The bottom edge is 67 + 32 + 4 = 103.
  const double left = 240 - 38 * 3 * 0.5;
  EXPECT_DOUBLE_EQ(Member(Object("created"), "step_blur_mask_x1")[1][0].Real(), left + 38 - 4);
  EXPECT_DOUBLE_EQ(Member(Object("created"), "step_blur_mask_y2")[1][0].Real(), 67 + 32 + 4);
  EXPECT_EQ(Ui("skill_bar_current").Real(), 2);
  EXPECT_TRUE(Ui("skills_tweening").Bool());
  // Once a tutorial object exists, choosing the same bar again must not create another one.
  Exist({"obj_road_event", "obj_tutorial"});
  Calls().clear();
  Run(&qxl_Script_scr_skill_ui_set_skill_bar, {CValue(2)});
  EXPECT_EQ(CallsOf("instance_create_depth"), "");
  // Manage mode (no road event): never the tutorial; the amplitudes stay whole, 6..12.
  Exist({});
  // The amplitudes can differ from one opening to the next, so the range and the whole numbers are
  // checked over 20 openings instead of one.
  for (int round = 0; round < 20; ++round) {
    Run(&qxl_Script_scr_skill_ui_open_manage);
    for (int i = 0; i < 5; ++i) {
      const double a = Ui("skill_wob_amp_y", i);
      EXPECT_TRUE(a >= 6 && a <= 12 && a == std::floor(a)) << a;
    }
  }
  EXPECT_EQ(CallsOf("instance_create_depth"), "");
  EXPECT_EQ(Text(Ui("mode")), "manage");
  EXPECT_EQ(Ui("skill_bar_x").Real(), 120);
  EXPECT_EQ(Ui("rm_frame_y_in").Real(), -32);
  EXPECT_EQ(Ui("skill_bar_current").Real(), 0);
  EXPECT_EQ(Ui("current_event").Real(), -4);
}

// The first half checks where the mirror's highlight is sent, the second half the slide of the
// skill-point frame, which must be reversible in the middle without a jump.
TEST_F(SkillBar, HighlightAndSkillPointFrame) {
  Create();
  struct Case {
    int current, hovered;
    double goal;  // -1: unchanged
    int target;
  };
  InFrame([](CScriptFrame&) {
    // Buttons stand at 100, 110, 120, 130 and 140 and the frame at 40. The goal is the button's x
    // relative to the frame, so bar 3 gives 130 - 40 = 90.
    for (int b = 0; b < 5; ++b) Var(Ui(), sk_skill_bar_button_x)[b] = CValue(100 + 10 * b);
    Var(Ui(), sk_rm_frame_x) = CValue(40);
  });
  // A hovered bar wins over the current one, and with neither the old goal stays. The cases must
  // run in this order, since the third expects the 70 and target 1 that the second one left.
  const Case cases[] = {{1, 3, 90, 3}, {1, -1, 70, 1}, {-1, -1, 70, 1}, {-1, 2, 80, 2}};
  for (const Case& c : cases) {
    InFrame([&](CScriptFrame&) {
      Var(Ui(), sk_skill_bar_current) = CValue(c.current);
      Var(Ui(), sk_sb_btn_hovered) = CValue(c.hovered);
    });
    Run(&qxl_Script_scr_skill_rm_mirror_set_hl_position);
    EXPECT_EQ(Ui("rm_hl_gradient_x_goal").Real(), c.goal) << c.current << "," << c.hovered;
    EXPECT_EQ(Ui("rm_hl_grad_target").Real(), c.target) << c.current << "," << c.hovered;
  }
  ZqrObjectBase* road = Object("obj_road_controller");
  InFrame([&](CScriptFrame&) {
    Var(road, sk_skill_point_frame_active) = CValue(false);
    Var(road, sk_skill_point_frame_tween_in) = CValue(false);
    Var(road, sk_skill_point_frame_tween_out) = CValue(false);
    Var(road, sk_skill_point_frame_tween_t) = CValue(0);
    Var(road, sk_skill_point_frame_tween_time) = CValue(40);
  });
  Run(&qxl_Script_scr_skill_point_frame_tween_in);
  InFrame([&](CScriptFrame&) { Var(road, sk_skill_point_frame_tween_t) = CValue(10); });
  Run(&qxl_Script_scr_skill_point_frame_tween_in);  // a second show restarts nothing
  EXPECT_EQ(Member(road, "skill_point_frame_tween_t").Real(), 10);
  // Sliding out from the middle mirrors the counter: 10 of 40 steps in becomes 40 - 10 = 30, so
  // the frame goes back from where it is. The in and out flags are never both set after the
  // switch.
  Run(&qxl_Script_scr_skill_point_frame_tween_out);
  EXPECT_EQ(Member(road, "skill_point_frame_tween_t").Real(), 30);
  EXPECT_TRUE(Member(road, "skill_point_frame_tween_out").Bool());
  EXPECT_FALSE(Member(road, "skill_point_frame_tween_in").Bool());
  EXPECT_FALSE(Member(road, "skill_point_frame_active").Bool());
}

// ---- Traits.

class Traits : public SkillBar {
 protected:
  // Puts the text in place as the trait file, then runs the list's Create event, which reads it.
  // It may be called again in the same test to replace the table.
  void LoadTraits(const std::string& text) {
    Ship("traits.tmr", text);
    qxl_Object_obj_trait_list_Create_0(Script_Instance(Object("obj_trait_list")), nullptr);
  }
  static CValue TraitList(const char* field, int i) { return Member(Object("obj_trait_list"), field)[i]; }
  // Returns the ids of the owned traits in order, such as "0,2,3". Only the first `traits` entries
  // are read, so values left behind the end of the list do not show.
  static std::string Owned() {
    ZqrObjectBase* stats = Object("obj_stats_controller");
    std::string out;
    for (int i = 0; i < Member(stats, "traits").Int(); ++i)
      out += (i ? "," : "") + skill_fixture::TextOfArg(Member(stats, "trait")[i].Get().v);
    return out;
  }
};

TEST_F(Traits, ReaderCleansValuesAndCountsClosedRecords) {
  LoadTraits(
      "\t{\n\tdevname: good_driver\n\tname: \"Steady Hands\"\n\tdesc: \"Goes a bit faster.\"\n\tunlock: u1\n\t}\n"
      "\t{\n\tdevname: \"loner\"\n\tname:\"Lone Wolf\"\n\tdesc: d2\n\tunlock: u2\n\t}\n"
      "\t{\n\tdevname: good_driver\n\tname: Again\n\t}\n"
      "\t{\n\tdevname: unfinished\n");
  // A record counts when its closing brace is read. The duplicate good_driver is a record of its
  // own, while the last one has no brace and is left out: 3 and not 4.
  EXPECT_EQ(Member(Object("obj_trait_list"), "traits").Real(), 3);
  EXPECT_EQ(Text(TraitList("trait", 0)), "good_driver");
  EXPECT_EQ(Text(TraitList("trait_name", 0)), "Steady Hands");
  EXPECT_EQ(Text(TraitList("trait_desc", 0)), "Goes a bit faster.");
  EXPECT_EQ(Text(TraitList("trait", 1)), "loner");
  // The inner space is lost here because no space follows the colon in the file; "Steady Hands",
  // written with that space, keeps its own.
  EXPECT_EQ(Text(TraitList("trait_name", 1)), "LoneWolf");
  struct Case {
    const char* dev;
    double id;
  };
  // For a repeated dev name the last record wins, so good_driver gives 2 and not 0. The unclosed
  // record is not found, and upper and lower case matter.
  for (const Case& c : {Case{"good_driver", 2}, Case{"loner", 1}, Case{"unfinished", -1}, Case{"Loner", -1}}) {
    EXPECT_EQ(Run(&qxl_Script_scr_trait_get_id, {CValue(c.dev)}).Real(), c.id) << c.dev;
  }
  EXPECT_EQ(Text(Run(&qxl_Script_scr_trait_get_unlock, {CValue(1)})), "u2");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_trait_get_unlock_desc, {CValue(1)})), "u2");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_trait_get_dev_name, {CValue(1)})), "loner");
  // Valid ids run from 0 to 2 here. One below, exactly the count and far beyond all return
  // undefined and write a line to the log instead of reading outside the table.
  for (double bad : {-1.0, 3.0, 40.0}) {
    EXPECT_EQ(Run(&qxl_Script_scr_trait_get_name, {CValue(bad)}).Kind(), VALUE_UNDEFINED) << bad;
  }
  EXPECT_NE(Log().find("---no trait found"), std::string::npos);
  // An empty file: no record, every lookup -1.
  LoadTraits("");
  EXPECT_EQ(Member(Object("obj_trait_list"), "traits").Real(), 0);
  EXPECT_EQ(Run(&qxl_Script_scr_trait_get_id, {CValue("good_driver")}).Real(), -1);
}

TEST_F(Traits, GainingAndLosing) {
  // Ids follow the order in the text: wanderlust 0, good_driver 1, spartan 2, have_a_go_nerf 3,
  // loner 4. The owned lists below are written with these numbers.
  LoadTraits(
      "{\ndevname: wanderlust\nname: Itchy\n}\n{\ndevname: good_driver\nname: Steady\n}\n"
      "{\ndevname: spartan\nname: Light\n}\n{\ndevname: have_a_go_nerf\nname: Tired\n}\n"
      "{\ndevname: loner\nname: Lone Wolf\n}\n");
  ZqrObjectBase* stats = Object("obj_stats_controller");
  ZqrObjectBase* road = Object("obj_road_controller");
  Create();
  InFrame([&](CScriptFrame&) {
    // The player starts with wanderlust (0) alone, which gives the blocker case one trait that is
    // owned and one that is not.
    Var(stats, sk_traits) = CValue(1);
    Var(stats, sk_trait)[0] = CValue(0);
    Var(road, sk_road_t_inc_base) = CValue(1);
    Var(road, sk_road_t_inc_good_driver) = CValue(0.25);
  });
  // A blocker only queues, owned or not.
  Exist({"obj_popup_blocker"});
  Run(&qxl_Script_scr_trait_gain, {CValue("good_driver")});
  Run(&qxl_Script_scr_trait_gain, {CValue("wanderlust")});
  EXPECT_EQ(CallsOf("scr_queue_add_entry"), "scr_queue_add_entry(trait,1); scr_queue_add_entry(trait,0)");
  EXPECT_EQ(Owned(), "0");
  // CallsOf also finds longer names that contain the given text, so this covers the deck shuffle
  // too: queueing a trait has none of the effects of gaining it.
  EXPECT_EQ(CallsOf("scr_banter"), "");
  // With the prison ending running, the gain is dropped, which is why id 4 appears in no owned
  // list further down.
  Exist({"obj_prison_ending_controller"});
  Run(&qxl_Script_scr_trait_gain, {CValue("loner")});
  EXPECT_EQ(Owned(), "0");
  // Free: good_driver raises the base rate once, makes the pop-up, refreshes decks.
  Exist({});
  Calls().clear();
  // The trait is gained twice on purpose. The second call must add no entry, no second pop-up and
  // no further 0.25 to the rate, so it ends at 1 + 0.25 = 1.25.
  Run(&qxl_Script_scr_trait_gain, {CValue("good_driver")});
  Run(&qxl_Script_scr_trait_gain, {CValue("good_driver")});
  EXPECT_EQ(Owned(), "0,1");
  EXPECT_DOUBLE_EQ(Member(road, "road_t_inc_base").Real(), 1.25);
  EXPECT_EQ(CallsOf("instance_create_depth"), "instance_create_depth(0,0,-20,object)");
  EXPECT_EQ(Member(Object("created"), "trait_id").Real(), 1);
  EXPECT_EQ(CallsOf("scr_banter_deck_shuffle"), "scr_banter_deck_shuffle(); scr_banter_deck_shuffle()");
  EXPECT_EQ(CallsOf("scr_memory_add"), "scr_memory_add(good_driver)");
  // Spartan: satisfied in an empty car, cured otherwise (after losing it).
  Answer("scr_check_spartan", CValue(true));
  Run(&qxl_Script_scr_trait_gain, {CValue("spartan")});
  // The trait has to be lost in between, because gaining an owned trait a second time would not be
  // stored again.
  Run(&qxl_Script_scr_trait_lose, {CValue("spartan")});
  Answer("scr_check_spartan", CValue(false));
  Run(&qxl_Script_scr_trait_gain, {CValue("spartan")});
  EXPECT_EQ(CallsOf("scr_ailment"), "scr_ailment_add(satisfied); scr_ailment_cure(satisfied,undefined)");
  // have_a_go_nerf: skill 0 to 5 and 5, the bars reloaded.
  Run(&qxl_Script_scr_trait_gain, {CValue("have_a_go_nerf")});
  EXPECT_EQ(Member(Object("obj_skill_list"), "skill_uses")[0].Real(), 5);
  EXPECT_EQ(Member(Object("obj_skill_list"), "skill_active_uses")[0].Real(), 5);
  // The bar holds its own copy of the uses, so without the reload it would still show the old
  // number after the table was changed.
  EXPECT_EQ(Ui("skill_uses", 0, 0), 5);
  // Losing the middle one of A, B, C keeps A, C in order.
  EXPECT_EQ(Owned(), "0,1,2,3");
  Calls().clear();
  Run(&qxl_Script_scr_trait_lose, {CValue("good_driver")});
  EXPECT_EQ(Owned(), "0,2,3");
  // The traits behind the lost one move up, so spartan goes from position 2 to 1. A position must
  // not be kept across a loss.
  EXPECT_EQ(Run(&qxl_Script_scr_trait_get_current_slot, {CValue("spartan")}).Real(), 1);
  // The prompt shows the trait's display name, "Steady", not the dev name that was passed in.
  EXPECT_EQ(CallsOf("scr_create_prompt_empty"), "scr_create_prompt_empty(LOST TRAIT,you lost the Steady trait!,-1)");
  EXPECT_FALSE(Run(&qxl_Script_scr_got_trait, {CValue("good_driver")}).Bool());
  // Regained after losing: raised a second time.
  Run(&qxl_Script_scr_trait_gain, {CValue("good_driver")});
  // Losing the trait left the rate at 1.25, so gaining it again gives 1.25 + 0.25 = 1.5.
  EXPECT_DOUBLE_EQ(Member(road, "road_t_inc_base").Real(), 1.5);
  // Unknown dev names: nothing stored, one line each.
  Calls().clear();
  Run(&qxl_Script_scr_trait_gain, {CValue("no_such")});
  Run(&qxl_Script_scr_trait_lose, {CValue("no_such")});
  // A regained trait goes to the end of the list and not back to its old place, and the unknown
  // name has added nothing.
  EXPECT_EQ(Owned(), "0,2,3,1");
  EXPECT_EQ(Calls().size(), 0u);
  EXPECT_NE(Log().find("scr_trait_gain: no trait named no_such"), std::string::npos);
  EXPECT_NE(Log().find("scr_trait_lose: no trait named no_such"), std::string::npos);
}

// Runs the pop-up step by step from the slide-in to the fade-out. The exact step counts matter:
// one step more or less in a phase makes the checks fail.
TEST_F(Traits, PopUpSkipsTypesAndFades) {
  LoadTraits("{\ndevname: loner\nname: Lo ne\ndesc: d\nunlock: u\n}\n");
  ZqrObjectBase* pop = Object("obj_trait_get_menu");
  CInstance* self = Script_Instance(pop);
  qxl_Object_obj_trait_get_menu_Create_0(self, nullptr);
  auto mode = [&] { return Text(Member(pop, "mode")); };
  EXPECT_EQ(mode(), "tween_in_bg");
  // Clicks during the slide-in count only in its last step.
  Answer("scr_input_lclick_pressed", CValue(true));
  // The slide-in takes 40 steps: after 39 the mode is unchanged and the next one ends it. The
  // click in that last step also skips the unlock text, so typing of the name follows at once.
  for (int i = 0; i < 39; ++i) qxl_Object_obj_trait_get_menu_Step_0(self, nullptr);
  EXPECT_EQ(mode(), "tween_in_bg");
  qxl_Object_obj_trait_get_menu_Step_0(self, nullptr);
  EXPECT_EQ(mode(), "tween_in_name");
  // Typing: a letter every 6 steps, spaces too; clicks ignored; the bar trails a step.
  Calls().clear();
  int step = 0;
  double widthAtFirst = -1;
  // The limit of 100 keeps the test from running forever if the mode never changes.
  while (mode() == "tween_in_name" && step < 100) {
    qxl_Object_obj_trait_get_menu_Step_0(self, nullptr);
    ++step;
    // The first letter appears in step 5, but the border is sized before it is added and so is
    // still 0 wide.
    if (step == 5) widthAtFirst = Member(pop, "trait_border_w").Real();
  }
  // The typing block ran in the step the unlock text was skipped: letters at 5, 11, ... 29;
  // the 5th character ("Lo ne") starts the fade in its own step.
  EXPECT_EQ(step, 29);
  EXPECT_EQ(Text(Member(pop, "trait_draw_name")), "Lo ne");
  EXPECT_EQ(widthAtFirst, 0);
  EXPECT_EQ(CallsOf("scr_get_random_asset_from_tag"),
            "scr_get_random_asset_from_tag(sfx_trait_letter); scr_get_random_asset_from_tag(sfx_trait_letter); "
            "scr_get_random_asset_from_tag(sfx_trait_letter); scr_get_random_asset_from_tag(sfx_trait_letter); "
            "scr_get_random_asset_from_tag(sfx_trait_letter)");
  EXPECT_EQ(mode(), "tween_in_desc");
  EXPECT_GT(Member(pop, "desc_alpha").Real(), 0);
  qxl_Object_obj_trait_get_menu_Step_0(self, nullptr);
  // One step after the last letter the border has the width of the whole name, 25.
  EXPECT_EQ(Member(pop, "trait_border_w").Real(), 25);
  // The fade also takes 40 steps. Its first ran in step 29 and its second just above, so 37 more
  // make 39, and the call after the loop is the last.
  for (int i = 0; i < 37; ++i) qxl_Object_obj_trait_get_menu_Step_0(self, nullptr);
  EXPECT_EQ(mode(), "tween_in_desc");
  qxl_Object_obj_trait_get_menu_Step_0(self, nullptr);  // the fade ends; the click is taken
  EXPECT_EQ(mode(), "tween_out");
}

// ---- Cards.

TEST_F(SkillBar, TargetPatterns) {
  Create();
  InFrame([](CScriptFrame&) {
    Var(Object("obj_road_controller"), sk_road_type) = CValue("city");
    // This is the resource that the perk puts in place of "none" in a card's pattern, as the
    // second case shows.
    Var(Ui(), sk_idiot_resource) = CValue("gas");
    Var(Object("obj_item_list"), sk_item_pattern)[0] = CValue("X");
    Var(Object("obj_item_list"), sk_item_pattern)[1] = CValue("gmdR");
    Var(Object("obj_inventory"), sk_grid_size) = CValue(16);
    Var(Object("obj_inventory"), sk_gb_item_x)[0] = CValue(2);
    Var(Ui(), sk_gb_slot_hovered) = CValue(0);
  });
  Answer("scr_get_crafty_pattern", CValue("X"));
  struct Case {
    const char* from;
    int id;
    bool idiot;
    const char* pattern;
    std::vector<double> x;
    const char* types;
    bool even;
  };
  // Parts stand 15 apart at x = 15 i - 7.5 n + 1 for n letters: three letters start at -22.5 + 1 =
  // -21.5 and four at -30 + 1 = -29. Upper and lower case letters mean the same. The perk changes
  // the X of a card to gas but leaves the X of an item as none.
  const Case cases[] = {
      {"skill", 8, false, "EXA", {-21.5, -6.5, 8.5}, "energy,none,all", false},
      {"skill", 8, true, "EXA", {-21.5, -6.5, 8.5}, "energy,gas,all", false},
      {"skill", 3, false, "G", {-6.5}, "gas", false},
      {"skill", 6, false, "MM", {-21.5, -6.5, 8.5}, "money,money,", false},  // length stays the table's 3
      {"skill", 7, false, "X", {-6.5}, "none", false},
      {"item", 0, true, "X", {-6.5}, "none", false},
      {"item", 1, false, "gmdR", {-29, -14, 1, 16}, "gas,money,durability,none", true},
  };
  for (const Case& c : cases) {
    Answer("scr_hh_got_perk", CValue(c.idiot));
    Run(&qxl_Script_scr_set_target_skill, {CValue(c.from), CValue(c.id)});
    EXPECT_EQ(Text(Ui("target_pattern")), c.pattern) << c.id;
    for (size_t p = 0; p < c.x.size(); ++p) EXPECT_DOUBLE_EQ(Ui("tp_x", int(p)), c.x[p]) << c.id << "/" << p;
    // Only as many characters as the case gives are compared. "money,money," therefore leaves the
    // third type open, while its position is still checked.
    EXPECT_EQ(List("tp_type", int(c.x.size())).substr(0, std::string(c.types).size()), c.types) << c.id;
    EXPECT_EQ(Ui("target_even").Bool(), c.even) << c.id;
    EXPECT_EQ(Text(Ui("mode")), "targeting");
    EXPECT_TRUE(Ui("target_line_show").Bool());
  }
  // Two letters are even; a drag aims the held slot.
  InFrame([](CScriptFrame&) {
    Var(Object("obj_skill_list"), sk_skill_pattern)[3] = CValue("gg");
    // The hovered slot (1) and the held slot (4) differ so that the result shows which was used: 4
    // with the drag argument set, 1 in the last call without it.
    Var(Ui(), sk_hovered_slot) = CValue(1);
    Var(Ui(), sk_skill_holding) = CValue(4);
  });
  Run(&qxl_Script_scr_set_target_skill, {CValue("skill"), CValue(3), CValue(true)});
  // Two letters give -15 + 1 = -14 and then 1, by the same spacing as above.
  EXPECT_DOUBLE_EQ(Ui("tp_x", 0), -14);
  EXPECT_DOUBLE_EQ(Ui("tp_x", 1), 1);
  EXPECT_TRUE(Ui("target_even").Bool());
  EXPECT_EQ(Ui("targeting_slot").Real(), 4);
  // An empty pattern builds nothing and is even.
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_list"), sk_skill_pattern)[3] = CValue(""); });
  Run(&qxl_Script_scr_set_target_skill, {CValue("skill"), CValue(3)});
  EXPECT_TRUE(Ui("target_even").Bool());
  EXPECT_EQ(Ui("targeting_slot").Real(), 1);
}

// Plays cards directly, without aiming, and checks what the road event is told next and which
// stats change.
TEST_F(SkillBar, InstantPlay) {
  Create();
  InFrame([](CScriptFrame&) {
    Var(Ui(), sk_skill_bar_current) = CValue(0);
    Var(Ui(), sk_hovered_slot) = CValue(0);
    Var(Ui(), sk_mode) = CValue("selecting");
    Var(Ui(), sk_temp_energy_cost_mod) = CValue(0);
    // The table reads digits only: the card's second entry is set to -1 here.
    Var(Object("obj_skill_list"), sk_skill_resource_amount)[4][1] = CValue(-1);
  });
  Answer("scr_skill_stat_adjust_cost(4)", CValue());
  InFrame([](CScriptFrame&) {
    // Replaces the fixed answer because the result depends on the resource name in the second
    // argument: 1 for energy and 0 for the rest. The call is still recorded.
    Global(skcall_scr_skill_stat_adjust_cost) = CValue::Method(
        +[](CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) -> RValue* {
          skill_fixture::Record("scr_skill_stat_adjust_cost", result, argc, args);
          RValue_SetReal(result, Text(CValue(*args[1])) == "energy" ? 1 : 0);
          return result;
        },
        nullptr);
  });
  struct Case {
    int skill;
    bool flash;
    const char* mode;
    const char* wait;  // "" when not told
  };
  // Playing a card normally ends the turn. Card 3 gives an extra turn unless the turn flash is on.
  // In the last case the mode is already "waiting", so the road event is not told anything.
  const Case cases[] = {
      {5, false, "selecting", "scr_road_event_skill_wait(end_turn)"},
      {4, false, "selecting", "scr_road_event_skill_wait(end_turn)"},
      {0, false, "selecting", "scr_road_event_skill_wait(end_turn)"},
      {3, true, "selecting", "scr_road_event_skill_wait(end_turn)"},
      {3, false, "selecting", "scr_road_event_skill_wait(extra_turn)"},
      {3, false, "waiting", ""},
  };
  for (const Case& c : cases) {
    Calls().clear();
    InFrame([&](CScriptFrame&) {
      Var(Object("obj_road_event"), sk_turn_flash) = CValue(c.flash);
      Var(Ui(), sk_mode) = CValue(c.mode);
    });
    Run(&qxl_Script_scr_skill_ui_play_skill_instant, {CValue(c.skill)});
    EXPECT_EQ(CallsOf("scr_road_event_skill_wait"), c.wait) << c.skill;
    // The last played card is stored in each case, including the one where the mode is "waiting"
    // and no turn change follows.
    EXPECT_EQ(Ui("last_played_skill").Real(), c.skill);
    EXPECT_EQ(Ui("temp_energy_cost_mod").Real(), 0) << c.skill;  // a gas discount changes no cost
    if (c.skill == 4) {
      // Card 4 has two resource entries, and each makes its own stat change in table order. The
      // second is the -1 written into the table above.
      EXPECT_EQ(CallsOf("scr_stat_change"), "scr_stat_change(energy,3); scr_stat_change(gas,-1)");
    }
  }
}

TEST_F(SkillBar, HoldingAndWobble) {
  Create();
  InFrame([](CScriptFrame&) {
    Var(Ui(), sk_skill_bar_current) = CValue(0);
    Var(Ui(), sk_mode) = CValue("selecting");
    Var(Ui(), sk_skill)[0][2] = CValue(4);  // a resource card in slot 2
  });
  // The reload must come after the card is put in slot 2, since it gives an empty slot 0 uses.
  Run(&qxl_Script_scr_skill_ui_reload_skills);
  struct Case {
    int slot;
    double dx, dy;
    bool released, usable;
    const char* mode;
    const char* expect;  // the mode after, or what was called
  };
  // A move of 24 pixels still holds the card and 25 lets it go. A basic card (slot 0) is then
  // aimed if usable. A resource card (slot 2) is played when pulled down but returns when moved up
  // or sideways. A release close to the start just drops the card back, and in manage mode it
  // hands the card to the journal.
  const Case cases[] = {
      {0, 24, 0, false, true, "selecting", "held"},        {0, 25, 0, false, true, "selecting", "targeting"},
      {0, 0, -30, false, false, "selecting", "selecting"}, {2, 0, -30, false, true, "selecting", "selecting"},
      {2, 30, 0, false, true, "selecting", "selecting"},   {2, 0, 30, false, true, "selecting", "played"},
      {0, 3, 2, true, true, "selecting", "selecting"},     {1, 0, 0, true, true, "manage", "journal"},
  };
  for (const Case& c : cases) {
    Calls().clear();
    Answer("scr_input_lclick_released", CValue(c.released));
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* ui = Ui();
      Var(ui, sk_mode) = CValue(c.mode);
      Var(ui, sk_skill_usable)[0][c.slot] = CValue(c.usable);
      Var(ui, sk_skill_holding) = CValue(c.slot);
      // The id of the held card is stored beside its slot, so both must be set together to match
      // what picking up a card leaves.
      Var(ui, sk_skill_holding_actual) = Var(ui, sk_skill)[0][c.slot].Get();
      Var(ui, sk_skill_holding_start_mx) = CValue(100);
      Var(ui, sk_skill_holding_start_my) = CValue(100);
      Var(ui, sk_skill_holding_x) = CValue(90);
      Var(ui, sk_skill_holding_y) = CValue(95);
      // The pointer is placed relative to the point where the hold began (100,100), so dx and dy
      // are the distance dragged.
      Global(var_MX) = CValue(100 + c.dx);
      Global(var_MY) = CValue(100 + c.dy);
    });
    Run(&qxl_Script_scr_skill_ui_holding_skill);
    const std::string what = std::string(c.expect);
    const std::string label = std::to_string(c.slot) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy);
    // A card still held has not settled back, so the checks after this one do not apply to it.
    if (what == "held") {
      EXPECT_EQ(Ui("skill_holding").Real(), c.slot) << label;
      continue;
    }
    // However the hold ends, the slot is released, the card starts moving back and it gets a fresh
    // wobble of at least 4 sideways and 10 up and down.
    EXPECT_EQ(Ui("skill_holding").Real(), -1) << label;
    EXPECT_TRUE(Member(Ui(), "skill_move_tween")[c.slot].Bool()) << label;
    EXPECT_GE(Ui("skill_wob_amp_x", c.slot), 4) << label;
    EXPECT_GE(Ui("skill_wob_amp_y", c.slot), 10) << label;
    if (what == "played") {
      EXPECT_EQ(CallsOf("scr_road_event_skill_wait"), "scr_road_event_skill_wait(end_turn)") << label;
      InFrame([](CScriptFrame&) { Var(Ui(), sk_mode) = CValue("selecting"); });
    } else if (what == "journal") {
      // The card leaves the bar when the journal takes it, so it is never in both places.
      EXPECT_EQ(Ui("skill", 0, 1), -1);
      EXPECT_EQ(Member(Object("obj_journal"), "holding_skill_id").Real(), 1);
      EXPECT_LE(Member(Object("obj_journal"), "holding_sill_offset_x").Real(), 0);
      // The offset is the card's position less the pointer's, 95 - 100 = -5, so the card does not
      // jump when the journal starts drawing it. For x only the sign is checked.
      EXPECT_EQ(Member(Object("obj_journal"), "holding_sill_offset_y").Real(), -5);
      EXPECT_EQ(CallsOf("scr_get_random_asset_from_tag"), "scr_get_random_asset_from_tag(sfx_skill_remove)");
    } else {
      EXPECT_EQ(Text(Ui("mode")), what) << label;
      EXPECT_EQ(CallsOf("scr_road_event_skill_wait"), "") << label;
      if (what == "targeting") {
        InFrame([](CScriptFrame&) { Var(Ui(), sk_mode) = CValue("selecting"); });
      }
    }
  }
  // With nothing held nothing changes, the pointer anywhere.
  Calls().clear();
  Answer("scr_input_lclick_released", CValue(true));
  Run(&qxl_Script_scr_skill_ui_holding_skill);
  EXPECT_EQ(Calls().size(), 0u);

  // Wobble: standing, goals decay 0.1 % a step; moving, never below 1; clamp 2 turns 1 after 4 steps.
  InFrame([](CScriptFrame&) {
    Var(Ui(), sk_skill_bar_current) = CValue(0);
    // The journal case above emptied slot 1, so its card is put back before the wobble is checked.
    Var(Ui(), sk_skill)[0][1] = CValue(1);
    for (int s = 0; s < 5; ++s) {
      Var(Ui(), sk_wob_amp_goal_x)[s] = CValue(2);
      Var(Ui(), sk_wob_amp_goal_y)[s] = CValue(1.2);
      Var(Ui(), sk_skill_clamp_ii)[s] = CValue(2);
      Var(Ui(), sk_skill_clamp_ii_t)[s] = CValue(0);
    }
  });
  for (int step = 1; step <= 4; ++step) {
    Run(&qxl_Script_scr_skill_ui_wobble_skills);
    // The clamp image holds for three steps and drops from 2 to 1 on the fourth. In an empty slot
    // it goes to 0 in the first step without waiting.
    EXPECT_EQ(Ui("skill_clamp_ii", 0), step < 4 ? 2 : 1) << step;
    EXPECT_EQ(Ui("skill_clamp_ii", 3), 0) << step;  // an empty slot
  }
  EXPECT_NEAR(Ui("wob_amp_goal_x", 0), 2 * std::pow(0.999, 4), 1e-12);
  InFrame([](CScriptFrame&) { Var(Object("obj_road_controller"), sk_road_part_speed) = CValue(2); });
  // At 0.1 % a step, 304 steps would take 1.2 down to about 0.89, below the floor, so it stops at
  // 1. The goal that began at 2 only reaches about 1.48 and stays above.
  for (int step = 0; step < 300; ++step) Run(&qxl_Script_scr_skill_ui_wobble_skills);
  EXPECT_EQ(Ui("wob_amp_goal_y", 0), 1);
  EXPECT_GT(Ui("wob_amp_goal_x", 0), 1);
  // The general counter goes up once per call whether the car stands or moves: 4 + 300.
  EXPECT_EQ(Ui("wob_t_general").Real(), 304);
}

// Runs the card sounds back to back. Select comes twice in a row, so the second must be played
// although the first was just started.
TEST_F(SkillBar, CardSoundsOverlap) {
  Answer("scr_get_random_asset_from_tag", CValue(7));
  struct Case {
    ScriptFunction script;
    const char* tag;
  };
  const Case cases[] = {{&qxl_Script_scr_skill_sound_select, "sfx_skill_select"},
                        {&qxl_Script_scr_skill_sound_select, "sfx_skill_select"},
                        {&qxl_Script_scr_skill_sound_remove, "sfx_skill_remove"},
                        {&qxl_Script_scr_skill_sound_equip, "sfx_skill_equip"},
                        {&qxl_Script_scr_skill_sound_hanger, "sfx_skill_hanger"}};
  std::string expected;
  for (const Case& c : cases) {
    Run(c.script);
    // Each script must pick an asset by its tag and then play exactly that asset, the 7 answered
    // above. Building the expected text in a loop also fixes the order of the two calls.
    expected += (expected.empty() ? "" : "; ") + std::string("scr_get_random_asset_from_tag(") + c.tag +
                "); scr_sfx_play(7,0,1)";
  }
  std::string got;
  // Only calls whose name starts with "scr_" are compared, so other recorded calls cannot upset
  // the result.
  for (const std::string& call : Calls())
    if (call.rfind("scr_", 0) == 0) got += (got.empty() ? "" : "; ") + call;
  EXPECT_EQ(got, expected);
}

}  // namespace skill_bar_test
