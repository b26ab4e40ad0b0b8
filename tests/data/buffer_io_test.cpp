// Buffer operations that reach outside the buffer: save-area files, Base64,
// digests, zlib streams and surface pixels (through fake graphics hooks).
// The two range rules are checked side by side: the stored contents use the
// used size, the digests the whole size.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferIO.h"
#include "engine/platform/Console.h"
#include "engine/value/Hash.h"
#include "engine/value/MemoryManager.h"
#include "tests/data/file_temp_root.h"

namespace buffer_io_test {

namespace {

// Owns one RValue for the methods that return their result through a pointer. It starts undefined,
// so a test can tell a method that wrote nothing from one that wrote an empty string. Copying is
// off because two owners would free the same value.
struct Value {
  RValue v;
  Value() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~Value() { RValue_Free(&v); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  bool IsUndefined() const { return RValue_Kind(&v) == VALUE_UNDEFINED; }
  // A value of another kind turns into a marker text, so a wrong kind fails the comparison instead
  // of building a string from null.
  std::string Text() const {
    const char* t = RValue_StringText(&v);
    return t != nullptr ? t : "(not a string)";
  }
  // -999 marks a value that is not a real. A CRC is never negative, so the marker cannot pass for
  // one.
  double Real() const { return RValue_Kind(&v) == VALUE_REAL ? v.real : -999; }
};

// Fast buffers have a class of their own, and the other kinds share Buffer_Standard. The tests own
// these buffers directly; they are not put in the slot table.
std::unique_ptr<IBuffer> Make(int32_t size, int32_t kind, int32_t alignment = 1) {
  if (kind == BUFFER_FAST) return std::make_unique<Buffer_Fast>(size, kind, alignment);
  return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

// A buffer whose used bytes are exactly the text.
std::unique_ptr<IBuffer> Holding(const std::string& bytes, int32_t kind = BUFFER_GROW, int32_t size = -1) {
  // A size of -1 means exactly as long as the text. A larger size leaves unused bytes behind it,
  // which the range tests need. The final Seek rewinds the position but keeps the used size.
  auto b = Make(size < 0 ? static_cast<int32_t>(bytes.size()) : size, kind);
  b->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
  b->Seek(BUFFER_SEEK_START, 0);
  return b;
}

// By default runs to the size of the buffer, not to its used size. The storage is read directly,
// so from and count must stay inside the buffer.
std::string Contents(const IBuffer& b, int32_t from = 0, int32_t count = -1) {
  if (count < 0) count = b.size - from;
  return std::string(reinterpret_cast<const char*>(b.data) + from, static_cast<size_t>(count));
}

// ---- digests and the two ranges ------------------------------------------------

struct DigestCase {
  const char* bytes;
  const char* md5;
  const char* sha1;
  double crc;  // the register without the final inversion
};

TEST(BufferDigest, KnownVectors) {
  const DigestCase cases[] = {
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d", 3403398717.0},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
       "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", static_cast<double>(~0x414FA339u)},
      {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8",
       static_cast<double>(~0xE8B7BE43u)},
  };
  for (const DigestCase& c : cases) {
    // The buffer is sized exactly to the text, so digests over the whole size see nothing else.
    auto b = Holding(c.bytes, BUFFER_FIXED);
    Value md5, sha1, crc;
    b->MD5(&md5.v, 0, -1);
    b->SHA1(&sha1.v, 0, -1);
    b->CRC32(&crc.v, 0, -1);
    EXPECT_EQ(md5.Text(), c.md5) << c.bytes;
    EXPECT_EQ(sha1.Text(), c.sha1) << c.bytes;
    EXPECT_EQ(crc.Real(), c.crc) << c.bytes;
    // The engine's own CRC routine agrees with the carried one.
    EXPECT_EQ(crc.Real(), static_cast<double>(CRC32_Bytes(c.bytes, static_cast<int64_t>(std::strlen(c.bytes)))));
  }
}

TEST(BufferDigest, CrcOfAbcIsTheUninvertedRegister) {
  auto b = Holding("abc", BUFFER_GROW);
  Value crc;
  b->CRC32(&crc.v, 0, 3);
  EXPECT_EQ(crc.Real(), 3403398717.0);
  // The two numbers are complements: they add up to 4294967295, which is 2^32 - 1.
  EXPECT_NE(crc.Real(), 891568578.0);  // the usual, inverted, CRC-32
}

TEST(BufferDigest, DigestsUseTheWholeSizeAndContentsUseTheUsedSize) {
  // 8 bytes of which 3 were written.
  auto b = Make(8, BUFFER_FIXED);
  b->WriteBytes("abc", 1, 3);
  ASSERT_EQ(b->usedSize, 3);

  Value whole, padded, used;
  b->MD5(&whole.v, 0, -1);
  // The length is passed because the zeros would otherwise end the string at "abc". This digest of
  // "abc" and five zeros is what the partly used buffer must match.
  auto eight = Holding(std::string("abc\0\0\0\0\0", 8), BUFFER_FIXED);
  eight->MD5(&padded.v, 0, -1);
  EXPECT_EQ(whole.Text(), padded.Text());
  EXPECT_NE(whole.Text(), "900150983cd24fb0d6963f7d28e17f72");

  b->Base64Encode(&used.v, 0, -1);
  EXPECT_EQ(used.Text(), "YWJj");

  int32_t length = 0;
  uint8_t* packed = b->Compress(0, -1, &length);
  ASSERT_NE(packed, nullptr);
  // The packed block is handed to stream and the test does not release it itself. The block from
  // Decompress belongs to the caller and is released below.
  Buffer_Standard stream(packed, length, BUFFER_GROW, 1, true);
  int32_t unpackedLength = 0;
  uint8_t* unpacked = stream.Decompress(&unpackedLength);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked), static_cast<size_t>(unpackedLength)), "abc");
  MemoryManager_Release(unpacked);
}

