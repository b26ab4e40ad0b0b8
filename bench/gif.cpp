// GIF recording hot paths on a 640 x 360 frame: quantising at each quality,
// fixed-palette mapping through gif_add_surface, and writing a 30-frame file.
// The frame is the same generated image in every run, so results compare
// across builds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DataRegister.h"
#include "engine/data/gif/GifQuantiser.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

namespace {

// Each benchmark works on one shared RGBA image, built on first use and never changed afterwards.
// The quantiser reads it directly, while the two recording benchmarks reach it through hooks that
// present it as a surface, so those hooks must be installed before any frame is added. The
// recording builtins are called with real-valued arguments, and the handle one returns is passed
// on to the next.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int32_t kSurface = 1;

// Gradients with a hard-edged pattern and some noise: many distinct colours.
const std::vector<uint8_t>& Frame() {
  static const std::vector<uint8_t> frame = [] {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    uint32_t seed = 7;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        // Unsigned arithmetic wraps, so the fixed seed gives the same noise in every run.
        seed = seed * 1664525u + 1013904223u;
        uint8_t* p = &rgba[4 * (static_cast<size_t>(y) * kWidth + x)];
        p[0] = static_cast<uint8_t>(x * 255 / kWidth);
        // Cells of 40 pixels alternate: at x=40, y=0 the sum is 1, giving a flat 180; at x=0,
        // y=180 it is 4, giving the gradient value 127.
        p[1] = static_cast<uint8_t>(((x / 40 + y / 40) % 2) ? 180 : y * 255 / kHeight);
        // The top three seed bits add 0 to 7, and the cast keeps the low byte: x=300, y=0 without
        // noise gives 44.
        p[2] = static_cast<uint8_t>((x ^ y) + (seed >> 29));
        p[3] = 0xFF;
      }
    }
    return rgba;
  }();
  return frame;
}

void InstallSurface() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Data_Register();
  Gif_Hooks.surfaceExists = [](int32_t s) { return s == kSurface; };
  Gif_Hooks.surfaceFormat = [](int32_t) { return GIF_SURFACE_FORMAT_RGBA8; };
  Gif_Hooks.readRgba = [](int32_t, int32_t* w, int32_t* h) -> void* {
    *w = kWidth;
    *h = kHeight;
    // Each read gets its own block, so whoever receives it cannot alter the shared frame.
    void* block = MemoryManager_Allocate(Frame().size(), __FILE__, __LINE__, false);
    std::memcpy(block, Frame().data(), Frame().size());
    return block;
  };
}

double Call(void (*builtin)(RValue*, CInstance*, CInstance*, int32_t, RValue*), std::vector<double> args) {
  std::vector<RValue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) RValue_InitReal(&values[i], args[i]);
  RValue result{};
  RValue_InitUndefined(&result);
  builtin(&result, nullptr, nullptr, static_cast<int32_t>(values.size()), values.data());
  // The real field is read without checking the result's kind, so use this only for builtins that
  // answer with a number.
  return result.real;
}

void BM_Quantise(benchmark::State& state) {
  const auto factor = static_cast<int32_t>(state.range(0));
  // Allocated once outside the loop, so its cost stays out of the timing.
  std::vector<uint8_t> indexes(static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    CGifQuantiser quantiser;
    quantiser.Quantise(Frame().data(), static_cast<int64_t>(kWidth) * kHeight, factor, indexes.data());
    benchmark::DoNotOptimize(indexes.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// Sampling factors of qualities 1, 2 and 3.
BENCHMARK(BM_Quantise)->Arg(30)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FixedPaletteFrame(benchmark::State& state) {
  InstallSurface();
  double gif = Call(&F_GifOpen, {kWidth, kHeight});
  int32_t frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Call(&F_GifAddSurface, {gif, kSurface, 4, 0, 0, 0}));
    if (++frames == 32) {  // keep the frames held in memory bounded
      state.PauseTiming();
      // This drops the open recording too, so a new handle is needed before the next add.
      Gif_FreeAll();
      gif = Call(&F_GifOpen, {kWidth, kHeight});
      frames = 0;
      state.ResumeTiming();
    }
  }
  Gif_FreeAll();
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FixedPaletteFrame)->Unit(benchmark::kMillisecond);

void BM_SaveThirtyFrames(benchmark::State& state) {
  InstallSurface();
  int64_t bytes = 0;
  for (auto _ : state) {
    // Opening and adding the thirty frames is untimed; only the save is measured.
    state.PauseTiming();
    const double gif = Call(&F_GifOpen, {kWidth, kHeight});
    for (int i = 0; i < 30; ++i) Call(&F_GifAddSurface, {gif, kSurface, 4, 0, 0, 0});
    state.ResumeTiming();
    const auto buffer = static_cast<int32_t>(Call(&F_GifSaveBuffer, {gif}));
    state.PauseTiming();
    // The size must be read before the buffer is destroyed; a missing buffer counts as 0 bytes.
    bytes += Buffer_Get(buffer) != nullptr ? Buffer_Get(buffer)->usedSize : 0;
    Buffer_Destroy(buffer);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SaveThirtyFrames)->Unit(benchmark::kMillisecond);

}  // namespace
