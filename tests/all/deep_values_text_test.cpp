// Values that nest far deeper than any text of them could be read, or that
// share their sub-arrays level after level, reach the text form through the
// built-ins that print values: string, show_debug_message and a string
// written into a buffer. Each ends with a marker in the text instead of
// exhausting the stack or taking exponential time.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/Buffer.h"
#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace deep_values_text_test {

namespace {

class DeepValuesText : public testing::Test {
 protected:
  CWholeBuiltinTable m_table;
};

// string(v), show_debug_message(v) and the text a buffer_string write stores.
struct PrintedForms {
  std::string string;
  std::string debug;
  std::string buffer;
};

PrintedForms PrintAllWays(const CValue& v) {
  PrintedForms forms;
  forms.string = CallBuiltin("string", {v}).Text();
  {
    CConsoleCapture capture;
    CallBuiltin("show_debug_message", {v});
    forms.debug = capture.Text();
  }
  CValue buffer = CallBuiltin("buffer_create", {CValue(0), CValue(BUFFER_GROW), CValue(1)});
  CallBuiltin("buffer_write", {buffer, CValue(BUFFER_STRING), v});
  CallBuiltin("buffer_seek", {buffer, CValue(0), CValue(0)});
  const CValue read = CallBuiltin("buffer_read", {buffer, CValue(BUFFER_STRING)});
  forms.buffer = read.Text() != nullptr ? read.Text() : "";
  CallBuiltin("buffer_delete", {buffer});
  return forms;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(DeepValuesText, ChainsOfArraysAndStructsPrintToTheNestingBound) {
  CValue arrays(0.0);
  for (int i = 0; i < 20000; ++i) arrays = CallBuiltin("array_create", {CValue(1), arrays});
  // Only the head is kept alive (the collector does not run here, and the
  // pin covers the chain if it did); the chain is left unreachable after.
  ZqrObjectBase* last = nullptr;
  for (int i = 0; i < 10000; ++i) {
    ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(s);
    if (last != nullptr) s->SetNamedObject("next", last, RVALUE_FLAG_ALL_PROPERTIES);
    last = s;
  }
  GC_Pin(last);
  const CValue structs = CValue::Object(last);
  for (const CValue* v : {static_cast<const CValue*>(&arrays), &structs}) {
    const PrintedForms forms = PrintAllWays(*v);
    for (const std::string* text : {&forms.string, &forms.debug, &forms.buffer}) {
      EXPECT_EQ(Occurrences(*text, "\"Warning: nested too deep\""), 1u) << text->substr(0, 80);
    }
    EXPECT_EQ(forms.debug, forms.string + "\n");
    EXPECT_EQ(forms.buffer, forms.string);
  }
  GC_Unpin(last);
}

TEST_F(DeepValuesText, SubArraysSharedAtEveryLevelPrintToTheWorkBound) {
  CValue shared = CallBuiltin("array_create", {CValue(1), CValue(1)});
  for (int level = 0; level < 40; ++level) shared = CallBuiltin("array_create", {CValue(2), shared});
  // string and the buffer write; show_debug_message prints through the same
  // production as string (the chains above show it).
  const std::string cut = "\"Warning: text too long, cut here\"";
  EXPECT_EQ(Occurrences(CallBuiltin("string", {shared}).Text(), cut), 1u);
  CValue buffer = CallBuiltin("buffer_create", {CValue(0), CValue(BUFFER_GROW), CValue(1)});
  CallBuiltin("buffer_write", {buffer, CValue(BUFFER_STRING), shared});
  CallBuiltin("buffer_seek", {buffer, CValue(0), CValue(0)});
  EXPECT_EQ(Occurrences(CallBuiltin("buffer_read", {buffer, CValue(BUFFER_STRING)}).Text(), cut), 1u);
  CallBuiltin("buffer_delete", {buffer});
}

}  // namespace

}  // namespace deep_values_text_test
