// The exploration table (exploration.tmr) on obj_explore_list and its read
// access: the lookup by dev name, the field getters by place index and the
// random pick of a place by kind and environment.
// Invariants: a record's solution lists are exactly `solutions` long (a
// solution text or consume line before the record's first "solution:" is
// refused with one console line); a getter given an index outside the table
// answers a fixed value (-1 or "") instead of raising, since saved grids
// carry place indices from outside data.
#include <string>
#include <vector>

#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_list {
using namespace explore_kit;

void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, ex_ep_key_item)[record] = CValue(-1);
  Var(list, ex_solutions)[record] = CValue(0);
}

void NewSolution(const CScriptFrame&, ZqrObjectBase* list, int32_t record, const CValue& value) {
  const int32_t m = Var(list, ex_solutions)[record].Int();
  Var(list, ex_solution)[record][m] = value;
  Var(list, ex_solution_consume)[record][m] = CValue(false);
  Var(list, ex_solution_text)[record][m] = CValue("");
  Var(list, ex_solutions)[record] = CValue(m + 1);
}

// The record's latest solution, or -1 (said once a line) when it has none yet.
int32_t Latest(const CScriptFrame& f, ZqrObjectBase* list, int32_t record, const char* key) {
  const int32_t m = Num(Var(list, ex_solutions)[record].Get()) > 0 ? Var(list, ex_solutions)[record].Int() - 1 : -1;
  if (m < 0) {
    const std::string line = "exploration.tmr: record " + std::to_string(record) + ", key " + key +
                             ": no solution: line before it, the line is ignored";
    f.Call(exfn_show_debug_message, {CValue(line.c_str())});
  }
  return m;
}

void SolutionText(const CScriptFrame& f, ZqrObjectBase* list, int32_t record, const CValue& value) {
  const int32_t m = Latest(f, list, record, "solution_text:");
  if (m >= 0) Var(list, ex_solution_text)[record][m] = value;
}

void SolutionConsume(const CScriptFrame& f, ZqrObjectBase* list, int32_t record, const CValue& value) {
  const int32_t m = Latest(f, list, record, "solution_consume:");
  if (m >= 0) Var(list, ex_solution_consume)[record][m] = CValue(Num(value) > 0.5);
}

// Key items are item dev names until the file is closed, then item ids.
void KeyItems(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t n = Var(list, ex_explore_places).Int();
  for (int32_t r = 0; r < n; ++r) {
    const CValue item = At(Var(list, ex_ep_key_item).Get(), r);
    if (item == -1 || item.IsUndefined()) continue;
    const CValue id = Call(f, excall_scr_item_get_id, {item});
    Var(list, ex_ep_key_item)[r] = IsNumber(id) ? id : CValue(-1);
  }
}

constexpr uint32_t kWord = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
// The texts keep the blank after their colon.
constexpr uint32_t kText = TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;

const TextTableDesc kTable{
    "exploration.tmr",
    &ex_explore_places,
    true,
    {
        {"name:", &ex_ep, kWord, TextTableConv::Text},
        {"title:", &ex_ep_title, kWord, TextTableConv::Text},
        {"ep_type:", &ex_ep_type, kWord, TextTableConv::Text},
        {"ep_env:", &ex_ep_env, kWord, TextTableConv::Text},
        {"key_item:", &ex_ep_key_item, kWord, TextTableConv::Text},
        {"ep_reward_item:", &ex_ep_reward_item, kWord, TextTableConv::Text},
        {"sprite:", &ex_ep_sprite, kWord, TextTableConv::Asset},
        {"text_fail:", &ex_ep_text_fail, kText, TextTableConv::Text},
        {"text_success:", &ex_ep_text_success, kText, TextTableConv::Text},
        {"solution:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &NewSolution},
        {"solution_text:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &SolutionText},
        {"solution_consume:", nullptr, kWord, TextTableConv::Number, 0, nullptr, &SolutionConsume},
    },
    &Open,
    nullptr,
    &KeyItems,
};

CValue List(const CScriptFrame& f) { return Obj(f, "obj_explore_list"); }

// Field `field` of the place f.Arg(0) (truncated), or `outside` for an index outside the table.
CValue Field(const CScriptFrame& f, const CVariableBinding& field, const CValue& outside) {
  const CValue place = f.Arg(0);
  if (!IsNumber(place)) return outside;
  const CValue list = List(f);
  const double p = place.Real();
  if (p < 0 || p >= Num(f.Of(list, ex_explore_places).Get())) return outside;
  const CValue value = At(f.Of(list, field).Get(), int(p));
  return value.IsUndefined() ? outside : value;
}

}  // namespace explore_list

QXL_EVENT(obj_explore_list, Create, 0) { TextTable_Read(f, f.self, explore_list::kTable); }

QXL_SCRIPT(scr_explore_place_get_id) {
  using namespace explore_list;
  const CValue list = List(f);
  const CValue key = f.Arg(0);
  const CValue names = f.Of(list, ex_ep).Get();
  const int32_t n = int32_t(Num(f.Of(list, ex_explore_places).Get()));
  int32_t found = -1;
  // The scan runs on past a match: a repeated name finds its later row.
  for (int32_t i = 0; i < n; ++i) {
    if (At(names, i) == key) found = i;
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_explore_place_get_sprite) { f.Return(explore_list::Field(f, ex_ep_sprite, CValue(-1))); }
QXL_SCRIPT(scr_explore_place_get_key_item_id) { f.Return(explore_list::Field(f, ex_ep_key_item, CValue(-1))); }
QXL_SCRIPT(scr_explore_place_get_text_success) { f.Return(explore_list::Field(f, ex_ep_text_success, CValue(""))); }
QXL_SCRIPT(scr_explore_place_get_text_fail) { f.Return(explore_list::Field(f, ex_ep_text_fail, CValue(""))); }
QXL_SCRIPT(scr_explore_place_get_reward_item_string) {
  f.Return(explore_list::Field(f, ex_ep_reward_item, CValue("")));
}

QXL_SCRIPT(scr_explore_place_get_from_env) {
  using namespace explore_list;
  const CValue type = f.Arg(0).IsUndefined() ? CValue("treasure") : f.Arg(0);
  const CValue env = f.Arg(1).IsUndefined() ? CValue("forest") : f.Arg(1);
  const CValue list = List(f);
  const CValue types = f.Of(list, ex_ep_type).Get();
  const CValue envs = f.Of(list, ex_ep_env).Get();
  const int32_t count = int32_t(Num(f.Of(list, ex_explore_places).Get()));
  // Row 0 stands first in the list: with no match it is the answer.
  std::vector<int32_t> candidates{0};
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (At(types, i) == type && At(envs, i) == env) {
      if (n < int32_t(candidates.size())) {
        candidates[size_t(n)] = i;
      } else {
        candidates.push_back(i);
      }
      ++n;
    }
  }
  const double drawn = Num(f.Call(exfn_irandom, {CValue(n - 1)}));
  const int32_t pick = drawn > 0 ? int32_t(drawn) : 0;
  f.Return(CValue(candidates[size_t(pick < int32_t(candidates.size()) ? pick : 0)]));
}

QXL_GLOBAL_SCRIPT(scr_explore_get_scripts) {
  EX_BIND(scr_explore_place_get_id);
  EX_BIND(scr_explore_place_get_sprite);
  EX_BIND(scr_explore_place_get_key_item_id);
  EX_BIND(scr_explore_place_get_text_success);
  EX_BIND(scr_explore_place_get_text_fail);
  EX_BIND(scr_explore_place_get_reward_item_string);
  EX_BIND(scr_explore_place_get_from_env);
}
