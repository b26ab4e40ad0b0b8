// The run record's frame: warnings, whether the clock runs, dusk, black-outs,
// the stats window's seat panel and edges, the kick prompt, the gamepad
// cursor, ailment tips, and the traits the counters earn.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/stats/stats_test_names.h"
#include "tests/game/stats/stats_world.h"

namespace stats_step_test {

// The bare journal keeps none of the journal's own events.
QXL_EVENT(obj_stats_journal, Create, 0) {}
// With empty bodies nothing in the journal's own frame code can change var_active, so the value
// the clock test writes stays in force until the instance is destroyed.
QXL_EVENT(obj_stats_journal, Step, 0) {}
QXL_EVENT(obj_stats_journal, Step, 2) {}
QXL_EVENT(obj_stats_journal, Draw, 73) {}
QXL_EVENT(obj_stats_journal, CleanUp, 0) {}


using stats_kit::Obj;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
// Expects a numeric value; flags in this file are printed through Bool and std::to_string instead,
// which gives "1" or "0".
std::string Num(const CValue& v) { return StatsWorld_Number(v.Real()); }
CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

// Each frame plays one row of the table, so w.frames has to equal the number of rows: frame n
// reads cases[n - 1]. Running the rows in one world also shows that a warning is worked out anew,
// as gas goes on, off and on again.
TEST(StatsStep, LowResourceWarnings) {
  struct Case {
    // The rows sit on both sides of each limit: gas 3.25 warns and 3.26 does not, car health 4
    // warns and 5 does not. The last row pairs empty gas with a healthy car, so one warning cannot
    // switch on the other.
    double gas, car;
    bool gasWarning, carWarning;
  } const cases[] = {{3.25, 4, true, true}, {3.26, 5, false, false}, {0, 27, true, false}};
  StatsWorld w;
  w.frames = 3;
  std::vector<std::string> got;
  w.before = [&](const CScriptFrame& f, int n) {
    f.Of(Stats(f), var_gas) = CValue(cases[n - 1].gas);
    f.Of(Stats(f), var_car_health) = CValue(cases[n - 1].car);
  };
  w.after = [&](const CScriptFrame& f, int) {
    got.push_back(std::to_string(f.Of(Stats(f), var_gas_warning).Bool()) +
                  std::to_string(f.Of(Stats(f), var_durability_warning).Bool()));
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got.at(i), std::to_string(cases[i].gasWarning) + std::to_string(cases[i].carWarning)) << i;
  }
}

// On the road the clock counts; a menu stops it unless Space is held; dusk
// rises by 1/960 a frame; the tick runs when the count reaches the period.
TEST(StatsStep, ClockRunsOnTheRoadAndDuskRises) {
  // Frames 2 and 3 count freely, frame 4 opens the journal, frame 5 holds Space over it, and frame
  // 6 closes it and jumps the count to 238 so that the period of 240 is reached in frame 7 without
  // hundreds of frames.
  StatsWorld w;
  w.gameRoom = true;
  w.frames = 8;
  std::vector<std::string> got;
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue s = Stats(f);
    if (n == 2) {
      // Dusk is measured from 21:00 here: the fresh record's minute is 0, so with the count at 0
      // the first counted frame gives exactly 1/960.
      f.Of(s, var_time_hour) = CValue(21);
      f.Of(s, var_time_t) = CValue(0);
    }
    if (n == 4) f.Of(Make(f, "obj_stats_journal"), var_active) = CValue(true);
    // 32 is the key code of Space. It stays in the set until frame 6 clears it, so the journal is
    // still active when the clock runs in frame 5.
    if (n == 5) w.keys.insert(32);
    if (n == 6) {
      w.keys.clear();
      f.Of(s, var_time_t) = CValue(238);
      // The instance was made as obj_stats_journal but is destroyed through obj_journal, which
      // works because destroying by object index also reaches instances of child objects.
      f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_journal")});
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // Frame 1 runs before the clock is set to 21:00, so it is left out and the list holds frames 2
    // to 8.
    if (n < 2) return;
    const CValue s = Stats(f);
    // Multiplying dusk by 960 turns it back into whole steps that can be compared as text.
    got.push_back(Num(f.Of(s, var_time_t)) + " " + std::to_string(f.Of(s, var_time_flow).Bool()) + " " +
                  Num(CValue(f.Of(s, var_dusk_intensity)) * 960) + " " + std::to_string(f.Of(s, var_dusk).Bool()));
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  // At 240 the tick runs: the count starts again and the clock reads 21:15.
  const std::vector<std::string> expected = {"1 1 1 1",     "2 1 2 1",   "2 0 2 1",  "3 1 3 1",
                                             "239 1 239 1", "0 1 240 1", "1 1 241 1"};
  // Dusk follows the clock and is not summed up frame by frame: when the count jumps to 238, dusk
  // goes from 3 to 239. After the tick 15 minutes stand for 240 steps, so the value carries on
  // with 240 and 241 while the count restarts at 0.
  EXPECT_EQ(got, expected);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_ailments_time_inc").size(), 1u);
}

TEST(StatsStep, ClockStandsAwayFromTheRoad) {
  StatsWorld w;
  w.gameRoom = true;
  w.frames = 3;
  std::string flow;
  // The mode is set in the scene hook, so it already holds in the first frame; the count must
  // still be 0 after three frames.
  w.scene = [](const CScriptFrame& f) { f.Of(Obj(f, "obj_road_controller"), var_mode) = CValue("destination"); };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 3) flow = Num(f.Of(Stats(f), var_time_t)) + " " + std::to_string(f.Of(Stats(f), var_time_flow).Bool());
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(flow, "0 0");
}

