// Source lines of interpreted code where the program asks for them: the
// entries of debug_get_callstack and the stack lines and text of a script
// error name each interpreted call with the line it is at (the innermost
// at its instruction, a caller at its call), and code without source
// information is named alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/StackTrace.h"
#include "engine/value/Error.h"
#include "tests/script/vm/vm_execute_fixture.h"
#include "tests/support/whole_builtin_table.h"

namespace vm_lines_test {

class VMLinesTest : public vmtest::VMExecuteTest {
 protected:
  void SetUp() override {
    VMExecuteTest::SetUp();
    builtins_ = new CWholeBuiltinTable;
  }
  void TearDown() override {
    delete builtins_;
    VMExecuteTest::TearDown();
  }

  static std::string Id(const char* name) { return std::to_string(BuiltinFunction_IndexOf(name)); }

  CCode* Named(CCode* code, const char* name) {
    code->m_name = name;
    return code;
  }

  CWholeBuiltinTable* builtins_ = nullptr;
};

constexpr const char* kCalleeSource = "function callee() {\n  return inner();\n}\n";
constexpr const char* kCallerSource = "// caller\nvar a = 1;\nreturn callee();\n";
// Character positions of the line starts: callee line 2 at 20; caller
// line 2 at 10 and line 3 at 21. The callee (script 0) runs on its line 2,
// the caller's call is on its line 3.

TEST_F(VMLinesTest, CallstackEntriesCarryTheLines) {
  CCode* callee = Named(Scripts()[size_t(Script("call.i " + Id("debug_get_callstack") + " 0; ret.v"))], "vm_callee");
  WithSource(callee, kCalleeSource, {{0, 20}});
  CCode* caller = Named(Code("push.d 1; popz.d; call.i 100000 0; ret.v"), "vm_caller");
  // The constant is line 2, the call (offset 16) line 3.
  WithSource(caller, kCallerSource, {{0, 10}, {16, 21}});
  const CValue r = Run(caller);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  ASSERT_EQ(RValue_Kind(&r.v), VALUE_ARRAY);
  std::vector<std::string> entries;
  for (int32_t i = 0; i + 1 < r.v.arr->length; ++i) entries.push_back(RValue_StringText(&r.v.arr->items[i]));
  EXPECT_EQ(entries, std::vector<std::string>({"debug_get_callstack", "vm_callee:2", "vm_caller:3"}));

  // Without source information an interpreted call is named alone.
  CCode* bare = Named(Code("call.i " + Id("debug_get_callstack") + " 0; ret.v"), "vm_bare");
  const CValue b = Run(bare);
  ASSERT_EQ(RValue_Kind(&b.v), VALUE_ARRAY);
  ASSERT_GE(b.v.arr->length, 2);
  EXPECT_STREQ(RValue_StringText(&b.v.arr->items[1]), "vm_bare");
}

// A script error raised inside interpreted code: its text names the code,
// the line and the line's text; its stack lines carry every call's line.
TEST_F(VMLinesTest, AScriptErrorNamesTheLine) {
  CCode* callee = Named(Scripts()[size_t(Script("call.i " + Id("abs") + " 0; ret.v"))], "vm_callee");
  WithSource(callee, kCalleeSource, {{0, 20}});
  CCode* caller = Named(Code("push.d 1; popz.d; call.i 100000 0; ret.v"), "vm_caller");
  WithSource(caller, kCallerSource, {{0, 10}, {16, 21}});
  std::string text;
  std::vector<std::string> stack;
  try {
    Run(caller);
    ADD_FAILURE() << "no error";
  } catch (const ZqrQXLException& e) {
    text = e.LongMessage();
    for (int32_t i = 0; i < e.StackCount(); ++i) stack.push_back(e.StackLine(i));
  }
  EXPECT_NE(text.find(" at vm_callee (line 2) -   return inner();\n"), std::string::npos) << text;
  ASSERT_GE(stack.size(), 3u) << ::testing::PrintToString(stack);
  EXPECT_EQ(stack[1], "vm_callee (line 1)");
  EXPECT_EQ(stack[2], "vm_caller (line 2)");
  EXPECT_EQ(StackTraceTop, nullptr);
  EXPECT_EQ(RuntimeOps_Hooks.runningCode(), nullptr);

  // Code without source information: the text names it alone.
  CCode* bare = Named(Code("call.i " + Id("abs") + " 0; ret.v"), "vm_bare");
  try {
    Run(bare);
    ADD_FAILURE() << "no error";
  } catch (const ZqrQXLException& e) {
    text = e.LongMessage();
  }
  EXPECT_NE(text.find("at vm_bare\n"), std::string::npos) << text;
}

}  // namespace vm_lines_test
