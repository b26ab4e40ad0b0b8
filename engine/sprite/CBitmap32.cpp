// CBitmap32: the engine's plain 32-bit bitmap, with the background removal,
// colour bleeding and edge smoothing of images added at run time.
// Invariants: m_valid is 1 exactly when m_pixels holds width x height words
// and m_byteSize is width x height x 4 (never more than a signed 32-bit
// count); every operation on an invalid bitmap does nothing.
#include <algorithm>
#include <cstring>

#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/value/MemoryManager.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr uint32_t kSmoothStep = 32;

inline uint32_t AlphaOf(uint32_t p) { return p >> 24; }

}  // namespace

// Sets all size fields together, and only after the block exists, so a refused size or failed
// allocation leaves the bitmap invalid. It does not free an earlier block, so it is meant for a
// bitmap without one.
bool CBitmap32::AllocatePixels(int32_t width, int32_t height) {
  // The byte count must fit a signed 32-bit number: 23170 x 23170 pixels take 2147395600 bytes and
  // pass, 23171 x 23171 are refused.
  if (width < 1 || height < 1 || int64_t(width) * height * 4 > INT32_MAX) return false;
  m_pixels = reinterpret_cast<uint32_t*>(ImageBlock_Allocate(size_t(width) * size_t(height) * 4, false));
  if (m_pixels == nullptr) return false;
  m_valid = 1;
  m_width = width;
  m_height = height;
  m_byteSize = width * height * 4;
  return true;
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour) {
  if (!AllocatePixels(std::max(width, 1), std::max(height, 1))) return;
  // Swaps the outer bytes: the colour 0x112233 becomes the word 0xFF332211.
  const uint32_t word = kAlphaMask | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  std::fill(m_pixels, m_pixels + size_t(m_width) * size_t(m_height), word);
}

CBitmap32::CBitmap32(const CBitmap32& source) {
  if (!source.IsValid() || !AllocatePixels(source.m_width, source.m_height)) return;
  std::memcpy(m_pixels, source.m_pixels, size_t(m_byteSize));
}

CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!source.IsValid() || x < 0 || y < 0 || width < 1 || height < 1) return;
  // Added in 64 bits, so a large x plus width cannot wrap round and pass as being inside.
  if (int64_t(x) + width > source.m_width || int64_t(y) + height > source.m_height) return;
  if (!AllocatePixels(width, height)) return;
  for (int32_t row = 0; row < height; ++row) {
    // Copied row by row, because the rows of the source are wider than those of the cut-out.
    std::memcpy(m_pixels + size_t(row) * size_t(width),
                source.m_pixels + size_t(y + row) * size_t(source.m_width) + size_t(x), size_t(width) * 4);
  }
}

CBitmap32::CBitmap32(IBitmap* source, bool removeBackground, bool smooth) {
  ConvertOpaque(source);
  PostProcess(removeBackground, smooth);
}

CBitmap32::CBitmap32(IBitmap* source, bool removeBackground, bool smooth, bool keepAlpha) {
  if (keepAlpha) {
    CopyKeepAlpha(source);
  } else {
    ConvertOpaque(source);
  }
  PostProcess(removeBackground, smooth);
}

CBitmap32* CBitmap32::AdoptPixels(uint8_t* block, int32_t width, int32_t height, bool removeBackground, bool smooth,
                                  bool keepAlpha) {
  if (block == nullptr) return nullptr;
  if (width < 1 || height < 1 || int64_t(width) * height * 4 > INT32_MAX) {
    // The block belongs to this function from the call on, so it is freed on refusal too; the
    // caller must not free it again.
    MemoryManager_Free(block);
    return nullptr;
  }
  auto* bitmap = new CBitmap32();
  bitmap->m_pixels = reinterpret_cast<uint32_t*>(block);
  bitmap->m_valid = 1;
  bitmap->m_width = width;
  bitmap->m_height = height;
  bitmap->m_byteSize = width * height * 4;
  // With keepAlpha the pixels stay untouched, so removeBackground and smooth have no effect here.
  if (keepAlpha) return bitmap;
  // Bytes red, green, blue, alpha read as one little-endian word are the
  // bitmap's layout already; only the alpha is forced.
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) bitmap->m_pixels[i] |= kAlphaMask;
  bitmap->PostProcess(removeBackground, smooth);
  return bitmap;
}

