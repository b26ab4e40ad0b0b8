// The library's reports: the error text with its head and tail, trace and
// loud-trace lines, the exception handler's box and clipboard, the fragment
// test, the shared player-index check and the seam's missing entries.
#include <limits>
#include <string>
#include <vector>

#include "engine/script/BuiltinGroups.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "tests/scriptlibs/input/input_fixture.h"

namespace input_reports_test {

// Gives the name id that the catching script passes to Var to read the message member of the
// caught error.
QXL_VAR(message);

// A script that catches the library's error and returns the caught message.
QXL_SCRIPT(input_test_catches) {
  // Stands outside the try because the catch clause needs it too: Caught turns the C++ exception
  // into the value a script's catch would receive.
  CTryBlock t;
  try {
    f.Call(qxl_Script___input_error, {"caught ", 7});
    // Reached only if the error call returns. The text matches no expected message, so a report
    // that fails to raise shows up in the comparison.
    f.Return("not raised");
  } catch (ZqrQXLException& e) {
    CValue err = t.Caught(e);
    f.Return(Var(err, var_message).Get());
  }
}

// Wraps the shared check in a script so that it gets a frame to raise through and can be started
// with Run like a library script.
QXL_SCRIPT(input_test_player_index) { f.Return(InputLib_PlayerIndex(f, f.Arg(0))); }

namespace {

using InputReportsTest = InputLibTest;

// Each piece is turned into text and joined without a separator, between the head "Input 1.0.0:\n"
// and the tail "\n ". With no pieces, the head and tail still stand. The fraction 2.5 becomes
// "2.50", while the whole number 1 stays "1".
TEST_F(InputReportsTest, ErrorTextIsTheHeadTheJoinedPiecesAndTheTail) {
  struct Case {
    const char* what;
    std::vector<CValue> pieces;
    const char* text;
  };
  const Case cases[] = {
      {"no piece", {}, "Input 1.0.0:\n\n "},
      {"mixed kinds", {CValue("a"), CValue(1), CValue()}, "Input 1.0.0:\na1undefined\n "},
      {"fraction and line break", {CValue("x "), CValue(2.5), CValue("\nsecond")}, "Input 1.0.0:\nx 2.50\nsecond\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf([&] { Run(qxl_Script___input_error, c.pieces); }), c.text);
  }
  // A script's try takes it and the game goes on.
  EXPECT_STREQ(Run(qxl_Script_input_test_catches).Text(), "Input 1.0.0:\ncaught 7\n ");
}

TEST_F(InputReportsTest, TracesWriteOneLineAndTheLoudBoxOmitsTheHead) {
  {
    CConsoleCapture capture;
    Run(qxl_Script___input_trace, {CValue("a"), CValue("b"), CValue("c")});
    // No arguments still give a complete line: the prefix and a line break.
    Run(qxl_Script___input_trace);
    EXPECT_EQ(capture.Text(), "Input: abc\nInput: \n");
  }
  CConsoleCapture capture;
  CReplacedBuiltin boxes("show_message", &InputRecordBox);
  Run(qxl_Script___input_trace_loud, {CValue("Warning!\n"), CValue(480)});
  // Only the traced line carries "Input: LOUD "; the box below must show the bare joined text. The
  // number 480 is joined as text in both.
  EXPECT_NE(capture.Text().find("Input: LOUD Warning!\n480\n"), std::string::npos) << capture.Text();
  EXPECT_EQ(g_inputBoxes, std::vector<std::string>{"Warning!\n480"});
}

// The handler is given a real library error, caught here first, and is run once for each answer to
// its question. The box must show only the long message, while the trace and the clipboard take
// the text of the whole struct.
TEST_F(InputReportsTest, ExceptionHandlerShowsTheLongMessageAndCopiesTheWholeStruct) {
  CValue error;
  try {
    Run(qxl_Script___input_error, {CValue("boom")});
  } catch (ZqrQXLException& e) {
    // Copies the value out, as it is needed long after the exception object is gone.
    error = CValue(*ZqrQXLException_GetValue(&e));
  }
  ASSERT_FALSE(error.IsUndefined());
  const std::string whole = InputText(error);
  const std::string longMessage = InputText(InputMember(error, "longMessage"));
  // If both texts were equal, the checks on box and clipboard could not tell which of the two was
  // used.
  ASSERT_NE(whole, longMessage);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    g_inputBoxes.clear();
    // A known text to start from: after "No" it must still be there, which proves that nothing was
    // copied.
    CallBuiltin("clipboard_set_text", {CValue("before")});
    std::string problem;
    ASSERT_TRUE(DialogScript_Parse(yes ? "0 question Yes\n" : "0 question No\n", "answers", &problem)) << problem;
    CConsoleCapture capture;
    CReplacedBuiltin boxes("show_message", &InputRecordBox);
    EXPECT_TRUE(Run(qxl_Script___input_exception_handler, {error}).IsUndefined());
    // rfind with position 0 asks whether the output starts with this text; more lines may follow.
    EXPECT_EQ(capture.Text().rfind("Input: " + whole + "\n", 0), 0u) << capture.Text();
    EXPECT_EQ(g_inputBoxes, std::vector<std::string>{longMessage});
    EXPECT_EQ(InputText(CallBuiltin("clipboard_get_text", {})), yes ? whole : "before");
  }
}

// The first argument is the text and the others are fragments; one match is enough. No fragments
// means false, even with no text at all, while an empty fragment is found even in an empty text.
TEST_F(InputReportsTest, StringContainsTestsEachFragmentInTurn) {
  struct Case {
    std::vector<CValue> args;
    bool found;
  };
  const Case cases[] = {
      {{}, false},
      {{CValue("AMD Custom GPU 0")}, false},
      {{CValue("AMD Custom GPU 0"), CValue("Intel"), CValue("GPU 0")}, true},
      {{CValue("abc"), CValue("x"), CValue("y")}, false},
      {{CValue("abc"), CValue("")}, true},
      {{CValue(""), CValue("")}, true},
      {{CValue(12345), CValue(34)}, true},  // both sides in their text forms
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const CValue result = Run(qxl_Script___input_string_contains, cases[i].args);
    EXPECT_EQ(result.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.Bool(), cases[i].found);
  }
}

// The bounds are compared on the number as given and only then is it cut to an integer: 2.5 passes
// and becomes 2. Converting first would be wrong for 1e300, which fits no int32_t, and for NaN,
// which has to end in the "invalid" message.
TEST_F(InputReportsTest, PlayerIndexCheckRaisesBeforeAnyConversion) {
  struct Case {
    const char* what;
    CValue index;
    const char* error;  // the error text's start; null: passes
    int32_t result;
  };
  const Case cases[] = {
      {"undefined", CValue(), nullptr, 0},
      {"zero", CValue(0), nullptr, 0},
      {"last", CValue(3), nullptr, 3},
      {"a fraction is cut", CValue(2.5), nullptr, 2},
      {"negative", CValue(-1), "Input 1.0.0:\nInvalid player index provided (-1)\n ", 0},
      {"too large", CValue(4),
       "Input 1.0.0:\nPlayer index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more "
       "players\n ",
       0},
      {"beyond any integer", CValue(1e300), "Input 1.0.0:\nPlayer index too large (", 0},
      {"NaN fails both bounds", CValue(std::numeric_limits<double>::quiet_NaN()),
       "Input 1.0.0:\nInvalid player index provided (", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a value that no passing case expects, so a result left unset cannot look right.
    int32_t got = -1;
    const std::string error = MessageOf([&] { got = Run(qxl_Script_input_test_player_index, {c.index}).Int(); });
    // Only the start is compared, because the table leaves open how 1e300 and NaN are written.
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    } else {
      EXPECT_EQ(error, "(no error)");
      EXPECT_EQ(got, c.result);
    }
  }
}

// Whole multiples of 4294967296 are dropped and the sign stays: 4294967297 gives 1 and -4294967297
// gives -1. Smaller values, fractions included, come back unchanged.
TEST_F(InputReportsTest, WrapUnderflowKeepsTheSignOfItsArgument) {
  const struct {
    double in, out;
  } cases[] = {{4294967297.0, 1}, {-1, -1}, {4294967296.0, 0}, {-5, -5}, {-4294967297.0, -1}, {12.5, 12.5}};
  for (const auto& c : cases) EXPECT_EQ(Run(qxl_Script___input_wrap_underflow, {CValue(c.in)}).Real(), c.out) << c.in;
  // A missing argument reads as undefined, which is no number.
  EXPECT_NE(MessageOf([] { Run(qxl_Script___input_wrap_underflow); }), "(no error)");
}

TEST_F(InputReportsTest, EmptySeamEntriesRaiseAndAreListedWithThePlaceholders) {
  std::vector<std::string> listed;
  // Has no captures, so the vector travels through the user pointer.
  const auto collect = [](void* user, const char* name) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
  };
  // Every entry filled by the fakes: only the record methods not built yet remain.
  const int32_t methods = InputLib_ListMissingMethods(nullptr, nullptr);
  // With no callback the lists only count. This count is the baseline; the two entries emptied
  // next must raise it by exactly two.
  EXPECT_EQ(ScriptPlaceholders_List(nullptr, nullptr), methods);
  InputLib_Hooks.virtualCreate = nullptr;
  InputLib_Hooks.classPlayer = nullptr;
  EXPECT_EQ(ScriptPlaceholders_List(nullptr, nullptr), methods + 2);
  EXPECT_EQ(InputLib_ListEmptyHooks(collect, &listed), 2);
  EXPECT_EQ(listed, (std::vector<std::string>{"input_virtual_create", "__input_class_player"}));
  // Start-up reaches the first of them and stops there, visibly.
  CConsoleCapture quiet;
  // Start-up makes the virtual background before the players, so the missing virtual entry is the
  // one that raises, although the player entry is empty as well.
  EXPECT_EQ(MessageOf([&] { State(); }), "input_virtual_create is not available in this build");
}

}  // namespace

}  // namespace input_reports_test
