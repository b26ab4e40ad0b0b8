// The start sequence and the shutdown. Progress texts go to the progress
// console (silent unless "-debugoutput"), ordinary texts to the output
// console, failures to the debug console; each step of an area above this
// one is a Run_Hooks entry, skipped while empty.
#include "engine/run/Runner.h"
#include "engine/run/TagManager.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "engine/data/Async.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/data/HighScore.h"
#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/MotionPlanning.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PersistentInstances.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Directory.h"
#include "engine/platform/PlatformFile.h"
#include "engine/platform/Thread.h"
#include "engine/run/CommandLine.h"
#include "engine/run/DeferredDelete.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/GameLoad.h"
#include "engine/run/Gesture.h"
#include "engine/run/IO.h"
#include "engine/run/InputRecorder.h"
#include "engine/run/JobManager.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/run/TimeSource.h"
#include "engine/run/Window.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/ScriptError.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/script/builtins/DateBuiltins.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/GC.h"
#include "engine/value/GCThread.h"
#include "engine/value/Hash.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Random.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/Variable.h"

int32_t Runner_ExitCode = 0;
bool Runner_Relaunch = false;
int32_t Runner_ApplicationSurface = kNoApplicationSurface;
int64_t Runner_RandomSeed = 0;

namespace {

// A headless run's calendar starts at a fixed moment and follows the engine's
// clock, so that scripts which seed from the date repeat as well.
constexpr int64_t kHeadlessEpoch = 1767225600;  // 2026-01-01 00:00:00 UTC
int64_t HeadlessDate() { return kHeadlessEpoch + Platform_ClockNow() / 1000000; }

// The command line of the next pass: argv on the first, the relaunch line after.
std::string g_relaunchLine;
bool g_timerRaised = false;
int32_t g_timerPeriod = 0;
int32_t g_savedSleepMargin = 10;

// The smallest timer period this system offers, within 1 to 1,000 ms.
constexpr int32_t kTimerPeriodMin = 1;

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string cwd = PlatformFile_WorkingDirectory();
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + path;
}

std::string ProgramFolder() {
  std::string path = Program_GetPath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The system's range of timer periods, in milliseconds.
constexpr int32_t kTimerPeriodMax = 1000;

void RaiseTimerResolution() { Timer_SetResolution(kTimerPeriodMin); }

void RestoreTimerResolution() { Timer_SetResolution(0); }

void ShowSplash() {
  const RunHooks& h = Run_Hooks;
  if (Options_Headless || h.splashPresent == nullptr || !h.splashPresent()) return;
  for (int32_t frame = 0; frame < 5; ++frame) {
    if (h.beginFrame) h.beginFrame();
    if (h.clearFrame) h.clearFrame(0xFF000000u);
    if (h.splashDrawFrame) h.splashDrawFrame(frame);
    if (h.presentFrame) h.presentFrame(true);
    Window_ProcessMessages();
  }
  if (h.splashRelease) h.splashRelease();
}

void QueueAudioStatus() {
  if (Run_Hooks.audioStatusEvent) {
    Run_Hooks.audioStatusEvent();
    return;
  }
  const int32_t map =
      DsMap_CreateWithValues(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "unavailable");
  if (map >= 0) Async_QueueEvent(map, ASYNC_EVENT_SYSTEM);
}

// RunnerLoadGame ends the process when it cannot load; here the run ends
// through the shutdown instead, so the temporary folder and the rest go.
int g_loadExitCode = -1;

bool LoadGameFile() {
  void (*const previous)(int) = GameData_Hooks.exitProcess;
  g_loadExitCode = -1;
  GameData_Hooks.exitProcess = [](int code) { g_loadExitCode = code; };
  const bool loaded = RunnerLoadGame();
  GameData_Hooks.exitProcess = previous;
  if (g_loadExitCode >= 0 && previous != nullptr) previous(g_loadExitCode);
  return loaded && g_loadExitCode < 0;
}

// The save area is named after the game, so it exists from the header on;
// the built-in groups registered right after the header read from it (the
// high-score table, the pad mappings), so it is set before they register.
void (*g_registerGroups)() = nullptr;

void SetSaveAreaThenRegisterGroups() {
  LoadSave_SetSaveDirectory(SaveArea_GetDirectory());
  if (g_registerGroups != nullptr) {
    g_registerGroups();
  } else {
    InitQXLFunctions();
  }
}

// The first pass over the file; false, with the reason on the debug console,
// when the file fails it (a failed load, not a script error).
bool PreScanGameFile() {
  g_registerGroups = GameData_Hooks.initQXLFunctions;
  GameData_Hooks.initQXLFunctions = &SetSaveAreaThenRegisterGroups;
  bool scanned = true;
  try {
    Wad_PreScan(GameData_Image(), GameData_Size());
  } catch (const ZqrQXLException& exception) {
    std::string message = exception.what();
    if (message.empty() || message.back() != '\n') message += '\n';
    DebugConsole->Output("%s", message.c_str());
    scanned = false;
  }
  GameData_Hooks.initQXLFunctions = g_registerGroups;
  if (scanned) LoadSave_SetSaveDirectory(SaveArea_GetDirectory());
  return scanned;
}

}  // namespace

