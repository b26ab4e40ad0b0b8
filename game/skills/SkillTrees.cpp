// The skill-tree table (obj_skill_tree_list, read from skill_trees.tmr) and
// the player's trees on the journal: unlocking, the ownership test, the
// completion check with its mastery trait, lookups by name and by skill.
// Invariants: the table is read once, after the skill table, and writes each
// listed skill's tree (the later tree wins); every kept entry has its five
// fields (a shorter one is reported and left out); an owned tree is never
// added twice, so it gives one skill point however often it is unlocked.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_trees {

// Gives record r its starting values. The entry count of 0 is what StoreEntry counts up from, and
// a mastery trait of -1 is what scr_skill_tree_check_completion takes as "no mastery trait".
void Open(const CScriptFrame& f, ZqrObjectBase* list, int32_t r) {
  Var(list, sk_skill_tree_skills)[r] = CValue(0);
  Var(list, sk_skill_tree_icon_big)[r] = f.Call(fn_asset_get_index, {CValue("spr_skill_tree_icon_big_default")});
  // No key in kTrees writes the tab sprite, so this default stands unless Parse replaces it for
  // one of its five named trees.
  Var(list, sk_skill_tree_tab_sprite)[r] = f.Call(fn_asset_get_index, {CValue("spr_skill_tree_tab_default")});
  Var(list, sk_skill_tree_mastery_trait)[r] = CValue(-1);
}

// The text file names the trait, but the table keeps its id. The reverse step, id to dev name, is
// made in scr_skill_tree_check_completion.
void StoreTrait(const CScriptFrame& f, ZqrObjectBase* list, int32_t r, const CValue& name) {
  const CValue trait = Game_CallByName(f, skcall_scr_trait_get_id, {name});
  Var(list, sk_skill_tree_mastery_trait)[r] = CValue(Skill_Number(trait, -1));
}

// Appends the raw text of one "skill:" line to record r, with the count so far serving as the
// write index. The third such line of record 2 finds a count of 2, goes to [2][2] and leaves the
// count at 3. Splitting into fields waits for Parse.
void StoreEntry(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& text) {
  // Kind and length are both tested before the read, so a record without a stored count starts at
  // 0.
  CValue count = Var(list, sk_skill_tree_skills).Kind() == VALUE_ARRAY && r < Var(list, sk_skill_tree_skills).Length()
                     ? Var(list, sk_skill_tree_skills)[r].Get()
                     : CValue(0);
  Var(list, sk_skill_tree_skill_string)[r][count.Int()] = text;
  Var(list, sk_skill_tree_skills)[r] = CValue(count.Int() + 1);
}

// Both cleaning flags together. The "title:" key is the one that takes the quotes flag alone.
constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;

// Ties each key of the text file to its column. The two keys with a store function,
// "mastery_trait:" and "skill:", need more than a plain write: one turns a name into an id, the
// other appends to a list. A table read through this is not ready for the game until Parse has
// split the entries.
const TextTableDesc kTrees{
    "skill_trees.tmr",
    &sk_skill_trees,
    true,
    {
        {"name:", &sk_skill_tree, kClean, TextTableConv::Text},
        {"title:", &sk_skill_tree_name, TABLE_CLEAN_QUOTES, TextTableConv::Text},
        {"letter:", &sk_skill_tree_letter, kClean, TextTableConv::Text},
        {"icon:", &sk_skill_tree_icon, kClean, TextTableConv::Asset},
        {"icon_big:", &sk_skill_tree_icon_big, kClean, TextTableConv::Asset},
        {"mastery_trait:", &sk_skill_tree_mastery_trait, kClean, TextTableConv::Text, 0, nullptr, &StoreTrait},
        {"skill:", &sk_skill_tree_skill_string, kClean, TextTableConv::Text, 0, nullptr, &StoreEntry},
    },
    &Open,
};

// The record number is the tree's index, counted from 0. The doubled colon in the output comes
// from the key itself, "skill:", followed by the separator.
void Report(const CScriptFrame& f, int32_t tree, const std::string& what) {
  const std::string line = "skill_trees.tmr: record " + std::to_string(tree) + ", key skill:: " + what;
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
}

// Reads a position field without letting a bad one stop the whole table: an error raised by the
// conversion is caught, reported against the tree, and answered with 0. So "12" gives 12, and a
// text that raises gives 0 and one debug line.
double Number(const CScriptFrame& f, int32_t tree, const CValue& text) {
  double value = 0;
  bool bad = false;
  Try([&] { value = f.Call(fn_real, {text}).Real(); }, [&](const CValue&) { bad = true; });
  if (bad) Report(f, tree, "cannot read \"" + Skill_TextOf(text) + "\", the default is kept");
  return bad ? 0 : value;
}

