// GIF decoding through giflib's record reader: the first image, placed at its
// offset on the logical screen, in the colours of the global table (else the
// image's own); the graphics-control blocks before it name the transparent
// index, the last one winning.
// Invariants: the read callback hands out only bytes of the blob; the screen
// is checked against the side and pixel bounds before anything is read, and
// its block is allocated only when the first image has been found and the
// bytes left could encode its pixels; the first image is decoded one line at
// a time straight into its place, and later images are skipped without being
// decoded, so no header can make the decoder allocate more than the screen
// and one line, nor fill a screen its data cannot cover.
// Pixels the first image does not cover, and every pixel when there is no
// colour table, are transparent black; an index past the table is opaque
// black.
#include <gif_lib.h>

#include <cstring>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/value/MemoryManager.h"

namespace {

constexpr int kGraphicsControl = 0xF9;

// One LZW code gives at most 4096 pixels and takes at least 3 bits, so an
// image of P pixels needs at least P * 3 / 32768 bytes of data.
bool DataCanCover(const ImageBlobReader* reader, int64_t pixels) {
  return int64_t(reader->size - reader->pos) * 32768 >= pixels * 3;
}

int ReadCallback(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<ImageBlobReader*>(gif->UserData);
  if (length < 0 || size_t(length) > reader->size - reader->pos) return 0;
  std::memcpy(out, reader->data + reader->pos, size_t(length));
  reader->pos += size_t(length);
  return length;
}

// The output being filled while the records are read.
struct Screen {
  uint8_t* pixels;  // width x height, cleared: transparent black
  int32_t width, height;
  const GifColorType* globalTable;
  int globalCount;
  int transparent = -1;
  bool seen = false;  // the first image has been read
};

// Reads the first image line by line into its place on the screen, in the
// global table's colours, else its own.
bool ReadFirstImage(GifFileType* gif, Screen* screen) {
  const int w = gif->Image.Width, h = gif->Image.Height;
  if (Image_BlockBytes(w, h) == 0) return false;
  const GifColorType* table = screen->globalTable;
  int count = screen->globalCount;
  if (table == nullptr && gif->Image.ColorMap != nullptr && gif->Image.ColorMap->Colors != nullptr) {
    table = gif->Image.ColorMap->Colors;
    count = gif->Image.ColorMap->ColorCount;
  }
  uint8_t* line = ImageBlock_Allocate(size_t(w), false);
  if (line == nullptr) return false;
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  const int passes = gif->Image.Interlace ? 4 : 1;
  bool ok = true;
  for (int pass = 0; ok && pass < passes; ++pass) {
    const int first = passes == 4 ? kStart[pass] : 0, step = passes == 4 ? kStep[pass] : 1;
    for (int iy = first; ok && iy < h; iy += step) {
      ok = DGifGetLine(gif, line, w) == GIF_OK;
      const int64_t y = int64_t(gif->Image.Top) + iy;
      if (!ok || table == nullptr || y < 0 || y >= screen->height) continue;
      for (int ix = 0; ix < w; ++ix) {
        const int64_t x = int64_t(gif->Image.Left) + ix;
        if (x < 0 || x >= screen->width) continue;
        const int index = line[ix];
        uint8_t* p = screen->pixels + (size_t(y) * size_t(screen->width) + size_t(x)) * 4;
        if (index < count) {
          p[0] = table[index].Red;
          p[1] = table[index].Green;
          p[2] = table[index].Blue;
        }
        p[3] = index == screen->transparent ? 0 : 255;
      }
    }
  }
  MemoryManager_Free(line);
  return ok;
}

bool SkipImage(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// Reads every record to the end of the file, decoding only the first image.
bool ReadRecords(GifFileType* gif, Screen* screen) {
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) return false;
      if (screen->seen) {
        if (!SkipImage(gif)) return false;
      } else {
        screen->seen = true;
        const int64_t pixels = int64_t(gif->Image.Width) * gif->Image.Height;
        if (!DataCanCover(static_cast<const ImageBlobReader*>(gif->UserData), pixels)) {
          Platform_ConsolePrintf(PlatformConsole::Error,
                                 "GIF data ends long before the %d x %d pixels of its image; the image is refused\n",
                                 gif->Image.Width, gif->Image.Height);
          return false;
        }
        screen->pixels = ImageBlock_Allocate(Image_BlockBytes(screen->width, screen->height), true);
        if (screen->pixels == nullptr || !ReadFirstImage(gif, screen)) return false;
      }
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
      if (!screen->seen && code == kGraphicsControl && ext != nullptr && ext[0] == 4 && (ext[1] & 1) != 0) {
        screen->transparent = ext[4];
      }
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
      }
    }
  } while (type != TERMINATE_RECORD_TYPE);
  return screen->seen;
}

void Bleed(uint8_t* pixels, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
      if (p[3] != 0) continue;
      int sum[3] = {0, 0, 0}, count = 0;
      for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
        for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
          if (ny < 0 || ny >= h || nx < 0 || nx >= w) continue;
          const uint8_t* q = pixels + (size_t(ny) * size_t(w) + size_t(nx)) * 4;
          if (q[3] == 0) continue;
          for (int k = 0; k < 3; ++k) sum[k] += q[k];
          ++count;
        }
      }
      if (count == 0) continue;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(sum[k] / count);
    }
  }
}

}  // namespace

uint8_t* ReadGIF(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, bool, bool bleed) {
  if (blob == nullptr) return nullptr;
  ImageBlobReader reader{blob, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadCallback, &error);
  if (gif == nullptr) return nullptr;

  const int32_t w = gif->SWidth, h = gif->SHeight;
  Screen screen{nullptr, w, h, nullptr, 0};
  if (gif->SColorMap != nullptr && gif->SColorMap->Colors != nullptr) {
    screen.globalTable = gif->SColorMap->Colors;
    screen.globalCount = gif->SColorMap->ColorCount;
  }
  if (Image_BlockBytes(w, h) == 0 || !ReadRecords(gif, &screen)) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "ReadGIF :: a GIF error occured\n");
    MemoryManager_Free(screen.pixels);
    screen.pixels = nullptr;
  } else {
    if (bleed) Bleed(screen.pixels, w, h);
    *width = w;
    *height = h;
  }
  DGifCloseFile(gif, &error);
  return screen.pixels;
}

bool GIF_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  if (blob == nullptr) return false;
  ImageBlobReader reader{blob, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadCallback, &error);
  if (gif == nullptr) return false;
  *width = gif->SWidth;
  *height = gif->SHeight;
  DGifCloseFile(gif, &error);
  return true;
}
