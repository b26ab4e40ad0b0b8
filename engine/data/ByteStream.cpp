// Memory streams: little-endian values, hex text and zlib inflation over one
// growable block.
// Invariant: every copy is bounded by [0, capacity) whatever the position or
// a length read from the data says; hostile lengths never size an
// allocation beyond the bytes actually present. Nothing here raises: an
// allocation failure of the engine allocator is turned into a failed result.
#include "engine/data/ByteStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/value/MemoryManager.h"

namespace {

// Size of both the input piece and the output buffer in Inflate. It is also the stack space each
// Inflate call takes, and it must fit zlib's 32-bit avail_in and avail_out.
constexpr int64_t kInflateWindow = 16384;

// Turns whatever the engine allocator throws into null, so callers test one result. The recorded
// file and line are those of this helper, not of its caller.
void* AllocateQuietly(size_t bytes, bool clear) {
  try {
    return MemoryManager_Allocate(bytes, __FILE__, __LINE__, clear);
  } catch (...) {
    return nullptr;
  }
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t r;
  // A signed sum overflows only when both operands have the same sign, so the sign of b alone
  // tells which limit to return.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ByteStream::ByteStream(int64_t initialCapacity) {
  if (initialCapacity > 0) {
    data = static_cast<uint8_t*>(AllocateQuietly(static_cast<size_t>(initialCapacity), true));
    // The capacity is set only once the block exists, so a failed allocation leaves an ordinary
    // empty stream.
    if (data) capacity = initialCapacity;
  }
}

ByteStream::ByteStream(uint8_t* bytes, int64_t size) : borrowed(true) {
  if (bytes && size > 0) {
    data = bytes;
    capacity = size;
  }
}

ByteStream::~ByteStream() { Free(); }

void ByteStream::Free() {
  // A borrowed stream keeps its view here, which lets the destructor call Free without releasing
  // the owner's bytes.
  if (borrowed) return;
  MemoryManager_Release(data);
  data = nullptr;
  capacity = 0;
}

bool ByteStream::Reserve(int64_t n) {
  if (position < 0) return false;
  // With a non-negative position this subtraction cannot overflow; it is negative after a seek
  // past the end and then falls through to growth.
  if (capacity - position >= n) return true;
  if (borrowed) return false;
  int64_t needed = SaturatingAdd(position, n);
  // Reaching this point means capacity < needed, so the limit also keeps the doubling below from
  // overflowing.
  if (needed > (INT64_MAX >> 2)) return false;
  // Doubling keeps repeated small writes cheap: capacity 16, position 14 and n 8 need 22 but grow
  // to 32. Capacity can therefore exceed the bytes written.
  int64_t grown = std::max(capacity * 2, needed);
  void* fresh;
  try {
    fresh = MemoryManager_Reallocate(data, static_cast<size_t>(grown), __FILE__, __LINE__);
  } catch (...) {
    fresh = nullptr;
  }
  if (!fresh) return false;
  data = static_cast<uint8_t*>(fresh);
  capacity = grown;
  return true;
}

// ---------------------------------------------------------------------------
// Writes

int64_t ByteStream::Write(const void* bytes, int64_t n) {
  if (!bytes || n <= 0 || !Reserve(n)) return 0;
  // The address is formed after Reserve, because growth may move the block.
  std::memcpy(data + position, bytes, static_cast<size_t>(n));
  position += n;
  return n;
}

int64_t ByteStream::WriteInt32(int32_t value) {
  uint8_t bytes[4];
  // Shifting the unsigned value fixes the byte order on any host: 0x01020304 is stored as 04 03 02
  // 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  return Write(bytes, 4);
}

int64_t ByteStream::WriteInt64(int64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  return Write(bytes, 8);
}

int64_t ByteStream::WriteDouble(double value) {
  int64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return WriteInt64(bits);
}

int64_t ByteStream::WriteString(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  // The prefix is a signed 32-bit word, and ReadString takes a negative one as no text.
  if (length > static_cast<size_t>(INT32_MAX)) return 0;
  int64_t written = WriteInt32(static_cast<int32_t>(length));
  if (written == 0) return 0;
  // Null and empty text both write just the four zero bytes, which ReadString gives back as null;
  // "abc" writes 7 bytes.
  if (length > 0) written += Write(text, static_cast<int64_t>(length));
  return written;
}

// ---------------------------------------------------------------------------
// Reads

int64_t ByteStream::Read(void* destination, int64_t n) {
  if (!destination || position < 0) return 0;
  // A position past the end makes the difference negative, and a negative n passes through too;
  // the next check catches both.
  int64_t count = std::min(n, capacity - position);
  if (count <= 0) return 0;
  std::memcpy(destination, data + position, static_cast<size_t>(count));
  position += count;
  return count;
}

int32_t ByteStream::ReadInt32() {
  // A stored 0 and a short read return the same value; only the unchanged position tells them
  // apart.
  if (position < 0 || capacity - position < 4) return 0;
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data[position + i]) << (8 * i);
  position += 4;
  return static_cast<int32_t>(value);
}

