// The gamepad tester against a recording debug overlay: what switching
// builds and deletes, the view's place and controls, and the texts each
// refresh writes from faked library gamepads and the engine's own.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/DbgViews.h"
#include "scriptlibs/input/system/InputGamepadTester.h"
#include "tests/scriptlibs/input/input_fixture.h"

namespace input_gamepad_tester_test {

// One recorded control.
struct Control {
  DbgControlKind kind;
  std::string label;
  // Index into Overlay::refs of the variable the control shows or edits.
  int32_t ref;
  // Index into the same map for the variable holding a button's action.
  int32_t callbackRef;
};
struct Overlay {
  std::vector<std::string> views;  // "view <name> <visible> <x> <y> <w>x<h>", "delete <n>", "section <name>"
  std::vector<Control> controls;
  std::map<int32_t, std::pair<ZqrObjectBase*, int32_t>> refs;  // index: owner, variable id
  // The next reference index and also the number of references made, since indices start at 0 and
  // none is given back.
  int32_t next = 0;
  // Shared by views and sections, so the first view of a test gets 100 and its sections the
  // numbers after it.
  int32_t nextView = 100;
  // Counts views only; creating a section leaves it alone.
  int32_t liveViews = 0;
};
// The hooks below are lambdas without captures, so they reach the running test's overlay through
// this pointer. It is null outside a test.
Overlay* g_overlay = nullptr;

// The window size the replaced builtins report; SetUp puts it back to 1280 by 720 because a test
// may change it.
double g_windowWidth = 1280;
double g_windowHeight = 720;
void WindowWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, g_windowWidth); }
void WindowHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, g_windowHeight); }
// Raising an error here makes the library's attempt to create a reference fail, as on an engine
// without them.
void RefsUnavailable(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Error_Raise("ref_create unavailable"); }

// Library gamepads: slot 0 is "Pad Zero"; slot 1 is "Pad One" and maps the left trigger and the
// sticks to axes, every control reading 0.5; other slots are unknown.
QXL_SCRIPT(input_tester_description) {
  f.Return(f.Arg(0) == 0.0 ? "Pad Zero" : f.Arg(0) == 1.0 ? "Pad One" : "Unknown");
}
QXL_SCRIPT(input_tester_is_axis) {
  const double c = f.Arg(1).Real();
  // Only slot 1 maps axes, and only for code 32775 and the four codes 32785 to 32788.
  f.Return(f.Arg(0) == 1.0 && (c == 32775 || (c >= 32785 && c <= 32788)));
}
QXL_SCRIPT(input_tester_value) { f.Return(f.Arg(0) == 1.0 ? CValue(0.5) : CValue(false)); }

// Starts the library with every overlay hook used here replaced by a recorder. Tests switch the
// tester through its scripts, refresh it by hand, and compare what was recorded in overlay_ or
// written into record_.
class InputGamepadTesterTest : public InputLibTest {
 protected:
  void SetUp() override {
    InputLibTest::SetUp();
    saved_ = DbgOverlay_Hooks;
    g_overlay = &overlay_;
    g_windowWidth = 1280;
    g_windowHeight = 720;
    DbgOverlayHooks& h = DbgOverlay_Hooks;
    h.refCount = [] { return g_overlay->next; };
    // Returns the index before raising it, so the first reference is 0 and the map key always
    // matches the number the library was given.
    h.refCreate = [](const char*, ZqrObjectBase* owner, int32_t id, int32_t) {
      g_overlay->refs[g_overlay->next] = {owner, id};
      return g_overlay->next++;
    };
    h.viewCreate = [](const char* name, bool visible, int32_t x, int32_t y, int32_t w, int32_t hgt) -> void* {
      g_overlay->views.push_back(std::string("view ") + name + " " + std::to_string(visible) + " " + std::to_string(x) +
                                 " " + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(hgt));
      ++g_overlay->liveViews;
      // The handle is just the counter's number in pointer form. It is never dereferenced;
      // viewDelete turns it back into the number for its note.
      return reinterpret_cast<void*>(static_cast<intptr_t>(g_overlay->nextView++));
    };
    h.viewCount = [] { return g_overlay->liveViews; };
    h.viewDelete = [](void* v) {
      --g_overlay->liveViews;
      g_overlay->views.push_back("delete " + std::to_string(intptr_t(v)));
    };
    // True for any handle, deleted ones too, so what the library believes about its view rests on
    // its own record.
    h.viewExists = [](void*) { return true; };
    h.sectionCreate = [](const char* name, bool) -> void* {
      g_overlay->views.push_back(std::string("section ") + name);
      return reinterpret_cast<void*>(static_cast<intptr_t>(g_overlay->nextView++));
    };
    h.addControl = [](const DbgControlDesc* d) {
      // A missing label is kept as an empty string, because a std::string cannot be built from a
      // null pointer.
      g_overlay->controls.push_back({d->kind, d->label ? d->label : "", d->ref, d->callbackRef});
    };
    // Set before the library starts, which happens later in StartWithWindow, so a test can still
    // change conditions first.
    InputLib_Hooks.gamepadTesterInit = &qxl_Script___input_gamepad_tester_init;
    InputLib_Hooks.gamepadGetDescription = &qxl_Script_input_tester_description;
    InputLib_Hooks.gamepadIsAxis = &qxl_Script_input_tester_is_axis;
    InputLib_Hooks.gamepadValueInternal = &qxl_Script_input_tester_value;
  }
  void TearDown() override {
    // Hooks go back before the pointer is cleared, so no recorder can run with a null overlay.
    DbgOverlay_Hooks = saved_;
    g_overlay = nullptr;
    InputLibTest::TearDown();
  }