int32_t Runner_TimerPeriod() { return g_timerRaised ? g_timerPeriod : 0; }

void Timer_SetResolution(int32_t milliseconds) {
  if (g_timerRaised) {
    g_timerRaised = false;
    DebugConsole->Output("Unsetting previous scheduler resolution of %d\n", g_timerPeriod);
    Timing_SetSleepMargin(g_savedSleepMargin);
  }
  if (milliseconds <= 0) return;
  g_timerPeriod = std::clamp(milliseconds, kTimerPeriodMin, kTimerPeriodMax);
  g_timerRaised = true;
  DebugConsole->Output("Setting scheduler resolution to %d\n", g_timerPeriod);
  g_savedSleepMargin = Timing_SleepMargin;
  // The margin need not be longer than the timer's own granularity.
  if (Timing_SleepMargin > g_timerPeriod) Timing_SetSleepMargin(g_timerPeriod);
}

int32_t Timer_GetResolution() { return g_timerRaised ? g_timerPeriod : -1; }

// ---- game control ------------------------------------------------------------------------

namespace {
bool g_gameEnding = false;
bool g_gameEndScriptsRan = false;

// A game-end script that raises leaves the game not ending, as a finished run does.
class CGameEndingReset {
 public:
  CGameEndingReset() = default;
  ~CGameEndingReset() { g_gameEnding = false; }
  CGameEndingReset(const CGameEndingReset&) = delete;
  CGameEndingReset& operator=(const CGameEndingReset&) = delete;
};
}  // namespace

bool Game_IsEnding() { return g_gameEnding; }

void Game_RequestEnd() {
  g_gameEnding = true;
  // The game-end scripts run once per loaded game, even when one of them ends the game again.
  if (!g_gameEndScriptsRan) {
    g_gameEndScriptsRan = true;
    CInstance* global = reinterpret_cast<CInstance*>(GlobalStruct);
    CGameEndingReset reset;
    for (int32_t index : GameData_GameEndCodes()) {
      const std::unique_ptr<CCode> code = std::make_unique<CCode>(index, 0);
      CHeldValue result;
      Code_ExecuteChecked(global, global, code.get(), &result.v, 0);
    }
  }
  g_gameEnding = false;
  Run_NewRoom = ROOM_END_GAME;
}

void Game_RequestRestart() {
  if (Misc_Hooks.debugLogCapture) Misc_Hooks.debugLogCapture(2, "Game restarted");
  Run_NewRoom = ROOM_RESTART_GAME;
}

// ---- entry ---------------------------------------------------------------------------------

int32_t Runner_Main(int32_t argc, const char* const* argv) {
  Runner_ExitCode = 0;
  Thread_MarkMain();
  Files_MoveAtNames(nullptr);
  bool first = true;
  do {
    Runner_Relaunch = false;
    const std::string beside = ProgramFolder() + "data.win";
    CommandLine_Options.gameFile = File_Exists(beside.c_str()) ? beside : std::string();
    if (first) {
      CommandLine_ParseTokens(argc, argv);
    } else {
      CommandLine_Parse(g_relaunchLine.c_str());
    }
    first = false;
    const CommandLineOptions& o = CommandLine_Options;
    if ((o.minidump || o.fullMinidump) && Run_Hooks.installCrashFilter) Run_Hooks.installCrashFilter();
    const std::string gameFile = AbsolutePath(o.gameFile);
    GameData_SetFileName(gameFile.c_str());
    // The game's folder is the bundle the game reads its own files from.
    const size_t slash = gameFile.rfind('/');
    LoadSave_SetProgramDirectory(slash == std::string::npos ? ProgramFolder().c_str()
                                                            : gameFile.substr(0, slash).c_str());
    if (!Runner_EarlyInit()) return 0;
    if (!g_timerRaised) RaiseTimerResolution();
    try {
      Runner_Init();
      if (!Options_Headless) {
        while (Runner_Running) {
          // Virtual keys hit-test this copy, so a frame sees one set of touches.
          std::memcpy(IO_TouchSnapshot, IO_Pointers, sizeof IO_TouchSnapshot);
          MainLoop_RunFrame();
          if (Platform_IsMainThread()) Window_ProcessMessages();
        }
      }
    } catch (ZqrQXLException& exception) {
      // A script error nothing caught: the game's handler or the report, then the exit.
      Exception_Unhandled(&exception);
    }
    try {
      // Game End and the last rooms' Clean Up events are scripts too.
      if (!Runner_Running) Game_End();
      Runner_LeaveLoop();
      Runner_Shutdown();
    } catch (ZqrQXLException& exception) {
      Exception_Unhandled(&exception);
    }
    Runner_PrepareRelaunch();
    Runner_ResetGlobals();
  } while (Runner_Relaunch);
  RestoreTimerResolution();
  return Runner_ExitCode;
}

