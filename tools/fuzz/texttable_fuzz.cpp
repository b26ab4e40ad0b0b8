// Fuzz target of the game's ".tmr" table reader: the input is a table's
// text, read from the save area by the shared reader under a description
// with every conversion, every clean-up and a list-valued key. Whatever the
// text, the read ends, counts no fewer than zero records and never writes a
// field past the record it counts; a bad value is reported, not raised.
// Standalone (scripts/fuzz.sh) it sets up a runtime and a scratch save area
// on its first input. The test suite links it with -DTEXTTABLE_FUZZ_IN_TESTS
// and calls TextTableFuzz_OneInput inside its own fixture.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/ObjectBase.h"
#include "game/frame/TextTables.h"

extern "C" int TextTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea);

namespace texttable_fuzz {

QXL_VAR(fz_rows);
QXL_VAR(fz_id);
QXL_VAR(fz_name);
QXL_VAR(fz_num);
QXL_VAR(fz_digits);
QXL_VAR(fz_flag);
QXL_VAR(fz_asset);
QXL_VAR(fz_tags);
QXL_VAR(fz_tag_count);

void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, var_fz_name)[record] = CValue("none");
  Var(list, var_fz_tag_count)[record] = CValue(0);
}

// A list-valued key: each "tag:" adds to the record's list (a key before
// any "{" finds no counter yet and starts one).
void AddTag(const CScriptFrame&, ZqrObjectBase* list, int32_t record, const CValue& value) {
  const int32_t n =
      record < Var(list, var_fz_tag_count).Length() ? CValue(Var(list, var_fz_tag_count)[record]).Int() : 0;
  Var(list, var_fz_tags)[record][n] = value;
  Var(list, var_fz_tag_count)[record] = CValue(n + 1);
}

std::string Quill(std::string text) {
  Text_ReplaceAll(&text, "~", "\n");
  return text;
}

const TextTableDesc kTable{
    "fuzz.tmr",
    &var_fz_rows,
    true,
    {{"dev_name:", &var_fz_id, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES, TextTableConv::Text},
     {"name:", &var_fz_name, TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, TextTableConv::Text, 0, &Quill},
     {"num:", &var_fz_num, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES, TextTableConv::Number, -1},
     {"digits:", &var_fz_digits, TABLE_CLEAN_SPACES, TextTableConv::Digits},
     {"flag:", &var_fz_flag, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES, TextTableConv::Flag},
     {"sprite:", &var_fz_asset, TABLE_CLEAN_SPACES, TextTableConv::Asset},
     {"tag:", nullptr, TABLE_CLEAN_SPACES, TextTableConv::Text, 0, nullptr, &AddTag}},
    &Open,
};

}  // namespace texttable_fuzz

extern "C" int TextTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea) {
  if (size > (1u << 14)) return 0;
  {
    std::ofstream out(std::string(saveArea) + "/fuzz.tmr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  CConsoleCapture quiet;
  CValue list = CValue::NewStruct();
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "texttable_fuzz", 0);
  bool raised = false;
  Try([&] { TextTable_Read(f, list.Obj(), texttable_fuzz::kTable); }, [&](const CValue&) { raised = true; });
  if (raised) __builtin_trap();  // the file exists: nothing in it may stop the read
  const int32_t rows = Var(list, texttable_fuzz::var_fz_rows).Int();
  if (rows < 0) __builtin_trap();
  for (const CVariableBinding* field : {&texttable_fuzz::var_fz_id, &texttable_fuzz::var_fz_num,
                                        &texttable_fuzz::var_fz_flag, &texttable_fuzz::var_fz_tag_count}) {
    if (Var(list, *field).Length() > rows + 1) __builtin_trap();
  }
  return 0;
}

#ifndef TEXTTABLE_FUZZ_IN_TESTS

#include <stdlib.h>

#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/value/VariableNames.h"
#include "game/GameRegister.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string save;
  static const bool ready = [] {
    CConsoleCapture quiet;
    Game_Register();
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    char pattern[] = "/tmp/texttable-fuzz-XXXXXX";
    save = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    LoadSave_SetSaveDirectory((save + "/").c_str());
    return true;
  }();
  (void)ready;
  return TextTableFuzz_OneInput(data, size, save.c_str());
}

#endif
