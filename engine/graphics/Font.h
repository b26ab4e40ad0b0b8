// The font object: glyph records sorted by character code, the texture they
// lie on, size, style, scale, signed-distance settings and effect settings.
// Invariants: the glyph table is sorted ascending by `ch` (data fonts keep the
// file's order, which the writer sorts); a glyph record is always followed by
// exactly `kerningCount` pairs in memory; a data font's glyphs and page entry
// live in the game data image and were range-checked before being kept; every
// other glyph record, the built-in font's page entry, the glyph cells and the
// cache texture belong to the font and go with Clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/TexturePageEntry.h"

struct GPUTexture;
struct GR_Vertex24;
struct RValue;
class ZqrObjectBase;
class DataFileChunk;
struct FT_FaceRec_;

// {code of the preceding character, amount in pixels}.
struct __attribute__((packed)) FontKerning {
  int16_t other;
  int16_t amount;
};

// The 18-byte glyph record, read in place from the game data.
struct __attribute__((packed)) FontGlyph {
  uint16_t ch;
  int16_t x;  // -1 while a run-time glyph is not in the cache
  int16_t y;
  int16_t w;  // sprite fonts: the frame index
  int16_t h;
  int16_t shift;
  int16_t offset;
  int16_t yoffset;
  int16_t kerningCount;

  const FontKerning* Pairs() const {
    return reinterpret_cast<const FontKerning*>(reinterpret_cast<const uint8_t*>(this) + 18);
  }
};
static_assert(sizeof(FontGlyph) == 18, "FontGlyph is the 18-byte file record");

struct FontEffects {
  bool enabled = false;
  float thickness = 0.0f;
  uint32_t coreColour = 0xFFFFFFFFu;
  float coreAlpha = 1.0f;
  bool glowEnable = false;
  float glowStart = 0.0f;
  float glowEnd = 32.0f;
  uint32_t glowColour = 0xFFFFFFFFu;
  float glowAlpha = 1.0f;
  bool outlineEnable = false;
  float outlineDistance = 1.0f;
  uint32_t outlineColour = 0xFF000000u;
  float outlineAlpha = 1.0f;
  bool dropShadowEnable = false;
  float dropShadowSoftness = 0.0f;
  float dropShadowOffsetX = 0.0f;
  float dropShadowOffsetY = 0.0f;
  uint32_t dropShadowColour = 0xFF000000u;
  float dropShadowAlpha = 1.0f;
};

struct GlyphCacheCell {
  GlyphCacheCell* next = nullptr;  // toward the tail
  GlyphCacheCell* prev = nullptr;  // toward the head
  FontGlyph* glyph = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  int32_t frame = -1;
};

// The square texture of a run-time font, cut into equal cells reused least
// recently used first.
struct GlyphCache {
  GlyphCacheCell* head = nullptr;
  GlyphCacheCell* tail = nullptr;
  GPUTexture* texture = nullptr;
  FT_FaceRec_* face = nullptr;
  int32_t textureId = -1;
  int32_t cellCount = 0;
  int32_t cellWidth = -1;
  int32_t cellHeight = -1;
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
  int32_t paddingX = 2;
  int32_t paddingY = 2;
  bool sdf = false;
  int32_t spread = 8;
  int32_t ascender = 0;  // 26.6 fixed point

  // Renders a glyph into the tail cell (moved to the head) and returns it.
  GlyphCacheCell* AddGlyph(FontGlyph* glyph, int32_t frame, bool antialiased);
  // Lays the texture out in cells of the current size, evicting everything.
  void RebuildCells();
  void FreeCells();
};

// The engine's compiled-in default font record.
struct FontBuiltinGlyph {
  int16_t ch, x, y, w, h, shift, offset;
  int16_t kerningCount;
  const FontKerning* pairs;
};
struct FontBuiltinRecord {
  const char* name;
  const char* fontName;
  int32_t size;
  bool bold;
  bool italic;
  uint32_t range;
  int32_t last;
  float scaleX, scaleY;
  int32_t glyphCount;
  const FontBuiltinGlyph* glyphs;
  const uint8_t* image;
  uint32_t imageSize;
};
const FontBuiltinRecord& Font_BuiltinRecord();

// A texture fetched for drawing.
struct FontTexture {
  GPUTexture* gpu = nullptr;
  float texelWidth = 1.0f;
  float texelHeight = 1.0f;
};

// Sprite facts a sprite font needs (the sprites are built above graphics).
struct FontSpriteInfo {
  const char* name = nullptr;
  int32_t frameCount = 0;
  bool hasFrames = false;  // a frame list whose first frame exists
  int32_t width = 0;
  int32_t height = 0;
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
};

