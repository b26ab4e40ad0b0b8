// What the run record draws, on the drawing calls of one frame: the Stats
// tab's columns, a passenger's level boxes, an empty seat, the gamepad hint
// and the ailment row with its timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace stats_draw_test {

using stats_kit::Obj;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }

bool Has(const std::vector<std::string>& draws, const std::string& line) {
  return std::find(draws.begin(), draws.end(), line) != draws.end();
}
size_t Count(const std::vector<std::string>& draws, const std::string& prefix) {
  return size_t(
      std::count_if(draws.begin(), draws.end(), [&](const std::string& d) { return d.rfind(prefix, 0) == 0; }));
}

// Records the drawing of frame `frame`, after `setUp` ran in that frame's Begin Step.
void RecordFrame(StatsWorld& w, int frame, std::function<void(const CScriptFrame&)> setUp) {
  w.frames = frame + 1;
  w.before = [&w, frame, setUp](const CScriptFrame& f, int n) {
    if (n == frame) setUp(f);
    if (n == frame + 1) w.recording = false;
  };
  w.after = [&w, frame](const CScriptFrame&, int n) {
    if (n == frame) w.recording = true;
  };
}

TEST(StatsDraw, StatsTabColumnsOneRowEveryEightPixels) {
  StatsWorld w;
  RecordFrame(w, 2, [](const CScriptFrame& f) { f.Of(Stats(f), var_stat_menu_show) = CValue(true); });
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_TRUE(Has(w.draws, "draw_rectangle 50 20 430 200 0")) << "the panel";
  EXPECT_TRUE(Has(w.draws, "draw_text 94 58 _-_-Player-_-_"));
  EXPECT_TRUE(Has(w.draws, "draw_text 94 66 Energy: 10/10"));
  EXPECT_TRUE(Has(w.draws, "draw_text 218 58 _-_-Car-_-_"));
  EXPECT_TRUE(Has(w.draws, "draw_text 218 98 Gas Drain.: 100%"));
  EXPECT_EQ(Count(w.draws, "draw_text "), 11u);
  // The tab line: scr_draw_line draws the one-pixel sprite stretched, two wide.
  EXPECT_TRUE(Has(w.draws, "draw_sprite_ext spr_line 0 49 37 382 2 0 16777215 1"));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_draw_button").size(), 3u);
}

// The seat panel's world: a rider with two perks in seat 0, seat 1 empty.
void Seats(const CScriptFrame& f, int selected) {
  const CValue social =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_social_ui")});
  f.Of(social, var_slots) = CValue(2);
  for (int i = 0; i < 2; ++i) {
    f.Of(social, var_car_slot_x)[i] = CValue(100 + 50 * i);
    f.Of(social, var_car_slot_y)[i] = CValue(150);
    f.Of(social, var_slot_blocked)[i] = CValue(false);
    f.Of(social, var_slot_block_id)[i] = CValue("");
    f.Of(social, var_slot_hh)[i] = CValue(i == 0 ? 4 : -1);
    f.Of(social, var_slot_level)[i] = CValue(2);
    f.Of(social, var_slot_exp)[i] = CValue(10);
    f.Of(social, var_slot_perks)[i] = CValue(2);
  }
  f.Of(social, var_exp_max) = CValue(10);
  f.Of(social, var_exp_extra) = CValue(5);
  f.Of(social, var_p_car_slot_x) = CValue(60);
  f.Of(social, var_p_car_slot_y) = CValue(150);
  const CValue s = Stats(f);
  f.Of(s, var_stat_menu_show) = CValue(true);
  f.Of(s, var_stat_menu_mode) = CValue("hh");
  f.Of(s, var_hh_slot_selected) = CValue(selected);
}

void SeatAnswers(StatsWorld& w) {
  w.answers["scr_hh_get_portrait"] = [](const CScriptFrame& f) { return Game_ObjectIndex(f, "spr_stats_portrait_0"); };
  w.answers["scr_hh_get_name"] = [](const CScriptFrame&) { return CValue("Rook"); };
  w.answers["scr_hh_get_sprite"] = [](const CScriptFrame& f) { return Game_ObjectIndex(f, "spr_stats_portrait_1"); };
}