CBitmap32::~CBitmap32() { Clear(); }

// Also serves as the way back to the invalid state when a conversion fails after its block was
// allocated.
void CBitmap32::Clear() {
  MemoryManager_Free(m_pixels);
  m_pixels = nullptr;
  m_valid = 0;
  m_width = m_height = m_byteSize = 0;
}

void CBitmap32::ConvertOpaque(IBitmap* source) {
  if (source == nullptr) return;
  const uint32_t format = source->GetFormat();
  if (format != kBitmapFormat24 && format != kBitmapFormat32) {
    // Other depths go through a copy whose format comes from the block header.
    TBitmap copy;
    copy.Assign(source);
    // The format is tested again so that the call goes one level deep at most; a copy in another
    // depth leaves the bitmap invalid.
    if (copy.GetFormat() == kBitmapFormat24 || copy.GetFormat() == kBitmapFormat32) ConvertOpaque(&copy);
    return;
  }
  if (!AllocatePixels(source->GetWidth(), source->GetHeight())) return;
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* locked = source->Lock(0, &row, &pitch);
  const int32_t step = format == kBitmapFormat24 ? 3 : 4;
  // A pitch shorter than a row of pixels would make the loop read past the row; a 24-bit row of 5
  // pixels needs at least 15 bytes.
  if (locked == nullptr || row == nullptr || pitch < step * m_width) {
    // Without readable rows there is nothing to convert.
    Clear();
    return;
  }
  for (int32_t y = 0; y < m_height; ++y, row += pitch) {
    const uint8_t* in = row;
    uint32_t* out = m_pixels + size_t(y) * size_t(m_width);
    for (int32_t x = 0; x < m_width; ++x, in += step) {
      // Source byte 0 goes to bits 0-7, byte 1 to 8-15 and byte 2 to 16-23. A fourth byte is
      // skipped, since alpha is always set to 255.
      out[x] = kAlphaMask | uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
    }
  }
  source->Unlock(locked);
}

void CBitmap32::CopyKeepAlpha(IBitmap* source) {
  if (source == nullptr) return;
  if (source->GetAuxData() != nullptr) source->Assign(source);
  // Only 32-bit sources carry alpha in each pixel; any other format leaves this bitmap invalid.
  if (source->GetFormat() != kBitmapFormat32) return;
  if (!AllocatePixels(source->GetWidth(), source->GetHeight())) return;
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* locked = source->Lock(0, &row, &pitch);
  if (locked == nullptr || row == nullptr || pitch < 4 * m_width) {
    Clear();
    return;
  }
  for (int32_t y = 0; y < m_height; ++y, row += pitch) {
    std::memcpy(m_pixels + size_t(y) * size_t(m_width), row, size_t(m_width) * 4);
  }
  source->Unlock(locked);
}

void CBitmap32::PostProcess(bool removeBackground, bool smooth) {
  if (!removeBackground || !IsValid() || m_width <= 0 || m_height <= 0) return;
  const int32_t w = m_width, h = m_height;
  uint32_t* px = m_pixels;
  auto at = [&](int32_t x, int32_t y) -> uint32_t& { return px[size_t(y) * size_t(w) + size_t(x)]; };

  // The first pixel of the last row gives the background colour. Every pixel of that colour loses
  // its alpha, wherever it lies, even inside the picture.
  const uint32_t key = at(0, h - 1) & kColourMask;
  for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
    if ((px[i] & kColourMask) == key) px[i] &= kColourMask;
  }

  // Bled pixels keep alpha 0, so they never feed a later pixel.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = at(x, y);
      // Gives transparent pixels the colour of a visible neighbour, tried in the order left,
      // right, above, below, so that filtered drawing does not mix the background colour into the
      // edges.
      if (AlphaOf(p) != 0) continue;
      const int32_t nx[4] = {x - 1, x + 1, x, x};
      const int32_t ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
        const uint32_t q = at(nx[k], ny[k]);
        if (AlphaOf(q) == 0) continue;
        p = (p & kAlphaMask) | (q & kColourMask);
        break;
      }
    }
  }

  if (!smooth) return;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Each transparent pixel takes 32 from the alpha of its visible neighbours, diagonals
      // included. An opaque pixel touching three of them drops from 255 to 159.
      if (AlphaOf(at(x, y)) != 0) continue;
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
          uint32_t& q = at(nx, ny);
          // The test stops the subtraction from going below zero: 255 falls to 31 after seven
          // steps and an eighth leaves it there.
          if (AlphaOf(q) >= kSmoothStep) q -= kSmoothStep << 24;
        }
      }
    }
  }
}

