// The road controller's Create, alarms, End Step, Room Start and Clean Up
// in the road test world (tests/game/road/road_world.h).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "tests/game/road/road_world.h"
#include "tests/support/silenced_object.h"

namespace road_controller_test {

using road_kit::Obj;

// These two give the fn_surface_get_ calls used to measure a surface in the Create test.
QXL_BUILTIN(surface_get_width);
QXL_BUILTIN(surface_get_height);

CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
// Reads from the controller that the lookup gives. A test with two controllers must go through
// instance_find instead.
CValue Get(const CScriptFrame& f, const CVariableBinding& b) { return f.Of(Road(f), b).Get(); }
// A field that is no number becomes NAN, which fails both equality and range checks.
double Num(const CScriptFrame& f, const CVariableBinding& b) { return road_kit::Num(Get(f, b), NAN); }

// A fresh destination whose first option stands at bar 12.5, world x 900.
void FreshDestination(StatsWorld& w) {
  // The answer runs in place of the loading script and writes through Self, so the values land in
  // the controller that is being created. The Create must then copy them into the car's two
  // positions.
  w.answers["scr_destination_load_next"] = [](const CScriptFrame& f) {
    f.Self(rc_next_dest_option_bar_x)[0] = CValue(12.5);
    f.Self(rc_next_dest_option_x)[0] = CValue(900);
    return CValue();
  };
}

// Sets the globals before the controller exists and reads its fields after step 2. The two load
// flags start opposite to what is expected, so the Create must have changed both.
TEST(RoadControllerCreate, FreshSceneStandsAtItsFirstOption) {
  StatsWorld w;
  w.frames = 3;
  FreshDestination(w);
  w.scene = [](const CScriptFrame&) {
    ::Global(rc_LOAD_DEST_FROM_SAVE) = CValue(true);
    ::Global(rc_FIRST_DEST_LOADED) = CValue(false);
    ::Global(rc_ROAD_SPEED_MULTIPLIER) = CValue(1);
    ::Global(rc_TEXT_COL) = CValue(16777215);
  };
  std::vector<std::string> got;
  double checks[32] = {};
  w.after = [&](const CScriptFrame& f, int n) {
    // One look is enough, as the game room and its controller exist by step 2.
    if (n != 2) return;
    got = {Get(f, rc_mode).Text() ? Get(f, rc_mode).Text() : "?",
           StatsWorld_Number(Num(f, rc_car_pos)),
           StatsWorld_Number(Num(f, rc_car_pos_world)),
           ::Global(rc_LOAD_DEST_FROM_SAVE).Get().Bool() ? "load" : "no load",
           ::Global(rc_FIRST_DEST_LOADED).Get().Bool() ? "first" : "not first",
           StatsWorld_Number(Num(f, rc_road_time)),
           StatsWorld_Number(Num(f, rc_gas_drain)),
           StatsWorld_Number(Num(f, rc_car_y)),
           StatsWorld_Number(Num(f, rc_hh_y)),
           StatsWorld_Number(Num(f, rc_skill_point_frame_y_down)),
           StatsWorld_Number(Num(f, rc_skill_point_frame_y_up)),
           StatsWorld_Number(Num(f, rc_side_stop_sign_active_time)),
           Get(f, rc_hover_title_energy).Text() ? Get(f, rc_hover_title_energy).Text() : "?",
           Get(f, rc_hover_title_money).Text() ? Get(f, rc_hover_title_money).Text() : "?"};
    checks[0] = Num(f, rc_mountain_4_tick);
    checks[1] = Num(f, rc_traffic_jam_time);
    checks[2] = Num(f, rc_thunder_time);
    // These three are arrays, of which only the length is checked.
    checks[3] = Get(f, rc_haze_alpha).Length();
    checks[4] = Get(f, rc_water_ii).Length();
    checks[5] = Get(f, rc_water_surf).Length();
    checks[6] = f.Call(fn_surface_get_width, {Get(f, rc_interact_glow_surf)}).Real();
    checks[7] = f.Call(fn_surface_get_height, {Get(f, rc_interact_glow_surf)}).Real();
    checks[8] = 0;
    // Counts how many of the five entries are single digits from 0 to 9, so a total of 5 means
    // that all of them are in range.
    for (int i = 0; i < 5; ++i)
      checks[8] += Get(f, rc_money_abs_ii)[i].Real() >= 0 && Get(f, rc_money_abs_ii)[i].Real() <= 9;
    checks[9] = Num(f, rc_ws_water_col_r);
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // The energy title has no entry in this world's menu text, so the lookup's own message is the
  // expected value, while the money title is found. The drain times the road time of 7200 comes to
  // 25.
  EXPECT_EQ(got, (std::vector<std::string>{"destination", "12.5", "900", "no load", "first", "7200",
                                           "0.0034722222222222225", "148", "124", "230", "180", "200",
                                           "ERROR no menu text found matching: stat_energy_title", "Cash"}));
  // The three times are only held to a range with both ends included, not to one value.
  EXPECT_GE(checks[0], 200);
  EXPECT_LE(checks[0], 320);
  EXPECT_GE(checks[1], 60);
  EXPECT_LE(checks[1], 180);
  EXPECT_GE(checks[2], 200);
  EXPECT_LE(checks[2], 800);
  EXPECT_EQ(checks[3], 10);
  EXPECT_EQ(checks[4], 3);
  EXPECT_EQ(checks[5], 3);
  // The gradient's size, not the first 96 x 270.
  EXPECT_EQ(checks[6], 64);
  EXPECT_EQ(checks[7], 200);
  EXPECT_EQ(checks[8], 5);
  // The colour part is stored as a share of 255, about 0.757.
  EXPECT_DOUBLE_EQ(checks[9], 193.0 / 255);
  // A fresh scene must not take the save's route, although LOAD_DEST_FROM_SAVE was true at the
  // start.
  EXPECT_EQ(StatsWorld_Calls(w, "scr_load_destination").size(), 0u);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_road_load").size(), 1u);
}

// Every handle of the ten shaders, each looked up once, at creation only.
TEST(RoadControllerCreate, EveryUniformIsLookedUpOnce) {
  StatsWorld w;
  // Several frames are run so that a lookup repeated in a step or a draw would raise its count
  // above 1.
  w.frames = 6;
  ASSERT_EQ(RoadWorld_Run(w), "");
  const std::map<std::string, int>& lookups = RoadWorld_UniformLookups();
  // Each key is a shader and a uniform name. With every count at 1, the total of 76 is also the
  // number of different keys.
  int total = 0;
  for (const auto& [name, count] : lookups) {
    EXPECT_EQ(count, 1) << name;
    total += count;
  }
  EXPECT_EQ(total, 76);
  EXPECT_EQ(lookups.count("shd_road_foreground shadow_tex"), 1u);
  EXPECT_EQ(lookups.count("shd_road_water show_result"), 1u);
  EXPECT_EQ(lookups.count("shd_road_rain_layers night_tex"), 1u);
}

// The multiplier scales road durations; one at or below 0 counts as 1.
TEST(RoadControllerCreate, SpeedMultiplierScalesDrainAndSignTime) {
  // A multiplier of 2 halves the drain and doubles the sign's time from 200 to 400. The values 0
  // and -3 must give the same numbers as 1, which also keeps the drain from being divided by 0.
  struct Case {
    double multiplier, drain, signTime;
  } cases[] = {{1, 0.0034722222222222225, 200},
               {2, 0.0034722222222222225 / 2, 400},
               {0, 0.0034722222222222225, 200},
               {-3, 0.0034722222222222225, 200}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 2;
    // Set in the scene, ahead of the controller, since the Create works the durations out from it.
    w.scene = [&](const CScriptFrame&) { ::Global(rc_ROAD_SPEED_MULTIPLIER) = CValue(c.multiplier); };
    double drain = 0, sign = 0;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      drain = Num(f, rc_gas_drain);
      sign = Num(f, rc_side_stop_sign_active_time);
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    EXPECT_DOUBLE_EQ(drain, c.drain) << c.multiplier;
    EXPECT_EQ(sign, c.signTime) << c.multiplier;
  }
}

TEST(RoadControllerCreate, LoadedSceneTakesItsPlaceFromTheSaveAndClearsEveryController) {
  StatsWorld w;
  w.frames = 2;
  // This answer would put the car at 12.5 and 900. It is there to show a wrong route: the expected
  // 41 and 4100 come only from the load below.
  FreshDestination(w);
  w.answers["scr_load_destination"] = [](const CScriptFrame& f) {
    f.Self(rc_car_pos) = CValue(41);
    f.Self(rc_car_pos_world) = CValue(4100);
    return CValue();
  };
  w.scene = [](const CScriptFrame& f) {
    ::Global(rc_IS_LOADING) = CValue(true);
    // An older controller that has run its almost-there trigger.
    const CValue old = road_kit::Make(f, "obj_road_controller");
    f.Of(old, rc_almost_there_triggered) = CValue(true);
  };
  // Stays at -1 if the sampling never happens, which the check for 0 would catch.
  int triggered = -1;
  std::string pos;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    triggered = 0;
    const CValue index = Road(f);
    // Goes through all controllers, the older one included, and adds up their flags: a sum of 0
    // means that the new Create cleared the flag on each of them.
    for (int i = 0; i < f.Call(fn_instance_number, {index}).Int(); ++i) {
      triggered += f.Of(f.Call(fn_instance_find, {index, CValue(i)}), rc_almost_there_triggered).Get().Bool();
    }
    // Index 1 is the second controller, the one created by the game room after the older one from
    // the scene.
    const CValue last = f.Call(fn_instance_find, {index, CValue(1)});
    pos = StatsWorld_Number(f.Of(last, rc_car_pos).Get().Real()) + " " +
          StatsWorld_Number(f.Of(last, rc_car_pos_world).Get().Real());
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(triggered, 0);
  EXPECT_EQ(pos, "41 4100");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_destination_load_next").size(), 0u);
}

// The options fan out on a circle of radius 80 above the base. Three options stand at 150, 90 and
// 30 degrees. The first of six is at 165 degrees: 80 * cos(165) = -77.27 and 80 * sin(165) =
// 20.71.
TEST(RoadControllerCreate, CarMenuFanAndIds) {
  StatsWorld w;
  w.frames = 2;
  std::vector<double> goals;
  bool idsMatch = true;
  std::vector<double> counts;
  double baseY = 0;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    baseY = Num(f, rc_cm_base_y);
    const CValue gx = Get(f, rc_cm_goal_x), gy = Get(f, rc_cm_goal_y);
    // The first pair is the first option of menu 0, and the rest belong to menu 4, the one with
    // three options.
    goals = {gx[0][0].Real(), gy[0][0].Real(), gx[4][0].Real(), gx[4][1].Real(), gy[4][1].Real(), gx[4][2].Real()};
    const CValue ids = Get(f, rc_cm_o_id), names = Get(f, rc_cm_o), base = Get(f, rc_cm_option);
    for (int i = 0; i < 5; ++i) {
      counts.push_back(Get(f, rc_cm_options)[i].Real());
      for (int j = 0; j < Get(f, rc_cm_options)[i].Int(); ++j) {
        // An id is an index into the list of base options, so looking it up must give back the
        // name shown in the menu.
        idsMatch = idsMatch && std::string(base[ids[i][j].Int()].Text()) == CValue(names[i][j]).Text();
      }
    }
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // The base is at 20. Screen y grows downwards, so the fan's heights are subtracted from it.
  EXPECT_EQ(baseY, 50 - 60 * 0.5);
  ASSERT_EQ(goals.size(), 6u);
  EXPECT_NEAR(goals[0], -77.27, 0.005);
  EXPECT_NEAR(goals[1], baseY - 20.71, 0.005);
  EXPECT_NEAR(goals[2], 80 * std::cos(150 * M_PI / 180), 1e-4);
  EXPECT_NEAR(goals[3], 0, 1e-4);
  EXPECT_NEAR(goals[4], baseY - 80, 1e-4);
  EXPECT_NEAR(goals[5], 80 * std::cos(30 * M_PI / 180), 1e-4);
  EXPECT_TRUE(idsMatch);
  // The black-out menu keeps five: its sixth name is never offered.
  EXPECT_EQ(counts, (std::vector<double>{6, 5, 7, 5, 3}));
}

// Follows the pause flag at the beginning of each step to find the step in which it is cleared,
// then checks that the scene was neither reloaded nor cleaned up.
TEST(RoadControllerEvents, ReturnFromOptionsKeepsTheSceneAndClearsThePauseOneStepLater) {
  StatsWorld w;
  w.frames = 5;
  w.scene = [](const CScriptFrame& f) {
    ::Global(rc_PAUSE_FROM_GAME) = CValue(true);
    ::Global(rc_PAUSE_MUSIC_WAS_PLAYING) = CValue(true);
    // The room as the pause left it: kept for the return.
    CValue on(true);
    // Written through the runtime's own variable table because room_persistent is built in and not
    // a field of an instance. It is no array, hence the index ARRAY_INDEX_NONE.
    BuiltinVariable_Set(Script_Instance(f.self), BuiltinVariable_Find("room_persistent"), ARRAY_INDEX_NONE, &on.v);
  };
  std::vector<std::string> pause;
  w.before = [&](const CScriptFrame&, int n) {
    // Recorded before each step, so a change made during step 2 first shows in the entry for step
    // 3.
    pause.push_back(std::to_string(n) + (::Global(rc_PAUSE_FROM_GAME).Get().Bool() ? " paused" : " running"));
  };
  CValue persistent;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 2) persistent = Game_BuiltinVariable(f, "room_persistent");
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // The room itself is no longer kept, so a later room change rebuilds it.
  EXPECT_EQ(persistent.Real(), 0);
  // The game room starts before step 2: its Begin Step still sees the pause,
  // whose alarm clears it in that step's alarm phase.
  EXPECT_EQ(pause, (std::vector<std::string>{"1 running", "2 paused", "3 running", "4 running", "5 running"}));
  // The music was playing when the pause began, so it is resumed, once. The two scripts below
  // belong to the start of a new scene and must stay out.
  EXPECT_EQ(StatsWorld_Calls(w, "scr_music_resume").size(), 1u);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_load_special_objects").size(), 0u);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_road_parts_clean_up").size(), 0u);
}

