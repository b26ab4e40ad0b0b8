// Restores the quest log: the saved fields of every entry, the texts and
// objective kinds from the quest table, the colour and expanded height from
// the log id and objective count, the map pins of pinned objectives.
// Invariant: entry i of the log is the i-th saved entry whose quest the
// table still holds; an entry of an unknown quest is dropped (said on the
// console) and the later ones move down, so the table is never read at -1.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"

namespace load_calendar {
using namespace restore_kit;

// The first "§dest" of a description, byte for byte, becomes the place name.
std::string FirstReplaced(std::string text, const std::string& name) {
  const std::string mark =
      "\xC2\xA7"
      "dest";
  const size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), name);
  return text;
}

double Const(const CScriptFrame& f, const CValue&, const CVariableBinding& b, double fallback) {
  return Num(FirstField(f, "obj_calendar", b), fallback);
}

// Entry e of the log from saved entry i, of table quest q.
void Entry(const CScriptFrame& f, const CValue& cal, int i, int e, int q) {
  const char* s = "calendar";
  const CValue list = Obj(f, "obj_quest_list");
  f.Of(cal, rs_quest_id)[e] = CValue(q);
  for (const auto& [prefix, field, fallback] : Fields{{"quest_log_id_", &rs_quest_log_id, 0.0},
                                                      {"quest_start_month_", &rs_quest_start_month, 0.0},
                                                      {"quest_start_day_", &rs_quest_start_day, 0.0},
                                                      {"quest_end_month_", &rs_quest_end_month, 0.0},
                                                      {"quest_end_day_", &rs_quest_end_day, 0.0},
                                                      {"quest_objectives_", &rs_quest_objectives, 0.0},
                                                      {"quest_dest_", &rs_quest_dest, 0.0},
                                                      {"quest_desc_h_", &rs_quest_desc_h, 38.0},
                                                      {"quest_hh_", &rs_quest_hh, -1.0}}) {
    f.Of(cal, *field)[e] = CValue(R(f, s, Key(prefix, i), fallback));
  }
  f.Of(cal, rs_quest_title)[e] = At(FirstField(f, "obj_quest_list", rs_quest_title), q);
  const CValue desc = At(FirstField(f, "obj_quest_list", rs_quest_desc), q);
  f.Of(cal, rs_quest_type)[e] = At(FirstField(f, "obj_quest_list", rs_quest_type), q);
  f.Of(cal, rs_quest_days)[e] = At(FirstField(f, "obj_quest_list", rs_quest_days), q);
  const int objectives = int(save_kit::Count(Num(At(f.Of(cal, rs_quest_objectives).Get(), e), 0)));
  f.Of(cal, rs_quest_objectives)[e] = CValue(objectives);
  f.Of(cal, rs_quest_expanded_h)[e] =
      CValue(objectives * Const(f, cal, rs_quest_expand_objective_h, 14) + Const(f, cal, rs_quest_expand_desc_h, 36) +
             Const(f, cal, rs_quest_expand_extra_h, 4));
  const CValue dest = At(f.Of(cal, rs_quest_dest).Get(), e);
  // A place the map does not hold names no place either.
  const CValue placeName = Num(dest, -1) == -1 ? CValue() : At(FirstField(f, "obj_map", rs_dest_name), Whole(dest, -1));
  const CValue name = placeName.Text() != nullptr ? placeName : CValue("ERROR");
  f.Of(cal, rs_quest_dest_name)[e] = name;
  f.Of(cal, rs_quest_desc)[e] = CValue(FirstReplaced(Str(f, desc), Str(f, name)).c_str());
  f.Of(cal, rs_quest_expanded)[e] = CValue(false);
  f.Of(cal, rs_quest_color_id)[e] =
      CValue(std::fmod(Num(At(f.Of(cal, rs_quest_log_id).Get(), e), 0), Const(f, cal, rs_quest_colors, 8) - 1));
  const CValue descriptors = At(FirstField(f, "obj_quest_list", rs_quest_objective_dest), q);
  const CValue types = At(FirstField(f, "obj_quest_list", rs_quest_objective_type), q);
  for (int j = 0; j < Num(At(f.Of(cal, rs_quest_objectives).Get(), e), 0); ++j) {
    const bool normal = Truth(R(f, s, Key("quest_obj_dest_normal_", i, j), 1));
    f.Of(cal, rs_quest_objective_dest_descriptor)[e][j] = At(descriptors, j);
    f.Of(cal, rs_quest_objective_type)[e][j] = At(types, j);
    f.Of(cal, rs_quest_objective_done)[e][j] = CValue(R(f, s, Key("quest_obj_done_", i, j), 0));
    const double pin = R(f, s, Key("quest_obj_pin_active_", i, j), 0);
    f.Of(cal, rs_quest_objective_pin_active)[e][j] = CValue(pin);
    f.Of(cal, rs_quest_objective_progress)[e][j] = CValue(R(f, s, Key("quest_obj_progress_", i, j), 0));
    f.Of(cal, rs_quest_objective_progress_id)[e][j] = T(f, s, Key("quest_obj_progress_id_", i, j), "");
    const CValue od = normal ? CValue(R(f, s, Key("quest_obj_dest_", i, j), 0))
                             : Call(f, rscall_scr_quest_objective_set_dest, {CValue(q), CValue(j)});
    f.Of(cal, rs_quest_objective_dest)[e][j] = od;
    if (Truth(pin)) Call(f, rscall_scr_map_add_pins_from_quest_obj, {od, CValue(e)});
  }
  Call(f, rscall_scr_quest_set_dest, {CValue(e), CValue(q)});
}

}  // namespace load_calendar

QXL_SCRIPT(scr_load_calendar) {
  using namespace restore_kit;
  if (!Exists(f, "obj_calendar")) {
    Say(f, "no calendar to restore");
    return;
  }
  const CValue cal = Obj(f, "obj_calendar");
  const int n = N(f, "calendar", "quests", 0);
  f.Of(cal, rs_next_log_id) = CValue(R(f, "calendar", "next_log_id", 0));
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const CValue dev = T(f, "calendar", Key("quest_devname_", i), "festival");
    const int q = Whole(Call(f, rscall_scr_quest_get_id, {dev}), -1);
    if (q < 0) {
      Say(f, "quest log entry " + std::to_string(i) + " dropped: no quest \"" + Str(f, dev) + "\"");
      continue;
    }
    // The count first, so the callees that read the log see this entry in it.
    f.Of(cal, rs_quests) = CValue(kept + 1);
    load_calendar::Entry(f, cal, i, kept, q);
    ++kept;
  }
  f.Of(cal, rs_quests) = CValue(kept);
}

RESTORE_BIND_SCRIPT(scr_load_calendar)
