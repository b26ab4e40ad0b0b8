// Throughput of the engine's checksums, digests, string hash and base64 codec
// on a small (1 KiB) and a large (1 MiB) input, the CRC against zlib's. Every
// run hashes the same deterministic bytes, so results are comparable between
// builds.
#include "engine/value/Hash.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "bench/RatioTimer.h"

namespace {

std::vector<uint8_t> MakeInput(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 0x12345678u;
  for (uint8_t& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = uint8_t(x >> 24);
  }
  return bytes;
}

// Against zlib's crc32 over the same bytes (counter ratio; the engine's
// variant differs only in the final inversion).
void Crc32(benchmark::State& state) {
  const std::vector<uint8_t> input = MakeInput(size_t(state.range(0)));
  CRC32_InitTable();
  constexpr int kRepeats = 16;
  CRatioTimer timer(kRepeats * state.range(0));
  for (auto _ : state) {
    timer.Engine([&] {
      for (int r = 0; r < kRepeats; ++r) benchmark::DoNotOptimize(CRC32_Bytes(input.data(), int64_t(input.size())));
    });
    timer.Baseline(state, [&] {
      for (int r = 0; r < kRepeats; ++r) {
        benchmark::DoNotOptimize(crc32(0L, input.data(), static_cast<uInt>(input.size())));
      }
    });
  }
  timer.Report(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * kRepeats * state.range(0));
}

void Md5(benchmark::State& state) {
  const std::vector<uint8_t> input = MakeInput(size_t(state.range(0)));
  for (auto _ : state) {
    MD5Context context;
    MD5_Begin(&context);
    MD5_AddBytes(&context, input.data(), int64_t(input.size()));
    MD5_Finish(&context);
    benchmark::DoNotOptimize(context.digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Sha1(benchmark::State& state) {
  const std::vector<uint8_t> input = MakeInput(size_t(state.range(0)));
  for (auto _ : state) {
    SHA1Context context;
    SHA1_Begin(&context);
    SHA1_AddBytes(&context, input.data(), int64_t(input.size()));
    benchmark::DoNotOptimize(SHA1_Finish(&context));
    benchmark::DoNotOptimize(context.state);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Murmur(benchmark::State& state) {
  const std::vector<uint8_t> input = MakeInput(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MurmurHash3_32(input.data(), int64_t(input.size()), 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Bytes processed counts the raw bytes on both sides, so encode and decode
// figures are comparable.
void Base64Encode(benchmark::State& state) {
  const std::vector<uint8_t> input = MakeInput(size_t(state.range(0)));
  std::vector<char> text(input.size() * 4 / 3 + 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Base64_EncodeToBuffer(input.data(), int32_t(input.size()), text.data(), int32_t(text.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Base64Decode(benchmark::State& state) {
  const std::vector<uint8_t> input = MakeInput(size_t(state.range(0)));
  std::vector<char> text(input.size() * 4 / 3 + 4);
  Base64_EncodeToBuffer(input.data(), int32_t(input.size()), text.data(), int32_t(text.size()));
  std::vector<uint8_t> output(input.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Base64_DecodeToBuffer(text.data(), int32_t(output.size()), output.data(), true));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(Crc32)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Md5)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Sha1)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Murmur)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Base64Encode)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Base64Decode)->Arg(1 << 10)->Arg(1 << 20);
