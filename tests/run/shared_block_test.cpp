// The window-state block: a new process makes a shared mapping and exports
// its descriptor; a process that inherits the descriptor maps the same 136
// bytes (checked across a real fork); a bad inherited handle ends the
// process with 1; and a window made from an inherited block stays hidden
// until its first present, which adds 1 to the presented count.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/run/ProcessChange.h"
#include "engine/run/RunServices.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/run/input_fixture.h"

namespace shared_block_test {

namespace {

class SharedBlockTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    SharedBlock_Detach();
    unsetenv(kSharedBlockVariable);
    savedExit_ = RunServices_Hooks.exitProcess;
  }
  void TearDown() override {
    RunServices_Hooks.exitProcess = savedExit_;
    unsetenv(kSharedBlockVariable);
    SharedBlock_Detach();
    InputFixture::TearDown();
  }
  // Starts a "child": the block's descriptor duplicated and handed over through the variable.
  void InheritCopy() {
    const int copy = dup(SharedBlock_Descriptor());
    ASSERT_GE(copy, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%X", unsigned(copy));
    SharedBlock_Detach();
    setenv(kSharedBlockVariable, text, 1);
    SharedBlock_Attach();
  }
  void (*savedExit_)(int) = nullptr;
};

TEST_F(SharedBlockTest, ANewBlockIsSharedWithTheProcessThatInheritsIt) {
  SharedBlock_Attach();
  ASSERT_GE(SharedBlock_Descriptor(), 0);
  EXPECT_FALSE(SharedBlock_Inherited());
  EXPECT_EQ(SharedBlock_Get().clientWidth, 640);  // the initial content
  SharedBlock_Export();
  char expected[32];
  std::snprintf(expected, sizeof expected, "%X", unsigned(SharedBlock_Descriptor()));
  ASSERT_NE(getenv(kSharedBlockVariable), nullptr);
  EXPECT_STREQ(getenv(kSharedBlockVariable), expected);
  SharedBlock_ClearExport();
  EXPECT_EQ(getenv(kSharedBlockVariable), nullptr);

  // A real second process adds to the presented count; the parent sees it.
  SharedBlock_Get().framesPresented = 5;
  int status = 0;
  const int copy = dup(SharedBlock_Descriptor());
  const pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%X", unsigned(copy));
    setenv(kSharedBlockVariable, text, 1);
    SharedBlock_Detach();
    SharedBlock_Attach();
    const bool ok =
        SharedBlock_Inherited() && getenv(kSharedBlockVariable) == nullptr && SharedBlock_Get().framesPresented == 5;
    ++SharedBlock_Get().framesPresented;
    _exit(ok ? 0 : 2);
  }
  ASSERT_EQ(waitpid(second, &status, 0), second);
  close(copy);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(SharedBlock_Get().framesPresented, 6);
}

TEST_F(SharedBlockTest, BadInheritedHandlesEndTheProcessWithOne) {
  static int exitCode = -1;
  RunServices_Hooks.exitProcess = [](int code) { exitCode = code; };
  char templ[] = "/tmp/shared_block_testXXXXXX";
  const int wrongSize = mkstemp(templ);
  ASSERT_GE(wrongSize, 0);
  unlink(templ);
  ASSERT_EQ(ftruncate(wrongSize, 100), 0);
  char wrong[32];
  std::snprintf(wrong, sizeof wrong, "%X", unsigned(wrongSize));
  const std::string cases[] = {"ZZ", "7FFF", wrong, std::string(40, '1'), ""};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    SharedBlock_Detach();
    exitCode = -1;
    setenv(kSharedBlockVariable, text.c_str(), 1);
    CConsoleCapture debug(PlatformConsole::Debug);
    SharedBlock_Attach();
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(debug.Text().find("Unable to map inherited SharedRunnerBlock (error "), std::string::npos);
    EXPECT_NE(debug.Text().find(")!\n"), std::string::npos);
    EXPECT_FALSE(SharedBlock_Inherited());
  }
  close(wrongSize);
}

