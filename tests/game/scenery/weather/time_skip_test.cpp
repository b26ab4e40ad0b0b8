// Time skips and nights in the car on the real scripts, the real run record
// and its clock in the game room: goals of a span, the phases and the fast
// clock, the night card, the outcomes of each activity, the night in the car
// by equipment, the car too broken to sleep in, the tent that a later night
// replaces, and a span the 15-minute clock cannot hit.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/ClockScripts.h"
#include "game/scenery/weather/TimeSkipScripts.h"
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace time_skip_test {

using stats_kit::Obj;

QXL_VAR(goal_day);
QXL_VAR(goal_hour);
QXL_VAR(goal_minute);
QXL_VAR(work_id);
QXL_VAR(work_pay);
QXL_VAR(work_energy_cost);
QXL_VAR(started_work_drunk);
QXL_VAR(started_work_high);
QXL_VAR(book_id);
QXL_VAR(book_complete);
QXL_VAR(time_mode);
QXL_VAR(bg_fade_t);
QXL_VAR(world_tent);
QXL_VAR(dest_type);
QXL_VAR(dest_current);
QXL_VAR(loop);
QXL_VAR(time_line_marker_x);
QXL_VAR(time_line_marker_ii);
QXL_VAR(draw_string);
QXL_BUILTIN(sprite_get_name);

const char* const kScenario = "tests/game/scenery/weather/time_skip_world.scenario";

std::string N(const CValue& v) { return StatsWorld_Number(v.Real()); }
std::string T(const CValue& v) { return v.Text() != nullptr ? v.Text() : N(v); }
CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
CValue Skip(const CScriptFrame& f) { return Obj(f, "obj_time_pass"); }
CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
bool SkipExists(const CScriptFrame& f) { return stats_kit::Exists(f, "obj_time_pass"); }

// The held kinds, in slot order.
std::string Held(const CScriptFrame& f) {
  const CValue s = Stats(f);
  std::string out;
  for (int i = 0; i < CValue(f.Of(s, var_ailments)).Int(); ++i) {
    out += (i ? "," : "") + T(f.Call(qxl_Script_scr_ailment_get_dev_name, {f.Of(s, var_ailment)[i].Get()}));
  }
  return out;
}

void SetClock(const CScriptFrame& f, int day, int hour, int minute) {
  const CValue s = Stats(f);
  f.Of(s, var_day) = CValue(day);
  f.Of(s, var_time_hour) = CValue(hour);
  f.Of(s, var_time_minute) = CValue(minute);
  // Time added at once recomputes day or night.
  f.Call(qxl_Script_scr_inc_time, {CValue(0), CValue(0), CValue(0)});
}

// ---- stand-ins the record's world leaves to its users ------------------------------

CValue Logged(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) {
    const CValue a = f.Arg(i);
    call += (i ? ", " : "") + (a.IsUndefined() ? std::string("undefined") : T(a));
  }
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

#define TIME_SKIP_STAND_IN(name)                                    \
  QXL_SCRIPT(time_skip_test_##name) { f.Return(Logged(f, #name)); } \
  CVariableBinding global_##name{#name};
#define TIME_SKIP_STAND_INS(X)                                                                            \
  X(scr_stat_change)                                                                                      \
  X(scr_percent_chance)                                                                                   \
  X(scr_trigger_sleep)                                                                                    \
  X(scr_trigger_sleep_start)                                                                              \
  X(scr_trigger_work)                                                                                     \
  X(scr_trigger_read_book)                                                                                \
  X(scr_sound_pc_change_mode)                                                                             \
  X(scr_gain_skill_point) X(scr_work_get_id) X(scr_ending_get_id) X(scr_create_ending) X(scr_item_get_id) \
      X(scr_item_got) X(scr_item_get_dev_name) X(scr_save_game) X(scr_env_get_lut) X(scr_change_env_lut)  \
          X(scr_create_road_temp_object) X(scr_road_event_enemy_get_id) X(scr_create_road_event)
TIME_SKIP_STAND_INS(TIME_SKIP_STAND_IN)

// A world in the game room whose car, driver and riders are the test's; the
// record, its clock, the ailments and the skip are real.
class TimeSkip : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = StatsWorld();
    upgrades_.clear();
    items_.clear();
    traits_.clear();
    perks_.clear();
    chance_ = false;
    world_.gameRoom = true;
    world_.dashboard = false;
    world_.real = {"scr_ailment_cure", "scr_ailment_got"};
    auto member = [](const std::set<std::string>& set) {
      return [&set](const CScriptFrame& f) { return CValue(f.Arg(0).Text() && set.count(f.Arg(0).Text()) != 0); };
    };
    auto same = [](const CScriptFrame& f) { return f.Arg(0); };
    world_.answers["scr_upgrade_get_id"] = same;
    world_.answers["scr_item_get_id"] = same;
    world_.answers["scr_passive_skill_get_id"] = same;
    world_.answers["scr_trait_get_id"] = same;
    world_.answers["scr_road_event_enemy_get_id"] = same;
    world_.answers["scr_ending_get_id"] = same;
    world_.answers["scr_upgrade_got"] = member(upgrades_);
    world_.answers["scr_item_got"] = member(items_);
    world_.answers["scr_got_trait"] = member(traits_);
    world_.answers["scr_hh_got_perk"] = member(perks_);
    world_.answers["scr_percent_chance"] = [this](const CScriptFrame&) { return CValue(chance_); };
    world_.answers["scr_work_get_id"] = [](const CScriptFrame& f) {
      const std::string job = T(f.Arg(0));
      return CValue(job == "bartender_work" ? 0 : job == "janitor_work" ? 1 : job == "permanent_position" ? 2 : -1);
    };
    world_.answers["scr_item_get_dev_name"] = same;
    world_.answers["scr_create_road_temp_object"] = [](const CScriptFrame& f) {
      return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_road_temp_object")});
    };
    world_.create = [](const CScriptFrame&) {
#define TIME_SKIP_BIND(name) Global(global_##name) = CValue::Method(&qxl_Script_time_skip_test_##name, nullptr);
      TIME_SKIP_STAND_INS(TIME_SKIP_BIND)
#undef TIME_SKIP_BIND
    };
    // The car is parked at a destination: only a skip's fast clock runs.
    world_.scene = [](const CScriptFrame& f) {
      f.Of(Road(f), var_mode) = CValue("destination");
      f.Of(Road(f), var_road_env) = CValue("forest");
      f.Of(Road(f), var_world_tent) = CValue(stats_kit::kNoone);
      // No ambient buses for a card to dip.
      f.Of(Obj(f, "obj_sound_controller"), var_audio_buses) = CValue(0);
      const CValue jobs = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_work_list")});
      f.Of(jobs, var_work_id)[0] = CValue("bartender_work");
      f.Of(jobs, var_work_id)[1] = CValue("janitor_work");
      f.Of(jobs, var_work_id)[2] = CValue("permanent_position");
    };
  }

  // Runs `frames` steps; `at(f, n)` after each step from the third (the game room's first full step).
  void Run(int frames, std::function<void(const CScriptFrame&, int)> at) {
    world_.frames = frames;
    world_.after = [at](const CScriptFrame& f, int n) {
      if (n >= 3) at(f, n);
    };
    ASSERT_EQ(StatsWorld_RunScenario(world_, kScenario, nullptr), "");
  }

  // A skip of `mode` whose lightening ends at the next step: its outcome and
  // closing effects run then. `setup` writes its job or book fields.
  void Outcome(const char* mode, std::function<void(const CScriptFrame&, const CValue&)> setup,
               std::function<void(const CScriptFrame&)> check) {
    Run(4, [&](const CScriptFrame& f, int n) {
      if (n == 3) {
        const CValue skip = f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(1), CValue(0), CValue(mode)});
        f.Of(skip, var_mode) = CValue("bg_fade_out");
        f.Of(skip, var_bg_fade_t) = CValue(31);
        if (setup) setup(f, skip);
        world_.calls.clear();
      } else {
        EXPECT_FALSE(SkipExists(f));
        check(f);
      }
    });
  }

  StatsWorld world_;
  std::set<std::string> upgrades_, items_, traits_, perks_;
  bool chance_ = false;
};

