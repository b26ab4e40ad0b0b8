// The introspection table (introspections.tmr) on obj_introspection_list,
// and its accessors by card index. Every record's answer fields are as long
// as its `choices`, and its tag list as long as `introspection_tags`
// (comma-separated in the file, each tag trimmed). `weighted_introspection`
// lists the records of non-zero weight in table order; element 0 is -1 when
// there is none.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace introspection_table {

using namespace talk_kit;

// Gives a new record its defaults. The two counts must start at 0 because Tags and Choice append
// at them.
void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t r) {
  Var(list, tlv_name)[r] = CValue("");
  Var(list, tlv_title)[r] = CValue("");
  Var(list, tlv_text)[r] = CValue("");
  Var(list, tlv_weight)[r] = CValue(0);
  Var(list, tlv_choices)[r] = CValue(0);
  Var(list, tlv_introspection_tags)[r] = CValue(0);
}

// Splits at commas and trims each piece: "day, , night " gives "day" and "night". Starting from
// the stored count lets a second tags line add to the first.
void Tags(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& value) {
  const std::string all = Game_TextOf(value);
  int32_t n = Var(list, tlv_introspection_tags)[r].Int();
  size_t from = 0;
  // The last piece has no comma after it, so `from` ends one past the size, and that stops the
  // loop. For "a,b" the pieces start at 0 and 2, then `from` is 4.
  while (from <= all.size()) {
    size_t comma = all.find(',', from);
    if (comma == std::string::npos) comma = all.size();
    std::string tag = all.substr(from, comma - from);
    // For a blank piece nothing is found and the erase takes the whole text; the line after next
    // then handles the empty string.
    tag.erase(0, tag.find_first_not_of(" \t"));
    const size_t last = tag.find_last_not_of(" \t");
    tag.erase(last == std::string::npos ? 0 : last + 1);
    // `n` grows only when a tag is stored, so empty pieces leave no holes in the row.
    if (!tag.empty()) Var(list, tlv_introspection_tag)[r][n++] = CValue(tag.c_str());
    from = comma + 1;
  }
  Var(list, tlv_introspection_tags)[r] = CValue(n);
}

// Starts a new answer and fills its other fields with defaults, so a file line that leaves one out
// still reads as no requirement, no reward and an empty resolution.
void Choice(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& value) {
  const int32_t n = Var(list, tlv_choices)[r].Int();
  Var(list, tlv_choice)[r][n] = value;
  Var(list, tlv_choice_req)[r][n] = CValue("none");
  Var(list, tlv_choice_reward_string)[r][n] = CValue("none");
  Var(list, tlv_choice_resolution)[r][n] = CValue("");
  Var(list, tlv_choices)[r] = CValue(n + 1);
}

// A field of the record's last answer; before any "choice:" it has none.
template <const CVariableBinding& Field>
void Answer(const CScriptFrame& f, ZqrObjectBase* list, int32_t r, const CValue& value) {
  // The field belongs to the latest choice: after two of them the count is 2 and element 1 is
  // written. In the file an answer's fields must therefore follow its choice line.
  const int32_t n = Var(list, tlv_choices)[r].Int();
  // Without this test the write would go to element -1.
  if (n == 0) {
    Debug(f, "introspections.tmr: record " + std::to_string(r) + ": an answer field before any choice:");
    return;
  }
  Var(list, Field)[r][n - 1] = value;
}

// Needs the weights of all records, so it has to run once the whole table is read. Weights 0, 5,
// 0, 1 give the list 1, 3 and a count of 2.
void After(const CScriptFrame&, ZqrObjectBase* list) {
  const int32_t n = Var(list, tlv_introspections).Int();
  int32_t k = 0;
  // The first weighted record overwrites this, as `k` starts at 0. The deck's shuffle goes by the
  // count and so never takes the -1 for a card.
  Var(list, tlv_weighted_introspection)[0] = CValue(-1);
  for (int32_t i = 0; i < n; ++i) {
    // Only zero or not matters: the size of a weight does not change the order.
    if (Var(list, tlv_weight)[i].Real() != 0) Var(list, tlv_weighted_introspection)[k++] = CValue(i);
  }
  Var(list, tlv_weighted_introspections) = CValue(k);
}

