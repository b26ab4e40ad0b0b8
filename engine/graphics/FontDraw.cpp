// Glyph runs: one line of code points turned into glyph quads (atlas fonts)
// or sprite frames (sprite fonts) along a pen. Invariants: a quad's texture
// rectangle is its glyph image grown by one pixel on every side; quads are
// written TL, TR, BR, BR, BL, TL; when the batch refuses room the rest of the
// line is dropped; nothing is drawn for a font without a texture; quads are
// reserved so that batches break where one reservation per quad breaks them.
#include <cmath>

#include "engine/graphics/Font.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"

namespace {

// Pi over 180: the drawing methods take angles in degrees, std::cos and std::sin take radians, so
// 90 becomes about 1.5708.
constexpr float kFontDegToRad = 0.017453292f;

// Replaces the top byte of the colour with alpha scaled to 0..255; whatever that byte held before
// is discarded. The cast truncates, so 0.5 gives 127.5 and then 0x7F.
uint32_t FontAlphaColour(uint32_t colour, float alpha) {
  const float a = alpha * 255.0f;
  // The range is tested before the cast because converting a float that does not fit an int32_t is
  // undefined. The negated comparison also sends NaN to 0.
  int32_t byte = !(a >= 0.0f) ? 0 : (a >= 256.0f ? 255 : static_cast<int32_t>(a));
  if (byte > 255) byte = 255;
  return (colour & 0xFFFFFFu) | (static_cast<uint32_t>(byte) << 24);
}

// Gives one colour per corner in the order TL, TR, BR, BL, the order of the cx and cy arrays. With
// GR_CornerIds set, bits 0 and 16 are overwritten with the corner's number: 0xFF808080 becomes
// 0xFF808080, 0xFF808081, 0xFF818080 and 0xFF818081.
void FontCornerColours(uint32_t c, uint32_t out[4]) {
  if (!GR_CornerIds) {
    out[0] = out[1] = out[2] = out[3] = c;
    return;
  }
  out[0] = c & ~0x10001u;
  // Bit 0 was cleared on the line above, so adding 1 sets it and cannot carry into the next bits.
  out[1] = out[0] + 1;
  out[2] = (c & ~1u) | 0x10000u;
  out[3] = c | 0x10001u;
}

// The pen in line space: (along, across) mapped by the angle about the start.
struct FontPen {
  // cs and sn are the cosine and sine of the line's angle, fixed for the whole line; 1 and 0 make
  // the mapping a plain shift.
  float x, y, cs, sn;
  // A positive angle turns the line towards smaller y: with cs 0 and sn 1 (90 degrees), Move(10,
  // 0) takes 10 off y and leaves x alone.
  void Move(float along, float across) {
    x += along * cs + across * sn;
    y += -along * sn + across * cs;
  }
  // Maps an offset from the pen without moving it, with the same rotation as Move, so a glyph's
  // corners turn together with the advance.
  float AtX(float lx, float ly) const { return x + lx * cs + ly * sn; }
  float AtY(float lx, float ly) const { return y - lx * sn + ly * cs; }
};

// Vertex room for a line's glyph quads. While the open batch takes the rest
// of the line as it stands, the whole rest is reserved at once; otherwise one
// quad is, which may flush. Each quad thus lands where a reservation of its
// own would put it, and batches break at the same quads.
class QuadRoom {
 public:
  // quads: how many quads the line writes, or -1 when not known beforehand.
  QuadRoom(GPUTexture* texture, int32_t quads) : m_texture(texture), m_quads(quads) {}
  // Returns room for the six vertices of one quad, or null when the batch has none, which callers
  // must treat as the end of the line. With ten quads to go it first asks to append 60 vertices;
  // if refused it reserves 6 and the next call tries 54.
  GR_Vertex24* Next() {
    // A count of -1 or 1 skips the run: an unknown count cannot be reserved ahead, and a single
    // quad gains nothing from it.
    if (m_run == 0 && m_quads > 1) {
      m_at = static_cast<GR_Vertex24*>(
          VertexBuilder_ReserveAppend(kPrim_TriangleList, m_texture, kVF_TextureColourPosition, m_quads * 6, m_quads));
      if (m_at != nullptr) m_run = m_quads;
    }
    // Lowered only after the run was sized, since that size must include the quad being handed out
    // now. An unknown count stays at -1.
    if (m_quads > 0) --m_quads;
    if (m_run > 0) {
      --m_run;
      GR_Vertex24* v = m_at;
      m_at += 6;
      return v;
    }
    return static_cast<GR_Vertex24*>(
        VertexBuilder_Reserve(kPrim_TriangleList, m_texture, kVF_TextureColourPosition, 6));
  }

