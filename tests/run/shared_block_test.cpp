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
#include "engine/run/RunServices.h"
#include "engine/script/DataFile.h"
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

}  // namespace

}  // namespace shared_block_test
