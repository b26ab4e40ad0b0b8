// The skill bar object run by the real runner in the run record's test world
// (tests/game/stats/stats_world.h): made by the game room, stepped headless
// with scripted gamepad and mouse answers, and drawn on the recording device.
#include <gtest/gtest.h>

#include <string>

#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillPanelNames.h"
#include "tests/game/stats/stats_world.h"

namespace skill_bar_scene_test {

CValue Ui(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_skill_ui"); }
// This world has none of the seats' sound tags.
QXL_SCRIPT(skill_bar_scene_no_sound) { f.Return(CValue(-1)); }

TEST(SkillBarScene, StepsByGamepadAndMouseAndDrawsInTheGameRoom) {
  StatsWorld w;
  w.gameRoom = true;
  w.frames = 6;
  int step = 0;
  bool gamepad = true;
  w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(gamepad); };
  w.answers["input_check_pressed"] = [&](const CScriptFrame& f) {
    return CValue(step == 2 && Skill_TextOf(f.Arg(0)) == "rb");
  };
  w.scene2 = [](const CScriptFrame& f) {
    Global(skcall_scr_get_random_asset_from_tag) = CValue::Method(&qxl_Script_skill_bar_scene_no_sound, nullptr);
    const CValue ui = Ui(f);
    f.Of(ui, sk_active) = CValue(true);
    f.Of(ui, sk_mode) = CValue("selecting");
    f.Of(ui, sk_skill_bars) = CValue(3);
    f.Of(ui, sk_sb_btn_h) = CValue(40);
    for (int b = 0; b < 3; ++b) {
      f.Of(ui, sk_left_to_right_sb)[b] = CValue(b);
      f.Of(ui, sk_skill_bar_hh)[b] = CValue(b == 1 ? 5 : -1);
      f.Of(ui, sk_skill_bar_button_x)[b] = CValue(100 + 40 * b);
      f.Of(ui, sk_skill_bar_button_y)[b] = CValue(30);
      f.Of(ui, sk_sb_btn_w)[b] = CValue(40);
      if (b == 0) continue;
      f.Of(ui, sk_skill_slots)[b] = CValue(3);
      f.Of(ui, sk_skills)[b] = CValue(0);
      for (int s = 0; s < 3; ++s) f.Of(ui, sk_skill)[b][s] = CValue(-1);
    }
  };
  double afterRb = -2, hovered = -2;
  size_t drawnWhileActive = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    step = n;
    if (n == 3) {
      gamepad = false;
      Global(var_MX) = CValue(140);
      Global(var_MY) = CValue(30);
    }
    if (n == 4) f.Of(Ui(f), sk_active) = CValue(false);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 2) afterRb = f.Of(Ui(f), sk_skill_bar_current).Real();
    if (n == 3) hovered = f.Of(Ui(f), sk_sb_btn_hovered).Real();
    if (n == 4) drawnWhileActive = StatsWorld_Calls(w, "scr_draw_glovebox_items").size();
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(afterRb, 1) << "rb walks to the next seat with a rider";
  EXPECT_EQ(hovered, 1) << "the pointer on bar 1's button";
  // Each active frame draws the glovebox's items; an inactive bar draws nothing.
  EXPECT_GE(drawnWhileActive, 2u);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_draw_glovebox_items").size(), drawnWhileActive);
}

}  // namespace skill_bar_scene_test