TEST(BufferDigest, RangesClampOrWrap) {
  auto wrap = Holding("abcd", BUFFER_WRAP);
  // Gives the MD5 of a plain fixed buffer holding the bytes in the order in which the wrapped
  // range should visit them.
  auto expected = [](const char* text) {
    auto b = Holding(text, BUFFER_FIXED);
    Value v;
    b->MD5(&v.v, 0, -1);
    return v.Text();
  };
  Value fromThree, fromMinusOne, twice;
  // Starting at 3 in 4 bytes, the range visits 3, 0, 1, 2 and reads "dabc". Offset -1 means 3 as
  // well, and size 8 from offset 2 goes round twice.
  wrap->MD5(&fromThree.v, 3, 4);
  wrap->MD5(&fromMinusOne.v, -1, 4);
  wrap->MD5(&twice.v, 2, 8);
  EXPECT_EQ(fromThree.Text(), expected("dabc"));
  EXPECT_EQ(fromMinusOne.Text(), expected("dabc"));
  EXPECT_EQ(twice.Text(), expected("cdabcdab"));

  // Other kinds clamp the offset and cut the size.
  auto fixed = Holding("abcd", BUFFER_FIXED);
  // Offset 9 is clamped to the last byte, 3, and the size is then cut from 4 to 1. The expected
  // value is therefore the digest of "d".
  Value clamped, cut;
  fixed->SHA1(&clamped.v, 9, 4);  // offset 3, one byte
  fixed->SHA1(&cut.v, -5, 2);     // offset 0
  auto d = Holding("d", BUFFER_FIXED);
  auto ab = Holding("ab", BUFFER_FIXED);
  Value dExpected, abExpected;
  d->SHA1(&dExpected.v, 0, -1);
  ab->SHA1(&abExpected.v, 0, -1);
  EXPECT_EQ(clamped.Text(), dExpected.Text());
  EXPECT_EQ(cut.Text(), abExpected.Text());
}

TEST(BufferDigest, EmptyBufferLeavesTheValueAlone) {
  // With size 0 there is nothing to digest, and both values must still be undefined afterwards.
  auto b = Make(0, BUFFER_GROW);
  Value md5, crc;
  b->MD5(&md5.v, 0, -1);
  b->CRC32(&crc.v, 0, -1);
  EXPECT_TRUE(md5.IsUndefined());
  EXPECT_TRUE(crc.IsUndefined());
  // The position never moves.
  auto c = Holding("xyz", BUFFER_GROW);
  c->Seek(BUFFER_SEEK_START, 2);
  c->CRC32(&crc.v, 0, -1);
  c->Base64Encode(&md5.v, 0, -1);
  EXPECT_EQ(c->position, 2);
}

