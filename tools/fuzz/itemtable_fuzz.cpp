// Fuzz target of the item table's load: the input is an "items.tmr" read
// from the save area by obj_item_list's Create (with an empty glossary).
// Whatever the text, the load ends without a script error, counts no fewer
// than zero items, writes no field past the record it counts, and leaves
// every counted item between 1 x 1 and 9 x 7 cells.
// Standalone (scripts/fuzz.sh) it sets up a runtime and a scratch save area
// on its first input. The test suite links it with -DITEMTABLE_FUZZ_IN_TESTS
// and calls ItemTableFuzz_OneInput inside its own fixture.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/ObjectBase.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

extern "C" int ItemTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea);

extern "C" int ItemTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea) {
  if (size > (1u << 14)) return 0;
  {
    std::ofstream out(std::string(saveArea) + "/items.tmr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  CConsoleCapture quiet;
  CValue list = CValue::NewStruct();
  Var(list.Obj(), var_definitions) = CValue(0);
  bool raised = false;
  Try([&] { qxl_Object_obj_item_list_Create_0(Script_Instance(list.Obj()), nullptr); },
      [&](const CValue&) { raised = true; });
  if (raised) __builtin_trap();  // the file exists: nothing in it may stop the load
  const int32_t items = Var(list.Obj(), var_items).Int();
  if (items < 0) __builtin_trap();
  for (const CVariableBinding* field : {&var_item, &var_item_type, &var_item_w, &var_item_h, &var_item_tags}) {
    if (Var(list.Obj(), *field).Length() > items + 1) __builtin_trap();
  }
  for (int32_t id = 0; id < items; ++id) {
    const double w = CValue(Var(list.Obj(), var_item_w)[id]).Real();
    const double h = CValue(Var(list.Obj(), var_item_h)[id]).Real();
    if (!(w >= 1 && w <= 9 && h >= 1 && h <= 7)) __builtin_trap();
    if (CValue(Var(list.Obj(), var_item)[id]).Text() == nullptr) __builtin_trap();
  }
  return 0;
}

#ifndef ITEMTABLE_FUZZ_IN_TESTS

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
    char pattern[] = "/tmp/itemtable-fuzz-XXXXXX";
    save = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    LoadSave_SetSaveDirectory((save + "/").c_str());
    return true;
  }();
  (void)ready;
  return ItemTableFuzz_OneInput(data, size, save.c_str());
}

#endif