TEST(StatsStep, BlackOutsByResourceAndPlace) {
  struct Case {
    const char* name;
    const char* mode;
    // Points at the variable to empty, so one scene hook can serve gas, energy and car health
    // while the other two keep their start values.
    const CVariableBinding* empty;
    const char* sound;  // "" for none
    bool blackOut;
  } const cases[] = {
      {"energy at a destination", "destination", &var_energy, "", false},
      {"energy on the road", "road", &var_energy, "", true},
      {"gas at a destination", "destination", &var_gas, "snd_stats_out_of_gas", true},
      {"car on the road", "road", &var_car_health, "snd_stats_breakdown_road", true},
      {"car at a destination", "destination", &var_car_health, "snd_stats_breakdown", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatsWorld w;
    w.gameRoom = true;
    w.dashboard = false;
    w.frames = 3;
    std::string sound;
    const Case* current = &c;
    w.scene = [current](const CScriptFrame& f) {
      f.Of(Obj(f, "obj_road_controller"), var_mode) = CValue(current->mode);
      f.Of(Obj(f, "obj_stats_controller"), *current->empty) = CValue(0);
    };
    w.after = [&](const CScriptFrame& f, int n) {
      // The expected call text is built inside the run because the resource index needs a script
      // frame to be looked up and turned into text. For a row with an empty sound name the string
      // stays empty, which below means that no sound may be played.
      if (n == 3 && *c.sound)
        sound = "scr_sfx_play(" + std::string(f.Call(fn_string, {Game_ObjectIndex(f, c.sound)}).Text()) + ")";
    };
    ASSERT_EQ(StatsWorld_Run(w), "");
    EXPECT_EQ(StatsWorld_Calls(w, "scr_black_out").empty(), !c.blackOut);
    const auto sounds = StatsWorld_Calls(w, "scr_sfx_play");
    // With no recorded call the left side becomes an empty string, so front() is not reached on an
    // empty list. When there are several sounds, the first one is compared.
    EXPECT_EQ(sounds.empty() ? std::string() : sounds.front(), sound);
  }
}

// The seat panel's world: three seats at x 100, 150, 200 (y 100), the third
// blocked by luggage; the stats window open on it.
class SeatPanel : public ::testing::Test {
 protected:
  // The three mouse answers capture this and read the flags when the script asks, so a test steers
  // the buttons by changing the members in its before hook. The scene hook fills seat 0 with a
  // rider and leaves the other two without one.
  void SetUp() override {
    w_.gameRoom = true;
    w_.dashboard = false;
    w_.answers["scr_input_lclick_pressed"] = [this](const CScriptFrame&) { return CValue(pressed_); };
    w_.answers["scr_input_lclick"] = [this](const CScriptFrame&) { return CValue(held_); };
    w_.answers["scr_input_lclick_released"] = [this](const CScriptFrame&) { return CValue(released_); };
    w_.answers["scr_create_prompt"] = [](const CScriptFrame& f) {
      const CValue prompt = Make(f, "obj_prompt");
      // An empty choice means not answered yet; the prompt stays that way, as nothing in this
      // fixture ever writes a choice.
      f.Of(prompt, var_choice) = CValue("");
      return prompt;
    };
    w_.answers["scr_hh_get_portrait"] = [](const CScriptFrame& f) {
      return Game_ObjectIndex(f, "spr_stats_portrait_0");
    };
    w_.scene = [](const CScriptFrame& f) {
      const CValue social = Make(f, "obj_social_ui");
      f.Of(social, var_slots) = CValue(3);
      for (int i = 0; i < 3; ++i) {
        f.Of(social, var_car_slot_x)[i] = CValue(100 + 50 * i);
        f.Of(social, var_car_slot_y)[i] = CValue(100);
        f.Of(social, var_slot_blocked)[i] = CValue(i == 2);
        f.Of(social, var_slot_block_id)[i] = CValue(i == 2 ? "luggage" : "");
        f.Of(social, var_slot_hh)[i] = CValue(i == 0 ? 4 : -1);
        f.Of(social, var_slot_name)[i] = CValue(i == 0 ? "Rook" : "");
        f.Of(social, var_slot_level)[i] = CValue(2);
        f.Of(social, var_slot_exp)[i] = CValue(10);
        f.Of(social, var_slot_perks)[i] = CValue(2);
      }
      f.Of(social, var_exp_max) = CValue(10);
      f.Of(social, var_exp_extra) = CValue(5);
      f.Of(social, var_p_car_slot_x) = CValue(60);
      f.Of(social, var_p_car_slot_y) = CValue(100);
      const CValue s = Obj(f, "obj_stats_controller");
      f.Of(s, var_stat_menu_show) = CValue(true);
      f.Of(s, var_stat_menu_mode) = CValue("hh");
    };
  }
  // The position is global and persists, so a test calls this again only for frames in which the
  // pointer moves.
  void Mouse(double x, double y) {
    Global(var_MX) = CValue(x);
    Global(var_MY) = CValue(y);
  }
  StatsWorld w_;
  // These keep their value from frame to frame until a before hook assigns them; a test that needs
  // a one-frame press has to clear the flag itself.
  bool pressed_ = false, held_ = false, released_ = false;
};

// The press comes in frame 2 and the button is held to frame 10, with the pointer on seat 0 until
// frame 9 and on seat 1 for frames 10 and 11. The release in frame 11 drops the rider there.
// Frames 12 and 13 then hold and release over the blocked seat without a new press, which must
// change nothing.
TEST_F(SeatPanel, EightHeldFramesDragAndAReleaseSwaps) {
  w_.frames = 13;
  std::vector<std::string> got;
  w_.before = [&](const CScriptFrame&, int n) {
    pressed_ = n == 2;
    held_ = n >= 2 && n <= 10;
    released_ = n == 11 || n == 13;
    Mouse(n <= 9 ? 100 : n <= 11 ? 150 : 200, 100);
    // Overrides the range above, which ends at frame 10. pressed_ stays false here, so this hold
    // has no press before it.
    if (n == 12) held_ = true;
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    const CValue s = Stats(f);
    if (n == 8 || n == 9 || n == 11 || n == 13) {
      // The fields are the selected seat, the dragged seat with -1 for none, and the count of held
      // frames: frames 2 to 8 make 7 and frame 9 makes 8.
      got.push_back(std::to_string(n) + ": " + Num(f.Of(s, var_hh_slot_selected)) + " " +
                    Num(f.Of(s, var_hh_slot_dragged)) + " " + Num(f.Of(s, var_hh_slot_drag_t)));
    }
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  // Seven held frames are not a drag; the eighth is. The swap selects the target.
  EXPECT_EQ(got, (std::vector<std::string>{"8: 0 -1 7", "9: 0 0 8", "11: 1 -1 0", "13: 1 -1 0"}));
  // Comparing the whole list also proves that the second release, over the blocked seat, called no
  // swap.
  EXPECT_EQ(StatsWorld_Calls(w_, "scr_hh_swap_slots"), std::vector<std::string>{"scr_hh_swap_slots(0, 1)"});
}

TEST_F(SeatPanel, AKickAskedAndThePromptGoneUnanswered) {
  w_.frames = 6;
  std::vector<std::string> got;
  std::string self;
  w_.before = [&](const CScriptFrame& f, int n) {
    // The prompt call carries the record's instance id as its last argument, so the id is kept as
    // text for the expectation made after the run.
    self = StatsWorld_Number(stats_kit::Builtin(f, Stats(f), "id").Real());
    Mouse(100, 100);
    pressed_ = n == 2;
    const CValue kick = f.Of(Stats(f), var_hh_kick_button);
    // Sets the button's clicked flag directly instead of moving the pointer onto it, so the
    // pointer can stay on the selected seat.
    if (n == 3) f.Of(kick, var_clicked) = CValue(true);
    // Removes the prompt while its choice is still empty, which stands for a prompt that vanished
    // without a yes or no.
    if (n == 5) f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_prompt")});
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    const CValue s = Stats(f);
    if (n >= 2) {
      got.push_back(std::string(CValue(f.Of(s, var_sm_hh_mode)).Text()) + " " +
                    std::to_string(f.Of(CValue(f.Of(s, var_hh_kick_button)), var_active).Bool()));
    }
  };
  // The entries cover frames 2 to 6: selected, asked, still waiting, then normal from the very
  // frame in which the prompt is gone. No kick may follow from a missing answer.
  ASSERT_EQ(StatsWorld_Run(w_), "");
  // A seated rider makes the button active; the click asks; a prompt that is gone returns the panel.
  EXPECT_EQ(got, (std::vector<std::string>{"normal 1", "prompt 1", "prompt 1", "normal 1", "normal 1"}));
  EXPECT_EQ(StatsWorld_Calls(w_, "scr_create_prompt"),
            std::vector<std::string>{"scr_create_prompt(Warning, Do you really wanna kick out Rook from your car?, " +
                                     self + ")"});
  EXPECT_TRUE(StatsWorld_Calls(w_, "scr_hh_kick").empty());
}

TEST_F(SeatPanel, AClickOnTheEdgeKeepsTheWindowOnePixelOutClosesIt) {
  w_.frames = 4;
  std::vector<std::string> got;
  w_.before = [&](const CScriptFrame& f, int n) {
    // The scene hook opens the window on the seat panel; this switches it to "sw" before each
    // step, so clicks are tested against the window's edges without seat handling.
    f.Of(Stats(f), var_stat_menu_mode) = CValue("sw");
    pressed_ = n >= 2;
    if (n == 2) Mouse(430, 200);
    if (n == 3) Mouse(50, 20);
    // The y stays at 200, which frame 2 showed to be inside, so x 431 alone closes the window.
    // Both tested corners, 50,20 and 430,200, count as inside.
    if (n == 4) Mouse(431, 200);
  };
  w_.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2) got.push_back(std::to_string(f.Of(Stats(f), var_stat_menu_show).Bool()));
  };
  ASSERT_EQ(StatsWorld_Run(w_), "");
  EXPECT_EQ(got, (std::vector<std::string>{"1", "1", "0"}));
}

