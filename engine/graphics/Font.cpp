// CFontKvg from the game data, the built-in record and sprites; glyph lookup,
// kerning, widths and effect settings. Invariant: lookups only ever read the
// glyph table and the pairs a glyph declares, both checked (data fonts) or
// built (the other sources) to lie in memory the font can read.
#include "engine/graphics/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/graphics/FontTable.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"
#include "engine/value/Struct.h"
#include "engine/value/Utf8.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

// Each way of filling a font ends in one table of glyph pointers, which FindIndex binary searches
// by character code, so the table has to stand in ascending code order. FindGlyph remembers where
// low codes were found, so code that replaces or reorders the table must call ForgetQuickIndex.
// Glyphs live either in the font's own store or directly in the data file's image, and in the
// second case the image has to outlast the font. Texture and sprite work goes through Font_Hooks,
// whose entries start null and are tested before use.
FontHooks Font_Hooks = {};

namespace {

// U+25AF, the hollow upright rectangle that FindGlyph falls back to when a font lacks a character.
constexpr uint32_t kFontReplacementChar = 0x25AF;

// Reinterprets the bits instead of converting the number, so 0x3F800000 gives 1.0. The memcpy
// avoids the undefined behaviour of reading a uint32_t through a float pointer.
float FontBitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

// Counts code points, not bytes, up to the terminating 0; null counts as empty text.
int32_t WideText_Length(const uint32_t* text) {
  if (text == nullptr) return 0;
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The output needs room for one entry per byte of text plus the terminator, the worst case being
// all one-byte characters. The text must not be null. The returned count leaves the terminator
// out, so a two-byte character alone returns 1 and writes 2 entries.
size_t Font_DecodeUTF8Into(const char* text, uint32_t* out) {
  size_t n = 0;
  while (*text != 0) {
    if (static_cast<uint8_t>(*text) < 0x80) {
      out[n++] = static_cast<uint8_t>(*text++);  // a one-byte character, as the full decode reads it
      continue;
    }
    const uint32_t cp = UTF8_DecodeChar(&text);
    // A code point decoded as 0 (a cut-off character) ends the text.
    if (cp == 0) break;
    out[n++] = cp;
  }
  out[n] = 0;
  return n;
}

// The buffer is first sized for the worst case, then cut to the decoded length; the + 1 keeps the
// terminator. Null gives a lone 0, so the result is never an empty vector and a caller may pop the
// last entry.
std::vector<uint32_t> Font_DecodeUTF8(const char* text) {
  if (text == nullptr) return {0};
  std::vector<uint32_t> out(std::strlen(text) + 1);
  out.resize(Font_DecodeUTF8Into(text, out.data()) + 1);
  return out;
}

int32_t Font_FrameNumber() { return static_cast<int32_t>(VertexBuilder_Stats().frame); }

// ---- construction ----------------------------------------------------------------------------

void CFontKvg::SetDefaults() {
  // Meant for a font under construction: handles held before are overwritten here, not released.
  // The texture id has to be -1 before Clear runs, because Clear passes an id of 0 or more to
  // textureRelease.
  m_pageEntry = nullptr;
  m_ownTexture = -1;
  m_fileData.clear();
  m_cells.clear();
  m_sdfEnabled = false;
  m_sdfSpread = Font_CurrentSpread();
  m_effects = FontEffects();
  m_cache = GlyphCache();
  Clear();
}

CFontKvg::CFontKvg() { SetDefaults(); }

// Clear leaves the built-in texture and the page entry alone, so both are dealt with here. The
// entry is unregistered in the body because m_ownEntry frees its memory right after it.
CFontKvg::~CFontKvg() {
  Clear();
  m_cache.FreeCells();
  if (m_builtinTexture >= 0 && Font_Hooks.textureRelease) Font_Hooks.textureRelease(m_builtinTexture);
  if (m_ownEntry && Font_Hooks.unregisterPageEntry) Font_Hooks.unregisterPageEntry(m_ownEntry.get());
}

// Empties the font for a new load. The page entry, the distance field settings and the built-in
// texture keep their values, so a loader has to set those it needs itself.
void CFontKvg::Clear() {
  m_fontName.clear();
  m_hasFontName = false;
  m_size = 12.0f;
  m_ascenderOffset = 0;
  m_ascender = 0;
  m_bold = false;
  m_italic = false;
  m_first = 32;
  m_last = 128;
  m_valid = true;
  m_spriteIndex = -1;
  m_scaleX = 1.0f;
  m_scaleY = 1.0f;
  m_fileData.clear();
  m_fileData.shrink_to_fit();
  if (m_cache.face != nullptr) {
    GlyphCache_CloseFace(m_cache.face);
    m_cache.face = nullptr;
  }
  // The cells point at glyphs that are about to go.
  m_cache.FreeCells();
  m_glyphs.clear();
  ForgetQuickIndex();
  m_glyphStore.clear();
  m_cells.clear();
  if (m_ownTexture >= 0 && Font_Hooks.textureRelease) Font_Hooks.textureRelease(m_ownTexture);
  m_ownTexture = -1;
  m_cache.texture = nullptr;
  m_cache.textureId = -1;
  m_lineHeight = 0;
  // Of the effect settings only this one is put back here; the others outlast a reload through
  // LoadFromData.
  m_effects.outlineColour = 0xFFFFFFFFu;
}

// Unpacks the first code from the low 16 bits, the charset from the next 8 and the antialias level
// plus one from the top 8. For 0x03010020 that is first code 32, charset 1 and antialias 2. A top
// byte of 0 or 1 gives level 0. The last code is not in this word, so callers set m_last
// themselves.
void CFontKvg::ApplyRangeWord(uint32_t range) {
  m_first = static_cast<int32_t>(range & 0xFFFFu);
  const uint32_t charset = (range >> 16) & 0xFFu;
  const uint32_t aa = (range >> 24) & 0xFFu;
  m_charset = charset != 0 ? static_cast<int32_t>(charset) : 0;
  m_antialias = aa != 0 ? static_cast<int32_t>(aa) - 1 : 0;
}

// Allocates a zeroed record with its kerning pairs right behind it, the same layout a glyph has in
// the data file, so lookups need not know the source. The store owns each block separately, so
// glyph pointers stay good while the store grows.
FontGlyph* CFontKvg::NewGlyph(int32_t pairs) {
  const size_t bytes = sizeof(FontGlyph) + sizeof(FontKerning) * static_cast<size_t>(std::max(pairs, 0));
  m_glyphStore.emplace_back(new uint8_t[bytes]());
  auto* g = reinterpret_cast<FontGlyph*>(m_glyphStore.back().get());
  g->kerningCount = static_cast<int16_t>(std::max(pairs, 0));
  return g;
}

// The old contents go first, so a refused record leaves an empty font, not the previous one.
// Everything is checked into locals before the members are set, which keeps a bad record from
// leaving a half-filled font. From version 17 the fixed part is 60 bytes with the glyph count at
// 56, before that 44 bytes with the count at 40. The table of glyph offsets follows directly: a
// modern record at 1000 has its table at 1060.
bool CFontKvg::LoadFromData(DataFileChunk& chunk, uint32_t record, int32_t version) {
  Clear();
  const bool modern = version >= 17;
  const uint32_t fixed = modern ? 60u : 44u;
  if (!chunk.FileRange(record, fixed, "font record")) return false;
  const uint8_t* r = chunk.Image() + record;
  auto word = [r](uint32_t at) { return DataFile_GetU32(r + at); };

  const uint32_t nameAt = word(4);
  const uint32_t entryAt = word(28);
  const uint32_t glyphCount = word(modern ? 56 : 40);
  // The table size below is worked out in 64 bits: a count of 0x40000000 times 4 would wrap to 0
  // in 32 bits and pass the range check.
  const uint32_t table = record + fixed;
  // The table alone must fit before anything is read from it.
  if (!chunk.FileRange(table, uint64_t(glyphCount) * 4u, "font glyph table")) return false;
  const TexturePageEntry* entry = nullptr;
  // An offset of 0 means the font has no page entry; its page width and height then become 0.
  if (entryAt != 0) {
    if (!chunk.FileRange(entryAt, sizeof(TexturePageEntry), "font page entry")) return false;
    entry = reinterpret_cast<const TexturePageEntry*>(chunk.Image() + entryAt);
  }
  std::vector<FontGlyph*> glyphs;
  // The range check on the table has already bounded this count by the file's size, so a damaged
  // count cannot ask for an enormous reserve.
  glyphs.reserve(glyphCount);
  for (uint32_t j = 0; j < glyphCount; ++j) {
    const uint32_t at = DataFile_GetU32(chunk.Image() + table + 4 * j);
    if (at == 0) {
      chunk.Refuse(table + 4 * j, "font glyph %u has no record", j);
      return false;
    }
    if (!chunk.FileRange(at, sizeof(FontGlyph), "font glyph")) return false;
    // The glyph is used in place, not copied, so it is neither added to the glyph store nor freed
    // by the font.
    auto* g = reinterpret_cast<FontGlyph*>(chunk.Image() + at);
    // The sign is tested before the count is cast to an unsigned type for the size of the pairs.
    if (g->kerningCount < 0) {
      chunk.Refuse(at, "font glyph %u has a negative kerning count", j);
      return false;
    }
    if (!chunk.FileRange(at + sizeof(FontGlyph), uint64_t(g->kerningCount) * sizeof(FontKerning), "kerning pairs"))
      return false;
    glyphs.push_back(g);
  }
  const char* fontName = nullptr;
  if (!chunk.Name(nameAt, &fontName, record + 4)) return false;

  m_pageEntry = entry;
  if (modern) {
    // The size is stored as float bits and its sign is dropped: 0xC1400000 is -12.0 and gives 12.
    // Older records hold a plain integer instead.
    m_size = std::fabs(FontBitsToFloat(word(8)));
    m_ascenderOffset = static_cast<int32_t>(word(40));
    m_ascender = static_cast<int32_t>(word(44));
    // There is no separate flag in the record: a spread above 0 is what turns the distance field
    // on.
    m_sdfSpread = static_cast<int32_t>(word(48));
    m_sdfEnabled = m_sdfSpread > 0;
    m_lineHeight = static_cast<int32_t>(word(52));
  } else {
    m_size = static_cast<float>(static_cast<int32_t>(word(8)));
  }
  m_bold = word(12) != 0;
  m_italic = word(16) != 0;
  ApplyRangeWord(word(20));
  m_last = static_cast<int32_t>(word(24));
  m_pageWidth = entry != nullptr ? entry->width : 0;
  m_pageHeight = entry != nullptr ? entry->height : 0;
  m_scaleX = FontBitsToFloat(word(32));
  m_scaleY = FontBitsToFloat(word(36));
  m_glyphs = std::move(glyphs);
  ForgetQuickIndex();
  if (fontName != nullptr) {
    m_fontName = fontName;
    m_hasFontName = true;
  }
  // Older records carry no line height and a modern one may hold 0; the tallest glyph then
  // decides, so heights 9, 14 and 11 give 14.
  if (m_lineHeight == 0) {
    for (const FontGlyph* g : m_glyphs) m_lineHeight = std::max<int32_t>(m_lineHeight, g->h);
  }
  return true;
}

CFontKvg::CFontKvg(const FontBuiltinRecord& record) {
  SetDefaults();
  int32_t id = -1;
  if (Font_Hooks.textureFromImage != nullptr && record.image != nullptr) {
    // The hook receives a heap copy that is not freed here, and the record's own image stays
    // untouched.
    auto* copy = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(record.imageSize));
    std::memcpy(copy, record.image, record.imageSize);
    id = Font_Hooks.textureFromImage(copy, record.imageSize);
  }
  int32_t width = 0, height = 0;
  FontTexture t;
  if (id >= 0 && Font_Hooks.textureForUse != nullptr && Font_Hooks.textureForUse(id, &t) && t.gpu != nullptr) {
    // The texture reports the size of one texel, so 1/256 means 256 pixels. Rounding matters
    // because a reciprocal slightly below 256 would truncate to 255. Without a usable texture both
    // sizes stay 0.
    width = static_cast<int32_t>(std::lround(1.0f / t.texelWidth));
    height = static_cast<int32_t>(std::lround(1.0f / t.texelHeight));
  }
  // A page entry made up to cover the whole texture, with its offsets zeroed, lets a built-in font
  // be used like one from the data file. It lives on the heap because its address is registered
  // and kept in m_pageEntry.
  m_ownEntry = std::make_unique<TexturePageEntry>();
  TexturePageEntry& e = *m_ownEntry;
  std::memset(&e, 0, sizeof e);
  e.width = e.targetWidth = e.frameWidth = static_cast<int16_t>(width);
  e.height = e.targetHeight = e.frameHeight = static_cast<int16_t>(height);
  e.texture = static_cast<int16_t>(id);
  if (Font_Hooks.registerPageEntry) Font_Hooks.registerPageEntry(&e);
  m_pageEntry = &e;
  m_size = static_cast<float>(record.size);
  m_bold = record.bold;
  m_italic = record.italic;
  ApplyRangeWord(record.range);
  m_last = record.last;
  m_pageWidth = width;
  m_pageHeight = height;
  m_scaleX = record.scaleX;
  m_scaleY = record.scaleY;
  m_lineHeight = 0;
  // Glyphs keep the record's order and are not sorted here, so the record must list them by
  // ascending code for FindIndex to work.
  for (int32_t i = 0; i < record.glyphCount; ++i) {
    const FontBuiltinGlyph& b = record.glyphs[i];
    FontGlyph* g = NewGlyph(b.kerningCount);
    g->ch = static_cast<uint16_t>(b.ch);
    g->x = b.x;
    g->y = b.y;
    g->w = b.w;
    g->h = b.h;
    g->shift = b.shift;
    g->offset = b.offset;
    g->yoffset = 0;
    // The pairs go directly behind the glyph, into the room NewGlyph reserved for this count.
    if (b.kerningCount > 0) std::memcpy(g + 1, b.pairs, sizeof(FontKerning) * size_t(b.kerningCount));
    m_glyphs.push_back(g);
    m_lineHeight = std::max<int32_t>(m_lineHeight, g->h);
  }
  ForgetQuickIndex();
  m_fontName = record.fontName;
  m_hasFontName = true;
  // The atlas is reached through the page entry; it goes with the font.
  m_builtinTexture = id;
}

// Character n of the map is drawn by frame n of the sprite. With the map "ba" and two frames, b
// gets frame 0 and a frame 1; a space is appended, and sorting leaves the order space, a, b while
// each glyph keeps its frame.
CFontKvg::CFontKvg(int32_t sprite, const char* map, bool proportional, int32_t separation) {
  SetDefaults();
  FontSpriteInfo info;
  if (Font_Hooks.spriteInfo == nullptr || !Font_Hooks.spriteInfo(sprite, &info) || !info.hasFrames) {
    // The object still exists but has no glyphs; m_valid is how the caller learns that the sprite
    // could not be used.
    m_valid = false;
    return;
  }
  if (info.name != nullptr) {
    m_fontName = info.name;
    m_hasFontName = true;
  }
  m_spriteIndex = sprite;
  std::vector<uint32_t> codes = Font_DecodeUTF8(map);
  // The terminator must not become a glyph.
  codes.pop_back();
  bool hasSpace = false;
  for (uint32_t& c : codes) {
    // Glyph codes are 16 bits wide, so the code is cut before the space test and the sort see it.
    c &= 0xFFFFu;
    hasSpace = hasSpace || c == 32;
  }
  // Characters beyond the last frame are dropped, and frames beyond the last character get no
  // glyph.
  int32_t n = std::min(static_cast<int32_t>(codes.size()), info.frameCount);
  const bool appendSpace = !hasSpace;
  if (appendSpace) {
    // The space goes right after the last character that has a frame. For "abc" with two frames it
    // overwrites the c; for "ab" with two frames the list first grows by one.
    if (static_cast<int32_t>(codes.size()) <= n) codes.resize(size_t(n) + 1);
    codes[size_t(n)] = 32;
    ++n;
  }
  int32_t widest = -999;
  for (int32_t j = 0; j < n; ++j) {
    // Left, top, right and bottom of the frame, the full sprite unless proportional bounds replace
    // it. A box from 3 to 11 with separation 1 gives a shift of 9 and an offset of -3, which
    // removes the empty left margin.
    float box[4] = {0.0f, 0.0f, static_cast<float>(info.width), static_cast<float>(info.height)};
    if (proportional && j < info.frameCount && Font_Hooks.spriteFrameBounds)
      Font_Hooks.spriteFrameBounds(sprite, j, box);
    FontGlyph* g = NewGlyph(0);
    g->ch = static_cast<uint16_t>(codes[size_t(j)]);
    g->x = 0;
    g->y = 0;
    // In a sprite font this field holds the frame number, not a width.
    g->w = static_cast<int16_t>(j);
    g->h = static_cast<int16_t>(info.height);
    g->shift = static_cast<int16_t>(static_cast<int32_t>(box[2] - box[0] + static_cast<float>(separation)));
    g->offset = static_cast<int16_t>(static_cast<int32_t>(-box[0]));
    g->yoffset = 0;
    m_glyphs.push_back(g);
    m_lineHeight = std::max(m_lineHeight, info.height);
    // The appended space is left out, because its own advance is taken from this maximum.
    if (!(appendSpace && j == n - 1)) widest = std::max<int32_t>(widest, g->shift);
  }
  // This has to come before the sort, while the space is still the last glyph.
  if (appendSpace) m_glyphs.back()->shift = static_cast<int16_t>(widest);
  // FindIndex needs ascending codes. The sort is stable, so duplicate characters keep their map
  // order.
  std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                   [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
  ForgetQuickIndex();
  m_first = m_glyphs.empty() ? 0 : m_glyphs.front()->ch;
  m_last = m_first + n;
}

// ---- lookups ------------------------------------------------------------------------------

int32_t CFontKvg::IndexOf(const FontGlyph* glyph) const {
  // Compares addresses, not codes, in a linear scan; a glyph that belongs to another font gives
  // -1.
  for (size_t i = 0; i < m_glyphs.size(); ++i) {
    if (m_glyphs[i] == glyph) return static_cast<int32_t>(i);
  }
  return -1;
}

// None of the loaders here fills m_cells, so null is the normal answer for their fonts and callers
// must expect it.
GlyphCacheCell* CFontKvg::CellOf(int32_t glyphIndex) const {
  if (glyphIndex < 0 || static_cast<size_t>(glyphIndex) >= m_cells.size()) return nullptr;
  return m_cells[static_cast<size_t>(glyphIndex)];
}

// Codes of 0x10000 and up cannot match a 16-bit glyph code. With codes 32, 65, 66 and 97, a search
// for 66 tries index 1, then finds it at 2. An empty table makes hi -1 and skips the loop.
int32_t CFontKvg::FindIndex(uint32_t code) const {
  if (code >= 0x10000u) return -1;
  int32_t lo = 0, hi = static_cast<int32_t>(m_glyphs.size()) - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t c = m_glyphs[static_cast<size_t>(mid)]->ch;
    if (c == code) return mid;
    if (c < code) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

// -2 means not searched yet; it differs from -1, which records that the font lacks the code, so
// misses are remembered too.
void CFontKvg::ForgetQuickIndex() { std::fill(std::begin(m_quickIndex), std::end(m_quickIndex), -2); }

FontGlyph* CFontKvg::FindGlyph(uint32_t code, bool cache) {
  int32_t found;
  if (code < kQuickCodes) {
    found = m_quickIndex[code];
    if (found == -2) found = m_quickIndex[code] = FindIndex(code);
  } else {
    found = FindIndex(code);
  }
  // A missing character is retried once as the replacement glyph. The test on the code stops the
  // recursion when that is missing as well, and the caller gets null.
  if (found < 0) return code != kFontReplacementChar ? FindGlyph(kFontReplacementChar, cache) : nullptr;
  FontGlyph* g = m_glyphs[static_cast<size_t>(found)];
  // Only a font with an open face draws glyphs on demand, and a glyph without area, such as a
  // space, needs no cell. With a face open, m_cells must have an entry for each glyph.
  if (cache && m_cache.face != nullptr && g->w > 0 && g->h > 0) {
    const int32_t frame = Font_FrameNumber();
    // A position of -1, -1 marks a glyph that has no place in the cache texture yet.
    if (g->x == -1 && g->y == -1) m_cells[static_cast<size_t>(found)] = m_cache.AddGlyph(g, frame, m_antialias != 0);
    GlyphCacheCell* cell = m_cells[static_cast<size_t>(found)];
    // A cell reused for another glyph since is no longer this glyph's.
    if (cell != nullptr && cell->glyph == g) cell->frame = frame;
  }
  return g;
}

// The pairs belong to the second character and are keyed by the one before it: for "AV" this looks
// for A among the pairs of V. They must be in ascending order as signed 16-bit values, so a code
// such as 0x8001 sorts before all codes below 0x8000.
const FontKerning* CFontKvg::FindKerning(uint32_t preceding, const FontGlyph* glyph) const {
  if (glyph == nullptr || glyph->kerningCount <= 0) return nullptr;
  const FontKerning* pairs = glyph->Pairs();
  const auto key = static_cast<int16_t>(preceding);
  int32_t lo = 0, hi = glyph->kerningCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int16_t other = pairs[mid].other;
    if (other == key) return &pairs[mid];
    if (other < key) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// The sum is cut to a whole number after each glyph, so it can fall short of SpanWidth. Two glyphs
// of shift 7 at scale 1.5 with extra 1 go 10, 11, 21, where SpanWidth gives 22.
int32_t CFontKvg::TextWidth(const uint32_t* text, int32_t extra) {
  if (text == nullptr || text[0] == 0) return 0;
  int32_t w = 0;
  for (const uint32_t* p = text; *p != 0; ++p) {
    const FontGlyph* g = GetGlyph(*p, false);
    const int32_t a = g != nullptr ? g->shift : 0;
    w = static_cast<int32_t>(static_cast<float>(w) + static_cast<float>(a) * m_scaleX);
    // The extra goes between characters only, not after the last one.
    if (p[1] != 0) w = static_cast<int32_t>(static_cast<int64_t>(w) + extra);
  }
  return w;
}

float CFontKvg::SpanWidth(const uint32_t* text, int32_t count, float extra) {
  if (text == nullptr || count <= 0) return 0.0f;
  float s = 0.0f;
  for (int32_t i = 0; i < count && text[i] != 0; ++i) {
    const FontGlyph* g = GetGlyph(text[i], false);
    s += static_cast<float>(g != nullptr ? g->shift : 0) * m_scaleX;
    // The test looks at the text, not at count, so a span that stops in mid-text includes the
    // extra after its last glyph. The entry just past the span must therefore be readable.
    if (text[i + 1] != 0) s += extra;
  }
  return s;
}

// ---- effect settings ----------------------------------------------------------------------

namespace {

// A set member of a script struct, read as struct_get reads it. The value is
// a plain copy whose reference kinds are not needed here, so it is released.
bool FontMember(ZqrObjectBase* s, const char* name, RValue* out) {
  const int32_t id = Variable_FindId(name);
  // Set before any return, so the caller can free the value whether or not the member was found.
  RValue_InitUnset(out);
  out->flags = 0;
  if (id < 0 || !Variable_GetOnObject(s, id, ARRAY_INDEX_NONE, out, false, false)) return false;
  return RValue_Kind(out) != VALUE_UNSET;
}

bool FontIsNumber(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return true;
    default:
      return false;
  }
}

// A member read owns its value until the reader is done with it.
struct FontMemberValue {
  RValue v;
  FontMemberValue() {
    RValue_InitUnset(&v);
    v.flags = 0;
  }
  ~FontMemberValue() { RValue_Free(&v); }
  // A copy would free the same value a second time.
  FontMemberValue(const FontMemberValue&) = delete;
  FontMemberValue& operator=(const FontMemberValue&) = delete;
};

// A missing member leaves the field as it was, while one that is not a number sets it to the upper
// bound: text given for thickness yields 32.
void FontReadFloat(ZqrObjectBase* s, const char* name, float lo, float hi, float* field, bool clamp = true) {
  FontMemberValue m;
  RValue& v = m.v;
  if (!FontMember(s, name, &v)) return;
  if (!FontIsNumber(&v)) {
    *field = hi;
    return;
  }
  const auto f = static_cast<float>(RValue_GetReal(&v));
  *field = clamp ? std::clamp(f, lo, hi) : f;
}

// The British spelling wins when both are present; with neither, the field keeps its colour.
void FontReadColour(ZqrObjectBase* s, const char* british, const char* american, uint32_t* field) {
  FontMemberValue m;
  RValue& v = m.v;
  if (!FontMember(s, british, &v) && !FontMember(s, american, &v)) return;
  *field = static_cast<uint32_t>(RValue_GetInt64(&v));
}

void FontReadBool(ZqrObjectBase* s, const char* name, bool* field) {
  FontMemberValue m;
  if (FontMember(s, name, &m.v)) *field = RValue_GetBool(&m.v);
}

void FontPutReal(ZqrObjectBase* o, const char* name, double value) {
  RValue v;
  RValue_InitReal(&v, value);
  JS_Put(o, &v, name, false);
}

void FontPutBool(ZqrObjectBase* o, const char* name, bool value) {
  RValue v;
  RValue_InitReal(&v, value ? 1.0 : 0.0);
  // A bool keeps its payload as a real number here, so only the kind is changed.
  v.kind = VALUE_BOOL;
  JS_Put(o, &v, name, false);
}

}  // namespace

// An update, not a replacement: members absent from the struct keep their current settings. A null
// struct changes nothing.
void CFontKvg::SetEffects(ZqrObjectBase* s) {
  if (s == nullptr) return;
  FontEffects& e = m_effects;
  // The largest finite float. The two shadow offsets pass it with clamping off, so numeric offsets
  // are stored as given.
  constexpr float kBig = 3.4028235e38f;
  FontReadFloat(s, "thickness", -32.0f, 32.0f, &e.thickness);
  FontReadColour(s, "coreColour", "coreColor", &e.coreColour);
  FontReadFloat(s, "coreAlpha", 0.0f, 1.0f, &e.coreAlpha);
  FontReadBool(s, "glowEnable", &e.glowEnable);
  FontReadFloat(s, "glowStart", 0.0f, 64.0f, &e.glowStart);
  FontReadFloat(s, "glowEnd", 0.0f, 64.0f, &e.glowEnd);
  FontReadColour(s, "glowColour", "glowColor", &e.glowColour);
  FontReadFloat(s, "glowAlpha", 0.0f, 1.0f, &e.glowAlpha);
  FontReadBool(s, "outlineEnable", &e.outlineEnable);
  FontReadFloat(s, "outlineDistance", 0.0f, 64.0f, &e.outlineDistance);
  FontReadColour(s, "outlineColour", "outlineColor", &e.outlineColour);
  FontReadFloat(s, "outlineAlpha", 0.0f, 1.0f, &e.outlineAlpha);
  FontReadBool(s, "dropShadowEnable", &e.dropShadowEnable);
  FontReadFloat(s, "dropShadowSoftness", 0.0f, 64.0f, &e.dropShadowSoftness);
  FontReadFloat(s, "dropShadowOffsetX", -kBig, kBig, &e.dropShadowOffsetX, false);
  FontReadFloat(s, "dropShadowOffsetY", -kBig, kBig, &e.dropShadowOffsetY, false);
  FontReadColour(s, "dropShadowColour", "dropShadowColor", &e.dropShadowColour);
  FontReadFloat(s, "dropShadowAlpha", 0.0f, 1.0f, &e.dropShadowAlpha);
}

// Writes the names SetEffects reads, in the British spelling, so the struct can be changed and
// passed back. The values are the stored ones, after clamping. Colours go out as reals, which hold
// any 32-bit value exactly.
void CFontKvg::GetEffects(RValue* out) const {
  JS_NewObject(out);
  ZqrObjectBase* o = out->obj;
  const FontEffects& e = m_effects;
  FontPutReal(o, "thickness", e.thickness);
  FontPutReal(o, "coreColour", e.coreColour);
  FontPutReal(o, "coreAlpha", e.coreAlpha);
  FontPutBool(o, "glowEnable", e.glowEnable);
  FontPutReal(o, "glowStart", e.glowStart);
  FontPutReal(o, "glowEnd", e.glowEnd);
  FontPutReal(o, "glowColour", e.glowColour);
  FontPutReal(o, "glowAlpha", e.glowAlpha);
  FontPutBool(o, "outlineEnable", e.outlineEnable);
  FontPutReal(o, "outlineDistance", e.outlineDistance);
  FontPutReal(o, "outlineColour", e.outlineColour);
  FontPutReal(o, "outlineAlpha", e.outlineAlpha);
  FontPutBool(o, "dropShadowEnable", e.dropShadowEnable);
  FontPutReal(o, "dropShadowSoftness", e.dropShadowSoftness);
  FontPutReal(o, "dropShadowOffsetX", e.dropShadowOffsetX);
  FontPutReal(o, "dropShadowOffsetY", e.dropShadowOffsetY);
  FontPutReal(o, "dropShadowColour", e.dropShadowColour);
  FontPutReal(o, "dropShadowAlpha", e.dropShadowAlpha);
}
