// The other feedback objects, step by step: the hint box's fade and click,
// the passive flash's slide, stacking, click window and alarm, the sprite
// effects' plays, delay and removal, the scrolling banner, the reward
// record's closing and the camera flash's fade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/tutorial/tutorial_world.h"

namespace tutorial_effects_test {

QXL_VAR(MX);
QXL_VAR(MY);
QXL_VAR(mode);
QXL_VAR(gp_gb_mode);
QXL_VAR(destroy);
QXL_VAR(scr_create_passive_tutorial_message);
QXL_VAR(scr_create_passive_effect_flash);
QXL_VAR(scr_create_passive_effect_flash_trait);
QXL_VAR(scr_create_gui_effect);

// The pointer is set through globals rather than through the input record, which carries the
// clicks and keys. The tests call this from their `before` hooks, so the position is in place
// before that frame's events test it.
void Mouse(double x, double y) {
  Global(var_MX) = CValue(x);
  Global(var_MY) = CValue(y);
}

// The fade follows half a cosine over 60 steps: at frame 28 alpha is (1 - cos 84°) / 2, about
// 0.448. A click in frame 30 therefore lands before the box is fully shown, and the fade-out has
// to start from the alpha reached so far instead of from 1.
TEST(TutorialHintBox, AClickMidFadeFadesOutWithoutAJumpAndANewHintReplacesTheBox) {
  TutorialInput in;
  in.clicks = {30, 100};
  StatsWorld w = TutorialWorld(in);
  w.frames = 100;
  CValue box, missed;
  std::vector<double> alphas;
  int gone = 0, boxes = 0;
  std::string title;
  w.before = [&](const CScriptFrame& f, int n) {
    // Clicks are keyed by frame number, so the step has to be advanced here, before the frame's
    // events ask for input. Without it the clicks in 30 and 100 would not come in their frames.
    in.step = n;
    if (n == 1) {
      Mouse(339, 55);  // the last pixel inside
      f.CallMethod(Global(var_scr_create_passive_tutorial_message), {CValue("First"), CValue("one")});
      // The second call comes in the same frame as the first and must leave a single box, the
      // newer one. That is also why looking up instance 0 below finds the right box, and why its
      // title tells which of the two survived.
      f.CallMethod(Global(var_scr_create_passive_tutorial_message), {CValue("Road tips"), CValue("Keep left.")});
      boxes = Tut_Count(f, "obj_tutorial_passive_message");
      box = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_tutorial_passive_message"), CValue(0)});
      title = Game_TextOf(Tut_Get(f, box, "title"));
    }
    if (n == 70) {
      Mouse(340, 30);  // x + w: outside
      f.CallMethod(Global(var_scr_create_passive_tutorial_message), {CValue("Second"), CValue("two")});
      missed = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_tutorial_passive_message"), CValue(0)});
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // The limit of 70 keeps the later hint out of these samples. Sampling starts at 28, so indices
    // 0, 1, 2 and 3 hold the alphas of frames 28, 29, 30 and 31.
    if (n < 70 && gone == 0) {
      if (!Tut_Alive(f, box)) {
        gone = n;
      } else if (n >= 28) {
        alphas.push_back(Tut_Get(f, box, "alpha").Real());
      }
    }
    if (n == 100) {
      // The click in frame 100 falls on x = 340, one pixel past the last one inside, so the second
      // box must not have begun to leave.
      EXPECT_FALSE(Tut_Get(f, missed, "tween_out").Bool());
    }
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(title, "Road tips");
  // Clicked in frame 30: gone in the 30th frame counted from it.
  EXPECT_EQ(gone, 59);
  // Guards the fixed indices below and makes sure the loop has at least one falling value to
  // check. The loop starts at 3 because index 2 repeats index 1: the turn-round frame holds its
  // alpha.
  ASSERT_GE(alphas.size(), 4u);
  EXPECT_NEAR(alphas[0], (1 - std::cos(M_PI * 28 / 60)) / 2, 1e-9);
  EXPECT_NEAR(alphas[2], alphas[1], 1e-9);  // frame 30 shows what frame 29 showed
  for (size_t i = 3; i < alphas.size(); ++i) EXPECT_LT(alphas[i], alphas[i - 1]) << i;
}

// Both ways out share one exit: in every row the flash is gone 29 frames after it starts leaving
// (30 to 59, 280 to 309). The click in step 29 changes nothing, so that row must match the
// unclicked one exactly.
TEST(TutorialPassiveFlash, SlidesInToSixPixelsStacksUpAndLeavesOnAClickOrItsAlarm) {
  struct Case {
    const char* what;
    int click;      // frame of a click on the flash, 0 for none
    int leavingIn;  // first frame that ends with the flash leaving
    int goneIn;
  };
  const Case cases[] = {
      {"a click in step 29 is too early", 29, 280, 309},
      {"a click in step 30 sends it out", 30, 30, 59},
      {"unclicked, its alarm does", 0, 280, 309},
  };
  for (const Case& c : cases) {
    TutorialInput in;
    if (c.click) in.clicks = {c.click};
    StatsWorld w = TutorialWorld(in);
    w.frames = 312;
    CValue a, b;
    int leaving = 0, gone = 0, none = -1;
    double inPlace = 0, aTitle = 0, bTitle = 0;
    w.before = [&](const CScriptFrame& f, int n) {
      in.step = n;
      if (n == 1) {
        Mouse(200, 150);
        // A trait of -1 must make no flash. The count is taken before the two real flashes are
        // made, as they would hide a stray one.
        f.CallMethod(Global(var_scr_create_passive_effect_flash_trait), {CValue(-1)});
        none = Tut_Count(f, "obj_passive_effect_flash");
        a = f.CallMethod(Global(var_scr_create_passive_effect_flash), {CValue("Night owl"), CValue("Awake.")});
        // A newer one pushes it up: the older one leaves the click area.
        b = f.CallMethod(Global(var_scr_create_passive_effect_flash), {CValue("Light sleeper"), CValue("Up.")});
        // Both heights are read before any Step has run, so the stacking must be complete when the
        // second call returns: the older title stands at 124 and the newer at 144, 20 pixels
        // apart.
        aTitle = Tut_Get(f, a, "title_y").Real();
        bTitle = Tut_Get(f, b, "title_y").Real();
      }
    };
    w.after = [&](const CScriptFrame& f, int n) {
      // Once the flash is gone its variables can't be sampled, so the removal frame is noted once
      // and the rest is skipped.
      if (!Tut_Alive(f, b)) {
        if (gone == 0) gone = n;
        return;
      }
      // The slide is held as an offset added to the title's base position, so only the sum tells
      // where the text stands. By frame 20 it must have settled at 6.
      if (n == 20) inPlace = Tut_Get(f, b, "title_x").Real() + Tut_Get(f, b, "title_text_extra").Real();
      if (leaving == 0 && Tut_Get(f, b, "text_tween_out").Bool()) leaving = n;
    };
    ASSERT_EQ(TutorialWorld_Run(w), "") << c.what;
    EXPECT_EQ(none, 0) << c.what;
    EXPECT_EQ(aTitle, 124) << c.what;
    EXPECT_EQ(bTitle, 144) << c.what;
    EXPECT_NEAR(inPlace, 6, 1e-9) << c.what;
    EXPECT_EQ(leaving, c.leavingIn) << c.what;
    EXPECT_EQ(gone, c.goneIn) << c.what;
  }
}

// The frame position `ii` grows by 0.15 a step, the first step included. A one-frame sprite is at
// 0.9 after six steps and 1.05 after seven, so it goes in frame 7; two plays take 14, and a delay
// of one step moves 20 to 21.
TEST(TutorialSpriteEffect, PlaysEndInTheStepTheirLastFrameIsPassed) {
  struct Case {
    const char* what;
    const char* sprite;
    int loopsMax;
    int delay;
    int destroyIn;  // frame whose Begin Step sets `destroy`, 0 for none
    int goneIn;
  };
  const Case cases[] = {
      {"one frame, one play", "spr_tut_one_frame", 1, 0, 0, 7},
      {"a count of 0 plays once", "spr_tut_one_frame", 0, 0, 0, 7},
      {"two plays", "spr_tut_one_frame", 2, 0, 0, 14},
      {"three frames (twenty additions of 0.15 make 3)", "spr_tut_three_frames", 1, 0, 0, 20},
      {"a delay of one step", "spr_tut_three_frames", 1, 1, 0, 21},
      {"a removal request", "spr_tut_three_frames", 1, 0, 5, 5},
  };
  for (const Case& c : cases) {
    TutorialInput in;
    StatsWorld w = TutorialWorld(in);
    w.frames = 25;
    CValue e;
    int gone = 0;
    std::string frames;
    w.before = [&](const CScriptFrame& f, int n) {
      in.step = n;
      if (n == 1) {
        e = f.CallMethod(Global(var_scr_create_gui_effect),
                         {CValue(100), CValue(50), Game_ObjectIndex(f, c.sprite), CValue(-5), CValue(c.loopsMax),
                          CValue(16777215), CValue(1)});
        // The delay is not among the creation arguments, so it is written straight after creation,
        // before the effect's first Step can advance `ii`.
        Tut_Set(f, e, "delay", CValue(c.delay));
      }
      if (n == c.destroyIn) f.Of(e, var_destroy) = CValue(true);
      w.recording = n <= 2;
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (gone == 0 && !Tut_Alive(f, e)) gone = n;
      // Four characters keep two decimals, so 0.150000 becomes "0.15".
      if (n <= 2 && gone == 0) frames += std::to_string(Tut_Get(f, e, "ii").Real()).substr(0, 4) + " ";
    };
    ASSERT_EQ(TutorialWorld_Run(w), "") << c.what;
    EXPECT_EQ(gone, c.goneIn) << c.what;
    if (c.delay == 1) {
      // Waiting in step 1, advancing in step 2; its first frame drawn meanwhile.
      EXPECT_EQ(frames, "0.00 0.15 ");
      bool drawn = false;
      for (const std::string& d : w.draws) {
        drawn = drawn || d.rfind("draw_sprite_ext spr_tut_three_frames 0 100 50 1 1 0 16777215 1", 0) == 0;
      }
      EXPECT_TRUE(drawn);
    }
  }
}

// The banner covers 756 pixels in 120 steps, 6.3 a step: 549.7 after the first and -193.7 after
// step 119, the last that can be read because step 120 removes it.
TEST(TutorialBanner, CrossesFromBeyondTheRightToGoalAndLeavesTheGloveboxClosed) {
  for (const char* lid : {"opened", "closed"}) {
    TutorialInput in;
    StatsWorld w = TutorialWorld(in);
    w.frames = 122;
    CValue banner, box;
    double first = 0, last = 0;
    int gone = 0;
    bool gpMode = true;
    w.before = [&](const CScriptFrame& f, int n) {
      in.step = n;
      if (n != 1) return;
      box = Tut_Make(f, "obj_tut_lid");
      f.Of(box, var_mode) = CValue(lid);
      f.Of(box, var_gp_gb_mode) = CValue(true);
      banner = Tut_Make(f, "obj_gui_sprite_scrolling");
      // Read straight after creation, so it is the banner's creation that must clear the flag,
      // whichever state the lid is in. The lid has to exist by then, with its mode and flag
      // already set.
      gpMode = f.Of(box, var_gp_gb_mode).Bool();
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (gone == 0 && !Tut_Alive(f, banner)) gone = n;
      if (n == 1) first = Tut_Get(f, banner, "x").Real();
      if (n == 119) last = Tut_Get(f, banner, "x").Real();
    };
    ASSERT_EQ(TutorialWorld_Run(w), "") << lid;
    // From 532 + 24 (the warning sprite) to -200 (the banner sprite) in 120 steps.
    // The instance keeps its position in single precision.
    EXPECT_NEAR(first, 556 - 756.0 / 120, 1e-4) << lid;
    EXPECT_NEAR(last, 556 - 756.0 * 119 / 120, 1e-4) << lid;
    EXPECT_EQ(gone, 120) << lid;
    EXPECT_FALSE(gpMode) << lid;
    // The close script must run once for an open lid and not at all for a closed one. The string
    // wrapper makes this compare text, not pointers.
    EXPECT_EQ(StatsWorld_Calls(w, "scr_gb_close").size(), std::string(lid) == "opened" ? 1u : 0u) << lid;
  }
}

// The rectangle includes its corner at (290, 118), and the two misses each step over one edge
// only, so a failure tells which edge is wrong. Two messages are made to show that one input
// closes both. In the space row the pointer is kept far outside, so only the key can close them.
TEST(TutorialRewardMessage, SpaceClosesAllAndAClickOnlyInsideItsRectangle) {
  struct Case {
    const char* what;
    bool space;
    double mx, my;
    int left;
  };
  const Case cases[] = {
      {"space closes both", true, -100, -100, 0},
      {"a click on the corner closes both", false, 290, 118, 0},
      {"a click a pixel right of it closes none", false, 291, 118, 2},
      {"a click a pixel below it closes none", false, 290, 119, 2},
  };
  for (const Case& c : cases) {
    TutorialInput in;
    if (c.space) in.pressed[3] = {32};
    if (!c.space) in.clicks = {3};
    StatsWorld w = TutorialWorld(in);
    w.frames = 4;
    int left = -1;
    w.before = [&](const CScriptFrame& f, int n) {
      in.step = n;
      if (n == 1) {
        Mouse(c.mx, c.my);
        Tut_Make(f, "obj_reward_message");
        Tut_Make(f, "obj_reward_message");
      }
    };
    w.after = [&](const CScriptFrame& f, int n) {
      // Counted at the end of frame 3, the frame of the input itself: closing may not take an
      // extra frame.
      if (n == 3) left = Tut_Count(f, "obj_reward_message");
    };
    ASSERT_EQ(TutorialWorld_Run(w), "") << c.what;
    EXPECT_EQ(left, c.left) << c.what;
  }
}

// The fade speeds up: each drop is about 2.4 times the one before, as in 0.0108, 0.0256, 0.0609.
// The next would be about 0.145, which uses up the 0.1449 left after step 7, so the flash is gone
// in step 8 and leaves seven readings.
TEST(TutorialCameraFlash, FadesFromAQuarterOverEightSteps) {
  TutorialInput in;
  StatsWorld w = TutorialWorld(in);
  w.frames = 9;
  CValue flash;
  std::vector<double> alphas;
  int gone = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) flash = Tut_Make(f, "obj_camera_flash");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (!Tut_Alive(f, flash)) {
      if (gone == 0) gone = n;
      return;
    }
    alphas.push_back(Tut_Get(f, flash, "alpha").Real());
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  const double want[] = {0.2494, 0.2486, 0.2467, 0.2422, 0.2314, 0.2058, 0.1449};
  // Checked before the loop, which would otherwise read past the end if the flash went early. The
  // tolerance is half of the last decimal written in the table.
  ASSERT_EQ(alphas.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(alphas[i], want[i], 0.00005) << "step " << i + 1;
  EXPECT_EQ(gone, 8);
}

}  // namespace tutorial_effects_test
