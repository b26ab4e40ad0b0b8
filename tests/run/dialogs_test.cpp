// The dialog built-ins over scripted answers: asynchronous answers as the
// Dialog event sees them, one asynchronous dialog at a time, the modal
// built-ins, the file and error dialogs, draw_highscore and the script's
// own format.
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/data/HighScore.h"
#include "engine/platform/Console.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/UrlOpen.h"
#include "engine/run/Dialogs.h"
#include "engine/run/InteractionGroup.h"
#include "tests/data/async_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace dialogs_test {

namespace {

using asynctest::Fired;
using asynctest::TheLog;

// Runs the dialog built-ins with no user present, taking the answers from a small script. A test
// loads its answers with Script(), calls a built-in through CallBuiltin, and for asynchronous
// dialogs calls Pump(), which processes requests until the expected events are in the shared log.
// The answer script and the dialog queue are global, so the fixture clears them around each test.
// The tests after the fixture's own cover the script parser, the cutting of long answers and the
// opening of addresses, and need no dialog.
class DialogsTest : public asynctest::AsyncTest {
 protected:
  void ProvideBuiltins() override {
    // A negative index means the name is not registered yet. The check keeps a second test in the
    // same process from registering the functions again.
    if (BuiltinFunction_IndexOf("show_question") < 0) Function_Interaction_Init();
  }
  void SetUp() override {
    savedObjectBase_ = ObjectBase_Hooks;  // the collector fixture empties them
    AsyncTest::SetUp();
    DialogQueue_Reset();
  }
  void TearDown() override {
    DialogScript_Clear();
    DialogQueue_Reset();
    AsyncTest::TearDown();
    // Put back after the base TearDown, mirroring SetUp, where the copy is taken before the base
    // class runs.
    ObjectBase_Hooks = savedObjectBase_;
  }

  // Returns void because ASSERT needs it. A script that does not parse ends this helper and marks
  // the test failed, but the test body goes on.
  static void Script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(DialogScript_Parse(text, "answers", &error)) << error;
  }

  // Passes until `events` Dialog events fired (at most a few).
  static const std::vector<Fired>& Pump(size_t events) {
    // The count covers everything logged since the log was last cleared, not just new events.
    // Eight passes is the ceiling, so an event that never comes ends in a failed size check
    // instead of an endless loop. The result refers to the live log and is not a copy.
    for (int pass = 0; pass < 8 && TheLog().fired.size() < events; ++pass) Async_ProcessRequests();
    return TheLog().fired;
  }

  CConsoleCapture quiet_{PlatformConsole::Debug};
  ObjectBaseHooks savedObjectBase_{};
};

