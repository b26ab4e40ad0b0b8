// The step machine, frame by frame on a table the test writes: message
// fade-in and dismissal, the gamepad-only "accept", instant rows, waits,
// an action reported early, what `active` answers meanwhile, the end in the
// last row's frame, the highlight rectangle's fade, an empty table and an
// unknown type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/tutorial/tutorial_world.h"

namespace tutorial_step_test {

QXL_VAR(step);
QXL_VAR(step_type);
QXL_VAR(step_wait_time);
QXL_VAR(step_message);
QXL_VAR(step_message_x);
QXL_VAR(step_message_y);
QXL_VAR(step_blur_masks);
QXL_VAR(step_arrow_x);
QXL_VAR(step_arrow_y);
QXL_VAR(step_arrow_dir);
QXL_VAR(steps);
QXL_VAR(active_message_alpha);
QXL_VAR(scr_tutorial_action_done);
QXL_VAR(scr_waiting_for_tutorial);
QXL_VAR(scr_tutorial_current_action);

struct Row {
  const char* name;
  const char* type;
  double wait = 0;
};

// A table tutorial with these rows.
CValue Table(const CScriptFrame& f, const std::vector<Row>& rows) {
  const CValue t = Tut_Make(f, "obj_tut_table");
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = int(i);
    f.Of(t, var_step)[r] = CValue(rows[i].name);
    f.Of(t, var_step_type)[r] = CValue(rows[i].type);
    f.Of(t, var_step_wait_time)[r] = CValue(rows[i].wait);
    f.Of(t, var_step_message)[r] = CValue("hello");
    f.Of(t, var_step_message_x)[r] = CValue(240);
    f.Of(t, var_step_message_y)[r] = CValue(100);
    f.Of(t, var_step_blur_masks)[r] = CValue(0);
    f.Of(t, var_step_arrow_x)[r] = CValue(10);
    f.Of(t, var_step_arrow_y)[r] = CValue(20);
    f.Of(t, var_step_arrow_dir)[r] = CValue(90);
  }
  f.Of(t, var_steps) = CValue(int(rows.size()));
  return t;
}

// The frame in which the tutorial is gone, and the rows it played in which frames.
struct Played {
  int goneIn = 0;
  std::string trace;  // "frame:row:mode" whenever row or mode changes at a frame's end
  int destroyStep = -1;
};

Played Play(std::vector<Row> rows, TutorialInput input, int frames,
            std::function<void(const CScriptFrame&, const CValue&, int)> late = nullptr) {
  Played run;
  StatsWorld w = TutorialWorld(input);
  w.frames = frames;
  CValue tutorial;
  std::string last;
  g_tutTableDestroy = [&](const CScriptFrame& f) { run.destroyStep = Tut_Get(f, f.SelfValue(), "current_step").Int(); };
  w.before = [&](const CScriptFrame& f, int n) {
    input.step = n;
    if (n == 1) tutorial = Table(f, rows);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (late) late(f, tutorial, n);
    if (!Tut_Alive(f, tutorial)) {
      if (run.goneIn == 0) run.goneIn = n;
      return;
    }
    const std::string now =
        std::to_string(Tut_Get(f, tutorial, "current_step").Int()) + ":" + Game_TextOf(Tut_Get(f, tutorial, "mode"));
    if (now != last) run.trace += std::to_string(n) + ":" + now + " ";
    last = now;
  };
  EXPECT_EQ(TutorialWorld_Run(w), "");
  g_tutTableDestroy = nullptr;
  return run;
}

TEST(TutorialStepMachine, MessageFadesInOverThirtyFramesAndAClickInTheThirtiethEndsIt) {
  TutorialInput in;
  in.clicks = {10, 30};  // a click during the fade does nothing
  std::vector<double> alphas;
  StatsWorld w = TutorialWorld(in);
  w.frames = 33;
  CValue t;
  w.before = [&](const CScriptFrame& f, int n) {
    in.step = n;
    if (n == 1) t = Table(f, {{"a", "message"}, {"b", "message"}});
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1 || n == 30) alphas.push_back(f.Of(t, var_active_message_alpha)[0].Real());
    if (n == 31) {
      // The second message fades in while the first stays fully shown.
      EXPECT_EQ(Tut_Get(f, t, "current_step").Int(), 1);
      EXPECT_NEAR(f.Of(t, var_active_message_alpha)[0].Real(), 1, 1e-9);
      EXPECT_NEAR(f.Of(t, var_active_message_alpha)[1].Real(), 1.0 / 30, 1e-9);
    }
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  ASSERT_EQ(alphas.size(), 2u);
  EXPECT_NEAR(alphas[0], 1.0 / 30, 1e-9);
  EXPECT_NEAR(alphas[1], 1, 1e-9);
}

