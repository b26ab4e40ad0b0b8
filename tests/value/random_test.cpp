// The engine's generator: golden sequences and scaled draws from fixed seeds
// (so a change to seeding, drawing or scaling shows up at once), the seeded
// words, save and restore, and the ranges of the integer and real draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/value/Random.h"

namespace random_test {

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

TEST(Random, SeedingFillsTheWordsAndStartsAtIndexZero) {
  Random_Seed(0xDEADBEEF);
  RandomState state;
  Random_SaveState(&state);
  EXPECT_EQ(state.index, 0u);
  EXPECT_EQ(state.seed, 0xDEADBEEFu);
  const std::vector<uint32_t> words(state.words, state.words + 16);
  EXPECT_EQ(words, (std::vector<uint32_t>{0xc7a1, 0x8c0e, 0xc982, 0x9230, 0xdd89, 0xd397, 0xb31d, 0x490f, 0xeeba,
                                          0x0bbb, 0x2675, 0x7dbc, 0x9abf, 0xf97c, 0x2edc, 0x992c}));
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

TEST(Random, ScaledDrawsFromFixedSeedsGiveTheGoldenValues) {
  // Seed 9 draws 1477117076, 3790965917, 2772475762, 2220012917, 2848492868,
  // 1737177704, ...: the integer draws are their remainders.
  Random_Seed(9);
  std::vector<uint32_t> ints;
  for (int32_t n : {7, 7, 7, 7, -7, -7, -7, -7}) ints.push_back(Random_Int(n));
  EXPECT_EQ(ints, (std::vector<uint32_t>{1, 4, 0, 3, 4, 3, 6, 0}));
  Random_Seed(9);
  EXPECT_EQ(Random_Int(INT32_MIN), 1477117076u);
  EXPECT_EQ(Random_Int(INT32_MIN), 3790965917u - 0x80000000u);

  // Seed 3 draws 0x0203e40e, then 0x1124e65d: the low word comes first.
  Random_Seed(3);
  EXPECT_EQ(Random_Int64(INT64_MAX), 0x1124e65d0203e40eLL);
  EXPECT_EQ(Random_Int64(1000), 435);
  EXPECT_EQ(Random_Int64(-1000), -767);
  EXPECT_EQ(Random_Int64(INT64_MIN), -810832394024500090LL);

  // Seed 5 draws 1128812782, 3009353396, 420697328, over 2^32 and scaled.
  Random_Seed(5);
  EXPECT_EQ(Random_Real(1.0), 0x1.0d2143b8p-2);
  EXPECT_EQ(Random_Real(10.0), 0x1.c06db8c2p+2);
  EXPECT_EQ(Random_Real(-4.0), -0x1.91354fp-2);
}

}  // namespace

}  // namespace random_test
