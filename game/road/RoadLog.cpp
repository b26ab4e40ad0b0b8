// The road log: samples of the four resources (energy, gas, durability,
// money) at places along one road, kept on the run record for the road
// summary's curves; a reset starts a log, a change adds or merges a sample,
// and the summary's copy closes the log and counts careful roads.
// Invariant: once a log has started every stat has at least one sample, and
// only the first road_log_stat_entries[k] samples of stat k count. A stat
// name outside the table changes no curve.
#include "game/road/RoadKit.h"
#include "game/road/RoadScripts.h"
#include "game/stats/StatsScripts.h"

#define ROAD_LOG_VAR(name) \
  inline CVariableBinding lg_##name { #name }

namespace road_log {

ROAD_LOG_VAR(road_log_stats);
ROAD_LOG_VAR(road_log_stat);
ROAD_LOG_VAR(road_log_stat_entries);
ROAD_LOG_VAR(road_log_stat_amount);
ROAD_LOG_VAR(road_log_stat_time);
ROAD_LOG_VAR(road_time);
ROAD_LOG_VAR(dmg_stat);
ROAD_LOG_VAR(dmg_stat_amount);
ROAD_LOG_VAR(dmg_stat_amount_max);
ROAD_LOG_VAR(dmg_stat_entries);
ROAD_LOG_VAR(dmg_stat_time);
ROAD_LOG_VAR(dmg_stat_y_percent);
ROAD_LOG_VAR(lowest_durability);
ROAD_LOG_VAR(energy_max_normal);
ROAD_LOG_VAR(car_health_max);
ROAD_LOG_VAR(scr_road_log_reset);
ROAD_LOG_VAR(scr_road_summary_store_log);
ROAD_LOG_VAR(scr_road_log_get_stat_number);
ROAD_LOG_VAR(scr_road_log_get_stat);
ROAD_LOG_VAR(scr_trait_gain);

using namespace road_kit;

const char* const kStats[] = {"energy", "gas", "durability", "money"};
constexpr int32_t kCount = 4;

// The stat number of a name, -1 for a name outside the table.
int32_t StatNumber(const CValue& stat) {
  if (IsText(stat, "energy")) return 0;
  if (IsText(stat, "gas")) return 1;
  if (IsText(stat, "carhealth") || IsText(stat, "car_health") || IsText(stat, "durability")) return 2;
  if (IsText(stat, "money") || IsText(stat, "cash")) return 3;
  return -1;
}

CValue Check(const CScriptFrame& f, const CValue& stat) { return f.Call(qxl_Script_scr_stat_check, {stat}); }

// Place of now on the road: 0 at its start, 1 at its end.
double Now(const CScriptFrame& f) {
  const double time = Num(Read(f, "obj_road_controller", lg_road_time));
  return time != 0 ? Num(Read(f, "obj_road_controller", rc_road_t)) / time : 0;
}

}  // namespace road_log

QXL_SCRIPT(scr_road_log_reset) {
  using namespace road_log;
  if (!Exists(f, "obj_stats_controller")) return;
  QXL_WITH(w, f, Obj(f, "obj_stats_controller")) {
    w.Self(lg_road_log_stats) = CValue(kCount);
    for (int32_t k = 0; k < kCount; ++k) {
      w.Self(lg_road_log_stat)[k] = CValue(kStats[k]);
      w.Self(lg_road_log_stat_entries)[k] = CValue(1);
    }
    for (int32_t k = 0; k < kCount; ++k) {
      w.Self(lg_road_log_stat_amount)[k][0] = w.Call(qxl_Script_scr_stat_check, {CValue(kStats[k])});
      w.Self(lg_road_log_stat_time)[k][0] = CValue(0);
    }
  }
}

QXL_SCRIPT(scr_road_log_stat_change) {
  using namespace road_log;
  const CValue stat = f.Arg(0);
  const CValue atArg = f.argc > 1 ? f.Arg(1) : CValue();
  const double at = IsNumber(atArg) ? Num(atArg, -1) : -1;
  const int32_t k = StatNumber(stat);
  if (k < 0) {
    // Logged as energy it would put the unknown name's -1 on the energy curve.
    const std::string line = "road log: no stat " + std::string(stat.Text() ? stat.Text() : "?");
    f.Call(fn_show_debug_message, {CValue(line.c_str())});
    return;
  }
  // Read by the table's own name, so an alias ("cash") reads the resource.
  const CValue value = Check(f, CValue(kStats[k]));
  if (!Exists(f, "obj_stats_controller")) return;
  const double now = Now(f);
  const double roadTime = Num(Read(f, "obj_road_controller", lg_road_time));
  QXL_WITH(w, f, Obj(f, "obj_stats_controller")) {
    const int32_t n = std::max(1, static_cast<int32_t>(Num(w.Self(lg_road_log_stat_entries)[k].Get(), 1)));
    const double last = Num(w.Self(lg_road_log_stat_time)[k][n - 1].Get(), -1);
    if (Eq(last, now) && Eq(at, -1)) {
      w.Self(lg_road_log_stat_amount)[k][n - 1] = value;
      continue;
    }
    w.Self(lg_road_log_stat_amount)[k][n] = value;
    w.Self(lg_road_log_stat_time)[k][n] = CValue(Eq(at, -1) ? now : (roadTime != 0 ? at / roadTime : 0));
    w.Self(lg_road_log_stat_entries)[k] = CValue(n + 1);
  }
}

