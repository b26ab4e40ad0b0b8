// Installs the data area once. Each group's registration is the
// concatenation of its parts in their fixed order; a part whose area is not
// built yet adds nothing, and its owner appends it here.
#include "engine/data/DataRegister.h"

#include "engine/data/Async.h"
#include "engine/data/AsyncSaveLoad.h"
#include "engine/data/BufferBuiltins.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsBuiltins.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsText.h"
#include "engine/data/FileBuiltins.h"
#include "engine/data/FileRoots.h"
#include "engine/data/FileSystem.h"
#include "engine/data/GameSave.h"
#include "engine/data/GameSaveGlobals.h"
#include "engine/data/HighScore.h"
#include "engine/data/Json.h"
#include "engine/data/SecureMap.h"
#include "engine/data/Zip.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegister.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CoreBuiltins.h"

FileGroupHooks FileGroup_Hooks = {nullptr};

namespace {

BuiltinGroupRegister g_miscBase = nullptr;

// The HTTP names in their place, for a build without the net area.
constexpr BuiltinListEntry kHttpPlaceholders[] = {
    {"http_get", nullptr, 1},
    {"http_get_file", nullptr, 2},
    {"http_post_string", nullptr, 2},
    {"http_request", nullptr, 4},
    {"http_get_connect_timeout", nullptr, 0},
    {"http_set_connect_timeout", nullptr, 1},
    {"http_get_request_crossorigin", nullptr, 0},
    {"http_set_request_crossorigin", nullptr, 1},
};

// "Misc..": the script area's list, with the GIF writer's bodies in place of
// their placeholders.
void MiscGroupWithGif() {
  if (g_miscBase) g_miscBase();
  Gif_BindBuiltins();
}

// "File..": text and binary files with INI first (emptying both file tables),
// then the file-system built-ins with load_csv, the JSON, the ZIP and the
// HTTP built-ins.
void FileGroup_Register() {
  FileBuiltins_RegisterTextBinaryAndIni();
  std::size_t count = 0;
  const BuiltinListEntry* list = FileSystem_BuiltinList(&count);
  BuiltinGroup_RegisterList(list, count);
  list = Json_BuiltinList(&count);
  BuiltinGroup_RegisterList(list, count);
  list = Zip_BuiltinList(&count);
  BuiltinGroup_RegisterList(list, count);
  if (FileGroup_Hooks.registerHttpBuiltins != nullptr) {
    FileGroup_Hooks.registerHttpBuiltins();
  } else {
    BuiltinGroup_RegisterList(kHttpPlaceholders);
  }
}

// "HighScore..": the table is read from the save area as the groups are
// registered; its built-ins belong to the interaction group.
void HighScoreGroup_Register() { HighScore_Load(); }

// "Buffers..": buffers, then vertex buffers once graphics exists.
void BuffersGroup_Register() {
  InitBufferFunctions();
  AsyncSaveLoad_ProvideBuiltins();
}

// Reference validity for the kinds this area and the script area keep, so
// that references read back from JSON are checked.
bool DsRefExists(int32_t index, int32_t dsType) {
  DsLockGuard lock;
  const DsHandleTable* table = DsTable_OfType(dsType);
  return table != nullptr && DsTable_At(table, index) != nullptr;
}
const char* AssetRefName(int32_t assetKind, int32_t index) { return Asset_GetName(index, assetKind); }
int32_t BufferRefLimit(uint32_t typeCode) { return typeCode == BUFFER_REF_TYPE ? Buffer_SlotCount() : 0; }

// event_perform_async: the script's own map and number.
void QueueScriptEvent(int32_t eventNumber, int32_t map) { Async_QueueEvent(map, eventNumber); }

// Native libraries load only from inside the program folder.
bool ExtensionProgramFile(const char* name, char* out, std::size_t room) {
  if (!LoadSave_FileExists(name) || LoadSave_BundlePath(out, room, name) != 0) return false;
  return FilePath_IsInside(out, LoadSave_ProgramDirectory());
}

}  // namespace

void Data_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Script_Register();
  DsGrid_InstallKind();
  DsGrid_ProvideBuiltins();
  DsText_ProvideBuiltins();
  SecureMap_ProvideBuiltins();
  HighScore_Init();
  if (CoreBuiltins_Hooks.dsExists == nullptr) CoreBuiltins_Hooks.dsExists = &DsRefExists;
  if (CoreBuiltins_Hooks.assetName == nullptr) CoreBuiltins_Hooks.assetName = &AssetRefName;
  if (CoreBuiltins_Hooks.handleLimit == nullptr) CoreBuiltins_Hooks.handleLimit = &BufferRefLimit;
  GameOptions_Hooks.setUnrestrictedFileAccess = &LoadSave_SetUnrestrictedAccess;
  Misc_Hooks.asyncQueueEvent = &QueueScriptEvent;
  Extension_Hooks.programFile = &ExtensionProgramFile;
  Data_ProvideRunnerInterface();
  Extension_Hooks.registerCallbacks[0] = reinterpret_cast<void*>(&Async_QueueEvent);
  Extension_Hooks.registerCallbacks[1] = reinterpret_cast<void*>(&DsMap_CreateWithValues);
  Extension_Hooks.registerCallbacks[2] = reinterpret_cast<void*>(&DsMap_AddReal);
  Extension_Hooks.registerCallbacks[3] = reinterpret_cast<void*>(&DsMap_AddString);
  BuiltinVariable_Hooks.asyncLoad = &Async_CurrentMap;
  DsCore_Hooks.resetAsyncLoad = &Async_ResetCurrentMap;
  BuiltinGroup_Install(BUILTIN_GROUP_DS, &DS_RegisterBuiltins);
  BuiltinGroup_Install(BUILTIN_GROUP_FILE, &FileGroup_Register);
  if (BuiltinGroup_Installed(BUILTIN_GROUP_HIGHSCORE) == nullptr)
    BuiltinGroup_Install(BUILTIN_GROUP_HIGHSCORE, &HighScoreGroup_Register);
  BuiltinGroup_Install(BUILTIN_GROUP_BUFFERS, &BuffersGroup_Register);
  g_miscBase = BuiltinGroup_Install(BUILTIN_GROUP_MISC, &MiscGroupWithGif);
  GameSave_Hooks.globals = {&Variables_SaveGlobals, &Variables_StageGlobals, &Variables_ApplyGlobals,
                            &Variables_DiscardGlobals};
}
