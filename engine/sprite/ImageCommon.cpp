// What every decoder shares: blob kinds, output blocks, the box filter and
// the texture-scale halving.
// Invariant: an output block is only ever sized through Image_BlockBytes, so
// no decoder allocates for a side outside 1 .. kImageMaxSide or for more
// than kImageMaxPixels pixels.
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

ImageHooks Image_Hooks;

uint8_t* ImageBlock_Allocate(size_t bytes, bool clear) {
  if (bytes == 0) return nullptr;
  // The manager raises when it cannot allocate; a decoder reports that as a
  // plain failure instead, also on a worker thread.
  try {
    return static_cast<uint8_t*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, clear));
  } catch (const ZqrQXLException&) {
    return nullptr;
  }
}

size_t Image_BlockBytes(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide) return 0;
  if (width * height > kImageMaxPixels) {
    Platform_ConsolePrintf(
        PlatformConsole::Error, "Image of %lld x %lld pixels refused: more than %lld pixels (8192 x 8192)\n",
        static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(kImageMaxPixels));
    return 0;
  }
  return size_t(width) * size_t(height) * 4;
}

ImageBlobKind Image_BlobKind(const uint8_t* blob, size_t size) {
  if (blob == nullptr || size < 4) return ImageBlobKind::Unknown;
  auto is = [&](const char* magic) { return std::memcmp(blob, magic, 4) == 0; };
  if (is("RAW ")) return ImageBlobKind::Raw;
  if (is("fioq")) return ImageBlobKind::QIOF;
  if (is("2zoq")) return ImageBlobKind::QIOFWrapped;
  if (is("\x89PNG")) return ImageBlobKind::PNG;
  if (is("GIF8")) return ImageBlobKind::GIF;
  if (blob[0] == 0xFF && blob[1] == 0xD8 && blob[2] == 0xFF) return ImageBlobKind::JPEG;
  if (is("DDS ")) return ImageBlobKind::DDS;
  return ImageBlobKind::Unknown;
}

void Pixels_DownscaleBox(int32_t newWidth, int32_t newHeight, uint8_t* out, int32_t width, int32_t height,
                         const uint8_t* in) {
  if (out == nullptr || in == nullptr || newWidth < 1 || newHeight < 1 || width < 1 || height < 1) return;
  // Writing in place is safe only while every output pixel lies at or before
  // the source pixels it reads.
  if (out == in && (newWidth > width || newHeight > height)) return;
  const int64_t stepX = int64_t(width) * 65536 / newWidth;
  const int64_t stepY = int64_t(height) * 65536 / newHeight;
  for (int32_t i = 0; i < newHeight; ++i) {
    const int64_t y0 = int64_t(i) * stepY / 65536;
    const int64_t y1 = y0 + 1 < height ? y0 + 1 : height - 1;
    uint8_t* dst = out + size_t(i) * size_t(newWidth) * 4;
    for (int32_t j = 0; j < newWidth; ++j, dst += 4) {
      const int64_t x0 = int64_t(j) * stepX / 65536;
      const int64_t x1 = x0 + 1 < width ? x0 + 1 : width - 1;
      const uint8_t* a = in + size_t(y0 * width + x0) * 4;
      const uint8_t* b = in + size_t(y0 * width + x1) * 4;
      const uint8_t* c = in + size_t(y1 * width + x0) * 4;
      const uint8_t* d = in + size_t(y1 * width + x1) * 4;
      uint8_t sum[4];
      for (int k = 0; k < 4; ++k) sum[k] = uint8_t((a[k] + b[k] + c[k] + d[k]) / 4);
      std::memcpy(dst, sum, 4);
    }
  }
}

void Pixels_HalveByTextureScale(uint8_t* pixels, int32_t* width, int32_t* height) {
  int32_t factor = Image_Hooks.textureScale != nullptr ? Image_Hooks.textureScale() : 1;
  while (factor >= 2 && *width >= 2 && *height >= 2) {
    Pixels_DownscaleBox(*width / 2, *height / 2, pixels, *width, *height, pixels);
    *width /= 2;
    *height /= 2;
    factor /= 2;
  }
}