  void StartWithWindow() {
    Start();
    // Read after Start because the library makes the record while starting; it stays undefined
    // when there is no tester.
    record_ = InputMember(state_, "__gamepad_tester_data");
  }
  static void SetTester(bool on) {
    // The replacements last for this one call, so the size counts at the moment of switching.
    CReplacedBuiltin width("window_get_width", &WindowWidth);
    CReplacedBuiltin height("window_get_height", &WindowHeight);
    Run(qxl_Script_input_gamepad_tester_set, {CValue(on)});
  }
  static bool TesterOn() { return Run(qxl_Script_input_gamepad_tester_get).Bool(); }
  // The refresh the system tick runs while the tester is on.
  void Refresh() const { CallWith(record_, &qxl_Script___input_gamepad_tester_tick); }
  static void CallWith(const CValue& self, ScriptFunction script) {
    // Binds the script to the record, so its self is the tester's data although the call is made
    // from the global instance.
    CValue method = CValue::Method(script, self.Obj());
    CValue result;
    Method_Call(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &result.v, 0, &method.v, nullptr);
  }
  void Type(const CValue& text) const {
    // Changes the field as typing into the overlay would; the rest of the tester follows at the
    // next Refresh.
    CallBuiltin("variable_struct_set", {record_, CValue("__target_gamepad"), text});
  }
  // A value as a button row shows it: no decimals, two spaces after.
  static std::string AsButton(double value) {
    // Uses the engine's own string_format, so the expected text for 0.5 does not depend on knowing
    // how it rounds. Zero gives " 0  ".
    return InputText(CallBuiltin("string_format", {CValue(value), CValue(2), CValue(0)})) + "  ";
  }
  std::string Field(const char* name) const { return InputText(InputMember(record_, name)); }
  std::string LibraryRow(const char* control) const {
    return InputText(InputMember(InputMember(record_, "__input_values"), control));
  }
  std::string NativeRow(const char* control) const {
    return InputText(InputMember(InputMember(record_, "__qxl_values"), control));
  }

  Overlay overlay_;
  CValue record_;
  DbgOverlayHooks saved_{};
};

TEST_F(InputGamepadTesterTest, WithoutDebugReferencesThereIsNoTesterAndSwitchingIsAnError) {
  {
    // Replaced only while the library starts. The checks run with the real builtin back, which
    // shows the choice is made once at start.
    CReplacedBuiltin refs("ref_create", &RefsUnavailable);
    StartWithWindow();
  }
  EXPECT_FALSE(InputMember(state_, "__allow_gamepad_tester").Bool());
  EXPECT_TRUE(record_.IsUndefined());
  EXPECT_FALSE(TesterOn());
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    EXPECT_EQ(MessageOf([&] { SetTester(on); }),
              "Input 1.0.0:\nGamepad tester not available on Quorvane versions before 2023.8\n ");
  }
  EXPECT_TRUE(overlay_.views.empty());
}

