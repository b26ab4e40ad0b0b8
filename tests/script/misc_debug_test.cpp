// Debug output and switches: show_debug_message writes script text exactly
// (never as a format) and splits long texts, placeholder formatting, the
// debugger log, the overlay switches and the debug_event commands.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/builtins/MiscGroup.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"
#include "tests/script/script_fixture.h"
#include "tests/support/builtin_call.h"

namespace misc_debug_test {

namespace {

// Keeps every Output call apart, to see how a text was cut.
class RecordingConsole final : public tagIConsole {
 public:
  // Formats the piece as a real console would and stores it as one entry. The longest piece in
  // these tests is 1024 characters and a newline, well within the buffer; vsnprintf would cut
  // anything beyond it. The attribute counts the hidden this as argument 1, so the format is
  // number 2.
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    calls.emplace_back(buffer);
  }
  std::vector<std::string> calls;
};

// Lets the capturing hook, a lambda without captures, reach the log_ of the running test.
std::vector<std::string>* g_log = nullptr;

class MiscDebugTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    BuiltinFunction_Free();
    MiscFunctions_Register();
    savedHooks_ = Misc_Hooks;
    savedRoom_ = Room_Hooks;
    savedOverlay_ = Debug_Overlay;
    savedHeader_ = GameData_Header.debuggerFlags;
    // Cleared so that the log hook is called; the test that sets it to 1 expects an empty log.
    GameData_Header.debuggerFlags = 0;
    g_log = &log_;
    // Each record is the type, a colon and the text, such as "1:1-a".
    Misc_Hooks.debugLogCapture = [](int32_t type, const char* text) {
      g_log->push_back(std::to_string(type) + ":" + text);
    };
  }
  void TearDown() override {
    // A test may have pointed OutputConsole at a console on its own stack, so both pointers go
    // back to the platform's consoles before anything else is torn down.
    OutputConsole = Console_PlatformOutput();
    DebugConsole = Console_PlatformDebug();
    Misc_Hooks = savedHooks_;
    Room_Hooks = savedRoom_;
    Debug_Overlay = savedOverlay_;
    GameData_Header.debuggerFlags = savedHeader_;
    // The debug_event commands flip these three globals. They are set to false here, not saved and
    // restored.
    VM_BadRefsIgnore = false;
    Console_SystemDebugOutput = false;
    ErrorDialog_BreakOnError = false;
    g_log = nullptr;
    BuiltinFunction_Free();
    ScriptWorldTest::TearDown();
  }

  static CValue Call(const char* name, std::initializer_list<CValue> args) { return CallBuiltin(name, args); }
  // The capture lasts for this one call, so each result holds only what that call printed.
  static std::string Printed(std::initializer_list<CValue> args) {
    CConsoleCapture output(PlatformConsole::Output);
    Call("show_debug_message", args);
    return output.Text();
  }
  // A missing object or member gives -999, which differs from -1, a value the tests expect from
  // real members. A 64-bit integer is converted, and other kinds are read as a real.
  static double Member(const CValue& s, const char* name) {
    const RValue* v = s.Obj() ? s.Obj()->FindNamedVariable(name) : nullptr;
    if (v == nullptr) return -999;
    return RValue_Kind(v) == VALUE_INT64 ? static_cast<double>(v->i64) : v->real;
  }
  static bool Has(const CValue& s, const char* name) {
    return s.Obj() != nullptr && s.Obj()->FindNamedVariable(name) != nullptr;
  }

  std::vector<std::string> log_;
  MiscBuiltinHooks savedHooks_{};
  RoomHooks savedRoom_{};
  DebugOverlayState savedOverlay_{};
  uint8_t savedHeader_ = 0;
};

