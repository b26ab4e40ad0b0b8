// The built-in function table: ids are registration positions, the group
// registry fixes the order of groups whatever order they were installed in,
// placeholders name themselves, names resolve scripts first, and the four
// script built-ins work out their function ids and arguments.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "tests/support/error_text.h"

namespace builtin_table_test {

namespace {

// ---- fakes ------------------------------------------------------------------------

std::vector<std::string> g_calls;

// The name comes from CurrentBuiltin, so a call is logged under the table entry it went through.
// The result is the argument count, which lets a test check both from one call.
void Record(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string call = BuiltinFunction_Name(CurrentBuiltin);
  for (int32_t i = 0; i < argc; ++i) call += " " + std::to_string(RValue_GetInt32(&args[i]));
  g_calls.push_back(call);
  RValue_SetReal(result, argc);
}

// Logs nothing and returns -1, so it can't be mistaken for Record; the replacement tests compare
// its address.
void Other(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, -1); }

// Declared with three arguments: records argc, then each value it can read
// (at least three), "u" for undefined; leaves the result alone.
void Shape(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string call = BuiltinFunction_Name(CurrentBuiltin) + std::string("/") + std::to_string(argc);
  // With fewer than three arguments this reads past argc on purpose. It depends on the call
  // padding the array to the declared count, so two arguments 1 and 2 are logged as "shape/2 1 2
  // u".
  for (int32_t i = 0; i < (argc > 3 ? argc : 3); ++i) {
    call += RValue_Kind(&args[i]) == VALUE_UNDEFINED ? " u" : " " + std::to_string(RValue_GetInt32(&args[i]));
  }
  g_calls.push_back(call);
}

// The message takes its text from CurrentBuiltin, which shows that it is set while the body runs.
void Throws(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Error_Raise("thrown by %s", CurrentBuiltin->name); }

// Two scripts: index 0 sums its arguments, index 1 is an empty slot, index 2
// is named like a built-in.
RValue* ScriptSum(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  // Scripts get an array of pointers, unlike built-ins, which get the values in a row. With no
  // arguments the sum is 0.
  double sum = 0;
  for (int32_t i = 0; i < argc; ++i) sum += RValue_GetReal(args[i]);
  RValue_SetReal(result, sum);
  // Logging PendingNewCount here is the only way to see its value during the call, as it is back
  // at 0 afterwards.
  g_calls.push_back("sum/" + std::to_string(argc) + " pending " + std::to_string(PendingNewCount));
  return result;
}

RValue* ScriptShadow(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  RValue_SetReal(result, 77);
  return result;
}

// A script's id is 100000 plus its position here. The null slot counts towards FakeCount but
// doesn't exist, so 100001 is within the range and still names no script.
const char* const kScriptNames[] = {"qxl_Script_scr_sum", nullptr, "record"};
int32_t FakeCount() { return 3; }
bool FakeExists(int32_t i) { return i >= 0 && i < 3 && kScriptNames[i] != nullptr; }
int32_t FakeIndexByName(const char* name) {
  // The null check has to come first, because a std::string can't be built from null.
  for (int32_t i = 2; i >= 0; --i)
    if (kScriptNames[i] && std::string(kScriptNames[i]) == name) return i;
  return -1;
}
int32_t FakeIndexByFunction(ScriptFunction fn) { return fn == &ScriptSum ? 0 : fn == &ScriptShadow ? 2 : -1; }
const char* FakeName(int32_t i) { return FakeExists(i) ? kScriptNames[i] : nullptr; }
ScriptFunction FakeFunction(int32_t i) { return i == 0 ? &ScriptSum : i == 2 ? &ScriptShadow : nullptr; }
// "other" is answered here so that a test can register a built-in of the same name and see which
// of the two wins.
int32_t FakeExtension(const char* name) { return std::string(name) == "ext_fn" || std::string(name) == "other" ? 9 : -1; }

class BuiltinTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever an earlier test registered is dropped, so ids in each test start at 0.
    BuiltinFunction_Free();
    // Install returns the function it replaces, so one pass both empties the groups and saves them
    // for TearDown.
    for (int32_t g = 0; g < BUILTIN_GROUP_COUNT; ++g) saved_[g] = BuiltinGroup_Install(BuiltinGroupId(g), nullptr);
    savedScripts_ = Script_Hooks;
    savedFunctions_ = CodeExecution_Hooks;
    // Cleared as a whole, so a script hook that isn't set below stays null and can't reach the
    // real script table.
    Script_Hooks = {};
    Script_Hooks.count = &FakeCount;
    Script_Hooks.exists = &FakeExists;
    Script_Hooks.indexByName = &FakeIndexByName;
    Script_Hooks.indexByFunction = &FakeIndexByFunction;
    Script_Hooks.name = &FakeName;
    Script_Hooks.function = &FakeFunction;
    CodeExecution_Hooks.extensionFind = &FakeExtension;
    g_calls.clear();
  }
  // The table is emptied before the saved groups go back; nothing is registered again here.
  // PendingNewCount is global, so it is reset in case a failed test left it raised.
  void TearDown() override {
    BuiltinFunction_Free();
    for (int32_t g = 0; g < BUILTIN_GROUP_COUNT; ++g) BuiltinGroup_Install(BuiltinGroupId(g), saved_[g]);
    Script_Hooks = savedScripts_;
    CodeExecution_Hooks = savedFunctions_;
    PendingNewCount = 0;
  }

  static RValue Real(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
  }
  // Calls built-in `name` through the table the way compiled code does.
  static RValue Call(const char* name, std::vector<RValue> args) {
    // The pointers lead into args, which must not grow after this loop or they would dangle.
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    result.flags = 0;
    // The call releases what the result holds before the body runs, so it needs a valid value
    // going in.
    RValue_InitUndefined(&result);
    BuiltinFunction_Call(nullptr, nullptr, &result, int32_t(args.size()), BuiltinFunction_IndexOf(name),
                         pointers.data());
    return result;
  }

  BuiltinGroupRegister saved_[BUILTIN_GROUP_COUNT];
  ScriptHooks savedScripts_;
  CodeExecutionHooks savedFunctions_;
};

