// Places along the road in the road test world: the intro onto a place,
// moving the car along it, the glide between options, the interact hint and
// the prompt answer, the road log, loading a side stop and its sign.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadScripts.h"
#include "game/road/step/PlaceNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/road/road_world.h"

namespace place_test {

using road_kit::Obj;

// Each name declared here is read below through a binding with the rc_ prefix, such as
// rc_road_time.
ROAD_VAR(road_log_stat_entries);
ROAD_VAR(road_log_stat_amount);
ROAD_VAR(road_log_stat_time);
ROAD_VAR(road_time);
ROAD_VAR(dmg_stat);
ROAD_VAR(dmg_stat_amount_max);
ROAD_VAR(lowest_durability);
ROAD_VAR(car_health_max);
ROAD_VAR(side_stop_option_w);
ROAD_VAR(side_stop_option_type);
ROAD_VAR(side_stop_shop);
ROAD_VAR(side_stop_start_x);
ROAD_VAR(side_stop_name);
ROAD_VAR(option_sprite);
ROAD_VAR(money);
ROAD_VAR(car_health);

// The controller is looked up again on each call, so the helpers below need the game room to have
// one. Tests that sample from the first frame check road_kit::Exists first.
CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
// NAN is the fallback for a value that is no number. It equals nothing, so a missing field fails
// EXPECT_EQ and EXPECT_NEAR instead of passing as 0.
double Num(const CScriptFrame& f, const CVariableBinding& b) { return road_kit::Num(f.Of(Road(f), b).Get(), NAN); }
double At(const CScriptFrame& f, const CVariableBinding& b, int i) {
  return road_kit::Num(f.Of(Road(f), b)[i].Get(), NAN);
}
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }
// The value stays in a local while its characters are copied into the returned string. A field
// that holds no text gives "?", which matches none of the expected modes.
std::string Text(const CScriptFrame& f, const CVariableBinding& b) {
  const CValue v = f.Of(Road(f), b).Get();
  return v.Text() != nullptr ? v.Text() : "?";
}

// Logging stand-ins for the scripts of other parts the place calls.
std::string Arg(const CValue& v) {
  // Numbers go through StatsWorld_Number, so the expected strings in the tests must use the same
  // formatting. A value that is neither number nor text is logged as "undefined".
  if (road_kit::IsNumber(v)) return StatsWorld_Number(v.Real());
  if (v.Text() != nullptr) return v.Text();
  return "undefined";
}
// Logs the call as "name(a, b)" in the world's list, then hands the same frame to the test's
// answer, which can therefore read the arguments. Without an answer the script returns a default
// CValue.
CValue StandIn(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  // The scripts stay bound as globals, so a call made while no world is set must do nothing.
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Arg(f.Arg(i));
  w->calls.push_back(call + ")");
  // The answer is looked up at the time of the call, so a test may fill w.answers after Place and
  // before the run.
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}
// clang-format off
#define PLACE_STAND_INS(X) \
  X(scr_can_move_car) X(scr_input_rclick) X(scr_input_rclick_pressed) X(scr_car_window_close) X(input_check) \
  X(input_check_pressed) X(input_value) X(scr_create_dest_dot) X(scr_quest_got) X(scr_race_complete) \
  X(scr_sound_fade_out) X(scr_trigger_dest_arrived) X(scr_leave_dest) X(scr_map_open) \
  X(scr_input_deactivate_mouse) X(scr_destination_option_get_id) X(scr_destination_option_get_sprite) \
  X(scr_destination_option_get_type) X(scr_create_shop) X(scr_trait_gain) X(scr_trigger_side_stop_slow_down) \
  X(scr_top_close_button_active)
