// Fuzz target of the image decoders: the input is an image blob from outside
// (data file, save area, download), sent to the decoder its first bytes name
// together with that format's size reader. Nothing may read or write outside
// the blob, leak, or hang. The test binary of the sprite area also links this
// file and calls the entry point over mutated seeds for a bounded time; with
// clang it builds as a libFuzzer program:
//   clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -I. tools/fuzz/image_fuzz.cpp <engine objects>
//           -lpng -ljpeg -lgif -lbz2 -lz -o image_fuzz && ./image_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>

#include "engine/sprite/ImageDecode.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

namespace {

// Sides up to the cap are legal, but a header claiming a huge image costs
// seconds of clearing memory without reaching new code: such inputs stop at
// the size reader.
constexpr int64_t kMaxFuzzPixels = 1 << 22;

bool SmallEnough(bool (*reader)(const uint8_t*, size_t, int32_t*, int32_t*), const uint8_t* data, size_t size) {
  int32_t w = 0, h = 0;
  return !reader(data, size, &w, &h) || int64_t(w) * h <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t w = 0, h = 0;
  switch (Image_BlobKind(data, size)) {
    case ImageBlobKind::QIOF:
    case ImageBlobKind::QIOFWrapped:
      if (!SmallEnough(QIOF_GetSize, data, size)) break;
      MemoryManager_Free(QIOF_Decode(data, size, &w, &h));
      break;
    case ImageBlobKind::PNG:
      if (!SmallEnough(PNG_GetSize, data, size)) break;
      PNG_Decode(data, size, &w, &h, true);
      PNG_Free();
      break;
    case ImageBlobKind::GIF:
      if (!SmallEnough(GIF_GetSize, data, size)) break;
      MemoryManager_Free(ReadGIF(data, size, &w, &h, false, true));
      break;
    case ImageBlobKind::JPEG:
      if (!SmallEnough(JPEG_GetSize, data, size)) break;
      try {
        MemoryManager_Free(JPEG_Decode(data, size, &w, &h));
      } catch (const ZqrQXLException&) {
        // A fatal library error is the script error it should be.
      }
      break;
    case ImageBlobKind::DDS: {
      int32_t mips = 0, kind = 6;
      uint32_t extra[2];
      DDS_ReadHeader(data, size, &w, &h, &mips, &kind, extra);
      MemoryManager_Free(DDS_CopyPixels(data, size));
      break;
    }
    case ImageBlobKind::Raw:
    case ImageBlobKind::Unknown:
      break;
  }
  return 0;
}
