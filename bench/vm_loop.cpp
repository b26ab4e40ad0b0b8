// The interpreter's dispatch on a loop of arithmetic and variable access:
// sum = 0; i = 0; while (i < n) { sum = sum + i; i = i + 1 } return sum,
// with sum and i as locals, globals or variables of self, and on recursive
// Fibonacci of 25 (the script call path, also with a locals object made and
// given back by every call), each against the same written as a compiled
// script. items_per_second counts the interpreted version's executed
// instructions (13 per round of the loop), so its inverse is the cost of
// one instruction. Also: a whole incremental collection while a running
// context's value stack gives its words as roots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/script/ScriptRegister.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMStackPool.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/script/vm/vm_assembler.h"

QXL_SCRIPT(bench_vm_fib) {
  const CValue& n = f.Arg(0);
  if (n.Real() < 2) {
    f.Return(n);
    return;
  }
  f.Return(f.Call(qxl_Script_bench_vm_fib, {n - 1}) + f.Call(qxl_Script_bench_vm_fib, {n - 2}));
}

namespace {

constexpr int32_t kRounds = 100000;
constexpr int64_t kInstructionsPerRound = 13;
constexpr double kExpectedSum = double(kRounds) * double(kRounds - 1) / 2;

struct LoopWorld {
  LoopWorld() {
    MemoryManager_EnablePools();
    Script_Register();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    BuiltinVariable_Init();
    sumId = Variable_IdForName("bench_vm_sum");
    iId = Variable_IdForName("bench_vm_i");
    CValue holder = CValue::NewStruct();
    GlobalStruct->SetNamedValue("bench_vm_self", &holder.v, RVALUE_FLAG_ALL_PROPERTIES);
    self = holder.Obj();
  }
  int32_t sumId = 0;
  int32_t iId = 0;
  ZqrObjectBase* self = nullptr;
};

LoopWorld& World() {
  static LoopWorld world;
  return world;
}

// The loop over variables of one scope (-7 local, -5 global, -1 self).
CCode* LoopCode(int32_t scope) {
  const LoopWorld& w = World();
  const std::string s = std::to_string(scope) + " ";
  const std::string sum = s + std::to_string(w.sumId);
  const std::string i = s + std::to_string(w.iId);
  const std::string program =
      "pushi 0; conv.i.v; pop.v.v " + sum + "; pushi 0; conv.i.v; pop.v.v " + i + "; loop: push.v " + i + "; push.d " +
      std::to_string(kRounds) + "; set.d.v <; bf @done; push.v " + sum + "; push.v " + i + "; add.v.v; pop.v.v " + sum +
      "; push.v " + i + "; push.d 1; add.d.v; pop.v.v " + i + "; b @loop; done: push.v " + sum + "; ret.v";
  const std::vector<uint8_t> bytes = vmtest::Assemble(program);
  auto* code = new CCode(0, 0);
  code->m_bytecode = VMBuffer_Create("bench_vm_loop", bytes.data(), uint32_t(bytes.size()), 2, 0, true);
  return code;
}

// One run of the code; its result, or NaN when it gave none.
__attribute__((noinline)) double RunLoopOnce(CCode* code, CInstance* self) {
  CValue result;
  VM_Execute(code, self, self, &result.v, nullptr, 0, nullptr);
  return result.Kind() == VALUE_REAL ? result.v.real : std::nan("");
}

void InterpretedLoop(benchmark::State& state, int32_t scope) {
  CCode* code = LoopCode(scope);
  CInstance* self = Script_Instance(World().self);
  for (auto _ : state) {
    const double sum = RunLoopOnce(code, self);
    benchmark::DoNotOptimize(sum);
    if (sum != kExpectedSum) {
      state.SkipWithError("the interpreted loop gave a wrong sum");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRounds * kInstructionsPerRound);
  delete code;
}

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2) as script 0: 6 instructions
// for n < 2, 14 otherwise.
constexpr int32_t kFibonacciOf = 25;
CCode* g_fibonacci = nullptr;

int64_t FibonacciInstructions(int32_t n) {
  return n < 2 ? 6 : 14 + FibonacciInstructions(n - 1) + FibonacciInstructions(n - 2);
}

// With locals > 0 every call makes (and gives back) a locals object.
void InterpretedFibonacci(benchmark::State& state, int32_t locals) {
  World();
  const std::string arg = "push.v -15 " + std::to_string(BuiltinVariable_Find("argument_relative") + 2);
  const std::vector<uint8_t> bytes = vmtest::Assemble(
      arg + "; push.d 2; set.d.v <; bf @more; " + arg + "; ret.v; more: " + arg +
      "; push.d 1; sub.d.v; call.i 100000 1; " + arg + "; push.d 2; sub.d.v; call.i 100000 1; add.v.v; ret.v");
  g_fibonacci = new CCode(0, 0);
  g_fibonacci->m_bytecode = VMBuffer_Create("bench_vm_fib", bytes.data(), uint32_t(bytes.size()), locals, 1, true);
  const VMHooks saved = VM_Hooks;
  VM_Hooks.scriptCode = [](int32_t index, CCode** code, uint32_t* codeWord) {
    *code = g_fibonacci;
    *codeWord = 0;
    return index == 0;
  };
  const std::vector<uint8_t> callBytes =
      vmtest::Assemble("push.d " + std::to_string(kFibonacciOf) + "; conv.d.v; call.i 100000 1; ret.v");
  auto* call = new CCode(0, 0);
  call->m_bytecode = VMBuffer_Create("bench_vm_fib_call", callBytes.data(), uint32_t(callBytes.size()), 0, 0, true);
  for (auto _ : state) {
    const double fib = RunLoopOnce(call, nullptr);
    benchmark::DoNotOptimize(fib);
    if (fib != 75025.0) {
      state.SkipWithError("the interpreted Fibonacci gave a wrong number");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FibonacciInstructions(kFibonacciOf));
  VM_Hooks = saved;
  delete call;
  delete g_fibonacci;
  g_fibonacci = nullptr;
}
void BM_InterpretedFibonacci(benchmark::State& state) { InterpretedFibonacci(state, 0); }
BENCHMARK(BM_InterpretedFibonacci)->Unit(benchmark::kMillisecond);
void BM_InterpretedFibonacciWithLocals(benchmark::State& state) { InterpretedFibonacci(state, 1); }
BENCHMARK(BM_InterpretedFibonacciWithLocals)->Unit(benchmark::kMillisecond);

void BM_CompiledFibonacci(benchmark::State& state) {
  World();
  for (auto _ : state) {
    CValue result;
    CValue n{double(kFibonacciOf)};
    RValue* args[1] = {&n.v};
    qxl_Script_bench_vm_fib(nullptr, nullptr, &result.v, 1, args);
    const double fib = result.Real();
    benchmark::DoNotOptimize(fib);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FibonacciInstructions(kFibonacciOf));
}
BENCHMARK(BM_CompiledFibonacci)->Unit(benchmark::kMillisecond);

void BM_InterpretedLoopLocals(benchmark::State& state) { InterpretedLoop(state, -7); }
BENCHMARK(BM_InterpretedLoopLocals)->Unit(benchmark::kMillisecond);

void BM_InterpretedLoopGlobals(benchmark::State& state) { InterpretedLoop(state, -5); }
BENCHMARK(BM_InterpretedLoopGlobals)->Unit(benchmark::kMillisecond);

void BM_InterpretedLoopSelf(benchmark::State& state) { InterpretedLoop(state, -1); }
BENCHMARK(BM_InterpretedLoopSelf)->Unit(benchmark::kMillisecond);

// The same loop as compiled code: values in locals of the native frame,
// and variables of self through their references. Items are counted as the
// interpreted loop's instructions, so the two rates compare directly.
void BM_CompiledLoopLocals(benchmark::State& state) {
  for (auto _ : state) {
    CValue sum(0.0), i(0.0);
    while (i < double(kRounds)) {
      sum = sum + i;
      i = i + 1;
    }
    benchmark::DoNotOptimize(sum.v.real);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRounds * kInstructionsPerRound);
}
BENCHMARK(BM_CompiledLoopLocals)->Unit(benchmark::kMillisecond);

void BM_CompiledLoopSelf(benchmark::State& state) {
  const LoopWorld& w = World();
  const CVarRef sum(w.self, w.sumId), i(w.self, w.iId);
  for (auto _ : state) {
    sum = CValue(0.0);
    i = CValue(0.0);
    while (i.Real() < double(kRounds)) {
      sum = sum.Get() + i.Get();
      i = i.Get() + 1;
    }
    benchmark::DoNotOptimize(sum.Real());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRounds * kInstructionsPerRound);
}
BENCHMARK(BM_CompiledLoopSelf)->Unit(benchmark::kMillisecond);

// Collections while interpreted code runs: a settled world of 100,000 live
// structs in 1,000 holders is collected whole by incremental steps of 1 ms
// with a running context current, so that every marking step also gives
// the words of its full 32 KiB value stack (raw numbers) as roots. The
// counter is the number of steps of one collection.
void BM_CollectionUnderInterpretedCode(benchmark::State& state) {
  World();
  CRealClock clock;  // step deadlines on the real clock whatever the backend
  CClockOverride use(&clock);
  GC_SetTorture(false);
  GC_SetStepValidation(false);
  std::vector<int32_t> memberIds;
  for (int32_t m = 0; m < 100; ++m) memberIds.push_back(Variable_IdForName(("bench_vm_m" + std::to_string(m)).c_str()));
  std::vector<ZqrObjectBase*> holders;
  for (int32_t h = 0; h < 1000; ++h) {
    CValue holder = CValue::NewStruct();
    GlobalContainer_Add(holder.Obj());
    for (int32_t id : memberIds) {
      CValue member = CValue::NewStruct();
      holder.Obj()->SetVariable(id, ARRAY_INDEX_NONE, &member.v);
    }
    holders.push_back(holder.Obj());
  }
  alignas(16) static uint8_t block[VM_STACK_BLOCK_SIZE];
  for (size_t i = 0; i + 8 <= sizeof block; i += 8) {
    const double number = double(i) * 1.5;
    std::memcpy(block + i, &number, 8);
  }
  VMContext ctx{};
  ctx.stackBlock = block;
  ctx.stackSize = sizeof block;
  ctx.sp = block;
  VM_CurrentContext = &ctx;
  const int64_t savedBudget = GC_GetTargetFrameTime();
  GC_SetTargetFrameTime(1000);
  int32_t frame = GC_Frame();
  int64_t steps = 0;
  for (auto _ : state) {
    do {
      GC_RunCollection(GC_GENERATIONS - 1, ++frame, false);
      ++steps;
    } while (GC_InProgress());
  }
  state.counters["steps"] = double(steps) / double(state.iterations());
  GC_SetTargetFrameTime(savedBudget);
  VM_CurrentContext = nullptr;
  for (ZqrObjectBase* holder : holders) ObjectContainer_Remove(holder);
}
BENCHMARK(BM_CollectionUnderInterpretedCode)->Unit(benchmark::kMillisecond);

}  // namespace
