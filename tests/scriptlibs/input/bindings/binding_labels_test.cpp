// Binding labels over every row kind (mouse, wheel, gamepad with the
// state's extra controls in both code sets, the stick directions, the
// fallbacks), and key names as start-up's table and the layout leave them.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/binding_fixture.h"

namespace binding_labels_test {

namespace {

using BindingLabelTest = InputBindingTest;

// Calls the label maker directly with type, value and direction, without building a binding. A
// value its family doesn't list gives that family's fallback, so mouse button 9 is "mouse button
// unknown", while a type outside the known ones gives "binding unknown" whatever the value.
TEST_F(BindingLabelTest, LabelsFollowTypeValueAndDirection) {
  Start();
  struct Case {
    std::vector<CValue> args;
    const char* label;
  };
  // The third argument picks the stick direction: 32786 with true reads "up", and with false or no
  // flag it reads "down". Any true value will do, so the number 1 turns 32787 into "left".
  const Case cases[] = {
      {{"mouse button", 1}, "mouse button left"},
      {{"mouse button", 2}, "mouse button right"},
      {{"mouse button", 5}, "mouse button forward"},
      {{"mouse button", 9}, "mouse button unknown"},
      {{"mouse button", "3"}, "mouse button middle"},  // a text that holds the number
      {{"mouse wheel up", 7}, "mouse wheel up"},
      {{"virtual button"}, "virtual button"},
      {{"gamepad axis", 32786, true}, "gamepad thumbstick l up"},
      {{"gamepad axis", 32786, false}, "gamepad thumbstick l down"},
      {{"gamepad axis", 32786}, "gamepad thumbstick l down"},
      {{"gamepad axis", 32787, 1}, "gamepad thumbstick r left"},
      {{"gamepad button", 32781, true}, "gamepad dpad up"},  // only the sticks read the flag
      {{"gamepad axis", 32769}, "gamepad face south"},       // one table for both gamepad types
      {{"gamepad button", 32775}, "gamepad trigger l"},
      {{"gamepad button", 32777}, "gamepad select"},
      {{"gamepad button", 12345}, "gamepad input unknown"},
      {{"gamepad button", 32769.000001}, "gamepad face south"},  // within the comparison epsilon
      {{"joystick", 1}, "binding unknown"},
      {{CValue(), 1}, "binding unknown"},
      {{"key", 13}, "enter"},
  };
  for (const Case& c : cases) {
    // The virtual button row passes only its type, so the size is tested before args[1] is read.
    SCOPED_TRACE(Text(c.args[0]) + " " + (c.args.size() > 1 ? Text(c.args[1]) : ""));
    EXPECT_EQ(Text(Label(c.args)), c.label);
  }
}

// Off the desktop only button 1 changes its label. Button 2 and the key rows are checked as well,
// so that a broader switch on the flag would show.
TEST_F(BindingLabelTest, TheLeftButtonIsATouchOffTheDesktop) {
  Start();
  SetState("__on_desktop", CValue(false));
  EXPECT_EQ(Text(Label({"mouse button", 1})), "touchscreen press");
  EXPECT_EQ(Text(Label({"mouse button", 2})), "mouse button right");
  EXPECT_EQ(Text(Label({"key", 65})), "A");
}

TEST_F(BindingLabelTest, ExtraControlsFollowTheStateCodesOfBothSets) {
  Start();
  const char* const members[] = {"__gp_guide",   "__gp_misc1",   "__gp_touchpad", "__gp_paddle1",
                                 "__gp_paddle2", "__gp_paddle3", "__gp_paddle4"};
  const char* const labels[] = {"gamepad guide",    "gamepad misc 1",   "gamepad touchpad click", "gamepad paddle 1",
                                "gamepad paddle 2", "gamepad paddle 3", "gamepad paddle 4"};
  // The four arrays run in parallel: position i ties a state member to its label and to its code
  // in each set. For i = 0, __gp_guide is 32799 at first, so 32889 is still unknown.
  const int32_t native[] = {32799, 32800, 32808, 32804, 32805, 32806, 32807};
  const int32_t extended[] = {32889, 32890, 32891, 32892, 32893, 32894, 32895};
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(members[i]);
    EXPECT_EQ(Text(Label({"gamepad button", native[i]})), labels[i]);
    EXPECT_EQ(Text(Label({"gamepad button", extended[i]})), "gamepad input unknown");
  }
  // The older code set: each row reads the state again, so the labels move with it.
  for (int32_t i = 0; i < 7; ++i) SetState(members[i], CValue(extended[i]));
  // With the members rewritten the answers swap: 32889 is now "gamepad guide" and 32799 is
  // unknown. The axis type is used this time, since both gamepad types share one table.
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(members[i]);
    EXPECT_EQ(Text(Label({"gamepad axis", extended[i]})), labels[i]);
    EXPECT_EQ(Text(Label({"gamepad axis", native[i]})), "gamepad input unknown");
  }
}

TEST_F(BindingLabelTest, KeyNamesComeFromStartUpsTableOrTheCharacter) {
  Start();
  struct Case {
    CValue key;
    const char* name;
  };
  // A text key counts by its first character in upper case, so "a" and "ab" both give "A", like
  // code 65. Codes 10 and 13 share the name "enter".
  const Case cases[] = {
      {13, "enter"}, {10, "enter"}, {65, "A"},   {"a", "A"},    {"ab", "A"},
      {130, "f19"},  {55, "7"},     {220, "\\"}, {32, "space"}, {96, "numpad 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyName(c.key), c.name) << Text(c.key);
  EXPECT_EQ(Text(Label({"key", "b"})), "B");

  // Both sides are stored as text: the number 5 names key 65 "5".
  Run(qxl_Script___input_key_name_set, {65, 5});
  EXPECT_EQ(KeyName(65), "5");
  EXPECT_EQ(Member(Member(State(), "__key_name_dict"), "65").Kind(), uint32_t(VALUE_STRING));
  // The label looks the name up again at each call: "a" stands for key 65, which has just been
  // renamed "5".
  EXPECT_EQ(Text(Label({"key", "a"})), "5");
}

TEST_F(BindingLabelTest, KeyNameOfAnUndefinedKeyRaisesTheCharacterConversionError) {
  Start();
  // Only "chr" is looked for, because the error comes from the engine's character conversion and
  // not from a message of the library.
  const std::string error = MessageOf([] { KeyName(CValue()); });
  EXPECT_NE(error, "(no error)");
  EXPECT_NE(error.find("chr"), std::string::npos) << error;
}

TEST_F(BindingLabelTest, Key223IsNamedByTheLayout) {
  // Static, so that the lambda below can read it without a capture while each round gives it a new
  // value.
  static const char* locale = nullptr;
  const struct {
    const char* locale;
    const char* name;
  } cases[] = {{"en_US", "`"}, {"fr_FR", "!"}, {"de_DE", "$"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    locale = c.locale;
    OsInfo_Overrides.locale = [] { return locale; };
    Start();
    EXPECT_EQ(KeyName(223), c.name);
    EXPECT_EQ(Text(Label({"key", 223})), c.name);
    // The locale has to be in place before Start, so each round needs a fresh library. SetUp
    // follows at once, which leaves a set-up fixture for the next round and, after the last one,
    // for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

}  // namespace

}  // namespace binding_labels_test
