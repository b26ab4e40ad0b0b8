// The road controller's Step in the road test world: the frame order, the
// drive along a road (progress, holds, signs, gas, arrival), car motion and
// the road parts ring.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/road/step/PlaceNames.h"
#include "game/road/step/RoadStep.h"
#include "tests/game/road/road_world.h"
#include "tests/support/silenced_object.h"

namespace road_step_test {

using road_kit::Obj;

// ROAD_VAR makes a named variable reachable as a binding with an rc_ prefix: this one and the next
// are used below as rc_show on the map and rc_slots on the social UI.
ROAD_VAR(show);
ROAD_VAR(slots);

CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
// NAN goes in as the second argument. If it comes back, it equals nothing, itself included, so an
// EXPECT_EQ or EXPECT_NEAR on the reading fails instead of passing on a made-up zero.
double Num(const CScriptFrame& f, const CVariableBinding& b) { return road_kit::Num(f.Of(Road(f), b).Get(), NAN); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }

// A scene set up and driving a road of 7200 units over 72,000 pixels.
void Driving(StatsWorld& w, std::function<void(const CScriptFrame&)> extra = nullptr) {
  // Takes extra by value: the lambda is stored in the world and runs later, when Driving's own
  // parameters are gone. What a test's lambda captures by reference must live until RoadWorld_Run
  // returns.
  w.scene2 = [extra](const CScriptFrame& f) {
    Set(f, rc_initialized, CValue(true));
    Set(f, rc_mode, CValue("road"));
    Set(f, rc_road_mode, CValue("driving"));
    Set(f, rc_stopped, CValue(false));
    Set(f, rc_road_length, CValue(72000));
    // With no signs by default, nothing on the road interrupts a drive. A test that wants signs
    // raises this count and fills the parallel road_sign arrays up to it.
    Set(f, rc_road_signs, CValue(0));
    Set(f, rc_dest_mode, CValue("normal"));
    // Runs last, so a test can override any of the defaults above, such as the mode, the stopped
    // flag or the number of signs.
    if (extra) extra(f);
  };
}

// A global because the stage hook takes a plain function pointer: Record cannot capture a test's
// local list. The test therefore clears it before each frame and copies it out afterwards.
std::vector<std::string> g_stages;
void Record(const char* name) { g_stages.push_back(name); }

// Runs the same frame with the scene set up and not set up, recording the stage names of frame 2.
// The set-up scene must arrive and still run the destination block in that one frame; the other
// must leave road_t alone.
TEST(RoadStepFrame, ArrivalFrameAlsoRunsTheDestinationBlockAndUnsetSceneRunsOnlyAmbientSteps) {
  for (bool initialized : {false, true}) {
    StatsWorld w;
    w.frames = 3;
    Driving(w, [initialized](const CScriptFrame& f) {
      Set(f, rc_initialized, CValue(initialized));
      // Half a unit short of the road's 7200, so the first driving frame's step of 1 gives 7200.5
      // and crosses the end.
      Set(f, rc_road_t, CValue(7199.5));
      // The slow-down is marked as already begun, so the frame under test holds the arrival
      // without the start of the braking.
      Set(f, rc_slowing_down, CValue(true));
    });
    std::vector<std::string> stages;
    double roadT = 0;
    w.before = [&](const CScriptFrame&, int n) {
      g_stages.clear();
      // The hook is set for frame 2 alone and taken away again before frame 3, so the list
      // describes a single frame.
      RoadStep_StageRan = n == 2 ? &Record : nullptr;
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      // Copied here because the before hook of frame 3 empties g_stages again, before the checks
      // get to see it.
      stages = g_stages;
      roadT = Num(f, rc_road_t);
    };
    const std::string run = RoadWorld_Run(w);
    // The hook outlives this world, so it is taken down before the first ASSERT, which could leave
    // the test early and let later tests go on recording.
    RoadStep_StageRan = nullptr;
    ASSERT_EQ(run, "");
    auto has = [&](const char* s) { return std::find(stages.begin(), stages.end(), s) != stages.end(); };
    EXPECT_EQ(has("driving"), initialized);
    EXPECT_EQ(has("destination block"), initialized);
    EXPECT_EQ(has("car menu modes, opening and animation"), initialized);
    EXPECT_TRUE(has("road parts ring"));
    EXPECT_TRUE(has("stat hover boxes"));
    // Four stages more run once the scene is set up. Three of them are checked by name above; the
    // totals also catch a stage that is added or dropped elsewhere in the step, so they change
    // with the list of stages.
    EXPECT_EQ(stages.size(), initialized ? 26u : 22u);
    // One step of 1 from 7199.5 gives 7200.5: the overshoot is kept and not cut back to 7200.
    EXPECT_EQ(roadT, initialized ? 7200.5 : 7199.5);
  }
}

TEST(RoadStepDriving, ProgressPerFrame) {
  // base and extra add up and are held between 0.15 and 3: 1 - 5 gives 0.15 and 1 + 9 gives 3. A
  // race adds 1 before the ceiling, so 1 + 0.5 gives 2.5, and 1 + 1.5 would be 3.5 but gives 3.
  // Missing wheels win over everything else with 0.05, which lies below the normal floor.
  struct Case {
    const char* what;
    double base, extra;
    bool racing, debug, space, noWheels;
    double perFrame;
  } cases[] = {
      {"base", 1, 0, false, false, false, false, 1},
      {"floor", 1, -5, false, false, false, false, 0.15},
      {"ceiling", 1, 9, false, false, false, false, 3},
      {"race", 1, 0.5, true, false, false, false, 2.5},
      {"race clamped", 1, 1.5, true, false, false, false, 3},
      {"debug key", 1, 0, false, true, true, false, 3},
      {"key without debug", 1, 0, false, false, true, false, 1},
      {"no wheels", 1, 9, true, true, true, true, 0.05},
  };
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 12;
    if (c.space) w.keys = {32};
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_road_t_inc_base, CValue(c.base));
      Set(f, rc_road_t_inc_extra, CValue(c.extra));
      Set(f, rc_no_wheels, CValue(c.noWheels));
      ::Global(rc_RACING) = CValue(c.racing);
      ::Global(rc_DEBUG_COMMANDS) = CValue(c.debug);
    });
    std::vector<double> t;
    w.after = [&](const CScriptFrame& f, int n) {
      // Three readings give two differences, taken after the first driving frames so that the
      // start of the scene does not count.
      if (n >= 3 && n <= 5) t.push_back(Num(f, rc_road_t));
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    ::Global(rc_RACING) = CValue(false);
    ::Global(rc_DEBUG_COMMANDS) = CValue(false);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(t[1] - t[0], c.perFrame, 1e-9) << c.what;
    // The second difference shows that the rate is steady and that the first was not a single
    // jump.
    EXPECT_NEAR(t[2] - t[1], c.perFrame, 1e-9) << c.what;
  }
}

