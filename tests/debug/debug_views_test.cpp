// Script-built debug views on the real overlay: where the built-ins put
// views, sections and controls, what references read and write, the
// sections' Copy and Paste through the clipboard, the controls' edits, and
// what one overlay frame draws for a view. Every test deletes the views it
// made; references stay (the table never shrinks), so tests only use the
// numbers they were given.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/debug/DebugViews.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/IO.h"
#include "engine/script/CompiledScript.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Struct.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/debug/debug_fixture.h"
#include "tests/support/builtin_call.h"

namespace debug_views_test {

// Gives each test a fresh struct whose members the references point at, and restores the state
// shared by the process afterwards: the list of views, the GUI's idea of what is active, and the
// clipboard.
class DebugViewsTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    // The global struct lives on between tests, so it is made only when no earlier test has done
    // so.
    if (GlobalStruct == nullptr) Object_CreateGlobals(0);
    JS_NewObject(&m_owner.v);
    // Some tests run the garbage collector. Listing the owner here keeps it reachable until
    // TearDown takes it out again.
    GlobalContainer_Add(m_owner.Obj());
    // The copy and paste test overwrites the clipboard, so its text is kept together with whether
    // there was any.
    m_clipboard = PlatformWindow_Get().ClipboardText();
    m_hadClipboard = PlatformWindow_Get().ClipboardHasText();
  }
  void TearDown() override {
    while (DbgView_First() != nullptr) DbgView_Delete(DbgView_First());
    // Two shown frames without the views: the GUI lets go of any widget that
    // was active or hovered in them. A second later, so that the next test's
    // first click is not the second of a double click (which selects a word).
    Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
    // One second in microseconds on the virtual clock, so the test does not really wait.
    Wait(1000000);
    Frame();
    Frame();
    ObjectContainer_Remove(m_owner.Obj());
    PlatformWindow_Get().SetClipboardText(m_hadClipboard ? m_clipboard : std::string());
    DebugFixture::TearDown();
  }

  ZqrObjectBase* Owner() { return m_owner.Obj(); }
  // Creates or overwrites the owner's member by name. This goes straight to the object and not
  // through a reference, so the reference code is checked against an independent route.
  void Set(const char* name, const CValue& value) {
    Variable_SetOnObject(Owner(), Variable_IdForName(name), ARRAY_INDEX_NONE, &value.v);
  }
  CValue Get(const char* name) {
    CValue out;
    // The lookup fills the raw value directly, so what the constructor left in it is released
    // first.
    RValue_Free(&out.v);
    Variable_GetOnObject(Owner(), Variable_IdForName(name), ARRAY_INDEX_NONE, &out.v, false, false);
    return out;
  }
  // A reference to the owner's member, through ref_create.
  int32_t Ref(const char* name) {
    // Returns the number of the reference in the table, not the handle. Tests wrap it with
    // Handle() where a built-in wants a script value and use DbgRef_At() where they look at the
    // entry itself.
    const CValue ref = CallBuiltin("ref_create", {CValue::Object(Owner()), CValue(name)});
    EXPECT_EQ(ref.Kind(), VALUE_REF);
    return RValue_RefIndex(&ref.v);
  }
  static CValue Handle(int32_t ref) { return CValue::Ref(REFTYPE_DBGREF, ref); }
  // "(unresolved)" is this helper's own marker for an evaluation that answered false. It keeps a
  // failed path distinct from a variable that holds an empty text.
  static std::string Text(int32_t ref) {
    std::string text;
    return DbgRef_EvaluateText(DbgRef_At(ref), &text) ? text : "(unresolved)";
  }
  static void Frame() {
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
  }
  // Builds the same title as the overlay does. ImGui hides what follows "##" but uses it for the
  // window's identity, so the address keeps two views of one name apart. The name is cut to 200
  // bytes to fit the buffer. The result is null for a window that has never been begun.
  static ImGuiWindow* WindowOf(const DBGView* view) {
    char title[256];
    std::snprintf(title, sizeof title, "%.200s##%p", view->name, static_cast<const void*>(view));
    return ImGui::FindWindowByName(title);
  }
  // Hover, press, release: the GUI reports a click on the release.
  static void Click(ImVec2 at) {
    // Every step is a frame of its own because the GUI compares the mouse with what it saw the
    // frame before: it must see the hover before the press, and the press before the release.
    // IO_Update() has to run before each frame so that the new mouse state is what the frame
    // reads.
    const int32_t x = int32_t(at.x), y = int32_t(at.y);
    IO_OnMouseMove(x, y);
    IO_Update();
    Frame();
    IO_OnMouseDown(1, x, y);
    IO_Update();
    Frame();
    IO_OnMouseUp(1, x, y);
    IO_Update();
    Frame();
  }
  // Counts from 0 along the section's list. A list that is too short and a control of another type
  // both give null, so a test can check position and type in one step.
  template <typename T>
  static T* Control(const DBGSection* section, int32_t n) {
    DBGControl* c = section->first;
    for (int32_t i = 0; i < n && c != nullptr; ++i) c = c->next;
    return dynamic_cast<T*>(c);
  }

 private:
  CValue m_owner;
  std::string m_clipboard;
  bool m_hadClipboard = false;
};

