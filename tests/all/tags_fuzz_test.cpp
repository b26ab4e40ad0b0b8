// A short fuzz run in the test suite: a TAGS seed written with the
// data-file writer is mutated by a fixed sequence and handed to the fuzz
// target's entry point. Under the sanitizer build any read outside the
// image, leak or undefined operation fails the run.
#include <gtest/gtest.h>

#include "engine/run/TagManager.h"
#include "tests/support/mutated_seeds.h"
#include "tools/datafile/DataFileWriter.h"

namespace tags_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(TagsFuzzTest, MutatedChunksLoadOrAreRefused) {
  CDataFileWriter w;
  DataFileWrite_TAGS(w, 1, {"enemy", "boss", "flying"},
                     {{TagKey(0, 1), {0, 2}}, {TagKey(1, 2), {1}}, {TagKey(2, 1), {0}}});
  const DataFileImage seed = w.Finish();
  RunMutatedSeeds(seed.bytes.data(), seed.bytes.size() - 1, 61, 2000, &LLVMFuzzerTestOneInput);
  EXPECT_EQ(TagManager_Get().GetTags(0, 1), nullptr) << "every run empties the tables";
}

}  // namespace tags_fuzz_test
