// The controller object in a running game: a writer-built game with
// input_controller_object and a probe object is run frame by frame on the
// virtual clock; the probe's Step reads the library clock and disturbs the
// controller, the debug output shows the watchdog's repairs. Plus the
// restart cycle and a second controller.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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
#include "engine/run/Runner.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/value/ClockUtil.h"
#include "tests/scriptlibs/input/input_fixture.h"
#include "tools/datafile/DataFileExtensionWriter.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileWriter.h"

namespace input_controller_test {

// Each QXL_VAR makes a var_ name, such as var_depth, that the tests hand to f.Of to read that
// built-in variable of the controller.
QXL_VAR(depth);
QXL_VAR(persistent);
QXL_VAR(x);
QXL_VAR(y);

// SetUp puts this back to 0 for each test. Within one run it only grows, so after a game restart
// the next step is numbered on from the last.
int g_step = 0;
std::function<void(CScriptFrame& f, int step)> g_onStep;

// The count is raised before the hook is called, so a hook sees 1 in the first Step. An empty hook
// is skipped, and the game then runs undisturbed.
QXL_EVENT(input_test_probe, Step, 0) {
  ++g_step;
  if (g_onStep) g_onStep(f, g_step);
}

namespace {

// Searches the registry's function table by name. The position found also serves as the code index
// in the game file, because WriteGame writes its code entries in the same order. A name that is
// not registered gives -1.
int32_t CodeIndex(const char* name) {
  const CompiledFunctionEntry* table = ScriptRegistry_Functions();
  for (int32_t i = 0; i < ScriptRegistry_FunctionCount(); ++i)
    if (std::string(table[i].name) == name) return i;
  return -1;
}

// Object 0 is the controller, object 1 the probe (persistent, so that it
// counts on across a restart). With `store`, the game declares the
// store-platform package, whose library is not there.
DataFileImage WriteGame(bool store = false) {
  CDataFileWriter w;
  DataFileHeaderDesc header;
  header.gameName = "inputtest";
  // Room 0 is the one room written at the end of this function, so the game starts there.
  header.roomOrder = {0};
  header.frameRate = 60.0f;
  DataFileWrite_GEN8(w, header);

  std::vector<DataFileCodeDesc> code;
  const CompiledFunctionEntry* table = ScriptRegistry_Functions();
  // Entry i of the code list takes the name of function i of the registry. This order must stay as
  // it is: the scripts, the global list and the object events below all refer to code by that
  // index.
  for (int32_t i = 0; i < ScriptRegistry_FunctionCount(); ++i) code.push_back(DataFileCodeDesc{table[i].name, {}});
  DataFileWrite_CODE(w, header.version, code);

  std::vector<DataFileScriptDesc> scripts;
  std::vector<int32_t> globals;
  for (int32_t i = 0; i < ScriptRegistry_FunctionCount(); ++i) {
    const CCompiledRegistration* r = ScriptRegistry_ByCodeIndex(i);
    // Only the registrations of kind GlobalScript go into the GLOB list; object events and
    // ordinary scripts are left out of it.
    if (r->m_kind == CompiledKind::GlobalScript) globals.push_back(i);
  }
  for (int32_t s = 0; s < ScriptRegistry_ScriptCount(); ++s) {
    const CCompiledRegistration* r = ScriptRegistry_ByScriptIndex(s);
    // The top bit of the code index marks a constructor: one at code index 5 is written as
    // 0x80000005, a plain script at the same index as 5.
    scripts.push_back(DataFileScriptDesc{r->m_name, uint32_t(r->m_codeIndex) | (r->m_constructor ? 0x80000000u : 0u)});
  }
  DataFileWrite_SCPT(w, scripts);
  DataFileWrite_CodeList(w, "GLOB", globals);
  if (store) {
    DataFileExtFileDesc file{true, "steamworks.so", "", "", 1, {}};
    int32_t id = 1;
    // The three functions get the ids 1, 2 and 3 through id++, and each name is used for both name
    // fields of its entry.
    for (const char* name : {"steam_input_init", "steam_utils_is_steam_running_on_steam_deck", "steam_get_app_id"})
      file.functions.push_back(DataFileExtFunctionDesc{true, name, id++, 1, 2, name, {2}});
    DataFileExtPackageDesc package;
    package.folder = "Steamworks";
    package.name = "Steamworks";
    package.version = "1.0.0";
    package.files = {file};
    DataFileWrite_EXTN(w, {package});
  }

  DataFileObjectDesc controller;
  controller.name = "input_controller_object";
  controller.persistent = true;
  // The pairs are event type and event number. Type 3 with number 1 is Begin Step, where the
  // library ticks, and type 7 with number 3 is Game End, which the restart test relies on.
  for (const auto& e : {std::make_pair(0, 0), std::make_pair(3, 1), std::make_pair(7, 3)}) {
    // Builds the registered function name from the pair: (3, 1) gives
    // qxl_Object_input_controller_object_Step_1, and (0, 0) gives the same stem with Create_0.
    const std::string name = "qxl_Object_input_controller_object_" +
                             std::string(e.first == 0   ? "Create_"
                                         : e.first == 3 ? "Step_"
                                                        : "Other_") +
                             std::to_string(e.second);
    controller.events.push_back(DataFileObjectEventDesc{e.first, e.second, CodeIndex(name.c_str())});
  }
  DataFileObjectDesc probe;
  probe.name = "input_test_probe";
  probe.persistent = true;
  // The probe uses the normal Step, which comes after Begin Step in a frame. Its hook therefore
  // sees the clock and the controller as that frame's tick left them.
  probe.events.push_back(DataFileObjectEventDesc{3, 0, CodeIndex("qxl_Object_input_test_probe_Step_0")});
  // The order of this list gives the object indexes, and the room instance below names the probe
  // by its index 1.
  DataFileWrite_OBJT(w, header.version, {controller, probe});

  DataFileRoomDesc room;
  room.name = "rm_input";
  DataFileRoomInstanceDesc instance;
  // Only the probe is placed in the room. The controller is left out on purpose, so any instance
  // of it that a test sees was made while the game ran.
  instance.object = 1;
  instance.id = 100001;
  room.instances.push_back(instance);
  DataFileLayerDesc layer;
  layer.name = "Instances";
  layer.id = 1;
  // The layer refers to the instance by its id, so it must carry the same id as the entry in
  // room.instances.
  layer.instances = {instance.id};
  room.layers.push_back(layer);
  DataFileWrite_ROOM(w, {room});
  return w.Finish();
}

// Runs each test on a game file in a temporary directory of its own, with the input library's
// hooks replaced by fakes. The runner works on process-wide state, so SetUp saves the hook tables
// and TearDown puts them back and resets what a run changed.
class InputControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook tables are copied before anything is replaced. An assertion that leaves SetUp early
    // further down still finds the real values saved for TearDown.
    savedRun_ = Run_Hooks;
    savedHooks_ = InputLib_Hooks;
    savedScripts_ = Script_Hooks;
    InputLib_Hooks = InputFakeHooks();
    Run_Hooks.installCrashFilter = nullptr;
    g_inputCalls.clear();
    g_step = 0;
    g_onStep = nullptr;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char templ[] = "/tmp/input_controllerXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    setenv("ENGINE_SAVE_ROOT", (dir_ + "/save").c_str(), 1);
    game_ = dir_ + "/data.win";
    WriteGameFile(false);
  }
  // A second call overwrites the file that SetUp wrote, which is how a test switches to the game
  // with the extension package. The function returns void because ASSERT_TRUE needs that.
  void WriteGameFile(bool store) {
    const DataFileImage image = WriteGame(store);
    ASSERT_TRUE(PlatformFile_WriteWholeFile(game_.c_str(), image.Data(), image.Size()));
  }
  void TearDown() override {
    g_onStep = nullptr;
    Run_Hooks = savedRun_;
    InputLib_Hooks = savedHooks_;
    // These resets undo what the command line, the game options and the frame loop kept from the
    // run. Without them a later test in the same process would start with this one's settings,
    // such as its frame limit.
    CommandLine_ResetAll();
    GameOptions_Settings = GameOptionSettings();
    Console_ResetFiles();
    Frame_QuitAfter = 0;
    Frame_Timing = FrameTiming();  // the input script's frames count from each run's start
    GameClock_SetFPS(GameClock_Main(), 0.0);
    Runner_Running = false;
    Runner_QuitSeen = false;
    // The next test starts a library of its own; the other tests find the built-ins again.
    ScriptRegistry_ForgetStaticStructs();
    Method_ResetCache();
    Extension_FreeAll();  // a declared package outlives the run
    Script_Hooks = savedScripts_;
    // Registers the built-in functions again only when the table is empty, so that they are not
    // entered twice. The capture keeps what the registration prints out of the test's output.
    if (BuiltinFunction_Count() == 0) {
      CConsoleCapture quiet;
      BuiltinGroup_RegisterCamera();
      InitQXLFunctions();
    }
    BuiltinVariable_Init();
    // rmdir removes only empty directories, so the game file goes first, then the save directory,
    // then the directory that held both.
    PlatformFile_Remove(game_.c_str());
    rmdir((dir_ + "/save").c_str());
    rmdir(dir_.c_str());
    unsetenv("ENGINE_SAVE_ROOT");
  }
  // Runs the game for `frames` frames with the scripted input given (lines
  // of the headless window's input script); the debug output.
  std::string RunFrames(uint64_t frames, const std::string& input = "") {
    const std::string script = dir_ + "/input.txt";
    // The file is written even for an empty input, so the environment variable names an existing
    // script in each run.
    EXPECT_TRUE(PlatformFile_WriteWholeFile(script.c_str(), input.data(), input.size()));
    setenv("ENGINE_INPUT_SCRIPT", script.c_str(), 1);
    CHeadlessWindow window;
    // The window is a local object, so the previous one is installed again before this function
    // returns; otherwise the platform layer would keep a pointer to a destroyed window.
    CPlatformWindow* previous = PlatformWindow_Install(&window);
    std::string output;
    {
      // The capture has its own block so that it ends with the run. Its text is copied to output
      // first, because the capture is gone after the closing brace.
      CConsoleCapture capture;
      Frame_QuitAfter = frames;
      const char* argv[] = {"runner", "-game", game_.c_str()};
      exitCode_ = Runner_Main(3, argv);
      output = capture.Text();
    }
    PlatformWindow_Install(previous);
    unsetenv("ENGINE_INPUT_SCRIPT");
    PlatformFile_Remove(script.c_str());
    return output;
  }
  // Asks the library for the controller object instead of writing index 0 into the tests, so they
  // act on the same object as the library does.
  static CValue Controller(CScriptFrame& f) { return InputLib_ControllerObject(f); }
  static int Count(CScriptFrame& f) { return CallBuiltin("instance_number", {Controller(f)}).Int(); }

