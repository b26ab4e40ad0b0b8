// The banter table (banter.tmr) on obj_banter_list. Each banter's line
// rows are exactly `banter_texts` long, and `banter_req_hh` holds every
// distinct named speaker once, in order of first line, never -1: a banter
// requires exactly the hitchhikers who speak in it. Only `banter_seen`
// changes after loading.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace banter_table {

using namespace talk_kit;

// Describes to the shared table reader how a banter record is stored, and finds a banter by name
// afterwards. Open gives a record its empty rows and zero counters, and the handlers for repeated
// keys append at those counters, which therefore double as the next free index. Once the records
// are in, After turns speaker names into ids and derives from them who has to be riding. Open must
// run before a record's fields, and After needs the final number of banters.
void Open(const CScriptFrame& f, ZqrObjectBase* list, int32_t r) {
  // Every row exists for every banter, empty until a line fills it.
  for (const CVariableBinding* row :
       {&tlv_banter_req, &tlv_banter_text, &tlv_banter_text_hh, &tlv_banter_text_hh_id, &tlv_banter_req_hh}) {
    Var(list, *row)[r] = f.Call(fn_array_create, {CValue(0)});
  }
  Var(list, tlv_banter)[r] = CValue("");
  Var(list, tlv_banter_req_hhs)[r] = CValue(0);
  Var(list, tlv_banter_reqs)[r] = CValue(0);
  Var(list, tlv_banter_texts)[r] = CValue(0);
}

void Close(const CScriptFrame& f, ZqrObjectBase* list, int32_t r) {
  const std::string name = Game_TextOf(Var(list, tlv_banter)[r]);
  // A nameless record is reported but kept, so the indexes of the records after it do not shift.
  if (name.empty()) Debug(f, "banter.tmr: record " + std::to_string(r) + " has no name");
  Debug(f, "banter done: " + name);
}

void Req(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& value) {
  const int32_t n = Var(list, tlv_banter_reqs)[r].Int();
  // The counter is read as the write position and raised afterwards, so tags keep their file
  // order. The deck relies on that, because it looks at tag 0 to choose a group.
  Var(list, tlv_banter_req)[r][n] = value;
  Var(list, tlv_banter_reqs)[r] = CValue(n + 1);
}

void Line(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& value) {
  const int32_t n = Var(list, tlv_banter_texts)[r].Int();
  Var(list, tlv_banter_text)[r][n] = value;
  // Each line starts with a placeholder speaker, which keeps the speaker row as long as the text
  // row even when no speaker key follows.
  Var(list, tlv_banter_text_hh)[r][n] = CValue("none");
  Var(list, tlv_banter_texts)[r] = CValue(n + 1);
}

void Speaker(const CScriptFrame& f, ZqrObjectBase* list, int32_t r, const CValue& value) {
  const int32_t n = Var(list, tlv_banter_texts)[r].Int();
  // A speaker before the banter's first line has no line to belong to.
  if (n == 0) {
    Debug(f, "banter.tmr: record " + std::to_string(r) + ", key text_hh: before any text:");
    return;
  }
  // The speaker belongs to the latest line: after two lines n is 2 and index 1 is written. A
  // second speaker key for the same line replaces the first.
  Var(list, tlv_banter_text_hh)[r][n - 1] = value;
}

void After(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t n = Var(list, tlv_banters).Int();
  for (int32_t b = 0; b < n; ++b) {
    Var(list, tlv_banter_seen)[b] = CValue(false);
    const int32_t lines = Var(list, tlv_banter_texts)[b].Int();
    for (int32_t i = 0; i < lines; ++i) {
      const CValue key = Var(list, tlv_banter_text_hh)[b][i];
      const int32_t id = Whole(Game_CallByName(f, tlc_scr_hh_get_id, {key}), -1);
      // Stored before the test for -1, so the id row stays parallel to the text row even for lines
      // without a known hitchhiker.
      Var(list, tlv_banter_text_hh_id)[b][i] = CValue(id);
      if (id == -1) continue;
      const int32_t have = Var(list, tlv_banter_req_hhs)[b].Int();
      bool known = false;
      // A linear search through the ids collected so far. Lines spoken by ids 3, 5 and 3 leave the
      // row [3, 5] and a count of 2.
      for (int32_t j = 0; j < have && !known; ++j) known = Var(list, tlv_banter_req_hh)[b][j].Int() == id;
      if (known) continue;
      Var(list, tlv_banter_req_hh)[b][have] = CValue(id);
      Var(list, tlv_banter_req_hhs)[b] = CValue(have + 1);
    }
  }
}

constexpr uint32_t kKey = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
using C = TextTableConv;

// The name occurs once and is bound straight to its array. The other three keys can repeat within
// a record, so they have no binding and go through a handler that works out the index.
const TextTableDesc kTable{
    "banter.tmr",
    &tlv_banters,
    true,
    {
        {"name:", &tlv_banter, kKey, C::Text},
        {"req:", nullptr, kKey, C::Text, 0, nullptr, &Req},
        {"text:", nullptr, TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, C::Text, 0, nullptr, &Line},
        {"text_hh:", nullptr, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, C::Text, 0, nullptr,
         &Speaker},
    },
    &Open,
    &Close,
    &After,
};

}  // namespace banter_table

QXL_EVENT(obj_banter_list, Create, 0) { TextTable_Read(f, f.self, banter_table::kTable); }

QXL_SCRIPT(scr_banter_get_id) {
  const CValue list = talk_kit::Obj(f, "obj_banter_list");
  const CValue wanted = f.Arg(0);
  int32_t found = -1;
  const int32_t n = talk_kit::Whole(f.Of(list, tlv_banters));
  for (int32_t b = 0; b < n; ++b) {
    // The search runs on after a match, so of two banters with the same name the later one is
    // returned. Without a match the result stays -1.
    if (CValue(f.Of(list, tlv_banter)[b]) == wanted) found = b;
  }
  f.Return(CValue(found));
}

TLK_BIND_SCRIPT(scr_banter_get_id)
