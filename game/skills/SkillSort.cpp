// Sorting the player's unequipped skills (bar 0 from position 5 on): the
// collection is packed, then ordered by its cost type, cost amount or tree.
// Invariants: the five equipped slots never move; a list of at most six
// entries changes only the remembered method; "cost_type" and "skill_tree"
// keys compare as text byte by byte ("10" before "2"); a method outside the
// three keeps the packed order; a skill without costs sorts with an empty
// key part.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"

namespace skill_sort {

constexpr int32_t kFirst = 5;

struct Row {
  CValue skill;
  CValue key;
};

std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined()) return "";
  return Skill_TextOf(f.Call(fn_string, {v}));
}

// Entry 0 of a per-skill array of arrays, undefined when the skill has none.
CValue First(const CScriptFrame& f, const CValue& list, const CVariableBinding& field, int32_t sk) {
  const CValue all = f.Of(list, field).Get();
  if (all.Kind() != VALUE_ARRAY || sk < 0 || sk >= all.Length()) return CValue();
  const CValue row = all[sk];
  if (row.Kind() != VALUE_ARRAY || row.Length() == 0) return CValue();
  return row[0];
}

CValue Key(const CScriptFrame& f, const std::string& method, int32_t sk, int32_t position) {
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const CValue amount = First(f, list, sk_skill_cost_amount, sk);
  if (method == "cost_type") {
    const std::string key = Text(f, First(f, list, sk_skill_cost, sk)) + Text(f, amount) + Text(f, CValue(sk));
    return CValue(key.c_str());
  }
  if (method == "cost_amount") return CValue(Skill_Number(amount, 0));
  if (method == "skill_tree") {
    const std::string key = Text(f, f.Of(list, sk_skill_tree)[sk].Get()) + Text(f, amount);
    return CValue(key.c_str());
  }
  return CValue(position);
}

bool Before(const CValue& a, const CValue& b) {
  if (a.Text() != nullptr && b.Text() != nullptr) return std::strcmp(a.Text(), b.Text()) < 0;
  return a.Real() < b.Real();
}

}  // namespace skill_sort

QXL_SCRIPT(scr_sort_skills) {
  using namespace skill_sort;
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  CValue method = f.argc > 0 ? f.Arg(0) : CValue();
  if (method.IsUndefined()) method = f.Of(journal, sk_last_sort_method).Get();
  f.Of(journal, sk_last_sort_method) = method;
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  int32_t n = f.Of(ui, sk_skills)[0].Int();
  if (n > kFirst + 1) {
    std::vector<CValue> packed;
    for (int32_t i = kFirst; i < n; ++i) {
      const CValue sk = f.Of(ui, sk_skill)[0][i].Get();
      if (sk.Real() != -1) packed.push_back(sk);
    }
    f.Of(ui, sk_skills)[0] = CValue(kFirst + int32_t(packed.size()));
    for (size_t i = 0; i < packed.size(); ++i) f.Of(ui, sk_skill)[0][kFirst + int32_t(i)] = packed[i];
  }
  n = f.Of(ui, sk_skills)[0].Int();
  if (n <= kFirst + 1) return;
  const std::string name = Skill_TextOf(method);
  std::vector<Row> rows;
  for (int32_t i = kFirst; i < n; ++i) {
    const CValue sk = f.Of(ui, sk_skill)[0][i].Get();
    rows.push_back({sk, Key(f, name, sk.Int(), i)});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return Before(a.key, b.key); });
  for (size_t i = 0; i < rows.size(); ++i) f.Of(ui, sk_skill)[0][kFirst + int32_t(i)] = rows[i].skill;
  f.Call(qxl_Script_scr_skill_ui_reload_skills);
}
SK_BIND_SCRIPT(scr_sort_skills);