 private:
  GPUTexture* m_texture;
  // Quads not yet handed out, including those already reserved in the run.
  int32_t m_quads;
  int32_t m_run = 0;  // quads left in the reserved run
  // First vertex of the run not yet handed out; meaningful only while m_run is above zero.
  GR_Vertex24* m_at = nullptr;
};

}  // namespace

// The count must match what the drawing loop writes, because QuadRoom may reserve that many quads
// at once and hand them out in order; a count too high would leave reserved vertices unwritten.
int32_t CFontKvg::LineQuads(const uint32_t* line) {
  // A run-time font may render a glyph into its cache while drawing, which
  // is device work between two quads: its quads are reserved one by one.
  if (m_cache.face != nullptr || m_spriteIndex >= 0) return -1;
  int32_t quads = 0;
  for (const uint32_t* p = line; *p != 0; ++p) {
    const FontGlyph* g = GetGlyph(*p, false);
    // The same test as in the drawing loops: a glyph with zero width or height has no image, so it
    // only advances the pen and takes no room.
    if (g != nullptr && g->w * g->h > 0) ++quads;
  }
  return quads;
}

// Finds the texture to sample and where the font's image starts in it. A font placed on a shared
// page uses the page's texture and the entry's position there; otherwise its own texture is used
// from 0, 0. On false the callers draw nothing.
bool CFontKvg::AtlasTexture(FontTexture* out, float* pageX, float* pageY) const {
  int32_t id = m_ownTexture;
  *pageX = *pageY = 0.0f;
  if (m_pageEntry != nullptr) {
    id = m_pageEntry->texture;
    *pageX = m_pageEntry->x;
    *pageY = m_pageEntry->y;
  }
  if (id < 0 || Font_Hooks.textureForUse == nullptr) return false;
  return Font_Hooks.textureForUse(id, out) && out->gpu != nullptr;
}

void CFontKvg::GlyphQuad(GR_Vertex24* v, const FontTexture& t, float pageX, float pageY, const FontGlyph* g,
                         const float cx[4], const float cy[4], const uint32_t colours[4]) const {
  // Glyph positions are relative to the font's own image, so the page offset is added first. With
  // page offset 0, g->x 10 and g->w 8, the rectangle runs from 9 to 19: the 8 pixels plus one on
  // each side.
  const float left = pageX + float(g->x) - 1.0f, top = pageY + float(g->y) - 1.0f;
  const float u0 = left * t.texelWidth, v0 = top * t.texelHeight;
  const float u1 = (left + float(g->w) + 2.0f) * t.texelWidth, v1 = (top + float(g->h) + 2.0f) * t.texelHeight;
  const float z = GR_Depth;
  // Built apart and stored whole: copying v[2] and v[0] back out of the
  // staging block would read stores not yet retired, which stalls.
  const GR_Vertex24 tl{u0, v0, colours[0], cx[0], cy[0], z}, tr{u1, v0, colours[1], cx[1], cy[1], z};
  const GR_Vertex24 br{u1, v1, colours[2], cx[2], cy[2], z}, bl{u0, v1, colours[3], cx[3], cy[3], z};
  v[0] = tl;
  v[1] = tr;
  v[2] = br;
  v[3] = br;
  v[4] = bl;
  v[5] = tl;
}

