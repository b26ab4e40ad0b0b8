// Games that follow each other in one process: each starts from its own
// state alone. A value one game leaves behind in the engine (a frame time,
// a cached seed, a counter) would move the virtual clock or the random
// stream of the next, and with them the whole generated map.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/ScenarioHarness.h"

namespace two_games_test {

// The new run's map is generated from the seed room 1 takes from the clock:
// two new games in a row, after whatever ran before in this process, give
// the same dumps, and the same as the golden file written by a process that
// ran this game first.
TEST(FullGameScenario, TwoNewGamesInOneProcessGiveTheSameMap) {
  const ScenarioResult first = Scenario_Run("tests/game/scenarios/new_game_map.scenario");
  const ScenarioResult second = Scenario_Run("tests/game/scenarios/new_game_map.scenario");
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  ASSERT_EQ(first.exitCode, 0) << first.console;
  ASSERT_EQ(second.exitCode, 0) << second.console;
  ASSERT_EQ(second.dumps.size(), 2u);
  EXPECT_EQ(second.dumps[0].room, 7);
  EXPECT_EQ(second.dumps[1].room, 3);
  EXPECT_NE(second.json.find("\"obj_map.map_done\": true"), std::string::npos) << second.json;
  EXPECT_EQ(first.json, second.json);
  EXPECT_EQ(Scenario_CheckGolden("new_game_map", second.json), "");
}

}  // namespace two_games_test
