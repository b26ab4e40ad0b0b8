// A short fuzz run in the test suite: PATH seeds written with the data-file
// writer are mutated by a fixed sequence and handed to the fuzz target's
// entry point. Under the sanitizer build any read outside the image, leak
// or undefined operation fails the run.
#include <gtest/gtest.h>

#include <random>

#include "engine/object/PathAsset.h"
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
  std::mt19937 random(59);
  for (int round = 0; round < 3000; ++round) {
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
  EXPECT_EQ(Path_SlotCount(), 0) << "every run frees the table";
}

}  // namespace path_fuzz_test