  std::string dir_;
  std::string game_;
  // Starts at -1 so that a test which checks for 0 cannot pass without a run having set it.
  int32_t exitCode_ = -1;
  RunHooks savedRun_{};
  InputLibHooks savedHooks_{};
  ScriptHooks savedScripts_{};
  CVirtualClock clock_{5000000};
  // Must be declared after clock_, whose address it takes. Members are destroyed in reverse order,
  // so the override ends before the clock it points to.
  CClockOverride override_{&clock_};
};

// Each search starts one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(InputControllerTest, WatchdogMakesTheControllerSilentlyAndTheClockCountsTicks) {
  struct Seen {
    int count;
    double time, previous, x, y, depth;
    bool persistent, restart;
    double published;  // the time through the method value the script file published
  };
  // Static so that the hook can reach it without a capture, and cleared because it would keep its
  // contents if the test were run again in the same process.
  static std::vector<Seen> seen;
  seen.clear();
  g_onStep = [](CScriptFrame& f, int) {
    const CValue controller = Controller(f);
    // The values are listed in the order of the fields of Seen, so a new field needs its value at
    // the same place here.
    seen.push_back(Seen{Count(f), f.Call(qxl_Script___input_get_time).Real(),
                        f.Call(qxl_Script___input_get_previous_time).Real(), f.Of(controller, var_x).Real(),
                        f.Of(controller, var_y).Real(), f.Of(controller, var_depth).Real(),
                        f.Of(controller, var_persistent).Bool(), f.Call(qxl_Script___input_restart_get).Bool(),
                        f.CallMethod(CallBuiltin("variable_global_get", {CValue("__input_get_time")})).Real()});
  };
  const std::string output = RunFrames(4);
  EXPECT_EQ(exitCode_, 0);
  // One entry for each of the four frames: the probe's Step must have run once in each before the
  // values are worth comparing.
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].count, 1);
    // The first tick runs in the second frame's Begin Step.
    EXPECT_EQ(seen[i].time, double(i));
    // The previous time is one tick behind, which makes it -1 in the first frame, before any tick
    // has run.
    EXPECT_EQ(seen[i].previous, double(i) - 1);
    EXPECT_EQ(seen[i].x, 0.0);
    EXPECT_EQ(seen[i].y, -16001.0);
    EXPECT_EQ(seen[i].depth, 16001.0);
    EXPECT_TRUE(seen[i].persistent);
    EXPECT_FALSE(seen[i].restart);
    EXPECT_EQ(seen[i].published, double(i));
  }
  EXPECT_EQ(output.find("Input: Warning! input_controller_object"), std::string::npos) << output;
  // Four frames give three ticks, since the first frame has none.
  EXPECT_EQ(std::count(g_inputCalls.begin(), g_inputCalls.end(), "system_tick"), 3);
}

