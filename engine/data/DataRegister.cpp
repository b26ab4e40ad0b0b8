// Installs the data area once. Each group's registration is the
// concatenation of its parts in their fixed order; a part whose area is not
// built yet adds nothing, and its owner appends it here.
#include "engine/data/DataRegister.h"

#include "engine/data/Async.h"
#include "engine/data/BufferBuiltins.h"
#include "engine/data/DsBuiltins.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsText.h"
#include "engine/data/FileBuiltins.h"
#include "engine/data/FileRoots.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinVariables.h"
#include "engine/script/GameOptions.h"
#include "engine/script/MiscBuiltins.h"
#include "engine/script/ScriptRegister.h"

namespace {

BuiltinGroupRegister g_miscBase = nullptr;

// "Misc..": the script area's list, with the GIF writer's bodies in place of
// their placeholders.
void MiscGroupWithGif() {
  if (g_miscBase) g_miscBase();
  Gif_BindBuiltins();
}

// "File..": text and binary files with INI first (emptying both file tables);
// the file-system, JSON, ZIP, HTTP and load_csv built-ins follow once built.
void FileGroup_Register() { FileBuiltins_RegisterTextBinaryAndIni(); }

// "Buffers..": buffers, then vertex buffers once graphics exists.
void BuffersGroup_Register() { InitBufferFunctions(); }

// event_perform_async: the script's own map and number.
void QueueScriptEvent(int32_t eventNumber, int32_t map) { Async_QueueEvent(map, eventNumber); }

}  // namespace

void Data_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Script_Register();
  DsGrid_InstallKind();
  DsGrid_ProvideBuiltins();
  DsText_ProvideBuiltins();
  GameOptions_Hooks.setUnrestrictedFileAccess = &LoadSave_SetUnrestrictedAccess;
  Misc_Hooks.asyncQueueEvent = &QueueScriptEvent;
  BuiltinVariable_Hooks.asyncLoad = &Async_CurrentMap;
  DS_Hooks.resetAsyncLoad = &Async_ResetCurrentMap;
  BuiltinGroup_Install(BUILTIN_GROUP_DS, &DS_RegisterBuiltins);
  BuiltinGroup_Install(BUILTIN_GROUP_FILE, &FileGroup_Register);
  BuiltinGroup_Install(BUILTIN_GROUP_BUFFERS, &BuffersGroup_Register);
  g_miscBase = BuiltinGroup_Install(BUILTIN_GROUP_MISC, &MiscGroupWithGif);
}
