// A short fuzz run inside the test suite: a fuzz target's entry point is
// handed a fixed sequence of mutations of one seed (one to four edits a
// round: a byte replaced, a bit flipped, the input cut short), so the same
// inputs run on every machine and under the sanitizer build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

template <class Entry>
void RunMutatedSeeds(const uint8_t* seed, size_t size, uint32_t randomSeed, int rounds, Entry entry) {
  std::mt19937 random(randomSeed);
  for (int round = 0; round < rounds; ++round) {
    std::vector<uint8_t> bytes(seed, seed + size);
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0:
          bytes[at] = uint8_t(random());
          break;
        case 1:
          bytes[at] ^= uint8_t(1u << (random() % 8));
          break;
        default:
          bytes.resize(at + 1);
          break;
      }
    }
    entry(bytes.data(), bytes.size());
  }
}