TEST_F(DebugViewsTest, ControlsLandInTheLastSectionOfTheLastView) {
  Set("hp", CValue(3));
  const int32_t hp = Ref("hp");
  // Cleared so that the check below proves that making the control is what turns on the overlay
  // and its views.
  Debug_Overlay.flags = 0;
  // A control before any view makes the "Default" view and section.
  CallBuiltin("dbg_watch", {Handle(hp)});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW);
  ASSERT_EQ(DbgView_Count(), 1);
  const DBGView* view = DbgView_First();
  EXPECT_STREQ(view->name, "Default");
  EXPECT_TRUE(view->visible);
  // No position was given, and -1 records that the GUI is to place the window.
  EXPECT_EQ(view->x, -1);
  EXPECT_EQ(view->width, 500);
  EXPECT_EQ(view->height, 400);
  ASSERT_NE(view->first, nullptr);
  EXPECT_STREQ(view->first->name, "Default");
  // Without a label of its own the control takes the name of its reference.
  EXPECT_STREQ(Control<DBGWatch>(view->first, 0)->label, "hp");

  // Two sections in a row: the first stays empty, the next controls go to the second.
  const CValue mine = CallBuiltin("dbg_view", {CValue("Mine"), CValue(true), CValue(10), CValue(20)});
  // Both sections are made with no control between them, so only the last one made may receive the
  // checkbox and the line joiner.
  const CValue first = CallBuiltin("dbg_section", {CValue("First")});
  const CValue second = CallBuiltin("dbg_section", {CValue("Second"), CValue(false)});
  CallBuiltin("dbg_checkbox", {Handle(hp), CValue("alive")});
  CallBuiltin("dbg_same_line", {});
  // The handle carries the address of the view itself, so the test can compare it with the list
  // and read its members.
  auto* mineView = static_cast<DBGView*>(mine.v.ptr);
  ASSERT_EQ(mineView, view->next);
  auto* firstSection = static_cast<DBGSection*>(first.v.ptr);
  auto* secondSection = static_cast<DBGSection*>(second.v.ptr);
  EXPECT_EQ(firstSection->first, nullptr);
  EXPECT_FALSE(secondSection->open);
  ASSERT_NE(Control<DBGCheckBox>(secondSection, 0), nullptr);
  EXPECT_STREQ(Control<DBGCheckBox>(secondSection, 0)->label, "alive");
  EXPECT_NE(Control<DBGSameLine>(secondSection, 1), nullptr);
  // Each element took its own id.
  EXPECT_LT(firstSection->id, secondSection->id);
}

// Script code may keep the pointer of a view or section long after it was deleted. The built-ins
// can only look for that address in their lists, as reading through it would touch freed memory.
TEST_F(DebugViewsTest, StalePointersAreOnlyComparedNeverFollowed) {
  const CValue view = CallBuiltin("dbg_view", {CValue("Gone"), CValue(true)});
  const CValue section = CallBuiltin("dbg_section", {CValue("S")});
  EXPECT_TRUE(CallBuiltin("dbg_view_exists", {view}).Bool());
  EXPECT_TRUE(CallBuiltin("dbg_section_exists", {section}).Bool());
  // A view is no section and a section no view.
  EXPECT_FALSE(CallBuiltin("dbg_section_exists", {view}).Bool());
  EXPECT_FALSE(CallBuiltin("dbg_view_exists", {section}).Bool());
  CallBuiltin("dbg_view_delete", {view});
  EXPECT_EQ(DbgView_Count(), 0);
  EXPECT_FALSE(CallBuiltin("dbg_view_exists", {view}).Bool());
  // Deleting the view deleted its sections too, so the handle of its section is stale as well.
  EXPECT_FALSE(CallBuiltin("dbg_section_exists", {section}).Bool());
  // Deleting again, or through any other pointer, does nothing.
  CallBuiltin("dbg_view_delete", {view});
  CallBuiltin("dbg_section_delete", {section});
  // The address of a plain integer is a valid pointer that is neither view nor section. Treating
  // it as one would read and write past its four bytes.
  int32_t local = 0;
  RValue bogus{};
  RValue_InitPointer(&bogus, &local);
  CallBuiltin("dbg_view_delete", {CValue(bogus)});
  CallBuiltin("dbg_section_delete", {CValue(bogus)});
  EXPECT_EQ(DbgView_Count(), 0);

  // A section deleted out of the middle keeps its neighbours linked.
  CallBuiltin("dbg_view", {CValue("Kept"), CValue(true)});
  const CValue a = CallBuiltin("dbg_section", {CValue("a")});
  const CValue b = CallBuiltin("dbg_section", {CValue("b")});
  const CValue c = CallBuiltin("dbg_section", {CValue("c")});
  CallBuiltin("dbg_section_delete", {b});
  const DBGView* kept = DbgView_First();
  // The list is linked both ways, so both directions are checked around the gap: a leads on to c,
  // and c, now the last, leads back to a.
  EXPECT_EQ(kept->first, a.v.ptr);
  EXPECT_EQ(kept->first->next, c.v.ptr);
  EXPECT_EQ(kept->last->prev, a.v.ptr);
}

TEST_F(DebugViewsTest, ReferencesReadAndWriteThroughEveryShape) {
  // The list starts as three sevens and the index variable as 2. The cases below run in order on
  // this one list, so later ones see what earlier ones wrote.
  CValue list = CallBuiltin("array_create", {CValue(3), CValue(7)});
  Set("list", list);
  Set("at", CValue(2));
  CValue inner;
  JS_NewObject(&inner.v);
  const CValue five(5);
  Variable_SetOnObject(inner.Obj(), Variable_IdForName("x"), ARRAY_INDEX_NONE, &five.v);
  Set("inner", inner);
  const int32_t listRef = Ref("list");
  const int32_t at = Ref("at");
  const int32_t innerRef = Ref("inner");
  struct Case {
    CValue handle;
    const char* name;
    const char* before;
  };
  const CValue owner = CValue::Object(Owner());
  // The shapes are: a fixed index, an index held by a variable, the same with the array itself as
  // a reference, a fixed index on such a reference, and a member of a struct. All handles are made
  // before the first write, so each read has to look up the live value.
  const Case cases[] = {
      {CallBuiltin("ref_create", {owner, CValue("list"), CValue(1)}), "list@1", "7"},
      {CallBuiltin("ref_create", {owner, CValue("list"), Handle(at)}), "list@at", "7"},
      {CallBuiltin("ref_create", {Handle(listRef), Handle(at)}), "list@at", "11"},
      {CallBuiltin("ref_create", {Handle(listRef), CValue(0)}), "list@0", "7"},
      {CallBuiltin("ref_create", {Handle(innerRef), CValue("x")}), "inner", "5"},
  };
  // Each case writes its own number, 10 to 14. The second writes 11 to list[2], which is why the
  // third, reaching the same element by another path, expects to read 11 before it writes 12.
  double written = 10;
  for (const Case& c : cases) {
    ASSERT_EQ(c.handle.Kind(), VALUE_REF) << c.name;
    const DbgRef* ref = DbgRef_At(RValue_RefIndex(&c.handle.v));
    EXPECT_STREQ(ref->name, c.name);
    EXPECT_EQ(Text(RValue_RefIndex(&c.handle.v)), c.before) << c.name;
    CValue value(written);
    EXPECT_TRUE(DbgRef_Assign(ref, &value.v)) << c.name;
    EXPECT_EQ(Text(RValue_RefIndex(&c.handle.v)), std::to_string(int(written))) << c.name;
    written += 1;
  }
  // The writes reached the live variables, not copies.
  EXPECT_EQ(Get("list")[1].Real(), 10);
  EXPECT_EQ(Get("list")[2].Real(), 12);
  EXPECT_EQ(Get("list")[0].Real(), 13);
  CValue x;
  RValue_Free(&x.v);
  Variable_GetOnObject(inner.Obj(), Variable_IdForName("x"), ARRAY_INDEX_NONE, &x.v, false, false);
  EXPECT_EQ(x.Real(), 14);

  // Paths that do not resolve answer false and write nothing.
  Set("at", CValue(9));
  const DbgRef* byAt = DbgRef_At(RValue_RefIndex(&cases[2].handle.v));
  CValue eleven(11);
  EXPECT_FALSE(DbgRef_Assign(byAt, &eleven.v));
  EXPECT_EQ(Text(RValue_RefIndex(&cases[2].handle.v)), "(unresolved)");
  // The refused write must not have grown the array to reach index 9.
  EXPECT_EQ(Get("list").Length(), 3);
  Set("inner", CValue(1));  // a member of a number
  EXPECT_EQ(Text(RValue_RefIndex(&cases[4].handle.v)), "(unresolved)");
  // An unknown variable reads as unset rather than failing.
  EXPECT_EQ(DbgRef_At(Ref("nothing_here"))->index, kDbgRefNoIndex);
  CValue unset;
  // Evaluation answers true here and hands out an unset value. False is kept for paths that cannot
  // be followed, so the two cases stay distinguishable.
  EXPECT_TRUE(DbgRef_Evaluate(DbgRef_At(Ref("nothing_here")), &unset.v));
  EXPECT_EQ(unset.Kind(), VALUE_UNSET);
}

