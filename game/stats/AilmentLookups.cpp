// The driver's held ailments: lookups into the ailment table by id and by
// name, whether one is held, counts by type, the random choice of a kind,
// and the spartan condition. Nothing here writes a slot.
// Invariant: a name that is not in the table (id -1) is never held, and an
// id outside the table never matches a held slot.
#include <string>
#include <vector>

#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace ailment_lookups {

using namespace stats_kit;

CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  return f.Of(Obj(f, "obj_ailment_list"), field)[f.Arg(0).Int()].Get();
}

int CountOfType(const CScriptFrame& f, const char* type) {
  const CValue s = Obj(f, "obj_stats_controller");
  const int held = CValue(f.Of(s, var_ailments)).Int();
  int count = 0;
  for (int i = 0; i < held; ++i) {
    const CValue id = f.Of(s, var_ailment)[i].Get();
    if (id.Real() >= 0 && id.Real() <= 21 && IsText(f.Call(qxl_Script_scr_ailment_get_type, {id}), type)) ++count;
  }
  return count;
}

}  // namespace ailment_lookups

QXL_SCRIPT(scr_ailment_get_dev_name) { f.Return(ailment_lookups::Field(f, var_ailment)); }
QXL_SCRIPT(scr_ailment_get_name) { f.Return(ailment_lookups::Field(f, var_ailment_name)); }
QXL_SCRIPT(scr_ailment_get_sprite) { f.Return(ailment_lookups::Field(f, var_ailment_sprite)); }
QXL_SCRIPT(scr_ailment_get_type) { f.Return(ailment_lookups::Field(f, var_ailment_type)); }
QXL_SCRIPT(scr_ailment_get_expire_time) { f.Return(ailment_lookups::Field(f, var_ailment_hours) * 60); }

QXL_SCRIPT(scr_ailment_get_id) {
  const CValue list = stats_kit::Obj(f, "obj_ailment_list");
  const CValue name = f.Call(fn_string_letters, {f.Arg(0)});
  // Without the table no name has a row.
  const int rows = stats_kit::Num(stats_kit::Read(f, "obj_ailment_list", var_ailments), 0).Int();
  // Read once: a job row asks this several times a frame.
  const CValue keys = f.Of(list, var_ailment);
  int id = -1;
  for (int i = 0; i < rows; ++i) {
    if (keys[i] == name) id = i;
  }
  f.Return(CValue(id));
}

QXL_SCRIPT(scr_ailment_got) {
  const CValue s = stats_kit::Obj(f, "obj_stats_controller");
  const int held = CValue(f.Of(s, var_ailments)).Int();
  // Most of the time nothing is held: then no name needs looking up.
  if (held <= 0) {
    f.Return(CValue(false));
    return;
  }
  const CValue id = f.Call(qxl_Script_scr_ailment_get_id, {f.Arg(0)});
  bool got = false;
  if (id != CValue(-1)) {
    const CValue slots = f.Of(s, var_ailment);
    for (int i = 0; i < held && !got; ++i) got = slots[i] == id;
  }
  f.Return(CValue(got));
}

QXL_SCRIPT(scr_ailment_get_random) {
  const CValue list = stats_kit::Obj(f, "obj_ailment_list");
  const CValue type = f.Arg(0).IsUndefined() ? CValue("both") : f.Arg(0);
  std::vector<CValue> candidates;
  const int rows = stats_kit::Num(stats_kit::Read(f, "obj_ailment_list", var_ailments), 0).Int();
  for (int i = 0; i < rows; ++i) {
    const CValue key = f.Of(list, var_ailment)[i].Get();
    const bool kind = f.Of(list, var_ailment_type)[i].Get() == type || stats_kit::IsText(type, "both");
    bool left = false;
    for (const char* out : {"low", "speeded", "starving", "drunk"}) left = left || stats_kit::IsText(key, out);
    if (kind && !left) candidates.push_back(key);
  }
  // No kind of that type: nothing to give.
  if (candidates.empty()) {
    f.Return(CValue(""));
    return;
  }
  f.Return(candidates[size_t(f.Call(fn_irandom, {CValue(int(candidates.size()) - 1)}).Int())]);
}

QXL_SCRIPT(scr_count_negative_ailments) { f.Return(CValue(ailment_lookups::CountOfType(f, "negative"))); }
QXL_SCRIPT(scr_count_positive_ailments) { f.Return(CValue(ailment_lookups::CountOfType(f, "positive"))); }

QXL_SCRIPT(scr_check_spartan) {
  f.Return(CValue(stats_kit::Num(stats_kit::Read(f, "obj_inventory", var_items), 0) <= 0));
}

STATS_BIND_SCRIPT(scr_ailment_get_dev_name)
STATS_BIND_SCRIPT(scr_ailment_get_name)
STATS_BIND_SCRIPT(scr_ailment_get_sprite)
STATS_BIND_SCRIPT(scr_ailment_get_type)
STATS_BIND_SCRIPT(scr_ailment_get_expire_time)
STATS_BIND_SCRIPT(scr_ailment_get_id)
STATS_BIND_SCRIPT(scr_ailment_got)
STATS_BIND_SCRIPT(scr_ailment_get_random)
STATS_BIND_SCRIPT(scr_count_negative_ailments)
STATS_BIND_SCRIPT(scr_count_positive_ailments)
STATS_BIND_SCRIPT(scr_check_spartan)
