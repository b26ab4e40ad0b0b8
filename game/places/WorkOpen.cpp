// Opening the work and sleep places: a place's work screen with its choice
// of jobs (a shuffled, limited pick of the jobs its environment allows, and
// the steady position where it was earned), deleting a work screen, and
// opening the hostel screen.
// Invariants: a job is listed at most once; names match exactly ("all"
// matches every place, no environment matches no name); the steady position
// is always the last entry; the scroller fields follow the final count.
#include <algorithm>
#include <string>
#include <vector>

#include "game/places/ShopBindings.h"
#include "game/places/WorkUi.h"

namespace work_open {

using namespace places_kit;

constexpr double kHostelLoop = 87;

// How many of the shuffled jobs a place of this environment shows.
int32_t Limit(const CScriptFrame& f, const CValue& env) {
  const auto draw = [&] { return Num(f.Call(plfn_irandom, {CValue(1)}), 0).Int(); };
  if (IsText(env, "country") || IsText(env, "rural")) return 1 + draw();
  if (IsText(env, "city_small")) return 2 + draw();
  return 4;
}

std::vector<CValue> Eligible(const CScriptFrame& f, const CValue& env) {
  std::vector<CValue> out;
  if (!Exists(f, "obj_work_list")) return out;
  const CValue list = Obj(f, "obj_work_list");
  const int32_t jobs = Num(f.Of(list, pl_jobs).Get(), 0).Int();
  const CValue counts = f.Of(list, pl_work_envs).Get(), names = f.Of(list, pl_work_env).Get();
  for (int32_t i = 0; i < jobs; ++i) {
    const int32_t n = i < counts.Length() ? Num(counts[i], 0).Int() : 0;
    const CValue mine = i < names.Length() ? names[i] : CValue();
    bool offered = false;
    for (int32_t j = 0; j < n && j < mine.Length() && !offered; ++j) {
      const CValue name = mine[j];
      offered = IsText(name, "all") || (env.Text() != nullptr && IsText(name, env.Text()));
    }
    if (offered) out.push_back(CValue(i));
  }
  return out;
}

}  // namespace work_open

QXL_SCRIPT(scr_create_work_ui) {
  using namespace work_open;
  const CValue env = f.Arg(0);
  const CValue screen =
      f.Call(plfn_instance_create_depth, {CValue(0), CValue(0), CValue(-2), Game_ObjectIndex(f, "obj_work_ui")});
  std::vector<CValue> eligible = Eligible(f, env);
  const CValue pool = f.Call(plfn_ds_list_create);
  for (const CValue& j : eligible) f.Call(plfn_ds_list_add, {pool, j});
  f.Call(plfn_ds_list_shuffle, {pool});
  for (size_t k = 0; k < eligible.size(); ++k)
    eligible[k] = f.Call(plfn_ds_list_find_value, {pool, CValue(int32_t(k))});
  f.Call(plfn_ds_list_destroy, {pool});
  int32_t jobs = std::min(Limit(f, env), int32_t(eligible.size()));
  CValue work = f.Call(plfn_array_create, {CValue(0)});
  for (int32_t k = 0; k < jobs; ++k) work[k] = eligible[size_t(k)];
  const CValue settle = Call(f, plc_scr_quest_get_id, {CValue("settle_down")});
  if (Ask(f, plc_scr_quest_got, {settle}) && Exists(f, "obj_stats_controller") &&
      CounterAt(f, 27) == Global(pl_MAP_DEST_ID).Get()) {
    const CValue steady = Num(Call(f, plc_scr_work_get_id, {CValue("permanent_position")}), -1);
    if (steady == CValue(-1)) {
      f.Call(plfn_show_debug_message, {CValue("no permanent_position job in the job table")});
    } else {
      work[jobs] = steady;
      ++jobs;
    }
  }
  f.Of(screen, pl_jobs) = CValue(jobs);
  f.Of(screen, pl_work) = work;
  WorkUi_ComputeScroll(f, screen);
  f.Return(screen);
}

QXL_SCRIPT(scr_delete_work_ui) {
  using namespace work_open;
  const CValue target = f.Arg(0);
  const bool screen = Live(f, target) && BuiltinOf(f, target, "object_index") == Game_ObjectIndex(f, "obj_work_ui");
  if (!screen) {
    f.Call(plfn_show_debug_message, {CValue("FAIL: work ui not found: wrong type of object")});
    return;
  }
  f.Call(plfn_show_debug_message, {CValue("work ui instance successfully destroyed")});
  f.Call(plfn_instance_destroy, {target});
}

QXL_SCRIPT(scr_hostel_open) {
  using namespace work_open;
  f.Call(plfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_hostel_ui")});
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), pl_dest_mode) = CValue("hostel");
  Call(f, plc_scr_top_close_button_right_activate, {CValue("hostel")});
  Call(f, plc_scr_sound_ambience_change, {CValue(kHostelLoop)});
}

PL_BIND_SCRIPT(scr_create_work_ui)
PL_BIND_SCRIPT(scr_delete_work_ui)
PL_BIND_SCRIPT(scr_hostel_open)
