// Writes the built-in font's source file: a 256 x 128 RGBA atlas (white, alpha
// = coverage) of codes 32 to 127 of DejaVu Sans Mono at 15 pixels (a 9-pixel
// advance), as PNG bytes, and its glyph table. Each image runs from the line
// top (baseline at 17) to the bottom of its ink, horizontally over its ink;
// space, 'A' and 'g' keep the places the engine's default record gives them
// (and 'g' its offset of 1, which centres its 8-pixel image in the 9-pixel
// advance), the rest are packed first-fit on 22-pixel shelves in code order.
// Usage: font_atlas_tool <font file> <output .cpp>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 128, kBaseline = 17, kShelf = 22, kGap = 2;

struct AtlasGlyph {
  int ch, x = -1, y = -1, w = 0, h = 0, shift = 0, offset = 0;
  std::vector<uint8_t> alpha;  // w x h
};

struct Shelf {
  int y;
  std::vector<std::pair<int, int>> used;  // [left, right) with the gap included
};

bool Fits(const Shelf& s, int x, int w) {
  if (x + w > kWidth - kGap) return false;
  for (const auto& u : s.used) {
    if (x < u.second && u.first < x + w + kGap) return false;
  }
  return true;
}

void Place(std::vector<Shelf>& shelves, AtlasGlyph& g) {
  for (Shelf& s : shelves) {
    for (int x = kGap; x + g.w <= kWidth - kGap; ++x) {
      if (Fits(s, x, g.w)) {
        g.x = x;
        g.y = s.y;
        s.used.push_back({x, x + g.w + kGap});
        return;
      }
    }
  }
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: font_atlas_tool <font file> <output .cpp>\n");
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, 15) != 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<AtlasGlyph> glyphs;
  for (int ch = 32; ch <= 127; ++ch) {
    AtlasGlyph g;
    g.ch = ch;
    if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER) != 0) return 1;
    const FT_GlyphSlot slot = face->glyph;
    g.shift = int((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    if (ch == 32 || bm.rows == 0 || bm.width == 0) {
      g.w = 9;
      g.h = 20;
      g.alpha.assign(size_t(g.w * g.h), 0);
    } else {
      const int top = kBaseline - slot->bitmap_top;
      g.offset = slot->bitmap_left;
      g.w = int(bm.width);
      // Images end at the line's 20th row, so the line height is 20.
      g.h = std::min(std::max(0, top) + int(bm.rows), 20);
      g.alpha.assign(size_t(g.w * g.h), 0);
      for (int r = 0; r < int(bm.rows); ++r) {
        const int y = top + r;
        if (y < 0 || y >= g.h) continue;
        for (int c = 0; c < int(bm.width); ++c) g.alpha[size_t(y * g.w + c)] = bm.buffer[r * bm.pitch + c];
      }
    }
    glyphs.push_back(std::move(g));
  }
  std::vector<Shelf> shelves;
  for (int y = kGap; y + kShelf - kGap <= kHeight; y += kShelf) shelves.push_back({y, {}});
  auto pin = [&](int ch, int x) {
    AtlasGlyph& g = glyphs[size_t(ch - 32)];
    g.x = x;
    g.y = kGap;
    shelves[0].used.push_back({x, x + g.w + kGap});
  };
  pin(32, 2);
  pin('g', 35);
  pin('A', 76);
  glyphs[size_t('g' - 32)].offset = 1;
  for (AtlasGlyph& g : glyphs) {
    if (g.x < 0) Place(shelves, g);
    if (g.x < 0) {
      std::fprintf(stderr, "glyph %d does not fit\n", g.ch);
      return 1;
    }
  }
  std::vector<uint8_t> rgba(size_t(kWidth * kHeight * 4), 0);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  for (const AtlasGlyph& g : glyphs) {
    for (int r = 0; r < g.h; ++r) {
      for (int c = 0; c < g.w; ++c) rgba[size_t(((g.y + r) * kWidth + g.x + c) * 4 + 3)] = g.alpha[size_t(r * g.w + c)];
    }
  }
  std::vector<uint8_t> png;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p))) return 1;
  png_set_write_fn(p, &png, PngWrite, PngFlush);
  png_set_IHDR(p, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(p, 9);
  png_write_info(p, info);
  for (int r = 0; r < kHeight; ++r) png_write_row(p, rgba.data() + size_t(r * kWidth * 4));
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);

  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "// The built-in default font: DejaVu Sans Mono (Bitstream Vera derivative, free licence) at 15\n"
               "// pixels, codes 32 to 127, every advance 9. Written by tools/fontatlas; do not edit by hand.\n"
               "// Invariant: the glyph table is sorted by code and every rectangle lies inside the 256 x 128 atlas.\n"
               "#include \"engine/graphics/Font.h\"\n\nnamespace {\n\n"
               "// clang-format off\nconst uint8_t kBuiltinFontPng[%zu] = {\n",
               png.size());
  for (size_t i = 0; i < png.size(); ++i)
    std::fprintf(out, "%s0x%02x,%s", i % 16 == 0 ? "    " : "", png[i], i % 16 == 15 || i + 1 == png.size() ? "\n" : " ");
  std::fprintf(out, "};\n\nconst FontBuiltinGlyph kBuiltinFontGlyphs[96] = {\n");
  for (const AtlasGlyph& g : glyphs)
    std::fprintf(out, "    {%d, %d, %d, %d, %d, %d, %d, 0, nullptr},\n", g.ch, g.x, g.y, g.w, g.h, g.shift, g.offset);
  std::fprintf(out,
               "};\n// clang-format on\n\n}  // namespace\n\n"
               "const FontBuiltinRecord& Font_BuiltinRecord() {\n"
               "  static const FontBuiltinRecord record = {\"builtin\", \"DejaVu Sans Mono\", 11, true, false,\n"
               "                                           32u | (1u << 16) | (3u << 24), 127, 1.0f, 1.0f, 96,\n"
               "                                           kBuiltinFontGlyphs, kBuiltinFontPng, sizeof kBuiltinFontPng};\n"
               "  return record;\n}\n");
  std::fclose(out);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
