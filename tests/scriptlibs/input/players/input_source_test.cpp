// Source records: their names, connection, comparison and which bindings
// each can produce, on the records start-up makes.
#include <limits>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/players/players_fixture.h"

namespace input_source_test {

// Construction goes through f.New, which needs a script frame, so this script hands its two
// arguments to the class and returns the new record. New() below runs it, and a slot left out
// arrives as undefined.
QXL_SCRIPT(input_source_test_new) { f.Return(f.New(qxl_id___input_class_source, {f.Arg(0), f.Arg(1)})); }

// Stands in for the engine's button count whatever slot is asked about: valid raw buttons run from
// 0 to 10, so a mapping entry with raw 11 is the first one refused.
void ElevenButtons(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 11); }
// The same for axes: raw 5 is the last valid one and raw 6 the first refused.
void SixAxes(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 6); }

namespace {

// Each test begins with a started library. The base fixture fills the hooks, Start makes the
// records inside state_, and the accessors fetch them from there by member name. Methods are then
// called with the record as self, so a test sees what the library's own callers see. New() makes
// extra records that the state does not hold, for comparing against those it does.
class InputSourceTest : public InputPlayersTest {
 protected:
  void SetUp() override {
    InputPlayersTest::SetUp();
    CConsoleCapture quiet;
    // Has to follow the base SetUp, because start-up builds its source records through the classes
    // that were put into the hooks there.
    Start();
  }
  CValue Keyboard() const { return InputMember(state_, "__source_keyboard"); }
  CValue Touch() const { return InputMember(state_, "__source_touch"); }
  CValue Pad(int32_t slot) const { return InputMember(state_, "__source_gamepad")[slot]; }
  // Kinds as the tests use them: 0 is a keyboard, 1 a mouse, 2 a gamepad and 3 touch. Only a
  // gamepad case passes a slot that matters to its result.
  static CValue New(const CValue& kind, const CValue& slot = CValue()) {
    return Run(qxl_Script_input_source_test_new, {kind, slot});
  }
  // Wraps type and value in a fresh binding record and asks the source itself, so the answer
  // depends on the source's kind, the library state and, for pads, the slot's mapping.
  bool Valid(const CValue& source, const CValue& type, const CValue& value) {
    return CallOn(source, var___validate_binding, {Binding(type, value)}).Bool();
  }
  // Writes straight into the started library's state, past any setter. The change stays for the
  // rest of the test, so a test that checks several settings has to put each one back itself.
  void SetState(const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {state_, CValue(name), value});
  }
};

TEST_F(InputSourceTest, StartUpMakesOneRecordPerDeviceEachNamedByItsKind) {
  // Compares the objects, not their contents: one record serves under both names. That is why the
  // mouse bindings further down are tested on Keyboard().
  EXPECT_EQ(Keyboard().Obj(), InputMember(state_, "__source_mouse").Obj());
  EXPECT_EQ(InputText(Keyboard()), "keyboard and mouse");
  EXPECT_EQ(InputText(Touch()), "touch");
  const CValue pads = InputMember(state_, "__source_gamepad");
  ASSERT_EQ(pads.Length(), 12);
  for (int32_t slot = 0; slot < 12; ++slot) {
    EXPECT_EQ(InputText(pads[slot]), "gamepad " + std::to_string(slot));
    EXPECT_EQ(InputMember(pads[slot], "__gamepad").Real(), slot);
    EXPECT_EQ(InputMember(pads[slot], "__source").Real(), 2);
  }
  // A mouse record keeps the shared name; a keyboard ignores the slot it is given.
  EXPECT_EQ(InputText(New(1)), "keyboard and mouse");
  // The slot argument is kept in the record for kind 0 as well, so __gamepad reads back 5.
  EXPECT_EQ(InputMember(New(0, 5), "__gamepad").Real(), 5);
  // Every record shares its class's methods.
  EXPECT_EQ(Touch().Obj()->m_prototype, Pad(3).Obj()->m_prototype);
}

