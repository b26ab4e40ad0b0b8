// PNG decoding through libpng from a blob in memory, always to RGBA8: palette
// and tRNS become alpha, grey becomes RGB, low-bit grey is widened, 16-bit
// samples are reduced, and an opaque alpha byte is added where none exists.
// Invariants: the read callback never reads past the blob (asking for more is
// a libpng error); libpng's user limits refuse images larger than
// kImageMaxSide; the rows libpng produces are checked to be exactly
// 4 x width bytes before any pixel is read. Errors unwind by longjmp into
// PngGlue_Guarded, over frames that hold only trivially destructible locals; the
// state a failure must clean up lives outside PngGlue_Guarded's frame.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/sprite/PngGlue.h"
#include "engine/value/MemoryManager.h"

namespace {

constexpr size_t kSignatureBytes = 8;
// Ancillary chunks (text, profiles) are not needed for pixels; cap what
// libpng will buffer for one of them.
constexpr png_alloc_size_t kChunkMax = 8u << 20;

void PngReadCallback(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<ImageBlobReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->pos) png_error(png, "read past the end of the blob");
  std::memcpy(out, reader->data + reader->pos, length);
  reader->pos += length;
}

// One decode: the structures, the reader and the rows of one image.
struct PNGRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  png_bytep* rows = nullptr;
  uint8_t* block = nullptr;
  ImageBlobReader reader{};
};

void Destroy(PNGRead* r) {
  if (r->png != nullptr) png_destroy_read_struct(&r->png, &r->info, &r->endInfo);
  MemoryManager_Free(r->rows);
  r->rows = nullptr;
}

// Sets up the structures, reads the header and sets the RGBA8 transforms.
// Called inside the caller's setjmp frame.
void ReadHeaderAndTransforms(PNGRead* r) {
  png_structp png = r->png;
  png_infop info = r->info;
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  png_set_chunk_malloc_max(png, kChunkMax);
  png_set_chunk_cache_max(png, 128);
  png_set_read_fn(png, &r->reader, PngReadCallback);
  png_set_sig_bytes(png, int(kSignatureBytes));
  png_read_info(png, info);

  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!transparency &&
      (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_PALETTE)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

bool HasSignature(const uint8_t* blob, size_t size) {
  if (blob == nullptr || size < kSignatureBytes || png_sig_cmp(blob, 0, kSignatureBytes) != 0) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "Not a PNG\n");
    return false;
  }
  return true;
}

bool CreateStructures(PNGRead* r, const uint8_t* blob, size_t size) {
  r->reader = ImageBlobReader{blob, size, kSignatureBytes};
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngGlue_SilentError, PngGlue_SilentWarning);
  if (r->png == nullptr) return false;
  r->info = png_create_info_struct(r->png);
  r->endInfo = png_create_info_struct(r->png);
  return r->info != nullptr && r->endInfo != nullptr;
}

void ReportError() { Platform_ConsoleWrite(PlatformConsole::Debug, "ReadPNG :: a PNG error occured\n"); }

// The shared state of PNG_Decode (main thread only).
struct PNGState {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};
PNGState* g_state = nullptr;

}  // namespace

bool ReadPNGHeader(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  if (!HasSignature(blob, size)) return false;
  PNGRead r;
  const bool ok = CreateStructures(&r, blob, size) && PngGlue_Guarded(r.png, [&] {
                    ReadHeaderAndTransforms(&r);
                    *width = int32_t(png_get_image_width(r.png, r.info));
                    *height = int32_t(png_get_image_height(r.png, r.info));
                  });
  if (!ok) ReportError();
  Destroy(&r);
  return ok;
}

bool ReadPNG(const uint8_t* blob, size_t size, uint8_t** pixels, int32_t* width, int32_t* height) {
  if (!HasSignature(blob, size)) return false;
  PNGRead r;
  // Only the caller's block survives a failure; one allocated here is freed.
  const bool supplied = *pixels != nullptr;
  r.block = *pixels;
  const bool ok = CreateStructures(&r, blob, size) && PngGlue_Guarded(r.png, [&] {
                    ReadHeaderAndTransforms(&r);
                    const int32_t w = int32_t(png_get_image_width(r.png, r.info));
                    const int32_t h = int32_t(png_get_image_height(r.png, r.info));
                    const size_t bytes = Image_BlockBytes(w, h);
                    // Anything the transforms did not bring to 4 bytes a pixel is refused.
                    if (bytes == 0 || png_get_rowbytes(r.png, r.info) != size_t(w) * 4) png_error(r.png, "not RGBA8");
                    if (supplied && (w != *width || h != *height)) png_error(r.png, "size changed");
                    if (!supplied) r.block = ImageBlock_Allocate(bytes, false);
                    r.rows = reinterpret_cast<png_bytep*>(ImageBlock_Allocate(sizeof(png_bytep) * size_t(h), false));
                    if (r.block == nullptr || r.rows == nullptr) png_error(r.png, "out of memory");
                    for (int32_t y = 0; y < h; ++y) r.rows[y] = r.block + size_t(y) * size_t(w) * 4;
                    png_read_image(r.png, r.rows);
                    *width = w;
                    *height = h;
                  });
  if (ok) {
    *pixels = r.block;
  } else {
    ReportError();
    if (!supplied) MemoryManager_Free(r.block);
  }
  Destroy(&r);
  return ok;
}

uint8_t* PNG_Decode(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, bool mayScale) {
  if (g_state == nullptr) {
    auto* state = new PNGState;
    if (!ReadPNG(blob, size, &state->pixels, &state->width, &state->height)) {
      delete state;
      *width = -1;
      *height = -1;
      return nullptr;
    }
    if (mayScale) Pixels_HalveByTextureScale(state->pixels, &state->width, &state->height);
    g_state = state;
  }
  *width = g_state->width;
  *height = g_state->height;
  return g_state->pixels;
}

void PNG_Free() {
  if (g_state == nullptr) return;
  MemoryManager_Free(g_state->pixels);
  delete g_state;
  g_state = nullptr;
}

bool PNG_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  if (ReadPNGHeader(blob, size, width, height)) return true;
  *width = -1;
  *height = -1;
  return false;
}