// The pause flags alone would lead to the return tested above. The restart flag sends the room
// start to scr_game_restart instead, with the music resumed first.
TEST(RoadControllerEvents, RestartFromOptionsResumesMusicThenRestarts) {
  StatsWorld w;
  w.frames = 3;
  w.scene = [](const CScriptFrame&) {
    ::Global(rc_PAUSE_FROM_GAME) = CValue(true);
    ::Global(rc_PAUSE_MUSIC_WAS_PLAYING) = CValue(true);
    ::Global(rc_FROM_PAUSE_RESTART) = CValue(true);
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  std::vector<std::string> order;
  for (const std::string& c : w.calls) {
    // A match at position 0 compares the start of the entry only, whatever the arguments. The
    // third name is collected to show that it is absent from the expected order.
    if (c.rfind("scr_music_resume", 0) == 0 || c.rfind("scr_game_restart", 0) == 0 ||
        c.rfind("scr_load_special_objects", 0) == 0) {
      order.push_back(c);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"scr_music_resume()", "scr_game_restart(undefined, undefined)"}));
  // The flag must be used up here, or the next room start would restart once more.
  EXPECT_FALSE(::Global(rc_FROM_PAUSE_RESTART).Get().Bool());
}

TEST(RoadControllerEvents, NewRunOpensCharacterCreationWithThreeQuartersOfGas) {
  StatsWorld w;
  w.frames = 3;
  w.scene = [](const CScriptFrame&) {
    ::Global(rc_PAUSE_FROM_GAME) = CValue(false);
    ::Global(rc_FROM_PAUSE_RESTART) = CValue(false);
    ::Global(rc_NEW_GAME) = CValue(true);
    // Only its creation is checked: the screen's own events stay out of this world.
    TestSupport_SilenceObject("obj_character_creation");
  };
  bool creation = false;
  // Different checks follow from equal starting values: if neither is read, -1 is compared with
  // -0.75 and the test fails.
  double gas = -1, gasMax = -1;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    creation = road_kit::Exists(f, "obj_character_creation");
    gas = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
    gasMax = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas_max));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_TRUE(creation);
  // Compared with the maximum read in the same frame, so the test doesn't depend on the size of
  // the tank.
  EXPECT_EQ(gas, gasMax * 0.75);
  // Then the places' checks and the road parts, in this order.
  std::vector<std::string> order;
  // None of the four names is the beginning of another, so a call is entered at most once and the
  // list keeps the order of the calls.
  for (const std::string& c : w.calls) {
    for (const char* name : {"scr_load_special_objects", "scr_dest_hhs_check_for_talks",
                             "scr_dest_hhs_check_for_quest_completion", "scr_road_parts_clean_up"}) {
      if (c.rfind(name, 0) == 0) order.push_back(name);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"scr_load_special_objects", "scr_dest_hhs_check_for_talks",
                                             "scr_dest_hhs_check_for_quest_completion", "scr_road_parts_clean_up"}));
  ::Global(rc_NEW_GAME) = CValue(false);
}

