// Test blob encoders over libpng, giflib and libjpeg, writing to memory.
#include "tests/sprite/image_fixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

// Encodes small images into byte vectors for the decoder tests. PngWrite and GifWrite get the
// output vector back as the library's user pointer and append to it, so it must stay alive until
// the encoder is closed. JPEG goes through libjpeg's memory destination, and DDS headers are
// written by hand at fixed offsets. PNG and GIF failures surface as std::runtime_error.
// RandomQiofImage differs in that it returns raw pixels, repeatable from a seed, for an encoder to
// consume.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Nothing to flush in memory, but it has to exist: given null, libpng falls back to its stdio
// flush, which would take the vector for a FILE.
void PngFlush(png_structp) {}

// giflib treats any count other than the requested length as a write failure.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Overwrites four bytes in host order, so the vector must already reach at + 4.
void PutU32(Bytes& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

}  // namespace

Bytes MakePng(const PngLayout& layout) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where the structs are freed before the exception
  // leaves.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("MakePng failed");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // An incomplete last triple is dropped: 7 bytes give 2 colours.
  for (size_t i = 0; i + 2 < layout.palette.size(); i += 3) {
    palette.push_back(png_color{layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!layout.transparency.empty()) {
    png_set_tRNS(png, info, layout.transparency.data(), int(layout.transparency.size()), nullptr);
  }
  png_write_info(png, info);
  // Known only once the header fields are set, as it follows from width, depth and colour type: 10
  // one-bit samples take 2 bytes. The samples must hold height rows of this size.
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int32_t y = 0; y < layout.height; ++y) {
    rows.push_back(const_cast<png_bytep>(layout.samples.data() + size_t(y) * rowBytes));
  }
  // Makes the Adam7 passes itself, so rows are given top to bottom even for interlaced images.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes MakeRgbaPng(int32_t width, int32_t height, const Bytes& rgba) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.samples = rgba;
  return MakePng(layout);
}

Bytes MakeGif(const GifLayout& layout) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  const int count = int(layout.palette.size() / 3);
  // giflib accepts only powers of two here, so palettes need 2, 4, 8 and so on up to 256 colours.
  ColorMapObject* map = GifMakeMapObject(count, nullptr);
  for (int i = 0; i < count; ++i) {
    map->Colors[i] = GifColorType{layout.palette[size_t(i) * 3], layout.palette[size_t(i) * 3 + 1],
                                  layout.palette[size_t(i) * 3 + 2]};
  }
  // Selects GIF89a, which control blocks belong to. It has to come before the screen descriptor,
  // since that call writes the signature.
  EGifSetGifVersion(gif, true);
  // After a failed step the later writes are skipped through ok, yet the code still reaches the
  // close and the free below before it throws.
  bool ok = EGifPutScreenDesc(gif, layout.screenWidth, layout.screenHeight, 8, 0, layout.globalTable ? map : nullptr) ==
            GIF_OK;
  for (const auto& [flags, index] : layout.controls) {
    // Layout is flags, a two-byte delay left at 0, then the transparent index.
    const GifByteType block[4] = {flags, 0, 0, index};
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, layout.left, layout.top, layout.width, layout.height, layout.interlaced,
                              layout.globalTable ? nullptr : map) == GIF_OK;
  if (layout.interlaced) {
    // giflib only marks the image as interlaced; sending rows in pass order is up to the caller.
    // Nine rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; ok && y < layout.height; y += kStep[pass]) {
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(layout.indices.data() + size_t(y) * size_t(layout.width)),
                         layout.width) == GIF_OK;
      }
    }
  } else {
    // giflib counts pixels rather than rows, so the whole image can go out as one line.
    ok = ok &&
         EGifPutLine(gif, const_cast<GifPixelType*>(layout.indices.data()), layout.width * layout.height) == GIF_OK;
  }
  for (int n = 0; n < layout.extraImages; ++n) {
    Bytes zeros(size_t(layout.screenWidth) * size_t(layout.screenHeight), 0);
    ok = ok && EGifPutImageDesc(gif, 0, 0, layout.screenWidth, layout.screenHeight, false,
                                layout.globalTable ? nullptr : map) == GIF_OK;
    ok = ok && EGifPutLine(gif, zeros.data(), int(zeros.size())) == GIF_OK;
  }
  // Writes the trailer, so the blob is complete only from here on. The colour map is still ours to
  // free, because giflib made its own copies.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("MakeGif failed");
  return out;
}

