// JSON both ways on the sizes a save might reach: json_stringify and
// json_parse of a struct of about 1 MB of text (ten thousand records of
// mixed members under one array), and json_encode and json_decode of a map
// of 10^4 entries. Each body is called directly, as compiled scripts call a
// built-in; the inputs are made once, the same on every run. No collection
// runs here, so parsed structs stay allocated: the parse times include the
// memory growth a frame without collection would see.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/RatioTimer.h"
#include "engine/data/DataRegister.h"
#include "engine/data/DsCore.h"
#include "engine/data/Json.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/MemoryManager.h"

namespace {

using Body = void (*)(RValue*, CInstance*, CInstance*, int32_t, RValue*);

Body JsonBody(const char* name) {
  // Small blocks come from the size-class pools, as in the running game.
  static const bool registered = (Bench_KeepHeapMapped(), MemoryManager_EnablePools(), Data_Register(), true);
  (void)registered;
  std::size_t count = 0;
  const BuiltinListEntry* list = Json_BuiltinList(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(list[i].name, name) == 0) return list[i].function;
  }
  return nullptr;
}

// About 1 MB: {"records":[{"id":0,"name":"record 0","x":0.25,...},...]}.
std::string BigText() {
  std::string text = "{\"records\":[";
  for (int i = 0; i < 10000; ++i) {
    if (i > 0) text += ",";
    text += "{\"id\":" + std::to_string(i) + ",\"name\":\"record " + std::to_string(i) +
            "\",\"x\":" + std::to_string(i * 0.25) + ",\"alive\":true,\"tags\":[\"a\",\"b\",\"c\"],\"pad\":\"" +
            std::string(20, 'p') + "\"}";
  }
  return text + "]}";
}

struct Value {
  RValue v;
  Value() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~Value() { RValue_Free(&v); }
};

void BM_JsonStringifyStruct(benchmark::State& state) {
  Body parse = JsonBody("json_parse");
  Body stringify = JsonBody("json_stringify");
  Value text, value;
  RValue_InitString(&text.v, BigText().c_str());
  parse(&value.v, nullptr, nullptr, 1, &text.v);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Value out;
    stringify(&out.v, nullptr, nullptr, 1, &value.v);
    bytes = std::strlen(RValue_StringText(&out.v));
    benchmark::DoNotOptimize(out.v.str);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_JsonStringifyStruct)->Unit(benchmark::kMillisecond);

void BM_JsonParseStruct(benchmark::State& state) {
  Body parse = JsonBody("json_parse");
  const std::string big = BigText();
  Value text;
  RValue_InitString(&text.v, big.c_str());
  for (auto _ : state) {
    Value out;
    parse(&out.v, nullptr, nullptr, 1, &text.v);
    benchmark::DoNotOptimize(out.v.obj);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.size()));
}
BENCHMARK(BM_JsonParseStruct)->Unit(benchmark::kMillisecond);

std::string MapText() {
  std::string text = "{";
  for (int i = 0; i < 10000; ++i) {
    if (i > 0) text += ",";
    text += "\"key" + std::to_string(i) + "\":" + (i % 2 ? std::to_string(i) : "\"value " + std::to_string(i) + "\"");
  }
  return text + "}";
}

void BM_JsonEncodeMap(benchmark::State& state) {
  Body decode = JsonBody("json_decode");
  Body encode = JsonBody("json_encode");
  Value text, map;
  RValue_InitString(&text.v, MapText().c_str());
  decode(&map.v, nullptr, nullptr, 1, &text.v);
  for (auto _ : state) {
    Value out;
    encode(&out.v, nullptr, nullptr, 1, &map.v);
    benchmark::DoNotOptimize(out.v.str);
  }
  DS_FreeAll();
}
BENCHMARK(BM_JsonEncodeMap)->Unit(benchmark::kMillisecond);

void BM_JsonDecodeMap(benchmark::State& state) {
  Body decode = JsonBody("json_decode");
  Value text;
  RValue_InitString(&text.v, MapText().c_str());
  for (auto _ : state) {
    Value map;
    decode(&map.v, nullptr, nullptr, 1, &text.v);
    benchmark::DoNotOptimize(map.v.i64);
    state.PauseTiming();
    DS_FreeAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_JsonDecodeMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