TEST(RoadControllerEvents, AlarmsActTwoStepsAfterTheirRequest) {
  StatsWorld w;
  w.frames = 6;
  std::vector<std::string> seen;
  // Starts from a mode other than "prompt" and "normal", so both later changes can be seen.
  w.scene2 = [](const CScriptFrame& f) { f.Of(Road(f), rc_dest_mode) = CValue("intro"); };
  // Asked for in the Step phase of step 2 (here its end), as a closing screen does.
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    f.Of(Road(f), rc_dest_mode) = CValue("prompt");
    // alarm_set works on the calling instance, so it has to be called as the controller.
    QXL_WITH(in, f, Road(f)) {
      in.Call(fn_alarm_set, {CValue(0), CValue(2)});
      in.Call(fn_alarm_set, {CValue(1), CValue(2)});
    }
  };
  w.before = [&](const CScriptFrame& f, int n) {
    // In step 1 there is no controller to read yet.
    if (n < 2) return;
    const CValue mode = Get(f, rc_dest_mode);
    // Puts the mode and the number of start-up calls into one entry, so the list shows both alarms
    // acting in the same step. A later entry with a count of 2 would mean that an alarm had run
    // again.
    seen.push_back(std::to_string(n) + " " + (mode.Text() ? mode.Text() : "?") + " " +
                   std::to_string(StatsWorld_Calls(w, "scr_car_start_up").size()));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // Asked for in step 2; acted on in the alarm phase of step 4 (seen from step 5's Begin Step).
  EXPECT_EQ(seen, (std::vector<std::string>{"2 intro 0", "3 prompt 0", "4 prompt 0", "5 normal 1", "6 normal 1"}));
}

