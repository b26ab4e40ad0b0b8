// The journal: its skill trees (which also go to the lasting progress), the
// skills on the first bar and the remaining uses of every skill of the table.
// Invariant: the meta controller's tree list is what this save wrote.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"
#include "game/skills/SkillScripts.h"

namespace save_journal {
using namespace save_kit;

CValue At(const CValue& a, int i) { return i >= 0 && i < a.Length() ? a[i] : CValue(); }

}  // namespace save_journal

QXL_SCRIPT(scr_save_journal) {
  using namespace save_kit;
  using save_journal::At;
  QXL_WITH(w, f, Obj(f, "obj_journal")) {
    const CValue trees = w.Self(sv_skill_trees);
    Real(f, "journal", "skill_trees", trees);
    Real(f, "meta", "skill_trees", trees);
    Write(f, "obj_meta_save_controller", sv_skill_trees, trees);
    for (int i = 0; i < Num(w.Self(sv_skill_trees), 0); ++i) {
      const CValue id = At(w.Self(sv_skill_tree_id), i);
      Real(f, "journal", Key("skill_tree_id_", i), id);
      Real(f, "meta", Key("skill_tree_id_", i), id);
      QXL_WITH(m, w, Obj(f, "obj_meta_save_controller")) m.Self(sv_skill_tree_id)[i] = id;
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_skill_ui")) {
    const CValue skills = At(w.Self(sv_skills), 0);
    const CValue bar = At(w.Self(sv_skill), 0);
    Real(f, "journal", "skills", skills);
    for (int i = 0; i < Num(skills, 0); ++i) {
      Text(f, "journal", Key("skill_", i),
           CallScript(f, svcall_scr_skill_get_devname, qxl_Script_scr_skill_get_devname, {At(bar, i)}));
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_skill_list")) {
    for (int k = 0; k < Num(w.Self(sv_skills), 0); ++k) {
      Real(f, "journal", Key("skill_uses_", k), At(w.Self(sv_skill_active_uses), k));
      Text(f, "journal", Key("skill_uses_name_", k), At(w.Self(sv_skill), k));
    }
  }
}

SAVE_BIND_SCRIPT(scr_save_journal)
