// The first road of a new run in the full game data, as the player sees it:
// its dumps (environment, weather, clock, gas, the car's progress, draw
// hashes) against a golden file, the strips on screen per background layer
// after chosen steps, and the scene on the GL device at a place by night, on
// the road by day and in rain under a stroke of lightning, and the money
// read-out's tooltip on the dashboard's display, against golden images.
// Invariant: what a test does to the running game happens after a step has
// ended, through the game's own scripts, and the end-of-step hook it chains
// is put back before the test checks anything.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/object/InstanceIterator.h"
#include "engine/run/FrameLoop.h"
#include "engine/value/Instance.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/support/builtin_call.h"
#include "tests/support/golden_image.h"

namespace drive_scene_test {

// Work done after the step of that number has ended (1 = the first step).
using Actions = std::map<int, std::function<void()>>;

const Actions* g_actions = nullptr;
void (*g_endFrame)(bool) = nullptr;
int g_steps = 0;

void ActingEndFrame(bool present) {
  g_endFrame(present);
  const auto found = g_actions->find(++g_steps);
  if (found != g_actions->end()) found->second();
}

// The harness chains the end-of-step hook it finds, so these actions run
// after each step's own end and before that step's dump.
ScenarioResult RunActing(const std::string& path, const Actions& actions) {
  g_actions = &actions;
  g_endFrame = Run_Hooks.endFrame;
  g_steps = 0;
  Run_Hooks.endFrame = &ActingEndFrame;
  ScenarioResult r = Scenario_Run(path);
  Run_Hooks.endFrame = g_endFrame;
  g_actions = nullptr;
  return r;
}

CValue Asset(const char* name) { return CallBuiltin("asset_get_index", {CValue(name)}); }

// A game script run by name, as script_execute runs it.
CValue RunScript(const char* name, std::vector<CValue> args) {
  args.insert(args.begin(), Asset(name));
  return CallBuiltin("script_execute", std::move(args));
}

// The text of the dump after that step, up to the next one.
std::string DumpAt(const std::string& json, int step) {
  const size_t at = json.find("\"frame\": " + std::to_string(step) + ",");
  if (at == std::string::npos) return std::string();
  return json.substr(at, json.find("\"frame\": ", at + 1) - at);
}

bool Live(const CInstance* i) { return (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) == 0; }

// "layer:count ..." of the live strips, by their background layer.
std::string StripsByLayer() {
  std::map<int, int> counts;
  InstanceIterator it;
  InstanceIterator_Init(&it, Asset("obj_bg_strip").Int(), nullptr, nullptr, false);
  for (CInstance* i = InstanceIterator_Get(&it); i != nullptr;
       InstanceIterator_Advance(&it), i = InstanceIterator_Get(&it)) {
    if (Live(i)) ++counts[CallBuiltin("variable_instance_get", {CValue(i->m_id), CValue("bg_layer")}).Int()];
  }
  std::string out;
  for (const auto& [layer, n] : counts)
    out += (out.empty() ? "" : " ") + std::to_string(layer) + ":" + std::to_string(n);
  return out;
}

TEST(DriveSceneScenario, TheFirstRoadsSceneryWeatherClockAndDrawHashes) {
  // After chosen steps: the strips per layer, and the scene's draw hash at
  // the home place (1600) and on the road (2200, 2440).
  std::map<int, std::string> strips, hashes;
  Actions actions;
  for (int step : {1600, 1640, 2200, 2260, 2320, 2380, 2440}) {
    actions[step] = [&, step] {
      strips[step] = StripsByLayer();
      if (step == 1600 || step == 2200 || step == 2440) hashes[step] = Scenario_DrawHash();
    };
  }
  const ScenarioResult r = RunActing("tests/game/full_game/drive_scene.scenario", actions);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(Scenario_CheckGolden("drive_scene", r.json), "");
  std::string steps;
  for (const auto& [step, text] : strips) {
    steps += std::string(steps.empty() ? "{\n" : ",\n") + "  \"" + std::to_string(step) + "\": \"" + text +
             (hashes.count(step) != 0 ? " | " + hashes[step] : std::string()) + "\"";
  }
  steps += "\n}\n";
  EXPECT_EQ(Scenario_CheckGolden("drive_scene_steps", steps), "");
  // What the goldens hold, stated: the home place by day, then the road
  // with the strips of more than one layer moving in.
  ASSERT_EQ(r.dumps.size(), 16u);
  for (const ScenarioDump& d : r.dumps) {
    if (d.frame >= 1253) {
      EXPECT_EQ(d.room, 3) << d.frame;
    }
  }
  EXPECT_NE(r.json.find("\"obj_road_controller.road_env\": \"country\""), std::string::npos);
  EXPECT_NE(r.json.find("\"obj_stats_controller.day_status\": \"day\""), std::string::npos);
  EXPECT_NE(strips[2440], strips[1640]);
  EXPECT_NE(strips[2440].find(' '), std::string::npos) << strips[2440];
  // The run record while driving: the clock stands at the place and while
  // the banter holds the car, runs on the road; the gas only goes down.
  EXPECT_NE(DumpAt(r.json, 1600).find("\"obj_stats_controller.time_flow\": false"), std::string::npos);
  EXPECT_NE(DumpAt(r.json, 2020).find("\"obj_stats_controller.time_flow\": false"), std::string::npos);
  for (int step : {2200, 2260, 2320, 2380, 2440}) {
    EXPECT_NE(DumpAt(r.json, step).find("\"obj_stats_controller.time_flow\": true"), std::string::npos) << step;
  }
  EXPECT_NE(DumpAt(r.json, 2380).find("\"obj_stats_controller.time_minute\": 15,"), std::string::npos);
  EXPECT_NE(DumpAt(r.json, 2440).find("\"obj_stats_controller.time_minute\": 30,"), std::string::npos);
  double gas = 1e9;
  for (int step : {1640, 1900, 2200, 2260, 2320, 2380, 2440}) {
    const std::string d = DumpAt(r.json, step);
    const size_t at = d.find("\"obj_stats_controller.gas\": ");
    ASSERT_NE(at, std::string::npos) << step;
    const double now = std::stod(d.substr(at + 28));
    EXPECT_LT(now, gas) << step;
    gas = now;
  }
  // Three different frames of the scene: the place, then the road moving on.
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_NE(hashes[1600], hashes[2200]);
  EXPECT_NE(hashes[2200], hashes[2440]);
}

TEST(DriveSceneGl, APlaceByNightTheRoadByDayAndAThunderFlashInRain) {
  Actions actions;
  // Night at the home place: twelve hours on, then back to the morning.
  // The clock stands still at a place, so the record's night amount is set
  // as its Step would set it once the clock runs (and as a load sets it).
  auto clock = [](int hours, int night) {
    RunScript("scr_inc_time", {CValue(0), CValue(hours), CValue(0)});
    const CValue record = CallBuiltin("instance_find", {Asset("obj_stats_controller"), CValue(0)});
    CallBuiltin("variable_instance_set", {record, CValue("night_intensity"), CValue(night)});
  };
  actions[1280] = [clock] { clock(12, 1); };
  actions[1300] = [clock] { clock(-12, 0); };
  // Rain on the road, then a stroke of lightning once it pours.
  actions[2261] = [] { RunScript("scr_weather_change", {CValue("rain")}); };
  actions[2400] = [] { CallBuiltin("instance_create_depth", {CValue(0), CValue(0), CValue(0), Asset("obj_thunder")}); };
  // The display's overlay is a sheet of glass over it; its placeholder card
  // is opaque and hides the whole display (the clock and the music line as
  // well), so for the tooltip's screen it is made clear, and put back after.
  CValue overlayArt;
  actions[2431] = [&overlayArt] {
    const CValue overlay = Asset("spr_dash_display_overlay");
    overlayArt = CallBuiltin("sprite_duplicate", {overlay});
    const CValue w = CallBuiltin("sprite_get_width", {overlay}), h = CallBuiltin("sprite_get_height", {overlay});
    const CValue sheet = CallBuiltin("surface_create", {w, h});
    CallBuiltin("surface_set_target", {sheet});
    CallBuiltin("draw_clear_alpha", {CValue(0), CValue(0)});
    CallBuiltin("surface_reset_target", {});
    const CValue clear = CallBuiltin("sprite_create_from_surface", {sheet, CValue(0), CValue(0), w, h, CValue(false),
                                                                    CValue(false), CValue(0), CValue(0)});
    CallBuiltin("surface_free", {sheet});
    CallBuiltin("sprite_assign", {overlay, clear});
    CallBuiltin("sprite_delete", {clear});
  };
  actions[2456] = [&overlayArt] {
    CallBuiltin("sprite_assign", {Asset("spr_dash_display_overlay"), overlayArt});
    CallBuiltin("sprite_delete", {overlayArt});
  };
  const ScenarioResult r = RunActing("tests/game/full_game/drive_scene_gl.scenario", actions);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(r.console.find("refused"), std::string::npos) << r.console;
  for (const char* name : {"drive_place_night", "drive_road_day", "drive_road_thunder", "drive_road_tooltip"}) {
    ASSERT_EQ(r.screens.count(name), 1u) << name << ": " << r.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, r.screens.at(name), 2);
  }
  // The place by night, the road by day, then rain with the flash still fading.
  EXPECT_NE(DumpAt(r.json, 1290).find("\"obj_road_controller.night_strength\": 1,"), std::string::npos) << r.json;
  EXPECT_NE(DumpAt(r.json, 2260).find("\"obj_road_controller.night_strength\": 0,"), std::string::npos) << r.json;
  const std::string rain = DumpAt(r.json, 2430);
  EXPECT_NE(rain.find("\"obj_road_controller.weather\": \"rain\""), std::string::npos) << r.json;
  EXPECT_EQ(rain.find("\"obj_road_controller.thunder_strength\": 0,"), std::string::npos) << rain;
  // The pointer on the money read-out asks for its tooltip every step; the
  // dashboard's display shows it, as no road event holds the mirror.
  const std::string tip = DumpAt(r.json, 2455);
  for (const char* fact :
       {"\"obj_road_controller.money_hovered\": true", "\"obj_tooltip.show\": true", "\"obj_tooltip.title\": \"Money\"",
        "\"obj_tooltip.text\": \"What the run can still spend.\"", "\"obj_tooltip.tt_pos\": \"bottom\""}) {
    EXPECT_NE(tip.find(fact), std::string::npos) << fact << "\n" << tip;
  }
  EXPECT_NE(DumpAt(r.json, 2430).find("\"obj_tooltip.show\": false"), std::string::npos) << r.json;
}

}  // namespace drive_scene_test
