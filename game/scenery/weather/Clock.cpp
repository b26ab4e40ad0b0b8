// The run's clock and calendar on the run record: one tick of the clock
// with its minute, hour and day carries and their hooks, the time added at
// once, whether it is night, and the clock and date text.
// Invariant: after a tick the minute lies in 0..59 and the hour in 0..23;
// a carry keeps its remainder, so time added at once is never lost.
#include <string>

#include "game/scenery/weather/ClockScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace game_clock {

using namespace stats_kit;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }

void DayStatus(const CScriptFrame& f, const char* status) {
  f.Self(var_day_status) = CValue(status);
  Game_CallByName(f, call_scr_trigger_day_status_change);
  if (!Exists(f, "obj_time_pass")) Game_CallByName(f, call_scr_create_day_change_vignette, {CValue(status)});
}

void DesertHeat(const CScriptFrame& f) {
  if (!IsText(Read(f, "obj_road_controller", var_road_env), "desert")) return;
  if (Self(f, var_time_hour) == Self(f, var_desert_heat_time_start)) {
    Game_CallByName(f, call_scr_weather_change, {CValue("heat")});
  }
  if (Self(f, var_time_hour) == Self(f, var_desert_heat_time_end) &&
      IsText(Read(f, "obj_road_controller", var_weather), "heat")) {
    Game_CallByName(f, call_scr_weather_change, {CValue("clear")});
  }
}

void NewDay(const CScriptFrame& f) {
  f.Self(var_time_hour) = Self(f, var_time_hour) - 24;
  f.Self(var_day) += CValue(1);
  f.Self(var_total_days) += CValue(1);
  if (Self(f, var_day) > Self(f, var_day_max)) {
    f.Self(var_day) = CValue(1);
    f.Self(var_month) += CValue(1);
    if (Self(f, var_month) >= Self(f, var_months)) f.Self(var_month) = CValue(0);
    const int month = Self(f, var_month).Int();
    f.Self(var_day_max) = f.Self(var_month_days)[month].Get();
    f.Self(var_start_day) = f.Self(var_month_start_day)[month].Get();
  }
  Game_CallByName(f, call_scr_trigger_new_day);
}

std::string Two(const CScriptFrame& f, const CValue& v) {
  const std::string text = f.Call(fn_string, {v}).Text();
  return v < 10 ? "0" + text : text;
}

}  // namespace game_clock

// One tick, with self the run record; the record's Step calls it when the count reaches the period.
QXL_SCRIPT(scr_time_tick) {
  using namespace game_clock;
  f.Self(var_time_tick_once) = CValue(false);
  f.Self(var_time_t) = CValue(0);
  f.Self(var_time_minute) += Self(f, var_time_minute_inc);
  Game_CallByName(f, call_scr_ailments_time_inc);
  if (Self(f, var_time_minute) < 60) return;
  // Time added at once may leave more than an hour: the remainder is kept.
  while (Self(f, var_time_minute) >= 60) {
    f.Self(var_time_minute) = Self(f, var_time_minute) - 60;
    f.Self(var_time_hour) += CValue(1);
  }
  if (Self(f, var_time_hour) == Self(f, var_day_hour)) DayStatus(f, "day");
  DesertHeat(f);
  if (Self(f, var_time_hour) == Self(f, var_night_hour)) DayStatus(f, "night");
  if (Self(f, var_time_hour) >= 24) NewDay(f);
}

QXL_SCRIPT(scr_inc_time) {
  using namespace game_clock;
  QXL_WITH(w, f, Obj(f, "obj_stats_controller")) {
    w.Self(var_day) += f.Arg(0);
    w.Self(var_time_hour) += f.Arg(1);
    w.Self(var_time_minute) += f.Arg(2);
    const CValue hour = w.Self(var_time_hour);
    const bool day = CValue(w.Self(var_day_hour)) <= hour && hour < CValue(w.Self(var_night_hour));
    w.Self(var_day_status) = CValue(day ? "day" : "night");
    const int weekday = ((CValue(w.Self(var_day)) + CValue(w.Self(var_start_day)) - 1) % CValue(7)).Int();
    w.Self(var_current_day_name) = w.Self(var_day_name)[weekday].Get();
  }
}

QXL_SCRIPT(scr_increase_day) { f.Of(stats_kit::Obj(f, "obj_stats_controller"), var_day) += CValue(1); }

QXL_SCRIPT(scr_is_night) {
  f.Return(CValue(stats_kit::IsText(f.Of(stats_kit::Obj(f, "obj_stats_controller"), var_day_status), "night")));
}

QXL_SCRIPT(scr_get_time_string) {
  using namespace game_clock;
  const CValue s = Obj(f, "obj_stats_controller");
  const CValue hour = f.Of(s, var_time_hour);
  CValue h12 = hour % CValue(12);
  if (h12 == 0) h12 = CValue(12);
  const std::string half = hour >= 12 && hour != 24 ? "PM" : "AM";
  const CValue day = f.Of(s, var_day);
  const std::string d = f.Call(fn_string, {day}).Text();
  std::string suffix = "th";
  if (!d.empty() && d.back() == '1') suffix = "st";
  if (!d.empty() && d.back() == '2') suffix = "nd";
  if (!d.empty() && d.back() == '3') suffix = "rd";
  if (d == "11" || d == "12" || d == "13") suffix = "th";
  const std::string text = std::string(f.Call(fn_string, {f.Of(s, var_current_day_name)}).Text()) + ", " +
                           f.Call(fn_string, {f.Of(s, var_current_month_name)}).Text() + " " + d + suffix + ", " +
                           Two(f, h12) + ":" + Two(f, f.Of(s, var_time_minute)) + " " + half;
  f.Return(CValue(text.c_str()));
}

STATS_BIND_SCRIPT(scr_time_tick)
STATS_BIND_SCRIPT(scr_inc_time)
STATS_BIND_SCRIPT(scr_increase_day)
STATS_BIND_SCRIPT(scr_is_night)
STATS_BIND_SCRIPT(scr_get_time_string)
