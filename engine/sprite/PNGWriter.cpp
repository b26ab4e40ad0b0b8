// write_png_file: libpng encodes into a LoadSaveFile buffer in four guarded
// stages (output set-up, header, rows, end); the buffer is written to the
// save area only after all four succeeded, and discarded otherwise.
// Invariant: libpng errors longjmp into PngGlue_Guarded, over frames holding only
// trivially destructible locals; everything a failure must release lives in
// the caller's frame.
#include <png.h>

#include <csetjmp>

#include "engine/data/FileLoadSave.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/sprite/PNGWriter.h"
#include "engine/sprite/PngGlue.h"
#include "engine/value/MemoryManager.h"

PNGWriterHooks PNGWriter_Hooks;

namespace {

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<LoadSaveFile*>(png_get_io_ptr(png));
  if (PNGWriter_Hooks.allowWrite != nullptr && !PNGWriter_Hooks.allowWrite(length)) png_error(png, "write refused");
  if (length > size_t(INT32_MAX) || file->Write(data, 1, int32_t(length)) != int32_t(length)) {
    png_error(png, "write failed");
  }
}

void FlushCallback(png_structp) {}

void Fail(const char* message) { Platform_ConsoleWrite(PlatformConsole::Debug, message); }

}  // namespace

int write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr) return 0;
  char path[kLoadSavePathRoom];
  if (LoadSave_SavePath(path, sizeof path, name) != 0) return 0;
  LoadSave_CreateParentDirectory(path);
  LoadSaveFile* file = LoadSaveFile_OpenPath(path, "wb");
  if (file == nullptr) return 0;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngGlue_SilentError, PngGlue_SilentWarning);
  png_infop info = nullptr;
  png_bytep* rows = nullptr;
  bool ok = false;
  if (png == nullptr) {
    Fail("[write_png_file] png_create_write_struct failed\n");
  } else if ((info = png_create_info_struct(png)) == nullptr) {
    Fail("[write_png_file] png_create_info_struct failed\n");
  } else if (!PngGlue_Guarded(png, [&] { png_set_write_fn(png, file, WriteCallback, FlushCallback); })) {
    Fail("[write_png_file] Error during init_io\n");
  } else if (!PngGlue_Guarded(png, [&] {
               png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                            PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
               png_write_info(png, info);
             })) {
    Fail("[write_png_file] Error during writing header\n");
  } else {
    // The header accepted the size, so width and height are positive here.
    rows =
        static_cast<png_bytep*>(MemoryManager_Allocate(sizeof(png_bytep) * size_t(height), __FILE__, __LINE__, false));
    for (int32_t y = 0; y < height; ++y) rows[y] = const_cast<uint8_t*>(pixels) + size_t(y) * size_t(width) * 4;
    if (!PngGlue_Guarded(png, [&] { png_write_image(png, rows); })) {
      Fail("[write_png_file] Error during writing bytes");
    } else if (!PngGlue_Guarded(png, [&] { png_write_end(png, nullptr); })) {
      Fail("[write_png_file] Error during end of write");
    } else {
      ok = true;
    }
  }
  MemoryManager_Free(rows);
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!ok) {
    file->Discard();
    return 0;
  }
  return file->Close() ? 1 : 0;
}
