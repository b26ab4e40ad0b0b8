// String built-ins on texts of 10^2 to 10^6 bytes, called through the
// built-in table as scripts call them: concatenation (two halves, and an
// array of words), string_pos of a needle at the end, string_replace_all of
// a frequent word, and string_split on a frequent delimiter. Each should
// scale linearly with the text; bytes per second make that visible.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/Nursery.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

namespace {

// Words with some two- and three-byte characters, commas and spaces.
std::string MakeText(size_t bytes) {
  static const char* const kWords[] = {"the",   "caf\xC3\xA9", "road", "trip",   "10\xE2\x82\xAC", "map",
                                       "gas",   "the",         "car",  "motel", "na\xC3\xAFve",   "sky"};
  std::string text;
  size_t k = 0;
  while (text.size() < bytes) {
    text += kWords[k % 12];
    text += (k % 5 == 4) ? ", " : " ";
    ++k;
  }
  text.resize(bytes);
  // Never end inside a character.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80)) text.pop_back();
  return text;
}

struct CWorld {
  CWorld() {
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    BuiltinFunction_Free();
    CoreGroup_Register();
  }
  ~CWorld() {
    BuiltinFunction_Free();
    Nursery_Reset();
    GC_Shutdown();
  }
};

struct CValueHolder {
  RValue v;
  CValueHolder() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  explicit CValueHolder(const std::string& text) {
    v.flags = 0;
    RValue_InitString(&v, text.c_str());
  }
  CValueHolder(const CValueHolder&) = delete;
  CValueHolder& operator=(const CValueHolder&) = delete;
  ~CValueHolder() { RValue_Free(&v); }
};

// Runs the built-in once per iteration on byte copies of the arguments.
void Run(benchmark::State& state, const char* name, std::vector<RValue> args, size_t bytes, bool makesArrays) {
  const int32_t index = BuiltinFunction_IndexOf(name);
  CValueHolder result;
  int64_t n = 0;
  for (auto _ : state) {
    BuiltinFunction_Invoke(index, &result.v, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    benchmark::DoNotOptimize(result.v.ptr);
    if (makesArrays && (++n & 15) == 0) {
      // Dropped result arrays wait for the collector, as between frames.
      state.PauseTiming();
      RValue_Free(&result.v);
      RValue_InitUndefined(&result.v);
      GC_Collect(4);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_StringConcat(benchmark::State& state) {
  CWorld world;
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  CValueHolder left(text.substr(0, text.size() / 2));
  CValueHolder right(text.substr(text.size() / 2));
  Run(state, "string_concat", {left.v, right.v}, text.size(), false);
}
BENCHMARK(BM_StringConcat)->RangeMultiplier(10)->Range(100, 1000000);

void BM_StringConcatExt(benchmark::State& state) {
  CWorld world;
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  CValueHolder words;
  words.v.kind = VALUE_ARRAY;
  words.v.arr = Array_Create();
  int32_t count = 0;
  for (size_t from = 0; from < text.size(); from += 8) {
    CValueHolder word(text.substr(from, 8));
    RValue_ArraySetElement(&words.v, &word.v, nullptr, count++);
  }
  Run(state, "string_concat_ext", {words.v}, text.size(), false);
}
BENCHMARK(BM_StringConcatExt)->RangeMultiplier(10)->Range(100, 1000000);

void BM_StringPos(benchmark::State& state) {
  CWorld world;
  const std::string text = MakeText(static_cast<size_t>(state.range(0))) + "needle";
  CValueHolder haystack(text);
  CValueHolder needle("needle");
  Run(state, "string_pos", {needle.v, haystack.v}, text.size(), false);
}
BENCHMARK(BM_StringPos)->RangeMultiplier(10)->Range(100, 1000000);

void BM_StringReplaceAll(benchmark::State& state) {
  CWorld world;
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  CValueHolder source(text);
  CValueHolder word("the");
  CValueHolder replacement("a");
  Run(state, "string_replace_all", {source.v, word.v, replacement.v}, text.size(), false);
}
BENCHMARK(BM_StringReplaceAll)->RangeMultiplier(10)->Range(100, 1000000);

void BM_StringSplit(benchmark::State& state) {
  CWorld world;
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  CValueHolder source(text);
  CValueHolder delimiter(", ");
  Run(state, "string_split", {source.v, delimiter.v}, text.size(), true);
}
BENCHMARK(BM_StringSplit)->RangeMultiplier(10)->Range(100, 1000000);

}  // namespace
