// Finding and reading the game file at start-up. The image is read once into
// one block that lives for the whole run (loaders patch it in place), with a
// spare NUL after the last byte; options.ini and the debug side file beside
// it are read first.
#include "engine/run/GameLoad.h"

#include <cstring>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/run/OptionsFile.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/MemoryManager.h"

// Turns the configured file name into a loaded game image, then starts the graphics and prepares
// the loaded game. RunnerLoadGame resolves the name to a path, hands the side files and then the
// game file to the GameData functions, and judges success by whether an image is set at the end.
// InitGraphics and PrepareGame run fixed series of steps through GameData_Hooks, where an unset
// hook is skipped and counts as success. InitGraphics takes the window size from GameData_Header,
// so the header has to be filled before it runs.
bool RunnerLoadGame() {
  const std::string fileName = GameData_FileName();
  Platform_ConsolePrintf(PlatformConsole::Debug, "RunnerLoadGame: %s\n", fileName.c_str());
  Code_LinkCompiledFunctions();
  std::string path;
  bool fromBundle = true;
  if (!fileName.empty()) {
    if (GameData_Hooks.setWorkingDirectory) GameData_Hooks.setWorkingDirectory(fileName.c_str());
    char resolved[kLoadSavePathRoom];
    if (LoadSave_FileExists(fileName.c_str())) {
      // A non-zero result leaves path empty; no file is then read, and start-up fails below unless
      // an image is already set.
      if (LoadSave_BundlePath(resolved, sizeof resolved, fileName.c_str()) == 0) path = resolved;
    } else {
      fromBundle = false;
      if (LoadSave_SavePath(resolved, sizeof resolved, fileName.c_str()) == 0) path = resolved;
      Platform_ConsolePrintf(PlatformConsole::Debug, "not in bundle\n");
    }
    Platform_ConsolePrintf(PlatformConsole::Debug, "RunnerLoadGame() - %s\n", path.c_str());
  } else {
    // The tests run left to right, so a headless run never asks and a null hook is never called.
    // This exit shows no message.
    if (Options_Headless || GameData_Hooks.askForFile == nullptr || !GameData_Hooks.askForFile(&path) || path.empty()) {
      GameData_ExitProcess(1);
      return false;
    }
    Platform_ConsolePrintf(PlatformConsole::Debug, "RunnerLoadGame() - %s\n", path.c_str());
  }
  // With an empty path the earlier file name stays in place, and the failure message at the end
  // prints it.
  if (!path.empty()) {
    GameData_SetFileName(path.c_str());
    if (GameData_Hooks.setWorkingDirectory) GameData_Hooks.setWorkingDirectory(path.c_str());
  }

  Platform_ConsolePrintf(PlatformConsole::Debug, "ZqrG Game launching. Game file: %s\n", path.c_str());
  const std::string optionsPath = GameData_OptionsPathFor(path);
  if (!optionsPath.empty()) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Checking if INIFile exists at %s\n", optionsPath.c_str());
    if (LoadSave_FileExistsAtPath(optionsPath.c_str())) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "INIFile %s Exists, loading....\n", optionsPath.c_str());
      OptionsIni_ReadFile(optionsPath.c_str());
    }
  }

  const std::string debugPath = GameData_DebugPathFor(path);
  if (!debugPath.empty() && LoadSave_FileExistsAtPath(debugPath.c_str())) {
    // This buffer is freed at the end of the block, so the pointer passed on is valid only during
    // the call. A failed read is passed over and start-up goes on.
    std::string bytes;
    if (LoadSave_ReadWholeFile(debugPath.c_str(), &bytes))
      GameData_LoadDebugImage(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
  }

  Platform_ConsolePrintf(PlatformConsole::Debug, "Reading File %s\n", path.c_str());
  // An image that is already set is kept, and the file is not read.
  if (GameData_Image() == nullptr && !path.empty()) {
    std::string bytes;
    const bool read = LoadSave_ReadWholeFile(path.c_str(), &bytes);
    (void)fromBundle;  // the path was resolved under its root above
    // The limit leaves room for the spare byte within 32 bits: the largest accepted size,
    // 4294967294, needs a block of 4294967295.
    if (read && bytes.size() < UINT32_MAX) {
      // One block for the whole run; a spare NUL after the last byte.
      auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(bytes.size() + 1, __FILE__, __LINE__, true));
      if (block) {
        std::memcpy(block, bytes.data(), bytes.size());
        // The recorded size leaves out the spare NUL.
        GameData_SetImage(block, uint32_t(bytes.size()));
        Platform_ConsolePrintf(PlatformConsole::Debug, "Loaded File %s(%d)\n", path.c_str(), int32_t(bytes.size()));
      }
    } else {
      Platform_ConsolePrintf(PlatformConsole::Debug, "FAILED to load File %s\n", path.c_str());
    }
  }
  // Testing the image covers every way to get here without one: an empty path, a failed read or a
  // failed allocation.
  if (GameData_Image() != nullptr) return true;
  const std::string message = "Unable to find game!!: " + GameData_FileName();
  GameData_ShowMessage(message.c_str());
  GameData_ExitProcess(1);
  return false;
}

bool InitGraphics() {
  Platform_ConsolePrintf(PlatformConsole::Debug, "GR_D3D_Init()\n");
  const GameDataHeader& h = GameData_Header;
  // A hook that returns false stops the function before the texture steps.
  if (GameData_Hooks.graphicsInit &&
      !GameData_Hooks.graphicsInit(int32_t(h.windowWidth), int32_t(h.windowHeight), h.windowFlags))
    return false;
  Platform_ConsolePrintf(PlatformConsole::Debug, "Tileset_InitTextures()\n");
  if (GameData_Hooks.tilesetInitTextures) GameData_Hooks.tilesetInitTextures();
  Platform_ConsolePrintf(PlatformConsole::Debug, "Sprite_InitTextures()\n");
  if (GameData_Hooks.spriteInitTextures) GameData_Hooks.spriteInitTextures();
  return true;
}

bool PrepareGame() {
  const GameDataHooks& hooks = GameData_Hooks;
  auto info = [](const char* text) { Platform_ConsoleWrite(PlatformConsole::Debug, text); };
  // Returns false so that a step can report and leave in one statement; the steps already done are
  // not undone.
  auto fail = [](const char* text) {
    GameData_ShowMessage(text);
    return false;
  };
  info("Audio_Init()\n");
  if (hooks.audioInit) hooks.audioInit();
  // Gamepad_InstallHooks points this at Gamepad_Init, which builds the slot table.
  if (hooks.gamepadInit) hooks.gamepadInit();
  info("Game_Prepare()\n");
  if (hooks.gamePrepare) hooks.gamePrepare();
  info("Script_Prepare() \n");
  if (!Script_Prepare()) return fail("Failed to compile the scripts.");
  info("TimeLine_Prepare() \n");
  if (hooks.timeLinePrepare && !hooks.timeLinePrepare())
    return fail("Failed to compile the actions in the time lines.");
  info("Object_Prepare() \n");
  if (hooks.objectPrepare && !hooks.objectPrepare()) return fail("Failed to compile the actions in the objects.");
  info("Room_Prepare() \n");
  if (hooks.sequencePrepare && !hooks.sequencePrepare()) return fail("Failed to prepare Sequences");
  if (hooks.pushRenderStates) hooks.pushRenderStates();
  info("Finished PrepareGame() \n");
  return true;
}
