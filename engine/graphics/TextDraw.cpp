// The draw_text family's text state, line splitting, line placement and
// measuring, and the layout of room text elements. Invariant: every scan of
// a text moves forward through its code points once per line (a line may be
// looked at twice: measured, then cut back to its last space), so splitting
// costs time in proportion to the text, whatever it holds.
#include "engine/graphics/TextDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/Primitives.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/Utf8.h"

// ---- TStringList ------------------------------------------------------------------------------

void TStringList::Clear() {
  // The next pointer is read before its node may be deleted. Inline nodes are part of the list
  // object and must not be passed to delete.
  for (Node* n = m_first; n != nullptr;) {
    Node* next = n->next;
    if (!IsInline(n)) delete n;
    n = next;
  }
  m_first = m_last = nullptr;
  m_count = 0;
  m_inlineUsed = 0;
  // Every line pointer handed out earlier is dead from here on, since the lines lie inside the
  // buffer being dropped.
  m_data = nullptr;
  m_buffer.clear();
  m_buffer.shrink_to_fit();
}

TStringList::Node* TStringList::Append(uint32_t* text) {
  // The first kInlineNodes lines need no allocation. A slot is reset before use because it may
  // hold a link from before the last Clear.
  Node* n = m_inlineUsed < kInlineNodes ? &(m_inline[m_inlineUsed++] = Node()) : new Node();
  // The text is not copied, so it must stay alive as long as the node does.
  n->text = text;
  if (m_last != nullptr) {
    m_last->next = n;
  } else {
    m_first = n;
  }
  m_last = n;
  ++m_count;
  return n;
}

// A code point takes at least one byte in UTF-8, so the byte length is enough room for the decoded
// text.
size_t TStringList::Decode(const char* text) { return Font_DecodeUTF8Into(text, NewBuffer(std::strlen(text))); }

uint32_t* TStringList::NewBuffer(size_t n) {
  // Strictly less, because n leaves out the terminator: n + 1 entries are zeroed. Both branches
  // zero the whole range, so the text ends in 0 however few code points are decoded.
  if (n < kInlineCodes) {
    std::fill(m_small, m_small + n + 1, 0u);
    m_data = m_small;
  } else {
    m_buffer.assign(n + 1, 0);
    m_data = m_buffer.data();
  }
  return m_data;
}

namespace {

// One state shared by all text calls. Index -1 selects the built-in font. Horizontal alignment is
// 0 left, 1 centre, 2 right; vertical is 0 top, 1 middle, 2 bottom. The font pointer is what
// Font_UpdateCurrent last found.
struct TextState {
  int32_t fontIndex = -1;
  CFontKvg* font = nullptr;
  int32_t hAlign = 0;
  int32_t vAlign = 0;
};

TextState& Text() {
  static TextState s;
  return s;
}

bool TextIsBreak(uint32_t c) { return c == 10 || c == 13; }

// Clears the list whatever way the caller leaves.
struct TextListGuard {
  TStringList* list;
  ~TextListGuard() { list->Clear(); }
};

int32_t TextLineWidth(CFontKvg* font, const uint32_t* line) { return font->TextWidth(line, 0); }

}  // namespace

// ---- state ----------------------------------------------------------------------------------------

void Font_SetCurrent(int32_t index) {
  // An unknown index is no error: it selects the built-in font, and Font_GetCurrent then reports
  // -1.
  if (Font_Exists(index)) {
    Text().fontIndex = index;
    return;
  }
  Font_Builtin();
  Text().fontIndex = -1;
}

int32_t Font_GetCurrent() { return Text().fontIndex; }

// Anything but 1 or 2 is stored as 0, and TextLineDx relies on this when it treats every other
// nonzero value as right alignment.
void Font_SetHAlign(int32_t value) { Text().hAlign = value == 1 || value == 2 ? value : 0; }
void Font_SetVAlign(int32_t value) { Text().vAlign = value == 1 || value == 2 ? value : 0; }
int32_t Font_GetHAlign() { return Text().hAlign; }
int32_t Font_GetVAlign() { return Text().vAlign; }

