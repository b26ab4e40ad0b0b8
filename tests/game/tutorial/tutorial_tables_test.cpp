// The shipped tutorial tables: rows counted with and without a gamepad, the
// gamepad wordings that replace the mouse ones (same place, or moved where
// the table says), only the nine step types, the run counter slots their
// Destroy events set, and a whole play-through of the road event tutorial.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/game/tutorial/tutorial_world.h"

namespace tutorial_tables_test {

// Checks the tutorial tables by building live tutorial instances in a scripted world and reading
// their variables back. Each test fills in a StatsWorld from TutorialWorld, hangs its checks on
// the before or after hook, and starts them with TutorialWorld_Run, so the expectations execute
// inside that call. Two tests do their work in step 1 alone, while the last one follows one
// instance over many steps and feeds it clicks. The hooks capture the test's locals by reference,
// so the input and the world have to stay in scope until the run returns.
QXL_VAR(steps);
QXL_VAR(step);
QXL_VAR(step_type);
QXL_VAR(step_message);
QXL_VAR(step_message_x);
QXL_VAR(step_message_y);
QXL_VAR(scr_tutorial_action_done);
QXL_VAR(scr_waiting_for_tutorial);
inline CFunctionBinding tt_game_end{"game_end"};

// One expectation about one object: its total row count and a single sampled row. Rows count from
// zero, so row 10 of the 11 mouse rows of obj_garage_tutorial is its last.
struct Case {
  const char* object;
  bool gamepad;
  int steps;
  int row;           // a row to look at, -1 for none
  const char* text;  // its message
  double x, y;       // and its place
};

// Counts and row numbers are literal, so inserting a row in a shipped table shifts the later rows
// and means editing the cases here. Some tables keep their length across devices (117 road event
// rows either way), others grow: obj_item_drag_tutorial goes from 4 to 6. A place can move with
// the wording: row 18 of obj_journal_tutorial goes from x 120 to x 140.
const Case kCases[] = {
    {"obj_road_event_tutorial", false, 117, 53, "Click and drag the skill to the threat icons in the bottom display.",
     240, 140},
    {"obj_road_event_tutorial", true, 117, 53,
     "Select the skill with [spr_gp_icon_face1,0]. Use [spr_gp_icon_dpad,0] or [spr_gp_icon_ls,0] to change target.",
     240, 140},
    {"obj_road_event_tutorial", true, 117, 92,
     "You can press [spr_gp_icon_rs,0] to see a full list of [#EE783C]THREAT WARNINGS[/color].", 240, 185},
    {"obj_road_event_tutorial", true, 117, 107, "You can escape from events by holding down [spr_gp_icon_rt,0].", 142,
     180},
    {"obj_road_event_tutorial", false, 117, 65,
     "When you get a [#4abbb5]PERFECT[/color] hit, you get an [#E4ACF1]EXTRA TURN[/color]\nThis means you can use "
     "ANOTHER skill this turn!",
     240, 140},
    {"obj_hh_event_tutorial", false, 6, 4, "You can click on the portraits of your passengers\nto see their skills.",
     240, 60},
    {"obj_journal_tutorial", false, 31, 18, "Unlock new [#E4ACF1]SKILLS[/color] by clicking and holding on them.", 120,
     75},
    {"obj_journal_tutorial", true, 32, 18,
     "Unlock new [#E4ACF1]SKILLS[/color] by selecting them and holding down [spr_gp_icon_face1,0].", 140, 75},
    {"obj_journal_tutorial", true, 32, 19, "You can press [spr_gp_icon_face4,0] to see more info about each skill.",
     140, 85},
    {"obj_journal_tutorial", true, 32, 13,
     "You can move [#E4ACF1]SKILLS[/color] from your [#E4ACF1]LOADOUT[/color] up to your skill bar", 240, 86},
    {"obj_journal_tutorial", true, 32, 31, "Press [spr_gp_icon_lb,0] and [spr_gp_icon_rb,0] to switch tabs.", 225, 48},
    {"obj_swift_journal_tutorial", true, 5, 4, "Just as when you get a [#4abbb5]PERFECT HIT[/color].", 240, 140},
    {"obj_open_journal_tutorial", false, 6, 5, "Oh, and if you're out of skill uses, you should probably rest.", 240,
     128},
    {"obj_move_car_tutorial", false, 8, 5,
     "You can also hold [#E4ACF1]RIGHT MOUSE BUTTON[/color] to drag your car around", 240, 80},
    {"obj_car_menu_tutorial", false, 12, 3, "Click the car to open the [#E4ACF1]CAR MENU[/color]", 240, 60},
    {"obj_garage_tutorial", false, 11, 10, "It's also the place to repair your car.", 294, 24},
    {"obj_garage_tutorial", true, 12, 11, "Press [spr_gp_icon_lb,0] and [spr_gp_icon_rb,0] to switch tabs.", 294, 34},
    {"obj_item_drag_tutorial", false, 4, 3, "You can also shift-click items to move them instantly", 340, 150},
    {"obj_item_drag_tutorial", true, 6, 5, "Press [spr_gp_icon_lt,0] or [spr_gp_icon_rt,0] to switch window.", 240,
     150},
    {"obj_item_use_tutorial", false, 3, 2, "Right-click an item in your trunk to use it.", 108, 140},
    {"obj_item_use_tutorial", true, 3, 2,
     "Select an item with [spr_gp_icon_ls,0] or [spr_gp_icon_dpad,0] and press [spr_gp_icon_face1,0] to use it.", 108,
     140},
};

TEST(TutorialTables, RowsWordingsAndPlacesFollowTheDeviceAtCreation) {
  const std::set<std::string> types = {"message",          "arrow",       "blur_mask", "clear_messages", "clear_arrows",
                                       "clear_blur_masks", "action_wait", "wait",      "activate"};
  TutorialInput in;
  StatsWorld w = TutorialWorld(in);
  w.frames = 2;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    for (const Case& c : kCases) {
      // Has to be set before Tut_Make, because the table is filled during creation. The world's
      // answer reads this flag through a pointer at the time of the call, so changing it mid-run
      // takes effect at once.
      in.gamepadAlways = c.gamepad;
      const CValue t = Tut_Make(f, c.object);
      // The device changes after creation: nothing in the table follows it.
      in.gamepadAlways = !c.gamepad;
      const std::string what = std::string(c.object) + (c.gamepad ? " (gamepad)" : "");
      const int steps = f.Of(t, var_steps).Int();
      EXPECT_EQ(steps, c.steps) << what;
      // Bounded by the count the instance reports, not by the expected one, so a wrong count still
      // gets its existing rows checked.
      for (int r = 0; r < steps; ++r) {
        const std::string type = Game_TextOf(f.Of(t, var_step_type)[r].Get());
        EXPECT_EQ(types.count(type), 1u) << what << " row " << r << ": " << type;
      }
      EXPECT_EQ(Game_TextOf(f.Of(t, var_step_message)[c.row].Get()), c.text) << what << " row " << c.row;
      // Exact comparison of doubles is fine here, since the places are small whole numbers that a
      // double holds exactly.
      EXPECT_EQ(f.Of(t, var_step_message_x)[c.row].Real(), c.x) << what << " row " << c.row;
      EXPECT_EQ(f.Of(t, var_step_message_y)[c.row].Real(), c.y) << what << " row " << c.row;
      // The same object appears in several cases, so the instance goes before the next case
      // creates its own.
      f.Call(fn_instance_destroy, {t});
    }
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
}

TEST(TutorialTables, FinishedTutorialsMarkTheirSlotsWithTrue) {
  // Pairs a tutorial with the index in the stats controller's counter array that its Destroy event
  // sets.
  struct Slot {
    const char* object;
    int slot;
  };
  const Slot slots[] = {{"obj_journal_tutorial", 41},
                        {"obj_swift_journal_tutorial", 44},
                        {"obj_car_menu_tutorial", 45},
                        {"obj_item_use_tutorial", 69},
                        {"obj_item_drag_tutorial", 70}};
  TutorialInput in;
  StatsWorld w = TutorialWorld(in);
  w.frames = 2;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    for (const Slot& s : slots) {
      const CValue t = Tut_Make(f, s.object);
      EXPECT_FALSE(Tut_Slot(f, s.slot).Bool()) << s.object;
      f.Call(fn_instance_destroy, {t});
      // Read straight after the destroy call, so the Destroy event must have run within that call
      // and not at the end of the step.
      const CValue v = Tut_Slot(f, s.slot);
      // The kind is checked apart from the truth value, so a number that merely converts to true
      // does not pass.
      EXPECT_EQ(v.Kind(), uint32_t(VALUE_BOOL)) << s.object;
      EXPECT_TRUE(v.Bool()) << s.object;
    }
    // Those set by their creators are left alone.
    for (const char* object : {"obj_garage_tutorial", "obj_open_journal_tutorial", "obj_road_event_tutorial"}) {
      f.Call(fn_instance_destroy, {Tut_Make(f, object)});
    }
    // None of these indexes is among the five marked above, so they must still hold the false
    // written at creation.
    for (int slot : {37, 38, 74, 77}) EXPECT_FALSE(Tut_Slot(f, slot).Bool()) << slot;
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
}

// The whole road event tutorial: every message clicked once it has faded in, each
// awaited action reported as soon as it is current.
TEST(TutorialTables, TheRoadEventTutorialPlaysToItsEndWithTheBlurOff) {
  TutorialInput in;
  StatsWorld w = TutorialWorld(in);
  // An upper limit, not the expected length: game_end stops the run once the tutorial is gone. A
  // tutorial that stalls leaves gone at 0 and fails below.
  w.frames = 4000;
  CValue t;
  std::string actions;
  int gone = 0, lastRow = -1;
  bool blurLeaving = false;
  // The hook is a global that another test may have left set with captures of its own locals, so
  // it is emptied here.
  g_tutTableDestroy = nullptr;
  w.before = [&](const CScriptFrame& f, int n) {
    // The scripted answers look up clicks by this number, so it is updated before the step's
    // events ask for input.
    in.step = n;
    if (n == 1) t = Tut_Make(f, "obj_road_event_tutorial");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (gone != 0) return;
    if (!Tut_Alive(f, t)) {
      gone = n;
      const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
      // Fading out and no longer fading in: the test asks that the blur is on its way off, not
      // that it has already vanished.
      blurLeaving = Tut_Get(f, drawer, "full_screen_blur_tween_out").Bool() &&
                    !Tut_Get(f, drawer, "full_screen_blur_tween_in").Bool();
      f.Call(tt_game_end);
      return;
    }
    // Updated only while the instance lives, so it ends as the last row seen: 116, the final index
    // of 117 rows.
    lastRow = Tut_Get(f, t, "current_step").Int();
    const std::string mode = Game_TextOf(Tut_Get(f, t, "mode"));
    // This step's input has already been read, so the click goes to the next one. Seeing step_wait
    // after step 10 inserts 11, and the click answers true in step 11 alone.
    if (mode == "step_wait") in.clicks.insert(n + 1);
    if (mode == "action_wait") {
      const CValue action = f.Of(t, var_step)[lastRow].Get();
      // While it waits the game is not held.
      EXPECT_FALSE(f.CallMethod(Global(var_scr_waiting_for_tutorial)).Bool()) << Game_TextOf(action);
      actions += Game_TextOf(action) + " ";
      // Reporting the value read from the table must move the tutorial on before the next after
      // hook. If it stayed waiting, the same name would be appended twice and the exact string
      // below would not match.
      f.CallMethod(Global(var_scr_tutorial_action_done), {action});
    }
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  EXPECT_EQ(actions, "relax_wait haveago_wait attack_wait player_phase_wait ");
  EXPECT_GT(gone, 0);
  EXPECT_EQ(lastRow, 116);
  EXPECT_TRUE(blurLeaving);
}

}  // namespace tutorial_tables_test