// Walks the line with an unrotated pen: fetch the glyph, kern against the one before, draw, then
// advance by its shift. The font's own m_scaleX and m_scaleY apply.
void CFontKvg::Draw(const uint32_t* line, float x, float y, uint32_t colour, float alpha) {
  if (line == nullptr) return;
  uint32_t colours[4];
  FontCornerColours(FontAlphaColour(colour, alpha), colours);
  y -= float(m_ascenderOffset) * m_scaleY;
  // With distance fields on, images are placed this much further left and up, so that the border
  // around the outline does not push the glyph away from the pen.
  const float s = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
  const bool sprite = m_spriteIndex >= 0;
  FontTexture t;
  float px = 0, py = 0;
  // A sprite font leaves t unset; that is harmless to the room below, since the sprite branch
  // never asks it for a quad.
  if (!sprite && !AtlasTexture(&t, &px, &py)) return;
  QuadRoom room(t.gpu, LineQuads(line));
  const FontGlyph* previous = nullptr;
  for (const uint32_t* p = line; *p != 0; ++p) {
    const FontGlyph* g = GetGlyph(*p, true);
    // A code without a glyph takes no width here and also breaks the kerning chain, so the next
    // glyph is not kerned against the one before the gap.
    if (g == nullptr) {
      previous = nullptr;
      continue;
    }
    // Kerning pairs are kept with the right-hand glyph and looked up by the left-hand code, so a
    // glyph without pairs needs no search.
    if (previous != nullptr && g->kerningCount > 0) {
      if (const FontKerning* k = FindKerning(previous->ch, g)) x += float(k->amount) * m_scaleX;
    }
    if (sprite) {
      // In a sprite font g->w holds the frame to draw, not a width, and a space only moves the
      // pen. The hook gets the plain colour and alpha, not the corner colours.
      if (g->ch != 32 && Font_Hooks.spriteDraw != nullptr)
        Font_Hooks.spriteDraw(m_spriteIndex, g->w, x + float(g->offset) * m_scaleX, y + float(g->yoffset) * m_scaleY,
                              m_scaleX, m_scaleY, 0.0f, colour, alpha);
    } else if (g->w * g->h > 0) {
      // At scale 1 with x 100, offset 2, no spread and g->w 8, l is 101 and r is 111, matching the
      // ten texture pixels GlyphQuad samples.
      const float l = x + (float(g->offset) - s) * m_scaleX - 1.0f, top = y + (float(g->yoffset) - s) * m_scaleY - 1.0f;
      const float r = l + float(g->w + 2) * m_scaleX, b = top + float(g->h + 2) * m_scaleY;
      const float cx[4] = {l, r, r, l}, cy[4] = {top, top, b, b};
      GR_Vertex24* v = room.Next();
      if (v == nullptr) return;
      GlyphQuad(v, t, px, py, g, cx, cy, colours);
    }
    x += float(g->shift) * m_scaleX;
    previous = g;
  }
}