// What fonts need of the texture table and the sprites (filled by the sprite
// area). Every entry may be null: no texture is made, nothing is drawn and
// no sprite exists.
struct FontHooks {
  // A texture from encoded image bytes (a memory-manager block, handed over);
  // -1 on failure.
  int32_t (*textureFromImage)(uint8_t* data, uint32_t size);
  // An empty RGBA8 texture with a CPU copy; -1 on failure.
  int32_t (*textureCreateEmpty)(int32_t width, int32_t height);
  // Texture_GetForUse of an id (substitutes allowed while a page loads).
  bool (*textureForUse)(int32_t id, FontTexture* out);
  // Frees a texture the font made.
  void (*textureRelease)(int32_t id);
  // Script values may name a page entry only after it is registered.
  void (*registerPageEntry)(const TexturePageEntry* entry);
  void (*unregisterPageEntry)(const TexturePageEntry* entry);
  bool (*spriteInfo)(int32_t sprite, FontSpriteInfo* out);
  // left, top, right, bottom of a frame's image in sprite space.
  void (*spriteFrameBounds)(int32_t sprite, int32_t frame, float box[4]);
  // CSprite::Draw and CSprite::DrawGeneral of a frame (angle in degrees).
  void (*spriteDraw)(int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha);
  void (*spriteDrawGeneral)(int32_t sprite, int32_t frame, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
  // GR_TPE_DrawGeneral and GR_Texture_DrawGeneral (angle in radians).
  void (*drawEntryGeneral)(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                           float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, float alpha);
  void (*drawTextureGeneral)(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha);
};
extern FontHooks Font_Hooks;

class CFontKvg {
 public:
  CFontKvg();
  explicit CFontKvg(const FontBuiltinRecord& record);
  CFontKvg(int32_t sprite, const char* map, bool proportional, int32_t separation);
  CFontKvg(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
  virtual ~CFontKvg();
  CFontKvg(const CFontKvg&) = delete;
  CFontKvg& operator=(const CFontKvg&) = delete;

  void Clear();
  // Fills an empty font from the record at a file offset; every offset and
  // count is checked against the image first. False (nothing kept) when the
  // record does not fit.
  bool LoadFromData(DataFileChunk& chunk, uint32_t record, int32_t version);

  FontGlyph* GetGlyph(uint32_t code, bool cache) {
    // A remembered index of a font without a glyph cache is the whole answer.
    if (code < kQuickCodes && m_cache.face == nullptr) {
      const int32_t found = m_quickIndex[code];
      if (found >= 0) return m_glyphs[static_cast<size_t>(found)];
    }
    return FindGlyph(code, cache);
  }
  const FontKerning* FindKerning(uint32_t preceding, const FontGlyph* glyph) const;
  int32_t GetAdvance(uint32_t code) {
    const FontGlyph* g = GetGlyph(code, false);
    return g != nullptr ? g->shift : 0;
  }
  int32_t TextWidth(const uint32_t* text, int32_t extra);
  float SpanWidth(const uint32_t* text, int32_t count, float extra);
  int32_t GetLineHeight() const { return static_cast<int32_t>(static_cast<float>(m_lineHeight) * m_scaleY); }

  // ---- glyph runs: one line of code points (ended by 0) each ----
  void Draw(const uint32_t* line, float x, float y, uint32_t colour, float alpha);
  void DrawColour(const uint32_t* line, float x, float y, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                  float alpha);
  void DrawSpaced(const uint32_t* line, float x, float y, uint32_t colour, float alpha, float spacing, float spaceExtra,
                  const FontEffects* effects, bool alignToAscender);
  void DrawTransformed(const uint32_t* line, float x, float y, float xs, float ys, float angle, uint32_t colour,
                       float alpha);
  void DrawTransformedColour(const uint32_t* line, float x, float y, float xs, float ys, float angle, uint32_t c1,
                             uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

  void SetEffects(ZqrObjectBase* settings);
  void GetEffects(RValue* out) const;
  void EnableSDF(bool on);
  void SetSDFSpread(int32_t spread);
  void FreeTexture();
  // Empties the glyph cache (all glyphs rendered again on next use).
  void ResetGlyphCache();

  bool IsBold() const { return m_bold; }
  bool IsItalic() const { return m_italic; }
  int32_t GetFirst() const { return m_first; }
  int32_t GetLast() const { return m_last; }
  const char* GetFontName() const { return m_fontName.c_str(); }
  bool HasFontName() const { return m_hasFontName; }
  float GetSize() const { return m_size; }
  int32_t GetSDFSpread() const { return m_sdfSpread; }
  bool IsSDF() const { return m_sdfEnabled; }
  bool HasGlyphCache() const { return !m_cells.empty() || m_cache.face != nullptr; }
  bool IsValid() const { return m_valid; }
  const TexturePageEntry* PageEntry() const { return m_pageEntry; }
  int32_t OwnTexture() const { return m_ownTexture; }
  int32_t SpriteIndex() const { return m_spriteIndex; }
  int32_t GlyphCount() const { return static_cast<int32_t>(m_glyphs.size()); }
  FontGlyph* Glyph(int32_t i) const { return m_glyphs[static_cast<size_t>(i)]; }
  int32_t LineHeightUnscaled() const { return m_lineHeight; }
  int32_t AscenderOffset() const { return m_ascenderOffset; }
  int32_t Ascender() const { return m_ascender; }
  float ScaleX() const { return m_scaleX; }
  float ScaleY() const { return m_scaleY; }
  int32_t Antialias() const { return m_antialias; }
  int32_t Charset() const { return m_charset; }
  FontEffects& Effects() { return m_effects; }
  const FontEffects& Effects() const { return m_effects; }
  GlyphCache& Cache() { return m_cache; }
  // The run-time font's cell of a glyph (null when not cached).
  GlyphCacheCell* CellOf(int32_t glyphIndex) const;

 private:
  void SetDefaults();
  void ApplyRangeWord(uint32_t range);
  void LoadFontFile();
  FontGlyph* NewGlyph(int32_t pairs);
  int32_t IndexOf(const FontGlyph* glyph) const;
  // GetGlyph's whole lookup: the replacement glyph for a missing code, and a
  // run-time font's glyph rendered into its cache when `cache` asks.
  FontGlyph* FindGlyph(uint32_t code, bool cache);
  // The glyph table's index of a code (binary search), -1 when absent.
  int32_t FindIndex(uint32_t code) const;
  // After any change to m_glyphs: the remembered indices are stale.
  void ForgetQuickIndex();
  // The atlas texture to draw with (page entry's page or own texture).
  bool AtlasTexture(FontTexture* out, float* pageX, float* pageY) const;
  // Writes one glyph quad (corners TL, TR, BR, BL) as six vertices at v.
  void GlyphQuad(GR_Vertex24* v, const FontTexture& t, float pageX, float pageY, const FontGlyph* g, const float cx[4],
                 const float cy[4], const uint32_t colours[4]) const;
  // The quads a line of an atlas font writes, or -1 when they cannot be
  // counted beforehand (run-time and sprite fonts).
  int32_t LineQuads(const uint32_t* line);

  std::string m_fontName;
  bool m_hasFontName = false;
  const TexturePageEntry* m_pageEntry = nullptr;
  std::unique_ptr<TexturePageEntry> m_ownEntry;  // the built-in font's
  std::vector<FontGlyph*> m_glyphs;
  std::vector<std::unique_ptr<uint8_t[]>> m_glyphStore;  // records the font owns
  std::vector<uint8_t> m_fileData;
  GlyphCache m_cache;
  std::vector<GlyphCacheCell*> m_cells;  // parallel to m_glyphs (run-time fonts)
  // FindIndex's answers for the codes below kQuickCodes, remembered on first
  // use (-2: not asked yet), since every drawn or measured character asks.
  static constexpr uint32_t kQuickCodes = 256;
  int32_t m_quickIndex[kQuickCodes];
  float m_size = 12.0f;
  int32_t m_ascenderOffset = 0;
  int32_t m_ascender = 0;
  int32_t m_sdfSpread = 8;
  FontEffects m_effects;
  int32_t m_charset = 0;
  int32_t m_antialias = 0;
  int32_t m_first = 32;
  int32_t m_last = 128;
  int32_t m_spriteIndex = -1;
  int32_t m_pageWidth = 0;
  int32_t m_pageHeight = 0;
  int32_t m_lineHeight = 0;
  int32_t m_ownTexture = -1;
  int32_t m_builtinTexture = -1;  // the built-in font's atlas
  float m_scaleX = 1.0f;
  float m_scaleY = 1.0f;
  bool m_bold = false;
  bool m_italic = false;
  bool m_valid = true;
  bool m_sdfEnabled = false;
};

// Code points before the zero terminator.
int32_t WideText_Length(const uint32_t* text);
// Decodes UTF-8 into code points with a 0 after the last.
std::vector<uint32_t> Font_DecodeUTF8(const char* text);
// The same decode into `out`, which has room for strlen(text) + 1 code
// points (each takes at least one byte, malformed text too); their count.
size_t Font_DecodeUTF8Into(const char* text, uint32_t* out);

// ---- run-time font settings ----
// The cache size setting (font_texture_page_size).
int32_t Font_CacheSizeSetting();
bool Font_AddAntialias();
void Font_SetAddAntialias(bool on);
// Texture side of a glyph cache: halved from the setting while the texture
// holds more than four cells a character of the face.
int32_t GlyphCache_TextureSize(int32_t setting, int32_t lineHeight, int32_t maxAdvance, int32_t codes);
// One bitmap row to RGBA (white, alpha = coverage) by FreeType pixel mode;
// false (row left as it is) for a mode without coverage.
bool GlyphCache_CoverageRow(int32_t pixelMode, const uint8_t* source, int32_t width, uint8_t* rgba);
// Closes a FreeType face (FontFile.cpp keeps FreeType out of this header).
void GlyphCache_CloseFace(FT_FaceRec_* face);
// The frame number glyph cells are stamped with.
int32_t Font_FrameNumber();
