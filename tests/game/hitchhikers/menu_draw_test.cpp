// The hitchhiker menu's drawing in the screens world: one recorded frame per
// case, checked for the draws that must and must not be there (the panel at
// (244, 23), the grid's first frame at (339, 92), columns 44 px apart, rows 54).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/hitchhikers/screens_world.h"

namespace menu_draw_test {

using screens_world::First;
using screens_world::Text;

struct Case {
  const char* what;
  std::function<void(const CScriptFrame&)> setup;
  std::vector<std::string> present;  // draw lines (or their beginnings) that must be there
  std::vector<std::string> absent;   // beginnings that must not
};

// Searching backwards from position 0 can match only at position 0, so this tests the beginning of
// each line and never its middle.
bool Starts(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(HhMenuDrawScenario, DrawsByModeLevelDragAndFocus) {
  ScreensWorld world;
  // Every skill gets id 5 and every passive id 9, which come back as the third argument of
  // scr_draw_skill(343, 102, 5, ...) and scr_draw_skill_passive(340, 154, 9, ...).
  world.answers["scr_skill_get_id"] = [](const CScriptFrame&) { return CValue(5); };
  world.answers["scr_passive_skill_get_id"] = [](const CScriptFrame&) { return CValue(9); };
  CValue menu;
  std::string portrait;  // the menu portrait's sprite index
  // Puts the focus on the right side and the pointer at (0, 0), outside the grid, on every
  // opening. A case that wants another focus or a hovered cell must therefore set it after this
  // call.
  auto open = [&](const CScriptFrame& f, int hh, int slot, bool pickup) {
    menu = f.Call(qxl_Script_scr_open_hh_menu, {CValue(hh), CValue(slot), CValue(pickup)});
    portrait = std::to_string(CValue(f.Of(menu, hsv_portrait)).Int());
    f.Of(First(f, "obj_hs_input"), var_gamepad_screen_focus) = CValue("right");
    Global(var_MX) = CValue(0);
    Global(var_MY) = CValue(0);
  };
  const std::vector<Case> cases = {
      {"pick-up view",
       [&](const CScriptFrame& f) { open(f, 0, -1, true); },
       {"draw_sprite 2727 0 244 23", "draw_sprite 2765 0.15 252 27", "draw_sprite 2759 0 359 92",
        "scr_draw_text_outline(359, 92, I, 12769279, 1840691)", "scr_draw_text_outline(403, 92, II, 12769279, 1840691)",
        "draw_sprite 2722 0 339 92", "draw_sprite 2726 0 339 146", "draw_sprite 2724 0 383 92",
        "draw_sprite 2726 0 383 146", "draw_sprite 2724 0 427 92", "scr_draw_skill(343, 102, 5, false, 0, 1)",
        "scr_draw_skill_passive(340, 154, 9, 1, 0)", "draw_text 252 123 suit rider", "draw_text 266 137 30",
        "draw_text 299 137 1", "draw_text 256 153 suit work", "draw_text_ext 403 27 suit impression 1 7 144",
        "draw_sprite_stretched 2729 0 256 161 0 4", "scr_draw_button("},
       // The portrait bobs (pf_y of the first step), the frame over it does not.
       {"draw_sprite 2723", "draw_sprite_ext 2723", "draw_sprite 2725", "draw_sprite 2759 0 403",
        "draw_sprite 2759 0 447", "scr_draw_skill(387", "scr_draw_skill_passive(384", "draw_sprite 3115"}},
      {"dragging",
       [&](const CScriptFrame& f) {
         open(f, 0, -1, true);
         // Written to the instance that open() has just returned, so the frame recorded for this
         // case already draws the drag state. The panel and the sprite at (252, 27) must stay.
         f.Of(menu, hsv_portrait_holding) = CValue(true);
         f.Of(menu, hsv_draw_portrait) = CValue(false);
       },
       {"draw_sprite 2765 0.15 252 27", "draw_sprite 2727 0 244 23"},
       {}},
      {"seat view, level 2, hovered perk",
       [&](const CScriptFrame& f) {
         // Level 2 opens two columns, x 339 and 383, so the cells and the numeral of the third
         // must not get the open look. The expected alpha 0.991667 is 119/120: one step into a
         // fade of 120 steps.
         screens_world::Sit(f, 1, 6, 2, 0, 4);
         open(f, 6, 1, false);
         // The point (341, 95) lies just inside the first cell at (339, 92), which is why that
         // cell is expected with subimage 1 instead of 0.
         Global(var_MX) = CValue(341);
         Global(var_MY) = CValue(95);
       },
       {"draw_sprite 2722 1 339 92", "draw_sprite 2759 0 359 92", "draw_sprite 2759 0 403 92",
        "draw_sprite_ext 2723 0 339 92 1 1 0 16777215 0.991667", "draw_sprite_ext 2723 0 383 146 1 1 0 16777215",
        "draw_sprite 2725 0 349 ", "draw_sprite 2725 0 393 ", "draw_sprite_stretched 2729 0 256 161 0 4",
        "draw_sprite 2726 0 427 146", "draw_sprite 2724 0 427 92", "draw_text 299 137 2"},
       {"draw_sprite 2765", "draw_sprite 2759 0 447", "draw_sprite 2725 0 437 ", "draw_sprite_ext 2723 0 427"}},
      {"bar at the goal, gamepad on the right",
       [&](const CScriptFrame& f) {
         // With experience 200 the bar is 66 px wide, where the case before it, with 0, expects a
         // width of 0.
         screens_world::Sit(f, 1, 6, 2, 200, 4);
         open(f, 6, 1, false);
         // Stays on for the next case too, which relies on it; the case after that one turns it
         // off.
         world.gamepad = true;
       },
       {"draw_sprite_stretched 2729 0 256 161 66 4", "draw_sprite 3115 0 347 100", "draw_sprite 3115 1 371 100",
        "draw_sprite 3115 2 347 134", "draw_sprite 3115 3 371 134"},
       {}},
      {"gamepad, focus left",
       [&](const CScriptFrame& f) {
         // The rider is still in seat 1 from the case before. Only the focus differs, and that
         // alone must remove the four 3115 corner sprites.
         open(f, 6, 1, false);
         f.Of(First(f, "obj_hs_input"), var_gamepad_screen_focus) = CValue("left");
       },
       {"draw_sprite 2722 1 339 92"},  // the gamepad's pointer sits on the first cell
       {"draw_sprite 3115"}},
      {"no seat, seat view",
       [&](const CScriptFrame& f) {
         world.gamepad = false;
         open(f, 6, -1, false);
       },
       {"draw_sprite 2727 0 244 23"},
       {"draw_sprite 2722", "draw_sprite 2724", "draw_sprite 2726", "scr_draw_text_outline"}},
      {"two perks at level 3",
       [&](const CScriptFrame& f) {
         // This record has two perks, so level 3 opens nothing beyond the first column: the cells
         // at x 383 and 427 stay locked and no skill is drawn in them.
         screens_world::Sit(f, 0, 7, 3, 0, 2);
         open(f, 7, 0, false);
       },
       {"draw_sprite 2722 0 339 92", "draw_sprite 2722 0 339 146", "draw_sprite 2724 0 383 92",
        "draw_sprite 2724 0 383 146", "draw_sprite 2724 0 427 146", "draw_sprite 2759 0 447 92"},
       {"draw_sprite 2726", "scr_draw_skill(387", "scr_draw_skill(431"}},
  };
  std::vector<std::vector<std::string>> frames(cases.size());
  auto keep = [&](size_t i) {
    frames[i] = world.draws;
    for (const std::string& c : world.calls) frames[i].push_back(c);
  };
  // Step s sets up case s - 1, but that frame is complete only at the next Begin Step. Each step
  // therefore stores the previous case's frame first, then clears the logs, then runs its own
  // setup; another order would mix two cases.
  world.begin = [&](const CScriptFrame& f, int step) {
    const size_t i = size_t(step - 1);
    if (i > 0 && i <= cases.size()) keep(i - 1);
    world.draws.clear();
    world.calls.clear();
    world.record = i < cases.size();
    if (i < cases.size()) cases[i].setup(f);
  };
  // Seven cases need an eighth step, which sets nothing up and only stores the last frame.
  world.end = [&](const CScriptFrame&, int step) { return size_t(step) > cases.size(); };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const std::string& p : cases[i].present) EXPECT_TRUE(Starts(frames[i], p)) << cases[i].what << ": " << p;
    for (const std::string& a : cases[i].absent) EXPECT_FALSE(Starts(frames[i], a)) << cases[i].what << ": " << a;
  }
  // The pick-up view's portrait bobs by pf_y (2 sin 0.1 in its first step); the frame over it does not.
  EXPECT_TRUE(Starts(frames[0], "draw_sprite " + portrait + " 0 252 27.1997"));
  EXPECT_FALSE(Starts(frames[1], "draw_sprite " + portrait + " 0 252"));
}

}  // namespace menu_draw_test
