// The glossary (definitions.tmr) and the menu texts (menus.tmr) with their
// three lookups. Lookups scan the whole table and the last match wins; a
// missing text is shown, never raised. The glossary must be read before the
// menu texts, whose load passes every text through it.
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace glossary_texts {

// Loads two text files into parallel arrays on their list instances and answers lookups from those
// arrays. Each Create event hands a table description to TextTable_Read; the scripts later find
// the instance through its object and compare developer names exactly, case included. Menu texts
// are stored with glossary names already filled in, so fetching one has only its "%t" marks left
// to fill.
const TextTableDesc kDefinitions{
    "definitions.tmr",
    &var_definitions,
    true,
    {{"dev_name:", &var_def_dev_name, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES, TextTableConv::Text},
     {"name:", &var_def_name, TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, TextTableConv::Text}},
};

// Gives the record a flag even when the file has no "ignore_def:" line for it, because MenuAfter
// reads the flag of every record.
void MenuDefaults(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, var_text_ignore_definitions)[record] = CValue(false);
}

// Every text not marked "ignore_def:" goes through the glossary once.
void MenuAfter(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t count = Var(list, var_texts).Int();
  for (int32_t k = 0; k < count; ++k) {
    if (Var(list, var_text_ignore_definitions)[k].Bool()) continue;
    const CValue text = Var(list, var_text_name)[k];
    // Overwrites the stored text, so a leading "!" is used up here: "!gold" is kept as "gold" with
    // no names replaced.
    Var(list, var_text_name)[k] = f.Call(qxl_Script_scr_string_replace_definitions, {text});
  }
}

const TextTableDesc kMenus{
    "menus.tmr",
    &var_texts,
    true,
    {{"dev_name:", &var_text_dev_name, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES, TextTableConv::Text},
     {"name:", &var_text_name, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES, TextTableConv::Text},
     {"ignore_def:", &var_text_ignore_definitions, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES, TextTableConv::Flag,
      0}},
    &MenuDefaults,
    nullptr,
    &MenuAfter,
};

}  // namespace glossary_texts

QXL_EVENT(obj_definition_list, Create, 0) { TextTable_Read(f, f.self, glossary_texts::kDefinitions); }
QXL_EVENT(obj_menu_text_list, Create, 0) { TextTable_Read(f, f.self, glossary_texts::kMenus); }

QXL_SCRIPT(scr_definition_get_name) {
  const CValue list = Game_ObjectIndex(f, "obj_definition_list");
  const std::string wanted = Game_TextOf(f.Arg(0));
  CValue result("undefined");
  const int32_t count = f.Of(list, var_definitions).Int();
  for (int32_t k = 0; k < count; ++k) {
    const CValue dev = f.Of(list, var_def_dev_name)[k];
    // Text() can be null, and comparing a std::string with a null pointer is undefined, so the
    // test must come first.
    if (dev.Text() != nullptr && wanted == dev.Text()) result = f.Of(list, var_def_name)[k];
  }
  f.Return(result);
}

QXL_SCRIPT(scr_string_replace_definitions) {
  std::string text = Game_TextOf(f.Arg(0));
  // A leading "!" turns replacement off for this text; one mark is removed and the rest is
  // returned as it is.
  if (!text.empty() && text[0] == '!') {
    f.Return(CValue(text.substr(1).c_str()));
    return;
  }
  const CValue list = Game_ObjectIndex(f, "obj_definition_list");
  const int32_t count = f.Of(list, var_definitions).Int();
  for (int32_t k = 0; k < count; ++k) {
    // Entries apply in table order to the result so far, so order matters: with cat to "old dog"
    // and then dog to "wolf", "cat" ends as "old wolf".
    Text_ReplaceAll(&text, Game_TextOf(f.Of(list, var_def_dev_name)[k]), Game_TextOf(f.Of(list, var_def_name)[k]));
  }
  f.Return(CValue(text.c_str()));
}

QXL_SCRIPT(scr_menu_text_get) {
  const std::string wanted = Game_TextOf(f.Arg(0));
  const CValue list = Game_ObjectIndex(f, "obj_menu_text_list");
  std::string text = "ERROR no menu text found matching: " + wanted;
  const int32_t count = f.Of(list, var_texts).Int();
  for (int32_t k = 0; k < count; ++k) {
    const CValue dev = f.Of(list, var_text_dev_name)[k];
    if (dev.Text() != nullptr && wanted == dev.Text()) text = Game_TextOf(f.Of(list, var_text_name)[k]);
  }
  // The placeholders are counted once; each fill replaces the first "%t" left.
  int32_t placeholders = 0;
  for (size_t at = text.find("%t"); at != std::string::npos; at = text.find("%t", at + 2)) ++placeholders;
  // Argument 0 is the text's name, so values start at 1. Spare values are ignored and unfilled
  // marks stay: "%t of %t" with the single value 3 gives "3 of %t".
  for (int32_t i = 0; i < placeholders && i + 1 < f.argc; ++i) {
    const std::string value = Game_TextOf(f.Call(fn_string, {f.Arg(i + 1)}));
    const size_t at = text.find("%t");
    if (at != std::string::npos) text.replace(at, 2, value);
  }
  f.Return(CValue(text.c_str()));
}

// Puts the script in a global variable of its own name, apart from the C++ function that MenuAfter
// calls directly.
GAME_BIND_SCRIPT(scr_definition_get_name)
GAME_BIND_SCRIPT(scr_string_replace_definitions)
GAME_BIND_SCRIPT(scr_menu_text_get)
