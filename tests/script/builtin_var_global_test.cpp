// The global built-in variables: arguments, constants, folders, input,
// lives and health events, show flags, captions, errors and the transition
// kind.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/value/CountedArray.h"
#include "tests/script/builtin_var_fixture.h"

namespace builtin_var_global_test {

namespace {

// The tests replace the engine's services with small hooks that read and write one Events record,
// then use variables by name and check the record, BuiltinVars or the argument array. SetUp points
// g_events at the test's own record and installs the common hooks; single tests override or add
// others. The base TearDown clears every hook, so an override does not outlast its test. Tests of
// arguments point Argument_Values at a local array, which must stay alive for as long as variables
// are read.
struct Events {
  std::vector<std::pair<int32_t, int32_t>> sent;
  int32_t key = 0, button = 0, lastChar = 0;
  std::string typed = "abc";
  bool typedSet = false;
};
// The hook lambdas capture nothing, so they reach the running test's record through this pointer.
// It is valid only between SetUp and TearDown.
Events* g_events = nullptr;

class BuiltinVarGlobalTest : public BuiltinVarTest {
 protected:
  void SetUp() override {
    BuiltinVarTest::SetUp();
    g_events = &events_;
    BuiltinVariable_Hooks.performEventAllInstances = [](int32_t type, int32_t number) {
      g_events->sent.push_back({type, number});
    };
    BuiltinVariable_Hooks.currentKey = [] { return g_events->key; };
    BuiltinVariable_Hooks.setCurrentKey = [](int32_t k) { g_events->key = k; };
    // The parameter is ignored, so one button value answers every query.
    BuiltinVariable_Hooks.mouseButton = [](int32_t) { return g_events->button; };
    BuiltinVariable_Hooks.setMouseButton = [](int32_t b, int32_t) { g_events->button = b; };
    BuiltinVariable_Hooks.lastChar = [] { return g_events->lastChar; };
    BuiltinVariable_Hooks.setLastChar = [](int32_t c) { g_events->lastChar = c; };
    // The returned pointer lasts only until typed is next changed, so a caller has to copy the
    // text before setting it.
    BuiltinVariable_Hooks.keyboardString = [] { return g_events->typed.c_str(); };
    BuiltinVariable_Hooks.setKeyboardString = [](const char* t) {
      g_events->typed = t ? t : "";
      g_events->typedSet = true;
    };
  }
  void TearDown() override {
    // The hooks stay installed until the base TearDown clears them, so nothing in between may call
    // one that uses the record.
    g_events = nullptr;
    // The working directory is kept once it is set, so without this reset a later test would find
    // it already chosen.
    BuiltinVariable_ResetWorkingDirectory();
    BuiltinVarTest::TearDown();
  }
  Events events_;
};

TEST_F(BuiltinVarGlobalTest, ArgumentsReadTheCurrentCall) {
  RValue args[2];
  RValue_InitReal(&args[0], 10.0);
  RValue_InitString(&args[1], "two");
  Argument_Values = args;
  Argument_Count = 2;
  CInstance* self = Make(0, 0);

  EXPECT_EQ(GetReal(self, "argument_count"), 2.0);
  EXPECT_EQ(GetReal(self, "argument0"), 10.0);
  EXPECT_EQ(GetText(self, "argument1"), "two");
  // The numbered form reads undefined past the count of 2, whereas the indexed form below raises
  // an error for the same position.
  RValue third = Get(self, "argument2");
  EXPECT_EQ(RValue_Kind(&third), uint32_t(VALUE_UNDEFINED));

  RValue out;
  RValue_InitUndefined(&out);
  const char* expected = "illegal access of argument, argument is not provided to script";
  EXPECT_EQ(ErrorOf([&] { BuiltinVariable_Get(self, Id("argument"), 2, &out); }), expected);
  // Leaving out the index is an error too; it does not fall back to argument 0.
  EXPECT_EQ(ErrorOf([&] { BuiltinVariable_Get(self, Id("argument"), ARRAY_INDEX_NONE, &out); }), expected);
  RValue viaIndex = Get(self, "argument", 1);
  EXPECT_STREQ(RValue_StringText(&viaIndex), "two");
  EXPECT_EQ(args[1].str->count, 2u);  // a reference was taken
  // Drops the count back to one, so that freeing args[1] at the end releases the text.
  RValue_Free(&viaIndex);
  EXPECT_EQ(GetReal(self, "argument_relative"), 0.0);

  RValue_Free(&args[1]);
}

TEST_F(BuiltinVarGlobalTest, ArgumentWritesStayInsideTheArgumentArray) {
  RValue args[2];
  RValue_InitReal(&args[0], 1.0);
  RValue_InitReal(&args[1], 2.0);
  Argument_Values = args;
  Argument_Count = 2;
  CInstance* self = Make(0, 0);
  ASSERT_TRUE(SetReal(self, "argument", 7.0, 20));  // any other index writes argument 0
  EXPECT_EQ(args[0].real, 7.0);
  ASSERT_TRUE(SetReal(self, "argument1", 8.0));
  EXPECT_EQ(args[1].real, 8.0);
  const char* expected = "illegal access of argument, argument is not provided to script";
  EXPECT_EQ(ErrorOf([&] { SetReal(self, "argument5", 1.0); }), expected);
  // Index 3 is refused because only two arguments were passed, yet index 20 above was accepted and
  // redirected to argument 0. A change to the range check has to keep both outcomes.
  EXPECT_EQ(ErrorOf([&] { SetReal(self, "argument", 1.0, 3); }), expected);

  // Element writes go through the array assignment.
  ASSERT_TRUE(SetReal(self, "argument1", 9.0, 2));
  // The slot held the real 8.0; writing element 2 turned it into an array just long enough for
  // indices 0 to 2.
  ASSERT_EQ(RValue_Kind(&args[1]), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(args[1].arr->length, 3);
  EXPECT_EQ(GetReal(self, "argument1", 2), 9.0);
  // The slot now owns an array and must be released; args[0] is still a plain real and needs no
  // release.
  RValue_Free(&args[1]);
}

TEST_F(BuiltinVarGlobalTest, ConstantsHaveTheirExactBits) {
  CInstance* self = Make(0, 0);
  RValue nan = Get(self, "NaN");
  EXPECT_EQ(RValue_Kind(&nan), uint32_t(VALUE_REAL));
  // The bits are compared because NaN is unequal to itself, so comparing the doubles would fail
  // even for the right value.
  EXPECT_EQ(nan.bits, 0x7FF8000000000000ull);
  RValue inf = Get(self, "infinity");
  EXPECT_EQ(inf.bits, 0x7FF0000000000000ull);
  RValue invalid = Get(self, "pointer_invalid");
  EXPECT_EQ(RValue_Kind(&invalid), uint32_t(VALUE_PTR));
  EXPECT_EQ(invalid.bits, ~uint64_t(0));
  RValue null = Get(self, "pointer_null");
  EXPECT_EQ(RValue_Kind(&null), uint32_t(VALUE_PTR));
  EXPECT_EQ(null.ptr, nullptr);
  RValue undefinedValue = Get(self, "undefined");
  EXPECT_EQ(RValue_Kind(&undefinedValue), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(GetReal(self, "webgl_enabled"), 1.0);
}

// An event is sent only when the value crosses from above zero to zero or below, so going from 0
// to -1 sends nothing. Lives are rounded before the test: 0.4 becomes 0 and sends, 0.6 becomes 1
// and does not. Health keeps its fraction, so 0.1 still counts as above zero.
TEST_F(BuiltinVarGlobalTest, LivesAndHealthSendTheirEventsAfterTheStore) {
  CInstance* self = Make(0, 0);
  // Static, so that the hook can write to it without a capture.
  static int32_t s_livesSeen;
  BuiltinVariable_Hooks.performEventAllInstances = [](int32_t type, int32_t number) {
    g_events->sent.push_back({type, number});
    s_livesSeen = BuiltinVars.lives;
  };
  struct Case {
    const char* name;
    double from, to;
    bool sends;
  } cases[] = {{"lives", 3, 0, true},     {"lives", 0, -1, false},   {"lives", 3, 0.4, true},
               {"lives", 3, 0.6, false},  {"lives", -2, 0, false},   {"health", 10, 0, true},
               {"health", 0, -5, false},  {"health", 10, 0.1, false}, {"health", 0.5, -0.5, true}};
  for (const Case& c : cases) {
    // The starting value goes straight into the field, because using the setter could itself send
    // an event.
    if (std::strcmp(c.name, "lives") == 0) BuiltinVars.lives = static_cast<int32_t>(c.from);
    else BuiltinVars.health = c.from;
    events_.sent.clear();
    ASSERT_TRUE(SetReal(self, c.name, c.to));
    ASSERT_EQ(events_.sent.size(), c.sends ? 1u : 0u) << c.name << " " << c.from << " -> " << c.to;
    if (c.sends) {
      EXPECT_EQ(events_.sent[0].first, 7);
      EXPECT_EQ(events_.sent[0].second, std::strcmp(c.name, "lives") == 0 ? 6 : 9);
    }
  }
  // The hook copies lives while the event is being sent, so sending before the store would leave 3
  // in s_livesSeen.
  BuiltinVars.lives = 3;
  ASSERT_TRUE(SetReal(self, "lives", 0.0));
  EXPECT_EQ(s_livesSeen, 0);
}

TEST_F(BuiltinVarGlobalTest, ShowFlagsRoundAndShowScoreLeavesItsMark) {
  CInstance* self = Make(0, 0);
  ASSERT_TRUE(SetReal(self, "show_score", 0.5));
  EXPECT_EQ(BuiltinVars.showScore, 0);
  // The mark is set by the assignment itself, even though the value rounded to 0 and the flag
  // stayed off.
  EXPECT_EQ(BuiltinVars.showScoreAssigned, 1);
  ASSERT_TRUE(SetReal(self, "show_lives", -1.0));
  EXPECT_EQ(BuiltinVars.showLives, 0);
  ASSERT_TRUE(SetReal(self, "show_health", 3.0));
  EXPECT_EQ(GetReal(self, "show_health"), 1.0);
}

TEST_F(BuiltinVarGlobalTest, InputSettersKeepValidCodesOnly) {
  CInstance* self = Make(0, 0);
  events_.key = 65;
  // A rejected code is dropped quietly: the set still reports success and the earlier key, 65,
  // stays. The mouse button treats 6 and 0 the same way.
  ASSERT_TRUE(SetReal(self, "keyboard_key", 300.0));
  EXPECT_EQ(GetReal(self, "keyboard_key"), 65.0);
  ASSERT_TRUE(SetReal(self, "keyboard_key", 66.4));
  EXPECT_EQ(events_.key, 66);
  events_.button = 2;
  ASSERT_TRUE(SetReal(self, "mouse_button", 6.0));
  ASSERT_TRUE(SetReal(self, "mouse_button", 0.0));
  EXPECT_EQ(GetReal(self, "mouse_button"), 2.0);
  ASSERT_TRUE(SetReal(self, "mouse_button", 4.5));  // rounds to 4
  EXPECT_EQ(events_.button, 4);
}

TEST_F(BuiltinVarGlobalTest, KeyboardTextVariables) {
  CInstance* self = Make(0, 0);
  events_.lastChar = 0xE9;  // e with acute accent
  // The getter encodes the character code as UTF-8, so 0xE9 comes back as two bytes.
  EXPECT_EQ(GetText(self, "keyboard_lastchar"), "\xC3\xA9");
  ASSERT_TRUE(SetText(self, "keyboard_lastchar", "\xC3\xA9"));
  // The setter does not decode UTF-8, so what the getter returned is not restored: 0xC3 is 195,
  // which is -61 as a signed byte.
  EXPECT_EQ(events_.lastChar, -61);  // the first byte, as a signed byte
  ASSERT_TRUE(SetText(self, "keyboard_lastchar", ""));
  EXPECT_EQ(events_.lastChar, 0);
  events_.lastChar = 5;
  ASSERT_TRUE(SetReal(self, "keyboard_lastchar", 65.0));  // not a string: nothing
  EXPECT_EQ(events_.lastChar, 5);

  EXPECT_EQ(GetText(self, "keyboard_string"), "abc");
  ASSERT_TRUE(SetText(self, "keyboard_string", "typed"));
  EXPECT_EQ(events_.typed, "typed");
  ASSERT_TRUE(SetReal(self, "keyboard_string", 3.0));  // anything else empties it
  EXPECT_EQ(events_.typed, "");
}

TEST_F(BuiltinVarGlobalTest, CaptionsAndTheLastErrorKeepACountedRecord) {
  CInstance* self = Make(0, 0);
  EXPECT_EQ(GetText(self, "caption_health"), "Health: ");
  EXPECT_EQ(GetText(self, "caption_score"), "");  // no text yet
  RValue caption = Text("Points: ");
  ASSERT_TRUE(Set(self, "caption_score", caption));
  // The setter shares the string record instead of copying its text, hence one reference for the
  // field and one for the local value.
  EXPECT_EQ(BuiltinVars.captionScore, caption.str);
  EXPECT_EQ(caption.str->count, 2u);
  RValue read = Get(self, "caption_score");
  EXPECT_STREQ(RValue_StringText(&read), "Points: ");
  EXPECT_NE(read.str, caption.str);  // a copy of the text, not the record
  RValue_Free(&read);
  ASSERT_TRUE(SetReal(self, "caption_score", 1.0));
  // Assigning a number made the field give up its reference. The record can still be inspected
  // here because the local value holds the last one.
  EXPECT_EQ(caption.str->count, 1u);
  EXPECT_EQ(GetText(self, "caption_score"), "");
  RValue_Free(&caption);

  BuiltinVariable_RecordError("bad thing");
  EXPECT_EQ(GetReal(self, "error_occurred"), 1.0);
  EXPECT_EQ(GetText(self, "error_last"), "bad thing");
  // The flag is rounded like the others, so 0.4 clears it.
  ASSERT_TRUE(SetReal(self, "error_occurred", 0.4));
  EXPECT_EQ(BuiltinVars.errorOccurred, 0);
  RValue yes;
  RValue_InitBool(&yes, 1);
  ASSERT_TRUE(Set(self, "error_occurred", yes));
  EXPECT_EQ(BuiltinVars.errorOccurred, 1);
}

TEST_F(BuiltinVarGlobalTest, TransitionKindAlwaysReadsZeroAndWarns) {
  CInstance* self = Make(0, 0);
  CConsoleCapture capture(PlatformConsole::Debug);
  ASSERT_TRUE(SetReal(self, "transition_kind", 5.0));
  ASSERT_TRUE(SetReal(self, "transition_kind", 6.0));
  EXPECT_EQ(GetReal(self, "transition_kind"), 0.0);
  const std::string line =
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n";
  // Each write warns once, whatever the value, and the read in between adds nothing to the output.
  EXPECT_EQ(capture.Text(), line + line);
  ASSERT_TRUE(SetReal(self, "transition_steps", 9.0));
  EXPECT_EQ(GetReal(self, "transition_steps"), 0.0);
}

TEST_F(BuiltinVarGlobalTest, DirectoriesEndWithASeparator) {
  // A backslash is appended unless the text already ends in a separator of either style, so a path
  // written with forward slashes can end in a backslash.
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {{"", "\\"}, {"/save/area", "/save/area\\"}, {"/save/area/", "/save/area/"}, {"C:\\x\\", "C:\\x\\"}};
  for (const Case& c : cases) {
    RValue out;
    RValue_InitUndefined(&out);
    RValue_SetDirectoryString(&out, c.given);
    EXPECT_STREQ(RValue_StringText(&out), c.stored) << c.given;
    RValue_Free(&out);
  }
  CInstance* self = Make(0, 0);
  static const char* s_dir = "/home/player/save";
  BuiltinVariable_Hooks.saveAreaDirectory = [] { return s_dir; };
  EXPECT_EQ(GetText(self, "game_save_id"), "/home/player/save\\");
  // The last path component is cut off before the separator is added, leaving "/opt/game" from
  // "/opt/game/runner".
  BuiltinVariable_Hooks.programPath = [] { return "/opt/game/runner"; };
  EXPECT_EQ(GetText(self, "program_directory"), "/opt/game\\");
  // No hook supplies a temporary directory here, and the result is undefined instead of an empty
  // text.
  RValue temp = Get(self, "temp_directory");
  EXPECT_EQ(RValue_Kind(&temp), uint32_t(VALUE_UNDEFINED));
}

TEST_F(BuiltinVarGlobalTest, WorkingDirectoryIsSetOnceFromTheGameFile) {
  CInstance* self = Make(0, 0);
  CConsoleCapture capture(PlatformConsole::Debug);
  BuiltinVariable_InitWorkingDirectory("/games/trip/data.win");
  // Ignored, because a directory is already set; the output checked below also shows that the
  // banner is printed only once.
  BuiltinVariable_InitWorkingDirectory("/elsewhere/data.win");
  EXPECT_STREQ(BuiltinVariable_WorkingDirectory(), "/games/trip/");
  EXPECT_EQ(GetText(self, "working_directory"), "/games/trip/");
  const std::string rule(73, '#');
  EXPECT_EQ(capture.Text(), rule + "\n####!!!!$$$$$$ pwd - /games/trip/\n" + rule + "\n");

  BuiltinVariable_ResetWorkingDirectory();
  capture.Clear();
  // A bare file name has no directory part, so the result is empty and no banner is printed.
  BuiltinVariable_InitWorkingDirectory("data.win");
  EXPECT_STREQ(BuiltinVariable_WorkingDirectory(), "");
  EXPECT_EQ(capture.Text(), "");
  BuiltinVariable_ResetWorkingDirectory();
  // A backslash counts as a separator too, and the cut keeps the final one.
  BuiltinVariable_InitWorkingDirectory("C:\\games\\data.win");
  EXPECT_STREQ(BuiltinVariable_WorkingDirectory(), "C:\\games\\");
}

TEST_F(BuiltinVarGlobalTest, IdentityAndEventsFromTheirServices) {
  CInstance* self = Make(0, 0);
  // With no displayName hook installed, a default name is returned.
  EXPECT_EQ(GetText(self, "game_display_name"), "Made with Quorvane");
  BuiltinVariable_Hooks.displayName = [] { return "Road Trip"; };
  EXPECT_EQ(GetText(self, "game_display_name"), "Road Trip");
  RValue async = Get(self, "async_load");
  EXPECT_EQ(RValue_RefType(&async), BUILTIN_REF_DS_MAP);
  EXPECT_EQ(RValue_RefIndex(&async), -1);
  BuiltinVariable_Hooks.eventObject = [] { return 12; };
  RValue object = Get(self, "event_object");
  EXPECT_EQ(RValue_RefType(&object), BUILTIN_REF_OBJECT);
  EXPECT_EQ(RValue_RefIndex(&object), 12);
  BuiltinVariable_Hooks.microseconds = [] { return int64_t(123456789); };
  // Microseconds are cut to whole milliseconds: 123456.789 gives 123456, where rounding would give
  // 123457.
  EXPECT_EQ(GetReal(self, "current_time"), 123456.0);
  BuiltinVariable_Hooks.currentDate = [](BuiltinDate* d) {
    *d = BuiltinDate{2026, 12, 16, 3, 19, 50, 60};
    return true;
  };
  EXPECT_EQ(GetReal(self, "current_year"), 2026.0);
  EXPECT_EQ(GetReal(self, "current_weekday"), 3.0);
  // A second of 60 is passed on as the hook gave it, without being clamped to 59.
  EXPECT_EQ(GetReal(self, "current_second"), 60.0);
  RValue pageSize = Real(2048.0);
  ASSERT_TRUE(Set(self, "font_texture_page_size", pageSize));
  // Read with Get because the size comes back as a 64-bit integer although a real was written;
  // GetReal would fail on the kind.
  RValue readSize = Get(self, "font_texture_page_size");
  EXPECT_EQ(RValue_Kind(&readSize), uint32_t(VALUE_INT64));
  EXPECT_EQ(readSize.i64, 2048);
}

}  // namespace

}  // namespace builtin_var_global_test
