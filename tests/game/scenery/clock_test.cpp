// The run's clock on the run record: its text, ticks through the evening
// and over a month's end, time added at once and the carry that keeps its
// remainder, the hooks at day and night, and the year's week-day table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/ClockScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace clock_test {

using stats_kit::Obj;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
std::string Text(const CScriptFrame& f, ScriptFunction script) { return f.Call(script).Text(); }
// Ticks as the record's Step runs them (with the record as self).
void Ticks(const CScriptFrame& f, int n) {
  for (int i = 0; i < n; ++i) {
    QXL_WITH(w, f, Stats(f)) { w.Call(qxl_Script_scr_time_tick); }
  }
}
std::string Clock(const CScriptFrame& f) {
  const CValue s = Stats(f);
  return StatsWorld_Number(CValue(f.Of(s, var_time_hour)).Real()) + ":" +
         StatsWorld_Number(CValue(f.Of(s, var_time_minute)).Real()) + " day " +
         StatsWorld_Number(CValue(f.Of(s, var_day)).Real()) + " " + std::string(CValue(f.Of(s, var_day_status)).Text());
}

// The record's clock after one step of the run, in room 0 (where it never ticks itself).
void RunClock(StatsWorld& w, std::function<void(const CScriptFrame&)> body) {
  w.frames = 1;
  w.after = [body](const CScriptFrame& f, int) { body(f); };
  ASSERT_EQ(StatsWorld_Run(w), "");
}

TEST(Clock, ANewRunAndTwelveHoursLater) {
  StatsWorld w;
  std::vector<std::string> got;
  RunClock(w, [&](const CScriptFrame& f) {
    got.push_back(Text(f, qxl_Script_scr_get_time_string) + " " +
                  std::to_string(f.Call(qxl_Script_scr_is_night).Bool()));
    Ticks(f, 48);
    got.push_back(Text(f, qxl_Script_scr_get_time_string) + " " +
                  std::to_string(f.Call(qxl_Script_scr_is_night).Bool()));
  });
  EXPECT_EQ(got, (std::vector<std::string>{" Sunday, JUN 3rd, 10:00 AM 0", " Sunday, JUN 3rd, 10:00 PM 1"}));
  // The night hook and the vignette at 22:00, the ailment timers at every tick.
  EXPECT_EQ(StatsWorld_Calls(w, "scr_trigger_day_status_change").size(), 1u);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_create_day_change_vignette"),
            std::vector<std::string>{"scr_create_day_change_vignette(night)"});
  EXPECT_EQ(StatsWorld_Calls(w, "scr_ailments_time_inc").size(), 48u);
}

TEST(Clock, MonthAndYearEnds) {
  StatsWorld w;
  std::vector<std::string> got;
  RunClock(w, [&](const CScriptFrame& f) {
    const CValue s = Stats(f);
    f.Of(s, var_time_hour) = CValue(23);
    f.Of(s, var_time_minute) = CValue(45);
    f.Of(s, var_day) = CValue(30);
    Ticks(f, 1);
    got.push_back(Clock(f) + " month " + StatsWorld_Number(CValue(f.Of(s, var_month)).Real()) + " max " +
                  StatsWorld_Number(CValue(f.Of(s, var_day_max)).Real()) + " start " +
                  StatsWorld_Number(CValue(f.Of(s, var_start_day)).Real()) + " total " +
                  StatsWorld_Number(CValue(f.Of(s, var_total_days)).Real()));
    f.Of(s, var_month) = CValue(11);
    f.Of(s, var_day) = CValue(31);
    f.Of(s, var_day_max) = CValue(31);
    f.Of(s, var_time_hour) = CValue(23);
    f.Of(s, var_time_minute) = CValue(45);
    Ticks(f, 1);
    got.push_back(Clock(f) + " month " + StatsWorld_Number(CValue(f.Of(s, var_month)).Real()));
  });
  EXPECT_EQ(got, (std::vector<std::string>{"0:0 day 1 day month 6 max 31 start 6 total 1", "0:0 day 1 day month 0"}));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_trigger_new_day").size(), 2u);
}

// Time added at once runs no hook; the next tick carries the whole of it (the
// remainder of the minutes and the hours past midnight are kept).
TEST(Clock, TimeAddedAtOnceAndTheCarry) {
  StatsWorld w;
  std::vector<std::string> got;
  RunClock(w, [&](const CScriptFrame& f) {
    const CValue s = Stats(f);
    f.Of(s, var_time_hour) = CValue(20);
    f.Of(s, var_time_minute) = CValue(45);
    f.Call(qxl_Script_scr_inc_time, {CValue(0), CValue(8), CValue(30)});
    got.push_back(Clock(f));
    w.calls.clear();
    Ticks(f, 1);
    got.push_back(Clock(f));
  });
  EXPECT_EQ(got, (std::vector<std::string>{"28:75 day 3 night", "5:30 day 4 night"}));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_trigger_new_day").size(), 1u);
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_trigger_day_status_change").empty());
}

TEST(Clock, DatesAndHoursInTheText) {
  struct Case {
    int day, hour, minute;
    const char* text;
  } const cases[] = {{1, 0, 5, "1st, 12:05 AM"},    {2, 12, 0, "2nd, 12:00 PM"},    {11, 13, 30, "11th, 01:30 PM"},
                     {12, 9, 0, "12th, 09:00 AM"},  {13, 23, 45, "13th, 11:45 PM"}, {21, 24, 0, "21st, 12:00 AM"},
                     {22, 6, 15, "22nd, 06:15 AM"}, {23, 18, 0, "23rd, 06:00 PM"},  {30, 11, 0, "30th, 11:00 AM"}};
  StatsWorld w;
  std::vector<std::string> got;
  RunClock(w, [&](const CScriptFrame& f) {
    const CValue s = Stats(f);
    for (const Case& c : cases) {
      f.Of(s, var_day) = CValue(c.day);
      f.Of(s, var_time_hour) = CValue(c.hour);
      f.Of(s, var_time_minute) = CValue(c.minute);
      const std::string text = Text(f, qxl_Script_scr_get_time_string);
      got.push_back(text.substr(text.find("JUN ") + 4));
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got.at(i), cases[i].text);
}

}  // namespace clock_test
