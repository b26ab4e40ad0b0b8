// The creation screen's flow: the opening sequence, page changes with their
// sounds and slide, the locked-car rule, and the finish that hands the
// answers to the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/character_creation/cc_fixture.h"

namespace cc_flow_test {

using cc_world::Cc;
using cc_world::CcSet;
using cc_world::CcT;
using cc_world::First;
using cc_world::Lines;
using cc_world::T;

CVariableBinding ft_CURRENT_CAR{"CURRENT_CAR"};
CVariableBinding ft_NEW_GAME{"NEW_GAME"};
CFunctionBinding ft_instance_destroy{"instance_destroy"};
CFunctionBinding ft_instance_find{"instance_find"};

TEST(CharacterCreationFlow, OpeningReachesThePagesOnTime) {
  CcWorld w;
  cc_fixture::Standard(w);
  // Two steps are enough for the whole opening: the first leaves the texts behind, and the second
  // is moved by hand to the end of the timer, so the test need not run some 460 steps.
  w.frames = 2;
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    // The opening texts are gone and the save indicator is off: one step to "intro".
    if (n == 1) f.Call(ft_instance_destroy, {First(f, "obj_intro")});
    // Set ahead of the screen's own step, which adds one: 459 becomes the 460 that seen[1]
    // expects.
    if (n == 2) CcSet(f, "intro_t", CValue(459));
  };
  w.after = [&](const CScriptFrame& f, int) {
    const CValue road = First(f, "obj_road_controller");
    // One line per step, split by blanks: mode, timer, road_y, cam_y and whether the right arrow
    // is active. "cc 460 170 0 1" is thus the road at 170, the camera at 0 and a live arrow.
    seen.push_back(
        CcT(f, "main_mode") + " " + CcT(f, "intro_t") + " " + T(cc_world::Field(f, road, "road_y")) + " " +
        T(cc_world::Field(f, road, "cam_y")) + " " +
        T(cc_world::Field(f, CcT(f, "arrow_right_button") == "" ? CValue() : Cc(f, "arrow_right_button"), "active")));
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  ASSERT_EQ(seen.size(), 2u);
  // Only the mode and the timer are compared for this step. The closing blank is part of the eight
  // characters, so a timer of 10 would not pass as 1.
  EXPECT_EQ(seen[0].substr(0, 8), "intro 1 ");
  // At the last intro step road and camera stand at their goals and the pages are live.
  EXPECT_EQ(seen[1], "cc 460 170 0 1");
  // Comparing the whole list, not just its first line, also proves that the sound played once over
  // both steps.
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(208"), (std::vector<std::string>{"scr_sfx_play(208,undefined,undefined)"}));
}

TEST(CharacterCreationFlow, PagesSoundAtTheEndsAndSlideToFiveShort) {
  CcWorld w;
  cc_fixture::Standard(w);
  // Long enough for the slide that starts at step 3 to come to rest before the last page is forced
  // at step 60.
  w.frames = 70;
  std::vector<std::string> pages;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) cc_fixture::SkipOpening(f);
    if (n == 2) w.keys = {37};  // left on the first page
    if (n == 3) w.keys = {39};  // right: to the survey
    if (n == 60) {
      CcSet(f, "cc_mode_current", CValue(3));
      w.keys = {39};  // right on the last page
    }
  };
  double rest = 0;
  w.after = [&](const CScriptFrame& f, int n) {
    // Read after each step with a key press: 0 is the refused turn on the first page, 1 the turn
    // that worked, 3 the refused turn on the last page.
    if (n == 2 || n == 3 || n == 60) pages.push_back(CcT(f, "cc_mode_current"));
    // Step 59 is the last one before the page is forced to 3, so the value belongs to the survey
    // page alone.
    if (n == 59) rest = Cc(f, "cc_current_x").Real();
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(pages, (std::vector<std::string>{"0", "1", "3"}));
  EXPECT_EQ(rest, 475);
  // Three presses, three sounds: a refused turn at either end clicks just like the one that
  // changes the page.
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(tag:sfx_cc_cat_select").size(), 3u);
}

TEST(CharacterCreationFlow, LockedCarKeepsTheCarPageWithANotice) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.frames = 4;
  std::vector<std::string> pages;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      cc_fixture::SkipOpening(f);
      CcSet(f, "cc_mode_current", CValue(2));
      Global(ft_CURRENT_CAR) = CValue(1);  // the truck, not unlocked
    }
    // Two ways off the car page are tried, the arrow key here and a tab click one step later; both
    // have to end in the notice.
    if (n == 2) w.keys = {39};
    if (n == 3) {
      // The first notice is removed before the click, so the one found after step 3 must be a new
      // one.
      f.Call(ft_instance_destroy, {First(f, "obj_prompt_empty")});
      // Tabs start at 120 and stand 80 apart, so the fourth is at 120 + 80 * 3 = 360.
      w.mx = 360;  // the summary tab
      w.my = 8;
      w.lpress = true;
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // Step 1 only sets the page up, so recording starts at step 2. "2 1" is page 2 with a notice
    // standing.
    if (n >= 2) pages.push_back(CcT(f, "cc_mode_current") + " " + T(CValue(cc_world::Exists(f, "obj_prompt_empty"))));
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(pages, (std::vector<std::string>{"2 1", "2 1", "2 1"}));
  EXPECT_EQ(Lines(w.calls, "scr_create_prompt_empty").size(), 2u);
  EXPECT_EQ(Lines(w.calls, "scr_create_prompt_empty")[0],
            "scr_create_prompt_empty(RESTRICTED CAR,This car is not unlocked)");
  // The tab click still clicks; neither refusal plays the page sound.
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(207").size(), 1u);
  EXPECT_TRUE(Lines(w.calls, "scr_sfx_play(tag:sfx_cc_cat_select").empty());
}

// Expected values are text in the form T prints, so a list and its count fit one field: "[0,1] 2"
// is traits 0 and 1 with a count of 2.
struct FinishCase {
  const char* name;
  // Counts within the offered list, not the table: with the worker unlocked the list is rows 0, 1,
  // 2, 3, 7, 9, so entry 4 is row 7.
  int occupation;  // entry of the offered list
  // Zero-based. The cases expect a phone chance of 20 for 0, 60 for 2 and 100 for 4, that is 20 *
  // (answer + 1).
  int relationship;
  std::set<std::string> unlocks;
  bool homeShop;
  const char* phone;
  const char* traits;
  std::vector<std::string> effects;  // the finish's calls, in order, beyond the sounds
  const char* roadLevel;
};

class CharacterCreationFinish : public ::testing::TestWithParam<FinishCase> {};

// The finish happens within step 1: the before hook puts the screen on its last page with the
// answers chosen and presses accept, and the after hook reads the results from the other objects,
// since the screen itself is gone by then.
TEST_P(CharacterCreationFinish, HandsTheAnswersToTheRun) {
  const FinishCase& c = GetParam();
  CcWorld w;
  cc_fixture::Standard(w);
  w.unlocks = c.unlocks;
  w.frames = 2;
  w.setup = [&](const CScriptFrame& f) {
    if (!c.homeShop) return;
    cc_world::Make(f, "obj_shop");
    cc_world::Set(f, First(f, "obj_shop"), "shop_type", CValue("home"));
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    cc_fixture::SkipOpening(f);
    CcSet(f, "cc_mode_current", CValue(3));
    CcSet(f, "sp_occ_selected", CValue(c.occupation));
    CcSet(f, "sp_number_selected", CValue(c.relationship));
    w.gamepad = true;
    w.pressed = {"accept"};
  };
  std::string phone, traits, level, newGame;
  double home = -1;
  bool gone = false;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    if (c.homeShop) home = First(f, "obj_shop").Real();
    const CValue stats = First(f, "obj_stats_controller");
    phone = T(cc_world::Field(f, stats, "phone_success_chance"));
    traits = T(cc_world::Field(f, stats, "trait")) + " " + T(cc_world::Field(f, stats, "traits"));
    level = T(cc_world::Field(f, First(f, "obj_road_controller"), "road_level"));
    newGame = T(Global(ft_NEW_GAME).Get());
    gone = !cc_world::Exists(f, "obj_character_creation");
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_TRUE(gone);
  EXPECT_EQ(newGame, "0");
  EXPECT_EQ(phone, c.phone);
  EXPECT_EQ(traits, c.traits);
  EXPECT_EQ(level, c.roadLevel);
  std::vector<std::string> effects;
  for (const std::string& line : w.calls) {
    // Matches stay in call order, so the comparison pins the sequence as well as the calls; lines
    // with other names, such as the sounds, are dropped.
    for (const char* p : {"scr_shop_set_items", "scr_memory_add", "scr_map_dest_hide", "scr_gain_skill_point",
                          "scr_stat_change", "scr_road_y_tween_time"}) {
      if (line.rfind(p, 0) != 0) continue;
      // The home shop by role, not by its instance number.
      effects.push_back(
          line.rfind("scr_shop_set_items(", 0) == 0 ? "scr_shop_set_items(home" + line.substr(line.find(',')) : line);
    }
  }
  EXPECT_EQ(effects, c.effects);
  if (c.homeShop) {
    // The list above has "home" in place of the instance number, so this checks that the number
    // passed was that of the shop made in the set-up.
    EXPECT_EQ(Lines(w.calls, "scr_shop_set_items(" + T(CValue(home))).size(), 1u);
  }
  // The finish still goes through without the shop: the traits, phone chance and road level above
  // are checked for this case too.
  if (!c.homeShop) {
    EXPECT_NE(w.console.find("no home shop"), std::string::npos);
  }
}

// Offered occupations with every unlock: student, drifter, fixer, clerk, rehab, racer, veteran, worker, mourning,
// twice.
const std::set<std::string> kAll = {"rehab", "racer", "veteran_start_trait", "worker", "mourning"};

// Four of the cases pick entry 4 or 3 behind different unlocks, so the same entry means different
// rows. The last two share the "harder" unlock and differ in occupation: the worker starts at road
// level 2, the veteran at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterCreationFinish,
    ::testing::Values(
        FinishCase{"student_answer_1",
                   0,
                   0,
                   {},
                   true,
                   "20",
                   "[0,1] 2",
                   {"scr_road_y_tween_time(100,90)", "scr_shop_set_items(home,1)", "scr_memory_add(student)",
                    "scr_gain_skill_point(1)"},
                   "1"},
        FinishCase{"carefree_answer_5",
                   1,
                   4,
                   {},
                   true,
                   "100",
                   "[0,2] 2",
                   {"scr_road_y_tween_time(100,90)", "scr_shop_set_items(home,1)", "scr_memory_add(unemployed)"},
                   "1"},
        FinishCase{"unknown_trait_no_shop", 3, 2, {}, false, "60", "[0] 1", {"scr_road_y_tween_time(100,90)"}, "1"},
        FinishCase{"rehab_shows_its_place",
                   4,
                   2,
                   kAll,
                   true,
                   "60",
                   "[0,4] 2",
                   {"scr_road_y_tween_time(100,90)", "scr_shop_set_items(home,1)", "scr_memory_add(rehab)",
                    "scr_map_dest_hide(7,0)"},
                   "1"},
        FinishCase{"worker_on_harder_roads",
                   4,
                   2,
                   {"worker", "harder"},
                   true,
                   "60",
                   "[0,7] 2",
                   {"scr_road_y_tween_time(100,90)", "scr_shop_set_items(home,1)", "scr_memory_add(intern)",
                    "scr_stat_change(money,100)"},
                   "2"},
        FinishCase{"veteran_starts_on_level_4",
                   4,
                   2,
                   {"veteran_start_trait", "harder"},
                   true,
                   "60",
                   "[0,6] 2",
                   {"scr_road_y_tween_time(100,90)", "scr_shop_set_items(home,1)", "scr_memory_add(veteran)"},
                   "4"}),
    [](const ::testing::TestParamInfo<FinishCase>& p) { return std::string(p.param.name); });

}  // namespace cc_flow_test
