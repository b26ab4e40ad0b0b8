// Placeholder frames, lookup strips, noise, FreeType glyphs and page packing.
// Invariant: no image depends on anything but its arguments (the hash is
// FNV-1a over the name, the noise a fixed LCG), so pages are reproducible.
#include "tools/databuild/DataBuildArt.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// Goes through unsigned char so a byte of 0x80 or more is not sign-extended, which would make the
// colour depend on the platform's char. The product wraps modulo 2^32 by design.
uint32_t ArtHash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// Colours are 0xBBGGRR, so the low byte lands in red. A pixel outside the image is dropped, which
// lets callers draw digits, origins and oversized glyphs without clipping. It overwrites, never
// blends.
void ArtPut(ArtImage* img, int32_t x, int32_t y, uint32_t rgb, uint8_t alpha = 255) {
  if (x < 0 || y < 0 || x >= img->width || y >= img->height) return;
  uint8_t* p = img->rgba.data() + (size_t(y) * size_t(img->width) + size_t(x)) * 4;
  p[0] = uint8_t(rgb);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb >> 16);
  p[3] = alpha;
}

ArtImage ArtBlank(int32_t width, int32_t height) {
  ArtImage img;
  img.width = width;
  img.height = height;
  // Zero bytes make the image fully transparent; clearInside frames and glyph frames rely on that
  // for the pixels they do not draw.
  img.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  return img;
}

// 3x5 digits, one row of three bits per line, top line first.
const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Digits stand 4 columns apart, 3 for the digit and 1 for the gap. The number must not be
// negative: a minus sign would index outside kDigits.
void ArtDigits(ArtImage* img, int32_t x, int32_t y, int32_t number, uint32_t rgb) {
  const std::string text = std::to_string(number);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* d = kDigits[text[i] - '0'];
    for (int32_t row = 0; row < 5; ++row) {
      for (int32_t col = 0; col < 3; ++col) {
        // Bit 4 is the leftmost column, so a row value of 6 (110) lights columns 0 and 1.
        if (d[row] & (4 >> col)) ArtPut(img, x + int32_t(i) * 4 + col, y + row, rgb);
      }
    }
  }
}

}  // namespace

// The order of drawing matters: fill and border first, then the number, then the origin pixel,
// which stays visible even where it falls on the border or a digit.
ArtImage Art_Frame(const std::string& name, int32_t width, int32_t height, int32_t frame, int32_t xorigin,
                   int32_t yorigin, int32_t flat, bool clearInside) {
  ArtImage img = ArtBlank(width, height);
  if (flat >= 0) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) ArtPut(&img, x, y, uint32_t(flat) & 0xFFFFFFu);
    return img;
  }
  // The three low bytes of the hash give one channel each: seven bits plus 0x40, so a channel lies
  // in 0x40..0xBF.
  const uint32_t h = ArtHash(name);
  // Mid-range channels keep the black border and white digits readable.
  const uint32_t fill = (0x40 + (h & 0x7F)) | ((0x40 + ((h >> 8) & 0x7F)) << 8) | ((0x40 + ((h >> 16) & 0x7F)) << 16);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      if (border || !clearInside) ArtPut(&img, x, y, border ? 0x000000u : fill);
    }
  }
  ArtDigits(&img, 2, 2, frame, 0xFFFFFFu);
  ArtPut(&img, xorigin, yorigin, 0x0000FFu);  // red
  return img;
}

// The strip is a row of N x N tiles: red grows across a tile, green downwards, blue from tile to
// tile. With height 16 and no tint, pixel (35, 4) has x % 16 = 3, y = 4 and tile 2, which gives
// red 51, green 68 and blue 34.
ArtImage Art_LutStrip(int32_t width, int32_t height, uint32_t tint) {
  ArtImage img = ArtBlank(width, height);
  // At least 2, because n - 1 is a divisor below.
  const int32_t n = std::max(height, 2);
  // The tint has red in its high byte, the reverse of the 0xBBGGRR value that ArtPut takes, so the
  // channels are split here and reassembled below.
  const double tr = double((tint >> 16) & 0xFF) / 255.0, tg = double((tint >> 8) & 0xFF) / 255.0,
               tb = double(tint & 0xFF) / 255.0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The tile number is clamped so that columns past N * N keep full blue instead of exceeding
      // 1.
      const double r = double(x % n) / double(n - 1), g = double(y) / double(n - 1),
                   b = double(std::min(x / n, n - 1)) / double(n - 1);
      const uint32_t rgb = uint32_t(r * tr * 255.0 + 0.5) | (uint32_t(g * tg * 255.0 + 0.5) << 8) |
                           (uint32_t(b * tb * 255.0 + 0.5) << 16);
      ArtPut(&img, x, y, rgb);
    }
  }
  return img;
}