void CBitmap32::GetOpaqueBounds(float* left, float* top, float* right, float* bottom) const {
  *left = *top = *right = *bottom = 0;
  if (!IsValid() || m_width == 0 || m_height == 0) return;
  // The box is inclusive: a single visible pixel at (3, 5) in a larger bitmap gives left and right
  // 3, top and bottom 5.
  int32_t l = m_width - 1, t = m_height - 1, r = 0, b = 0;
  for (int32_t y = 0; y < m_height; ++y) {
    const uint32_t* row = m_pixels + size_t(y) * size_t(m_width);
    for (int32_t x = 0; x < m_width; ++x) {
      if (AlphaOf(row[x]) == 0) continue;
      l = std::min(l, x);
      r = std::max(r, x);
      t = std::min(t, y);
      b = std::max(b, y);
    }
  }
  if (l > r) return;
  *left = float(l);
  *top = float(t);
  *right = float(r);
  *bottom = float(b);
}

// The caller owns the new bitmap. Format and size are set before Lock, which makes the pixel block
// from them.
TBitmap* CBitmap32::ToTBitmap() const {
  if (!IsValid()) return nullptr;
  auto* bitmap = new TBitmap;
  bitmap->SetFormat(kBitmapFormat32);
  bitmap->SetWidth(m_width);
  bitmap->SetHeight(m_height);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* locked = bitmap->Lock(0, &row, &pitch);
  if (locked == nullptr) {
    delete bitmap;
    return nullptr;
  }
  for (int32_t y = 0; y < m_height; ++y, row += pitch) {
    // Copied by row, stepping by the pitch that Lock reports instead of assuming it equals the
    // width.
    std::memcpy(row, m_pixels + size_t(y) * size_t(m_width), size_t(m_width) * 4);
  }
  bitmap->Unlock(locked);
  return bitmap;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
  if (!IsValid() || other == nullptr || !other->IsValid()) return;
  const int32_t w = std::min(m_width, other->m_width), h = std::min(m_height, other->m_height);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = m_pixels + size_t(y) * size_t(m_width);
    const uint32_t* from = other->m_pixels + size_t(y) * size_t(other->m_width);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t q = from[x];
      const uint32_t grey = ((q & 0xFF) + (q >> 8 & 0xFF) + (q >> 16 & 0xFF)) / 3;
      // The minimum can only lower alpha: a white mask pixel changes nothing, a black one clears
      // it, and one with a single channel at 255 has grey 85 and so caps alpha at 85.
      const uint32_t alpha = std::min(AlphaOf(row[x]), grey);
      row[x] = (row[x] & kColourMask) | alpha << 24;
    }
  }
}

void CBitmap32::Resize(int32_t width, int32_t height) {
  if (!IsValid() || (width == m_width && height == m_height)) return;
  // A bad size or a failed allocation leaves the old picture unchanged, with no sign to the
  // caller.
  if (width < 1 || height < 1 || int64_t(width) * height * 4 > INT32_MAX) return;
  auto* fresh = reinterpret_cast<uint32_t*>(ImageBlock_Allocate(size_t(width) * size_t(height) * 4, false));
  if (fresh == nullptr) return;
  for (int32_t i = 0; i < height; ++i) {
    // Rounds down to a source row: shrinking 4 rows to 2 takes rows 0 and 2, growing 2 to 4 takes
    // 0, 0, 1, 1. The result is always below m_height.
    const size_t sy = size_t(int64_t(i) * m_height / height);
    for (int32_t j = 0; j < width; ++j) {
      const size_t sx = size_t(int64_t(j) * m_width / width);
      fresh[size_t(i) * size_t(width) + size_t(j)] = m_pixels[sy * size_t(m_width) + sx];
    }
  }
  // Freed only now, because the loop above still reads the old pixels.
  MemoryManager_Free(m_pixels);
  m_pixels = fresh;
  m_width = width;
  m_height = height;
  m_byteSize = width * height * 4;
}