// The clock counts ticks: a second Begin Step in one frame moves it twice.
TEST_F(InputControllerTest, TwoTicksInOneFrameCountTwo) {
  static std::vector<double> times;
  times.clear();
  g_onStep = [](CScriptFrame& f, int step) {
    times.push_back(f.Call(qxl_Script___input_get_time).Real());
    if (step != 2) return;
    // Performs the controller's Begin Step a second time within step 2, through the event itself
    // rather than by calling the tick script.
    CallBuiltin("event_perform_object", {Controller(f), CValue(3), CValue(1)}, Script_Instance(f.self),
                Script_Instance(f.other));
    times.push_back(f.Call(qxl_Script___input_get_time).Real());
    times.push_back(f.Call(qxl_Script___input_get_previous_time).Real());
  };
  RunFrames(4);
  EXPECT_EQ(exitCode_, 0);
  // Step 1 reads 0. Step 2 reads 1, then 2 after the extra tick, with 1 as the previous time.
  // Steps 3 and 4 go on from there with 3 and 4.
  EXPECT_EQ(times, (std::vector<double>{0, 1, 2, 1, 3, 4}));
}

TEST_F(InputControllerTest, WatchdogRepairsWhatTheGameDidToTheController) {
  static std::vector<std::string> notes;
  notes.clear();
  g_onStep = [](CScriptFrame& f, int step) {
    const CValue controller = Controller(f);
    const std::string state = "count " + std::to_string(Count(f)) + " depth " +
                              InputText(f.Of(controller, var_depth).Get()) + " persistent " +
                              InputText(f.Of(controller, var_persistent).Get());
    // The state is noted before this step disturbs anything, so damage done in step 2 could first
    // show in the note of step 3, after that frame's Begin Step.
    notes.push_back(state);
    switch (step) {
      case 2:
        CallBuiltin("instance_destroy", {controller});
        break;
      case 4:
        CallBuiltin("instance_deactivate_object", {controller});
        break;
      case 6:
        InputLib_SetBuiltinVariable(controller, "depth", CValue(100));
        break;
      case 8:
        InputLib_SetBuiltinVariable(controller, "persistent", CValue(false));
        break;
      default:
        break;
    }
  };
  // Nine frames, because the last disturbance comes in step 8 and needs one more step to show its
  // repair.
  const std::string output = RunFrames(9);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "count 1 depth 16001 persistent 1", "count 1 depth 16001 persistent 1",
                       "count 1 depth 16001 persistent 1",  // destroyed in step 2, made anew
                       "count 1 depth 16001 persistent 1",
                       "count 1 depth 16001 persistent 1",  // deactivated in step 4, active again
                       "count 1 depth 16001 persistent 1",
                       "count 1 depth 16001 persistent 1",  // depth 100 in step 6, put back
                       "count 1 depth 16001 persistent 1",
                       "count 1 depth 16001 persistent 1",  // non-persistent in step 8, persistent again
                   }));
  const char* const traces[] = {
      "Input: Warning! input_controller_object has been destroyed. Please ensure that input_controller_object is "
      "never destroyed\n",
      "Input: Warning! input_controller_object has been deactivated. Please ensure that input_controller_object is "
      "never deactivated. You may need to use instance_activate_object(input_controller_object)\n",
      "Input: Warning! input_controller_object depth has been changed (expected 16001, got 100)\nPlease ensure that "
      "input_controller_object is never manually created and depth is not manually set\n",
      "Input: Warning! input_controller_object has been set as non-persistent. Please ensure that "
      "input_controller_object is always persistent\n",
  };
  size_t last = 0;
  for (const char* trace : traces) {
    SCOPED_TRACE(trace);
    EXPECT_EQ(Occurrences(output, trace), 1u) << output;
    const size_t at = output.find(trace);
    EXPECT_GT(at, last);  // in the order the game did them
    // A trace that is not found leaves last unchanged, so the ones after it are still compared
    // with the last position that was found.
    last = at == std::string::npos ? last : at;
  }
  // None of the four disturbances may be taken for a game restart, whose advice is a different
  // message.
  EXPECT_EQ(output.find("avoid using \"game_restart()\""), std::string::npos);
}

