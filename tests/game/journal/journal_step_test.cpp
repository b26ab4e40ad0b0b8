// The traits page and the journal's Step: the trait list's blocks, scroll
// range and thumb (none, one, several, a long list, a rebuild from outside),
// the page buttons, the driving lock, the tab hit boxes and the gamepad tab
// row, the traits scroll (wheel and keys together, clamping after a shrink).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/journal/JournalScripts.h"
#include "tests/game/journal/journal_world.h"

namespace journal_step_test {

using journal_world::Field;
using journal_world::First;
using journal_world::J;
using journal_world::JT;
using journal_world::Make;
using journal_world::Set;
using journal_world::T;

CFunctionBinding st_draw_set_font{"draw_set_font"};
CFunctionBinding st_string_height{"string_height"};
CFunctionBinding st_array_create{"array_create"};

void Traits(const CScriptFrame& f, int n) {
  const CValue stats = First(f, "obj_stats_controller");
  CValue list = f.Call(st_array_create, {CValue(0)});
  for (int i = 0; i < n; ++i) list[i] = CValue(i);
  Set(f, stats, "trait", list);
  Set(f, stats, "traits", CValue(n));
}

double At(const CScriptFrame& f, const char* field, int i) {
  return Field(f, First(f, "obj_journal"), field)[i].Real();
}

TEST(JournalScenario, TraitListAndScroll) {
  JournalWorld w;
  w.frames = 8;
  std::string none, one, three, longList, outside, shrunk, after3, after4;
  double titleH = 0;
  std::vector<double> scroll;
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    if (n == 1) {
      Traits(f, 0);
      f.Call(qxl_Script_scr_journal_set_trait_text);
      none =
          JT(f, "trait_scroll_max") + " " + JT(f, "tsbb_h") + " " + JT(f, "tsbb_y") + " " + JT(f, "trait_text_scrib");
      Traits(f, 1);
      f.Call(qxl_Script_scr_journal_set_trait_text);
      f.Call(st_draw_set_font, {CValue(43)});
      titleH = f.Call(st_string_height, {CValue("Trait0")}).Real();
      one = T(CValue(At(f, "trait_text_y", 0))) + " " + JT(f, "trait_scroll_max") + " " + JT(f, "tsbb_h");
      Traits(f, 3);
      f.Call(qxl_Script_scr_journal_set_trait_text);
      three.clear();
      for (int i = 1; i < 3; ++i) {
        three +=
            T(CValue(At(f, "trait_text_y", i) - At(f, "trait_text_y", i - 1) - At(f, "trait_text_h", i - 1))) + " ";
      }
      three += std::to_string(At(f, "trait_text_h", 0) > titleH);
      Traits(f, 40);
      f.Call(qxl_Script_scr_journal_set_trait_text);
      longList = JT(f, "tsbb_h") + " " + std::to_string(J(f, "trait_scroll_max") > 127);
      // Another part rebuilds the list of the open journal, whatever page it shows.
      Traits(f, 2);
      Set(f, journal, "active", CValue(true));
      QXL_WITH(s, f, First(f, "obj_stats_controller")) { s.Call(qxl_Script_scr_journal_set_trait_text); }
      outside = std::to_string(J(f, "tsbb_h") > 10) + " " +
                JT(f, "current_mode");  // two traits: no longer the smallest thumb
      Set(f, journal, "active", CValue(false));
    }
    if (n == 3) {
      after3 = T(Field(f, First(f, "obj_skill_ui"), "outro_tween")) + " " + JT(f, "current_mode") + " " + JT(f, "y") +
               " " + std::to_string(journal_world::Count(w.calls, "scr_sfx_play(339"));
    }
    if (n == 4) {
      after4 = std::to_string(journal_world::Exists(f, "obj_skill_focus")) + " " + JT(f, "current_mode") + " " +
               JT(f, "equip_tween_out") + JT(f, "surf_fade_in") + " " +
               std::to_string(journal_world::Count(w.calls, "scr_sfx_play(344"));
    }
    if (n >= 5 && n <= 6) scroll.push_back(J(f, "traits_scroll_y"));
    if (n == 7) shrunk = JT(f, "traits_scroll_y") + " " + JT(f, "tsbb_y");
    if (n == 8) shrunk += " | " + JT(f, "traits_scroll_y") + " " + JT(f, "trait_scroll_dragging");
  };
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    if (n == 2) f.Call(qxl_Script_scr_journal_open);
    if (n == 3) {  // "skills" on the skills page: the bar's frame leaves, the page stays
      Set(f, First(f, "obj_skill_ui"), "outro_tween", CValue(false));
      w.subButton = "skills";
    }
    if (n == 4) {  // to the traits page with a details window up, 40 traits
      Traits(f, 40);
      Make(f, "obj_skill_focus");
      w.subButton = "traits";
      w.calls.clear();
    }
    if (n == 5) {  // the wheel and a held stick in one step: one notch
      w.wheelDown = true;
      w.held = {"right_down"};
    }
    if (n == 6) {  // down by the wheel, up by a key: both act
      w.wheelDown = true;
      w.pressed = {"up"};
    }
    if (n == 7) {  // the list shrinks below the view while scrolled
      Traits(f, 1);
      f.Call(qxl_Script_scr_journal_set_trait_text);
    }
    if (n == 8) {  // a drag on a thumb that fills the track leaves the list
      Set(f, journal, "tsbb_y", CValue(71));
      w.mx = 230;
      w.my = 80;
      w.lpress = true;
    }
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  EXPECT_EQ(none, "0 127 0 undefined");
  EXPECT_EQ(one, "12 " + T(CValue(12 + titleH - 1 - 64)) + " 127");
  EXPECT_EQ(three, "4 4 1");
  EXPECT_EQ(longList, "10 1");
  EXPECT_EQ(outside, "1 0");
  EXPECT_NE(w.console.find("Warning! Unrecognised command tag [color]"), std::string::npos) << w.console;
  EXPECT_EQ(after3, "1 0 78 1");
  EXPECT_EQ(after4, "0 1 11 1");
  EXPECT_EQ(scroll, (std::vector<double>{-8, -8}));
  EXPECT_EQ(shrunk, "0 71 | 0 1");
}