// The drive starts in frame 2, so 82 frames hold two full spans of forty but not a third. The
// exact lists therefore fail on a missing charge as well as on an extra one.
TEST(RoadStepDriving, NoWheelsCostsOneDurabilityEveryFortyFramesWithAScrape) {
  StatsWorld w;
  w.frames = 82;
  // A recognisable id: seeing 555 again in scr_sfx_play proves that the scrape played is the asset
  // the tag lookup returned.
  w.answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame&) { return CValue(555); };
  Driving(w, [](const CScriptFrame& f) { Set(f, rc_no_wheels, CValue(true)); });
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_stat_change"),
            (std::vector<std::string>{"scr_stat_change(durability, -1, undefined, undefined)",
                                      "scr_stat_change(durability, -1, undefined, undefined)"}));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_sfx_play"),
            (std::vector<std::string>{"scr_sfx_play(555, 0, undefined)", "scr_sfx_play(555, 0, undefined)"}));
}

// Every blocker stops road_t while the position, the gas and the arrival still run.
TEST(RoadStepDriving, EveryBlockerHoldsTheDrive) {
  // Names with the obj_ prefix are objects that hold the drive just by existing. The other entries
  // are labels for states set up by the branches below, and "closed screens" is the counter-case
  // in which the drive must go on.
  const std::vector<std::string> blockers = {
      "obj_road_event", "obj_road_event_post", "obj_event",        "obj_introspection",   "obj_time_pass", "obj_prompt",
      "obj_black_out",  "obj_side_stop_sign",  "obj_prompt_empty", "obj_event_debug",     "obj_banter",    "obj_ending",
      "obj_vignette",   "obj_options",         "obj_quest_popup",  "obj_hh_stop_buttons", "calendar",      "journal",
      "music menu",     "starting up",         "stopping",         "road event wait",     "closed screens"};
  // Blockers with real events of their own only have to be there: the time
  // skip would pass the time, the day-change card would end itself, the
  // screens would build their pages.
  const char* const silenced[] = {"obj_road_event", "obj_event",    "obj_time_pass", "obj_vignette",
                                  "obj_options",    "obj_calendar", "obj_journal",   "obj_music_menu"};
  for (const std::string& b : blockers) {
    StatsWorld w;
    w.frames = 5;
    Driving(w, [&](const CScriptFrame& f) {
      // Half of the 7200 units, so the expected values are easy to derive: position 50 percent and
      // 36,000 of the 72,000 pixels.
      Set(f, rc_road_t, CValue(3600));
      Set(f, rc_road_gas_cost, CValue(72));
      // Silencing is done by name and for each case, whichever blocker is being tried, and comes
      // before any of these objects is made.
      for (const char* name : silenced) TestSupport_SilenceObject(name);
      if (b == "closed screens") {
        // The three screens are always there; only an open one holds the drive.
        for (const char* object : {"obj_calendar", "obj_journal", "obj_music_menu"}) {
          f.Of(road_kit::Make(f, object), rc_active) = CValue(false);
        }
      } else if (b == "calendar" || b == "journal" || b == "music menu") {
        const char* object = b == "calendar" ? "obj_calendar" : b == "journal" ? "obj_journal" : "obj_music_menu";
        // For these three screens existence is not enough: the active flag decides, so the same
        // objects appear in the counter-case with the flag off.
        f.Of(road_kit::Make(f, object), rc_active) = CValue(true);
      } else if (b == "starting up") {
        Set(f, rc_starting_up, CValue(true));
      } else if (b == "stopping") {
        Set(f, rc_stopping, CValue(true));
      } else if (b == "road event wait") {
        Set(f, rc_road_mode, CValue("road_event_wait"));
        // Far longer than the five frames of the run, so the wait cannot end and start its event
        // while the hold is being checked.
        Set(f, rc_road_event_delay_time, CValue(1000));
      } else {
        // Made invisible: a blocker with its own drawing draws nothing here.
        const CValue made = road_kit::Make(f, b.c_str());
        f.Call(fn_variable_instance_set, {made, CValue("visible"), CValue(false)});
        // An aftermath with nothing left to play ends in its first step: this one still plays.
        if (b == "obj_road_event_post") f.Call(fn_variable_instance_set, {made, CValue("done"), CValue(false)});
        // The run record reads the time skip's mode; this one is not passing time.
        if (b == "obj_time_pass") f.Call(fn_variable_instance_set, {made, CValue("mode"), CValue("bg_fade_in")});
      }
    });
    double t = 0, pos = 0, world = 0, gas0 = 0, gas = 0;
    w.after = [&](const CScriptFrame& f, int n) {
      // Gas is read after frame 2 and after frame 4, which leaves the drain of exactly two frames
      // between the readings: 2 x 0.01 = 0.02.
      if (n == 2) gas0 = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
      if (n != 4) return;
      t = Num(f, rc_road_t);
      pos = Num(f, rc_car_pos);
      world = Num(f, rc_car_pos_world);
      gas = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << b;
    if (b == "closed screens") {
      EXPECT_GT(t, 3600);
      // Position is a percentage of 7200 units, so it is t x 100 / 7200, or t / 72. It must follow
      // the moving road_t.
      EXPECT_NEAR(pos, t / 72, 1e-9);
      // The checks below expect a held drive, which does not apply to the counter-case.
      continue;
    }
    EXPECT_EQ(t, 3600) << b;
    EXPECT_EQ(pos, 50) << b;
    EXPECT_EQ(world, 36000) << b;
    // The drain goes on in "driving" (72 over 7200 is 0.01 a frame), not while an event waits or runs.
    const bool noDrain = b == "road event wait" || b == "obj_road_event" || b == "obj_event";
    EXPECT_NEAR(gas0 - gas, noDrain ? 0 : 0.02, 1e-9) << b;
  }
}

// Drives the last stretch of a road and checks the order of the calls, that the slow-down is asked
// for once, and what state the controller is in at the end of the arrival frame.
TEST(RoadStepDriving, SlowDownOnceThenArrival) {
  StatsWorld w;
  w.frames = 80;
  // The answer sets slowing_down on the object that made the call. The step can then see that
  // braking has begun, and the exact call list below allows a single scr_car_slow_down.
  w.answers["scr_car_slow_down"] = [](const CScriptFrame& f) {
    f.Self(rc_slowing_down) = CValue(true);
    return CValue();
  };
  Driving(w, [](const CScriptFrame& f) {
    // At 1 unit a frame the remaining 70 units take about 70 frames, which fits into the run of 80
    // with the slow-down still ahead at the start.
    Set(f, rc_road_t, CValue(7130));
    Set(f, rc_next_dest_length, CValue(2000));
    // Both place positions start at 55, a value arrival must not leave behind, so the zeros
    // expected below prove a reset.
    Set(f, rc_dest_pos, CValue(55));
    Set(f, rc_old_dest_pos, CValue(55));
  });
  std::string arrival;
  w.after = [&](const CScriptFrame& f, int n) {
    (void)n;
    // Keeps the first frame that ends in "destination". Later frames move the intro on and would
    // overwrite the values of the arrival itself.
    if (!arrival.empty() || !road_kit::IsText(f.Of(Road(f), rc_mode).Get(), "destination")) return;
    arrival = std::string(f.Of(Road(f), rc_dest_mode).Get().Text()) + " " + StatsWorld_Number(Num(f, rc_car_pos)) +
              " " + StatsWorld_Number(Num(f, rc_dest_pos)) + " " + StatsWorld_Number(Num(f, rc_old_dest_pos)) + " " +
              StatsWorld_Number(Num(f, rc_current_dest_option)) + " " + StatsWorld_Number(Num(f, rc_dest_intro_t));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  std::vector<std::string> order;
  for (const std::string& c : w.calls) {
    for (const char* name : {"scr_road_log_stat_change", "scr_car_slow_down", "scr_trigger_dest_arriving",
                             "scr_dashboard_set_text", "scr_trigger_dest_arrive("}) {
      // rfind with position 0 can match at the start of the text only, so this is a prefix test.
      // None of the names is a prefix of another, so a call is added at most once, and the list
      // keeps the order of w.calls.
      if (c.rfind(name, 0) == 0) order.push_back(c);
    }
  }
  // An exact comparison: the four stat log entries come before the braking, and arriving comes
  // before the dashboard text and the final arrive call. A repeated, missing or swapped call
  // fails.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "scr_road_log_stat_change(energy, undefined)", "scr_road_log_stat_change(gas, undefined)",
                       "scr_road_log_stat_change(durability, undefined)", "scr_road_log_stat_change(money, undefined)",
                       "scr_car_slow_down()", "scr_trigger_dest_arriving()",
                       "scr_dashboard_set_text(destination reached)", "scr_trigger_dest_arrive()"}));
  // The destination block runs the intro's first frame in the arrival frame:
  // no option is current and one intro frame is done.
  EXPECT_EQ(arrival, "intro 0 0 0 -1 1");
}

