// The journal object, its tree layout and its opening and closing: the
// fields the Create derives (trees from the meta save, the grid, buttons off),
// a table of small trees laid out (availability, requirement cells, lines
// and their trimming, bad tree indices and entries outside the grid), and a
// run of openings and closings by road mode (banner lock, backdrop, the
// closing of other screens, saves, the skill bar, the details window).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/journal/JournalScripts.h"
#include "tests/game/journal/journal_world.h"

namespace journal_object_test {

using journal_world::Cell;
using journal_world::Field;
using journal_world::First;
using journal_world::J;
using journal_world::JT;
using journal_world::Make;
using journal_world::Set;
using journal_world::T;

// Every non-empty cell as "(i,j) skill got available req@(rx,ry)", column-major.
std::string Grid(const CScriptFrame& f) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (Cell(f, "s_skill", i, j).Real() == -1) continue;
      out += "(" + std::to_string(i) + "," + std::to_string(j) + ") " + T(Cell(f, "s_skill", i, j)) + " " +
             T(Cell(f, "s_skill_got", i, j)) + T(Cell(f, "s_skill_available", i, j)) + " " +
             T(Cell(f, "s_skill_req", i, j));
      if (Cell(f, "s_skill_req", i, j).Real() != -1) {
        out += "@" + T(Cell(f, "s_skill_req_x", i, j)) + "," + T(Cell(f, "s_skill_req_y", i, j));
      }
      out += "; ";
    }
  }
  return out;
}

double Line(const CScriptFrame& f, const char* field, int l) {
  return Field(f, First(f, "obj_journal"), field)[l].Real();
}

// The calls of `log` that begin with one of the prefixes, in order.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    for (const std::string& p : prefixes) {
      if (line.rfind(p, 0) == 0) out.push_back(line);
    }
  }
  return out;
}

