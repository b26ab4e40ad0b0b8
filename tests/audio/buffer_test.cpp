// Buffers take new data whole or not at all; every failure sets both the
// context's and the renderer-wide error; deleting a buffer frees what it owns
// and leaves no source pointing at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_fixture.h"

namespace buffer_test {

using BufferTest = RendererTest;

// Each case fills a fresh buffer, so a refused format can be checked against a buffer that never
// held data.
TEST_F(BufferTest, OnlyMonoAndStereoFormatsAreAccepted) {
  struct Case {
    int32_t format;
    uint32_t error;
  };
  const Case cases[] = {
      {0x1100, 0},       {0x1101, 0},       {0x1102, 0},       {0x1103, 0},       {0x10010, 0},
      {0x10011, 0},      {0x10012, 0},      {0x10013, 0},      {0x1204, 0xA002},  {0x1205, 0xA002},
      {0x120B, 0xA002},  {0x1212, 0xA002},  {0x10004, 0xA002}, {0x10005, 0xA002}, {0, 0xA002},
      {-1, 0xA002},
  };
  std::vector<uint8_t> data(64, 0);  // whole frames of every accepted layout
  for (const Case& c : cases) {
    int32_t id = 0;
    zqralGenBuffers(1, &id);
    zqralBufferData(id, c.format, data.data(), 64, 22050);
    EXPECT_EQ(zqralGetError(), c.error) << std::hex << c.format;
    const ALbuffer* b = Buffer(id);
    if (c.error == 0) {
      EXPECT_EQ(b->format, c.format);
      // The length counts frames, not bytes. For 0x1103, with two channels of two bytes, 64 bytes
      // make 16 frames, and for 0x10013, with eight-byte samples, they make 4.
      EXPECT_EQ(b->length, 64u / uint32_t(Format_Channels(c.format) * Format_BytesPerSample(c.format)));
      EXPECT_EQ(b->loopStart, 0u);
      // New data resets the loop region to the whole buffer, from frame 0 up to its length.
      EXPECT_EQ(b->loopEnd, b->length);
      EXPECT_EQ(b->rate, 22050);
    } else {
      EXPECT_EQ(b->data, nullptr);
      EXPECT_EQ(b->length, 0u);
    }
  }
}

TEST_F(BufferTest, BadSizesAndMissingBuffersLeaveTheBufferUnchanged) {
  std::vector<uint8_t> data(64, 0);
  const int32_t id = NewBuffer(8, 1000);
  ASSERT_EQ(zqralGetError(), 0u);
  // A copy by value, so the loop below compares with the state before the refused calls and not
  // with the live buffer.
  const ALbuffer before = *Buffer(id);
  struct Case {
    const char* what;
    int32_t id, format, size, rate;
    const void* data;
    uint32_t error;
  };
  // A 16-bit stereo frame is 4 bytes, so 6 bytes are one and a half frames, and 24 bytes are one
  // and a half 16-byte double frames. The row with two mistakes expects AL_INVALID_ENUM, which
  // fixes that the format is checked before the size.
  const Case cases[] = {
      {"size 0", id, AL_FORMAT_STEREO16, 0, 8000, data.data(), AL_INVALID_VALUE},
      {"negative size", id, AL_FORMAT_STEREO16, -4, 8000, data.data(), AL_INVALID_VALUE},
      {"half a stereo frame", id, AL_FORMAT_STEREO16, 6, 8000, data.data(), AL_INVALID_VALUE},
      {"odd bytes of 16-bit", id, AL_FORMAT_MONO16, 7, 8000, data.data(), AL_INVALID_VALUE},
      {"partial double frame", id, AL_FORMAT_STEREO_DOUBLE, 24, 8000, data.data(), AL_INVALID_VALUE},
      {"bad format and size", id, 0x1204, 7, 8000, data.data(), AL_INVALID_ENUM},
      {"no data", id, AL_FORMAT_MONO8, 4, 8000, nullptr, AL_INVALID_VALUE},
      {"rate 0", id, AL_FORMAT_MONO8, 4, 0, data.data(), AL_INVALID_VALUE},
      {"buffer id 0", 0, AL_FORMAT_MONO8, 4, 8000, data.data(), AL_INVALID_VALUE},
      {"unknown buffer", 999, AL_FORMAT_MONO8, 4, 8000, data.data(), AL_INVALID_VALUE},
  };
  for (const Case& c : cases) {
    // Reset by hand because neighbouring cases expect the same code. A value left by the previous
    // case would otherwise hide a call that sets nothing.
    Context()->lastError = 0;
    zqralBufferData(c.id, c.format, c.data, c.size, c.rate);
    EXPECT_EQ(Context()->lastError, c.error) << c.what;
    EXPECT_EQ(zqralGetError(), c.error) << c.what;
    EXPECT_EQ(zqralGetError(), 0u) << c.what << ": reading the error did not clear it";
    // This looks up the valid id and not c.id, so the rows for id 0 and 999 also prove that the
    // existing buffer was left alone.
    const ALbuffer* b = Buffer(id);
    EXPECT_EQ(b->data, before.data) << c.what;
    EXPECT_EQ(b->size, before.size) << c.what;
    EXPECT_EQ(b->format, before.format) << c.what;
    EXPECT_EQ(b->length, before.length) << c.what;
    EXPECT_EQ(b->rate, before.rate) << c.what;
  }
}

namespace {
// The counter has to be a global because CountingFree receives only the block and no context.
int g_frees = 0;
void CountingFree(void* block) {
  ++g_frees;
  AudioHost_DefaultAllocator().Free(block);
}
}  // namespace

TEST_F(BufferTest, DeletionFreesOwnedDataAndIgnoresUnknownIds) {
  // Only Free is replaced. Allocation still comes from the default table, so CountingFree can pass
  // each block on to the matching default Free.
  ZqrALAllocatorFunctions counting = AudioHost_DefaultAllocator();
  counting.Free = CountingFree;
  ASSERT_EQ(ZqrAL_SetAllocatorFunctions(&counting), kAudioOk);
  g_frees = 0;

  int32_t ids[3] = {};
  zqralGenBuffers(3, ids);
  void* owned = Audio_Allocate(16);
  zqralBufferData(ids[0], AL_FORMAT_MONO16, owned, 16, 100);
  // Ownership applies to the data already attached, so this call has to follow zqralBufferData.
  zqralBufferOwnData(ids[0]);
  zqralBufferName(ids[0], "snd_engine");
  EXPECT_EQ(Buffer(ids[0])->name, "snd_engine");
  // This memory belongs to the vector and is never handed over, so the library must not free it.
  // That is why the count after the deletion is 1 and not 2.
  std::vector<uint8_t> referenced(16);
  zqralBufferData(ids[1], AL_FORMAT_MONO16, referenced.data(), 16, 100);
  EXPECT_EQ(zqralGetError(), 0u);

  // Unknown ids stand between the two real ones, so ids[1] is deleted only if the loop carries on
  // past them.
  const int32_t doomed[] = {ids[0], 0, -1, 4242, ids[1]};
  zqralDeleteBuffers(5, doomed);
  EXPECT_EQ(g_frees, 1) << "owned data not freed exactly once";
  EXPECT_FALSE(zqralIsBuffer(ids[0]));
  EXPECT_FALSE(zqralIsBuffer(ids[1]));
  EXPECT_TRUE(zqralIsBuffer(ids[2]));
  EXPECT_FALSE(zqralIsBuffer(0));
  EXPECT_FALSE(zqralIsBuffer(-1));
  EXPECT_EQ(Context()->bufferHead, Buffer(ids[2]));
  EXPECT_EQ(Context()->bufferTail, Buffer(ids[2]));

  // New data over owned data frees the old block; the new one is referenced.
  void* first = Audio_Allocate(8);
  zqralBufferData(ids[2], AL_FORMAT_MONO8, first, 8, 100);
  zqralBufferOwnData(ids[2]);
  zqralBufferData(ids[2], AL_FORMAT_MONO8, referenced.data(), 8, 100);
  EXPECT_EQ(g_frees, 2);
  // If the flag stayed set, the next replacement or deletion would free the vector's memory.
  EXPECT_FALSE(Buffer(ids[2])->ownsData);
  zqralBufferOwnData(777);
  EXPECT_EQ(zqralGetError(), AL_INVALID_NAME);
}

TEST_F(BufferTest, DeletingABufferDetachesItFromEverySource) {
  const int32_t buffer = NewBuffer(100);
  const int32_t idle = NewSource();
  const int32_t playing = NewSource();
  zqralSourcei(idle, AL_BUFFER, buffer);
  zqralSourcei(playing, AL_BUFFER, buffer);
  zqralSourcePlay(playing);
  BufferNewData(Source(playing));
  ASSERT_EQ(Geti(playing, AL_SOURCE_STATE), AL_PLAYING);

  zqralDeleteBuffers(1, &buffer);
  EXPECT_EQ(Source(idle)->currentBuffer, nullptr);
  // A source that never played keeps its initial state. Only the playing one is moved to
  // AL_STOPPED and reported in stoppedIds.
  EXPECT_EQ(Geti(idle, AL_SOURCE_STATE), AL_INITIAL);
  EXPECT_EQ(Source(playing)->currentBuffer, nullptr);
  EXPECT_EQ(Geti(playing, AL_SOURCE_STATE), AL_STOPPED) << "a source left sounding without data";
  EXPECT_TRUE(Context()->activeSources.empty());
  EXPECT_EQ(Context()->stoppedIds, std::vector<int32_t>{playing});
}

}  // namespace buffer_test