// The driving lock and the tabs: while driving a click on a tab, the
// hitchhiker button and the strip arrows do nothing, but closing works; tab
// hit boxes take their left and top edges and not their right and bottom;
// the gamepad tab row clamps at both ends and "accept" switches trees.
TEST(JournalScenario, DrivingLockTabsAndTabRow) {
  JournalWorld w;
  w.frames = 10;
  w.setup = [&](const CScriptFrame& f) {
    const CValue meta = First(f, "obj_meta_save_controller");
    CValue ids = f.Call(st_array_create, {CValue(0)});
    ids[0] = CValue(0);
    ids[1] = CValue(1);
    Set(f, meta, "skill_trees", CValue(2));
    Set(f, meta, "skill_tree_id", ids);
    journal_world::Trees(f, {{"normal,10,0,0,none"}, {"normal,20,0,0,none"}});
    journal_world::Bar(f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  };
  // Tab 1 spans x 38..62 and y (y + 3)..(y + 15).
  struct Hit {
    double dx, dy;
    int tree;
  };
  const Hit hits[] = {{0, 0, 1}, {24, 0, 0}, {0, 12, 0}, {23, 11, 1}};
  std::vector<std::string> tabs;
  std::string locked, row;
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    if (n == 1) {
      f.Call(qxl_Script_scr_journal_open);
      Set(f, journal, "driving", CValue(true));
      w.mx = 38;
      w.my = J(f, "y") + 3;
      w.lpress = true;
    }
    if (n >= 2 && n <= 5) {
      Set(f, journal, "driving", CValue(false));
      Set(f, journal, "current_skill_tree", CValue(0));
      const Hit& h = hits[n - 2];
      w.mx = 38 + h.dx;
      w.my = J(f, "y") + 3 + h.dy;
      w.lpress = true;
    }
    if (n >= 6 && n <= 8) {
      w.gamepad = true;
      Set(f, journal, "gp_in_tab", CValue(true));
      Set(f, journal, "current_skill_tree", CValue(0));
    }
    if (n == 6) {
      Set(f, journal, "gp_tab", CValue(0));
      w.pressed = {"left"};
    }
    if (n == 7) {
      Set(f, journal, "gp_tab", CValue(1));
      w.pressed = {"right"};
    }
    if (n == 8) w.pressed = {"accept"};
    if (n == 10) {
      w.gamepad = false;
      Set(f, journal, "driving", CValue(true));
      w.closeClicked = true;
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    if (n == 1) {
      locked = JT(f, "current_skill_tree") + " hh " + T(Field(f, Field(f, journal, "hh_button"), "active")) +
               " arrows " + T(Field(f, Field(f, journal, "ue_left_button"), "active")) +
               T(Field(f, Field(f, journal, "ue_right_button"), "active")) + " cursor " +
               T(Field(f, First(f, "obj_input_controller"), "mouse_ii"));
    }
    if (n >= 2 && n <= 5) tabs.push_back(JT(f, "current_skill_tree"));
    if (n >= 6 && n <= 8) row += JT(f, "gp_tab") + "/" + JT(f, "current_skill_tree") + " ";
    if (n == 8) row += std::to_string(journal_world::Count(w.calls, "scr_sfx_play(183"));
    if (n == 10) locked += " | closed " + JT(f, "active");
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  EXPECT_EQ(locked, "0 hh 0 arrows 00 cursor 0 | closed 0");
  EXPECT_EQ(tabs, (std::vector<std::string>{"1", "0", "0", "1"}));
  EXPECT_EQ(row, "0/0 1/0 1/1 3");
}

}  // namespace journal_step_test
