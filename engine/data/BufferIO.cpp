// Buffer operations that exchange bytes with the outside: save-area files,
// Base64 text, digests, zlib streams and surface pixels.
// Invariants: no operation here moves the position except the surface reads,
// which append; every range is computed in 64 bits and brought inside the
// buffer before a byte is touched; files are reached only through the
// save-area and program-folder mappings, never by opening a script name;
// decompression never produces more than the decompress limit, so a small
// hostile stream cannot exhaust memory.
#include "engine/data/BufferIO.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/value/Hash.h"
#include "engine/value/MemoryManager.h"

namespace {

BufferGraphicsHooks g_graphics;

constexpr int64_t kDefaultDecompressLimit = int64_t{256} << 20;
int64_t g_decompressLimit = kDefaultDecompressLimit;

struct Range {
  int64_t offset = 0;
  int64_t size = 0;
};


// The stored contents: the used bytes.
Range ContentsRange(const IBuffer& b, int32_t offset, int32_t size) {
  const int64_t used = b.usedSize;
  if (used <= 0) return {};
  Range r;
  r.offset = std::clamp<int64_t>(offset, 0, used - 1);
  r.size = std::min<int64_t>(size < 0 ? used : size, used - r.offset);
  return r;
}

// The digest range over the whole size; false for a buffer of size 0.
bool DigestRange(const IBuffer& b, int32_t offset, int32_t size, Range* r) {
  const int64_t total = b.size;
  if (total <= 0 || b.data == nullptr) return false;
  r->size = size < 0 ? total : size;
  if (b.kind == BUFFER_WRAP) {
    r->offset = Buffer_PositiveMod(offset, total);
  } else {
    r->offset = std::clamp<int64_t>(offset, 0, total - 1);
    r->size = std::min(r->size, total - r->offset);
  }
  return true;
}

// Feeds the range in order, continuing at offset 0 past the end (only a wrap
// buffer's range reaches past it).
template <class Sink>
void FeedRange(const IBuffer& b, const Range& r, Sink sink) {
  const int64_t total = b.size;
  int64_t at = r.offset;
  int64_t left = r.size;
  while (left > 0) {
    const int64_t piece = std::min(left, total - at);
    sink(b.data + at, piece);
    left -= piece;
    at += piece;
    if (at == total) at = 0;
  }
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The colour or depth texture of a surface with a usable shape.
bool SurfaceTexture(int32_t surface, bool depth, BufferSurfaceTexture* out) {
  if (g_graphics.surfaceTexture == nullptr) return false;
  if (!g_graphics.surfaceTexture(surface, depth, out)) return false;
  return out->texture != nullptr && out->width > 0 && out->height > 0 && out->bytesPerPixel > 0;
}

// Appends packed rows with WriteArray; a row that does not fit is dropped.
void AppendRows(IBuffer* b, const uint8_t* pixels, const BufferSurfaceTexture& t) {
  const int64_t rowBytes = static_cast<int64_t>(t.width) * t.bytesPerPixel;
  if (rowBytes > INT32_MAX) return;
  for (int64_t row = 0; row < t.height; ++row)
    b->WriteArray(BUFFER_U8, pixels + row * rowBytes, static_cast<int32_t>(rowBytes));
}

// True when the buffer holds the texture's bytes from offset on.
bool HoldsTexture(const IBuffer& b, int32_t offset, const BufferSurfaceTexture& t) {
  if (offset < 0) return false;
  const int64_t bytes = static_cast<int64_t>(t.width) * t.height * t.bytesPerPixel;
  return static_cast<int64_t>(b.size) >= offset + bytes;
}

void InflateFailed(int code, const char* message) {
  Platform_ConsolePrintf(PlatformConsole::Output, "inflate failed with error:%d %s\n", code,
                         message != nullptr ? message : "");
}

}  // namespace

BufferGraphicsHooks Buffer_SetGraphicsHooks(const BufferGraphicsHooks& hooks) {
  BufferGraphicsHooks previous = g_graphics;
  g_graphics = hooks;
  return previous;
}

const BufferGraphicsHooks& Buffer_GraphicsHooks() { return g_graphics; }

int64_t Buffer_SetDecompressLimit(int64_t bytes) {
  const int64_t previous = g_decompressLimit;
  if (bytes >= 1) g_decompressLimit = std::min<int64_t>(bytes, INT32_MAX);
  return previous;
}

// ---------------------------------------------------------------------------
// Files

bool IBuffer::Save(const char* fileName, int32_t offset, int32_t count) {
  if (fileName == nullptr) return false;
  const Range r = ContentsRange(*this, offset, count);
  const uint8_t* bytes = r.size > 0 ? data + r.offset : nullptr;
  static const uint8_t kNothing = 0;
  return LoadSave_WriteSaveFile(fileName, bytes != nullptr ? bytes : &kNothing, static_cast<size_t>(r.size));
}

int32_t IBuffer::Load(const char* fileName, int32_t sourceOffset, int32_t count, int32_t destOffset) {
  if (fileName == nullptr) return 0;
  if (StartsWith(fileName, "http://") || StartsWith(fileName, "https://")) return 0;
  std::string bytes;
  if (LoadSave_SaveFileExists(fileName)) {
    if (!LoadSave_ReadSaveFile(fileName, &bytes)) return 0;
  } else if (LoadSave_FileExists(fileName)) {
    if (!LoadSave_ReadBundleFile(fileName, &bytes)) return 0;
  } else {
    return 0;
  }
  if (bytes.empty()) return 1;
  // The copy engine applies the load's rules: source offset clamped and the
  // size cut to the file, a grow buffer grown exactly, a wrap buffer wrapped,
  // anything else cut at its end.
  Buffer_CopyMemory(this, bytes.data(), static_cast<int32_t>(bytes.size()), sourceOffset, count, destOffset, true,
                    kind == BUFFER_WRAP, false);
  return 1;
}

// ---------------------------------------------------------------------------
// Base64

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count) {
  const Range r = ContentsRange(*this, offset, count);
  const int64_t room = 4 * ((r.size + 2) / 3) + 1;
  if (room > INT32_MAX) {  // no string can hold it
    RValue_AssignString(out, "");
    return;
  }
  auto* text = static_cast<char*>(MemoryManager_Allocate(static_cast<size_t>(room), __FILE__, __LINE__, false));
  Base64_EncodeToBuffer(r.size > 0 ? data + r.offset : nullptr, static_cast<int32_t>(r.size), text,
                        static_cast<int32_t>(room));
  RValue_AssignString(out, text);
  MemoryManager_Release(text);
}