CFontKvg* Font_UpdateCurrent() {
  TextState& s = Text();
  // Looked up by index on each call, so a font removed since it was selected gives way to the
  // built-in one. The stored index is not changed by that.
  CFontKvg* f = Font_Get(s.fontIndex);
  s.font = f != nullptr ? f : Font_Builtin();
  return s.font;
}

void GR_Text_ResetState() {
  TextState& s = Text();
  s.fontIndex = -1;
  s.hAlign = s.vAlign = 0;
  s.font = nullptr;
  draw_set_colour_direct(GameOptions_Settings.hasDrawColour ? GameOptions_Settings.drawColour : 0);
  draw_set_alpha_direct(1.0f);
}

void GR_Text_Shutdown() {
  // The built-in font goes first; the reset then clears the cached pointer, which may still point
  // to it.
  Font_FreeBuiltin();
  GR_Text_ResetState();
}

// Zero counts as whitespace, so a terminator ends a word too. The no-break spaces 0xA0, 0x2007 and
// 0x202F are left out, which keeps the words around them on one line.
bool Char_IsWhitespace(uint32_t c) {
  switch (c) {
    case 0:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 32:
    case 0x85:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D);
  }
}

// ---- splitting ----------------------------------------------------------------------------------

void GR_Text_SplitLines(const char* text, int32_t wrapWidth, TStringList* list) {
  // Null returns before the clear, so the list keeps its old contents.
  if (text == nullptr) return;
  list->Clear();
  const size_t n = list->Decode(text);
  uint32_t* b = list->Buffer();
  // A negative width turns wrapping off by way of the marker 10000000; that exact width does the
  // same.
  const int64_t w = wrapWidth < 0 ? 10000000 : wrapWidth;
  const bool wrap = w != 10000000;
  // Unwrapped text is split without measuring, so no font is looked up for it.
  CFontKvg* font = wrap ? Font_UpdateCurrent() : nullptr;
  size_t i = 0;
  while (i < n) {
    const size_t start = i;
    size_t end = start;   // one past the line's last code point
    size_t next = start;  // the break position: its code point belongs to no line
    if (!wrap) {
      while (end < n && !TextIsBreak(b[end])) ++end;
      next = end;
    } else {
      int64_t sum = 0;
      size_t j = start;
      while (j < n && b[j] == 32 && sum < w) sum += font->GetAdvance(b[j++]);
      while (j < n && sum < w && !TextIsBreak(b[j])) sum += font->GetAdvance(b[j++]);
      // The scan stops once the sum reaches w. If it went over, the last code point does not fit
      // and is given back. With advances of 10, width 25 stops at 30 and keeps two, while width 20
      // stops at exactly 20 and keeps both.
      if (sum > w) --j;
      // Not even one code point fits. Lines already added stay in the list and the rest of the
      // text is dropped. A break at the start is let through, since it is an empty line.
      if (j == start && !(j < n && TextIsBreak(b[j]))) {
        Platform_ConsolePrintf(PlatformConsole::Output, "string \"%s\" with width %d - unable to fit\ncallstack - %s\n",
                               text, int(w), "");
        return;
      }
      end = j;
      // The cut fell inside a word, so it moves back to the last space. With advances of 10 and
      // width 40, "ab cd" stops before the d, k goes back to the c, and the line ends as "ab"; the
      // next one starts at the c.
      if (j < n && !Char_IsWhitespace(b[j]) && !TextIsBreak(b[j])) {
        size_t k = j;
        while (k > start && b[k - 1] != 32) --k;
        // A space at the very start of the line does not count, since cutting there would give an
        // empty line.
        if (k > start + 1) {
          end = k - 1;  // at the last space
        } else {
          // A word longer than the line stays whole.
          while (end < n && !Char_IsWhitespace(b[end])) ++end;
        }
      }
      // Kept before the trim, so removing trailing whitespace shortens the line without moving the
      // point where the scan resumes.
      next = end;
      while (end > start && Char_IsWhitespace(b[end - 1])) --end;
    }
    // The code point at the break ends this line; a CR LF or LF CR pair is one break.
    i = next;
    if (i < n) {
      const uint32_t c = b[i];
      ++i;
      // Only two different breaks form a pair, so LF LF still gives an empty line between. A break
      // at the very end of the text adds no further line.
      if (TextIsBreak(c) && i < n && TextIsBreak(b[i]) && b[i] != c) ++i;
    }
    // Ends the line in place. The next line starts at least one code point further on, so this
    // never overwrites its text.
    b[end] = 0;
    list->Append(b + start);
  }
}