// ---- Base64 ------------------------------------------------------------------------------

TEST(BufferBase64, EncodesTheContentsRange) {
  struct Case {
    int32_t offset, size;
    const char* text;
  };
  // The text fills 4 of 16 bytes and ranges stay within those 4. {3, 9} is cut to "d", {-4, 1} is
  // clamped to offset 0, and {9, -1} is clamped to the last used byte, 3, rather than to the end
  // of the buffer.
  const Case cases[] = {{0, -1, "YWJjZA=="}, {1, 2, "YmM="}, {3, 9, "ZA=="}, {-4, 1, "YQ=="}, {9, -1, "ZA=="}};
  auto b = Holding("abcd", BUFFER_FIXED, 16);
  for (const Case& c : cases) {
    Value v;
    b->Base64Encode(&v.v, c.offset, c.size);
    EXPECT_EQ(v.Text(), c.text) << c.offset << "," << c.size;
  }
  Value none;
  // Unlike the digests, Base64 of nothing gives an empty string, not undefined.
  Make(16, BUFFER_FIXED)->Base64Encode(&none.v, 0, -1);  // nothing used
  EXPECT_EQ(none.Text(), "");
}

TEST(BufferBase64, DecodesIntoGrowFixedAndWrapBuffers) {
  // A default-built buffer starts with size 0 and grows to hold exactly the 4 decoded bytes.
  auto grow = std::make_unique<Buffer_Standard>();
  EXPECT_TRUE(grow->Base64Decode("YWJjZA==", 0, -1));
  EXPECT_EQ(grow->size, 4);
  EXPECT_EQ(Contents(*grow), "abcd");
  EXPECT_EQ(grow->usedSize, 4);

  auto fixed = Make(3, BUFFER_FIXED);
  EXPECT_TRUE(fixed->Base64Decode("YWJjZA==", 1, -1));  // cut to what fits
  EXPECT_EQ(Contents(*fixed), std::string("\0ab", 3));

  auto wrap = Make(3, BUFFER_WRAP);
  // "a" goes to offset 2, then "b" and "c" wrap to 0 and 1. Size 3 leaves out the "d".
  EXPECT_TRUE(wrap->Base64Decode("YWJjZA==", 2, 3));  // a, b, c from offset 2
  EXPECT_EQ(Contents(*wrap), "bca");

  // Input that decodes to no bytes counts as failure and must not grow the buffer.
  for (const char* nothing : {"", "===", "@@@@"}) {
    auto b = std::make_unique<Buffer_Standard>();
    EXPECT_FALSE(b->Base64Decode(nothing, 0, -1)) << nothing;
    EXPECT_EQ(b->size, 0);
  }
}

// ---- files -------------------------------------------------------------------------------

class BufferFileTest : public FileTempRoot {};

TEST_F(BufferFileTest, SaveWritesTheContentsRangeThroughTheSaveArea) {
  auto b = Holding("hello world", BUFFER_FIXED, 32);
  EXPECT_TRUE(b->Save("out/all.bin", 0, -1));
  EXPECT_EQ(ReadBytes(save + "/out/all.bin"), "hello world");
  // Only 5 used bytes remain after offset 6, so the requested 100 is cut to "world".
  EXPECT_TRUE(b->Save("out/part.bin", 6, 100));
  EXPECT_EQ(ReadBytes(save + "/out/part.bin"), "world");
  // The second save is shorter than the first, so the tail " world" would still be there if the
  // file were only overwritten from its start.
  EXPECT_TRUE(b->Save("out/all.bin", 0, 5));  // replaces
  EXPECT_EQ(ReadBytes(save + "/out/all.bin"), "hello");

  auto empty = Make(8, BUFFER_FIXED);
  // Saving a buffer without used bytes succeeds and still makes the file.
  EXPECT_TRUE(empty->Save("empty.bin", 0, -1));
  EXPECT_TRUE(Exists(save + "/empty.bin"));
  EXPECT_EQ(ReadBytes(save + "/empty.bin"), "");

  // A name that leaves the save area is refused and nothing is written.
  EXPECT_FALSE(b->Save("../escaped.bin", 0, -1));
  EXPECT_FALSE(Exists(root + "/escaped.bin"));
  EXPECT_EQ(b->position, 0);
}