Bytes MakeJpeg(int32_t width, int32_t height, int components, const Bytes& samples) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // Must be set before the compressor is created, which may already report errors through it. The
  // standard handler ends the process on a fatal error.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // Picks its settings from the input colour space, so that comes first, and it resets the
  // quality, so that comes after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // next_scanline moves on with each row written, which both ends the loop and selects the row.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * size_t(width) * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer pointer and size are final only after the compress has finished.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  // libjpeg allocated this with malloc and destroying the compressor does not release it.
  std::free(buffer);
  return out;
}

// Keeps the characters in memory order, so PutU32 writes the same text back. The code needs at
// least four characters.
uint32_t FourCC(const char* code) {
  uint32_t v;
  std::memcpy(&v, code, 4);
  return v;
}

Bytes MakeDds(const DdsLayout& layout) {
  const bool dx10 = layout.fourCC == FourCC("DX10");
  // 128 is the 4-byte magic plus a 124-byte header, and DX10 adds 20. Offsets below count from the
  // magic, and fields not written stay 0.
  Bytes out(dx10 ? 148 : 128, 0);
  std::memcpy(out.data(), "DDS ", 4);
  PutU32(out, 4, layout.headerSize);
  PutU32(out, 12, layout.height);
  PutU32(out, 16, layout.width);
  PutU32(out, 28, layout.mipCount);
  PutU32(out, 32, layout.reserved0);
  PutU32(out, 36, layout.reserved1);
  PutU32(out, 76, layout.formatSize);
  PutU32(out, 80, layout.formatFlags);
  PutU32(out, 84, layout.fourCC);
  if (dx10) PutU32(out, 128, layout.dxgiFormat);
  out.insert(out.end(), layout.data.begin(), layout.data.end());
  return out;
}

Bytes RandomQiofImage(uint32_t seed, int32_t width, int32_t height) {
  std::mt19937 rng(seed);
  // Uses the remainder instead of a standard distribution, whose results differ between libraries,
  // so a seed gives the same image everywhere.
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const size_t total = size_t(width) * size_t(height);
  Bytes out(total * 4);
  // Carries over from step to step, which is what makes the small and medium changes relative to
  // the previous pixel.
  uint8_t p[4] = {0, 0, 0, 255};
  std::vector<std::array<uint8_t, 4>> seen;
  size_t i = 0;
  while (i < total) {
    size_t repeat = 1;
    switch (pick(8)) {
      case 0: repeat = 1 + size_t(pick(40)); break;    // a run
      case 1: repeat = 33 + size_t(pick(300)); break;  // a long run
      case 2:                                          // an earlier colour
        // On the first step there is no earlier colour, so the starting opaque black is kept.
        if (!seen.empty()) std::memcpy(p, seen[size_t(pick(int(seen.size())))].data(), 4);
        break;
      case 3:  // small change
        // Adds -2 to 1 and wraps around: 0 - 2 becomes 254.
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(p[k] + pick(4) - 2);
        break;
      case 4:  // medium change
        p[0] = uint8_t(p[0] + pick(32) - 16);
        p[1] = uint8_t(p[1] + pick(16) - 8);
        p[2] = uint8_t(p[2] + pick(16) - 8);
        break;
      case 5:  // large change with alpha
        for (int k = 0; k < 4; ++k) p[k] = uint8_t(p[k] + pick(32) - 16);
        break;
      case 6:  // alpha only
        p[3] = uint8_t(pick(256));
        break;
      default:  // anything
        for (int k = 0; k < 4; ++k) p[k] = uint8_t(pick(256));
        break;
    }
    // One entry per step, not per pixel, so a long run does not crowd out other colours.
    seen.push_back({p[0], p[1], p[2], p[3]});
    // Stops at the image's end, so a last run may be cut short.
    for (size_t n = 0; n < repeat && i < total; ++n, ++i) std::memcpy(out.data() + i * 4, p, 4);
  }
  return out;
}