// ---- early initialisation ------------------------------------------------------------------

bool Runner_EarlyInit() {
  Timing_Init();
  CRC32_InitTable();
  MemoryManager_EnablePools();
  TempDir_Init();
  Display_Timing = DisplayTimingSettings();
  // No present here waits for a vertical blank: the headless backend has none,
  // and the desktop's GL swap neither sets a swap interval nor blocks on a
  // virtual X server. Frames sleep on the clock on both, or they would run
  // as fast as the swaps go.
  Display_Timing.vsyncAbandoned = true;
  if (CommandLine_Options.wallpaper) Display_Timing.frameWaitEnabled = false;
  if (Run_Hooks.particlesStartup) Run_Hooks.particlesStartup();
  Runner_InitGameGlobals();
  SharedBlock_Attach();
  BuiltinVariable_Init();
  if (Run_Hooks.highScoresInit) Run_Hooks.highScoresInit();
  // A relaunch starts with no instance changes pending from the last game.
  InstanceList_Free(&Instance_ActivationChanged);
  InstanceList_Free(&Instance_ObjectChanged);
  InstanceList_Free(&Instance_DepthChanged);
  BuiltinGroup_RegisterCamera();
  GC_SetHeadless(Options_Headless);
  GC_StartThread();
  Window_ProcessMessages();
  return true;
}

void Runner_InitGameGlobals() {
  BuiltinVariable_ResetGameState();
  BuiltinVars.showScore = 1;
  BuiltinVars.showLives = 0;
  BuiltinVars.showHealth = 0;
  BuiltinVars.score = 0;
  BuiltinVars.lives = -1;
  BuiltinVars.health = 100.0;
  BuiltinVars.transitionKind = 0;
  BuiltinVars.cursorSprite = -1;
  Frame_Timing.drawCounter = 0;
  Runner_DrawEnabled = true;
  Runner_Running = false;
  Runner_QuitSeen = false;
  Runner_WaitForDebugger = false;
  Runner_ApplicationSurface = kNoApplicationSurface;
}

// ---- the start routine -----------------------------------------------------------------------