TEST(TutorialStepMachine, AcceptAdvancesOnlyWhileAGamepadIsInUse) {
  struct Case {
    bool gamepad;
    int goneIn;
  };
  for (const Case c : {Case{false, 0}, Case{true, 35}}) {
    TutorialInput in;
    in.accepts = {35};
    in.gamepadAlways = c.gamepad;
    const Played run = Play({{"a", "message"}}, in, 40);
    EXPECT_EQ(run.goneIn, c.goneIn) << "gamepad " << c.gamepad;
  }
}

TEST(TutorialStepMachine, RowsEndInTheFramesTheirTypesGive) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    int goneIn;
  };
  const std::vector<Case> cases = {
      {"three instant rows take three frames", {{"a", "arrow"}, {"b", "clear_arrows"}, {"c", "activate"}}, 3},
      {"a wait of 40 ends in its 40th frame", {{"w", "wait", 40}}, 40},
      {"a wait of 0 ends in its first frame", {{"w", "wait", 0}}, 1},
      {"a mask row with no rectangles moves on", {{"m", "blur_mask"}, {"c", "clear_blur_masks"}}, 2},
      {"an empty table ends at once", {}, 1},
      {"an unknown type stalls its row", {{"x", "dance"}, {"c", "activate"}}, 0},
  };
  for (const Case& c : cases) {
    TutorialInput in;
    const Played run = Play(c.rows, in, 60);
    EXPECT_EQ(run.goneIn, c.goneIn) << c.what << ": " << run.trace;
  }
}

TEST(TutorialStepMachine, AnActionReportedEarlyEndsItsRowAtOnceAndTheGameRunsUntilActivate) {
  TutorialInput in;
  std::string waiting;
  std::string blur;
  const Played run = Play({{"pause", "wait", 3},
                           {"relax_wait", "action_wait"},
                           {"after", "wait", 2},
                           {"on", "activate"},
                           {"end", "wait", 5}},
                          in, 20, [&](const CScriptFrame& f, const CValue&, int n) {
                            // The wait ends in frame 3; the report comes before the action row starts.
                            if (n == 3) f.CallMethod(Global(var_scr_tutorial_action_done), {CValue("relax_wait")});
                            waiting += f.CallMethod(Global(var_scr_waiting_for_tutorial)).Bool() ? '1' : '0';
                            const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
                            if (n == 4) blur = Tut_Get(f, drawer, "full_screen_blur_tween_in").Bool() ? "in" : "out";
                          });
  // The action row ends in its first frame (4) with the blur fading back in; the game
  // is not held from that frame until the "activate" row (7).
  EXPECT_NE(run.trace.find("4:2:step_start 5:2:wait"), std::string::npos) << run.trace;
  EXPECT_EQ(blur, "in");
  EXPECT_EQ(waiting.substr(0, 8), "11100011") << waiting;
  EXPECT_EQ(run.goneIn, 12);
  EXPECT_EQ(run.destroyStep, 4);
}

TEST(TutorialStepMachine, AfterTheLastRowItIsGoneThatFrameOnItsLastRow) {
  TutorialInput in;
  const Played run = Play({{"a", "arrow"}, {"w", "wait", 2}}, in, 10);
  EXPECT_EQ(run.goneIn, 3);
  EXPECT_EQ(run.destroyStep, 1);
}

TEST(TutorialStepMachine, AHighlightRectangleFadesInOverThirtySteps) {
  TutorialInput in;
  StatsWorld w = TutorialWorld(in);
  w.frames = 32;
  CValue mask;
  std::vector<double> alphas;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      f.Call(qxl_Script_scr_create_blur_mask, {CValue(1), CValue(2), CValue(3), CValue(4)});
      mask = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_blur_mask"), CValue(0)});
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1 || n == 30 || n == 32) alphas.push_back(Tut_Get(f, mask, "alpha").Real());
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  ASSERT_EQ(alphas.size(), 3u);
  EXPECT_NEAR(alphas[0], 1.0 / 30, 1e-9);
  EXPECT_NEAR(alphas[1], 1, 1e-9);
  EXPECT_NEAR(alphas[2], 1, 1e-9);
}

TEST(TutorialStepMachine, TheQueriesPassOverATutorialWithoutRows) {
  TutorialInput in;
  StatsWorld w = TutorialWorld(in);
  w.frames = 2;
  std::string got;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    Table(f, {});
    got += f.CallMethod(Global(var_scr_tutorial_current_action), {CValue("relax_wait")}).Bool() ? '1' : '0';
    f.CallMethod(Global(var_scr_tutorial_action_done), {CValue("relax_wait")});
    // Still active: it holds the player until its first Step ends it.
    got += f.CallMethod(Global(var_scr_waiting_for_tutorial)).Bool() ? '1' : '0';
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) got += f.CallMethod(Global(var_scr_waiting_for_tutorial)).Bool() ? '1' : '0';
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  EXPECT_EQ(got, "010");
}

}  // namespace tutorial_step_test
