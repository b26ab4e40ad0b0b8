// Learning skills on the journal's tree with a scripted pointer and verbs:
// the cost of a hold by column (two points: columns 0 and 1 learn, column 2
// is refused once), the hold's start, decay and disarming, the unlock 40
// steps later, the tooltips, which skills the tree lets be picked up, the
// gamepad's way into the tab row, and the prompt's one-point price.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/journal/JournalScripts.h"
#include "tests/game/journal/journal_world.h"

namespace journal_learning_test {

using journal_world::Cell;
using journal_world::Field;
using journal_world::First;
using journal_world::J;
using journal_world::JT;
using journal_world::Make;
using journal_world::Set;
using journal_world::T;

// The tree: a row of four learnable skills (10..13), owned skills in the
// loadout (14, slot 2), outside it (15, slot 6) and in no bar (16), an owned
// skill whose requirement is not (17), a learnable top-row skill (18) and an
// unowned one behind a missing requirement (19).
const std::vector<std::string> kTree = {
    "normal,10,0,0,none", "normal,11,1,0,none", "normal,12,2,0,none", "normal,13,3,0,none", "normal,14,0,1,none",
    "normal,15,1,1,none", "normal,16,2,1,none", "normal,17,3,1,sk99", "normal,18,0,2,none", "normal,19,1,2,sk99"};

void Points(const CScriptFrame& f, int points) {
  Set(f, First(f, "obj_stats_controller"), "skill_points", CValue(points));
}
double PointsOf(const CScriptFrame& f) { return Field(f, First(f, "obj_stats_controller"), "skill_points").Real(); }

CFunctionBinding le_instance_destroy{"instance_destroy"};

TEST(JournalScenario, LearningByHoldingAndTheTree) {
  JournalWorld w;
  w.frames = 176;
  w.skillIds = {{"sk99", 99}};
  w.owned = {14, 15, 16, 17};
  w.setup = [&](const CScriptFrame& f) {
    journal_world::Trees(f, {kTree});
    journal_world::Bar(f, {1, 2, 14, 3, 4, 5, 15});
  };
  // Pointer on a cell's centre (screen pixels).
  const auto on = [&](const CScriptFrame& f, int c, int r) {
    w.mx = Cell(f, "pos_x", c, r).Real() + 16;
    w.my = J(f, "y") + Cell(f, "pos_y", c, r).Real() + 16;
  };
  // The three holds, each with two points: column 0 (2..61, the game's 60 steps), then, with a hold of 10 steps
  // and an unlock of 5, column 1 (102..111) and column 2 (117..130).
  struct Hold {
    int start, end, column;
  };
  const Hold holds[] = {{2, 61, 0}, {102, 111, 1}, {117, 130, 2}};
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    if (n == 1) f.Call(qxl_Script_scr_journal_open);
    for (const Hold& h : holds) {
      if (n == h.start) Points(f, 2);
      if (n >= h.start && n <= h.end) {
        on(f, h.column, 0);
        w.lpress = n == h.start;
        w.lheld = true;
      }
    }
    if (n == 62) on(f, 3, 2);  // the pointer leaves while the unlock runs (an empty cell)
    if (n == 101) {
      Set(f, journal, "lock_time", CValue(10));
      Set(f, journal, "unlock_time", CValue(5));
    }
    if (n == 131) f.Call(le_instance_destroy, {journal_world::Obj(f, "obj_prompt_empty")});
    if (n >= 135 && n <= 139) {  // a short hold on column 3, released over the cell
      on(f, 3, 0);
      w.lpress = n == 135;
      w.lheld = true;
    }
    if (n == 140 || n == 141) on(f, 3, 0);
    if (n == 145) w.lpress = w.lheld = true;  // pressed off the tree, then held onto a skill
    if (n >= 146 && n <= 150) {
      on(f, 3, 0);
      w.lheld = true;
    }
    if (n == 152) {  // armed on column 3, then every cell left while held, then back
      on(f, 3, 0);
      w.lpress = w.lheld = true;
    }
    if (n == 153) w.lheld = true;
    if (n == 154) {
      on(f, 3, 0);
      w.lheld = true;
    }
    if (n == 156) on(f, 3, 1);  // owned, requirement unmet
    if (n == 157) on(f, 3, 0);  // learnable: "%" is the cost
    if (n == 158) {
      Set(f, journal, "tooltip_skill_locked", CValue("no sign here"));
      on(f, 3, 0);
    }
    if (n == 159) {  // the gamepad cursor on (3, 0): the description
      w.gamepad = true;
      Set(f, journal, "gp_book_x", CValue(3));
      Set(f, journal, "gp_book_y", CValue(0));
    }
    if (n == 160) w.gamepad = false;
    // Picking up from the tree: slot 2 (loadout) no, slot 6 yes, no slot no.
    if (n == 161) {
      on(f, 0, 1);
      w.lpress = w.lheld = true;
    }
    if (n == 162) {
      on(f, 1, 1);
      w.lpress = w.lheld = true;
    }
    if (n == 163) on(f, 1, 1);  // let go over the tree: nothing changes
    if (n == 164) {
      on(f, 2, 1);
      w.lpress = w.lheld = true;
    }
    if (n == 170) {  // the gamepad on the top row (the pick-up gave the bar the focus): "up" enters the tabs
      w.gamepad = true;
      Set(f, First(f, "obj_skill_ui"), "gp_mode", CValue("in_book"));
      Set(f, journal, "gp_book_x", CValue(0));
      Set(f, journal, "gp_book_y", CValue(2));
      w.pressed = {"up"};
    }
    if (n == 171) w.pressed = {"accept"};
    if (n == 172) w.gamepad = false;
    if (n == 175) {  // the prompt's answer: one point, whatever the column
      Points(f, 2);
      const CValue prompt = Make(f, "obj_prompt");
      Set(f, prompt, "choice", CValue("yes"));
      Set(f, journal, "skill_learn_prompt", prompt);
      Set(f, journal, "skill_prompt_wait", CValue(true));
      Set(f, journal, "skill_prompt_id", CValue(13));
      Set(f, journal, "skill_prompt_x", CValue(3));
      Set(f, journal, "skill_prompt_y", CValue(0));
      Make(f, "obj_skill_focus");
      w.calls.clear();
    }
  };
  std::map<int, std::string> at;
  std::vector<double> decay;
  w.after = [&](const CScriptFrame& f, int n) {
    const auto cell = [&](int c, int r) {
      return T(Cell(f, "s_skill_got", c, r)) + T(Cell(f, "s_skill_unlocking", c, r)) + " t" +
             T(Cell(f, "s_skill_lock_t", c, r));
    };
    const auto gains = [&]() {
      return std::to_string(journal_world::Count(w.calls, "scr_skill_gain")) + "/" +
             std::to_string(journal_world::Count(w.calls, "scr_skill_tree_check_completion"));
    };
    if (n == 60 || n == 61) at[n] = cell(0, 0) + " p" + T(CValue(PointsOf(f)));
    if (n == 99 || n == 100 || n == 101) at[n] = cell(0, 0) + " " + gains() + " " + JT(f, "unlocking");
    if (n == 111 || n == 116) at[n] = cell(1, 0) + " p" + T(CValue(PointsOf(f))) + " " + gains();
    if (n == 126 || n == 130) {
      at[n] = (n == 126 ? cell(2, 0) : T(Cell(f, "s_skill_got", 2, 0))) + " p" + T(CValue(PointsOf(f))) + " refusals " +
              std::to_string(journal_world::Count(w.calls, "scr_sfx_play(374")) + " boxes " +
              std::to_string(journal_world::Count(w.calls,
                                                  "scr_create_prompt_empty(journal_learn_skill_title,"
                                                  "journal_not_enough_skill_points,"));
    }
    if (n >= 139 && n <= 141) decay.push_back(Cell(f, "s_skill_lock_t", 3, 0).Real());
    if (n == 150) at[n] = cell(3, 0) + " armed " + JT(f, "unlocking_skill_id");
    if (n >= 152 && n <= 154) at[n] = JT(f, "unlocking_skill_id") + " t" + T(Cell(f, "s_skill_lock_t", 3, 0));
    if (n >= 156 && n <= 159) at[n] = w.calls.empty() ? "" : w.calls.back();
    if (n >= 161 && n <= 164) {
      at[n] = T(Field(f, First(f, "obj_input_controller"), "mouse_ii")) + " " + JT(f, "holding_skill") + " " +
              JT(f, "holding_skill_id");
    }
    if (n == 163) {
      for (int s : journal_world::BarOf(f)) at[n] += " " + std::to_string(s);
    }
    if (n == 170 || n == 171) {
      at[n] = JT(f, "gp_in_tab") + " " + JT(f, "gp_book_x") + "," + JT(f, "gp_book_y") + " armed " +
              JT(f, "unlocking_skill_id") + " tabs " +
              std::to_string(journal_world::Count(w.calls, "scr_sfx_play(183"));
    }
    if (n == 175) {
      at[n] = "p" + T(CValue(PointsOf(f))) + " " + T(Cell(f, "s_skill_got", 3, 0)) + " wait " +
              JT(f, "skill_prompt_wait") + " focus " + std::to_string(journal_world::Exists(f, "obj_skill_focus")) +
              " " + std::to_string(journal_world::Count(w.calls, "scr_skill_gain(13)"));
    }
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  // Column 0 costs 1: the 60th held step pays and starts the unlock.
  EXPECT_EQ(at[60], "00 t59 p2");
  EXPECT_EQ(at[61], "01 t60 p1");
  // The skill is owned 40 steps later though the pointer left; one gain, one completion check.
  EXPECT_EQ(at[99], "01 t60 0/0 1");
  EXPECT_EQ(at[100], "10 t60 1/1 0");
  EXPECT_EQ(at[101], "10 t60 1/1 0");
  // Column 1 costs 2 (holds of 10 steps from here on).
  EXPECT_EQ(at[111], "01 t10 p0 1/1");
  EXPECT_EQ(at[116], "10 t10 p0 2/2");
  // Column 2 costs 3: refused once, with its message box, nothing paid.
  EXPECT_EQ(at[126], "00 t10 p2 refusals 1 boxes 1");
  EXPECT_EQ(at[130], "0 p2 refusals 1 boxes 1");
  // A released hold decays by 0.9 a hovered step.
  ASSERT_EQ(decay.size(), 3u);
  EXPECT_DOUBLE_EQ(decay[0], 5);
  EXPECT_DOUBLE_EQ(decay[1], 4.5);
  EXPECT_DOUBLE_EQ(decay[2], 4.5 * 0.9);
  // A press off the tree does not arm a skill the pointer is then held onto.
  EXPECT_EQ(at[150].substr(0, 2), "00");
  EXPECT_EQ(at[150].substr(at[150].size() - 9), " armed -1");
  // Leaving every cell disarms: back on the cell, the held button does not count.
  EXPECT_EQ(at[152].substr(0, 3), "13 ");
  EXPECT_EQ(at[153].substr(0, 3), "-1 ");
  EXPECT_EQ(at[154].substr(0, 3), "-1 ");
  EXPECT_LT(std::stod(at[154].substr(4)), std::stod(at[152].substr(4)));
  // Tooltips: the unavailable hint comes last; "%" is the cost; no "%" stays; the gamepad reads the description.
  EXPECT_EQ(at[156], "scr_tooltip_show(0,0,skill17,unavailable_skill_hover,normal,17,0,0,0)");
  EXPECT_EQ(at[157], "scr_tooltip_show(0,0,skill13,costs 4 points,normal,13,0,0,0)");
  EXPECT_EQ(at[158], "scr_tooltip_show(0,0,skill13,no sign here,normal,13,0,0,0)");
  EXPECT_EQ(at[159], "scr_tooltip_show(0,0,skill13,desc13,normal,13,0,0,0)");
  // Slot 2: frame 3, not picked; slot 6: picked; let go over the tree: back; no slot: not picked.
  EXPECT_EQ(at[161], "3 -1 -1");
  EXPECT_EQ(at[162], "1 6 15");
  EXPECT_EQ(at[163], "1 -1 -1 1 2 14 3 4 5 15");
  EXPECT_EQ(at[164], "1 -1 -1");
  // "up" on the top row enters the tabs without moving; "accept" there switches trees and arms that cell.
  EXPECT_EQ(at[170], "1 0,2 armed -1 tabs 0");
  EXPECT_EQ(at[171], "1 0,2 armed 18 tabs 1");
  // The prompt's "yes": one point for a column-3 skill, the window closed.
  EXPECT_EQ(at[175], "p1 1 wait 0 focus 0 1");
}

}  // namespace journal_learning_test