// ---- groups -----------------------------------------------------------------------

std::vector<std::string> g_cameraNames;

void RegisterCamera() {
  static std::vector<BuiltinListEntry> list;
  // Filled on the first call only, since a second fill would double the list. All the names are
  // added before the first c_str() is taken: a growing vector moves its strings and would leave
  // the list with dangling pointers.
  if (list.empty()) {
    for (int i = 0; i < 48; ++i) g_cameraNames.push_back("camera_fn_" + std::to_string(i));
    for (const std::string& n : g_cameraNames) list.push_back({n.c_str(), &Other, 1});
  }
  BuiltinGroup_RegisterList(list.data(), list.size());
}

// The list is static so that its names outlive the call. Its positions are 0 to 2 when this group
// comes first, and 48 to 50 behind the camera group.
void RegisterMath() {
  static const BuiltinListEntry kList[] = {
      {"record", &Record, -1},
      {"later_math", nullptr, 2},  // not built yet
      {"record", &Other, 1},       // a second registration of a name
  };
  BuiltinGroup_RegisterList(kList);
}

// Registered after Math, so with both groups script_execute has id 3, and 51 when the camera group
// is there too.
void RegisterResource() {
  static const BuiltinListEntry kList[] = {
      {"script_execute", &F_ScriptExecute, -1},
      {"script_execute_ext", &F_ScriptExecuteExt, -1},
      {"script_exists", &F_ScriptExists, 1},
      {"script_get_name", &F_ScriptGetName, 1},
      {"throws", &Throws, 0},
      {"later_resource", nullptr, 0},
  };
  BuiltinGroup_RegisterList(kList);
}

// The group labels go to the information (progress) console.
class LabelConsole : public tagIConsole {
 public:
  // m_saved takes the old console before the body replaces it. The destructor puts it back, so the
  // capture ends with the scope even when a test leaves early.
  LabelConsole() : m_saved(InfoConsole) { InfoConsole = this; }
  ~LabelConsole() override { InfoConsole = m_saved; }
  void Output(const char* format, ...) override {
    // A piece longer than 255 characters would be cut by vsnprintf. The labels may arrive in
    // several calls, so the pieces are joined in m_text.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_text += text;
  }
  const std::string& Text() const { return m_text; }

