// Source parameters: a value out of range or an unknown code changes nothing
// and says so; reads of float fields as integers are clamped; the current
// buffer, loop points, offsets and sync parents keep their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio_fixture.h"

namespace source_param_test {

using SourceParamTest = RendererTest;

namespace {
// NaN compares false with everything, so a check of the form \"below the minimum or above the
// maximum\" would let it through. The tables below therefore list it among the bad values.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST_F(SourceParamTest, FloatParametersCheckTheirRanges) {
  // The member pointer lets the loop read the stored field itself, so setter and getter are
  // checked apart.
  struct Case {
    int32_t code;
    float good;
    std::vector<float> bad;
    float ALsource::*field;
  };
  // Each good value differs from the field's default, so a setter that did nothing would fail.
  // Values without an upper limit, such as pitch and rolloff, have only negative and NaN entries.
  const Case cases[] = {
      {AL_CONE_INNER_ANGLE, 90.0f, {-1.0f, 360.5f, kNaN}, &ALsource::coneInnerAngle},
      {AL_CONE_OUTER_ANGLE, 0.0f, {-0.1f, 361.0f, kNaN}, &ALsource::coneOuterAngle},
      {AL_PITCH, 2.5f, {-0.5f, kNaN}, &ALsource::pitch},
      {AL_GAIN, 0.25f, {-1.0f, kNaN}, &ALsource::targetGain},
      {AL_MIN_GAIN, 0.3f, {-0.1f, 1.5f, kNaN}, &ALsource::minGain},
      {AL_MAX_GAIN, 0.7f, {-0.1f, 1.01f, kNaN}, &ALsource::maxGain},
      {AL_REFERENCE_DISTANCE, 40.0f, {-1.0f, kNaN}, &ALsource::referenceDistance},
      {AL_ROLLOFF_FACTOR, 3.0f, {-1.0f, kNaN}, &ALsource::rolloffFactor},
      {AL_CONE_OUTER_GAIN, 0.5f, {-0.5f, 2.0f, kNaN}, &ALsource::coneOuterGain},
      {AL_MAX_DISTANCE, 900.0f, {-1.0f, kNaN}, &ALsource::maxDistance},
      {AL_DOPPLER_FACTOR, 0.5f, {-0.5f, 1.5f, kNaN}, &ALsource::dopplerFactor},
  };
  const int32_t id = NewSource();
  for (const Case& c : cases) {
    zqralSourcef(id, c.code, c.good);
    EXPECT_EQ(zqralGetError(), 0u) << std::hex << c.code;
    EXPECT_EQ(Source(id)->*c.field, c.good) << std::hex << c.code;
    for (float bad : c.bad) {
      zqralSourcef(id, c.code, bad);
      // Reading the error also clears it, so the next setter is judged on its own.
      EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE) << std::hex << c.code << " " << bad;
      // A refused value must leave the earlier one in place, neither clamped nor reset.
      EXPECT_EQ(Source(id)->*c.field, c.good) << std::hex << c.code << " changed by " << bad;
    }
    // Gain is left out because its getter does not read the field the setter writes.
    if (c.code != AL_GAIN) {
      EXPECT_EQ(Getf(id, c.code), c.good) << std::hex << c.code;
    }
  }
  // The gain getter reads the gain of the last block, not the target.
  EXPECT_EQ(Getf(id, AL_GAIN), 1.0f);
}

