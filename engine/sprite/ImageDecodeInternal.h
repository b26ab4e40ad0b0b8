// Shared pieces of the image decoders, not part of the area's interface.
// Invariant: ImageBlock_Allocate never raises, so a decoder on a worker thread
// turns an allocation it cannot make into a plain failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/sprite/ImageDecode.h"

// A memory-manager block (cleared when asked), or null when the size is 0 or
// the allocation fails.
uint8_t* ImageBlock_Allocate(size_t bytes, bool clear);

// Width x height x 4, or 0 when a side is outside 1 .. kImageMaxSide or the
// image has more than kImageMaxPixels pixels (said on the error console).
size_t Image_BlockBytes(int64_t width, int64_t height);

inline uint32_t Image_ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Image_ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Halves the image in place while the global texture scale allows it.
void Pixels_HalveByTextureScale(uint8_t* pixels, int32_t* width, int32_t* height);

// The JPEG decode without the script error: a fatal library error is a plain
// failure (the worker-thread path).
uint8_t* JPEG_DecodeQuiet(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);

// The PNG reads behind PNG_Decode and the asynchronous job. ReadPNGHeader
// gives the size without reading pixels; ReadPNG decodes into *pixels (a
// block of exactly width x height x 4 bytes when given, else allocated here).
bool ReadPNGHeader(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
bool ReadPNG(const uint8_t* blob, size_t size, uint8_t** pixels, int32_t* width, int32_t* height);

// A decoder library's read position in a blob; reads never pass size.
struct ImageBlobReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};