TEST_F(DebugViewsTest, ACollectedOwnerReadsAsUnableToEvaluate) {
  // Only the number outlives the inner block. The struct and the handle made for it go out of
  // scope there, so the table entry alone still names the struct, and that does not keep it alive.
  int32_t ref = -1;
  {
    CValue loose;
    JS_NewObject(&loose.v);
    const CValue four(4);
    Variable_SetOnObject(loose.Obj(), Variable_IdForName("hp"), ARRAY_INDEX_NONE, &four.v);
    const CValue handle = CallBuiltin("ref_create", {loose, CValue("hp")});
    ref = RValue_RefIndex(&handle.v);
    EXPECT_EQ(Text(ref), "4");
  }
  // Made before the collection, while the variable still reads as 4. The same controls must then
  // cope with the owner disappearing beneath them.
  CallBuiltin("dbg_watch", {Handle(ref)});
  CallBuiltin("dbg_text_input", {Handle(ref)});
  EXPECT_EQ(Control<DBGWatch>(DbgView_First()->first, 0)->Shown(), "4");
  // Until this call the unreachable struct still exists, which is why the watch above could show
  // its value.
  GC_Collect(4);
  EXPECT_EQ(Text(ref), "(unresolved)");
  CValue four(4);
  EXPECT_FALSE(DbgRef_Assign(DbgRef_At(ref), &four.v));
  // The controls draw their fallback without touching the freed owner.
  Frame();
  EXPECT_EQ(Control<DBGWatch>(DbgView_First()->first, 0)->Shown(), "Unable to evaluate");
  const DBGSection* section = DbgView_First()->first;
  EXPECT_STREQ(Control<DBGTextInput>(section, 1)->buffer, "");
}

TEST_F(DebugViewsTest, DropDownItemsFromAnItemTextOrValues) {
  struct Case {
    const char* items;
    std::vector<std::string> labels;
    std::vector<int64_t> numbers;
  };
  // An item without a number continues from the one before: y follows 10 and gets 11, w follows -1
  // and gets 0, and a first item starts at 0. An empty item is dropped and uses up no number, so
  // "two" gets 1.
  const Case cases[] = {
      {"x:10,y,z:-1,w", {"x", "y", "z", "w"}, {10, 11, -1, 0}},
      {"a,b:5,c", {"a", "b", "c"}, {0, 5, 6}},
      {"one,,two", {"one", "two"}, {0, 1}},
      {"", {}, {}},
  };
  Set("pick", CValue(6));
  const int32_t pick = Ref("pick");
  for (const Case& c : cases) {
    DBGDropDown drop(nullptr, DbgRef_At(pick), c.items);
    ASSERT_EQ(drop.count, int32_t(c.labels.size())) << c.items;
    for (int32_t i = 0; i < drop.count; ++i) {
      EXPECT_EQ(drop.labels[i], c.labels[size_t(i)]) << c.items;
      EXPECT_EQ(drop.numbers[i], c.numbers[size_t(i)]) << c.items;
    }
  }
  DBGDropDown byText(nullptr, DbgRef_At(pick), "a,b:5,c");
  CValue now = Get("pick");
  // The numbers are 0, 5 and 6, and the variable holds 6, so the third item is current. Choosing
  // item 1 writes its number, 5, rather than its position.
  EXPECT_EQ(byText.CurrentItem(&now.v), 2);
  byText.Choose(1);
  EXPECT_EQ(Get("pick").Kind(), VALUE_REAL);
  EXPECT_EQ(Get("pick").Real(), 5);

  // The array form compares and writes the values themselves.
  const CValue values[] = {CValue("low"), CValue("high")};
  const char* labels[] = {"Low", "High"};
  // The labels are for display only. What is compared with the variable and written to it is the
  // value at the same position, here a text.
  DBGDropDown byValue("level", DbgRef_At(pick), 2, labels, &values[0].v);
  EXPECT_EQ(byValue.CurrentItem(&now.v), 0);  // none equal: the first
  byValue.Choose(1);
  EXPECT_STREQ(Get("pick").Text(), "high");
  // Read again because the copy made earlier still holds 6 and does not follow the variable.
  now = Get("pick");
  EXPECT_EQ(byValue.CurrentItem(&now.v), 1);
  // The held values survive a collection.
  GC_Collect(4);
  EXPECT_STREQ(RValue_StringText(&byValue.values.arr->items[0]), "low");
}

