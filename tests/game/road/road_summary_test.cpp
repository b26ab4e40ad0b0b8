// The road summary in the places test game (tests/game/road/places.toml):
// what its creation works out from the run record, the seats and the
// driver's ailments (a table of cases, one run), and one whole summary from
// its first step to its end, with what it draws on three of its pages.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadScripts.h"
#include "game/road/summary/RoadSummaryNames.h"
#include "tests/game/road/road_world.h"

namespace road_summary_test {

using road_kit::Num;
using road_kit::Obj;

constexpr const char* kPlaces = "tests/game/road/places.scenario";

ROAD_VAR(road_log_stat_entries);

// clang-format off
#define SUMMARY_STAND_INS(X) \
  X(scr_hh_get_sex) X(scr_skill_tree_add) X(scr_trigger_road_summary_done) X(scr_hh_gain_exp) X(scr_save_game) \
  X(scr_draw_hh_exp_gain) X(scr_skill_threat_get_color)
// clang-format on
#define SUMMARY_STAND_IN(name) \
  QXL_SCRIPT(summary_stand_in_##name) { f.Return(RoadWorld_StandIn(f, #name)); }
SUMMARY_STAND_INS(SUMMARY_STAND_IN)

// Riders by table id: 7 is the dog, 5 and 6 are women.
std::set<std::string> g_ailments, g_perks;
void Riders(StatsWorld& w) {
  w.scene = [](const CScriptFrame&) {
#define SUMMARY_BIND(name) ::Global(sumcall_##name) = CValue::Method(&qxl_Script_summary_stand_in_##name, nullptr);
    SUMMARY_STAND_INS(SUMMARY_BIND)
#undef SUMMARY_BIND
  };
  w.answers["scr_hh_get_dev_name"] = [](const CScriptFrame& f) { return CValue(f.Arg(0).Real() == 7 ? "dog" : "hh"); };
  w.answers["scr_hh_get_sex"] = [](const CScriptFrame& f) {
    const double id = f.Arg(0).Real();
    return CValue(id == 5 || id == 6 ? "female" : "male");
  };
  w.answers["scr_ailment_got"] = [](const CScriptFrame& f) {
    return CValue(g_ailments.count(Game_TextOf(f.Arg(0))) != 0);
  };
  w.answers["scr_hh_got_perk"] = [](const CScriptFrame& f) {
    return CValue(g_perks.count(Game_TextOf(f.Arg(0))) != 0);
  };
}

void Record(const CScriptFrame& f, int events, std::vector<bool> golden, std::vector<double> seats) {
  const CValue stats = Obj(f, "obj_stats_controller");
  f.Call(qxl_Script_scr_road_log_reset);  // the road's start
  f.Of(stats, sum_road_events_cleared) = CValue(events);
  f.Of(stats, sum_road_event_golden_clear) = f.Call(rfn_array_create, {CValue(0)});
  for (size_t i = 0; i < golden.size(); ++i) f.Of(stats, sum_road_event_golden_clear)[int32_t(i)] = CValue(golden[i]);
  const CValue social =
      road_kit::Exists(f, "obj_social_ui") ? Obj(f, "obj_social_ui") : road_kit::Make(f, "obj_social_ui");
  f.Of(social, sum_slots) = CValue(int(seats.size()));
  for (size_t i = 0; i < seats.size(); ++i) f.Of(social, sum_slot_hh)[int32_t(i)] = CValue(seats[i]);
}

std::string Numbers(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + StatsWorld_Number(Num(f.Of(inst, b)[i].Get(), NAN));
  return s;
}

TEST(RoadSummaryCreate, CountsIconsListsRidersAndWeighsTheirBonuses) {
  struct Case {
    const char* what;
    int events;
    std::vector<bool> golden;
    std::vector<double> seats;
    std::set<std::string> ailments, perks;
    const char* expect;  // icons | total, count time | listed seats | goals | front social dirty
  } cases[] = {
      {"no event", 0, {}, {1, -1, 2}, {}, {}, "| 0 20 | 0 2 | 0 0 | 1 0 0, 0 0 0"},
      {"three events, the second golden, a social driver",
       3,
       {false, true, false},
       {1, 2, 3},
       {"social"},
       {},
       "132 150 168 n g n | 50 80 | 0 1 2 | 87.5 62.5 62.5 | 1 1 0, 0 1 0, 0 1 0"},
      {"a social and dirty driver",
       3,
       {false, true, false},
       {1, 2, 3},
       {"social", "dirty"},
       {},
       "132 150 168 n g n | 50 80 | 0 1 2 | 75 50 50 | 1 1 1, 0 1 1, 0 1 1"},
      {"a dirty driver",
       3,
       {false, true, false},
       {1, 2, 3},
       {"dirty"},
       {},
       "132 150 168 n g n | 50 80 | 0 1 2 | 62.5 37.5 37.5 | 1 0 1, 0 0 1, 0 0 1"},
      {"the dog without a dog lover", 1, {true}, {7, 1, -1}, {}, {}, "132 g | 20 40 | 1 | 20 | 0 0 0"},
      {"the dog with a dog lover",
       1,
       {true},
       {7, 1, -1},
       {},
       {"dog_friend"},
       "132 g | 20 40 | 0 1 | 30 20 | 1 0 0, 0 0 0"},
      {"a creep aboard", 0, {}, {5, 1, 6}, {}, {"creepy"}, "| 0 20 | 1 | 0 | 0 0 0"},
      {"an empty car", 2, {false, false}, {-1, -1, -1}, {}, {}, "132 150 n n | 30 60 | | |"},
  };
  StatsWorld w;
  w.frames = 2;
  Riders(w);
  std::vector<std::string> seen;
  std::string panel, afterDestroy;
  int saves = 0;
  w.scene2 = [&](const CScriptFrame& f) {
    for (const Case& c : cases) {
      g_ailments = c.ailments;
      g_perks = c.perks;
      Record(f, c.events, c.golden, c.seats);
      const CValue s = road_kit::Make(f, "obj_road_summary");
      const int icons = int(Num(f.Of(s, sum_ec_goal).Get()));
      std::string line;
      for (int i = 0; i < icons; ++i) line += StatsWorld_Number(Num(f.Of(s, sum_ec_icon_x)[i].Get())) + " ";
      for (int i = 0; i < icons; ++i) {
        const bool gold = CValue(f.Of(s, sum_ec_icon_sprite)[i].Get()) == CValue(f.Of(s, sum_ec_gold_sprite).Get());
        line += gold ? "g " : "n ";
      }
      const int listed = int(Num(f.Of(s, sum_hhe_slots).Get()));
      line += "| " + StatsWorld_Number(Num(f.Of(s, sum_ec_icons_exp_total).Get())) + " " +
              StatsWorld_Number(Num(f.Of(s, sum_hhe_count_time).Get())) + " | " + Numbers(f, s, sum_hhe_slot, listed) +
              (listed ? " | " : "| ") + Numbers(f, s, sum_hhe_slot_exp_amount_goal, listed) + (listed ? " |" : "|");
      for (int i = 0; i < listed; ++i) {
        line += std::string(i ? "," : "") + " " + std::to_string(f.Of(s, sum_hhe_front_seat_bonus)[i].Get().Bool()) +
                " " + std::to_string(f.Of(s, sum_hhe_social_bonus)[i].Get().Bool()) + " " +
                std::to_string(f.Of(s, sum_hhe_dirty_bonus)[i].Get().Bool());
      }
      seen.push_back(line);
      if (panel.empty()) {
        panel = StatsWorld_Number(Num(f.Call(sumfn_variable_instance_get, {s, CValue("x")}))) + " " +
                StatsWorld_Number(Num(f.Call(sumfn_variable_instance_get, {s, CValue("y")}))) + " " +
                StatsWorld_Number(Num(f.Of(s, sum_y_in).Get())) + " " +
                StatsWorld_Number(Num(f.Call(sumfn_variable_instance_get, {s, CValue("depth")}))) + " " +
                StatsWorld_Number(Num(f.Of(s, sum_tween_in_time).Get())) + " " +
                StatsWorld_Number(Num(f.Of(s, sum_line_y).Get())) + " " +
                StatsWorld_Number(Num(f.Of(s, sum_dmg_stat_w).Get())) + " " +
                StatsWorld_Number(Num(f.Of(s, sum_dmg_stat_h).Get())) + " " + Game_TextOf(f.Of(s, sum_main_mode).Get());
      }
      const CValue surf = f.Of(s, sum_dmg_stat_surf).Get();
      f.Call(rfn_instance_destroy, {s});
      saves += 1;
      if (afterDestroy.empty()) {
        afterDestroy = std::string(f.Call(rfn_surface_exists, {surf}).Bool() ? "surface kept" : "surface freed") + " " +
                       Numbers(f, Obj(f, "obj_stats_controller"), rc_road_log_stat_entries, 4);
      }
    }
  };
  ASSERT_EQ(RoadWorld_Run(w, kPlaces), "");
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].expect) << cases[i].what;
  // Panel 280 x 180 at (100, 270) rising to y 25; second opening of 3 frames; plot 240 x 82.
  EXPECT_EQ(panel, "100 270 25 -995 15 95 240 82 tween_in_line");
  // Destroy: the graph freed, a new log started (one sample a stat), a save asked.
  EXPECT_EQ(afterDestroy, "surface freed 1 1 1 1");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_save_game").size(), size_t(saves));
}

