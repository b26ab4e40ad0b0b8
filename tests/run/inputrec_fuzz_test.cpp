// A short fuzz run of the input-recording loader in the test suite: seeds in
// both of the target's forms (a recording file, and content the target
// compresses) are mutated by a fixed sequence. Under the sanitizer build any
// read past the play buffer, leak or undefined operation fails the run.
#include <gtest/gtest.h>

#include <vector>

#include "engine/run/InputRecorder.h"
#include "tests/support/mutated_seeds.h"

namespace inputrec_fuzz_test {

extern "C" int InputRecFuzz_OneInput(const uint8_t* data, size_t size);
extern "C" size_t InputRecFuzz_Seed(int32_t flags, uint8_t* out, size_t room);

TEST(InputRecFuzzTest, MutatedRecordingsPlayOrAreRefused) {
  for (int32_t flags : {4, 1, 3, 7}) {
    std::vector<uint8_t> seed(InputRecFuzz_Seed(flags, nullptr, 0));
    InputRecFuzz_Seed(flags, seed.data(), seed.size());
    InputRecFuzz_OneInput(seed.data(), seed.size());
    RunMutatedSeeds(seed.data(), seed.size(), uint32_t(flags), 40, &InputRecFuzz_OneInput);
  }
  InputRecFuzz_OneInput(nullptr, 0);
  EXPECT_EQ(InputRecorder.playBuffer, -1);
  EXPECT_FALSE(InputRecorder.playing);
}

}  // namespace inputrec_fuzz_test
