// A short fuzz run in the test suite: PATH seeds written with the data-file
// writer are mutated by a fixed sequence and handed to the fuzz target's
// entry point. Under the sanitizer build any read outside the image, leak
// or undefined operation fails the run.
#include <gtest/gtest.h>

#include "engine/object/PathAsset.h"
#include "tests/support/mutated_seeds.h"
#include "tools/datafile/DataFileWriter.h"

namespace path_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(PathFuzzTest, MutatedChunksLoadOrAreRefused) {
  DataFilePathDesc a;
  a.name = "pth_a";
  a.kind = 1;
  a.closed = true;
  a.precision = 8;
  a.points = {{0, 0, 100}, {64, 0, 100}, {64, 64, 50}, {0, 64, 100}};
  DataFilePathDesc gap;
  gap.present = false;
  DataFilePathDesc b;
  b.points = {{5, 5, 100}, {500, 9, 20}};
  CDataFileWriter w;
  DataFileWrite_PATH(w, {a, gap, b});
  const DataFileImage seed = w.Finish();
  RunMutatedSeeds(seed.bytes.data(), seed.bytes.size() - 1, 59, 3000, &LLVMFuzzerTestOneInput);
  EXPECT_EQ(Path_SlotCount(), 0) << "every run frees the table";
}

}  // namespace path_fuzz_test