void Runner_Init() {
  const RunHooks& h = Run_Hooks;
  Thread_MarkMain();
  InfoConsole->Output("Create Error Form\n");
  JobManager_Create();
  MemoryManager_EnablePools();
  InfoConsole->Output(
      "\n***************************************\n*     Zelvon Runner v%d.%d(%d)[r%d]    *\n"
      "***************************************\t \n",
      2024, 11, 0, 226);
  if (GameData_FileName().empty()) {
    // Said on every backend; the open dialog follows only where someone can
    // answer it. Nothing to load and nobody to ask: end through the shutdown.
    DebugConsole->Output("No game file: put data.win beside the runner or name one with -game <file>\n");
    if (Options_Headless || GameData_Hooks.askForFile == nullptr || !Platform_HasDisplay()) {
      Runner_ExitCode = 1;
      return;
    }
  }
  if (!LoadGameFile()) {
    Runner_ExitCode = 1;
    return;
  }
  // Headless runs repeat exactly, so their seed is fixed.
  const bool headless = Options_Headless || Platform_Backend() == PlatformBackend::Headless;
  Runner_RandomSeed = headless ? 0 : int64_t(std::time(nullptr));
  if (headless) Date_TimeSource = &HeadlessDate;

  InfoConsole->Output("Get Resolution\n");
  if (!PreScanGameFile()) {
    DebugConsole->Output("Failed to load the game\n");
    Runner_ExitCode = 1;
    return;
  }
  InfoConsole->Output("Create Window\n");
  const GameDataHeader& header = GameData_Header;
  if (h.windowCreate && !h.windowCreate(int32_t(header.windowWidth), int32_t(header.windowHeight))) {
    Runner_ExitCode = 1;
    return;
  }
  InfoConsole->Output("Init Graphics\n");
  if (!InitGraphics()) {
    // Nothing can run without graphics; the graphics start-up has said why.
    Runner_ExitCode = 1;
    return;
  }
  InfoConsole->Output("IO Init\n");
  if (h.ioInit) h.ioInit();
  InfoConsole->Output("Process Messages\n");
  Window_ProcessMessages();
  InfoConsole->Output("Splash!\n");
  ShowSplash();
  InfoConsole->Output("Start Frame\n");
  if (h.startFrame) h.startFrame();
  InfoConsole->Output("Part Create Textures\n");
  if (h.particleCreateTextures) h.particleCreateTextures();
  InfoConsole->Output("Debug Init Remote Interface\n");
  if (h.debugInit) h.debugInit();
  InfoConsole->Output("VM Init\n");
  if (h.interpreterInit) h.interpreterInit();
  if (Options_WallpaperMode) {
    InfoConsole->Output("Wallpaper Network\n");
    if (h.wallpaperNetworkStart) h.wallpaperNetworkStart();
  }
  InfoConsole->Output("Create Load Form\n");
  InfoConsole->Output("Do The Work\n");
  Random_Seed(uint32_t(Runner_RandomSeed));
  CRC32_InitTable();

  if (!LoadGameData()) {
    DebugConsole->Output("Failed to load the game\n");
    Runner_ExitCode = 1;
  } else {
    OutputConsole->Output("Variable_Global_Init()\n");
    Variable_Global_Init();
    OutputConsole->Output("PrepareGame()\n");
    if (PrepareGame()) {
      OutputConsole->Output("Run_Start\n");
      Run_Start();
      QueueAudioStatus();
    }
  }
  const char* lastError = nullptr;
  const int32_t errors = h.skeletonErrorCount ? h.skeletonErrorCount(&lastError) : 0;
  if (errors > 0) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
                  errors, lastError != nullptr ? lastError : "");
    GameData_ShowMessage(text);
  }
}

void Game_Prepare() {
  const GameDataHeader& header = GameData_Header;
  if (header.hasFrameRate) GameClock_SetFPS(GameClock_Main(), header.frameRate);
  BuiltinVars.lives = -1;
  BuiltinVars.score = 0;
  Frame_Timing.drawCounter = 0;
  BuiltinVars.transitionKind = 0;
  BuiltinVars.cursorSprite = -1;
  if (Run_Hooks.setCursor) Run_Hooks.setCursor(GameOptions_Settings.cursorShown ? 0 : -1);
}

void Run_Start() {
  const RunHooks& h = Run_Hooks;
  if (!Runner_Running) {
    Runner_Running = true;
    Game_Start();
  }
  Runner_WaitForDebugger = false;
  Frame_ResetTiming();
  Window_ProcessMessages();
  OutputConsole->Output("**********************************.\n");
  OutputConsole->Output("Entering main loop.\n");
  OutputConsole->Output("**********************************.\n");
  VM_TraceScripts = CommandLine_Options.trace || GameOptions_Settings.scriptTrace;
  // The quiet switch (the data file's first header byte) leaves every frame unprofiled.
  if (h.profilerSetup && (GameData_Header.debuggerFlags & 1) == 0)
    h.profilerSetup(CommandLine_Options.profileDumpFile.c_str(), CommandLine_Options.profileFrames);
  if (h.debuggerAwaited && h.debuggerAwaited()) {
    Runner_WaitForDebugger = true;
    OutputConsole->Output("...Waiting for debugger to connect...\n");
  }
}

bool Game_Start() {
  const RunHooks& h = Run_Hooks;
  if (h.effectsInit) h.effectsInit();
  OutputConsole->Output("Done g_EffectsManager.Init()\n");
  if (h.renderStatesRepush) h.renderStatesRepush();
  OutputConsole->Output("Done RenderStateManager\n");
  ObjectLists_Build();
  OutputConsole->Output("Done ObjectLists\n");
  if (h.extensionInitialize && !h.extensionInitialize()) return false;
  OutputConsole->Output("Done Extension_Initialize\n");
  if (h.roomTableResize) h.roomTableResize(h.roomCount ? h.roomCount() : 0);
  if (PersistentInstances_Count() > 0) {
    OutputConsole->Output("Doing Persistent Instances\n");
    PersistentInstances_Free();
    OutputConsole->Output("Done Persistent Instances\n");
  }
  PersistentInstances_Clear();
  if (h.debuggerAwaited && h.debuggerAwaited()) return true;
  int32_t room = Run_NewRoom;
  if (room == ROOM_END_GAME || room == ROOM_ABORT_GAME) {
    DebugConsole->Output("Game ended before loading first room\n");
    Runner_Running = false;
    return true;
  }
  if (room == ROOM_NONE || room == ROOM_RESTART_GAME)
    room = Room_Hooks.roomOrderFirst ? Room_Hooks.roomOrderFirst() : -1;
  OutputConsole->Output("About to startroom\n");
  // The room start owns the request from here; without one it would be acted on forever.
  Run_NewRoom = ROOM_NONE;
  if (h.roomStart) h.roomStart(room, true);
  if (Run_NewRoom >= 0 && h.roomSwitch) h.roomSwitch(Run_NewRoom);
  return true;
}

