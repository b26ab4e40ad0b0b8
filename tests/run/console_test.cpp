// The printing console: line ends reach the stream as single "\n"s, the
// command-line files get every text appended, the format buffer cuts an
// over-long text instead of overflowing, and the progress console stays
// silent until "-debugoutput". The main-thread check prints only off the
// main thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/platform/Console.h"
#include "engine/run/RunConsole.h"
#include "engine/script/builtins/MiscBuiltins.h"

namespace console_test {

namespace {

// Sends text through the console objects and checks where it arrives: on the captured streams, in
// the output and debug files, and at the hooks. ReadFile returns a file's bytes untranslated, so
// line ends can be compared exactly, and gives an empty string when the file cannot be opened. The
// ConsoleFiles fixture supplies a temporary folder for the tests that write files. Consoles, file
// names and hooks are process-wide, so tests that set files or hooks clear them again at the end.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConsoleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/engine-console-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The consoles let go of their files before the folder holding them is deleted.
    Console_ResetFiles();
    // Passing an error code keeps remove_all from throwing, so a failed clean-up does not fail the
    // test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir;
};

}  // namespace

TEST(RunConsole, LineEndPairsBecomeOneLineFeed) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Pairs are taken from left to right in either order. In "a\r\n\rb" the first two characters
  // after "a" form a pair and the second "\r" stays alone. "\n\r\n" is one pair and then a single
  // "\n", giving two line feeds. Two equal characters are not a pair.
  const Case cases[] = {
      {"a\r\nb\r\n", "a\nb\n"}, {"a\n\rb\n\r", "a\nb\n"}, {"a\n\nb", "a\n\nb"}, {"a\r\n\r\nb", "a\n\nb"},
      {"a\r\n\rb", "a\n\rb"},   {"lone\rcr", "lone\rcr"}, {"\r", "\r"},         {"\n\r\n", "\n\n"},
  };
  for (const Case& c : cases) {
    CConsoleCapture capture(PlatformConsole::Output);
    Console_Output()->Output("%s", c.text);
    EXPECT_EQ(capture.Text(), c.expected) << "text: " << testing::PrintToString(std::string(c.text));
  }
}

TEST(RunConsole, StreamsNullFormatAndLongText) {
  CConsoleCapture out(PlatformConsole::Output);
  CConsoleCapture debug(PlatformConsole::Debug);
  // A null format is accepted and prints a bare line feed, which is the whole of out's text below.
  Console_Output()->Output(nullptr);
  Console_Debug()->Output("%s=%d\n", "lives", 3);
  EXPECT_EQ(out.Text(), "\n");
  EXPECT_EQ(debug.Text(), "lives=3\n");

  out.Clear();
  const std::string longText(10000, 'x');
  Console_Output()->Output("<%s>", longText.c_str());
  const std::string cut = out.Text();
  // The result is one byte shorter than kConsoleTextMax. The "<" uses one of those bytes, so
  // kConsoleTextMax - 2 of the x's remain and the closing ">" is lost.
  ASSERT_EQ(cut.size(), static_cast<size_t>(kConsoleTextMax - 1));
  EXPECT_EQ(cut, "<" + longText.substr(0, kConsoleTextMax - 2));
}

TEST(RunConsole, InstallPointsTheConsolesAtThePrintingOnes) {
  Console_Install();
  EXPECT_EQ(OutputConsole, Console_Output());
  EXPECT_EQ(DebugConsole, Console_Debug());
}

