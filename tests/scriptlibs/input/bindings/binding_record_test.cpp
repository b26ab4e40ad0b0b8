// The binding record: a new binding, the source answers of each type and
// their refusals, the key and mouse setters' conversions and refusal,
// setters leaving other members alone, the text form, copies, the gamepad
// tie, and the binding test in both class-test modes.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/binding_fixture.h"

namespace binding_record_test {

// A struct of another class: the seam's stand-in for the binding class.
QXL_SCRIPT(binding_record_test_foreign) { f.Return(f.New(*InputFakeHooks().classBinding)); }

namespace {

using BindingRecordTest = InputBindingTest;

// The nine members a binding owns itself. The first test compares this list with the names of a
// new binding, so a member added to the record must be added here too; the copy test then covers
// it as well.
const char* const kDataMembers[] = {"__type",
                                    "__value",
                                    "__axis_negative",
                                    "__label",
                                    "__gamepad_index",
                                    "__gamepad_description",
                                    "__android_lowercase",
                                    "__threshold_min",
                                    "__threshold_max"};

// A new binding carries all its data members from the start, undefined except for the label.
// Methods don't appear among its names, so listing or copying the members sees data only.
TEST_F(BindingRecordTest, ANewBindingIsEmptyAndOwnsOnlyItsData) {
  Start();
  const CValue b = NewBinding();
  EXPECT_EQ(Names(b), Sorted(std::vector<std::string>(std::begin(kDataMembers), std::end(kDataMembers))));
  for (const char* name : kDataMembers) {
    if (std::string(name) == "__label") continue;
    EXPECT_TRUE(Member(b, name).IsUndefined()) << name;
  }
  EXPECT_EQ(Text(Member(b, "__label")), "empty binding");
  EXPECT_EQ(Text(b), "empty binding");
  EXPECT_EQ(Text(CallBuiltin("instanceof", {b})), "__input_class_binding");
  // Methods are shared, not copied per binding.
  const CValue other = NewBinding();
  // Both bindings give the same method object, which shows that a method is found through the
  // class and not made anew with each binding.
  EXPECT_EQ(Var(b, var___set_key).Get().Obj(), Var(other, var___set_key).Get().Obj());

  // Without a type both queries answer undefined, but only __source_type_get warns. The silent one
  // has to be called first, because one capture collects the output of both.
  CConsoleCapture capture;
  EXPECT_TRUE(Invoke(b, var___get_source_type).IsUndefined());
  EXPECT_EQ(capture.Text(), "");
  EXPECT_TRUE(Invoke(b, var___source_type_get).IsUndefined());
  EXPECT_NE(capture.Text().find("Input: Warning! Binding type has not been defined"), std::string::npos);
}

// Two queries read the same type: one answers a 64-bit kind number from 0 to 3, the other the
// matching source held in the state. Several types share a source; both wheel directions, for
// example, answer kind 1 and the mouse.
TEST_F(BindingRecordTest, EachTypeAnswersItsSourceAndForeignTypesAreRefused) {
  Start();
  const CValue s = State();
  struct Case {
    const char* type;
    int64_t kind;
    const char* source;
  };
  const Case cases[] = {
      {"key", 0, "__source_keyboard"},           {"mouse button", 1, "__source_mouse"},
      {"mouse wheel up", 1, "__source_mouse"},   {"mouse wheel down", 1, "__source_mouse"},
      {"gamepad button", 2, "__source_gamepad"}, {"gamepad axis", 2, "__source_gamepad"},
      {"virtual button", 3, "__source_touch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const CValue b = NewBinding();
    // The type is written straight into the member, so no value or label goes with it: the answers
    // must come from the type alone.
    Var(b, var___type) = CValue(c.type);
    const CValue kind = Invoke(b, var___get_source_type);
    EXPECT_EQ(kind.Kind(), uint32_t(VALUE_INT64));
    EXPECT_EQ(kind.Int64Value(), c.kind);
    const CValue source = Invoke(b, var___source_type_get);
    // The gamepad source is an array in the state and the other sources are structs, so identity
    // is compared through a different pointer for each.
    if (std::string(c.source) == "__source_gamepad") {
      EXPECT_EQ(source.v.arr, Member(s, c.source).v.arr);
    } else {
      EXPECT_EQ(source.Obj(), Member(s, c.source).Obj());
    }
  }
  const CValue b = NewBinding();
  Var(b, var___type) = CValue("x");
  // Each query words its refusal in its own way, so code that matches on the text has to know
  // which of the two was called.
  EXPECT_EQ(MessageOf([&] { Invoke(b, var___source_type_get); }), "Input 1.0.0:\nUnhandled binding type \"x\"\n ");
  EXPECT_EQ(MessageOf([&] { Invoke(b, var___get_source_type); }), "Input 1.0.0:\nBinding type \"x\" not recognised\n ");
  Var(b, var___type) = CValue(3);  // a number is no type text either
  EXPECT_EQ(MessageOf([&] { Invoke(b, var___get_source_type); }), "Input 1.0.0:\nBinding type \"3\" not recognised\n ");
}

// The setter first turns a text into the code of its first character in upper case, so "a" gives
// 65 and "188" gives 49, the code of "1". The translation then applies only off the desktop and
// only when the second argument is false or undefined: 188 becomes 44, but stays 188 with true or
// on the desktop.
TEST_F(BindingRecordTest, KeysAreStoredAsCodesWithOneTranslationOffTheDesktop) {
  Start();
  struct Case {
    CValue key;
    CValue live;
    bool desktop;
    double stored;
  };
  const Case cases[] = {
      {"a", false, true, 65},  {"A", false, true, 65},  {"ab", false, true, 65},    {"a", CValue(), false, 65},
      {188, false, false, 44}, {219, false, false, 91}, {192, CValue(), false, 96}, {188, true, false, 188},
      {188, false, true, 188}, {44, false, false, 44},  {"188", false, false, 49},  // the text's first character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.key) + " live " + Text(c.live) + (c.desktop ? " desktop" : " elsewhere"));
    // The setter reads this flag when it is called, so it must be set before __set_key and not
    // merely before the result is read.
    SetState("__on_desktop", CValue(c.desktop));
    const CValue b = NewBinding();
    // The setter returns the binding itself and not a copy, which is what lets later tests write
    // Invoke(NewBinding(), ...) and keep the result.
    EXPECT_EQ(Invoke(b, var___set_key, {c.key, c.live}).Obj(), b.Obj());
    EXPECT_EQ(Text(Member(b, "__type")), "key");
    EXPECT_EQ(Member(b, "__value").Real(), c.stored);
  }
  // A translated code is labelled by its new code (92 is a named key).
  SetState("__on_desktop", CValue(false));
  // 220 is stored as 92, and the label is made after that translation. Made from the code passed
  // in, it would be the backslash that names key 220.
  EXPECT_EQ(Text(Member(Invoke(NewBinding(), var___set_key, {220, false}), "__label")), "right meta");
  EXPECT_EQ(Text(Member(Invoke(NewBinding(), var___set_key, {186, false}), "__label")), ";");
}

// The refusal must come before the first write. The binding begins as key "A", so a type or label
// changed ahead of the error would show.
TEST_F(BindingRecordTest, NoMouseButtonIsRefusedAndChangesNothing) {
  Start();
  const CValue b = Invoke(NewBinding(), var___set_key, {65, false});
  EXPECT_EQ(MessageOf([&] { Invoke(b, var___set_mouse_button, {0}); }),
            "Input 1.0.0:\nCannot use mb_none as a mouse button binding\nInstead please use mb_any and then invert the "
            "result\n ");
  EXPECT_EQ(Text(Member(b, "__type")), "key");
  EXPECT_EQ(Text(Member(b, "__label")), "A");
  // After the refusal the same binding still accepts a real button.
  Invoke(b, var___set_mouse_button, {3});
  EXPECT_EQ(Text(Member(b, "__label")), "mouse button middle");
}

// A setter doesn't clear what an earlier one left behind. A reader must therefore go by __type
// first: a value or direction may remain from the binding's former type.
TEST_F(BindingRecordTest, SettersWriteOnlyTheirOwnMembers) {
  Start();
  const CValue key = Invoke(NewBinding(), var___set_key, {65, false});
  Invoke(key, var___set_mouse_wheel_up);
  // 65 is left from the key setter; the wheel type has no value of its own and doesn't reset it.
  EXPECT_EQ(Member(key, "__value").Real(), 65);
  EXPECT_EQ(Text(Member(key, "__label")), "mouse wheel up");

  const CValue axis = Invoke(NewBinding(), var___set_gamepad_axis, {32785, true});
  EXPECT_EQ(Text(Member(axis, "__label")), "gamepad thumbstick l left");
  Invoke(axis, var___set_gamepad_button, {32770});
  // The direction flag outlives the change from axis to button. It does no harm to the label,
  // since only the stick rows read it.
  EXPECT_TRUE(Member(axis, "__axis_negative").Bool());
  EXPECT_EQ(Text(Member(axis, "__type")), "gamepad button");
  EXPECT_EQ(Text(Member(axis, "__label")), "gamepad face east");

  // These three setters take no argument. Their type text doubles as the label, and on a new
  // binding __value stays undefined.
  for (const CVariableBinding* setter :
       {&var___set_mouse_wheel_up, &var___set_mouse_wheel_down, &var___set_virtual_button}) {
    const CValue b = Invoke(NewBinding(), *setter);
    EXPECT_TRUE(Member(b, "__value").IsUndefined());
    EXPECT_EQ(Text(Member(b, "__type")), Text(Member(b, "__label")));
  }
  // Thresholds are stored untested; a missing one is undefined.
  const CValue t = Invoke(NewBinding(), var___threshold_set, {"low"});
  EXPECT_EQ(Text(Member(t, "__threshold_min")), "low");
  EXPECT_TRUE(Member(t, "__threshold_max").IsUndefined());
  // An explicit label is kept as given.
  EXPECT_EQ(Member(Invoke(key, var___set_label, {7}), "__label").Real(), 7);
}

// The text form is the label, then the gamepad part, then the threshold part. Each part appears as
// soon as one of its two members is defined. An undefined index or description is left out, while
// a missing threshold is written as "undefined", as in "threshold=undefined->0.50".
TEST_F(BindingRecordTest, TextFormAddsGamepadAndThresholds) {
  Start();
  struct Case {
    CValue index, description, low, high;
    const char* text;
  };
  const Case cases[] = {
      {0, "Pad One", CValue(), CValue(), "gamepad face south, gamepad=0 \"Pad One\""},
      {2, CValue(), CValue(), CValue(), "gamepad face south, gamepad=2"},
      {CValue(), "Pad One", CValue(), CValue(), "gamepad face south, gamepad=\"Pad One\""},
      // Numbers read as the engine writes them: other than whole, with two decimals.
      {CValue(), CValue(), CValue(), 0.5, "gamepad face south, threshold=undefined->0.50"},
      {1, "P", 0.25, 1, "gamepad face south, gamepad=1 \"P\", threshold=0.25->1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CValue b = Run(qxl_Script_input_binding_gamepad_button, {32769});
    // Index and description are written directly, because __gamepad_set takes only a connected
    // slot and fills in both members at once, which would rule out the rows with just one of them.
    Var(b, var___gamepad_index) = c.index;
    Var(b, var___gamepad_description) = c.description;
    Invoke(b, var___threshold_set, {c.low, c.high});
    EXPECT_EQ(Text(b), c.text);
  }
  // The threshold part doesn't depend on the type, so even an empty binding shows it.
  const CValue lone = NewBinding();
  Var(lone, var___threshold_max) = CValue(0.5);
  EXPECT_EQ(Text(lone), "empty binding, threshold=undefined->0.50");
}

// Neither a duplicate nor a threshold struct may lead back to the binding it came from. Each is
// changed after it is made, and the source is then read again.
TEST_F(BindingRecordTest, CopiesAndThresholdStructsAreIndependent) {
  Start();
  const CValue b = Run(qxl_Script_input_binding_gamepad_axis, {32788, true});
  Invoke(b, var___threshold_set, {0.1, 0.9});
  Var(b, var___gamepad_description) = CValue("Pad");
  const CValue copy = Invoke(b, var___duplicate);
  ASSERT_NE(copy.Obj(), b.Obj());
  EXPECT_EQ(Names(copy), Names(b));
  // Compared before the copy is changed, and over every data member, so a member left out of the
  // duplicate shows up by name.
  for (const char* name : kDataMembers) EXPECT_TRUE(Member(copy, name) == Member(b, name)) << name;
  Invoke(copy, var___set_key, {66, true});
  Var(copy, var___threshold_min) = CValue(0.3);
  EXPECT_EQ(Text(Member(b, "__label")), "gamepad thumbstick r up");
  EXPECT_EQ(Member(b, "__threshold_min").Real(), 0.1);

  // Without thresholds the getter still returns a struct with both members, so callers can read
  // mini and maxi without testing the result first.
  const CValue first = Invoke(NewBinding(), var___threshold_get);
  EXPECT_EQ(Names(first), Sorted({"mini", "maxi"}));
  EXPECT_TRUE(Member(first, "mini").IsUndefined());
  const CValue t1 = Invoke(b, var___threshold_get);
  const CValue t2 = Invoke(b, var___threshold_get);
  EXPECT_NE(t1.Obj(), t2.Obj());
  // Writing 0.7 into one result reaches neither the other result nor the binding, so thresholds
  // can be changed only through the binding itself.
  CallBuiltin("variable_struct_set", {t1, CValue("mini"), CValue(0.7)});
  EXPECT_EQ(Member(t2, "mini").Real(), 0.1);
  EXPECT_EQ(Member(b, "__threshold_min").Real(), 0.1);
}

// A slot that isn't connected is ignored without an error: the binding comes back untied, and a
// caller learns of it only by reading the index.
TEST_F(BindingRecordTest, AGamepadIsTiedOnlyWhileConnected) {
  Start();
  Connect({{1, "Pad"}});
  const CValue b = Run(qxl_Script_input_binding_gamepad_button, {32769});
  // Slots 0 and 2 exist but are empty; -1 and INPUT_GAMEPAD_SLOTS lie just outside the table.
  // 1e300 and NaN have no int32_t value, and converting them in C++ is undefined, so the range
  // must be tested on the number before it becomes an index.
  for (const CValue& slot :
       {CValue(0), CValue(2), CValue(-1), CValue(), CValue(1e300), CValue(std::nan("")), CValue(INPUT_GAMEPAD_SLOTS)}) {
    EXPECT_EQ(Invoke(b, var___gamepad_set, {slot}).Obj(), b.Obj());
    EXPECT_TRUE(Member(b, "__gamepad_index").IsUndefined()) << Text(slot);
    EXPECT_TRUE(Member(b, "__gamepad_description").IsUndefined()) << Text(slot);
  }
  EXPECT_EQ(Invoke(b, var___gamepad_set, {1}).Obj(), b.Obj());
  EXPECT_EQ(Invoke(b, var___gamepad_get).Real(), 1);
  // The description is the device's, as the engine reports it (no device here).
  EXPECT_EQ(Member(b, "__gamepad_description").Kind(), uint32_t(VALUE_STRING));
}

// A plain struct with a binding's __type but not its class: the test for a binding must go by
// class, not by members.
QXL_SCRIPT(binding_record_test_literal) {
  CValue s = CValue::NewStruct();
  Var(s, var___type) = CValue("key");
  f.Return(s);
}

// The state flag chooses between two ways of testing the class, and both must give the same answer
// for every value. The near misses are the class name as text, an array that holds a binding, the
// maker's method, and structs without the class.
TEST_F(BindingRecordTest, TheBindingTestInBothClassModes) {
  Start();
  const CValue binding = Run(qxl_Script_input_binding_key, {"q"});
  const CValue foreign = Run(qxl_Script_binding_record_test_foreign);
  const CValue literal = Run(qxl_Script_binding_record_test_literal);
  struct Case {
    CValue value;
    bool is;
  };
  const Case cases[] = {
      {CValue(), false},
      {5, false},
      {true, false},
      {CValue::Int64(7), false},
      {"__input_class_binding", false},
      {CallBuiltin("array_create", {CValue(1), binding}), false},
      {literal, false},
      {foreign, false},
      {CValue::Method(&qxl_Script_input_binding_empty, nullptr), false},
      {binding, true},
      {Invoke(binding, var___duplicate), true},
      {NewBinding(), true},
  };
  for (const bool mode : {true, false}) {
    SetState("__use_is_instanceof", CValue(mode));
    for (const Case& c : cases) {
      SCOPED_TRACE(Text(c.value) + (mode ? " is_instanceof" : " instanceof"));
      const CValue is = Run(qxl_Script_input_value_is_binding, {c.value});
      // The result must be a real boolean and not merely a number that counts as true.
      EXPECT_EQ(is.Kind(), uint32_t(VALUE_BOOL));
      EXPECT_EQ(is.Bool(), c.is);
    }
  }
}

// Nothing is set up by hand here: the flag and the key names are what start-up leaves when it runs
// through the real binding scripts installed by the fixture.
TEST_F(BindingRecordTest, StartUpProbesTheClassAndNamesKeysThroughTheBindingScripts) {
  const std::string output = Start();
  EXPECT_TRUE(Member(state_, "__use_is_instanceof").Bool());
  EXPECT_NE(output.find("Input: Using is_instanceof() for comparisons"), std::string::npos);
  EXPECT_EQ(Text(Member(Member(state_, "__key_name_dict"), "13")), "enter");
}

}  // namespace

}  // namespace binding_record_test
