// The dialogue table (dialogue.tmr) on obj_dialogue_list and its two
// lookups. Fields are always written at index `dialogues`, the record the
// next "}" completes, so a field after the last "}" is never seen; the key
// tests run in the order id, tag, text on the same, progressively cleaned
// line. The recurring character's first meeting of a run is always its
// introduction, which sets run counter 68.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace dialogue_table {

using namespace talk_kit;

void ReplaceFirst(std::string* text, const char* what) {
  const size_t at = text->find(what);
  if (at != std::string::npos) text->erase(at, std::char_traits<char>::length(what));
}

// "id:" and "tag:" values: the key, the first space, then every space, quote and tab go.
std::string Word(std::string line, const char* key) {
  Text_ReplaceAll(&line, key, "");
  ReplaceFirst(&line, " ");
  Text_ReplaceAll(&line, " ", "");
  Text_ReplaceAll(&line, "\"", "");
  Text_ReplaceAll(&line, "\t", "");
  return line;
}

void Load(const CScriptFrame& f) {
  const CValue file = f.Call(fn_file_text_open_read, {"dialogue.tmr"});
  // The engine has said why in the debug output; the table is never optional.
  if (file.Real() < 0) Error_Raise("File is not opened for reading: \"%s\"", "dialogue.tmr");
  f.Self(tlv_dialogues) = CValue(0);
  bool first = true;
  while (!f.Call(fn_file_text_eof, {file}).Bool()) {
    const CValue read = f.Call(fn_file_text_read_string, {file});
    std::string line = Game_TextOf(read);
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    if (line.find("//") == std::string::npos) {
      ReplaceFirst(&line, "\t");
      const int32_t at = f.Self(tlv_dialogues).Int();
      if (line == "{") f.Self(tlv_dialogue_tag)[at] = CValue("none");
      if (line == "}") f.Self(tlv_dialogues) = CValue(at + 1);
      const int32_t r = f.Self(tlv_dialogues).Int();
      if (line.find("id:") != std::string::npos) {
        line = Word(line, "id:");
        f.Self(tlv_dialogue_id)[r] = CValue(line.c_str());
      }
      if (line.find("tag:") != std::string::npos) {
        line = Word(line, "tag:");
        f.Self(tlv_dialogue_tag)[r] = CValue(line.c_str());
      }
      if (line.find("text:") != std::string::npos) {
        Text_ReplaceAll(&line, "text:", "");
        ReplaceFirst(&line, " ");
        Text_ReplaceAll(&line, "\"", "");
        f.Self(tlv_dialogue_text)[r] = CValue(line.c_str());
      }
    }
    f.Call(fn_file_text_readln, {file});
  }
  f.Call(fn_file_text_close, {file});
}

CValue List(const CScriptFrame& f) { return Obj(f, "obj_dialogue_list"); }

bool EndingGot(const CScriptFrame& f, const char* ending) {
  const CValue id = Game_CallByName(f, tlc_scr_ending_get_id, {ending});
  return Game_CallByName(f, tlc_scr_ending_got, {id}).Bool();
}

// Whether a record tagged "wendel" with this identifier may be drawn now.
bool WendelCandidate(const CScriptFrame& f, const std::string& id) {
  static const struct {
    const char* id;
    const char* ending;
  } kStories[] = {
      {"wendel_festival", "festival"}, {"wendel_race", "race"},   {"wendel_rehab", "rehab"},
      {"wendel_party", "party"},       {"wendel_inheritance", "inheritance"}, {"wendel_lose", "game_over"},
      {"wendel_jail", "prison"},       {"wendel_mountain", "mountain"},
  };
  for (const auto& s : kStories) {
    if (id == s.id) return !EndingGot(f, s.ending);
  }
  if (id == "wendel_complete") {
    const CValue unlock = Game_CallByName(f, tlc_scr_ending_unlock_get_id, {"true_ending"});
    return Game_CallByName(f, tlc_scr_ending_unlock_got, {unlock}).Bool();
  }
  return false;
}

}  // namespace dialogue_table

QXL_EVENT(obj_dialogue_list, Create, 0) { dialogue_table::Load(f); }

QXL_SCRIPT(scr_dialogue_get_id) {
  const CValue list = dialogue_table::List(f);
  const CValue wanted = f.Arg(0);
  int32_t found = -1;
  // Without the table (a world that has not made it) no identifier is found.
  const int32_t n = Game_InstanceExists(f, "obj_dialogue_list") ? talk_kit::Whole(f.Of(list, tlv_dialogues)) : 0;
  for (int32_t i = 0; i < n; ++i) {
    if (CValue(f.Of(list, tlv_dialogue_id)[i]) == wanted) found = i;
  }
  if (found == -1) talk_kit::Debug(f, "no dialogue with id: " + Game_TextOf(f.Call(fn_string, {wanted})));
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_dialogue_get_from_tag) {
  const CValue list = dialogue_table::List(f);
  const CValue tag = f.Arg(0);
  const bool wendel = talk_kit::IsText(tag, "wendel");
  std::vector<int32_t> candidates;
  const int32_t n = talk_kit::Whole(f.Of(list, tlv_dialogues));
  for (int32_t i = 0; i < n; ++i) {
    if (!(CValue(f.Of(list, tlv_dialogue_tag)[i]) == tag)) continue;
    if (!wendel || dialogue_table::WendelCandidate(f, Game_TextOf(f.Of(list, tlv_dialogue_id)[i]))) {
      candidates.push_back(i);
    }
  }
  CValue result(-1);
  if (!candidates.empty()) {
    const int32_t pick = f.Call(tlf_irandom, {CValue(int(candidates.size()) - 1)}).Int();
    result = CValue(candidates[size_t(pick)]);
  }
  const CValue stats = talk_kit::Obj(f, "obj_stats_controller");
  if (wendel && !f.Of(stats, tlv_counter)[68].Bool()) {
    result = f.Call(qxl_Script_scr_dialogue_get_id, {"wendel_intro"});
    f.Of(stats, tlv_counter)[68] = CValue(true);
  }
  f.Return(result);
}

TLK_BIND_SCRIPT(scr_dialogue_get_id)
TLK_BIND_SCRIPT(scr_dialogue_get_from_tag)