TEST_F(DebugViewsTest, EditsWriteTheValuesTheirWidgetsStandFor) {
  // The colour editor packs red | green << 8 | blue << 16 with the alpha it read.
  struct ColourCase {
    float rgb[3];
    uint32_t previous;
    int64_t packed;
  };
  // In the first row red 1.0 gives ff, green 0.5 gives 127.5 cut down to 7f, blue gives 00, and
  // the previous alpha 80 stays on top: 80007fff. The colour bits of the previous value are
  // dropped, as the second row shows. The results are 64 bits wide, so a high alpha does not turn
  // the number negative.
  const ColourCase colours[] = {
      {{1.0f, 0.5f, 0.0f}, 0x80000000u, 0x80007fffLL},
      {{0.0f, 0.0f, 1.0f}, 0xff123456u, 0xffff0000LL},
      {{0.2f, 0.4f, 0.6f}, 0x00ffffffu, 0x00996633LL},
  };
  for (const ColourCase& c : colours) EXPECT_EQ(DBGColour::Pack(c.rgb, c.previous), c.packed) << c.previous;

  // A stepped slider writes minimum + n * step.
  DBGSlider stepped("s", nullptr, 1.0, 2.0, 0.25);
  EXPECT_TRUE(stepped.Stepped());
  EXPECT_EQ(stepped.StepCount(), 4);
  EXPECT_EQ(stepped.StepOf(1.6), 2);
  EXPECT_EQ(stepped.StepOf(-5.0), 0);
  EXPECT_EQ(stepped.StepOf(9.0), 4);
  EXPECT_EQ(stepped.ValueOfStep(3), 1.75);
  // No step, a zero step and the default range never divide by zero or overflow.
  EXPECT_FALSE(DBGSlider("s", nullptr, 0, 1, -1).Stepped());
  EXPECT_FALSE(DBGSlider("s", nullptr, 0, 1, 0).Stepped());
  // The range divided by the step is far beyond an integer, so the count is capped. Half the
  // integer maximum is the largest bound that ImGui's integer sliders accept.
  EXPECT_EQ(DBGSlider("s", nullptr, 2.2250738585072014e-308, 1.7976931348623157e308, 1).StepCount(), INT32_MAX / 2);

  // The text input writes by its type.
  Set("field", CValue("start"));
  const int32_t field = Ref("field");
  struct InputCase {
    int32_t type;
    uint32_t kind;
    const char* shown;
  };
  // The same typed text is committed three times. The input's type alone decides what is stored:
  // 12 with the fraction cut off, the real 12.75, or the characters as they are. The kind the
  // variable had before plays no part.
  const InputCase inputs[] = {
      {kDbgInputInteger, VALUE_INT64, "12"},
      {kDbgInputReal, VALUE_REAL, "12.75"},
      {kDbgInputString, VALUE_STRING, "12.75"},
  };
  for (const InputCase& in : inputs) {
    DBGTextInput input(nullptr, DbgRef_At(field), in.type);
    // Fills the buffer directly in place of typing, so Commit() is tested without a frame.
    std::snprintf(input.buffer, size_t(input.bufferSize), "12.75");
    input.Commit();
    EXPECT_EQ(Get("field").Kind(), in.kind) << in.type;
    EXPECT_EQ(Text(field), in.shown) << in.type;
  }
  // The buffer shows "unset" for an unset variable and is cut to 1,023 characters.
  DBGTextInput input(nullptr, DbgRef_At(field), kDbgInputString);
  CValue unset;
  RValue_InitUnset(&unset.v);
  input.Refill(&unset.v);
  EXPECT_STREQ(input.buffer, "unset");
  const CValue longText(std::string(5000, 'q').c_str());
  input.Refill(&longText.v);
  EXPECT_EQ(std::string(input.buffer), std::string(1023, 'q'));
}

// The callback's record of its call.
struct CallRecord {
  int32_t calls = 0;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
};
// Kept at file level because the native callback is a plain function with no place for test data.
// Each test that uses it clears it first.
CallRecord g_call;

// Remembers the instances it was called with, so the tests can check the scope as well as the
// number of calls.
void RecordCall(RValue*, CInstance* self, CInstance* other, int32_t, RValue*) {
  ++g_call.calls;
  g_call.self = self;
  g_call.other = other;
}

TEST_F(DebugViewsTest, AButtonClickRunsItsCallbackInTheNextAsynchronousPass) {
  g_call = {};
  CValue method = CValue::Object(Function_NewNative(&RecordCall, 0, false));
  CallBuiltin("dbg_button", {CValue("Go"), method});
  // A callback variable holding a text gives a disabled button.
  Set("not_callable", CValue("text"));
  CallBuiltin("dbg_button", {CValue("Dead"), Handle(Ref("not_callable"))});
  const DBGSection* section = DbgView_First()->first;
  const DBGButton* go = Control<DBGButton>(section, 0);
  const DBGButton* dead = Control<DBGButton>(section, 1);
  ASSERT_NE(go, nullptr);
  ASSERT_NE(dead, nullptr);
  EXPECT_TRUE(go->Enabled());
  EXPECT_FALSE(dead->Enabled());
  // The size a button gets when the script names none.
  EXPECT_EQ(go->width, 150);
  EXPECT_EQ(go->height, 25);

  // Taken as a baseline, so the checks count only what these clicks add to the shared queue.
  const int32_t queued = Async_QueuedScriptCallCount();
  // Calls Click() directly, past the GUI. The method has to refuse by itself when the button is
  // disabled.
  dead->Click();
  EXPECT_EQ(Async_QueuedScriptCallCount(), queued);
  go->Click();
  EXPECT_EQ(Async_QueuedScriptCallCount(), queued + 1);
  // Clicking only queues the call. Running script code at once would let it change the views in
  // the middle of their drawing.
  EXPECT_EQ(g_call.calls, 0);  // not before the pass
  Async_ProcessRequests();
  EXPECT_EQ(g_call.calls, 1);
  // The callback belongs to no instance, so both self and other are the global struct.
  EXPECT_EQ(g_call.self, Script_Instance(GlobalStruct));
  EXPECT_EQ(g_call.other, Script_Instance(GlobalStruct));
}

