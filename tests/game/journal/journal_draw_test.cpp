// What the journal draws, from the logged draw calls: nothing while closed
// (and its End Step only clears its one-step flags), the glow and
// silhouette passes, the cards' alphas by state (buyable, locked, in the
// loadout, outside it and hovered, carried), the padlock's alpha, frame and
// column number, and the gamepad legend with and without a details window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/journal/JournalScripts.h"
#include "tests/game/journal/journal_world.h"

namespace journal_draw_test {

using journal_world::Cell;
using journal_world::Field;
using journal_world::First;
using journal_world::J;
using journal_world::Set;
using journal_world::T;

std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    if (line.find(part) != std::string::npos) out.push_back(line);
  }
  return out;
}

TEST(JournalScenario, DrawingByCellStateAndTheLegend) {
  JournalWorld w;
  w.frames = 7;
  w.skillIds = {{"sk99", 99}};
  w.owned = {12, 13, 14};
  w.setup = [&](const CScriptFrame& f) {
    // 10 buyable, 11 locked, 12 in the loadout, 13 outside it, 14 outside it and carried.
    journal_world::Trees(f, {{"normal,10,0,0,none", "normal,11,1,0,sk99", "normal,12,2,0,none", "normal,13,3,0,none",
                              "normal,14,3,1,none"}});
    journal_world::Bar(f, {12, 1, 2, 3, 4, 5, 13, 14});
  };
  std::vector<std::string> closed, hovered, unlocking;
  std::string flags, legend, legendWithWindow;
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    const CValue input = First(f, "obj_input_controller");
    w.recording = n == 1 || n == 3 || n == 4;
    if (n == 1) {
      w.gamepad = true;
      Set(f, journal, "gp_just_entered_tab", CValue(true));
      Set(f, journal, "gp_just_picked_up_skill", CValue(true));
    }
    if (n == 2) {
      closed = w.draws;
      flags = T(Field(f, journal, "gp_just_entered_tab")) + T(Field(f, journal, "gp_just_picked_up_skill")) + " " +
              T(Field(f, input, "draw_gp_legend"));
      w.gamepad = false;
      f.Call(qxl_Script_scr_journal_open);
    }
    if (n == 3) {  // the pointer on skill 13; skill 14 carried
      w.draws.clear();
      w.mx = Cell(f, "pos_x", 3, 0).Real() + 16;
      w.my = J(f, "y") + Cell(f, "pos_y", 3, 0).Real() + 16;
      Set(f, journal, "holding_skill_id", CValue(14));
      Set(f, journal, "holding_skill", CValue(7));
      w.lheld = true;
    }
    if (n == 4) {
      hovered = w.draws;
      w.draws.clear();
      CValue grid = Field(f, journal, "s_skill_unlocking");
      grid[0][0] = CValue(true);
      Set(f, journal, "s_skill_unlocking", grid);
      Set(f, journal, "unlock_time", CValue(1000));
      Set(f, journal, "holding_skill_id", CValue(-1));
      Set(f, journal, "holding_skill", CValue(-1));
    }
    if (n == 5) {  // the gamepad on the locked skill
      unlocking = w.draws;
      w.gamepad = true;
      Set(f, journal, "gp_book_x", CValue(1));
      Set(f, journal, "gp_book_y", CValue(0));
    }
    if (n == 6) {
      legend = T(Field(f, input, "draw_gp_legend")) + " " + T(Field(f, input, "gp_legend_string"));
      Set(f, input, "draw_gp_legend", CValue(false));
      Set(f, input, "gp_legend_string", CValue(""));
      journal_world::Make(f, "obj_skill_focus");
    }
    if (n == 7) {
      legendWithWindow = T(Field(f, input, "draw_gp_legend")) + " [" + T(Field(f, input, "gp_legend_string")) + "]";
    }
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  EXPECT_EQ(closed, std::vector<std::string>{});
  EXPECT_EQ(flags, "00 0");

  // Glow source: five black copies of the buyable skill; silhouette: the locked one once.
  EXPECT_EQ(Matching(hovered, ",10,0,0,1,0)").size(), 5u);
  EXPECT_EQ(Matching(hovered, ",11,0,0,1,0)"), std::vector<std::string>{"scr_draw_skill(64,64,11,0,0,1,0)"});
  // Cards: buyable 0.6, locked 0.5, loadout 0.6 unwobbled, outside the loadout 1 and wobbling, carried 0.6.
  EXPECT_EQ(Matching(hovered, ",10,0,0,0.6,16777215)"),
            std::vector<std::string>{"scr_draw_skill(16,72,10,0,0,0.6,16777215)"});
  EXPECT_EQ(Matching(hovered, ",11,0,0,0.5,16777215)"),
            std::vector<std::string>{"scr_draw_skill(64,64,11,0,0,0.5,16777215)"});
  EXPECT_EQ(Matching(hovered, ",12,0,0,0.6,16777215)"),
            std::vector<std::string>{"scr_draw_skill(112,72,12,0,0,0.6,16777215)"});
  const std::vector<std::string> wobbling = Matching(hovered, ",13,0,0,1,undefined)");
  ASSERT_EQ(wobbling.size(), 1u);
  EXPECT_NE(wobbling[0], "scr_draw_skill(160,72,13,0,0,1,undefined)");  // moved by the wobble
  EXPECT_EQ(wobbling[0].rfind("scr_draw_skill(160,72.", 0), 0u) << wobbling[0];
  EXPECT_EQ(Matching(hovered, ",14,0,0,0.6,16777215)"),
            std::vector<std::string>{"scr_draw_skill(168,48,14,0,0,0.6,16777215)"});
  // Padlocks on the unowned skills: alpha 1 on the buyable, 0.75 on the locked, rotated 1 degree; column numbers
  // from 1.
  EXPECT_EQ(Matching(hovered, "draw_sprite_ext 4447"),
            (std::vector<std::string>{"draw_sprite_ext 4447 0 26 70 1 1 1 16777215 1",
                                      "draw_sprite_ext 4447 0 74 62 1 1 1 16777215 0.75"}));
  EXPECT_EQ(Matching(hovered, "scr_draw_text_outline(32,94,1,"),
            std::vector<std::string>{"scr_draw_text_outline(32,94,1,14482941,1448724)"});
  EXPECT_EQ(Matching(hovered, "scr_draw_text_outline(80,86,2,").size(), 1u);
  // The shader pass and the skills page's two shadow surfaces.
  EXPECT_EQ(Matching(hovered, "shader_set 38").size(), 1u);
  EXPECT_EQ(Matching(unlocking, "draw_sprite_ext 4447 1 26 70").size(), 1u);  // frame 1 while unlocking
  EXPECT_EQ(legend, "1 [spr_gp_icon_face4,0]: Skill Info.");
  EXPECT_EQ(legendWithWindow, "0 []");
}

}  // namespace journal_draw_test