TEST_F(InputControllerTest, RestartClearsInputAndTheWatchdogAdvisesAgainstIt) {
  static std::vector<std::string> notes;
  notes.clear();
  g_onStep = [](CScriptFrame& f, int step) {
    // Noted before the key is checked, so the step that asks for the restart still reports 0 and
    // the next one is the first to report 1.
    notes.push_back(std::to_string(step) + " restart " + InputText(f.Call(qxl_Script___input_restart_get)) + " count " +
                    std::to_string(Count(f)));
    // The player asks for the restart with R, pressed in the third step.
    if (CallBuiltin("keyboard_check_pressed", {CValue(82)}).Bool()) {
      // Drops the calls made since start-up, so that the first two entries left are those of the
      // Game End event.
      g_inputCalls.clear();
      CallBuiltin("game_restart", {});
    }
  };
  // The script counts frames from 0, so the key that goes down at 2 is seen as pressed in step 3,
  // and it is up again one frame later.
  const std::string output = RunFrames(6, "2 keydown 82\n3 keyup 82\n");
  EXPECT_EQ(exitCode_, 0);
  // The Game End event marked the restart, consumed every verb and stopped every trigger effect.
  ASSERT_GE(g_inputCalls.size(), 2u);
  EXPECT_EQ(g_inputCalls[0], "verb_consume -3 -3");
  EXPECT_EQ(g_inputCalls[1], "stop_trigger_effects -3");
  // True from the restart until a tick reads a later clock.
  EXPECT_EQ(notes, (std::vector<std::string>{"1 restart 0 count 1", "2 restart 0 count 1", "3 restart 0 count 1",
                                             "4 restart 1 count 1", "5 restart 0 count 1", "6 restart 0 count 1"}));
  EXPECT_EQ(Occurrences(output,
                        "Input: Warning! Please consider an alternative method to reset game state: avoid "
                        "using \"game_restart()\"\n"),
            1u)
      << output;
  // The controller must come through the restart without the watchdog reporting it as destroyed.
  EXPECT_EQ(output.find("has been destroyed"), std::string::npos);
  // Start-up ran once for the whole run.
  EXPECT_EQ(Occurrences(output, "Input: Welcome"), 1u);
}

