// Installs the run area once: the "Zelvon.." group, the printing consoles
// and the hooks of lower areas that the run area's services fill.
#include "engine/run/RunRegister.h"

#include "engine/data/DataRegister.h"
#include "engine/data/FileRoots.h"
#include "engine/run/JobManager.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinVariables.h"
#include "engine/script/GameOptions.h"

void Run_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Data_Register();
  BuiltinGroup_Install(BUILTIN_GROUP_ZELVON, &ZelvonGroup_Register);
  Console_Install();
  BuiltinVariable_Hooks.saveAreaDirectory = &SaveArea_GetDirectory;
  BuiltinVariable_Hooks.tempDirectory = &TempDir_Get;
  BuiltinVariable_Hooks.cacheDirectory = &CacheDir_Get;
  BuiltinVariable_Hooks.programPath = &Program_GetPath;
  GameOptions_Hooks.readWindowsSection = &Options_ReadWindowsSection;
  LoadSave_SetJobPush(&Jobs_Push);
}
