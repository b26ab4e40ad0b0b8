// Memory streams: little-endian values, growth, hex text both ways, zlib
// inflation behind a length prefix, and hostile input that must be refused
// without reading or writing outside the stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/ByteStream.h"
#include "engine/platform/Console.h"
#include "engine/value/MemoryManager.h"

namespace bytestream_test {

namespace {

// Copies the bytes below the position, which is where writing stopped. A seek can leave the
// position beyond the capacity, so the smaller of the two ends the range and the copy stays inside
// the block.
std::vector<uint8_t> Written(const ByteStream& s) {
  return std::vector<uint8_t>(s.data, s.data + std::min(s.position, s.capacity));
}

// Takes ownership of a text returned by the stream: it is copied first, then given back through
// MemoryManager_Release. A null pointer turns into "(null)", so a test can tell it from an empty
// text.
std::string TakeText(char* text) {
  if (!text) return "(null)";
  std::string copy = text;
  MemoryManager_Release(text);
  return copy;
}

// The buffer starts at zlib's worst-case size; compress2 then overwrites length with the size
// really used, and the resize cuts the rest. The check is EXPECT rather than ASSERT because an
// ASSERT cannot return from a function that yields a value.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& plain) {
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  std::vector<uint8_t> out(length);
  EXPECT_EQ(compress2(out.data(), &length, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
  out.resize(length);
  return out;
}

// Compressible but not trivial: spans several 16 KiB windows both ways.
std::vector<uint8_t> Sample(size_t n) {
  std::vector<uint8_t> bytes(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    // The seed is fixed and unsigned arithmetic wraps, so each run produces the same bytes. The
    // low bits of such a generator repeat quickly, hence the shift by 16; the remainder by 7
    // leaves the letters 'a' to 'g'.
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>((x >> 16) % 7 + 'a');
  }
  return bytes;
}

// A source stream at position 0: the length word, the bytes, then any
// trailing bytes.
std::unique_ptr<ByteStream> Prefixed(int32_t length, const std::vector<uint8_t>& bytes,
                                     const std::vector<uint8_t>& trailer = {}) {
  auto s = std::make_unique<ByteStream>(0);
  // The length word is written as given and not checked against bytes.size(), which lets the
  // refusal tests claim more or fewer bytes than follow.
  s->WriteInt32(length);
  s->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  s->Write(trailer.data(), static_cast<int64_t>(trailer.size()));
  s->Seek(0, 0);
  return s;
}

}  // namespace

TEST(ByteStream, TypedValuesAreLittleEndianAndRoundTrip) {
  ByteStream s(0);
  EXPECT_EQ(s.WriteInt32(-2), 4);
  EXPECT_EQ(s.WriteInt64(0x0102030405060708LL), 8);
  EXPECT_EQ(s.WriteDouble(1.0), 8);
  // A string is a 32-bit length followed by its bytes without a terminator, so "abc" takes 4 + 3 =
  // 7. Null and "" both write just a zero length.
  EXPECT_EQ(s.WriteString("abc"), 7);
  EXPECT_EQ(s.WriteString(nullptr), 4);
  EXPECT_EQ(s.WriteString(""), 4);
  const std::vector<uint8_t> expected = {
      0xFE, 0xFF, 0xFF, 0xFF,                          // -2
      8, 7, 6, 5, 4, 3, 2, 1,                          // int64
      0, 0, 0, 0, 0, 0, 0xF0, 0x3F,                    // 1.0
      3, 0, 0, 0, 'a', 'b', 'c',                       // "abc"
      0, 0, 0, 0,                                      // null
      0, 0, 0, 0};                                     // empty
  EXPECT_EQ(Written(s), expected);

  // The values carry no type marks in the stream, so they must be read back in the order they were
  // written.
  EXPECT_EQ(s.Seek(0, 0), 0);
  EXPECT_EQ(s.ReadInt32(), -2);
  EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
  EXPECT_EQ(s.ReadDouble(), 1.0);
  EXPECT_EQ(TakeText(s.ReadString()), "abc");
  // Null and "" left identical bytes behind, so the difference is lost and both come back as a
  // null pointer.
  EXPECT_EQ(TakeText(s.ReadString()), "(null)");
  EXPECT_EQ(TakeText(s.ReadString()), "(null)");

  uint8_t raw[4] = {};
  s.Seek(0, 0);
  EXPECT_EQ(s.Read(raw, 4), 4);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(ByteStream, GrowthTakesTheLargerOfDoubleAndNeed) {
  ByteStream s(0);
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.data, nullptr);
  s.WriteInt32(1);
  EXPECT_EQ(s.Capacity(), 4);
  // Four bytes are in use and eight more are needed: 12 beats the doubled capacity of 8. The next
  // write needs 16, less than twice 12, so the capacity becomes 24.
  s.WriteInt64(2);
  EXPECT_EQ(s.Capacity(), 12);
  s.WriteInt32(3);
  EXPECT_EQ(s.Capacity(), 24);
  // New bytes are zero.
  EXPECT_EQ(std::vector<uint8_t>(s.data + 16, s.data + 24), std::vector<uint8_t>(8, 0));

  // Writing past the end after a seek grows to cover the gap.
  ByteStream gap(2);
  // Seeking past the end allocates nothing by itself. The write then needs 10 + 4 = 14 bytes, more
  // than twice 2.
  gap.Seek(10, 0);
  EXPECT_EQ(gap.WriteInt32(7), 4);
  EXPECT_EQ(gap.Capacity(), 14);
  EXPECT_EQ(gap.data[10], 7);

  // Nothing to write.
  EXPECT_EQ(s.Write(nullptr, 3), 0);
  EXPECT_EQ(s.Write("x", 0), 0);
  EXPECT_EQ(s.Write("x", -1), 0);

  s.Free();
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.data, nullptr);
}

TEST(ByteStream, ReadsAtTheEndGiveZeroOrLess) {
  ByteStream s(0);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  s.Write(bytes, 6);
  // Six bytes are stored, so a 32-bit read fits at position 2, where 3, 4, 5, 6 make 0x06050403.
  // No row has eight bytes left, so the 64-bit reads give 0 in all of them. A typed read that does
  // not fit leaves the position where it was.
  struct Row { const char* label; int64_t position; int32_t int32; int64_t positionAfter; } rows[] = {
      {"two bytes left", 4, 0, 4},
      {"exactly four", 2, 0x06050403, 6},
      {"at the end", 6, 0, 6},
      {"past the end", 100, 0, 100},
      {"negative position", -3, 0, -3},
  };
  for (const auto& r : rows) {
    s.Seek(r.position, 0);
    EXPECT_EQ(s.ReadInt32(), r.int32) << r.label;
    EXPECT_EQ(s.position, r.positionAfter) << r.label;
    s.Seek(r.position, 0);
    EXPECT_EQ(s.ReadInt64(), 0) << r.label;
    EXPECT_EQ(s.ReadDouble(), 0.0) << r.label;
  }
  uint8_t out[8];
  s.Seek(4, 0);
  // Raw reads differ from typed ones: they hand over what is left, here 2 of the 8 bytes asked
  // for, and move on by that amount.
  EXPECT_EQ(s.Read(out, 8), 2);
  EXPECT_EQ(s.position, 6);
  EXPECT_EQ(s.Read(out, 8), 0);
  s.Seek(-2, 0);
  EXPECT_EQ(s.Read(out, 8), 0);
  // Origin 2 counts from the end (6 - 1 = 5) and origin 1 from the current position (5 + 2 = 7).
  // The result may lie past the end, and an unknown origin leaves the position alone.
  EXPECT_EQ(s.Seek(-1, 2), 5);
  EXPECT_EQ(s.Seek(2, 1), 7);
  EXPECT_EQ(s.Seek(3, 9), 7);  // unknown origin
}

TEST(ByteStream, ReadStringTakesWhatIsThere) {
  // The stored length is cut to the bytes that remain: 0x7FFFFFFF with one byte left gives "q" and
  // position 5. A zero or negative length consumes only its four bytes and gives null. A length
  // word cut short gives an empty text, not null, and uses up the leftover bytes.
  struct Row { const char* label; std::vector<uint8_t> bytes; std::string text; int64_t positionAfter; } rows[] = {
      {"length 0", {0, 0, 0, 0, 'x'}, "(null)", 4},
      {"whole", {2, 0, 0, 0, 'h', 'i', 'x'}, "hi", 6},
      {"length 5, three bytes left", {5, 0, 0, 0, 'a', 'b', 'c'}, "abc", 7},
      {"huge length, few bytes", {0xFF, 0xFF, 0xFF, 0x7F, 'q'}, "q", 5},
      {"negative length", {0xFE, 0xFF, 0xFF, 0xFF, 'q'}, "(null)", 4},
      {"length word cut short", {2, 0}, "", 2},
      {"nothing left", {}, "(null)", 0},
  };
  for (const auto& r : rows) {
    ByteStream s(0);
    s.Write(r.bytes.data(), static_cast<int64_t>(r.bytes.size()));
    s.Seek(0, 0);
    EXPECT_EQ(TakeText(s.ReadString()), r.text) << r.label;
    EXPECT_EQ(s.position, r.positionAfter) << r.label;
  }
}

TEST(ByteStream, HexBothWays) {
  ByteStream s(0);
  s.WriteString("abc");
  EXPECT_EQ(TakeText(s.ToHex()), "03000000616263");
  const uint8_t high[] = {0xAB, 0xCD, 0xEF};
  // ToHex left the position at 7, so these three bytes are appended behind the string instead of
  // overwriting it.
  s.Write(high, 3);
  EXPECT_EQ(TakeText(s.ToHex()), "03000000616263ABCDEF");  // upper case
  // Only the bytes before the position count.
  s.Seek(2, 0);
  EXPECT_EQ(TakeText(s.ToHex()), "0300");
  // A position past the end covers the bytes that exist, nothing more.
  s.Seek(1000, 0);
  EXPECT_EQ(TakeText(s.ToHex()).size(), static_cast<size_t>(2 * s.Capacity()));
  s.Seek(0, 0);
  EXPECT_EQ(TakeText(s.ToHex()), "(null)");
  s.Seek(-5, 0);
  EXPECT_EQ(TakeText(s.ToHex()), "(null)");

  // Digits are taken in pairs and decoding ends at the first pair that is not two hex digits. In
  // "0aFfzz12" the pairs 0a and Ff count, zz stops the work and 12 is not reached.
  struct Row { const char* label; const char* text; std::vector<uint8_t> bytes; } rows[] = {
      {"mixed case, stops at a bad pair", "0aFfzz12", {0x0A, 0xFF}},
      {"odd length drops the last digit", "abc", {0xAB}},
      {"all digits", "00010a0B7f80", {0x00, 0x01, 0x0A, 0x0B, 0x7F, 0x80}},
      {"no pair at all", "zz", {}},
      {"single digit", "7", {}},
      {"pair broken by space", "12 34", {0x12}},
      {"pair broken by its second digit", "1g23", {}},
  };
  for (const auto& r : rows) {
    ByteStream t(0);
    t.WriteInt64(-1);  // old contents to be replaced
    t.FromHex(r.text);
    // The capacity must equal the decoded size exactly, so none of the eight old bytes survive,
    // even when no pair was valid. The position returns to 0, ready for reading.
    EXPECT_EQ(t.Capacity(), static_cast<int64_t>(r.bytes.size())) << r.label;
    EXPECT_EQ(t.position, 0) << r.label;
    EXPECT_EQ(std::vector<uint8_t>(t.data, t.data + t.Capacity()), r.bytes) << r.label;
  }
  // An empty or missing text changes nothing.
  ByteStream t(0);
  t.WriteInt32(5);
  // Unlike "zz", which empties the stream, an empty text keeps both the old bytes and the
  // position.
  t.FromHex("");
  t.FromHex(nullptr);
  EXPECT_EQ(t.Capacity(), 4);
  EXPECT_EQ(t.position, 4);

  // Round trip through hex.
  ByteStream a(0);
  a.WriteString("round trip");
  a.WriteDouble(-0.5);
  ByteStream b(0);
  // ToHex covers the bytes before the position, so it has to run before any seek back. The text
  // belongs to the caller and is released once b has decoded it.
  char* hex = a.ToHex();
  b.FromHex(hex);
  MemoryManager_Release(hex);
  EXPECT_EQ(TakeText(b.ReadString()), "round trip");
  EXPECT_EQ(b.ReadDouble(), -0.5);
}

TEST(ByteStream, BorrowedStreamNeverFreesOrGrows) {
  uint8_t outside[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  {
    ByteStream view(outside, 8);
    EXPECT_TRUE(view.borrowed);
    EXPECT_EQ(view.Capacity(), 8);
    EXPECT_EQ(view.ReadInt32(), 0x04030201);
    // In place within the bytes is allowed, growth is not.
    EXPECT_EQ(view.WriteInt32(-1), 4);
    // The position has reached 8, the end of the outside block. A write that would need growth
    // stores nothing and returns 0.
    EXPECT_EQ(view.WriteInt32(9), 0);
    EXPECT_EQ(view.Write("z", 1), 0);
    EXPECT_EQ(view.Capacity(), 8);
    // Decoding replaces the block, which a borrowed stream may not do, so the call changes
    // nothing.
    view.FromHex("AABB");
    EXPECT_EQ(view.Capacity(), 8);
    EXPECT_EQ(view.data, outside);
    view.Free();
    EXPECT_EQ(view.data, outside);
    EXPECT_EQ(view.Capacity(), 8);
  }  // the destructor leaves the stack bytes alone (the sanitizer build checks)
  EXPECT_EQ(std::vector<uint8_t>(outside, outside + 8), (std::vector<uint8_t>{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ByteStreamInflate, DecompressesBehindALengthPrefix) {
  for (size_t n : {size_t{1}, size_t{1000}, size_t{200000}}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> plain = Sample(n);
    std::vector<uint8_t> packed = Compress(plain);
    // Trailing bytes after the stream stay unread.
    auto source = Prefixed(static_cast<int32_t>(packed.size()), packed, {0x5A, 0x5A, 0x5A, 0x5A});
    CConsoleCapture debug(PlatformConsole::Debug);
    // The returned stream is a new object owned by the caller. The capture above is built before
    // the call and afresh for each size, so its text holds the lines of one call.
    std::unique_ptr<ByteStream> out(ZDecompressStream(source.get()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->position, 0);
    // Growth may leave spare room behind the output, so the capacity is only a lower bound and the
    // comparison stops after n bytes.
    EXPECT_GE(out->Capacity(), static_cast<int64_t>(n));
    EXPECT_EQ(std::vector<uint8_t>(out->data, out->data + n), plain);
    EXPECT_EQ(source->position, 4 + static_cast<int64_t>(packed.size()));
    EXPECT_EQ(source->ReadInt32(), 0x5A5A5A5A);
    EXPECT_EQ(debug.Text(), "ZDecompressStream " + std::to_string(packed.size()) + "\nDone ZDecompressStream\n");
  }
}

TEST(ByteStreamInflate, LengthZeroMeansTheWholeBlock) {
  std::vector<uint8_t> plain = Sample(5000);
  std::vector<uint8_t> packed = Compress(plain);
  CConsoleCapture debug(PlatformConsole::Debug);

  // The position at the end: no length word can be read, so the whole block
  // from offset 0 is the stream.
  ByteStream whole(0);
  whole.Write(packed.data(), static_cast<int64_t>(packed.size()));
  std::unique_ptr<ByteStream> out(ZDecompressStream(&whole));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out->data, out->data + plain.size()), plain);
  EXPECT_EQ(whole.position, whole.Capacity());

  // A first word of 0 feeds the block from offset 0, length word included,
  // which is no zlib stream.
  auto zeroWord = Prefixed(0, packed);
  EXPECT_EQ(ZDecompressStream(zeroWord.get()), nullptr);
  // Although the block was refused, its input was consumed and the position stands at the end.
  EXPECT_EQ(zeroWord->position, zeroWord->Capacity());
}

TEST(ByteStreamInflate, HostileInputIsRefused) {
  std::vector<uint8_t> plain = Sample(40000);
  std::vector<uint8_t> packed = Compress(plain);
  CConsoleCapture debug(PlatformConsole::Debug);

  // The rows fail at different points. "hello!" breaks the zlib header check, since 0x6865 leaves
  // 3 when divided by 31, and 0x78 alone is half of the two-byte header. The row with ten bytes
  // too many holds a complete stream and is still refused.
  struct Row { const char* label; int32_t length; std::vector<uint8_t> bytes; } rows[] = {
      {"truncated stream", static_cast<int32_t>(packed.size() / 2),
       std::vector<uint8_t>(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2))},
      {"length beyond the data", static_cast<int32_t>(packed.size() + 10), packed},
      {"negative length", -4, packed},
      {"not zlib at all", 6, {'h', 'e', 'l', 'l', 'o', '!'}},
      {"a single byte", 1, {0x78}},
  };
  for (const auto& r : rows) {
    auto source = Prefixed(r.length, r.bytes);
    EXPECT_EQ(ZDecompressStream(source.get()), nullptr) << r.label;
  }
  // Corrupt bytes inside the stream.
  std::vector<uint8_t> corrupt = packed;
  // Starting at byte 10 keeps the two-byte header intact, so the failure has to come from the
  // compressed data or its checksum.
  for (size_t i = 10; i < corrupt.size(); i += 97) corrupt[i] ^= 0x5A;
  auto source = Prefixed(static_cast<int32_t>(corrupt.size()), corrupt);
  EXPECT_EQ(ZDecompressStream(source.get()), nullptr);
  EXPECT_EQ(ZDecompressStream(nullptr), nullptr);
  // An empty source has no length and no stream.
  ByteStream empty(0);
  EXPECT_EQ(ZDecompressStream(&empty), nullptr);
}

TEST(ByteStreamInflate, ResultCodes) {
  std::vector<uint8_t> plain = Sample(3000);
  std::vector<uint8_t> packed = Compress(plain);

  {
    SCOPED_TRACE("success appends to the destination");
    ByteStream input(packed.data(), static_cast<int64_t>(packed.size()));
    ByteStream dest(0);
    // The value fills offsets 0 to 3, so the inflated bytes must begin at 4 and leave the position
    // at 3004.
    dest.WriteInt32(77);
    EXPECT_EQ(input.Inflate(&dest), Z_OK);
    EXPECT_EQ(dest.position, 4 + 3000);
    EXPECT_EQ(std::vector<uint8_t>(dest.data + 4, dest.data + 3004), plain);
  }
  {
    SCOPED_TRACE("truncated");
    // The last four bytes of a zlib stream are its checksum, so dropping five also cuts the
    // compressed data. A stream that ends early gives the same -3 as corrupt data.
    ByteStream input(packed.data(), static_cast<int64_t>(packed.size()) - 5);
    ByteStream dest(0);
    EXPECT_EQ(input.Inflate(&dest), -3);
  }
  {
    SCOPED_TRACE("corrupt header");
    std::vector<uint8_t> bad = packed;
    bad[0] = 0x00;
    ByteStream input(bad.data(), static_cast<int64_t>(bad.size()));
    ByteStream dest(0);
    EXPECT_EQ(input.Inflate(&dest), Z_DATA_ERROR);
  }
  {
    SCOPED_TRACE("needs a dictionary");
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    const char dictionary[] = "dictionary words";
    // The dictionary must be set after deflateInit and before the first deflate. It marks the
    // header, and inflate then asks for the dictionary with a positive code, which Inflate reports
    // as -3.
    ASSERT_EQ(deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary), sizeof dictionary), Z_OK);
    std::vector<uint8_t> out(1024);
    zs.next_in = plain.data();
    zs.avail_in = 100;
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    ByteStream input(out.data(), static_cast<int64_t>(out.size()));
    ByteStream dest(0);
    EXPECT_EQ(input.Inflate(&dest), -3);
  }
  {
    SCOPED_TRACE("destination cannot grow");
    uint8_t small[16];
    ByteStream input(packed.data(), static_cast<int64_t>(packed.size()));
    // A borrowed destination of 16 bytes cannot hold the 3000 bytes of output, and it must keep
    // its size.
    ByteStream dest(small, sizeof small);
    EXPECT_EQ(input.Inflate(&dest), -1);
    EXPECT_EQ(dest.Capacity(), 16);
  }
  {
    SCOPED_TRACE("nothing to inflate");
    ByteStream input(0);
    ByteStream dest(0);
    EXPECT_EQ(input.Inflate(&dest), -3);
    // The input is empty here too, yet the answer is -1 and not -3: a missing destination
    // outweighs missing input.
    EXPECT_EQ(input.Inflate(nullptr), -1);
  }
}

TEST(ByteStreamInflate, AllocationCallbacksUseTheEngineAllocator) {
  void* block = ByteStream_ZAlloc(nullptr, 16, 32);
  ASSERT_NE(block, nullptr);
  // Sixteen items of 32 bytes make 512, and filling them all touches the whole block that was
  // asked for.
  std::memset(block, 1, 512);
  ByteStream_ZFree(nullptr, block);
  EXPECT_EQ(ByteStream_ZAlloc(nullptr, 0, 32), nullptr);
}

}  // namespace bytestream_test
