// A short fuzz run in the test suite: a TMLN seed written with the
// data-file writer is mutated by a fixed sequence and handed to the fuzz
// target's entry point. Under the sanitizer build any read outside the
// image, leak or undefined operation fails the run.
#include <gtest/gtest.h>

#include <random>

#include "engine/run/TimeLine.h"
#include "tools/datafile/DataFileWriter.h"

namespace tmln_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(TmlnFuzzTest, MutatedChunksLoadOrAreRefused) {
  DataFileTimelineDesc a;
  a.name = "tl_a";
  a.moments = {{0, -1, false}, {5, -1, true}, {9, -1, false}};
  DataFileTimelineDesc gap;
  gap.present = false;
  DataFileTimelineDesc b;
  b.moments = {{2, -1, false}};
  CDataFileWriter w;
  DataFileWrite_TMLN(w, {a, gap, b});
  const DataFileImage seed = w.Finish();
  std::mt19937 random(60);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes(seed.bytes.begin(), seed.bytes.end() - 1);
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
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
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  EXPECT_EQ(TimeLine_Count(), 0) << "every run frees the table";
}

}  // namespace tmln_fuzz_test
