// The one reader of the game's ".tmr" text tables, driven by a description
// per table: which file, which keys fill which fields (with their clean-up
// and conversion), what "{" and "}" do and what runs after the file closes.
// Invariants: a table is read whole or the run stops with an error naming
// its file; a field that cannot be converted keeps its default and is
// reported once (file, record, key); nothing is half-read silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

// Clean-up steps of a value after its key is removed, applied in this order.
enum TextTableClean : uint32_t {
  TABLE_CLEAN_FIRST_SPACE = 1u,
  TABLE_CLEAN_SPACES = 2u,
  TABLE_CLEAN_QUOTES = 4u,
  TABLE_CLEAN_TABS = 8u,
};

enum class TextTableConv { Text, Number, Digits, Flag, Asset };

struct TextTableKey {
  const char* key;                // "dev_name:"
  const CVariableBinding* field;  // the list object's array it fills
  uint32_t clean;                 // TextTableClean bits
  TextTableConv conv;
  double fallback = 0;                               // what a bad number or flag leaves (flags: non-zero is true)
  std::string (*substitute)(std::string) = nullptr;  // the field's own clean-up, last
  // Stores the converted value instead of field[record] (list-valued fields).
  void (*store)(const CScriptFrame& f, ZqrObjectBase* list, int32_t record, const CValue& value) = nullptr;
};

using TextTableHook = void (*)(const CScriptFrame& f, ZqrObjectBase* list, int32_t record);
using TextTableAfter = void (*)(const CScriptFrame& f, ZqrObjectBase* list);

struct TextTableDesc {
  const char* file;                // bare file name, looked up in the save area, then the program folder
  const CVariableBinding* count;   // the record count
  bool comments;                   // lines holding "//" are comments
  std::vector<TextTableKey> keys;  // in their fixed order
  TextTableHook open = nullptr;    // defaults at "{", for index = count
  TextTableHook close = nullptr;   // at "}", before the count grows
  TextTableAfter after = nullptr;  // after the file is closed
  // How a comment is passed over: by default the next line is read in its
  // place; with this set the comment's own text is still tested and the line
  // after it goes unread (the item table's reader).
  bool commentSkipsNextLine = false;
  // At "}", before `close`: true drops the record (the count stays).
  bool (*drop)(const CScriptFrame& f, ZqrObjectBase* list, int32_t record) = nullptr;
};

// Reads the table into the list object's variables (arrays by record).
void TextTable_Read(const CScriptFrame& f, ZqrObjectBase* list, const TextTableDesc& desc);

// Every occurrence of `what`, left to right without overlaps (string_replace_all).
void Text_ReplaceAll(std::string* text, const std::string& what, const std::string& with);

// The index of the named object: reading a variable through it reads its first instance.
CValue Game_ObjectIndex(const CScriptFrame& f, const char* name);
// Whether an instance of the named object exists.
bool Game_InstanceExists(const CScriptFrame& f, const char* name);
// A value's text, or the empty text when it holds none.
std::string Game_TextOf(const CValue& v);
