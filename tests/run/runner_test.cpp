// The start sequence run in this process from a data file the writer built:
// the console transcript, the game-state defaults, "-headless", the relaunch
// of "-exit", and the ways a start fails. Areas above this one are fakes in
// Run_Hooks that note what the sequence asked of them.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/CommandLine.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/run/Runner.h"
#include "engine/run/Window.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/DateBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCThread.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Struct.h"
#include "tools/datafile/DataFileWriter.h"

namespace runner_test {

namespace {

std::vector<std::string> g_calls;
void Call(const std::string& what) { g_calls.push_back(what); }

class RunnerTest : public ::testing::Test {
 protected:
  bool emptyTable_ = false;
  void SetUp() override {
    emptyTable_ = BuiltinFunction_Count() == 0;
    savedRun_ = Run_Hooks;
    savedRoom_ = Room_Hooks;
    savedData_ = GameData_Hooks;
    automatic_ = GC_IsAutomatic();
    margin_ = Timing_SleepMargin;
    savedDate_ = Date_TimeSource;
    g_calls.clear();
    Run_Hooks.installCrashFilter = nullptr;  // no signal handlers in the test process
    Run_Hooks.roomStart = [](int32_t room, bool gameStart) {
      Call("roomStart " + std::to_string(room) + (gameStart ? " game" : ""));
    };
    Run_Hooks.roomEnd = [](bool gameEnd) { Call(gameEnd ? "roomEnd game" : "roomEnd"); };
    Run_Hooks.startFrame = [] { Call("startFrame"); };
    Room_Hooks.roomOrderFirst = [] { return 2; };
    Code_SetLinkRecord(nullptr);
    char templ[] = "/tmp/runner_testXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    // The save area goes inside the test's folder.
    const char* previous = getenv("ENGINE_SAVE_ROOT");
    hadSaveRoot_ = previous != nullptr;
    if (hadSaveRoot_) savedSaveRoot_ = previous;
    setenv("ENGINE_SAVE_ROOT", (dir_ + "/save").c_str(), 1);
  }
  void TearDown() override {
    if (emptyTable_) BuiltinFunction_Free();  // a loaded game filled it; later tests test for an empty table
    Run_Hooks = savedRun_;
    Room_Hooks = savedRoom_;
    GameData_Hooks = savedData_;
    CommandLine_ResetAll();
    Options_Headless = false;
    Options_InAWindow = false;
    Options_WallpaperMode = false;
    CommandLine_Given = {};
    GameOptions_Settings = GameOptionSettings();
    Console_ResetFiles();
    GC_SetHeadless(false);
    GC_SetAutomatic(automatic_);
    Timing_SetSleepMargin(margin_);
    Date_TimeSource = savedDate_;
    Frame_QuitAfter = 0;
    GameClock_SetFPS(GameClock_Main(), 0.0);
    Frame_Timing = FrameTiming();
    Display_Timing = DisplayTimingSettings();
    Runner_Running = false;
    Runner_QuitSeen = false;
    Runner_ExitCode = 0;
    LoadSave_SetProgramDirectory(nullptr);
    LoadSave_SetSaveDirectory(nullptr);
    for (const std::string& f : files_) PlatformFile_Remove(f.c_str());
    rmdir((dir_ + "/save").c_str());
    rmdir(dir_.c_str());
    if (hadSaveRoot_) {
      setenv("ENGINE_SAVE_ROOT", savedSaveRoot_.c_str(), 1);
    } else {
      unsetenv("ENGINE_SAVE_ROOT");
    }
  }

