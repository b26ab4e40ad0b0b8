// What a road of the world map costs and takes: its driving time in steps,
// its gas cost, the travel time and arrival texts, and the road buffs that
// apply on the road type the car is on.
// Invariant: a gas cost is at least 1; every script but the buff update is a
// pure function of the objects it reads at the moment of the call.
#include <cmath>
#include <string>

#include "game/road/RoadScriptKit.h"

namespace road_costs {

using namespace road_scripts;

// Goes through the runtime's round, which sends halves to the even neighbour: 2.5 becomes 2 and
// 3.5 becomes 4. std::round would give 3 for the first and shift costs and times.
double RoundEven(const CScriptFrame& f, double v) { return Num(f.Call(rfn_round, {CValue(v)})); }

// A road that is not a number, is negative or lies past the end of the length table has length 0,
// so callers get a zero time or the minimum gas cost instead of an index error.
double Length(const CScriptFrame& f, const CValue& road) {
  const CValue lengths = Field(f, "obj_map", rs_road_length);
  const int32_t i = IsNumber(road) ? int32_t(road.Real()) : -1;
  return (i >= 0 && i < lengths.Length()) ? Num(lengths[i]) : 0;
}

bool HasUpgrade(const CScriptFrame& f, const char* name) {
  const CValue id = Call(f, rscall_scr_upgrade_get_id, {CValue(name)});
  return Flag(Call(f, rscall_scr_upgrade_got, {id}));
}

// Tests the type of the road the controller is on now, not that of a road passed to a script.
bool OnType(const CScriptFrame& f, const char* type) {
  return IsText(Field(f, "obj_road_controller", rs_road_type), type);
}

// Clock ticks of a drive of `steps` steps.
double Ticks(const CScriptFrame& f, double steps) {
  // A stored tick length of 0 is replaced with 240 below, which keeps the division defined.
  const double tick = ReadNum(f, "obj_stats_controller", rs_time_tick_normal, 240);
  return RoundEven(f, steps / (tick != 0 ? tick : 240));
}

// Drops any fraction and pads to two digits: 7 gives "07" and 12 gives "12".
std::string Two(double v) { return (v < 10 ? "0" : "") + std::to_string(int64_t(v)); }

}  // namespace road_costs

// Room speed times length times the global multiplier, in steps: length 60 at speed 60 with
// multiplier 1 gives 3600.
QXL_SCRIPT(scr_road_calc_time) {
  using namespace road_costs;
  const double speed = Num(Game_BuiltinVariable(f, "room_speed"), 60);
  f.Return(CValue(speed * Length(f, f.Arg(0)) * Num(::Global(rs_ROAD_SPEED_MULTIPLIER).Get(), 1)));
}

QXL_SCRIPT(scr_road_calc_gas_cost) {
  using namespace road_costs;
  // Leaving out the second argument counts as true, so the upgrades apply unless the caller passes
  // false.
  const bool upgrades = f.Arg(1).IsUndefined() || Flag(f.Arg(1));
  const double drain = ReadNum(f, "obj_stats_controller", rs_gas_road_drain_base, 30);
  // Length 100 with a drain of 30 is 3.33 and rounds to 3; the "muffler" upgrade on a "country"
  // road then brings it to 2.
  double gas = RoundEven(f, Length(f, f.Arg(0)) / (drain != 0 ? drain : 30));
  if (upgrades) {
    if (HasUpgrade(f, "exhaustpipe") && OnType(f, "motorway")) gas = std::max(0.0, gas - 1);
    if (HasUpgrade(f, "muffler") && OnType(f, "country")) gas = std::max(0.0, gas - 1);
  }
  // Lifts a short road that rounded to 0, or one an upgrade brought down to 0, back to 1.
  f.Return(CValue(std::max(gas, 1.0)));
}

// Converts steps to clock ticks and ticks to minutes. With 3600 steps, a base increment of 1, 240
// steps per tick and 15 minutes per tick: 3600 * 1.4 = 5040 steps, 21 ticks, 315 minutes, text
// "5:15".
QXL_SCRIPT(scr_road_get_time_string) {
  using namespace road_costs;
  const bool useSpeed = f.Arg(1).IsUndefined() || Flag(f.Arg(1));
  double t = Num(Call(f, rscall_scr_road_calc_time, {f.Arg(0)})) * 1.4;
  if (useSpeed) {
    const double base = ReadNum(f, "obj_road_controller", rs_road_t_inc_base, 1);
    t = t / (base != 0 ? base : 1);
  }
  const double minutes = ReadNum(f, "obj_stats_controller", rs_time_minute_inc, 15) * Ticks(f, t);
  // Hours are neither padded nor wrapped at 24, since this is a duration: 1500 minutes reads
  // "25:00".
  const double hours = std::floor(minutes / 60);
  const double rest = std::fmod(minutes, 60);
  std::string m = Text(f, CValue(RoundEven(f, rest))).substr(0, 2);
  if (rest < 10) m = "0" + m;
  f.Return(CValue((Text(f, CValue(hours)) + ":" + m).c_str()));
}

