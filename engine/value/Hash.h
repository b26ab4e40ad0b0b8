// Checksums, digests, the string hash and the base64 codec of the engine.
// Invariants callers rely on: the engine's CRC-32 is the reflected 0xEDB88320
// register started at 0xFFFFFFFF and returned WITHOUT the final inversion (the
// complement of the usual CRC-32); the string hash is MurmurHash3 x86 32-bit;
// no encoder or decoder ever writes outside the output size it is given.
#pragma once

#include <cstdint>

// ---- CRC-32 ----------------------------------------------------------------

// Does nothing: the tables are built at compile time. Kept for callers that
// ask for the table before their first CRC.
void CRC32_InitTable();
// CRC-32 of the bytes without the final inversion; 0xFFFFFFFF for no bytes
// (a length of 0 or less, or null data).
uint32_t CRC32_Bytes(const void* data, int64_t length);
// The same over a zero-terminated text; 0xFFFFFFFF for null.
uint32_t CRC32_String(const char* text);

// ---- SHA-1 -----------------------------------------------------------------

struct SHA1Context {
  uint32_t state[5];    // the digest once finished
  uint32_t lengthLow;   // message length in bits, low half
  uint32_t lengthHigh;  // message length in bits, high half
  uint8_t block[64];
  int32_t blockIndex;  // bytes held in block
  int32_t computed;    // finished; further bytes corrupt the context
  int32_t corrupted;   // length overflowed or fed after finishing
};

void SHA1_Begin(SHA1Context* context);
void SHA1_AddBytes(SHA1Context* context, const void* data, int64_t length);
// 1 when the digest is complete (also for a second call), 0 for a corrupted
// context.
int SHA1_Finish(SHA1Context* context);
// 40 lower-case hex digits, eight per state word, plus a terminator.
void SHA1_DigestText(const SHA1Context* context, char out[41]);

// ---- MD5 -------------------------------------------------------------------

struct MD5Context {
  uint32_t countLow;   // message length in bits, low half
  uint32_t countHigh;  // message length in bits, high half
  uint32_t state[4];
  uint8_t block[64];
  uint8_t digest[16];  // filled by MD5_Finish
};

void MD5_Begin(MD5Context* context);
void MD5_AddBytes(MD5Context* context, const void* data, int64_t length);
void MD5_Finish(MD5Context* context);
// 32 lower-case hex digits, two per digest byte, plus a terminator.
void MD5_DigestText(const MD5Context* context, char out[33]);

// ---- MurmurHash3 -------------------------------------------------------------

// The x86 32-bit variant; only the low 32 bits of the length are mixed in.
uint32_t MurmurHash3_32(const void* data, int64_t length, uint32_t seed);

// ---- SipHash-2-4 ---------------------------------------------------------------

// The keyed 64-bit hash: without the 128-bit key (k0, k1), inputs that
// collide cannot be found, so tables indexed by it stay flat whatever keys
// an outside source crafts.
uint64_t SipHash24(const void* data, int64_t length, uint64_t k0, uint64_t k1);

// ---- Base64 ------------------------------------------------------------------

// Writes the padded base64 text of the bytes and a zero byte. The output must
// hold 4 * ceil(length / 3) + 1 bytes; otherwise the script error is raised,
// nothing is written and the result is -1. Returns the text length.
int32_t Base64_EncodeToBuffer(const void* data, int32_t length, char* output, int32_t outputSize);
// Decodes until the text ends, "=" or a character outside the alphabet. With
// terminate set writes at most outputSize - 1 bytes and then a zero byte,
// otherwise at most outputSize bytes. Returns the bytes written (terminator
// not counted).
int32_t Base64_DecodeToBuffer(const char* text, int32_t outputSize, void* output, bool terminate);
// The number of bytes the decoder produces for well-formed text; 0 for null
// or empty text.
int32_t Base64_DecodedSize(const char* text);