TEST_F(TimeSkip, TheGoalOfASpan) {
  struct Case {
    int day, hour, minute, days, hours, minutes;
    const char* goal;
  } const cases[] = {
      {10, 22, 30, 0, 6, 30, "11 5:0"},  // past midnight
      {30, 22, 30, 0, 6, 30, "1 5:0"},   // past the month's last day (June has 30)
      {10, 10, 30, 0, 0, 45, "10 11:15"},
      {10, 20, 45, 0, 3, 15, "11 0:0"},
  };
  std::vector<std::string> got;
  Run(3, [&](const CScriptFrame& f, int) {
    for (const Case& c : cases) {
      SetClock(f, c.day, c.hour, c.minute);
      const CValue skip =
          f.Call(qxl_Script_scr_pass_time, {CValue(c.days), CValue(c.hours), CValue(c.minutes), CValue("book")});
      got.push_back(N(f.Of(skip, var_goal_day)) + " " + N(f.Of(skip, var_goal_hour)) + ":" +
                    N(f.Of(skip, var_goal_minute)));
      f.Call(fn_instance_destroy, {skip});
    }
  });
  std::vector<std::string> want;
  for (const Case& c : cases) want.push_back(c.goal);
  EXPECT_EQ(got, want);
  // Only nights run the sleep-start hook.
  EXPECT_TRUE(StatsWorld_Calls(world_, "scr_trigger_sleep_start").empty());
}

