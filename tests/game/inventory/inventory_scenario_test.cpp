// The inventory scenario's facts stated directly (see the scenario file), so
// a golden file rewritten by mistake cannot hide a fault.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/ScenarioHarness.h"

namespace inventory_scenario_test {

TEST(InventoryScenario, CreateHeldItemsGloveboxAndLegend) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/inventory_items.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  const std::string& j = r.json;
  const char* const expected[] = {
      // Ties go to the even integer: good rack x 4, roof box y 5, tire holder y 9.
      "\"obj_inventory.extra_space_x\": [4, 4, 5, 6, 4]",
      "\"obj_inventory.extra_space_y\": [3, 5, 4, 9, 3]",
      "\"obj_inventory.gb_item_charges\": [2, 5, 2]",
      "\"obj_inventory.gp_og_x\": 8",
      "outside 240x208",
      "seat cells false false false cut true false",
      "button 332,209 depth -11 box 40x14",
      "apple true/2/true tea false/-1/false",
      "apple swapped true/2/false",
      "transform [4,4,3,0,2,3] [1,2,3,4,2,6]",
      "removed 5 [4,0,0,2,0,0]",
      "max charges table 2 6 4 held [4,2,4,5,2,2]",
      "gb add [0,1,3,2] charges [2,5,2,4] full true",
      "gb full add 4",
      "gb column 0 charges 1",
      "crafty X ABC ABCDEF ABCDEF",
      "open again opened 0/6",
      "close closed close 0/5",
      "can open true false false false false false",
      "common find false true false",
      "legend right: [spr_gp_icon_face1,0]: Select. [spr_gp_icon_face3,0]: Pick up. [spr_gp_icon_face4,0]: Move to "
      "trunk. (on)",
      "legend right, top bar open, no shop: (none)",
      "legend left, menu open, holding: [spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Drop. [spr_gp_icon_rb,0]: "
      "Rotate. (on)",
      "surfaces after clean up 0 0 0",
  };
  for (const char* e : expected) EXPECT_NE(j.find(e), std::string::npos) << e;
}

}  // namespace inventory_scenario_test
