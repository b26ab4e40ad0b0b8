// The shared ".tmr" reader (see TextTables.h). Lines come through the
// engine's text-file built-ins, so a table of the same name in the save area
// takes the place of the shipped one; the line's own clean-up is byte work
// on the text, which every key and marker of the format allows (all ASCII).
#include "game/frame/TextTables.h"

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"

namespace text_tables {

void ReplaceFirst(std::string* text, const std::string& what, const std::string& with) {
  const size_t at = text->find(what);
  if (at != std::string::npos) text->replace(at, what.size(), with);
}

std::string ReadLine(const CScriptFrame& f, const CValue& file) {
  const CValue line = f.Call(fn_file_text_read_string, {file});
  return line.Text() != nullptr ? std::string(line.Text()) : std::string();
}

// A conversion that the engine refuses keeps the field's default, said once.
CValue Convert(const CScriptFrame& f, const TextTableDesc& desc, const TextTableKey& key, int32_t record,
               const std::string& text) {
  bool bad = false;
  CValue value;
  auto attempt = [&](const CFunctionBinding& fn, const std::string& input) {
    Try([&] { value = f.Call(fn, {CValue(input.c_str())}); }, [&](const CValue&) { bad = true; });
  };
  switch (key.conv) {
    case TextTableConv::Text:
      return CValue(text.c_str());
    case TextTableConv::Asset:
      return f.Call(fn_asset_get_index, {CValue(text.c_str())});
    case TextTableConv::Number:
      attempt(fn_real, text);
      break;
    case TextTableConv::Digits: {
      std::string digits;
      for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
      }
      // No digit at all is no number (the engine would read the empty text as 0).
      if (digits.empty()) {
        bad = true;
      } else {
        attempt(fn_real, digits);
      }
      break;
    }
    case TextTableConv::Flag:
      attempt(fn_bool, text);
      break;
  }
  if (!bad) return value;
  const std::string line = std::string(desc.file) + ": record " + std::to_string(record) + ", key " + key.key +
                           ": cannot read \"" + text + "\", the default is kept";
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
  if (key.conv == TextTableConv::Flag) return CValue(key.fallback != 0);
  return CValue(key.fallback);
}

}  // namespace text_tables

void Text_ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  std::string out;
  size_t from = 0;
  for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, from)) {
    out.append(*text, from, at - from);
    out += with;
    from = at + what.size();
  }
  out.append(*text, from, std::string::npos);
  *text = std::move(out);
}

void Game_SetDepth(const CScriptFrame& f, double depth) {
  // Through self's value, so a struct standing in for an instance is safe.
  const int32_t id = BuiltinVariable_Find("depth");
  const CValue self = f.SelfValue(), value(depth);
  if (id >= 0) BuiltinVariable_SetOnValue(&self.v, id, ARRAY_INDEX_NONE, &value.v);
}

CValue Game_BuiltinVariable(const CScriptFrame& f, const char* name) {
  const int32_t id = BuiltinVariable_Find(name);
  if (id < 0) return CValue();
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (!BuiltinVariable_Get(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

CValue Game_ObjectIndex(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {name}); }

bool Game_InstanceExists(const CScriptFrame& f, const char* name) {
  return f.Call(fn_instance_exists, {Game_ObjectIndex(f, name)}).Bool();
}

std::string Game_TextOf(const CValue& v) { return v.Text() != nullptr ? std::string(v.Text()) : std::string(); }

void TextTable_Read(const CScriptFrame& f, ZqrObjectBase* list, const TextTableDesc& desc) {
  Var(list, *desc.count) = CValue(0);
  const CValue file = f.Call(fn_file_text_open_read, {desc.file});
  // The engine has written why to the debug output; a table is never optional.
  if (file.Real() < 0) Error_Raise("File is not opened for reading: \"%s\"", desc.file);
  bool first = true;
  while (!f.Call(fn_file_text_eof, {file}).Bool()) {
    std::string line = text_tables::ReadLine(f, file);
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    // Once a line: the line read in a comment's place is not tested again.
    if (desc.comments && line.find("//") != std::string::npos) {
      f.Call(fn_file_text_readln, {file});
      if (!desc.commentSkipsNextLine) line = text_tables::ReadLine(f, file);
    }
    text_tables::ReplaceFirst(&line, "\t", "");
    const int32_t record = Var(list, *desc.count).Int();
    if (line == "{" && desc.open != nullptr) desc.open(f, list, record);
    if (line == "}" && (desc.drop == nullptr || !desc.drop(f, list, record))) {
      if (desc.close != nullptr) desc.close(f, list, record);
      Var(list, *desc.count) = CValue(record + 1);
    }
    for (const TextTableKey& key : desc.keys) {
      if (line.find(key.key) == std::string::npos) continue;
      Text_ReplaceAll(&line, key.key, "");
      if (key.clean & TABLE_CLEAN_FIRST_SPACE) text_tables::ReplaceFirst(&line, " ", "");
      if (key.clean & TABLE_CLEAN_SPACES) Text_ReplaceAll(&line, " ", "");
      if (key.clean & TABLE_CLEAN_QUOTES) Text_ReplaceAll(&line, "\"", "");
      if (key.clean & TABLE_CLEAN_TABS) Text_ReplaceAll(&line, "\t", "");
      if (key.substitute != nullptr) line = key.substitute(line);
      const CValue value = text_tables::Convert(f, desc, key, record, line);
      if (key.store != nullptr) {
        key.store(f, list, record, value);
      } else {
        Var(list, *key.field)[record] = value;
      }
    }
    f.Call(fn_file_text_readln, {file});
  }
  f.Call(fn_file_text_close, {file});
  if (desc.after != nullptr) desc.after(f, list);
}