TEST_F(TimeSkip, NightsStartTheSleepHookAndStopTheEngine) {
  Run(3, [&](const CScriptFrame& f, int) {
    for (const char* mode : {"sleep_car", "hostel_12", "hostel_6", "work", "walk_gas"}) {
      f.Call(fn_instance_destroy, {f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(1), CValue(0), CValue(mode)})});
    }
  });
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_trigger_sleep_start").size(), 3u);
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_sound_pc_change_mode"),
            std::vector<std::string>{"scr_sound_pc_change_mode(stopped)"});
}

// The phases by the mode each step ends in, the clock's four ticks of an
// hour, and the tick sound every eighth step of the waiting.
TEST_F(TimeSkip, PhasesTheFastClockAndTheTickSound) {
  std::vector<std::pair<std::string, int>> phases;
  std::string end;
  int ticks = 0;
  Run(140, [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      SetClock(f, 5, 10, 30);
      f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(1), CValue(0), CValue("none")});
      world_.audio.clear();
      world_.calls.clear();
    }
    if (!SkipExists(f)) {
      if (!end.empty()) return;
      end = N(f.Of(Stats(f), var_time_hour)) + ":" + N(f.Of(Stats(f), var_time_minute));
      ticks = int(StatsWorld_Calls(world_, "scr_ailments_time_inc").size());
      return;
    }
    const std::string mode = T(f.Of(Skip(f), var_mode));
    if (phases.empty() || phases.back().first != mode) phases.push_back({mode, 0});
    ++phases.back().second;
  });
  // The text's first fade step shares the darkening's last step.
  EXPECT_EQ(
      phases,
      (std::vector<std::pair<std::string, int>>{
          {"bg_fade_in", 32}, {"text_fade_in", 19}, {"pass_time", 16}, {"text_fade_out", 20}, {"bg_fade_out", 32}}));
  EXPECT_EQ(end, "11:30");
  EXPECT_EQ(ticks, 4);
  // The tick sound is the only sound of the skip.
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_sfx_play").size(), 2u);
  // No night began or ended: the grading returns to the environment's table, no card.
  EXPECT_TRUE(StatsWorld_Calls(world_, "scr_create_day_change_vignette").empty());
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_env_get_lut").size(), 1u);
}

