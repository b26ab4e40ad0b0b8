// Platform services: the [Windows] keys of options.ini (each yielding to its
// command-line option, bad numbers reading as 0), the folder primitives
// (a tree with write-protected entries goes entirely, a link inside it is
// not followed), the temporary, cache and save folders, the file-name
// helpers, the message box and the crash report text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/data/IniFile.h"
#include "engine/platform/BuildInfo.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/MessageBox.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/script/StackTrace.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/ClockUtil.h"

namespace services_test {

namespace fs = std::filesystem;

namespace {

// Checks the run-time services against real folders, ini text and captured console output. Tests
// that touch the disk use this fixture, which makes a new folder, points TMPDIR at it and clears
// the paths the services remember, then undoes all this afterwards. The options tests go through
// Read, which sets known defaults, applies one ini text and returns the resulting globals. Game
// name, hooks, consoles and environment are shared by the whole process, so a test that changes
// one puts it back before it ends.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/engine-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    const char* tmp = getenv("TMPDIR");
    // The value is copied because the setenv below may invalidate the pointer from getenv. The
    // flag tells an unset variable from an empty one, which TearDown must restore differently.
    if (tmp != nullptr) oldTmp = tmp, hadTmp = true;
    setenv("TMPDIR", dir.c_str(), 1);
    oldName = GameData_Header.gameName;
    // A path remembered from an earlier test would still lead to that test's folder, so the reset
    // comes after TMPDIR is set.
    Services_ResetPaths();
  }
  void TearDown() override {
    if (hadTmp) {
      setenv("TMPDIR", oldTmp.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    GameData_Header.gameName = oldName;
    Services_ResetPaths();
    // Restore write permission so that the scratch folder can go.
    std::error_code ignored;
    // The iterator enters a folder on the increment, after the body has run, so a locked folder is
    // opened up before its entries are read.
    for (auto it = fs::recursive_directory_iterator(dir, ignored); it != fs::recursive_directory_iterator(); ++it) {
      chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(dir, ignored);
  }
  // The stream closes when the function returns, so the text is on disk by then; an existing file
  // is overwritten.
  static void Touch(const std::string& path, const char* text = "x") {
    std::ofstream out(path);
    out << text;
  }
  std::string dir;
  std::string oldTmp;
  bool hadTmp = false;
  std::string oldName;
};

// The expected values in the case table are filled by position: single, none, alternate, then
// margin.
struct WindowsState {
  bool single, none, alternate;
  int32_t margin;
};

// Starts from single true, none false, alternate false and margin 10, so a key that is ignored
// shows up as an unchanged value. VertexBufferMethod=2, for example, turns {true, false, false,
// 10} into {false, true, false, 10}.
WindowsState Read(const char* iniText, CommandLineGiven given) {
  Graphics_SingleVertexBuffer = true;
  Graphics_NoVertexBuffer = false;
  Graphics_AlternateSync = false;
  Timing_SetSleepMargin(10);
  // The record of given options must be in place before the section is read, since it decides
  // which keys are skipped; it is emptied again below for later readers.
  CommandLine_Given = given;
  IniFile ini;
  ini.LoadFromString(iniText);
  Options_ReadWindowsSection(&ini);
  CommandLine_Given = {};
  return {Graphics_SingleVertexBuffer, Graphics_NoVertexBuffer, Graphics_AlternateSync, Timing_SleepMargin};
}

}  // namespace

TEST(RunServices, WindowsSectionKeysAndTheirCommandLineOverrides) {
  struct Case {
    const char* ini;
    CommandLineGiven given;
    WindowsState expected;
  };
  const CommandLineGiven none = {};
  // The given flags are positional: the first blocks SleepMargin, the second and third each block
  // VertexBufferMethod, the fourth blocks AlternateSyncMethod. Method 1 clears single, method 2
  // also sets none, and 7 leaves the defaults like 0. Margins are clamped, so -3 becomes 0 and
  // 99999999999999 becomes INT32_MAX. Section names are matched by case, so "[windows]" has no
  // effect.
  const Case cases[] = {
      {"[Windows]\nVertexBufferMethod=0\n", none, {true, false, false, 10}},
      {"[Windows]\nVertexBufferMethod=1\n", none, {false, false, false, 10}},
      {"[Windows]\nVertexBufferMethod=2\n", none, {false, true, false, 10}},
      {"[Windows]\nVertexBufferMethod=7\n", none, {true, false, false, 10}},
      {"[Windows]\nVertexBufferMethod=2\n", {false, true, false, false}, {true, false, false, 10}},
      {"[Windows]\nVertexBufferMethod=2\n", {false, false, true, false}, {true, false, false, 10}},
      {"[Windows]\nAlternateSyncMethod=1\n", none, {true, false, true, 10}},
      {"[Windows]\nAlternateSyncMethod=1\n", {false, false, false, true}, {true, false, false, 10}},
      {"[Windows]\nSleepMargin=4\n", none, {true, false, false, 4}},
      {"[Windows]\nSleepMargin=-3\n", none, {true, false, false, 0}},
      {"[Windows]\nSleepMargin=4\n", {true, false, false, false}, {true, false, false, 10}},
      // Outside data: what is no number reads as 0.
      {"[Windows]\nSleepMargin=soon\nAlternateSyncMethod=yes\nVertexBufferMethod=x\n", none, {true, false, false, 0}},
      {"[Windows]\nSleepMargin=99999999999999\n", none, {true, false, false, INT32_MAX}},
      // Keys elsewhere or a missing section change nothing.
      {"[windows]\nSleepMargin=4\n[DEFAULT]\nVertexBufferMethod=1\n", none, {true, false, false, 10}},
      {"", none, {true, false, false, 10}},
  };
  for (const Case& c : cases) {
    const WindowsState got = Read(c.ini, c.given);
    EXPECT_EQ(got.single, c.expected.single) << c.ini;
    EXPECT_EQ(got.none, c.expected.none) << c.ini;
    EXPECT_EQ(got.alternate, c.expected.alternate) << c.ini;
    EXPECT_EQ(got.margin, c.expected.margin) << c.ini;
  }
  // A null ini file must be accepted; the call has only to return.
  Options_ReadWindowsSection(nullptr);
  Timing_SetSleepMargin(10);
}

TEST(RunServices, PreGraphicsFilesOfEverySectionGoToTheLoader) {
  static std::string calls;
  calls.clear();
  RunServices_Hooks.preGraphicsInit = [](const char* file, const char* arg) {
    calls += std::string(file) + "(" + arg + ");";
    // The comparison goes through std::string because comparing two char pointers would compare
    // addresses.
    return std::string(file) != "missing.so";
  };
  CConsoleCapture capture(PlatformConsole::Debug);
  IniFile ini;
  // Section B stands before A so that file order and alphabetical order give different results.
  ini.LoadFromString("[B]\nPreGraphicsInitFile=one.so\nPreGraphicsInitArg=go\n[A]\nPreGraphicsInitFile=missing.so\n");
  Options_ReadWindowsSection(&ini);
  EXPECT_EQ(calls, "one.so(go);missing.so();") << "file order, absent argument empty";
  EXPECT_EQ(capture.Text(), "PreGraphicsInitFile missing.so was not loaded\n");

  // With no loader installed each file counts as not loaded, so one.so is now reported as well.
  RunServices_Hooks.preGraphicsInit = nullptr;
  capture.Clear();
  Options_ReadWindowsSection(&ini);
  EXPECT_EQ(capture.Text(),
            "PreGraphicsInitFile one.so was not loaded\nPreGraphicsInitFile missing.so was not loaded\n");
}

TEST_F(Scratch, DirectoryDestroyRemovesWriteProtectedTreesButNoLinkTarget) {
  const std::string tree = dir + "/tree";
  const std::string outside = dir + "/outside";
  ASSERT_TRUE(Directory_Create((tree + "/a/b").c_str()));
  ASSERT_TRUE(Directory_CreateOne(outside.c_str()));
  Touch(tree + "/a/b/locked.txt");
  Touch(tree + "/top.txt");
  Touch(outside + "/keep.txt");
  // The file's own mode does not stop its removal on POSIX; the missing write permission on the
  // folder, set next, does.
  chmod((tree + "/a/b/locked.txt").c_str(), 0400);
  chmod((tree + "/a/b").c_str(), 0500);  // a folder that does not let its entries go
  // The link leads to a folder outside the tree, so removal has to unlink the link itself and must
  // not descend through it.
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);

  EXPECT_TRUE(Directory_Destroy(tree.c_str()));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside + "/keep.txt")) << "the link was followed";
  EXPECT_FALSE(Directory_Destroy(tree.c_str())) << "nothing left to remove";
  EXPECT_FALSE(Directory_Destroy((outside + "/keep.txt").c_str())) << "a file is no folder";
  EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
}