// Like Draw, but adds spacing after each glyph, and the vertical shift happens only when
// alignToAscender is set. Spacing and spaceExtra are added as given, not multiplied by the font's
// scale.
void CFontKvg::DrawSpaced(const uint32_t* line, float x, float y, uint32_t colour, float alpha, float spacing,
                          float spaceExtra, const FontEffects*, bool alignToAscender) {
  if (line == nullptr) return;
  uint32_t colours[4];
  FontCornerColours(FontAlphaColour(colour, alpha), colours);
  if (alignToAscender) y += float(m_lineHeight - m_ascender - m_ascenderOffset) * m_scaleY;
  const float s = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
  const bool sprite = m_spriteIndex >= 0;
  FontTexture t;
  float px = 0, py = 0;
  FontSpriteInfo info;
  if (sprite) {
    if (Font_Hooks.spriteInfo == nullptr || !Font_Hooks.spriteInfo(m_spriteIndex, &info)) return;
    x += float(info.xOrigin) * m_scaleX;
    y += float(info.yOrigin) * m_scaleY;
  } else if (!AtlasTexture(&t, &px, &py)) {
    return;
  }
  QuadRoom room(t.gpu, LineQuads(line));
  const FontGlyph* previous = nullptr;
  for (const uint32_t* p = line; *p != 0; ++p) {
    const FontGlyph* g = GetGlyph(*p, true);
    if (g == nullptr) {
      previous = nullptr;
      // In an atlas font a missing glyph still takes its spacing: with spacing 2 and spaceExtra 5,
      // a space the font lacks moves the pen by 7. A sprite font moves it by nothing.
      if (!sprite) {
        x += spacing;
        if (*p == 32) x += spaceExtra;
      }
      continue;
    }
    if (previous != nullptr && g->kerningCount > 0) {
      if (const FontKerning* k = FindKerning(previous->ch, g)) x += float(k->amount) * m_scaleX;
    }
    if (sprite) {
      if (g->ch != 32 && Font_Hooks.spriteDraw != nullptr)
        Font_Hooks.spriteDraw(m_spriteIndex, g->w, x + float(g->offset) * m_scaleX, y + float(g->yoffset) * m_scaleY,
                              m_scaleX, m_scaleY, 0.0f, colour, alpha);
      x += float(g->shift) * m_scaleX + spacing;
    } else {
      if (g->w * g->h > 0) {
        const float l = x + (float(g->offset) - s) * m_scaleX - 1.0f, top = y + float(g->yoffset) - s - 1.0f;
        const float r = l + float(g->w + 2) * m_scaleX, b = top + float(g->h + 2) * m_scaleY;
        const float cx[4] = {l, r, r, l}, cy[4] = {top, top, b, b};
        GR_Vertex24* v = room.Next();
        if (v == nullptr) return;
        GlyphQuad(v, t, px, py, g, cx, cy, colours);
      }
      x += float(g->shift) * m_scaleX + spacing;
      // Added on top of shift and spacing, so a space with shift 6 at scale 1, spacing 2 and
      // spaceExtra 5 moves the pen by 13.
      if (*p == 32) x += spaceExtra;
    }
    previous = g;
  }
}

// Takes its scales and its angle in degrees from the caller and ignores m_scaleX and m_scaleY. The
// glyph's corners are worked out in line space first and then turned about the pen.
void CFontKvg::DrawTransformed(const uint32_t* line, float x, float y, float xs, float ys, float angle, uint32_t colour,
                               float alpha) {
  if (line == nullptr) return;
  uint32_t colours[4];
  FontCornerColours(FontAlphaColour(colour, alpha), colours);
  const float s = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
  const bool sprite = m_spriteIndex >= 0;
  FontTexture t;
  float px = 0, py = 0;
  if (!sprite && !AtlasTexture(&t, &px, &py)) return;
  const bool rotated = std::fabs(angle) >= 0.001f;
  const float a = angle * kFontDegToRad;
  FontPen pen{x, y, rotated ? std::cos(a) : 1.0f, rotated ? std::sin(a) : 0.0f};
  // Applied through the pen rather than to y, so the vertical shift turns with the line.
  pen.Move(0.0f, -float(m_ascenderOffset) * ys);
  QuadRoom room(t.gpu, LineQuads(line));
  const FontGlyph* previous = nullptr;
  for (const uint32_t* p = line; *p != 0; ++p) {
    const FontGlyph* g = GetGlyph(*p, true);
    // Unlike in Draw, previous is kept, so kerning is looked up across a code that has no glyph.
    if (g == nullptr) continue;
    if (previous != nullptr && g->kerningCount > 0) {
      if (const FontKerning* k = FindKerning(previous->ch, g)) pen.Move(float(k->amount) * xs, 0.0f);
    }
    if (sprite) {
      if (g->ch != 32 && Font_Hooks.spriteDraw != nullptr) {
        const float lx = float(g->offset) * xs, ly = float(g->yoffset) * ys;
        Font_Hooks.spriteDraw(m_spriteIndex, g->w, pen.AtX(lx, ly), pen.AtY(lx, ly), xs, ys, angle, colour, alpha);
      }
    } else if (g->w * g->h > 0) {
      // The one-pixel border is scaled with the glyph: with offset 2, g->w 8, no spread and xs 2,
      // the quad runs from 2 to 22 and the image itself from 4 to 20.
      const float lx = (float(g->offset) - s - 1.0f) * xs, ly = (float(g->yoffset) - s - 1.0f) * ys;
      const float w = float(g->w + 2) * xs, h = float(g->h + 2) * ys;
      float cx[4], cy[4];
      if (!rotated) {
        // Unrotated: the exact sums, so an angle below the threshold draws as 0.
        const float l = pen.x + lx, top = pen.y + ly;
        cx[0] = cx[3] = l;
        cx[1] = cx[2] = l + w;
        cy[0] = cy[1] = top;
        cy[2] = cy[3] = top + h;
      } else {
        const float lxs[4] = {lx, lx + w, lx + w, lx}, lys[4] = {ly, ly, ly + h, ly + h};
        for (int k = 0; k < 4; ++k) {
          cx[k] = pen.AtX(lxs[k], lys[k]);
          cy[k] = pen.AtY(lxs[k], lys[k]);
        }
      }
      GR_Vertex24* v = room.Next();
      if (v == nullptr) return;
      GlyphQuad(v, t, px, py, g, cx, cy, colours);
    }
    pen.Move(float(g->shift) * xs, 0.0f);
    previous = g;
  }
}