// A skip that ends in the other half of the day shows that card and waits for
// it; one that starts and ends by day shows none, even when a night passed.
TEST_F(TimeSkip, TheCardOnlyWhenTheNightStateChanged) {
  struct Case {
    int hour, hours;
    const char* cards;
  } const cases[] = {
      {21, 2, "scr_create_day_change_vignette(night)"}, {20, 11, ""}, {4, 4, "scr_create_day_change_vignette(day)"}};
  for (const Case& c : cases) {
    SetUp();
    int waited = 0, cardAt = 0, outAt = 0;
    world_.answers["scr_create_day_change_vignette"] = [](const CScriptFrame& f) {
      return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_vignette")});
    };
    Run(330, [&](const CScriptFrame& f, int n) {
      if (n == 3) {
        SetClock(f, 5, c.hour, 0);
        f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(c.hours), CValue(0), CValue("hostel_12")});
        world_.calls.clear();
      }
      if (!SkipExists(f)) return;
      const std::string mode = T(f.Of(Skip(f), var_mode));
      if (mode == "vignette") {
        if (cardAt == 0) cardAt = n;
        // The card goes away after ten steps; the lightening waits for it.
        if (++waited == 10) f.Call(fn_instance_destroy, {Obj(f, "obj_vignette")});
      }
      if (mode == "bg_fade_out" && outAt == 0) outAt = n;
    });
    std::string cards;
    for (const std::string& call : StatsWorld_Calls(world_, "scr_create_day_change_vignette")) cards += call;
    EXPECT_EQ(cards, c.cards) << c.hour;
    if (*c.cards != 0) {
      EXPECT_EQ(outAt - cardAt, 10) << c.hour;
    }
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_trigger_sleep").size(), 1u) << c.hour;
  }
}

// The marker's goal is the left end at 07:00 and 22:00 and near the right
// end just before them; it moves a fifth of the way each step.
TEST_F(TimeSkip, TheTimeLineMarker) {
  std::vector<std::string> got;
  Run(4, [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      SetClock(f, 5, 21, 45);
      f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(1), CValue(0), CValue("none")});
    } else {
      got.push_back(N(f.Of(Skip(f), var_time_line_marker_ii)) + " " + N(f.Of(Skip(f), var_time_line_marker_x)));
    }
  });
  // 21:45 is 14.75 of the day's 15 hours: goal 98.33, a fifth of it after one step.
  EXPECT_EQ(got, std::vector<std::string>{"0 " + StatsWorld_Number(14.75 / 15 * 100 * 0.2)});
}

// What the player sees while the text fades in: the cover in the menu
// colour, the clock text centred, the line and the marker on it at the text's alpha.
TEST_F(TimeSkip, TheCoverTheTextAndTheTimeLine) {
  std::vector<std::string> draws;
  Run(44, [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      SetClock(f, 5, 21, 45);
      f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(1), CValue(0), CValue("none")});
    }
    if (n == 43) world_.recording = true;
  });
  // From the cover to the marker, as the skip's Draw End makes them.
  size_t from = 0;
  while (from < world_.draws.size() && world_.draws[from] != "draw_rectangle 0 0 480 270 0") ++from;
  ASSERT_GT(from, 1u);
  for (size_t i = from - 2; i < world_.draws.size(); ++i) {
    draws.push_back(world_.draws[i]);
    if (world_.draws[i].rfind("draw_sprite_ext spr_time_line_marker", 0) == 0) break;
  }
  ASSERT_EQ(draws.size(), 8u);
  // 21:45 is 14.75 of the day's 15 hours; after 40 steps the marker is within 0.02 of 98.33.
  const std::string marker = draws.back();
  EXPECT_EQ(marker.rfind("draw_sprite_ext spr_time_line_marker 0 288.3", 0), 0u) << marker;
  EXPECT_EQ(marker.substr(marker.size() - 24), " 151 1 1 0 16777215 0.45") << marker;
  draws.pop_back();
  EXPECT_EQ(draws,
            (std::vector<std::string>{"draw_set_alpha 1", "draw_set_colour 1448724", "draw_rectangle 0 0 480 270 0",
                                      "draw_set_alpha 0.45", "draw_set_colour 16777215",
                                      "draw_text 240 135  Tuesday, JUN 5th, 09:45 PM",
                                      "draw_sprite_ext spr_line 0 190.5 151.5 100 1 0 16777215 0.45"}));
}

