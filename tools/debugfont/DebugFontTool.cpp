// Writes the debug text's font source file: a 256 x 128 RGBA picture (white,
// alpha = coverage) of codes 32 to 136 of DejaVu Sans at 13 pixels, as PNG
// bytes, and its glyph table {x, y, advance, height}. A glyph's cell is its
// advance wide and 13 rows high (14 for lower-case letters, whose descenders
// need the row), with the baseline on row 11; codes 128 to 136 show the
// Windows-1252 characters of those codes, 127 and 129 a hollow box. Space,
// 'A', 'a' and 136 keep fixed places and advances; the rest are packed
// first-fit on rows in code order, one pixel apart.
// Usage: debug_font_tool <font file> <output .cpp>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 128, kBaseline = 11, kGap = 1, kFirst = 32, kLast = 136;
constexpr int kRows[] = {2, 17, 32, 47, 65, 81, 103};

struct Cell {
  int code = 0, x = -1, y = -1, w = 0, h = 13;
  std::vector<uint8_t> alpha;  // w x h
};

struct Row {
  int y;
  std::vector<std::pair<int, int>> used;  // [left, right) with the gap included
};

bool Fits(const Row& r, int x, int w) {
  if (x < kGap || x + w > kWidth - kGap) return false;
  for (const auto& u : r.used) {
    if (x < u.second && u.first < x + w + kGap) return false;
  }
  return true;
}

unsigned long CharOf(int code) {
  static const unsigned long k1252[] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6};
  if (code >= 128) return k1252[code - 128];
  return code == 127 ? 0 : (unsigned long)code;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: debug_font_tool <font file> <output .cpp>\n");
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, 13) != 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<Cell> cells;
  for (int code = kFirst; code <= kLast; ++code) {
    Cell c;
    c.code = code;
    c.h = code >= 'a' && code <= 'z' ? 14 : 13;
    const unsigned long ch = CharOf(code);
    if (ch == 0) {
      // A hollow box for the codes with no character.
      c.w = 9;
      c.alpha.assign(size_t(c.w * c.h), 0);
      for (int y = 2; y <= 10; ++y) {
        for (int x = 1; x <= 7; ++x) {
          if (y == 2 || y == 10 || x == 1 || x == 7) c.alpha[size_t(y * c.w + x)] = 255;
        }
      }
      cells.push_back(std::move(c));
      continue;
    }
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) return 1;
    const FT_GlyphSlot slot = face->glyph;
    c.w = int((slot->advance.x + 32) >> 6) + 1;
    if (code == 32) c.w = 7;
    if (code == 'A') c.w = 11;
    if (code == 'a') c.w = 9;
    if (code == 136) c.w = 13;
    c.alpha.assign(size_t(c.w * c.h), 0);
    const FT_Bitmap& bm = slot->bitmap;
    // Ink centred when the cell was widened or narrowed past it.
    int left = slot->bitmap_left;
    if (left + int(bm.width) > c.w || code == 136) left = std::max(0, (c.w - int(bm.width)) / 2);
    const int top = kBaseline - slot->bitmap_top;
    for (int r = 0; r < int(bm.rows); ++r) {
      const int y = top + r;
      if (y < 0 || y >= c.h) continue;
      for (int col = 0; col < int(bm.width); ++col) {
        const int x = left + col;
        if (x < 0 || x >= c.w) continue;
        c.alpha[size_t(y * c.w + x)] = bm.buffer[r * bm.pitch + col];
      }
    }
    cells.push_back(std::move(c));
  }
  std::vector<Row> rows;
  for (int y : kRows) rows.push_back({y, {}});
  auto pin = [&](int code, int x, int y) {
    Cell& c = cells[size_t(code - kFirst)];
    c.x = x;
    c.y = y;
    if (code == 32) return;  // no pixels, no room taken
    for (Row& r : rows) {
      if (r.y == y) r.used.push_back({x, x + c.w + kGap});
    }
  };
  pin(32, 255, 2);
  pin('A', 14, 32);
  pin('a', 11, 65);
  pin(136, 134, 103);
  for (Cell& c : cells) {
    if (c.x >= 0) continue;
    for (Row& r : rows) {
      for (int x = kGap; c.x < 0 && x + c.w <= kWidth - kGap; ++x) {
        if (Fits(r, x, c.w)) {
          c.x = x;
          c.y = r.y;
          r.used.push_back({x, x + c.w + kGap});
        }
      }
      if (c.x >= 0) break;
    }
    if (c.x < 0) {
      std::fprintf(stderr, "glyph %d does not fit\n", c.code);
      return 1;
    }
  }
  std::vector<uint8_t> rgba(size_t(kWidth * kHeight * 4), 0);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  for (const Cell& c : cells) {
    if (c.code == 32) continue;
    for (int r = 0; r < c.h; ++r) {
      for (int col = 0; col < c.w; ++col)
        rgba[size_t(((c.y + r) * kWidth + c.x + col) * 4 + 3)] = c.alpha[size_t(r * c.w + col)];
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
               "// The debug text's font picture (built-in image 15): DejaVu Sans (Bitstream Vera derivative, free\n"
               "// licence) at 13 pixels, codes 32 to 136. Written by tools/debugfont; do not edit by hand.\n"
               "// Invariant: the glyph table is indexed by code - 32 and every rectangle lies inside the picture.\n"
               "#include \"engine/graphics/DebugFontPicture.h\"\n\n"
               "// clang-format off\nconst uint8_t kDebugFontPng[%zu] = {\n",
               png.size());
  for (size_t i = 0; i < png.size(); ++i)
    std::fprintf(out, "%s0x%02x,%s", i % 16 == 0 ? "    " : "", png[i],
                 i % 16 == 15 || i + 1 == png.size() ? "\n" : " ");
  std::fprintf(out, "};\nconst uint32_t kDebugFontPngSize = %zu;\n\n", png.size());
  std::fprintf(out, "const DebugFontGlyph kDebugFontGlyphs[%d] = {\n", kLast - kFirst + 1);
  for (const Cell& c : cells) std::fprintf(out, "    {%d, %d, %d, %d},  // %d\n", c.x, c.y, c.w, c.h, c.code);
  std::fprintf(out, "};\n// clang-format on\n");
  std::fclose(out);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
