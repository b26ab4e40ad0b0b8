// The job table (work.tmr, read once by obj_work_list), its getters, the
// energy a job costs the driver now and a job's requirement names.
// Invariants: a job index is a record's position in the file; a record is
// filled at index `jobs`, which rises only at a closing "}"; only the hours
// have a default (6, written when a record opens); a number without digits
// keeps the field's default and is reported once; the cost a player sees and
// pays is always the same whole number from 0 to 10.
#include <cmath>
#include <string>

#include "game/places/PlacesKit.h"

namespace job_table {

using namespace places_kit;

void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t record) { Var(list, pl_work_time)[record] = CValue(6); }

// "env:" holds a comma-separated tag list, split like every tag string of the game.
void StoreEnv(const CScriptFrame& f, ZqrObjectBase* list, int32_t record, const CValue& value) {
  const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {value});
  Var(list, pl_work_env)[record] = tags;
  Var(list, pl_work_envs)[record] = CValue(tags.Length());
}

constexpr uint32_t kText = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;
using C = TextTableConv;

const TextTableDesc kJobs{
    "work.tmr",
    &pl_jobs,
    true,
    {
        {"id:", &pl_work_id, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, C::Text},
        {"title:", &pl_work_title, kText, C::Text},
        {"env:", nullptr, kText, C::Text, 0, nullptr, &StoreEnv},
        {"cost:", &pl_work_cost, kText, C::Digits},
        {"time:", &pl_work_time, kText, C::Digits, 6},
        {"pay:", &pl_work_pay, kText, C::Digits},
        {"desc:", &pl_work_desc, kText, C::Text},
        {"normal_req:", &pl_work_req_string, kText, C::Text},
    },
    &Open,
};

CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_work_list"); }

// The job index argument, a fraction dropped, as the engine indexes an array.
int32_t Index(const CScriptFrame& f) { return int32_t(std::trunc(Num(f.Arg(0), 0).Real())); }

// A field a record never wrote (no line for its key) reads undefined.
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  const CValue list = f.Call(plfn_instance_find, {List(f), CValue(0)});
  if (!Flag(f.Call(plfn_variable_instance_exists, {list, CValue(field.m_binding.name)}))) return CValue();
  const CValue values = f.Of(list, field).Get();
  const int32_t i = Index(f);
  return i >= 0 && i < values.Length() ? values[i] : CValue();
}

bool Ailment(const CScriptFrame& f, const char* name) { return Ask(f, plc_scr_ailment_got, {CValue(name)}); }

}  // namespace job_table

QXL_EVENT(obj_work_list, Create, 0) { TextTable_Read(f, f.self, job_table::kJobs); }

// The last job with the id wins; the scan never stops early.
QXL_SCRIPT(scr_work_get_id) {
  const CValue list = job_table::List(f);
  const std::string wanted = Game_TextOf(f.Arg(0));
  const bool text = f.Arg(0).Text() != nullptr;
  const int32_t count = places_kit::Num(f.Of(list, pl_jobs), 0).Int();
  int32_t found = -1;
  for (int32_t i = 0; text && i < count; ++i) {
    const CValue id = f.Of(list, pl_work_id)[i];
    if (id.Text() != nullptr && wanted == id.Text()) found = i;
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_work_get_title) { f.Return(job_table::Field(f, pl_work_title)); }
QXL_SCRIPT(scr_work_get_desc) { f.Return(job_table::Field(f, pl_work_desc)); }
QXL_SCRIPT(scr_work_get_pay) { f.Return(job_table::Field(f, pl_work_pay)); }
QXL_SCRIPT(scr_work_get_time) { f.Return(job_table::Field(f, pl_work_time)); }

// The base cost changed by the driver's condition, in a fixed order: "inspired"
// replaces what came before it, halving comes before the limits.
QXL_SCRIPT(scr_work_get_cost) {
  using namespace job_table;
  double cost = places_kit::Num(Field(f, pl_work_cost), 0).Real();
  if (Ailment(f, "hungry")) cost += 1;
  if (Ailment(f, "starving")) cost += 2;
  if (Ailment(f, "satisfied")) cost -= 1;
  if (Ailment(f, "inspired")) cost = 0;
  if (Ailment(f, "speeded"))
    cost -= places_kit::Num(places_kit::Read(f, "obj_ailment_list", pl_speeded_amount), 5).Real();
  if (Ailment(f, "low")) cost += places_kit::Num(places_kit::Read(f, "obj_ailment_list", pl_low_amount), 3).Real();
  if (places_kit::Ask(f, plc_scr_got_trait, {CValue("inspired_worker")})) cost = std::ceil(cost / 2);
  f.Return(CValue(places_kit::Clamp(cost, 0, 10)));
}

// One name per colon: each comma-ended piece with all but its letters removed.
QXL_SCRIPT(scr_work_get_reqs_arr) {
  std::string s = Game_TextOf(job_table::Field(f, pl_work_req_string));
  int32_t n = 0;
  for (char c : s) n += c == ':';
  if (n == 0) return;
  CValue out = f.Call(plfn_array_create, {CValue(n), CValue("")});
  for (int32_t i = 0; i < n; ++i) {
    const size_t comma = s.find(',');
    const size_t p = comma == std::string::npos ? s.size() : comma + 1;
    const std::string piece = s.substr(0, p);
    std::string letters;
    for (char c : piece) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += c;
    }
    out[i] = CValue(letters.c_str());
    const size_t at = s.find(piece);
    if (at != std::string::npos) s.erase(at, piece.size());
  }
  f.Return(out);
}

PL_BIND_SCRIPT(scr_work_get_id)
PL_BIND_SCRIPT(scr_work_get_title)
PL_BIND_SCRIPT(scr_work_get_desc)
PL_BIND_SCRIPT(scr_work_get_pay)
PL_BIND_SCRIPT(scr_work_get_time)
PL_BIND_SCRIPT(scr_work_get_cost)
PL_BIND_SCRIPT(scr_work_get_reqs_arr)