// The centre of the first filled rectangle of that size in a draw list (a
// button's frame), or (-1, -1).
ImVec2 CentreOfRect(const ImDrawList* list, float width, float height) {
  // Steps one vertex at a time because text, lines and frames of varying vertex counts share the
  // buffer. Four neighbours match when they run upper left, upper right, lower right, lower left
  // with exactly the size asked for. Stopping three short of the end keeps v[3] inside the buffer.
  for (int i = 0; i + 3 < list->VtxBuffer.Size; ++i) {
    const ImDrawVert* v = &list->VtxBuffer[i];
    if (v[1].pos.x - v[0].pos.x == width && v[1].pos.y == v[0].pos.y && v[2].pos.y - v[1].pos.y == height &&
        v[3].pos.x == v[0].pos.x)
      return ImVec2(v[0].pos.x + width / 2, v[0].pos.y + height / 2);
  }
  return ImVec2(-1, -1);
}

TEST_F(DebugViewsTest, AMouseClickOnTheButtonQueuesItsCallback) {
  g_call = {};
  CValue method = CValue::Object(Function_NewNative(&RecordCall, 0, false));
  Set("not_callable", CValue("text"));
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
  CallBuiltin("dbg_view", {CValue("Clicks"), CValue(true), CValue(0), CValue(30)});
  // The two buttons differ in width, 150 and 140, because the draw list carries no names and size
  // is all that CentreOfRect() can tell them apart by.
  CallBuiltin("dbg_button", {CValue("Go"), method, CValue(150), CValue(25)});
  CallBuiltin("dbg_button", {CValue("Dead"), Handle(Ref("not_callable")), CValue(140), CValue(25)});
  // Two frames, since a new window is drawn only from its second one. Before that there are no
  // rectangles to search for.
  Frame();
  Frame();
  const ImGuiWindow* window = WindowOf(DbgView_First());
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->DC.ChildWindows.empty());
  // The controls are drawn in the view's child region, which has a draw list of its own, not in
  // that of the window around it.
  const ImDrawList* list = window->DC.ChildWindows[0]->DrawList;
  const ImVec2 go = CentreOfRect(list, 150, 25);
  const ImVec2 dead = CentreOfRect(list, 140, 25);
  // The search answers -1 when nothing matched. Stopping here avoids clicking at a meaningless
  // place.
  ASSERT_GE(go.x, 0.0f);
  ASSERT_GE(dead.x, 0.0f);
  const int32_t queued = Async_QueuedScriptCallCount();
  // The disabled button is clicked first, so an unchanged queue cannot be confused with the effect
  // of the click on the other.
  Click(dead);
  EXPECT_EQ(Async_QueuedScriptCallCount(), queued);
  Click(go);
  EXPECT_EQ(Async_QueuedScriptCallCount(), queued + 1);
  EXPECT_EQ(g_call.calls, 0);
  Async_ProcessRequests();
  EXPECT_EQ(g_call.calls, 1);
  EXPECT_EQ(g_call.self, Script_Instance(GlobalStruct));
  // Clears the mouse state, so that the next test does not start with the pointer over a button.
  IO_ResetAll();
  Frame();  // the GUI sees the mouse go
}

// A getter that deletes every view while the views are being drawn.
void DeletingGetter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  while (DbgView_First() != nullptr) DbgView_Delete(DbgView_First());
  // A value is still returned, so the watch that asked for it carries on as usual with its view
  // already deleted.
  RValue_SetReal(result, 1);
}

TEST_F(DebugViewsTest, AViewDeletedWhileItDrawsIsFreedAfterTheDrawing) {
  // A property runs its getter whenever the member is read, so evaluating the reference during
  // drawing is what sets off the deletion.
  CValue trap = CValue::Object(Property_Create(nullptr, &DeletingGetter, nullptr));
  Set("trap", trap);
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
  CallBuiltin("dbg_view", {CValue("Trap"), CValue(true)});
  // The trap is followed by another control, another section and another view. After the getter
  // returns, the drawing still stands inside all three lists, so none of their elements may be
  // freed before it is done.
  CallBuiltin("dbg_watch", {Handle(Ref("trap"))});
  CallBuiltin("dbg_text", {CValue("after")});
  CallBuiltin("dbg_section", {CValue("later")});
  CallBuiltin("dbg_view", {CValue("Next"), CValue(true)});
  Frame();
  // Both views are gone, including the one that had not been reached when the getter ran.
  EXPECT_EQ(DbgView_Count(), 0);
  // Draws once more with the list empty, after the deleted views have been dealt with.
  Frame();
}

// The first filled rectangle of that colour wider than 20 pixels (a text
// field's or slider's frame); min.x is -1 when there is none.
ImRect ColouredRect(const ImDrawList* list, ImU32 colour) {
  // Works like CentreOfRect() but goes by colour, for frames whose size the test does not know.
  // All four corners are compared, so a run of other vertices in the same colour does not pass,
  // and the minimum width leaves out small boxes such as a checkbox.
  for (int i = 0; i + 3 < list->VtxBuffer.Size; ++i) {
    const ImDrawVert* v = &list->VtxBuffer[i];
    if (v[0].col == colour && v[1].pos.y == v[0].pos.y && v[2].pos.x == v[1].pos.x && v[3].pos.y == v[2].pos.y &&
        v[3].pos.x == v[0].pos.x && v[1].pos.x - v[0].pos.x > 20)
      return ImRect(v[0].pos, v[2].pos);
  }
  return ImRect(-1, -1, -1, -1);
}

