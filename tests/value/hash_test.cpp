// Known-answer tests of the engine's checksums, digests, string hash and base64
// codec, plus the buffer conventions callers rely on: the un-inverted CRC-32,
// digests that do not depend on how the input is split, and codecs that never
// write past the size they are given.
#include "engine/value/Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/value/Error.h"
#include "tests/support/error_text.h"

namespace hash_test {

namespace {

// Hashes the whole input in one feed, going through begin, add, finish and text in that order. The
// text buffer holds 33 characters: two hex digits for each of the 16 digest bytes, plus the
// terminator.
std::string Md5Hex(const void* data, int64_t length) {
  MD5Context context;
  MD5_Begin(&context);
  MD5_AddBytes(&context, data, length);
  MD5_Finish(&context);
  char text[33];
  MD5_DigestText(&context, text);
  return text;
}

// SHA-1 counterpart of Md5Hex, with 40 digits and a terminator in the buffer. Finish reports
// success as 1 here; a failure is recorded by EXPECT, and the helper still returns its text.
std::string Sha1Hex(const void* data, int64_t length) {
  SHA1Context context;
  SHA1_Begin(&context);
  SHA1_AddBytes(&context, data, length);
  EXPECT_EQ(SHA1_Finish(&context), 1);
  char text[41];
  SHA1_DigestText(&context, text);
  return text;
}

// Digests of `message` fed in the pieces cut at `cuts` (ascending offsets).
std::string Md5HexInPieces(const std::string& message, const std::vector<size_t>& cuts) {
  MD5Context context;
  MD5_Begin(&context);
  size_t from = 0;
  // Cuts must ascend and stay within the message, because cut - from is unsigned and would wrap
  // otherwise. Two equal cuts are allowed and feed an empty piece. With cuts {1, 56} a 57-byte
  // message goes in as 1, 55 and 1 bytes.
  for (size_t cut : cuts) {
    MD5_AddBytes(&context, message.data() + from, int64_t(cut - from));
    from = cut;
  }
  // The rest after the last cut. It is the whole message when there are no cuts, and empty when
  // the last cut is at the end.
  MD5_AddBytes(&context, message.data() + from, int64_t(message.size() - from));
  MD5_Finish(&context);
  char text[33];
  MD5_DigestText(&context, text);
  return text;
}

// Follows the same cut rules as Md5HexInPieces, and also expects Finish to accept the pieces.
std::string Sha1HexInPieces(const std::string& message, const std::vector<size_t>& cuts) {
  SHA1Context context;
  SHA1_Begin(&context);
  size_t from = 0;
  for (size_t cut : cuts) {
    SHA1_AddBytes(&context, message.data() + from, int64_t(cut - from));
    from = cut;
  }
  SHA1_AddBytes(&context, message.data() + from, int64_t(message.size() - from));
  EXPECT_EQ(SHA1_Finish(&context), 1);
  char text[41];
  SHA1_DigestText(&context, text);
  return text;
}

// One string holding 0x00 to 0xFF in order, so it contains an embedded zero and must be passed
// with its length. The counter is an int because an 8-bit one could never reach 256 to end the
// loop.
std::string AllByteValues() {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[size_t(i)] = char(i);
  return bytes;
}

// ---- CRC-32 ----------------------------------------------------------------

TEST(Crc32, KnownVectorsAreTheComplementOfTheStandardCrc) {
  struct Case {
    std::string input;
    uint32_t standard;  // the usual CRC-32, with the final inversion
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {AllByteValues(), ~3606737804u},
  };
  CRC32_InitTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    // Complementing the usual value undoes its final inversion. For "abc", ~0x352441C2 is
    // 0xCADBBE3D, which is the decimal 3403398717 checked below.
    EXPECT_EQ(CRC32_Bytes(c.input.data(), int64_t(c.input.size())), ~c.standard);
  }
  EXPECT_EQ(CRC32_Bytes("abc", 3), 3403398717u);
  EXPECT_EQ(CRC32_Bytes("123456789", 9), 0x340BC6D9u);
}

// The register starts as all ones and is returned without inversion, so input that supplies no
// bytes gives 0xFFFFFFFF. A null pointer counts as no bytes even with a length of 10, and so does
// a negative length.
TEST(Crc32, EmptyNullAndNegativeInputsGiveTheInitialRegister) {
  EXPECT_EQ(CRC32_Bytes(nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Bytes("abc", 0), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Bytes("abc", -5), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Bytes(nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
}

TEST(Crc32, StringFormStopsAtTheTerminatorAndTableFillIsIdempotent) {
  CRC32_InitTable();
  CRC32_InitTable();
  EXPECT_EQ(CRC32_String("abc"), 3403398717u);
  // The array has no zero after 'd', so the string form has to stop at the embedded one. The
  // counted form takes all five bytes, zero included, and so must give another value.
  const char withZero[] = {'a', 'b', 'c', '\0', 'd'};
  EXPECT_EQ(CRC32_String(withZero), CRC32_Bytes("abc", 3));
  EXPECT_NE(CRC32_Bytes(withZero, 5), CRC32_Bytes("abc", 3));
}

// Bytes of a fixed linear congruential sequence: long inputs with no structure.
std::vector<uint8_t> PseudoRandomBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The start value and both constants fix the whole sequence. The literal checksums in
  // LongInputsKeepTheirKnownValues depend on them, so changing any of the three means recomputing
  // those.
  uint32_t x = 0x12345678u;
  for (uint8_t& b : bytes) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of a sequence modulo a power of two repeat after
    // short periods. The multiplication wraps modulo 2^32, which is well defined for unsigned
    // values.
    b = uint8_t(x >> 24);
  }
  return bytes;
}

// The register one bit at a time, with no table: the definition the fast
// paths must match.
uint32_t BitwiseCrc(const uint8_t* p, size_t n) {
  // Starts at all ones and is returned without a final inversion, so zero bytes give 0xFFFFFFFF,
  // just as CRC32_Bytes does.
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // Each byte is mixed into the low end and shifted out in eight rounds, lowest bit first. The
    // constant is mixed in only when the bit that falls out is 1.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return c;
}

TEST(Crc32, EveryLengthAndAlignmentMatchesTheBitwiseRegister) {
  // Lengths cross the 8- and 16-byte slicing steps, the 64-byte folding
  // threshold, several folding rounds and every tail length.
  const std::vector<uint8_t> bytes = PseudoRandomBytes(400);
  for (size_t offset = 0; offset < 8; ++offset) {
    // The limit applies to offset + n, so offset 0 reaches length 340 and offset 7 reaches 333.
    // Every read stays inside the 400 bytes.
    for (size_t n = 0; offset + n <= 340; ++n) {
      ASSERT_EQ(CRC32_Bytes(bytes.data() + offset, int64_t(n)), BitwiseCrc(bytes.data() + offset, n))
          << "offset " << offset << ", length " << n;
    }
  }
}

TEST(Crc32, LongInputsKeepTheirKnownValues) {
  const std::vector<uint8_t> bytes = PseudoRandomBytes(size_t(1) << 20);
  EXPECT_EQ(CRC32_Bytes(bytes.data(), int64_t(bytes.size())), 0x1F5EB277u);
  // Starts three bytes in, so a long run is also checked from a shifted start address.
  EXPECT_EQ(CRC32_Bytes(bytes.data() + 3, 1000), 0x31240A97u);
}

// ---- MurmurHash3 -------------------------------------------------------------

TEST(MurmurHash3, KnownVectors) {
  struct Case {
    std::string input;
    uint32_t seed;
    uint32_t expected;
  };
  // Inputs made of zero bytes need the explicit length, since a plain literal would end at the
  // first zero. One zero byte with seed 0 hashes like the empty input with seed 1: the length is
  // mixed into the state at the end, so both enter the final mixing with the value 1.
  const Case cases[] = {
      {"", 0, 0},
      {"", 1, 0x514E28B7u},
      {"", 0xFFFFFFFFu, 0x81F16F39u},
      {std::string("\0", 1), 0, 0x514E28B7u},
      {std::string("\0\0", 2), 0, 0x30F4C306u},
      {std::string("\0\0\0", 3), 0, 0x85F0B427u},
      {std::string("\0\0\0\0", 4), 0, 0x2362F9DEu},
      {"\xff\xff\xff\xff", 0, 0x76293B50u},
      {"!", 0, 0x72661CF4u},
      {"!C", 0, 0xA0F7B07Au},
      {"!Ce", 0, 0x7E4A8634u},
      {"!Ce\x87", 0, 0xF55B516Bu},
      {"!Ce\x87", 0x5082EDEEu, 0x2362F9DEu},
      {"aaaa", 0x9747B28Cu, 0x5A97808Au},
      {"abc", 0, 0xB3DD93FAu},
      {"Hello, world!", 1234, 0xFAF6CDB3u},
      {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(MurmurHash3_32(c.input.data(), int64_t(c.input.size()), c.seed), c.expected);
  }
}

// Null input and negative lengths both hash as the empty input. The last check uses seed 1, where
// the empty hash is 0x514E28B7, so a function that simply returned 0 for bad lengths would fail
// it.
TEST(MurmurHash3, NothingHashesLikeEmpty) {
  EXPECT_EQ(MurmurHash3_32(nullptr, 0, 0), 0u);
  EXPECT_EQ(MurmurHash3_32(nullptr, 7, 0), 0u);
  EXPECT_EQ(MurmurHash3_32("abc", -1, 1), MurmurHash3_32("", 0, 1));
}

// ---- SHA-1 and MD5 -----------------------------------------------------------

struct DigestCase {
  std::string input;
  // Both digests are lowercase hex and are compared as exact text, so the case of the digits
  // matters.
  const char* md5;
  const char* sha1;
};

// 56 bytes is the shortest message whose padding spills into a second block: 56 + 1 marker byte +
// 8 length bytes is 65, while 55 still fills exactly 64. It must be defined before kDigestCases,
// which copies it while the globals of this file are initialized in order.
const std::string kFiftySix = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// Shared by the one-feed and the split tests. The 119 and 120 byte rows repeat the padding
// boundary one block later: 119 + 9 is 128 and still fits two blocks, while 120 + 9 needs a third.
const DigestCase kDigestCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {kFiftySix, "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
     "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
     "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    // Lengths on each side of the padding boundaries (56 and 64 bytes).
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93", "f08f24908d682555111be7ff6f004e78283d989a"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5", "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435", "11655326c708d70319be2610e8a57d9a5b959d3b"},
    {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613", "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
    {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537", "f34c1488385346a55709ba056ddd08280dd4c6d6"},
    {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70", "ad5b3fdbcb526778c2839d2f151ea753995e26a0"},
};

TEST(SipHash24, KnownVectorsAndKeyDependence) {
  // The reference key 00 01 .. 0f over the messages 00 01 .. (n - 1).
  unsigned char message[64];
  for (int i = 0; i < 64; ++i) message[i] = static_cast<unsigned char>(i);
  // The key bytes 00 to 07 read as a little-endian word, so the first byte is the lowest; k1 holds
  // 08 to 0f the same way.
  const uint64_t k0 = 0x0706050403020100ull;
  const uint64_t k1 = 0x0F0E0D0C0B0A0908ull;
  EXPECT_EQ(SipHash24(message, 0, k0, k1), 0x726FDB47DD0E0E31ull);
  // 15 bytes make one full 8-byte word and a tail of 7, the longest tail there is.
  EXPECT_EQ(SipHash24(message, 15, k0, k1), 0xA129CA6149BE45E5ull);
  // A null message counts as empty whatever length comes with it.
  EXPECT_EQ(SipHash24(nullptr, 5, k0, k1), SipHash24(message, 0, k0, k1));
  // Another key moves every value.
  for (int n = 0; n < 64; ++n) EXPECT_NE(SipHash24(message, n, k0, k1), SipHash24(message, n, k0 ^ 1, k1)) << n;
}

TEST(Digests, KnownVectorsInOneFeed) {
  for (const DigestCase& c : kDigestCases) {
    SCOPED_TRACE(c.input.size());
    EXPECT_EQ(Md5Hex(c.input.data(), int64_t(c.input.size())), c.md5);
    EXPECT_EQ(Sha1Hex(c.input.data(), int64_t(c.input.size())), c.sha1);
  }
}

TEST(Digests, SplitAtAwkwardBoundariesGivesTheSameDigest) {
  // Repeated cuts feed empty pieces: {0, 0, 64, 64} gives 0, 0, 64 and 0 bytes and then the rest,
  // and none of the empty feeds may disturb the state.
  const std::vector<std::vector<size_t>> cutSets = {
      {55}, {56}, {63}, {64}, {65}, {1, 56}, {55, 63, 65}, {63, 64, 65}, {0, 0, 64, 64}, {1, 2, 3, 119, 120},
  };
  for (const DigestCase& c : kDigestCases) {
    for (const std::vector<size_t>& cuts : cutSets) {
      // Cuts ascend, so the last one is the largest and decides whether the set fits. The smallest
      // last cut is 55, so messages shorter than that go through no split here.
      if (!cuts.empty() && cuts.back() > c.input.size()) continue;
      SCOPED_TRACE(testing::Message() << "length " << c.input.size() << " first cut " << cuts.front());
      EXPECT_EQ(Md5HexInPieces(c.input, cuts), c.md5);
      EXPECT_EQ(Sha1HexInPieces(c.input, cuts), c.sha1);
    }
  }
}

TEST(Digests, OneByteAtATimeMatchesOneFeed) {
  std::string message;
  // Since 7 is odd, the values repeat only after 256 bytes, so a lost or swapped byte changes the
  // message. The cast keeps just the low eight bits.
  for (int i = 0; i < 300; ++i) message.push_back(char(i * 7 + 3));
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 127u, 128u, 300u}) {
    std::vector<size_t> cuts;
    // Cuts at 1 to length - 1 leave the last byte for the closing feed of the helper. Length 55
    // gives 54 cuts and 55 feeds of one byte.
    for (size_t i = 1; i < length; ++i) cuts.push_back(i);
    const std::string part = message.substr(0, length);
    SCOPED_TRACE(length);
    EXPECT_EQ(Md5HexInPieces(part, cuts), Md5Hex(part.data(), int64_t(part.size())));
    EXPECT_EQ(Sha1HexInPieces(part, cuts), Sha1Hex(part.data(), int64_t(part.size())));
  }
}

TEST(Digests, AMillionAsFedInUnevenChunks) {
  // 997 is 15 blocks of 64 plus 37, so every full feed moves the block offset on by 37, and as 37
  // is odd all 64 offsets come up.
  const std::string chunk(997, 'a');  // a prime, so feeds straddle every block offset
  MD5Context md5;
  SHA1Context sha1;
  MD5_Begin(&md5);
  SHA1_Begin(&sha1);
  int64_t left = 1000000;
  while (left > 0) {
    // The last feed is shorter: 1003 full chunks cover 999991 bytes, which leaves 9.
    int64_t n = left < int64_t(chunk.size()) ? left : int64_t(chunk.size());
    MD5_AddBytes(&md5, chunk.data(), n);
    SHA1_AddBytes(&sha1, chunk.data(), n);
    left -= n;
  }
  MD5_Finish(&md5);
  ASSERT_EQ(SHA1_Finish(&sha1), 1);
  char md5Text[33];
  char sha1Text[41];
  MD5_DigestText(&md5, md5Text);
  SHA1_DigestText(&sha1, sha1Text);
  EXPECT_STREQ(md5Text, "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_STREQ(sha1Text, "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Digests, BinaryFormsBehindTheTextForms) {
  MD5Context md5;
  MD5_Begin(&md5);
  MD5_AddBytes(&md5, "abc", 3);
  MD5_Finish(&md5);
  // The MD5 digest is kept as bytes in the order the hex text prints them, so it can be compared
  // as raw memory.
  const uint8_t expectedMd5[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                   0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(std::memcmp(md5.digest, expectedMd5, 16), 0);

  SHA1Context sha1;
  SHA1_Begin(&sha1);
  SHA1_AddBytes(&sha1, "abc", 3);
  ASSERT_EQ(SHA1_Finish(&sha1), 1);
  // SHA-1 leaves its result in five 32-bit words, whose values read like the hex text from the
  // highest digit down. They are compared as numbers, because their bytes in memory depend on the
  // byte order of the machine.
  const uint32_t expectedSha1[5] = {0xa9993e36u, 0x4706816au, 0xba3e2571u, 0x7850c26cu, 0x9cd0d89du};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sha1.state[i], expectedSha1[i]) << i;
}

// A second Finish must not pad and process the block again. It still reports 1 and leaves all five
// state words as they were.
TEST(Sha1, FinishingTwiceKeepsTheDigest) {
  SHA1Context context;
  SHA1_Begin(&context);
  SHA1_AddBytes(&context, "abc", 3);
  ASSERT_EQ(SHA1_Finish(&context), 1);
  uint32_t first[5];
  std::memcpy(first, context.state, sizeof(first));
  EXPECT_EQ(SHA1_Finish(&context), 1);
  EXPECT_EQ(std::memcmp(first, context.state, sizeof(first)), 0);
}

// Once finished, a context refuses further bytes: one byte sets the corrupted flag, and from then
// on Finish returns 0, even after more feeding. Only SHA1_Begin is used in these tests to start
// afresh.
TEST(Sha1, FeedingAfterFinishCorrupts) {
  SHA1Context context;
  SHA1_Begin(&context);
  SHA1_AddBytes(&context, "abc", 3);
  ASSERT_EQ(SHA1_Finish(&context), 1);
  SHA1_AddBytes(&context, "", 0);  // no bytes: nothing to refuse
  EXPECT_EQ(context.corrupted, 0);
  SHA1_AddBytes(&context, "d", 1);
  EXPECT_EQ(context.corrupted, 1);
  EXPECT_EQ(SHA1_Finish(&context), 0);
  SHA1_AddBytes(&context, "e", 1);
  EXPECT_EQ(SHA1_Finish(&context), 0);
}

TEST(Sha1, BitCountCarriesIntoHighHalfThenOverflowCorrupts) {
  SHA1Context context;
  SHA1_Begin(&context);
  // The length is counted in bits across two 32-bit halves. One byte adds 8, so 0xFFFFFFF8 wraps
  // to 0 and carries 1 into the high half. Reaching this point by feeding would take 512 MiB, so
  // the count is set directly.
  context.lengthLow = 0xFFFFFFF8u;
  SHA1_AddBytes(&context, "x", 1);
  EXPECT_EQ(context.lengthLow, 0u);
  EXPECT_EQ(context.lengthHigh, 1u);
  EXPECT_EQ(context.corrupted, 0);

  SHA1_Begin(&context);
  context.lengthHigh = 0xFFFFFFFFu;
  // The 64-bit count is now 16 below its limit. The first byte brings the low half to 0xFFFFFFF8,
  // and the second would wrap the whole count, which marks the context corrupted.
  context.lengthLow = 0xFFFFFFF0u;
  SHA1_AddBytes(&context, "x", 1);  // the last byte that still fits
  EXPECT_EQ(context.corrupted, 0);
  SHA1_AddBytes(&context, "y", 1);
  EXPECT_EQ(context.corrupted, 1);
  EXPECT_EQ(SHA1_Finish(&context), 0);
}

// ---- Base64 ------------------------------------------------------------------

struct Base64Case {
  // A std::string, because the raw bytes may include zeros; the encoded text never does, so a
  // plain literal is enough for it.
  std::string bytes;
  const char* text;
};

// Used in both directions. The bytes fb ff bf split into the six-bit values 62, 63, 62 and 63,
// which covers the last two characters of the alphabet, "+" and "/".
const Base64Case kBase64Cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xfb\xff\xbf", 3), "+/+/"},
    {std::string("\0\0\0\0", 4), "AAAAAA=="},
};

TEST(Base64, EncodesKnownVectorsWithPadding) {
  for (const Base64Case& c : kBase64Cases) {
    SCOPED_TRACE(c.text);
    char out[32];
    std::memset(out, '#', sizeof(out));
    // The returned count leaves out the terminator. As the buffer was filled with '#', the string
    // comparison below holds only if the encoder wrote that terminator itself.
    int32_t written = Base64_EncodeToBuffer(c.bytes.data(), int32_t(c.bytes.size()), out, sizeof(out));
    EXPECT_EQ(written, int32_t(std::strlen(c.text)));
    EXPECT_STREQ(out, c.text);
  }
}

TEST(Base64, DecodesKnownVectors) {
  for (const Base64Case& c : kBase64Cases) {
    SCOPED_TRACE(c.text);
    char out[32];
    std::memset(out, '#', sizeof(out));
    int32_t written = Base64_DecodeToBuffer(c.text, sizeof(out), out, false);
    // No terminator was asked for, so the count returned is the only mark of where the result
    // ends.
    EXPECT_EQ(std::string(out, size_t(written)), c.bytes);
    EXPECT_EQ(Base64_DecodedSize(c.text), int32_t(c.bytes.size()));
  }
}

TEST(Base64, EveryLengthRoundTripsInExactlyTheSizeItNeeds) {
  std::string bytes = AllByteValues() + AllByteValues();
  for (int32_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE(length);
    // Four characters for each group of three bytes begun: 4 bytes give 4 * (6 / 3) = 8.
    const int32_t textLength = 4 * ((length + 2) / 3);
    // The built-ins size their output as (4 * length) / 3 + 4: always enough.
    ASSERT_GE((4 * length) / 3 + 4, textLength + 1);
    // Room for the text, its terminator and one guard character, which must still be '#' after
    // encoding.
    std::vector<char> text(size_t(textLength) + 2, '#');
    ASSERT_EQ(Base64_EncodeToBuffer(bytes.data(), length, text.data(), textLength + 1), textLength);
    EXPECT_EQ(text[size_t(textLength)], '\0');
    EXPECT_EQ(text[size_t(textLength) + 1], '#');
    EXPECT_EQ(Base64_DecodedSize(text.data()), length);

    std::vector<char> back(size_t(length) + 1, '#');
    // The size passed includes the terminator, so length + 1 is the exact minimum; with only
    // length the last byte would be dropped.
    ASSERT_EQ(Base64_DecodeToBuffer(text.data(), length + 1, back.data(), true), length);
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), size_t(length)), 0);
    EXPECT_EQ(back[size_t(length)], '\0');
  }
}