// The dev name of a tree (undefined for a record that gave none).
CValue At(ZqrObjectBase* list, int32_t tree) {
  // A tree past the end of the name column gives undefined instead of an out-of-range read. The
  // index must not be negative, as that is not tested.
  const CValue names = Var(list, sk_skill_tree);
  return names.Kind() == VALUE_ARRAY && tree < names.Length() ? names[tree] : CValue();
}

// Each entry's five fields; a shorter entry is said and dropped, so the rest
// of the game reads only whole entries.
void Parse(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t trees = Var(list, sk_skill_trees).Int();
  for (int32_t t = 0; t < trees; ++t) {
    const int32_t entries = Var(list, sk_skill_tree_skills)[t].Int();
    // Kept entries are packed towards the front of the same arrays. Because kept never passes e, a
    // write touches only slots whose text has been read. With three entries and a short second
    // one, entry 2 moves to slot 1 and the count becomes 2. Old text can remain behind the last
    // kept slot, so readers must go by the count, not by the array length.
    int32_t kept = 0;
    for (int32_t e = 0; e < entries; ++e) {
      const CValue text = Var(list, sk_skill_tree_skill_string)[t][e].Get();
      const CValue fields = f.Call(qxl_Script_scr_string_get_tags_arr, {text});
      // The fields are, in order, type, skill name, x, y and the value kept in skill_req. Fields
      // after the fifth are ignored.
      if (fields.Length() < 5) {
        Report(f, t, "\"" + Skill_TextOf(text) + "\" has fewer than five fields, the entry is left out");
        continue;
      }
      CValue type = fields[0];
      CValue id;
      // Skills and passives get their ids from different lookups but share one id column, so an id
      // has to be read together with the type stored beside it.
      if (Skill_TextOf(type) == "normal") {
        id = f.Call(qxl_Script_scr_skill_get_id, {fields[1]});
      } else if (Skill_TextOf(type) == "passive") {
        id = f.Call(qxl_Script_scr_passive_skill_get_id, {fields[1]});
      } else {
        f.Call(fn_show_debug_message,
               {CValue("no skill type defined for skill in skill tree named <") + fields[1] + CValue(">")});
        f.Call(fn_show_debug_message, {"----> defaulted to 0"});
        // An entry of unknown type is kept as skill 0 and "normal", so from here on it is treated
        // like any skill entry, including in the last loop of this function and in the completion
        // check.
        id = CValue(0);
        type = CValue("normal");
      }
      Var(list, sk_skill_tree_skill_string)[t][kept] = text;
      Var(list, sk_skill_type)[t][kept] = type;
      Var(list, sk_skill_id)[t][kept] = id;
      Var(list, sk_skill_x)[t][kept] = CValue(Number(f, t, fields[2]));
      Var(list, sk_skill_y)[t][kept] = CValue(Number(f, t, fields[3]));
      Var(list, sk_skill_req)[t][kept] = fields[4];
      ++kept;
    }
    // Replaces the number of lines read with the number kept. It must come before the second loop
    // over the trees, which relies on every counted entry having its type and id.
    Var(list, sk_skill_tree_skills)[t] = CValue(kept);
    const std::string name = Skill_TextOf(At(list, t));
    // A dev name in this list selects its own sprite, for example "driving" gives
    // spr_skill_tree_tab_driving. Other names, and a record with no name, keep the default from
    // Open.
    for (const char* tab : {"driving", "social", "hiking", "thrifty", "gourmet"}) {
      if (name == tab) {
        const std::string sprite = std::string("spr_skill_tree_tab_") + tab;
        Var(list, sk_skill_tree_tab_sprite)[t] = f.Call(fn_asset_get_index, {CValue(sprite.c_str())});
      }
    }
  }
  // Writes the tree's dev name, not its index, into the skill table. Trees are walked in ascending
  // order, so a skill listed in trees 1 and 4 ends with the name of tree 4.
  const CValue skills = Game_ObjectIndex(f, "obj_skill_list");
  for (int32_t t = 0; t < trees; ++t) {
    const int32_t entries = Var(list, sk_skill_tree_skills)[t].Int();
    for (int32_t e = 0; e < entries; ++e) {
      const CValue id = Var(list, sk_skill_id)[t][e].Get();
      // Passive ids do not belong to obj_skill_list, and -1 is no valid index, so neither may
      // reach the write below.
      if (Skill_TextOf(Var(list, sk_skill_type)[t][e].Get()) != "normal" || id == -1) continue;
      f.Of(skills, sk_skill_tree)[id.Int()] = At(list, t);
    }
  }
}

}  // namespace skill_trees

