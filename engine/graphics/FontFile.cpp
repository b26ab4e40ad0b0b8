// Fonts made at run time from font files through FreeType, and their glyph
// cache. Invariants: every number FreeType gives (metrics, counts, bitmap
// rows, widths and pitch) is bounded before it sizes or indexes anything; a
// cached glyph's x, y are its cell's position, and every glyph that lost its
// cell (reuse, re-layout) has x = y = -1, so a glyph with x != -1 always has
// a live cell; pixels are written only inside the cache texture's CPU copy.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/FontFolders.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Error.h"

namespace {

// Read once by the CFontKvg constructor, so a change affects only fonts made afterwards.
bool g_fontAddAntialias = true;

// Longest side any glyph metric or bitmap may claim; larger ones are clamped
// (nothing real comes near it, and it keeps every product in range).
constexpr int64_t kFontMetricLimit = 8192;
// A system font path is built in a buffer of this size; longer is not found.
constexpr size_t kFontPathRoom = 2048;

// Turns FreeType's 26.6 fixed point, 64 units to a pixel, into whole pixels, rounding up: 64 gives
// 1, 65 gives 2 and -65 gives -1. The clamp comes before the narrowing, so an absurd metric cannot
// wrap.
int32_t FontRoundUp(int64_t v26) {
  return static_cast<int32_t>(std::clamp<int64_t>((v26 + 63) >> 6, -kFontMetricLimit, kFontMetricLimit));
}

// Saturates instead of wrapping, so 40000 becomes 32767 rather than a negative number.
int16_t FontClamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Looks in the save area, then the bundle, then the platform's font folders, trying the bare name
// and then the name with .ttf in each folder. The first place that has the file decides: if
// reading it fails, the search does not go on. On failure the output is left untouched.
bool FontReadFile(const char* name, std::vector<uint8_t>* out) {
  std::string bytes;
  bool found = false;
  if (LoadSave_SaveFileExists(name)) {
    found = LoadSave_ReadSaveFile(name, &bytes);
  } else if (LoadSave_FileExists(name)) {
    found = LoadSave_ReadBundleFile(name, &bytes);
  } else {
    for (const std::string& folder : Platform_FontFolders()) {
      char path[kFontPathRoom];
      // Folder and name are joined without a separator, so each folder must already end with one.
      const int n = std::snprintf(path, sizeof path, "%s%s", folder.c_str(), name);
      // A cut-off path could name a different file, so the folder is skipped. The negative test
      // comes first because a negative n would turn into a huge size_t.
      if (n < 0 || size_t(n) >= sizeof path) continue;
      if (LoadSave_FileExistsAtPath(path)) {
        found = LoadSave_ReadWholeFile(path, &bytes);
        break;
      }
      char withExtension[kFontPathRoom];
      const int m = std::snprintf(withExtension, sizeof withExtension, "%s.ttf", path);
      if (m < 0 || size_t(m) >= sizeof withExtension) continue;
      if (LoadSave_FileExistsAtPath(withExtension)) {
        found = LoadSave_ReadWholeFile(withExtension, &bytes);
        break;
      }
    }
  }
  if (!found) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// Bytes one row of a bitmap needs in each pixel mode (0: no coverage).
int64_t FontRowBytes(int32_t mode, int64_t width) {
  switch (mode) {
    case FT_PIXEL_MODE_MONO:
      // Eight pixels share a byte here, so a width of 9 needs 2 bytes; rounding down would lose
      // the last pixel.
      return (width + 7) / 8;
    case FT_PIXEL_MODE_GRAY2:
      return (width + 3) / 4;
    case FT_PIXEL_MODE_GRAY4:
      return (width + 1) / 2;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
      return width;
    default:
      return 0;
  }
}

// Colour is white even where alpha is zero, so filtering at a glyph's edge blends only coverage
// and brings in no dark fringe. Nothing is checked here: callers must pass a rectangle inside the
// CPU copy.
void FontFillWhite(GPUTexture* t, int32_t left, int32_t top, int32_t width, int32_t height) {
  for (int32_t r = top; r < top + height; ++r) {
    uint8_t* p = t->cpuCopy + (size_t(r) * size_t(t->width) + size_t(left)) * 4;
    for (int32_t c = 0; c < width; ++c, p += 4) {
      p[0] = 255;
      p[1] = 255;
      p[2] = 255;
      p[3] = 0;
    }
  }
}

}  // namespace

bool Font_AddAntialias() { return g_fontAddAntialias; }
void Font_SetAddAntialias(bool on) { g_fontAddAntialias = on; }
int32_t Font_CacheSizeSetting() { return BuiltinVars.fontTexturePageSize; }

void GlyphCache_CloseFace(FT_FaceRec_* face) {
  if (face != nullptr) FT_Done_Face(face);
}

// Starts from the setting and halves it while the texture would hold more than four cells per
// code. Setting 2048, line height 28, advance 28 and 99 codes give cells of 32 by 32 and a limit
// of 400: 2048 would hold 4096 and 1024 would hold 1024, so the result is 512, which holds 256.
int32_t GlyphCache_TextureSize(int32_t setting, int32_t lineHeight, int32_t maxAdvance, int32_t codes) {
  int64_t v = std::clamp<int64_t>(setting, 1, 16384);
  // At least 1, so that a zero or negative metric cannot make the divisor zero or flip its sign.
  const int64_t a = std::max<int64_t>(int64_t(lineHeight) + 4, 1);
  const int64_t b = std::max<int64_t>(int64_t(maxAdvance) + 4, 1);
  const int64_t limit = 4 * (int64_t(std::max(codes, 0)) + 1);
  while (v > 1 && v * v / (a * b) > limit) v >>= 1;
  return static_cast<int32_t>(v);
}

// Expands one bitmap row to RGBA: white, with the coverage as alpha. The caller must have checked
// that src holds width pixels and that rgba has room for four bytes each.
bool GlyphCache_CoverageRow(int32_t mode, const uint8_t* src, int32_t width, uint8_t* rgba) {
  // Asked with a width of 1 so that 0 can only mean an unsupported mode; a width of 0 would give 0
  // for supported modes too.
  if (FontRowBytes(mode, 1) == 0) return false;
  for (int32_t i = 0; i < width; ++i) {
    uint8_t a = 0;
    switch (mode) {
      case FT_PIXEL_MODE_MONO:
        // The leftmost pixel is the highest bit of the byte, and the same holds for the packed
        // grey modes below.
        a = (src[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0;
        break;
      case FT_PIXEL_MODE_GRAY2:
        // Two bits give 0..3, and times 85 that spans 0..255; the four-bit mode uses 17 for the
        // same reason, 15 * 17 being 255.
        a = uint8_t(((src[i >> 2] >> (6 - 2 * (i & 3))) & 3) * 85);
        break;
      case FT_PIXEL_MODE_GRAY4:
        a = uint8_t(((src[i >> 1] >> (4 - 4 * (i & 1))) & 15) * 17);
        break;
      default:
        a = src[i];
        break;
    }
    uint8_t* p = rgba + 4 * size_t(i);
    p[0] = 255;
    p[1] = 255;
    p[2] = 255;
    p[3] = a;
  }
  return true;
}

// ---- the cache ---------------------------------------------------------------------------------

void GlyphCache::FreeCells() {
  // Glyph positions are not reset here. RebuildCells does that first; freeing the cells alone
  // would leave glyphs with x != -1 and no cell behind them.
  for (GlyphCacheCell* c = head; c != nullptr;) {
    GlyphCacheCell* next = c->next;
    delete c;
    c = next;
  }
  head = tail = nullptr;
  cellCount = 0;
}

// Lays the texture out afresh for the current cell size and forgets every cached image, so each
// glyph has to go through AddGlyph again before it has a cell.
void GlyphCache::RebuildCells() {
  // Quads still waiting in the batch sample the present images, so they must be drawn before the
  // cells are handed to other glyphs.
  VertexBuilder_Flush();
  for (GlyphCacheCell* c = head; c != nullptr; c = c->next) {
    if (c->glyph != nullptr) c->glyph->x = c->glyph->y = -1;
  }
  FreeCells();
  // The cell size is -1 until a glyph has been rendered; until then the cache simply has no cells.
  if (cellWidth <= 0 || cellHeight <= 0) return;
  const int64_t stepX = int64_t(cellWidth) + 2 * paddingX, stepY = int64_t(cellHeight) + 2 * paddingY;
  // At least one cell is made even when it does not fit the texture; AddGlyph's bounds test then
  // refuses to write to it.
  const int64_t count = std::max<int64_t>(1, (textureHeight / stepY) * (textureWidth / stepX));
  int64_t x = paddingX, y = paddingY;
  for (int64_t i = 0; i < count; ++i) {
    auto* c = new GlyphCacheCell();
    c->x = static_cast<int32_t>(x);
    c->y = static_cast<int32_t>(y);
    c->prev = tail;
    if (tail != nullptr) tail->next = c;
    tail = c;
    if (head == nullptr) head = c;
    x += stepX;
    // With width 256, cell 28 and padding 2 the step is 32: x runs 2, 34 and so on to 226, and 258
    // starts a new row. That is 8 cells a row, as the count above assumes.
    if (textureWidth - paddingX - cellWidth < x) {
      x = paddingX;
      y += stepY;
    }
  }
  cellCount = static_cast<int32_t>(count);
}

// Renders the glyph, enlarges the cells if it does not fit, takes over the tail cell, moves it to
// the head and copies the image in. Returns null when there are no cells; when the cell lies
// outside the texture it still returns the cell, but the glyph keeps x = y = -1.
GlyphCacheCell* GlyphCache::AddGlyph(FontGlyph* glyph, int32_t frame, bool antialiased) {
  FT_Face f = face;
  bool rendered = false;
  if (f != nullptr && FT_Load_Glyph(f, FT_Get_Char_Index(f, glyph->ch), FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(f->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
    rendered = true;
    // A second render turns the finished bitmap into a distance field. Its size, mode and pitch
    // are read only after this call, so the cell is sized for the final image.
    if (sdf) (void)FT_Render_Glyph(f->glyph, FT_RENDER_MODE_SDF);
  }
  const FT_Bitmap* bm = rendered ? &f->glyph->bitmap : nullptr;
  const int64_t rows = bm != nullptr ? std::min<int64_t>(bm->rows, kFontMetricLimit) : 0;
  const int64_t width = bm != nullptr ? std::min<int64_t>(bm->width, kFontMetricLimit) : 0;
  const int64_t bearingY = rendered ? f->glyph->metrics.horiBearingY : 0;
  if (rendered) {
    // Empty rows between the ascender line and the top of the glyph: ascender 1280 and bearing 896
    // leave 384, which is 6 pixels, so 14 bitmap rows need a cell 20 high.
    const int64_t top = std::max(0, FontRoundUp(int64_t(ascender) - bearingY));
    const int64_t needH = top + rows, needW = width;
    // Cells only grow. This has to happen before a cell is picked, because RebuildCells deletes
    // all of them.
    if (cellWidth < needW || cellHeight < needH) {
      cellWidth = static_cast<int32_t>(std::max<int64_t>(cellWidth, needW));
      cellHeight = static_cast<int32_t>(std::max<int64_t>(cellHeight, needH));
      RebuildCells();
    }
  }
  GlyphCacheCell* cell = tail;
  // Happens when no layout exists yet, for example when the first glyph fails to render or has a
  // bitmap of zero width.
  if (cell == nullptr) return nullptr;
  // With a single cell head and tail are the same, there is nothing to relink, and cell->prev
  // would be null.
  if (cell != head) {
    tail = cell->prev;
    tail->next = nullptr;
    cell->prev = nullptr;
    cell->next = head;
    head->prev = cell;
    head = cell;
  }
  if (cell->glyph != nullptr) {
    // Quads waiting in the batch may still sample the old image.
    if (cell->frame == frame) VertexBuilder_Flush();
    // The old owner must lose its position before the new one is set: if both are the same glyph,
    // the reverse order would wipe the position just assigned.
    cell->glyph->x = cell->glyph->y = -1;
  }
  cell->glyph = glyph;
  cell->frame = frame;
  glyph->x = FontClamp16(cell->x);
  glyph->y = FontClamp16(cell->y);

  // The area includes the padding, so clearing it also removes the old image from the border that
  // a quad samples around its glyph.
  const int64_t left = int64_t(cell->x) - paddingX, topEdge = int64_t(cell->y) - paddingY;
  const int64_t areaW = int64_t(cellWidth) + 2 * paddingX, areaH = int64_t(cellHeight) + 2 * paddingY;
  if (texture == nullptr || texture->cpuCopy == nullptr || left < 0 || topEdge < 0 || left + areaW > textureWidth ||
      topEdge + areaH > textureHeight || textureWidth > texture->width || textureHeight > texture->height) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are "
                           "%d,%d to %d,%d\n",
                           textureWidth, textureHeight, int(left), int(topEdge), int(left + areaW),
                           int(topEdge + areaH));
    glyph->x = glyph->y = -1;
    return cell;
  }
  FontFillWhite(texture, int32_t(left), int32_t(topEdge), int32_t(areaW), int32_t(areaH));
  if (rendered) {
    glyph->w = FontClamp16(width);
    glyph->shift = FontClamp16(FontRoundUp(f->glyph->metrics.horiAdvance));
    glyph->offset = FontClamp16(FontRoundUp(f->glyph->metrics.horiBearingX));
    // A glyph that rises above the ascender gives a negative value, say -3: yoffset then lifts the
    // quad by 3 and the bitmap starts at the cell's top row. Otherwise the gap becomes empty rows
    // inside the cell.
    int32_t t = FontRoundUp(int64_t(ascender) - bearingY);
    if (t < 0) {
      glyph->yoffset = FontClamp16(t);
      t = 0;
    }
    // The height counts the empty rows on top, so the quad can start at the line's top without a
    // yoffset.
    glyph->h = FontClamp16(t + rows);
    // Metrics and sizes were clamped separately, so the copy is cut to the cell rather than
    // relying on the bitmap to fit it.
    const int64_t copyRows = std::min<int64_t>(rows, int64_t(cellHeight) - t);
    const int64_t copyWidth = std::min<int64_t>(width, cellWidth);
    const int64_t rowBytes = FontRowBytes(bm->pixel_mode, width);
    // A bitmap whose rows do not hold its width, or that runs upwards, is left empty.
    if (rowBytes > 0 && bm->pitch > 0 && bm->pitch >= rowBytes && bm->buffer != nullptr) {
      for (int64_t r = 0; r < copyRows; ++r) {
        const uint8_t* src = bm->buffer + r * bm->pitch;
        uint8_t* dst =
            texture->cpuCopy + ((size_t(cell->y) + size_t(t + r)) * size_t(texture->width) + size_t(cell->x)) * 4;
        GlyphCache_CoverageRow(bm->pixel_mode, src, int32_t(copyWidth), dst);
      }
    }
  }
  GR_Texture_UpdateRegion(texture, int32_t(left), int32_t(topEdge), int32_t(areaW), int32_t(areaH));
  return cell;
}

// ---- the font ----------------------------------------------------------------------------------

CFontKvg::CFontKvg(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last) {
  // Has to come first, or it would overwrite the fields set below; LoadFontFile comes last because
  // it reads the name, size and range.
  SetDefaults();
  if (file != nullptr) {
    m_fontName = file;
    m_hasFontName = true;
  }
  m_size = size;
  m_bold = bold;
  m_italic = italic;
  m_first = std::max(first, 0);
  m_last = std::min(last, 255);
  m_charset = 0;
  m_antialias = g_fontAddAntialias ? 3 : 0;
  LoadFontFile();
}

void CFontKvg::LoadFontFile() {
  const char* name = m_fontName.c_str();
  if (!FontReadFile(name, &m_fileData)) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "FreeType :: unable to find font file %s\n", name);
    m_valid = false;
    return;
  }
  FT_Face face = nullptr;
  // FreeType does not copy the buffer: m_fileData must stay unchanged for as long as the face is
  // open.
  FT_Error err = FT_New_Memory_Face(Font_Library(), m_fileData.data(), FT_Long(m_fileData.size()), 0, &face);
  if (err != 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "FreeType :: error = %08x(%d) :: Unable to open font file %s\n",
                           unsigned(err), int(err), name);
    m_valid = false;
    return;
  }
  m_cache.face = face;
  // The size is in points, in 64ths, at 96 dots per inch: 12 points become 768 units, or 16
  // pixels. A negative size is taken as 0.
  const double height = std::clamp(double(m_size) * 64.0, 0.0, double(kFontMetricLimit) * 64.0);
  err = FT_Set_Char_Size(face, 0, FT_F26Dot6(height), 96, 96);
  if (err != 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "FreeType :: error = %08x(%d) :: Unable to set font pixel size\n",
                           unsigned(err), int(err));
    m_valid = false;
    return;
  }
  err = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (err != 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                           unsigned(err), int(err));
    m_valid = false;
    return;
  }
  const int64_t asc = std::clamp<int64_t>(face->size->metrics.ascender, -kFontMetricLimit * 64, kFontMetricLimit * 64);
  m_cache.ascender = static_cast<int32_t>(asc);

  // The character map, ascending; a map that does not ascend ends the walk.
  struct FontCode {
    uint32_t code;
    FT_UInt index;
  };
  std::vector<FontCode> codes;
  int32_t allCodes = 0;
  FT_UInt gi = 0;
  FT_ULong c = FT_Get_First_Char(face, &gi);
  FT_ULong previous = 0;
  bool any = false;
  // Codes must rise strictly, so a damaged map that repeats or goes back cannot loop for ever.
  while (gi != 0 && (!any || c > previous) && allCodes < 0x110000) {
    ++allCodes;
    // Larger codes do not fit the 16-bit FontGlyph::ch. They still count in allCodes, which sizes
    // the texture.
    if (c < 0x10000) codes.push_back({uint32_t(c), gi});
    previous = c;
    any = true;
    c = FT_Get_Next_Char(face, c, &gi);
  }

  // Added whatever the character map says, so a space has an advance even in a font that does not
  // map it.
  FontGlyph* space = NewGlyph(0);
  space->ch = 32;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
    space->shift = FontClamp16(FontRoundUp(face->glyph->metrics.horiAdvance));
  m_glyphs.push_back(space);

  const bool kerning = FT_HAS_KERNING(face);
  const auto lo = uint32_t(m_first), hi = uint32_t(m_last);
  std::vector<FontKerning> pairs;
  pairs.reserve(128);
  for (const FontCode& fc : codes) {
    (void)FT_Load_Glyph(face, fc.index, FT_LOAD_DEFAULT);
    // Copied by value, because the face has a single glyph slot that the next load overwrites.
    const FT_Glyph_Metrics m = face->glyph->metrics;
    pairs.clear();
    // Only codes in m_first..m_last get kerning, which bounds the pair search; glyphs are still
    // made for every code collected above.
    if (kerning && lo <= fc.code && fc.code <= hi) {
      for (const FontCode& o : codes) {
        if (o.code < lo || o.code > hi) continue;
        FT_Vector k;
        // The pair applies when o precedes this glyph: stored under o here.
        if (FT_Get_Kerning(face, o.index, fc.index, FT_KERNING_DEFAULT, &k) == 0 && k.x != 0)
          pairs.push_back({int16_t(o.code), FontClamp16(FontRoundUp(k.x))});
      }
    }
    FontGlyph* g = NewGlyph(int32_t(pairs.size()));
    g->ch = uint16_t(fc.code);
    g->x = -1;
    g->y = -1;
    g->w = FontClamp16(FontRoundUp(m.width));
    // Height from the ascender line down to the glyph's bottom: asc 1280, height 1152 and bearing
    // 896 make 1536, or 24 pixels. This is an estimate from the metrics until AddGlyph stores the
    // rendered size.
    g->h = FontClamp16(FontRoundUp(asc + m.height - m.horiBearingY));
    g->shift = FontClamp16(FontRoundUp(m.horiAdvance));
    g->offset = FontClamp16(FontRoundUp(m.horiBearingX));
    g->yoffset = 0;
    // The pairs lie directly behind the glyph in the same block, which NewGlyph was asked to size
    // for that many.
    if (!pairs.empty()) std::memcpy(g + 1, pairs.data(), pairs.size() * sizeof(FontKerning));
    m_glyphs.push_back(g);
  }
  // Stable, so if the font maps code 32 itself, the space made above stays ahead of it.
  std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                   [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
  ForgetQuickIndex();
  m_lineHeight = FontRoundUp(face->size->metrics.height);

  const int32_t side = GlyphCache_TextureSize(Font_CacheSizeSetting(), m_lineHeight,
                                              FontRoundUp(face->size->metrics.max_advance), allCodes);
  m_cache.spread = m_sdfSpread;
  const int32_t id = Font_Hooks.textureCreateEmpty != nullptr ? Font_Hooks.textureCreateEmpty(side, side) : -1;
  FontTexture t;
  if (id < 0 || Font_Hooks.textureForUse == nullptr || !Font_Hooks.textureForUse(id, &t) || t.gpu == nullptr ||
      t.gpu->cpuCopy == nullptr) {
    // The texture may exist and yet be unusable, for instance without a CPU copy, so it is
    // released here before its id is lost.
    if (id >= 0 && Font_Hooks.textureRelease) Font_Hooks.textureRelease(id);
    Clear();
    Error_Raise("Couldn't initialise glyph cache due to missing texture");
    return;
  }
  m_cache.texture = t.gpu;
  m_cache.textureId = id;
  m_cache.textureWidth = t.gpu->width;
  m_cache.textureHeight = t.gpu->height;
  // A size of -1 is smaller than any glyph, so the first one rendered always triggers the layout
  // of the cells.
  m_cache.cellWidth = m_cache.cellHeight = -1;
  FontFillWhite(t.gpu, 0, 0, t.gpu->width, t.gpu->height);
  m_cells.assign(m_glyphs.size(), nullptr);
  m_ownTexture = id;
}

