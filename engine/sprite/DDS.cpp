// The DDS header reader and pixel copy. Only three four-character codes are
// taken: BC3 ("DXT5"), the raw form whose code has every bit set, and "DX10"
// (whose 20-byte extension names the DXGI format; 98 is BC7).
// Invariant: no field is read unless the blob holds it: the 128-byte header
// is required for any answer, the extension for a "DX10" one.
#include <cstring>

#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kExtensionBytes = 20;
constexpr uint32_t kFourCCFlag = 4;
constexpr uint32_t kDXGIFormatBC7 = 98;

constexpr uint32_t FourCC(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
         uint32_t(uint8_t(code[3])) << 24;
}

bool HasExtension(const uint8_t* blob) { return Image_ReadU32(blob + 84) == FourCC("DX10"); }

}  // namespace

bool DDS_ReadHeader(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                    int32_t* kind, uint32_t* extra) {
  if (blob == nullptr || size < kHeaderBytes) return false;
  if (Image_ReadU32(blob + 4) != 124 || Image_ReadU32(blob + 76) != 32 || Image_ReadU32(blob + 80) != kFourCCFlag) {
    return false;
  }
  const uint32_t code = Image_ReadU32(blob + 84);
  if (code == FourCC("DXT5")) {
    *kind = kDDSKindBC3;
  } else if (code == 0xFFFFFFFFu) {
    *kind = kDDSKindRaw;
    if (extra != nullptr) {
      extra[0] = Image_ReadU32(blob + 32);
      extra[1] = Image_ReadU32(blob + 36);
    }
  } else if (code == FourCC("DX10")) {
    if (size < kHeaderBytes + kExtensionBytes) return false;
    if (Image_ReadU32(blob + 128) == kDXGIFormatBC7) *kind = kDDSKindBC7;
  } else {
    return false;
  }
  *height = int32_t(Image_ReadU32(blob + 12));
  *width = int32_t(Image_ReadU32(blob + 16));
  *mipCount = int32_t(Image_ReadU32(blob + 28));
  return true;
}

uint8_t* DDS_CopyPixels(const uint8_t* blob, size_t size) {
  if (blob == nullptr || size < kHeaderBytes) return nullptr;
  const size_t start = HasExtension(blob) ? kHeaderBytes + kExtensionBytes : kHeaderBytes;
  if (size <= start) return nullptr;
  uint8_t* copy = ImageBlock_Allocate(size - start, false);
  if (copy != nullptr) std::memcpy(copy, blob + start, size - start);
  return copy;
}
