// HMAC over the engine's SHA-1 (RFC 2104, 64-byte blocks).
#include "engine/data/MachineKey.h"

#include <cstring>

#include "engine/platform/MachineId.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Hash.h"

namespace {

constexpr std::size_t kHmacBlock = 64;

// Hashes two pieces as if they were joined, without copying them together. A second length of 0
// allows a null second pointer.
void Sha1Raw(const void* first, std::size_t firstLength, const void* second, std::size_t secondLength,
             uint8_t out[20]) {
  SHA1Context context;
  SHA1_Begin(&context);
  SHA1_AddBytes(&context, first, static_cast<int64_t>(firstLength));
  if (secondLength > 0) SHA1_AddBytes(&context, second, static_cast<int64_t>(secondLength));
  SHA1_Finish(&context);
  for (int w = 0; w < 5; ++w) {
    // Each state word goes out high byte first: 0x01020304 becomes 01 02 03 04.
    for (int k = 0; k < 4; ++k) out[4 * w + k] = static_cast<uint8_t>(context.state[w] >> (24 - 8 * k));
  }
}

}  // namespace

std::string Hmac_Sha1Hex(const void* key, std::size_t keyLength, const void* message, std::size_t messageLength) {
  // The zero fill is the key's padding: a hashed key fills 20 bytes and leaves 44 zeros. A key of
  // exactly 64 bytes is used unhashed.
  uint8_t block[kHmacBlock] = {};
  if (keyLength > kHmacBlock)
    Sha1Raw(key, keyLength, nullptr, 0, block);
  else if (keyLength > 0)
    std::memcpy(block, key, keyLength);
  uint8_t pad[kHmacBlock];
  for (std::size_t i = 0; i < kHmacBlock; ++i) pad[i] = block[i] ^ 0x36;
  uint8_t inner[20];
  Sha1Raw(pad, kHmacBlock, message, messageLength, inner);
  // Built again from block, not from the inner pad, which already has 0x36 mixed in.
  for (std::size_t i = 0; i < kHmacBlock; ++i) pad[i] = block[i] ^ 0x5c;
  uint8_t outer[20];
  Sha1Raw(pad, kHmacBlock, inner, sizeof inner, outer);
  static const char kHex[] = "0123456789abcdef";
  std::string text(40, '0');
  for (int i = 0; i < 20; ++i) {
    text[2 * i] = kHex[outer[i] >> 4];
    text[2 * i + 1] = kHex[outer[i] & 0xF];
  }
  return text;
}

std::string MachineKey_Digest(const char* label) {
  std::string key;
  for (const uint32_t word : GameData_Header.gameId) {
    // Low byte first through shifts, so 0x01020304 adds 04 03 02 01 on any host. The key may hold
    // zero bytes, hence the explicit length below.
    for (int k = 0; k < 4; ++k) key.push_back(static_cast<char>(word >> (8 * k)));
  }
  key += GameData_Header.gameName;
  // The label ends at its zero byte, so no label is the start of another's
  // message.
  std::string message(label);
  message.push_back('\0');
  message += Platform_MachineId();
  return Hmac_Sha1Hex(key.data(), key.size(), message.data(), message.size());
}

std::string MachineKey_SecureMapPrefix() {
  // Two digests of 40 digits make the 80 characters SecureMap_Decode compares. Changing a label or
  // the order makes maps saved earlier fail to load.
  return MachineKey_Digest("secure-map-1") + MachineKey_Digest("secure-map-2");
}
