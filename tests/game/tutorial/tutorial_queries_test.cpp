// The tutorial queries over the run record's world: with no tutorial every
// answer is false; with two running, the action asked matches only the one
// whose current step names it, the report reaches only that one, and the
// game waits while any is active. One run; a table checks the answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "tests/game/stats/stats_world.h"

namespace tutorial_queries_test {

QXL_VAR(scr_tutorial_current_action);
QXL_VAR(scr_waiting_for_tutorial);
QXL_VAR(scr_tutorial_action_done);
QXL_VAR(step);
QXL_VAR(current_step);
QXL_VAR(action_done);
QXL_VAR(active);

// A bare tutorial: the test sets what the queries read, and the tutorial's own events are not its.
QXL_EVENT(obj_tq_tutorial, Create, 0) {}
QXL_EVENT(obj_tq_tutorial, Step, 0) {}
QXL_EVENT(obj_tq_tutorial, Draw, 73) {}
QXL_EVENT(obj_tq_tutorial, CleanUp, 0) {}

// A running tutorial: its steps, the current one, and whether it holds the player.
CValue Tutorial(const CScriptFrame& f, std::vector<const char*> steps, int current, bool active) {
  const CValue t =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_tq_tutorial")});
  for (size_t i = 0; i < steps.size(); ++i) f.Of(t, var_step)[int32_t(i)] = CValue(steps[i]);
  f.Of(t, var_current_step) = CValue(current);
  f.Of(t, var_action_done) = CValue(false);
  f.Of(t, var_active) = CValue(active);
  return t;
}

bool Asks(const CScriptFrame& f, const char* action) {
  return f.CallMethod(Global(var_scr_tutorial_current_action), {CValue(action)}).Bool();
}
bool Waits(const CScriptFrame& f) { return f.CallMethod(Global(var_scr_waiting_for_tutorial)).Bool(); }

TEST(TutorialQueries, MatchTheCurrentStepReachTheWaitingOnesAndHoldWhileActive) {
  StatsWorld w;
  w.real = {"scr_tutorial_current_action", "scr_waiting_for_tutorial", "scr_tutorial_action_done"};
  std::string got;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const auto note = [&](bool b) { got += b ? '1' : '0'; };
    // No tutorial: nothing asked, nothing held; a report goes nowhere.
    note(Asks(f, "relax_wait"));
    note(Waits(f));
    f.CallMethod(Global(var_scr_tutorial_action_done), {CValue("relax_wait")});
    got += ' ';
    // One lets the game run while it waits for a relax; another holds the player on a message.
    const CValue waiting = Tutorial(f, {"intro", "relax_wait"}, 1, false);
    const CValue talking = Tutorial(f, {"relax_wait", "message"}, 1, true);
    note(Asks(f, "relax_wait"));
    note(Asks(f, "haveago_wait"));
    note(Asks(f, "message"));
    note(Waits(f));
    f.CallMethod(Global(var_scr_tutorial_action_done), {CValue("relax_wait")});
    note(f.Of(waiting, var_action_done).Bool());
    note(f.Of(talking, var_action_done).Bool());
    got += ' ';
    f.Call(fn_instance_destroy, {talking});
    note(Waits(f));
    note(Asks(f, "relax_wait"));
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(got,
            "00 1011"
            "10 01");
}

}  // namespace tutorial_queries_test