TEST_F(MiscDebugTest, ScriptTextIsWrittenExactly) {
  // The percent signs come through unchanged because the text is not used as a format. The newline
  // at the end is added by the built-in.
  EXPECT_EQ(Printed({"100% sure: %s %d %n"}), "100% sure: %s %d %n\n");
  EXPECT_EQ(Printed({"{0}-{1}", 1, "a"}), "1-a\n");
  // Only {0} and {1} have values here. {2} has none, {01} does not count as an index and the last
  // brace is never closed, so all three stay as written.
  EXPECT_EQ(Printed({"{1}{0}{2}{01} {x", "A", "B"}), "BA{2}{01} {x\n");
  // A value put in is not scanned again.
  EXPECT_EQ(Printed({"{0}", "{0}"}), "{0}\n");
  // A number first: only the number, the rest is ignored.
  EXPECT_EQ(Printed({5, 6}), "5\n");
  // A whole number prints without decimals, as 5 does above, and a fraction with two.
  EXPECT_EQ(Printed({2.5}), "2.50\n");
  EXPECT_EQ(Printed({}), "\n");
  // The log gets one record per call, without the newline, and the call with no arguments still
  // leaves an empty record.
  EXPECT_EQ(log_, (std::vector<std::string>{"1:100% sure: %s %d %n", "1:1-a", "1:BA{2}{01} {x", "1:{0}", "1:5",
                                            "1:2.50", "1:"}));
}

TEST_F(MiscDebugTest, LongTextsGoOutInPieces) {
  RecordingConsole console;
  OutputConsole = &console;
  // Split texts go out in pieces of 1023 characters: 2047 = 1023 + 1023 + 1. Only the last piece
  // carries the newline.
  const std::string text(2047, 'q');
  Call("show_debug_message", {text.c_str()});
  ASSERT_EQ(console.calls.size(), 3u);
  EXPECT_EQ(console.calls[0], std::string(1023, 'q'));
  EXPECT_EQ(console.calls[1], std::string(1023, 'q'));
  EXPECT_EQ(console.calls[2], "q\n");
  console.calls.clear();
  // 1024 characters go out whole, although the 1024 left over after the first cut above were cut
  // again. So the choice to split depends on the length of the whole text, not on what remains.
  Call("show_debug_message", {std::string(1024, 'w').c_str()});
  EXPECT_EQ(console.calls, std::vector<std::string>{std::string(1024, 'w') + "\n"});
  console.calls.clear();
  // 2046 is exactly two pieces; the newline joins the second and no empty third piece follows.
  Call("show_debug_message", {std::string(2046, 'e').c_str()});
  ASSERT_EQ(console.calls.size(), 2u);
  EXPECT_EQ(console.calls[1], std::string(1023, 'e') + "\n");
}

TEST_F(MiscDebugTest, DebuggerLogOnlyWhenTheDebuggerIsAllowed) {
  // With this flag set neither built-in reaches the log hook, though both log when it is clear.
  GameData_Header.debuggerFlags = 1;
  Printed({"quiet"});
  Call("debug_event", {"glDebug"});
  EXPECT_TRUE(log_.empty());
}

TEST_F(MiscDebugTest, MessageExtFillsFromAnArray) {
  CValue values;
  // The array value is put together by hand: storage first, then the kind that marks it as an
  // array.
  values.v.arr = Array_Create();
  values.v.kind = VALUE_ARRAY;
  CValue a("x");
  CValue b(3.0);
  RValue_ArraySetElement(&values.v, &a.v, nullptr, 0);
  RValue_ArraySetElement(&values.v, &b.v, nullptr, 1);
  CConsoleCapture output(PlatformConsole::Output);
  // The placeholders pick elements by index and in reverse here, so the array "x", 3 prints as
  // "3/x".
  Call("show_debug_message_ext", {"{1}/{0}", values});
  EXPECT_EQ(output.Text(), "3/x\n");
  EXPECT_EQ(MessageOf([&] { Call("show_debug_message_ext", {1, values}); }),
            "show_debug_message_ext :: argument 0 is not a string");
  EXPECT_EQ(MessageOf([&] { Call("show_debug_message_ext", {"{0}", 1}); }),
            "show_debug_message_ext :: argument 1 is not an array");
}

