// The debug text: glyph quads straight from the font picture's table, pen
// positions in window pixels. Everything is drawn with the debug font
// texture; the caller brackets drawing with the screen-draw pair so that the
// pixel view is in force.
#include "engine/debug/DebugText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/debug/DebugTiming.h"
#include "engine/graphics/DebugFontPicture.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"

namespace {

constexpr float kDebugTextDepth = 0.7f;

// The glyph of a code that has one; null for every other code.
const DebugFontGlyph* DebugTextGlyph(uint8_t code) {
  // The code comes in as an unsigned byte, so text bytes of 128 and up are compared as 128 to 255
  // and never as negative numbers, and the index below cannot fall before the table.
  if (code < kDebugFontFirst || code > kDebugFontLast) return nullptr;
  return &kDebugFontGlyphs[code - kDebugFontFirst];
}

}  // namespace

int32_t DebugText_Draw(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                       int32_t maxChars) {
  // A negative limit has to stop here: cast to size_t below it would become a huge one.
  if (text == nullptr || maxChars <= 0) return 0;
  const size_t length = strnlen(text, size_t(maxChars));
  if (length == 0) return 0;
  // Room for the worst case of one quad per character. A null result draws nothing, yet the loop
  // still moves the pen, so the width returned is the same.
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, DebugOverlay_FontTexture(),
                                                            kVF_TextureColourPosition, int32_t(6 * length)));
  const float start = float(int32_t(x));
  const float top = float(int32_t(y));
  float pen = start;
  int32_t drawn = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t code = uint8_t(text[i]);
    if (code == '\t') {
      // Tab stops count from the window's left edge, not from the text's start: a pen at 70 gives
      // 133 / 64 = 2 and goes to 128, while a pen at 64 gives 1 and stays.
      pen = float(int32_t((pen + 63.0f) / 64.0f) * 64);
      continue;
    }
    const DebugFontGlyph* g = DebugTextGlyph(code);
    if (g == nullptr) continue;
    const float right = pen + float(g->advance) * xScale;
    if (code != ' ' && v != nullptr) {
      const float bottom = top + float(g->height) * yScale;
      const float u0 = float(g->x) / 256.0f, v0 = float(g->y) / 128.0f;
      const float u1 = float(g->x + g->advance) / 256.0f, v1 = float(g->y + g->height) / 128.0f;
      // Indexed by quads drawn, not by i, so skipped characters leave no gap and the unused
      // vertices all lie at the tail.
      GR_Vertex24* q = v + 6 * drawn;
      q[0] = {u0, v0, colour, pen, top, kDebugTextDepth};
      q[1] = {u1, v0, colour, right, top, kDebugTextDepth};
      q[2] = {u1, v1, colour, right, bottom, kDebugTextDepth};
      q[3] = q[2];
      q[4] = {u0, v1, colour, pen, bottom, kDebugTextDepth};
      q[5] = q[0];
      ++drawn;
    }
    pen = right;
  }
  // "a b" reserves 18 vertices and draws two quads, so the last 6 go back.
  const int32_t unused = int32_t(length) - drawn;
  if (v != nullptr && unused > 0) VertexBuilder_Unreserve(6 * unused);
  return int32_t(pen - start);
}

int32_t DebugText_DrawOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  constexpr int32_t kWhole = 0x7fffffff;
  // The outline copies go first because the screen-draw pair turns the z-test off: what is drawn
  // later covers what came before.
  DebugText_Draw(x - 1, y - 1, 1, 1, outline, text, kWhole);
  DebugText_Draw(x + 1, y - 1, 1, 1, outline, text, kWhole);
  DebugText_Draw(x - 1, y + 1, 1, 1, outline, text, kWhole);
  DebugText_Draw(x + 1, y + 1, 1, 1, outline, text, kWhole);
  return DebugText_Draw(x, y, 1, 1, colour, text, kWhole) + 2;
}

// Unscaled, and a tab adds nothing here because it has no glyph.
int32_t DebugText_Width(const char* text, int32_t maxChars) {
  if (text == nullptr) return 0;
  int32_t width = 0;
  for (int32_t i = 0; i < maxChars && text[i] != '\0'; ++i) {
    if (const DebugFontGlyph* g = DebugTextGlyph(uint8_t(text[i]))) width += g->advance;
  }
  return width;
}

int32_t DebugText_LineHeight() { return kDebugFontHeight + 2; }