// Adds the drive to the current clock in local copies and carries upwards from minutes to hours,
// days and month, so the order of the three checks matters. The stored clock stays untouched.
QXL_SCRIPT(scr_road_calc_est_time_of_arrival) {
  using namespace road_costs;
  const char* stats = "obj_stats_controller";
  double hour = ReadNum(f, stats, rs_time_hour), minute = ReadNum(f, stats, rs_time_minute);
  double day = ReadNum(f, stats, rs_day, 1), month = ReadNum(f, stats, rs_month);
  const double t = Num(Call(f, rscall_scr_road_calc_time, {f.Arg(0)})) * 1.1;
  minute += ReadNum(f, stats, rs_time_minute_inc, 15) * Ticks(f, t);
  // Minute 50 plus a 45 minute drive is 95, which becomes one more hour and minute 35.
  if (minute >= 60) {
    hour += std::floor(minute / 60);
    minute = std::fmod(minute, 60);
  }
  if (hour >= 24) {
    day += std::floor(hour / 24);
    hour = std::fmod(hour, 24);
  }
  if (day > ReadNum(f, stats, rs_day_max, 31)) {
    day = 1;
    month += 1;
    // Months count from 0, so going past 11 returns to 0.
    if (month > 11) month = 0;
  }
  const int64_t d = int64_t(day);
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" although they end in 1, 2 and 3; 21 still gets "st".
  if (d % 100 < 11 || d % 100 > 13) {
    if (d % 10 == 1) suffix = "st";
    if (d % 10 == 2) suffix = "nd";
    if (d % 10 == 3) suffix = "rd";
  }
  double h12 = std::fmod(hour, 12);
  // Hours 0 and 12 both read 12 on a twelve-hour clock; AM or PM is chosen from the unreduced
  // hour.
  if (h12 == 0) h12 = 12;
  const int32_t m = int32_t(month);
  // Day 1 falls on the month's stored start day, hence the -1: start day 3 and day 15 give 17, so
  // weekday 3. Adding 7 before the second fmod keeps the index in 0 to 6 when the sum is negative,
  // because fmod keeps the sign of its dividend.
  const int32_t weekday =
      int32_t(std::fmod(std::fmod(day + Num(ReadAt(f, stats, rs_month_start_day, m)) - 1, 7) + 7, 7));
  const std::string text = Text(f, ReadAt(f, stats, rs_day_name, weekday)) + ", " +
                           Text(f, ReadAt(f, stats, rs_month_name, m)) + " " + std::to_string(d) + suffix + ", " +
                           Two(h12) + ":" + Two(minute) + " " + (hour >= 12 ? "PM" : "AM");
  f.Return(CValue(text.c_str()));
}

QXL_SCRIPT(scr_road_buffs_update) {
  using namespace road_costs;
  // Before the controller is initialized the list is left as it was, but the stat strings at the
  // end are still updated.
  if (Exists(f, "obj_road_controller") && Flag(Field(f, "obj_road_controller", rs_initialized))) {
    const CValue rt = Field(f, "obj_road_controller", rs_road_type);
    Write(f, "obj_road_controller", rs_rta_active, CValue(true));
    Write(f, "obj_road_controller", rs_rta_active_t, CValue(0));
    if (Exists(f, "obj_stats_controller")) {
      const CValue stats = Obj(f, "obj_stats_controller");
      int32_t active = 0;
      const int32_t rows = int32_t(Num(f.Of(stats, rs_road_buffs).Get()));
      for (int32_t i = 0; i < rows; ++i) {
        // Packs the matching row numbers to the front: with types country, motorway, country on a
        // country road, active_rb starts 0, 2 and the count is 2. Entries from an earlier, longer
        // list are not cleared, so readers must stop at active_road_buffs.
        if (Same(f.Of(stats, rs_rb_type)[i].Get(), rt)) f.Of(stats, rs_active_rb)[active++] = CValue(i);
      }
      f.Of(stats, rs_active_road_buffs) = CValue(active);
    }
  }
  Call(f, rscall_scr_stat_strings_update);
}

// Sums the matching buffs from the list that scr_road_buffs_update last built, so it reflects the
// road type at that update. A stat name that matches none of the tests gives 0.
QXL_SCRIPT(scr_road_buffs_get_cost_mod) {
  using namespace road_costs;
  const CValue stat = f.Arg(0);
  const bool energy = IsText(stat, "energy"), gas = IsText(stat, "gas");
  const bool health = IsText(stat, "car_health") || IsText(stat, "carhealth") || IsText(stat, "durability");
  double mod = 0;
  const int32_t n = int32_t(ReadNum(f, "obj_stats_controller", rs_active_road_buffs));
  for (int32_t k = 0; k < n; ++k) {
    const CValue row = ReadAt(f, "obj_stats_controller", rs_active_rb, k);
    const CValue u = ReadAt(f, "obj_stats_controller", rs_rb_upg_id, int32_t(Num(row, -1)));
    const CValue s = Call(f, rscall_scr_upgrade_get_stat, {u});
    // Energy amounts are added as they are, while gas and car health amounts are percentages
    // divided by 100: an amount of 10 adds 10 here but 0.1 below.
    if (energy && IsText(s, "energy_cost_mod")) mod += Num(Call(f, rscall_scr_upgrade_get_amount, {u}));
    if (gas && IsText(s, "gas_cost_mod")) mod += Num(Call(f, rscall_scr_upgrade_get_amount, {u})) / 100;
    if (health && IsText(s, "car_health_cost_mod")) mod += Num(Call(f, rscall_scr_upgrade_get_amount, {u})) / 100;
  }
  f.Return(CValue(mod));
}

RS_BIND_SCRIPT(scr_road_calc_time)
RS_BIND_SCRIPT(scr_road_calc_gas_cost)
RS_BIND_SCRIPT(scr_road_get_time_string)
RS_BIND_SCRIPT(scr_road_calc_est_time_of_arrival)
RS_BIND_SCRIPT(scr_road_buffs_update)
RS_BIND_SCRIPT(scr_road_buffs_get_cost_mod)