TEST_F(DebugViewsTest, TypingIntoATextInputWritesEachEditAsItsType) {
  Set("count", CValue(12));
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
  CallBuiltin("dbg_view", {CValue("Typing"), CValue(true), CValue(0), CValue(30)});
  CallBuiltin("dbg_text_input", {Handle(Ref("count")), CValue("count"), CValue("i")});
  Frame();
  Frame();
  const ImGuiWindow* window = WindowOf(DbgView_First());
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->DC.ChildWindows.empty());
  // The colour is that of an idle frame, so the field must be found before the mouse is over it,
  // when it would be drawn in the hovered colour.
  const ImRect field = ColouredRect(window->DC.ChildWindows[0]->DrawList, ImGui::GetColorU32(ImGuiCol_FrameBg));
  ASSERT_GE(field.Min.x, 0.0f);
  // The text "12" is much shorter than the field, so a click in the middle puts the cursor behind
  // it, and the characters typed next are appended.
  Click(field.GetCenter());
  EXPECT_TRUE(DebugOverlay_WantsKeyboard());
  // The refill of every frame does not undo the typing: each edit is written.
  IO_OnChar('5');
  Frame();
  EXPECT_EQ(Get("count").Kind(), VALUE_INT64);
  // The 5 went behind the 12, and the result was written in the same frame as an integer, as the
  // type "i" asks for.
  EXPECT_EQ(Get("count").Int64Value(), 125);
  IO_OnChar('0');
  Frame();
  // A further frame without input shows that refilling the buffer leaves the edited value alone.
  Frame();
  EXPECT_EQ(Get("count").Int64Value(), 1250);
  IO_ResetAll();
  Frame();
}

TEST_F(DebugViewsTest, AStepSliderWritesTheMinimumPlusWholeSteps) {
  Set("zone", CValue(1.5));
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
  CallBuiltin("dbg_view", {CValue("Steps"), CValue(true), CValue(0), CValue(30)});
  // After the reference come the minimum, the maximum, the label and the step, so the slider has
  // the positions 1, 1.25, 1.5, 1.75 and 2.
  CallBuiltin("dbg_slider", {Handle(Ref("zone")), CValue(1), CValue(2), CValue("zone"), CValue(0.25)});
  Frame();
  Frame();
  const ImGuiWindow* window = WindowOf(DbgView_First());
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->DC.ChildWindows.empty());
  const ImRect frame = ColouredRect(window->DC.ChildWindows[0]->DrawList, ImGui::GetColorU32(ImGuiCol_FrameBg));
  ASSERT_GE(frame.Min.x, 0.0f);
  const float y = frame.GetCenter().y;
  struct Case {
    float at;  // across the frame, 0 to 1
    double written;
  };
  // The middle of the frame is two steps up, 1 + 2 * 0.25. The clicks near the ends must give
  // exactly the minimum and the maximum, and since each case changes the value, none can pass on
  // what the one before left.
  const Case cases[] = {{0.99f, 2.0}, {0.01f, 1.0}, {0.5f, 1.5}};
  for (const Case& c : cases) {
    // The frame stays where it was found, so the rectangle measured once serves for all clicks.
    Click(ImVec2(frame.Min.x + (frame.Max.x - frame.Min.x) * c.at, y));
    EXPECT_EQ(Get("zone").Kind(), VALUE_REAL);
    EXPECT_EQ(Get("zone").Real(), c.written) << c.at;
  }
  IO_ResetAll();
  Frame();
}

TEST_F(DebugViewsTest, CopyThenPasteChangesOnlyTheControlsWhoseNamesMatch) {
  // The copying section has controls for foo and bar and a watch for baz, the pasting one has
  // controls for foo and baz. Only foo is both copied and accepted.
  Set("foo", CValue(1));
  Set("bar", CValue(2));
  Set("baz", CValue(3));
  const int32_t foo = Ref("foo"), bar = Ref("bar"), baz = Ref("baz");
  CallBuiltin("dbg_view", {CValue("Copy view"), CValue(true)});
  const CValue from = CallBuiltin("dbg_section", {CValue("from")});
  CallBuiltin("dbg_slider", {Handle(foo)});
  CallBuiltin("dbg_text_input", {Handle(bar)});
  CallBuiltin("dbg_watch", {Handle(baz)});  // watches keep no value
  const CValue to = CallBuiltin("dbg_section", {CValue("to")});
  CallBuiltin("dbg_checkbox", {Handle(foo)});
  CallBuiltin("dbg_colour", {Handle(baz)});

  static_cast<DBGSection*>(from.v.ptr)->CopyToClipboard();
  const std::string copied = PlatformWindow_Get().ClipboardText();
  EXPECT_NE(copied.find("\"foo\":1"), std::string::npos) << copied;
  EXPECT_NE(copied.find("\"bar\":2"), std::string::npos) << copied;
  // The watch only shows its variable, so baz must be missing from the text. That is why the
  // control for baz in the other section later finds nothing to paste.
  EXPECT_EQ(copied.find("baz"), std::string::npos) << copied;
  EXPECT_NE(copied.find('\n'), std::string::npos) << "pretty form";

  // All three are changed after the copy. A value that is back at its old number can only have
  // come from the paste.
  Set("foo", CValue(100));
  Set("bar", CValue(200));
  Set("baz", CValue(300));
  static_cast<DBGSection*>(to.v.ptr)->PasteFromClipboard();
  EXPECT_EQ(Get("foo").Real(), 1);
  EXPECT_EQ(Get("bar").Real(), 200);  // no control of "to" is named bar
  EXPECT_EQ(Get("baz").Real(), 300);

  // Clipboard text that is no object, is broken or nests too deep changes nothing.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  for (const std::string& text :
       {std::string("[1,2]"), std::string("{\"foo\": "), std::string("7"), deep, "{\"foo\":" + deep + "}"}) {
    PlatformWindow_Get().SetClipboardText(text);
    static_cast<DBGSection*>(to.v.ptr)->PasteFromClipboard();
    // The earlier paste left 1 in foo, and each refused text has to leave it there.
    EXPECT_EQ(Get("foo").Real(), 1) << text.substr(0, 20);
  }
  PlatformWindow_Get().SetClipboardText("");
  static_cast<DBGSection*>(to.v.ptr)->PasteFromClipboard();
  EXPECT_EQ(Get("foo").Real(), 1);
}

