// The QIOF texture format: a 12-byte header ("fioq", width, height, length)
// and an op stream of runs, index hits, three sizes of channel difference and
// explicit channel bytes; "2zoq" wraps a whole "fioq" blob in bzip2.
// Invariants: the decoder stops at the end of the stream and at width x height
// pixels, whichever comes first; pixels it never reaches stay 0. For "2zoq"
// the inner size must equal the outer one and the unwrapped length is capped
// at the longest stream such an image can need.
#include <bzlib.h>

#include <bit>
#include <cstring>

#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/value/MemoryManager.h"

namespace {

constexpr size_t kQiofHeaderBytes = 12;
// The longest op is the colour op with all four channels: 5 bytes per pixel.
constexpr size_t kMaxBytesPerPixel = 5;

bool IsMagic(const uint8_t* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

// Sign-extends the low `bits` bits of v.
inline int SignedField(uint32_t v, int bits) {
  const uint32_t mask = (1u << bits) - 1;
  const uint32_t top = 1u << (bits - 1);
  v &= mask;
  return int(v ^ top) - int(top);
}

// A pixel as the block holds it: bytes r, g, b, a, so red is the low byte of
// the word on the little-endian hosts this runs on.
static_assert(std::endian::native == std::endian::little);
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | a << 24;
}

inline int Hash(uint32_t p) { return int((p ^ p >> 8 ^ p >> 16 ^ p >> 24) & 63); }

// Adds per-channel differences (each wrapping modulo 256).
inline uint32_t Add(uint32_t p, int dr, int dg, int db, int da) {
  return Pack((p & 0xFF) + uint32_t(dr), (p >> 8) + uint32_t(dg), (p >> 16) + uint32_t(db),
              ((p >> 24) + uint32_t(da)) & 0xFF);
}

// Decodes the ops of stream[12 .. length) into out (total pixels); returns
// the number of pixels written.
size_t DecodeOps(const uint8_t* stream, size_t length, uint32_t* out, size_t total) {
  uint32_t index[64] = {};
  uint32_t p = Pack(0, 0, 0, 255);
  size_t pos = kQiofHeaderBytes;
  size_t written = 0;
  auto put = [&](size_t count) {
    if (count > total - written) count = total - written;
    for (size_t i = 0; i < count; ++i) out[written + i] = p;
    written += count;
  };
  while (written < total && pos < length) {
    const uint8_t b0 = stream[pos++];
    if ((b0 & 0xC0) == 0x00) {
      p = index[b0 & 63];
      out[written++] = p;
      continue;
    }
    if ((b0 & 0xE0) == 0x40) {
      put(size_t(b0 & 31) + 1);
      continue;
    }
    if ((b0 & 0xE0) == 0x60) {
      if (pos >= length) break;
      const size_t count = size_t(b0 & 31) * 256 + stream[pos++] + 32;
      put(count + 1);
      continue;
    }
    if ((b0 & 0xC0) == 0x80) {
      p = Add(p, SignedField(b0 >> 4, 2), SignedField(b0 >> 2, 2), SignedField(b0, 2), 0);
    } else if ((b0 & 0xE0) == 0xC0) {
      if (pos >= length) break;
      const uint8_t b1 = stream[pos++];
      p = Add(p, SignedField(b0, 5), SignedField(b1 >> 4, 4), SignedField(b1, 4), 0);
    } else if ((b0 & 0xF0) == 0xE0) {
      if (length - pos < 2) break;
      const uint32_t v = uint32_t(b0) << 16 | uint32_t(stream[pos]) << 8 | stream[pos + 1];
      pos += 2;
      p = Add(p, SignedField(v >> 15, 5), SignedField(v >> 10, 5), SignedField(v >> 5, 5), SignedField(v, 5));
    } else {
      const size_t need = size_t(__builtin_popcount(b0 & 15));
      if (length - pos < need) break;
      uint32_t r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF, a = p >> 24;
      if (b0 & 8) r = stream[pos++];
      if (b0 & 4) g = stream[pos++];
      if (b0 & 2) b = stream[pos++];
      if (b0 & 1) a = stream[pos++];
      p = Pack(r, g, b, a);
    }
    out[written++] = p;
    index[Hash(p)] = p;
  }
  return written;
}

}  // namespace

bool QIOF_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  if (blob == nullptr || size < kQiofHeaderBytes) return false;
  if (!IsMagic(blob, "fioq") && !IsMagic(blob, "2zoq")) return false;
  *width = Image_ReadU16(blob + 4);
  *height = Image_ReadU16(blob + 6);
  return true;
}

uint8_t* QIOF_Decode(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  if (blob == nullptr || size < kQiofHeaderBytes) return nullptr;
  const bool wrapped = IsMagic(blob, "2zoq");
  if (!wrapped && !IsMagic(blob, "fioq")) return nullptr;
  const int32_t w = Image_ReadU16(blob + 4);
  const int32_t h = Image_ReadU16(blob + 6);
  const size_t outBytes = Image_BlockBytes(w, h);
  if (outBytes == 0) return nullptr;

  const uint8_t* stream = blob;
  size_t length = size;
  uint8_t* unwrapped = nullptr;
  if (wrapped) {
    const size_t declared = Image_ReadU32(blob + 8);
    const size_t most = kQiofHeaderBytes + kMaxBytesPerPixel * size_t(w) * size_t(h);
    if (declared < kQiofHeaderBytes || declared > most || size - kQiofHeaderBytes > 0xFFFFFFFFu) return nullptr;
    unwrapped = ImageBlock_Allocate(declared, false);
    if (unwrapped == nullptr) return nullptr;
    unsigned int got = unsigned(declared);
    const int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(unwrapped), &got,
                                              const_cast<char*>(reinterpret_cast<const char*>(blob + kQiofHeaderBytes)),
                                              unsigned(size - kQiofHeaderBytes), 1, 0);
    if (rc != BZ_OK || got < kQiofHeaderBytes || !IsMagic(unwrapped, "fioq") || Image_ReadU16(unwrapped + 4) != w ||
        Image_ReadU16(unwrapped + 6) != h) {
      MemoryManager_Free(unwrapped);
      return nullptr;
    }
    stream = unwrapped;
    length = got;
  }

  uint8_t* out = ImageBlock_Allocate(outBytes, false);
  if (out != nullptr) {
    // Only the pixels the stream never reached need clearing.
    const size_t total = size_t(w) * size_t(h);
    uint32_t* words = reinterpret_cast<uint32_t*>(out);
    const size_t written = DecodeOps(stream, length, words, total);
    std::memset(words + written, 0, (total - written) * 4);
    *width = w;
    *height = h;
  }
  MemoryManager_Free(unwrapped);
  return out;
}
