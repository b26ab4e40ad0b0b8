// The command console: splitting a typed line, running it as a call or a
// variable read with every failure printed, completion of the first word
// and the history, driven through the input line's callback as the GUI
// calls it.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/debug/Console.h"
#include "engine/debug/DebugViews.h"
#include "engine/debug/LogWindow.h"
#include "engine/platform/Console.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Variable.h"
#include "tests/debug/debug_fixture.h"

namespace console_test {

// What a typed line prints on the output console.
std::string Typed(const char* line) {
  // The splitter takes a non-const char pointer, so the literal is copied into a writable buffer.
  // The extra byte keeps the terminating zero, and the size passed on counts it too. Buffer and
  // word list both stay in scope until the command has run.
  std::vector<char> buffer(line, line + std::strlen(line) + 1);
  std::vector<char*> words;
  const int32_t count = DebugConsole_SplitArgs(buffer.data(), int32_t(buffer.size()), &words);
  // Starts after the split, so the text returned is what execution alone printed.
  CConsoleCapture capture(PlatformConsole::Output);
  DebugConsole_Execute(count, words.data(), false);
  return capture.Text();
}

// The words are copied into strings before returning, because the buffer they were split from ends
// with this function.
std::vector<std::string> Split(const char* line) {
  std::vector<char> buffer(line, line + std::strlen(line) + 1);
  std::vector<char*> words;
  DebugConsole_SplitArgs(buffer.data(), int32_t(buffer.size()), &words);
  return std::vector<std::string>(words.begin(), words.end());
}

// Splitting keeps the quotes in the word, and removing them is left to execution. A quote holds
// blanks together but does not end the word: "x y"z stays one word. A quote that is never closed
// runs to the end of the line, and a blank line gives no words at all.
TEST(ConsoleSplit, WordsQuotesAndBlankLines) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"show_debug_message \"a b\"", {"show_debug_message", "\"a b\""}},
      {"  abs \t -3  ", {"abs", "-3"}},
      {"f \"x y\"z w", {"f", "\"x y\"z", "w"}},
      {"f \"open to the end", {"f", "\"open to the end"}},
      {"", {}},
      {" \t ", {}},
  };
  // The line itself is added to the failure message, since all cases share this one check.
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.words) << c.line;
}

// Commands are looked up among the real built-ins, so the variable table has to exist before a
// line is typed. What a test changes in it is undone in TearDown.
class ConsoleTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    // The table may already have been filled by an earlier user in the same process. Only a table
    // found empty is filled here, and only that one is freed again.
    m_ownVariables = BuiltinVariable_Count() == 0;
    if (m_ownVariables) BuiltinVariable_Init();
    m_health = BuiltinVars.health;
  }
  void TearDown() override {
    // Health is put back before the table may be freed and before the base fixture tears down.
    BuiltinVars.health = m_health;
    if (m_ownVariables) BuiltinVariable_Free();
    DebugFixture::TearDown();
  }

  bool m_ownVariables = false;
  double m_health = 0;
};