// clang-format on
#define PLACE_STAND_IN(name) \
  QXL_SCRIPT(place_stand_in_##name) { f.Return(StandIn(f, #name)); }
PLACE_STAND_INS(PLACE_STAND_IN)
#define PLACE_BINDING(name) inline CVariableBinding bind_##name{#name};
PLACE_STAND_INS(PLACE_BINDING)
void BindStandIns() {
#define PLACE_BIND(name) ::Global(bind_##name) = CValue::Method(&qxl_Script_place_stand_in_##name, nullptr);
  PLACE_STAND_INS(PLACE_BIND)
#undef PLACE_BIND
}

// Writes the items into an array field of target.
void List(const CScriptFrame& f, const CValue& target, const CVariableBinding& b, std::initializer_list<CValue> items) {
  // Writes from element 0 upwards and clears nothing beyond the last item: a shorter list written
  // over a longer one keeps the old tail.
  int32_t i = 0;
  for (const CValue& v : items) f.Of(target, b)[i++] = v;
}

// A place scene, set up and standing: a destination of 2000 px with a
// building at 600 and a person at 1200 (talked to 40 px in).
void Place(StatsWorld& w, const char* mode, std::function<void(const CScriptFrame&)> extra = nullptr) {
  // Nothing runs yet: both closures are stored for RoadWorld_Run. The first needs no controller,
  // while the second writes the controller's fields and so belongs to the moment when it exists.
  w.scene = [](const CScriptFrame&) { BindStandIns(); };
  // The mode is kept as a bare pointer, so it must outlive the run, as the literals in the tests
  // do. The extra function is copied, but what it captures by reference must also live until the
  // run ends.
  w.scene2 = [mode, extra](const CScriptFrame& f) {
    Set(f, rc_initialized, CValue(true));
    Set(f, rc_mode, CValue(mode));
    Set(f, rc_dest_mode, CValue("normal"));
    Set(f, rpl_next_dest_options, CValue(2));
    Set(f, rc_next_dest_length, CValue(2000));
    Set(f, rc_drag_mult, CValue(1));
    List(f, Road(f), rc_next_dest_option_x, {CValue(600), CValue(1200)});
    List(f, Road(f), rc_next_dest_option_bar_x, {CValue(30), CValue(60)});
    List(f, Road(f), rpl_next_dest_option, {CValue("building"), CValue("person")});
    List(f, Road(f), rpl_next_dest_option_person_id, {CValue(-1), CValue(0)});
    List(f, road_kit::Make(f, "obj_people_list"), rpl_person_interact_x, {CValue(40)});
    // Runs last, so a test can replace any of the values above, for example "normal" by "intro" or
    // two options by none.
    if (extra) extra(f);
  };
}

// Samples every frame of the intro and compares the last one with the goal. An ease-out of the
// form 1 - 2^(-10t) stops at 1023/1024 of its way, so the side stop's 40 ends at 39.9609375 and
// the race's 55 at about 54.9463, while the even steps reach 30 exactly.
TEST(PlaceIntro, RollsOntoTheFirstOptionAndEndsByKind) {
  struct Case {
    const char* what;
    const char* mode;
    bool racing;
    int frames;       // the intro's length
    double goal;      // car_pos at its end
    bool linear;      // even steps (else an ease-out)
    const char* end;  // the one call that ends it
  } cases[] = {
      {"destination", "destination", false, 120, 30, true, "scr_trigger_dest_arrived()"},
      {"side stop", "side_stop", false, 120, 40 * (1 - std::pow(2.0, -10)), false, ""},
      // (This world's runs end by 400 frames: the race's own length is set shorter here.)
      {"race", "destination", true, 200, 55 * (1 - std::pow(2.0, -10)), false, "scr_race_complete()"},
  };
  for (const Case& c : cases) {
    StatsWorld w;
    // Eight frames more than the intro leave room for the frames before the controller exists and
    // for at least one sample after the end.
    w.frames = c.frames + 8;
    Place(w, c.mode, [&](const CScriptFrame& f) {
      // Replaces the standing scene of Place: the intro starts at time 0, and the samples below
      // begin once this field holds a number of 0 or more.
      Set(f, rc_dest_mode, CValue("intro"));
      Set(f, rc_dest_intro_t, CValue(0));
      // The side stop's fields are set in all three cases, so its drawn position can be checked in
      // each of them.
      Set(f, rc_side_stop_exists, CValue(true));
      Set(f, rc_side_stop_options, CValue(1));
      List(f, Road(f), rpl_side_stop_option_bar_x, {CValue(40)});
      Set(f, rpl_side_stop_length, CValue(500));
      if (c.racing) {
        // The race has six options, and the list overwrites the two bars set by Place. The race's
        // goal of 55 lies 5 past the last bar, 50. The options' x values stay, so the person is
        // still at 1200.
        Set(f, rpl_next_dest_options, CValue(6));
        List(f, Road(f), rc_next_dest_option_bar_x,
             {CValue(10), CValue(20), CValue(30), CValue(40), CValue(45), CValue(50)});
        // 77 is an arbitrary handle that has to come back as the first argument of
        // scr_sound_fade_out.
        f.Of(road_kit::Make(f, "obj_race_controller"), rpl_race_car_loop) = CValue(77);
        Set(f, rpl_dest_intro_time_race, CValue(200));
      }
      ::Global(rc_RACING) = CValue(c.racing);
    });
    // Index k holds the state after k + 1 steps of the intro, because the first sample is taken
    // after the first step.
    std::vector<double> pos;
    std::vector<std::string> modes;
    std::vector<double> current;
    double personX = NAN, sideX = NAN;
    w.after = [&](const CScriptFrame& f, int) {
      // The first frames have no controller to read, and a controller without an intro time gives
      // the fallback -1. Both are skipped, so they don't shift the indices.
      if (!road_kit::Exists(f, "obj_road_controller")) return;
      if (road_kit::Num(f.Of(Road(f), rc_dest_intro_t).Get(), -1) < 0) return;
      pos.push_back(Num(f, rc_car_pos));
      modes.push_back(Text(f, rc_dest_mode));
      current.push_back(Num(f, rc_current_dest_option));
      // Taken just once, on the intro's last frame. The drawn x moves against the car, so adding
      // car_pos cancels the car's position and leaves 50 plus the option's place on the bar.
      if (modes.size() == static_cast<size_t>(c.frames)) {
        personX = At(f, rpl_next_dest_option_draw_x, 1) + Num(f, rc_car_pos);
        sideX = At(f, rpl_side_stop_option_draw_x, 0) + Num(f, rc_car_pos);
      }
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    ::Global(rc_RACING) = CValue(false);
    // Checked with ASSERT because the indices below would read past the vector if the intro had
    // been sampled too few times.
    ASSERT_GE(pos.size(), static_cast<size_t>(c.frames) + 1) << c.what;
    // With 120 frames this is index 119, the state after the 120th step. Index 118 must still be
    // in the intro with no option chosen (-1), which pins the length to the exact frame.
    const size_t last = static_cast<size_t>(c.frames) - 1;
    EXPECT_EQ(modes[last - 1], "intro") << c.what;
    EXPECT_EQ(current[last - 1], -1) << c.what;
    EXPECT_EQ(modes[last], "normal") << c.what;
    EXPECT_EQ(current[last], 0) << c.what;
    EXPECT_NEAR(pos[last], c.goal, 1e-9) << c.what;
    if (c.linear) {
      // 30 over 120 frames is 0.25 a frame, checked at the first step and again in the middle.
      EXPECT_NEAR(pos[0], c.goal / c.frames, 1e-9) << c.what;
      EXPECT_NEAR(pos[60] - pos[59], c.goal / c.frames, 1e-9) << c.what;
    } else {
      // An ease-out covers most of its way early. For the side stop the even step would be 0.33,
      // while the exponential curve gives about 2.2 on its first frame, well above the limit of
      // 0.67.
      EXPECT_GT(pos[0], c.goal / c.frames * 2) << c.what;
    }
    // A person's place is its x - 64 + its talking offset; the car is at the middle (50).
    EXPECT_NEAR(personX, 50 + (1200 - 64 + 40) / 2000.0 * 100, 1e-9) << c.what;
    // The side stop's option stands at 40 on its own bar, so it is drawn at 90 once the car's
    // position is cancelled.
    EXPECT_NEAR(sideX, 50 + 40, 1e-9) << c.what;
    const auto arrived = StatsWorld_Calls(w, "scr_trigger_dest_arrived");
    const auto raceEnd = StatsWorld_Calls(w, "scr_race_complete");
    // The sum of both lists shows that one end call was made and that the other kind was not. The
    // side stop expects neither.
    EXPECT_EQ(arrived.size() + raceEnd.size(), std::string(c.end).empty() ? 0u : 1u) << c.what;
    if (!std::string(c.end).empty()) {
      // Takes the list that has the entry and compares the whole call, so stray arguments would
      // fail as well.
      EXPECT_EQ((arrived.empty() ? raceEnd : arrived)[0], c.end) << c.what;
    }
    // Comparing the whole list requires one single change of the sound mode in the run, to idle.
    EXPECT_EQ(StatsWorld_Calls(w, "scr_sound_pc_change_mode"),
              std::vector<std::string>{"scr_sound_pc_change_mode(idle)"})
        << c.what;
    size_t sounds = 0;
    // Only calls with exactly this one argument count, so other sounds played in the run don't
    // disturb the number.
    for (const std::string& s : StatsWorld_Calls(w, "scr_sfx_play")) sounds += s == "scr_sfx_play(131)";
    // One call for each of the 200 intro frames of the race, and none in the other cases. The fade
    // below is repeated every frame in the same way.
    EXPECT_EQ(sounds, c.racing ? 200u : 0u) << c.what;
    const auto fades = StatsWorld_Calls(w, "scr_sound_fade_out");
    EXPECT_EQ(fades.size(), c.racing ? 200u : 0u) << c.what;
    if (c.racing && !fades.empty()) {
      EXPECT_EQ(fades[0], "scr_sound_fade_out(77, 180)");
    }
  }
}

// One frame of a drag after the press, then one frame released.
TEST(PlaceMoving, DragGoalMayPassTheEndsButTheCarStaysOnThePlace) {
  // Moving the pointer left sends the car forward. Away from the ends, the speed left after the
  // frame is 0.9 of the distance moved: 0.3 gives 0.27, 1.5 gives 1.35 and 0.1 gives 0.09. At the
  // end the car moves only from 99.9 to 100, yet keeps a speed of 1.
  struct Case {
    const char* what;
    double start, dx;  // car_pos, pointer move (left is negative)
    bool wheels;
    double pos, speed;  // after the dragging frame
  } cases[] = {
      {"mid", 50, -40, true, 50.3, 0.27},
      {"goal past the end", 95, -1000, true, 96.5, 1.35},
      {"goal past the start", 5, 1000, true, 3.5, -1.35},
      {"car held at the end", 99.9, -1000, true, 100, 1},
      {"no wheels: 30 times slower", 50, -400, false, 50.1, 0.09},
  };
  for (const Case& c : cases) {
    StatsWorld w;
    // Frame 3 presses, frame 4 drags and frame 5 coasts. The frames after that are not sampled.
    w.frames = 7;
    int frame = 0;
    Place(w, "destination", [&](const CScriptFrame& f) {
      Set(f, rc_car_pos, CValue(c.start));
      // There are no options to stand at, but the current one is preset to 2, so the later change
      // to -1 can only come from the drag.
      Set(f, rpl_next_dest_options, CValue(0));
      Set(f, rc_current_dest_option, CValue(2));
    });
    w.answers["scr_can_move_car"] = [](const CScriptFrame&) { return CValue(true); };
    // The two answers stand for a filled slot (3) and an empty one (-1), the difference between
    // the cases with and without wheels.
    w.answers["scr_upgrade_in_slot"] = [&](const CScriptFrame&) { return CValue(c.wheels ? 3 : -1); };
    // Held on frames 3 and 4 but newly pressed on 3 only. Both answers read the frame variable,
    // which the before hook sets ahead of the step.
    w.answers["scr_input_rclick"] = [&](const CScriptFrame&) { return CValue(frame == 3 || frame == 4); };
    w.answers["scr_input_rclick_pressed"] = [&](const CScriptFrame&) { return CValue(frame == 3); };
    double pressPos = NAN, pressOption = NAN, pos = NAN, speed = NAN, option = NAN, coastPos = NAN, coastSpeed = NAN;
    // Starts at a value other than the expected 0, so a sample that was never taken fails the
    // check.
    size_t closesAtPress = 9;
    w.before = [&](const CScriptFrame& f, int n) {
      // The frame number has to be set before the step, since the input answers depend on it. The
      // pointer stays at 240 through the press and moves on frame 4, so the press alone carries no
      // motion.
      frame = n;
      ::Global(rc_MX) = CValue(n <= 3 ? 240 : 240 + c.dx);
      (void)f;
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 3) {
        pressPos = Num(f, rc_car_pos);
        pressOption = Num(f, rc_current_dest_option);
        closesAtPress = StatsWorld_Calls(w, "scr_car_window_close").size();
      }
      if (n == 4) {
        pos = Num(f, rc_car_pos);
        speed = Num(f, rc_drag_speed);
        option = Num(f, rc_current_dest_option);
      }
      if (n == 5) {
        coastPos = Num(f, rc_car_pos);
        coastSpeed = Num(f, rc_drag_speed);
      }
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    // A press without motion keeps the option and the window.
    EXPECT_EQ(pressPos, c.start) << c.what;
    EXPECT_EQ(pressOption, 2) << c.what;
    EXPECT_EQ(closesAtPress, 0u) << c.what;
    // The first case ends at 50.3, a move of 0.3. The two goals beyond the ends both give a move
    // of 1.5, although the pointer went 1000 px.
    EXPECT_NEAR(pos, c.pos, 1e-9) << c.what;
    EXPECT_NEAR(speed, c.speed, 1e-9) << c.what;
    EXPECT_EQ(option, -1) << c.what;
    // Released, the car coasts on the drag's speed, decaying by a tenth.
    const double coast = std::abs(c.speed) > 0.02 ? c.speed * 0.9 : 0;
    // With wheels, 0.27 coasts at 0.243. Without them the speed is first held within 0.1, which
    // leaves 0.09 as it is, and then decays to 0.081.
    EXPECT_NEAR(coastSpeed, c.wheels ? coast : std::clamp(c.speed, -0.1, 0.1) * 0.9, 1e-9) << c.what;
    // The new speed is added after the decay: 50.3 + 0.243 gives 50.543. The car held at the end
    // stays at 100, whatever speed is left.
    EXPECT_NEAR(coastPos, std::clamp(c.pos + coastSpeed, 0.0, 100.0), 1e-9) << c.what;
  }
}

// Holds the right key for the whole run. With wheels the speed builds up from frame to frame.
// Without them it is cut to 0.1 before the decay, so it reads 0.09 each time, even with a
// drag_mult of 5.
TEST(PlaceMoving, KeysWithoutWheelsAreLimitedAndScrapeEveryTwelveFrames) {
  for (bool wheels : {true, false}) {
    StatsWorld w;
    w.frames = 30;
    Place(w, "destination", [](const CScriptFrame& f) {
      Set(f, rc_car_pos, CValue(10));
      Set(f, rc_drag_mult, CValue(5));
      Set(f, rpl_next_dest_options, CValue(0));
    });
    w.answers["scr_can_move_car"] = [](const CScriptFrame&) { return CValue(true); };
    w.answers["scr_upgrade_in_slot"] = [&](const CScriptFrame&) { return CValue(wheels ? 3 : -1); };
    // Only the question about "right" is answered with true, so the other directions count as not
    // held.
    w.answers["input_check"] = [](const CScriptFrame& f) { return CValue(road_kit::IsText(f.Arg(0), "right")); };
    // A fixed handle makes the scrape recognisable in the log as scr_sfx_play(555, 0).
    w.answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame&) { return CValue(555); };
    std::vector<double> speeds;
    w.after = [&](const CScriptFrame& f, int n) {
      // Three frames in a row are enough to compare one speed with the next, early in the
      // movement.
      if (n >= 3 && n <= 5) speeds.push_back(Num(f, rc_drag_speed));
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    ASSERT_EQ(speeds.size(), 3u);
    if (wheels) {
      // Each frame adds 0.5 and then takes a tenth off the sum, so a speed of 0.45 would be
      // followed by 0.855.
      EXPECT_NEAR(speeds[1], (speeds[0] + 0.5) * 0.9, 1e-9);
    } else {
      for (double s : speeds) EXPECT_NEAR(s, 0.09, 1e-9);
    }
    size_t scrapes = 0;
    for (const std::string& s : StatsWorld_Calls(w, "scr_sfx_play")) scrapes += s == "scr_sfx_play(555, 0)";
    // Thirty frames hold two full spans of twelve, hence two scrapes. A car with wheels makes
    // none.
    EXPECT_EQ(scrapes, wheels ? 0u : 2u);
  }
}

// The track: a click on another option glides there in 40 frames, the hint
// hides while the car menu is open, and a vanished prompt returns to normal.
TEST(PlaceInteraction, TrackClickGlidesHintHidesAndPromptReturns) {
  StatsWorld w;
  w.frames = 60;
  int frame = 0;
  Place(w, "destination", [](const CScriptFrame& f) {
    // 30 is the bar position of the first option, so the car really stands at the option set as
    // current.
    Set(f, rc_car_pos, CValue(30));
    Set(f, rc_current_dest_option, CValue(0));
    // The track shows 100 units over 800 px, or 8 px a unit, with the car at its middle: -160 +
    // 400 = 240.
    Set(f, rc_event_track_x, CValue(-160));
    Set(f, rc_event_track_w, CValue(800));
    Set(f, rc_event_track_y, CValue(252));
    Set(f, rc_event_track_snap_dist, CValue(2));
  });
  w.answers["scr_can_move_car"] = [](const CScriptFrame&) { return CValue(true); };
  w.answers["scr_upgrade_in_slot"] = [](const CScriptFrame&) { return CValue(3); };
  // Frame 3 clicks the current option (at the car: track x 240), frame 4 the person.
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(frame == 3 || frame == 4); };
  const double personBar = (1200 - 64 + 40) / 2000.0 * 100;  // 58.8
  std::map<int, std::string> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    frame = n;
    ::Global(rc_MY) = CValue(260);
    // The person is 28.8 units ahead of the car, so its mark is at -160 + 78.8 * 8 = 470.4. This
    // holds on frame 4, before the car moves. Later the pointer stays there without a click.
    const double personTrackX = -160 + (50 + personBar - 30) / 100 * 800;
    ::Global(rc_MX) = CValue(n == 3 ? 240 : personTrackX);
    // The menu is open for one frame only, long after the glide, so the hint's disappearance can't
    // be due to movement.
    if (n == 50) Set(f, rc_cm_active, CValue(true));
    if (n == 51) Set(f, rc_cm_active, CValue(false));
    // Prompt mode whose prompt instance is gone: the step of this same frame has to bring the mode
    // back to normal.
    if (n == 53) {
      Set(f, rc_dest_mode, CValue("prompt"));
      Set(f, rc_prompt, CValue(road_kit::kNoone));
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // One line for each frame: mode, current option, car position, and the hint or a dash.
    seen[n] = Text(f, rc_dest_mode) + " " + StatsWorld_Number(Num(f, rc_current_dest_option)) + " " +
              StatsWorld_Number(Num(f, rc_car_pos)) + " " +
              (road_kit::Flag(f.Of(Road(f), rpl_interact_button_show).Get()) ? "hint" : "-");
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(seen[3], "normal 0 30 hint");  // the current option: nothing
  // The click starts the glide in its own frame; 40 frames end on the goal.
  EXPECT_EQ(seen[4].substr(0, 12), "tweening -1 ");
  // Frames 4 to 43 are the 40 frames of the glide, so 42 must still be under way. The comparison
  // stops after 12 characters because the position that follows changes each frame.
  EXPECT_EQ(seen[42].substr(0, 12), "tweening -1 ");
  // On the arrival frame the option is already current but the hint is still hidden. It appears
  // one frame later.
  EXPECT_EQ(seen[43], "normal 1 " + StatsWorld_Number(personBar) + " -");
  EXPECT_EQ(seen[44], "normal 1 " + StatsWorld_Number(personBar) + " hint");
  EXPECT_EQ(seen[50].substr(seen[50].size() - 1), "-");
  EXPECT_EQ(seen[51].substr(seen[51].size() - 4), "hint");
  EXPECT_EQ(seen[53].substr(0, 7), "normal ");
  // The click on the current option and the one on the person together make just one call.
  EXPECT_EQ(StatsWorld_Calls(w, "scr_input_deactivate_mouse").size(), 1u);
}

// Drives the log by hand within one frame: reset, changes at time 0 and at half the road, then two
// stores of the summary. The curves are 0 energy, 1 gas, 2 durability and 3 money.
TEST(RoadLog, SamplesMergeWithinAStepAndTheSummaryCountsCarefulRoads) {
  StatsWorld w;
  w.frames = 3;
  std::vector<std::string> seen;
  Place(w, "road");
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue stats = Obj(f, "obj_stats_controller");
    // Prints one curve as "time@amount " for each entry. The time is a share of the road, so
    // road_t 3600 of 7200 appears as 0.5.
    auto log = [&](int k) {
      std::string s;
      const int n2 = static_cast<int>(road_kit::Num(f.Of(stats, rc_road_log_stat_entries)[k].Get()));
      for (int e = 0; e < n2; ++e) {
        s += StatsWorld_Number(road_kit::Num(f.Of(stats, rc_road_log_stat_time)[k][e].Get())) + "@" +
             StatsWorld_Number(road_kit::Num(f.Of(stats, rc_road_log_stat_amount)[k][e].Get())) + " ";
      }
      return s;
    };
    Set(f, rc_road_time, CValue(7200));
    Set(f, rc_road_t, CValue(0));
    f.Of(stats, rc_money) = CValue(300);
    f.Of(stats, rc_car_health) = CValue(25);
    f.Of(stats, rc_car_health_max) = CValue(27);
    // The money and health above must be set first, because the reset takes them as the samples at
    // time 0.
    f.Call(qxl_Script_scr_road_log_reset);
    // At road_t 0 a change replaces the reset's sample.
    f.Of(stats, rc_money) = CValue(280);
    f.Call(qxl_Script_scr_road_log_stat_change, {CValue("cash")});
    Set(f, rc_road_t, CValue(3600));
    // Two changes at the same time have to leave one sample, so gas ends with two entries: the
    // reset's and this one.
    f.Call(qxl_Script_scr_road_log_stat_change, {CValue("gas")});
    f.Call(qxl_Script_scr_road_log_stat_change, {CValue("gas")});
    f.Of(stats, rc_car_health) = CValue(22);
    f.Call(qxl_Script_scr_road_log_stat_change, {CValue("car_health")});
    f.Call(qxl_Script_scr_road_log_stat_change, {CValue("no_such_stat")});
    seen.push_back(log(0) + "| " + log(1) + "| " + log(2) + "| " + log(3));
    // The summary's copy: careful at 22 of 27 (above 21.6); the fourth such road grants the trait.
    f.Of(stats, rc_counter)[17] = CValue(0.8);
    // The count starts at 3 and the first store raises it to 4, the number held in the next
    // counter.
    f.Of(stats, rc_counter)[18] = CValue(3);
    f.Of(stats, rc_counter)[19] = CValue(4);
    const CValue summary = road_kit::Make(f, "obj_place_test_summary");
    for (int i = 0; i < 4; ++i) {
      // These names differ from those used for the log: "durability" is the curve changed as
      // "car_health", and "money" the one changed as "cash".
      f.Of(summary, rc_dmg_stat)[i] = CValue(i == 0 ? "energy" : i == 1 ? "gas" : i == 2 ? "durability" : "money");
    }
    // The script must run with the summary as its own instance, since it fills that instance's
    // fields, while the log it completes belongs to the stats controller.
    QXL_WITH(s, f, summary) { s.Call(qxl_Script_scr_road_summary_store_log); }
    seen.push_back(log(2) + "| " + StatsWorld_Number(road_kit::Num(f.Of(summary, rc_lowest_durability).Get())) + " " +
                   StatsWorld_Number(road_kit::Num(f.Of(summary, rc_dmg_stat_amount_max)[3].Get())) + " " +
                   StatsWorld_Number(road_kit::Num(f.Of(stats, rc_counter)[18].Get())));
    // A second store with more money shows that the top of the money scale follows the amount. At
    // 280 it stays at 800, and at 1200 it becomes 1200.
    f.Of(stats, rc_money) = CValue(1200);
    QXL_WITH(s, f, summary) { s.Call(qxl_Script_scr_road_summary_store_log); }
    seen.push_back(StatsWorld_Number(road_kit::Num(f.Of(summary, rc_dmg_stat_amount_max)[3].Get())));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  ASSERT_EQ(seen.size(), 3u);
  // Energy untouched (the unknown name changes no curve); gas one merged sample
  // at 0.5; durability a sample at 0.5; money replaced at 0.
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].begin() + seen[0].find("| "), '@'), 1);
  // The end of the durability curve followed by the start of the money curve: 280 has taken the
  // place of the reset's 300.
  EXPECT_NE(seen[0].find("0.5@22 | 0@280 "), std::string::npos) << seen[0];
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), '@'), 1 + 2 + 2 + 1) << seen[0];
  // The store closes the curve with a sample at time 1 that repeats the current 22. After the bar
  // come the lowest durability, the top of the money scale and the raised count.
  EXPECT_EQ(seen[1], "0@25 0.5@22 1@22 | 22 800 4");
  // Every careful road from the fourth on asks for the trait again.
  EXPECT_EQ(StatsWorld_Calls(w, "scr_trait_gain"),
            (std::vector<std::string>{"scr_trait_gain(careful_car_owner)", "scr_trait_gain(careful_car_owner)"}));
  EXPECT_EQ(seen[2], "1200");
}

