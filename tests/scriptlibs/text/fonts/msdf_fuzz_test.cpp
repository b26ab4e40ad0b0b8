// A short fuzz run of the MSDF font adder in the test suite: a full
// description mutated by a fixed sequence (bytes replaced, bits flipped,
// the text cut short). Every input either makes a font or stops with the
// library's error, with no decoded map left behind; under the sanitizer
// build nothing leaks or reads outside its bounds.
#include <cstdint>
#include <string>

#include "tests/scriptlibs/text/fonts/font_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace msdf_fuzz_test {

extern "C" int QuillMsdfFuzz_OneInput(const uint8_t* data, size_t size);

namespace {

using MsdfFuzzTest = FontsTest;

TEST_F(MsdfFuzzTest, MutatedDescriptionsMakeAFontOrALibraryError) {
  fonts_fixture::g_project.sprites = {{"fuzz_msdf", {}, 64, 64, {0, 0, 1, 1, 0, 0, 1, 1}}};
  FontMap();  // lives for the run: made before the target counts maps
  const std::string seed = R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1.25},
    "glyphs":[{"unicode":65,"advance":0.5,"planeBounds":{"left":0.1,"top":0.7},
               "atlasBounds":{"left":1,"top":30,"right":20,"bottom":2}},
              {"unicode":32,"advance":0.25},{"unicode":12354,"advance":1}],
    "kerning":[{"unicode1":65,"unicode2":86,"advance":-0.06}]})";
  const auto* bytes = reinterpret_cast<const uint8_t*>(seed.data());
  QuillMsdfFuzz_OneInput(bytes, seed.size());
  EXPECT_FALSE(Registered("fuzz_msdf"));  // the target destroys what it made
  RunMutatedSeeds(bytes, seed.size(), 122, 400, &QuillMsdfFuzz_OneInput);
  QuillMsdfFuzz_OneInput(bytes, 0);
}

}  // namespace

}  // namespace msdf_fuzz_test