TEST_F(InputControllerTest, TheStorePlatformPackageWithoutItsLibraryLeavesSteamInputOff) {
  WriteGameFile(true);
  // The trailing underscore is needed because "using" is a C++ keyword.
  static std::string using_;
  static std::string types;
  g_onStep = [](CScriptFrame& f, int step) {
    if (step != 1) return;
    const CValue state = f.Call(qxl_Script___input_global);
    using_ = InputText(InputMember(state, "__using_steamworks"));
    types = InputText(CallBuiltin("variable_struct_get_names", {InputMember(state, "__steam_type_to_raw")}));
  };
  const std::string output = RunFrames(1);
  EXPECT_EQ(exitCode_, 0);
  // The package is there, so the library asks; the missing library answers 0.
  EXPECT_EQ(using_, "0");
  // The struct has no names, so no Steam controller type was entered through the steamTypeSet
  // hook.
  EXPECT_EQ(types, "[  ]");
  EXPECT_EQ(output.find("Input: Steamworks extension unavailable"), std::string::npos) << output;
  EXPECT_EQ(output.find("Input: LOUD"), std::string::npos);
}

// An error no script catches ends the process: the run goes in a child.
TEST_F(InputControllerTest, ASecondControllerEndsTheGameNamingTheObjectTwice) {
  g_onStep = [](CScriptFrame& f, int step) {
    // By step 2 the library's own controller exists, so this makes the second instance that the
    // error message speaks of.
    if (step == 2) CallBuiltin("instance_create_depth", {CValue(0), CValue(0), CValue(0), Controller(f)});
  };
  // In this style the child starts the test program anew and runs this test from its beginning,
  // instead of going on from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string game = game_;
  // Does not use RunFrames, whose console capture would hold back the message; EXPECT_EXIT
  // compares the pattern with what the child writes to stderr.
  const auto run = [&game] {
    Frame_QuitAfter = 4;
    const char* argv[] = {"runner", "-game", game.c_str()};
    Runner_Main(3, argv);
  };
  // Both the exit code and the text must match. The text is a regular expression, so each dot in
  // it stands for any character.
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
              "Input 1.0.0:\nMore than one instance of input_controller_object has been created\nPlease ensure that "
              "input_controller_object is never manually created\n ");
}

}  // namespace

}  // namespace input_controller_test
