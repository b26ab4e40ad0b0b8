// The debug-view built-ins against a recording overlay: what each built-in
// asks the overlay to create, the references it checks and the errors it
// raises before anything is created.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/DbgViews.h"
#include "engine/platform/Console.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Struct.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/support/builtin_call.h"

namespace dbg_views_test {

// One recorded control, its texts copied.
struct Control {
  // A member by member copy, so pointers in it still refer to the caller's storage. Once the
  // built-in has returned, tests should use the label, items, texts and values below.
  DbgControlDesc desc;
  std::string label;  // "(name)" for a null label
  std::string items;
  std::vector<std::string> texts;
  std::vector<double> values;
};

// The recording overlay: every call lands here.
struct Recording {
  std::vector<std::string> calls;
  std::vector<Control> controls;
  // References 0 to 3 are valid at the start. Each create hook returns the old count and raises
  // it, so the first new reference is 4.
  int32_t refs = 4;  // table size
  int32_t views = 0;
  // Views and sections draw their handles from this one counter: a view made first is 100 and a
  // section made next is 101.
  int32_t next = 100;
  std::string glyphs;
  bool mouse = false;
};
// The hooks are lambdas without captures and reach the running test's recording through this
// pointer. It is set in SetUp and null again after TearDown, so hooks must not be called outside a
// test.
Recording* g_recording = nullptr;

// Whole numbers come out without a decimal point, so handle 101 appears in the log as "101".
// Seventeen digits are enough to tell any two doubles apart.
std::string Num(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

class DbgViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = DbgOverlay_Hooks;
    g_recording = &rec;
    // A reference to the live table, not a copy, so each assignment below takes effect at once.
    DbgOverlayHooks& h = DbgOverlay_Hooks;
    h.refCount = [] { return g_recording->refs; };
    // Logs a line such as "ref list owner 12 3", with "none" for a null owner and "-" when no
    // index was given. Tests compare these lines whole, so a change of format has to be made in
    // them too.
    h.refCreate = [](const char* name, ZqrObjectBase* owner, int32_t id, int32_t index) {
      g_recording->calls.push_back(std::string("ref ") + name + (owner ? " owner " : " none ") + std::to_string(id) +
                                   " " + (index == kDbgRefNoIndex ? "-" : std::to_string(index)));
      return g_recording->refs++;
    };
    h.refCreateIndexedByRef = [](const char* name, ZqrObjectBase*, int32_t, int32_t indexRef) {
      g_recording->calls.push_back(std::string("refByRef ") + name + " " + std::to_string(indexRef));
      return g_recording->refs++;
    };
    // Logs the variable's name, not its id, so the expected line can be written out without
    // looking the id up.
    h.refCreateMember = [](int32_t ref, int32_t id, int32_t index) {
      g_recording->calls.push_back("member " + std::to_string(ref) + " " + Variable_GetName(nullptr, id) + " " +
                                  (index == kDbgRefNoIndex ? "-" : std::to_string(index)));
      return g_recording->refs++;
    };
    h.refCreateElement = [](int32_t ref, int32_t index) {
      g_recording->calls.push_back("element " + std::to_string(ref) + " " +
                                   (index == kDbgRefNoIndex ? "-" : std::to_string(index)));
      return g_recording->refs++;
    };
    h.refCreateNested = [](int32_t outer, int32_t inner) {
      g_recording->calls.push_back("nested " + std::to_string(outer) + "@" + std::to_string(inner));
      return g_recording->refs++;
    };
    h.viewCreate = [](const char* name, bool visible, int32_t x, int32_t y, int32_t w, int32_t hgt) -> void* {
      g_recording->calls.push_back(std::string("view ") + name + " " + std::to_string(visible) + " " +
                                   std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + "x" +
                                   std::to_string(hgt));
      ++g_recording->views;
      return reinterpret_cast<void*>(static_cast<intptr_t>(g_recording->next++));
    };
    h.viewCount = [] { return g_recording->views; };
    h.viewDelete = [](void* v) { g_recording->calls.push_back("view delete " + Num(double(intptr_t(v)))); };
    // Any handle given out so far counts as a view, sections included, because both share the
    // counter.
    h.viewExists = [](void* v) { return intptr_t(v) >= 100 && intptr_t(v) < g_recording->next; };
    h.sectionCreate = [](const char* name, bool open) -> void* {
      g_recording->calls.push_back(std::string("section ") + name + " " + std::to_string(open));
      return reinterpret_cast<void*>(static_cast<intptr_t>(g_recording->next++));
    };
    h.sectionDelete = [](void* s) { g_recording->calls.push_back("section delete " + Num(double(intptr_t(s)))); };
    h.sectionExists = [](void*) { return false; };
    h.addControl = [](const DbgControlDesc* d) {
      Control c;
      c.desc = *d;
      c.label = d->label ? d->label : "(name)";
      c.items = d->items ? d->items : "";
      // Texts and values are read as pairs up to count, so a control with a count of 0 records
      // neither.
      for (int32_t i = 0; i < d->count; ++i) {
        c.texts.push_back(d->texts[i]);
        c.values.push_back(RValue_GetReal(&d->values[i]));
      }
      g_recording->controls.push_back(c);
    };
    h.addFontGlyphs = [](const uint8_t* data, size_t length, int32_t size, int32_t range) {
      g_recording->glyphs = std::string(reinterpret_cast<const char*>(data), length) + " " + std::to_string(size) +
                            " " + std::to_string(range);
    };
    h.wantsMouse = [] { return g_recording->mouse; };
    h.wantsKeyboard = [] { return false; };
  }
  void TearDown() override {
    DbgOverlay_Hooks = m_saved;
    g_recording = nullptr;
  }