TEST(JournalScenario, CreateLayoutAndOpening) {
  JournalWorld w;
  w.frames = 7;
  w.skillIds = {{"sk12", 12}, {"sk15", 15}, {"sk99", 99}};
  w.owned = {11, 16};
  bool laidOutWithoutJournal = false;
  w.setup = [&](const CScriptFrame& f) {
    journal_world::Trees(f, {{},
                             {"normal,10,0,0,none", "normal,11,1,0,sk12", "normal,12,2,0,none", "normal,13,3,0,nosuch",
                              "normal,14,0,1,sk99", "normal,15,2,1,sk15", "normal,16,3,1,none"},
                             {"normal,20,4,0,none", "normal,21,0,3,none", "passive,22,1,1,none"}});
    // No journal yet: the layout does nothing (and says nothing).
    f.Call(qxl_Script_scr_journal_set_active_skill_tree, {CValue(1)});
    laidOutWithoutJournal = true;
  };
  std::string created, empty, grid, lines, outside, outsideGrid;
  std::vector<std::string> reopen, sideStop;
  std::string driving, plain, kept, fromTraits, onSkills;
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue road = First(f, "obj_road_controller");
    const CValue journal = First(f, "obj_journal");
    const CValue ui = First(f, "obj_skill_ui");
    w.calls.clear();
    w.recording = n == 2;
    if (n == 2) {
      Set(f, road, "mode", CValue("road"));
      Set(f, road, "road_env", CValue("desert"));
      f.Call(qxl_Script_scr_journal_open);
    }
    if (n == 3) {
      Set(f, road, "mode", CValue("destination"));
      Set(f, road, "road_env", CValue("swamp"));
      Set(f, Make(f, "obj_inventory"), "active", CValue(true));
      f.Call(qxl_Script_scr_journal_open);
    }
    if (n == 4) {
      Set(f, First(f, "obj_inventory"), "active", CValue(false));
      Set(f, road, "mode", CValue("side_stop"));
      f.Call(qxl_Script_scr_journal_open);
    }
    if (n == 5) {  // a tree unlocked in the run, shown, a sort used; closed and opened again
      Set(f, journal, "last_sort_method", CValue("skill_tree"));
      Set(f, journal, "skill_trees", CValue(2));
      CValue names = Field(f, journal, "skill_tree"), ids = Field(f, journal, "skill_tree_id");
      names[1] = CValue("tree1");
      ids[1] = CValue(1);
      Set(f, journal, "skill_tree", names);
      Set(f, journal, "skill_tree_id", ids);
      Set(f, journal, "current_skill_tree", CValue(1));
      f.Call(qxl_Script_scr_journal_close);
      f.Call(qxl_Script_scr_journal_open);
    }
    if (n == 6) {  // closing on the road from the traits page, a details window open
      Set(f, road, "mode", CValue("road"));
      Set(f, journal, "current_mode", CValue(1));
      Set(f, ui, "outro_tween", CValue(false));
      Make(f, "obj_skill_focus");
      f.Call(qxl_Script_scr_journal_close);
    }
    if (n == 7) {  // closing at a destination from the skills page
      f.Call(qxl_Script_scr_journal_open);
      Set(f, road, "mode", CValue("destination"));
      Set(f, ui, "outro_tween", CValue(false));
      w.calls.clear();
      f.Call(qxl_Script_scr_journal_close);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    if (n == 1) {
      created = JT(f, "skill_trees") + " " + JT(f, "skill_tree_id") + " " + JT(f, "skill_tree") + " hh " +
                T(Field(f, Field(f, journal, "hh_button"), "active")) + " arrows " +
                T(Field(f, Field(f, journal, "ue_left_button"), "active")) +
                T(Field(f, Field(f, journal, "ue_right_button"), "active")) + " x";
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) created += " " + T(Cell(f, "pos_x", i, j));
      }
      created += " y";
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) created += " " + T(Cell(f, "pos_y", i, j));
      }
      empty = JT(f, "skills") + " " + JT(f, "lines") + " [" + Grid(f) + "] " + T(Cell(f, "s_type", 2, 2)) +
              T(Cell(f, "s_skill_got", 2, 2)) + T(Cell(f, "s_skill_available", 2, 2));
      f.Call(qxl_Script_scr_journal_set_active_skill_tree, {CValue(1)});
      grid = JT(f, "skills") + " " + Grid(f);
      lines = JT(f, "lines");
      for (int l = 0; l < J(f, "lines"); ++l) {
        lines += " | " + T(Field(f, journal, "line_col")[l]) + " " + T(Field(f, journal, "line_alpha")[l]) + " " +
                 T(Field(f, journal, "line_w")[l]);
      }
      f.Call(qxl_Script_scr_journal_set_active_skill_tree, {CValue(7)});
      outside = JT(f, "skills") + " " + JT(f, "lines") + " [" + Grid(f) + "]";
      f.Call(qxl_Script_scr_journal_set_active_skill_tree, {CValue(2)});
      outsideGrid = JT(f, "skills") + " " + Grid(f) + T(Cell(f, "s_type", 1, 1));
      f.Call(qxl_Script_scr_journal_set_active_skill_tree, {CValue(1)});
    }
    if (n == 2) {
      driving = JT(f, "driving") + " " + JT(f, "env_bg_sprite") + " " + JT(f, "active") + " " + JT(f, "y") + " hh " +
                T(Field(f, Field(f, journal, "hh_button"), "active"));
    }
    if (n == 3) {
      reopen = Only(w.calls, {"scr_sfx_play", "scr_inventory_close", "scr_save_game", "scr_skill_ui_open_manage"});
      plain = JT(f, "driving") + " " + JT(f, "env_bg_sprite") + " " + JT(f, "active") + " hh " +
              T(Field(f, Field(f, journal, "hh_button"), "active"));
    }
    if (n == 4) sideStop = Only(w.calls, {"scr_save_game", "scr_sfx_play"});
    if (n == 5) {
      kept = JT(f, "last_sort_method") + " " + JT(f, "skill_trees") + " " + JT(f, "skill_tree_id") + " " +
             JT(f, "skill_tree") + " " + JT(f, "current_skill_tree") + " " + JT(f, "active");
    }
    if (n == 6) {
      fromTraits = T(Field(f, First(f, "obj_skill_ui"), "outro_tween")) + " focus " +
                   std::to_string(journal_world::Exists(f, "obj_skill_focus")) + " saves " +
                   std::to_string(journal_world::Count(w.calls, "scr_save_game")) + " " + JT(f, "active") + " " +
                   JT(f, "current_mode") + " " + JT(f, "y");
    }
    if (n == 7) {
      onSkills = T(Field(f, First(f, "obj_skill_ui"), "outro_tween")) + " saves " +
                 std::to_string(journal_world::Count(w.calls, "scr_save_game"));
    }
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  EXPECT_TRUE(laidOutWithoutJournal);

  EXPECT_EQ(created, "1 [0] [tree0] hh 0 arrows 00 x 16 64 112 160 8 64 120 168 16 64 112 160 y 72 48 24 64 40 16");
  EXPECT_EQ(empty, "0 0 [] normal00");
  // none: available either way; owned with an unowned requirement: got, not
  // available; an unknown requirement: -1, never available; another tree's
  // requirement points at (0, 0); a cell requiring itself points at itself.
  EXPECT_EQ(grid,
            "7 (0,0) 10 01 -1; (0,1) 14 00 99@0,0; (1,0) 11 10 12@2,0; (2,0) 12 01 -1; (2,1) 15 00 15@2,1; "
            "(3,0) 13 00 -1; (3,1) 16 11 -1; ");
  // Lines in column-major order of their dependants, all three unavailable.
  EXPECT_EQ(lines, "3 | 10061946 0.8 1 | 10061946 0.8 1 | 10061946 0.8 1");
  EXPECT_EQ(outside, "0 0 []");
  EXPECT_EQ(outsideGrid, "1 (1,1) 22 01 -1; passive");
  EXPECT_NE(w.console.find("skill tree 7 is not in the skill tree table"), std::string::npos) << w.console;
  EXPECT_NE(w.console.find("entry 0 of skill tree 2 lies outside the grid"), std::string::npos);
  EXPECT_NE(w.console.find("entry 1 of skill tree 2 lies outside the grid"), std::string::npos);
  EXPECT_EQ(w.console.find("skill tree 1 is not"), std::string::npos);

  EXPECT_EQ(driving, "1 3533 1 78 hh 0");
  EXPECT_EQ(journal_world::Count(w.draws, "draw_sprite 3241"), 1);  // one tab
  EXPECT_EQ(reopen, (std::vector<std::string>{"scr_sfx_play(338,undefined,undefined)", "scr_inventory_close()",
                                              "scr_sfx_play(337,undefined,undefined)", "scr_save_game()",
                                              "scr_skill_ui_open_manage()"}));
  EXPECT_EQ(plain, "0 3228 1 hh 1");
  EXPECT_EQ(sideStop, (std::vector<std::string>{"scr_sfx_play(338,undefined,undefined)",
                                                "scr_sfx_play(337,undefined,undefined)"}));
  EXPECT_EQ(kept, "skill_tree 2 [0,1] [tree0,tree1] 1 1");
  EXPECT_EQ(fromTraits, "0 focus 0 saves 0 0 0 6");
  EXPECT_EQ(onSkills, "1 saves 1");
}

