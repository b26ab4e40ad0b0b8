// The debugger-packet fuzz target over mutations of one seed per command: no
// request reads or writes outside its bytes, and every reply carries its own
// length.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/mutated_seeds.h"
#include "tools/fuzz/DebugPacketSeeds.h"

namespace link_fuzz_test {

extern "C" int DebugPacketFuzzEntry(const uint8_t* data, size_t size);

TEST(DebugPacketFuzzTest, MutatedRequestsStayInsideTheirBytes) {
  uint32_t round = 0;
  for (const std::string& seed : debugpacketseeds::DebugPacketSeeds()) {
    SCOPED_TRACE(int(uint8_t(seed[0])));
    RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), 41 + round++, 150,
                    &DebugPacketFuzzEntry);
  }
}

}  // namespace link_fuzz_test
