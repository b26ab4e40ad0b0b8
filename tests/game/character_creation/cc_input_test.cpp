// The creation screen's page input: the name box, the occupation list with
// its gamepad scroll and the scene move for the rehab start, a short list,
// the car carousel's turn and the carried-over upgrades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "tests/game/character_creation/cc_fixture.h"

namespace cc_input_test {

using cc_world::Cc;
using cc_world::CcSet;
using cc_world::CcT;
using cc_world::First;
using cc_world::Lines;
using cc_world::T;

CVariableBinding it_CURRENT_CAR{"CURRENT_CAR"};

// The survey page's sheet: name box at (130 + x, 16 + y) on the interface.
constexpr double kSheetX = 140, kSheetY = 16;

void ToSurvey(const CScriptFrame& f) {
  cc_fixture::SkipOpening(f);
  CcSet(f, "cc_mode_current", CValue(1));
  CcSet(f, "cc_current_x", CValue(480));
}

TEST(CharacterCreationSurvey, NameBoxEmptiesAndCutsAtElevenLetters) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.frames = 3;
  std::vector<std::string> names;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) ToSurvey(f);
    if (n == 2) {
      w.mx = kSheetX + 100;  // inside the name box
      w.my = kSheetY + 50;
      w.lpress = true;
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    names.push_back(CcT(f, "name") + "/" + CcT(f, "survey_name_typing"));
    if (n == 2) {
      // What the player then types, twelve letters.
      CValue typed("ROADRUNNER12");
      const int32_t id = BuiltinVariable_Find("keyboard_string");
      BuiltinVariable_Set(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &typed.v);
    }
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(names, (std::vector<std::string>{"Driver/0", "/1", "ROADRUNNER1/1"}));
}

TEST(CharacterCreationSurvey, OccupationListScrollsByOneAndMovesTheScene) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.unlocks = {"rehab", "racer", "veteran_start_trait", "worker", "mourning"};
  w.frames = 9;
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      ToSurvey(f);
      CcSet(f, "gp_survey_section_current", CValue(2));  // "trait"
    }
    w.gamepad = true;
    if (n == 2) w.pressed = {"accept"};  // opens the list
    if (n >= 4 && n <= 7) w.pressed = {"down"};
    if (n == 8) w.pressed = {"accept"};  // picks entry 4, the rehab start
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2) {
      seen.push_back(CcT(f, "gp_dd_trait_hovered") + " " + CcT(f, "sp_occ_dd_top") + " " + CcT(f, "occ_scroll_bar_y") +
                     " " + CcT(f, "sp_occ_dropdown_draw"));
    }
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0], "0 0 0 1");
  // Rows 0-2 shown: the cursor past row 2 scrolls one row at a time.
  EXPECT_EQ(seen[2], "1 0 0 1");
  EXPECT_EQ(seen[4], "3 1 4.8 1");
  EXPECT_EQ(seen[5], "4 2 9.6 1");
  // A gamepad pick closes the list and moves the road scene to the rehab start.
  EXPECT_EQ(seen[6], "4 2 9.6 0");
  EXPECT_EQ(Lines(w.calls, "scr_move_to_dest"), (std::vector<std::string>{"scr_move_to_dest(7)"}));
}

TEST(CharacterCreationSurvey, ShortListHasNoRowsPastItsEnd) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.frames = 4;
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) ToSurvey(f);
    // The loadout box (two offered), then the place of a third row under it.
    const double x = kSheetX + 40, box = kSheetY + Cc(f, "sp_items_box_y").Real();
    if (n == 2) {
      w.mx = x;
      w.my = box + 5;
      w.lpress = true;
    }
    if (n == 3) {
      w.mx = x;
      w.my = box + 14 + 2 + 16 * 2 + 5;
      w.wheelDown = true;
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2) seen.push_back(CcT(f, "sp_loadout_hovered") + " " + CcT(f, "sp_items_dd_top"));
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(seen[1], "-1 0");
}

TEST(CharacterCreationCars, TurnWrapsHandsOverHalfwayAndFitsUpgrades) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.frames = 44;
  w.setup = [](const CScriptFrame& f) {
    const CValue meta = First(f, "obj_meta_save_controller");
    cc_world::Set(f, meta, "last_car_exists", cc_world::Array(f, {0, 0, 1}));
    CValue rows = cc_world::Array(f, {});
    rows[0] = cc_world::Array(f, {-1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1});
    rows[1] = cc_world::Array(f, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    rows[2] = cc_world::Array(f, {4, -1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1});
    cc_world::Set(f, meta, "last_car_upg_id", rows);
  };
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      cc_fixture::SkipOpening(f);
      CcSet(f, "cc_mode_current", CValue(2));
      CcSet(f, "cc_current_x", CValue(960));
    }
    w.gamepad = true;
    if (n == 2) w.pressed = {"left"};     // from the sedan, left: the muscle car
    if (n == 3) w.pressed = {"left"};     // ignored while the turn runs
    if (n == 43) w.pressed = {"action"};  // the gamepad unticks the box from anywhere on the page
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 2) seen.push_back("goals " + CcT(f, "car_x_goal"));
    if (n == 20 || n == 21 || n == 41) {
      seen.push_back(std::to_string(n) + " " + CcT(f, "car_selected") + " " + T(Global(it_CURRENT_CAR).Get()) + " " +
                     CcT(f, "show_new_car_check_box"));
    }
    if (n == 41) seen.push_back("fitted " + T(cc_world::Field(f, First(f, "obj_stats_controller"), "upg_id")));
    if (n == 43) seen.push_back("bare " + T(cc_world::Field(f, First(f, "obj_stats_controller"), "upg_id")));
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  // The muscle car to the centre, the truck to the left, the sedan to the right.
  EXPECT_EQ(seen[0], "goals [256,104,180]");
  // Step 19 of the turn still shows the sedan in front, step 20 the muscle car; the car in use changes at 40.
  EXPECT_EQ(seen[1], "20 0 0 0");
  EXPECT_EQ(seen[2], "21 2 0 0");
  EXPECT_EQ(seen[3], "41 2 2 1");
  EXPECT_EQ(seen[4], "fitted [4,-1,-1,-1,-1,2,-1,-1,-1,-1,-1,-1]");
  EXPECT_EQ(seen[5], "bare [-1,-1,-1,-1,-1,0,-1,-1,-1,-1,-1,-1]");
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(tag:sfx_cc_car_select").size(), 1u);
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(tag:sfx_cc_car_swap").size(), 1u);
}

}  // namespace cc_input_test
