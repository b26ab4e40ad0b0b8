// The public constructors (each a new struct typed by one setter, the
// triggers made positive axes) and the queries on one binding: name and
// source for any value, the gamepad ones refusing what is not a binding.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/binding_fixture.h"

namespace binding_constructors_test {

namespace {

using BindingConstructorTest = InputBindingTest;

// Start is deliberately absent here, because the first constructor call has to bring the library
// up by itself.
TEST_F(BindingConstructorTest, EachConstructorTypesANewBinding) {
  // A null type stands for an undefined __type, since an empty binding has none. The label doubles
  // as the trace text that identifies a failing row.
  struct Case {
    ScriptFunction constructor;
    std::vector<CValue> args;
    const char* type;
    CValue value;
    CValue negative;
    const char* label;
  };
  // Codes 32775 and 32776 go in through the button constructor and come out as axes with the
  // negative flag false, while 32774 stays a button with no flag. A key given as text is stored as
  // its upper-case code ("w" becomes 87), and a number such as 27 is stored as it is. An axis made
  // without a direction keeps the flag undefined but is labelled like the positive one.
  const Case cases[] = {
      {&qxl_Script_input_binding_empty, {}, nullptr, CValue(), CValue(), "empty binding"},
      {&qxl_Script_input_binding_key, {"w"}, "key", 87, CValue(), "W"},
      {&qxl_Script_input_binding_key, {27}, "key", 27, CValue(), "escape"},
      {&qxl_Script_input_binding_mouse_button, {1}, "mouse button", 1, CValue(), "mouse button left"},
      {&qxl_Script_input_binding_mouse_wheel_up, {}, "mouse wheel up", CValue(), CValue(), "mouse wheel up"},
      {&qxl_Script_input_binding_mouse_wheel_down, {}, "mouse wheel down", CValue(), CValue(), "mouse wheel down"},
      {&qxl_Script_input_binding_gamepad_button, {32775}, "gamepad axis", 32775, false, "gamepad trigger l"},
      {&qxl_Script_input_binding_gamepad_button, {32776}, "gamepad axis", 32776, false, "gamepad trigger r"},
      {&qxl_Script_input_binding_gamepad_button, {32774}, "gamepad button", 32774, CValue(), "gamepad shoulder r"},
      {&qxl_Script_input_binding_gamepad_axis, {32785, true}, "gamepad axis", 32785, true, "gamepad thumbstick l left"},
      {&qxl_Script_input_binding_gamepad_axis, {32785}, "gamepad axis", 32785, CValue(), "gamepad thumbstick l right"},
      {&qxl_Script_input_binding_virtual_button, {}, "virtual button", CValue(), CValue(), "virtual button"},
  };
  // The first constructor starts the library.
  EXPECT_TRUE(Member(Run(qxl_Script_input_binding_empty), "__type").IsUndefined());
  // The key name table exists only if the library has been initialised, so finding it confirms
  // that the call above did so.
  EXPECT_TRUE(Member(State(), "__key_name_dict").Obj() != nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CValue b = Run(c.constructor, c.args);
    const CValue again = Run(c.constructor, c.args);
    // Both results are alive at once, so differing pointers prove that the constructor does not
    // hand out a shared struct, which a later setter or import would change for every holder.
    EXPECT_NE(b.Obj(), again.Obj());
    EXPECT_TRUE(Run(qxl_Script_input_value_is_binding, {b}).Bool());
    if (c.type == nullptr) {
      EXPECT_TRUE(Member(b, "__type").IsUndefined());
    } else {
      EXPECT_EQ(Text(Member(b, "__type")), c.type);
    }
    EXPECT_TRUE(Member(b, "__value") == c.value);
    EXPECT_TRUE(Member(b, "__axis_negative") == c.negative);
    EXPECT_EQ(Text(Run(qxl_Script_input_binding_get_name, {b})), c.label);
  }
  // Button 0 raises an error instead of giving an empty binding, and the message carries the
  // library's version line in front.
  EXPECT_EQ(MessageOf([] { Run(qxl_Script_input_binding_mouse_button, {0}); }),
            "Input 1.0.0:\nCannot use mb_none as a mouse button binding\nInstead please use mb_any and then invert the "
            "result\n ");
}

TEST_F(BindingConstructorTest, NameAndSourceAnswerAnyValue) {
  Start();
  const CValue s = State();
  // A number, a string that happens to be a type name, undefined and a plain struct are all
  // answered without an error: a fixed text for the name, undefined for the source.
  for (const CValue& value : {CValue(5), CValue("key"), CValue(), CValue::NewStruct()}) {
    SCOPED_TRACE(Text(value));
    EXPECT_EQ(Text(Run(qxl_Script_input_binding_get_name, {value})), "not a binding");
    EXPECT_TRUE(Run(qxl_Script_input_binding_get_source_type, {value}).IsUndefined());
  }
  // The pointers are compared, so the answer has to be the library's own source object and not an
  // equal copy.
  EXPECT_EQ(Run(qxl_Script_input_binding_get_source_type, {Run(qxl_Script_input_binding_key, {"a"})}).Obj(),
            Member(s, "__source_keyboard").Obj());
  EXPECT_EQ(Run(qxl_Script_input_binding_get_source_type, {Run(qxl_Script_input_binding_virtual_button)}).Obj(),
            Member(s, "__source_touch").Obj());
  // The capture starts just before the query, so the warning must come from it. An empty binding
  // counts as a binding but has no type, hence undefined together with a warning.
  CConsoleCapture capture;
  EXPECT_TRUE(Run(qxl_Script_input_binding_get_source_type, {NewBinding()}).IsUndefined());
  EXPECT_NE(capture.Text().find("Input: Warning! Binding type has not been defined"), std::string::npos);
}

TEST_F(BindingConstructorTest, GamepadQueriesRefuseWhatIsNotABinding) {
  Start();
  struct Case {
    CValue value;
    const char* kind;
  };
  const Case cases[] = {{5, "number"}, {"pad", "string"}, {CValue(), "undefined"}, {CValue::NewStruct(), "struct"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The message names the kind of the value passed, so each row expects its own text. Both the
    // getter and the setter must give the same one.
    const std::string error = std::string("Input 1.0.0:\nParameter is not a binding (typeof=") + c.kind + ")\n ";
    EXPECT_EQ(MessageOf([&] { Run(qxl_Script_input_binding_gamepad_get, {c.value}); }), error);
    EXPECT_EQ(MessageOf([&] { Run(qxl_Script_input_binding_gamepad_set, {c.value, 0}); }), error);
  }
}

TEST_F(BindingConstructorTest, GamepadSetTiesConnectedSlotsAndReturnsNothing) {
  Start();
  // Slot 3 is the only one connected, which makes 0 and 5 below the unconnected slots on either
  // side of it.
  Connect({{3, "Pad"}});
  const CValue b = Run(qxl_Script_input_binding_gamepad_button, {32769});
  EXPECT_TRUE(Run(qxl_Script_input_binding_gamepad_set, {b, 0}).IsUndefined());
  EXPECT_TRUE(Run(qxl_Script_input_binding_gamepad_get, {b}).IsUndefined());
  // The setter returns undefined whether or not it tied the slot, so a caller has to ask the
  // getter to learn the outcome.
  EXPECT_TRUE(Run(qxl_Script_input_binding_gamepad_set, {b, 3}).IsUndefined());
  EXPECT_EQ(Run(qxl_Script_input_binding_gamepad_get, {b}).Real(), 3);
  // A later slot that is not connected leaves the tie.
  EXPECT_TRUE(Run(qxl_Script_input_binding_gamepad_set, {b, 5}).IsUndefined());
  // A refused slot does not clear an earlier tie: after 3 and then 5, the answer is still 3.
  EXPECT_EQ(Run(qxl_Script_input_binding_gamepad_get, {b}).Real(), 3);
}

}  // namespace

}  // namespace binding_constructors_test
