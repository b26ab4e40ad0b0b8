// Checksums, digests, the string hash and the base64 codec.
// Invariants: the CRC tables are compile-time constants, and every CRC path
// (folding, slicing, byte at a time) gives the byte-at-a-time register;
// digest contexts count message bits in two 32-bit halves exactly as their
// published definitions require; base64 writers bound every store by the
// output size they were given, whatever the input.
#include "engine/value/Hash.h"

#include "engine/value/Error.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

const char kHexDigits[] = "0123456789abcdef";

// ---- CRC-32 ----------------------------------------------------------------

// t[0] is the byte-at-a-time table; t[k][i] is t[0][i] followed by k zero
// bytes, so one step can look up 8 or 16 bytes independently and XOR them.
struct CrcTables {
  uint32_t t[16][256];
};

constexpr CrcTables MakeCrcTables() {
  CrcTables r{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    r.t[0][i] = c;
  }
  for (int k = 1; k < 16; ++k) {
    for (uint32_t i = 0; i < 256; ++i) r.t[k][i] = (r.t[k - 1][i] >> 8) ^ r.t[0][r.t[k - 1][i] & 0xFF];
  }
  return r;
}

constexpr CrcTables kCrc = MakeCrcTables();

// The four little-endian bytes at p, XORed with c, looked up in the tables
// `first` down to `first` - 3.
inline uint32_t CrcWord(const uint8_t* p, uint32_t c, int first) {
  const uint32_t w = LoadLE32(p) ^ c;
  return kCrc.t[first][w & 0xFF] ^ kCrc.t[first - 1][(w >> 8) & 0xFF] ^ kCrc.t[first - 2][(w >> 16) & 0xFF] ^
         kCrc.t[first - 3][w >> 24];
}

// Slicing by 16, then by 8, then byte at a time for the last few bytes.
uint32_t CrcSlice(uint32_t c, const uint8_t* p, size_t n) {
  for (; n >= 16; p += 16, n -= 16) {
    c = CrcWord(p, c, 15) ^ CrcWord(p + 4, 0, 11) ^ CrcWord(p + 8, 0, 7) ^ CrcWord(p + 12, 0, 3);
  }
  if (n >= 8) {
    c = CrcWord(p, c, 7) ^ CrcWord(p + 4, 0, 3);
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n) c = (c >> 8) ^ kCrc.t[0][(c ^ *p++) & 0xFF];
  return c;
}

#if defined(__x86_64__)
// Carry-less multiplication folds four 16-byte lanes 64 bytes ahead, then
// into one lane; the lane left over is a 16-byte message with the same CRC
// (from a zero register) as everything folded into it, so the slicing code
// finishes it and the tail. The constants are x^(512 +- 32) and x^(128 +- 32)
// modulo the polynomial, bit-reflected: one per half of a lane.
__attribute__((target("pclmul"))) inline __m128i CrcFoldLane(__m128i lane, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul"))) uint32_t CrcFold(uint32_t c, const uint8_t* p, size_t n) {
  auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i by64 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
  const __m128i by16 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(c)));
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x0 = CrcFoldLane(x0, by64, load(p));
    x1 = CrcFoldLane(x1, by64, load(p + 16));
    x2 = CrcFoldLane(x2, by64, load(p + 32));
    x3 = CrcFoldLane(x3, by64, load(p + 48));
  }
  x0 = CrcFoldLane(x0, by16, x1);
  x0 = CrcFoldLane(x0, by16, x2);
  x0 = CrcFoldLane(x0, by16, x3);
  for (; n >= 16; p += 16, n -= 16) x0 = CrcFoldLane(x0, by16, load(p));
  uint8_t lane[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), x0);
  return CrcSlice(CrcSlice(0, lane, 16), p, n);
}

bool CpuCanFold() {
  static const bool can = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0;
  }();
  return can;
}
#endif

// ---- SHA-1 -----------------------------------------------------------------

void Sha1ProcessBlock(uint32_t state[5], const uint8_t* block) {
  // The message schedule is kept as a rolling window of its last 16 words.
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = LoadBE32(block + 4 * t);
  auto word = [&w](int t) -> uint32_t {
    if (t < 16) return w[t];
    uint32_t v = RotateLeft(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    w[t & 15] = v;
    return v;
  };

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  auto step = [&](uint32_t f, uint32_t k, uint32_t wt) {
    uint32_t temp = RotateLeft(a, 5) + f + e + k + wt;
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  };
#pragma GCC unroll 20
  for (int t = 0; t < 20; ++t) step((b & c) | (~b & d), 0x5A827999u, word(t));
#pragma GCC unroll 20
  for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1u, word(t));
#pragma GCC unroll 20
  for (int t = 40; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, word(t));
#pragma GCC unroll 20
  for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6u, word(t));

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

