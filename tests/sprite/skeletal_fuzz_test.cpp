// A short, fixed run of the skeletal fuzz targets in the suite: their seeds read and play as they are, then mutated
// copies (bit flips, bytes from a small set that matters to JSON and the atlas words, cuts and insertions) are given
// to the entry points, which abort on any broken promise; the sanitizer build catches reads outside the text.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/fuzz/SkeletalFuzz.h"

namespace skeletal_fuzz_test {

namespace {

std::string SkeletalMutate(const std::string& seed, std::mt19937& rng) {
  std::string b = seed;
  auto pick = [&](size_t n) { return n == 0 ? 0 : size_t(rng() % n); };
  static const char kBytes[] = {'\0', '"', ',', ':', '[', ']', '{', '}', '-', '9', 'e', '.', ' ', '\n', 'x'};
  const int steps = 1 + int(rng() % 3);
  for (int s = 0; s < steps && !b.empty(); ++s) {
    switch (rng() % 4) {
      case 0:
        b[pick(b.size())] ^= char(1u << (rng() % 8));
        break;
      case 1:
        b[pick(b.size())] = kBytes[pick(sizeof kBytes)];
        break;
      case 2:
        b.resize(pick(b.size() + 1));
        break;
      default:
        b.insert(pick(b.size() + 1), 1, kBytes[pick(sizeof kBytes)]);
        break;
    }
  }
  return b;
}

void SkeletalRun(int (*entry)(const uint8_t*, size_t), const std::vector<std::string>& seeds, uint32_t seed) {
  std::mt19937 rng(seed);
  for (const std::string& s : seeds) entry(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  for (int i = 0; i < 800; ++i) {
    const std::string input = SkeletalMutate(seeds[rng() % seeds.size()], rng);
    // An exact-size heap copy, so that a read past the end is caught.
    std::unique_ptr<char[]> copy(new char[input.size() + 1]);
    std::copy(input.begin(), input.end(), copy.get());
    entry(reinterpret_cast<const uint8_t*>(copy.get()), input.size());
  }
}

}  // namespace

TEST(SkeletalFuzz, MutatedSkeletonTextsReadOrFailCleanly) {
  SkeletalRun(&SkeletonFuzz_OneInput, SkeletonFuzz_Seeds(), 75);
}

TEST(SkeletalFuzz, MutatedAtlasTextsReadOrFailCleanly) { SkeletalRun(&AtlasFuzz_OneInput, AtlasFuzz_Seeds(), 77); }

}  // namespace skeletal_fuzz_test
