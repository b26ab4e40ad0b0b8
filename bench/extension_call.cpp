// Cost of a call into a native library function through its record: the
// marshalled call with two reals, one with a text argument and text result
// (copied into a new string), against a built-in called by index with the
// same two reals.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/data/DataRegister.h"
#include "engine/data/FileRoots.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/extensions/NativeLibrary.h"

namespace {

// Takes the place of the native add in the built-in case: both operands go through the argument
// getter, so 1.5 and 2.5 give 4.0.
void BenchExtAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, ZqrGR(args, 0) + ZqrGR(args, 1));
}

// Ids stay at -1 until the constructor fills them, and the native benchmarks read a negative id as
// a failed load.
struct ExtensionWorld {
  int32_t add = -1;
  int32_t text = -1;
  int32_t builtin = -1;
  ExtensionWorld() {
    Data_Register();
    const std::string library = EXT_TEST_LIBRARY;
    const size_t slash = library.rfind('/');
    // Splits at the last slash, so "/a/b/x.so" gives directory "/a/b" and name "x.so". The
    // directory is set before the defines below, which pass only the bare name.
    LoadSave_SetProgramDirectory(library.substr(0, slash).c_str());
    const std::string name = library.substr(slash + 1);
    const int32_t reals[2] = {DLL_TYPE_REAL, DLL_TYPE_REAL};
    const int32_t texts[1] = {DLL_TYPE_STRING};
    add = DLL_Define(name.c_str(), "ext_add", 0, 2, reals, DLL_TYPE_REAL);
    text = DLL_Define(name.c_str(), "s_s", 0, 1, texts, DLL_TYPE_STRING);
    BuiltinFunction_Register("bench_ext_add", &BenchExtAdd, 2);
    builtin = BuiltinFunction_IndexOf("bench_ext_add");
  }
};

// The static is built on the first call and then shared, so loading and registration happen once,
// outside the timed loops.
ExtensionWorld& EnsureExtensionWorld() {
  static ExtensionWorld world;
  return world;
}

void BM_NativeTwoReals(benchmark::State& state) {
  const ExtensionWorld& w = EnsureExtensionWorld();
  // No return is needed: after SkipWithError the loop below runs zero times, so the negative id is
  // never called.
  if (w.add < 0) state.SkipWithError("the test library did not load");
  CValue args[2] = {CValue(1.5), CValue(2.5)};
  CValue result;
  for (auto _ : state) {
    // The callee steps through an RValue array, so CValue must add nothing to the size of its v.
    DLL_CallFunction(nullptr, nullptr, w.add, 2, &args[0].v, &result.v);
    benchmark::DoNotOptimize(result.v.real);
  }
}
BENCHMARK(BM_NativeTwoReals);

void BM_NativeText(benchmark::State& state) {
  const ExtensionWorld& w = EnsureExtensionWorld();
  if (w.text < 0) state.SkipWithError("the test library did not load");
  CValue arg("road");
  CValue result;
  for (auto _ : state) {
    DLL_CallFunction(nullptr, nullptr, w.text, 1, &arg.v, &result.v);
    benchmark::DoNotOptimize(result.v.str);
  }
}
BENCHMARK(BM_NativeText);

void BM_BuiltinTwoReals(benchmark::State& state) {
  const ExtensionWorld& w = EnsureExtensionWorld();
  CValue args[2] = {CValue(1.5), CValue(2.5)};
  CValue result;
  for (auto _ : state) {
    // The index was looked up during setup, so no name search is timed here.
    BuiltinFunction_Invoke(w.builtin, &result.v, nullptr, nullptr, 2, &args[0].v);
    benchmark::DoNotOptimize(result.v.real);
  }
}
BENCHMARK(BM_BuiltinTwoReals);

}  // namespace
