// The road warning table at two speed multipliers (one scene-world run), and
// the driving panel's wheel-pointer presets copied in by the drunk switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/draw/DrawKit.h"
#include "game/road/draw/DrawScripts.h"
#include "tests/game/road/scene_world.h"

namespace warning_table_test {

// Checks two sets of tuning numbers held by game objects: the warning signs' action times with
// their average, and the wheel pointer's ranges. Both tests do their work inside hooks of a world
// run, where a script frame is available, and confirm afterwards that the hook really got there.
// Row turns one row of a nested array into plain numbers for comparison; a row index past the end
// is replaced by an undefined value instead of being read.
std::vector<double> Row(const CScriptFrame& f, const CValue& list, const CVariableBinding& b, int w) {
  std::vector<double> out;
  const CValue rows = f.Of(list, b).Get();
  const CValue row = w < rows.Length() ? rows[w] : CValue();
  for (int32_t a = 0; a < row.Length(); ++a) out.push_back(road_kit::Num(row[a], -1));
  return out;
}

// Rows 0 and 1 scale with the multiplier and row 2 keeps its times. At 1 a counted row sums to 40
// + 120 + 30 + 120 = 310, at 2 to 620.
TEST(RoadWarningTable, CountedRowsScaleAndAverageRowTwoNever) {
  StatsWorld w;
  SceneLog log;
  w.frames = 2;
  w.answers["input_player_using_gamepad"] = [](const CScriptFrame&) { return CValue(false); };
  bool checked = false;
  w.scene2 = [&](const CScriptFrame& f) {
    struct Want {
      double multiplier;
      std::vector<double> row0, row1;
      double average;
    };
    for (const Want& want :
         {Want{1, {40, 120, 30, 120}, {40, 120, 30, 120}, 310}, Want{2, {80, 240, 60, 240}, {80, 240, 60, 240}, 620}}) {
      ::Global(rd_ROAD_SPEED_MULTIPLIER) = CValue(want.multiplier);
      // The multiplier has to be set before this, as the new instance's table is compared without
      // any further step.
      const CValue list = road_kit::Make(f, "obj_warning_signs_list");
      EXPECT_EQ(Row(f, list, rd_rw_action_time, 0), want.row0) << want.multiplier;
      EXPECT_EQ(Row(f, list, rd_rw_action_time, 1), want.row1) << want.multiplier;
      EXPECT_EQ(Row(f, list, rd_rw_action_time, 2), (std::vector<double>{40, 120, 20, 200, 20, 240, 20, 120}));
      EXPECT_EQ(Row(f, list, rd_rw_action_amount, 1), (std::vector<double>{90, 180, 0, 90}));
      EXPECT_EQ(f.Of(list, rd_rw_time).Get().Length(), 2);  // row 2 has no total
      // Two counted rows of equal length: 2 * 310 = 620 at multiplier 1. Row 2's 780 would show up
      // here if it were added.
      EXPECT_EQ(road_kit::Num(f.Of(list, rd_total_time).Get()), 2 * want.average);
      EXPECT_EQ(road_kit::Num(f.Of(list, rd_rw_average_time).Get()), want.average);
      const CValue sprites = f.Of(list, rd_rw_sprite).Get();
      ASSERT_EQ(sprites.Length(), 3);
      EXPECT_EQ(sprites[2], Game_ObjectIndex(f, "spr_road_warning_s_bend"));
      EXPECT_TRUE(road_kit::IsText(f.Of(list, rd_rw).Get()[1], "big_turn_left"));
    }
    ::Global(rd_ROAD_SPEED_MULTIPLIER) = CValue(1);
    // Without this flag the test would pass even if the hook never ran.
    checked = true;
  };
  ASSERT_EQ(SceneWorld_Run(w, log), "");
  EXPECT_TRUE(checked);
}

TEST(RoadWheelPointer, DrunkAndSoberPresetsAreCopied) {
  StatsWorld w;
  w.frames = 4;
  w.gameRoom = true;
  w.real = {"scr_drive_ui_drunk"};
  std::vector<std::vector<double>> seen;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 3 || !road_kit::Exists(f, "obj_drive_ui")) return;
    const CValue ui = road_kit::Obj(f, "obj_drive_ui");
    // Reads the four values in use, in the order min, max, shortest time, extra time.
    auto live = [&] {
      std::vector<double> v;
      for (const auto* b :
           {&rd_wheel_pointer_min, &rd_wheel_pointer_max, &rd_wheel_pointer_time_min, &rd_wheel_pointer_time_extra}) {
        v.push_back(road_kit::Num(f.Of(ui, *b).Get(), -1));
      }
      return v;
    };
    // The repeated true shows that applying a preset twice changes nothing.
    for (const bool drunk : {true, true, false}) {
      f.Call(qxl_Script_scr_drive_ui_drunk, {CValue(drunk)});
      seen.push_back(live());
    }
    // The script is not called again after this, so a live maximum of 99 instead of 95 would mean
    // the preset is shared.
    f.Of(ui, rd_wheel_pointer_max_normal) = CValue(99);  // copied, not linked
    seen.push_back(live());
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  // Stops before the indexing below if the panel did not exist on frame 3 and nothing was
  // collected.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::vector<double>{30, 150, 20, 40}));
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], (std::vector<double>{85, 95, 60, 120}));
  EXPECT_EQ(seen[3], seen[2]);
}

}  // namespace warning_table_test