// A road without time or length arrives at once, standing, with no gas taken.
TEST(RoadStepDriving, RoadWithoutTimeArrivesAtOnce) {
  // Zero would be a divisor in progress and in gas per frame, and a negative time would turn both
  // around, so each must take the path of immediate arrival.
  for (double time : {0.0, -50.0}) {
    StatsWorld w;
    w.frames = 4;
    Driving(w, [time](const CScriptFrame& f) {
      Set(f, rc_road_time, CValue(time));
      Set(f, rc_road_gas_cost, CValue(5));
    });
    std::string seen;
    double gas0 = 0, gas = 0;
    w.before = [&](const CScriptFrame& f, int n) {
      // Read before frame 2, so that any gas taken in the arrival frame itself would show in the
      // difference.
      if (n == 2) gas0 = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      seen = std::string(f.Of(Road(f), rc_mode).Get().Text()) + " " + StatsWorld_Number(Num(f, rc_road_part_speed)) +
             " " + StatsWorld_Number(Num(f, rc_car_pos_world));
      gas = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    // Mode "destination", road speed 0, and the car at 72,000 pixels, which is the whole road
    // length and not a share computed from the time.
    EXPECT_EQ(seen, "destination 0 72000") << time;
    EXPECT_EQ(gas, gas0) << time;
  }
}

TEST(RoadStepDriving, GasDrainPerFrame) {
  // The normal drain is cost over time: 10 / 1000 = 0.01. The "zone" ailment takes a quarter off,
  // giving 0.0075, and a running road event stops the drain. A perFrame of -1 is no rate but marks
  // the case in which the tank runs dry.
  struct Case {
    bool zone, event;
    double start, perFrame;
  } cases[] = {{false, false, 13, 0.01}, {true, false, 13, 0.0075}, {false, true, 13, 0}, {false, false, 0.015, -1}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 6;
    w.answers["scr_ailment_got"] = [&](const CScriptFrame& f) {
      // True for the "zone" question alone; a question about another ailment gets false, so the
      // result cannot come from asking for the wrong one.
      return CValue(c.zone && road_kit::IsText(f.Arg(0), "zone"));
    };
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_road_time, CValue(1000));
      Set(f, rc_road_gas_cost, CValue(10));
      Set(f, rc_road_t, CValue(10));
      road_kit::Write(f, "obj_stats_controller", rc_gas, CValue(c.start));
      if (c.event) road_kit::Make(f, "obj_road_event");
    });
    std::vector<double> gas;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n >= 2 && n <= 4) gas.push_back(road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas)));
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    ASSERT_EQ(gas.size(), 3u);
    // From 0.015 the first frame leaves 0.005 and the second would go to -0.005, so by the third
    // reading the value must rest at exactly 0.
    if (c.perFrame < 0) {
      EXPECT_EQ(gas[2], 0);  // never below 0
    } else {
      EXPECT_NEAR(gas[1] - gas[2], c.perFrame, 1e-12);
    }
  }
}

