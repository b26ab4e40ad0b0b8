// Lookups of the skill table: ids by dev name (the lowest id wins, -1 when
// none), fields by id (ids unchecked: a bad one raises the engine's index
// error), descriptions, solution icons and the stat cost multiplier.
// Invariant: nothing here writes; every answer comes from obj_skill_list.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_lookups {

// The list object is looked up anew on each call, so no reference to it is kept between calls.
CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_skill_list"); }

// Scans one table for the name in the first argument. The caller picks the table through the two
// bindings, which must belong together: count bounds the walk over names.
CValue FindId(const CScriptFrame& f, const CVariableBinding& count, const CVariableBinding& names) {
  const CValue list = List(f);
  const int32_t n = f.Of(list, count).Int();
  const CValue wanted = f.Arg(0);
  for (int32_t i = 0; i < n; ++i) {
    // Returning at the first match is what makes the lowest id win: a name held by ids 3 and 7
    // answers 3. With a count of zero the loop is skipped and the answer is -1.
    if (wanted == f.Of(list, names)[i].Get()) return CValue(i);
  }
  return CValue(-1);
}

// Reads one column of the table at the id in the script's first argument. The -1 that FindId gives
// for an unknown name is not an id, so callers must test for it before asking for a field.
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  return f.Of(List(f), field)[f.Arg(0).Int()].Get();
}

}  // namespace skill_lookups

QXL_SCRIPT(scr_skill_get_id) { f.Return(skill_lookups::FindId(f, sk_skills, sk_skill)); }
QXL_SCRIPT(scr_passive_skill_get_id) { f.Return(skill_lookups::FindId(f, sk_passive_skills, sk_passive_skill)); }
QXL_SCRIPT(scr_skill_get_devname) {
  // -1 marks an empty slot on the bars and has no row in the table, so it is answered here before
  // Field would index with it. The text test comes first and keeps a text argument out of the
  // comparison with a number.
  if (f.Arg(0).Text() == nullptr && f.Arg(0) == -1) {
    f.Return(CValue("none"));
    return;
  }
  f.Return(skill_lookups::Field(f, sk_skill));
}
QXL_SCRIPT(scr_skill_get_name) { f.Return(skill_lookups::Field(f, sk_skill_name)); }
QXL_SCRIPT(scr_passive_skill_get_name) { f.Return(skill_lookups::Field(f, sk_passive_skill_name)); }
// Unlike the getter for ordinary skills, this one has no answer for -1 and passes it on as an
// index.
QXL_SCRIPT(scr_passive_skill_get_devname) { f.Return(skill_lookups::Field(f, sk_passive_skill)); }
QXL_SCRIPT(scr_skill_get_desc) {
  CValue text = skill_lookups::Field(f, sk_skill_text);
  // A stored text of "none" is a marker, replaced by the shared basic skill text. A value that is
  // not a text reads as empty in Skill_TextOf, so it fails the comparison and is returned as it
  // is.
  if (Skill_TextOf(text) == "none" && text.Text() != nullptr) {
    text = f.Call(qxl_Script_scr_definition_get_name, {"basic_skill_text"});
  }
  f.Return(text);
}
QXL_SCRIPT(scr_passive_skill_get_desc) {
  // The prefix is joined on at each call and is not part of the stored description.
  f.Return(CValue("[Passive:] ") + skill_lookups::Field(f, sk_passive_skill_desc));
}
QXL_SCRIPT(scr_skill_get_sprite) { f.Return(skill_lookups::Field(f, sk_skill_sprite)); }
QXL_SCRIPT(scr_skill_get_uses) { f.Return(skill_lookups::Field(f, sk_skill_uses)); }
QXL_SCRIPT(scr_skill_get_type) { f.Return(skill_lookups::Field(f, sk_skill_type)); }
QXL_SCRIPT(scr_skill_get_pattern) { f.Return(skill_lookups::Field(f, sk_skill_pattern)); }
// Returns the raw column, so a "none" that the description getter would replace comes through
// unchanged here.
QXL_SCRIPT(scr_skill_get_text) { f.Return(skill_lookups::Field(f, sk_skill_text)); }

// Every stat costs as written.
QXL_SCRIPT(scr_skill_get_stat_modifier) { f.Return(CValue(1)); }

