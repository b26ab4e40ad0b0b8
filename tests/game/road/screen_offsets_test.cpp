// The road screen's look offset and road-height tween, the debug road-height
// keys, the interact button's reset and the skill-point panel's slide and
// animation, in one run of the road test world.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/road/step/CarMenuNames.h"
#include "tests/game/road/road_world.h"

namespace screen_offsets_test {

using road_kit::Obj;

CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
double Num(const CScriptFrame& f, const CVariableBinding& b) { return road_kit::Num(f.Of(Road(f), b).Get(), NAN); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }

TEST(ScreenOffsets, LookTweenDebugKeysButtonAndSkillPanel) {
  StatsWorld w;
  w.frames = 100;
  CValue button;
  w.scene2 = [&](const CScriptFrame& f) {
    Set(f, rc_road_y, CValue(196));
    Set(f, rc_cool_cam_y, CValue(0));
    Set(f, rc_road_y_tweening, CValue(true));
    Set(f, rc_road_y_tween_t, CValue(0));
    Set(f, rc_road_y_tween_start, CValue(196));
    Set(f, rc_road_y_tween_goal, CValue(188));
    Set(f, rc_road_y_tween_time, CValue(60));  // back to the default 120 at the end
    button = road_kit::Make(f, "obj_hh_pickup_message");
    f.Of(Road(f), cmv_interact_button) = button;
  };
  std::map<std::string, double> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    const bool corner = n == 65 || n == 69;
    ::Global(rc_MX) = CValue(corner ? 480 : 240);
    ::Global(rc_MY) = CValue(corner ? 270 : 135);
    if (!button.IsUndefined()) f.Of(button, rc_active) = CValue(true);
    if (n == 2) Set(f, rc_skill_point_frame_tween_in, CValue(true));
    if (n == 12) {  // the slide reversed after 10 of 40 frames, as the starter script does it
      Set(f, rc_skill_point_frame_tween_in, CValue(false));
      Set(f, rc_skill_point_frame_tween_out, CValue(true));
      Set(f, rc_skill_point_frame_tween_t, CValue(40 - Num(f, rc_skill_point_frame_tween_t)));
    }
    road_kit::Write(f, "obj_stats_controller", cmv_skill_points, CValue(n >= 50 ? 1 : 0));
    if (n == 70) road_kit::Make(f, "obj_black_out");
    if (n == 95) {
      road_kit::DestroyAll(f, "obj_black_out");
      road_kit::Write(f, "obj_stats_controller", cmv_bottom_ui_y_extra, CValue(0));
      ::Global(rc_DEBUG_COMMANDS) = CValue(true);
      w.keys = {38};
    }
    if (n == 96) {
      ::Global(rc_DEBUG_COMMANDS) = CValue(false);
      w.keys.clear();
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    auto note = [&](const std::string& k, double v) { seen[k + "@" + std::to_string(n)] = v; };
    if (n == 2) note("button", f.Of(button, rc_active).Get().Bool());
    if (n == 11 || n == 21) note("spy", Num(f, rc_skill_point_frame_y));
    if (n == 20 || n == 21) note("out", Num(f, rc_skill_point_frame_tween_out));
    if (n == 49 || n == 88 || n == 89) note("ii", Num(f, rc_skill_point_frame_ii));
    if (n == 60 || n == 61 || n == 65 || n == 66 || n == 69 || n == 70 || n == 72 || n == 95) {
      note("road_y", Num(f, rc_road_y));
    }
    if (n == 61) {
      note("tweening", Num(f, rc_road_y_tweening));
      note("time", Num(f, rc_road_y_tween_time));
    }
    if (n == 65) {
      note("ccx", Num(f, rc_cool_cam_x));
      note("ccy", Num(f, rc_cool_cam_y));
    }
    if (n == 95) {
      note("cam_y", Num(f, rc_cam_y));
      note("extra", road_kit::Num(road_kit::Read(f, "obj_stats_controller", cmv_bottom_ui_y_extra)));
    }
  };
  const std::string run = RoadWorld_Run(w);
  ::Global(rc_DEBUG_COMMANDS) = CValue(false);
  ASSERT_EQ(run, "");
  EXPECT_EQ(seen["button@2"], 0);
  // Reversed at 10 of 40 frames: back down from 30 of 40, at the bottom 10 frames later.
  const double down = 270 - 40;  // the test sprite is 40 high
  EXPECT_LT(seen["spy@11"], down);
  EXPECT_EQ(seen["spy@21"], down);
  EXPECT_EQ(seen["out@20"], 1);
  EXPECT_EQ(seen["out@21"], 0);
  // No points: frame 0; then 0.05 a frame over the test sprite's 2 frames: back to 0 after 40.
  EXPECT_EQ(seen["ii@49"], 0);
  EXPECT_NEAR(seen["ii@88"], 1.95, 1e-9);
  EXPECT_EQ(seen["ii@89"], 0);
  // The tween ends exactly on its goal (60 frames from frame 2), the time back to the default.
  EXPECT_NE(seen["road_y@60"], 188);
  EXPECT_EQ(seen["road_y@61"], 188);
  EXPECT_EQ(seen["tweening@61"], 0);
  EXPECT_EQ(seen["time@61"], 120);
  // Pointer at the bottom-right corner: the scene looks 4 left and 1 up; then back.
  EXPECT_EQ(seen["ccx@65"], -4);
  EXPECT_EQ(seen["ccy@65"], -1);
  EXPECT_EQ(seen["road_y@65"], 187);
  EXPECT_EQ(seen["road_y@66"], 188);
  // The black-out switches the look off and gives the last offset back: no drift.
  EXPECT_EQ(seen["road_y@69"], 187);
  EXPECT_EQ(seen["road_y@70"], 188);
  EXPECT_EQ(seen["road_y@72"], 188);
  // Up arrow with the debug keys: the road 2 up, the camera half a pixel, the panels one.
  EXPECT_EQ(seen["road_y@95"], 186);
  EXPECT_EQ(seen["cam_y@95"], -0.5);
  EXPECT_EQ(seen["extra@95"], -1);
}

}  // namespace screen_offsets_test
