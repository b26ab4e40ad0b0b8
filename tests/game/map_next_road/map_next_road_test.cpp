// A saved run at home choosing its next road on the map: the save area
// starts with the first run's save, marked as a run in progress whose
// letters are taken, so the exit sign opens the map to choose; the open map
// is checked as drawn (the recording's hash, and the GL device's pixels),
// and the chosen road is the one the road controller then drives.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/game/ScenarioHarness.h"
#include "tests/support/golden_image.h"

namespace map_next_road_test {

std::string Seed() {
  std::ifstream in(Scenario_SourceRoot() + "/tests/game/golden/save_first_run.ini", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first run's save as a run in progress at home with the letters taken.
std::map<std::string, std::string> SavedRunAtHome() {
  std::string save = Seed();
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"save_exists=\"0.000000\"", "save_exists=\"1.000000\""},
        {"counter_52=\"0.000000\"", "counter_52=\"1.000000\""}}) {
    const size_t at = save.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) save.replace(at, from.size(), to);
  }
  return {{"savedata/savedata.ini", save}};
}

// The saved road from place `from` to place `to`, -1 when there is none.
int SavedRoad(int from, int to) {
  const std::string save = Seed();
  auto value = [&](const std::string& key) {
    const size_t at = save.find("\n" + key + "=\"");
    return at == std::string::npos ? -1.0 : std::stod(save.substr(at + key.size() + 3));
  };
  for (int r = 0; value("road_start_" + std::to_string(r)) >= 0; ++r) {
    const std::string n = std::to_string(r);
    if (value("road_start_" + n) == from && value("road_goal_" + n) == to && value("road_exists_" + n) == 1) return r;
  }
  return -1;
}

// The JSON text of one dump (from its "frame" key to the next dump's).
std::string Dump(const std::string& json, int frame) {
  const size_t at = json.find("\"frame\": " + std::to_string(frame) + ",");
  if (at == std::string::npos) return std::string();
  return json.substr(at, json.find("\"frame\": ", at + 1) - at);
}

TEST(MapNextRoadScenario, TheExitOpensTheMapAndTheChosenRoadStarts) {
  const ScenarioResult r = Scenario_Run("tests/game/map_next_road/map_next_road.scenario", SavedRunAtHome());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 6u);
  for (const ScenarioDump& d : r.dumps) EXPECT_EQ(d.room, 3) << d.frame;
  // The exit press opens the map to choose, no letters asked for.
  const std::string opened = Dump(r.json, 1028);
  EXPECT_NE(opened.find("\"obj_map.mode\": \"choose\""), std::string::npos) << opened;
  EXPECT_NE(opened.find("\"obj_map.show\": true"), std::string::npos) << opened;
  EXPECT_EQ(r.dumps[2].census.count("obj_prompt_empty"), 0u) << opened;
  // Twenty steps on, the sheet has come to rest open.
  const std::string open = Dump(r.json, 1048);
  EXPECT_NE(open.find("\"obj_map_3d_test.current_tween\": \"open\""), std::string::npos) << open;
  EXPECT_NE(open.find("\"draw_hash\": \""), std::string::npos) << open;
  // The neighbour clicked: its road is chosen and walked by the pen's runners.
  const std::string chosen = Dump(r.json, 1100);
  EXPECT_EQ(chosen.find("\"obj_map.path_selected\": -1"), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("\"MAP_DEST_ID\": 101"), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("\"DEST_ID\": 37"), std::string::npos) << "the kind side_stop_gas: " << chosen;
  EXPECT_NE(chosen.find("\"obj_prompt.title\": \"Leave now\""), std::string::npos) << chosen;
  EXPECT_GT(r.dumps[4].census.count("obj_map_runner") ? r.dumps[4].census.at("obj_map_runner") : 0, 0) << chosen;
  // [Yes]: the road controller drives the chosen road.
  const std::string road = Dump(r.json, 1120);
  EXPECT_NE(road.find("\"obj_road_controller.mode\": \"road\""), std::string::npos) << road;
  const int saved = SavedRoad(0, 101);
  ASSERT_GE(saved, 0) << "no saved road from home to 101";
  EXPECT_NE(road.find("\"obj_road_controller.road_id\": " + std::to_string(saved) + ","), std::string::npos) << road;
  EXPECT_EQ(Scenario_CheckGolden("map_next_road", r.json), "");
}

// The open map as the GL device draws it (the same inputs up to that step).
TEST(MapNextRoad, TheOpenMapInPixels_gl) {
  const ScenarioResult r = Scenario_Run("tests/game/map_next_road/map_next_road_gl.scenario", SavedRunAtHome());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.screens.count("map_next_road_open"), 1u) << r.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "map_next_road_open",
                  r.screens.at("map_next_road_open"), 2);
}

}  // namespace map_next_road_test