TEST_F(DebugViewsTest, AFrameDrawsVisibleViewsWhereTheyWereAsked) {
  Set("hp", CValue(5));
  const int32_t hp = Ref("hp");
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
  // A frame with no views gives the baseline, so the overlay's own drawing can be subtracted from
  // the later counts.
  Frame();
  const int32_t baseLists = ImGui::GetDrawData()->CmdListsCount;
  const int32_t baseVertices = ImGui::GetDrawData()->TotalVtxCount;

  const CValue placed = CallBuiltin("dbg_view", {CValue("Placed"), CValue(true), CValue(10), CValue(20)});
  CallBuiltin("dbg_watch", {Handle(hp)});
  CallBuiltin("dbg_text", {CValue("hello")});
  // The same variable feeds controls of many kinds, so this one frame draws each of them from a
  // plain number.
  CallBuiltin("dbg_checkbox", {Handle(hp)});
  CallBuiltin("dbg_slider_int", {Handle(hp), CValue(0), CValue(10)});
  CallBuiltin("dbg_drop_down", {Handle(hp), CValue("a,b,c")});
  CallBuiltin("dbg_text_separator", {CValue("sep"), CValue(1)});
  CallBuiltin("dbg_colour", {Handle(hp)});
  const CValue free = CallBuiltin("dbg_view", {CValue("Free"), CValue(true)});
  CallBuiltin("dbg_text", {Handle(hp)});
  const CValue hidden = CallBuiltin("dbg_view", {CValue("Hidden"), CValue(false)});
  CallBuiltin("dbg_text", {Handle(hp)});
  // A new window shows from its second frame.
  Frame();
  Frame();
  ImDrawData* data = ImGui::GetDrawData();
  // Two visible views, each a window with its child region.
  EXPECT_EQ(data->CmdListsCount, baseLists + 4);
  // The windows are looked up through the views' addresses, as the titles contain them.
  const ImGuiWindow* placedWindow = WindowOf(static_cast<DBGView*>(placed.v.ptr));
  const ImGuiWindow* freeWindow = WindowOf(static_cast<DBGView*>(free.v.ptr));
  ASSERT_NE(placedWindow, nullptr);
  ASSERT_NE(freeWindow, nullptr);
  // A hidden view is never begun, so the GUI does not know of any window for it, not even an empty
  // one.
  EXPECT_EQ(WindowOf(static_cast<DBGView*>(hidden.v.ptr)), nullptr);
  EXPECT_EQ(placedWindow->Pos.x, 10.0f);
  EXPECT_EQ(placedWindow->Pos.y, 20.0f);
  EXPECT_EQ(placedWindow->Size.x, 500.0f);
  // x = y = -1: the library's own placement.
  EXPECT_EQ(freeWindow->Pos.x, 60.0f);
  EXPECT_EQ(freeWindow->Pos.y, 60.0f);
  const int32_t withViews = data->TotalVtxCount;
  // Lists: the menu bar, then each view's window and its child region. The
  // placed view's columns split its sections into several commands.
  ASSERT_EQ(std::string(data->CmdLists[baseLists]->_OwnerName).rfind("Placed##", 0), 0u);
  const ImDrawList* placedSections = data->CmdLists[baseLists + 1];
  const ImDrawList* freeSections = data->CmdLists[baseLists + 3];
  EXPECT_GT(placedSections->CmdBuffer.Size, 2);
  EXPECT_EQ(freeSections->CmdBuffer.Size, 1);
  EXPECT_GT(placedSections->VtxBuffer.Size, 2 * freeSections->VtxBuffer.Size);
  // The four lists account for every added vertex, so the views drew nothing elsewhere and the
  // overlay's own part did not change.
  EXPECT_EQ(withViews - baseVertices, placedWindow->DrawList->VtxBuffer.Size + placedSections->VtxBuffer.Size +
                                          freeWindow->DrawList->VtxBuffer.Size + freeSections->VtxBuffer.Size);
  // The menu lists every view; closing one by its flag stops drawing it.
  static_cast<DBGView*>(placed.v.ptr)->visible = false;
  Frame();
  // Only the window and the child region of the free view remain on top of the base.
  EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, baseLists + 2);
  EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, withViews);
}

// The corners of what a draw command covers: positions and texture coordinates.
struct CommandExtent {
  // The corners start inside out, with minima above and maxima below any real coordinate, so the
  // first vertex sets them all.
  ImVec2 posMin{1e9f, 1e9f}, posMax{-1e9f, -1e9f}, uvMin{1e9f, 1e9f}, uvMax{-1e9f, -1e9f};
};
CommandExtent ExtentOf(const ImDrawList* list, const ImDrawCmd& cmd) {
  CommandExtent e;
  for (unsigned i = 0; i < cmd.ElemCount; ++i) {
    // Indices count from the start of the command's own vertices, so VtxOffset is added to the
    // index that is read at IdxOffset + i.
    const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i)])];
    e.posMin = ImVec2(std::min(e.posMin.x, v.pos.x), std::min(e.posMin.y, v.pos.y));
    e.posMax = ImVec2(std::max(e.posMax.x, v.pos.x), std::max(e.posMax.y, v.pos.y));
    e.uvMin = ImVec2(std::min(e.uvMin.x, v.uv.x), std::min(e.uvMin.y, v.uv.y));
    e.uvMax = ImVec2(std::max(e.uvMax.x, v.uv.x), std::max(e.uvMax.y, v.uv.y));
  }
  return e;
}