TEST_F(BufferFileTest, LoadPrefersTheSaveAreaThenTheProgramFolder) {
  // The file first exists only in the program folder. Once the save area has one of the same name,
  // that one is loaded instead.
  WriteBytes(prog + "/data.bin", "from program");
  auto b = std::make_unique<Buffer_Standard>();
  EXPECT_EQ(b->Load("data.bin", 0, -1, 0), 1);
  EXPECT_EQ(Contents(*b), "from program");

  WriteBytes(save + "/data.bin", "saved");
  auto c = std::make_unique<Buffer_Standard>();
  EXPECT_EQ(c->Load("data.bin", 0, -1, 0), 1);
  EXPECT_EQ(Contents(*c), "saved");
  EXPECT_EQ(c->usedSize, 5);
  EXPECT_EQ(c->position, 0);

  auto missing = Holding("keep", BUFFER_FIXED);
  // A failed load returns 0 and keeps the old contents. Web addresses are not fetched here and
  // give the same 0.
  EXPECT_EQ(missing->Load("nothing.bin", 0, -1, 0), 0);
  EXPECT_EQ(missing->Load("http://example.invalid/data.bin", 0, -1, 0), 0);
  EXPECT_EQ(missing->Load("https://example.invalid/data.bin", 0, -1, 0), 0);
  EXPECT_EQ(Contents(*missing), "keep");
}

TEST_F(BufferFileTest, LoadPlacesTheBytesByKind) {
  WriteBytes(save + "/ten.bin", "0123456789");
  auto fixed = Make(4, BUFFER_FIXED);
  // The arguments after the name are file offset, size and buffer offset. From offset 2 of 4 bytes
  // only "01" fits. The literal is split so that "\001" is not read as one octal character.
  EXPECT_EQ(fixed->Load("ten.bin", 0, -1, 2), 1);
  EXPECT_EQ(Contents(*fixed), std::string("\0\0" "01", 4));
  EXPECT_EQ(fixed->usedSize, 4);

  auto past = Make(4, BUFFER_FIXED);
  // The offset equals the size, so no byte is stored. The result is still 1, because it reports
  // that the file was read, not that anything was placed.
  EXPECT_EQ(past->Load("ten.bin", 0, -1, 4), 1);  // read, nothing fits
  EXPECT_EQ(past->usedSize, 0);

  auto grow = Make(8, BUFFER_GROW);
  EXPECT_EQ(grow->Load("ten.bin", 0, -1, 100), 1);
  // 100 bytes of offset and 10 of file make 110.
  EXPECT_EQ(grow->size, 110);
  EXPECT_EQ(Contents(*grow, 100), "0123456789");

  auto partial = Make(8, BUFFER_GROW);
  EXPECT_EQ(partial->Load("ten.bin", 7, 50, 0), 1);  // size cut to the file
  EXPECT_EQ(Contents(*partial, 0, 3), "789");
  // Three bytes fit into the existing 8, so the size does not change.
  EXPECT_EQ(partial->size, 8);

  auto wrap = Make(4, BUFFER_WRAP);
  EXPECT_EQ(wrap->Load("ten.bin", 0, 6, -1), 1);  // offset -1 is 3: 0 at 3, then 1..5 from 0
  // The sixth byte comes round to offset 3 + 5 = 8, which is 0 again, so "5" replaces the "1"
  // written there before.
  EXPECT_EQ(Contents(*wrap), "5234");

  auto empty = Make(0, BUFFER_FIXED);
  EXPECT_EQ(empty->Load("ten.bin", 0, -1, 0), 1);
  EXPECT_EQ(empty->size, 0);
}

TEST_F(BufferFileTest, EmptyFileRoundTrip) {
  auto b = Make(4, BUFFER_GROW);
  ASSERT_TRUE(b->Save("zero.bin", 0, -1));
  auto c = Holding("abcd", BUFFER_GROW);
  // An empty file is a successful load of nothing, so contents and size stay as they were.
  EXPECT_EQ(c->Load("zero.bin", 0, -1, 0), 1);
  EXPECT_EQ(Contents(*c), "abcd");
  EXPECT_EQ(c->size, 4);
}

