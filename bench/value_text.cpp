// Value text hot paths: number to text (engine form and the script
// language's shortest form), text to number (the engine parser and the
// script-language ToNumber), and a serialise / deserialise round trip of a
// mixed array through a grow buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/data/ValueSerialise.h"
#include "engine/value/ValueText.h"
#include "engine/value/VariableNames.h"

namespace {

// The loop picks an entry with i++ & 7, so the table must hold exactly eight: index 7 gives
// -7.25e-5 and index 8 wraps to 0.0.
const double kNumbers[] = {0.0, 1.5, -42.0, 3.14159265358979, 1e20, 123456789.0, 0.1, -7.25e-5};

void BM_RealToEngineText(benchmark::State& state) {
  TextBuffer text{nullptr, 0, 0};
  RValue v;
  v.flags = 0;
  size_t i = 0;
  for (auto _ : state) {
    RValue_InitReal(&v, kNumbers[i++ & 7]);
    // Only the length goes back to zero; the storage stays with the buffer, so later rounds write
    // over it and it is freed once after the loop.
    text.length = 0;
    TextBuffer_AppendValue(&text, &v);
    benchmark::DoNotOptimize(text.data);
  }
  TextBuffer_Free(&text);
}
BENCHMARK(BM_RealToEngineText);

void BM_RealToShortestText(benchmark::State& state) {
  char out[40];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Real_FormatShortest(kNumbers[i++ & 7], out));
  }
}
BENCHMARK(BM_RealToShortestText);

// Also eight entries, for the same mask and for the eight strings that BM_ScriptToNumber builds
// from it.
const char* const kTexts[] = {"0", "1.5", "-42", "3.14159265358979", "0xff_ff", "0b1010_0101", "1e20", "  12"};

void BM_ParseNumber(benchmark::State& state) {
  double d;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(String_ParseNumber(kTexts[i++ & 7], &d));
}
BENCHMARK(BM_ParseNumber);

void BM_ScriptToNumber(benchmark::State& state) {
  // The strings are made before the timed loop and freed after it, so only the conversion is
  // measured.
  std::vector<RValue> strings(8);
  for (size_t k = 0; k < 8; ++k) {
    strings[k].flags = 0;
    RValue_InitString(&strings[k], kTexts[k]);
  }
  RValue out;
  out.flags = 0;
  size_t i = 0;
  for (auto _ : state) {
    JS_ToNumber(&out, &strings[i++ & 7], false);
    benchmark::DoNotOptimize(out.bits);
  }
  for (RValue& s : strings) RValue_Free(&s);
}
BENCHMARK(BM_ScriptToNumber);

void BM_SerialiseRoundTrip(benchmark::State& state) {
  Variable_InitTables(0, 64);
  Object_CreateGlobals(16);
  RValue array;
  array.flags = 0;
  array.arr = Array_Create();
  array.kind = VALUE_ARRAY;
  for (int32_t k = 0; k < state.range(0); ++k) {
    RValue x;
    x.flags = 0;
    // Every third element is a string, starting at 0: with 16 elements, indices 0, 3, 6, 9, 12 and
    // 15 are strings and the other ten are reals.
    if (k % 3 == 0) {
      char text[32];
      std::snprintf(text, sizeof text, "item %d", k);
      RValue_InitString(&x, text);
    } else {
      RValue_InitReal(&x, k * 0.5);
    }
    RValue_ArraySetElement(&array, &x, nullptr, k);
    RValue_Free(&x);
  }
  Buffer_Standard buffer(0, BUFFER_GROW, 1);
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  for (auto _ : state) {
    // Without this rewind each round would append after the last one and the grow buffer would
    // keep growing; the second seek puts the reader at the first byte written.
    buffer.Seek(BUFFER_SEEK_START, 0);
    RValue_Serialise(&array, &buffer);
    buffer.Seek(BUFFER_SEEK_START, 0);
    RValue_Deserialise(&out, &buffer);
    benchmark::DoNotOptimize(out.arr);
  }
  // An element counts once per round, though it is both written and read.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  RValue_Free(&out);
  RValue_Free(&array);
  GC_Shutdown();
}
BENCHMARK(BM_SerialiseRoundTrip)->Arg(16)->Arg(1024);

}  // namespace
