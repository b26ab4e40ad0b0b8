// A built-in called with fewer arguments than it is registered with must not
// read past what it was handed, whatever path the call takes: a direct call
// from compiled code, script_execute, script_execute_ext, or a method value.
// Every registered built-in is called with 0 to n arguments (any-count
// built-ins with none) through each path; script errors are expected and
// caught, and the sanitizer twin of this test catches any read past the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Error.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/whole_builtin_table.h"

namespace builtin_arity_test {

namespace {

// Built-ins left out, with the reason: they end or restart the process, wait
// on the clock, or reach outside the scratch save area.
struct SkippedBuiltin {
  const char* name;
  const char* reason;
};
constexpr SkippedBuiltin kSkipped[] = {
    {"game_end", "ends the process"},
    {"game_restart", "restarts the game"},
    {"sleep", "waits on the clock"},
    {"url_open", "hands a text to the desktop"},
    {"url_open_ext", "hands a text to the desktop"},
    {"url_open_full", "hands a text to the desktop"},
};

bool IsLeftOut(const char* name) {
  for (const SkippedBuiltin& s : kSkipped) {
    if (std::strcmp(s.name, name) == 0) return true;
  }
  return false;
}

// The whole table, and the file roots pointed at a scratch folder; both
// restored at the end.
class BuiltinArity : public testing::Test {
 protected:
  void SetUp() override {
    m_savedSave = LoadSave_SaveDirectory();
    m_savedProgram = LoadSave_ProgramDirectory();
    char folder[] = "/tmp/builtin_arity_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_scratch = folder;
    LoadSave_SetSaveDirectory(m_scratch.c_str());
    LoadSave_SetProgramDirectory(m_scratch.c_str());
  }
  void TearDown() override {
    LoadSave_SetSaveDirectory(m_savedSave.c_str());
    LoadSave_SetProgramDirectory(m_savedProgram.c_str());
    if (!m_scratch.empty()) std::system(("rm -rf '" + m_scratch + "'").c_str());
  }

  CWholeBuiltinTable m_table;
  std::string m_savedSave;
  std::string m_savedProgram;
  std::string m_scratch;
};

// Runs one call; a script error is an answer like any other.
template <class F>
void Quietly(F call) {
  MessageOf(call);
}

void CallAllWays(int32_t id, int32_t argc, const CValue& filler) {
  std::vector<CValue> args(static_cast<size_t>(argc), filler);
  std::vector<RValue*> pointers;
  for (CValue& a : args) pointers.push_back(&a.v);

  Quietly([&] {
    CValue result;
    BuiltinFunction_Call(nullptr, nullptr, &result.v, argc, id, pointers.data());
  });
  Quietly([&] {
    std::vector<CValue> withId{CValue::Ref(REFTYPE_SCRIPT, id)};
    withId.insert(withId.end(), args.begin(), args.end());
    CallBuiltin("script_execute", std::move(withId));
  });
  Quietly([&] {
    CValue array = CallBuiltin("array_create", {CValue(argc), filler});
    CallBuiltin("script_execute_ext", {CValue::Ref(REFTYPE_SCRIPT, id), array});
  });
  Quietly([&] {
    CValue method;
    Method_MakeUnbound(&method.v, id, nullptr, nullptr);
    CValue result;
    Method_Call(nullptr, nullptr, &result.v, argc, &method.v, pointers.data());
  });
}

// The sweep runs in a child process: the calls change state that the rest
// of this process keeps (seeds, tolerances, structures, files), and a memory
// fault ends only the child. Each built-in's name goes to stderr before its
// calls, so the last one shown with a failure is the one that faulted.
void CallEveryBuiltinShortOfArguments() {
  CConsoleCapture quiet;
  // Numbers get past the number getters, texts past the text ones.
  const CValue fillers[] = {CValue(0.0), CValue("a")};
  for (int32_t id = 0; id < BuiltinFunction_Count(); ++id) {
    const BuiltinFunction* entry = BuiltinFunction_Entry(id);
    if (IsLeftOut(entry->name) || BuiltinFunction_IsPlaceholder(id)) continue;
    std::fprintf(stderr, "%s\n", entry->name);
    // Up to the registered count itself: a body that reads more than it is
    // registered with is the same fault.
    const int32_t most = entry->argCount < 0 ? 0 : entry->argCount;
    for (int32_t argc = 0; argc <= most; ++argc) {
      for (const CValue& filler : fillers) CallAllWays(id, argc, filler);
    }
  }
  std::_Exit(0);
}

TEST_F(BuiltinArity, EveryBuiltinWithTooFewArgumentsOnEveryPath) {
  ASSERT_GT(BuiltinFunction_Count(), 1000);
  EXPECT_EXIT(CallEveryBuiltinShortOfArguments(), testing::ExitedWithCode(0), "");
}

// The reported cases, each through the path it was found on: the missing
// argument reads as undefined, so the built-in names it in its type error.
TEST_F(BuiltinArity, ReportedCallsSeeMissingArgumentsAsUndefined) {
  const CValue copy = CValue::Ref(REFTYPE_SCRIPT, BuiltinFunction_IndexOf("string_copy"));
  const std::string missing = "argument 2 incorrect type (undefined)";
  const auto raised = [](std::initializer_list<CValue> call, const char* name) {
    return MessageOf([&] { CallBuiltin(name, call); });
  };
  EXPECT_NE(raised({copy, CValue("abc")}, "script_execute").find(missing), std::string::npos);
  const CValue one = CallBuiltin("array_create", {CValue(1), CValue("abc")});
  EXPECT_NE(raised({copy, one}, "script_execute_ext").find(missing), std::string::npos);
  const CValue method = CallBuiltin("method", {CValue(), copy});
  const CValue none = CallBuiltin("array_create", {CValue(0)});
  EXPECT_NE(raised({method, none}, "method_call").find(missing), std::string::npos);
  const CValue two = CallBuiltin("array_create", {CValue(2), CValue("abc")});
  // array_map and array_foreach pass (element, index): the count is the one
  // missing.
  for (const char* each : {"array_map", "array_foreach"}) {
    EXPECT_NE(raised({two, method}, each).find("argument 3 incorrect type (undefined)"), std::string::npos) << each;
  }
  EXPECT_NE(raised({CValue(1.0)}, "angle_difference").find(missing), std::string::npos);

  // is_bool with nothing at all: undefined is not a bool.
  const CValue isBool =
      CallBuiltin("script_execute", {CValue::Ref(REFTYPE_SCRIPT, BuiltinFunction_IndexOf("is_bool"))});
  EXPECT_EQ(isBool.Kind(), VALUE_BOOL);
  EXPECT_FALSE(isBool.Bool());
}

}  // namespace

}  // namespace builtin_arity_test
