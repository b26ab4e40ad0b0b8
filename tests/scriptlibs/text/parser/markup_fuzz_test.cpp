// A short fuzz run of the markup parser in the test suite: every seed (the
// other tests' texts behind their settings bytes) as it is, then mutated by
// a fixed sequence (bytes replaced, bits flipped, the input cut short).
// Each input ends in a build whose rows and records lie inside their grids
// or in a library or script error, its vertex buffers deleted after it;
// under the sanitizer build nothing reads outside a buffer or a grid.
#include <cstdint>
#include <string>

#include "engine/graphics/VertexBuffer.h"
#include "tests/scriptlibs/text/text_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace markup_fuzz_test {

extern "C" int MarkupFuzz_OneInput(const uint8_t* data, size_t size);
extern "C" bool MarkupFuzz_Seed(int32_t i, std::string* seed);

namespace {

using MarkupFuzzTest = TextBuildTest;

int32_t LiveVertexBuffers() {
  int32_t live = 0;
  for (int32_t i = 0; i < VertexBuffer_TableLength(); ++i) live += VertexBuffer_Get(i) != nullptr;
  return live;
}

TEST_F(MarkupFuzzTest, MutatedMarkupBuildsOrStopsWithAnError) {
  std::string seed;
  int32_t seeds = 0;
  const int32_t buffers = LiveVertexBuffers();
  for (int32_t i = 0; MarkupFuzz_Seed(i, &seed); ++i, ++seeds) {
    SCOPED_TRACE(seed);
    const auto* bytes = reinterpret_cast<const uint8_t*>(seed.data());
    MarkupFuzz_OneInput(bytes, seed.size());
    RunMutatedSeeds(bytes, seed.size(), 124 + uint32_t(i), 60, &MarkupFuzz_OneInput);
  }
  EXPECT_GT(seeds, 10);
  EXPECT_EQ(LiveVertexBuffers(), buffers) << "every input's buffers deleted";
  MarkupFuzz_OneInput(nullptr, 0);
  // The parser is still whole afterwards.
  Build("ok");
  EXPECT_EQ(GlyphCount(), 3);
}

}  // namespace

}  // namespace markup_fuzz_test