TEST_F(DebugViewsTest, SpritesShowTheirFrameAndButtonsTheirPart) {
  // An 8 x 4 one-frame sprite filling its own texture.
  const bool noTextures = Texture_Count() == 0;
  std::vector<uint32_t> pixels(32, 0xff00ff00u);
  // 8 x 4 pixels of four bytes each, all of one colour, so the checks rely on texture coordinates
  // and not on content.
  const int32_t texture = Texture_CreateFromPixels(8, 4, pixels.data(), 32 * 4, kGPUKind_RGBA8);
  auto* sprite = new CSprite();
  sprite->width = 8;
  sprite->height = 4;
  sprite->frameCount = 1;
  // The array and its one entry are allocated by hand and marked as owned by the sprite. The test
  // does not free them itself.
  sprite->entries = static_cast<const TexturePageEntry**>(std::calloc(1, sizeof(TexturePageEntry*)));
  sprite->entryCount = sprite->ownedEntryCount = 1;
  sprite->entriesOwned = true;
  sprite->entries[0] = new TexturePageEntry{0, 0, 8, 4, 0, 0, 8, 4, 8, 4, int16_t(texture)};
  const int32_t index = Sprite_Add(sprite, "spr_debug_view");
  Set("spr", CValue(index));
  // With a single frame, 3 modulo 1 is 0, so a frame number past the end still shows the first
  // frame.
  Set("frame", CValue(3));  // shown modulo the frame count
  const int32_t spr = Ref("spr"), frame = Ref("frame");
  g_call = {};
  CValue method = CValue::Object(Function_NewNative(&RecordCall, 0, false));
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
  CallBuiltin("dbg_view", {CValue("Sprites"), CValue(true), CValue(0), CValue(30)});
  CallBuiltin("dbg_sprite", {Handle(spr), Handle(frame)});
  // Left 2, top 1, three pixels wide, the rest of the height.
  CallBuiltin("dbg_sprite_button",
              {method, Handle(spr), Handle(frame), CValue(0), CValue(0), CValue(2), CValue(1), CValue(3)});
  Frame();
  Frame();
  const ImGuiWindow* window = WindowOf(DbgView_First());
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->DC.ChildWindows.empty());
  const ImDrawList* list = window->DC.ChildWindows[0]->DrawList;
  GPUTexture* gpu = Texture_GetGPUTexture(texture);
  std::vector<CommandExtent> images;
  // Only commands that use the sprite's texture are kept. This leaves out text and frames, which
  // ImGui draws with its font texture.
  for (const ImDrawCmd& cmd : list->CmdBuffer)
    if (cmd.TextureId == gpu) images.push_back(ExtentOf(list, cmd));
  ASSERT_EQ(images.size(), 2u);
  // The whole frame at its own size.
  EXPECT_EQ(images[0].uvMin.x, 0.0f);
  EXPECT_EQ(images[0].uvMax.x, 1.0f);
  EXPECT_EQ(images[0].uvMax.y, 1.0f);
  EXPECT_EQ(images[0].posMax.x - images[0].posMin.x, 8.0f);
  EXPECT_EQ(images[0].posMax.y - images[0].posMin.y, 4.0f);
  // The part: columns 2 to 5, rows 1 to 4, three pixels square.
  EXPECT_EQ(images[1].uvMin.x, 0.25f);
  EXPECT_EQ(images[1].uvMin.y, 0.25f);
  EXPECT_EQ(images[1].uvMax.x, 0.625f);
  EXPECT_EQ(images[1].uvMax.y, 1.0f);
  EXPECT_EQ(images[1].posMax.x - images[1].posMin.x, 3.0f);
  EXPECT_EQ(images[1].posMax.y - images[1].posMin.y, 3.0f);

  while (DbgView_First() != nullptr) DbgView_Delete(DbgView_First());
  // The views were deleted first, so no control refers to the sprite any more when it and then its
  // texture go away.
  Sprite_Delete(index);
  if (noTextures) {
    Textures_FreeAll();
  } else {
    Texture_Unload(texture);
  }
}

TEST_F(DebugViewsTest, TheBuiltInsFeedTheRealTable) {
  // The scenario of the built-ins' own tests, answered by the real overlay.
  const int32_t before = DbgRef_Count();
  // No view exists yet, so asking for a section makes the "Default" view to hold it.
  const CValue section = CallBuiltin("dbg_section", {CValue("Stats")});
  EXPECT_EQ(section.Kind(), VALUE_PTR);
  EXPECT_STREQ(DbgView_First()->name, "Default");
  // The number lies past the end of the table. The message must name both the requested number and
  // the size, which are worked out here because the table keeps growing from test to test.
  EXPECT_EQ(CallBuiltinError("dbg_watch", {Handle(DbgRef_Count() + 3)}),
            "dbg_watch argument 1 invalid reference to (dbgref) - requested " + std::to_string(DbgRef_Count() + 3) +
                " max is " + std::to_string(DbgRef_Count()));
  // Refused arguments make nothing.
  const int32_t valid = Ref("valid");
  CValue mixed = CallBuiltin("array_create", {CValue(2), Handle(valid)});
  // The first element stays valid and only the second is out of range, so the built-in has to
  // check every element of the array before it makes anything.
  mixed[1] = Handle(DbgRef_Count() + 5);
  const struct {
    const char* name;
    std::vector<CValue> args;
    std::string error;
  } refused[] = {
      {"dbg_checkbox", {mixed}, "invalid reference to (dbgref)"},
      {"dbg_drop_down",
       {Handle(valid), CValue("a,b"), CallBuiltin("array_create", {CValue(1), CValue("x")})},
       "dbg_drop_down :: when value array is not provided, label array is not supported."},
      {"dbg_button", {CValue("go"), CValue("text")}, "argument 1 needs to be function"},
      {"dbg_sprite_button", {CValue("text"), Handle(valid), Handle(valid)}, "argument 0 needs to be function"},
      {"ref_create",
       {CValue::Ref(0x1000001, 0), CValue("x")},
       "argument 0 invalid handle, expecting dbgref got sprite"},
  };
  // Looks for the decisive part of the message only, since the built-ins may put their own name
  // and more detail around it.
  for (const auto& r : refused) EXPECT_NE(CallBuiltinError(r.name, r.args).find(r.error), std::string::npos) << r.name;
  // None of the refused calls may have left a half-made control in the section.
  EXPECT_EQ(static_cast<DBGSection*>(section.v.ptr)->first, nullptr);
  // Two button built-ins never share a callback variable.
  CValue method = CValue::Object(Function_NewNative(&RecordCall, 0, false));
  CallBuiltin("dbg_button", {CValue("one"), method});
  CallBuiltin("dbg_sprite_button", {method, Handle(Ref("sprite")), Handle(Ref("frame"))});
  CallBuiltin("dbg_button", {CValue("two"), method});
  std::vector<std::string> names;
  // A callback given directly is stored in a variable whose reference name starts with '@'.
  // Looking only at entries added since the test began skips those of earlier tests, and the plain
  // names such as "valid" do not match. Three buttons must give three different names, or one
  // button would run the callback of another.
  for (int32_t i = before; i < DbgRef_Count(); ++i)
    if (DbgRef_At(i)->name[0] == '@') names.push_back(DbgRef_At(i)->name);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  EXPECT_NE(names[0], names[2]);
  // The target stands for no instance, so there is nothing the reference could point at, and the
  // call fails instead of returning a handle.
  EXPECT_EQ(CallBuiltinError("ref_create", {CValue(TARGET_NOONE), CValue("x")}), "Unable to create a ref");
}

}  // namespace debug_views_test
