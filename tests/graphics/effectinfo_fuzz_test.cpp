// A short fuzz run in the test suite: effect descriptions are mutated by a
// fixed sequence and handed to the fuzz target's entry point. Under the
// sanitizer build any read outside a text or block, leak or undefined
// operation fails the run.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/mutated_seeds.h"

namespace effectinfo_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(EffectInfoFuzzTest, MutatedDescriptionsParseOrAreRefused) {
  const char* seeds[] = {
      R"j({"name":"tint","type":"filter","parameters":[{"name":"c","type":"float","elements":4,"defaults":[1,0,0,1],
          "min":[0,0],"max":1},{"name":"t","type":"sampler","elements":1,"default":"spr","options":"repeat|filter"},7]})j",
      R"j({"name":"e","type":"effect","parameters":[{"name":"i","type":"int","elements":2,"arraysize":3,
          "defaults":[1,2,3,4,5,6,7]},{"name":"b","type":"bool","elements":1,"default":true}]})j",
  };
  uint32_t random = 71;
  for (const char* seed : seeds) {
    RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed), std::strlen(seed), random++, 1500,
                    &LLVMFuzzerTestOneInput);
  }
}

}  // namespace effectinfo_fuzz_test