// The line ends: each moves 22 pixels along the line toward the other, so a
// requirement on another tree ends 22 short of cell (0, 0)'s centre and one
// in its own cell runs from 22 right of the centre to 22 left of it.
TEST(JournalScenario, RequirementLinesAreTrimmedBy22) {
  JournalWorld w;
  w.skillIds = {{"sk15", 15}, {"sk16", 16}, {"sk99", 99}};
  w.owned = {16};
  w.setup = [&](const CScriptFrame& f) {
    journal_world::Trees(f, {{"normal,14,0,1,sk99", "normal,15,2,1,sk15", "normal,16,3,2,none", "normal,17,3,1,sk16"}});
  };
  std::vector<double> ends;
  std::string owned;
  w.after = [&](const CScriptFrame& f, int) {
    const CValue journal = First(f, "obj_journal");
    owned = JT(f, "lines") + " " + T(Field(f, journal, "line_col")[2]) + " " + T(Field(f, journal, "line_alpha")[2]) +
            " " + T(Field(f, journal, "line_w")[2]);
    for (int l = 0; l < 2; ++l) {
      for (const char* field : {"line_start_x", "line_start_y", "line_goal_x", "line_goal_y"}) {
        ends.push_back(Line(f, field, l));
      }
    }
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  ASSERT_EQ(ends.size(), 8u);
  EXPECT_EQ(owned, "3 10050345 1 1.5");  // an owned requirement: the available style
  // (0, 1) is at (8, 48), (0, 0) at (16, 72): centres (24, 64) and (32, 88).
  const double dx = 8, dy = 24, len = std::sqrt(dx * dx + dy * dy);
  EXPECT_NEAR(ends[0], 24 + 22 * dx / len, 1e-4);
  EXPECT_NEAR(ends[1], 64 + 22 * dy / len, 1e-4);
  EXPECT_NEAR(ends[2], 32 - 22 * dx / len, 1e-4);
  EXPECT_NEAR(ends[3], 88 - 22 * dy / len, 1e-4);
  // (2, 1) is at (120, 48): centre (136, 64).
  EXPECT_NEAR(ends[4], 158, 1e-4);
  EXPECT_NEAR(ends[5], 64, 1e-4);
  EXPECT_NEAR(ends[6], 114, 1e-4);
  EXPECT_NEAR(ends[7], 64, 1e-4);
}

}  // namespace journal_object_test
