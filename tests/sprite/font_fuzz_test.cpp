// A short fuzz run in the suite: an installed font, cut short and with bytes
// of its tables changed, goes through the font fuzz target's entry (font
// construction and glyph rendering). The sanitizer build fails on any access
// outside the font's bytes or the cache; the mutations are fixed by a seed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/data/FileRoots.h"
#include "tests/sprite/font_fixture.h"

namespace font_fuzz_test {

extern "C" int FontFuzz_OneInput(const uint8_t* data, size_t size);

namespace {

class FontFuzz : public FontFixture {};

TEST_F(FontFuzz, MutatedFontsBuildAndRenderSafely) {
  std::string font;
  ASSERT_TRUE(LoadSave_ReadWholeFile((std::string(kDejaVuFolder) + "DejaVuSansMono.ttf").c_str(), &font));
  const std::vector<uint8_t> seed(font.begin(), font.end());
  std::mt19937 random(68);
  // The whole font first: it must build.
  FontFuzz_OneInput(seed.data(), seed.size());
  for (int round = 0; round < 24; ++round) {
    std::vector<uint8_t> bytes = seed;
    // The table directory and the first tables are where damage reaches furthest.
    const size_t span = round % 3 == 0 ? bytes.size() : 4096;
    for (int k = 0; k < 1 + round % 8; ++k) bytes[random() % span] = uint8_t(random());
    if (round % 4 == 1) bytes.resize(random() % bytes.size());
    FontFuzz_OneInput(bytes.data(), bytes.size());
  }
  FontFuzz_OneInput(nullptr, 0);
  std::vector<int32_t> ids;
  Font_CollectIds(&ids);
  EXPECT_TRUE(ids.empty());
}

}  // namespace

}  // namespace font_fuzz_test
