// RIFF/WAVE images in memory, as found in data and group files. The parse
// trusts nothing in the image: every chunk must lie wholly inside it, and the
// sample data it reports always does.
#pragma once

#include <cstddef>
#include <cstdint>

struct WavImageInfo {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bitsPerSample = 0;
};

// True when the image holds a PCM "fmt " chunk and, after it, a "data" chunk.
bool WavImage_Parse(const uint8_t* image, size_t size, WavImageInfo* out);
// A new renderer buffer for mono or stereo 8- or 16-bit samples; 0 on any
// failure (the buffer made for it is deleted again).
int32_t WavImage_CreateBuffer(const uint8_t* data, uint32_t size, int32_t channels, int32_t bits, int32_t rate);
// Parse and buffer: the id of a new renderer buffer holding the samples, or 0.
int32_t WavImage_Load(const uint8_t* image, size_t size);
