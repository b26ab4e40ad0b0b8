// Small images that claim huge ones: a JPEG of 16 x 16 pixels whose frame
// header says 16384 x 16384, and a GIF of a few dozen bytes whose screen and
// image say 16384 x 16384, decoded as sprite_add decodes them. Past the
// pixel budget both are refused from their headers; the 8192 x 8192 forms
// (inside the budget) stop as soon as their data runs out. Counters:
// peak_MiB (growth of the memory manager's peak while the benchmark ran)
// and refused. Beside them, a decoded 4096 x 4096 image made into a sprite:
// peak_copies is the growth of the peak over the decoded block's size (the
// block itself becomes the frame; the texture keeps the device's copy).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"

namespace {

using Blob = std::vector<uint8_t>;

// A 16 x 16 grey JPEG whose frame header claims side x side.
Blob JpegBomb(int32_t side) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(16, 0x80);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Blob blob(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  for (size_t i = 2; i + 9 < blob.size(); ++i) {
    if (blob[i] == 0xFF && blob[i + 1] == 0xC0) {
      blob[i + 5] = blob[i + 7] = uint8_t(side >> 8);
      blob[i + 6] = blob[i + 8] = uint8_t(side);
      break;
    }
  }
  return blob;
}

// A GIF of two colours whose screen and image are side x side, with a few
// bytes of image data.
Blob GifBomb(int32_t side) {
  const uint8_t lo = uint8_t(side), hi = uint8_t(side >> 8);
  // clang-format off
  return {'G', 'I', 'F', '8', '9', 'a', lo, hi, lo, hi, 0x80, 0, 0,  // screen, two-colour table
          0, 0, 0, 255, 255, 255,                                      // the table
          ',', 0, 0, 0, 0, lo, hi, lo, hi, 0,                          // the image
          2, 4, 0x84, 0x8F, 0xA9, 0x0B, 0,                             // code size, one data block
          ';'};
  // clang-format on
}

template <uint8_t* (*Decode)(const Blob&, int32_t*, int32_t*)>
void BM_ImageBomb(benchmark::State& state) {
  const Blob blob = state.range(1) == 0 ? JpegBomb(int32_t(state.range(0))) : GifBomb(int32_t(state.range(0)));
  CConsoleCapture quiet;  // the refusal lines
  const int64_t peakBefore = MemoryManager_PeakBytes();
  bool refused = false;
  for (auto _ : state) {
    quiet.Clear();
    int32_t w = -1, h = -1;
    uint8_t* pixels = Decode(blob, &w, &h);
    refused = pixels == nullptr;
    MemoryManager_Free(pixels);
  }
  state.counters["blob_bytes"] = double(blob.size());
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["peak_MiB"] = double(MemoryManager_PeakBytes() - peakBefore) / double(1 << 20);
}

uint8_t* DecodeBlob(const Blob& blob, int32_t* w, int32_t* h) {
  return blob.size() > 3 && blob[0] == 0xFF ? JPEG_DecodeQuiet(blob.data(), blob.size(), w, h)
                                            : ReadGIF(blob.data(), blob.size(), w, h, false, true);
}

// Runs first, while the process's peak is still its start-up heap.
void BM_SpriteFromDecodedPixels(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  const size_t bytes = size_t(side) * size_t(side) * 4;
  Sprite_Init();
  double copies = 0;
  for (auto _ : state) {
    const int64_t heapBefore = MemoryManager_HeapBytes();
    const int64_t peakBefore = MemoryManager_PeakBytes();
    auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, false));
    for (size_t i = 0; i < bytes; i += 4096) block[i] = uint8_t(i >> 12);
    CSprite* sprite = Sprite_Get(Sprite_NewEmpty());
    sprite->LoadFromPixels(block, side, side, 1, 0, false, false, 0, 0, true);
    const int64_t grown = MemoryManager_PeakBytes() - std::max(heapBefore, peakBefore);
    copies = std::max(copies, double(grown) / double(bytes));
    state.PauseTiming();
    Sprite_FreeAll();
    Textures_FreeAll();
    state.ResumeTiming();
  }
  state.counters["peak_copies"] = copies;
}

}  // namespace

BENCHMARK(BM_SpriteFromDecodedPixels)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);
// Arguments: the claimed side, then 0 for the JPEG and 1 for the GIF.
BENCHMARK_TEMPLATE(BM_ImageBomb, DecodeBlob)
    ->Args({16384, 0})
    ->Args({8192, 0})
    ->Args({16384, 1})
    ->Args({8192, 1})
    ->Unit(benchmark::kMillisecond);