  // A game file of the newest layout: a header and nothing else.
  std::string WriteGame(const char* name, bool damaged = false) {
    CDataFileWriter w;
    DataFileHeaderDesc h;
    h.gameName = "roadtrip";
    h.roomOrder = {2, 5};
    h.frameRate = 60.0f;
    DataFileWrite_GEN8(w, h);
    DataFileImage image = w.Finish();
    if (damaged) image.Truncate(image.Size() - 12);
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(PlatformFile_WriteWholeFile(path.c_str(), image.Data(), image.Size()));
    files_.push_back(path);
    return path;
  }
  std::string Path(const char* name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  int32_t Run(std::vector<std::string> args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return Runner_Main(int32_t(argv.size()), argv.data());
  }

  std::string dir_;
  std::vector<std::string> files_;
  RunHooks savedRun_{};
  RoomHooks savedRoom_{};
  GameDataHooks savedData_{};
  bool automatic_ = true;
  int32_t margin_ = 10;
  int64_t (*savedDate_)() = nullptr;
  bool hadSaveRoot_ = false;
  std::string savedSaveRoot_;
  // Whatever the backend, the runs here read a clock that only sleeps move.
  CVirtualClock clock_{5000000};
  CClockOverride override_{&clock_};
};

// What the output stream shows; the save area's line is added where it goes.
const char* const kGoldenTranscript =
    "Create Error Form\n"
    "\n***************************************\n"
    "*     Zelvon Runner v2024.11(0)[r226]    *\n"
    "***************************************\t \n"
    "Get Resolution\n"
    "SavePrePend = %SAVE%\n"
    "HighScore..Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound..Physics.."
    "Gamepad..Buffers..Networking..Shaders..Zelvon..Multiplayer..Fini\n"
    "Create Window\n"
    "AdjustWindowRectEx\n"
    "RegisterClassEx\n"
    "CreateWindowEx\n"
    "Init Graphics\n"
    "IO Init\n"
    "Process Messages\n"
    "Splash!\n"
    "Start Frame\n"
    "Part Create Textures\n"
    "Debug Init Remote Interface\n"
    "VM Init\n"
    "Create Load Form\n"
    "Do The Work\n"
    "Variable_Global_Init()\n"
    "PrepareGame()\n"
    "Attempting to set gamepadcount to 12\n"
    "Preparing 0 objects:\n"
    "Run_Start\n"
    "Done g_EffectsManager.Init()\n"
    "Done RenderStateManager\n"
    "CreateColPairs took 0.000000s 0 usecs for 0 object types obj_col_numb=0 physobjcount=0 resizes 0 final size 0\n"
    "Done ObjectLists\n"
    "Done Extension_Initialize\n"
    "About to startroom\n"
    "**********************************.\n"
    "Entering main loop.\n"
    "**********************************.\n";

TEST_F(RunnerTest, GoldenConsoleTranscriptOfAHeadlessStart) {
  const std::string game = WriteGame("data.win");
  const std::string log = Path("debug.log");
  std::string transcript;
  {
    CConsoleCapture output(PlatformConsole::Output);
    CConsoleCapture others(PlatformConsole::Debug);
    Run_Hooks.debugInit = [] { Call("debugInit"); };
    EXPECT_EQ(Run({"runner", "-game", game, "-debugoutput", log, "-headless"}), 0);
    transcript = output.Text();
  }
  std::string golden = kGoldenTranscript;
  golden.replace(golden.find("%SAVE%"), 6, dir_ + "/save/");
  EXPECT_EQ(transcript, golden);
  EXPECT_EQ(Runner_RandomSeed, 0);  // headless runs repeat
  // ... and so does their calendar: a fixed start on the engine's clock.
  const int64_t start = Date_TimeSource();
  Platform_ClockSleep(3000000);
  EXPECT_EQ(Date_TimeSource() - start, 3);
  EXPECT_EQ(start, 1767225600 + Platform_ClockNow() / 1000000 - 3);
  // "-headless": the first room started, then shutdown with no frame and no game end.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"startFrame", "debugInit", "roomStart 2 game"}));
  // The debug console wrote its file too.
  std::string written;
  ASSERT_TRUE(LoadSave_ReadWholeFile(log.c_str(), &written));
  EXPECT_NE(written.find("Unsetting previous scheduler resolution of 1\n"), std::string::npos);
}

TEST_F(RunnerTest, FramesRunUntilTheQuitThenTheGameEnds) {
  const std::string game = WriteGame("data.win");
  Run_Hooks.startFrame = nullptr;
  Run_Hooks.step = [](int32_t kind) {
    if (kind == 0) Call("step");
  };
  Frame_QuitAfter = 3;
  CConsoleCapture quiet;
  EXPECT_EQ(Run({"runner", "-game", game}), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"roomStart 2 game", "step", "step", "step", "roomEnd game"}));
  EXPECT_TRUE(Runner_QuitSeen);
}

// A frame's collection sweeps a dead array and queues its holder for the
// next batch; when no later collection of the run sweeps anything, that batch
// never comes, so the shutdown deletes the queued holders itself.
TEST_F(RunnerTest, TheShutdownDeletesTheArrayHoldersTheLastSweepQueued) {
  const std::string game = WriteGame("data.win");
  Run_Hooks.startFrame = nullptr;
  Run_Hooks.step = [](int32_t kind) {
    if (kind != 0) return;
    // A struct and an array that hold each other and nothing else refers
    // to: only a collection frees them.
    ZqrObjectBase* owner = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(owner);
    RValue items;
    items.flags = 0;
    RValue_InitUndefined(&items);
    RValue back;
    back.flags = 0;
    RValue_InitObject(&back, owner);
    GCOwnerStack_Push(owner);
    RValue_ArrayAssign(&items, &back, nullptr, 9);
    GCOwnerStack_PopOne();
    owner->SetNamedValue("items", &items, RVALUE_FLAG_ALL_PROPERTIES);
    RValue_Free(&items);
  };
  Frame_QuitAfter = 1;
  CConsoleCapture quiet;
  EXPECT_EQ(Run({"runner", "-game", game}), 0);
  EXPECT_EQ(GCThread_QueuedArrayCount(), 0u);
}

TEST_F(RunnerTest, TheTraceSwitchReachesTheInterpreter) {
  const std::string game = WriteGame("data.win");
  CConsoleCapture quiet;
  for (const bool traced : {true, false}) {
    std::vector<const char*> args = {"runner", "-game", game.c_str(), "-headless"};
    if (traced) args.push_back("-trace");
    EXPECT_EQ(Run(std::vector<std::string>(args.begin(), args.end())), 0);
    EXPECT_EQ(VM_TraceScripts, traced);
  }
}

TEST_F(RunnerTest, ExitRunsTheWholeSequenceAgainWithTheNextGame) {
  const std::string first = WriteGame("first.win");
  const std::string second = WriteGame("second file.win");
  Run_Hooks.startFrame = nullptr;
  // The relaunch line carries only the game: the second run has frames.
  Frame_QuitAfter = 2;
  CConsoleCapture quiet;
  EXPECT_EQ(Run({"runner", "-game", first, "-exit", second, "-headless"}), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"roomStart 2 game", "roomStart 2 game", "roomEnd game"}));
  EXPECT_EQ(CommandLine_Options.gameFile, second);
  // The second pass read the relaunch line: "-game" and the quoted file.
  ASSERT_EQ(CommandLine_ParameterCount(), 2);
  EXPECT_EQ(std::string(CommandLine_Parameter(0)), "-game");
  EXPECT_EQ(std::string(CommandLine_Parameter(1)), second);
  EXPECT_EQ(CommandLine_Options.exitFile, "");
  // Each run's state went with it.
  EXPECT_EQ(BuiltinVariable_WorkingDirectory(), nullptr);
  EXPECT_EQ(GameData_Image(), nullptr);
  const std::string text = quiet.Text();
  const size_t firstEntry = text.find("Entering main loop.");
  ASSERT_NE(firstEntry, std::string::npos);
  EXPECT_NE(text.find("Entering main loop.", firstEntry + 1), std::string::npos);
}