// Spreads four colours over the whole line, c1 at top left, c2 top right, c3 bottom right and c4
// bottom left. Each glyph gets the slice of that gradient its advance covers.
void CFontKvg::DrawColour(const uint32_t* line, float x, float y, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) {
  if (line == nullptr) return;
  const float total = float(TextWidth(line, 0));
  const float s = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
  y -= float(m_ascenderOffset) * m_scaleY;
  const bool sprite = m_spriteIndex >= 0;
  FontSpriteInfo info;
  if (sprite) {
    if (Font_Hooks.spriteInfo == nullptr || !Font_Hooks.spriteInfo(m_spriteIndex, &info)) return;
    x -= float(info.xOrigin) * m_scaleX;
    y -= float(info.yOrigin) * m_scaleY;
  } else if (m_pageEntry == nullptr && m_ownTexture < 0) {
    return;
  }
  float sum = 0.0f;
  const FontGlyph* previous = nullptr;
  for (const uint32_t* p = line; *p != 0; ++p) {
    const FontGlyph* g = GetGlyph(*p, true);
    if (g == nullptr) continue;
    if (previous != nullptr && g->kerningCount > 0) {
      if (const FontKerning* k = FindKerning(previous->ch, g)) x += float(k->amount) * m_scaleX;
    }
    const float advance = float(g->shift) * m_scaleX;
    // The left and right edges of the glyph as fractions of the line: total 100, sum 20 and
    // advance 10 give 0.2 and 0.3. A line of zero width uses 0 for both instead of dividing by
    // zero.
    const double f0 = total != 0.0f ? double(sum / total) : 0.0,
                 f1 = total != 0.0f ? double((sum + advance) / total) : 0.0;
    const uint32_t tl = Colour_Merge(c1, c2, f0), tr = Colour_Merge(c1, c2, f1);
    const uint32_t br = Colour_Merge(c4, c3, f1), bl = Colour_Merge(c4, c3, f0);
    if (sprite) {
      if (g->ch != 32 && Font_Hooks.spriteDrawGeneral != nullptr)
        Font_Hooks.spriteDrawGeneral(m_spriteIndex, g->w, 0.0f, 0.0f, float(info.width), float(info.height),
                                     x + float(g->offset) * m_scaleX, y + float(g->yoffset) * m_scaleY, m_scaleX,
                                     m_scaleY, 0.0f, tl, tr, br, bl, alpha);
    } else if (g->w * g->h > 0) {
      const float gx = x + float(g->offset) - s - 1.0f, gy = y + float(g->yoffset) - s - 1.0f;
      const float left = float(g->x) - 1.0f, top = float(g->y) - 1.0f;
      const float w = float(g->w + 2), h = float(g->h + 2);
      // The entry hook receives coordinates relative to the entry, so its page position is not
      // added here as it is in GlyphQuad.
      if (m_pageEntry != nullptr) {
        if (Font_Hooks.drawEntryGeneral != nullptr)
          Font_Hooks.drawEntryGeneral(m_pageEntry, left, top, w, h, gx, gy, m_scaleX, m_scaleY, 0.0f, tl, tr, br, bl,
                                      alpha);
      } else if (Font_Hooks.drawTextureGeneral != nullptr) {
        Font_Hooks.drawTextureGeneral(m_ownTexture, left, top, w, h, gx, gy, 1.0f, 1.0f, 0.0f, tl, tr, br, bl, alpha);
      }
    }
    x += advance;
    sum += advance;
    previous = g;
  }
}