  static CValue Ref(int32_t index) { return CValue::Ref(REFTYPE_DBGREF, index); }
  // Starts from an array of length 0 and lets each assignment lengthen it, in order from index 0.
  static CValue Array(std::vector<CValue> items) {
    CValue a = CallBuiltin("array_create", {CValue(0)});
    for (size_t i = 0; i < items.size(); ++i) RValue_ArraySetElement(&a.v, &items[i].v, nullptr, int32_t(i));
    return a;
  }

  // The test framework builds a new fixture for each test, so the logs, the counts and the handle
  // numbers start afresh every time.
  Recording rec;

 private:
  DbgOverlayHooks m_saved{};
};

TEST_F(DbgViewsTest, ASectionBeforeAnyViewMakesTheDefaultView) {
  // With no view yet, this logs two calls: the default view takes handle 100 and the section 101.
  // The later section finds "Mine" and makes no second default.
  const CValue section = CallBuiltin("dbg_section", {CValue("Stats")});
  EXPECT_EQ(section.Kind(), VALUE_PTR);
  CallBuiltin("dbg_view", {CValue("Mine"), CValue(false), CValue(10), CValue(20)});
  CallBuiltin("dbg_section", {CValue("More"), CValue(false)});
  const std::vector<std::string> want = {"view Default 1 -1 -1 500x400", "section Stats 1", "view Mine 0 10 20 500x400",
                                         "section More 0"};
  EXPECT_EQ(rec.calls, want);
  // Deleting and testing take pointer values only.
  EXPECT_TRUE(CallBuiltin("dbg_view_exists", {CValue::Object(nullptr)}).Kind() == VALUE_BOOL);
  // 100 is the default view's handle, but it is passed as a plain number, so the answer is false
  // without regard to the overlay.
  EXPECT_FALSE(CallBuiltin("dbg_view_exists", {CValue(100)}).Real());
  CallBuiltin("dbg_section_delete", {section});
  // The same number as the section's handle, but not a pointer, so no second delete is logged. The
  // size check below counts one delete in all.
  CallBuiltin("dbg_section_delete", {CValue(101)});
  EXPECT_EQ(rec.calls.back(), "section delete 101");
  EXPECT_EQ(rec.calls.size(), want.size() + 1);
}

TEST_F(DbgViewsTest, ReferencesAreCheckedAgainstTheTable) {
  // The "max" in the message is the table's size, so the highest valid reference is one less: with
  // 4 entries, 3 passes and 4 would not.
  EXPECT_EQ(CallBuiltinError("dbg_watch", {Ref(7)}), "dbg_watch argument 1 invalid reference to (dbgref) - requested 7 max is 4");
  // Reference 1 is valid and 9 is not. That no control was recorded shows the whole array is
  // checked before the first control is made.
  EXPECT_EQ(CallBuiltinError("dbg_checkbox", {Array({Ref(1), Ref(9)})}),
            "dbg_checkbox argument 1 invalid reference to (dbgref) - requested 9 max is 4");
  EXPECT_TRUE(rec.controls.empty());
  // An array of references makes one control for each entry, in order and all with the same label.
  CallBuiltin("dbg_colour", {Array({Ref(1), Ref(3)}), CValue("tint")});
  ASSERT_EQ(rec.controls.size(), 2u);
  EXPECT_EQ(rec.controls[0].desc.kind, DbgControlKind::Colour);
  EXPECT_EQ(rec.controls[1].desc.ref, 3);
  EXPECT_EQ(rec.controls[1].label, "tint");
  CallBuiltin("dbg_watch", {Ref(2)});
  EXPECT_EQ(rec.controls.back().label, "(name)");
  // A plain text is a text control without a reference.
  CallBuiltin("dbg_text", {CValue("hello")});
  EXPECT_EQ(rec.controls.back().desc.ref, -1);
  EXPECT_EQ(rec.controls.back().label, "hello");
}

