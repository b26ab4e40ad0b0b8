// Installs the run area once: the "Zelvon..", "Interaction.." and "Time.."
// groups, the window, input, time-source and timeline hooks, the printing
// consoles and the hooks of lower areas that the run area's services fill.
#include "engine/run/RunRegister.h"

#include "engine/data/DataRegister.h"
#include "engine/data/FileRoots.h"
#include "engine/data/FileSystem.h"
#include "engine/data/GameSave.h"
#include "engine/object/ObjectRegister.h"
#include "engine/run/CommandLine.h"
#include "engine/run/Dialogs.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Gamepad.h"
#include "engine/run/GamepadBuiltins.h"
#include "engine/run/Gesture.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/run/InputRecorder.h"
#include "engine/run/InteractionGroup.h"
#include "engine/run/JobManager.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/ProcessChange.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/run/Runner.h"
#include "engine/run/TagManager.h"
#include "engine/run/TimeLine.h"
#include "engine/run/TimeSource.h"
#include "engine/run/VirtualKeys.h"
#include "engine/run/Window.h"
#include "engine/run/WindowControl.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/script/extensions/RunnerInterface.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMContext.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CoreBuiltins.h"
#include "engine/value/GCThread.h"

namespace {

BuiltinGroupRegister g_runResourceBase = nullptr;
bool (*g_runCountsNext)(ResourceFamily family, ResourceCounts* out) = nullptr;

// Time sources and timelines for "ResourceCounts"; other families go on.
bool RunResourceCounts(ResourceFamily family, ResourceCounts* out) {
  switch (family) {
    case ResourceFamily::TimeSources:
      out->count = TimeSource_Count();
      return true;
    case ResourceFamily::Timelines:
      out->count = TimeLine_CountExisting();
      return true;
    default:
      return g_runCountsNext && g_runCountsNext(family, out);
  }
}

// The Resource group as the lower areas list it, with the run area's
// timeline and tag bodies.
void ResourceWithRunBodies() {
  if (g_runResourceBase) g_runResourceBase();
  TimeLine_BindBuiltins();
  Tags_BindBuiltins();
}

BuiltinGroupRegister g_miscBeforeRun = nullptr;
BuiltinGroupRegister g_gameBeforeRun = nullptr;

// "Game..": the object area's list, with game_change's body.
void GameGroupWithProcessChange() {
  if (g_gameBeforeRun) g_gameBeforeRun();
  GameGroup_BindProcessChange();
}

// "Misc..": the lower areas' list, with the clipboard and window-handle bodies.
void MiscGroupWithWindow() {
  if (g_miscBeforeRun) g_miscBeforeRun();
  WindowControl_BindBuiltins();
}

}  // namespace