TEST_F(SourceParamTest, IntegerParametersCheckTheirRanges) {
  struct Case {
    int32_t code;
    int32_t good;
    std::vector<int32_t> bad;
  };
  // The source type appears twice so that both settable types are tried. The distance model has no
  // bad values, as the source takes any number.
  const Case cases[] = {
      {AL_SOURCE_RELATIVE, 1, {2, -1}},
      {AL_LOOPING, 1, {2, -1}},
      {AL_BUFFER_NOTIFICATIONS, 1, {5}},
      {AL_SOURCE_TYPE, AL_STREAMING, {0x1031, 0, AL_STREAMING + 0x10}},
      {AL_SOURCE_TYPE, AL_STATIC, {0x1031}},
      {AL_DISTANCE_MODEL, 0xD007, {}},
      {AL_DISTANCE_MODEL, 12345, {}},  // stored as given
  };
  const int32_t id = NewSource();
  for (const Case& c : cases) {
    zqralSourcei(id, c.code, c.good);
    EXPECT_EQ(zqralGetError(), 0u) << std::hex << c.code;
    EXPECT_EQ(Geti(id, c.code), c.good) << std::hex << c.code;
    for (int32_t bad : c.bad) {
      zqralSourcei(id, c.code, bad);
      EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE) << std::hex << c.code << " " << bad;
      EXPECT_EQ(Geti(id, c.code), c.good) << std::hex << c.code << " changed by " << bad;
    }
  }
  zqralSourcei(id, AL_DIRECT_CHANNELS, 7);
  // Any non-zero value counts as true, unlike the looping flag, which refuses 2.
  EXPECT_TRUE(Source(id)->directChannels);
  zqralSourcei(id, AL_DIRECT_CHANNELS, 0);
  EXPECT_FALSE(Source(id)->directChannels);
  zqralSource3f(id, AL_VELOCITY, 1, 2, 3);
  EXPECT_EQ(Source(id)->velocity[2], 3.0f);
  zqralSourceListenerMask(id, 0x30);
  EXPECT_EQ(Source(id)->listenerMask, 0x30u);
}

TEST_F(SourceParamTest, UnknownCodesIdsAndMissingOutputs) {
  const int32_t id = NewSource();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and get the source id as their
    // argument.
    void (*call)(int32_t id);
    uint32_t error;
  };
  // The order of checks shows in the rows for 999: a missing output is reported before an unknown
  // id, while the plain setters pass over an unknown id without any error, even with a bad value.
  const Case cases[] = {
      {"f setter, unknown code", [](int32_t s) { zqralSourcef(s, AL_POSITION, 1.0f); }, AL_INVALID_ENUM},
      {"i setter, unknown code", [](int32_t s) { zqralSourcei(s, AL_GAIN, 1); }, AL_INVALID_ENUM},
      {"3f setter, unknown code", [](int32_t s) { zqralSource3f(s, AL_GAIN, 1, 2, 3); }, AL_INVALID_ENUM},
      {"d setter, unknown code", [](int32_t s) { zqralSourced(s, AL_GAIN, 1.0); }, AL_INVALID_ENUM},
      {"pointer setter, unknown code", [](int32_t s) { zqralSourcePointer(s, AL_GAIN, nullptr); }, AL_INVALID_ENUM},
      {"f getter, unknown code", [](int32_t s) { float v; zqralGetSourcef(s, AL_POSITION, &v); }, AL_INVALID_ENUM},
      {"i getter, unknown code", [](int32_t s) { int32_t v; zqralGetSourcei(s, AL_PITCH, &v); }, AL_INVALID_ENUM},
      {"f getter, null out", [](int32_t s) { zqralGetSourcef(s, AL_PITCH, nullptr); }, AL_INVALID_VALUE},
      {"i getter, null out", [](int32_t) { zqralGetSourcei(999, AL_PITCH, nullptr); }, AL_INVALID_VALUE},
      {"f getter, unknown id", [](int32_t) { float v; zqralGetSourcef(999, AL_PITCH, &v); }, AL_INVALID_NAME},
      {"i getter, unknown id", [](int32_t) { int32_t v; zqralGetSourcei(999, AL_LOOPING, &v); }, AL_INVALID_NAME},
      {"pointer setter, unknown id", [](int32_t) { zqralSourcePointer(999, AL_BUS, nullptr); }, AL_INVALID_NAME},
      {"setters ignore unknown ids", [](int32_t) { zqralSourcef(999, AL_PITCH, -5.0f); zqralSourcei(999, 1, 1); }, 0},
      {"distance model 0xD009", [](int32_t) { zqralDistanceModel(0xD009); }, AL_INVALID_VALUE},
      {"distance model 1", [](int32_t) { zqralDistanceModel(1); }, AL_INVALID_VALUE},
      {"distance model 0xD008", [](int32_t) { zqralDistanceModel(0xD008); }, 0},
      {"distance model none", [](int32_t) { zqralDistanceModel(0); }, 0},
  };
  for (const Case& c : cases) {
    // Reading the error does not clear this field, as the second check below relies on, so it is
    // reset by hand; otherwise a row expecting 0 would see the error of the row before.
    Context()->lastError = 0;
    c.call(id);
    EXPECT_EQ(zqralGetError(), c.error) << c.what;
    EXPECT_EQ(Context()->lastError, c.error) << c.what;
  }
}