int64_t ByteStream::ReadInt64() {
  if (position < 0 || capacity - position < 8) return 0;
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(data[position + i]) << (8 * i);
  position += 8;
  return static_cast<int64_t>(value);
}

double ByteStream::ReadDouble() {
  if (position < 0 || capacity - position < 8) return 0.0;
  int64_t bits = ReadInt64();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

char* ByteStream::ReadString() {
  int64_t remaining = position >= 0 ? std::max<int64_t>(capacity - position, 0) : 0;
  // The length word may itself be cut short: missing high bytes read as 0.
  int64_t lengthBytes = std::min<int64_t>(remaining, 4);
  uint32_t word = 0;
  for (int64_t i = 0; i < lengthBytes; ++i) word |= static_cast<uint32_t>(data[position + i]) << (8 * i);
  // The length word is consumed even when the result is null, so a following read starts after it.
  position += lengthBytes;
  int32_t length = static_cast<int32_t>(word);
  if (length <= 0) return nullptr;
  remaining -= lengthBytes;
  // Only the bytes present are copied, so only they (and the terminator)
  // are allocated; the text reads the same as with the full length.
  int64_t count = std::min<int64_t>(length, remaining);
  // The cleared extra byte is the terminator. With a length word of 5 and only 2 bytes left, count
  // is 2 and 3 bytes are allocated.
  auto* text = static_cast<char*>(AllocateQuietly(static_cast<size_t>(count) + 1, true));
  if (!text) return nullptr;
  if (count > 0) std::memcpy(text, data + position, static_cast<size_t>(count));
  position += count;
  return text;
}

int64_t ByteStream::Seek(int64_t offset, int32_t origin) {
  switch (origin) {
    case 0:
      position = offset;
      break;
    case 1:
      // Saturation keeps a huge offset from wrapping to the other end; the reads, writes and
      // Reserve check the position themselves.
      position = SaturatingAdd(position, offset);
      break;
    case 2:
      position = SaturatingAdd(capacity, offset);
      break;
    default:
      break;
  }
  return position;
}

// ---------------------------------------------------------------------------
// Hex text

char* ByteStream::ToHex() const {
  // A position past the end (after a seek) covers only the bytes that exist.
  int64_t count = std::min(position, capacity);
  if (count <= 0) return nullptr;
  // No clearing is needed, since the loop fills two characters per byte and the terminator is
  // stored explicitly.
  auto* text = static_cast<char*>(AllocateQuietly(static_cast<size_t>(count) * 2 + 1, false));
  if (!text) return nullptr;
  static const char kDigits[] = "0123456789ABCDEF";
  for (int64_t i = 0; i < count; ++i) {
    text[2 * i] = kDigits[data[i] >> 4];
    text[2 * i + 1] = kDigits[data[i] & 0xF];
  }
  text[2 * count] = '\0';
  return text;
}

void ByteStream::FromHex(const char* text) {
  if (!text || !*text || borrowed) return;
  // The scan also ends at the terminator, which is no hex digit, and the short-circuit keeps it
  // from looking beyond. "4Fa" gives one pair; the odd digit is ignored.
  int64_t pairs = 0;
  while (HexDigit(text[2 * pairs]) >= 0 && HexDigit(text[2 * pairs + 1]) >= 0) ++pairs;
  void* fresh = nullptr;
  if (pairs > 0) {
    try {
      fresh = MemoryManager_Reallocate(data, static_cast<size_t>(pairs), __FILE__, __LINE__);
    } catch (...) {
      fresh = nullptr;
    }
    // On failure the members are untouched, as they are replaced only after the new block is
    // known.
    if (!fresh) return;
  } else {
    MemoryManager_Release(data);
  }
  data = static_cast<uint8_t*>(fresh);
  capacity = pairs;
  position = 0;
  for (int64_t i = 0; i < pairs; ++i)
    data[i] = static_cast<uint8_t>((HexDigit(text[2 * i]) << 4) | HexDigit(text[2 * i + 1]));
}

// ---------------------------------------------------------------------------
// zlib

void* ByteStream_ZAlloc(void*, unsigned items, unsigned size) {
  // Widening before multiplying keeps the product of two 32-bit counts from wrapping.
  uint64_t bytes = static_cast<uint64_t>(items) * size;
  if (bytes == 0) return nullptr;
  return AllocateQuietly(static_cast<size_t>(bytes), false);
}

void ByteStream_ZFree(void*, void* block) { MemoryManager_Release(block); }

int32_t ByteStream::Inflate(ByteStream* dest) {
  if (!dest) return -1;
  z_stream zs;
  // zlib reads the input and allocator fields during initialisation, so they must be set before
  // that call.
  std::memset(&zs, 0, sizeof zs);
  zs.zalloc = ByteStream_ZAlloc;
  zs.zfree = ByteStream_ZFree;
  zs.opaque = nullptr;
  int rc = inflateInit_(&zs, "1.2.3", static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK) return rc;

  uint8_t window[kInflateWindow];
  int32_t result = Z_DATA_ERROR;  // input exhausted before the end of the stream
  bool finished = false;
  while (!finished && position >= 0 && position < capacity) {
    // Large input is fed in pieces: 40000 bytes go in as 16384, 16384 and 7232.
    int64_t piece = std::min(kInflateWindow, capacity - position);
    zs.next_in = data + position;
    zs.avail_in = static_cast<uInt>(piece);
    // The whole piece is counted as consumed, so the position can end up beyond the end of the
    // zlib stream when other bytes follow it.
    position += piece;
    do {
      zs.next_out = window;
      zs.avail_out = static_cast<uInt>(kInflateWindow);
      rc = inflate(&zs, Z_NO_FLUSH);
      // Z_NEED_DICT is a positive code, so it is mapped to an error to keep failures negative.
      if (rc == Z_NEED_DICT) {
        result = Z_DATA_ERROR;
        finished = true;
        break;
      }
      if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        result = rc;
        finished = true;
        break;
      }
      // A full window means more output may be pending, so inflate is called again. If nothing was
      // pending it returns Z_BUF_ERROR with 0 bytes produced, which ends the inner loop without
      // counting as a failure.
      int64_t produced = kInflateWindow - zs.avail_out;
      if (produced > 0 && dest->Write(window, produced) != produced) {
        // Output from earlier rounds stays in dest on this and the other failures.
        result = -1;
        finished = true;
        break;
      }
      if (rc == Z_STREAM_END) {
        result = Z_OK;
        finished = true;
        break;
      }
    } while (zs.avail_out == 0);
  }
  // Every exit from the loops passes through here, so zlib's state is released on failure as well.
  inflateEnd(&zs);
  return result;
}