// The order is fixed: reading fills the raw entry texts and their counts, and Parse then works on
// both.
QXL_EVENT(obj_skill_tree_list, Create, 0) {
  TextTable_Read(f, f.self, skill_trees::kTrees);
  skill_trees::Parse(f, f.self);
}

namespace skill_trees {

CValue Trees(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_skill_tree_list"); }
// Shared by the six getters below. Argument 0 is the tree's index and is not range-checked, so
// callers pass one that exists, such as a result of scr_skill_tree_get_id.
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  return f.Of(Trees(f), field)[f.Arg(0).Int()].Get();
}

}  // namespace skill_trees

QXL_SCRIPT(scr_skill_tree_get_dev_name) { f.Return(skill_trees::Field(f, sk_skill_tree)); }
QXL_SCRIPT(scr_skill_tree_get_name) { f.Return(skill_trees::Field(f, sk_skill_tree_name)); }
QXL_SCRIPT(scr_skill_tree_get_letter) { f.Return(skill_trees::Field(f, sk_skill_tree_letter)); }
QXL_SCRIPT(scr_skill_tree_get_icon) { f.Return(skill_trees::Field(f, sk_skill_tree_icon)); }
QXL_SCRIPT(scr_skill_tree_get_icon_big) { f.Return(skill_trees::Field(f, sk_skill_tree_icon_big)); }
QXL_SCRIPT(scr_skill_tree_get_tab_sprite) { f.Return(skill_trees::Field(f, sk_skill_tree_tab_sprite)); }

