// json_stringify of an array whose sub-arrays are shared level after level
// (var a = [1]; repeat (levels) a = [a, a]). Every level doubles the text:
// 16 levels still convert (about 2^18 values along every path); at 22 and 24
// levels the value bound (2^22 values) is met by the walk that measures the
// value, before any JSON is made, and the call ends with the bound's error.
// Counters: text_bytes (0 when refused), refused, rss_growth_MiB (growth of
// the process's peak resident size while the benchmark ran).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>

#include "engine/data/DataRegister.h"
#include "engine/data/Json.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

using Body = void (*)(RValue*, CInstance*, CInstance*, int32_t, RValue*);

Body JsonSharedBody(const char* name) {
  static const bool registered = (Data_Register(), true);
  (void)registered;
  std::size_t count = 0;
  const BuiltinListEntry* list = Json_BuiltinList(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(list[i].name, name) == 0) return list[i].function;
  }
  return nullptr;
}

struct SharedValue {
  RValue v;
  SharedValue() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~SharedValue() { RValue_Free(&v); }
};

void ParseInto(SharedValue* out, const char* text) {
  SharedValue arg;
  RValue_InitString(&arg.v, text);
  JsonSharedBody("json_parse")(&out->v, nullptr, nullptr, 1, &arg.v);
}

int64_t PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_JsonStringifySharedArrays(benchmark::State& state) {
  Body stringify = JsonSharedBody("json_stringify");
  SharedValue a;
  ParseInto(&a, "[1]");
  for (int64_t level = 0; level < state.range(0); ++level) {
    SharedValue pair;
    ParseInto(&pair, "[0, 0]");
    RValue_ArraySetElement(&pair.v, &a.v, nullptr, 0);
    RValue_ArraySetElement(&pair.v, &a.v, nullptr, 1);
    RValue_Assign(&a.v, &pair.v);
  }
  const int64_t rssBefore = PeakRssKiB();
  size_t textBytes = 0;
  bool refused = false;
  for (auto _ : state) {
    SharedValue text;
    // The bound's error is kept pending instead of thrown, as under a
    // script's error suppression; the result is then "null".
    ErrorsSuppressed = true;
    ScriptErrorPending = false;
    stringify(&text.v, nullptr, nullptr, 1, &a.v);
    refused = ScriptErrorPending;
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    const char* written = RValue_StringText(&text.v);
    textBytes = refused || written == nullptr ? 0 : std::strlen(written);
    benchmark::DoNotOptimize(textBytes);
  }
  state.counters["text_bytes"] = double(textBytes);
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["rss_growth_MiB"] = double(PeakRssKiB() - rssBefore) / 1024.0;
}

}  // namespace

BENCHMARK(BM_JsonStringifySharedArrays)->Arg(16)->Arg(22)->Arg(24)->Unit(benchmark::kMillisecond);
