// A run saved and continued in the full game data: the new run's save file
// is kept as a golden text, and a second game started from that file loads
// it (title, loading room, game room) and saves the same text again, but
// for the keys that move with the clock or the random stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "tests/game/ScenarioHarness.h"

namespace save_load_test {

const char* const kSaveFile = "savedata/savedata.ini";

// The save's text: the file is the whole grown buffer, the text then zeros.
std::string SaveText(const ScenarioResult& r) {
  const auto found = r.saveFiles.find(kSaveFile);
  if (found == r.saveFiles.end()) return std::string();
  return found->second.substr(0, found->second.find('\0'));
}

// The text without the keys (section, key) that differ between two saves of
// one run: a random draw made at each save and the music's position.
std::string WithoutMovingKeys(const std::string& text) {
  static const std::set<std::pair<std::string, std::string>> kMoving = {{"save_test", "test"}, {"music", "track_pos"}};
  std::istringstream in(text);
  std::string out, line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') section = line.substr(1, line.find(']') - 1);
    const std::string key = line.substr(0, line.find('='));
    if (kMoving.count({section, key}) == 0) out += line + "\n";
  }
  return out;
}

// Compares with tests/game/golden/<name>.ini; ENGINE_WRITE_GOLDEN=1 rewrites it.
std::string CheckGolden(const std::string& name, const std::string& text) {
  const std::string path = Scenario_SourceRoot() + "/tests/game/golden/" + name + ".ini";
  const char* write = std::getenv("ENGINE_WRITE_GOLDEN");
  if (write != nullptr && std::string(write) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return "";
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream golden;
  golden << in.rdbuf();
  return golden.str() == text ? "" : "differs from " + path + " (ENGINE_WRITE_GOLDEN=1 rewrites it)";
}

ScenarioResult FirstRun() { return Scenario_Run("tests/game/scenarios/save_first_run.scenario"); }

TEST(SaveLoadScenario, ANewRunsSaveIsTheGoldenText) {
  const ScenarioResult a = FirstRun();
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.exitCode, 0) << a.console;
  ASSERT_EQ(a.dumps.size(), 4u);
  for (const ScenarioDump& d : a.dumps) EXPECT_EQ(d.room, 3) << d.frame;
  const std::string text = SaveText(a);
  ASSERT_FALSE(text.empty()) << "no " << kSaveFile;
  // A fresh run's save says no run is saved yet: only a run past its
  // creation can be continued.
  EXPECT_EQ(text.rfind("[save]\r\nsave_done=\"1.000000\"\r\nsave_exists=\"0.000000\"\r\n", 0), 0u)
      << text.substr(0, 200);
  for (const char* section : {"[map]", "[world]", "[dest]", "[stats]", "[journal]", "[music]"}) {
    EXPECT_NE(text.find(std::string("\r\n") + section + "\r\n"), std::string::npos) << section;
  }
  EXPECT_EQ(CheckGolden("save_first_run", text), "");
}

// The second game continues from the first one's save and saves again.
TEST(SaveLoadScenario, AContinuedRunSavesTheSameTextAgain) {
  const ScenarioResult a = FirstRun();
  ASSERT_TRUE(a.ok) << a.error;
  std::string first = SaveText(a);
  ASSERT_FALSE(first.empty());
  // The run as its first arrival would save it: character creation, which
  // clears NEW_GAME, is not part of these inputs.
  const std::string fresh = "save_exists=\"0.000000\"";
  ASSERT_NE(first.find(fresh), std::string::npos);
  first.replace(first.find(fresh), fresh.size(), "save_exists=\"1.000000\"");
  const ScenarioResult b = Scenario_Run("tests/game/full_game/load_saved_run.scenario", {{kSaveFile, first}});
  ASSERT_TRUE(b.ok) << b.error;
  ASSERT_EQ(b.exitCode, 0) << b.console;
  ASSERT_EQ(b.dumps.size(), 6u);
  const int rooms[] = {4, 4, 5, 3, 3, 3};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(b.dumps[i].room, rooms[i]) << b.dumps[i].frame;
  // The game room holds the run the file describes: the map, the road
  // controller at the destination, and the destination's shop.
  const auto& room3 = b.dumps[3].census;
  for (const char* object : {"obj_map", "obj_road_controller", "obj_shop", "obj_save_controller"}) {
    EXPECT_EQ(room3.count(object), 1u) << object;
  }
  EXPECT_NE(b.json.find("\"obj_title_screen_controller.save_exists\": true"), std::string::npos) << b.json;
  const std::string second = SaveText(b);
  ASSERT_FALSE(second.empty()) << "no second save";
  EXPECT_EQ(WithoutMovingKeys(second), WithoutMovingKeys(first));
}

}  // namespace save_load_test