// A script error nothing catches in the Game End or the Clean Up of the last
// rooms ends the game with the error report and exit code 1, as one in the
// frame loop does, instead of escaping the runner. The run goes in a child.
TEST_F(RunnerTest, AnErrorAfterTheLoopEndsWithTheReport) {
  const std::string game = WriteGame("data.win");
  Run_Hooks.startFrame = nullptr;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* where;
    void (*raise)();
  } cases[] = {
      {"game end", [] { Run_Hooks.roomEnd = [](bool gameEnd) { if (gameEnd) Error_Raise("game end failed"); }; }},
      {"clean up", [] { Run_Hooks.roomFreeAll = [] { Error_Raise("clean up failed"); }; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const auto run = [&] {
      c.raise();
      Frame_QuitAfter = 2;
      Run({"runner", "-game", game});
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), std::string(c.where) + " failed");
  }
}

TEST_F(RunnerTest, FailedStartsEndWithExitCodeOne) {
  CConsoleCapture capture;
  // A file that fails its first pass says why, then that the load failed.
  const std::string damaged = WriteGame("damaged.win", true);
  EXPECT_EQ(Run({"runner", "-game", damaged, "-headless"}), 1);
  const std::string text = capture.Text();
  const size_t reason = text.find("Corrupt game data: the file ends at offset ");
  const size_t raised = text.find("Error attempting to load wad file with unexpected size ");
  const size_t failed = text.find("Failed to load the game\n");
  ASSERT_NE(reason, std::string::npos) << text;
  ASSERT_NE(raised, std::string::npos) << text;
  ASSERT_NE(failed, std::string::npos) << text;
  EXPECT_LT(reason, raised);
  EXPECT_LT(raised, failed);
  // The game never ran, so it ends (and no room started).
  EXPECT_EQ(g_calls, std::vector<std::string>{"roomEnd game"});

  // No game file: said with or without "-headless", and the open dialog is
  // not shown where no display can answer it (tests run headless).
  GameData_Hooks.askForFile = [](std::string*) {
    Call("askForFile");
    return false;
  };
  for (const bool headlessOption : {true, false}) {
    SCOPED_TRACE(headlessOption);
    capture.Clear();
    g_calls.clear();
    EXPECT_EQ(headlessOption ? Run({"runner", "-headless"}) : Run({"runner"}), 1);
    EXPECT_NE(capture.Text().find("No game file: put data.win beside the runner or name one with -game <file>\n"),
              std::string::npos);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "askForFile"), 0);
  }

  // A graphics start that fails.
  const std::string game = WriteGame("data.win");
  GameData_Hooks.graphicsInit = [](int32_t, int32_t, uint32_t) { return false; };
  g_calls.clear();
  EXPECT_EQ(Run({"runner", "-game", game, "-headless"}), 1);
  EXPECT_EQ(g_calls, std::vector<std::string>{"roomEnd game"});
}