 private:
  tagIConsole* m_saved;
  std::string m_text;
};

// The camera group has its own call and has to come first to get the lowest ids. Where no camera
// group is installed it adds nothing, and Math starts at 0.
void RegisterAll() {
  BuiltinGroup_RegisterCamera();
  InitQXLFunctions();
}

TEST_F(BuiltinTableTest, GroupsRegisterInTheFixedOrderWithCameraFirst) {
  // Installed out of order on purpose.
  BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &RegisterResource);
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &RegisterMath);
  BuiltinGroup_Install(BUILTIN_GROUP_CAMERA, &RegisterCamera);
  LabelConsole capture;
  RegisterAll();

  ASSERT_EQ(BuiltinFunction_Count(), 48 + 3 + 6);
  // g_cameraNames holds std::string, so this compares the text and not the pointers.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(BuiltinFunction_Entry(i)->name, g_cameraNames[i]);
  // A name found twice gives its first position: "record" is at 48 and 50. The last entry is 48 +
  // 3 + 6 - 1 = 56.
  EXPECT_EQ(BuiltinFunction_IndexOf("record"), 48);
  EXPECT_EQ(BuiltinFunction_IndexOf("later_math"), 49);
  EXPECT_EQ(BuiltinFunction_IndexOf("script_execute"), 51);
  EXPECT_EQ(BuiltinFunction_IndexOf("later_resource"), 56);
  // Labels are printed for groups with nothing installed as well, while the camera group,
  // registered separately, has none.
  EXPECT_EQ(capture.Text(),
            "HighScore..Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound.."
            "Physics..Gamepad..Buffers..Networking..Shaders..Zelvon..Multiplayer..Fini\n");

  const char* name = nullptr;
  NativeFunction fn = nullptr;
  int32_t argc = 0;
  BuiltinFunction_GetEntry(49, &name, &fn, &argc);
  EXPECT_STREQ(name, "later_math");
  EXPECT_EQ(argc, 2);
  BuiltinFunction_GetEntry(999, &name, &fn, &argc);  // outside: untouched
  EXPECT_STREQ(name, "later_math");
}

TEST_F(BuiltinTableTest, PlaceholdersRaiseTheirNameAndAreListed) {
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &RegisterMath);
  BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &RegisterResource);
  RegisterAll();
  EXPECT_EQ(MessageOf([] { Call("later_math", {}); }), "later_math is not available in this build");
  EXPECT_EQ(BuiltinFunction_PlaceholderCount(), 2);
  std::vector<std::string> listed;
  // The callback is a plain function pointer, so the vector travels through the user argument.
  // Placeholders are listed in registration order.
  BuiltinFunction_ListPlaceholders(
      [](void* user, int32_t, const char* n) { static_cast<std::vector<std::string>*>(user)->push_back(n); }, &listed);
  EXPECT_EQ(listed, (std::vector<std::string>{"later_math", "later_resource"}));
  // An owner replacing the placeholder removes it from the list.
  BuiltinFunction_Replace("later_math", &Other);
  EXPECT_EQ(BuiltinFunction_PlaceholderCount(), 1);
}

TEST_F(BuiltinTableTest, DuplicateNamesResolveToTheFirstAndReplaceOnlyIt) {
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &RegisterMath);
  RegisterAll();
  // A start value that no lookup returns, so the check below can't pass on an id that was never
  // written.
  int32_t id = -5;
  ASSERT_TRUE(Function_Find("record", &id));
  // The fake script table also has a script named "record": scripts win.
  EXPECT_EQ(id, 100002);
  // Without the script hook the search moves on to the built-ins, where the first "record" has id
  // 0.
  Script_Hooks.indexByName = nullptr;
  ASSERT_TRUE(Function_Find("record", &id));
  EXPECT_EQ(id, 0);
  // Entry 0 held Record until now, so its change shows that the replacement goes to the first of
  // the two.
  BuiltinFunction_Replace("record", &Other);
  EXPECT_EQ(BuiltinFunction_Entry(0)->function, &Other);
  EXPECT_EQ(BuiltinFunction_Entry(2)->function, &Other);  // the second was Other already
  BuiltinFunction_Replace("record", &Record);
  EXPECT_EQ(BuiltinFunction_Entry(0)->function, &Record);
}

