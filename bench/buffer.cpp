// Buffer hot paths: a million typed writes and reads per value type and
// buffer kind, and 1 MiB copies and fills. Every run starts from the same
// state so that results compare across builds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/data/Buffer.h"

namespace {

// Registers typed read and write benchmarks for the pairs of buffer kind and value type, then four
// copies and fills with fixed settings. The kind and type numbers passed at registration reach
// MakeFor and MakeValue, which build the buffer and the value to store. Writes get a new buffer
// each iteration, whereas reads fill one buffer up front and rewind it. All of this is set up by
// the initializer at the end, before main runs.
constexpr int kValues = 1000000;
constexpr int32_t kMiB = 1 << 20;
// With 8-byte values, 511 of them fill 4,088 bytes, so the 512th has 5 bytes before the end and 3
// after the wrap.
constexpr int32_t kWrapSize = 4093;  // odd size: values keep crossing the end

// Both tables are indexed by the BUFFER_ constants, so their order must follow the constants'
// values; the empty first type name fills index 0, which Register does not use.
const char* const kKindNames[] = {"fixed", "grow", "wrap", "fast"};
const char* const kTypeNames[] = {"", "u8", "s8", "u16", "s16", "u32", "s32", "f16",
                                  "f32", "f64", "bool", "string", "u64", "text"};

std::unique_ptr<IBuffer> MakeFor(int32_t kind, int32_t type) {
  // A type size of 0 means no fixed size; 6 bytes then hold "hello" with its terminator. At 8
  // bytes a value the total is 8,000,000, well within int32_t.
  int32_t bytes = kValues * (Buffer_TypeSize(type) == 0 ? 6 : Buffer_TypeSize(type));
  switch (kind) {
    case BUFFER_GROW:
      // Starts empty, so the timed writes include the cost of growing.
      return std::make_unique<Buffer_Standard>(0, BUFFER_GROW, 1);
    case BUFFER_WRAP:
      return std::make_unique<Buffer_Standard>(kWrapSize, BUFFER_WRAP, 1);
    case BUFFER_FAST:
      return std::make_unique<Buffer_Fast>(bytes, BUFFER_FAST, 1);
    default:
      return std::make_unique<Buffer_Standard>(bytes, BUFFER_FIXED, 1);
  }
}

void MakeValue(RValue* v, int32_t type) {
  v->flags = 0;
  // The number 123 fits even s8, whose maximum is 127, so one value serves the numeric types.
  // Callers release the result with RValue_Free.
  if (type == BUFFER_STRING || type == BUFFER_TEXT)
    RValue_InitString(v, "hello");
  else
    RValue_InitReal(v, 123.0);
}

void TypedWrites(benchmark::State& state, int32_t kind, int32_t type) {
  RValue value;
  MakeValue(&value, type);
  for (auto _ : state) {
    // Creating and destroying the buffer stay outside the timing. A new one is needed each time
    // because a fixed buffer has room for just one run of kValues.
    state.PauseTiming();
    auto buffer = MakeFor(kind, type);
    state.ResumeTiming();
    for (int i = 0; i < kValues; ++i) benchmark::DoNotOptimize(buffer->Write(type, &value));
    state.PauseTiming();
    buffer.reset();
    state.ResumeTiming();
  }
  RValue_Free(&value);
  state.SetItemsProcessed(state.iterations() * kValues);
}

void TypedReads(benchmark::State& state, int32_t kind, int32_t type) {
  RValue value;
  MakeValue(&value, type);
  auto buffer = MakeFor(kind, type);
  for (int i = 0; i < kValues; ++i) buffer->Write(type, &value);
  RValue_Free(&value);
  RValue out;
  RValue_InitReal(&out, 0.0);
  out.flags = 0;
  for (auto _ : state) {
    // Without the rewind, a second iteration would start where the first one stopped, at the end
    // of the data for a fixed buffer.
    buffer->Seek(BUFFER_SEEK_START, 0);
    for (int i = 0; i < kValues; ++i) benchmark::DoNotOptimize(buffer->Read(type, &out));
  }
  RValue_Free(&out);
  state.SetItemsProcessed(state.iterations() * kValues);
}

void CopyMiB(benchmark::State& state, bool wrapping) {
  Buffer_Standard source(kMiB, BUFFER_FIXED, 1);
  // Nothing has been written to the source, so its used size is set by hand to cover the full MiB
  // that the rate below counts.
  source.usedSize = kMiB;
  Buffer_Standard dest(kMiB, wrapping ? BUFFER_WRAP : BUFFER_FIXED, 1);
  // A wrapping copy starts mid-buffer and so goes in two pieces.
  int32_t destOffset = wrapping ? kMiB / 2 : 0;
  for (auto _ : state) benchmark::DoNotOptimize(source.Copy(0, -1, &dest, destOffset));
  state.SetBytesProcessed(state.iterations() * kMiB);
}

void FillMiB(benchmark::State& state, int32_t type, int32_t alignment) {
  Buffer_Standard buffer(kMiB, BUFFER_FIXED, alignment);
  RValue value;
  MakeValue(&value, type);
  for (auto _ : state) buffer.Fill(0, -1, type, &value, -1, true);
  RValue_Free(&value);
  // Counts the whole buffer, including bytes that alignment skips: u16 at alignment 4 stores 2
  // bytes in every 4.
  state.SetBytesProcessed(state.iterations() * kMiB);
}

// Thirteen types for three kinds plus u8 for the fast kind give 40 pairs, each with a write and a
// read benchmark.
int Register() {
  for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST}) {
    for (int32_t type = BUFFER_U8; type <= BUFFER_TEXT; ++type) {
      if (kind == BUFFER_FAST && type != BUFFER_U8) continue;  // the fast kind takes only u8
      std::string suffix = std::string(kKindNames[kind]) + "/" + kTypeNames[type];
      benchmark::RegisterBenchmark(("BufferWrite/" + suffix).c_str(), TypedWrites, kind, type)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BufferRead/" + suffix).c_str(), TypedReads, kind, type)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("BufferCopy/1MiB", CopyMiB, false);
  benchmark::RegisterBenchmark("BufferCopy/1MiB_wrapping", CopyMiB, true);
  benchmark::RegisterBenchmark("BufferFill/1MiB_u8_align1", FillMiB, BUFFER_U8, 1);
  benchmark::RegisterBenchmark("BufferFill/1MiB_u32_align4", FillMiB, BUFFER_U32, 4);
  benchmark::RegisterBenchmark("BufferFill/1MiB_u16_align4_gaps", FillMiB, BUFFER_U16, 4);
  benchmark::RegisterBenchmark("BufferFill/1MiB_f64_align1", FillMiB, BUFFER_F64, 1);
  return 0;
}

// Exists for its side effect: initializing it runs Register during static initialization, ahead of
// main. The value itself carries nothing.
const int registered = Register();

}  // namespace
