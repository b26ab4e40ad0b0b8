// The start of a run in the full game data, from the disclaimer's press to
// the title's menu: the room order and timing, the settings the title reads
// and the item table's lines, stated directly so that a golden file
// rewritten by mistake cannot hide them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/ScenarioHarness.h"

namespace run_setup_title_test {

// The dev names of a table's records, in the file's order.
std::vector<std::string> DevNames(const std::string& table) {
  std::ifstream in(Scenario_SourceRoot() + "/game/data/tables/" + table);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("dev_name:");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 9);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t\r") + 1);
    names.push_back(name);
  }
  return names;
}

TEST(RunSetupTitleScenario, RoomsSettingsSplashAndMenu) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/run_setup_title.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 9u);
  struct {
    int frame, room;
    bool splash;
  } const kSteps[] = {{395, 6, false}, {396, 1, false}, {397, 1, false}, {398, 4, true}, {781, 4, true},
                      {804, 4, true},  {805, 4, false}, {830, 4, false}, {831, 4, false}};
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(kSteps[i].frame);
    EXPECT_EQ(r.dumps[i].frame, kSteps[i].frame);
    EXPECT_EQ(r.dumps[i].room, kSteps[i].room);
    EXPECT_EQ(r.dumps[i].census.count("obj_splash_screens"), kSteps[i].splash ? 1u : 0u);
    EXPECT_EQ(r.dumps[i].census.count("obj_title_screen_controller"), kSteps[i].room == 4 ? 1u : 0u);
  }
  // Each dump's text, in order; the facts below are looked up in one dump.
  std::vector<std::string> dumps;
  for (size_t at = r.json.find("\"frame\": "); at != std::string::npos;) {
    const size_t next = r.json.find("\"frame\": ", at + 1);
    dumps.push_back(r.json.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(dumps.size(), 9u);
  auto has = [&](size_t dump, const std::string& text) { return dumps[dump].find(text) != std::string::npos; };
  // Before the title the sound controller keeps its defaults; the title applies the file.
  EXPECT_TRUE(has(2, "\"obj_sound_controller.audio_bus_settings_volume\": [1, 1, 1, 1, 1, 1, 1]")) << dumps[2];
  EXPECT_TRUE(has(3, "\"obj_sound_controller.audio_bus_settings_volume\": [0.5, 0.5, 0.5, 0.5, 0.25, 0.5, 1]"))
      << dumps[3];
  EXPECT_TRUE(has(3, "\"obj_world_drawer.current_lut_map\": 2")) << dumps[3];
  EXPECT_TRUE(has(3, "\"STREAMER_MODE\": true")) << dumps[3];
  // The splash counts its own steps from the title's first frame.
  EXPECT_TRUE(has(3, "\"obj_splash_screens.mode\": \"tween_in\"")) << dumps[3];
  EXPECT_TRUE(has(4, "\"obj_splash_screens.mode\": \"die\"")) << dumps[4];
  EXPECT_TRUE(has(4, "\"obj_splash_screens.die_t\": 1,")) << dumps[4];
  EXPECT_TRUE(has(5, "\"obj_splash_screens.die_t\": 24,")) << dumps[5];
  // The press that the splash no longer takes opens the menu.
  EXPECT_TRUE(has(7, "\"obj_title_screen_controller.mode\": \"press_start\"")) << dumps[7];
  EXPECT_TRUE(has(8, "\"obj_title_screen_controller.mode\": \"menu\"")) << dumps[8];
  // The run's seed comes from the clock in room 1, not the start-up's fixed one.
  EXPECT_TRUE(has(0, "\"random_get_seed()\": 0\n")) << dumps[0];
  EXPECT_FALSE(has(3, "\"random_get_seed()\": 0\n")) << dumps[3];
  // Every item of the table is announced once, in the table's order.
  const std::vector<std::string> items = DevNames("items.tmr");
  ASSERT_FALSE(items.empty());
  std::vector<std::string> added;
  std::istringstream lines(r.console);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("added item: ", 0) == 0) added.push_back(line.substr(12));
  }
  EXPECT_EQ(added, items);
}

}  // namespace run_setup_title_test
