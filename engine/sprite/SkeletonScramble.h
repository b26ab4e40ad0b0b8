// The scrambling of the skeleton texts stored in the game data: each byte has
// a running key added (stored) or subtracted (read), the key starting at one
// seed byte and becoming key x (key + 1) mod 256 after every byte; each text
// starts again from the seed. The data-file writer includes this header, so
// writer and reader share the one seed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kSkeletonScrambleSeed = 0xA7;

inline uint8_t SkeletonScramble_NextKey(uint8_t key) { return uint8_t(unsigned(key) * (unsigned(key) + 1u)); }

inline void SkeletonText_Scramble(uint8_t* bytes, std::size_t length) {
  uint8_t key = kSkeletonScrambleSeed;
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = uint8_t(bytes[i] + key);
    key = SkeletonScramble_NextKey(key);
  }
}

inline void SkeletonText_Descramble(uint8_t* bytes, std::size_t length) {
  uint8_t key = kSkeletonScrambleSeed;
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = uint8_t(bytes[i] - key);
    key = SkeletonScramble_NextKey(key);
  }
}
