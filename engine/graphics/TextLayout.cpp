// Layout of room text elements: paragraphs, words and lines inside a frame,
// with alignment and justification, and the drawing of the laid-out lines.
// Invariant: each paragraph is compacted once (leading spaces dropped, runs
// of spaces made one) before its words are placed, so the layout is linear
// in the text; every node points at a 0-terminated line of the list's buffer.
#include <algorithm>

#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/TextDraw.h"

namespace {

// Turns a text into positioned lines inside a frame and later draws them. GR_Text_LayoutElement
// decodes into the list's buffer, cuts it into paragraphs, fits words into lines when wrapping,
// then shifts the finished nodes for alignment. Line ends are zeros written into that buffer, so
// the nodes stay usable only while the list keeps it. GR_Text_DrawElementLines walks the nodes
// afterwards and resolves the current font anew, so the widths match only if the same font is
// current for both calls.
struct TextParagraph {
  size_t start;
  size_t length;
};

bool TextLayoutIsBreak(uint32_t c) { return c == 10 || c == 13; }

// Drops the paragraph's leading spaces and makes every run of spaces one;
// the new length (the rest of the paragraph is zeroed).
size_t TextCompactParagraph(uint32_t* p, size_t length) {
  // The write index never passes the read index, so compacting in place is possible. Six codes "
  // a  b" become "a b" with length 3; a paragraph of spaces alone gives 0, and one trailing space
  // survives.
  size_t r = 0, w = 0;
  while (r < length && p[r] == 32) ++r;
  while (r < length) {
    const uint32_t c = p[r++];
    if (c == 32 && w > 0 && p[w - 1] == 32) continue;
    p[w++] = c;
  }
  for (size_t k = w; k < length; ++k) p[k] = 0;
  return w;
}

}  // namespace