// Puts the car level with two live signs and well short of a dead one, then checks in a single
// frame which signs are marked done, what they start, and that the dead one is merely drawn.
TEST(RoadStepSigns, SignsFireAtTheirPlaceAndDeadOnesOnlyShow) {
  StatsWorld w;
  w.frames = 4;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(3600));
    Set(f, rc_road_t_inc_base, CValue(0.15));
    // The lower limit goes to 0 together with the base speed below. With the limit left in place
    // the car would creep forward and the drawn position would no longer be a round number.
    Set(f, rc_road_t_inc_min, CValue(0));
    Set(f, rc_road_t_inc_base, CValue(0));
    Set(f, rc_road_signs, CValue(3));
    // Three parallel arrays, one column for each sign: a side stop at 50, where the car is, a dead
    // side stop at 90, and a hitchhiker at 50. Their ids are 7, 8 and 9.
    const char* kinds[] = {"side_stop", "side_stop", "hh"};
    const double xs[] = {50, 90, 50};
    const bool dead[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
      f.Of(Road(f), rc_road_sign)[i] = CValue(kinds[i]);
      f.Of(Road(f), rc_road_sign_id)[i] = CValue(7 + i);
      f.Of(Road(f), rc_road_sign_x)[i] = CValue(xs[i]);
      f.Of(Road(f), rc_road_sign_done)[i] = CValue(false);
      f.Of(Road(f), rc_road_sign_dead)[i] = CValue(dead[i]);
    }
    // An open menu left over from earlier: reaching the hitchhiker sign must remove it and put the
    // stop buttons in its place.
    road_kit::Make(f, "obj_hh_menu");
  });
  std::string seen;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue draw = f.Of(Road(f), rc_road_sign_draw).Get(), x = f.Of(Road(f), rc_road_sign_draw_x).Get();
    const CValue done = f.Of(Road(f), rc_road_sign_done).Get();
    seen = StatsWorld_Number(draw[1].Real()) + " " + StatsWorld_Number(x[1].Real()) + " " +
           StatsWorld_Number(done[0].Real()) + StatsWorld_Number(done[1].Real()) + StatsWorld_Number(done[2].Real()) +
           " " + (road_kit::Exists(f, "obj_hh_menu") ? "menu" : "no menu") + " " +
           (road_kit::Exists(f, "obj_hh_stop_buttons") ? "buttons" : "no buttons") + " " +
           StatsWorld_Number(Num(f, rc_hh_sign_number));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // The dead sign lies 28,800 px ahead (beyond 16,000) and is still drawn.
  EXPECT_EQ(seen, "1 1680 101 no menu buttons 2");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_create_side_stop_sign"),
            (std::vector<std::string>{"scr_create_side_stop_sign(7)"}));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_top_close_button_right_deactivate").size(), 1u);
}

TEST(RoadStepSigns, RoadEventWaitCountsTheSignsFrame) {
  StatsWorld w;
  w.frames = 100;
  // Plays the part of the script that starts an event: it puts the controller into the wait with
  // its timer at 0 and a length of 75 frames. The step has to do the counting and create event 4
  // at the end.
  w.answers["scr_road_controller_start_road_event"] = [](const CScriptFrame& f) {
    f.Self(rc_road_mode) = CValue("road_event_wait");
    f.Self(rc_road_event_delay_t) = CValue(0);
    f.Self(rc_road_event_delay_time) = CValue(60 + 15);  // a name 30 px wide
    f.Self(rc_upcoming_road_event_id) = CValue(4);
    return CValue();
  };
  Driving(w, [](const CScriptFrame& f) {
    // Just short of the sign: the first step of 1 gives 3600.5, which is past position 50, so the
    // sign fires while the car is moving over it.
    Set(f, rc_road_t, CValue(3599.5));
    Set(f, rc_road_signs, CValue(1));
    Set(f, rc_last_event_type, CValue("introspection"));
    f.Of(Road(f), rc_road_sign)[0] = CValue("road_event");
    f.Of(Road(f), rc_road_sign_id)[0] = CValue(-1);
    f.Of(Road(f), rc_road_sign_x)[0] = CValue(50);
    f.Of(Road(f), rc_road_sign_done)[0] = CValue(false);
    f.Of(Road(f), rc_road_sign_dead)[0] = CValue(false);
    f.Of(Obj(f, "obj_stats_controller"), rc_counter)[37] = CValue(true);
  });
  int signFrame = 0, eventFrame = 0;
  w.after = [&](const CScriptFrame&, int n) {
    // The list of calls grows through the whole run, so only the first frame in which each call
    // appears is kept.
    if (signFrame == 0 && !StatsWorld_Calls(w, "scr_road_controller_start_road_event").empty()) signFrame = n;
    if (eventFrame == 0 && !StatsWorld_Calls(w, "scr_create_road_event").empty()) eventFrame = n;
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_road_controller_start_road_event"),
            (std::vector<std::string>{"scr_road_controller_start_road_event(-1)"}));
  // The frame of the sign counts as the first of the 75, hence the + 1: a sign in frame 2 brings
  // its event in frame 76.
  EXPECT_EQ(eventFrame - signFrame + 1, 75);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_create_road_event"), (std::vector<std::string>{"scr_create_road_event(4)"}));
}

TEST(RoadStepSigns, SkippedRoadEventsStartNothing) {
  StatsWorld w;
  w.frames = 4;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(3600));
    Set(f, rc_skip_road_events, CValue(true));
    Set(f, rc_road_signs, CValue(1));
    f.Of(Road(f), rc_road_sign)[0] = CValue("road_event");
    // The car stands at 50, so this sign at 10 is already behind it and due at once.
    f.Of(Road(f), rc_road_sign_x)[0] = CValue(10);
    f.Of(Road(f), rc_road_sign_done)[0] = CValue(false);
    f.Of(Road(f), rc_road_sign_dead)[0] = CValue(false);
    // With road events skipped, an event object that is already there must go as well, which the
    // check on event below expects.
    road_kit::Make(f, "obj_event");
  });
  // Both start at the opposite of what is expected, so the test fails if the hook does not reach
  // frame 2.
  bool event = true, done = false;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    event = road_kit::Exists(f, "obj_event");
    done = f.Of(Road(f), rc_road_sign_done).Get()[0].Bool();
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_FALSE(event);
  EXPECT_TRUE(done);
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_road_controller_start_road_event").empty());
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_create_introspection").empty());
}

