// The first road of a new run in the full game data, as the player sees it:
// what the driving scenario's golden (tests/game/scenarios/new_run_drive)
// holds about the road scene, stated; the scene on the GL device at a place
// by night, on the road by day, in rain under a stroke of lightning and with
// the money read-out's tooltip on the dashboard's display, against golden
// images; and the harness's "tally" the scenario counts the
// strips with.
// Invariant: what a test does to the running game happens after a step has
// ended, through the game's own scripts (drive_scene_actions.h).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/full_game/drive_scene_actions.h"
#include "tests/support/builtin_call.h"
#include "tests/support/golden_image.h"

namespace drive_scene_test {

// The text after `key` in `dump`, up to the end of its line.
std::string Field(const std::string& dump, const std::string& key) {
  const size_t at = dump.find("\"" + key + "\": ");
  if (at == std::string::npos) return std::string();
  const size_t from = at + key.size() + 4;
  return dump.substr(from, dump.find('\n', from) - from);
}

// The golden is compared with each run of the driving scenario
// (Scenarios/ScenarioGolden), so what it holds is what the run shows: these
// checks keep a golden rewritten by mistake from hiding a fault, without a
// second replay of the game.
TEST(DriveScene, TheDrivingGoldenHoldsTheFirstRoadsScenery) {
  std::ifstream in(Scenario_SourceRoot() + "/tests/game/golden/new_run_drive.json", std::ios::binary);
  ASSERT_TRUE(in) << "no golden for new_run_drive";
  std::stringstream read;
  read << in.rdbuf();
  const std::string json = read.str();
  auto at = [&](int step) {
    const std::string d = DriveScene_DumpAt(json, step);
    EXPECT_NE(d, "") << "no dump after step " << step;
    return d;
  };
  // Room 3 from its first step on, the home place by day in the country.
  for (int step : {1253, 1600, 1640, 2200, 2440, 2620}) EXPECT_EQ(Field(at(step), "room"), "3,") << step;
  EXPECT_EQ(Field(at(1600), "obj_road_controller.road_env"), "\"country\",");
  EXPECT_EQ(Field(at(1600), "obj_stats_controller.day_status"), "\"day\",");
  // The strips per layer: none before room 3, then more than one layer,
  // changing as the road goes on.
  const std::string strips = "obj_bg_strip.bg_layer";
  EXPECT_EQ(Field(at(400), strips), "{}");
  EXPECT_NE(Field(at(2440), strips), Field(at(1640), strips));
  EXPECT_NE(Field(at(2440), strips).find(','), std::string::npos) << Field(at(2440), strips);
  // The clock stands at the place and while the banter holds the car, runs
  // on the road (a quarter hour per 240 steps); the gas only goes down.
  for (int step : {1600, 2020}) EXPECT_EQ(Field(at(step), "obj_stats_controller.time_flow"), "false,") << step;
  for (int step : {2200, 2260, 2320, 2380, 2440}) {
    EXPECT_EQ(Field(at(step), "obj_stats_controller.time_flow"), "true,") << step;
  }
  EXPECT_EQ(Field(at(2380), "obj_stats_controller.time_minute"), "15,");
  EXPECT_EQ(Field(at(2440), "obj_stats_controller.time_minute"), "30,");
  double gas = 1e9;
  for (int step : {1640, 1900, 2200, 2260, 2320, 2380, 2440}) {
    const std::string text = Field(at(step), "obj_stats_controller.gas");
    ASSERT_NE(text, "") << step;
    const double now = std::stod(text);
    EXPECT_LT(now, gas) << step;
    gas = now;
  }
  // Three different frames of the scene: the place, then the road moving on.
  const std::string place = Field(at(1600), "draw_hash"), road = Field(at(2200), "draw_hash");
  ASSERT_NE(place, "");
  ASSERT_NE(road, "");
  EXPECT_NE(place, road);
  EXPECT_NE(road, Field(at(2440), "draw_hash"));
}

TEST(DriveSceneGl, APlaceByNightTheRoadByDayAndAThunderFlashInRain) {
  SceneActions actions;
  // Night at the home place: twelve hours on, then back to the morning.
  actions[1280] = [] { DriveScene_ShiftClock(12, 1); };
  actions[1300] = [] { DriveScene_ShiftClock(-12, 0); };
  // Rain on the road, then a stroke of lightning once it pours.
  actions[2261] = [] { DriveScene_RunScript("scr_weather_change", {CValue("rain")}); };
  actions[2400] = [] {
    CallBuiltin("instance_create_depth", {CValue(0), CValue(0), CValue(0), DriveScene_Asset("obj_thunder")});
  };
  const ScenarioResult r = DriveScene_RunActing("tests/game/full_game/drive_scene_gl.scenario", actions);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.console.find("refused"), std::string::npos) << r.console;
  for (const char* name : {"drive_place_night", "drive_road_day", "drive_road_thunder", "drive_road_tooltip"}) {
    ASSERT_EQ(r.screens.count(name), 1u) << name << ": " << r.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, r.screens.at(name), 2);
  }
  // The place by night, the road by day, then rain with the flash still fading.
  EXPECT_NE(DriveScene_DumpAt(r.json, 1290).find("\"obj_road_controller.night_strength\": 1,"), std::string::npos)
      << r.json;
  EXPECT_NE(DriveScene_DumpAt(r.json, 2260).find("\"obj_road_controller.night_strength\": 0,"), std::string::npos)
      << r.json;
  const std::string rain = DriveScene_DumpAt(r.json, 2430);
  EXPECT_NE(rain.find("\"obj_road_controller.weather\": \"rain\""), std::string::npos) << r.json;
  EXPECT_EQ(rain.find("\"obj_road_controller.thunder_strength\": 0,"), std::string::npos) << rain;
  // The pointer on the money read-out asks for its tooltip every step; the
  // dashboard's display shows it, as no road event holds the mirror.
  const std::string tip = DriveScene_DumpAt(r.json, 2455);
  for (const char* fact :
       {"\"obj_road_controller.money_hovered\": true", "\"obj_tooltip.show\": true", "\"obj_tooltip.title\": \"Money\"",
        "\"obj_tooltip.text\": \"What the run can still spend.\"", "\"obj_tooltip.tt_pos\": \"bottom\""}) {
    EXPECT_NE(tip.find(fact), std::string::npos) << fact << "\n" << tip;
  }
  EXPECT_NE(DriveScene_DumpAt(r.json, 2430).find("\"obj_tooltip.show\": false"), std::string::npos) << r.json;
}