TEST(StatsDraw, ARiderShowsLevelBoxesAndAHalfFullBar) {
  StatsWorld w;
  SeatAnswers(w);
  RecordFrame(w, 2, [](const CScriptFrame& f) { Seats(f, 0); });
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_TRUE(Has(w.draws, "draw_text 114 50 Rook"));
  EXPECT_TRUE(Has(w.draws, "draw_text 114 62 Level: 2"));
  // Experience 10 of 10 + 5 x 2: half of the 48-px bar.
  EXPECT_TRUE(Has(w.draws, "draw_rectangle 90 70 114 74 0"));
  // Boxes at x 300..420, y 48, 90 and 132; two perks earned: white, white, grey.
  const std::vector<std::string> boxes = {"draw_set_colour 16777215", "draw_rectangle 300 48 420 82 1",
                                          "draw_set_colour 16777215", "draw_rectangle 300 90 420 124 1",
                                          "draw_set_colour 8421504",  "draw_rectangle 300 132 420 166 1"};
  for (size_t i = 0; i < w.draws.size(); ++i) {
    if (w.draws[i].rfind("draw_rectangle 300 ", 0) == 0 && i > 0) {
      const auto at = std::find(boxes.begin(), boxes.end(), w.draws[i]);
      ASSERT_NE(at, boxes.end()) << w.draws[i];
      EXPECT_EQ(w.draws[i - 1], *(at - 1)) << "the colour before " << w.draws[i];
    }
  }
  EXPECT_EQ(Count(w.draws, "draw_rectangle 300 "), 3u);
  // Portraits sit 20 px up and left of the seat's centre.
  EXPECT_TRUE(Has(w.draws, "draw_sprite spr_stats_portrait_0 0 80 130"));
}

TEST(StatsDraw, AnEmptySeatShowsOnlyTheKickButton) {
  StatsWorld w;
  SeatAnswers(w);
  RecordFrame(w, 2, [](const CScriptFrame& f) { Seats(f, 1); });
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(Count(w.draws, "draw_text "), 0u);
  EXPECT_EQ(Count(w.draws, "draw_rectangle 300 "), 0u);
  // The tabs and the kick button.
  EXPECT_EQ(StatsWorld_Calls(w, "scr_draw_button").size(), 4u);
}

TEST(StatsDraw, GamepadHintOnlyWithAGamepadInTheGameRoom) {
  struct Case {
    bool gamepad, gameRoom;
    size_t hints;
  } const cases[] = {{true, true, 2}, {false, true, 0}, {true, false, 0}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.gameRoom = c.gameRoom;
    w.dashboard = false;
    const bool pad = c.gamepad;
    w.answers["input_player_using_gamepad"] = [pad](const CScriptFrame&) { return CValue(pad); };
    RecordFrame(w, 2, [](const CScriptFrame& f) { f.Of(Stats(f), var_bottom_ui_y_extra) = CValue(5); });
    ASSERT_EQ(StatsWorld_Run(w), "");
    EXPECT_EQ(Count(w.draws, "draw_sprite_ext spr_stats_gp_hint "), c.hints);
    if (c.hints != 0) {
      EXPECT_TRUE(Has(w.draws, "draw_sprite_ext spr_stats_gp_hint 1 49 236 1 1 0 2831663 1"));
    }
  }
}

TEST(StatsDraw, AilmentRowWithItsTimer) {
  StatsWorld w;
  RecordFrame(w, 2, [](const CScriptFrame& f) {
    const CValue s = Stats(f);
    f.Of(s, var_ailments) = CValue(3);
    const int kinds[] = {6, 3, 40};
    for (int i = 0; i < 3; ++i) {
      f.Of(s, var_ailment)[i] = CValue(kinds[i]);
      f.Of(s, var_ailment_tween_in)[i] = CValue(false);
      f.Of(s, var_ailment_alpha)[i] = CValue(0.8);
      f.Of(s, var_ailment_timer)[i] = CValue(30);
      f.Of(s, var_ailment_timer_max)[i] = CValue(i == 0 ? 60 : 0);
    }
  });
  ASSERT_EQ(StatsWorld_Run(w), "");
  // Icons at x 9 and 20 (y 243), turned by 1 degree; a kind outside the table is not drawn.
  EXPECT_TRUE(Has(w.draws, "draw_sprite_ext spr_ailment_satisfied 0 9 243 1 1 1 16777215 0.8"));
  EXPECT_TRUE(Has(w.draws, "draw_sprite_ext spr_ailment_hungry 0 20 243 1 1 1 16777215 0.8"));
  EXPECT_EQ(Count(w.draws, "draw_sprite_ext spr_ailment_"), 3u) << "two icons and one timer";
  // 30 of 60 minutes on a 10-frame timer: frame 5 at 0.75 of the icon's alpha; none for no maximum.
  EXPECT_TRUE(
      Has(w.draws, "draw_sprite_ext spr_ailment_timer 5 9 243 1 1 1 16777215 " + StatsWorld_Number(0.8 * 0.75)));
}

}  // namespace stats_draw_test
