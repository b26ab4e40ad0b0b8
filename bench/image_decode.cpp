// Image decoding of a 2048 x 2048 texture page: QIOF (plain and bzip2-wrapped)
// against PNG of the same pixels, and the box filter that halves pages for
// the global texture scale.
// Measured (RelWithDebInfo, one core, CPU time per page): QIOF 17-22 ms,
// bzip2-wrapped QIOF about 2 s (bzip2's small-memory mode dominates), PNG
// 84-99 ms, the box filter to 1024 x 1024 about 4 ms.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/sprite/ImageDecode.h"
#include "engine/value/MemoryManager.h"
#include "tools/qiof/QiofEncoder.h"

namespace {

constexpr int32_t kSide = 2048;

// A page-like image: transparent gaps, flat-coloured shapes, gradients and
// a band of noise, the mix a packed texture page has.
const std::vector<uint8_t>& Page() {
  static const std::vector<uint8_t> page = [] {
    std::vector<uint8_t> px(size_t(kSide) * kSide * 4, 0);
    std::mt19937 rng(3);
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        uint8_t* p = px.data() + (size_t(y) * kSide + x) * 4;
        const int32_t cell = (y / 128) * 16 + x / 128;
        const int32_t cx = x % 128, cy = y % 128;
        if (cx < 8 || cy < 8) continue;  // gaps between sprites
        switch (cell % 4) {
          case 0: p[0] = uint8_t(cell * 13), p[1] = uint8_t(cell * 7), p[2] = 90, p[3] = 255; break;
          case 1: p[0] = uint8_t(cx * 2), p[1] = uint8_t(cy * 2), p[2] = uint8_t(cx + cy), p[3] = 255; break;
          case 2: p[0] = uint8_t(rng()), p[1] = uint8_t(rng()), p[2] = uint8_t(rng()), p[3] = uint8_t(rng()); break;
          default: p[0] = 200, p[1] = uint8_t(cy), p[2] = 40, p[3] = uint8_t(cx * 2); break;
        }
      }
    }
    return px;
  }();
  return page;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows(kSide);
  for (int32_t y = 0; y < kSide; ++y) rows[size_t(y)] = const_cast<png_bytep>(rgba.data() + size_t(y) * kSide * 4);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Decodes one page-sized QIOF blob per iteration, plain or bzip2-wrapped.
void DecodeQiof(benchmark::State& state, const std::vector<uint8_t>& blob) {
  for (auto _ : state) {
    int32_t w, h;
    uint8_t* px = QIOF_Decode(blob.data(), blob.size(), &w, &h);
    benchmark::DoNotOptimize(px);
    MemoryManager_Free(px);
  }
  state.counters["blob_bytes"] = double(blob.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_QiofDecode(benchmark::State& state) { DecodeQiof(state, Qiof_Encode(Page().data(), kSide, kSide)); }
BENCHMARK(BM_QiofDecode)->Unit(benchmark::kMillisecond);

void BM_QiofWrappedDecode(benchmark::State& state) {
  DecodeQiof(state, Qiof_EncodeWrapped(Page().data(), kSide, kSide));
}
BENCHMARK(BM_QiofWrappedDecode)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
  const std::vector<uint8_t> blob = EncodePng(Page());
  for (auto _ : state) {
    int32_t w, h;
    benchmark::DoNotOptimize(PNG_Decode(blob.data(), blob.size(), &w, &h, false));
    PNG_Free();
  }
  state.counters["blob_bytes"] = double(blob.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_DownscaleBox(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(kSide) * kSide);
  for (auto _ : state) {
    Pixels_DownscaleBox(kSide / 2, kSide / 2, out.data(), kSide, kSide, Page().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DownscaleBox)->Unit(benchmark::kMillisecond);

}  // namespace