TEST_F(TimeSkip, PayForAJob) {
  struct Case {
    int job;
    bool drunk, high;
    const char* money;
    const char* box;
    const char* held;
  } const cases[] = {
      {0, true, false, "40", "", "drunk"},        // drunk at the bar keeps the full pay
      {1, true, false, "20", "Drunk!", "dirty"},  // drunk elsewhere
      {1, false, true, "20", "High!", "dirty"},   // high anywhere
      {0, false, true, "20", "High!", "drunk"},  {1, true, true, "20", "Drunk!", "dirty"},  // both: only the drunk rule
      {1, false, false, "40", "", "dirty"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string held;
    Outcome(
        "work",
        [&](const CScriptFrame& f, const CValue& skip) {
          f.Of(skip, var_work_id) = CValue(c.job);
          f.Of(skip, var_work_pay) = CValue(40);
          f.Of(skip, var_work_energy_cost) = CValue(3);
          f.Of(skip, var_started_work_drunk) = CValue(c.drunk);
          f.Of(skip, var_started_work_high) = CValue(c.high);
        },
        [&](const CScriptFrame& f) { held = Held(f); });
    const std::vector<std::string> money{std::string("scr_stat_change(energy, -3, undefined, undefined)"),
                                         "scr_stat_change(money, " + std::string(c.money) + ", undefined, undefined)"};
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_stat_change"), money) << c.job << c.drunk << c.high;
    const auto boxes = StatsWorld_Calls(world_, "scr_create_prompt_empty");
    EXPECT_EQ(boxes.size(), *c.box ? 1u : 0u);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].rfind("scr_create_prompt_empty(" + std::string(c.box) + ", Pay was cut", 0), 0u);
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_trigger_work").size(), 1u);
    EXPECT_TRUE(StatsWorld_Calls(world_, "scr_create_ending").empty());
  }
  // The steady job ends the run; an inspired worker earns the trait.
  SetUp();
  Outcome(
      "work",
      [&](const CScriptFrame& f, const CValue& skip) {
        f.Call(qxl_Script_scr_ailment_add, {CValue("inspired")});
        f.Of(skip, var_work_id) = CValue(2);
      },
      [&](const CScriptFrame& f) { EXPECT_EQ(Held(f), ""); });
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_ending"), std::vector<std::string>{"scr_create_ending(work)"});
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_trait_gain"), std::vector<std::string>{"scr_trait_gain(inspired_worker)"});
}

// Hostel nights count towards the trait: the third gains it, the fourth
// still counts; a night cures starving and dirty and leaves happy and satisfied.
TEST_F(TimeSkip, HostelNights) {
  for (int before : {2, 3}) {
    SetUp();
    perks_ = {"sleeper_less_energy"};
    std::string held, counted;
    Outcome(
        "hostel_12",
        [&](const CScriptFrame& f, const CValue&) {
          f.Of(Stats(f), var_counter)[8] = CValue(before);
          f.Call(qxl_Script_scr_ailment_add, {CValue("dirty")});
        },
        [&](const CScriptFrame& f) {
          held = Held(f);
          counted = N(f.Of(Stats(f), var_counter)[8].Get());
        });
    EXPECT_EQ(held, "happy,satisfied");
    EXPECT_EQ(counted, std::to_string(before + 1));
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_trait_gain").size(), before == 2 ? 1u : 0u);
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_stat_change"),
              (std::vector<std::string>{"scr_stat_change(energy, 8, undefined, undefined)",
                                        "scr_stat_change(money, -10, undefined, undefined)"}));
    // At a destination the run is saved.
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_save_game").size(), 1u);
  }
}

