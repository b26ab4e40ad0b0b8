// A short fuzz run of the library inspection in the test suite: its seeds
// (PE headers of several machines, an ELF and a Mach-O head) are mutated by
// a fixed sequence; under the sanitizer build any read past the bytes fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/mutated_seeds.h"

namespace inspectfile_fuzz_test {

extern "C" int InspectFileFuzz_OneInput(const uint8_t* data, size_t size);
extern "C" size_t InspectFileFuzz_Seed(int32_t index, uint8_t* out, size_t room);

TEST(InspectFileFuzzTest, MutatedHeadersAlwaysGiveAFinding) {
  int32_t index = 0;
  for (size_t size; (size = InspectFileFuzz_Seed(index, nullptr, 0)) != 0; ++index) {
    std::vector<uint8_t> seed(size);
    InspectFileFuzz_Seed(index, seed.data(), seed.size());
    InspectFileFuzz_OneInput(seed.data(), seed.size());
    RunMutatedSeeds(seed.data(), seed.size(), uint32_t(index), 200, &InspectFileFuzz_OneInput);
  }
  EXPECT_EQ(index, 7);
  InspectFileFuzz_OneInput(nullptr, 0);
}

}  // namespace inspectfile_fuzz_test