// ---- MD5 -------------------------------------------------------------------

// floor(|sin(i + 1)| * 2^32), the published per-step additive constants.
const uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Md5ProcessBlock(uint32_t state[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  auto step = [&](uint32_t f, int i, int g) {
    uint32_t rotated = RotateLeft(a + f + kMd5Sine[i] + x[g], kMd5Shift[i >> 4][i & 3]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  };
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) step((b & c) | (~b & d), i, i);
#pragma GCC unroll 16
  for (int i = 16; i < 32; ++i) step((b & d) | (c & ~d), i, (5 * i + 1) & 15);
#pragma GCC unroll 16
  for (int i = 32; i < 48; ++i) step(b ^ c ^ d, i, (3 * i + 5) & 15);
#pragma GCC unroll 16
  for (int i = 48; i < 64; ++i) step(c ^ (b | ~d), i, (7 * i) & 15);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// ---- Base64 ------------------------------------------------------------------

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, -1 outside it ("=" and NUL included).
struct Base64Values {
  int8_t value[256];
  constexpr Base64Values() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64Alphabet[i])] = int8_t(i);
  }
};
constexpr Base64Values kBase64Values{};

inline int32_t ClampToInt32(int64_t v) { return v > INT32_MAX ? INT32_MAX : int32_t(v); }

}  // namespace

// ---- CRC-32 ----------------------------------------------------------------

// The tables are built at compile time, so there is nothing left to fill.
void CRC32_InitTable() {}

uint32_t CRC32_Bytes(const void* data, int64_t length) {
  if (data == nullptr || length <= 0) return 0xFFFFFFFFu;
  const uint8_t* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
  // Below 64 bytes folding costs more than it saves.
  if (length >= 64 && CpuCanFold()) return CrcFold(0xFFFFFFFFu, p, size_t(length));
#endif
  return CrcSlice(0xFFFFFFFFu, p, size_t(length));
}

uint32_t CRC32_String(const char* text) {
  if (text == nullptr) return 0xFFFFFFFFu;
  return CRC32_Bytes(text, int64_t(std::strlen(text)));
}

// ---- SHA-1 -----------------------------------------------------------------

void SHA1_Begin(SHA1Context* context) {
  std::memset(context, 0, sizeof(*context));
  context->state[0] = 0x67452301u;
  context->state[1] = 0xEFCDAB89u;
  context->state[2] = 0x98BADCFEu;
  context->state[3] = 0x10325476u;
  context->state[4] = 0xC3D2E1F0u;
}

void SHA1_AddBytes(SHA1Context* context, const void* data, int64_t length) {
  if (length <= 0 || data == nullptr) return;
  if (context->computed || context->corrupted) {
    context->corrupted = 1;
    return;
  }
  // A message of 2^64 bits or more cannot be padded: the count would carry
  // out of its high half.
  uint64_t bits = (uint64_t(context->lengthHigh) << 32) | context->lengthLow;
  uint64_t bytesThatFit = (UINT64_MAX - bits) / 8;
  if (uint64_t(length) > bytesThatFit) {
    context->corrupted = 1;
    return;
  }
  bits += uint64_t(length) * 8;
  context->lengthLow = uint32_t(bits);
  context->lengthHigh = uint32_t(bits >> 32);

  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t remaining = uint64_t(length);
  if (context->blockIndex > 0) {
    uint64_t take = 64 - uint64_t(context->blockIndex);
    if (take > remaining) take = remaining;
    std::memcpy(context->block + context->blockIndex, p, size_t(take));
    context->blockIndex += int32_t(take);
    p += take;
    remaining -= take;
    if (context->blockIndex < 64) return;
    Sha1ProcessBlock(context->state, context->block);
    context->blockIndex = 0;
  }
  for (; remaining >= 64; remaining -= 64, p += 64) Sha1ProcessBlock(context->state, p);
  std::memcpy(context->block, p, size_t(remaining));
  context->blockIndex = int32_t(remaining);
}

int SHA1_Finish(SHA1Context* context) {
  if (context->corrupted) return 0;
  if (context->computed) return 1;

  int32_t i = context->blockIndex;
  context->block[i++] = 0x80;
  if (i > 56) {
    std::memset(context->block + i, 0, size_t(64 - i));
    Sha1ProcessBlock(context->state, context->block);
    i = 0;
  }
  std::memset(context->block + i, 0, size_t(56 - i));
  const uint32_t halves[2] = {context->lengthHigh, context->lengthLow};
  for (int h = 0; h < 2; ++h)
    for (int k = 0; k < 4; ++k) context->block[56 + 4 * h + k] = uint8_t(halves[h] >> (24 - 8 * k));
  Sha1ProcessBlock(context->state, context->block);

  context->blockIndex = 0;
  context->computed = 1;
  return 1;
}