// Execution prints the function's result on a line of its own. show_debug_message therefore gives
// two lines, its text and then "undefined", while abs gives just its number. Words that are whole
// decimal, 0x or 0b numbers become numbers, with underscores skipped: 0x1_0 is 0x10, so 16.
TEST_F(ConsoleTest, CommandsCallFunctionsWithLiteralArguments) {
  struct Case {
    const char* line;
    const char* printed;
  };
  const Case cases[] = {
      // One string argument, without its quotes.
      {"show_debug_message \"a b\"", "a b\nundefined\n"},
      {"show_debug_message \"unclosed", "unclosed\nundefined\n"},
      {"abs -3", "3\n"},
      {"abs 0x10", "16\n"},
      {"abs 0b101", "5\n"},
      {"abs 0x1_0", "16\n"},
      {"string_length hello", "5\n"},
      // Not a whole number: a string.
      {"string_length 12abc", "5\n"},
      {"is_bool true", "1\n"},
      // Typed text is an argument, never a format.
      {"show_debug_message %s%n%08x", "%s%n%08x\nundefined\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Typed(c.line), c.printed) << c.line;
}

TEST_F(ConsoleTest, VariableNamesPrintTheirValueAndUnknownWordsAnError) {
  BuiltinVars.health = 42.5;
  // A lone variable name is read rather than called, and the real 42.5 prints with two decimals.
  EXPECT_EQ(Typed("health"), "42.50\n");
  EXPECT_EQ(Typed("no_such_thing_here 1 2"), "ERROR : unknown command \"no_such_thing_here\"\n");
}

TEST_F(ConsoleTest, ScriptErrorsArePrintedNotThrown) {
  std::string printed;
  // Called with no arguments, the function fails inside the script layer. The console has to turn
  // that failure into printed text, because an exception leaving it would pass through the GUI's
  // frame.
  EXPECT_NO_THROW(printed = Typed("string_char_at"));
  // rfind with position 0 matches at the start of the text only, so this checks the prefix.
  EXPECT_EQ(printed.rfind("ERROR : ", 0), 0u) << printed;
  EXPECT_NE(printed.find("string_char_at"), std::string::npos) << printed;
}

// One script, "qxl_Script_console_add", that adds its two arguments.
RValue* ConsoleAdd(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  // Any argument count but two gives -1, so a lost or an extra argument shows in the printed
  // result instead of looking like a sum.
  RValue_SetReal(result, argc == 2 ? RValue_GetReal(args[0]) + RValue_GetReal(args[1]) : -1.0);
  return result;
}

// The hooks are replaced by a table holding a single script at index 0. The lookup by name knows
// the full name alone, so "console_add" can be found only if the console itself tries the name
// with the prefix in front.
TEST_F(ConsoleTest, ScriptsAreFoundWithOrWithoutTheirPrefix) {
  const ScriptHooks saved = Script_Hooks;
  Script_Hooks.count = [] { return 1; };
  Script_Hooks.exists = [](int32_t index) { return index == 0; };
  Script_Hooks.indexByName = [](const char* name) { return std::strcmp(name, "qxl_Script_console_add") == 0 ? 0 : -1; };
  Script_Hooks.name = [](int32_t index) { return index == 0 ? "qxl_Script_console_add" : nullptr; };
  Script_Hooks.function = [](int32_t index) { return index == 0 ? &ConsoleAdd : ScriptFunction(nullptr); };
  EXPECT_EQ(Typed("console_add 2 0x3"), "5\n");
  EXPECT_EQ(Typed("qxl_Script_console_add 1 1"), "2\n");
  // Script names are candidates too.
  std::unique_ptr<KvgLogWindow> window(LogWindow_Create());
  // The third argument is the length of the word, 10. The match lies in the middle of the script's
  // name, so candidates are found by containing the word, not just by starting with it.
  DebugConsole_BuildCandidates(window.get(), "console_ad", 10);
  ASSERT_EQ(window->candidates.Size, 1);
  EXPECT_STREQ(window->candidates[0], "qxl_Script_console_add");
  Script_Hooks = saved;
}

// Drives the input callback without drawing any GUI. m_line plays the GUI's edit buffer, and the
// window carries the popup, candidate and history state from one call to the next.
class CompletionTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    m_window.reset(LogWindow_Create());
  }
  // The callback data the GUI would pass for the line with the cursor at its end.
  ImGuiInputTextCallbackData Data(ImGuiInputTextFlags event, ImGuiKey key = ImGuiKey_COUNT) {
    ImGuiInputTextCallbackData d;
    d.EventFlag = event;
    d.EventKey = key;
    d.UserData = m_window.get();
    // The callback edits this buffer in place, which is why the tests read the outcome from
    // m_line.
    d.Buf = m_line;
    d.BufSize = int(sizeof m_line);
    d.BufTextLen = int(std::strlen(m_line));
    d.CursorPos = d.BufTextLen;
    // Start and end are equal, so nothing is selected.
    d.SelectionStart = d.SelectionEnd = d.CursorPos;
    return d;
  }
  void Type(const char* text) { std::snprintf(m_line, sizeof m_line, "%s", text); }
  void Send(ImGuiInputTextFlags event, ImGuiKey key = ImGuiKey_COUNT) {
    ImGuiInputTextCallbackData d = Data(event, key);
    DebugConsole_InputCallback(&d);
  }
  void Tab(const char* text) {
    Type(text);
    Send(ImGuiInputTextFlags_CallbackCompletion);
  }
  // Resets the popup and its highlight only. Whatever else the window remembers from the last
  // completion stays, which the test of words of equal length depends on.
  void ClosePopup() {
    m_window->popupOpen = false;
    m_window->highlightedCandidate = -1;
  }
  // Does the history part of submitting a line without running it: the entry goes to the end and
  // the cursor is cleared, so the next Up starts from the newest. The entry is handed over to the
  // window's history and not deleted here.
  void Enter(const char* line) {
    DebugConsole_AppendHistory(m_window.get(), new LogText(line));
    m_window->historyCursor = nullptr;
  }

  std::unique_ptr<KvgLogWindow> m_window;
  char m_line[kConsoleInputSize] = {};
};