TEST_F(DbgViewsTest, SeparatorAlignmentsInputTypesAndSliderDefaults) {
  // Codes 1 and 2 give the middle and the far end; the others tried here, -1 and 3 among them,
  // fall back to 0.
  const struct {
    int32_t code;
    float alignment;
  } aligns[] = {{0, 0.0f}, {1, 0.5f}, {2, 1.0f}, {3, 0.0f}, {-1, 0.0f}};
  for (const auto& a : aligns) {
    CallBuiltin("dbg_text_separator", {CValue("sep"), CValue(a.code)});
    EXPECT_EQ(rec.controls.back().desc.alignment, a.alignment) << a.code;
  }
  // The rows cover the integer and real codes, then show that an unknown letter and an empty text
  // both end up as string input.
  const struct {
    const char* type;
    int32_t valueType;
  } inputs[] = {{"d", kDbgInputInteger}, {"i", kDbgInputInteger}, {"f", kDbgInputReal},    {"g", kDbgInputReal},
                {"real", kDbgInputReal}, {"s", kDbgInputString}, {"x", kDbgInputString}, {"", kDbgInputString}};
  for (const auto& in : inputs) {
    CallBuiltin("dbg_text_input", {Ref(0), CValue("in"), CValue(in.type)});
    EXPECT_EQ(rec.controls.back().desc.valueType, in.valueType) << in.type;
  }
  CallBuiltin("dbg_slider", {Ref(0)});
  // Refers into rec.controls, which the next built-in may move when it adds a control. All checks
  // through it have to come before that call.
  const DbgControlDesc& real = rec.controls.back().desc;
  EXPECT_EQ(real.min, 2.2250738585072014e-308);
  EXPECT_EQ(real.max, 1.7976931348623157e308);
  EXPECT_EQ(real.step, -1);
  // Undefined arguments take the defaults, here 0 and INT32_MAX, so a label or step can be given
  // without a range. The step 2.9 loses its fraction and becomes 2.
  CallBuiltin("dbg_slider_int", {Ref(0), CValue(), CValue(), CValue("n"), CValue(2.9)});
  const DbgControlDesc& whole = rec.controls.back().desc;
  EXPECT_EQ(whole.intMin, 0);
  EXPECT_EQ(whole.intMax, INT32_MAX);
  EXPECT_EQ(whole.intStep, 2);
  EXPECT_EQ(rec.controls.back().label, "n");
}

TEST_F(DbgViewsTest, DropDownsFromAnItemTextOrValueArrays) {
  // A text of items already carries its own labels, so a label array beside it is refused before
  // any control is made.
  EXPECT_EQ(CallBuiltinError("dbg_drop_down", {Ref(0), CValue("a,b:5,c"), Array({CValue("x")})}),
            "dbg_drop_down :: when value array is not provided, label array is not supported.");
  EXPECT_TRUE(rec.controls.empty());
  CallBuiltin("dbg_drop_down", {Ref(0), CValue("a,b:5,c"), CValue("pick")});
  ASSERT_EQ(rec.controls.size(), 1u);
  EXPECT_EQ(rec.controls[0].desc.kind, DbgControlKind::DropDown);
  EXPECT_EQ(rec.controls[0].items, "a,b:5,c");
  EXPECT_EQ(rec.controls[0].label, "pick");
  // Two references make two controls, which with the earlier one gives 3. Three values meet two
  // labels and the list stops at the shorter, so 30 is dropped.
  CallBuiltin("dbg_drop_down", {Array({Ref(1), Ref(2)}), Array({CValue(10), CValue(20), CValue(30)}),
                                Array({CValue("ten"), CValue("twenty")}), CValue("pick")});
  ASSERT_EQ(rec.controls.size(), 3u);
  const Control& values = rec.controls[2];
  EXPECT_EQ(values.desc.kind, DbgControlKind::DropDownValues);
  EXPECT_EQ(values.texts, (std::vector<std::string>{"ten", "twenty"}));
  EXPECT_EQ(values.values, (std::vector<double>{10, 20}));
  // Without labels the values themselves are turned into text.
  CallBuiltin("dbg_drop_down", {Ref(0), Array({CValue(1), CValue(2)})});
  EXPECT_EQ(rec.controls.back().texts, (std::vector<std::string>{"1", "2"}));
}

