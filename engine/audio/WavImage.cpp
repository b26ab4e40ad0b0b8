// WAVE parsing works in 64-bit offsets so that no chunk size, however near
// 2^32, can wrap past the end of the image.
#include "engine/audio/WavImage.h"

#include <cstring>

#include "engine/audio/ALsource.h"

namespace {

// Both readers build little-endian values byte by byte, so the data needs no alignment and the
// host's byte order does not matter.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
bool IsTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

// Walks the chunks and stops at the first data chunk, which must follow a format chunk with tag 1.
// The output is written only on success, and its data points into the image, which must outlive
// it.
bool WavImage_Parse(const uint8_t* image, size_t size, WavImageInfo* out) {
  // The header is three words; the RIFF size between the tags is not used.
  if (!image || !out || size < 12) return false;
  if (!IsTag(image, "RIFF") || !IsTag(image + 8, "WAVE")) return false;
  const uint64_t end = size;
  uint64_t at = 12;
  bool haveFormat = false;
  WavImageInfo info;
  // Here at never exceeds end, so the unsigned subtraction cannot wrap.
  while (end - at >= 8) {
    const uint8_t* header = image + at;
    const uint64_t chunkSize = Read32(header + 4);
    const uint64_t body = at + 8;
    if (chunkSize > end - body) return false;  // runs past the image
    if (IsTag(header, "fmt ")) {
      if (chunkSize < 16) return false;
      const uint8_t* f = image + body;
      info.formatTag = Read16(f);
      info.channels = Read16(f + 2);
      info.rate = Read32(f + 4);
      info.bitsPerSample = Read16(f + 14);
      if (info.formatTag != 1) return false;
      haveFormat = true;
    } else if (IsTag(header, "data")) {
      if (!haveFormat) return false;
      info.data = image + body;
      info.size = uint32_t(chunkSize);
      *out = info;
      return true;
    }
    // Chunks start at even offsets: a 5-byte chunk at 12 has its body at 20 and the next header at
    // 26, not 25.
    at = body + chunkSize + (chunkSize & 1);
    if (at > end) return false;
  }
  return false;
}

int32_t WavImage_CreateBuffer(const uint8_t* data, uint32_t size, int32_t channels, int32_t bits, int32_t rate) {
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return 0;
  if (size > uint32_t(INT32_MAX)) return 0;
  // Each 8-bit format constant is one below its 16-bit counterpart.
  const int32_t format = (channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16) - (bits == 8 ? 1 : 0);
  int32_t id = 0;
  zqralGenBuffers(1, &id);
  if (zqralGetError() != 0 || id == 0) return 0;
  zqralBufferData(id, format, data, int32_t(size), rate);
  if (zqralGetError() != 0) {
    // A refused upload deletes the new buffer, so a failure leaves none behind.
    zqralDeleteBuffers(1, &id);
    return 0;
  }
  return id;
}

int32_t WavImage_Load(const uint8_t* image, size_t size) {
  WavImageInfo info;
  if (!WavImage_Parse(image, size, &info)) return 0;
  // A rate beyond the signed range is passed on as 0 instead of turning negative.
  const int32_t rate = info.rate > uint32_t(INT32_MAX) ? 0 : int32_t(info.rate);
  return WavImage_CreateBuffer(info.data, info.size, info.channels, info.bitsPerSample, rate);
}