// The car is at position 50. The changes at 40 have both been passed and must be applied one after
// the other, so "motorway" has the last word; the one at 80 is still ahead.
TEST(RoadStepChanges, TwoRoadTypeChangesAtOnePlaceApplyInIndexOrder) {
  StatsWorld w;
  w.frames = 4;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(3600));
    Set(f, rc_rt_changes, CValue(3));
    const char* types[] = {"city", "motorway", "rough"};
    const double at[] = {40, 40, 80};
    for (int i = 0; i < 3; ++i) {
      f.Of(Road(f), rc_rt_change)[i] = CValue(types[i]);
      f.Of(Road(f), rc_rt_change_pos)[i] = CValue(at[i]);
      f.Of(Road(f), rc_rt_change_done)[i] = CValue(false);
    }
    Set(f, rc_env_changes, CValue(1));
    f.Of(Road(f), rc_env_change_env)[0] = CValue("desert");
    f.Of(Road(f), rc_env_change_bg_id)[0] = CValue(3);
    f.Of(Road(f), rc_env_change_car_pos)[0] = CValue(10);
    // The environment change at 10 has been passed too, but its ignore flag must keep it from
    // being applied.
    f.Of(Road(f), rc_env_change_ignore)[0] = CValue(true);
    f.Of(Road(f), rc_env_change_done)[0] = CValue(false);
  });
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_road_type_change"),
            (std::vector<std::string>{"scr_road_type_change(city)", "scr_road_type_change(motorway)"}));
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_env_change").empty());
}

// Speeds are those of the scenery, so driving forward is negative. On the road it runs at -10, at
// a place it stands still unless the car moves, and there it goes against the car's own move: 3 px
// forward gives -3.
TEST(RoadStepMotion, SpeedByModeAndTilt) {
  struct Case {
    const char* mode;
    bool hardStop;
    double speed, angle;
  } cases[] = {
      {"road", false, -10, 0}, {"destination", false, 0, 0}, {"side_stop", false, -3, 0}, {"road", true, -10, -2.5}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 4;
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_mode, CValue(c.mode));
      Set(f, rc_road_t, CValue(100));
      Set(f, rc_road_time, CValue(7200));
      if (c.hardStop) {
        Set(f, rc_stopping, CValue(true));
        Set(f, rc_stopping_speed, CValue(4));
      }
    });
    // The starting values of speed and angle match none of the expected ones, so a frame that was
    // not read cannot pass.
    double speed = 1, angle = 9, acc = 0, rpa = 0;
    w.before = [&](const CScriptFrame& f, int n) {
      // A glide at a side stop: the car moved 3 px along the place.
      // (The destination block derives dest_pos from car_pos over the stop's length.)
      if (n == 3 && std::string(c.mode) == "side_stop") Set(f, rc_car_pos, CValue(3));
      // With a length of 100, 3 px along the stop is also 3 percent of it. Against the old
      // position of 0 set below, that is a move of 3 in this frame.
      if (n == 3 && std::string(c.mode) == "side_stop") f.Of(Road(f), rpl_side_stop_length) = CValue(100);
      if (n == 3 && std::string(c.mode) == "side_stop") Set(f, rc_old_dest_pos, CValue(0));
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 3) return;
      speed = Num(f, rc_road_part_speed);
      angle = Num(f, rc_car_angle);
      acc = Num(f, rc_acceleration);
      rpa = Num(f, rc_road_part_speed_acceleration);
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.mode;
    EXPECT_NEAR(speed, c.speed, 1e-9) << c.mode;
    // The tilt is checked in the hard stop alone; in the other cases the angle in the table is not
    // compared.
    if (c.hardStop) {
      EXPECT_EQ(angle, c.angle);
    }
    // The car and the scenery speed up in opposite directions, so the two accelerations must have
    // opposite signs, or one of them must be 0.
    EXPECT_TRUE(acc * rpa <= 0) << c.mode;
  }
}

// The ring is 23 tiles of 64 px, 1472 px in all, and a tile leaving at one end moves by that span
// to the other. Each case lets a tile land exactly on the limit in one frame and checks who is
// leftmost, the pictures and the x values.
TEST(RoadStepRing, TilesWrapAndKeepPicturesBackward) {
  struct Case {
    const char* what;
    double speed, chance, extra;
    const char* seen;  // leftmost tile, extras of tiles 0 and 22, pictures of 0 and 22, x of 0 and 1
  } cases[] = {
      // Tile 0 lands exactly on -600: it wraps to the right end; an unknown
      // road type keeps its picture, and chance 100 copies even -1.
      {"lands on the span's end", -10, 100, -1, "1 -1 5 100 122 872 -536"},
      {"chance 0 keeps the old extra", -10, 0, 7, "1 5 5 100 122 872 -536"},
      // Tile 22 reaches 840: it becomes the leftmost with its own pictures.
      {"backward keeps pictures", 10, 100, -1, "22 5 5 100 122 -568 -504"},
  };
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 3;
    Driving(w, [&](const CScriptFrame& f) {
      // At a place the speed of the road comes from the car's move, so the hook below can choose
      // both direction and distance.
      Set(f, rc_mode, CValue("destination"));
      Set(f, rc_road_parts, CValue(23));
      Set(f, rc_road_part_w, CValue(64));
      // Left and right hold tile indices, not pixels. They must agree with the x values filled in
      // below, where tile 0 is the leftmost and tile 22 the rightmost.
      Set(f, rc_road_part_left, CValue(0));
      Set(f, rc_road_part_right, CValue(22));
      Set(f, rc_road_extra_sprite, CValue(c.extra));
      Set(f, rc_rp_extra_sprite_chance, CValue(c.chance));
      Set(f, rc_road_type, CValue("no such road"));
      // Forward, tile 0 goes from -590 to -600 and wraps to -600 + 1472 = 872, while tile 1 comes
      // to -536. Backward, tile 0 starts at 840 - 1408 - 10 = -578, so tile 22 reaches 840 after
      // 10 px and tiles 0 and 1 stand at -568 and -504.
      const double start = c.speed < 0 ? -590 : 840 - 64 * 22 - 10;
      for (int k = 0; k < 23; ++k) {
        f.Of(Road(f), rc_road_part_x)[k] = CValue(start + 64 * k);
        f.Of(Road(f), rc_road_part_y_extra)[k] = CValue(0);
        // Each tile gets its own picture number, so a swapped or replaced picture shows, while the
        // extras all start at 5 to make a new one stand out.
        f.Of(Road(f), rc_rp_sprite)[k] = CValue(100 + k);
        f.Of(Road(f), rc_rp_extra_sprite)[k] = CValue(5);
      }
    });
    std::string seen;
    // At a place the scenery follows the car's move along it: this frame, by c.speed.
    w.before = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      // The destination block derives dest_pos from car_pos over the place's length.
      Set(f, rc_old_dest_pos, CValue(0));
      Set(f, rc_next_dest_length, CValue(100));
      // The scenery moves against the car, so the sign is turned round: a wanted speed of -10
      // needs the car 10 px further along.
      Set(f, rc_car_pos, CValue(-c.speed));
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      const CValue x = f.Of(Road(f), rc_road_part_x).Get(), extra = f.Of(Road(f), rc_rp_extra_sprite).Get();
      const CValue pic = f.Of(Road(f), rc_rp_sprite).Get();
      seen = StatsWorld_Number(Num(f, rc_road_part_left)) + " " + StatsWorld_Number(extra[0].Real()) + " " +
             StatsWorld_Number(extra[22].Real()) + " " + StatsWorld_Number(pic[0].Real()) + " " +
             StatsWorld_Number(pic[22].Real()) + " " + StatsWorld_Number(x[0].Real()) + " " +
             StatsWorld_Number(x[1].Real());
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
  }
}