QXL_SCRIPT(scr_road_summary_store_log) {
  using namespace road_log;
  const CValue stats = Obj(f, "obj_stats_controller");
  if (!Exists(f, "obj_stats_controller")) return;
  const CValue roadTime = Read(f, "obj_road_controller", lg_road_time);
  const int32_t count = static_cast<int32_t>(Num(f.Of(stats, lg_road_log_stats).Get(), kCount));
  for (int32_t i = 0; i < count; ++i) {
    f.Call(qxl_Script_scr_road_log_stat_change, {f.Self(lg_dmg_stat)[i].Get(), roadTime});
  }
  double lowest = 99;
  f.Self(lg_lowest_durability) = CValue(lowest);
  for (int32_t i = 0; i < count; ++i) {
    const CValue stat = f.Self(lg_dmg_stat)[i].Get();
    double max = 10;
    if (IsText(stat, "energy")) max = Num(f.Of(stats, lg_energy_max_normal).Get(), 10);
    if (IsText(stat, "gas")) max = Num(f.Of(stats, rc_gas_max).Get(), 10);
    if (IsText(stat, "durability")) max = Num(f.Of(stats, lg_car_health_max).Get(), 10);
    if (IsText(stat, "money")) max = std::max(800.0, Num(Check(f, CValue("money"))));
    f.Self(lg_dmg_stat_amount_max)[i] = CValue(max);
    const int32_t n = static_cast<int32_t>(Num(f.Of(stats, lg_road_log_stat_entries)[i].Get(), 0));
    f.Self(lg_dmg_stat_entries)[i] = CValue(n);
    for (int32_t j = 0; j < n; ++j) {
      const CValue amount = f.Of(stats, lg_road_log_stat_amount)[i][j].Get();
      f.Self(lg_dmg_stat_amount)[i][j] = amount;
      f.Self(lg_dmg_stat_y_percent)[i][j] = CValue(max != 0 ? Num(amount) / max : 0);
      f.Self(lg_dmg_stat_time)[i][j] = f.Of(stats, lg_road_log_stat_time)[i][j].Get();
      if (IsText(stat, "durability")) lowest = std::min(lowest, Num(amount));
    }
    f.Self(lg_lowest_durability) = CValue(lowest);
    if (!IsText(stat, "durability")) continue;
    const CValue share = Counter(f, 17);
    if (!(lowest >= Num(share) * max)) continue;
    f.Of(stats, rc_counter)[18] = CValue(Num(Counter(f, 18)) + 1);
    if (Num(Counter(f, 18)) >= Num(Counter(f, 19))) {
      Game_CallByName(f, lg_scr_trait_gain, {CValue("careful_car_owner")});
    }
  }
}

QXL_SCRIPT(scr_road_log_get_stat_number) { f.Return(CValue(std::max(0, road_log::StatNumber(f.Arg(0))))); }

QXL_SCRIPT(scr_road_log_get_stat) {
  const CValue n = f.Arg(0);
  const double k = road_kit::Num(n, -1);
  for (int32_t i = 0; i < road_log::kCount; ++i) {
    if (road_kit::IsNumber(n) && k == i) {
      f.Return(CValue(road_log::kStats[i]));
      return;
    }
  }
  f.Return(CValue(0));
}

QXL_GLOBAL_SCRIPT(road_log_scripts) {
  using namespace road_log;
  Global(lg_scr_road_log_reset) = CValue::Method(&qxl_Script_scr_road_log_reset, nullptr);
  Global(rcall_scr_road_log_stat_change) = CValue::Method(&qxl_Script_scr_road_log_stat_change, nullptr);
  Global(lg_scr_road_summary_store_log) = CValue::Method(&qxl_Script_scr_road_summary_store_log, nullptr);
  Global(lg_scr_road_log_get_stat_number) = CValue::Method(&qxl_Script_scr_road_log_get_stat_number, nullptr);
  Global(lg_scr_road_log_get_stat) = CValue::Method(&qxl_Script_scr_road_log_get_stat, nullptr);
}

#undef ROAD_LOG_VAR