TEST_F(SharedBlockTest, AWindowMadeFromAnInheritedBlockIsHiddenUntilItsFirstPresent) {
  SharedBlock_Attach();
  SharedRunnerBlock& parent = SharedBlock_Get();
  parent.windowX = 300;
  parent.windowY = 200;
  parent.clientWidth = 800;
  parent.clientHeight = 600;
  parent.framesPresented = 0;
  InheritCopy();
  ASSERT_TRUE(SharedBlock_Inherited());
  const GameDataHeader header = GameData_Header;
  GameData_Header.windowFlags = 0;
  CConsoleCapture quiet;
  ASSERT_TRUE(Window_Create(640, 480));
  GameData_Header = header;
  EXPECT_FALSE(window_.Model().shown);
  EXPECT_EQ(window_.Model().desc.width, 800);
  EXPECT_EQ(window_.Model().desc.x, 300);
  Window_ShowAfterPresent();
  Window_ShowAfterPresent();  // counted once
  EXPECT_TRUE(window_.Model().shown);
  EXPECT_EQ(SharedBlock_Get().framesPresented, 1);
}

// The child side of the two-process tests: runs only in a process that
// Process_Change started (the variable is set), as the runner's start would.
TEST(GameChangeChild, AttachesPresentsOnceAndEnds) {
  const char* role = getenv("SHARED_BLOCK_TEST_CHILD");
  if (getenv(kSharedBlockVariable) == nullptr || role == nullptr) GTEST_SKIP() << "only in a started child";
  SharedBlock_Detach();
  SharedBlock_Attach();
  if (std::string(role) == "present") {
    ++SharedBlock_Get().framesPresented;
    _exit(0);
  }
  _exit(3);  // ends without presenting
}

TEST_F(SharedBlockTest, GameChangeWaitsForTheChildsFirstPresentOrItsExit) {
  static int exitCode = -1;
  RunServices_Hooks.exitProcess = [](int code) { exitCode = code; };
  SharedBlock_Attach();
  // The child is this test program running only the child test, unsharded.
  const char* shards = getenv("GTEST_TOTAL_SHARDS");
  const char* index = getenv("GTEST_SHARD_INDEX");
  const std::string savedShards = shards ? shards : "", savedIndex = index ? index : "";
  unsetenv("GTEST_TOTAL_SHARDS");
  unsetenv("GTEST_SHARD_INDEX");
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  struct Case {
    const char* role;
    int exit;
    int presented;
  } cases[] = {{"present", 0, 1}, {"quit", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    exitCode = -1;
    SharedBlock_Get().framesPresented = 0;
    setenv("SHARED_BLOCK_TEST_CHILD", c.role, 1);
    CConsoleCapture quiet(PlatformConsole::Debug);
    Process_Change(self, "\"--gtest_filter=GameChangeChild.*\" --gtest_brief=1", "");
    EXPECT_EQ(exitCode, c.exit);
    EXPECT_EQ(SharedBlock_Get().framesPresented, c.presented);
    EXPECT_EQ(getenv(kSharedBlockVariable), nullptr);  // only the child saw it
  }
  unsetenv("SHARED_BLOCK_TEST_CHILD");
  if (shards) setenv("GTEST_TOTAL_SHARDS", savedShards.c_str(), 1);
  if (index) setenv("GTEST_SHARD_INDEX", savedIndex.c_str(), 1);
  // A program that cannot be started leaves the game running.
  exitCode = -1;
  CConsoleCapture debug(PlatformConsole::Debug);
  Process_Change("/nonexistent/runner", "", "");
  EXPECT_EQ(exitCode, -1);
  EXPECT_NE(debug.Text().find("CreateProcess() failed with error code: 0x"), std::string::npos);
}

TEST_F(SharedBlockTest, GameChangeParametersAreSplitWithoutTouchingTheGamesOwn) {
  CommandLine_Parse("-game x.win");
  const int32_t before = CommandLine_ParameterCount();
  static int exitCode = -1;
  RunServices_Hooks.exitProcess = [](int code) { exitCode = code; };
  CConsoleCapture quiet(PlatformConsole::Debug);
  // No such program: the split happens, the spawn fails, the list is as it was.
  Process_Change("/nonexistent/runner", "-a \"b c\" d", "");
  EXPECT_EQ(CommandLine_ParameterCount(), before);
  EXPECT_EQ(exitCode, -1);
  // A working directory past the path limit is refused whole, not cut.
  CConsoleCapture debug(PlatformConsole::Debug);
  Process_Change("", "", std::string(5000, 'd').c_str());
  EXPECT_EQ(exitCode, -1);
  EXPECT_NE(debug.Text().find("longer than the path limit"), std::string::npos);
  EXPECT_EQ(debug.Text().find("Setting workingdir"), std::string::npos);
  CommandLine_ResetAll();
}

}  // namespace

}  // namespace shared_block_test