TEST(RoadStepFrame, OutsideTheGameRoomNothingChanges) {
  StatsWorld w;
  w.frames = 9;
  Driving(w);
  std::vector<double> t;
  w.before = [&](const CScriptFrame& f, int n) {
    // The room change is asked for in frame 4 and takes effect after the step that asks for it, so
    // the readings begin with frame 6.
    if (n == 4) f.Call(fn_room_goto, {CValue(0)});
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // Adds up progress, road speed and wheel angle, so that one number shows whether the scene is
    // still moving. The first and the last of the four readings must be equal.
    if (n >= 6) t.push_back(Num(f, rc_road_t) + Num(f, rc_road_part_speed) + Num(f, rc_car_wheel_angle));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], t[3]);
}

// The first animation has three pictures and moves on by one a frame: from 0 it shows 1 and 2, and
// where 3 would come the sprite changes to 2915 at picture 0. That one then runs through 0 to 3
// again and again.
TEST(RoadStepHitchhiker, FirstAnimationPlaysOnceThenTheLoop) {
  StatsWorld w;
  w.frames = 12;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_mode, CValue("stopped"));
    Set(f, rc_hh_exists, CValue(true));
    Set(f, rc_hh_sprite, CValue(2917));
    Set(f, rc_hh_iis, CValue(3));
    Set(f, rc_hh_is, CValue(1));
    Set(f, rc_hh_ii, CValue(0));
  });
  std::vector<std::string> seen;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2) seen.push_back(StatsWorld_Number(Num(f, rc_hh_sprite)) + ":" + StatsWorld_Number(Num(f, rc_hh_ii)));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"2917:1", "2917:2", "2915:0", "2915:1", "2915:2", "2915:3", "2915:0",
                                            "2915:1", "2915:2", "2915:3", "2915:0"}));
}

// Passing a hitchhiker counts only with nobody aboard; the buttons go with any answer.
TEST(RoadStepHitchhiker, AnswersToTheStopQuestion) {
  // passes is the expected growth of counter 6, active tells whether the question is still open
  // afterwards, and call is the one script call expected. An empty call stands for the case in
  // which no answer has been given yet.
  struct Case {
    const char* choice;
    int riders;
    double passes;
    bool active;
    const char* call;
  } cases[] = {{"leave", 0, 1, false, "scr_create_road_temp_object(91, 480, 0, 0)"},
               {"leave", 1, 0, false, "scr_create_road_temp_object(91, 480, 0, 0)"},
               {"stop", 0, 0, false, "scr_car_stop(hh)"},
               {"none", 0, 0, true, ""}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 3;
    // The result depends on the argument: sign id 1 gives 91, so the 91 in the expected call
    // proves that the sign's id was looked up.
    w.answers["scr_hh_get_sprite"] = [](const CScriptFrame& f) { return CValue(f.Arg(0).Real() + 90); };
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_mode, CValue("stopped"));
      Set(f, rc_hh_active, CValue(true));
      // This is an index into the sign arrays, and the id stored at that place, 1, names the
      // hitchhiker.
      Set(f, rc_hh_sign_number, CValue(0));
      f.Of(Road(f), rc_road_sign_id)[0] = CValue(1);
      const CValue buttons = road_kit::Make(f, "obj_hh_stop_buttons");
      f.Of(buttons, rc_choice) = CValue(c.choice);
      Set(f, rc_hh_close_buttons, buttons);
      const CValue social = road_kit::Make(f, "obj_social_ui");
      f.Of(social, rc_hhs) = CValue(c.riders);
      f.Of(social, rc_slots) = CValue(0);  // the run record reads the seats
    });
    double passes0 = 0, passes = 0;
    bool active = false, buttons = false;
    w.before = [&](const CScriptFrame& f, int n) {
      // The counter is compared with its value just before the frame, so whatever it holds at the
      // start of the run does not matter.
      if (n == 2) passes0 = road_kit::Num(road_kit::Counter(f, 6));
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      passes = road_kit::Num(road_kit::Counter(f, 6));
      active = f.Of(Road(f), rc_hh_active).Get().Bool();
      buttons = road_kit::Exists(f, "obj_hh_stop_buttons");
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.choice;
    EXPECT_EQ(passes - passes0, c.passes) << c.choice << c.riders;
    EXPECT_EQ(active, c.active) << c.choice;
    // The buttons must exist exactly as long as the question is open, so the same expected flag
    // serves for both.
    EXPECT_EQ(buttons, c.active) << c.choice;
    if (*c.call != 0) {
      // Cuts the name off before the bracket, because calls are looked up by name and compared
      // with their arguments.
      const std::string name = std::string(c.call).substr(0, std::string(c.call).find('('));
      EXPECT_EQ(StatsWorld_Calls(w, name), (std::vector<std::string>{c.call})) << c.choice;
    }
  }
}

// The car covers the way from 20 to 32 in 60 equal steps of 12 / 60 = 0.2. The first step falls in
// frame 2, so the sixtieth, which ends the pull-in, falls in frame 61.
TEST(RoadStepSideStop, PullInIsLinearAndTriggersOnce) {
  StatsWorld w;
  // Runs a few frames past the end in frame 61, so that a second trigger of the side stop would be
  // counted.
  w.frames = 66;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_mode, CValue("side_stop_slow_down"));
    Set(f, rc_side_stop_slow_down_start, CValue(20));
    Set(f, rc_side_stop_start_x_car_pos, CValue(32));
    Set(f, rc_stop_car_speed_x, CValue(10));
    Set(f, rc_dest_car_dist, CValue(0));
  });
  std::vector<double> pos, speed;
  std::string end;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2 && n <= 4) pos.push_back(Num(f, rc_car_pos));
    if (n >= 2 && n <= 4) speed.push_back(Num(f, rc_road_part_speed));
    if (n == 61) {
      end = std::string(f.Of(Road(f), rc_mode).Get().Text()) + " " + f.Of(Road(f), rc_dest_mode).Get().Text() + " " +
            StatsWorld_Number(Num(f, rc_car_pos)) + " " + StatsWorld_Number(Num(f, rc_car_speed_x));
    }
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_NEAR(pos[0], 20.2, 1e-9);
  EXPECT_NEAR(pos[1] - pos[0], 0.2, 1e-9);
  EXPECT_NEAR(pos[2] - pos[1], 0.2, 1e-9);
  // The road scrolls steadily: 0.2 % of 72,000 px a frame.
  EXPECT_NEAR(speed[1], -144, 1e-6);
  EXPECT_NEAR(speed[2], -144, 1e-6);
  // The intro's first frame runs in the frame the pull-in ends; it rolls
  // the car from the strip's start (no option here: to 0).
  EXPECT_EQ(end, "side_stop intro 0 0");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_trigger_side_stop").size(), 1u);
}