TEST(SideStop, LoadingLaysTheOptionsOutAndTheSignActsOnceAtItsEnd) {
  // The first option stands at 160, the next one 32 past the end of the one before, and the length
  // adds 128 after the last. For the gas station: 160 + 100 + 32 = 292, and 292 + 120 + 128 = 540.
  struct Case {
    const char* what;
    std::vector<const char*> options;
    std::string layout;  // x of each option, width of each, length, shops made
  } cases[] = {
      {"one option", {"gas"}, "160 | 100 | 388 | 0"},
      {"gas station", {"gas", "shop_gas"}, "160 292 | 100 120 | 540 | 1"},
      {"junk yard", {"junk_yard", "garage"}, "160 392 | 200 120 | 640 | 1"},
  };
  for (const Case& c : cases) {
    StatsWorld w;
    // The sign is gone at its step 258, which is frame 260, so the run must go a little beyond
    // that.
    w.frames = 262;
    Place(w, "road", [&](const CScriptFrame& f) {
      const CValue list = road_kit::Make(f, "obj_destination_list");
      for (size_t k = 0; k < c.options.size(); ++k) {
        // The first index is the side stop, 0 here, and the second the option within it.
        f.Of(list, rc_side_stop_option)[0][static_cast<int32_t>(k)] = CValue(c.options[k]);
      }
      List(f, list, rc_side_stop_options, {CValue(static_cast<double>(c.options.size()))});
      List(f, list, rc_side_stop_name, {CValue("Stop")});
      // The first index is the option's id as answered below: 0 for "gas" and 1 for every other
      // name.
      f.Of(list, rc_option_sprite)[0][0] = road_kit::Asset(f, "spr_place_gas");
      f.Of(list, rc_option_sprite)[1][0] = road_kit::Asset(f, "spr_place_gas_shop");
      Set(f, rc_road_length, CValue(72000));
      // With the car at 1000, the expected distance of 480 puts the side stop's start at 1480.
      Set(f, rc_car_pos_world, CValue(1000));
      // Far from the panel: the sign runs out and the car drives past.
      ::Global(rc_MX) = CValue(0);
      ::Global(rc_MY) = CValue(200);
    });
    // The layout's widths go with these sprites: "shop_gas" and "garage" share one and are both
    // 120 wide.
    auto sprite = [](const CScriptFrame& f) {
      const char* n = f.Arg(0).Text();
      const std::string name = n ? n : "";
      return road_kit::Asset(f, name == "junk_yard" ? "spr_place_junk_yard"
                                : name == "gas"     ? "spr_place_gas"
                                                    : "spr_place_gas_shop");
    };
    w.answers["scr_destination_option_get_sprite"] = sprite;
    w.answers["scr_destination_option_get_id"] = [](const CScriptFrame& f) {
      return CValue(road_kit::IsText(f.Arg(0), "gas") ? 0 : 1);
    };
    // A shop is made for the types "shop" and "garage". "junk_yard" falls through to "gas" and
    // makes none, so the junk yard counts one shop, for its garage.
    w.answers["scr_destination_option_get_type"] = [](const CScriptFrame& f) {
      return CValue(road_kit::IsText(f.Arg(0), "shop_gas") ? "shop"
                    : road_kit::IsText(f.Arg(0), "garage") ? "garage"
                                                           : "gas");
    };
    w.answers["scr_create_shop"] = [](const CScriptFrame&) { return CValue(901); };
    std::string layout, types, gas, shop;
    double ahead = NAN;
    std::map<int, std::string> sign;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 2) {
        // Run as the controller, because the script writes the loaded options into its own
        // instance.
        QXL_WITH(r, f, Road(f)) { r.Call(qxl_Script_scr_load_side_stop, {CValue(0)}); }
        const int count = static_cast<int>(Num(f, rc_side_stop_options));
        std::string xs, ws;
        for (int k = 0; k < count; ++k) {
          xs += (k ? " " : "") + StatsWorld_Number(At(f, rpl_side_stop_option_x, k));
          ws += (k ? " " : "") + StatsWorld_Number(At(f, rc_side_stop_option_w, k));
          const CValue t = f.Of(Road(f), rc_side_stop_option_type)[k].Get();
          types += t.Text() ? t.Text() : "?";
        }
        layout = xs + " | " + ws + " | " + StatsWorld_Number(Num(f, rpl_side_stop_length)) + " | " +
                 std::to_string(StatsWorld_Calls(w, "scr_create_shop").size());
        ahead = Num(f, rc_side_stop_start_x) - Num(f, rc_car_pos_world);
        // Sprite handles are known only at run time, so they are kept as text to build the
        // expected calls.
        gas = StatsWorld_Number(road_kit::Asset(f, "spr_place_gas").Real());
        shop = StatsWorld_Number(road_kit::Asset(f, "spr_place_gas_shop").Real());
        f.Call(qxl_Script_scr_create_side_stop_sign, {CValue(0)});
        // This world has no GUI surface: the sign draws nothing here.
        const CValue made = f.Call(rplfn_instance_find, {Obj(f, "obj_side_stop_sign"), CValue(0)});
        // Only drawing is switched off: the sign's steps still run, and the checks below depend on
        // them.
        f.Call(fn_variable_instance_set, {made, CValue("visible"), CValue(false)});
      }
      // Created during frame 2, the sign takes its first step in frame 3, so n - 2 is the number
      // of its own steps.
      if (n >= 3 && road_kit::Exists(f, "obj_side_stop_sign")) {
        sign[n - 2] = road_kit::IsText(road_kit::Read(f, "obj_side_stop_sign", rc_mode), "idle")        ? "idle"
                      : road_kit::IsText(road_kit::Read(f, "obj_side_stop_sign", rc_mode), "tween_out") ? "out"
                                                                                                        : "in";
      } else if (n >= 3 && sign.count(n - 2) == 0) {
        sign[n - 2] = "gone";
      }
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    EXPECT_EQ(layout, c.layout) << c.what;
    EXPECT_EQ(ahead, 480) << c.what;
    EXPECT_EQ(types.find("building"), 0u) << c.what;
    // The sign's own steps: the frame after its creation is its first.
    EXPECT_EQ(sign[29], "in") << c.what;
    // Each pair of checks surrounds one change: to idle at step 30, to out at 229 and gone at 258.
    EXPECT_EQ(sign[30], "idle") << c.what;
    EXPECT_EQ(sign[228], "idle") << c.what;
    EXPECT_EQ(sign[229], "out") << c.what;
    EXPECT_EQ(sign[257], "out") << c.what;
    EXPECT_EQ(sign[258], "gone") << c.what;
    if (std::string(c.what) == "gas station") {
      // The first object stands at the stop's start, 480 ahead. The second is 292 - 160 = 132
      // further on, at 612.
      EXPECT_EQ(StatsWorld_Calls(w, "scr_create_road_temp_object"),
                (std::vector<std::string>{"scr_create_road_temp_object(" + gas + ", 480, 0)",
                                          "scr_create_road_temp_object(" + shop + ", 612, 0)"}))
          << c.what;
    }
  }
}

#undef PLACE_STAND_IN
#undef PLACE_STAND_INS
#undef PLACE_BINDING

}  // namespace place_test
