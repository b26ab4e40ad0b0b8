// A new context starts from the listener defaults with an empty registry; the
// format table and the chunk and memory-source helpers keep their ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/MemorySource.h"

namespace context_test {

using ContextTest = RendererTest;

TEST_F(ContextTest, NewContextHasTheListenerDefaultsAndFirstIdsOne) {
  const ZqrOpenALContext* c = Context();
  EXPECT_EQ(c->listenerGain, 1.0f);
  EXPECT_EQ(c->listenerAt[0], 0.0f);
  EXPECT_EQ(c->listenerAt[1], 0.0f);
  EXPECT_EQ(c->listenerAt[2], -1.0f);
  EXPECT_EQ(c->listenerUp[0], 0.0f);
  EXPECT_EQ(c->listenerUp[1], 1.0f);
  EXPECT_EQ(c->listenerUp[2], 0.0f);
  // This is 343.3 as the nearest float, written out so that the comparison is exact.
  EXPECT_EQ(c->speedOfSound, 343.29998779296875f);
  EXPECT_EQ(c->dopplerFactor, 1.0f);
  EXPECT_EQ(c->dopplerVelocity, 1.0f);
  EXPECT_EQ(c->playListenerMask, 1u);
  EXPECT_EQ(c->distanceModel, 0);
  EXPECT_EQ(c->lastError, 0u);
  EXPECT_EQ(c->GetDevice(), nullptr);

  int32_t sources[2] = {};
  zqralGenSources(2, sources);
  int32_t buffers[2] = {};
  zqralGenBuffers(2, buffers);
  // Sources and buffers are numbered separately, so both start at 1 and the same number can name
  // one of each.
  EXPECT_EQ(sources[0], 1);
  EXPECT_EQ(sources[1], 2);
  EXPECT_EQ(buffers[0], 1);
  EXPECT_EQ(buffers[1], 2);
  EXPECT_EQ(Context()->sourceCount, 2);

  ZqrOpenAL_SetPlayListenerMask(6);
  EXPECT_EQ(Context()->playListenerMask, 6u);
  // The context still exists and the fixture can still read it. It is only no longer the one that
  // library calls act on.
  ZqrOpenAL_MakeContextCurrent(nullptr);
  ZqrOpenAL_SetPlayListenerMask(9);  // no current context: nothing
  EXPECT_EQ(Context()->playListenerMask, 6u);
  // Made current again so that whatever runs after the checks finds a context.
  ZqrOpenAL_MakeContextCurrent(Context());
}

TEST_F(ContextTest, WithoutACurrentContextOperationsDoNothing) {
  ZqrOpenAL_MakeContextCurrent(nullptr);
  // A value no generator would hand out, so it shows that neither call below wrote to it.
  int32_t id = -7;
  zqralGenSources(1, &id);
  zqralGenBuffers(1, &id);
  EXPECT_EQ(id, -7);
  zqralSourcePlay(1);
  // The null out-pointer does no harm here, since the call does nothing without a context.
  zqralGetSourcei(1, AL_SOURCE_STATE, nullptr);
  EXPECT_EQ(zqralGetError(), 0u);
  EXPECT_FALSE(zqralIsBuffer(1));
  ZqrOpenAL_MakeContextCurrent(Context());
}

TEST(AudioFormat, LayoutTableAndCodeColumns) {
  struct Case {
    int32_t channels, bytes, code;
  };
  // Rows with -1 are layouts that have no code, such as three channels or eight channels of
  // doubles. The other rows are also checked in reverse, from the code back to channels and bytes.
  const Case layouts[] = {
      {1, 1, 0x1100},  {1, 2, 0x1101},  {1, 4, 0x10010}, {1, 8, 0x10012}, {2, 1, 0x1102},  {2, 2, 0x1103},
      {2, 4, 0x10011}, {2, 8, 0x10013}, {4, 1, 0x1204},  {4, 4, 0x1206},  {6, 2, 0x120B},  {7, 4, 0x120F},
      {8, 1, 0x1210},  {8, 8, -1},      {3, 2, -1},      {4, 8, -1},      {1, 3, -1},      {0, 0, -1},
  };
  for (const Case& c : layouts) {
    EXPECT_EQ(Format_FromLayout(c.channels, c.bytes), c.code) << c.channels << "x" << c.bytes;
    if (c.code != -1) {
      EXPECT_EQ(Format_Channels(c.code), c.channels);
      EXPECT_EQ(Format_BytesPerSample(c.code), c.bytes);
    }
  }
  // Two quad codes the table never produces, and unknown codes.
  EXPECT_EQ(Format_Channels(0x10004), 4);
  EXPECT_EQ(Format_BytesPerSample(0x10005), 2);
  // Unknown codes give 0 in both columns, so a caller has to rule them out before dividing by a
  // frame size.
  EXPECT_EQ(Format_Channels(0x1104), 0);
  EXPECT_EQ(Format_BytesPerSample(-1), 0);
}

using ChunkTest = AudioLibraryTest;

TEST_F(ChunkTest, SetFormatLogsAMissingLayoutAndFillStopsAtCapacity) {
  uint8_t memory[64];
  AudioChunk chunk;
  AudioChunk_Init(chunk, memory, sizeof memory, 5);
  EXPECT_EQ(chunk.format, -1);
  EXPECT_EQ(chunk.bufferId, 5);
  AudioChunk_SetFormat(chunk, 44100, 2, 4);
  EXPECT_EQ(chunk.format, 0x10011);
  EXPECT_EQ(chunk.rate, 44100);
  EXPECT_TRUE(Log().empty());

  // The rate is taken over even though the layout has no code. Only the format falls back to -1,
  // with one error line in the log.
  AudioChunk_SetFormat(chunk, 22050, 3, 2);
  EXPECT_EQ(chunk.format, -1);
  EXPECT_EQ(chunk.rate, 22050);
  const std::vector<AudioLogLine> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].level, kAudioLogError);
  EXPECT_EQ(log[0].text, "Error: Failed to set buffer format\n");

  // Added so that the reset below has a marker to remove.
  AudioChunk_AddMarker(chunk, 0, 1000);
  AudioChunk_AddFilled(chunk, 40);
  EXPECT_EQ(AudioChunk_SpaceLeft(chunk), 24u);
  EXPECT_EQ(AudioChunk_WritePos(chunk), memory + 40);
  // 40 bytes filled plus 100 would be 140, so the count stops at the capacity of 64.
  AudioChunk_AddFilled(chunk, 100);
  EXPECT_EQ(chunk.filled, 64u) << "filled past the capacity";
  AudioChunk_Reset(chunk);
  EXPECT_EQ(chunk.filled, 0u);
  EXPECT_TRUE(chunk.markers.empty());
  // The reset empties the content but keeps the chunk tied to its buffer.
  EXPECT_EQ(chunk.bufferId, 5);
}