TEST_F(DialogsTest, AsynchronousAnswersReachTheDialogEvent) {
  using Map = std::map<std::string, std::string>;
  // Map values are compared as text: strings keep their quotes and numbers have none, so an input
  // of 12 gives result "12" in quotes and value 12 without. Cancel gives empty strings, zero and
  // status 0, never the default that was passed in. An empty user name answered with OK stays
  // empty too and does not fall back to "ann".
  const struct Case {
    const char* name;
    const char* script;
    const char* builtin;
    std::vector<CValue> args;
    Map expected;  // besides "id"
  } cases[] = {
      {"input OK",
       "0 input OK 12",
       "get_string_async",
       {CValue("Fuel?"), CValue(12.0)},
       {{"result", "\"12\""}, {"value", "12"}, {"status", "1"}}},
      {"input Cancel",
       "0 input Cancel",
       "get_integer_async",
       {CValue("Fuel?"), CValue(12.0)},
       {{"result", "\"\""}, {"value", "0"}, {"status", "0"}}},
      {"question Yes",
       "0 question Yes",
       "show_question_async",
       {CValue("Go on?")},
       {{"result", "\"1\""}, {"value", "1"}, {"status", "1"}}},
      {"question No",
       "0 question No",
       "show_question_async",
       {CValue("Go on?")},
       {{"result", "\"\""}, {"value", "0"}, {"status", "0"}}},
      {"message", "0 message OK", "show_message_async", {CValue("Fuel low")}, {{"status", "1"}}},
      {"login with an empty user",
       "0 login OK \"\" s3cret",
       "get_login_async",
       {CValue("ann"), CValue("pw")},
       {{"username", "\"\""}, {"password", "\"s3cret\""}, {"status", "1"}}},
      {"login cancelled",
       "0 login Cancel",
       "get_login_async",
       {CValue("ann"), CValue("pw")},
       {{"username", "\"\""}, {"password", "\"\""}, {"status", "0"}}},
      {"password holding the separator",
       "0 login OK bob \"a\\x01b\"",
       "get_login_async",
       {CValue("ann"), CValue("pw")},
       {{"username", "\"bob\""},
        {"password",
         "\"a\x01"
         "b\""},
        {"status", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the previous case's event would satisfy Pump(1) at once and be compared with
    // the wrong expectation.
    TheLog() = {};
    Script(c.script);
    // The built-in returns the request id as a real. The event carries the same id, so it joins
    // the expected map here as text.
    const int32_t id = int32_t(CallBuiltin(c.builtin, c.args).v.real);
    const std::vector<Fired>& fired = Pump(1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].number, ASYNC_EVENT_DIALOG);
    Map expected = c.expected;
    expected["id"] = std::to_string(id);
    // The whole map is compared, so an unexpected extra key fails as well as a wrong value.
    EXPECT_EQ(fired[0].content, expected);
    EXPECT_EQ(DialogQueue_Count(), 0);
  }
}

TEST_F(DialogsTest, AsynchronousDialogsShowOneAtATimeAndAnswerInCallOrder) {
  Script("0 message OK\n0 message OK\n0 message OK\n");
  std::vector<std::string> ids;
  for (const char* text : {"one", "two", "three"})
    ids.push_back(std::to_string(int32_t(CallBuiltin("show_message_async", {CValue(text)}).v.real)));
  // The count includes the dialog already on screen: the first of the three is open and two wait
  // behind it.
  EXPECT_EQ(DialogQueue_Count(), 3);
  EXPECT_EQ(DialogAsync_OpenId(), std::stoi(ids[0]));
  const std::vector<Fired>& fired = Pump(3);
  ASSERT_EQ(fired.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(fired[k].content.at("id"), ids[k]) << k;
  EXPECT_EQ(DialogQueue_Count(), 0);
}

TEST_F(DialogsTest, AModalInputNeverAnswersTheQueuedRequest) {
  // The message is on screen; the asynchronous input waits behind it.
  Script("0 message OK\n0 input OK modal\n0 input OK queued\n");
  CallBuiltin("show_message_async", {CValue("first")});
  const int32_t queued = int32_t(CallBuiltin("get_string_async", {CValue("Name?"), CValue("")}).v.real);
  // This call comes after the asynchronous one but takes the first input answer, because the
  // queued dialog has not opened yet. If the two were mixed up, the texts "modal" and "queued"
  // would change places.
  const CValue modal = CallBuiltin("get_string", {CValue("Name?"), CValue("")});
  EXPECT_STREQ(RValue_StringText(&modal.v), "modal");
  const std::vector<Fired>& fired = Pump(2);
  ASSERT_EQ(fired.size(), 2u);
  // Event 0 belongs to the message that was shown first, so the queued input is event 1.
  EXPECT_EQ(fired[1].content.at("id"), std::to_string(queued));
  EXPECT_EQ(fired[1].content.at("result"), "\"queued\"");
}

TEST_F(DialogsTest, ModalBuiltinsAnswerAndPrintTheirLines) {
  CConsoleCapture debug(PlatformConsole::Debug);
  // The two input lines test number reading: "twelve" has no leading number and gives 0, while
  // "7.5km" gives 7.5. The fraction is kept even though the built-in is get_integer.
  Script("0 question Yes\n0 question No\n0 input OK \"twelve\"\n0 input OK 7.5km\n");
  EXPECT_EQ(CallBuiltin("show_question", {CValue("Go?")}).v.real, 1.0);
  EXPECT_EQ(CallBuiltin("show_question", {CValue("Go?")}).v.real, 0.0);
  EXPECT_NE(debug.Text().find("Finished dialog - IDOK\n"), std::string::npos);
  EXPECT_NE(debug.Text().find("Finished dialog - IDCANCEL\n"), std::string::npos);
  EXPECT_EQ(CallBuiltin("get_integer", {CValue("Fuel?"), CValue(0.0)}).v.real, 0.0);  // not a number
  EXPECT_EQ(CallBuiltin("get_integer", {CValue("Fuel?"), CValue(0.0)}).v.real, 7.5);
  // No answer left: Cancel, with a line saying so.
  const CValue cancelled = CallBuiltin("get_string", {CValue("Name?"), CValue("Ann")});
  EXPECT_STREQ(RValue_StringText(&cancelled.v), "");
  EXPECT_NE(debug.Text().find("The input dialog in frame"), std::string::npos);
}

TEST_F(DialogsTest, AChosenSavePathBecomesWritableAndCancelGivesNothing) {
  const std::string path = "/tmp/dialogs_test_quick.sav";
  Script("0 save OK " + path + "\n0 save Cancel\n");
  // The extension comes from the first filter's pattern, so "*.sav" gives "sav" and the "*.*"
  // entry plays no part.
  EXPECT_EQ(FileDialog_DefaultExtension("Saves|*.sav|All files|*.*"), "sav");
  // Checked before the dialog so that the same check afterwards proves the choice itself granted
  // write access to this path.
  EXPECT_FALSE(FileAccessList_Allows(FileAccess_WriteList(), path.c_str()));
  const CValue chosen = CallBuiltin("get_save_filename", {CValue("Saves|*.sav"), CValue("quicksave")});
  EXPECT_EQ(RValue_StringText(&chosen.v), path);
  EXPECT_TRUE(FileAccessList_Allows(FileAccess_WriteList(), path.c_str()));
  const CValue none = CallBuiltin("get_save_filename", {CValue("Saves|*.sav"), CValue("quicksave")});
  EXPECT_STREQ(RValue_StringText(&none.v), "");
  // A name longer than the dialog's buffer is refused, not cut.
  const CValue tooLong = CallBuiltin("get_open_filename", {CValue("*.*|*.*"), CValue(std::string(300, 'a').c_str())});
  EXPECT_STREQ(RValue_StringText(&tooLong.v), "");
}

TEST_F(DialogsTest, ShowErrorReportsPercentSignsUnchanged) {
  // Had the message been used as a format string, "%d" and "%s" would be replaced or would read
  // arguments that were not passed. It has to come back character for character.
  EXPECT_EQ(MessageOf([] { CallBuiltin("show_error", {CValue("100% sure %d %s"), CValue(1.0)}); }), "100% sure %d %s");
}

TEST_F(DialogsTest, TheErrorDialogsButtons) {
  // Result 1 means abort and 0 means ignore. A clipboard of "before" means the dialog left it
  // untouched, and "boom" that Copy put the record's text there.
  const struct Case {
    const char* answer;
    bool canIgnore;
    int32_t result;
    const char* clipboard;
  } cases[] = {
      {"Copy Abort", false, 1, "boom"},
      {"Clear Copy Abort", false, 1, "before"},  // Copy after Clear leaves the clipboard alone
      {"Ignore", true, 0, "before"},
      {"Ignore", false, 1, "before"},  // not offered: the dialog can only abort
  };
  CHeadlessWindow& window = HeadlessWindow_Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The window is shared by the cases, so the clipboard is set again each time. Otherwise "boom"
    // from the first case would still be there in the second.
    window.SetClipboardText("before");
    Script(std::string("0 error ") + c.answer + "\n");
    ErrorRecord record;
    record.text = "boom";
    record.canIgnore = c.canIgnore;
    EXPECT_EQ(ErrorDialog_Show(&record), c.result);
    EXPECT_EQ(window.ClipboardText(), c.clipboard);
  }
  window.SetClipboardText("");
}

TEST_F(DialogsTest, DrawHighscoreDrawsTenRowsAlignedToBothEdges) {
  struct Drawn {
    float x, y;
    std::string text;
  };
  // Static because the drawing hook is a lambda without captures. It is emptied next, since its
  // contents outlast the test body.
  static std::vector<Drawn> drawn;
  drawn.clear();
  const DialogDrawHooks saved = DialogDraw_Hooks;
  DialogDraw_Hooks.textDraw = [](float x, float y, const char* text) { drawn.push_back({x, y, text}); };
  // A fixed 8 units for each character makes right alignment predictable: "300" is 24 wide, so it
  // must start at x 176 to end at 200.
  DialogDraw_Hooks.textWidth = [](const char* text) { return float(std::strlen(text) * 8); };
  HighScore_Clear();
  HighScore_Add("Ann", 300);
  CallBuiltin("draw_highscore", {CValue(0.0), CValue(0.0), CValue(200.0), CValue(100.0)});
  // Ten rows with a name and a score each make 20 draws, even though the table holds a single
  // entry.
  ASSERT_EQ(drawn.size(), 20u);
  for (int32_t row = 0; row < 10; ++row) {
    EXPECT_EQ(drawn[size_t(2 * row)].x, 0.0f);
    // The area is 100 high and split over ten rows, so row 3, for example, is drawn at y 30.
    EXPECT_EQ(drawn[size_t(2 * row)].y, float(10 * row));
    // Names take the even positions of the list and scores the odd ones. A score's x plus its
    // width must land exactly on the right edge, and whole numbers this small are exact in a
    // float.
    const Drawn& value = drawn[size_t(2 * row + 1)];
    EXPECT_EQ(value.x + float(value.text.size() * 8), 200.0f);
  }
  EXPECT_EQ(drawn[0].text, "Ann");
  EXPECT_EQ(drawn[1].text, "300");
  HighScore_Clear();
  DialogDraw_Hooks = saved;
}

TEST(DialogScriptTest, BadLinesNameTheirLineAndKeepTheOldScript) {
  // Messages start with the source name passed to the parser and a line number counted from 1.
  // Comment lines count, so the bad question below "# fine" is reported at s:2. For an error
  // dialog the order matters: Copy or Clear may come before Abort or Ignore, but not after.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"x message OK", "s:1: bad frame number \"x\""},
      {"0 popup OK", "s:1: unknown dialog kind \"popup\""},
      {"# fine\n0 question Maybe", "s:2: a question is answered Yes or No"},
      {"0 input OK \"open", "s:1: unterminated quoted text"},
      {"0 login OK only", "s:1: expected OK <user> <password> or Cancel"},
      {"0 error Copy", "s:1: expected Copy or Clear buttons, then Abort or Ignore"},
      {"0 error Abort Copy", "s:1: expected Copy or Clear buttons, then Abort or Ignore"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DialogScript_Parse(c.text, "s", &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(DialogTextTest, LongAnswersAreCutAtACharacterBoundary) {
  const std::string e = "\xC3\xA9";  // two bytes
  // The limit counts bytes. After "abc" one byte is left and the character needs two, so it is
  // dropped whole. With a limit of 5 it just fits.
  EXPECT_EQ(Dialog_CutText("abc" + e, 4), "abc");
  EXPECT_EQ(Dialog_CutText("abc" + e, 5), "abc" + e);
  // Without a second argument the limit is kDialogTextLimit. One-byte characters can be cut
  // anywhere, so the result is exactly that long.
  EXPECT_EQ(Dialog_CutText(std::string(9000, 'x')).size(), kDialogTextLimit);
}

TEST(OpenUrlTest, SlashesAreNormalisedAndAFailureAnswersOne) {
  // Backslashes turn into slashes and runs shrink to one, but the double slash after "https:"
  // stays. "file:/tmp//x" has a single slash after its scheme and keeps it that way.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"https:\\\\example.org\\\\a//b", "https://example.org/a/b"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"file:/tmp//x", "file:/tmp/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenURL_Normalise(c.in), c.out) << c.in;
  static std::string opened;
  // Returning 0 makes the platform call report failure. OpenURL answers the other way round, with
  // 1 for failure and 0 for success. The recorded address shows that slashes are normalised before
  // the platform sees it.
  Platform_OpenUrlOverride = [](const char* address) {
    opened = address;
    return 0;
  };
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_EQ(OpenURL("https:\\\\example.org"), 1);
  EXPECT_EQ(opened, "https://example.org");
  EXPECT_EQ(debug.Text(), "OpenURL: ShellExecute failed.\n");
  Platform_OpenUrlOverride = [](const char*) { return 1; };
  EXPECT_EQ(OpenURL("https://example.org"), 0);
  // Takes the override away so that later tests do not end up in this lambda.
  Platform_OpenUrlOverride = nullptr;
}

}  // namespace

}  // namespace dialogs_test
