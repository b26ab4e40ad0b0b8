// A short fuzz run in the test suite: a TAGS seed written with the
// data-file writer is mutated by a fixed sequence and handed to the fuzz
// target's entry point. Under the sanitizer build any read outside the
// image, leak or undefined operation fails the run.
#include <gtest/gtest.h>

#include <random>

#include "engine/run/TagManager.h"
#include "tools/datafile/DataFileWriter.h"

namespace tags_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(TagsFuzzTest, MutatedChunksLoadOrAreRefused) {
  CDataFileWriter w;
  DataFileWrite_TAGS(w, 1, {"enemy", "boss", "flying"},
                     {{TagKey(0, 1), {0, 2}}, {TagKey(1, 2), {1}}, {TagKey(2, 1), {0}}});
  const DataFileImage seed = w.Finish();
  std::mt19937 random(61);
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
  EXPECT_EQ(TagManager_Get().GetTags(0, 1), nullptr) << "every run empties the tables";
}

}  // namespace tags_fuzz_test