TEST_F(InputGamepadTesterTest, SwitchingBuildsOneViewAndCloseDeletesIt) {
  StartWithWindow();
  SetTester(false);  // already off: nothing to delete
  EXPECT_TRUE(overlay_.views.empty());
  SetTester(true);
  // Switching on again must not add a view, so the recorded "view " entries are counted by prefix.
  SetTester(true);
  EXPECT_TRUE(TesterOn());
  EXPECT_EQ(std::count_if(overlay_.views.begin(), overlay_.views.end(),
                          [](const std::string& v) { return v.rfind("view ", 0) == 0; }),
            1);

  // Points into the recorded list, so it holds only until another control is added.
  const Control* close = nullptr;
  for (const Control& c : overlay_.controls)
    if (c.kind == DbgControlKind::Button && c.label == "Close") close = &c;
  ASSERT_NE(close, nullptr);
  // Finds the button's action as the overlay would on a click: the reference gives owner and
  // variable, and the variable's value is the method to call.
  const auto [owner, id] = overlay_.refs.at(close->callbackRef);
  const CValue action = CVarRef(owner, id).Get();
  // Drops the building entries so that only what Close does is compared.
  overlay_.views.clear();
  CValue result;
  Method_Call(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &result.v, 0,
              const_cast<RValue*>(&action.v), nullptr);
  EXPECT_EQ(overlay_.views, std::vector<std::string>{"delete 100"});  // the view only: the overlay stays
  EXPECT_FALSE(TesterOn());
  EXPECT_TRUE(InputMember(record_, "__view_pointer").IsUndefined());
}

TEST_F(InputGamepadTesterTest, TheViewIsCentredAndAtMost800High) {
  struct Case {
    double width, height;
    const char* view;
  };
  // The view is 320 wide, so at 1280 it starts at (1280 - 320) / 2 = 480. A 720 window leaves 720
  // - 100 = 620 in height at 50 from the top; 1080 would leave 980, is cut to 800, and starts at
  // (1080 - 800) / 2 = 140.
  for (const Case& c : {Case{1280, 720, "view Input Gamepad Tester 1 480 50 320x620"},
                        Case{1920, 1080, "view Input Gamepad Tester 1 800 140 320x800"}}) {
    SCOPED_TRACE(c.view);
    g_windowWidth = c.width;
    g_windowHeight = c.height;
    // The library starts once for both cases; a second start in the same test is avoided.
    if (record_.IsUndefined()) StartWithWindow();
    overlay_.views.clear();
    SetTester(true);
    ASSERT_FALSE(overlay_.views.empty());
    EXPECT_EQ(overlay_.views.front(), c.view);
    // Closes the view so the next case has to build one at its own window size.
    SetTester(false);
  }
}

TEST_F(InputGamepadTesterTest, TheControlsComeInTheirSectionsWithPaddedLabels) {
  StartWithWindow();
  SetTester(true);
  EXPECT_EQ(overlay_.views,
            (std::vector<std::string>{"view Input Gamepad Tester 1 480 50 320x620", "section Control",
                                      "section Input (via SDL)", "section Quorvane Native", "section Raw"}));
  // Control: the field, the description, the check box, the button; then
  // 26 and 20 rows of a label, a same-line and a value; then the raw text.
  ASSERT_EQ(overlay_.controls.size(), 4u + 3u * 26u + 3u * 20u + 1u);
  EXPECT_EQ(overlay_.controls[0].kind, DbgControlKind::TextInput);
  EXPECT_EQ(overlay_.controls[0].label, "Gamepad");
  EXPECT_EQ(overlay_.controls[2].label, "Debug blocks input");
  // Each row takes three controls after the first four, so row 45, the last native one, has its
  // label at 4 + 3 * 45 = 139. Names are padded to 14 characters before the equals sign.
  const auto rowLabel = [&](int32_t row) { return overlay_.controls[size_t(4 + 3 * row)].label; };
  EXPECT_EQ(rowLabel(0), "gp_face1      = ");
  EXPECT_EQ(rowLabel(15), "gp_shoulderlb = ");
  EXPECT_EQ(rowLabel(26 + 19), "gp_start      = ");
  // Row 4 begins at 16, so 17 is the same-line control between its label and its value.
  EXPECT_EQ(overlay_.controls[size_t(5 + 3 * 4)].kind, DbgControlKind::SameLine);
}

