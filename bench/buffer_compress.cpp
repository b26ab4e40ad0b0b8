// Throughput of zlib compression and decompression of a buffer's whole
// contents, over 1 MiB of text-like (compressible) and noise
// (incompressible) bytes, where the content sets the speed and the ratio.
// Digests and base64 of the same bytes are timed in hash.cpp. Inputs come
// from a fixed seed so that results compare across builds; the "MB/s"
// counter is in decimal megabytes per second of input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/value/MemoryManager.h"

namespace {

constexpr int32_t kSize = 1 << 20;

enum Content { kText = 0, kNoise = 1 };

std::unique_ptr<IBuffer> MakeInput(int64_t content) {
  auto b = std::make_unique<Buffer_Standard>(kSize, BUFFER_FIXED, 1);
  static const char* const kWords[] = {"road ", "fuel=", "42 ", "cash ", "17;", "car ", "health ", "88\n",
                                       "motel ", "map ", "quest ", "item ", "skill ", "0 ", "1 ", "route "};
  uint32_t state = 0x9E3779B9u;
  int32_t i = 0;
  while (i < kSize) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    if (content == kNoise) {
      b->data[i++] = static_cast<uint8_t>(state);
      continue;
    }
    for (const char* w = kWords[state & 15]; *w != '\0' && i < kSize; ++w) b->data[i++] = static_cast<uint8_t>(*w);
  }
  b->usedSize = kSize;
  return b;
}

void Report(benchmark::State& state, int64_t bytesPerIteration) {
  const int64_t total = static_cast<int64_t>(state.iterations()) * bytesPerIteration;
  state.SetBytesProcessed(total);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(total) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Compress(benchmark::State& state) {
  auto b = MakeInput(state.range(0));
  int32_t length = 0;
  for (auto _ : state) {
    uint8_t* packed = b->Compress(0, -1, &length);
    benchmark::DoNotOptimize(packed);
    MemoryManager_Release(packed);
  }
  state.counters["ratio"] = static_cast<double>(length) / kSize;
  Report(state, kSize);
}

// Rate of decompressed output, the size the caller asked for.
void BM_Decompress(benchmark::State& state) {
  auto b = MakeInput(state.range(0));
  int32_t length = 0;
  uint8_t* packed = b->Compress(0, -1, &length);
  Buffer_Standard stream(packed, length, BUFFER_GROW, 1, true);
  for (auto _ : state) {
    int32_t out = 0;
    uint8_t* unpacked = stream.Decompress(&out);
    benchmark::DoNotOptimize(unpacked);
    MemoryManager_Release(unpacked);
  }
  Report(state, kSize);
}

void Contents(benchmark::internal::Benchmark* b) {
  b->ArgName("noise")->Arg(kText)->Arg(kNoise)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Compress)->Apply(Contents);
BENCHMARK(BM_Decompress)->Apply(Contents);

}  // namespace
