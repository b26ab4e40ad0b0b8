// The quest log of the calendar: every entry's quest by dev name, its dates,
// hitchhiker, description height and destinations, and its objectives.
// Invariant: a destination that is a list of candidates is never written,
// only its flag 0; a run without a calendar writes no section at all.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"

QXL_SCRIPT(scr_save_calendar) {
  using namespace restore_kit;
  using save_kit::Real;
  using save_kit::Text;
  if (!Exists(f, "obj_calendar")) {
    Say(f, "no calendar to save");
    return;
  }
  const CValue cal = Obj(f, "obj_calendar");
  const char* s = "calendar";
  Real(f, s, "next_log_id", f.Of(cal, rs_next_log_id));
  Real(f, s, "quests", f.Of(cal, rs_quests));
  for (int i = 0; i < Num(f.Of(cal, rs_quests), 0); ++i) {
    Text(f, s, Key("quest_devname_", i), Call(f, rscall_scr_quest_get_dev_name, {At(f.Of(cal, rs_quest_id).Get(), i)}));
    for (const auto& [prefix, field] : Pairs{{"quest_log_id_", &rs_quest_log_id},
                                             {"quest_start_month_", &rs_quest_start_month},
                                             {"quest_start_day_", &rs_quest_start_day},
                                             {"quest_end_month_", &rs_quest_end_month},
                                             {"quest_end_day_", &rs_quest_end_day},
                                             {"quest_hh_", &rs_quest_hh},
                                             {"quest_objectives_", &rs_quest_objectives},
                                             {"quest_desc_h_", &rs_quest_desc_h}}) {
      Real(f, s, Key(prefix, i), At(f.Of(cal, *field).Get(), i));
    }
    const CValue dest = At(f.Of(cal, rs_quest_dest).Get(), i);
    Real(f, s, Key("quest_dest_normal_", i), CValue(!IsArray(dest)));
    if (!IsArray(dest)) Real(f, s, Key("quest_dest_", i), dest);
    // The count is read again before every pass.
    for (int j = 0; j < Num(At(f.Of(cal, rs_quest_objectives).Get(), i), 0); ++j) {
      const CValue od = At(f.Of(cal, rs_quest_objective_dest).Get(), i, j);
      if (!IsArray(od)) Real(f, s, Key("quest_obj_dest_", i, j), od);
      Real(f, s, Key("quest_obj_dest_normal_", i, j), CValue(!IsArray(od)));
      Real(f, s, Key("quest_obj_done_", i, j), At(f.Of(cal, rs_quest_objective_done).Get(), i, j));
      Real(f, s, Key("quest_obj_pin_active_", i, j), At(f.Of(cal, rs_quest_objective_pin_active).Get(), i, j));
      Real(f, s, Key("quest_obj_progress_", i, j), At(f.Of(cal, rs_quest_objective_progress).Get(), i, j));
      Text(f, s, Key("quest_obj_progress_id_", i, j), At(f.Of(cal, rs_quest_objective_progress_id).Get(), i, j));
    }
  }
}

RESTORE_BIND_SCRIPT(scr_save_calendar)
