// Fuzz target of the bgs table's load (bgs.tmr may be overridden from the
// save area): the input is read by obj_bg_list's Create, which also builds
// the environments and the background sets. Whatever the text, the load
// ends without a script error, counts no fewer than zero backgrounds, and
// leaves every counted one with a name, a layer of -1..9, a lifetime of -1
// or at least 1, structure arrays as long as its structure count, and at
// least one environment name; the 22 sets are always built.
// Standalone (scripts/fuzz.sh) it sets up a runtime and a scratch save area
// on its first input and reads into a fresh struct. The test suite links it
// with -DBGTABLE_FUZZ_IN_TESTS and calls BgTableFuzz_OneInput inside a
// running test game, on the game's own obj_bg_list instance.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/ObjectBase.h"
#include "game/scenery/backgrounds/BgNames.h"
#include "game/scenery/backgrounds/BgScripts.h"

extern "C" int BgTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea, ZqrObjectBase* list);

void qxl_Object_obj_bg_list_Create_0(CInstance* self, CInstance* other);

// Reads into `list` (a fresh struct when null).
extern "C" int BgTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea, ZqrObjectBase* list) {
  if (size > (1u << 14)) return 0;
  {
    std::ofstream out(std::string(saveArea) + "/bgs.tmr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  CConsoleCapture quiet;
  CValue fresh = list == nullptr ? CValue::NewStruct() : CValue();
  ZqrObjectBase* l = list != nullptr ? list : fresh.Obj();
  bool raised = false;
  Try([&] { qxl_Object_obj_bg_list_Create_0(Script_Instance(l), nullptr); }, [&](const CValue&) { raised = true; });
  if (raised) __builtin_trap();  // the file exists: nothing in it may stop the load
  const int32_t bgs = Var(l, var_bgs).Int();
  if (bgs < 0) __builtin_trap();
  if (Var(l, var_bgsets).Int() != 22) __builtin_trap();
  for (int32_t i = 0; i < bgs; ++i) {
    if (CValue(Var(l, var_bg_name)[i]).Text() == nullptr) __builtin_trap();
    const double layer = CValue(Var(l, var_bg_layer)[i]).Real();
    if (!(layer >= -1 && layer <= 9)) __builtin_trap();
    const double life = CValue(Var(l, var_bg_short_lived)[i]).Real();
    if (!(life == -1 || life >= 1)) __builtin_trap();
    const int32_t structs = CValue(Var(l, var_bg_structs)[i]).Int();
    for (const CVariableBinding* field : {&var_bg_struct_sprite_list, &var_bg_struct_chance, &var_bg_struct_number}) {
      if (CValue(Var(l, *field)[i]).Length() != structs) __builtin_trap();
    }
    if (CValue(Var(l, var_bg_envs)[i]).Int() < 1) __builtin_trap();
  }
  return 0;
}

#ifndef BGTABLE_FUZZ_IN_TESTS

#include <stdlib.h>

#include "engine/data/FileRoots.h"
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
    char pattern[] = "/tmp/bgtable-fuzz-XXXXXX";
    save = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    LoadSave_SetSaveDirectory((save + "/").c_str());
    return true;
  }();
  (void)ready;
  return BgTableFuzz_OneInput(data, size, save.c_str(), nullptr);
}

#endif