// One summary: three events (the second golden), one rider in the front seat
// of a social and dirty driver, a left click held throughout.
TEST(RoadSummarySequence, RevealsCountsGrantsAndEnds) {
  StatsWorld w;
  w.frames = 420;
  Riders(w);
  g_ailments = {"social", "dirty"};
  g_perks = {};
  w.answers["scr_skill_threat_get_color"] = [](const CScriptFrame&) { return CValue(255); };
  w.answers["scr_input_lclick_pressed"] = [](const CScriptFrame&) { return CValue(true); };
  w.answers["scr_create_gui_effect"] = [](const CScriptFrame& f) { return road_kit::Make(f, "obj_summary_effect"); };
  CValue summary;
  w.scene2 = [&](const CScriptFrame& f) {
    Record(f, 3, {false, true, false}, {4, -1, -1});
    summary = road_kit::Make(f, "obj_road_summary");
  };
  struct Row {
    std::string mode;
    double y, page, exp, alpha0, alpha2, reveal;
    size_t effects;
  };
  std::vector<Row> rows;
  std::vector<std::string> draws[3];
  int recorded = -1;
  int end = 0;
  size_t burstAt = 0;
  double burstAngle = -1;
  w.after = [&](const CScriptFrame& f, int) {
    if (!road_kit::IsNumber(summary) || rows.size() >= 500) return;
    if (!f.Call(rfn_instance_exists, {summary}).Bool()) {
      if (end == 0) end = int(rows.size()) + 1;
      return;
    }
    Row r;
    r.mode = Game_TextOf(f.Of(summary, sum_main_mode).Get());
    r.y = Num(f.Call(sumfn_variable_instance_get, {summary, CValue("y")}));
    r.page = Num(f.Of(summary, sum_current_mode).Get());
    r.exp = Num(f.Of(summary, sum_ec_icons_exp).Get());
    r.alpha0 = Num(f.Of(summary, sum_ec_icon_alpha)[0].Get());
    r.alpha2 = Num(f.Of(summary, sum_ec_icon_alpha)[2].Get());
    r.reveal = Num(f.Of(summary, sum_dmg_stat_surf_draw_perc).Get());
    r.effects = StatsWorld_Calls(w, "scr_create_gui_effect").size();
    rows.push_back(r);
    const size_t step = rows.size();
    if (burstAt == 0 && step > 1 && r.effects == rows[step - 2].effects + 2) {
      burstAt = step;
      const CValue effects = Obj(f, "obj_summary_effect");
      const int n = int(Num(f.Call(fn_instance_number, {effects})));
      for (int i = 0; i < n; ++i) {
        const CValue e = f.Call(fn_instance_find, {effects, CValue(i)});
        const double angle = Num(f.Call(sumfn_variable_instance_get, {e, CValue("image_angle")}));
        if (angle != 0) burstAngle = angle;
      }
    }
    // The frame after a recorded one holds its draws.
    if (recorded >= 0) draws[recorded] = w.draws;
    recorded = step == 15 ? 0 : step == 200 ? 1 : step == 300 ? 2 : -1;
    w.draws.clear();
    w.recording = recorded >= 0;
  };
  ASSERT_EQ(RoadWorld_Run(w, kPlaces), "");
  ASSERT_GE(rows.size(), 392u);
  auto at = [&](size_t step) { return rows[step - 1]; };
  // The panel waits below while the first opening plays (10 steps), then rises over 15 and stops exactly.
  EXPECT_EQ(at(9).y, 270);
  EXPECT_NE(at(10).y, 270);
  EXPECT_EQ(at(23).mode, "tween_in_line");
  EXPECT_EQ(at(24).mode, "idle");
  EXPECT_EQ(at(24).y, 25);
  // Sparkles from the 24th step on, one a step.
  EXPECT_EQ(at(23).effects, 0u);
  EXPECT_EQ(at(24).effects, 1u);
  EXPECT_EQ(at(25).effects, 2u);
  // The graph reveals over 120 steps (25-144); the click held through it counts only after.
  EXPECT_EQ(at(144).reveal, 1);
  EXPECT_EQ(at(144).page, 0);
  EXPECT_EQ(at(145).page, 1);
  // The icons fade in over page steps 1-10, 11-20, 21-30; the count reads 10, 25, 35.
  EXPECT_NEAR(at(150).alpha0, 0.5, 1e-12);
  EXPECT_EQ(at(155).alpha0, 1);
  EXPECT_EQ(at(155).exp, 10);
  EXPECT_EQ(at(165).exp, 25);
  EXPECT_EQ(at(174).alpha2, 0.9);
  EXPECT_EQ(at(175).exp, 35);
  EXPECT_EQ(burstAt, 165u);
  EXPECT_GE(burstAngle, 0);
  EXPECT_LE(burstAngle, 360);
  // A 60-step wait, the riders' page: 30 steps, 80 of counting, then the gain and the slide out in one step.
  EXPECT_EQ(at(234).page, 1);
  EXPECT_EQ(at(235).page, 2);
  EXPECT_EQ(at(345).mode, "idle");
  EXPECT_EQ(at(346).mode, "tween_out");
  EXPECT_EQ(at(346).page, 0);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_hh_gain_exp"), std::vector<std::string>{"scr_hh_gain_exp(0, 75)"});
  EXPECT_EQ(at(376).mode, "tween_out_line");
  EXPECT_EQ(at(376).y, 270);
  // No sparkle once the line closes; the line closes in 11 + 6 steps and the summary goes.
  EXPECT_EQ(at(392).effects, at(376).effects);
  EXPECT_EQ(at(376).effects, 376u - 23u + 1u);
  EXPECT_EQ(end, 393);
  std::vector<std::string> ending;
  for (const std::string& c : w.calls) {
    for (const char* name : {"scr_skill_tree_add", "scr_trigger_road_summary_done", "scr_save_game"}) {
      if (c.rfind(name, 0) == 0) ending.push_back(c);
    }
  }
  EXPECT_EQ(ending, (std::vector<std::string>{"scr_skill_tree_add(driving)", "scr_trigger_road_summary_done()",
                                              "scr_save_game()"}));
  auto has = [](const std::vector<std::string>& d, const std::string& line) {
    for (const std::string& s : d) {
      if (s == line) return true;
    }
    return false;
  };
  // Sliding in: the line, the panel and its title only.
  EXPECT_TRUE(has(draws[0], "draw_sprite spr_road_summary_line_b 1 0 95")) << ::testing::PrintToString(draws[0]);
  EXPECT_FALSE(has(draws[0], "draw_text 240 69 Events cleared:"));
  // Events page, waiting: heading, icons at rest, label and the count.
  EXPECT_TRUE(has(draws[1], "draw_text 240 69 Events cleared:")) << ::testing::PrintToString(draws[1]);
  EXPECT_TRUE(has(draws[1], "draw_text 240 109 Road exp:"));
  EXPECT_TRUE(has(draws[1], "draw_text 240 119 35"));
  // The rider's labels, one line each.
  EXPECT_TRUE(has(draws[2], "draw_text 240 121 FRONT SEAT BONUS!")) << ::testing::PrintToString(draws[2]);
  EXPECT_TRUE(has(draws[2], "draw_text 240 131 SOCIAL BONUS!"));
  EXPECT_TRUE(has(draws[2], "draw_text 240 141 DIRTY PENALTY!"));
}

#undef SUMMARY_STAND_IN
#undef SUMMARY_STAND_INS

}  // namespace road_summary_test
