// JPEG decoding through libjpeg from a blob in memory: grey becomes opaque
// grey RGBA, three components get an opaque alpha, four are copied as they
// are.
// Invariants: the memory source never reads past the blob; once the data is
// used up it supplies a fake end-of-image marker, so a truncated stream ends
// instead of reading on. The size is checked against the pixel budget before
// the library allocates for the image; when the entropy decoder meets a
// marker (the end of the data, real or supplied) while it still needs data
// with more than kTailRows rows to come (or before any row, as a progressive
// image's scans are read), the decode stops at once instead of filling the
// rest of the image. A fatal library error longjmps back to the frame
// that set the jump (only trivially destructible locals in between); the
// decompressor is destroyed there and only then, on the main-thread path, is
// the script error raised from our own frame.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// The warning codes (after jpeglib.h, which it needs).
#include <jerror.h>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

namespace {

// Large progressive images keep whole coefficient buffers; cap the library's
// own working memory so a small blob cannot claim gigabytes.
constexpr long kMaxLibraryMemory = 512L << 20;

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

// Rows a truncated stream may still leave to the filler: a file cut inside
// its last row of blocks keeps its picture.
constexpr JDIMENSION kTailRows = 16;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  void (*libraryEmit)(j_common_ptr, int);
  bool truncated;  // stopped: the data ended long before the pixels
};

void OutputMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", text);
}

void ErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, manager->message);
  Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", manager->message);
  longjmp(manager->jump, 1);
}

// Warnings pass to the library's own handler; data that ends far from the
// last row stops the decode.
void EmitMessage(j_common_ptr info, int level) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER && info->is_decompressor) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->output_scanline + kTailRows < d->output_height) {
      std::snprintf(manager->message, sizeof manager->message, "JPEG data ends at row %u of %u; the image is refused",
                    d->output_scanline, d->output_height);
      Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", manager->message);
      manager->truncated = true;
      longjmp(manager->jump, 1);
    }
  }
  manager->libraryEmit(info, level);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  info->src->next_input_byte = kFakeEnd;
  info->src->bytes_in_buffer = sizeof kFakeEnd;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = info->src;
  const size_t skip = size_t(count) < src->bytes_in_buffer ? size_t(count) : src->bytes_in_buffer;
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
}

// One decode's state, outside the frame that sets the jump.
struct JPEGRead {
  jpeg_decompress_struct info{};
  ErrorManager error{};
  jpeg_source_mgr source{};
  JSAMPLE* line = nullptr;
  uint8_t* pixels = nullptr;
  bool created = false;
};

void Setup(JPEGRead* r, const uint8_t* blob, size_t size) {
  r->info.err = jpeg_std_error(&r->error.base);
  r->error.base.error_exit = ErrorExit;
  r->error.base.output_message = OutputMessage;
  r->error.libraryEmit = r->error.base.emit_message;
  r->error.base.emit_message = EmitMessage;
  jpeg_create_decompress(&r->info);
  r->created = true;
  r->info.mem->max_memory_to_use = kMaxLibraryMemory;
  r->source.init_source = InitSource;
  r->source.fill_input_buffer = FillInput;
  r->source.skip_input_data = SkipInput;
  r->source.resync_to_restart = jpeg_resync_to_restart;
  r->source.term_source = TermSource;
  r->source.next_input_byte = blob;
  r->source.bytes_in_buffer = size;
  r->info.src = &r->source;
}

// Runs body with fatal library errors returning here; false when one did.
template <class Body>
bool Guarded(JPEGRead* r, Body&& body) {
  if (setjmp(r->error.jump) != 0) return false;
  body();
  return true;
}

void Finish(JPEGRead* r) {
  if (r->created) jpeg_destroy_decompress(&r->info);
  r->created = false;
  MemoryManager_Free(r->line);
  r->line = nullptr;
}

// False on failure; *fatal tells a library error from a refusal of ours.
bool Decode(JPEGRead* r, const uint8_t* blob, size_t size, int32_t* width, int32_t* height, bool* fatal) {
  bool refused = false;
  const bool ran = Guarded(r, [&] {
    Setup(r, blob, size);
    if (jpeg_read_header(&r->info, TRUE) != JPEG_HEADER_OK) {
      refused = true;
      return;
    }
    // Sized before the library allocates its own buffers for the image.
    jpeg_calc_output_dimensions(&r->info);
    if (Image_BlockBytes(r->info.output_width, r->info.output_height) == 0) {
      refused = true;
      return;
    }
    jpeg_start_decompress(&r->info);
    const int32_t w = int32_t(r->info.output_width), h = int32_t(r->info.output_height);
    const int components = r->info.output_components;
    const size_t bytes = Image_BlockBytes(w, h);
    if (bytes == 0 || (components != 1 && components != 3 && components != 4)) {
      refused = true;
      return;
    }
    r->pixels = ImageBlock_Allocate(bytes, false);
    r->line = static_cast<JSAMPLE*>(ImageBlock_Allocate(size_t(w) * size_t(components), false));
    if (r->pixels == nullptr || r->line == nullptr) {
      refused = true;
      return;
    }
    while (r->info.output_scanline < r->info.output_height) {
      uint8_t* out = r->pixels + size_t(r->info.output_scanline) * size_t(w) * 4;
      JSAMPROW row = r->line;
      jpeg_read_scanlines(&r->info, &row, 1);
      const JSAMPLE* in = r->line;
      for (int32_t x = 0; x < w; ++x, out += 4, in += components) {
        if (components == 1) {
          out[0] = out[1] = out[2] = in[0];
          out[3] = 255;
        } else {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
          out[3] = components == 4 ? in[3] : 255;
        }
      }
    }
    jpeg_finish_decompress(&r->info);
    *width = w;
    *height = h;
  });
  *fatal = !ran && !r->error.truncated;
  return ran && !refused;
}

uint8_t* DecodeJPEG(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, bool raise) {
  if (blob == nullptr || size == 0) return nullptr;
  JPEGRead r;
  bool fatal = false;
  const bool ok = Decode(&r, blob, size, width, height, &fatal);
  Finish(&r);
  if (ok) return r.pixels;
  MemoryManager_Free(r.pixels);
  if (fatal && raise) Error_Raise("%s", r.error.message);
  return nullptr;
}

}  // namespace

uint8_t* JPEG_Decode(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  return DecodeJPEG(blob, size, width, height, true);
}

uint8_t* JPEG_DecodeQuiet(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  return DecodeJPEG(blob, size, width, height, false);
}

bool JPEG_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  if (blob == nullptr || size == 0) return false;
  JPEGRead r;
  bool headerOk = false;
  const bool ran = Guarded(&r, [&] {
    Setup(&r, blob, size);
    if (jpeg_read_header(&r.info, TRUE) != JPEG_HEADER_OK) return;
    jpeg_calc_output_dimensions(&r.info);
    *width = int32_t(r.info.output_width);
    *height = int32_t(r.info.output_height);
    headerOk = true;
  });
  Finish(&r);
  return ran && headerOk;
}
