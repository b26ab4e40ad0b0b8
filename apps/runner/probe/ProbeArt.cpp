// The probe game's art: each region is painted by a small rule, so the page
// is the same on every run and every machine.
#include "apps/runner/probe/ProbeArt.h"

#include <cmath>
#include <numbers>

namespace {

void Put(std::vector<uint8_t>& page, int32_t x, int32_t y, uint32_t rgba) {
  uint8_t* p = page.data() + (size_t(y) * kProbePageSide + size_t(x)) * 4;
  p[0] = uint8_t(rgba >> 24);
  p[1] = uint8_t(rgba >> 16);
  p[2] = uint8_t(rgba >> 8);
  p[3] = uint8_t(rgba);
}

// 5 x 7 letterforms, one string of 35 cells each ('#' set).
struct GlyphArt {
  uint16_t ch;
  const char* rows;
};
constexpr GlyphArt kGlyphArt[] = {
    {' ', "..................................."}, {'2', ".###.#...#....#...#...#...#...#####"},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'B', "####.#...##...#####.#...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'O', ".###.#...##...##...##...##...#.###."},
    {'P', "####.#...##...#####.#....#....#...."}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
};
constexpr int32_t kGlyphCell = 7;  // 5 wide, a clear column either side

}  // namespace

std::vector<uint8_t> ProbeArt_Page() {
  std::vector<uint8_t> page(size_t(kProbePageSide) * kProbePageSide * 4, 0);
  // The sprite: coloured quarters inside a white edge, so a turn shows.
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      uint32_t c = x < 8 ? (y < 8 ? 0xE02020FFu : 0x2040E0FFu) : (y < 8 ? 0x20C040FFu : 0xF0D020FFu);
      if (x == 0 || y == 0 || x == 15 || y == 15) c = 0xFFFFFFFFu;
      Put(page, kProbeSpriteRegion.x + x, kProbeSpriteRegion.y + y, c);
    }
  }
  // The backdrop: a 4-pixel checker of two dark blues.
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      Put(page, kProbeBackdropRegion.x + x, kProbeBackdropRegion.y + y,
          ((x / 4 + y / 4) % 2) != 0 ? 0x182848FFu : 0x101830FFu);
  // Tiles: 0 stays clear; 1 bricks (orange, mortar every 4 rows, staggered
  // joints); 2 grass (a green top over brown earth).
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const bool mortar = y % 4 == 3 || (x + (y / 4 % 2) * 4) % 8 == 7;
      Put(page, kProbeTilesRegion.x + 16 + x, kProbeTilesRegion.y + y, mortar ? 0x5A3018FFu : 0xC86428FFu);
      Put(page, kProbeTilesRegion.x + 32 + x, kProbeTilesRegion.y + y,
          y < 4 + (x % 3 == 0 ? 1 : 0) ? 0x30B030FFu : 0x6A4020FFu);
    }
  }
  // Glyphs: white, one cell each, a clear pixel around.
  int32_t cell = 0;
  for (const GlyphArt& g : kGlyphArt) {
    for (int32_t i = 0; i < 35; ++i) {
      if (g.rows[i] != '#') continue;
      Put(page, kProbeFontRegion.x + cell * kGlyphCell + 1 + i % 5, kProbeFontRegion.y + 1 + i / 5, 0xFFFFFFFFu);
    }
    ++cell;
  }
  return page;
}

std::vector<DataFileFontGlyphDesc> ProbeArt_Glyphs() {
  std::vector<DataFileFontGlyphDesc> glyphs;
  int16_t cell = 0;
  for (const GlyphArt& g : kGlyphArt) {
    DataFileFontGlyphDesc d;
    d.ch = g.ch;
    d.x = int16_t(cell * kGlyphCell + 1);
    d.y = 1;
    d.w = 5;
    d.h = 7;
    d.shift = 6;
    glyphs.push_back(d);
    ++cell;
  }
  return glyphs;
}

std::vector<int16_t> ProbeArt_Tone() {
  std::vector<int16_t> samples;
  samples.reserve(size_t(kProbeToneFrames) * 2);
  for (int32_t i = 0; i < kProbeToneFrames; ++i) {
    const double phase = 2.0 * std::numbers::pi * double(i % 128) / 128.0;
    const auto s = int16_t(std::lround(kProbeToneAmplitude * std::sin(phase)));
    samples.push_back(s);
    samples.push_back(s);
  }
  return samples;
}