ByteStream* ZDecompressStream(ByteStream* source) {
  if (!source) return nullptr;
  int32_t length = 0;
  // A source whose position is at its end, as after filling it, skips the read; length stays 0 and
  // the whole block is inflated.
  if (source->position >= 0 && source->position < source->capacity) length = source->ReadInt32();
  Platform_ConsolePrintf(PlatformConsole::Debug, "ZDecompressStream %d\n", length);

  // The compressed bytes are viewed in place, never copied.
  uint8_t* start;
  int64_t count;
  if (length != 0) {
    int64_t remaining = source->capacity - source->position;
    // Checked before the view is formed: L = 30 with 16 bytes left is refused, leaving the source
    // just after the length word.
    if (length < 0 || length > remaining) return nullptr;  // a length the data does not hold
    start = source->data + source->position;
    count = length;
    // The source moves past the L bytes before inflation, so it stays there even if the stream
    // proves bad.
    source->position += length;
  } else {
    start = source->data;
    count = source->capacity;
    source->position = source->capacity;
  }
  // Being borrowed, this view leaves the source's block alone when it goes out of scope.
  ByteStream input(start, count);
  auto* output = new ByteStream(0);
  if (input.Inflate(output) != Z_OK) {
    delete output;
    return nullptr;
  }
  Platform_ConsolePrintf(PlatformConsole::Debug, "Done ZDecompressStream\n");
  // The writes left the position after the last inflated byte, so it is rewound for the caller's
  // reads.
  output->position = 0;
  return output;
}
