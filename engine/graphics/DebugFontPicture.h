// The debug text's bitmap font: built-in image 15, a 256 x 128 picture
// (white, alpha = coverage) and its glyph table for codes 32 to 136. The
// picture and the table are written together by tools/debugfont.
// Invariant: every drawn glyph's rectangle {x, y, advance, height} lies
// inside the picture and no two overlap; space has no pixels.
#pragma once

#include <cstdint>

constexpr int32_t kDebugFontImage = 15;
constexpr int32_t kDebugFontFirst = 32;
constexpr int32_t kDebugFontLast = 136;
constexpr int32_t kDebugFontHeight = 14;  // the tallest glyph; lines are 2 more
constexpr int32_t kDebugFontPictureWidth = 256;
constexpr int32_t kDebugFontPictureHeight = 128;

struct DebugFontGlyph {
  uint8_t x, y, advance, height;
};

extern const DebugFontGlyph kDebugFontGlyphs[kDebugFontLast - kDebugFontFirst + 1];
extern const uint8_t kDebugFontPng[];
extern const uint32_t kDebugFontPngSize;