// The id tells where a name was found: scripts start at 100000, extension functions at 500000, and
// built-ins use their bare position.
TEST_F(BuiltinTableTest, FunctionFindOrder) {
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &RegisterMath);
  RegisterAll();
  BuiltinFunction_Register("other", &Other, 0);
  int32_t id = 0;
  EXPECT_TRUE(Function_Find("qxl_Script_scr_sum", &id));
  EXPECT_EQ(id, 100000);
  EXPECT_TRUE(Function_Find("other", &id));  // an extension function beats a built-in
  EXPECT_EQ(id, 500009);
  // A placeholder is found like any other built-in; it raises its error only when called.
  EXPECT_TRUE(Function_Find("later_math", &id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(Function_Find("nothing", &id));
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(Function_Find("", &id));
  // Null has to be turned away before the hooks are asked, since the fakes hand the name to
  // std::string.
  EXPECT_FALSE(Function_Find(nullptr, &id));
  EXPECT_EQ(id, -1);
}

TEST_F(BuiltinTableTest, CallSetsAndRestoresTheCurrentBuiltin) {
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &RegisterMath);
  BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &RegisterResource);
  RegisterAll();
  RValue result = Call("record", {Real(1), Real(2)});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"record 1 2"}));
  EXPECT_EQ(result.real, 2.0);
  // Checked after a normal return and again after a throw, because the old value must come back on
  // both ways out.
  EXPECT_EQ(CurrentBuiltin, nullptr);
  EXPECT_EQ(MessageOf([] { Call("throws", {}); }), "thrown by throws");
  EXPECT_EQ(CurrentBuiltin, nullptr);

  RValue none;
  none.flags = 0;
  RValue_InitUndefined(&none);
  EXPECT_EQ(MessageOf([&] { BuiltinFunction_Call(nullptr, nullptr, &none, 0, 4000, nullptr); }),
            "unable to call built-in function with id 4000");
}

TEST_F(BuiltinTableTest, CallsOfEveryLengthGetTheirArgumentsAndAnEmptiedResult) {
  BuiltinFunction_Register("shape", &Shape, 3);
  // Short calls run inline at the call site, longer ones and those the body
  // must pad out of line: each gets the values in order and the true count.
  struct Case {
    int32_t argc;
    const char* seen;
  };
  const Case cases[] = {
      {0, "shape/0 u u u"},   {2, "shape/2 1 2 u"},     {3, "shape/3 1 2 3"},
      {4, "shape/4 1 2 3 4"}, {5, "shape/5 1 2 3 4 5"}, {17, "shape/17 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17"},
  };
  // The string's reference count shows whether the call releases the old result: the copy in
  // result adds one, and the call has to take it away again.
  const CValue held("held");
  const uint32_t before = held.v.str->count;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argc);
    g_calls.clear();
    std::vector<CValue> args;
    std::vector<RValue*> pointers;
    // All the values are in place before the pointers are taken, since emplace_back may move the
    // earlier ones.
    for (int32_t i = 0; i < c.argc; ++i) args.emplace_back(i + 1);
    for (CValue& a : args) pointers.push_back(&a.v);
    CValue result(held);
    BuiltinFunction_Call(nullptr, nullptr, &result.v, c.argc, BuiltinFunction_IndexOf("shape"), pointers.data());
    EXPECT_EQ(g_calls, (std::vector<std::string>{c.seen}));
    // Shape never writes its result, so the undefined value found here was put there by the call
    // itself.
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED) << "the result is released and left undefined";
    EXPECT_EQ(held.v.str->count, before);
    EXPECT_EQ(CurrentBuiltin, nullptr);
  }
}

