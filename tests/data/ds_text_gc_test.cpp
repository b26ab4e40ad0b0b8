// The text form and collected values: a struct has no text (its kind is
// written alone and reads back as undefined, with a message each way), and
// arrays read from a text live in whatever structure took them.
#include <string>

#include "engine/data/DsGrid.h"
#include "engine/data/DsText.h"
#include "engine/platform/Console.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "tests/data/ds_gc_fixture.h"

namespace ds_text_gc_test {

namespace {

using dstest::Call;
using dstest::V;

class DsTextGCTest : public dstest::DsGCWorldTest {
 protected:
  void ProvideBuiltins() override {
    DsGrid_ProvideBuiltins();
    DsText_ProvideBuiltins();
  }
};

TEST_F(DsTextGCTest, AStructInAListWritesItsKindAloneAndReadsBackUndefined) {
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(s);
  const V list = Call("ds_list_create");
  Call("ds_list_add", {list, V::Object(s), V(2)});
  CConsoleCapture output(PlatformConsole::Output);
  const std::string text = Call("ds_list_write", {list}).Text();
  EXPECT_EQ(text, "2F010000" "02000000" "06000000" "00000000" "0000000000000040");
  EXPECT_EQ(output.Text(), "Attempting to WriteValue for unsupported type 6\n");
  output.Clear();
  const V copy = Call("ds_list_create");
  Call("ds_list_read", {copy, V(text.c_str())});
  EXPECT_EQ(output.Text(), "Attempting to ReadValue for unsupported type 6\n");
  EXPECT_TRUE(Call("ds_list_find_value", {copy, V(0)}).IsUndefined());
  EXPECT_EQ(Call("ds_list_find_value", {copy, V(1)}).Real(), 2);
}

TEST_F(DsTextGCTest, ArraysReadFromATextLiveInEveryKind) {
  // One array [7] as a value, in each kind's layout.
  const std::string array = "0200000001000000000000000000000000001C40";
  const std::string real = "00000000000000000000F03F";
  struct Case {
    const char* kind;
    V (*create)();
    std::string text;
    std::string (*first)(const V&);  // the text form of the value held, read back out
  };
  const Case cases[] = {
      {"list", [] { return Call("ds_list_create"); }, "2F01000001000000" + array,
       [](const V& s) { return Call("ds_list_write", {s}).Text(); }},
      {"stack", [] { return Call("ds_stack_create"); }, "6700000001000000" + array,
       [](const V& s) { return Call("ds_stack_write", {s}).Text(); }},
      {"queue", [] { return Call("ds_queue_create"); }, "CB000000010000000000000001000000" + array,
       [](const V& s) { return Call("ds_queue_write", {s}).Text(); }},
      {"map", [] { return Call("ds_map_create"); }, "9301000001000000" + real + array,
       [](const V& s) { return Call("ds_map_write", {s}).Text(); }},
      {"priority", [] { return Call("ds_priority_create"); }, "F701000001000000" + array + array,
       [](const V& s) { return Call("ds_priority_write", {s}).Text(); }},
      {"grid", [] { return Call("ds_grid_create", {V(2), V(2)}); }, "5B020000010000000100000" "0" + array,
       [](const V& s) { return Call("ds_grid_write", {s}).Text(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const V s = c.create();
    Call((std::string("ds_") + c.kind + "_read").c_str(), {s, V(c.text.c_str())});
    // Collections in between: the arrays must still be there, whole.
    GC_Collect(4);
    GC_Collect(4);
    EXPECT_EQ(c.first(s), c.text);
  }
}

}  // namespace

}  // namespace ds_text_gc_test
