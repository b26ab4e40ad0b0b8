// The asynchronous decode forms: one job record per call, decoded by the
// synchronous decoder of its kind on whichever thread runs the job, handed to
// the callback and freed.
// Invariants: every queued record reaches its callback exactly once (pixels,
// or null with -1 sizes) and is freed after it; a record that could not be
// queued is freed at once and the call answers false. Each job has its own
// decoder state, so jobs never share anything.
#include <new>

#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/value/MemoryManager.h"

namespace {

enum class JobKind { QIOF, PNG, GIF, JPEG };

struct DecodeJob {
  const uint8_t* blob;
  size_t size;
  uint8_t flag;
  ImageDecodedCallback callback;
  void* user;
  JobKind kind;
};

uint8_t* DecodePNGJob(const DecodeJob& job, int32_t* width, int32_t* height) {
  int32_t w = -1, h = -1;
  if (!ReadPNGHeader(job.blob, job.size, &w, &h)) return nullptr;
  uint8_t* pixels = ImageBlock_Allocate(Image_BlockBytes(w, h), false);
  if (pixels == nullptr) return nullptr;
  if (!ReadPNG(job.blob, job.size, &pixels, &w, &h)) {
    MemoryManager_Free(pixels);
    return nullptr;
  }
  if (job.flag != 0) Pixels_HalveByTextureScale(pixels, &w, &h);
  *width = w;
  *height = h;
  return pixels;
}

void RunDecodeJob(void* argument) {
  auto* job = static_cast<DecodeJob*>(argument);
  int32_t width = -1, height = -1;
  uint8_t* pixels = nullptr;
  switch (job->kind) {
    case JobKind::QIOF:
      pixels = QIOF_Decode(job->blob, job->size, &width, &height);
      break;
    case JobKind::PNG:
      pixels = DecodePNGJob(*job, &width, &height);
      break;
    case JobKind::GIF:
      pixels = ReadGIF(job->blob, job->size, &width, &height, false, true);
      break;
    case JobKind::JPEG:
      pixels = JPEG_DecodeQuiet(job->blob, job->size, &width, &height);
      break;
  }
  if (pixels == nullptr) width = height = -1;
  job->callback(pixels, width, height, job->user, job->flag);
  delete job;
}

bool Push(JobKind kind, const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
          uint8_t flag) {
  if (blob == nullptr || size == 0 || callback == nullptr) return false;
  auto* job = new (std::nothrow) DecodeJob{blob, size, flag, callback, user, kind};
  if (job == nullptr) return false;
  if (Image_Hooks.pushJob == nullptr) {
    RunDecodeJob(job);
    return true;
  }
  if (Image_Hooks.pushJob(RunDecodeJob, job, forceMain) == -1) {
    delete job;
    return false;
  }
  return true;
}

}  // namespace

bool QIOF_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                      uint8_t flag) {
  return Push(JobKind::QIOF, blob, size, callback, user, forceMain, flag);
}

bool PNG_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                     bool mayScale) {
  return Push(JobKind::PNG, blob, size, callback, user, forceMain, mayScale ? 1 : 0);
}

bool GIF_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                     uint8_t flag) {
  return Push(JobKind::GIF, blob, size, callback, user, forceMain, flag);
}

bool JPEG_DecodeAsync(const uint8_t* blob, size_t size, ImageDecodedCallback callback, void* user, bool forceMain,
                      uint8_t flag) {
  return Push(JobKind::JPEG, blob, size, callback, user, forceMain, flag);
}
