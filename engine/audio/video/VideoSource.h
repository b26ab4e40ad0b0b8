// What the video player reads a clip through: a source that opens a path,
// lists its streams (one video stream's frame size and default stride, an
// audio stream's 16-byte wave format), hands out the next sample of any
// stream with its flags, seeks, and tells the duration and whether it can
// seek. Frames are BGRx rows; audio is interleaved 16-bit PCM. Results: 0
// success, a positive answer for "no such stream", negative for failures.
#pragma once

#include <cstdint>
#include <vector>

enum : uint32_t {
  kVideoSampleEndOfStream = 1,
  kVideoSampleNewStream = 2,
  kVideoSampleNativeTypeChanged = 4,
  kVideoSampleCurrentTypeChanged = 8,
};

constexpr int32_t kVideoSourceNoSuchStream = 1;

struct VideoStreamDesc {
  bool audio = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t defaultStride = 0;  // 0: not given (computed from the width)
  // Format tag, channels, sample rate, bytes per second, block align, bits.
  uint8_t waveFormat[16] = {};
};

struct VideoSample {
  int32_t stream = -1;
  uint32_t flags = 0;
  bool present = false;
  int64_t time = 0;      // 100-nanosecond units
  int64_t duration = 0;
  std::vector<uint8_t> bytes;
};

class CVideoSource {
 public:
  virtual ~CVideoSource() = default;
  // 0 when open; otherwise the failing step's text in *step and its result.
  virtual int32_t Open(const char* path, const char** step) = 0;
  // Stream `index`: 0 with its description, kVideoSourceNoSuchStream past
  // the last one, negative on failure.
  virtual int32_t Stream(int32_t index, VideoStreamDesc* out) = 0;
  // The next sample of any stream (out->present false when a pass has none).
  virtual int32_t ReadSample(VideoSample* out) = 0;
  virtual int32_t Seek(int64_t position) = 0;
  virtual int64_t Duration() = 0;
  virtual bool CanSeek() = 0;
  // The video stream's stride after its type changed; 0 when not known.
  virtual int32_t CurrentStride() = 0;
};

// Makes the source each open reads through (null: no video support).
extern CVideoSource* (*VideoSource_Factory)();
