// The network quantiser on its own: the reserved entries, the sampling
// stride, exact colours, the green-index search against a full scan, and a
// golden palette and index map per quality so that any change in the
// arithmetic shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/data/gif/GifQuantiser.h"

namespace gif_quantiser_test {

namespace {

// width x height RGBA pixels from f(x, y) -> 0xRRGGBB.
template <class F>
std::vector<uint8_t> Image(int width, int height, F colour) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      p[3] = 0xFF;
    }
  }
  return rgba;
}

// The fixed test image: smooth gradients crossed by a sharp pattern.
uint32_t TestImage(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x * 255 / 63);
  const uint32_t g = static_cast<uint32_t>(y * 255 / 47);
  const uint32_t b = static_cast<uint32_t>(((x / 8 + y / 6) % 2) ? 200 : (x * y) & 0xFF);
  return r << 16 | g << 8 | b;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes, uint64_t hash = 1469598103934665603ull) {
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

TEST(GifQuantiser, SamplingStepAvoidsDivisorsOfThePixelCount) {
  struct Case {
    int64_t pixels;
    int32_t step;
  } const cases[] = {{503, 499},         {499 * 2, 491},           {499LL * 491, 487},          {499LL * 491 * 3, 487},
                     {499LL * 487, 491}, {499LL * 491 * 487, 503}, {499LL * 491 * 487 * 2, 503}};
  for (const Case& c : cases) EXPECT_EQ(Gif_SamplingStep(c.pixels), c.step) << c.pixels;
}

TEST(GifQuantiser, ReservedEntriesAreBlackWhiteAndTheFirstPixel) {
  const std::vector<uint8_t> image =
      Image(64, 48, [](int x, int y) { return x == 0 && y == 0 ? 0x3C7A19u : TestImage(x, y); });
  for (int factor : {1, 10, 30}) {
    SCOPED_TRACE(factor);
    CGifQuantiser q;
    q.Learn(image.data(), 64 * 48, factor);
    int32_t e[3];
    q.LearnedEntry(0, e);
    EXPECT_EQ(std::vector<int32_t>(e, e + 3), std::vector<int32_t>({0, 0, 0}));
    q.LearnedEntry(1, e);
    EXPECT_EQ(std::vector<int32_t>(e, e + 3), std::vector<int32_t>({255, 255, 255}));
    q.LearnedEntry(2, e);  // blue, green, red
    EXPECT_EQ(std::vector<int32_t>(e, e + 3), std::vector<int32_t>({0x19, 0x7A, 0x3C}));
    // The first position of the sorted palette is black (green 0, found first).
    std::vector<uint8_t> palette(768);
    q.Palette(palette.data());
    EXPECT_EQ(palette[0] | palette[1] | palette[2], 0);
  }
}

TEST(GifQuantiser, PureColoursThatArePaletteEntriesMapToThemselves) {
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x808080, 0x20C0A0};
  const std::vector<uint8_t> image = Image(40, 32, [&](int x, int y) { return colours[(x / 10 + y / 16 * 4) % 8]; });
  for (int factor : {1, 10, 30}) {
    SCOPED_TRACE(factor);
    CGifQuantiser q;
    std::vector<uint8_t> indexes(40 * 32);
    q.Quantise(image.data(), 40 * 32, factor, indexes.data());
    std::vector<uint8_t> palette(768);
    q.Palette(palette.data());
    // Every palette colour maps to an entry of exactly that colour.
    for (int k = 0; k < 256; ++k) {
      const uint8_t* c = &palette[3 * k];
      const uint8_t* m = &palette[3 * q.Map(c[0], c[1], c[2])];
      ASSERT_TRUE(m[0] == c[0] && m[1] == c[1] && m[2] == c[2]) << "entry " << k;
    }
    // With every pixel sampled, a few flat colours are learned exactly; black
    // and white are reserved, so they are exact at any sampling.
    for (size_t i = 0; i < indexes.size(); ++i) {
      const uint8_t* p = &image[4 * i];
      const uint8_t* c = &palette[3 * indexes[i]];
      const bool reserved = (p[0] == p[1] && p[1] == p[2]) && (p[0] == 0 || p[0] == 255);
      if (factor != 1 && !reserved) continue;
      ASSERT_TRUE(c[0] == p[0] && c[1] == p[1] && c[2] == p[2]) << "pixel " << i << " index " << int(indexes[i]);
    }
  }
}

TEST(GifQuantiser, GreenIndexSearchFindsTheNearestEntry) {
  const std::vector<uint8_t> image = Image(64, 48, TestImage);
  CGifQuantiser q;
  q.Learn(image.data(), 64 * 48, 3);
  std::vector<uint8_t> palette(768);
  q.Palette(palette.data());
  auto distance = [&](int k, int r, int g, int b) {
    return std::abs(palette[3 * k] - r) + std::abs(palette[3 * k + 1] - g) + std::abs(palette[3 * k + 2] - b);
  };
  uint32_t seed = 12345;
  for (int n = 0; n < 4000; ++n) {
    seed = seed * 1664525u + 1013904223u;
    const int r = seed >> 24, g = (seed >> 16) & 0xFF, b = (seed >> 8) & 0xFF;
    int best = 1000;
    for (int k = 0; k < 256; ++k) best = std::min(best, distance(k, r, g, b));
    ASSERT_EQ(distance(q.Map(r, g, b), r, g, b), best) << r << "," << g << "," << b;
  }
}

TEST(GifQuantiser, GoldenPaletteAndIndexesPerQuality) {
  const std::vector<uint8_t> image = Image(64, 48, TestImage);
  struct Case {
    int factor;
    uint64_t palette;
    uint64_t indexes;
  } const cases[] = {
      {30, 409326461265071892ull, 12867538804105732109ull},
      {10, 11198688550316493110ull, 1625646396358899230ull},
      {1, 11135200356832434357ull, 8002475119651110234ull},
  };
  for (const Case& c : cases) {
    CGifQuantiser q;
    std::vector<uint8_t> indexes(64 * 48);
    q.Quantise(image.data(), 64 * 48, c.factor, indexes.data());
    std::vector<uint8_t> palette(768);
    q.Palette(palette.data());
    EXPECT_EQ(Fnv1a(palette), c.palette) << "factor " << c.factor;
    EXPECT_EQ(Fnv1a(indexes), c.indexes) << "factor " << c.factor;
  }
}

}  // namespace

}  // namespace gif_quantiser_test