TEST_F(SourceParamTest, IntegerReadsOfFloatFieldsTruncateWithinRange) {
  const int32_t id = NewSource();
  // The default is the largest float. Converting a float beyond the int32 range is undefined in
  // C++, so the getter has to clamp before it converts.
  EXPECT_EQ(Geti(id, AL_MAX_DISTANCE), INT32_MAX) << "the largest float did not clamp";
  zqralSourcef(id, AL_REFERENCE_DISTANCE, 2.9f);
  // Truncated, not rounded: 2.9 reads as 2.
  EXPECT_EQ(Geti(id, AL_REFERENCE_DISTANCE), 2);
  zqralSourcef(id, AL_MAX_DISTANCE, kInf);
  EXPECT_EQ(Geti(id, AL_MAX_DISTANCE), INT32_MAX);
  zqralSourcef(id, AL_CONE_OUTER_ANGLE, 359.99f);
  EXPECT_EQ(Geti(id, AL_CONE_OUTER_ANGLE), 359);
  // -1 stands for no parent, while a missing buffer reads as 0.
  EXPECT_EQ(Geti(id, AL_SYNC_PARENT), -1);
  EXPECT_EQ(Geti(id, AL_BUFFER), 0);
  EXPECT_EQ(Geti(id, AL_BYTE_OFFSET), 0);
  EXPECT_EQ(Getf(id, AL_BYTE_OFFSET), 0.0f);
}

TEST_F(SourceParamTest, CurrentBufferOnlyWhileStoppedOrInitial) {
  const int32_t a = NewBuffer(100);
  const int32_t b = NewBuffer(50);
  const int32_t id = NewSource();
  zqralSourcei(id, AL_BUFFER, a);
  EXPECT_EQ(Geti(id, AL_BUFFER), 1);
  EXPECT_EQ(Source(id)->currentBuffer, Buffer(a));
  // Playing only puts the source in a waiting state until data is set up, and that state already
  // refuses a new buffer.
  zqralSourcePlay(id);  // waiting
  zqralSourcei(id, AL_BUFFER, b);
  EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE);
  BufferNewData(Source(id));  // playing
  zqralSourcei(id, AL_BUFFER, b);
  EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(Source(id)->currentBuffer, Buffer(a));
  zqralSourcePause(id);
  // Clearing counts as a change too, so a paused source refuses 0 as well.
  zqralSourcei(id, AL_BUFFER, 0);
  EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE);
  zqralSourceStop(id);

  // Set by hand, to see which of the two paths below resets it.
  Source(id)->buffersProcessed = 3;
  zqralSourcei(id, AL_BUFFER, b);
  EXPECT_EQ(Source(id)->currentBuffer, Buffer(b));
  EXPECT_EQ(Source(id)->buffersProcessed, 3) << "a found buffer keeps the processed count";
  // A non-zero offset shows that clearing the buffer also rewinds the source and resets the
  // processed count.
  Source(id)->sampleOffset = 20;
  zqralSourcei(id, AL_BUFFER, 4242);  // unknown: cleared without an error
  EXPECT_EQ(zqralGetError(), 0u);
  EXPECT_EQ(Source(id)->currentBuffer, nullptr);
  EXPECT_EQ(Source(id)->sampleOffset, 0u);
  EXPECT_EQ(Source(id)->buffersProcessed, 0);
}

