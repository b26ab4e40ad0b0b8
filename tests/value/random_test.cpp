// The engine's generator: a golden sequence from fixed seeds (so a change to
// seeding or drawing shows up at once), the start state, save and restore,
// and the ranges of the integer and real draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/value/Random.h"

namespace {

std::vector<uint32_t> Draws(int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Random_Next());
  return out;
}

TEST(Random, FixedSeedsGiveTheGoldenSequence) {
  struct Case {
    uint32_t seed;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {0, {0xcf0c5fec, 0xe6e40fce, 0x4d8d590e, 0xee447205, 0x8ca676e8, 0x53ea9f82, 0x77e5a50e, 0xa138bb3d}},
      {12345, {0x9f2e1bc8, 0xea6d9b00, 0x3610b680, 0x57740f7f, 0x855f164b, 0x7c933449, 0xb6eed111, 0xec909511}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Random_Seed(c.seed), c.seed);
    EXPECT_EQ(Random_GetSeed(), c.seed);
    EXPECT_EQ(Draws(8), c.expected) << "seed " << c.seed;
  }
}

TEST(Random, SeedingWordsUseTheShiftedValue) {
  // Each seeded word is below 65,536 and the index starts at 0.
  Random_Seed(0xDEADBEEF);
  RandomState state;
  Random_SaveState(&state);
  EXPECT_EQ(state.index, 0u);
  EXPECT_EQ(state.seed, 0xDEADBEEFu);
  uint32_t w = 0xDEADBEEF;
  for (uint32_t word : state.words) {
    w = (w * 214013u + 2531011u) >> 16;
    EXPECT_EQ(word, w);
    EXPECT_LT(word, 65536u);
  }
}

TEST(Random, SaveAndRestoreAroundDrawsKeepsTheSequence) {
  Random_Seed(77);
  Draws(5);
  RandomState saved;
  Random_SaveState(&saved);
  const std::vector<uint32_t> expected = Draws(40);
  Random_RestoreState(&saved);
  Draws(3);  // a side simulation on the same generator
  Random_RestoreState(&saved);
  EXPECT_EQ(Draws(40), expected);
  EXPECT_EQ(Random_GetSeed(), 77u);
}

TEST(Random, RestoringADamagedIndexStaysInsideTheWords) {
  RandomState state;
  Random_Seed(1);
  Random_SaveState(&state);
  state.index = 1000;
  Random_RestoreState(&state);
  Random_SaveState(&state);
  EXPECT_LT(state.index, 16u);
  Random_Next();
}

TEST(Random, DrawRanges) {
  Random_Seed(9);
  for (int i = 0; i < 2000; ++i) {
    EXPECT_LT(Random_Int(7), 7u);
    EXPECT_LT(Random_Int(-7), 7u);
    const double r = Random_Real(1.0);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
    const double s = Random_Real(-4.0);
    EXPECT_LE(s, 0.0);
    EXPECT_GT(s, -4.0);
    const int64_t p = Random_Int64(5);
    EXPECT_GE(p, 0);
    EXPECT_LT(p, 5);
    const int64_t q = Random_Int64(-5);
    EXPECT_LE(q, 0);
    EXPECT_GT(q, -5);
    const int64_t m = Random_Int64(INT64_MIN);  // the magnitude does not overflow
    EXPECT_LE(m, 0);
  }
}

TEST(Random, Int64DrawsLowWordThenHighWord) {
  Random_Seed(3);
  const uint64_t lo = Random_Next();
  const uint64_t hi = Random_Next();
  const int64_t v = static_cast<int64_t>(((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull);
  Random_Seed(3);
  EXPECT_EQ(Random_Int64(INT64_MAX), v % INT64_MAX);
  Random_Seed(3);
  EXPECT_EQ(Random_Int64(1000), v % 1000);
}

TEST(Random, RealOfOneIsTheScaledDraw) {
  Random_Seed(5);
  const uint32_t draw = Random_Next();
  Random_Seed(5);
  EXPECT_EQ(Random_Real(1.0), static_cast<double>(draw) / 4294967296.0);
}

}  // namespace