// The result can always be used as an index when the table has a tree: an unknown name gives 0
// after two debug lines. A caller therefore cannot tell an unknown name from tree 0 by the result.
// With duplicate names the last one is returned, as the scan does not stop at a match.
QXL_SCRIPT(scr_skill_tree_get_id) {
  const CValue trees = skill_trees::Trees(f);
  const int32_t n = f.Of(trees, sk_skill_trees).Int();
  int32_t found = -1;
  for (int32_t t = 0; t < n; ++t) {
    if (f.Of(trees, sk_skill_tree)[t].Get() == f.Arg(0)) found = t;
  }
  if (found == -1) {
    f.Call(fn_show_debug_message,
           {CValue("NO SKILL TREE FOUND WITH NAME <") + f.Call(fn_string, {f.Arg(0)}) + CValue(">")});
    f.Call(fn_show_debug_message, {"-----> defaulted to BASIC"});
    found = 0;
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_skill_tree_got) {
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  // The same variable name has two meanings: on obj_journal it is the number of trees the player
  // owns, on obj_skill_tree_list the number of trees in the table.
  const int32_t n = f.Of(journal, sk_skill_trees).Int();
  const std::string wanted = Skill_TextOf(f.Arg(0));
  bool got = false;
  for (int32_t t = 0; t < n; ++t) got = got || Skill_TextOf(f.Of(journal, sk_skill_tree)[t]) == wanted;
  f.Return(CValue(got));
}

QXL_SCRIPT(scr_skill_tree_add) {
  const CValue name = f.Arg(0);
  // While a pop-up is open the unlock waits in the queue, by id; the queue calls again.
  if (f.Call(fn_instance_exists, {Game_ObjectIndex(f, "obj_popup_window")}).Bool()) {
    Game_CallByName(f, skcall_scr_queue_add_entry, {"skill_tree", f.Call(qxl_Script_scr_skill_tree_get_id, {name})});
    return;
  }
  const CValue id = f.Call(qxl_Script_scr_skill_tree_get_id, {name});
  // Has to stay ahead of the writes below, since they append and pay out without any test of their
  // own.
  if (f.Call(qxl_Script_scr_skill_tree_got, {name}).Bool()) return;
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  // The owned count is also the next free slot. With 3 trees owned, id and name both go to slot 3
  // and the count becomes 4, which keeps the two arrays in step.
  const int32_t owned = f.Of(journal, sk_skill_trees).Int();
  f.Of(journal, sk_skill_tree_id)[owned] = id;
  f.Of(journal, sk_skill_tree)[owned] = name;
  f.Of(journal, sk_skill_trees) = CValue(owned + 1);
  f.Of(Game_ObjectIndex(f, "obj_stats_controller"), sk_skill_points) += CValue(1);
  const CValue popup = f.Call(fn_instance_create_depth, {0, 0, -20, Game_ObjectIndex(f, "obj_skill_tree_get_menu")});
  // The id is handed over after the instance has been created, so the pop-up's Create event runs
  // before it is set.
  f.Of(popup, sk_skill_tree_id) = id;
}

QXL_SCRIPT(scr_skill_tree_check_completion) {
  const CValue trees = skill_trees::Trees(f);
  const int32_t tree = f.Arg(0).Int();
  const int32_t entries = f.Of(trees, sk_skill_tree_skills)[tree].Int();
  // Passive entries have no owned test, so only skill entries count towards completion.
  int32_t skills = 0, owned = 0;
  for (int32_t e = 0; e < entries; ++e) {
    // A tree with six entries, two of them passive, needs its four skills owned.
    if (Skill_TextOf(f.Of(trees, sk_skill_type)[tree][e]) != "normal") continue;
    ++skills;
    if (f.Call(qxl_Script_scr_skill_got, {f.Of(trees, sk_skill_id)[tree][e]}).Bool()) ++owned;
  }
  const CValue trait = f.Of(trees, sk_skill_tree_mastery_trait)[tree].Get();
  // The trait is stored as an id while scr_trait_gain is given a dev name, hence the lookup in
  // between. A trait of -1 must be stopped here, as there is no name to look up.
  if (owned >= skills && trait != -1) {
    Game_CallByName(f, skcall_scr_trait_gain, {Game_CallByName(f, skcall_scr_trait_get_dev_name, {trait})});
  }
}

// Turns a skill id (argument 1) into its position within a tree (argument 0). Unlike
// scr_skill_tree_get_id it gives -1 when nothing matches, so the result needs a test before it is
// used as an index.
QXL_SCRIPT(scr_skill_tree_get_skill_number) {
  const CValue trees = skill_trees::Trees(f);
  const int32_t tree = f.Arg(0).Int();
  const int32_t entries = f.Of(trees, sk_skill_tree_skills)[tree].Int();
  int32_t found = -1;
  for (int32_t e = 0; e < entries; ++e) {
    if (f.Of(trees, sk_skill_id)[tree][e].Get() == f.Arg(1)) found = e;
  }
  f.Return(CValue(found));
}

// Two files of three getters each bind their names together.
SK_VAR(scr_skill_tree_get_dev_name);
SK_VAR(scr_skill_tree_get_name);
SK_VAR(scr_skill_tree_get_letter);
SK_VAR(scr_skill_tree_get_icon);
SK_VAR(scr_skill_tree_get_icon_big);
SK_VAR(scr_skill_tree_get_tab_sprite);
// The six getters get their global names in this function and the next one, not through
// SK_BIND_SCRIPT. A getter added to the group needs an SK_VAR and a line in one of the two.
QXL_GLOBAL_SCRIPT(scr_skill_tree_get_icon) {
  Global(sk_scr_skill_tree_get_icon) = CValue::Method(&qxl_Script_scr_skill_tree_get_icon, nullptr);
  Global(sk_scr_skill_tree_get_icon_big) = CValue::Method(&qxl_Script_scr_skill_tree_get_icon_big, nullptr);
  Global(sk_scr_skill_tree_get_tab_sprite) = CValue::Method(&qxl_Script_scr_skill_tree_get_tab_sprite, nullptr);
}
QXL_GLOBAL_SCRIPT(scr_skill_tree_get_name) {
  Global(sk_scr_skill_tree_get_name) = CValue::Method(&qxl_Script_scr_skill_tree_get_name, nullptr);
  Global(sk_scr_skill_tree_get_dev_name) = CValue::Method(&qxl_Script_scr_skill_tree_get_dev_name, nullptr);
  Global(sk_scr_skill_tree_get_letter) = CValue::Method(&qxl_Script_scr_skill_tree_get_letter, nullptr);
}
SK_BIND_SCRIPT(scr_skill_tree_add)
SK_BIND_SCRIPT(scr_skill_tree_got)
SK_BIND_SCRIPT(scr_skill_tree_check_completion)
SK_BIND_SCRIPT(scr_skill_tree_get_id)
SK_BIND_SCRIPT(scr_skill_tree_get_skill_number)
