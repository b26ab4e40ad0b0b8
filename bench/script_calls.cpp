// Cost of the calls compiled scripts make through the authoring layer: a
// built-in through its binding (argument pointer table, byte copy,
// CurrentBuiltin), a script-to-script call (callee frame: array owner and
// stack-trace frame), a bound method value, and the plain native call as the
// floor.
#include <benchmark/benchmark.h>

#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

QXL_BUILTIN(bench_add);

// Shared by the script-call and bound-method benchmarks, so the two differ in the way of calling
// and not in the work done; 1.5 and 2.5 give 4.
QXL_SCRIPT(bench_callee) {
  f.Return(f.Arg(0) + f.Arg(1));
}

namespace {

void BenchAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, ZqrGR(args, 0) + ZqrGR(args, 1));
}

// Reads the real field directly with no check of the value's kind, so both arguments must already
// hold reals. Returns the result slot it was given.
RValue* PlainCallee(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  RValue_SetReal(result, args[0]->real + args[1]->real);
  return result;
}

struct World {
  World() {
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    BuiltinFunction_Register("bench_add", &BenchAdd, 2);
    ScriptRegistry_UseWithoutDataFile();
  }
};

// The function-local static builds the world on the first call only. The library may enter a
// benchmark function several times while it settles the iteration count, and the tables and the
// built-in must not be registered again each time.
World& EnsureWorld() {
  static World world;
  return world;
}

void BM_BuiltinCall(benchmark::State& state) {
  EnsureWorld();
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "bench", 1);
  // Made once outside the loop, so constructing the operands is not part of the measured call.
  CValue a(1.5), b(2.5);
  for (auto _ : state) {
    CValue sum = f.Call(fn_bench_add, {a, b});
    benchmark::DoNotOptimize(sum.v.real);
  }
}
BENCHMARK(BM_BuiltinCall);

void BM_ScriptCall(benchmark::State& state) {
  EnsureWorld();
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "bench", 1);
  CValue a(1.5), b(2.5);
  for (auto _ : state) {
    CValue sum = f.Call(qxl_Script_bench_callee, {a, b});
    benchmark::DoNotOptimize(sum.v.real);
  }
}
BENCHMARK(BM_ScriptCall);

void BM_BoundMethodCall(benchmark::State& state) {
  EnsureWorld();
  CValue holder = CValue::NewStruct();
  // The global struct now refers to the holder too, so it stays reachable from there while the
  // method bound to it is being called.
  GlobalStruct->SetNamedValue("bench_holder", &holder.v, RVALUE_FLAG_ALL_PROPERTIES);
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "bench", 1);
  CValue method = CValue::Method(qxl_Script_bench_callee, holder.Obj());
  CValue a(1.5), b(2.5);
  for (auto _ : state) {
    CValue sum = f.CallMethod(method, {a, b});
    benchmark::DoNotOptimize(sum.v.real);
  }
}
BENCHMARK(BM_BoundMethodCall);

void BM_PlainNativeCall(benchmark::State& state) {
  RValue a, b, result;
  a.flags = b.flags = result.flags = 0;
  RValue_InitReal(&a, 1.5);
  RValue_InitReal(&b, 2.5);
  RValue_InitReal(&result, 0);
  RValue* args[2] = {&a, &b};
  // The volatile pointer is read again on each iteration, which keeps the compiler from inlining
  // the addition and leaves a real indirect call to measure.
  ScriptFunction volatile callee = &PlainCallee;
  for (auto _ : state) {
    callee(nullptr, nullptr, &result, 2, args);
    benchmark::DoNotOptimize(result.real);
  }
}
BENCHMARK(BM_PlainNativeCall);

}  // namespace