void GR_Text_LayoutElement(const char* text, TStringList* list, int32_t frameWidth, int32_t frameHeight,
                           int32_t alignment, bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing,
                           float* widestOut, float* totalOut) {
  // A null text returns before the list is cleared or the two outputs are written, so the caller
  // sees their earlier contents.
  if (text == nullptr) return;
  list->Clear();
  const size_t n = list->Decode(text);
  uint32_t* b = list->Buffer();

  std::vector<TextParagraph> paragraphs;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!TextLayoutIsBreak(b[i])) continue;
    const uint32_t c = b[i];
    b[i] = 0;
    paragraphs.push_back({start, i - start});
    // A pair of different break codes counts as one break, two equal ones as two. In "a", 13, 10,
    // "b" the second paragraph starts at index 3, while "a", 10, 10, "b" has an empty paragraph
    // between. The comparison needs the saved c because b[i] is already 0.
    if (i + 1 < n && TextLayoutIsBreak(b[i + 1]) && b[i + 1] != c) b[++i] = 0;
    start = i + 1;
  }
  // Text that ends in a break adds no empty paragraph after it.
  if (start < n) paragraphs.push_back({start, n - start});

  CFontKvg* font = Font_UpdateCurrent();
  const auto h = float(font->LineHeightUnscaled());
  const float space = float(font->GetAdvance(32)) * font->ScaleX() + charSpacing;
  float y = 0.0f, widest = 0.0f;
  auto addLine = [&](uint32_t* line, float width, int32_t words) {
    TStringList::Node* node = list->Append(line);
    node->yOffset = y;
    node->width = width;
    node->words = words;
    widest = std::max(widest, width);
    y += h + lineSpacing;
    return node;
  };

  for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
    uint32_t* p = b + paragraphs[pi].start;
    TStringList::Node* last = nullptr;
    // Without wrapping each paragraph is one line, even an empty one, and the whole text counts as
    // a single paragraph: only its last line gets the flag and the paragraph spacing.
    if (!wrap) {
      last = addLine(p, float(font->TextWidth(p, static_cast<int32_t>(charSpacing))), 0);
      if (pi + 1 == paragraphs.size()) {
        last->lastOfParagraph = 1;
        y += paragraphSpacing;
      }
      continue;
    }
    const size_t length = TextCompactParagraph(p, paragraphs[pi].length);
    // An empty paragraph takes up height but gets no node.
    if (length == 0) {
      y += h + lineSpacing + paragraphSpacing;
      continue;
    }
    size_t lineStart = 0, previousEnd = 0;
    float u = 0.0f;
    int32_t count = 0;
    size_t i = 0;
    while (i < length) {
      const size_t ws = i;
      while (i < length && p[i] != 32) ++i;
      const size_t we = i;
      if (i < length) ++i;  // the one space after the word
      const float W = font->SpanWidth(p + ws, static_cast<int32_t>(we - ws), charSpacing);
      const float g = count > 0 ? space : 0.0f;
      // A word that fits exactly stays on the line. With a frame of 100, a space of 10 and words
      // of 40, 50 and 30, the first two reach 100, and the third would reach 140, so it opens the
      // next line.
      if (float(frameWidth) < u + g + W) {
        if (count > 0) {
          // The zero replaces the single space after the last word that fitted, which cannot be
          // part of the next line.
          p[previousEnd] = 0;
          addLine(p + lineStart, u, count);
          lineStart = ws;
          count = 1;
          u = W;
        } else {
          // A word wider than the frame with no word before it on the line gets a line to itself
          // and is not split. Counting restarts after it, so no space is charged to the next word.
          p[we] = 0;
          last = addLine(p + ws, W, 1);
          lineStart = i;
          count = 0;
          u = 0.0f;
          previousEnd = we;
          continue;
        }
      } else {
        ++count;
        u += g + W;
      }
      previousEnd = we;
    }
    // No words are pending here when the paragraph ended with an overwide word that already has
    // its own line.
    if (count > 0) {
      last = addLine(p + lineStart,
                     font->SpanWidth(p + lineStart, static_cast<int32_t>(length - lineStart), charSpacing), count);
    }
    if (last == nullptr) last = list->Last();
    // Justification skips flagged lines, so a paragraph's closing line keeps its natural spacing.
    if (last != nullptr) last->lastOfParagraph = 1;
    y += paragraphSpacing;
  }

  // Takes off the spacing added after the final line, leaving the height of the text itself.
  const float total = y - lineSpacing - paragraphSpacing;
  if (wrap) {
    const float free = float(frameHeight) - total;
    // The low byte of alignment is horizontal and the next byte vertical: 0x0102 means vertical 1
    // and horizontal 2. With a frame of 100 and a total of 60, vertical 1 shifts by 20 and
    // vertical 2 by 40; text taller than the frame shifts upwards.
    const int32_t vertical = (alignment >> 8) & 0xFF;
    const float shift = vertical == 1 ? free * 0.5f : (vertical == 2 ? free : 0.0f);
    if (shift != 0.0f) {
      for (TStringList::Node* node = list->First(); node != nullptr; node = node->next) node->yOffset += shift;
    }
  }
  const int32_t horizontal = alignment & 0xFF;
  if (horizontal != 0) {
    for (TStringList::Node* node = list->First(); node != nullptr; node = node->next) {
      // Unwrapped lines align against the widest line, since the frame width played no part in
      // making them.
      const float free = (wrap ? float(frameWidth) : widest) - node->width;
      if (horizontal == 2) {
        node->xOffset = free;
      } else if (horizontal == 1) {
        node->xOffset = free * 0.5f;
      } else if (horizontal == 3 && node->lastOfParagraph == 0 && node->words > 1) {
        // Three words with 20 units free get a gap of 10 at each of the two spaces. The test for
        // more than one word also prevents a division by zero.
        node->gap = free / float(node->words - 1);
      }
    }
  }
  if (widestOut != nullptr) *widestOut = widest;
  if (totalOut != nullptr) *totalOut = total;
}

void GR_Text_DrawElementLines(float x, float y, TStringList* list, float charSpacing, const FontEffects* effects,
                              bool alignToAscender) {
  CFontKvg* font = Font_UpdateCurrent();
  const FontEffects& e = effects != nullptr ? *effects : font->Effects();
  const bool shadow = Font_NeedsShadowPass(font, effects);
  // Pass 0 draws the shadows of the complete text before pass 1 draws the glyphs, so one line's
  // shadow cannot cover another line's text.
  for (int pass = shadow ? 0 : 1; pass <= 1; ++pass) {
    if (font->IsSDF()) Font_BeginSDF(font, pass == 0, effects);
    const float ox = pass == 0 ? e.dropShadowOffsetX : 0.0f, oy = pass == 0 ? e.dropShadowOffsetY : 0.0f;
    for (TStringList::Node* node = list->First(); node != nullptr; node = node->next) {
      if (node->text == nullptr || node->text[0] == 0) continue;
      font->DrawSpaced(node->text, x + node->xOffset + ox, y + node->yOffset + oy, GR_GetDrawColour(),
                       GR_GetDrawAlpha(), charSpacing, node->gap, effects, alignToAscender);
    }
    if (font->IsSDF()) Font_EndSDF();
  }
}
