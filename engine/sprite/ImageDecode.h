// Image blobs (the engine's QIOF texture format, PNG, GIF, JPEG, DDS) turned
// into pixel blocks: width x height 32-bit words, rows from the top, bytes
// red, green, blue, alpha, each row exactly 4 x width bytes.
// Invariants: blobs come from the data file, the save area and downloads, so
// no decoder reads a byte outside [blob, blob + size) and none allocates an
// output larger than kImageMaxSide on either side or of more than
// kImageMaxPixels pixels; a stream whose data ends long before the pixels
// its header claims fails at once instead of being filled out. Decoded blocks come from
// the memory manager and belong to the caller (MemoryManager_Free), except
// PNG_Decode's, which the shared decoder state keeps until PNG_Free.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest side of an image any decoder will allocate for.
constexpr int32_t kImageMaxSide = 16384;
// The most pixels of one decoded image (8192 x 8192, 256 MiB of RGBA): a
// header alone may claim 16384 x 16384, a gigabyte per copy.
constexpr int64_t kImageMaxPixels = int64_t{1} << 26;

// What the decoders need of later areas (the job manager and the global
// texture scale). Empty entries mean: run each job at once on the calling
// thread, and a texture scale of 1.
struct ImageHooks {
  // Queues job(argument), on the main (non-threaded) worker when forceMain is
  // set; the job's token, or -1 when no worker takes it.
  int32_t (*pushJob)(void (*job)(void* argument), void* argument, bool forceMain);
  // The global texture scale: a power of two, 1 at start.
  int32_t (*textureScale)();
};
extern ImageHooks Image_Hooks;

// Blob kinds by the first bytes.
enum class ImageBlobKind { Unknown, Raw, QIOF, QIOFWrapped, PNG, GIF, JPEG, DDS };
ImageBlobKind Image_BlobKind(const uint8_t* blob, size_t size);

// Completion of an asynchronous decode, on the thread that ran the job: the
// pixels (null on failure, then width and height are -1) pass to the
// callback's owner. flag is the flag given to the asynchronous call.
using ImageDecodedCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user, uint8_t flag);

// ---- QIOF ("fioq", and "2zoq" wrapped in bzip2) -----------------------------

uint8_t* QIOF_Decode(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
// The outer header's size; false when the blob is not a QIOF blob.
bool QIOF_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
bool QIOF_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                      uint8_t flag);

// ---- PNG --------------------------------------------------------------------

// Main thread only: while the shared decoder state exists its pixels are
// returned again and the blob is ignored. On failure width and height are -1.
// With mayScale the image is halved by the global texture scale.
uint8_t* PNG_Decode(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, bool mayScale);
void PNG_Free();
bool PNG_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
bool PNG_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                     bool mayScale);

// ---- GIF --------------------------------------------------------------------

// The first image on the logical screen. With bleed, transparent pixels take
// the average colour of their opaque neighbours (their alpha stays 0).
uint8_t* ReadGIF(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, bool ignored, bool bleed);
bool GIF_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
bool GIF_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                     uint8_t flag);

// ---- JPEG -------------------------------------------------------------------

// A fatal library error raises a script error with the library's message.
uint8_t* JPEG_Decode(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
// The output size from the header; a library error is a plain false here, as
// size readers also run on workers.
bool JPEG_GetSize(const uint8_t* blob, size_t size, int32_t* width, int32_t* height);
bool JPEG_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                      uint8_t flag);

// ---- DDS --------------------------------------------------------------------

// Texture format kinds the DDS reader gives.
constexpr int32_t kDDSKindBC3 = 5;
constexpr int32_t kDDSKindBC7 = 16;
constexpr int32_t kDDSKindRaw = 17;

// Reads the 128-byte header (and the 20-byte extension of "DX10"). kind is
// in/out: left as given for a "DX10" format other than BC7. extra (two
// words, may be null) receives the reserved words for kind 17.
bool DDS_ReadHeader(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                    int32_t* kind, uint32_t* extra);
// A copy of the bytes after the headers; null when there are none.
uint8_t* DDS_CopyPixels(const uint8_t* blob, size_t size);

// ---- pixels -----------------------------------------------------------------

// Box filter in 16.16 fixed point: each output pixel averages the 2 x 2
// source block at (floor(x * step), floor(y * step)), clamped to the source.
// out may be in when the image does not grow.
void Pixels_DownscaleBox(int32_t newWidth, int32_t newHeight, uint8_t* out, int32_t width, int32_t height,
                         const uint8_t* in);