ArtImage Art_Noise(int32_t width, int32_t height, uint32_t seed) {
  ArtImage img = ArtBlank(width, height);
  uint32_t s = seed * 2654435761u + 1u;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // One step per pixel, row by row: changing the loop order would change the picture for the
      // same seed.
      s = s * 1664525u + 1013904223u;
      // The top byte is used because the low bits of a generator modulo 2^32 repeat after short
      // periods.
      const uint32_t v = s >> 24;
      ArtPut(&img, x, y, v | (v << 8) | (v << 16));
    }
  }
  return img;
}

// ---- FreeType ---------------------------------------------------------------------------

struct ArtFonts::Impl {
  std::string dir;
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> faces;

  // Returns a cached face, or starts FreeType on first use and opens the file. Failures are not
  // cached, so a later call tries again. The face stays owned by Impl.
  FT_Face Face(const std::string& name, std::string* error) {
    auto it = faces.find(name);
    if (it != faces.end()) return it->second;
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
      *error = "FreeType does not start";
      return nullptr;
    }
    FT_Face face = nullptr;
    const std::string path = dir + "/" + name + ".ttf";
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      *error = "font face \"" + name + "\" not found at " + path;
      return nullptr;
    }
    faces[name] = face;
    return face;
  }
};

ArtFonts::ArtFonts(std::string dir) : m_impl(new Impl) { m_impl->dir = std::move(dir); }

ArtFonts::~ArtFonts() {
  // Faces go before the library, since FT_Done_FreeType destroys the faces still open and would
  // leave these pointers dangling.
  for (auto& [name, face] : m_impl->faces) FT_Done_Face(face);
  if (m_impl->library != nullptr) FT_Done_FreeType(m_impl->library);
  delete m_impl;
}

bool ArtFonts::Render(const std::string& faceName, int32_t px, int32_t first, int32_t last, int32_t cellWidth,
                      std::vector<Glyph>* out, std::string* error) {
  FT_Face face = m_impl->Face(faceName, error);
  if (face == nullptr) return false;
  // The cached face keeps its last size and is shared with GlyphFrame, so the size is set on each
  // call. Width 0 means the same as the height.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(px, 1)));
  // FreeType metrics are in 1/64 pixel: 832 >> 6 is 13 pixels.
  const int32_t ascender = int32_t(face->size->metrics.ascender >> 6);
  for (int32_t ch = first; ch <= last; ++ch) {
    // A code that fails to load is skipped, so the list can be shorter than the range; callers
    // must go by Glyph::ch, not by position.
    if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER) != 0) continue;
    // The slot belongs to the face and the next load overwrites it, hence the copy into an image
    // of our own.
    const FT_GlyphSlot g = face->glyph;
    Glyph glyph;
    glyph.ch = uint16_t(ch);
    glyph.image = ArtBlank(int32_t(g->bitmap.width), int32_t(g->bitmap.rows));
    for (int32_t y = 0; y < glyph.image.height; ++y) {
      for (int32_t x = 0; x < glyph.image.width; ++x) {
        ArtPut(&glyph.image, x, y, 0xFFFFFFu, g->bitmap.buffer[y * g->bitmap.pitch + x]);
      }
    }
    glyph.left = g->bitmap_left;
    // bitmap_top counts upwards from the baseline; subtracting it from the ascender gives the
    // distance down from the line top, as 13 - 10 = 3.
    glyph.top = ascender - g->bitmap_top;
    glyph.advance = cellWidth > 0 ? cellWidth : int32_t(g->advance.x >> 6);
    out->push_back(std::move(glyph));
  }
  return true;
}