TEST_F(DbgViewsTest, ButtonsKeepTheirCallablesInGlobals) {
  if (!GlobalStruct) Object_CreateGlobals(0);
  EXPECT_EQ(CallBuiltinError("dbg_button", {CValue("go"), CValue("text")}), "argument 1 needs to be function");
  EXPECT_EQ(CallBuiltinError("dbg_sprite_button", {CValue("text"), Ref(0), Ref(1)}), "argument 0 needs to be function");
  EXPECT_TRUE(rec.controls.empty());
  const CValue callable(0);  // built-in 0
  CallBuiltin("dbg_button", {CValue("go"), callable});
  CallBuiltin("dbg_button", {CValue("again"), callable, CValue(40), CValue(10), CValue(3)});
  CallBuiltin("dbg_sprite_button", {callable, Ref(0), Ref(1), CValue(1), CValue(2)});
  ASSERT_EQ(rec.calls.size(), 3u);
  int32_t numbers[3];
  for (int32_t i = 0; i < 3; ++i) {
    // The number is read back from the logged name because the counter's starting point depends on
    // which buttons were made earlier in the process. For the same reason the checks below compare
    // the numbers with each other.
    ASSERT_EQ(std::sscanf(rec.calls[size_t(i)].c_str(), "ref @@DbgRef%d@@ owner", &numbers[i]), 1) << rec.calls[size_t(i)];
    const std::string name = "@@DbgRef" + std::to_string(numbers[i]) + "@@";
    CValue stored;
    // The callable has to be found in the global struct under the logged name, since the overlay
    // was given only that name and its owner, not the callable.
    EXPECT_TRUE(Variable_GetOnObject(GlobalStruct, Variable_IdForName(name.c_str()), ARRAY_INDEX_NONE, &stored.v,
                                     false, false));
    EXPECT_EQ(stored.Real(), 0);
    EXPECT_EQ(rec.calls[size_t(i)].back(), '-') << "no index";
  }
  // One counter for both built-ins: no two buttons share a callable.
  EXPECT_EQ(numbers[1], numbers[0] + 1);
  EXPECT_EQ(numbers[2], numbers[1] + 1);
  ASSERT_EQ(rec.controls.size(), 3u);
  // 150 by 25 is the size used when none is passed; the second button shows that given sizes
  // replace it.
  EXPECT_EQ(rec.controls[0].desc.width, 150);
  EXPECT_EQ(rec.controls[0].desc.height, 25);
  EXPECT_EQ(rec.controls[1].desc.width, 40);
  const DbgControlDesc& sprite = rec.controls[2].desc;
  // The first two entries are the numbers passed above; the other six are the defaults filled in
  // for arguments left out.
  const int32_t want[8] = {1, 2, 0, 0, 0, 0, int32_t(0xFF000000u), -1};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(sprite.ints[i], want[i]) << i;
  // A debug reference stands for the callable as it is.
  CallBuiltin("dbg_button", {CValue("ref"), Ref(2)});
  // No new reference is made here: the one passed in is handed on as the callback.
  EXPECT_EQ(rec.controls.back().desc.callbackRef, 2);
}