TEST_F(Scratch, DirectoryCreateMakesParentsAndReportsFailures) {
  EXPECT_FALSE(Directory_Create(""));
  // One call makes all three levels, and the trailing slash does no harm.
  EXPECT_TRUE(Directory_Create((dir + "/x/y/z/").c_str()));
  EXPECT_TRUE(Directory_Exists((dir + "/x/y/z").c_str()));
  EXPECT_TRUE(Directory_Create((dir + "/x").c_str())) << "an existing folder is fine";

  Touch(dir + "/file");
  CConsoleCapture capture(PlatformConsole::Debug);
  // A regular file stands where a parent folder is needed, which the system reports as ENOTDIR,
  // the 20 in the message.
  const std::string blocked = dir + "/file/sub";
  EXPECT_FALSE(Directory_Create(blocked.c_str()));
  EXPECT_NE(capture.Text().find("Error creating directory " + blocked + " (error code 20)\n"), std::string::npos)
      << capture.Text();
  EXPECT_TRUE(File_Exists((dir + "/file").c_str()));
  EXPECT_FALSE(File_Exists(dir.c_str()));
  EXPECT_EQ(File_Rename((dir + "/file").c_str(), (dir + "/moved").c_str()), 0);
  // The first rename moved the source away, so the second has nothing to move and returns a
  // nonzero code.
  EXPECT_NE(File_Rename((dir + "/file").c_str(), (dir + "/again").c_str()), 0);
}