TEST_F(TimeSkip, WalkBooksAndTheClosingEffects) {
  Outcome("walk_gas", nullptr, [](const CScriptFrame&) {});
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_stat_change"),
            (std::vector<std::string>{"scr_stat_change(energy, -5, undefined, undefined)",
                                      "scr_stat_change(money, -30, undefined, undefined)",
                                      "scr_stat_change(gas, 7, undefined, undefined)"}));
  struct Book {
    const char* name;
    bool complete;
    const char* held;
  } const books[] = {{"book_road", true, "inspired,sad"},
                     {"book_scifi", true, "zone"},
                     {"book_road", false, ""},
                     {"no_such_book", true, ""}};
  for (const Book& b : books) {
    SetUp();
    std::string held;
    Outcome(
        "book",
        [&](const CScriptFrame& f, const CValue& skip) {
          f.Of(skip, var_book_id) = CValue(b.name);
          f.Of(skip, var_book_complete) = CValue(b.complete);
        },
        [&](const CScriptFrame& f) { held = Held(f); });
    EXPECT_EQ(held, b.held) << b.name;
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_trigger_read_book").size(), b.complete ? 1u : 0u);
  }
  // On a city road with a rider who hates cities: sad, and no save on the road.
  SetUp();
  perks_ = {"hh_city_hate"};
  std::string held;
  Outcome(
      "none",
      [](const CScriptFrame& f, const CValue&) {
        f.Of(Road(f), var_mode) = CValue("road");
        f.Of(Road(f), var_road_type) = CValue("city");
      },
      [&](const CScriptFrame& f) { held = Held(f); });
  EXPECT_EQ(held, "sad");
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_passive_effect_flash_passive_skill").size(), 1u);
  EXPECT_TRUE(StatsWorld_Calls(world_, "scr_save_game").empty());
}

// A job length from the job table that the 15-minute ticks cannot hit ends
// the waiting at the first tick past the goal, with one debug line.
TEST_F(TimeSkip, AGoalTheClockCannotHit) {
  struct Case {
    double hours, minutes;
    const char* end;
    size_t lines;
  } const cases[] = {{2.5, 15, "12:45", 1}, {1, 10, "11:15", 1}, {1, 15, "11:15", 0}};
  for (const Case& c : cases) {
    SetUp();
    std::string end;
    Run(200, [&](const CScriptFrame& f, int n) {
      if (n == 3) {
        SetClock(f, 5, 10, 0);
        f.Call(qxl_Script_scr_pass_time, {CValue(0), CValue(c.hours), CValue(c.minutes), CValue("work")});
      }
      if (SkipExists(f) && end.empty() && stats_kit::IsText(f.Of(Skip(f), var_mode), "text_fade_out")) {
        end = N(f.Of(Stats(f), var_time_hour)) + ":" + N(f.Of(Stats(f), var_time_minute));
      }
    });
    EXPECT_EQ(end, c.end) << c.hours << " " << c.minutes;
    EXPECT_EQ(StatsWorld_Lines(world_, "passed its goal"), c.lines);
  }
}

// ---- the night in the car ------------------------------------------------------------

using SleepInCar = TimeSkip;