void Run_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Data_Register();
  Object_Register();
  BuiltinGroup_Install(BUILTIN_GROUP_ZELVON, &ZelvonGroup_Register);
  BuiltinGroup_Install(BUILTIN_GROUP_INTERACTION, &Function_Interaction_Init);
  Dialogs_Register();
  g_miscBeforeRun = BuiltinGroup_Install(BUILTIN_GROUP_MISC, &MiscGroupWithWindow);
  g_gameBeforeRun = BuiltinGroup_Install(BUILTIN_GROUP_GAME, &GameGroupWithProcessChange);
  BuiltinGroup_Install(BUILTIN_GROUP_TIME, &Function_Time_Register);
  BuiltinGroup_Install(BUILTIN_GROUP_GAMEPAD, &Gamepad_RegisterBuiltins);
  g_runResourceBase = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceWithRunBodies);
  Console_Install();
  BuiltinVariable_Hooks.saveAreaDirectory = &SaveArea_GetDirectory;
  BuiltinVariable_Hooks.registerOsSet = &OSVariables_Register;
  VirtualKey_Reset();
  BuiltinVariable_Hooks.tempDirectory = &TempDir_Get;
  BuiltinVariable_Hooks.cacheDirectory = &CacheDir_Get;
  BuiltinVariable_Hooks.programPath = &Program_GetPath;
  GameOptions_Hooks.readWindowsSection = &Options_ReadWindowsSection;
  LoadSave_SetJobPush(&Jobs_Push);
  FileSystem_Hooks.parameterCount = &CommandLine_ParameterCount;
  FileSystem_Hooks.parameter = &CommandLine_Parameter;

  // The frame loop, its clock and the new-room value.
  RunHooks_InstallDefaults(&Run_Hooks);
  Run_Hooks.extensionInitialize = &Extension_Initialize;
  Run_Hooks.extensionFinalize = &Extension_Finalize;
  // "VM Init": the interpreter's breakpoint slots start free.
  Run_Hooks.interpreterInit = &VM_Init;
  RunnerInterface_AddFiller([](ZqrRunnerInterface* t) { t->SaveArea_GetDirectory = &SaveArea_GetDirectory; });
  RunServices_Hooks.preGraphicsInit = [](const char* file, const char* arg) {
    return Extension_PreGraphicsInit(file, "PreGraphicsInitialisation", arg);
  };
  // The window, its messages, the splash and keyboard and mouse input.
  Window_InstallRunHooks();
  if (Run_Hooks.gameLoadApply == nullptr) Run_Hooks.gameLoadApply = [] { GameSave_Apply(); };
  Run_Hooks.timeSources = [] { Dispatch_TimeSources(Frame_Timing.stepTime); };
  Run_Hooks.timeSourcesAdvanceRoots = &TimeSource_AdvanceRealTime;
  Run_Hooks.timeSourceResetRoot = &TimeSource_ResetDeferred;
  TimeLine_InstallHooks();
  Tags_InstallHooks();
  Gamepad_InstallHooks();
  // Virtual keys, input recording and gestures.
  IO_Hooks.virtualKeyProcess = &VirtualKey_Process;
  Run_Hooks.virtualKeysDraw = &VirtualKey_Draw;
  InputRecorder_InstallHooks();
  InputEvent_Hooks.gestureProcessFrame = &Gesture_ProcessFrame;
  BuiltinVariable_Hooks.eventData = &Gesture_EventData;
  GameSave_Hooks.virtualKeys = {&VirtualKey_WriteState, &VirtualKey_StageState, &VirtualKey_ApplyStaged,
                                &VirtualKey_DiscardStaged};
  g_runCountsNext = Misc_Hooks.resourceCounts;
  Misc_Hooks.resourceCounts = &RunResourceCounts;
  CoreBuiltins_Hooks.timeSourceExists = [](int32_t id) { return TimeSource_Exists(uint32_t(id)); };
  GameData_Hooks.gamePrepare = &Game_Prepare;
  GameData_Hooks.gameClockSetFPS = [](double fps) { GameClock_SetFPS(GameClock_Main(), fps); };
  Room_Hooks.gameClockGetFPS = [] { return GameClock_GetFPS(GameClock_Main()); };
  Room_Hooks.gameClockSetFPS = [](double fps) { GameClock_SetFPS(GameClock_Main(), fps); };
  Room_Hooks.newRoom = [] { return Run_NewRoom; };
  // Global initialisers stop once one of them has ended the game.
  if (Code_Hooks.gameEndRequested == nullptr) Code_Hooks.gameEndRequested = [] { return Run_NewRoom == ROOM_END_GAME; };
  BuiltinVariable_Hooks.microseconds = &Timing_Microseconds;
  BuiltinVariable_Hooks.fps = [] { return double(Frame_Timing.framesLastSecond); };
  BuiltinVariable_Hooks.fpsReal = [] { return double(Frame_Timing.realFps); };
  BuiltinVariable_Hooks.deltaTime = [] { return double(Frame_Timing.stepTime); };
  if (BuiltinVariable_Hooks.applicationSurface == nullptr)
    BuiltinVariable_Hooks.applicationSurface = [] { return Runner_ApplicationSurface; };
  // A script error that ends the game: input is dropped, then the game ends
  // after the error (-400) and the loop takes a quit.
  CodeEntriesError_Hooks.clearInput = &IO_Clear;
  CodeEntriesError_Hooks.requestQuit = [] {
    Run_NewRoom = ROOM_ABORT_GAME;
    Runner_PostQuit();
  };
  // Long-running interpreted code keeps the window answering.
  VM_Hooks.processMessages = [] { Window_ProcessMessages(); };
  // The frame wait's final spin answers the window too, so a close during the
  // wait ends the loop before the next step.
  Timing_PumpMessages = [] { Window_ProcessMessages(); };
  GameData_Hooks.showMessageBox = [](const char* text) { ShowMessageBox(text); };
  GameOptions_Hooks.setWindowColour = &Window_SetColour;
  ProcessChange_Hooks.leaveFullScreen = [] { Window_SetFullscreen(false); };
  // Mouse events test GUI-layer instances at the GUI position.
  InputEvent_Hooks.guiTransform = [](float* x, float* y) {
    const float wx = *x, wy = *y;
    *x = GUI_TransformX(wx, wy);
    *y = GUI_TransformY(wx, wy);
  };
  GCThread_Hooks.gameFPS = [] { return GameClock_GetFPS(GameClock_Main()); };
}