// Does nothing for fonts without a face. A change of mode drops every cached image, since coverage
// and distance fields cannot be mixed in one cache.
void CFontKvg::EnableSDF(bool on) {
  if (m_cache.face == nullptr) return;
  m_sdfEnabled = on;
  if (on != m_cache.sdf) {
    m_cache.sdf = on;
    m_cache.RebuildCells();
  }
}

// The cells are rebuilt only while distance fields are on, because plain coverage does not depend
// on the spread; switching them on later rebuilds anyway.
void CFontKvg::SetSDFSpread(int32_t spread) {
  if (m_cache.face == nullptr) return;
  m_sdfSpread = spread;
  if (spread != m_cache.spread) {
    m_cache.spread = spread;
    if (m_cache.sdf) m_cache.RebuildCells();
  }
}

void CFontKvg::ResetGlyphCache() {
  if (m_cache.face != nullptr) m_cache.RebuildCells();
}

// Clearing the cache's pointer makes AddGlyph's bounds test refuse to write into a released
// texture, and the id of -1 makes a second call harmless. Cells and face are left alone.
void CFontKvg::FreeTexture() {
  if (m_ownTexture >= 0 && Font_Hooks.textureRelease) Font_Hooks.textureRelease(m_ownTexture);
  m_ownTexture = -1;
  m_cache.texture = nullptr;
  m_cache.textureId = -1;
}
