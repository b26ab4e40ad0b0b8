// The quest table (quests.tmr) on obj_quest_list and its getters. Every
// record's objective lists are as long as its `objective:` count, and an
// objective key before the first `objective:` of a record opens one, so no
// objective field is ever written past the count. Lookups by dev name give
// the last match, -1 when none.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"

namespace quest_list {

// "¤" stands for a line break in a description.
std::string Breaks(std::string text) {
  // The sign is two bytes in UTF-8 and is replaced as a pair; matching one byte alone would leave
  // a stray half in the text.
  Text_ReplaceAll(&text, "\xC2\xA4", "\n");
  return text;
}

// The objective a key of record `record` belongs to: the last one opened.
int32_t Current(ZqrObjectBase* list, int32_t record) {
  // The count doubles as the cursor: with 3 objectives open, keys go to index 2.
  const int32_t n = Var(list, qv_quest_objectives)[record].Int();
  if (n > 0) return n - 1;
  // A key before any "objective:" opens the first objective itself.
  Var(list, qv_quest_objectives)[record] = CValue(1);
  // The objective opened this way keeps index 0, so a later "objective:" line opens index 1 rather
  // than reusing it.
  return 0;
}

// Gives each per-record field a value, so a key left out of the file still reads as something
// defined: empty text for names and dialogues, -1 for no sprite.
void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, qv_quest)[record] = CValue("");
  Var(list, qv_quest_title)[record] = CValue("");
  Var(list, qv_quest_desc)[record] = CValue("");
  // A record without a "type:" key counts as a side quest; only "main" makes the quest log start
  // an ending on completion.
  Var(list, qv_quest_type)[record] = CValue("side");
  // Zero days means no deadline: the quest log then stores -1 for both the end month and the end
  // day.
  Var(list, qv_quest_days)[record] = CValue(0);
  Var(list, qv_quest_sprite)[record] = CValue(-1);
  Var(list, qv_quest_pc_sprite)[record] = CValue(-1);
  // While this is false, finishing the last objective does not complete the quest by itself; the
  // quest log checks the flag after each completed objective.
  Var(list, qv_quest_skip_turn_in)[record] = CValue(false);
  Var(list, qv_quest_person)[record] = CValue("");
  Var(list, qv_quest_person_name)[record] = CValue("");
  Var(list, qv_quest_person_sprite)[record] = CValue(-1);
  Var(list, qv_quest_person_done_sprite)[record] = CValue(-1);
  Var(list, qv_quest_greeting_dia)[record] = CValue("");
  Var(list, qv_quest_complete_dia)[record] = CValue("");
  Var(list, qv_quest_reject_dia)[record] = CValue("");
  Var(list, qv_quest_reward)[record] = CValue("");
  // Both NewObjective and Current count up from this value, so it has to be zero before the
  // record's first objective key is handled.
  Var(list, qv_quest_objectives)[record] = CValue(0);
}

// Objective fields by objective, with their defaults when an objective opens.
const CVariableBinding* const kObjectiveText[] = {
    &qv_quest_objective_type,     &qv_quest_objective_title,    &qv_quest_objective_desc,
    &qv_quest_objective_dest, &qv_quest_objective_item,     &qv_quest_objective_item_tag,
    &qv_quest_objective_upgrade,  &qv_quest_objective_inc_id,
};

// Appends an objective at the old count: with 2 present, the new one takes index 2 and the count
// becomes 3. The key's value is ignored, since the line serves only as a separator, and the keys
// after it fill the new objective through Current.
void NewObjective(const CScriptFrame&, ZqrObjectBase* list, int32_t record, const CValue&) {
  const int32_t u = Var(list, qv_quest_objectives)[record].Int();
  Var(list, qv_quest_objectives)[record] = CValue(u + 1);
  for (const CVariableBinding* field : kObjectiveText) Var(list, *field)[record][u] = CValue("");
  // The goal is kept apart from the text fields because the quest log compares it with a running
  // number, so its default is 0 and not empty text.
  Var(list, qv_quest_objective_inc_goal)[record][u] = CValue(0);
}

// A table row holds a plain function pointer with no room for a field, so the field is a template
// argument and each objective key gets its own instance of this setter.
template <const CVariableBinding& Field>
void Objective(const CScriptFrame&, ZqrObjectBase* list, int32_t record, const CValue& value) {
  // Asked for before the write because it may have to open the objective that the value goes into.
  const int32_t u = Current(list, record);
  Var(list, Field)[record][u] = value;
}

constexpr uint32_t kText = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;
// Used for keys whose values are compared, looked up or converted. Dev names, for instance, are
// matched exactly in scr_quest_get_id, so a stray space would make a quest impossible to find;
// titles, descriptions and person names use kText instead.
constexpr uint32_t kWord = TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES;

