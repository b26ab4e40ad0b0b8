// The helper that zero-fills large blocks: what the caller sees once it is
// done, and that a block taken back early, waiting for the helper or not,
// is left exactly as reported.
#include "engine/value/BackgroundClear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

namespace background_clear_test {

namespace {

constexpr unsigned char kDirt = 0xAB;

// Waits (a bounded while) for the helper to report the block done.
bool WaitDone() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!BackgroundClear_Done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The first byte in [from, to) that is not `value`, or `to`: compared a
// piece at a time, as blocks here run to tens of megabytes.
size_t FirstNot(const std::vector<unsigned char>& block, size_t from, size_t to, unsigned char value) {
  const std::vector<unsigned char> piece(65536, value);
  for (size_t at = from; at < to;) {
    const size_t n = std::min(piece.size(), to - at);
    if (std::memcmp(block.data() + at, piece.data(), n) != 0) {
      while (block[at] == value) ++at;
      return at;
    }
    at += n;
  }
  return to;
}

// Sizes around the helper's 2 MiB stretch: under one, a few with a tail,
// and none at all.
TEST(BackgroundClear, ABlockIsAllZeroOnceDone) {
  for (const size_t bytes : {size_t{1000}, size_t{5} * 1048576 + 17, size_t{0}}) {
    SCOPED_TRACE(bytes);
    std::vector<unsigned char> block(bytes + 64, kDirt);
    ASSERT_TRUE(BackgroundClear_Start(block.data(), bytes));
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(FirstNot(block, 0, bytes, 0), bytes);
    // Nothing past the block.
    EXPECT_EQ(FirstNot(block, bytes, block.size(), kDirt), block.size());
    EXPECT_EQ(BackgroundClear_Finish(), bytes);
  }
}

// Taken back while the helper is most likely inside a block too large to
// be cleared by then, waiting for the stretch in hand (Finish) or leaving
// it to the helper (TakeBack, then done once that stretch is): the part
// reported the helper's is zero, the rest keeps its bytes, and stays so.
TEST(BackgroundClear, ABlockTakenBackKeepsWhatWasNotTheHelpers) {
  const size_t bytes = size_t{96} << 20;
  std::vector<unsigned char> block(bytes);
  const struct {
    const char* name;
    size_t (*takeBack)();
  } ways[] = {{"finish", [] { return BackgroundClear_Finish(); }}, {"take back", [] {
                                                                      const size_t end = BackgroundClear_TakeBack();
                                                                      return WaitDone() ? end : size_t{0};
                                                                    }}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    std::fill(block.begin(), block.end(), kDirt);
    ASSERT_TRUE(BackgroundClear_Start(block.data(), bytes));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const size_t helperEnd = way.takeBack();
    ASSERT_LE(helperEnd, bytes);
    EXPECT_EQ(FirstNot(block, 0, helperEnd, 0), helperEnd);
    EXPECT_EQ(FirstNot(block, helperEnd, bytes, kDirt), bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(FirstNot(block, helperEnd, bytes, kDirt), bytes);
    BackgroundClear_Finish();
  }

  // A new start takes an open request back first; the helper then serves
  // the new block alone.
  std::vector<unsigned char> second(size_t{3} << 20, kDirt);
  std::fill(block.begin(), block.end(), kDirt);
  ASSERT_TRUE(BackgroundClear_Start(block.data(), bytes));
  ASSERT_TRUE(BackgroundClear_Start(second.data(), second.size()));
  const size_t firstCleared = FirstNot(block, 0, bytes, 0);
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(FirstNot(second, 0, second.size(), 0), second.size());
  EXPECT_EQ(FirstNot(block, firstCleared, bytes, kDirt), bytes);
}

}  // namespace

}  // namespace background_clear_test