// The save area is named after the game, and the built-in groups that read
// from it (the high-score table, the pad mappings) register right after the
// header: by then it exists, with no ENGINE_SAVE_ROOT to stand in for it.
TEST_F(RunnerTest, SaveAreaExistsWhenTheBuiltinGroupsRegister) {
  const std::string game = WriteGame("data.win");
  const char* xdg = getenv("XDG_DATA_HOME");
  const std::string savedXdg = xdg != nullptr ? xdg : "";
  unsetenv("ENGINE_SAVE_ROOT");
  setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
  static std::string seen;
  seen = "not registered";
  GameData_Hooks.initQXLFunctions = [] { seen = LoadSave_SaveDirectory(); };
  CConsoleCapture capture;
  EXPECT_EQ(Run({"runner", "-game", game, "-headless"}), 0);
  EXPECT_EQ(seen, dir_ + "/xdg/roadtrip/");
  EXPECT_EQ(capture.Text().find("Error! not allowing file operation"), std::string::npos) << capture.Text();
  if (xdg != nullptr) {
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  rmdir((dir_ + "/xdg/roadtrip").c_str());
  rmdir((dir_ + "/xdg").c_str());
}

TEST_F(RunnerTest, RoomRequestsMadeBeforeTheFirstFrame) {
  const std::string game = WriteGame("data.win");
  Run_Hooks.startFrame = nullptr;
  // A first room whose creation asks for room 5 is left before any frame.
  Run_Hooks.roomStart = [](int32_t room, bool gameStart) {
    Call("roomStart " + std::to_string(room) + (gameStart ? " game" : ""));
    Run_NewRoom = 5;
  };
  Run_Hooks.roomSwitch = [](int32_t room) {
    Call("roomSwitch " + std::to_string(room));
    Run_NewRoom = ROOM_NONE;
  };
  CConsoleCapture capture;
  EXPECT_EQ(Run({"runner", "-game", game, "-headless"}), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"roomStart 2 game", "roomSwitch 5"}));

  // The game ended before the first room existed: no room starts, no frame runs.
  g_calls.clear();
  Run_Hooks.effectsInit = [] { Run_NewRoom = ROOM_END_GAME; };
  Run_Hooks.step = [](int32_t) { Call("step"); };
  EXPECT_EQ(Run({"runner", "-game", game}), 0);
  EXPECT_NE(capture.Text().find("Game ended before loading first room\n"), std::string::npos);
  EXPECT_EQ(g_calls, std::vector<std::string>{"roomEnd game"});
}

