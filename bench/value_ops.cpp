// Per-operation cost of the dynamic value's hot paths: copies, arithmetic,
// comparison and string assign/release. Every string release takes
// MemoryManagerMutex, so the string cases include that lock (measured alone
// in BM_MemoryManagerMutex for reference).
#include <benchmark/benchmark.h>

#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"
#include "engine/value/ValueOps.h"

namespace {

// As in a running game: small blocks come from the pools.
const bool g_poolsEnabled = [] {
  MemoryManager_EnablePools();
  return true;
}();

RValue Real(double d) {
  RValue v;
  v.flags = 0;
  return *RValue_InitReal(&v, d);
}

void BM_AssignReal(benchmark::State& state) {
  RValue src = Real(1.5), dst = Real(0);
  for (auto _ : state) {
    RValue_Assign(&dst, &src);
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AssignReal);

// Assigning a string over a string: one increment and one locked release.
void BM_AssignString(benchmark::State& state) {
  RValue a, b;
  a.flags = b.flags = 0;
  RValue_InitString(&a, "first");
  RValue_InitString(&b, "second");
  RValue* from[2] = {&a, &b};
  RValue dst;
  RValue_CopyConstruct(&dst, &a);
  int k = 0;
  for (auto _ : state) {
    RValue_Assign(&dst, from[k ^= 1]);
    benchmark::ClobberMemory();
  }
  RValue_Free(&dst);
  RValue_Free(&a);
  RValue_Free(&b);
}
BENCHMARK(BM_AssignString);

// Taking and dropping a reference to a shared string (the release locks).
void BM_StringCopyRelease(benchmark::State& state) {
  RValue s;
  s.flags = 0;
  RValue_InitString(&s, "shared text");
  for (auto _ : state) {
    RValue t;
    RValue_CopyConstruct(&t, &s);
    RValue_Free(&t);
    benchmark::ClobberMemory();
  }
  RValue_Free(&s);
}
BENCHMARK(BM_StringCopyRelease);

// A new string record with its text, then its release.
void BM_StringCreateRelease(benchmark::State& state) {
  for (auto _ : state) {
    RValue t;
    t.flags = 0;
    RValue_InitString(&t, "a short string");
    RValue_Free(&t);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StringCreateRelease);

// A constant string: one record, no text copy.
void BM_WrapConstStringRelease(benchmark::State& state) {
  for (auto _ : state) {
    RValue t;
    t.flags = 0;
    RValue_WrapConstString(&t, "constant");
    RValue_Free(&t);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WrapConstStringRelease);

void BM_MemoryManagerMutex(benchmark::State& state) {
  for (auto _ : state) {
    MemoryManagerMutex_Lock();
    MemoryManagerMutex_Unlock();
  }
}
BENCHMARK(BM_MemoryManagerMutex);

void BM_AddReal(benchmark::State& state) {
  RValue a = Real(1.25), b = Real(2.5);
  for (auto _ : state) {
    RValue out;
    RValue_Add(&out, &a, &b);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_AddReal);

void BM_AddAssignInt32(benchmark::State& state) {
  RValue a, b;
  a.flags = b.flags = 0;
  RValue_InitInt32(&a, 0);
  RValue_InitInt32(&b, 3);
  for (auto _ : state) {
    RValue_AddAssign(&a, &b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_AddAssignInt32);

void BM_AddIntConstant(benchmark::State& state) {
  RValue a;
  a.flags = 0;
  RValue_InitInt32(&a, 5);
  for (auto _ : state) {
    RValue out;
    RValue_AddInt(&out, &a, 1);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_AddIntConstant);

void BM_ConcatStrings(benchmark::State& state) {
  RValue a, b;
  a.flags = b.flags = 0;
  RValue_InitString(&a, "hello ");
  RValue_InitString(&b, "world");
  for (auto _ : state) {
    RValue out;
    RValue_Add(&out, &a, &b);
    RValue_Free(&out);
  }
  RValue_Free(&a);
  RValue_Free(&b);
}
BENCHMARK(BM_ConcatStrings);

void BM_CompareReals(benchmark::State& state) {
  RValue a = Real(1.0), b = Real(1.000001);
  for (auto _ : state) benchmark::DoNotOptimize(RValue_Equal(&a, &b));
}
BENCHMARK(BM_CompareReals);

void BM_CompareRealInt32(benchmark::State& state) {
  RValue a = Real(3.0), b;
  b.flags = 0;
  RValue_InitInt32(&b, 3);
  for (auto _ : state) benchmark::DoNotOptimize(RValue_Less(&a, &b));
}
BENCHMARK(BM_CompareRealInt32);

void BM_CompareStrings(benchmark::State& state) {
  RValue a, b;
  a.flags = b.flags = 0;
  RValue_InitString(&a, "alpha beta");
  RValue_InitString(&b, "alpha beth");
  for (auto _ : state) benchmark::DoNotOptimize(RValue_Equal(&a, &b));
  RValue_Free(&a);
  RValue_Free(&b);
}
BENCHMARK(BM_CompareStrings);

// An owner writing its own array in place.
void BM_ArrayElementWrite(benchmark::State& state) {
  int owner = 0;
  ArrayOwnerContext = &owner;
  RValue arr = Real(0);
  RValue x = Real(1);
  for (int32_t i = 0; i < 64; ++i) RValue_ArrayAssign(&arr, &x, nullptr, i);
  int32_t i = 0;
  for (auto _ : state) {
    RValue_ArrayAssign(&arr, &x, nullptr, i);
    i = (i + 1) & 63;
  }
  CountedArray* record = arr.arr;
  RValue_Free(&arr);
  if (!record->holder) Array_FreeRecord(record);
  ArrayOwnerContext = nullptr;
}
BENCHMARK(BM_ArrayElementWrite);

}  // namespace