// kText serves the prose fields (title, text, choice, resolution), kWord the values that code
// compares or parses, such as names, requirements and rewards.
constexpr uint32_t kText = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
constexpr uint32_t kWord = TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
using C = TextTableConv;

// A key either fills a field directly or, where the field is null, goes to its handler. Tags and
// answers need handlers because one record holds several of them.
const TextTableDesc kTable{
    "introspections.tmr",
    &tlv_introspections,
    false,
    {
        {"name:", &tlv_name, kWord, C::Text},
        {"title:", &tlv_title, kText, C::Text},
        {"text:", &tlv_text, kText, C::Text},
        {"weight:", &tlv_weight, kWord, C::Number, 0},
        {"tags:", nullptr, TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, C::Text, 0, nullptr, &Tags},
        {"choice:", nullptr, kText, C::Text, 0, nullptr, &Choice},
        {"choice_req:", nullptr, kWord, C::Text, 0, nullptr, &Answer<tlv_choice_req>},
        {"choice_reward:", nullptr, kWord, C::Text, 0, nullptr, &Answer<tlv_choice_reward_string>},
        {"choice_resolution:", nullptr, kText, C::Text, 0, nullptr, &Answer<tlv_choice_resolution>},
    },
    &Open,
    nullptr,
    &After,
};

CValue List(const CScriptFrame& f) { return Obj(f, "obj_introspection_list"); }

// The index is the calling script's first argument and is not range-checked, so callers must rule
// out -1 beforehand.
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  return f.Of(List(f), field)[f.Arg(0).Int()];
}
// The second argument is the answer's number in the table, not the line shown in the window.
CValue AnswerOf(const CScriptFrame& f, const CVariableBinding& field) {
  return f.Of(List(f), field)[f.Arg(0).Int()][f.Arg(1).Int()];
}

}  // namespace introspection_table

// The table is filled when this object is created, so it must exist before a deck adds cards or an
// accessor is called.
QXL_EVENT(obj_introspection_list, Create, 0) { TextTable_Read(f, f.self, introspection_table::kTable); }

// Searches by exact name from the start, so the first of two equal names wins; an unknown name
// gives -1.
QXL_SCRIPT(scr_introspection_get_id) {
  const CValue list = introspection_table::List(f);
  const CValue wanted = f.Arg(0);
  const int32_t n = talk_kit::Whole(f.Of(list, tlv_introspections));
  for (int32_t i = 0; i < n; ++i) {
    if (CValue(f.Of(list, tlv_name)[i]) == wanted) {
      f.Return(CValue(i));
      return;
    }
  }
  f.Return(CValue(-1));
}

QXL_SCRIPT(scr_introspection_get_title) { f.Return(introspection_table::Field(f, tlv_title)); }
QXL_SCRIPT(scr_introspection_get_name) { f.Return(introspection_table::Field(f, tlv_name)); }
QXL_SCRIPT(scr_introspection_get_text) { f.Return(introspection_table::Field(f, tlv_text)); }
// Counts all answers of the card, met or not; scr_create_introspection does the filtering.
QXL_SCRIPT(scr_introspection_get_choices) { f.Return(introspection_table::Field(f, tlv_choices)); }
QXL_SCRIPT(scr_introspection_get_choice) { f.Return(introspection_table::AnswerOf(f, tlv_choice)); }
// Gives "none" for an answer without a reward, which the window tests before handing anything out.
QXL_SCRIPT(scr_introspection_get_reward) { f.Return(introspection_table::AnswerOf(f, tlv_choice_reward_string)); }
QXL_SCRIPT(scr_introspection_get_resolution) { f.Return(introspection_table::AnswerOf(f, tlv_choice_resolution)); }

TLK_BIND_SCRIPT(scr_introspection_get_id)
TLK_BIND_SCRIPT(scr_introspection_get_title)
TLK_BIND_SCRIPT(scr_introspection_get_name)
TLK_BIND_SCRIPT(scr_introspection_get_text)
TLK_BIND_SCRIPT(scr_introspection_get_choices)
TLK_BIND_SCRIPT(scr_introspection_get_choice)
TLK_BIND_SCRIPT(scr_introspection_get_reward)
TLK_BIND_SCRIPT(scr_introspection_get_resolution)
