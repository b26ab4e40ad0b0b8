// Texts that all share one engine CRC-32, the way a hostile save or data file
// would craft map keys. CRC-32 is affine over GF(2): for texts of one length,
// CRC(base ^ x) ^ CRC(base) is linear in x, so every x in the kernel of that
// map keeps the CRC. Only the low six bits of each byte vary (the bytes stay
// in 0x40..0x7F: no terminator, no multi-byte text), which leaves 96 free
// bits against 32 checked ones: 64 independent kernel vectors, 2^64 texts.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/value/Hash.h"

// count (at most 2^20) distinct 16-byte texts with one CRC32_String.
inline std::vector<std::string> CrcCollidingTexts(uint32_t count) {
  constexpr int kBytes = 16;
  constexpr int kFreeBits = kBytes * 6;
  using Combination = std::bitset<kFreeBits>;
  const std::string base(kBytes, '@');
  const auto flipped = [&](const Combination& bits) {
    std::string text = base;
    for (int j = 0; j < kFreeBits; ++j) {
      if (bits[j]) text[j / 6] = static_cast<char>(text[j / 6] ^ (1 << (j % 6)));
    }
    return text;
  };
  const uint32_t baseCrc = CRC32_String(base.c_str());
  // Reduce each bit's effect against the pivots found so far; a bit whose
  // effect reduces to nothing gives a kernel vector.
  struct Reduced {
    uint32_t effect = 0;
    Combination bits;
  };
  Reduced pivots[32];
  std::vector<Combination> kernel;
  for (int j = 0; j < kFreeBits; ++j) {
    Combination one;
    one.set(j);
    Reduced v{CRC32_String(flipped(one).c_str()) ^ baseCrc, one};
    for (int b = 31; b >= 0 && v.effect != 0; --b) {
      if (((v.effect >> b) & 1u) == 0) continue;
      if (pivots[b].effect == 0) {
        pivots[b] = v;
        v.effect = 0;
        v.bits.reset();
      } else {
        v.effect ^= pivots[b].effect;
        v.bits ^= pivots[b].bits;
      }
    }
    if (v.bits.any()) kernel.push_back(v.bits);
  }
  std::vector<std::string> texts;
  texts.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Combination bits;
    for (size_t k = 0; k < 20 && k < kernel.size(); ++k) {
      if ((i >> k) & 1u) bits ^= kernel[k];
    }
    texts.push_back(flipped(bits));
  }
  return texts;
}