// ---- zlib streams ------------------------------------------------------------------------

std::string Inflated(IBuffer& b) {
  int32_t length = 0;
  uint8_t* out = b.Decompress(&length);
  if (out == nullptr) return "(null)";
  std::string s(reinterpret_cast<char*>(out), static_cast<size_t>(length));
  MemoryManager_Release(out);
  return s;
}

// Packs with zlib directly rather than with Compress, so that the decompression tests do not
// depend on it. compressBound gives the largest possible length, and compress then overwrites room
// with the real one.
std::unique_ptr<IBuffer> Deflated(const std::string& bytes) {
  uLongf room = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(room);
  EXPECT_EQ(compress(out.data(), &room, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size())),
            Z_OK);
  out.resize(room);
  return Holding(std::string(out.begin(), out.end()), BUFFER_GROW);
}

TEST(BufferZlib, CompressRoundTrips) {
  std::string text;
  // Runs through the values 0 to 250 in a mixed order and repeats after 251 bytes, so the data
  // includes zero bytes and values above 127.
  for (int i = 0; i < 20000; ++i) text += static_cast<char>((i * 7919) % 251);
  for (const std::string& bytes : {std::string("x"), std::string("abcabcabcabc"), text}) {
    auto b = Holding(bytes, BUFFER_GROW);
    int32_t length = 0;
    uint8_t* packed = b->Compress(0, -1, &length);
    ASSERT_NE(packed, nullptr);
    // Guards the two header bytes that are read next.
    ASSERT_GT(length, 2);
    EXPECT_EQ(packed[0], 0x78);  // a zlib stream at the default level
    EXPECT_EQ(packed[1], 0x9C);
    Buffer_Standard stream(packed, length, BUFFER_GROW, 1, true);
    EXPECT_EQ(Inflated(stream), bytes);
  }
  // A range of the contents.
  auto b = Holding("0123456789", BUFFER_GROW);
  int32_t length = 0;
  uint8_t* range = b->Compress(3, 4, &length);
  Buffer_Standard part(range, length, BUFFER_GROW, 1, true);
  EXPECT_EQ(Inflated(part), "3456");
  // With nothing used, Compress returns null and also resets length, which still held the size of
  // the previous stream.
  EXPECT_EQ(Make(16, BUFFER_FIXED)->Compress(0, -1, &length), nullptr);  // nothing used
  EXPECT_EQ(length, 0);
}

TEST(BufferZlib, BadStreamsAreRefusedWithTheInflateMessage) {
  CConsoleCapture output(PlatformConsole::Output);
  auto garbage = Holding("this is not a zlib stream", BUFFER_GROW);
  EXPECT_EQ(Inflated(*garbage), "(null)");
  EXPECT_NE(output.Text().find("inflate failed with error:"), std::string::npos);

  std::string big(50000, 'q');
  auto whole = Deflated(big);
  // Half a stream never reaches its end marker, so it has to be refused even though its start is
  // valid.
  auto truncated = Holding(Contents(*whole, 0, whole->usedSize / 2), BUFFER_GROW);
  // Without clearing, the message of the first stream would satisfy the search below.
  output.Clear();
  EXPECT_EQ(Inflated(*truncated), "(null)");
  EXPECT_NE(output.Text().find("inflate failed with error:"), std::string::npos);

  auto flipped = Deflated("some text that compresses into a stream with a checksum");
  // The last byte belongs to the checksum, so the data itself inflates correctly and only the
  // final comparison can fail.
  flipped->data[flipped->usedSize - 1] ^= 0xFF;  // Adler-32 no longer matches
  EXPECT_EQ(Inflated(*flipped), "(null)");

  EXPECT_EQ(Inflated(*Make(0, BUFFER_GROW)), "(null)");
  EXPECT_EQ(Inflated(*Deflated("")), "(null)");  // a valid stream of nothing gives no block
}

