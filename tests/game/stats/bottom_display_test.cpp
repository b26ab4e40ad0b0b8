// The bottom display on the drawing calls it makes: energy previews and
// warnings, the tired places, durability fills and cost highlights, the gas
// gauge's ticks, the money digits and their tint; the slides that reverse a
// running one; and the split layout's drawers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/stats/stats_world.h"

namespace bottom_display_test {

using stats_kit::Obj;

std::string Num(const CValue& v) { return StatsWorld_Number(v.Real()); }

// The road controller's layout, as its creation leaves it.
void Layout(const CScriptFrame& f) {
  const CValue rc = Obj(f, "obj_road_controller");
  f.Of(rc, var_energy_sprite) = Game_ObjectIndex(f, "spr_hud_energy");
  // An energy segment of 5 px plus a gap of 1 gives the step of 6 px that the expected positions
  // below count in: place 2 lies at 4 + 6 * 2 = 16. Change either number and those positions move
  // with it.
  f.Of(rc, var_energy_sprite_w) = CValue(5);
  f.Of(rc, var_energy_spacing) = CValue(1);
  f.Of(rc, var_money_abs_spaces) = CValue(5);
  f.Of(rc, var_money_dec_spaces) = CValue(2);
  f.Of(rc, var_money_spacing) = CValue(8);
  f.Of(rc, var_gas_meter_angle) = CValue(0);
  f.Of(rc, var_gas_meter_hl_amount) = CValue(0);
  for (const CVariableBinding* hover :
       {&var_energy_hovered, &var_money_hovered, &var_durability_hovered, &var_gas_hovered}) {
    f.Of(rc, *hover) = CValue(false);
  }
  // The digit frames and alphas get starting values because most tests draw the bottom display
  // without calling scr_rc_calc_money, which fills these arrays from the shown amount.
  for (int i = 0; i < 5; ++i) {
    f.Of(rc, var_money_abs_ii)[i] = CValue(0);
    f.Of(rc, var_money_abs_alpha)[i] = CValue(1);
  }
  for (int i = 0; i < 2; ++i) f.Of(rc, var_money_dec_ii)[i] = CValue(0);
}

// A world in the game room; `body` runs after the second step with the
// layout set, and draws made while `draw` runs are recorded.
class BottomDisplay : public ::testing::Test {
 protected:
  // The hook runs after both steps, but the body waits for the second and comes after Layout, so
  // whatever it sets overrides the layout. Layout runs once per Run: a loop over cases in the body
  // inherits what the previous case left, so a case must set each field it depends on.
  void Run(std::function<void(const CScriptFrame&)> body) {
    world_.frames = 2;
    world_.gameRoom = true;
    world_.dashboard = false;
    world_.after = [body](const CScriptFrame& f, int n) {
      if (n != 2) return;
      Layout(f);
      body(f);
    };
    // A failed assertion here leaves this helper, not the test that called it. The test goes on
    // with empty results, which is why callers check the size or read with at() before they index.
    ASSERT_EQ(StatsWorld_Run(world_), "");
  }
  // Draws scr_draw_ui_bottom (or another drawer) as the road controller.
  std::vector<std::string> Draw(const CScriptFrame& f, ScriptFunction drawer = qxl_Script_scr_draw_ui_bottom,
                                CArgs args = {}) {
    // Clearing first makes the result the calls of this one drawer. Recording is on just around
    // the call, and the list is returned as a copy, so an earlier result survives the next Draw.
    world_.draws.clear();
    world_.recording = true;
    // The drawer runs with the road controller as its own instance, the one Layout filled; a plain
    // f.Call would run it from the frame of the test hook instead.
    QXL_WITH(rc, f, Obj(f, "obj_road_controller")) rc.Call(drawer, args);
    world_.recording = false;
    return world_.draws;
  }
  // The test library builds a new fixture for every test, so settings and logs don't carry over
  // from one test to the next.
  StatsWorld world_;
};

// The draws of one sprite, without the call's name and the sprite's.
std::vector<std::string> Of(const std::vector<std::string>& draws, const std::string& sprite) {
  std::vector<std::string> out;
  for (const std::string& d : draws) {
    // The space that closes the head keeps spr_hud_energy from also matching spr_hud_energy_empty,
    // and draw_sprite from matching draw_sprite_ext. Extended draws keep an "ext " mark:
    // "draw_sprite_ext spr_hud_energy 0 4 221 ..." becomes "ext 0 4 221 ...", while a plain draw
    // starts at its frame number. The order of drawing is kept.
    for (const char* call : {"draw_sprite ", "draw_sprite_ext "}) {
      const std::string head = call + sprite + " ";
      if (d.rfind(head, 0) == 0)
        out.push_back((std::string(call) == "draw_sprite " ? "" : "ext ") + d.substr(head.size()));
    }
  }
  return out;
}

TEST_F(BottomDisplay, EnergyPreviewsWarningsAndTiredPlaces) {
  struct Case {
    double energy, max, cost, warning;
    // How many empty and tired sprites are expected. Energy 4 of 10 leaves 10 - 4 = 6 empty
    // places; energy 6 with a maximum of 8 leaves 2 empty and 10 - 8 = 2 tired.
    size_t empty, tired;
  };
  // stat_cost_alpha 0, stat_warning_alpha 0.85 (one half of the blink).
  auto seg = [](int i, const char* tail) { return "ext 0 " + std::to_string(4 + 6 * i) + " 221 1 1 0 " + tail; };
  const Case cases[] = {
      {10, 10, 3, 0, 0, 0},
      {4, 10, 0, 2, 6, 0},
      {6, 8, 0, 0, 2, 2},
      {10, 10, 0, 0, 0, 0},
  };
  std::vector<std::vector<std::string>> got;
  std::vector<std::pair<size_t, size_t>> counts;
  Run([&](const CScriptFrame& f) {
    const CValue s = Obj(f, "obj_stats_controller");
    // The two alphas differ so that the log tells the effects apart. A cost preview changes the
    // alpha of the segment's own draw, here to 0; a warning adds a second, red draw at 0.85 over
    // the full one.
    f.Of(s, var_stat_cost_alpha) = CValue(0);
    f.Of(s, var_stat_warning_alpha) = CValue(0.85);
    for (const Case& c : cases) {
      f.Of(s, var_energy) = CValue(c.energy);
      f.Of(s, var_energy_max) = CValue(c.max);
      f.Of(s, var_energy_cost_hl) = CValue(c.cost);
      f.Of(s, var_energy_warning) = CValue(c.warning);
      const std::vector<std::string> draws = Draw(f);
      got.push_back(Of(draws, "spr_hud_energy"));
      counts.emplace_back(Of(draws, "spr_hud_energy_empty").size(), Of(draws, "spr_hud_energy_tired").size());
    }
  });
  // Stops the test if the run failed, since got[0] and its neighbours would otherwise index an
  // empty vector.
  ASSERT_EQ(got.size(), 4u);
  // A cost of 3 blinks the top three of ten.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[0].at(size_t(i)), seg(i, i >= 7 ? "16777215 0" : "16777215 1")) << i;
  // Energy 4, warning 2: four full, the top two red on top.
  EXPECT_EQ(got[1], (std::vector<std::string>{seg(0, "16777215 1"), seg(1, "16777215 1"), seg(2, "16777215 1"),
                                              seg(2, "255 0.85"), seg(3, "16777215 1"), seg(3, "255 0.85")}));
  // Empty places, and the tired-limit segments (energy 6 of 8: places 8 and 9).
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(counts[i], std::make_pair(cases[i].empty, cases[i].tired)) << i;
  EXPECT_EQ(got[3].size(), 10u) << "no preview and no warning: one draw each";
}

TEST_F(BottomDisplay, DurabilityFillsAndCostHighlights) {
  std::vector<std::string> fills, limit, cost, none;
  Run([&](const CScriptFrame& f) {
    const CValue s = Obj(f, "obj_stats_controller");
    // A segment holds four units. A maximum of 27 needs seven segments, the last with 27 - 24 = 3
    // units, hence the limit sprite at frame 3 on 412.5 + 9 * 6 = 466.5. Health 10 fills them 4,
    // 4, 2 and then nothing.
    f.Of(s, var_car_health_max) = CValue(27);
    f.Of(s, var_car_health) = CValue(10);
    f.Of(s, var_car_health_cost_hl) = CValue(3);
    f.Of(s, var_stat_warning_alpha) = CValue(0.85);
    const std::vector<std::string> draws = Draw(f);
    fills = Of(draws, "spr_hud_durability");
    limit = Of(draws, "spr_hud_durability_limit");
    cost = Of(draws, "spr_hud_durability_cost");
    // The cost of 3 stays set, so the second draw shows that zero health alone is enough to drop
    // the highlight.
    f.Of(s, var_car_health) = CValue(0);
    none = Of(Draw(f), "spr_hud_durability_cost");
  });
  // Seven segments of 8 + 1 px centred on the panel: 408 + 35 - 31.5 + 1 = 412.5.
  std::vector<std::string> expected;
  const int frames[] = {4, 4, 2, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i)
    expected.push_back(std::to_string(frames[i]) + " " + StatsWorld_Number(412.5 + 9 * i) + " 221");
  EXPECT_EQ(fills, expected);
  EXPECT_EQ(limit, (std::vector<std::string>{"3 466.5 221"}));
  // The highlight starts at the segment holding the last unit of health and walks left. Taking 3
  // from 10 uses the 2 units of the third segment and 1 of the second; the first is still drawn,
  // at frame 0.
  EXPECT_EQ(cost,
            (std::vector<std::string>{"ext 4 430.5 221 1 1 0 16777215 0.85", "ext 1 421.5 221 1 1 0 16777215 0.85",
                                      "ext 0 412.5 221 1 1 0 16777215 0.85"}));
  EXPECT_TRUE(none.empty()) << "no health, no highlight";
}

TEST_F(BottomDisplay, GasTicksMajorsAndLitTicks) {
  struct Case {
    double max, angle;
    size_t majors, minors, narrow, lit;
  } const cases[] = {
      {13, 0, 5, 8, 0, 13},   // every 15 degrees; majors at 0, 3, 6, 9, 12
      {14, 0, 2, 0, 12, 14},  // narrow minors, only the ends major
      {13, 180, 5, 8, 0, 0},  // the needle at empty lights nothing
      {13, 90, 5, 8, 0, 6},   // halfway: 6.5 ticks, a half rounds to even
      {1, 0, 2, 0, 0, 2},     // below two ticks: drawn as two
  };
  std::vector<std::string> got;
  Run([&](const CScriptFrame& f) {
    const CValue s = Obj(f, "obj_stats_controller");
    for (const Case& c : cases) {
      f.Of(s, var_gas_max) = CValue(c.max);
      // The tank is full in every case, yet the lit count falls to 0 at 180 degrees: lighting
      // follows the needle's angle, not the gas value. At 90 degrees it is 13 * (1 - 90 / 180) =
      // 6.5, before rounding.
      f.Of(s, var_gas) = CValue(c.max);
      f.Of(Obj(f, "obj_road_controller"), var_gas_meter_angle) = CValue(c.angle);
      const std::vector<std::string> draws = Draw(f);
      auto count = [&](const char* sprite, const char* frame) {
        const std::vector<std::string> of = Of(draws, sprite);
        return std::count_if(of.begin(), of.end(), [&](const std::string& d) { return d.rfind(frame, 0) == 0; });
      };
      // Frame 1 is the tick itself and frame 0 the lit copy drawn over it, so a lit tick is logged
      // twice. Lit copies are summed over the three sprites because a lit tick can be of any kind;
      // at angle 0 the sum equals the number of ticks.
      const auto lit = count("spr_hud_gas_tick_major", "ext 0 ") + count("spr_hud_gas_tick_minor", "ext 0 ") +
                       count("spr_hud_gas_tick_narrow", "ext 0 ");
      got.push_back(std::to_string(count("spr_hud_gas_tick_major", "ext 1 ")) + " " +
                    std::to_string(count("spr_hud_gas_tick_minor", "ext 1 ")) + " " +
                    std::to_string(count("spr_hud_gas_tick_narrow", "ext 1 ")) + " " + std::to_string(lit));
    }
  });
  // Guards the pairing of got[i] with cases[i] below, which needs one result per case.
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(got[i], std::to_string(c.majors) + " " + std::to_string(c.minors) + " " + std::to_string(c.narrow) + " " +
                          std::to_string(c.lit))
        << "gas_max " << c.max << " angle " << c.angle;
  }
}