TEST_F(SourceParamTest, OffsetsAreSetWithinTheBufferAndReadOnlyWhileSounding) {
  const int32_t id = NewSource();
  zqralSourcef(id, AL_SAMPLE_OFFSET, 10.0f);  // no current buffer: nothing
  EXPECT_EQ(zqralGetError(), 0u);
  EXPECT_EQ(Source(id)->sampleOffset, 0u);
  // 1000 frames at 2000 frames a second, so the whole buffer lasts half a second.
  zqralSourcei(id, AL_BUFFER, NewBuffer(1000, 2000));
  struct Case {
    int32_t code;
    float value;
    uint32_t offset;
  };
  // Fractions of a frame are cut off: 50.7 gives 50. Seconds are multiplied by the rate, so 0.25
  // gives 500, and 0.9 gives 1800, which is held at the buffer's 1000 frames. Infinity and 1e30
  // end at 1000 too.
  const Case cases[] = {
      {AL_SAMPLE_OFFSET, 50.7f, 50}, {AL_SEC_OFFSET, 0.25f, 500},   {AL_SEC_OFFSET, 0.9f, 1000},
      {AL_SAMPLE_OFFSET, 5000.0f, 1000}, {AL_SAMPLE_OFFSET, kInf, 1000}, {AL_SEC_OFFSET, 1e30f, 1000},
  };
  for (const Case& c : cases) {
    zqralSourcef(id, c.code, c.value);
    EXPECT_EQ(Source(id)->sampleOffset, c.offset) << std::hex << c.code << " " << c.value;
  }
  zqralSourcef(id, AL_SAMPLE_OFFSET, -1.0f);
  EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE);
  zqralSourcef(id, AL_BYTE_OFFSET, 8.0f);  // accepted, no effect
  EXPECT_EQ(zqralGetError(), 0u);
  // Neither the refused negative offset nor the byte offset moved the position left by the last
  // row.
  EXPECT_EQ(Source(id)->sampleOffset, 1000u);

  zqralSourcef(id, AL_SAMPLE_OFFSET, 300.0f);
  Source(id)->positionFraction = 77;
  zqralSourcef(id, AL_SAMPLE_OFFSET, 301.0f);
  EXPECT_EQ(Source(id)->positionFraction, 77u) << "the fraction is kept";
  // The field holds 301, but the getter gives 0 until the source sounds, so a position set early
  // cannot be read back.
  EXPECT_EQ(Geti(id, AL_SAMPLE_OFFSET), 0) << "read while initial";
  EXPECT_EQ(Getf(id, AL_SAMPLE_OFFSET), 0.0f);
  zqralSourcePlay(id);
  EXPECT_EQ(Geti(id, AL_SAMPLE_OFFSET), 0) << "read while waiting";
  BufferNewData(Source(id));
  EXPECT_EQ(Geti(id, AL_SAMPLE_OFFSET), 301);
  // 301 frames at 2000 a second are 0.1505 s.
  EXPECT_EQ(Getf(id, AL_SEC_OFFSET), 301.0f / 2000.0f);
  zqralSourcePause(id);
  // A paused source still reports its position; a stopping one, below, does not.
  EXPECT_EQ(Getf(id, AL_SAMPLE_OFFSET), 301.0f);
  zqralSourcePlay(id);
  int32_t r = 0;
  // Leaves the source in its fade, a state of its own between playing and stopped.
  zqralSourceFadeStop(id, &r);
  EXPECT_EQ(Geti(id, AL_SAMPLE_OFFSET), 0) << "read while stopping";
  EXPECT_EQ(Getf(id, AL_SEC_OFFSET), 0.0f);
}