void SHA1_DigestText(const SHA1Context* context, char out[41]) {
  for (int w = 0; w < 5; ++w)
    for (int k = 0; k < 8; ++k) out[8 * w + k] = kHexDigits[(context->state[w] >> (28 - 4 * k)) & 0xF];
  out[40] = '\0';
}

// ---- MD5 -------------------------------------------------------------------

void MD5_Begin(MD5Context* context) {
  std::memset(context, 0, sizeof(*context));
  context->state[0] = 0x67452301u;
  context->state[1] = 0xefcdab89u;
  context->state[2] = 0x98badcfeu;
  context->state[3] = 0x10325476u;
}

void MD5_AddBytes(MD5Context* context, const void* data, int64_t length) {
  if (length <= 0 || data == nullptr) return;
  uint64_t bits = (uint64_t(context->countHigh) << 32) | context->countLow;
  uint32_t index = uint32_t(bits >> 3) & 63;
  bits += uint64_t(length) << 3;  // the length is defined modulo 2^64 bits
  context->countLow = uint32_t(bits);
  context->countHigh = uint32_t(bits >> 32);

  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t remaining = uint64_t(length);
  if (index > 0) {
    uint64_t take = 64 - index;
    if (take > remaining) take = remaining;
    std::memcpy(context->block + index, p, size_t(take));
    p += take;
    remaining -= take;
    if (index + take < 64) return;
    Md5ProcessBlock(context->state, context->block);
  }
  for (; remaining >= 64; remaining -= 64, p += 64) Md5ProcessBlock(context->state, p);
  std::memcpy(context->block, p, size_t(remaining));
}

void MD5_Finish(MD5Context* context) {
  uint8_t countBytes[8];
  StoreLE32(countBytes, context->countLow);
  StoreLE32(countBytes + 4, context->countHigh);

  static const uint8_t padding[64] = {0x80};
  uint32_t index = (context->countLow >> 3) & 63;
  uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5_AddBytes(context, padding, padLength);
  MD5_AddBytes(context, countBytes, 8);

  for (int i = 0; i < 4; ++i) StoreLE32(context->digest + 4 * i, context->state[i]);
}

void MD5_DigestText(const MD5Context* context, char out[33]) {
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHexDigits[context->digest[i] >> 4];
    out[2 * i + 1] = kHexDigits[context->digest[i] & 0xF];
  }
  out[32] = '\0';
}

// ---- SipHash-2-4 ---------------------------------------------------------------

namespace {

inline uint64_t SipRotate(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0, v1, v2, v3;
  // One line per half-round, as the round is usually drawn.
  // clang-format off
  void Round() {
    v0 += v1; v1 = SipRotate(v1, 13); v1 ^= v0; v0 = SipRotate(v0, 32);
    v2 += v3; v3 = SipRotate(v3, 16); v3 ^= v2;
    v0 += v3; v3 = SipRotate(v3, 21); v3 ^= v0;
    v2 += v1; v1 = SipRotate(v1, 17); v1 ^= v2; v2 = SipRotate(v2, 32);
  }
  // clang-format on
  void Absorb(uint64_t m) {
    v3 ^= m;
    Round();
    Round();
    v0 ^= m;
  }
};

inline uint64_t SipLoad64(const unsigned char* p) {
  uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | p[i];
  return m;
}

}  // namespace