TEST_F(SleepInCar, EnergyAndDirtByEquipment) {
  struct Case {
    bool tent, rack, perk;
    const char* energy;
    const char* dirt;
  } const cases[] = {
      {false, false, false, "5", "20"}, {false, false, true, "4", "20"}, {true, false, false, "8", "40"},
      {false, true, false, "10", "0"},  {true, true, false, "8", "0"},   {true, true, true, "8", "0"},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.tent) items_.insert("tent");
    if (c.rack) upgrades_.insert("tent_rack");
    if (c.perk) perks_.insert("sleeper_less_energy");
    std::string sprite;
    Outcome("sleep_car", nullptr, [&](const CScriptFrame& f) {
      sprite = T(f.Call(fn_string, {Game_ObjectIndex(f, "spr_driver_after_sleep")}));
    });
    const std::string label = std::to_string(c.tent) + std::to_string(c.rack) + std::to_string(c.perk);
    EXPECT_EQ(
        StatsWorld_Calls(world_, "scr_stat_change"),
        (std::vector<std::string>{"scr_stat_change(durability, -1, undefined, undefined)",
                                  "scr_stat_change(energy, " + std::string(c.energy) + ", undefined, undefined)"}))
        << label;
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_percent_chance"),
              std::vector<std::string>{"scr_percent_chance(" + std::string(c.dirt) + ")"})
        << label;
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_sound_pc_change_mode"),
              std::vector<std::string>{"scr_sound_pc_change_mode(idle)"});
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_driver_change_sprite"),
              std::vector<std::string>{"scr_driver_change_sprite(" + sprite + ", 1)"});
  }
}

// Camping spares the car and adds its own energy; the cold of a night comes
// without a sleeping bag and goes with one; a dirty night and a rain lover.
TEST_F(SleepInCar, CampingColdDirtAndRain) {
  chance_ = true;
  traits_ = {"rain_lover"};
  items_ = {"tent"};
  std::string held;
  Outcome(
      "sleep_car",
      [](const CScriptFrame& f, const CValue&) {
        f.Call(qxl_Script_scr_ailment_add, {CValue("camping")});
        SetClock(f, 5, 3, 0);
      },
      [&](const CScriptFrame& f) { held = Held(f); });
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_stat_change"),
            (std::vector<std::string>{"scr_stat_change(energy, 10, 0,  [Camping])",
                                      "scr_stat_change(energy, 10, undefined, undefined)",
                                      "scr_stat_change(energy, 8, undefined, undefined)"}));
  EXPECT_EQ(held, "camping,inspired,cold,dirty");
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_passive_effect_flash_trait").size(), 1u);
  // With the sleeping bag the night's cold is cured.
  SetUp();
  items_ = {"sleeping_bag"};
  Outcome(
      "sleep_car",
      [](const CScriptFrame& f, const CValue&) {
        f.Call(qxl_Script_scr_ailment_add, {CValue("cold")});
        SetClock(f, 5, 3, 0);
      },
      [&](const CScriptFrame& f) { held = Held(f); });
  EXPECT_EQ(held, "");
}

// A mugging is only drawn at a city destination: 10 %, 20 % for an easy mark.
TEST_F(SleepInCar, MuggingOnlyAtACityDestination) {
  struct Case {
    const char* mode;
    const char* type;
    bool mark;
    const char* chances;
    size_t events;
  } const cases[] = {
      {"destination", "city", false, "20,10", 1},
      {"destination", "city", true, "20,20", 1},
      {"destination", "lake", false, "20", 0},
      {"road", "city", false, "20", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    chance_ = true;
    if (c.mark) traits_.insert("pinch_purse");
    Outcome(
        "sleep_car",
        [&c](const CScriptFrame& f, const CValue&) {
          f.Of(Road(f), var_mode) = CValue(c.mode);
          const CValue map = Obj(f, "obj_map");
          f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), map});
          f.Of(map, var_dest_type)[0] = CValue("lake");
          f.Of(map, var_dest_type)[1] = CValue(c.type);
          f.Of(map, var_dest_current) = CValue(1);
          f.Of(map, var_show) = CValue(false);
        },
        [](const CScriptFrame&) {});
    std::string chances;
    for (const std::string& call : StatsWorld_Calls(world_, "scr_percent_chance")) {
      chances += (chances.empty() ? "" : ",") + call.substr(19, call.size() - 20);
    }
    EXPECT_EQ(chances, c.chances) << c.mode << c.type;
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_road_event").size(), c.events);
    if (c.events) {
      EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_road_event")[0], "scr_create_road_event(robber)");
    }
  }
}