TEST(StatsStep, GamepadCursorStaysOnTheSixSlots) {
  StatsWorld w;
  w.gameRoom = true;
  w.dashboard = false;
  w.frames = 12;
  // The answer hook receives a script frame but no frame number, so the before hook passes it on
  // through this variable. It has to be set before the step code asks for input.
  int step = 0;
  w.answers["input_player_using_gamepad"] = [](const CScriptFrame&) { return CValue(true); };
  w.answers["input_check_pressed"] = [&](const CScriptFrame& f) {
    // Select comes once in frame 2, left once in frame 3, and right in the eight frames from 4 to
    // 11. Left at slot 0 must not give -1, and eight steps right from 0 must stop at 5.
    const bool select = step == 2 && stats_kit::IsText(f.Arg(0), "select");
    const bool left = step == 3 && stats_kit::IsText(f.Arg(0), "left");
    const bool right = step >= 4 && step <= 11 && stats_kit::IsText(f.Arg(0), "right");
    return CValue(select || left || right);
  };
  std::vector<std::string> got;
  w.before = [&](const CScriptFrame&, int n) { step = n; };
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue s = Stats(f);
    if (n == 3 || n == 12) {
      got.push_back(Num(f.Of(s, var_gp_status_x)) + " " + std::to_string(f.Of(s, var_marker_active).Bool()) + " " +
                    Num(f.Of(s, var_marker_x1)) + " " + Num(f.Of(s, var_marker_y1)));
    }
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  // Slot 0's icon centre is x 9; slot 5's is 9 + 5 x 11 = 64; the corners sit 3 px inside.
  EXPECT_EQ(got, (std::vector<std::string>{"0 1 12 246", "5 1 67 246"}));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_close_car_menu").size(), 1u);
}