TEST(BufferZlib, OutputIsCappedAtTheDecompressLimit) {
  // The limit is 1 MiB, 1048576 bytes, and applies to the whole program, so the old value is kept
  // for later.
  const int64_t previous = Buffer_SetDecompressLimit(1 << 20);
  CConsoleCapture output(PlatformConsole::Output);
  auto exact = Deflated(std::string(1 << 20, 'z'));
  EXPECT_EQ(Inflated(*exact).size(), static_cast<size_t>(1 << 20));  // exactly the limit is fine

  // One byte above the limit, to pin the boundary next to the exact case above.
  auto bomb = Deflated(std::string((1 << 20) + 1, 'z'));
  EXPECT_LT(bomb->usedSize, 4096);  // a tiny stream ...
  EXPECT_EQ(Inflated(*bomb), "(null)");  // ... refused rather than inflated
  EXPECT_NE(output.Text().find("decompression limit"), std::string::npos);

  auto large = Deflated(std::string(8 << 20, 'z'));
  EXPECT_EQ(Inflated(*large), "(null)");
  // Restores the shared limit before the last check. The same 8 MiB stream then inflates, which
  // shows that only the limit had refused it.
  Buffer_SetDecompressLimit(previous);
  EXPECT_EQ(Inflated(*large).size(), static_cast<size_t>(8 << 20));
}

// ---- surfaces ------------------------------------------------------------------------------

// One 3 x 2 surface of 4-byte pixels (id 5) and its 2-byte depth texture.
struct FakeSurface {
  static constexpr int32_t kId = 5;
  static inline std::vector<uint8_t> pixels;
  static inline std::vector<uint8_t> written;
  static inline std::vector<uint8_t> depthWritten;
  static inline bool depthReadable = true;
  static inline bool depthWritable = true;
  // Only the addresses matter: they serve as texture pointers, so each hook can check that it was
  // given the right one of the two.
  static inline int colour = 1, depth = 2;  // texture tags

  static bool Exists(int32_t id) { return id == kId; }
  // For a known id, reports 3 x 2 with 4 bytes per pixel, or 2 for depth. That makes 24 bytes of
  // colour and 12 of depth.
  static bool Texture(int32_t id, bool isDepth, BufferSurfaceTexture* out) {
    if (id != kId) return false;
    out->texture = isDepth ? static_cast<void*>(&depth) : static_cast<void*>(&colour);
    out->width = 3;
    out->height = 2;
    out->bytesPerPixel = isDepth ? 2 : 4;
    return true;
  }
  // The read hooks return a fresh MemoryManager block on each call, so the fake's own vectors are
  // never handed out.
  static void* Copy(const std::vector<uint8_t>& bytes) {
    void* block = MemoryManager_Allocate(bytes.size(), __FILE__, __LINE__, false);
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }
  static void* Read(void* texture, int32_t, int32_t, int32_t w, int32_t h) {
    EXPECT_EQ(texture, &colour);
    EXPECT_EQ(w * h * 4, static_cast<int32_t>(pixels.size()));
    return Copy(pixels);
  }
  static void* ReadDepth(void* texture) {
    EXPECT_EQ(texture, &depth);
    // Null is how the hook reports that depth could not be read.
    if (!depthReadable) return nullptr;
    return Copy(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 12));
  }
  static void Write(const void* bytes, void* texture, int32_t, int32_t, int32_t w, int32_t h) {
    EXPECT_EQ(texture, &colour);
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Keeps a copy, so the test does not depend on the buffer's memory after the call.
    written.assign(p, p + w * h * 4);
  }
  static bool WriteDepth(const void* bytes, void*) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    depthWritten.assign(p, p + 12);
    // The bytes are recorded even when the hook reports failure, so only the result tells the two
    // cases apart.
    return depthWritable;
  }
};

class BufferSurfaceTest : public ::testing::Test {
 protected:
  // The fake keeps its state in statics, because the hooks are plain function pointers without an
  // object. Everything is therefore reset before each test. The pixels are the values 100 to 123.
  void SetUp() override {
    FakeSurface::pixels.clear();
    for (int i = 0; i < 24; ++i) FakeSurface::pixels.push_back(static_cast<uint8_t>(100 + i));
    FakeSurface::written.clear();
    FakeSurface::depthWritten.clear();
    FakeSurface::depthReadable = true;
    FakeSurface::depthWritable = true;
    BufferGraphicsHooks hooks;
    hooks.surfaceExists = &FakeSurface::Exists;
    hooks.surfaceTexture = &FakeSurface::Texture;
    hooks.readPixels = &FakeSurface::Read;
    hooks.readDepth = &FakeSurface::ReadDepth;
    hooks.writePixels = &FakeSurface::Write;
    hooks.writeDepth = &FakeSurface::WriteDepth;
    previous_ = Buffer_SetGraphicsHooks(hooks);
  }
  void TearDown() override { Buffer_SetGraphicsHooks(previous_); }
  BufferGraphicsHooks previous_;
};