void Game_End() {
  const RunHooks& h = Run_Hooks;
  if (h.roomEnd) h.roomEnd(true);
  if (h.roomFreeRunning) h.roomFreeRunning();
  if (h.particlesShutdown) h.particlesShutdown();
  if (h.networkShutdown) h.networkShutdown();
  if (h.extensionFinalize && !h.extensionFinalize()) return;
  if (h.setCursor) h.setCursor(0);
  if (h.audioStopAll) h.audioStopAll();
  if (h.drawingDefaults) h.drawingDefaults();
  if (h.renderStatesDefault) h.renderStatesDefault();
  Collision_ResetTrees();
  if (h.effectsReset) h.effectsReset();
  if (h.timeSourceResetRoot) h.timeSourceResetRoot();
  Gesture_Shutdown();
  GC_Collect(3);
}

void Runner_LeaveLoop() {
  if (Run_Hooks.ioEnd) Run_Hooks.ioEnd();
  if (Run_Hooks.profilerShutdown) Run_Hooks.profilerShutdown();
}

void Runner_Shutdown() {
  const RunHooks& h = Run_Hooks;
  Async_ForgetRequests();
  // Freeing rooms runs Clean Up events, whose scripts may still call built-ins.
  if (h.roomFreeAll) h.roomFreeAll();
  PersistentInstances_Free();
  HighScore_Save();
  BuiltinFunction_Free();
  Collision_FreeTrees();
  ObjectLists_Free();
  Object_FreeAll();
  MotionGrid_FreeAll();
  TimeSource_DestroyAll();
  TempDir_Delete();
  Script_Free();
  // Function statics belong to the run: a relaunch in this process starts
  // every script's statics afresh, as a new process would.
  ScriptRegistry_ForgetStaticStructs();
  // So are the methods `method` keeps by function id: they live in this
  // run's globals, which the next world's collector frees.
  Method_ResetCache();
  if (h.shutdownAreas) h.shutdownAreas();
  // The device is gone; the window it presented to goes last.
  Window_Destroy();
  // The image lived for the whole run; the reader only forgets it.
  uint8_t* image = GameData_Image();
  GameData_Free();
  if (image != nullptr) MemoryManager_Release(image);
  DS_FreeAll();
  JobManager_Destroy();
  GC_FinalCollect();
  // Holders of arrays the last sweep freed wait for a batch, which comes only
  // with a later sweep: none follows here, so they go now.
  GCThread_Drain();
  GCThread_Stop();
}

void Runner_PrepareRelaunch() {
  CommandLineOptions& o = CommandLine_Options;
  if (o.exitFile.empty()) return;
  g_relaunchLine = CommandLine_RelaunchLine(o.exitFile);
  o.exitFile.clear();
  Runner_Relaunch = true;
  SaveArea_Reset();
  GameData_Header.gameName.clear();
}

void Runner_ResetGlobals() {
  GameData_SetFileName(nullptr);
  BuiltinVariable_ResetWorkingDirectory();
  Services_ResetPaths();
  LoadSave_SetProgramDirectory(nullptr);
  LoadSave_SetSaveDirectory(nullptr);
  GameData_Header = GameDataHeader();
  Runner_ApplicationSurface = kNoApplicationSurface;
  Run_NewRoom = ROOM_NONE;
  g_gameEndScriptsRan = false;
  // The next run opens a new window with fresh input.
  Window_ResetAll();
  IO_ResetAll();
  Gesture_ResetAll();
  InputRecorder_Reset();
  // The tag table points into the data file's image, which goes with the run;
  // a next game without tags would look its names up in freed memory.
  TagManager_Get().Reset();
  GC_FinalCollect();
  DeferredDelete_FreeAll();
}
