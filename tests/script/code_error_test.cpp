// Error reports: the dialog text, the abort rules of Error_Show and the
// headings of Error_Report.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Console.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/GameOptions.h"

namespace code_error_test {

namespace {

// Exercises error reporting with no real dialog and no real quit. The fixture puts its own
// functions into CodeEntriesError_Hooks; they count the calls and keep the last text in these
// globals, because lambdas without captures cannot reach the fixture's members. A test sets
// g_answer, raises an error, then reads the counters together with the module's own state. That
// state is global too, so SetUp and TearDown both reset it, and the hooks are put back afterwards.
int g_dialogs = 0;
bool g_allowContinue = false;
bool g_answer = false;
int g_quits = 0;
std::string g_dialogText;

class CodeErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dialogs = 0;
    g_quits = 0;
    g_answer = false;
    // The hooks other areas filled (the interpreter's place) come back after.
    savedHooks_ = CodeEntriesError_Hooks;
    CodeEntriesError_Hooks = {};
    CodeEntriesError_Hooks.showCodeErrorDialog = [](const char* text, bool allowContinue) {
      ++g_dialogs;
      g_allowContinue = allowContinue;
      g_dialogText = text;
      return g_answer;
    };
    CodeEntriesError_Hooks.requestQuit = [] { ++g_quits; };
    // Error_Show does nothing while the game quits, so a state left over from an earlier test
    // would keep the dialog count at 0.
    Error_ResetQuitting();
    Error_ClearOccurred();
    Error_Context = ErrorContext();
    GameOptions_Settings = GameOptionSettings();
  }
  void TearDown() override {
    CodeEntriesError_Hooks = savedHooks_;
    Error_Context = ErrorContext();
    Error_ResetQuitting();
    GameOptions_Settings = GameOptionSettings();
  }
  CConsoleCapture capture;
  CodeEntriesErrorHooks savedHooks_{};
};

TEST_F(CodeErrorTest, DialogTextBreaksLinesAndExpandsTabs) {
  const std::string bar = "\r\n" + std::string(43, '_') + "\r\n";
  struct Case {
    const char* text;
    const char* body;
  };
  // Two neighbouring break characters, equal or mixed, make one CRLF, and a single one makes its
  // own. Three LFs therefore split into a pair and one left over, which gives two breaks.
  const Case cases[] = {
      {"a\tb", "a       b"},
      {"one\ntwo", "one\r\ntwo"},
      {"one\n\ntwo", "one\r\ntwo"},  // two LFs: one break
      {"one\r\ntwo\n\rthree\r\rfour", "one\r\ntwo\r\nthree\r\nfour"},
      {"one\n\n\ntwo", "one\r\n\r\ntwo"},
      {"last\n", "last\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorDialog_BuildText(c.text), bar + c.body) << c.text;
  // Never more than 2 x the length + 256 bytes.
  const std::string tabs(100, '\t');
  // For 100 tabs the limit is 2 * 100 + 256 = 456 bytes, bar included. The expanded spaces would
  // need more, so the text is cut at exactly that size.
  EXPECT_EQ(ErrorDialog_BuildText(tabs.c_str()).size(), 2 * tabs.size() + 256);
}

TEST_F(CodeErrorTest, ShowRecordsTheErrorAndAbortEndsTheGame) {
  g_answer = false;  // Ignore
  Error_Show("first", false);
  EXPECT_EQ(g_dialogs, 1);
  EXPECT_TRUE(g_allowContinue);
  EXPECT_EQ(Error_LastText(), "first");
  EXPECT_TRUE(Error_Occurred());
  EXPECT_EQ(g_quits, 0);
  EXPECT_NE(capture.Text().find("ERROR!!! :: first\n"), std::string::npos);

  g_answer = true;  // Abort
  Error_Show("second", false);
  EXPECT_EQ(g_quits, 1);
  EXPECT_TRUE(Error_Quitting());
  // Later errors show nothing while the game quits.
  Error_Show("third", false);
  EXPECT_EQ(g_dialogs, 2);
  EXPECT_EQ(Error_LastText(), "second");
}

TEST_F(CodeErrorTest, ErrorsEndTheGameOptionRemovesIgnore) {
  GameOptions_Settings.errorsEndGame = true;
  g_answer = false;
  Error_Show("boom", false);
  EXPECT_FALSE(g_allowContinue);
  // The stub answered Ignore, yet the quit is requested: with the option on, the answer no longer
  // matters.
  EXPECT_EQ(g_quits, 1);
}

TEST_F(CodeErrorTest, ReportHeadingNamesTheContext) {
  struct Case {
    ErrorContext context;
    const char* expected;
  };
  ErrorContext event;
  event.kind = ErrorContextKind::Event;
  // The counter starts at zero, so 2 is printed as action number 3. The timeline case leaves the
  // default and prints 1.
  event.actionCounter = 2;
  event.eventName = "Step Event";
  event.objectName = "obj_car";
  ErrorContext room;
  room.kind = ErrorContextKind::RoomCreation;
  room.roomName = "rm_title";
  ErrorContext moment;
  moment.kind = ErrorContextKind::TimelineMoment;
  moment.timeStep = 30;
  moment.timelineName = "tl_intro";
  ErrorContext shader;
  shader.kind = ErrorContextKind::FragmentShader;
  shader.shaderName = "sh_rain";
  const Case cases[] = {
      {event, "ERROR in action number 3\nof Step Event for object obj_car:\nbad %s\n"},
      {room, "FATAL ERROR in Room Creation Code for room rm_title\n\n\nbad %s\n\n"},
      {moment, "ERROR in action number 1\nat time step30 of time line tl_intro:\nbad %s\n"},
      {shader, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_rain\n\n\nbad %s\n\n"},
  };
  for (const Case& c : cases) {
    // A quitting state would block the next report, and the check would then read the previous
    // case's text.
    Error_ResetQuitting();
    Error_Context = c.context;
    // The message passes through as plain text: its %s must still stand in the expected string, so
    // it is not used as a format.
    Error_Report("bad %s", false, true);
    EXPECT_EQ(Error_LastText(), c.expected);
  }
}

}  // namespace

}  // namespace code_error_test