// The scene is stopped for the inventory but has none open, so the step must start the car again
// by itself. A black-out on the screen must hold this back, along with the road movement and the
// tyre sound.
TEST(RoadStepStops, ClosedInventoryDrivesOnUnlessABlackOut) {
  for (bool blackOut : {false, true}) {
    StatsWorld w;
    w.frames = 3;
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_road_mode, CValue("stopped"));
      Set(f, rc_stop_mode, CValue("inventory"));
      Set(f, rc_stopped, CValue(true));
      Set(f, rc_road_type, CValue("rough"));
      if (blackOut) road_kit::Make(f, "obj_black_out");
    });
    std::string seen;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 2)
        seen = std::string(f.Of(Road(f), rc_road_mode).Get().Text()) +
               (f.Of(Road(f), rc_starting_up).Get().Bool() ? " starting" : " standing");
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    EXPECT_EQ(seen, blackOut ? "stopped standing" : "driving starting");
    EXPECT_EQ(StatsWorld_Calls(w, "scr_road_y_tween"),
              blackOut ? std::vector<std::string>{} : std::vector<std::string>{"scr_road_y_tween(196, undefined)"});
    EXPECT_EQ(StatsWorld_Calls(w, "scr_sound_tire_condition_change").size(), blackOut ? 0u : 1u);
  }
}

// No new-quest notice for a rider whose help quest the run has finished.
TEST(RoadStepStops, PickedUpHitchhikerQuestNotice) {
  // Two pairs suppress the notice: "suit" with counter 35 and "hiker" with counter 66. The third
  // case crosses them to show that a counter belongs to one rider, and -1 sets neither.
  struct Case {
    const char* dev;
    int counter;
    bool notice;
  } cases[] = {{"suit", 35, false}, {"hiker", 66, false}, {"suit", 66, true}, {"hiker", -1, true}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 3;
    w.answers["scr_hh_get_pick_up_quest"] = [](const CScriptFrame&) { return CValue(12); };
    w.answers["scr_hh_get_dev_name"] = [&](const CScriptFrame&) { return CValue(c.dev); };
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_road_mode, CValue("stopped"));
      Set(f, rc_stop_mode, CValue("hh"));
      Set(f, rc_hh_exists, CValue(false));
      Set(f, rc_picked_up_hh, CValue(true));
      const CValue stats = Obj(f, "obj_stats_controller");
      // Both counters are cleared first, so the one the case sets is the only one of the two that
      // can be true.
      f.Of(stats, rc_counter)[35] = CValue(false);
      f.Of(stats, rc_counter)[66] = CValue(false);
      if (c.counter >= 0) f.Of(stats, rc_counter)[c.counter] = CValue(true);
    });
    ASSERT_EQ(RoadWorld_Run(w), "") << c.dev;
    EXPECT_EQ(StatsWorld_Calls(w, "scr_create_quest_notification_new_quest").size(), c.notice ? 1u : 0u)
        << c.dev << " " << c.counter;
  }
}

// The chance is 100, so the roll cannot fail and the number of breaks depends on whether the
// frames were counted at all. Racing and standing must both leave it at zero.
TEST(RoadStepChanges, PeeBreaksRollEveryTwoHundredMovingFrames) {
  struct Case {
    const char* what;
    bool racing, standing;
    size_t breaks;
  } cases[] = {{"moving", false, false, 1}, {"race", true, false, 0}, {"standing", false, true, 0}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 205;
    w.answers["scr_road_event_enemy_get_id"] = [](const CScriptFrame&) { return CValue(6); };
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_do_pee_breaks, CValue(true));
      Set(f, rc_pee_break_chance, CValue(100));
      ::Global(rc_RACING) = CValue(c.racing);
      // Being stuck in a traffic jam keeps the road still, and the jam's length goes far beyond
      // the 205 frames, so the car does not start to move during the run.
      if (c.standing) {
        Set(f, rc_traffic_jam, CValue(true));
        Set(f, rc_traffic_jam_stuck, CValue(true));
        Set(f, rc_traffic_jam_time, CValue(100000));
      }
    });
    int at = 0;
    double wait = 0;
    w.after = [&](const CScriptFrame& f, int n) {
      if (at == 0 && !StatsWorld_Calls(w, "scr_road_controller_start_road_event").empty()) {
        at = n;
        // Read in the frame of the break itself, because the wait before the next one is set
        // there: 400 frames instead of the first 200.
        wait = Num(f, rc_pee_break_time);
      }
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    ::Global(rc_RACING) = CValue(false);
    EXPECT_EQ(StatsWorld_Calls(w, "scr_road_controller_start_road_event").size(), c.breaks) << c.what;
    // Without a break there is no frame and no wait to compare.
    if (c.breaks == 0) continue;
    // The scene starts moving in step 2 (its first road speed), so the roll is 200 frames later.
    EXPECT_EQ(at, 202) << c.what;
    EXPECT_EQ(wait, 400) << c.what;
  }
}