TEST_F(DbgViewsTest, RefCreateShapes) {
  CValue owner;
  JS_NewObject(&owner.v);
  CallBuiltin("ref_create", {owner, CValue("hp")});
  CallBuiltin("ref_create", {owner, CValue("list"), CValue(3)});
  CallBuiltin("ref_create", {owner, CValue("list"), Ref(1)});
  const CValue nested = CallBuiltin("ref_create", {Ref(0), Ref(1)});
  EXPECT_EQ(RValue_RefType(&nested.v), REFTYPE_DBGREF);
  CallBuiltin("ref_create", {Ref(0), CValue(3)});
  // An index of -1 counts as no index and is logged as "-", unlike the 3 in the call before.
  CallBuiltin("ref_create", {Ref(0), CValue(3), CValue(-1)});
  CallBuiltin("ref_create", {Ref(0), CValue("x"), CValue(2)});
  CallBuiltin("ref_create", {Ref(2)});
  // Looked up while the test runs, because the ids depend on which names were registered before.
  const int32_t hp = Variable_IdForName("hp");
  const int32_t list = Variable_IdForName("list");
  const std::vector<std::string> want = {
      "ref hp owner " + std::to_string(hp) + " -", "ref list owner " + std::to_string(list) + " 3", "refByRef list 1",
      "nested 0@1", "element 0 3", "element 0 -", "member 0 x 2", "element 2 -"};
  EXPECT_EQ(rec.calls, want);
  EXPECT_EQ(CallBuiltinError("ref_create", {CValue::Ref(0x1000001, 0), CValue("x")}),
            "argument 0 invalid handle, expecting dbgref got sprite");
  EXPECT_EQ(CallBuiltinError("ref_create", {Ref(0), CValue::Ref(0x1000001, 0)}),
            "argument 1 invalid handle, expecting dbgref got sprite");
  EXPECT_EQ(CallBuiltinError("ref_create", {CValue(TARGET_NOONE), CValue("x")}), "Unable to create a ref");
  // The three refused calls left the log as it was, so each was turned down before the overlay was
  // asked for anything.
  EXPECT_EQ(rec.calls.size(), want.size());
}

TEST_F(DbgViewsTest, FontGlyphsComeFromTheSaveAreaThenTheBundle) {
  // A writable array, not a string constant, because mkdtemp replaces the X characters in place.
  // The name is unique, so parallel runs don't share files.
  char pattern[] = "/tmp/engine-dbg-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  std::filesystem::create_directories(root + "/save");
  std::filesystem::create_directories(root + "/program");
  const std::string savedSave = LoadSave_SaveDirectory();
  const std::string savedProgram = LoadSave_ProgramDirectory();
  LoadSave_SetSaveDirectory((root + "/save/").c_str());
  LoadSave_SetProgramDirectory((root + "/program/").c_str());
  std::ofstream(root + "/save/font.ttf") << "SAVE";
  std::ofstream(root + "/program/font.ttf") << "BUNDLE";
  // Lies one level above both directories, where "../outside.ttf" would lead from either of them.
  std::ofstream(root + "/outside.ttf") << "OUT";
  CallBuiltin("dbg_add_font_glyphs", {CValue("font.ttf")});
  // 8 and -1 are the size and range passed on when the call gives only a file name.
  EXPECT_EQ(rec.glyphs, "SAVE 8 -1");
  std::filesystem::remove(root + "/save/font.ttf");
  CallBuiltin("dbg_add_font_glyphs", {CValue("font.ttf"), CValue(12), CValue(3)});
  EXPECT_EQ(rec.glyphs, "BUNDLE 12 3");
  // Cleared so that an empty text below can only mean that neither call reached the overlay.
  rec.glyphs.clear();
  {
    CConsoleCapture refusal;  // the mapping logs what it refuses
    CallBuiltin("dbg_add_font_glyphs", {CValue("missing.ttf")});
    CallBuiltin("dbg_add_font_glyphs", {CValue("../outside.ttf")});
  }
  EXPECT_EQ(rec.glyphs, "");
  // Both directories are settings of the whole process, so they are put back for the tests that
  // follow. An empty earlier value is restored as null.
  LoadSave_SetSaveDirectory(savedSave.empty() ? nullptr : savedSave.c_str());
  LoadSave_SetProgramDirectory(savedProgram.empty() ? nullptr : savedProgram.c_str());
  std::filesystem::remove_all(root);
}

TEST_F(DbgViewsTest, OverlayQueriesAndAnEmptyTable) {
  EXPECT_FALSE(CallBuiltin("is_mouse_over_debug_overlay", {}).Real());
  rec.mouse = true;
  EXPECT_TRUE(CallBuiltin("is_mouse_over_debug_overlay", {}).Real());
  EXPECT_EQ(CallBuiltin("is_keyboard_used_debug_overlay", {}).Kind(), VALUE_BOOL);
  // Without an overlay nothing is made and nothing is raised for views.
  DbgOverlay_Hooks = DbgOverlayHooks{};
  EXPECT_TRUE(CallBuiltin("dbg_view", {CValue("v"), CValue(true)}).IsUndefined());
  EXPECT_TRUE(CallBuiltin("dbg_section", {CValue("s")}).IsUndefined());
  CallBuiltin("dbg_same_line", {});
  // rec.mouse is still true, so this false comes from the hook being absent and not from the
  // recording.
  EXPECT_FALSE(CallBuiltin("is_mouse_over_debug_overlay", {}).Real());
}

}  // namespace dbg_views_test