TEST_F(SourceParamTest, GainIsIgnoredWhileFadingOut) {
  const int32_t id = NewSource();
  zqralSourcei(id, AL_BUFFER, NewBuffer(100));
  zqralSourcePlay(id);
  BufferNewData(Source(id));
  zqralSourcef(id, AL_GAIN, 0.5f);
  EXPECT_EQ(Source(id)->targetGain, 0.5f);
  int32_t r = -1;
  // The fade works by setting the target gain to 0, so a gain accepted now would bring the sound
  // back up.
  zqralSourceFadeStop(id, &r);
  zqralSourcef(id, AL_GAIN, 0.8f);
  // Ignored before its range is checked, which is why a negative value raises no error here.
  zqralSourcef(id, AL_GAIN, -3.0f);
  EXPECT_EQ(zqralGetError(), 0u);
  EXPECT_EQ(Source(id)->targetGain, 0.0f);
}

TEST_F(SourceParamTest, LoopPointsInSecondsWithUnsignedFrameArithmetic) {
  const int32_t id = NewSource();
  zqralSourced(id, AL_LOOP_START, 0.5);  // no current buffer: nothing
  EXPECT_EQ(zqralGetError(), 0u);
  const int32_t buffer = NewBuffer(1000, 1000);  // one frame per millisecond
  zqralSourcei(id, AL_BUFFER, buffer);
  struct Step {
    int32_t code;
    double seconds;
    uint32_t start, end;
  };
  // Each step starts from the points the one before left. Start 0.9 is frame 900, held at 499
  // because the end is 500; end 0.1 is frame 100, raised to 500, one past the start. An end that
  // truncates to 0 means the whole buffer, so 0.0004 s gives 1000. In the last row 0.0015 s is
  // frame 1, raised to 2 because the start is 1.
  const Step steps[] = {
      {AL_LOOP_START, 0.25, 250, 1000},
      {AL_LOOP_END, 0.5, 250, 500},
      {AL_LOOP_START, 0.9, 499, 500},          // at most one frame before the end
      {AL_LOOP_END, 0.1, 499, 500},            // at least one frame after the start
      {AL_LOOP_END, 0.0, 499, 1000},           // 0: the whole buffer
      {AL_LOOP_END, 1e12, 499, 1000},          // clamped before truncation
      {AL_LOOP_START, -2.0, 0, 1000},
      {AL_LOOP_START, std::nan(""), 0, 1000},
      {AL_LOOP_START, 1e300, 999, 1000},
      {AL_LOOP_END, 0.0004, 999, 1000},        // under one frame truncates to 0
      {AL_LOOP_START, 0.0015, 1, 1000},
      {AL_LOOP_END, 0.0015, 1, 2},
  };
  for (const Step& s : steps) {
    zqralSourced(id, s.code, s.seconds);
    // The loop points belong to the buffer, not to the source that was used to set them.
    EXPECT_EQ(Buffer(buffer)->loopStart, s.start) << std::hex << s.code << " " << s.seconds;
    EXPECT_EQ(Buffer(buffer)->loopEnd, s.end) << std::hex << s.code << " " << s.seconds;
  }
  EXPECT_EQ(zqralGetError(), 0u);

  // A buffer without data has no frames: its end minus one wraps to the
  // largest frame, so the start is whatever the (zero) rate gives.
  int32_t empty = 0;
  zqralGenBuffers(1, &empty);
  zqralSourcei(id, AL_BUFFER, empty);
  zqralSourced(id, AL_LOOP_START, 3.0);
  EXPECT_EQ(Buffer(empty)->loopStart, 0u);
  // Zero frames ask for the whole buffer, whose length is 0 here, so the end stays 0.
  zqralSourced(id, AL_LOOP_END, 3.0);
  EXPECT_EQ(Buffer(empty)->loopEnd, 0u);
}