TEST_F(MiscDebugTest, OverlaySwitches) {
  Debug_Overlay = {0, 0, 1.0f, 1.0f};
  // Switching the overlay on also opens the frame rate window, in both fields.
  Call("show_debug_overlay", {true});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS);
  EXPECT_EQ(Debug_Overlay.openWindows, DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS);
  EXPECT_TRUE(Call("is_debug_overlay_open", {}).Bool());
  // Hiding treats the two fields differently: flags loses the shown bit but keeps the frame rate
  // bit, and openWindows the other way round. Scale 10 is limited to 4 and alpha -3 to 0.
  Call("show_debug_overlay", {false, false, 10.0, -3.0});
  EXPECT_EQ(Debug_Overlay.flags, DEBUG_WINDOW_FPS);
  EXPECT_EQ(Debug_Overlay.openWindows, DEBUG_OVERLAY_SHOWN);
  EXPECT_EQ(Debug_Overlay.scale, 4.0f);
  EXPECT_EQ(Debug_Overlay.alpha, 0.0f);
  EXPECT_FALSE(Call("is_debug_overlay_open", {}).Bool());
  // An undefined argument leaves its setting alone, so alpha stays at the 0 set before, while
  // scale 0.1 is raised to the lower limit of 0.5.
  Call("show_debug_overlay", {true, CValue::Undefined(), 0.1, CValue::Undefined()});
  EXPECT_EQ(Debug_Overlay.scale, 0.5f);
  EXPECT_EQ(Debug_Overlay.alpha, 0.0f);
  Call("show_debug_log", {true});
  EXPECT_EQ(Debug_Overlay.flags & (DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG), DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG);
  // The log switch clears the shown bit together with its own, so closing the log hides the
  // overlay too.
  Call("show_debug_log", {false});
  EXPECT_EQ(Debug_Overlay.flags & (DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG), 0u);
}

TEST_F(MiscDebugTest, CommandsMatchOnTheirLeadingCharacters) {
  const bool threaded = GC_GetThreadSetting();
  // The text stops short of a full "Off" and goes on with other words, yet it still matches, so
  // the comparison ends at "Of" at the latest. That is enough to tell it from "On".
  CValue r = Call("debug_event", {"MultithreadGCOf and more"});
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_OBJECT));
  EXPECT_FALSE(GC_GetThreadSetting());
  Call("debug_event", {"MultithreadGCOn"});
  EXPECT_TRUE(GC_GetThreadSetting());
  // TearDown does not restore the collector's thread setting, so the test does.
  GC_SetThreadSetting(threaded);

  Call("debug_event", {"VMBadRefsIgnore"});
  EXPECT_TRUE(VM_BadRefsIgnore);
  Call("debug_event", {"VMBadRefsCrash"});
  EXPECT_FALSE(VM_BadRefsIgnore);
  Call("debug_event", {"OutputDebugOn"});
  EXPECT_TRUE(Console_SystemDebugOutput);
  Call("debug_event", {"OutputDebugOff"});
  EXPECT_FALSE(Console_SystemDebugOutput);
  Call("debug_event", {"BreakOnError"});
  EXPECT_TRUE(ErrorDialog_BreakOnError);
  Call("debug_event", {"CrashNow"});  // recognised, and the process goes on
  // An unknown command is only logged.
  CValue unknown = Call("debug_event", {"NoSuchCommand"});
  // A struct without members may have no map at all, which counts as zero members.
  EXPECT_EQ(unknown.Obj()->m_map ? unknown.Obj()->m_map->Count() : 0u, 0u);
  EXPECT_EQ(log_.back(), "1:NoSuchCommand");
}

TEST_F(MiscDebugTest, DumpMemoryReportsTheTotals) {
  CConsoleCapture output(PlatformConsole::Output);
  // This shortened name is enough to select the command, which is written in full further down.
  CValue r = Call("debug_event", {"DumpMe"});
  int64_t used = 0;
  int64_t free = 0;
  int64_t peak = 0;
  MemoryManager_GetTotals(&used, &free, &peak);
  ASSERT_NE(used, 0);
  EXPECT_TRUE(Has(r, "totalUsed"));
  EXPECT_EQ(r.Obj()->FindNamedVariable("totalUsed")->kind, uint32_t(VALUE_INT64));
  EXPECT_EQ(output.Text().rfind("Total memory used = ", 0), 0u) << output.Text();
  output.Clear();
  // A second argument of true silences the printed report.
  Call("debug_event", {"DumpMemory", true});
  EXPECT_EQ(output.Text(), "");
}