// ---- drawing and measuring --------------------------------------------------------------------

namespace {

// Runs the shadow pass (when the font asks for one) and the text pass.
template <class DrawPass>
void TextPasses(CFontKvg* font, const FontEffects* effects, DrawPass drawPass) {
  // The shadow pass runs first so that the text covers it. drawPass may run twice, so it must
  // start its node and line counters afresh each time.
  const bool shadow = Font_NeedsShadowPass(font, effects);
  for (int pass = shadow ? 0 : 1; pass <= 1; ++pass) {
    if (font->IsSDF()) Font_BeginSDF(font, pass == 0, effects);
    drawPass(pass == 0);
    if (font->IsSDF()) Font_EndSDF();
  }
}

// A line's shift for the horizontal alignment; a left-aligned line needs no
// width, so none is measured.
float TextLineDx(CFontKvg* font, const uint32_t* line) {
  const int32_t align = Text().hAlign;
  if (align == 0) return 0.0f;
  const int32_t width = TextLineWidth(font, line);
  // Whole pixels, with the half rounded down: width 7 shifts a centred line by -3 and a
  // right-aligned one by -7.
  return float(align == 1 ? -(width / 2) : -width);
}

}  // namespace

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth) {
  if (text == nullptr) return;
  CFontKvg* font = Font_UpdateCurrent();
  TStringList list;
  // Declared after the list, so it is destroyed first and clears a list that is still alive.
  TextListGuard guard{&list};
  GR_Text_SplitLines(text, wrapWidth, &list);
  const int32_t h = font->GetLineHeight();
  // Only a negative separation means the font's line height; 0 is taken as given and puts all
  // lines on one row.
  const int32_t sep = separation < 0 ? h : separation;
  const int32_t count = list.Count();
  // The block is one line height plus count - 1 separations. With height 20, separation 30 and
  // three lines it is 80 tall, so middle moves up by 40 and bottom by 80.
  if (Text().vAlign == 1) y -= float(h / 2 + (sep * (count - 1)) / 2);
  if (Text().vAlign == 2) y -= float(h + sep * (count - 1));
  TextPasses(font, nullptr, [&](bool shadow) {
    const float ox = shadow ? font->Effects().dropShadowOffsetX : 0.0f;
    const float oy = shadow ? font->Effects().dropShadowOffsetY : 0.0f;
    int32_t j = 0;
    for (TStringList::Node* n = list.First(); n != nullptr; n = n->next, ++j) {
      // An empty line draws nothing, but j still advances and its row stays blank.
      if (n->text[0] == 0) continue;
      const float dx = TextLineDx(font, n->text);
      font->Draw(n->text, x + dx + ox, y + float(j * sep) + oy, GR_GetDrawColour(), GR_GetDrawAlpha());
    }
  });
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (text == nullptr) return;
  CFontKvg* font = Font_UpdateCurrent();
  TStringList list;
  TextListGuard guard{&list};
  GR_Text_SplitLines(text, wrapWidth, &list);
  const int32_t h = font->GetLineHeight();
  const int32_t sep = separation < 0 ? h : separation;
  const int32_t count = list.Count();
  // Here the block is separation times count, unlike in GR_Text_Draw: with height 20, separation
  // 30 and three lines, middle moves up by 45 and bottom by 90.
  if (Text().vAlign == 1) y -= float((sep * count) / 2);
  if (Text().vAlign == 2) y -= float(sep * count);
  TextPasses(font, nullptr, [&](bool shadow) {
    const float ox = shadow ? font->Effects().dropShadowOffsetX : 0.0f;
    const float oy = shadow ? font->Effects().dropShadowOffsetY : 0.0f;
    int32_t j = 0;
    for (TStringList::Node* n = list.First(); n != nullptr; n = n->next, ++j) {
      if (n->text[0] == 0) continue;
      const float dx = TextLineDx(font, n->text);
      font->DrawColour(n->text, x + dx + ox, y + float(j * sep) + oy, c1, c2, c3, c4, alpha);
    }
  });
}

