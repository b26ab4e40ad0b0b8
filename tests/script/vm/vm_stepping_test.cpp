// The debugging loop: the debugger's tick every 20,001 instructions once
// 500,000 microseconds have passed (virtual clock), breakpoints with and
// without conditions, and the three step modes over a two-level call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/vm/SourceLines.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMDebug.h"
#include "engine/value/VariableNames.h"
#include "tests/script/vm/vm_execute_fixture.h"
#include "tests/support/whole_builtin_table.h"

namespace vm_stepping_test {

struct DebugLog {
  int32_t ticks = 0;
  int64_t tickedAt = 0;
  int64_t lastService = 0;
  std::vector<std::string> stops;
  std::function<void()> afterStop;
};

DebugLog& Log() {
  static DebugLog log;
  return log;
}

class VMSteppingTest : public vmtest::VMExecuteTest {
 protected:
  void SetUp() override {
    VMExecuteTest::SetUp();
    savedDebugHooks_ = VMDebug_Hooks;
    Log() = DebugLog{};
    VM_Init();
    VM_ResetStepping();
    VMDebug_Hooks.serverExists = [] { return true; };
    VMDebug_Hooks.periodicServiceEnabled = [] { return true; };
    VMDebug_Hooks.lastServiceMicros = [] { return Log().lastService; };
    VMDebug_Hooks.tick = [] {
      ++Log().ticks;
      Log().tickedAt = VM_DebugInstructionCount;
    };
    VMDebug_Hooks.pause = [](VMContext* ctx) {
      VMDebugPosition position{};
      std::string where = "?";
      if (ctx->debugPositions && DebugPositions_Find(ctx->debugPositions, ctx->instructionOffset, &position))
        where = std::string(1, ctx->source[0]) + std::to_string(SourceLines_FindLine(&position, ctx->source, nullptr));
      Log().stops.push_back(where);
      if (Log().afterStop) Log().afterStop();
    };
  }
  void TearDown() override {
    Breakpoints_RestoreCode();
    VM_Init();
    VM_StepMode = -1;
    VM_BreakRequested = false;
    VM_ResetStepping();
    VMDebug_Hooks = savedDebugHooks_;
    VMExecuteTest::TearDown();
  }

