// The library's trace, loud and error scripts: the exact log lines and
// error texts, which arguments get the fixed real form, and that the error
// travels as an ordinary script error a script can catch.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace messages_test {

QXL_VAR(message);

// try { __quill_error("caught") } catch (e) { return "after: " + e.message }
QXL_SCRIPT(textlib_test_catch_error) {
  // The handler is the only place that returns a value, so getting the text back proves that the
  // error was caught. It holds the whole framed message, not just "caught".
  Try([&] { f.Call(qxl_Script___quill_error, {"caught"}); },
      [&](const CValue& e) { f.Return(CValue("after: ") + Var(e, var_message).Get()); });
}

// What show_message was asked to show, and what the log held at that moment.
struct Box {
  std::string text;
  std::string logSoFar;
};
// A builtin gets no pointer to the test, so the boxes are kept in a global. It outlives a test and
// has to be cleared before use.
std::vector<Box> g_boxes;
// Must point to a live capture before FakeShowMessage runs, which reads through it without a
// check.
const CConsoleCapture* g_log = nullptr;

void FakeShowMessage(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  g_boxes.push_back({RValue_StringText(&args[0]), g_log->Text()});
}

namespace {

using MessagesTest = TextLibTest;

TEST_F(MessagesTest, TraceJoinsItsArgumentsAndGivesOnlyPlainRealsFourDecimals) {
  struct Case {
    const char* what;
    std::vector<CValue> args;
    const char* line;
  };
  // Arguments are joined with nothing between them: the space in "speed 0.5000" comes from the
  // first argument. The last row shows that percent signs are copied and not read as a format.
  const Case cases[] = {
      {"no arguments", {}, "Quill: \n"},
      {"text and a real", {CValue("speed "), CValue(0.5)}, "Quill: speed 0.5000\n"},
      {"a whole real", {CValue(3)}, "Quill: 3.0000\n"},
      {"a negative real", {CValue(-0.25)}, "Quill: -0.2500\n"},
      {"a boolean is not a real", {CValue(true)}, "Quill: 1\n"},
      {"an int64 is not a real", {CValue::Int64(7)}, "Quill: 7\n"},
      {"a numeric text stays text", {CValue("2.5")}, "Quill: 2.5\n"},
      {"undefined and percent signs", {CValue(), CValue(" 100% %s %d")}, "Quill: undefined 100% %s %d\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    EXPECT_TRUE(Run(qxl_Script___quill_trace, c.args).IsUndefined());
    EXPECT_EQ(Log(), c.line);
  }
}

TEST_F(MessagesTest, ErrorLogsIndentedLinesAndRaisesTheFramedText) {
  struct Case {
    const char* what;
    std::vector<CValue> args;
    const char* log;
    const char* raised;
  };
  // The log and the raised text differ. The log carries the version and indents the second line by
  // ten spaces; the raised text has no indent but ends in a newline and a space. Reals are not
  // given four decimals here: 3 stays "3", where the trace writes "3.0000".
  const Case cases[] = {
      {"two lines", {CValue("a\nb")}, "Quill 1.0.0: a\n          b\n", "Quill:\na\nb\n "},
      {"no arguments", {}, "Quill 1.0.0: \n", "Quill:\n\n "},
      {"reals as string writes them",
       {CValue("x="), CValue(0.25), CValue(" n="), CValue(3)},
       "Quill 1.0.0: x=0.25 n=3\n",
       "Quill:\nx=0.25 n=3\n "},
      {"percent signs pass", {CValue("100% %s")}, "Quill 1.0.0: 100% %s\n", "Quill:\n100% %s\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    EXPECT_EQ(ErrorOf(qxl_Script___quill_error, c.args), c.raised);
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(MessagesTest, AScriptCatchesTheErrorAndGoesOn) {
  // Catching the error doesn't take back its log line, which is still expected below.
  EXPECT_STREQ(Run(qxl_Script_textlib_test_catch_error).Text(), "after: Quill:\ncaught\n ");
  EXPECT_EQ(Log(), "Quill 1.0.0: caught\n");
}

TEST_F(MessagesTest, LoudLogsFirstThenShowsOneBox) {
  g_boxes.clear();
  g_log = &log_;
  Swap("show_message", &FakeShowMessage);
  Run(qxl_Script___quill_loud, {CValue("fuel "), CValue(0.5), CValue(" left")});
  const std::string text = "Quill:\nfuel 0.5000 left";
  // An assertion that stops the test, since the next lines read the first box.
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, text);
  // The log already held the full text when the box was asked for, so a box that blocks can't hold
  // back the message.
  EXPECT_EQ(g_boxes[0].logSoFar, text + "\n");
  g_log = nullptr;
}

TEST_F(MessagesTest, HeadlessLoudNeverBlocksAndShowsTheBoxOnTheDebugConsole) {
  // show_message is not swapped in this test, so the engine's own runs. Its output goes to the
  // debug console, which needs a capture besides log_. The text is searched for, as other output
  // may come before it.
  CConsoleCapture debug(PlatformConsole::Debug);
  Run(qxl_Script___quill_loud, {CValue("hello")});
  EXPECT_NE(debug.Text().find(": Quill:\nhello\n"), std::string::npos) << debug.Text();
  EXPECT_EQ(Log(), "Quill:\nhello\n");
}

}  // namespace

}  // namespace messages_test