// The tally world's strips take their layers in the order they are made
// (drive_scene_tally.toml): a text first, then numbers.
QXL_VAR(tally_made);
QXL_VAR(bg_layer);
QXL_EVENT(obj_tally_strip, Create, 0) {
  const CValue made = Global(var_tally_made);
  const int n = made.IsUndefined() || made.Kind() == VALUE_UNSET ? 0 : made.Int();
  Global(var_tally_made) = CValue(n + 1);
  const CValue layers[] = {CValue("near"), CValue(12), CValue(3), CValue(3), CValue(12)};
  f.Self(var_bg_layer) = layers[n % 5];
}

// Numbers come by size (12 after 3, not before it as texts sort), texts
// after them; a variable no instance has counts them all as null; an
// object with no instance gives an empty tally.
TEST(DriveSceneTally, CountsLiveInstancesByTheirVariablesValue) {
  const ScenarioResult r = Scenario_Run("tests/game/full_game/drive_scene_tally.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  const size_t from = r.json.find("\"tallies\"");
  ASSERT_NE(from, std::string::npos) << r.json;
  const std::string tallies = r.json.substr(from, r.json.find("\n    }", from) + 6 - from);
  EXPECT_EQ(tallies,
            "\"tallies\": {\n"
            "      \"obj_tally_strip.bg_layer\": {\"3\": 2, \"12\": 2, \"near\": 1},\n"
            "      \"obj_tally_strip.no_such_variable\": {\"null\": 5},\n"
            "      \"obj_tally_none.bg_layer\": {}\n"
            "    }");
}

}  // namespace drive_scene_test
