// Sample format codes shared by buffers, sources and devices, and the chunk
// of decoded samples a stream hands to the renderer. A format code fixes
// channels and bytes per sample; an unknown code has neither, so a frame
// size of 0 always means "no usable format". A chunk's fill never exceeds
// its capacity.
#pragma once

#include <cstdint>
#include <vector>

enum : int32_t {
  AL_FORMAT_MONO8 = 0x1100,
  AL_FORMAT_MONO16 = 0x1101,
  AL_FORMAT_STEREO8 = 0x1102,
  AL_FORMAT_STEREO16 = 0x1103,
  AL_FORMAT_MONO_FLOAT32 = 0x10010,
  AL_FORMAT_STEREO_FLOAT32 = 0x10011,
  AL_FORMAT_MONO_DOUBLE = 0x10012,
  AL_FORMAT_STEREO_DOUBLE = 0x10013,
};

int32_t Format_Channels(int32_t format);
int32_t Format_BytesPerSample(int32_t format);
// The code of a (channels, bytes per sample) layout, -1 when there is none.
int32_t Format_FromLayout(int32_t channels, int32_t bytesPerSample);

// Where a stretch of a chunk starts in the stream: a decode step adds one
// before it writes and after every jump back to the loop start.
struct ChunkMarker {
  int64_t byteOffset;
  int64_t streamPosition;
};

struct AudioChunk {
  uint8_t* data = nullptr;
  uint32_t capacity = 0;
  uint32_t filled = 0;
  std::vector<ChunkMarker> markers;
  int32_t bufferId = 0;
  int32_t rate = 0;
  int32_t format = -1;
};

void AudioChunk_Init(AudioChunk& chunk, uint8_t* data, uint32_t capacity, int32_t bufferId);
// Stores the rate and the layout's code; a layout without one leaves the
// code at -1 and logs an error.
void AudioChunk_SetFormat(AudioChunk& chunk, int32_t rate, int32_t channels, int32_t bytesPerSample);
inline uint32_t AudioChunk_SpaceLeft(const AudioChunk& chunk) { return chunk.capacity - chunk.filled; }
inline uint8_t* AudioChunk_WritePos(const AudioChunk& chunk) { return chunk.data + chunk.filled; }
// Adds written bytes, never past the capacity.
void AudioChunk_AddFilled(AudioChunk& chunk, uint32_t bytes);
void AudioChunk_AddMarker(AudioChunk& chunk, int64_t byteOffset, int64_t streamPosition);
void AudioChunk_Reset(AudioChunk& chunk);