TEST_F(InputSourceTest, AnUnknownKindIsRefusedByTheConstructorAndByTheConnectionTest) {
  EXPECT_EQ(MessageOf([] { New(7); }), "Input 1.0.0:\nSource \"7\" not recognised\n ");
  const CValue odd = New(3);
  // The constructor refuses unknown kinds, so a valid touch record is altered afterwards. That is
  // the way to reach the connection test's own check for a kind it does not know.
  CallBuiltin("variable_struct_set", {odd, CValue("__source"), CValue(9)});
  EXPECT_EQ(ErrorOf(odd, var___is_connected), "Input 1.0.0:\nSource \"9\" not recognised\n ");
  // Comparing with it is no error, only a mismatch.
  EXPECT_FALSE(CallOn(Touch(), var___equal_to, {odd}).Bool());
}

TEST_F(InputSourceTest, TouchAndKeyboardAreAlwaysConnectedAGamepadFollowsItsSlot) {
  EXPECT_TRUE(CallOn(Touch(), var___is_connected).Bool());
  EXPECT_TRUE(CallOn(Keyboard(), var___is_connected).Bool());
  EXPECT_FALSE(CallOn(Pad(4), var___is_connected).Bool());
  // The flag is read by the fake connection script at call time, so the record made at start-up
  // notices the change at once. Pad 5 staying false shows that the record's own slot is the one
  // looked up.
  g_padConnected[4] = true;
  EXPECT_TRUE(CallOn(Pad(4), var___is_connected).Bool());
  EXPECT_FALSE(CallOn(Pad(5), var___is_connected).Bool());
}