  VMDebugHooks savedDebugHooks_{};
};

// 3,000 rounds of 9 instructions: past the 20,001st, short of the 40,002nd.
TEST_F(VMSteppingTest, TheTickWaitsForTimeAndCount) {
  const std::string i = std::to_string(Variable_IdForName("vm_step_i"));
  CCode* code = Code("pushi 0; conv.i.v; pop.v.v -7 " + i + "; loop: push.v -7 " + i +
                         "; push.d 3000; set.d.v <; bf @done; push.v -7 " + i + "; push.d 1; add.d.v; pop.v.v -7 " + i +
                         "; b @loop; done: exit.e",
                     0, 1);
  struct Case {
    int64_t now;
    int32_t ticks;
  };
  for (const Case c : {Case{0, 0}, Case{500000, 0}, Case{500001, 1}}) {
    SCOPED_TRACE(c.now);
    CVirtualClock clock(c.now);
    CClockOverride use(&clock);
    VM_Init();
    Log().ticks = 0;
    Run(code);
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    EXPECT_EQ(Log().ticks, c.ticks);
    if (c.ticks) {
      EXPECT_EQ(Log().tickedAt, VM_DEBUG_TICK_INSTRUCTIONS);
    }
  }
}

// A breakpoint on `pushi 5`: the instruction still runs once; a condition
// stops on more than 0.5 or on an error, and the word is armed again after.
TEST_F(VMSteppingTest, BreakpointsAndTheirConditions) {
  CCode* code = Code("pushi 5; conv.i.v; ret.v");
  ASSERT_TRUE(VMBuffer_Decode(code->m_bytecode));
  uint8_t* at = const_cast<uint8_t*>(code->m_bytecode->code);
  const std::string unset = std::to_string(Variable_IdForName("vm_step_never_set"));
  struct Case {
    const char* name;
    const char* condition;  // null: none
    size_t stops;
  };
  const std::string unsetRead = "push.v -5 " + unset + "; ret.v";
  const Case cases[] = {
      {"no condition", nullptr, 1},
      {"above 0.5", "push.d 0.7; conv.d.v; ret.v", 1},
      {"exactly 0.5", "push.d 0.5; conv.d.v; ret.v", 0},
      {"an error", unsetRead.c_str(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> condition = c.condition ? vmtest::Assemble(c.condition) : std::vector<uint8_t>();
    ASSERT_TRUE(Breakpoints_Add(at, uint32_t(condition.size()), c.condition ? condition.data() : nullptr));
    Breakpoints_Arm();
    Log().stops.clear();
    const CValue r = Run(code);
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    EXPECT_EQ(r.v.real, 5.0);
    EXPECT_EQ(Log().stops.size(), c.stops);
    uint32_t word = 0;
    std::memcpy(&word, at, 4);
    EXPECT_EQ(word, VM_BREAKPOINT_WORD);
    Breakpoints_RestoreCode();
    Breakpoints_Remove(at);
  }
}

// A fault stops code that an armed breakpoint patches: the release of what
// the code left on its stack types it by the instruction the breakpoint
// replaced (the string's count comes back to the caller's one reference).
TEST_F(VMSteppingTest, AnArmedBreakpointKeepsTheStackTyped) {
  const std::string arg0 = "push.v -15 " + std::to_string(BuiltinVariable_Find("argument_relative") + 2);
  CCode* code = Code(arg0 + "; conv.v.s; " + arg0 + "; push.v -7 " +
                         std::to_string(Variable_IdForName("vm_step_no_local")) + "; popz.v; exit.e",
                     1);
  ASSERT_TRUE(VMBuffer_Decode(code->m_bytecode));
  uint8_t* at = const_cast<uint8_t*>(code->m_bytecode->code);
  ASSERT_TRUE(Breakpoints_Add(at, 0, nullptr));
  Breakpoints_Arm();
  CValue held("held by the caller");
  VM_ErrorsSuppressed = true;
  Run(code, {held});
  VM_ErrorsSuppressed = false;
  EXPECT_EQ(Log().stops.size(), 1u);
  EXPECT_TRUE(VM_EvaluationError);
  EXPECT_EQ(held.v.str->count, 1u);
  Breakpoints_RestoreCode();
  Breakpoints_Remove(at);
}

// main: line 1 `pushi 1; popz.i`, line 2 the call and its popz, line 3
// `exit.e`; the callee: line 1 `pushi 2; popz.i`, line 2 `pushi 3; ret.i`.
TEST_F(VMSteppingTest, StepModesOverATwoLevelCall) {
  CCode* callee = Code("pushi 2; popz.i; pushi 3; ret.i");
  WithSource(callee, "c1\nc2\n", {{0, 0}, {8, 3}});
  Scripts().push_back(callee);
  CCode* main = Code("pushi 1; popz.i; call.i 100000 0; popz.v; exit.e");
  WithSource(main, "m1\nm2\nm3\n", {{0, 0}, {8, 3}, {20, 6}});
  struct Case {
    const char* name;
    int32_t mode;
    std::function<void()> afterStop;
    std::vector<std::string> stops;
  };
  const Case cases[] = {
      {"into", 0, [] { VM_StepMode = 0; }, {"m1", "m2", "c1", "c2", "m2", "m3"}},
      {"over", 1, [] { VM_StepMode = 1; }, {"m1", "m2", "m3"}},
      {"out of the callee",
       0,
       [] { VM_StepMode = Log().stops.back() == "c1" ? 2 : (Log().stops.size() > 3 ? -1 : 0); },
       {"m1", "m2", "c1", "m2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VM_ResetStepping();
    Log().stops.clear();
    Log().afterStop = c.afterStop;
    VM_StepMode = c.mode;
    Run(main);
    VM_StepMode = -1;
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    EXPECT_EQ(Log().stops, c.stops);
  }
  // A break request stops at the next instruction, once.
  VM_ResetStepping();
  Log().stops.clear();
  Log().afterStop = nullptr;
  VM_BreakRequested = true;
  Run(main);
  EXPECT_EQ(Log().stops, std::vector<std::string>({"m1"}));
  EXPECT_FALSE(VM_BreakRequested);
}

// The window's messages once per 4,096 branches (taken or not); a profiler
// node per built-in and per script call while profiling is on.
TEST_F(VMSteppingTest, MessagesAndProfilerNodes) {
  VMDebug_Hooks.serverExists = nullptr;
  static int32_t s_messages;
  static std::vector<std::string>* s_nodes;
  VM_Hooks.processMessages = [] { ++s_messages; };
  const std::string i = std::to_string(Variable_IdForName("vm_step_j"));
  const uint32_t savedBranches = VM_BranchCount;
  for (const auto& [rounds, calls] : {std::pair{3000, 1}, std::pair{5000, 2}}) {
    SCOPED_TRACE(rounds);
    // 2 branches a round and the last bf: 6,001 and 10,001 from 0.
    VM_BranchCount = 0;
    s_messages = 0;
    Run(Code("pushi 0; conv.i.v; pop.v.v -7 " + i + "; loop: push.v -7 " + i + "; push.d " + std::to_string(rounds) +
                 "; set.d.v <; bf @done; push.v -7 " + i + "; push.d 1; add.d.v; pop.v.v -7 " + i +
                 "; b @loop; done: exit.e",
             0, 1));
    EXPECT_EQ(VM_BranchCount, uint32_t(2 * rounds + 1));
    EXPECT_EQ(s_messages, calls);
  }
  VM_BranchCount = savedBranches;

  CWholeBuiltinTable builtins;
  std::vector<std::string> nodes;
  s_nodes = &nodes;
  VM_Hooks.profiling = [] { return true; };
  VM_Hooks.profileBegin = [](int32_t kind, int32_t index) {
    s_nodes->push_back(std::to_string(kind) + ":" + std::to_string(index));
  };
  VM_Hooks.profileEnd = [] { s_nodes->push_back("end"); };
  CCode* callee = Code("exit.e");
  callee->m_codeIndex = 77;
  Scripts().push_back(callee);
  const int32_t abs = BuiltinFunction_IndexOf("abs");
  Run(Code("push.d -3; conv.d.v; call.i " + std::to_string(abs) + " 1; popz.v; call.i 100000 0; popz.v; exit.e"));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(nodes, std::vector<std::string>({"0:" + std::to_string(abs), "end", "1:77", "end"}));
}

// The trace option names each run and script call on the debug console;
// the disassembly option lists the run's buffer there first.
TEST_F(VMSteppingTest, TraceAndDisassemblyOptions) {
  CCode* callee = Code("exit.e");
  callee->m_name = "vm_step_callee";
  Scripts().push_back(callee);
  CCode* main = Code("call.i 100000 0; popz.v; exit.e");
  main->m_name = "vm_step_main";
  CConsoleCapture capture(PlatformConsole::Debug);
  VM_TraceScripts = true;
  Run(main);
  VM_TraceScripts = false;
  EXPECT_EQ(capture.Text(), "script = vm_step_main\nscript call = vm_step_callee\n");
  capture.Clear();
  VM_DisassembleScripts = true;
  Run(main);
  VM_DisassembleScripts = false;
  const std::string listing = capture.Text();
  EXPECT_NE(listing.find("popz.v"), std::string::npos) << listing;
  EXPECT_NE(listing.find("exit.e"), std::string::npos) << listing;
}

// Picking: only when the flag turns on, the first active instance of the
// room's list under the mouse (or -1).
struct PickRoom {
  struct Entry {
    CInstance* instance;
    int32_t id;
    bool active;
    bool hit;
  };
  std::vector<Entry> entries;
  bool flag = false;
  float mouseX = 0;
};

PickRoom& Room() {
  static PickRoom room;
  return room;
}

TEST_F(VMSteppingTest, PickInstanceUnderTheMouse) {
  std::vector<ZqrObjectBase*> objects;
  for (const char* name : {"vm_pick_a", "vm_pick_b", "vm_pick_c"}) objects.push_back(RootedStruct(name));
  Room() = PickRoom{};
  Room().entries = {{Script_Instance(objects[0]), 100001, false, true},
                    {Script_Instance(objects[1]), 100002, true, true},
                    {Script_Instance(objects[2]), 100003, true, true}};
  const PickRoom::Entry* (*find)(CInstance*) = [](CInstance* instance) -> const PickRoom::Entry* {
    for (const PickRoom::Entry& e : Room().entries)
      if (e.instance == instance) return &e;
    return nullptr;
  };
  static const PickRoom::Entry* (*s_find)(CInstance*);
  s_find = find;
  VMDebug_Hooks.pickFlag = [] { return Room().flag; };
  VMDebug_Hooks.mouseToRoom = [](float* x, float* y) {
    *x = Room().mouseX;
    *y = 0;
    return true;
  };
  VMDebug_Hooks.roomInstances = [](bool (*visit)(CInstance*, void*), void* cookie) {
    for (const PickRoom::Entry& e : Room().entries)
      if (!visit(e.instance, cookie)) return;
  };
  VMDebug_Hooks.instanceActive = [](CInstance* i) { return s_find(i)->active; };
  VMDebug_Hooks.collisionPoint = [](CInstance* i, float x, float) { return s_find(i)->hit && x >= 0; };
  VMDebug_Hooks.instanceId = [](CInstance* i) { return s_find(i)->id; };

  Debug_PickedInstance = 7;
  Debug_PickInstance();  // the flag is off: nothing is picked
  EXPECT_EQ(Debug_PickedInstance, 7);
  Room().flag = true;
  Debug_PickInstance();
  EXPECT_EQ(Debug_PickedInstance, 100002);  // the first one is deactivated
  Room().entries[1].hit = false;
  Debug_PickInstance();  // still set: no new pick
  EXPECT_EQ(Debug_PickedInstance, 100002);
  Room().flag = false;
  Debug_PickInstance();
  Room().flag = true;
  Debug_PickInstance();
  EXPECT_EQ(Debug_PickedInstance, 100003);
  Room().flag = false;
  Room().mouseX = -1;
  Debug_PickInstance();
  Room().flag = true;
  Debug_PickInstance();  // nothing under the mouse
  EXPECT_EQ(Debug_PickedInstance, -1);
  Room().flag = false;
  Debug_PickInstance();
}

}  // namespace vm_stepping_test