TEST(RunServices, FilenameHelpers) {
  struct Case {
    const char* name;
    const char* extension;
    const char* file;
    const char* drive;
  };
  // The extension keeps its dot and starts at the last dot of the final path part: "a.tar.gz"
  // gives ".gz", but the dot in "dir.d/noext" belongs to the folder. Backslashes separate parts
  // too, even here.
  const Case cases[] = {
      {"save/slot.ini", ".ini", "slot.ini", ""},
      {"a.tar.gz", ".gz", "a.tar.gz", ""},
      {"C:\\games\\run.dat", ".dat", "run.dat", "C:"},
      {"noext", "", "noext", ""},
      {"dir.d/noext", "", "noext", ""},
      {"trailing/", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Filename_GetExtension(c.name), c.extension) << c.name;
    EXPECT_EQ(Filename_GetName(c.name), c.file) << c.name;
    EXPECT_EQ(Filename_GetDrive(c.name), c.drive) << c.name;
  }
}

TEST_F(Scratch, TemporaryFolderTakesTheNextNumberWhenTaken) {
  GameData_Header.gameName = "Game";
  // Make the names of this second and the next few taken.
  const long long now = static_cast<long long>(std::time(nullptr));
  // If now is 100, the folders 100, 101 and 102 are taken and the service has to step on to 103. A
  // clock tick in between only raises the number, so the check below asks for at least now + 3.
  for (long long n = now; n < now + 3; ++n)
    ASSERT_TRUE(Directory_CreateOne((dir + "/Game." + std::to_string(n)).c_str()));

  ASSERT_TRUE(TempDir_Init());
  // The copy outlives TempDir_Delete, after which the getter returns null, and is still needed to
  // look for the folder.
  const std::string temp = TempDir_Get();
  const std::string prefix = dir + "/Game.";
  ASSERT_EQ(temp.rfind(prefix, 0), 0u) << temp;
  ASSERT_EQ(temp.back(), '/');
  // stoll stops at the trailing slash, so only the number is read.
  const long long n = std::stoll(temp.substr(prefix.size()));
  EXPECT_GE(n, now + 3);
  EXPECT_TRUE(FileAccess_WriteAllows((temp + "scratch.bin").c_str()));
  EXPECT_TRUE(FileAccess_ReadHasDirectory(temp.c_str()));

  // A file is left inside to show that deletion takes a folder that is not empty.
  Touch(temp + "left.txt");
  TempDir_Delete();
  EXPECT_EQ(TempDir_Get(), nullptr);
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(Scratch, TemporaryFolderNameFallsBackForUnsafeProjects) {
  // An empty name, a parent reference and a name with a slash cannot serve as one folder name, so
  // a fixed prefix replaces them.
  for (const char* name : {"", "..", "a/b"}) {
    Services_ResetPaths();
    GameData_Header.gameName = name;
    ASSERT_TRUE(TempDir_Init()) << name;
    EXPECT_EQ(std::string(TempDir_Get()).rfind(dir + "/Quorvane.", 0), 0u) << TempDir_Get();
    TempDir_Delete();
  }
}

TEST_F(Scratch, CacheFolderNeedsAProjectAndIsMadeOnce) {
  GameData_Header.gameName = "";
  // A refusal is not remembered: once the name is valid, the call further down succeeds without a
  // reset.
  EXPECT_EQ(CacheDir_Get(), nullptr);
  GameData_Header.gameName = "../escape";
  EXPECT_EQ(CacheDir_Get(), nullptr);
  GameData_Header.gameName = "Game";
  const char* cache = CacheDir_Get();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(std::string(cache), dir + "/Game/");
  EXPECT_TRUE(Directory_Exists(cache));
  EXPECT_TRUE(FileAccess_WriteAllows((std::string(cache) + "f").c_str()));
  // Both sides are char pointers, so this compares addresses: the second call returns the stored
  // path.
  EXPECT_EQ(CacheDir_Get(), cache);
  EXPECT_EQ(BuiltinVariable_Hooks.cacheDirectory(), cache);
}

TEST_F(Scratch, SaveAreaIsTheSaveRootAndIsAnnouncedOnce) {
  const char* oldRoot = getenv("ENGINE_SAVE_ROOT");
  const std::string keep = oldRoot != nullptr ? oldRoot : "";
  setenv("ENGINE_SAVE_ROOT", (dir + "/saves").c_str(), 1);
  CConsoleCapture capture;
  tagIConsole* oldInfo = InfoConsole;
  // The announcement is written through InfoConsole, so it is pointed at the progress console,
  // whose text the capture collects.
  InfoConsole = Console_Progress();
  GameData_Header.gameName = "";
  EXPECT_STREQ(SaveArea_GetDirectory(), "") << "no project, no save area";
  GameData_Header.gameName = "Game";
  EXPECT_EQ(std::string(SaveArea_GetDirectory()), dir + "/saves/");
  EXPECT_EQ(std::string(SaveArea_GetDirectory()), dir + "/saves/");
  // Two successful lookups leave one line, and the earlier lookup without a project left none.
  EXPECT_EQ(capture.Text(), "SavePrePend = " + dir + "/saves/\n");
  EXPECT_EQ(BuiltinVariable_Hooks.saveAreaDirectory(), std::string(dir + "/saves/"));
  InfoConsole = oldInfo;
  if (oldRoot != nullptr) {
    setenv("ENGINE_SAVE_ROOT", keep.c_str(), 1);
  } else {
    unsetenv("ENGINE_SAVE_ROOT");
  }
}

TEST_F(Scratch, ProgramPathsUseSlashesAndEndInOne) {
  const std::string program = Program_GetPath();
  EXPECT_EQ(program.front(), '/');
  EXPECT_TRUE(File_Exists(program.c_str()));
  EXPECT_EQ(BuiltinVariable_Hooks.programPath(), program);

  const std::string oldFile = GameData_FileName();
  GameData_SetFileName("/games/road/data.win");
  EXPECT_STREQ(Program_GetDirectory(), "/games/road/");
  // The directory worked out from the first file name is remembered, so it is cleared before the
  // next name is tried.
  Services_ResetPaths();
  GameData_SetFileName("data.win");
  // A bare file name has no folder part and falls back to the current directory.
  EXPECT_EQ(std::string(Program_GetDirectory()), Directory_GetCurrent() + "/");
  GameData_SetFileName(oldFile.c_str());
  Services_ResetPaths();
}

TEST(RunServices, MessageBoxAnswersOkHeadlessAndDisplayHasNoRate) {
  CConsoleCapture capture(PlatformConsole::Debug);
  const std::string old = GameData_Header.gameName;
  GameData_Header.gameName = "Road";
  // With no display to ask on, the box prints the game name and the text and answers OK at once.
  EXPECT_EQ(ShowMessageBox("Load failed"), kMessageBoxOk);
  EXPECT_EQ(capture.Text(), "Road: Load failed\n");
  GameData_Header.gameName = old;
  EXPECT_EQ(Display_GetFrequency(), 0.0);
  EXPECT_EQ(Dialog_OpenGameFile(), nullptr);
}

// Frames whose lines the interpreter keeps are listed with the lines the
// refresh hook gives them at the moment of the crash.
TEST(RunServices, CrashReportRefreshesInterpretedLines) {
  static StackTraceFrame s_interpreted;
  StackTrace_Push(&s_interpreted, "vm_code", -1);
  void (*const saved)() = StackTrace_RefreshLines;
  StackTrace_RefreshLines = [] { s_interpreted.line = 7; };
  char text[1024];
  // The code is printed as eight hex digits, so 11 appears as 0000000b.
  Crash_Report(text, sizeof text, 11, nullptr);
  StackTrace_RefreshLines = saved;
  StackTrace_Pop(&s_interpreted);
  EXPECT_STREQ(text,
               "\nException detected during headless!\nQXL stack frame is!\n"
               "vm_code (line 7)\n"
               "Failing function is\nvm_code\n"
               "Exception happened code=0000000b address=(nil)\n");
}

TEST(RunServices, CrashReportListsTheScriptCallStack) {
  char text[1024];
  // With an empty script stack the report leaves out the "Failing function" part.
  Crash_Report(text, sizeof text, 11, nullptr);
  EXPECT_STREQ(text,
               "\nException detected during headless!\nQXL stack frame is!\n"
               "Exception happened code=0000000b address=(nil)\n");

  StackTraceFrame outer, inner;
  // The innermost frame is listed first and named as the failing one; its line is -1, so no number
  // is printed. The frames are popped in the reverse order of the pushes.
  StackTrace_Push(&outer, "qxl_Script_outer", 12);
  StackTrace_Push(&inner, "qxl_Script_inner", -1);
  Crash_Report(text, sizeof text, 6, nullptr);
  StackTrace_Pop(&inner);
  StackTrace_Pop(&outer);
  EXPECT_STREQ(text,
               "\nException detected during headless!\nQXL stack frame is!\n"
               "qxl_Script_inner\nqxl_Script_outer (line 12)\n"
               "Failing function is\nqxl_Script_inner\n"
               "Exception happened code=00000006 address=(nil)\n");

  char small[16];
  // Sixteen bytes hold fifteen characters and the terminator, and the result counts the characters
  // written.
  EXPECT_EQ(Crash_Report(small, sizeof small, 11, nullptr), 15) << "cut to the room given";

  static int exitCode = -1;
  // The hook takes the place of the real exit, so the handler returns here and the test can read
  // the code.
  RunServices_Hooks.exitProcess = [](int code) { exitCode = code; };
  CConsoleCapture capture(PlatformConsole::Debug);
  Crash_FatalHandler(3, "x > 0", 40, "world.cpp");
  RunServices_Hooks.exitProcess = nullptr;
  // The exit code is 1 whatever the error type, which is 3 here.
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(capture.Text(), "Error type 3 at x > 0 line 40 in world.cpp");
}

TEST(RunServicesDeathTest, CrashFilterReportsAndExitsWithOne) {
  // The sanitizers keep their own reports: the filter is not installed there.
  if (BuildInfo_Sanitized()) GTEST_SKIP() << "no crash filter in a sanitized build";
  // This style starts the test binary anew for the child, so the signal is raised in a fresh
  // process and not in a fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The last argument is a pattern matched against the child's error output, which is why the
  // parentheses are escaped.
  EXPECT_EXIT(
      {
        StackTraceFrame frame;
        StackTrace_Push(&frame, "qxl_Script_crash", 3);
        Crash_InstallFilter();
        std::raise(SIGSEGV);
      },
      testing::ExitedWithCode(1),
      "Exception detected during headless!\nQXL stack frame is!\nqxl_Script_crash \\(line 3\\)");
}

}  // namespace services_test