TEST_F(InputSourceTest, EqualityComparesKindAndSlot) {
  // Identity does not matter: a new record of kind 2, slot 2 equals the start-up record of pad 2.
  // Names do not matter either: a mouse record has the keyboard's name but kind 1 instead of 0.
  // The plain number 3, although it is touch's kind, is a mismatch and not an error.
  const struct {
    const char* what;
    CValue a, b;
    bool equal;
  } cases[] = {
      {"pad 2 with itself", Pad(2), Pad(2), true},
      {"pad 2 with pad 5", Pad(2), Pad(5), false},
      {"pad 2 with a new pad 2 record", Pad(2), New(2, 2), true},
      {"keyboard with pad 0", Keyboard(), Pad(0), false},
      {"pad 0 with keyboard", Pad(0), Keyboard(), false},
      {"keyboard with a mouse record", Keyboard(), New(1), false},
      {"touch with touch", Touch(), New(3), true},
      {"touch with a number", Touch(), CValue(3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(CallOn(c.a, var___equal_to, {c.b}).Bool(), c.equal) << c.what;
}

TEST_F(InputSourceTest, KeysMouseWheelAndVirtualButtonsGoToTheirOwnSources) {
  // NaN compares false with any bound, so a check that only rejects "below 8" and "above the
  // maximum" would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The key cases pin an inclusive range of 8 to 57343, numbers only: the text "65" is refused
  // although 65 is a valid key. Key 91 lies inside the range and is refused by the ignore list.
  // Mouse buttons run from 1 to 5, and wheel and virtual button bindings carry no value.
  const struct {
    const char* what;
    CValue source, type, value;
    bool valid;
  } cases[] = {
      {"key 7", Keyboard(), "key", 7, false},
      {"key 8", Keyboard(), "key", 8, true},
      {"key 57343", Keyboard(), "key", 57343, true},
      {"key 57344", Keyboard(), "key", 57344, false},
      {"ignored key 91", Keyboard(), "key", 91, false},
      {"key as text", Keyboard(), "key", "65", false},
      {"key NaN", Keyboard(), "key", nan, false},
      {"key on a mouse record", New(1), "key", 65, true},
      {"key on touch", Touch(), "key", 65, false},
      {"key on a pad", Pad(0), "key", 65, false},
      {"mouse button 1", Keyboard(), "mouse button", 1, true},
      {"mouse button 2", Keyboard(), "mouse button", 2, true},
      {"mouse button 5", Keyboard(), "mouse button", 5, true},
      {"mouse button 0", Keyboard(), "mouse button", 0, false},
      {"mouse button 6", Keyboard(), "mouse button", 6, false},
      {"mouse button on touch", Touch(), "mouse button", 1, false},
      {"wheel up", Keyboard(), "mouse wheel up", CValue(), true},
      {"wheel down on a pad", Pad(0), "mouse wheel down", CValue(), false},
      {"virtual button on touch", Touch(), "virtual button", CValue(), true},
      {"virtual button on keyboard", Keyboard(), "virtual button", CValue(), false},
      {"pad button on keyboard", Keyboard(), "gamepad button", 32769, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Valid(c.source, c.type, c.value), c.valid) << c.what;
}

TEST_F(InputSourceTest, PermissionsAndMobileNarrowKeyAndMouseBindings) {
  SetState("__keyboard_allowed", false);
  EXPECT_FALSE(Valid(Keyboard(), "key", 65));
  // Restored before the mobile checks, so that the refusals below come from one setting at a time.
  SetState("__keyboard_allowed", true);
  // On mobile mouse button 1 stays valid, while button 2 and the wheel are refused.
  SetState("__on_mobile", true);
  EXPECT_TRUE(Valid(Keyboard(), "mouse button", 1));
  EXPECT_FALSE(Valid(Keyboard(), "mouse button", 2));
  EXPECT_FALSE(Valid(Keyboard(), "mouse wheel up", CValue()));
  SetState("__on_mobile", false);
  SetState("__mouse_allowed", false);
  EXPECT_FALSE(Valid(Keyboard(), "mouse button", 1));
  EXPECT_FALSE(Valid(Keyboard(), "mouse wheel up", CValue()));
}

TEST_F(InputSourceTest, GamepadBindingsAreCheckedAgainstThePadsMapping) {
  // Both counts must be replaced before the first validity check below, which measures raw codes
  // against them.
  CReplacedBuiltin buttons("gamepad_button_count", &ElevenButtons);
  CReplacedBuiltin axes("gamepad_axis_count", &SixAxes);
  // Undefined marks an entry without a hat mask. That differs from a raw code of 0, which is a
  // real button number.
  const CValue none;
  // Slot 0: an XInput pad; slot 1: the same raw trigger codes on another pad.
  PutPad(0,
         {{32769, 3, none},
          {32771, 11, none},
          {32775, 4106, none},
          {32776, 4107, none},
          {32781, 0, 4},
          {32782, 0, 3},
          {32783, 0, none},
          {32785, 5, none},
          {32786, 6, none}},
         true);
  PutPad(1, {{32775, 4106, none}});
  // The value is a logical constant, and the mapping decides what it means: 32769 maps to raw 3,
  // below 11, and passes, while 32771 maps to raw 11 and fails. Raw 4106 is far above the count,
  // yet it passes on slot 0, whose XInput flag is set, and fails on slot 1. For a hat the mask
  // decides: 4 has one bit set and passes, 3 has two and fails. Slot 3 never gets a record.
  const struct {
    const char* what;
    int32_t slot;
    const char* type;
    int32_t value;
    bool valid;
  } cases[] = {
      {"button below the count", 0, "gamepad button", 32769, true},
      {"button at the count", 0, "gamepad button", 32771, false},
      {"constant without a mapping entry", 0, "gamepad button", 32770, false},
      {"left trigger on XInput", 0, "gamepad button", 32775, true},
      {"right trigger on XInput as an axis", 0, "gamepad axis", 32776, true},
      {"trigger code on a pad without XInput", 1, "gamepad button", 32775, false},
      {"hat mask 4", 0, "gamepad button", 32781, true},
      {"hat mask 3", 0, "gamepad button", 32782, false},
      {"raw 0 without a hat is button 0", 0, "gamepad button", 32783, true},
      {"axis below the count", 0, "gamepad axis", 32785, true},
      {"axis at the count", 0, "gamepad axis", 32786, false},
      {"slot without a pad record", 3, "gamepad button", 32769, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Valid(Pad(c.slot), c.type, c.value), c.valid) << c.what;
}

TEST_F(InputSourceTest, AnUnknownBindingTypeIsAnError) {
  // An undefined type has to raise just like an unknown name; an answer of false would hide a
  // malformed binding.
  for (const CValue& type : {CValue("gesture"), CValue()})
    EXPECT_EQ(ErrorOf(Keyboard(), var___validate_binding, {Binding(type, 1)}),
              "Input 1.0.0:\nBinding validity unhandled\n ");
}

}  // namespace

}  // namespace input_source_test
