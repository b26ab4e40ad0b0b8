// The tutorial's overlay in the draw dump: its surface cleared, the arrows,
// then per message eight outline draws and the text, all copied once to the
// GUI; a surface the device lost is made again and drawn in that frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/tutorial/tutorial_world.h"

namespace tutorial_overlay_test {

QXL_VAR(step);
QXL_VAR(step_type);
QXL_VAR(step_message);
QXL_VAR(step_message_x);
QXL_VAR(step_message_y);
QXL_VAR(step_arrow_x);
QXL_VAR(step_arrow_y);
QXL_VAR(step_arrow_dir);
QXL_VAR(steps);
inline CFunctionBinding ov_surface_free{"surface_free"};
inline CFunctionBinding ov_surface_exists{"surface_exists"};

// Two arrows, then two messages, the first dismissed in frame 33.
CValue Overlay(const CScriptFrame& f) {
  const CValue t = Tut_Make(f, "obj_tut_table");
  const char* types[] = {"arrow", "arrow", "message", "message", "wait"};
  for (int r = 0; r < 5; ++r) {
    f.Of(t, var_step)[r] = CValue(types[r]);
    f.Of(t, var_step_type)[r] = CValue(types[r]);
    f.Of(t, var_step_arrow_x)[r] = CValue(100 + r);
    f.Of(t, var_step_arrow_y)[r] = CValue(50);
    f.Of(t, var_step_arrow_dir)[r] = CValue(90 * r);
    f.Of(t, var_step_message)[r] = CValue(r == 2 ? "one" : "two");
    f.Of(t, var_step_message_x)[r] = CValue(240);
    f.Of(t, var_step_message_y)[r] = CValue(100 + 10 * r);
  }
  f.Of(t, var_steps) = CValue(5);
  return t;
}

std::vector<std::string> Overlaid(const std::vector<std::string>& draws) {
  std::vector<std::string> out;
  for (const std::string& d : draws) {
    if (d.rfind("quill", 0) == 0 || d.rfind("draw_clear_alpha", 0) == 0 || d.rfind("draw_surface", 0) == 0 ||
        d.find("spr_tutorial_arrow") != std::string::npos) {
      out.push_back(d);
    }
  }
  // The compositor clears its own surfaces too: the overlay's clear is the one before its first arrow.
  size_t first = 0;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i].rfind("draw_clear_alpha", 0) == 0 && out[i + 1].find("spr_tutorial_arrow") != std::string::npos) {
      first = i;
      break;
    }
  }
  std::vector<std::string> mine(out.begin() + long(first), out.end());
  std::erase_if(mine, [&](const std::string& d) { return d.rfind("draw_clear_alpha", 0) == 0 && &d != &mine[0]; });
  return mine;
}

TEST(TutorialOverlay, ClearsDrawsArrowsThenOutlinedMessagesAndSurvivesALostSurface) {
  TutorialInput in;
  in.clicks = {32};
  StatsWorld w = TutorialWorld(in);
  w.frames = 42;
  CValue t;
  std::vector<std::string> lost;
  bool remade = false;
  w.before = [&](const CScriptFrame& f, int n) {
    in.step = n;
    if (n == 1) t = Overlay(f);
    if (n == 40) w.recording = true;
    if (n == 41) {
      f.Call(ov_surface_free, {Tut_Get(f, t, "surf")});
      w.draws.clear();
      w.recording = true;
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 42) remade = f.Call(ov_surface_exists, {Tut_Get(f, t, "surf")}).Bool();
  };
  std::vector<std::string> frame40;
  w.gui = [&](const CScriptFrame&, int n) {
    if (n == 40) {
      frame40 = Overlaid(w.draws);
    }
    if (n == 41) lost = Overlaid(w.draws);
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  // Message two (frame 40 is its 7th fade-in frame) comes after message one.
  const char* outline[8][2] = {{"239", "-1"}, {"239", "+1"}, {"239", "0"},  {"240", "+1"},
                               {"240", "-1"}, {"241", "+1"}, {"241", "-1"}, {"241", "0"}};
  std::vector<std::string> want = {"draw_clear_alpha 16777215 0"};
  for (int a = 0; a < 2; ++a) {
    want.push_back("draw_sprite_ext spr_tutorial_arrow " + std::to_string(0) + " " + std::to_string(100 + a) +
                   " 50 1 1 " + std::to_string(90 * a) + " 16777215 1");
  }
  for (int m = 0; m < 2; ++m) {
    const int y = 120 + 10 * m;
    const std::string text = std::string("[fa_center][fa_top]") + (m == 0 ? "one" : "two");
    for (const auto& o : outline) {
      const int dy = std::string(o[1]) == "-1" ? -1 : std::string(o[1]) == "+1" ? 1 : 0;
      want.push_back("quill " + text + " fnt_dashboard_mid c_white_text " + o[0] + " " + std::to_string(y + dy));
    }
    want.push_back("quill " + text + " fnt_dashboard_mid c_white_text 240 " + std::to_string(y));
  }
  ASSERT_GE(frame40.size(), want.size() + 1);
  // The arrow frame is the shared animation frame: compare the rest of each line.
  for (size_t i = 0; i < want.size(); ++i) {
    if (i == 1 || i == 2) {
      EXPECT_EQ(frame40[i].substr(0, 35), want[i].substr(0, 35));
      EXPECT_EQ(frame40[i].substr(frame40[i].find(' ', 35)), want[i].substr(want[i].find(' ', 35))) << i;
    } else {
      EXPECT_EQ(frame40[i], want[i]) << i;
    }
  }
  EXPECT_EQ(frame40[want.size()].rfind("draw_surface ", 0), 0u) << frame40[want.size()];
  // Lost in frame 41: made again and drawn the same way in that frame.
  EXPECT_TRUE(remade);
  EXPECT_EQ(lost.size(), frame40.size());
  EXPECT_EQ(lost.empty() ? "" : lost.back().substr(0, 13), "draw_surface ");
}

// With the real text library: a sprite tag naming no sprite is the library's to
// report; the message still shows and the tutorial goes on.
TEST(TutorialOverlay, AMessageNamingAMissingSpriteStillPlays) {
  TutorialInput in;
  in.clicks = {32};
  StatsWorld w = TutorialWorld(in);
  w.real.insert("quill");
  w.frames = 34;
  CValue t;
  int row = -1;
  w.before = [&](const CScriptFrame& f, int n) {
    in.step = n;
    if (n != 1) return;
    t = Overlay(f);
    f.Of(t, var_step_message)[2] = CValue("Press [spr_no_such_icon,0] to go on");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 33) row = Tut_Get(f, t, "current_step").Int();
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  EXPECT_EQ(row, 3);
}

}  // namespace tutorial_overlay_test