TEST_F(ConsoleFiles, OutputFilesAppendEveryText) {
  const std::string outFile = dir + "/out.txt";
  const std::string debugFile = dir + "/debug.txt";
  {
    std::ofstream existing(outFile);
    existing << "before\n";
  }
  CConsoleCapture quiet;
  Console_Output()->Output("no file yet\n");
  // The text printed before this call must not turn up in the file, and the line already in the
  // file must stay.
  Console_SetOutputFile(outFile.c_str());
  Console_Output()->Output("one %d\r\n", 1);
  Console_Output()->Output("two\n");
  Console_Debug()->Output("not for the output file\n");
  EXPECT_EQ(ReadFile(outFile), "before\none 1\r\ntwo\n") << "the file keeps the text as written";

  Console_SetDebugOutputFile(debugFile.c_str());
  Console_Debug()->Output("warn\n");
  Console_Debug()->Output("again\n");
  // Setting a debug file leaves the output file in place, and each console writes to its own.
  Console_Output()->Output("three\n");
  EXPECT_EQ(ReadFile(debugFile), "warn\nagain\n");
  EXPECT_EQ(ReadFile(outFile), "before\none 1\r\ntwo\nthree\n");

  // A folder where the file should be: nothing is written, the stream still is.
  Console_SetOutputFile(dir.c_str());
  quiet.Clear();
  Console_Output()->Output("still printed\n");
  EXPECT_EQ(quiet.Text(), "still printed\n");
}

TEST_F(ConsoleFiles, ProgressConsolePrintsOnlyWithDebugOutput) {
  CConsoleCapture capture;
  ASSERT_EQ(InfoConsole, &DummyConsole_Instance);
  InfoConsole->Output("Create Window\n");
  EXPECT_EQ(capture.Text(), "");

  Console_SetDebugOutputFile((dir + "/d.txt").c_str());
  ASSERT_EQ(InfoConsole, Console_Progress());
  InfoConsole->Output("Init Graphics\n");
  EXPECT_EQ(capture.Text(), "Init Graphics\n");
  // ReadFile gives "" for an absent file too, so this holds whether or not the file has been
  // created.
  EXPECT_EQ(ReadFile(dir + "/d.txt"), "") << "progress texts are not the debug console's";

  Console_ResetFiles();
  EXPECT_EQ(InfoConsole, &DummyConsole_Instance);
}

TEST(RunConsole, MainThreadCheckPrintsOnlyFromAnotherThread) {
  Console_Install();
  CConsoleCapture capture(PlatformConsole::Debug);
  Thread_AssertMain("Window_ProcessMessages");
  EXPECT_EQ(capture.Text(), "");
  std::thread other([] { Thread_AssertMain("Window_ProcessMessages"); });
  // Joining first makes sure the other thread has finished printing before the capture is read.
  other.join();
  EXPECT_EQ(capture.Text(),
            "THREAD SAFETY ERROR, this code can only be executed on the main thread:\nWindow_ProcessMessages\n");
}

TEST(RunConsole, DebuggerLinkLogHookAndSystemDebugOutputSeeTheRawText) {
  // The hooks are lambdas without captures, so they can reach only statics. Statics outlive the
  // test body, hence the clearing before use in case the test is repeated.
  static std::string sent, logged;
  static bool connected;
  sent.clear();
  logged.clear();
  connected = false;
  Console_Hooks.debuggerConnected = [] { return connected; };
  Console_Hooks.debuggerSend = [](const char* text) { sent += text; };
  Console_Hooks.logHook = [](const char* text) { logged += text; };
  CConsoleCapture out(PlatformConsole::Output);
  CConsoleCapture error(PlatformConsole::Error);
  Console_Output()->Output("one\r\n");
  connected = true;
  // The switch is on for the second text alone, so the error stream must hold just "two", with its
  // "\r\n" unchanged, while the output stream gets both texts with the line ends folded.
  Console_SystemDebugOutput = true;
  Console_Output()->Output("two\r\n");
  Console_SystemDebugOutput = false;
  // Drops the lambdas before the checks, so that later output does not go on filling these
  // strings.
  Console_Hooks = {};
  EXPECT_EQ(sent, "two\r\n") << "sent only while the debugger is connected";
  EXPECT_EQ(logged, "one\r\ntwo\r\n");
  EXPECT_EQ(error.Text(), "two\r\n");
  EXPECT_EQ(out.Text(), "one\ntwo\n");
}

}  // namespace console_test
