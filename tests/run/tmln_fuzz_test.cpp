// A short fuzz run in the test suite: a TMLN seed written with the
// data-file writer is mutated by a fixed sequence and handed to the fuzz
// target's entry point. Under the sanitizer build any read outside the
// image, leak or undefined operation fails the run.
#include <gtest/gtest.h>

#include "engine/run/TimeLine.h"
#include "tests/support/mutated_seeds.h"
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
  RunMutatedSeeds(seed.bytes.data(), seed.bytes.size() - 1, 60, 2000, &LLVMFuzzerTestOneInput);
  EXPECT_EQ(TimeLine_Count(), 0) << "every run frees the table";
}

}  // namespace tmln_fuzz_test