namespace {

void TextDrawTransformedAny(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, float xscale,
                            float yscale, float angle, bool blended, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha) {
  if (text == nullptr) return;
  CFontKvg* font = Font_UpdateCurrent();
  TStringList list;
  TextListGuard guard{&list};
  GR_Text_SplitLines(text, wrapWidth, &list);
  const int32_t h = font->GetLineHeight();
  const int32_t sep = separation < 0 ? h : separation;
  const auto count = float(list.Count());
  const float a = angle * 3.1415927f / 180.0f;
  const float cs = std::cos(a), sn = std::sin(a);
  // The step from one line to the next in the turned text. With yscale 1 and separation 20 it is
  // (0, 20) at angle 0 and (20, 0) at 90 degrees.
  const float vx = sn * yscale * float(sep), vy = cs * yscale * float(sep);
  // Vertical alignment moves back along that step, not straight up, so the block turns around the
  // given point.
  if (Text().vAlign == 1) {
    x -= count * vx * 0.5f;
    y -= count * vy * 0.5f;
  } else if (Text().vAlign == 2) {
    x -= count * vx;
    y -= count * vy;
  }
  // The font's own scale applies to the glyphs and the shadow offset; line steps and alignment
  // widths use the caller's scale alone.
  const float xs = xscale * font->ScaleX(), ys = yscale * font->ScaleY();
  TextPasses(font, nullptr, [&](bool shadow) {
    float sx = x, sy = y;
    if (shadow) {
      const float ox = font->Effects().dropShadowOffsetX * xs, oy = font->Effects().dropShadowOffsetY * ys;
      // The shadow offset turns with the text: (2, 0) becomes (0, -2) at 90 degrees.
      sx += ox * cs + oy * sn;
      sy += -ox * sn + oy * cs;
    }
    int32_t j = 0;
    for (TStringList::Node* n = list.First(); n != nullptr; n = n->next, ++j) {
      if (n->text[0] == 0) continue;
      const auto width = float(TextLineWidth(font, n->text));
      const float dx = Text().hAlign == 1 ? -(width * xscale * 0.5f) : (Text().hAlign == 2 ? -(width * xscale) : 0.0f);
      const float px = sx + float(j) * vx + dx * cs, py = sy + float(j) * vy - dx * sn;
      if (blended) {
        font->DrawTransformedColour(n->text, px, py, xs, ys, angle, c1, c2, c3, c4, alpha);
      } else {
        font->DrawTransformed(n->text, px, py, xs, ys, angle, GR_GetDrawColour(), GR_GetDrawAlpha());
      }
    }
  });
}

}  // namespace

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, float xscale,
                             float yscale, float angle) {
  // The zero colours and the alpha of 1 are not read: with blended false, the current draw colour
  // and alpha are used.
  TextDrawTransformedAny(x, y, text, separation, wrapWidth, xscale, yscale, angle, false, 0, 0, 0, 0, 1.0f);
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha) {
  TextDrawTransformedAny(x, y, text, separation, wrapWidth, xscale, yscale, angle, true, c1, c2, c3, c4, alpha);
}

// The separation is accepted but unnamed, since it cannot affect a width. Text without lines gives
// 0.
int32_t GR_Text_Width(const char* text, int32_t, int32_t wrapWidth) {
  if (text == nullptr) return 0;
  CFontKvg* font = Font_UpdateCurrent();
  TStringList list;
  TextListGuard guard{&list};
  GR_Text_SplitLines(text, wrapWidth, &list);
  int32_t widest = 0;
  for (TStringList::Node* n = list.First(); n != nullptr; n = n->next)
    widest = std::max(widest, TextLineWidth(font, n->text));
  return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth) {
  if (text == nullptr) return 0;
  CFontKvg* font = Font_UpdateCurrent();
  TStringList list;
  TextListGuard guard{&list};
  GR_Text_SplitLines(text, wrapWidth, &list);
  const int32_t h = font->GetLineHeight();
  const int32_t sep = separation < 0 ? h : separation;
  // The same block height as in GR_Text_Draw. The zero case is separate because the formula would
  // give h - sep for an empty text.
  return list.Count() == 0 ? 0 : h + sep * (list.Count() - 1);
}