TEST(MemorySource, SeekKeepsThePositionInsideTheData) {
  const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    int64_t start;
    int64_t offset;
    int whence;
    int result;
    int64_t position;
  };
  // With whence 2 the offset is subtracted from the end, so 4 gives 10 - 4 = 6 and -1 gives 11,
  // which is past the end and pinned to 10. A refused offset still moves the position to the
  // nearer end, and only an unknown whence leaves it alone.
  const Case cases[] = {
      {3, 4, 0, 0, 4},                 // from the start
      {3, 4, 1, 0, 7},                 // from the position
      {3, 0, 2, 0, 10},                // whence 2 counts back from the end
      {3, 4, 2, 0, 6},
      {3, -4, 1, -1, 0},               // before the start: pinned to 0
      {3, 11, 2, -1, 0},
      {3, 11, 0, -1, 10},              // past the end: pinned to the end
      {3, -1, 2, -1, 10},
      {3, 5, 7, -1, 3},                // a bad whence changes nothing
      {3, INT64_MAX, 1, -1, 10},       // no wrap on huge offsets
      {3, INT64_MIN, 1, -1, 0},
      {3, INT64_MIN, 2, -1, 10},
  };
  for (const Case& c : cases) {
    MemorySource m{data, 10, c.start};
    EXPECT_EQ(MemorySource_Seek(&m, c.offset, c.whence), c.result) << c.offset << " whence " << c.whence;
    EXPECT_EQ(MemorySource_Tell(&m), c.position) << c.offset << " whence " << c.whence;
  }
}

TEST(MemorySource, ReadCountsBytesAndStopsAtTheEnd) {
  const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  MemorySource m{data, 10, 0};
  uint8_t out[16] = {};
  // Two items of three bytes return 6, where fread would return the item count.
  EXPECT_EQ(MemorySource_Read(out, 2, 3, &m), 6u);  // bytes, not items
  EXPECT_EQ(MemorySource_Tell(&m), 6);
  // 16 bytes are asked for but only 4 are left, so the read is short and not refused.
  EXPECT_EQ(MemorySource_Read(out, 4, 4, &m), 4u);
  EXPECT_EQ(std::memcmp(out, data + 6, 4), 0);
  EXPECT_EQ(MemorySource_Read(out, 1, 1, &m), 0u);
  EXPECT_EQ(MemorySource_Seek(&m, 0, 0), 0);
  // A plain size_t product would wrap here. The read has to be limited to the 10 bytes left, which
  // fit into out.
  EXPECT_EQ(MemorySource_Read(out, SIZE_MAX, 2, &m), 10u) << "size x count overflowed";
  EXPECT_EQ(MemorySource_Close(&m), 0);
}

}  // namespace context_test