// A key that holds another key's text comes first: "obj_type:" before "type:".
const TextTableDesc kQuests{
    "quests.tmr",
    &qv_quests,
    false,
    {
        {"quest_name:", &qv_quest, kWord, TextTableConv::Text},
        {"obj_type:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &Objective<qv_quest_objective_type>},
        {"obj_title:", nullptr, kText, TextTableConv::Text, 0, nullptr, &Objective<qv_quest_objective_title>},
        {"obj_desc:", nullptr, kText, TextTableConv::Text, 0, &Breaks, &Objective<qv_quest_objective_desc>},
        {"obj_dest:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &Objective<qv_quest_objective_dest>},
        {"obj_item_tag:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &Objective<qv_quest_objective_item_tag>},
        {"obj_item:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &Objective<qv_quest_objective_item>},
        {"obj_upgrade:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &Objective<qv_quest_objective_upgrade>},
        {"obj_goal:", nullptr, kWord, TextTableConv::Number, 0, nullptr, &Objective<qv_quest_objective_inc_goal>},
        {"obj_progress:", nullptr, kWord, TextTableConv::Text, 0, nullptr,
         &Objective<qv_quest_objective_inc_id>},
        {"objective:", nullptr, kWord, TextTableConv::Text, 0, nullptr, &NewObjective},
        {"pc_sprite:", &qv_quest_pc_sprite, kWord, TextTableConv::Asset},
        {"person_done_sprite:", &qv_quest_person_done_sprite, kWord, TextTableConv::Asset},
        {"person_sprite:", &qv_quest_person_sprite, kWord, TextTableConv::Asset},
        {"person_name:", &qv_quest_person_name, kText, TextTableConv::Text},
        {"person:", &qv_quest_person, kWord, TextTableConv::Text},
        {"skip_turn_in:", &qv_quest_skip_turn_in, kWord, TextTableConv::Flag, 0},
        {"greeting_dia:", &qv_quest_greeting_dia, kWord, TextTableConv::Text},
        {"complete_dia:", &qv_quest_complete_dia, kWord, TextTableConv::Text},
        {"reject_dia:", &qv_quest_reject_dia, kWord, TextTableConv::Text},
        {"reward:", &qv_quest_reward, kWord, TextTableConv::Text},
        {"sprite:", &qv_quest_sprite, kWord, TextTableConv::Asset},
        {"title:", &qv_quest_title, kText, TextTableConv::Text},
        {"desc:", &qv_quest_desc, kText, TextTableConv::Text, 0, &Breaks},
        {"type:", &qv_quest_type, kWord, TextTableConv::Text},
        {"days:", &qv_quest_days, kWord, TextTableConv::Number, 0},
    },
    &Open,
};

CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_quest_list"); }

// Field `field` of quest f.Arg(0); undefined for an index outside the table.
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  const CValue list = List(f);
  const CValue q = f.Arg(0);
  // Text and undefined are turned away here instead of being converted to an index. The -1 of a
  // failed scr_quest_get_id is a number and passes, but the range check below then yields
  // undefined, so chaining a getter onto a failed lookup reads no record.
  if (q.Kind() != VALUE_REAL && q.Kind() != VALUE_INT32 && q.Kind() != VALUE_INT64) return CValue();
  const int32_t i = q.Int();
  if (i < 0 || i >= f.Of(list, qv_quests).Int()) return CValue();
  return f.Of(list, field)[i];
}

}  // namespace quest_list

// Fills the table on the instance being created. The getters read it through obj_quest_list, so
// they need this event to have run first.
QXL_EVENT(obj_quest_list, Create, 0) { TextTable_Read(f, f.self, quest_list::kQuests); }

QXL_SCRIPT(scr_quest_get_id) {
  const CValue list = quest_list::List(f);
  const CValue wanted = f.Arg(0);
  int32_t found = -1;
  const int32_t count = f.Of(list, qv_quests).Int();
  // The scan does not stop at the first hit, so a later record replaces an earlier one of the same
  // name: for names a, b, a, looking up "a" gives 2. The quest log takes -1 as the sign to report
  // the name and add nothing.
  for (int32_t q = 0; q < count; ++q) {
    if (CValue(f.Of(list, qv_quest)[q]) == wanted) found = q;
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_quest_get_dev_name) { f.Return(quest_list::Field(f, qv_quest)); }
QXL_SCRIPT(scr_quest_get_title) { f.Return(quest_list::Field(f, qv_quest_title)); }
// This is the table's own text, in which a "§dest" marker is still unfilled; scr_quest_add puts
// the place's name into the log's copy only.
QXL_SCRIPT(scr_quest_get_desc) { f.Return(quest_list::Field(f, qv_quest_desc)); }
QXL_SCRIPT(scr_quest_get_type) { f.Return(quest_list::Field(f, qv_quest_type)); }
// Returns how many objectives the quest has, not the objectives themselves; valid objective
// indices run from 0 to one less.
QXL_SCRIPT(scr_quest_get_objectives) { f.Return(quest_list::Field(f, qv_quest_objectives)); }
// A length in days, not a date; the quest log turns it into an end month and day when the quest is
// added.
QXL_SCRIPT(scr_quest_get_days) { f.Return(quest_list::Field(f, qv_quest_days)); }
QXL_SCRIPT(scr_quest_get_reward) { f.Return(quest_list::Field(f, qv_quest_reward)); }
QXL_SCRIPT(scr_quest_get_pc_sprite) { f.Return(quest_list::Field(f, qv_quest_pc_sprite)); }

QUEST_BIND_SCRIPT(scr_quest_get_id)
QUEST_BIND_SCRIPT(scr_quest_get_dev_name)
QUEST_BIND_SCRIPT(scr_quest_get_title)
QUEST_BIND_SCRIPT(scr_quest_get_desc)
QUEST_BIND_SCRIPT(scr_quest_get_type)
QUEST_BIND_SCRIPT(scr_quest_get_objectives)