TEST_F(CompletionTest, CandidatesStartWithTheWordThenShortThenByteOrder) {
  Tab("string_len");
  ASSERT_TRUE(m_window->popupOpen);
  EXPECT_EQ(m_window->highlightedCandidate, 0);
  const ImVector<const char*>& c = m_window->candidates;
  ASSERT_GE(c.Size, 1);
  EXPECT_STREQ(c[0], "string_length");
  for (int i = 0; i < c.Size; ++i) EXPECT_NE(std::strstr(c[i], "string_len"), nullptr) << c[i];

  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  // Each row decides one rule of the order. "abd" and "abc" tie on prefix and length, so bytes
  // decide. "zab" and "yyab" both merely contain the word, so the shorter comes first although y
  // sorts before z.
  const Case order[] = {
      {"ab_long_name", "xab", true},  // starting with the word wins over length
      {"abc", "abcd", true},
      {"abd", "abc", false},
      {"zab", "yyab", true},
  };
  for (const Case& o : order) EXPECT_EQ(DebugConsole_CompareCandidates("ab", 2, o.a, o.b), o.before) << o.a;
}

TEST_F(CompletionTest, OnlyTheFirstWordCompletes) {
  Tab("show_debug_message string_len");
  EXPECT_FALSE(m_window->popupOpen);  // " string_len" holds a space; no name does
  EXPECT_EQ(m_window->candidates.Size, 0);
  ClosePopup();
  Tab("s");  // one character: nothing
  EXPECT_FALSE(m_window->popupOpen);
}

TEST_F(CompletionTest, TabTwiceOnEqualLengthWordsOpensOnlyTheFirst) {
  Tab("string_len");
  EXPECT_TRUE(m_window->popupOpen);
  ClosePopup();
  // Both words have 10 characters, so this Tab opens nothing even though its text differs.
  // "string_char" has 11 and opens the popup again.
  Tab("string_cha");  // same length as the last word
  EXPECT_FALSE(m_window->popupOpen);
  Tab("string_char");
  EXPECT_TRUE(m_window->popupOpen);
}