TEST(Base64, DecodingStopsAtPaddingOrAForeignCharacter) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // In "QU=Q" the first two characters carry 12 bits, 010000 010100. The first eight make 'A' and
  // the four left over are dropped.
  const Case cases[] = {
      {"QU=Q", "A"},                                     // two characters, "=", then one more valid one
      {"QU*Q", "A"},                                     // the same stop at a character outside the alphabet
      {"QUI=QUJD", "AB"},                                // nothing after the first "=" counts
      {"QUJD\nREVG", "ABC"},                             // a line break is outside the alphabet
      {"QUJD REVG", "ABC"},  {"Q", ""},                  // one character carries no whole byte
      {"QQ", "A"},                                       // unpadded partial groups
      {"QUI", "AB"},         {"=QUJD", ""}, {"-_", ""},  // the URL-safe alphabet is not this one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[16];
    std::memset(out, '#', sizeof(out));
    int32_t written = Base64_DecodeToBuffer(c.text, sizeof(out), out, true);
    EXPECT_EQ(std::string(out, size_t(written)), c.bytes);
    EXPECT_EQ(out[written], '\0');
  }
}

TEST(Base64, DecoderNeverWritesPastTheOutput) {
  char out[8];
  // With the terminator: at most size - 1 bytes, then the zero.
  std::memset(out, '#', sizeof(out));
  // The text holds the six bytes "ABCDEF". With a size of 4 the terminator takes one place, so
  // three bytes fit and the fifth character stays '#'.
  EXPECT_EQ(Base64_DecodeToBuffer("QUJDREVG", 4, out, true), 3);
  EXPECT_EQ(std::string(out, 5), std::string("ABC\0#", 5));

  // Without it: at most size bytes and no terminator.
  std::memset(out, '#', sizeof(out));
  // The fourth byte is the first of the second group, so the limit has to hold within a group as
  // well as between groups.
  EXPECT_EQ(Base64_DecodeToBuffer("QUJDREVG", 4, out, false), 4);
  EXPECT_EQ(std::string(out, 5), "ABCD#");

  // A cut inside a partial group.
  std::memset(out, '#', sizeof(out));
  EXPECT_EQ(Base64_DecodeToBuffer("QUI", 2, out, true), 1);
  EXPECT_EQ(std::string(out, 3), std::string("A\0#", 3));

  // Room for nothing, or only for the terminator.
  std::memset(out, '#', sizeof(out));
  // With size zero or less even the terminator is left out, which the untouched out[0] shows for
  // both calls.
  EXPECT_EQ(Base64_DecodeToBuffer("QUJD", 0, out, true), 0);
  EXPECT_EQ(Base64_DecodeToBuffer("QUJD", -3, out, false), 0);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(Base64_DecodeToBuffer("QUJD", 1, out, true), 0);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], '#');

  // No text decodes to nothing but is still terminated.
  std::memset(out, '#', sizeof(out));
  EXPECT_EQ(Base64_DecodeToBuffer(nullptr, 4, out, true), 0);
  EXPECT_EQ(out[0], '\0');
  // A null output gives 0 instead of a write, although the size claims room for 4.
  EXPECT_EQ(Base64_DecodeToBuffer("QUJD", 4, nullptr, true), 0);
}