bool ArtFonts::GlyphFrame(const std::string& faceName, uint32_t ch, int32_t width, int32_t height, ArtImage* out,
                          std::string* error) {
  FT_Face face = m_impl->Face(faceName, error);
  if (face == nullptr) return false;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(height, 1)));
  *out = ArtBlank(width, height);
  // A glyph that does not load leaves the frame transparent and still counts as success; only a
  // missing face is an error.
  if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER) != 0) return true;
  const FT_GlyphSlot g = face->glyph;
  // Centres the bitmap itself, not its baseline or advance: 9 pixels in a frame of 16 start at 3.
  // A larger glyph is cropped by ArtPut.
  const int32_t ox = (width - int32_t(g->bitmap.width)) / 2;
  const int32_t oy = (height - int32_t(g->bitmap.rows)) / 2;
  for (int32_t y = 0; y < int32_t(g->bitmap.rows); ++y) {
    for (int32_t x = 0; x < int32_t(g->bitmap.width); ++x) {
      const uint8_t a = g->bitmap.buffer[y * g->bitmap.pitch + x];
      if (a != 0) ArtPut(out, ox + x, oy + y, 0xFFFFFFu, a);
    }
  }
  return true;
}

// ---- packing ------------------------------------------------------------------------------

bool Art_Pack(const std::vector<const ArtImage*>& images, int32_t pageSize, std::vector<ArtPlacement>* placements,
              int32_t* pageCount, std::string* error, const std::vector<bool>* ownPage) {
  auto own = [&](size_t i) { return ownPage != nullptr && i < ownPage->size() && (*ownPage)[i]; };
  placements->assign(images.size(), ArtPlacement{});
  std::vector<size_t> order(images.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // The sort must be stable, or images of equal height could change places between standard
  // libraries and alter the pages.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return images[a]->height > images[b]->height; });
  // Page -1 means no shared page yet, so a set made only of own-page images starts at page 0.
  int32_t page = -1, x = 0, y = 0, shelf = 0;
  for (size_t i : order) {
    const int32_t w = images[i]->width, h = images[i]->height;
    // Empty images keep page -1, which Art_ComposePages skips; own-page images wait for the second
    // pass.
    if (w == 0 || h == 0 || own(i)) continue;
    if (w > pageSize || h > pageSize) {
      *error = "an image of " + std::to_string(w) + "x" + std::to_string(h) + " does not fit a page";
      return false;
    }
    if (page < 0) page = 0;
    // Starts a new shelf below the tallest image of this one. On a page of 100, a 60x40 image
    // moves x to 61; a 50x30 one then ends at 111, so it goes to (0, 41).
    if (x + w > pageSize) {
      y += shelf + 1;
      x = 0;
      shelf = 0;
    }
    // Tested after the shelf change, since the new shelf may be what runs off the bottom.
    if (y + h > pageSize) {
      ++page;
      x = y = shelf = 0;
    }
    (*placements)[i] = ArtPlacement{page, x, y};
    x += w + 1;
    shelf = std::max(shelf, h);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    if (!own(i) || images[i]->width == 0 || images[i]->height == 0) continue;
    if (images[i]->width > pageSize || images[i]->height > pageSize) {
      *error = "an image of " + std::to_string(images[i]->width) + "x" + std::to_string(images[i]->height) +
               " does not fit a page";
      return false;
    }
    (*placements)[i] = ArtPlacement{++page, 0, 0};
  }
  *pageCount = page + 1;
  return true;
}

std::vector<ArtImage> Art_ComposePages(const std::vector<const ArtImage*>& images,
                                       const std::vector<ArtPlacement>& placements, int32_t pageCount, int32_t pageSize,
                                       const std::vector<bool>* ownPage) {
  std::vector<ArtImage> pages;
  std::vector<std::pair<int32_t, int32_t>> sizes(size_t(std::max(pageCount, 0)), {pageSize, pageSize});
  for (size_t i = 0; ownPage != nullptr && i < images.size() && i < ownPage->size(); ++i) {
    if ((*ownPage)[i] && placements[i].page >= 0)
      sizes[size_t(placements[i].page)] = {images[i]->width, images[i]->height};
  }
  for (const auto& [w, h] : sizes) pages.push_back(ArtBlank(w, h));
  for (size_t i = 0; i < images.size(); ++i) {
    const ArtPlacement& at = placements[i];
    if (at.page < 0) continue;
    const ArtImage& src = *images[i];
    ArtImage& dst = pages[size_t(at.page)];
    for (int32_t y = 0; y < src.height; ++y) {
      // Rows are copied without clipping, so the placements must come from Art_Pack for these same
      // images, page size and ownPage list.
      std::copy_n(src.rgba.data() + size_t(y) * size_t(src.width) * 4, size_t(src.width) * 4,
                  dst.rgba.data() + (size_t(at.y + y) * size_t(dst.width) + size_t(at.x)) * 4);
    }
  }
  return pages;
}