TEST_F(InputGamepadTesterTest, TheFieldPicksThePadAtTheNextRefresh) {
  StartWithWindow();
  SetTester(true);
  struct Case {
    CValue typed;
    const char* description;
  };
  // Text "1" and the number 1 both pick slot 1; text that is no number, or empty, falls back to
  // slot 0.
  for (const Case& c :
       {Case{CValue("1"), "Description = \"Pad One\""}, Case{CValue("pad"), "Description = \"Pad Zero\""},
        Case{CValue(""), "Description = \"Pad Zero\""}, Case{CValue(1), "Description = \"Pad One\""}}) {
    SCOPED_TRACE(InputText(c.typed));
    Type(c.typed);
    Refresh();
    EXPECT_EQ(Field("__gamepad_desc"), c.description);
  }
}

TEST_F(InputGamepadTesterTest, AMappedAxisShowsDecimalsWhereverTheLibraryMapsItNativelyOnlyOnSticks) {
  StartWithWindow();
  Type(CValue("1"));
  Refresh();
  EXPECT_EQ(LibraryRow("gp_shoulderlb"), " 0.50");
  EXPECT_EQ(LibraryRow("gp_axislh"), " 0.50");
  EXPECT_EQ(LibraryRow("gp_face1"), AsButton(0.5));
  // The engine has no pad here, so native rows read zero. The trigger is still shown as a button,
  // without decimals, though the library maps it to an axis.
  EXPECT_EQ(NativeRow("gp_shoulderlb"), " 0  ");
  EXPECT_EQ(NativeRow("gp_axislh"), " 0.00");
}

TEST_F(InputGamepadTesterTest, APadThatIsNotThereShowsZerosAndTheBareRawListing) {
  StartWithWindow();
  Type(CValue(99));
  Refresh();
  EXPECT_EQ(Field("__gamepad_desc"), "Description = \"Unknown\"");
  const CValue names = InputMember(record_, "__binding_name_array");
  for (int32_t i = 0; i < names.Length(); ++i) EXPECT_EQ(LibraryRow(names[i].Text()), " 0  ");
  // The native rows use the first 20 names; positions 8 to 11 are the sticks and show decimals.
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(NativeRow(names[i].Text()), i >= 8 && i <= 11 ? " 0.00" : " 0  ");
  std::string raw;
  for (int32_t a = 0; a <= 11; ++a) {
    const std::string number = std::to_string(a);
    // The number is right-aligned in four characters: three spaces before 0, two before 10.
    raw += "axis " + std::string(4 - number.size(), ' ') + number + " =  0.00\n";
  }
  raw += "axis 4106 =  0.00 (XInput)\naxis 4107 =  0.00 (XInput)\n" + std::string(20, '\n');
  EXPECT_EQ(Field("__raw_input_string"), raw);
}

TEST_F(InputGamepadTesterTest, SwitchingOffAndOnKeepsTheFieldTheCheckBoxAndTheLastValues) {
  StartWithWindow();
  SetTester(true);
  Type(CValue("1"));
  CallBuiltin("variable_struct_set", {record_, CValue("__block_input"), CValue(true)});
  Refresh();
  SetTester(false);
  // Typed again while the tester is off, so the field is known to hold "1" when it comes back on.
  Type(CValue("1"));
  // A marker no refresh would write: it survives switching on, which shows that switching does not
  // refresh, and the Refresh at the end replaces it.
  CallBuiltin("variable_struct_set", {InputMember(record_, "__input_values"), CValue("gp_face2"), CValue("kept")});
  SetTester(true);
  EXPECT_EQ(Field("__target_gamepad"), "1");
  EXPECT_TRUE(InputMember(record_, "__block_input").Bool());
  EXPECT_EQ(LibraryRow("gp_face2"), "kept");
  EXPECT_EQ(Field("__gamepad_desc"), "Description = \"Pad One\"");
  Refresh();
  EXPECT_EQ(LibraryRow("gp_face2"), AsButton(0.5));
}

}  // namespace input_gamepad_tester_test
