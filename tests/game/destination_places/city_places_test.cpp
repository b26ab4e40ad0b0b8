// A continued run at a city's strip, through its grocery, its gas pump and
// its work place (the save area of city_run_seed.h): what each place takes
// and gives, the census after each close, each screen as drawn, the strip
// by night too, and the trunk's tabs under a gamepad's shoulder presses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/game/ScenarioHarness.h"
#include "tests/game/destination_places/city_run_seed.h"
#include "tests/game/full_game/drive_scene_actions.h"
#include "tests/support/golden_image.h"

namespace city_places_test {

// The JSON text of one dump (from its "frame" key to the next dump's).
std::string Dump(const std::string& json, int frame) {
  const size_t at = json.find("\"frame\": " + std::to_string(frame) + ",");
  if (at == std::string::npos) return std::string();
  return json.substr(at, json.find("\"frame\": ", at + 1) - at);
}

bool Has(const std::string& dump, const std::string& text) { return dump.find(text) != std::string::npos; }

// The number a dump gives `key`, NaN when it gives none.
double Number(const std::string& dump, const std::string& key) {
  const std::string head = "\"" + key + "\": ";
  const size_t at = dump.find(head);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(dump.c_str() + at + head.size(), nullptr);
}

int Count(const ScenarioDump& d, const char* object) {
  const auto found = d.census.find(object);
  return found == d.census.end() ? 0 : found->second;
}

// The scenario played from the city's save area (with work after chosen
// steps when given); a save area that cannot be made is the result's error.
ScenarioResult PlayFromCity(const char* path, const SceneActions* actions = nullptr) {
  std::string failure;
  const auto area = CityRun_SaveArea(&failure);
  if (!failure.empty()) {
    ScenarioResult r;
    r.error = "the city's save area: " + failure;
    return r;
  }
  return actions != nullptr ? DriveScene_RunActing(path, *actions, area) : Scenario_Run(path, area);
}

TEST(CityPlacesScenario, GroceryPumpAndWork) {
  const ScenarioResult r = PlayFromCity("tests/game/destination_places/city_places.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 12u);
  for (const ScenarioDump& d : r.dumps) EXPECT_EQ(d.room, 3) << d.frame;
  // The strip as saved; the stock item and the job the tables lack are left out.
  const std::string loaded = Dump(r.json, 868);
  EXPECT_TRUE(Has(loaded, "\"obj_road_controller.next_dest_option_id\": [14, 37, 1, 50]")) << loaded;
  EXPECT_TRUE(Has(loaded, "\"obj_shop.items\": 2,")) << loaded;
  EXPECT_TRUE(Has(r.console, "shop 0 stock item 2 left out: no item \"crate_of_nothing\"")) << r.console;
  EXPECT_TRUE(Has(r.console, "work 2 job 2 left out: no job 5")) << r.console;
  EXPECT_TRUE(Has(loaded, "\"obj_work_ui.work\": [0, 1]")) << loaded;
  EXPECT_EQ(Count(r.dumps[1], "obj_dest_dot"), 4);
  // Place by place: what is open, what was paid, what the trunk holds.
  const struct {
    int dump;
    int shopOpen, gas, work, timePass;
    double money;
    const char* trunk;
  } rows[] = {
      {2, 1, 0, 0, 0, 71.75, "\"obj_inventory.item_rotated\": [false]"},        // Shift-click: 3 x 1.25
      {3, 0, 0, 0, 0, 66.75, "\"obj_inventory.item_rotated\": [false, true]"},  // the turned baguette
      {5, 0, 1, 0, 0, 66.75, "\"obj_inventory.items\": 2,"},                    // a pending bill only
      {6, 0, 1, 0, 0, 57.75, "\"obj_stats_controller.gas\": 12"},               // paid 2 units at 4.5
      {7, 0, 0, 0, 0, 57.75, "\"obj_gas_interface.gas\": null"},                // the pump closed
      {10, 0, 0, 1, 1, 57.75, "\"obj_stats_controller.energy\": 10,"},          // the hours passing
      {11, 0, 0, 1, 0, 75.75, "\"obj_stats_controller.energy\": 7,"},           // the job's pay and cost
  };
  for (const auto& row : rows) {
    const ScenarioDump& d = r.dumps[size_t(row.dump)];
    const std::string text = Dump(r.json, d.frame);
    EXPECT_EQ(Has(text, "\"obj_inventory.active\": true"), row.shopOpen == 1) << d.frame;
    EXPECT_EQ(Count(d, "obj_gas_interface"), row.gas) << d.frame;
    EXPECT_EQ(Count(d, "obj_time_pass"), row.timePass) << d.frame;
    EXPECT_EQ(Count(d, "obj_work_ui"), 1) << d.frame;  // the place's own screen, shown or not
    // The pumped units add up 0.025 at a time, so the bill is near 9, not exactly.
    EXPECT_NEAR(Number(text, "obj_stats_controller.money"), row.money, 1e-9) << text;
    EXPECT_TRUE(Has(text, row.trunk)) << text;
  }
  // The job's hours: 10:00 before, past noon after.
  EXPECT_TRUE(Has(Dump(r.json, 1780), "\"obj_stats_controller.time_hour\": 10,"));
  EXPECT_TRUE(Has(Dump(r.json, 1940), "\"obj_stats_controller.time_hour\": 12,"));
  for (int frame : {1040, 1380, 1780}) EXPECT_TRUE(Has(Dump(r.json, frame), "\"draw_hash\": \"")) << frame;
  EXPECT_EQ(Scenario_CheckGolden("city_places", r.json), "");
}

// The gamepad's marker on the pump: its box (401, 46)-(463, 182) less half
// the 16-pixel marker grid at each side.
TEST(CityPlacesScenario, TheGamepadMarksThePump) {
  const ScenarioResult r = PlayFromCity("tests/game/destination_places/city_gas_pad.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 2u);
  const std::string pay = Dump(r.json, 1040), pump = Dump(r.json, 1090);
  EXPECT_EQ(Number(pay, "obj_gas_interface.gp_x"), 0) << pay;
  EXPECT_TRUE(Has(pump, "\"obj_input_controller.gamepad_screen_focus\": \"right\"")) << pump;
  EXPECT_EQ(Number(pump, "obj_gas_interface.gp_x"), 3) << pump;
  const struct {
    const char* key;
    double at;
  } corners[] = {{"obj_gas_interface.marker_x1", 409},
                 {"obj_gas_interface.marker_y1", 54},
                 {"obj_gas_interface.marker_x2", 455},
                 {"obj_gas_interface.marker_y2", 174}};
  for (const auto& c : corners) EXPECT_EQ(Number(pump, c.key), c.at) << c.key << ": " << pump;
}

// The trunk's tabs on a gamepad with no extra space fitted: RB moves from
// TRUNK to UPGRADES (its view opens), stops there rather than reach the
// disabled EXTRA tab (no press sound, the view stays), LB goes back.
TEST(CityPlacesScenario, TheTrunksShoulderPressesStopShortOfTheExtraSpace) {
  const ScenarioResult r = PlayFromCity("tests/game/destination_places/city_trunk_pad.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 5u);
  const struct {
    int frame;
    const char* tabs;
    const char* mode;
    int view;
    bool sound;
  } rows[] = {
      {996, "[true, false, false]", "normal", 0, false},     // the shop open, the trunk on the left
      {1015, "[true, false, false]", "normal", 0, false},    // LT: the pad has the game, nothing moves
      {1023, "[false, true, false]", "upgrades", 1, true},   // RB
      {1033, "[false, true, false]", "upgrades", 1, false},  // RB: EXTRA stays out of reach
      {1043, "[true, false, false]", "normal", 0, true},     // LB
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    const std::string d = Dump(r.json, row.frame);
    EXPECT_TRUE(Has(d, "\"obj_inventory.active\": true")) << d;
    EXPECT_TRUE(Has(d, "\"obj_inventory.extra_space_available\": false")) << d;
    EXPECT_TRUE(Has(d, "\"obj_input_controller.gamepad_screen_focus\": \"left\"")) << d;
    EXPECT_TRUE(Has(d, "\"obj_top_close_buttons.tcb_left_current_mode\": 0,")) << d;  // the trunk's bar
    EXPECT_TRUE(Has(d, "\"obj_top_close_buttons.left_sub_button_enabled\": [true, true, false]")) << d;
    EXPECT_TRUE(Has(d, std::string("\"obj_top_close_buttons.left_sub_button_active\": ") + row.tabs)) << d;
    EXPECT_TRUE(Has(d, std::string("\"obj_inventory.mode\": \"") + row.mode + "\"")) << d;
    EXPECT_EQ(Count(r.dumps[i], "obj_inventory_upgrade_screen"), row.view) << row.frame;
    EXPECT_EQ(Number(d, "audio_is_playing(306)"), row.sound ? 1 : 0) << d;
  }
}

// The strip and the three places as the GL device draws them, then the
// strip by night: twelve hours on once the work place has closed.
TEST(CityPlaces, StripAndPlacesInPixels_gl) {
  SceneActions actions;
  actions[1760] = [] { DriveScene_ShiftClock(12, 1); };
  const ScenarioResult r = PlayFromCity("tests/game/destination_places/city_places_gl.scenario", &actions);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  for (const char* name : {"city_strip_dots", "city_shop", "city_gas_pump", "city_work_jobs", "city_strip_night"}) {
    ASSERT_EQ(r.screens.count(name), 1u) << name;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, r.screens.at(name), 2);
  }
  // Night at the place: the road's night flag and strength, so its lights
  // pass ran.
  const std::string night = Dump(r.json, 1840);
  EXPECT_TRUE(Has(night, "\"obj_road_controller.mode\": \"destination\"")) << night;
  EXPECT_TRUE(Has(night, "\"obj_road_controller.is_night\": true")) << night;
  EXPECT_TRUE(Has(night, "\"obj_road_controller.night_strength\": 1,")) << night;
  EXPECT_TRUE(Has(night, "\"obj_stats_controller.time_hour\": 22")) << night;
  // The buildings' fronts (the three on the screen, 960 x 540) show their
  // light sprites' colours; without them the night leaves them black.
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(DecodePngRgba(r.screens.at("city_strip_night"), &rgba, &w, &h));
  ASSERT_EQ(w, 960);
  for (const auto& [x, y] : {std::pair{100, 120}, std::pair{250, 100}, std::pair{450, 110}, std::pair{700, 100}}) {
    const uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
    EXPECT_GT(p[0] + p[1] + p[2], 30) << x << "," << y;
  }
}

}  // namespace city_places_test