// Car health 1 is too little without a tent, enough with one; health 2 sleeps.
TEST_F(SleepInCar, TheCarMustBeFitToSleepIn) {
  struct Case {
    int health;
    bool tent, camping;
    const char* sound;
    bool sleeps;
  } const cases[] = {
      {1, false, false, "snd_sleep_car", false}, {2, false, false, "snd_sleep_car", true},
      {1, true, false, "snd_sleep_tent", true},  {1, false, true, "snd_sleep_car", true},
      {0, true, false, "snd_sleep_tent", false},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.tent) items_.insert("tent");
    bool slept = false;
    std::string sound;
    Run(3, [&](const CScriptFrame& f, int) {
      sound = "scr_sfx_play(" + T(f.Call(fn_string, {Game_ObjectIndex(f, c.sound)})) + ")";
      f.Of(Stats(f), var_car_health) = CValue(c.health);
      if (c.camping) f.Call(qxl_Script_scr_ailment_add, {CValue("camping")});
      world_.calls.clear();
      f.Call(qxl_Script_scr_sleep_in_car);
      slept = SkipExists(f);
      if (slept) {
        EXPECT_TRUE(stats_kit::IsText(f.Of(Skip(f), var_time_mode), "sleep_car"));
      }
    });
    const std::string label = std::to_string(c.health) + std::to_string(c.tent) + std::to_string(c.camping);
    EXPECT_EQ(slept, c.sleeps) << label;
    EXPECT_EQ(StatsWorld_Calls(world_, "scr_sfx_play"), std::vector<std::string>{sound}) << label;
    const auto boxes = StatsWorld_Calls(world_, "scr_create_prompt_empty");
    EXPECT_EQ(boxes.size(), c.sleeps ? 0u : 1u) << label;
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].rfind("scr_create_prompt_empty(Car broken, Not enough durability, ", 0), 0u);
    }
  }
}

// A second night replaces the pitched tent; the night's end packs it up.
TEST_F(SleepInCar, ASecondNightReplacesTheTent) {
  items_ = {"tent"};
  std::vector<std::string> got;
  std::string pitched;
  Run(4, [&](const CScriptFrame& f, int n) {
    pitched = "scr_create_road_temp_object(" + N(Game_ObjectIndex(f, "spr_tent_pitched")) + ", 240, 0, 0, 1, 1)";
    const CValue temp = Obj(f, "obj_road_temp_object");
    if (n == 3) {
      f.Of(Stats(f), var_car_health) = CValue(5);
      f.Call(qxl_Script_scr_sleep_in_car);
      const CValue first = f.Of(Road(f), var_world_tent);
      f.Call(fn_instance_destroy, {Skip(f)});
      f.Call(qxl_Script_scr_sleep_in_car);
      const CValue second = f.Of(Road(f), var_world_tent);
      got.push_back(std::to_string(f.Call(fn_instance_exists, {first}).Bool()) + " " +
                    std::to_string(f.Call(fn_instance_exists, {second}).Bool()) + " " +
                    N(f.Call(fn_instance_number, {temp})));
      f.Of(Skip(f), var_mode) = CValue("bg_fade_out");
      f.Of(Skip(f), var_bg_fade_t) = CValue(31);
    } else {
      const CValue tent = f.Of(Road(f), var_world_tent);
      got.push_back(T(f.Call(fn_sprite_get_name, {f.Of(tent, var_sprite)})) + " " + N(f.Of(tent, var_iis)) + " " +
                    N(f.Of(tent, var_is)) + " " + N(f.Of(tent, var_loop)));
    }
  });
  EXPECT_EQ(got, (std::vector<std::string>{"0 1 1", "spr_tent_packing 8 0.15 0"}));
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_create_road_temp_object"), std::vector<std::string>(2, pitched));
}

#undef TIME_SKIP_STAND_IN
#undef TIME_SKIP_STAND_INS

}  // namespace time_skip_test