TEST_F(SourceParamTest, SyncParentLinksAndUnlinks) {
  int32_t s[3] = {};
  zqralGenSources(3, s);
  zqralSourcei(s[0], AL_SYNC_PARENT, 999);
  EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(Geti(s[0], AL_SYNC_PARENT), -1);

  zqralSourcei(s[0], AL_SYNC_PARENT, s[1]);
  EXPECT_EQ(Geti(s[0], AL_SYNC_PARENT), s[1]);
  // The link is kept on both sides: the child names its parent, and the parent lists its children.
  // Both must change together.
  EXPECT_EQ(Source(s[1])->linkedSources, std::vector<ALsource*>{Source(s[0])});
  // The old parent's list has to lose the entry, or two parents would list one child.
  zqralSourcei(s[0], AL_SYNC_PARENT, s[2]);  // moves to the new parent
  EXPECT_TRUE(Source(s[1])->linkedSources.empty());
  EXPECT_EQ(Source(s[2])->linkedSources, std::vector<ALsource*>{Source(s[0])});
  // The new parent is looked up before the old link is given up, so a bad id costs nothing.
  zqralSourcei(s[0], AL_SYNC_PARENT, 999);  // refused: the link stays
  EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(Geti(s[0], AL_SYNC_PARENT), s[2]);
  // Naming the source as its own parent is how a link is removed; it is no error.
  zqralSourcei(s[0], AL_SYNC_PARENT, s[0]);  // itself: unlinked
  EXPECT_EQ(Geti(s[0], AL_SYNC_PARENT), -1);
  EXPECT_TRUE(Source(s[2])->linkedSources.empty());
  EXPECT_EQ(zqralGetError(), 0u);
}

TEST_F(SourceParamTest, NewSourceStartsFromItsDefaults) {
  const int32_t id = NewSource();
  struct FloatDefault {
    int32_t code;
    float value;
  };
  // The gains, distances and cone values are read through the getter, so a wrong default and a
  // wrong getter both show.
  const FloatDefault floats[] = {
      {AL_PITCH, 1.0f},           {AL_GAIN, 1.0f},           {AL_CONE_INNER_ANGLE, 360.0f},
      {AL_CONE_OUTER_ANGLE, 360.0f}, {AL_REFERENCE_DISTANCE, 1.0f}, {AL_MAX_DISTANCE, 3.4028235e38f},
      {AL_ROLLOFF_FACTOR, 1.0f},  {AL_MIN_GAIN, 0.0f},       {AL_MAX_GAIN, 1.0f},
      {AL_CONE_OUTER_GAIN, 0.0f}, {AL_DOPPLER_FACTOR, 1.0f}, {AL_SEC_OFFSET, 0.0f},
  };
  for (const FloatDefault& d : floats) EXPECT_EQ(Getf(id, d.code), d.value) << std::hex << d.code;
  struct IntDefault {
    int32_t code;
    int32_t value;
  };
  const IntDefault ints[] = {
      {AL_SOURCE_STATE, AL_INITIAL},
      {AL_SOURCE_TYPE, AL_UNDETERMINED},
      {AL_DISTANCE_MODEL, AL_INVERSE_DISTANCE_CLAMPED},
      {AL_SOURCE_RELATIVE, 0},
      {AL_LOOPING, 0},
      {AL_SYNC_PARENT, -1},
      {AL_BUFFER_NOTIFICATIONS, 0},
      {AL_BUFFERS_QUEUED, 0},
      {AL_BUFFERS_PROCESSED, 0},
      {AL_PENDING_STATE, 0},
      {AL_BUFFER, 0},
      {AL_SAMPLE_OFFSET, 0},
  };
  for (const IntDefault& d : ints) EXPECT_EQ(Geti(id, d.code), d.value) << std::hex << d.code;
  const ALsource* s = Source(id);
  // Read from the source itself, as are the fields below. Only the lowest bit is set, so a new
  // source starts with a single listener.
  EXPECT_EQ(s->listenerMask, 1u);
  EXPECT_EQ(s->targetGain, 1.0f);
  EXPECT_FALSE(s->directChannels);
  EXPECT_EQ(s->bufferQueue, nullptr);
  // Checked last, so it also covers every getter call above: none of the codes in the two tables
  // may be unknown to its getter.
  EXPECT_EQ(zqralGetError(), 0u);
}

}  // namespace source_param_test
