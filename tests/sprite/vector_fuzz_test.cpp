// A short, fixed run of the vector payload fuzz targets in the suite: their
// seeds read and draw as they are, then mutated copies (bytes replaced, bits
// flipped, cuts) are read and drawn, with the entries aborting on a broken
// promise and the sanitizer build catching reads outside the payload.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/sprite/vector_fixture.h"
#include "tests/support/mutated_seeds.h"
#include "tools/fuzz/VectorFuzz.h"

namespace vector_fuzz_test {

namespace {

class VectorFuzzTest : public VectorDeviceTest {};

void VectorFuzzRun(int (*entry)(const uint8_t*, size_t), const std::vector<std::vector<uint8_t>>& seeds,
                   uint32_t randomSeed) {
  for (const std::vector<uint8_t>& s : seeds) {
    CSprite sprite;
    CConsoleCapture quiet;
    ASSERT_TRUE(Vector_ReadPayload(sprite, entry == &SwfPayloadFuzz_OneInput ? SPRITE_SWF : SPRITE_SVG, s.data(),
                                   uint32_t(s.size()), 0, 0))
        << quiet.Text();
    entry(s.data(), s.size());
    RunMutatedSeeds(s.data(), s.size(), randomSeed++, 300, [&](const uint8_t* data, size_t size) {
      // An exact-size heap copy, so that a read past the end is caught.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
      std::copy(data, data + size, copy.get());
      entry(copy.get(), size);
    });
  }
}

}  // namespace

TEST_F(VectorFuzzTest, MutatedSwfPayloadsReadAndDrawOrFailCleanly) {
  VectorFuzzRun(&SwfPayloadFuzz_OneInput, SwfPayloadFuzz_Seeds(), 105);
}

TEST_F(VectorFuzzTest, MutatedSvgPayloadsReadAndDrawOrFailCleanly) {
  VectorFuzzRun(&SvgPayloadFuzz_OneInput, SvgPayloadFuzz_Seeds(), 109);
}

}  // namespace vector_fuzz_test
