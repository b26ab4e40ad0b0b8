// The built-in image block's bounds, set once at start-up. The extent is the
// header (4 + 8 x count bytes) plus the sum of the image sizes: bounds that
// left the header out would end short of the last image's bytes, and a
// texture made from that image would then have its source freed.
#include "engine/graphics/ImageBlock.h"

#include <cstring>

namespace {

const uint8_t* g_imageBlockStart = nullptr;
int64_t g_imageBlockBytes = 0;

int32_t ReadBlockInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void ImageBlock_Register(const uint8_t* block) {
  if (g_imageBlockStart != nullptr || block == nullptr) return;
  const int32_t count = ReadBlockInt(block);
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += ReadBlockInt(block + 4 + 8 * int64_t(i));
  g_imageBlockStart = block;
  g_imageBlockBytes = 4 + 8 * int64_t(count) + sum;
}

bool ImageBlock_Contains(const void* address) {
  const auto* p = static_cast<const uint8_t*>(address);
  if (g_imageBlockStart == nullptr || p == nullptr) return false;
  return p >= g_imageBlockStart && p - g_imageBlockStart < g_imageBlockBytes;
}

const uint8_t* ImageBlock_Start() { return g_imageBlockStart; }
int64_t ImageBlock_Bytes() { return g_imageBlockBytes; }
