// Text drawing and measuring: the current font and alignment, line
// splitting at breaks and (given a width) at spaces, the draw_text family's
// line placement and SDF passes, and the layout of room text elements.
// Invariants: a TStringList owns one code-point buffer holding the whole
// decoded text with a 0 written at every line end, and each node points
// into it (short texts and the first few nodes live in the list itself, so
// a list is never copied or moved); splitting and layout are linear in the text's length; the
// current font object is resolved again at the start of every operation, so
// a deleted font falls back to the built-in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFontKvg;
struct FontEffects;

class TStringList {
 public:
  struct Node {
    Node* next = nullptr;
    uint32_t* text = nullptr;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float gap = 0.0f;  // justification gap
    float width = 0.0f;
    int32_t lastOfParagraph = 0;
    int32_t words = 0;
  };

  TStringList() = default;
  ~TStringList() { Clear(); }
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  void Clear();
  Node* Append(uint32_t* text);
  Node* First() const { return m_first; }
  Node* Last() const { return m_last; }
  int32_t Count() const { return m_count; }
  // A new buffer of n code points plus the terminator, owned by the list.
  uint32_t* NewBuffer(size_t n);
  uint32_t* Buffer() { return m_data; }
  // A new buffer holding the text's code points (Font_DecodeUTF8Into); their count.
  size_t Decode(const char* text);

 private:
  // Most texts have a few lines: their nodes come from here, not the heap.
  static constexpr int32_t kInlineNodes = 8;
  bool IsInline(const Node* n) const { return n >= m_inline && n < m_inline + kInlineNodes; }

  Node* m_first = nullptr;
  Node* m_last = nullptr;
  int32_t m_count = 0;
  int32_t m_inlineUsed = 0;
  Node m_inline[kInlineNodes];
  // A short text's code points live in the list too; a longer one's on the heap.
  static constexpr size_t kInlineCodes = 256;
  uint32_t* m_data = nullptr;  // the buffer in use: m_small, m_buffer's, or null
  uint32_t m_small[kInlineCodes];
  std::vector<uint32_t> m_buffer;
};

// ---- text state ----
void Font_SetCurrent(int32_t index);
int32_t Font_GetCurrent();
void Font_SetHAlign(int32_t value);
void Font_SetVAlign(int32_t value);
int32_t Font_GetHAlign();
int32_t Font_GetVAlign();
CFontKvg* Font_UpdateCurrent();
// Current font -1, alignments 0, the default draw colour and alpha.
void GR_Text_ResetState();
// Frees the built-in font and resets the state (game end).
void GR_Text_Shutdown();

bool Char_IsWhitespace(uint32_t code);

void GR_Text_SplitLines(const char* text, int32_t wrapWidth, TStringList* list);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, float xscale,
                             float yscale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha);
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t wrapWidth);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth);

// ---- text elements ----
void GR_Text_LayoutElement(const char* text, TStringList* list, int32_t frameWidth, int32_t frameHeight,
                           int32_t alignment, bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing,
                           float* widest, float* totalHeight);
void GR_Text_DrawElementLines(float x, float y, TStringList* list, float charSpacing, const FontEffects* effects,
                              bool alignToAscender);