TEST_F(BufferSurfaceTest, ReadsAppendRowsAtThePosition) {
  auto grow = Holding("ab", BUFFER_GROW);
  grow->Seek(BUFFER_SEEK_START, 2);
  grow->GetSurface(FakeSurface::kId);
  // Two bytes of text and 24 of pixels.
  EXPECT_EQ(grow->position, 26);
  EXPECT_EQ(Contents(*grow, 2, 24), std::string(FakeSurface::pixels.begin(), FakeSurface::pixels.end()));

  // Room for one row of 12 bytes: the second row is dropped.
  auto fixed = Make(20, BUFFER_FIXED);
  fixed->GetSurface(FakeSurface::kId);
  // Rows are stored whole or not at all: 8 bytes are left after the first row, and the second
  // needs 12.
  EXPECT_EQ(fixed->position, 12);
  EXPECT_EQ(fixed->usedSize, 12);

  auto depth = Make(0, BUFFER_GROW);
  EXPECT_TRUE(depth->GetSurfaceDepth(FakeSurface::kId));
  EXPECT_EQ(depth->position, 12);  // 3 x 2 x 2 bytes
  FakeSurface::depthReadable = false;
  EXPECT_FALSE(depth->GetSurfaceDepth(FakeSurface::kId));
  // A failed read leaves the position where the successful one put it.
  EXPECT_EQ(depth->position, 12);

  auto none = Make(0, BUFFER_GROW);
  none->GetSurface(99);
  EXPECT_FALSE(none->GetSurfaceDepth(99));
  EXPECT_EQ(none->size, 0);
}

TEST_F(BufferSurfaceTest, WritesNeedTheWholeRectangleFromTheOffset) {
  std::string bytes;
  for (int i = 0; i < 30; ++i) bytes += static_cast<char>(i);
  auto b = Holding(bytes, BUFFER_FIXED);
  b->SetSurface(FakeSurface::kId, 6);  // 6 + 24 = 30 fits exactly
  ASSERT_EQ(FakeSurface::written.size(), 24u);
  // Byte i holds the value i, so the first byte written shows the offset that was used.
  EXPECT_EQ(FakeSurface::written[0], 6);
  FakeSurface::written.clear();
  // 7 + 24 = 31 is past the 30 bytes, and a negative offset is refused too. Neither call may reach
  // the write hook, not even with a shortened rectangle.
  b->SetSurface(FakeSurface::kId, 7);
  b->SetSurface(FakeSurface::kId, -1);
  EXPECT_TRUE(FakeSurface::written.empty());

  // Depth needs 12 bytes: 18 + 12 = 30 fits exactly, and 19 does not.
  EXPECT_TRUE(b->SetSurfaceDepth(FakeSurface::kId, 18));
  EXPECT_EQ(FakeSurface::depthWritten[0], 18);
  EXPECT_FALSE(b->SetSurfaceDepth(FakeSurface::kId, 19));
  FakeSurface::depthWritable = false;
  // The range is valid here, so the false comes from the hook itself and is passed on.
  EXPECT_FALSE(b->SetSurfaceDepth(FakeSurface::kId, 0));
  EXPECT_EQ(b->position, 0);
}

TEST(BufferSurfaceNoGraphics, NothingHappensWithoutHooks) {
  // An empty hook set stands for a program without graphics. Each surface call must then do
  // nothing, with the depth forms returning false and the buffer keeping its size and position.
  const BufferGraphicsHooks previous = Buffer_SetGraphicsHooks(BufferGraphicsHooks{});
  auto b = Make(64, BUFFER_GROW);
  b->GetSurface(0);
  EXPECT_FALSE(b->GetSurfaceDepth(0));
  b->SetSurface(0, 0);
  EXPECT_FALSE(b->SetSurfaceDepth(0, 0));
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(b->size, 64);
  Buffer_SetGraphicsHooks(previous);
}

}  // namespace

}  // namespace buffer_io_test