TEST_F(CompletionTest, ChosenCandidateReplacesTheWordAndPopupKeysMoveTheHighlight) {
  Tab("string_len");
  ASSERT_TRUE(m_window->popupOpen);
  const int n = m_window->candidates.Size;
  // The highlight starts at 0, so Up has to wrap to n - 1. With a single candidate both arrows
  // stay on 0 and the checks still hold.
  Send(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_UpArrow);  // from the first to the last
  EXPECT_EQ(m_window->highlightedCandidate, n - 1);
  Send(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_DownArrow);  // from the last to the first
  EXPECT_EQ(m_window->highlightedCandidate, 0);
  EXPECT_TRUE(m_window->scrollToHighlighted);

  // Stands for a pick in the popup. The next always-callback consumes it: it replaces the word,
  // closes the popup and resets the choice to -1, so the same pick is not applied twice.
  m_window->chosenCandidate = 0;
  Type("string_len");
  Send(ImGuiInputTextFlags_CallbackAlways);
  EXPECT_STREQ(m_line, "string_length");
  EXPECT_FALSE(m_window->popupOpen);
  EXPECT_EQ(m_window->chosenCandidate, -1);
}

TEST_F(CompletionTest, HistoryUpCyclesNewestFirstAndDownWraps) {
  Type("typed");
  Send(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_UpArrow);
  EXPECT_STREQ(m_line, "typed");  // empty history: nothing
  EXPECT_EQ(m_window->historyCursor, nullptr);

  Enter("one");
  Enter("two");
  Enter("three");
  std::vector<std::string> seen;
  // Four steps through three entries, so the last one has to wrap from the oldest entry back to
  // the newest.
  for (int i = 0; i < 4; ++i) {
    Send(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_UpArrow);
    seen.push_back(m_line);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"three", "two", "one", "three"}));
  Send(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_DownArrow);  // last wraps to the first
  EXPECT_STREQ(m_line, "one");
  m_window->historyCursor = nullptr;
  Send(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_DownArrow);  // no cursor: the last
  EXPECT_STREQ(m_line, "three");
}

TEST_F(CompletionTest, HistoryEntriesAndViewElementsShareOneIdCounterAndEntriesShowNoWindow) {
  const uint32_t flags = Debug_Overlay.flags;
  // This call takes an id itself, so the two entries must get the next two and the element below
  // the third. A separate counter for either kind would break the run.
  const int32_t before = DBGControl_NextId();
  Enter("one");
  Enter("two");
  EXPECT_EQ(m_window->historyFirst->id, before + 1);
  EXPECT_EQ(m_window->historyLast->id, before + 2);
  EXPECT_EQ(Debug_Overlay.flags, flags) << "a history entry is no debug view";
  const DBGSameLine element;
  EXPECT_EQ(element.id, before + 3);
}

TEST_F(CompletionTest, EnterEchoesKeepsAndRunsTheLineAndDropsABlankOne) {
  std::snprintf(m_window->inputLine, sizeof m_window->inputLine, "%s", "abs  -3");
  m_window->historyCursor = m_window->historyFirst;
  m_window->popupOpen = true;
  {
    // The capture is limited to this block, so it holds one submission: the echo after ">" with
    // both spaces kept, then the result of abs.
    CConsoleCapture capture(PlatformConsole::Output);
    m_window->Submit();
    EXPECT_EQ(capture.Text(), ">abs  -3\n3\n");
  }
  ASSERT_NE(m_window->historyLast, nullptr);
  EXPECT_STREQ(m_window->historyLast->text, "abs  -3");  // the line as typed
  EXPECT_STREQ(m_window->inputLine, "");
  EXPECT_EQ(m_window->historyCursor, nullptr);
  EXPECT_FALSE(m_window->popupOpen);
  EXPECT_TRUE(m_window->reclaimFocus);

  std::snprintf(m_window->inputLine, sizeof m_window->inputLine, "%s", "   ");
  // Three spaces split into no words. An unchanged last entry shows that the blank line was not
  // added to the history.
  LogText* const last = m_window->historyLast;
  {
    CConsoleCapture capture(PlatformConsole::Output);
    m_window->Submit();
    EXPECT_EQ(capture.Text(), "");
  }
  EXPECT_EQ(m_window->historyLast, last);
}

}  // namespace console_test