TEST(RoadStepChanges, IndustryAtAQuarterUnlessBoundForTheMountainTop) {
  for (bool mountain : {false, true}) {
    StatsWorld w;
    w.frames = 12;
    Driving(w, [&](const CScriptFrame& f) {
      // Five steps of 1 from here give 1800, a quarter of 7200, in frame 6. That leaves a few
      // frames for the effects before the reading in frame 10.
      Set(f, rc_road_t, CValue(1795));
      Set(f, rc_road_id, CValue(1));
      const CValue map = road_kit::Make(f, "obj_map");
      f.Of(map, rc_show) = CValue(false);  // the run record looks whether the map is open
      f.Of(map, rc_road_industry)[0] = CValue(-1);
      // Indexed by road_id, which is 1 here, and given as a share of the road: 0.25 is the place
      // the car reaches.
      f.Of(map, rc_road_industry)[1] = CValue(0.25);
      // Place 9 is entered at index 5 alone. Selecting 9 makes the trip one to the mountain top,
      // while 4 matches none of the six entries.
      for (int i = 0; i < 6; ++i) f.Of(map, rc_special_dest)[i] = CValue(i == 5 ? 9 : -1);
      f.Of(map, rc_dest_selected) = CValue(mountain ? 9 : 4);
      f.Of(road_kit::Make(f, "obj_traffic_controller"), rc_pause_all_cars) = CValue(false);
    });
    double rise = 0;
    bool paused = false;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 10) return;
      rise = Num(f, rc_mountain_trail_y_extra);
      paused = road_kit::Flag(road_kit::Read(f, "obj_traffic_controller", rc_pause_all_cars));
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    EXPECT_EQ(
        StatsWorld_Calls(w, "scr_bg_get_id"),
        mountain ? std::vector<std::string>{} : std::vector<std::string>{"scr_bg_get_id(industry_3_short_lived)"});
    EXPECT_EQ(paused, mountain);
    // The mountain trip raises the trail instead of showing the industry: by frame 10 it must have
    // risen by more than 15, and on the ordinary trip it must not.
    EXPECT_EQ(rise > 15, mountain);
  }
}

TEST(RoadStepMotion, MotorwayStreetLightEveryFourHundredPixels) {
  StatsWorld w;
  w.frames = 86;
  Driving(w, [](const CScriptFrame& f) { Set(f, rc_road_type, CValue("motorway")); });
  int lights = 0;
  std::string first;
  w.after = [&](const CScriptFrame& f, int n) {
    // Frame 85 lies between the second light, due after 80 moving frames, and the third, due after
    // 120.
    if (n != 85) return;
    const CValue index = Obj(f, "obj_street_light");
    lights = f.Call(fn_instance_number, {index}).Int();
    // Index 0 takes the first light found, which the expected x of 40 identifies as the older one:
    // 480 less 44 frames of 10 px.
    const CValue light = f.Call(fn_instance_find, {index, CValue(0)});
    first = StatsWorld_Number(f.Of(light, rc_draw_x).Get().Real()) + " " +
            (f.Of(light, rc_way_back).Get().Bool() ? "back" : "ahead") + " " +
            (f.Of(light, rc_front).Get().Bool() ? "front" : "behind");
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // 10 px a frame from step 2: lights after 40 and 80 frames; the first has
  // scrolled with the road since it was made at 480 (44 End Steps).
  EXPECT_EQ(lights, 2);
  EXPECT_EQ(first, "40 back behind");
}

// A scripted car of the step's list: its update notes the x it was given.
ROAD_VAR(controlled_car);
ROAD_VAR(controlled_car_identifier);
ROAD_VAR(controlled_cars);
ROAD_VAR(clear_controlled_car_timer_active);
ROAD_VAR(x);
ROAD_VAR(update);
ROAD_VAR(name);
// Global for the same reason as g_stages: the update is a free script function and has no access
// to a test's locals.
std::vector<std::string> g_updates;
// The macro defines a function whose name has the prefix qxl_Script_, which the constructor below
// needs in order to hand it out as a method.
QXL_SCRIPT(road_step_test_car_update) {
  g_updates.push_back(Game_TextOf(f.Self(rc_name).Get()) + " " + StatsWorld_Number(f.Self(rc_x).Get().Real()));
}
QXL_CONSTRUCTOR(road_step_test_car) {
  f.Self(rc_name) = f.Arg(0);
  f.Self(rc_x) = f.Arg(1);
  // Bound as a method, the update runs with the car itself as Self, so the name and x it notes are
  // those of that car at that moment.
  f.Self(rc_update) = f.Method(&qxl_Script_road_step_test_car_update);
}

// Every step, in any mode of the scene, the "center_car" stands at 240 and
// the "mouse_car" at the pointer's x when their update runs, whoever moved
// them in between; a car of another name keeps its x.
TEST(RoadStepFrame, ScriptedCarsArePlacedByNameBeforeEachUpdate) {
  StatsWorld w;
  w.frames = 6;
  // The test keeps the cars as well, so that the before hook can move them directly between steps.
  std::vector<CValue> cars;
  Driving(w, [&](const CScriptFrame& f) {
    const char* names[] = {"center_car", "mouse_car", "truck"};
    for (int i = 0; i < 3; ++i) {
      // The starting x values of 300 to 302 match no expected value, so a position left over from
      // creation would show.
      cars.push_back(f.New(qxl_id_road_step_test_car, {CValue(names[i]), CValue(300 + i)}));
      f.Of(Road(f), rc_controlled_car)[i] = cars.back();
      f.Of(Road(f), rc_controlled_car_identifier)[i] = CValue(names[i]);
    }
    Set(f, rc_controlled_cars, CValue(3));
    Set(f, rc_clear_controlled_car_timer_active, CValue(false));
  });
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    // Emptied before each step, so a line holds the updates of one step, in the order of the
    // controller's list.
    g_updates.clear();
    if (n < 3) return;
    // The pointer moves, and a scene moves every car between the steps.
    ::Global(rc_MX) = CValue(50.0 * n);
    // All three are moved away, so 240 and the pointer's x can come only from the step placing the
    // cars before it calls their update. The truck keeps 1000 + n.
    for (const CValue& car : cars) f.Of(car, rc_x) = CValue(1000 + n);
    // From here on the scene is at a destination: the last two of the four lines show that the
    // placing does not depend on the drive.
    if (n == 5) Set(f, rc_mode, CValue("destination"));
  };
  w.after = [&](const CScriptFrame&, int n) {
    if (n < 3) return;
    std::string line;
    for (const std::string& u : g_updates) line += u + "; ";
    seen.push_back(line);
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // The middle numbers are the pointer's 50 x n for frames 3 to 6, that is 150 to 300, read in the
  // same step in which the pointer was set.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "center_car 240; mouse_car 150; truck 1003; ", "center_car 240; mouse_car 200; truck 1004; ",
                      "center_car 240; mouse_car 250; truck 1005; ", "center_car 240; mouse_car 300; truck 1006; "}));
}

}  // namespace road_step_test
