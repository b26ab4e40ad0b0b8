// A growable block of bytes with one position, written and read as
// little-endian values, convertible to and from hexadecimal text, and able to
// inflate a zlib stream. Used by the data-structure text forms and by the
// sprite loader's alpha masks.
// Invariants: `data` holds `capacity` bytes (null when the capacity is 0) and
// every access stays inside them whatever the position; a borrowed stream
// views bytes it does not own and never frees, grows or replaces them.
// Streams never raise: reads past the end give 0, null or fewer bytes.
#pragma once

#include <cstdint>

class ByteStream {
 public:
  // An owned stream of that many zeroed bytes (none for 0 or less).
  explicit ByteStream(int64_t initialCapacity = 0);
  // A borrowed view of size bytes (writes in place are allowed, growth is not).
  ByteStream(uint8_t* bytes, int64_t size);
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // Unless borrowed, frees the block; the capacity becomes 0.
  void Free();
  int64_t Capacity() const { return capacity; }

  // Each returns the bytes written: all of them, or 0 for no bytes, a count
  // that is not positive or a failed growth.
  int64_t Write(const void* bytes, int64_t n);
  int64_t WriteInt32(int32_t value);
  int64_t WriteInt64(int64_t value);
  int64_t WriteDouble(double value);
  // A signed 32-bit byte length (0 for null) and the bytes, no terminator.
  int64_t WriteString(const char* text);

  // Returns the bytes read (fewer at the end, none past it).
  int64_t Read(void* destination, int64_t n);
  // 0 without moving when fewer bytes than the width remain.
  int32_t ReadInt32();
  int64_t ReadInt64();
  double ReadDouble();
  // A new zero-terminated text of the engine allocator (release with
  // MemoryManager_Release), or null for length 0.
  char* ReadString();

  // origin 0 start, 1 current, 2 end (capacity + offset); returns the new
  // position, which is not bounded.
  int64_t Seek(int64_t offset, int32_t origin);

  // The bytes before the position as upper-case hex in a new engine text, or
  // null when there are none.
  char* ToHex() const;
  // Replaces the contents with the bytes of the leading hex pairs of text
  // (either letter case); position 0. An empty text changes nothing.
  void FromHex(const char* text);

  // Inflates a zlib stream from the position to the end, appending to dest.
  // 0 on success; -3 for a truncated stream or one that needs a dictionary;
  // zlib's negative code for data or memory errors; -1 when dest cannot grow.
  int32_t Inflate(ByteStream* dest);

  bool borrowed = false;
  int64_t capacity = 0;
  int64_t position = 0;
  uint8_t* data = nullptr;

 private:
  // Room for n more bytes at the position; false when it cannot be made.
  bool Reserve(int64_t n);
};

// A 32-bit length L at the source position, then L bytes of zlib stream
// (viewed in place); L = 0 means the whole source block is the stream.
// Returns a new stream (delete it) holding the inflated bytes at position 0,
// or null when the length is wrong or the stream does not inflate.
ByteStream* ZDecompressStream(ByteStream* source);

// zlib's allocation callbacks over the engine allocator.
void* ByteStream_ZAlloc(void* opaque, unsigned items, unsigned size);
void ByteStream_ZFree(void* opaque, void* block);