TEST(StatsStep, ASavedAilmentOutsideTheTableIsNeverTipped) {
  StatsWorld w;
  w.frames = 4;
  w.before = [](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue s = Stats(f);
    f.Of(s, var_ailments) = CValue(2);
    // Kind 30 lies past the table's 22 rows, while slot 1 holds the valid kind 3. The pointer
    // rests on slot 0's icon at 9,243, so a tip would have to look up the bad kind.
    f.Of(s, var_ailment)[0] = CValue(30);
    f.Of(s, var_ailment)[1] = CValue(3);
    Global(var_MX) = CValue(9);
    Global(var_MY) = CValue(243);
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_tooltip_show").empty());
  // The pointer stays there for all four frames, yet the console line appears once, so the message
  // is not repeated per frame.
  EXPECT_EQ(StatsWorld_Lines(w, "holds no ailment kind"), 1u) << w.console;
}

TEST(StatsStep, CountersEarnTraits) {
  struct Case {
    const char* name;
    std::set<std::string> traits;
    // Held as CValue rather than int so that the last row can put text into the counters; neither
    // trait may come from a count that is not a number.
    CValue smoked, lonely;
    std::vector<std::string> gains;
    bool swapped;
  } const cases[] = {
      {"heavy smoker replaces smoker in place", {"smoker"}, CValue(36), CValue(0), {}, true},
      {"smoker at 35 stays", {"smoker"}, CValue(35), CValue(0), {}, false},
      {"smoker at 14", {}, CValue(14), CValue(0), {"scr_trait_gain(smoker)"}, false},
      {"loner at 2", {}, CValue(0), CValue(2), {"scr_trait_gain(loner)"}, false},
      {"a count that does not compare is below", {}, CValue("many"), CValue("two"), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatsWorld w;
    w.frames = 1;
    // The answer hook below captures its own copy, so the set of owned traits stays fixed during
    // the run even when scr_trait_gain is called.
    std::set<std::string> traits = c.traits;
    w.answers["scr_got_trait"] = [traits](const CScriptFrame& f) {
      // The null test has to come first, because count would build a std::string from the pointer.
      return CValue(f.Arg(0).Text() != nullptr && traits.count(f.Arg(0).Text()) != 0);
    };
    w.answers["scr_trait_get_current_slot"] = [](const CScriptFrame&) { return CValue(1); };
    w.answers["scr_trait_get_id"] = [](const CScriptFrame&) { return CValue(12); };
    w.answers["scr_trait_get_name"] = [](const CScriptFrame&) { return CValue("Chain Smoker"); };
    w.answers["scr_trait_get_desc"] = [](const CScriptFrame&) { return CValue("Never without one."); };
    std::string trait;
    w.after = [&](const CScriptFrame& f, int) {
      const CValue s = Stats(f);
      // Slot 1 is the slot that scr_trait_get_current_slot answers, and 5 is a marker: it turns
      // into 12, the answered id, when the trait is replaced in place, and otherwise survives.
      f.Of(s, var_trait)[1] = CValue(5);
      f.Of(s, var_counter)[3] = c.smoked;
      f.Of(s, var_counter)[6] = c.lonely;
      // Drops the calls recorded up to here, so the checks see just what the direct call on the
      // next line causes with the counters set above.
      w.calls.clear();
      f.Call(qxl_Script_scr_stats_controller_update_stats);
      trait = Num(f.Of(s, var_trait)[1].Get());
    };
    ASSERT_EQ(StatsWorld_Run(w), "");
    EXPECT_EQ(StatsWorld_Calls(w, "scr_trait_gain"), c.gains);
    EXPECT_EQ(trait, c.swapped ? "12" : "5");
    const auto prompts = StatsWorld_Calls(w, "scr_create_prompt_empty");
    // A replacement writes the slot and shows this prompt without going through scr_trait_gain,
    // which is why the swapped row expects an empty list of gains.
    EXPECT_EQ(prompts, c.swapped ? std::vector<std::string>{"scr_create_prompt_empty(New trait!, Chain Smoker: Never "
                                                            "without one., -1)"}
                                 : std::vector<std::string>{});
  }
}

}  // namespace stats_step_test