QXL_SCRIPT(scr_skill_get_threat_solution_icon) {
  struct Icon {
    const char* sprite;
    // Rows with fewer than five keys have the rest filled with null pointers, which the search
    // must skip. A sixth spelling needs a larger array.
    const char* keys[5];
  };
  static const Icon icons[] = {
      {"spr_skill_solution_gas", {"G", "g", "gas"}},
      {"spr_skill_solution_money", {"M", "m", "money"}},
      {"spr_skill_solution_durability", {"D", "d", "durability", "car_health", "carhealth"}},
      {"spr_skill_solution_none", {"X", "x", "none"}},
      {"spr_skill_solution_all", {"A", "a", "all"}},
  };
  const CValue key = f.Arg(0);
  const char* sprite = "spr_skill_solution_energy";  // also "E", "e", "energy" and anything unknown
  // A key that is not a text skips the search and keeps the energy icon.
  if (key.Text() != nullptr) {
    for (const Icon& icon : icons) {
      for (const char* k : icon.keys) {
        // The null test must come before the comparison, since a string cannot be compared with a
        // null pointer. Matching is exact, so "gas" finds its row but "Gas" falls back to energy.
        // No key stands in two rows, so going on after a match changes nothing.
        if (k != nullptr && Skill_TextOf(key) == k) sprite = icon.sprite;
      }
    }
  }
  // The script answers with the asset's index, not the sprite's name.
  f.Return(f.Call(fn_asset_get_index, {sprite}));
}

// One file binds the twelve getters, in their order; the other three bind their own.
SK_VAR(scr_skill_get_id);
SK_VAR(scr_passive_skill_get_id);
SK_VAR(scr_skill_get_devname);
SK_VAR(scr_skill_get_name);
SK_VAR(scr_passive_skill_get_name);
SK_VAR(scr_passive_skill_get_devname);
SK_VAR(scr_skill_get_desc);
SK_VAR(scr_passive_skill_get_desc);
SK_VAR(scr_skill_get_sprite);
SK_VAR(scr_skill_get_uses);
SK_VAR(scr_skill_get_type);
SK_VAR(scr_skill_get_pattern);
// A single initialiser fills all twelve globals, which is why these getters declare their names
// with SK_VAR instead of SK_BIND_SCRIPT, which would give each an initialiser of its own. A getter
// added to this group needs both a declaration above and an assignment here.
QXL_GLOBAL_SCRIPT(scr_skill_get_script) {
  Global(sk_scr_skill_get_id) = CValue::Method(&qxl_Script_scr_skill_get_id, nullptr);
  Global(sk_scr_passive_skill_get_id) = CValue::Method(&qxl_Script_scr_passive_skill_get_id, nullptr);
  Global(sk_scr_skill_get_devname) = CValue::Method(&qxl_Script_scr_skill_get_devname, nullptr);
  Global(sk_scr_skill_get_name) = CValue::Method(&qxl_Script_scr_skill_get_name, nullptr);
  Global(sk_scr_passive_skill_get_name) = CValue::Method(&qxl_Script_scr_passive_skill_get_name, nullptr);
  Global(sk_scr_passive_skill_get_devname) = CValue::Method(&qxl_Script_scr_passive_skill_get_devname, nullptr);
  Global(sk_scr_skill_get_desc) = CValue::Method(&qxl_Script_scr_skill_get_desc, nullptr);
  Global(sk_scr_passive_skill_get_desc) = CValue::Method(&qxl_Script_scr_passive_skill_get_desc, nullptr);
  Global(sk_scr_skill_get_sprite) = CValue::Method(&qxl_Script_scr_skill_get_sprite, nullptr);
  Global(sk_scr_skill_get_uses) = CValue::Method(&qxl_Script_scr_skill_get_uses, nullptr);
  Global(sk_scr_skill_get_type) = CValue::Method(&qxl_Script_scr_skill_get_type, nullptr);
  Global(sk_scr_skill_get_pattern) = CValue::Method(&qxl_Script_scr_skill_get_pattern, nullptr);
}
SK_BIND_SCRIPT(scr_skill_get_stat_modifier)
SK_BIND_SCRIPT(scr_skill_get_text)
SK_BIND_SCRIPT(scr_skill_get_threat_solution_icon)