bool IBuffer::Base64Decode(const char* text, int32_t destOffset, int32_t count) {
  if (text == nullptr || text[0] == '\0') return false;
  // Every four characters give at most three bytes, a short group at most two.
  const int64_t room = static_cast<int64_t>(std::strlen(text)) / 4 * 3 + 3;
  if (room > INT32_MAX) return false;
  auto* decoded = static_cast<uint8_t*>(MemoryManager_Allocate(static_cast<size_t>(room), __FILE__, __LINE__, false));
  const int32_t length = Base64_DecodeToBuffer(text, static_cast<int32_t>(room), decoded, false);
  if (length <= 0) {
    MemoryManager_Release(decoded);
    return false;
  }
  Buffer_CopyMemory(this, decoded, length, 0, count, destOffset, true, kind == BUFFER_WRAP, false);
  MemoryManager_Release(decoded);
  return true;
}

// ---------------------------------------------------------------------------
// Digests

void IBuffer::MD5(RValue* out, int32_t offset, int32_t count) {
  Range r;
  if (!DigestRange(*this, offset, count, &r)) return;
  MD5Context context;
  MD5_Begin(&context);
  FeedRange(*this, r, [&context](const uint8_t* bytes, int64_t n) { MD5_AddBytes(&context, bytes, n); });
  MD5_Finish(&context);
  char text[33];
  MD5_DigestText(&context, text);
  RValue_AssignString(out, text);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t count) {
  Range r;
  if (!DigestRange(*this, offset, count, &r)) return;
  SHA1Context context;
  SHA1_Begin(&context);
  FeedRange(*this, r, [&context](const uint8_t* bytes, int64_t n) { SHA1_AddBytes(&context, bytes, n); });
  SHA1_Finish(&context);
  char text[41];
  SHA1_DigestText(&context, text);
  RValue_AssignString(out, text);
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t count) {
  Range r;
  if (!DigestRange(*this, offset, count, &r)) return;
  // zlib's CRC is the same reflected 0xEDB88320 register and can be carried
  // across the pieces of a wrapped range; the engine's value is its
  // complement (the register without the final inversion).
  uLong crc = crc32(0L, Z_NULL, 0);
  FeedRange(*this, r, [&crc](const uint8_t* bytes, int64_t n) {
    crc = crc32(crc, bytes, static_cast<uInt>(n));
  });
  RValue_SetReal(out, static_cast<double>(~static_cast<uint32_t>(crc)));
}

// ---------------------------------------------------------------------------
// Surfaces

void IBuffer::GetSurface(int32_t surface) {
  BufferSurfaceTexture t;
  if (!SurfaceTexture(surface, false, &t) || g_graphics.readPixels == nullptr) return;
  auto* pixels = static_cast<uint8_t*>(g_graphics.readPixels(t.texture, 0, 0, t.width, t.height));
  if (pixels == nullptr) return;
  AppendRows(this, pixels, t);
  MemoryManager_Release(pixels);
}

