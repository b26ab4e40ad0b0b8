// The roadside stop buttons in the screens world: the slide and the lost
// click, the hover pulse and strip, both clicks in one step, the gamepad
// selection and its marker, the glovebox closed at creation and the hit
// boxes removed with the instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/hitchhikers/screens_world.h"

namespace stop_buttons_test {

using screens_world::Exists;
using screens_world::First;
using screens_world::Object;
using screens_world::Text;

double N(const CValue& v) { return v.Real(); }
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(HhStopButtonsScenario, SlideHoverClicksAndGamepad) {
  ScreensWorld world;
  CValue buttons;
  std::vector<std::string> seen;  // facts, checked in order below
  std::vector<double> scales;     // the stop label's scale over the hovered steps
  double leaveX1 = 0, stopX30 = 0, leaveX30 = 0, bgAfter10 = 0, bgKept = 0, leaveBg = 0;
  std::vector<std::string> slideDraws, normalDraws;
  auto button = [&](const CScriptFrame& f, const CVariableBinding& which) { return CValue(f.Of(buttons, which)); };
  auto set = [&](const CScriptFrame& f, const CVariableBinding& which, const CVariableBinding& flag, bool on) {
    f.Of(button(f, which), flag) = CValue(on);
  };
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step == 1 || step == 104) {
      f.Of(First(f, "obj_hs_lid"), hkv_mode) = CValue(step == 1 ? "opened" : "closed");
      f.Of(First(f, "obj_hs_lid"), var_gp_gb_mode) = CValue(true);
      f.Of(First(f, "obj_hs_stats"), hsv_gp_status_mode) = CValue(true);
      f.Of(First(f, "obj_hs_road"), hsv_picked_up_hh) = CValue(true);
      world.calls.clear();
      buttons = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_hh_stop_buttons")});
      world.gamepad = step == 104;
    }
    // A click in the slide, cleared by the button two steps later: lost.
    if (step == 28) set(f, hsv_stop_button, hsv_clicked, true);
    if (step == 30) set(f, hsv_stop_button, hsv_clicked, false);
    if (step >= 33 && step <= 100) set(f, hsv_stop_button, hsv_hovered, true);
    if (step == 101) set(f, hsv_stop_button, hsv_hovered, false);
    if (step == 102) {
      set(f, hsv_stop_button, hsv_clicked, true);
      set(f, hsv_leave_button, hsv_clicked, true);
    }
    if (step == 103) f.Call(fn_instance_destroy, {buttons});
    if (step == 134) world.pressed.insert("up");
    if (step == 135 || step == 136) world.pressed.insert("down");
    if (step == 137) world.pressed.insert("up");
    if (step == 138) world.pressed.insert("accept");
    // A frame draws after its End Step: its drawing is read at the next Begin Step.
    if (step == 121) slideDraws = world.draws;
    if (step == 134) normalDraws = world.draws;
    world.record = step == 120 || step == 133;
    world.draws.clear();
  };
  world.end = [&](const CScriptFrame& f, int step) {
    const bool live = Exists(f, "obj_hh_stop_buttons");
    const CValue choice = live ? CValue(f.Of(buttons, hsv_choice)) : CValue();
    if (step == 1) {
      seen.push_back("create: gb_close=" + std::to_string(ScreensWorld_Calls(world, "scr_gb_close").size()) +
                     " lid=" + Text(f, f.Of(First(f, "obj_hs_lid"), var_gp_gb_mode)) +
                     " stats=" + Text(f, f.Of(First(f, "obj_hs_stats"), hsv_gp_status_mode)) +
                     " picked=" + Text(f, f.Of(First(f, "obj_hs_road"), hsv_picked_up_hh)) + " " +
                     ScreensWorld_Calls(world, "scr_sfx_play").at(0) + " " +
                     ScreensWorld_Calls(world, "scr_create_button").at(0) + " " +
                     ScreensWorld_Calls(world, "scr_create_button").at(1));
      leaveX1 = N(f.Of(buttons, hsv_leave_button_x));
    }
    if (step == 29) seen.push_back("29: " + Text(f, f.Of(buttons, hkv_mode)));
    if (step == 30) {
      stopX30 = N(f.Of(buttons, hsv_stop_button_x));
      leaveX30 = N(f.Of(buttons, hsv_leave_button_x));
      seen.push_back("30: " + Text(f, f.Of(buttons, hkv_mode)) + " " + Text(f, choice));
    }
    if (step == 32) seen.push_back("32: " + Text(f, choice));
    if (step >= 33 && step <= 100) scales.push_back(N(f.Of(buttons, hsv_stop_text_scale)));
    if (step == 42) bgAfter10 = N(f.Of(buttons, hsv_stop_bg_ii));
    if (step == 101) {
      seen.push_back("unhovered: " + Text(f, f.Of(buttons, hsv_stop_text_scale)) +
                     " t=" + Text(f, f.Of(buttons, hsv_stop_text_scale_t)));
      bgKept = N(f.Of(buttons, hsv_stop_bg_ii));
      leaveBg = N(f.Of(buttons, hsv_leave_bg_ii));
    }
    if (step == 102) seen.push_back("both: " + Text(f, choice));
    if (step == 103) seen.push_back("destroyed: hit boxes " + std::to_string(int(Exists(f, "obj_hs_button"))));
    if (step == 104)
      seen.push_back("second: gb_close=" + std::to_string(ScreensWorld_Calls(world, "scr_gb_close").size()));
    if (step >= 133 && step <= 138) {
      seen.push_back(std::to_string(step) + ": option " + Text(f, f.Of(buttons, hsv_gp_option)) + " hovered " +
                     Text(f, f.Of(button(f, hsv_stop_button), hsv_hovered)) + "/" +
                     Text(f, f.Of(button(f, hsv_leave_button), hsv_hovered)) + " marker " +
                     Text(f, f.Of(buttons, hsv_marker_x1)) + "," + Text(f, f.Of(buttons, hsv_marker_y1)) + "-" +
                     Text(f, f.Of(buttons, hsv_marker_x2)) + "," + Text(f, f.Of(buttons, hsv_marker_y2)) + " " +
                     Text(f, choice));
    }
    return step >= 138;
  };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  const std::vector<std::string> want = {
      "create: gb_close=1 lid=false stats=false picked=false scr_sfx_play(319) "
      "scr_create_button(160, 60, -1, 2799, 160, 24) scr_create_button(192, 116, -1, 2750, 96, 20)",
      "29: tween_in",
      "30: normal none",
      "32: none",
      "unhovered: 1 t=0",
      "both: leave",
      "destroyed: hit boxes 0",
      "second: gb_close=0",
      "133: option 0 hovered true/false marker 168,68-312,76 none",
      "134: option 0 hovered true/false marker 168,68-312,76 none",
      "135: option 1 hovered true/false marker 200,124-280,128 none",
      "136: option 1 hovered false/true marker 200,124-280,128 none",
      "137: option 0 hovered false/true marker 168,68-312,76 none",
      "138: option 0 hovered true/false marker 168,68-312,76 stop",
  };
  EXPECT_EQ(seen, want);
  // The slide: from beyond the edges to the final positions.
  EXPECT_GT(leaveX1, -96 - 10);
  EXPECT_LT(leaveX1, 0);
  EXPECT_EQ(stopX30, 160);
  EXPECT_EQ(leaveX30, 192);
  // The pulse: 1 + sin(0.1) x 0.1 first, within 0.9-1.1, a period near 62.8 steps.
  ASSERT_EQ(scales.size(), 68u);
  EXPECT_NEAR(scales[0], 1 + std::sin(0.1) * 0.1, 1e-9);
  EXPECT_NEAR(scales[0], 1.00998, 1e-5);
  EXPECT_GE(*std::min_element(scales.begin(), scales.end()), 0.9 - 1e-12);
  EXPECT_LE(*std::max_element(scales.begin(), scales.end()), 1.1 + 1e-12);
  EXPECT_GT(*std::max_element(scales.begin(), scales.end()), 1.0999);
  EXPECT_LT(*std::min_element(scales.begin(), scales.end()), 0.9001);
  EXPECT_NEAR(scales[63], scales[0], 0.003);  // 63 steps is about one period
  EXPECT_GT(std::fabs(scales[31] - scales[0]), 0.01);
  // The strip animates only while hovered (10 steps of 0.15), then keeps its frame.
  EXPECT_NEAR(bgAfter10, 1.5, 1e-9);
  double frame = 0;  // back to 0 (not wrapped) on reaching the frame count
  for (int i = 0; i < 68; ++i) frame = frame + 0.15 >= 4 ? 0 : frame + 0.15;
  EXPECT_NEAR(bgKept, frame, 1e-9);
  EXPECT_EQ(leaveBg, 0);
  // The marker and the sprite between the buttons show only in mode "normal".
  for (const std::string& d : slideDraws) {
    EXPECT_EQ(d.rfind("draw_sprite 3115", 0), std::string::npos) << d;
    EXPECT_EQ(d.rfind("draw_sprite 2760", 0), std::string::npos) << d;
  }
  EXPECT_TRUE(Has(normalDraws, "draw_sprite 2760 0 228 94"));
  EXPECT_TRUE(Has(normalDraws, "draw_sprite 3115 0 168 68"));
  EXPECT_TRUE(Has(normalDraws, "draw_sprite 3115 3 312 76"));
  EXPECT_TRUE(Has(normalDraws, "draw_sprite 2800 0.15 160 36"));  // hovered by the gamepad: one step on
  EXPECT_TRUE(Has(normalDraws, "draw_sprite 2751 0 192 112"));
  // Labels: three shadow copies down-left, then the label, the leave label a pixel higher.
  const std::vector<std::string> labels = ScreensWorld_Calls(world, "scr_draw_text_transformed_outline");
  EXPECT_TRUE(
      Has(labels, "scr_draw_text_transformed_outline(237, 75, Stop for Hitchhiker, 1, 1, 0, 2175070, 2175070)"));
  EXPECT_TRUE(
      Has(labels, "scr_draw_text_transformed_outline(240, 72, Stop for Hitchhiker, 1, 1, 0, 3498226, 2175070)"));
  EXPECT_TRUE(Has(labels, "scr_draw_text_transformed_outline(240, 125, Tollmere, 1, 1, 0, 3498226, 2175070)"));
}

}  // namespace stop_buttons_test