TEST_F(BuiltinTableTest, ScriptExecuteRunsBuiltinsAndScripts) {
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &RegisterMath);
  BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &RegisterResource);
  RegisterAll();

  // The function id isn't passed on: of the two arguments only the 5 reaches "record", which
  // therefore returns 1.
  RValue r = Call("script_execute", {Real(0), Real(5)});  // built-in 0 is "record"
  EXPECT_EQ(g_calls.back(), "record 5");
  EXPECT_EQ(r.real, 1.0);

  // 100000 is script 0, which gets 2 and 3 and returns 5.
  r = Call("script_execute", {Real(100000), Real(2), Real(3)});
  EXPECT_EQ(r.real, 5.0);
  EXPECT_EQ(g_calls.back(), "sum/2 pending 1");  // a constructor could run this way
  EXPECT_EQ(PendingNewCount, 0);

  // 100001 leads to the empty slot, so the error is raised where a script would have run.
  EXPECT_EQ(MessageOf([&] { Call("script_execute", {Real(100001)}); }), "Trying to execute non-existing script.");
  EXPECT_EQ(PendingNewCount, 0);  // restored by the error's unwinding
}

TEST_F(BuiltinTableTest, ScriptExecuteExtSelectsFromItsArray) {
  BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &RegisterResource);
  RegisterAll();
  RValue array;
  array.flags = 0;
  RValue_InitUndefined(&array);
  // The first assignment turns the undefined value into an array, and the following ones extend
  // it. With powers of two, a sum shows exactly which elements were passed.
  for (int i = 0; i < 5; ++i) {
    RValue item = Real(1 << i);
    RValue_ArrayAssign(&array, &item, nullptr, i);  // 1, 2, 4, 8, 16
  }
  struct Case {
    std::vector<RValue> args;
    double sum;
    int passed;
  };
  // After the array come the first element and the count. From 2 on gives 4 + 8 + 16 = 28, and a
  // count of 1 leaves just 4. Starting at 5, the length, is allowed and passes nothing, as does
  // leaving out the array.
  const Case cases[] = {
      {{Real(100000), array}, 31, 5},
      {{Real(100000), array, Real(2)}, 28, 3},
      {{Real(100000), array, Real(2), Real(1)}, 4, 1},
      {{Real(100000), array, Real(5)}, 0, 0},
      {{Real(100000)}, 0, 0},
  };
  for (const Case& c : cases) {
    RValue r = Call("script_execute_ext", c.args);
    EXPECT_EQ(r.real, c.sum);
    EXPECT_EQ(g_calls.back(), "sum/" + std::to_string(c.passed) + " pending 1");
  }
  // The upper limit in the message is the length itself, so 6 is the first offset refused for five
  // elements.
  EXPECT_EQ(MessageOf([&] { Call("script_execute_ext", {Real(100000), array, Real(6)}); }),
            "array base offset 6 is out of range 0..5");
  EXPECT_EQ(MessageOf([&] { Call("script_execute_ext", {Real(100000), Real(1)}); }),
            "script_execute_ext : argument 2 is not an array");
  // Released only now, because the cases and both error checks use the same array.
  RValue_Free(&array);
}

TEST_F(BuiltinTableTest, ScriptExistsAndNames) {
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &RegisterMath);
  BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &RegisterResource);
  RegisterAll();
  EXPECT_EQ(Call("script_exists", {Real(0)}).real, 1.0);  // an index without 100,000 works too
  EXPECT_EQ(Call("script_exists", {Real(100000)}).real, 1.0);
  EXPECT_EQ(Call("script_exists", {Real(100001)}).real, 0.0);

  struct Case {
    double id;
    const char* name;
  };
  // 1 is taken as a built-in id here, so it gives "later_math" and not the empty script slot 1. An
  // id past the last script gives "<undefined>", one past the built-ins "<unknown>".
  const Case cases[] = {{-1, "<undefined>"}, {100000, "scr_sum"}, {100002, "record"},
                        {100003, "<undefined>"}, {1, "later_math"}, {4000, "<unknown>"}};
  for (const Case& c : cases) {
    RValue r = Call("script_get_name", {Real(c.id)});
    EXPECT_STREQ(RValue_StringText(&r), c.name) << c.id;
    // The result holds a string, which the test has to release itself because a bare RValue
    // doesn't.
    RValue_Free(&r);
  }
}

}  // namespace

}  // namespace builtin_table_test