bool IBuffer::GetSurfaceDepth(int32_t surface) {
  BufferSurfaceTexture t;
  if (!SurfaceTexture(surface, true, &t) || g_graphics.readDepth == nullptr) return false;
  auto* depth = static_cast<uint8_t*>(g_graphics.readDepth(t.texture));
  if (depth == nullptr) return false;
  AppendRows(this, depth, t);
  MemoryManager_Release(depth);
  return true;
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
  BufferSurfaceTexture t;
  if (!SurfaceTexture(surface, false, &t) || g_graphics.writePixels == nullptr) return;
  if (!HoldsTexture(*this, offset, t)) return;
  g_graphics.writePixels(data + offset, t.texture, 0, 0, t.width, t.height);
}

bool IBuffer::SetSurfaceDepth(int32_t surface, int32_t offset) {
  BufferSurfaceTexture t;
  if (!SurfaceTexture(surface, true, &t) || g_graphics.writeDepth == nullptr) return false;
  if (!HoldsTexture(*this, offset, t)) return false;
  return g_graphics.writeDepth(data + offset, t.texture);
}

// ---------------------------------------------------------------------------
// zlib streams

uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* outLength) {
  if (outLength != nullptr) *outLength = 0;
  const Range r = ContentsRange(*this, offset, count);
  if (r.size <= 0) return nullptr;
  // The classic room of n + n / 100 + 12 bytes, or zlib's own bound when
  // that is larger (tiny inputs), so that one-call compression never runs
  // out of room.
  const uLong n = static_cast<uLong>(r.size);
  uLongf room = std::max<uLong>(n + n / 100 + 12, compressBound(n));
  auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(room, __FILE__, __LINE__, false));
  if (block == nullptr) return nullptr;
  if (compress2(block, &room, data + r.offset, n, Z_DEFAULT_COMPRESSION) != Z_OK || room > INT32_MAX) {
    MemoryManager_Release(block);
    return nullptr;
  }
  if (auto* shrunk = static_cast<uint8_t*>(MemoryManager_Reallocate(block, room, __FILE__, __LINE__)))
    block = shrunk;
  if (outLength != nullptr) *outLength = static_cast<int32_t>(room);
  return block;
}

uint8_t* IBuffer::Decompress(int32_t* outLength) {
  if (outLength != nullptr) *outLength = 0;
  if (usedSize <= 0 || data == nullptr) return nullptr;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  const int initResult = inflateInit(&zs);
  if (initResult != Z_OK) {
    Platform_ConsolePrintf(PlatformConsole::Output, "inflateInit failed with error:%d\n", initResult);
    return nullptr;
  }
  const int64_t limit = g_decompressLimit;
  const int64_t step = std::max<int64_t>(8192, 2 * static_cast<int64_t>(usedSize));
  int64_t capacity = std::min(step, limit);
  auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
  if (block == nullptr) {
    inflateEnd(&zs);
    return nullptr;
  }
  zs.next_in = data;
  zs.avail_in = static_cast<uInt>(usedSize);
  zs.next_out = block;
  zs.avail_out = static_cast<uInt>(capacity);
  bool ok = false;
  for (;;) {
    const int result = inflate(&zs, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ok = true;
      break;
    }
    if (result != Z_OK) {  // data error, truncated input, dictionary needed, no memory
      InflateFailed(result, zs.msg);
      break;
    }
    if (zs.avail_out != 0) continue;
    if (capacity >= limit) {
      // Full at the limit: only a stream that ends right here is accepted.
      uint8_t probe = 0;
      zs.next_out = &probe;
      zs.avail_out = 1;
      const int last = inflate(&zs, Z_NO_FLUSH);
      if (last == Z_STREAM_END && zs.avail_out == 1) {
        ok = true;
      } else if (last == Z_OK || last == Z_STREAM_END || last == Z_BUF_ERROR) {
        InflateFailed(Z_MEM_ERROR, "output larger than the decompression limit");
      } else {
        InflateFailed(last, zs.msg);
      }
      break;
    }
    // Geometric growth keeps large outputs linear in time.
    const int64_t grown = std::min(limit, std::max(capacity + step, capacity * 2));
    auto* bigger = static_cast<uint8_t*>(MemoryManager_Reallocate(block, static_cast<size_t>(grown), __FILE__, __LINE__));
    if (bigger == nullptr) {
      InflateFailed(Z_MEM_ERROR, "out of memory");
      break;
    }
    block = bigger;
    zs.next_out = block + capacity;
    zs.avail_out = static_cast<uInt>(grown - capacity);
    capacity = grown;
  }
  const int64_t produced = static_cast<int64_t>(zs.total_out);
  inflateEnd(&zs);
  if (!ok || produced <= 0) {
    MemoryManager_Release(block);
    return nullptr;
  }
  if (produced < capacity) {
    if (auto* shrunk = static_cast<uint8_t*>(MemoryManager_Reallocate(block, static_cast<size_t>(produced), __FILE__, __LINE__)))
      block = shrunk;
  }
  if (outLength != nullptr) *outLength = static_cast<int32_t>(produced);
  return block;
}