// Writes the step's number into the field before each step and expects -1 at the start of the next
// one.
TEST(RoadControllerEvents, EndStepClearsThePressedOptionEveryFrame) {
  StatsWorld w;
  w.frames = 5;
  // The scene is marked as set up, unlike the one in the clean-up test below.
  w.scene2 = [](const CScriptFrame& f) { f.Of(Road(f), rc_initialized) = CValue(true); };
  std::vector<double> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n < 2) return;
    // Read before it is written again: the entry for step 3 shows what the End Step made of the 2
    // written in step 2.
    seen.push_back(Num(f, rc_cm_option_pressed));
    f.Of(Road(f), rc_cm_option_pressed) = CValue(n);
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<double>{-1, -1, -1, -1}));
}

// Compares which surfaces exist just before and just after the controller is destroyed, all within
// one frame.
TEST(RoadControllerEvents, CleanUpOfAnUninitialisedSceneFreesItsThirteenSurfaces) {
  StatsWorld w;
  w.frames = 3;
  int before = 0, after = 0;
  bool extraKept = false;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CVariableBinding* surfaces[] = {&rc_fg_alpha_surf,       &rc_bg_full_surf,       &rc_front_full_surf,
                                          &rc_light_surf,          &rc_rain_surf,          &rc_rain_surf_0,
                                          &rc_rain_surf_2,         &rc_bg_car_surf,        &rc_only_lights_surf,
                                          &rc_interact_glow_surf,  &rc_forest_shadow_surf, &rc_city_reflection_surf,
                                          &rc_city_reflection_mask};
    std::vector<CValue> ids;
    // The handles are copied out first, because the controller's fields can't be relied on once it
    // is destroyed.
    for (const CVariableBinding* s : surfaces) ids.push_back(Get(f, *s));
    // A surface of the set-up (not made by the Create) that an uninitialised scene keeps.
    const CValue extra = f.Call(fn_surface_create, {CValue(8), CValue(8)});
    // Given to a field that the clean-up must pass over while the scene is not initialised.
    f.Of(Road(f), rc_surf_extra) = extra;
    for (const CValue& id : ids) before += f.Call(fn_surface_exists, {id}).Bool();
    // The surfaces are counted again right after this call, so the clean-up has to run within it
    // and not at the end of the step.
    f.Call(fn_instance_destroy, {Road(f)});
    for (const CValue& id : ids) after += f.Call(fn_surface_exists, {id}).Bool();
    extraKept = f.Call(fn_surface_exists, {extra}).Bool();
    // The controller left this one alone, so the test frees it itself.
    f.Call(fn_surface_free, {extra});
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // Shows that all thirteen existed beforehand. Without it, the 0 below would also hold for
  // handles that were never valid.
  EXPECT_EQ(before, 13);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(extraKept);
}

}  // namespace road_controller_test