TEST_F(RunnerTest, SplashShowsFiveFramesUnlessHeadless) {
  const std::string game = WriteGame("data.win");
  Run_Hooks = RunHooks{};
  Run_Hooks.splashPresent = [] { return true; };
  Run_Hooks.splashDrawFrame = [](int32_t frame) { Call("splash " + std::to_string(frame)); };
  Run_Hooks.clearFrame = [](uint32_t colour) { EXPECT_EQ(colour, 0xFF000000u); };
  Run_Hooks.presentFrame = [](bool vsync) { EXPECT_TRUE(vsync); };
  Run_Hooks.splashRelease = [] { Call("release"); };
  Frame_QuitAfter = 1;
  CConsoleCapture quiet;
  EXPECT_EQ(Run({"runner", "-game", game}), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"splash 0", "splash 1", "splash 2", "splash 3", "splash 4", "release"}));
  g_calls.clear();
  EXPECT_EQ(Run({"runner", "-game", game, "-headless"}), 0);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(RunnerTest, TheSplashFileGivesFiveFramesHalfASecondApartFromTheSecond) {
  const std::string game = WriteGame("data.win");
  const std::string splash = Path("splash.png");
  ASSERT_TRUE(PlatformFile_WriteWholeFile(splash.c_str(), "png", 3));
  const WindowProcHooks savedWindow = WindowProc_Hooks;
  static std::vector<int64_t> drawn;
  static CVirtualClock* clock = nullptr;
  drawn.clear();
  clock = &clock_;
  WindowProc_Hooks.splashCreateTexture = [](const std::string& bytes, int32_t* w, int32_t* h) {
    EXPECT_EQ(bytes, "png");
    *w = *h = 16;
    return 1;
  };
  WindowProc_Hooks.splashDraw = [](int32_t, float, float, float, float, int32_t, int32_t) {
    drawn.push_back(clock->NowMicros());
  };
  Run_Hooks.startFrame = nullptr;
  Frame_QuitAfter = 1;
  CHeadlessWindow window;
  CPlatformWindow* previous = PlatformWindow_Install(&window);
  CConsoleCapture quiet;
  EXPECT_EQ(Run({"runner", "-game", game}), 0);
  ASSERT_EQ(drawn.size(), 5u);
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(drawn[i] - drawn[i - 1], i == 1 ? 0 : 500000) << i;
  drawn.clear();
  EXPECT_EQ(Run({"runner", "-game", game, "-headless"}), 0);
  EXPECT_TRUE(drawn.empty());
  PlatformWindow_Install(previous);
  WindowProc_Hooks = savedWindow;
}

TEST_F(RunnerTest, AMalformedInputScriptEndsTheRunBeforeTheFirstFrame) {
  const std::string game = WriteGame("data.win");
  const std::string script = Path("input.txt");
  const char text[] = "0 keydown 65\nx keydown 66\n";
  ASSERT_TRUE(PlatformFile_WriteWholeFile(script.c_str(), text, sizeof text - 1));
  Run_Hooks.startFrame = nullptr;
  Run_Hooks.step = [](int32_t) { Call("step"); };
  Frame_QuitAfter = 2;  // should the script be taken after all
  CHeadlessWindow window;
  CPlatformWindow* previous = PlatformWindow_Install(&window);
  setenv("ENGINE_INPUT_SCRIPT", script.c_str(), 1);
  CConsoleCapture capture;
  EXPECT_EQ(Run({"runner", "-game", game}), 1);
  unsetenv("ENGINE_INPUT_SCRIPT");
  PlatformWindow_Install(previous);
  EXPECT_NE(capture.Text().find(script + ":2: the line must start with a frame number\n"), std::string::npos);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "step"), 0);
}

TEST_F(RunnerTest, GameGlobalsStartValues) {
  Runner_ApplicationSurface = 5;
  Runner_Running = true;
  Runner_InitGameGlobals();
  EXPECT_EQ(BuiltinVars.lives, -1);
  EXPECT_EQ(BuiltinVars.health, 100.0);
  EXPECT_EQ(BuiltinVars.score, 0);
  EXPECT_EQ(BuiltinVars.showScore, 1);
  EXPECT_EQ(BuiltinVars.showLives, 0);
  EXPECT_EQ(BuiltinVars.showHealth, 0);
  EXPECT_EQ(BuiltinVars.cursorSprite, -1);
  ASSERT_NE(BuiltinVars.captionHealth, nullptr);
  EXPECT_STREQ(BuiltinVars.captionHealth->text, "Health: ");
  EXPECT_EQ(BuiltinVars.captionScore, nullptr);
  EXPECT_EQ(uint32_t(Runner_ApplicationSurface), 0xFEEEDEADu);
  EXPECT_FALSE(Runner_Running);
  EXPECT_TRUE(Runner_DrawEnabled);
}

}  // namespace

}  // namespace runner_test
