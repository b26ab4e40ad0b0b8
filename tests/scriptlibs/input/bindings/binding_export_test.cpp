// The exported form of a binding and its import: members and their order,
// the two key forms, the corrupted forms (refused with nothing changed),
// legacy gamepad codes, non-struct forms, the gamepad found again by its
// description, labels equal to a setter's, and a table of hostile forms.
#include <cmath>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/binding_fixture.h"

namespace binding_export_test {

namespace {

// Export and import run as methods of the binding itself. Import works in place on the binding it
// is called on, so tests that compare old and new state must take a copy first.
class BindingExportTest : public InputBindingTest {
 protected:
  // A struct from name/value pairs, members made in the order given.
  static CValue Form(const std::vector<std::pair<const char*, CValue>>& members) {
    CValue form = CValue::NewStruct();
    // Every pair creates a member, even when its value is undefined. A form can therefore hold a
    // member that is present but undefined, which is a different case from leaving it out.
    for (const auto& m : members) CallBuiltin("variable_struct_set", {form, CValue(m.first), m.second});
    return form;
  }
  static CValue Export(const CValue& b) { return Invoke(b, var___export); }
  static void Import(const CValue& b, const CValue& form) { Invoke(b, var___import, {form}); }
};

TEST_F(BindingExportTest, ExportKeepsOnlyWhatRebuildsTheBindingInOrder) {
  Start();
  const CValue key = Run(qxl_Script_input_binding_key, {"a"});
  const CValue form = Export(key);
  // The label is not exported, because import can work it out again from the type and value.
  EXPECT_EQ(Names(form), Sorted({"__type", "__value"}));
  EXPECT_EQ(Text(Member(form, "__type")), "key");
  EXPECT_EQ(Member(form, "__value").Real(), 65);

  const CValue axis = Run(qxl_Script_input_binding_gamepad_axis, {32785, false});
  // Thresholds are exported only once they are set. The same holds for the negative flag, which
  // the key above lacks and this axis has, even though it is false.
  Invoke(axis, var___threshold_set, {0.2, 0.8});
  EXPECT_EQ(Names(Export(axis)),
            Sorted({"__type", "__value", "__axis_negative", "__threshold_min", "__threshold_max"}));
  // Of the slot and the description only the description is exported, since a slot number may
  // belong to another pad later. Import uses the description to look for the slot again.
  Var(axis, var___gamepad_index) = CValue(3);
  Var(axis, var___gamepad_description) = CValue("Pad");
  EXPECT_EQ(Names(Export(axis)), Sorted({"__type", "__value", "__axis_negative", "__gamepad_description",
                                         "__threshold_min", "__threshold_max"}));
  // Exporting changes nothing, and an empty binding exports nothing.
  EXPECT_EQ(Names(axis).size(), 9u);
  // An empty result is a valid form, and importing it empties a binding.
  EXPECT_TRUE(Names(Export(NewBinding())).empty());
}

TEST_F(BindingExportTest, RoundTripsGiveTheSetterLabels) {
  Start();
  const std::vector<CValue> made = {
      Run(qxl_Script_input_binding_key, {188}),
      Run(qxl_Script_input_binding_mouse_button, {4}),
      Run(qxl_Script_input_binding_mouse_wheel_down),
      Run(qxl_Script_input_binding_gamepad_button, {32776}),
      Run(qxl_Script_input_binding_gamepad_axis, {32788, true}),
      Run(qxl_Script_input_binding_virtual_button),
  };
  for (const CValue& original : made) {
    SCOPED_TRACE(Text(original));
    // The target starts as a typed key, so old members would show if import left them in place.
    // Its label "Z" also has to be replaced, although the form carries none.
    const CValue copy = Run(qxl_Script_input_binding_key, {"z"});
    Import(copy, Export(original));
    for (const char* name : {"__type", "__value", "__axis_negative", "__label"})
      EXPECT_TRUE(Member(copy, name) == Member(original, name)) << name;
  }
  // An empty form empties a typed binding.
  const CValue typed = Run(qxl_Script_input_binding_key, {"z"});
  // A form with no members at all clears the binding. It is not treated as corrupted, unlike a
  // form that has a value but no type.
  Import(typed, Export(NewBinding()));
  EXPECT_TRUE(Member(typed, "__type").IsUndefined());
  EXPECT_EQ(Text(Member(typed, "__label")), "empty binding");
}

// Each member is looked up under its bare name and its prefixed name separately, so a form may mix
// the two styles.
TEST_F(BindingExportTest, EitherKeyFormIsReadAndTheBareOneWins) {
  Start();
  const CValue b = NewBinding();
  Import(b, Form({{"type", "key"}, {"value", 65}}));
  EXPECT_EQ(Text(Member(b, "__label")), "A");
  // Both styles are present and disagree: the bare "key" and 66 beat "mouse button" and 2, which
  // gives the label "B".
  Import(b, Form({{"__type", "mouse button"}, {"type", "key"}, {"__value", 2}, {"value", 66}}));
  EXPECT_EQ(Text(Member(b, "__type")), "key");
  EXPECT_EQ(Text(Member(b, "__label")), "B");
  // Member by member: the bare type with the prefixed value.
  Import(b, Form({{"type", "gamepad axis"}, {"__value", 32786}, {"axis_negative", true}, {"__threshold_max", 0.9}}));
  EXPECT_EQ(Text(Member(b, "__label")), "gamepad thumbstick l up");
  EXPECT_EQ(Member(b, "__threshold_max").Real(), 0.9);
  // A form may carry one threshold without the other, and the missing one is left undefined, not
  // filled with a default.
  EXPECT_TRUE(Member(b, "__threshold_min").IsUndefined());
}

TEST_F(BindingExportTest, CorruptedFormsAreRefusedAndChangeNothing) {
  Start();
  struct Case {
    std::vector<std::pair<const char*, CValue>> form;
    const char* error;  // null: imported
  };
  // What a form must hold depends on its type. Keys, mouse buttons and axes need a value, and an
  // axis needs its negative flag too. The wheel and virtual button types need nothing more, and a
  // gamepad button is complete without a flag.
  const Case cases[] = {
      {{{"__value", 65}}, "Binding \"type\" not found; binding is corrupted"},
      {{{"__type", "mouse button"}}, "Binding \"value\" not found; binding is corrupted"},
      {{{"__type", "key"}, {"__threshold_min", 0.1}}, "Binding \"value\" not found; binding is corrupted"},
      {{{"__type", "gamepad axis"}, {"__value", 32785}}, "Binding \"axis_negative\" not found; binding is corrupted"},
      {{{"__type", "mouse wheel up"}}, nullptr},
      {{{"__type", "mouse wheel down"}}, nullptr},
      {{{"__type", "virtual button"}}, nullptr},
      {{{"__type", "gamepad button"}, {"__value", 32769}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error ? c.error : "imported");
    // The binding starts with a type, value, flag, label and both thresholds filled in, so either
    // a partial write or a leftover can be seen afterwards.
    const CValue b = Run(qxl_Script_input_binding_gamepad_axis, {32787, true});
    Invoke(b, var___threshold_set, {0.3, 0.7});
    // Import changes the binding in place, so the state to compare with has to be a separate
    // duplicate taken beforehand.
    const CValue before = Invoke(b, var___duplicate);
    const std::string error = MessageOf([&] { Import(b, Form(c.form)); });
    if (c.error != nullptr) {
      EXPECT_EQ(error, std::string("Input 1.0.0:\n") + c.error + "\n ");
      // A refusal must leave every one of these members alone. Writing the type before the value
      // was checked, for example, would fail here.
      for (const char* name : {"__type", "__value", "__axis_negative", "__label", "__threshold_min", "__threshold_max"})
        EXPECT_TRUE(Member(b, name) == Member(before, name)) << name;
    } else {
      EXPECT_EQ(error, "(no error)");
      EXPECT_EQ(Text(Member(b, "__type")), Text(Member(Form(c.form), "__type")));
      // A successful import replaces the thresholds as well: the earlier 0.3 and 0.7 are gone
      // because the form does not mention them.
      EXPECT_TRUE(Member(b, "__threshold_min").IsUndefined());
    }
  }
}

TEST_F(BindingExportTest, LegacyGamepadCodesTakeTheCurrentOnes) {
  Start();
  struct Case {
    const char* type;
    int32_t stored;
    double imported;
    bool traced;
  };
  // Two old codes can lead to one current code: 32889 and 32789 both become 32799. Only gamepad
  // types are translated, so a key with 32889 keeps its value, and 32799 is already current and
  // passes without a trace.
  const Case cases[] = {
      {"gamepad button", 32889, 32799, true}, {"gamepad button", 32789, 32799, true},
      {"gamepad axis", 32895, 32807, true},   {"gamepad button", 32891, 32808, true},
      {"key", 32889, 32889, false},           {"gamepad button", 32799, 32799, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.stored));
    const CValue b = NewBinding();
    // A fresh capture for each row keeps the warning of an earlier row from satisfying this one.
    CConsoleCapture capture;
    Import(b, Form({{"__type", c.type}, {"__value", c.stored}, {"__axis_negative", false}}));
    EXPECT_EQ(Member(b, "__value").Real(), c.imported);
    // The warning quotes the value after translation, not the stored one, so the first row looks
    // for 32799.
    const std::string trace =
        "Input: Warning! Legacy gamepad constant found, updating value (= " + std::to_string(int(c.imported)) + ")";
    EXPECT_EQ(capture.Text().find(trace) != std::string::npos, c.traced) << capture.Text();
  }
  // With the older codes current, the code is traced although it stays.
  SetState("__gp_guide", CValue(32889));
  const CValue b = NewBinding();
  CConsoleCapture capture;
  Import(b, Form({{"__type", "gamepad button"}, {"__value", 32889}}));
  // The replacement is read from the library's state and not from a fixed number: with __gp_guide
  // set to 32889, the old code maps onto itself and the label is still found.
  EXPECT_EQ(Member(b, "__value").Real(), 32889);
  EXPECT_EQ(Text(Member(b, "__label")), "gamepad guide");
  EXPECT_NE(capture.Text().find("Input: Warning! Legacy gamepad constant found, updating value (= 32889)"),
            std::string::npos);
}

// An array counts as a non-struct here. These forms are handled unlike corrupted structs: nothing
// is raised, a warning is written, and the binding loses its old content where a corrupted struct
// would leave it untouched.
TEST_F(BindingExportTest, ANonStructFormIsTracedAndEmptiesTheBinding) {
  Start();
  struct Case {
    CValue form;
    const char* kind;
  };
  const Case cases[] = {
      {5, "number"}, {"key", "string"}, {CValue(), "undefined"}, {CallBuiltin("array_create", {CValue(2)}), "array"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const CValue b = Run(qxl_Script_input_binding_key, {"k"});
    CConsoleCapture capture;
    Import(b, c.form);
    EXPECT_NE(capture.Text().find(std::string("Input: Warning! Could not import binding, clearing this binding "
                                              "(typeof=") +
                                  c.kind + ")"),
              std::string::npos)
        << capture.Text();
    EXPECT_TRUE(Member(b, "__type").IsUndefined());
    EXPECT_EQ(Text(Member(b, "__label")), "empty binding");
  }
}

TEST_F(BindingExportTest, TheDescriptionFindsTheLowestConnectedSlot) {
  Start();
  // The slots are connected out of order and slot 1 has another description, so neither the first
  // pad connected nor the lowest slot overall gives the expected answer. Of the two that match, 4
  // and 2, the lower wins.
  Connect({{4, "Twin"}, {2, "Twin"}, {1, "Other"}});
  const CValue b = NewBinding();
  Import(b, Form({{"__type", "gamepad button"}, {"__value", 32770}, {"__gamepad_description", "Twin"}}));
  EXPECT_EQ(Member(b, "__gamepad_index").Real(), 2);
  EXPECT_EQ(Text(Member(b, "__gamepad_description")), "Twin");
  // The text form of a tied binding adds the slot and the quoted description after the label.
  EXPECT_EQ(Text(b), "gamepad face east, gamepad=2 \"Twin\"");
  // No match: the slot stays as it was, undefined for a fresh binding.
  Import(b, Form({{"__type", "gamepad button"}, {"__value", 32770}, {"__gamepad_description", "Gone"}}));
  // The slot found by the previous import survives a description that matches no pad, so a binding
  // can keep slot 2 while its form named something else.
  EXPECT_EQ(Member(b, "__gamepad_index").Real(), 2);
  const CValue fresh = NewBinding();
  Import(fresh, Form({{"__type", "gamepad button"}, {"__value", 32770}, {"__gamepad_description", "Gone"}}));
  EXPECT_TRUE(Member(fresh, "__gamepad_index").IsUndefined());
}

// Import does not check that a value suits its type. Odd values are stored as given and only the
// label falls back to an "unknown" text, so code that reads an imported binding cannot rely on
// __value being a number in range.
TEST_F(BindingExportTest, HostileFormsAreStoredAndLabelledByTheFallbacks) {
  Start();
  const CValue array = CallBuiltin("array_create", {CValue(2), CValue(1)});
  struct Case {
    std::vector<std::pair<const char*, CValue>> form;
    const char* label;
  };
  // A null label means that the text is not fixed and only its being a string is checked. A key
  // given as text uses its first letter in upper case, so "zed" is labelled "Z". Thresholds of the
  // wrong kind do not affect the label.
  const Case cases[] = {
      {{{"__type", "gamepad button"}, {"__value", "not a code"}}, "gamepad input unknown"},
      {{{"__type", "gamepad button"}, {"__value", array}}, "gamepad input unknown"},
      {{{"__type", "gamepad button"}, {"__value", std::nan("")}}, "gamepad input unknown"},
      {{{"__type", "gamepad axis"}, {"__value", 1e300}, {"__axis_negative", array}}, "gamepad input unknown"},
      {{{"__type", "mouse button"}, {"__value", 1e300}}, "mouse button unknown"},
      {{{"__type", "mouse button"}, {"__value", -1e300}}, "mouse button unknown"},
      {{{"__type", "joystick"}, {"__value", 1}}, "binding unknown"},
      {{{"__type", 42}, {"__value", 1}}, "binding unknown"},
      {{{"__type", array}, {"__value", 1}}, "binding unknown"},
      {{{"__type", "key"}, {"__value", "zed"}}, "Z"},
      {{{"__type", "key"}, {"__value", 1e300}}, nullptr},
      {{{"__type", "key"}, {"__value", -1e300}}, nullptr},
      {{{"__type", "key"}, {"__value", std::nan("")}}, nullptr},
      {{{"__type", "gamepad button"}, {"__value", 32769}, {"__threshold_min", "low"}, {"__threshold_max", array}},
       "gamepad face south"},
  };
  for (const Case& c : cases) {
    const CValue form = Form(c.form);
    SCOPED_TRACE(Text(form));
    const CValue b = NewBinding();
    EXPECT_EQ(MessageOf([&] { Import(b, form); }), "(no error)");
    // The type is kept exactly as it came, even when it is a number, an array or a name the
    // library does not know.
    EXPECT_TRUE(Member(b, "__type") == Member(form, "__type"));
    // Out-of-range key codes still give a one-character text.
    if (c.label != nullptr) {
      EXPECT_EQ(Text(Member(b, "__label")), c.label);
    } else {
      EXPECT_EQ(Member(b, "__label").Kind(), uint32_t(VALUE_STRING));
    }
    // Turning the binding into text must also cope with whatever was stored, since that happens
    // later and outside the import.
    EXPECT_EQ(MessageOf([&] { Text(b); }), "(no error)");
  }
}

TEST_F(BindingExportTest, AFormWhoseLabelCannotBeMadeChangesNothing) {
  Start();
  const CValue array = CallBuiltin("array_create", {CValue(1), CValue(1)});
  // These forms have every required member, so they pass the check for corruption and fail
  // afterwards, when the label is made. The flag matters only for a known axis: an array as the
  // flag raises an error with 32785, but not with the unknown code 1e300 in the table above.
  const std::vector<std::pair<const char*, CValue>> forms[] = {
      {{"__type", "key"}, {"__value", array}},
      {{"__type", "key"}, {"__value", CValue()}},
      {{"__type", "gamepad axis"}, {"__value", 32785}, {"__axis_negative", array}},
      {{"__type", "gamepad axis"}, {"__value", 32785}, {"__axis_negative", "sideways"}},
  };
  for (const auto& members : forms) {
    const CValue form = Form(members);
    SCOPED_TRACE(Text(form));
    const CValue b = Run(qxl_Script_input_binding_mouse_button, {2});
    // Only the presence of an error is checked, because its text comes from whichever conversion
    // fails.
    EXPECT_NE(MessageOf([&] { Import(b, form); }), "(no error)");
    // The old type, value and label must all survive, so the label has to be obtained before
    // anything is stored. Storing first would leave a key or axis under the label "mouse button
    // right".
    EXPECT_EQ(Text(Member(b, "__type")), "mouse button");
    EXPECT_EQ(Member(b, "__value").Real(), 2);
    EXPECT_EQ(Text(Member(b, "__label")), "mouse button right");
  }
}

}  // namespace

}  // namespace binding_export_test