// The gradient of DrawColour along the turned pen of DrawTransformed. The sprite hook is given the
// angle in degrees, the two atlas hooks in radians.
void CFontKvg::DrawTransformedColour(const uint32_t* line, float x, float y, float xs, float ys, float angle,
                                     uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (line == nullptr) return;
  const float total = float(TextWidth(line, 0));
  const float s = m_sdfEnabled ? float(m_sdfSpread) : 0.0f;
  const float a = angle * kFontDegToRad;
  FontPen pen{x, y, std::cos(a), std::sin(a)};
  pen.Move(0.0f, -float(m_ascenderOffset) * ys);
  const bool sprite = m_spriteIndex >= 0;
  FontSpriteInfo info;
  if (sprite) {
    if (Font_Hooks.spriteInfo == nullptr || !Font_Hooks.spriteInfo(m_spriteIndex, &info)) return;
    pen.Move(-float(info.xOrigin) * xs, -float(info.yOrigin) * xs);
  } else if (m_pageEntry == nullptr && m_ownTexture < 0) {
    return;
  }
  float sum = 0.0f;
  const FontGlyph* previous = nullptr;
  for (const uint32_t* p = line; *p != 0; ++p) {
    const FontGlyph* g = GetGlyph(*p, true);
    if (g == nullptr) continue;
    if (previous != nullptr && g->kerningCount > 0) {
      if (const FontKerning* k = FindKerning(previous->ch, g)) pen.Move(float(k->amount) * xs, 0.0f);
    }
    // Progress through the gradient is measured with the font's own scale while the pen moves by
    // xs. The total does not depend on xs either, so stretching the line leaves the colour
    // fractions alone.
    const float advance = float(g->shift) * m_scaleX;
    const double f0 = total != 0.0f ? double(sum / total) : 0.0,
                 f1 = total != 0.0f ? double((sum + advance) / total) : 0.0;
    const uint32_t tl = Colour_Merge(c1, c2, f0), tr = Colour_Merge(c1, c2, f1);
    const uint32_t br = Colour_Merge(c4, c3, f1), bl = Colour_Merge(c4, c3, f0);
    if (sprite) {
      if (g->ch != 32) {
        const float lx = float(g->offset) * xs, ly = float(g->yoffset) * ys;
        if (Font_Hooks.spriteDrawGeneral != nullptr)
          Font_Hooks.spriteDrawGeneral(m_spriteIndex, g->w, 0.0f, 0.0f, float(info.width), float(info.height),
                                       pen.AtX(lx, ly), pen.AtY(lx, ly), xs, ys, angle, tl, tr, br, bl, alpha);
        sum += advance;
      }
    } else {
      if (g->w * g->h > 0) {
        const float lx = (float(g->offset) - s - 1.0f) * xs, ly = float(g->yoffset) * xs - (s + 1.0f) * ys;
        const float left = float(g->x) - 1.0f, top = float(g->y) - 1.0f;
        const float w = float(g->w + 2), h = float(g->h + 2);
        if (m_pageEntry != nullptr) {
          if (Font_Hooks.drawEntryGeneral != nullptr)
            Font_Hooks.drawEntryGeneral(m_pageEntry, left, top, w, h, pen.AtX(lx, ly), pen.AtY(lx, ly), xs, ys, a, tl,
                                        tr, br, bl, alpha);
        } else if (Font_Hooks.drawTextureGeneral != nullptr) {
          Font_Hooks.drawTextureGeneral(m_ownTexture, left, top, w, h, pen.AtX(lx, ly), pen.AtY(lx, ly), xs, ys, a, tl,
                                        tr, br, bl, alpha);
        }
      }
      sum += advance;
    }
    pen.Move(float(g->shift) * xs, 0.0f);
    previous = g;
  }
}