TEST(Base64, DecodedSize) {
  struct Case {
    const char* text;
    int32_t size;
  };
  // Each full group counts three bytes, and a rest of two or three characters adds one or two. A
  // single leftover character has only six bits and adds nothing, so "QUJDR" stays at 3.
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {"Q", 0},
      {"QQ", 1},
      {"QQ==", 1},
      {"QUI", 2},
      {"QUI=", 2},
      {"QUJD", 3},
      {"QUJDR", 3},
      {"QUJDRA", 4},
      {"QUJDREU=", 5},
      {"====", 0},
      {"QUJDREVG", 6},
      // Malformed text: the count only looks at the last group, so it may
      // exceed what the decoder gives, never fall short of it.
      {"QUJD*x", 4},
      {"QU*DQUJD", 6},
      {"QUJDQ*JD", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(Base64_DecodedSize(c.text), c.size);
    char out[16];
    // The rule callers need when they size a buffer from the count: the decoder never gives more.
    // For "QU*DQUJD" the count is 6, but decoding stops at "*" after one byte. The terminator is
    // not in the count and needs one more place.
    EXPECT_LE(Base64_DecodeToBuffer(c.text, sizeof(out), out, false), c.size);
  }
}

TEST(Base64, EncoderRaisesOnAShortBufferWithoutWriting) {
  struct Case {
    const char* bytes;
    int32_t length;
    int32_t outputSize;
    const char* message;
  };
  // The encoded size in the message includes the terminator: 3 bytes need 4 + 1, 4 bytes need 8 +
  // 1, and no bytes still need 1. Each buffer here is exactly one short.
  const Case cases[] = {
      {"abc", 3, 4,
       "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 5, buffer size 4\n"},
      {"abcd", 4, 8,
       "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 9, buffer size 8\n"},
      {"", 0, 0,  // even nothing needs its terminator
       "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 1, buffer size 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    char out[16];
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(MessageOf([&] { Base64_EncodeToBuffer(c.bytes, c.length, out, c.outputSize); }), c.message);
    // All 16 characters must be untouched, so the size has to be checked before the first write,
    // not when the space runs out.
    EXPECT_EQ(std::string(out, sizeof(out)), std::string(sizeof(out), '#'));
  }
  // A null output is treated as having size 0, so the message reports 0 and not the 100 passed in.
  EXPECT_EQ(MessageOf([] { Base64_EncodeToBuffer("abc", 3, nullptr, 100); }),
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 5, buffer size 0\n");
}

TEST(Base64, EncoderReturnsWhenErrorsAreSuppressed) {
  // With errors suppressed the encoder returns -1 and leaves ScriptErrorPending set instead of
  // raising. Both flags are global, so the pending flag is cleared first to make sure the value
  // seen comes from this call.
  ErrorsSuppressed = true;
  ScriptErrorPending = false;
  char out[4];
  std::memset(out, '#', sizeof(out));
  int32_t result = Base64_EncodeToBuffer("abc", 3, out, 4);
  // Copied before the reset below, which puts both flags back before the checks so that later
  // tests do not inherit them.
  bool pending = ScriptErrorPending;
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(pending);
  EXPECT_EQ(std::string(out, 4), "####");
}

}  // namespace

}  // namespace hash_test
