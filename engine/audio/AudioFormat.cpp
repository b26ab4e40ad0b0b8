// Format codes and chunk accessors. The layout table is a switch: the same
// answers as a table built on first use, without anything to build.
#include "engine/audio/AudioFormat.h"

#include "engine/audio/AudioHost.h"

namespace {

// Zero in both fields stands for an unknown code, which makes channels times bytes 0 as well.
struct Layout {
  int32_t channels;
  int32_t bytes;
};

// Some layouts have two codes: 0x1204 and 0x10004 both give four channels of one byte.
// Format_FromLayout returns the first of them, so a code need not survive a round trip.
Layout FormatLayout(int32_t format) {
  switch (format) {
    case 0x1100: return {1, 1};
    case 0x1101: return {1, 2};
    case 0x1102: return {2, 1};
    case 0x1103: return {2, 2};
    case 0x1204: return {4, 1};
    case 0x1205: return {4, 2};
    case 0x1206: return {4, 4};
    case 0x120A: return {6, 1};
    case 0x120B: return {6, 2};
    case 0x120C: return {6, 4};
    case 0x120D: return {7, 1};
    case 0x120E: return {7, 2};
    case 0x120F: return {7, 4};
    case 0x1210: return {8, 1};
    case 0x1211: return {8, 2};
    case 0x1212: return {8, 4};
    case 0x10004: return {4, 1};
    case 0x10005: return {4, 2};
    case 0x10010: return {1, 4};
    case 0x10011: return {2, 4};
    case 0x10012: return {1, 8};
    case 0x10013: return {2, 8};
    default: return {0, 0};
  }
}

}  // namespace

int32_t Format_Channels(int32_t format) { return FormatLayout(format).channels; }
int32_t Format_BytesPerSample(int32_t format) { return FormatLayout(format).bytes; }

int32_t Format_FromLayout(int32_t channels, int32_t bytesPerSample) {
  // Columns: 1, 2, 4 and 8 bytes; 0 where the layout has no code.
  struct Row {
    int32_t channels;
    int32_t codes[4];
  };
  // Six channels of 4 bytes select column 2 and give 0x120C. Six channels of 8 bytes reach a 0 in
  // the table, which is turned into -1 below.
  static constexpr Row kRows[] = {
      {1, {0x1100, 0x1101, 0x10010, 0x10012}}, {2, {0x1102, 0x1103, 0x10011, 0x10013}},
      {4, {0x1204, 0x1205, 0x1206, 0}},        {6, {0x120A, 0x120B, 0x120C, 0}},
      {7, {0x120D, 0x120E, 0x120F, 0}},        {8, {0x1210, 0x1211, 0x1212, 0}},
  };
  int column = 0;
  switch (bytesPerSample) {
    case 1: column = 0; break;
    case 2: column = 1; break;
    case 4: column = 2; break;
    case 8: column = 3; break;
    default: return -1;
  }
  for (const Row& row : kRows) {
    if (row.channels == channels) return row.codes[column] ? row.codes[column] : -1;
  }
  return -1;
}

void AudioChunk_Init(AudioChunk& chunk, uint8_t* data, uint32_t capacity, int32_t bufferId) {
  chunk.data = data;
  // A null block gets capacity 0, so the space left is 0 and AddFilled cannot raise the fill.
  chunk.capacity = data ? capacity : 0;
  chunk.filled = 0;
  chunk.markers.clear();
  chunk.bufferId = bufferId;
  chunk.rate = 0;
  chunk.format = -1;
}

void AudioChunk_SetFormat(AudioChunk& chunk, int32_t rate, int32_t channels, int32_t bytesPerSample) {
  // The rate is kept even when the layout has no code; the format alone shows the failure.
  chunk.rate = rate;
  chunk.format = Format_FromLayout(channels, bytesPerSample);
  if (chunk.format == -1) Audio_Log(kAudioLogError, "Error: Failed to set buffer format\n");
}

void AudioChunk_AddFilled(AudioChunk& chunk, uint32_t bytes) {
  // Comparing with the space left avoids a 32-bit sum that could wrap. With capacity 4096 and 4000
  // filled, adding 200 exceeds the 96 left and gives 4096.
  chunk.filled = bytes > AudioChunk_SpaceLeft(chunk) ? chunk.capacity : chunk.filled + bytes;
}

void AudioChunk_AddMarker(AudioChunk& chunk, int64_t byteOffset, int64_t streamPosition) {
  chunk.markers.push_back({byteOffset, streamPosition});
}

// Readies the chunk for another fill of the same memory: block, capacity, buffer id, rate and
// format are kept.
void AudioChunk_Reset(AudioChunk& chunk) {
  chunk.markers.clear();
  chunk.filled = 0;
}