TEST_F(BottomDisplay, MoneyDigitsAndTheirTint) {
  // Leading zeros are dimmed to 0.25, but the ones digit stays at full alpha even for 0. An amount
  // too long for the five places keeps its leftmost digits, so 100000 reads 1 0 0 0 0. Decimals
  // are padded to two places: 1234.05 gives 0 5 and 12.1 gives 1 0.
  struct Case {
    double shown;
    const char* digits;  // integer digits, alphas, decimals
  } const cases[] = {
      {75.5, "0 0 0 7 5 | 0.25 0.25 0.25 1 1 | 5 0"},
      {0, "0 0 0 0 0 | 0.25 0.25 0.25 0.25 1 | 0 0"},
      {1234.05, "0 1 2 3 4 | 0.25 1 1 1 1 | 0 5"},
      {12.1, "0 0 0 1 2 | 0.25 0.25 0.25 1 1 | 1 0"},
      {100000, "1 0 0 0 0 | 1 1 1 1 1 | 0 0"},
      {-3.5, "0 0 0 0 0 | 0.25 0.25 0.25 0.25 1 | 0 0"},  // shown as nothing, with a debug line
  };
  std::vector<std::string> got, tints;
  Run([&](const CScriptFrame& f) {
    const CValue s = Obj(f, "obj_stats_controller"), rc = Obj(f, "obj_road_controller");
    for (const Case& c : cases) {
      f.Of(s, var_money_draw) = CValue(c.shown);
      // The script turns money_draw into digit frames and alphas stored on the road controller, so
      // the results are read from there and nothing needs to be drawn.
      f.Call(qxl_Script_scr_rc_calc_money);
      std::string line;
      for (int i = 0; i < 5; ++i) line += Num(f.Of(rc, var_money_abs_ii)[i].Get()) + " ";
      line += "|";
      for (int i = 0; i < 5; ++i) line += " " + Num(f.Of(rc, var_money_abs_alpha)[i].Get());
      line += " |";
      for (int i = 0; i < 2; ++i) line += " " + Num(f.Of(rc, var_money_dec_ii)[i].Get());
      got.push_back(line);
    }
    // The tint: white at rest, pale green while rising, pale red while falling.
    f.Of(s, var_money) = CValue(50);
    // The direction comes from comparing the shown amount with the real 50: 40 still has to rise,
    // 60 has to fall. With no tween running the tint is white.
    for (const auto& [tweening, shown] : {std::pair{false, 50.0}, {true, 40.0}, {true, 60.0}}) {
      f.Of(s, var_money_tweening) = CValue(tweening);
      f.Of(s, var_money_draw) = CValue(shown);
      // The five integer digits are drawn first, so index 5 is the first decimal.
      tints.push_back(Of(Draw(f), "spr_hud_money_digit").at(5));
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got.at(i), cases[i].digits) << cases[i].shown;
  EXPECT_EQ(StatsWorld_Lines(world_, "negative money shown as 0"), 1u);
  // The first decimal digit at (53, 252).
  EXPECT_EQ(tints, (std::vector<std::string>{"ext 0 53 252 1 1 0 16777215 1", "ext 0 53 252 1 1 0 14286042 1",
                                             "ext 0 53 252 1 1 0 14277372 1"}));
}

TEST_F(BottomDisplay, SlidesReverseFromTheSameOffset) {
  // A reversed slide takes the time it had left, scaled to the new slide's length. With 90 for a
  // normal slide, 30 becomes 90 - 30 = 60; the fast one takes a third of that, so 60 becomes (90 -
  // 60) / 3 = 10. With no slide under way the old time is dropped and the new one starts at 0.
  struct Case {
    const char* running;  // the slide under way
    double t;
    ScriptFunction request;
    double expectedT;
  } const cases[] = {
      {"up", 45, qxl_Script_scr_bottom_ui_tween_out, 45},       {"up", 30, qxl_Script_scr_bottom_ui_tween_out, 60},
      {"down", 60, qxl_Script_scr_bottom_ui_tween_in_fast, 10}, {"down", 60, qxl_Script_scr_bottom_ui_tween_in, 30},
      {"", 70, qxl_Script_scr_bottom_ui_tween_out, 0},
  };
  std::vector<std::string> got;
  Run([&](const CScriptFrame& f) {
    const CValue s = Obj(f, "obj_stats_controller");
    for (const Case& c : cases) {
      // All three flags are written for each case because the instance is shared and the previous
      // request left one of them set. An empty name leaves both directions off.
      f.Of(s, var_bottom_ui_tween_up) = CValue(std::string(c.running) == "up");
      f.Of(s, var_bottom_ui_tween_down) = CValue(std::string(c.running) == "down");
      f.Of(s, var_bottom_ui_tween_up_fast) = CValue(false);
      f.Of(s, var_bottom_ui_tween_t) = CValue(c.t);
      f.Call(c.request);
      // The three digits are up, down and fast up. A request leaves exactly one set, so the fast
      // slide gives 001 and not 101.
      got.push_back(Num(f.Of(s, var_bottom_ui_tween_t)) + " " + Num(f.Of(s, var_bottom_ui_tween_up)) +
                    Num(f.Of(s, var_bottom_ui_tween_down)) + Num(f.Of(s, var_bottom_ui_tween_up_fast)));
    }
  });
  EXPECT_EQ(got, (std::vector<std::string>{"45 010", "60 010", "10 001", "30 100", "0 010"}));
}

TEST_F(BottomDisplay, TheSplitLayoutsDrawers) {
  std::vector<std::string> bars, none, right, rows, units;
  Run([&](const CScriptFrame& f) {
    const CValue rc = Obj(f, "obj_road_controller"), s = Obj(f, "obj_stats_controller");
    // The bars are centred on the given x: three steps of 6 px are 18 wide, so the first starts at
    // 100 - 9 = 91.
    bars = Of(Draw(f, qxl_Script_scr_draw_energy_bars, {CValue(100), CValue(50), CValue(3)}), "spr_hud_energy");
    none = Draw(f, qxl_Script_scr_draw_energy_bars, {CValue(100), CValue(50), CValue(0)});
    // Positions inside the right chunk are relative to its corner: the day text lands at 409 +
    // 35.5 = 444.5 and 210 + 4 = 214, the needle at 409 + 34 = 443 and 210 + 41 = 251.
    f.Of(rc, var_ui_chunk_right_x) = CValue(409);
    f.Of(rc, var_ui_chunk_right_y) = CValue(210);
    f.Of(rc, var_day_x) = CValue(35.5);
    f.Of(rc, var_day_y) = CValue(4);
    f.Of(rc, var_gas_meter_x) = CValue(34);
    f.Of(rc, var_gas_meter_y) = CValue(41);
    f.Of(rc, var_gas_meter_hl) = CValue(false);
    f.Of(s, var_day) = CValue(3);
    right = Draw(f, qxl_Script_scr_draw_ui_bottom_right);
    // Three trait rows of each kind, and a durability maximum of 30.
    f.Of(rc, var_tl_segments) = CValue(3);
    // The first row starts below the title band, at 210 + 13 = 223, and the next ones follow 12 px
    // apart. Their text sits 6 px lower, half a row, and the title at 210 + 7 = 217.
    f.Of(rc, var_tl_top_y) = CValue(210);
    f.Of(rc, var_tl_top_h) = CValue(13);
    f.Of(rc, var_tl_segment_w) = CValue(71);
    f.Of(rc, var_tl_segment_h) = CValue(12);
    f.Of(rc, var_tl_title) = CValue("-Traits-");
    f.Of(rc, var_tl_title_x) = CValue(35.5);
    f.Of(rc, var_tl_title_y) = CValue(7);
    const char* kinds[] = {"hh", "item", "road"};
    for (int i = 0; i < 3; ++i) {
      f.Of(rc, var_tl_segment_type)[i] = CValue(kinds[i]);
      f.Of(rc, var_tl_segment_trait)[i] = CValue(kinds[i]);
    }
    f.Of(rc, var_ch_sprite) = Game_ObjectIndex(f, "spr_hud_durability_unit");
    f.Of(rc, var_ch_sprite_big) = Game_ObjectIndex(f, "spr_hud_durability_unit_big");
    f.Of(rc, var_ch_sprite_w) = CValue(3);
    f.Of(rc, var_ch_x_start) = CValue(6);
    f.Of(rc, var_ch_y) = CValue(39);
    f.Of(rc, var_energy_x_start) = CValue(6);
    f.Of(rc, var_energy_y) = CValue(22);
    f.Of(rc, var_money_x) = CValue(10);
    f.Of(rc, var_money_dec_x) = CValue(52);
    f.Of(rc, var_money_y) = CValue(54);
    f.Of(s, var_car_health_max) = CValue(30);
    f.Of(s, var_car_health) = CValue(30);
    f.Of(s, var_car_health_warning) = CValue(0);
    const std::vector<std::string> left = Draw(f, qxl_Script_scr_draw_ui_bottom_left);
    rows = Of(left, "spr_hud_trait_row");
    // Colour and text calls are appended after the row sprites, so the expected list checks the
    // order within each group, not how sprites and text interleave.
    for (const std::string& d : left) {
      if (d.rfind("draw_set_colour ", 0) == 0 || d.rfind("draw_text ", 0) == 0) rows.push_back(d);
    }
    units = Of(left, "spr_hud_durability_unit");
    // Just the last three of the 30 units are kept, to check where the first row breaks; at()
    // throws if fewer were drawn.
    units = {units.at(27), units.at(28), units.at(29)};
    rows.push_back("i " + Num(f.Of(rc, var_i)));
  });
  EXPECT_EQ(bars, (std::vector<std::string>{"0 91 47", "0 97 47", "0 103 47"}));
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(std::find(right.begin(), right.end(), "draw_text 444.5 214 Day: 3/30") != right.end());
  EXPECT_EQ(Of(right, "spr_hud_split_needle"), (std::vector<std::string>{"ext 0 443 251 1 1 0 16777215 1"}));
  // Rows at 223, 235, 247: frames 1, 2, 0 in teal, yellow, green; the title last.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"1 0 223", "2 0 235", "0 0 247", "draw_set_colour 16777215",
                                      "draw_set_colour 8421376", "draw_text 35.5 229 hh", "draw_set_colour 65535",
                                      "draw_text 35.5 241 item", "draw_set_colour 32768", "draw_text 35.5 253 road",
                                      "draw_set_colour 16777215", "draw_text 35.5 217 -Traits-", "i 2"}));
  // Unit 27 ends the first row; 28 and 29 open the second at 4 and 5 widths, 5 px lower.
  EXPECT_EQ(units,
            (std::vector<std::string>{"0 " + StatsWorld_Number(6 + 3 * 27 + 6) + " 249", "0 12 254", "0 15 254"}));
}

}  // namespace bottom_display_test
