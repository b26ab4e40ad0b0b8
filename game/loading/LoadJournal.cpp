// Restores the journal and the first skill bar: the skill trees of the
// lasting progress with their buttons, each skill's remaining uses by name,
// the skills on bar 0, and the first tree laid out.
// Invariant: the tree list is the meta progress's, whatever the run save
// says; uses go to the skill that now carries the saved name.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"

namespace load_journal {
using namespace restore_kit;

void Trees(const CScriptFrame& f, const CValue& journal) {
  const CValue meta = Obj(f, "obj_meta_save_controller");
  const bool held = Exists(f, "obj_meta_save_controller");
  const int trees = held ? Whole(f.Of(meta, rs_skill_trees).Get()) : 0;
  const CValue ids = held ? f.Of(meta, rs_skill_tree_id).Get() : CValue();
  f.Of(journal, rs_skill_trees) = CValue(trees);
  const double x = Num(save_kit::Builtin(f, journal, "x"), 0), y = Num(save_kit::Builtin(f, journal, "y"), 0);
  const double depth = Num(save_kit::Builtin(f, journal, "depth"), 0);
  const CValue wh = f.Of(journal, rs_skill_tree_icon_wh).Get();
  for (int i = 0; i < trees; ++i) {
    const CValue id = At(ids, i);
    f.Of(journal, rs_skill_tree_id)[i] = id;
    f.Of(journal, rs_skill_tree)[i] = Call(f, rscall_scr_skill_tree_get_dev_name, {id});
    const double bx = x + Num(f.Of(journal, rs_skill_tree_icon_x).Get(), 210) + 8;
    const double by = y + Num(f.Of(journal, rs_skill_tree_icon_y_start).Get(), 6) +
                      Num(f.Of(journal, rs_skill_tree_icon_y_spc).Get(), 14) * i;
    const CValue icon = Call(f, rscall_scr_skill_tree_get_icon, {id});
    const CValue button = Call(f, rscall_scr_create_button, {CValue(bx), CValue(by), CValue(depth - 1), icon, wh, wh});
    f.Of(journal, rs_skill_tree_button)[i] = button;
    if (!Live(f, button)) continue;
    SetBuiltin(f, button, "persistent", CValue(true));
    f.Of(button, rs_active) = CValue(false);
    Call(f, rscall_scr_button_set_colors,
         {button, f.Of(journal, rs_btn_col_active).Get(), f.Of(journal, rs_btn_col_pressed).Get(),
          f.Of(journal, rs_btn_col_hover).Get()});
  }
}

}  // namespace load_journal

QXL_SCRIPT(scr_load_journal) {
  using namespace restore_kit;
  const CValue journal = Obj(f, "obj_journal");
  if (Exists(f, "obj_journal")) {
    const int n = Whole(f.Call(rsfn_instance_number, {journal}));
    for (int i = 0; i < n; ++i) load_journal::Trees(f, f.Call(rsfn_instance_find, {journal, CValue(i)}));
  }
  QXL_WITH(w, f, Obj(f, "obj_skill_list")) {
    for (int k = 0; k < Num(w.Self(rs_skills), 0); ++k) {
      const CValue name = T(f, "journal", Key("skill_uses_name_", k), "none");
      const int id = Whole(Call(f, rscall_scr_skill_get_id, {name}), -1);
      if (id == -1) continue;
      const double uses = R(f, "journal", Key("skill_uses_", k), -1);
      if (uses != -1) w.Self(rs_skill_active_uses)[id] = CValue(uses);
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_skill_ui")) {
    const int n = N(f, "journal", "skills", 0);
    w.Self(rs_skills)[0] = CValue(n);
    for (int i = 0; i < n; ++i) {
      const CValue name = T(f, "journal", Key("skill_", i), "none");
      const CValue id = Call(f, rscall_scr_skill_get_id, {name});
      w.Self(rs_skill)[0][i] = IsNumber(id) ? id : CValue(-1);
    }
    CallAs(w, rscall_scr_skill_ui_reload_skills);
  }
  // The first tree is laid out; a journal without trees has none to lay out.
  if (Exists(f, "obj_journal")) {
    const CValue first = At(FirstField(f, "obj_journal", rs_skill_tree_id), 0);
    if (!first.IsUndefined()) Call(f, rscall_scr_journal_set_active_skill_tree, {first});
  }
}

RESTORE_BIND_SCRIPT(scr_load_journal)