uint64_t SipHash24(const void* data, int64_t length, uint64_t k0, uint64_t k1) {
  if (data == nullptr || length < 0) length = 0;
  const auto* p = static_cast<const unsigned char*>(data);
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  const int64_t whole = length & ~int64_t{7};
  for (int64_t i = 0; i < whole; i += 8) s.Absorb(SipLoad64(p + i));
  uint64_t last = static_cast<uint64_t>(length & 0xFF) << 56;
  for (int64_t i = length - 1; i >= whole; --i) last |= static_cast<uint64_t>(p[i]) << (8 * (i - whole));
  s.Absorb(last);
  s.v2 ^= 0xFF;
  for (int i = 0; i < 4; ++i) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// ---- MurmurHash3 -------------------------------------------------------------

uint32_t MurmurHash3_32(const void* data, int64_t length, uint32_t seed) {
  const uint32_t c1 = 0xcc9e2d51u;
  const uint32_t c2 = 0x1b873593u;
  if (data == nullptr || length < 0) length = 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);

  uint32_t h = seed;
  int64_t blocks = length / 4;
  for (int64_t i = 0; i < blocks; ++i) {
    uint32_t k = LoadLE32(p + 4 * i);
    k *= c1;
    k = RotateLeft(k, 15);
    k *= c2;
    h ^= k;
    h = RotateLeft(h, 13);
    h = h * 5 + 0xe6546b64u;
  }

  const uint8_t* tail = p + 4 * blocks;
  uint32_t k = 0;
  switch (length & 3) {
    case 3:
      k ^= uint32_t(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= uint32_t(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = RotateLeft(k, 15);
      k *= c2;
      h ^= k;
      break;
    default:
      break;
  }

  h ^= uint32_t(length);
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

// ---- Base64 ------------------------------------------------------------------

int32_t Base64_EncodeToBuffer(const void* data, int32_t length, char* output, int32_t outputSize) {
  if (data == nullptr || length < 0) length = 0;
  int64_t needed = 4 * ((int64_t(length) + 2) / 3) + 1;
  if (output == nullptr || outputSize < needed) {
    // The size printed is that of the whole encoding, terminator included,
    // so the message shows how far the buffer falls short.
    Error_Raise(
        "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size %d\n",
        ClampToInt32(needed), output == nullptr ? 0 : outputSize);
    return -1;  // reached only while errors are suppressed
  }

  const uint8_t* p = static_cast<const uint8_t*>(data);
  char* out = output;
  int32_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    *out++ = kBase64Alphabet[(v >> 18) & 63];
    *out++ = kBase64Alphabet[(v >> 12) & 63];
    *out++ = kBase64Alphabet[(v >> 6) & 63];
    *out++ = kBase64Alphabet[v & 63];
  }
  if (length - i == 1) {
    uint32_t v = uint32_t(p[i]) << 16;
    *out++ = kBase64Alphabet[(v >> 18) & 63];
    *out++ = kBase64Alphabet[(v >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (length - i == 2) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    *out++ = kBase64Alphabet[(v >> 18) & 63];
    *out++ = kBase64Alphabet[(v >> 12) & 63];
    *out++ = kBase64Alphabet[(v >> 6) & 63];
    *out++ = '=';
  }
  *out = '\0';
  return int32_t(out - output);
}

int32_t Base64_DecodeToBuffer(const char* text, int32_t outputSize, void* output, bool terminate) {
  if (output == nullptr || outputSize <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(output);
  const int32_t limit = terminate ? outputSize - 1 : outputSize;
  int32_t written = 0;

  if (text != nullptr) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // Whole groups of four valid characters with room for their three bytes.
    for (; written + 3 <= limit; p += 4) {
      int v0 = kBase64Values.value[p[0]];
      if (v0 < 0) break;
      int v1 = kBase64Values.value[p[1]];
      if (v1 < 0) break;
      int v2 = kBase64Values.value[p[2]];
      if (v2 < 0) break;
      int v3 = kBase64Values.value[p[3]];
      if (v3 < 0) break;
      uint32_t v = (uint32_t(v0) << 18) | (uint32_t(v1) << 12) | (uint32_t(v2) << 6) | uint32_t(v3);
      out[written] = uint8_t(v >> 16);
      out[written + 1] = uint8_t(v >> 8);
      out[written + 2] = uint8_t(v);
      written += 3;
    }
    // The rest, one character at a time: a short or interrupted group, or
    // a group whose bytes only partly fit.
    uint32_t acc = 0;
    int held = 0;
    for (; written < limit; ++p) {
      int v = kBase64Values.value[*p];
      if (v < 0) break;  // end of text, "=" or outside the alphabet
      acc = (acc << 6) | uint32_t(v);
      if (++held == 4) {
        for (int k = 0; k < 3 && written < limit; ++k) out[written++] = uint8_t(acc >> (16 - 8 * k));
        acc = 0;
        held = 0;
      }
    }
    // A partial group of k characters, padded with zero bits, gives k - 1 bytes.
    if (held >= 2 && written < limit) {
      acc <<= 6 * (4 - held);
      for (int k = 0; k < held - 1 && written < limit; ++k) out[written++] = uint8_t(acc >> (16 - 8 * k));
    }
  }
  if (terminate) out[written] = 0;
  return written;
}

int32_t Base64_DecodedSize(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  const int64_t length = int64_t(std::strlen(text));
  const int64_t rounded = (length + 3) & ~int64_t(3);
  int64_t size = 3 * (rounded / 4 - 1);
  for (int64_t i = rounded - 3; i < length; ++i) {
    if (kBase64Values.value[static_cast<unsigned char>(text[i])] < 0) break;
    ++size;
  }
  return ClampToInt32(size);
}