TEST_F(MiscDebugTest, ResourceCountsFromTheOwners) {
  // Lists fill all three numbers: count, highest index and allocated size. Sprites fill only the
  // count. For the other families out stays as the caller prepared it, which is count 0, highest
  // index -1 and size 0, as the Buffers line below shows.
  Misc_Hooks.resourceCounts = [](ResourceFamily family, ResourceCounts* out) {
    if (family == ResourceFamily::Lists) *out = {3, 5, 16};
    if (family == ResourceFamily::Sprites) out->count = 42;
    return true;
  };
  Room_Hooks.current = [](RoomFields* out) {
    *out = RoomFields{};
    out->instanceCount = 9;
    return true;
  };
  CConsoleCapture consoles;
  // The quiet form prints nothing but still returns every number in the struct.
  CValue quiet = Call("debug_event", {"ResourceCounts", true});
  EXPECT_EQ(consoles.Text(), "");
  EXPECT_EQ(Member(quiet, "listCount"), 3);
  EXPECT_EQ(Member(quiet, "listMaxIndex"), 5);
  EXPECT_EQ(Member(quiet, "listArrayAllocatedSize"), 16);
  EXPECT_EQ(Member(quiet, "mapMaxIndex"), -1);
  EXPECT_EQ(Member(quiet, "spriteCount"), 42);
  EXPECT_EQ(Member(quiet, "instanceCount"), 9);
  EXPECT_TRUE(Has(quiet, "partTypeArrayAllocatedSize"));
  EXPECT_TRUE(Has(quiet, "timelineCount"));

  Call("debug_event", {"ResourceCounts"});
  const std::string text = consoles.Text();
  EXPECT_EQ(text.rfind("Resource Counts\nDS Lists: 3 (Max Index 5 Allocated Size 16)\n", 0), 0u) << text;
  EXPECT_NE(text.find("Sprites: 42\n"), std::string::npos);
  EXPECT_NE(text.find("Buffers : 0 (Max Index -1 Allocated Size 0)\n"), std::string::npos);
  // "Instances: 9" and its newline are 13 characters, so this checks that the instance count ends
  // the report.
  EXPECT_EQ(text.substr(text.size() - 13), "Instances: 9\n");
}

TEST_F(MiscDebugTest, DumpInstancesAndUsedMemory) {
  auto* a = new CInstance(0, 0, 100001, 3, false);
  auto* b = new CInstance(0, 0, 100002, 4, false);
  a->m_roomNext = b;
  // Static because the hook lambda captures nothing. It is assigned on its own line, since a
  // static initialiser would run only the first time.
  static CInstance* first;
  first = a;
  Room_Hooks.current = [](RoomFields* out) {
    *out = RoomFields{};
    out->firstInstance = first;
    return true;
  };
  // The fixture does not save these hooks, so the test restores them itself.
  const VariableHooks savedVariables = Variable_Hooks;
  Variable_Hooks.instanceObjectName = [](ZqrObjectBase* o) -> const char* {
    return static_cast<CInstance*>(o)->m_objectIndex == 3 ? "obj_car" : nullptr;
  };
  CConsoleCapture debug(PlatformConsole::Debug);
  Call("debug_event", {"DumpInstances"});
  // The number is the position in the room's list, not the instance id. The second instance has
  // object index 4, for which the hook gives null, so it prints as unknown, with a space before
  // the newline.
  EXPECT_EQ(debug.Text(), "Instance 0 of type obj_car\nInstance 1 of unknown type \n");
  Variable_Hooks = savedVariables;
  // Unlinked before the deletes, so that the first instance no longer points to the second.
  a->m_roomNext = nullptr;
  delete a;
  delete b;

  CValue used = Call("debug_event", {"GetUsedMem"});
  EXPECT_EQ(used.Obj()->FindNamedVariable("usedMem")->kind, uint32_t(VALUE_INT64));
  EXPECT_GT(Member(used, "usedMem"), 0);
  // A negative size means that the query failed. The result is then the real -1, so its kind also
  // tells it from a measured size, which is a 64-bit integer.
  Misc_Hooks.processPrivateBytes = [] { return int64_t(-1); };
  CValue failed = Call("debug_event", {"GetUsedMem"});
  EXPECT_EQ(failed.Obj()->FindNamedVariable("usedMem")->kind, uint32_t(VALUE_REAL));
  EXPECT_EQ(Member(failed, "usedMem"), -1);
}

}  // namespace

}  // namespace misc_debug_test
