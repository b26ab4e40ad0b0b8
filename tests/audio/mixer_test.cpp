// The mixer: fixed-point resampling with its interpolation partner, sample
// conversion both ways, gain ramps, up-mixing, where a source starts inside
// a block, fades, loops and ends, and a golden scene whose output hash is
// committed (bit-exact: the clock is the test's, and floats never fuse).
#include <gtest/gtest.h>

#include <cmath>

#include "mixer_fixture.h"

namespace mixer_test {

namespace {

// Checks the mixer at two depths. Some tests hand a LooseSource or plain arrays straight to the
// step, mixing, gain and up-mix functions; the others play a source through the fixture, render a
// block, then advance. Rendering writes the samples, while the advance moves offsets, wraps loops,
// retires ended sources and empties the log, so a test that must look between the two passes false
// to the render helper and calls Mixer_AdvanceSources itself. Expected values are mostly exact,
// chosen so that they come out without rounding.
class MixerUnitTest : public MixerTest {};

// A source and buffer outside any context, for the mixing functions alone.
struct LooseSource {
  // The source points at this member, so a copied or moved LooseSource would still refer to the
  // buffer of the original.
  ALbuffer buffer;
  ALsource source;
  LooseSource(int32_t format, const void* data, uint32_t frames, int32_t rate = 48000) {
    // The sample data is borrowed, not copied: the caller's array has to outlive every mix call.
    buffer.data = static_cast<const uint8_t*>(data);
    buffer.format = format;
    buffer.rate = rate;
    // Length and loop points count frames, while size counts bytes: two frames of 16-bit stereo
    // give length 2 and size 8. The default loop spans the whole buffer and has no effect until a
    // test sets looping.
    buffer.length = frames;
    buffer.loopStart = 0;
    buffer.loopEnd = frames;
    buffer.size = frames * uint32_t(Format_Channels(format) * Format_BytesPerSample(format));
    source.lastPitchFactor = 1.0f;
    source.currentBuffer = &buffer;
  }
};

// A step is in 1/16384 of a source frame and is truncated: 44100 / 48000 * 16384 = 15052.8 gives
// 15052. Pitch is applied before the truncation, since 30105.6 gives 30105, where doubling the
// truncated step would give 30104.
TEST_F(MixerUnitTest, StepOfA44100SourceOnA48000Device) {
  const int16_t data[2] = {};
  LooseSource s(AL_FORMAT_MONO16, data, 1, 44100);
  const ALCdevice_struct* d = MakeDevice(0x1103);
  EXPECT_EQ(Mixer_Step(&s.source, &s.buffer, d), 15052);
  s.source.pitch = 2.0f;
  EXPECT_EQ(Mixer_Step(&s.source, &s.buffer, d), 30105);
}

TEST_F(MixerUnitTest, InterpolatesEachSampleWidth) {
  // Two frames a, b per channel (right = -left); half-frame steps give a,
  // (a+b)/2, b, b, and the data runs out on the fourth step.
  const uint8_t mono8[] = {192, 0};
  // The three widths encode the same signal, so one table of expected left values serves them all:
  // 8-bit data is unsigned around 128, and (192 - 128) / 128 equals 16384 / 32768 equals 0.5.
  const int16_t mono16[] = {16384, -32768};
  const float monoF[] = {0.5f, -1.0f};
  const uint8_t stereo8[] = {192, 64, 0, 255};
  const int16_t stereo16[] = {16384, -16384, -32768, 32767};
  const float stereoF[] = {0.5f, -0.5f, -1.0f, 1.0f};
  struct Case {
    int32_t format;
    const void* data;
    MixFunction mix;
    // Positive full scale differs by width, as integers stop one step short of 1.0; negative full
    // scale is exactly -1.0 in each. Mono cases leave this at 0 and it is not read.
    float right;  // the right channel's last value
  };
  const Case cases[] = {
      {AL_FORMAT_MONO8, mono8, Mix_Mono8, 0},
      {AL_FORMAT_MONO16, mono16, Mix_Mono16, 0},
      {AL_FORMAT_MONO_FLOAT32, monoF, Mix_MonoFloat, 0},
      {AL_FORMAT_STEREO8, stereo8, Mix_Stereo8, 127.0f / 128.0f},
      {AL_FORMAT_STEREO16, stereo16, Mix_Stereo16, 32767.0f / 32768.0f},
      {AL_FORMAT_STEREO_FLOAT32, stereoF, Mix_StereoFloat, 1.0f},
  };
  const ALCdevice_struct* d = MakeDevice(0x1103);
  for (const Case& c : cases) {
    LooseSource s(c.format, c.data, 2);
    s.source.pitch = 0.5f;
    const int32_t ch = Format_Channels(c.format);
    EXPECT_EQ(Mixer_FindMixFunction(ch, Format_BytesPerSample(c.format)), c.mix);
    std::vector<float> out(size_t(6 * ch), 7.0f);
    // Six frames are asked for but three are counted: positions 0, 0.5 and 1. The fourth, at 1.5,
    // is still written, which is why the loop below checks four values; having no partner, it
    // repeats b.
    EXPECT_EQ(c.mix(out.data(), 6, &s.buffer, &s.source, d), 3) << std::hex << c.format;
    const float left[] = {0.5f, -0.25f, -1.0f, -1.0f};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(out[size_t(i * ch)], left[i]) << std::hex << c.format << " " << i;
    if (ch == 2) {
      EXPECT_EQ(out[1], -0.5f);
      EXPECT_EQ(out[5], c.right);
    }
    EXPECT_EQ(s.source.sampleOffset, 0u) << "the mixing functions move a copy";
  }
  // A width or channel count without a mixing function gives null, which a caller has to handle
  // before calling the result.
  EXPECT_EQ(Mixer_FindMixFunction(1, 8), nullptr);
  EXPECT_EQ(Mixer_FindMixFunction(4, 2), nullptr);
}

TEST_F(MixerUnitTest, PartnerFrameAtALoopEndAndAcrossQueuedBuffers) {
  const ALCdevice_struct* d = MakeDevice(0x1103);
  const int16_t looped[] = {0, 1000, 2000, 3000};
  LooseSource s(AL_FORMAT_MONO16, looped, 4);
  s.source.pitch = 0.0f;  // hold the position: every frame is the same blend
  s.source.looping = true;
  s.buffer.loopStart = 1;
  s.buffer.loopEnd = 3;
  s.source.sampleOffset = 2;
  // Half of 16384, so the position is halfway between frame 2 and its partner. Loop end 3 is
  // exclusive, so the partner is frame 1: (2000 + 1000) / 2 = 1500. Reading straight on into frame
  // 3 would give 2500.
  s.source.positionFraction = 8192;
  float out[2];
  Mix_Mono16(out, 2, &s.buffer, &s.source, d);
  EXPECT_EQ(out[0], 1500.0f / 32768.0f) << "the loop's last frame blends with its start";

  const int16_t first[] = {0, 1000};
  const int16_t second[] = {3000, 0};
  LooseSource a(AL_FORMAT_MONO16, first, 2);
  LooseSource b(AL_FORMAT_MONO16, second, 2);
  a.source.pitch = 0.0f;
  a.source.sampleOffset = 1;
  a.source.positionFraction = 8192;
  Mix_Mono16(out, 1, &a.buffer, &a.source, d);
  EXPECT_EQ(out[0], 1000.0f / 32768.0f) << "nothing queued: the frame itself";
  a.buffer.queueNext = &b.buffer;
  // The same source can be mixed again without resetting it, because the call above left its
  // position alone. The blend is now (1000 + 3000) / 2 = 2000.
  Mix_Mono16(out, 1, &a.buffer, &a.source, d);
  EXPECT_EQ(out[0], 2000.0f / 32768.0f) << "the next queued buffer's first frame";

  // Stepping off the end carries on in the next buffer.
  a.source.pitch = 1.0f;
  a.source.positionFraction = 0;
  float run[3];
  // The run reads frame 1 of the first buffer (1000), then both frames of the second (3000 and 0).
  // The third value is written, but its step leaves the last queued buffer, so the count is 2.
  EXPECT_EQ(Mix_Mono16(run, 3, &a.buffer, &a.source, d), 2) << "the frame whose step runs out is not counted";
  EXPECT_EQ(run[1], 3000.0f / 32768.0f);
  EXPECT_EQ(run[2], 0.0f);
}

TEST_F(MixerUnitTest, StepLongerThanTheLoopStaysInsideIt) {
  const ALCdevice_struct* d = MakeDevice(0x1103);
  const float data[] = {0, 1, 2, 3, 4, 5};
  LooseSource s(AL_FORMAT_MONO_FLOAT32, data, 6);
  s.source.looping = true;
  s.buffer.loopEnd = 2;
  // From frame 0 a step of 5 has to wrap by the remainder, 5 % 2 = 1, and from 1 it lands on 6 % 2
  // = 0. Taking off the loop length just once would leave 3, still outside the loop.
  s.source.pitch = 5.0f;
  float out[5];
  EXPECT_EQ(Mix_MonoFloat(out, 5, &s.buffer, &s.source, d), 5);
  EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{0, 1, 0, 1, 0}));
}

// The step is (target - start) / ramp length: from 1.0 to 0.5 over 4 frames it is -0.125. Frame 0
// still has the start gain, frame 4 reaches the target, and the frames after the ramp hold it.
TEST_F(MixerUnitTest, GainsRampOnlyWhenTheStepIsAboveTheThreshold) {
  const ALCdevice_struct* mono = MakeDevice(0x10010);
  const float ones[6] = {1, 1, 1, 1, 1, 1};
  struct Case {
    float start, target;
    std::vector<float> out;
  };
  const Case cases[] = {
      {1.0f, 0.5f, {1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.5f}},
      {1.0f, 1.0f + 4e-7f, {1, 1, 1, 1, 1, 1}},  // step 1e-7: no ramp, the start gain holds
      {0.001f, 0.001f, {0, 0, 0, 0, 0, 0}},      // too quiet to add
      {0.0f, 1.0f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    // Only the first gain is set; the other eight are zero-initialised.
    float start[9] = {c.start}, target[9] = {c.target};
    // The function adds to its destination, so a zeroed one shows this source's contribution
    // alone. A start gain of 0 does not count as too quiet when it ramps up, as the last case
    // shows.
    std::vector<float> dest(6, 0.0f);
    Mixer_AccumulateWithGains(mono, 1, ones, 1, dest.data(), start, target, 4, 0, 6);
    EXPECT_EQ(dest, c.out) << c.start << " -> " << c.target;
  }
  // Ramp length 0: no ramp, the start gain holds.
  float start[9] = {0.5f}, target[9] = {1.0f};
  std::vector<float> dest(2, 0.0f);
  // The target of 1.0 is never reached here, even though it differs from the start gain.
  Mixer_AccumulateWithGains(mono, 1, ones, 1, dest.data(), start, target, 0, 0, 2);
  EXPECT_EQ(dest, (std::vector<float>{0.5f, 0.5f}));
}

// The last two coefficient arguments are the source channel, then the device channel. Left goes in
// full to channels 0 and 4 and at 0.707 to channel 2, which both sides share; channel 3 gets
// nothing from stereo. Mono goes to every channel at 1.0.
TEST_F(MixerUnitTest, StereoOnSurroundUpmixes) {
  ALCdevice_struct* surround = MakeDevice(0x120C);
  const float left[6] = {1.0f, 0.0f, 0.707f, 0.0f, 1.0f, 0.0f};
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Mixer_UpmixCoefficient(surround, 2, 6, 0, k), left[k]) << k;
    EXPECT_EQ(Mixer_UpmixCoefficient(surround, 1, 6, 0, k), 1.0f);
  }
  const ALCdevice_struct* s71 = MakeDevice(0x1212);
  EXPECT_EQ(Mixer_UpmixCoefficient(s71, 2, 8, 1, 7), 0.5f) << "side-right";
  EXPECT_EQ(Mixer_UpmixCoefficient(s71, 2, 8, 0, 7), 0.0f);
  // Folding down to one channel uses the same 0.707 weight.
  EXPECT_EQ(Mixer_UpmixCoefficient(MakeDevice(0x10010), 2, 1, 1, 0), 0.707f);

  const int32_t id = PlayOn(NewFloats(AL_FORMAT_STEREO_FLOAT32, {0.5f, 0.25f, 0.5f, 0.25f}));
  const std::vector<float> out = RenderFloat(surround, 2, false);
  // Channel 2 is written as two products added together, as the mixer accumulates them, because
  // the comparison is exact and factoring out 0.707 could round differently.
  const float expected[6] = {0.5f, 0.25f, 0.707f * 0.5f + 0.707f * 0.25f, 0.0f, 0.5f, 0.25f};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(out[size_t(k)], expected[k]) << k;
  EXPECT_EQ(Source(id)->state, AL_PLAYING);
}

TEST_F(MixerUnitTest, SamplesConvertToTheDeviceFormatWithClamping) {
  ALCdevice_struct* d = MakeDevice(0x1103);
  // Scaling is by 32768, so 0.25 becomes 8192, and 1.5 clamps to 32767. The fifth value keeps the
  // fourth frame from being the buffer's last, which would not be counted.
  PlayOn(NewFloats(AL_FORMAT_MONO_FLOAT32, {1.5f, -1.5f, -1.0f, 0.25f, 0.0f}));
  const std::vector<int16_t> out = Render16(d, 4);
  EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768, -32768, -32768, 8192, 8192}));
  ASSERT_EQ(ZqrAL_State().mixLog.entries.size(), 0u) << "the advance empties the log";
  // The largest entry count is kept when the entries themselves are cleared.
  EXPECT_EQ(ZqrAL_State().mixLog.largest, 1u);
}

TEST_F(MixerUnitTest, SourceStartedInsideABlockBeginsThere) {
  ALCdevice_struct* d = MakeDevice(0x10011);
  // The start position inside a block is measured from the previous mix, so one block has to be
  // rendered before the source is played.
  RenderFloat(d, 480);  // the last mix was at 1 s
  std::vector<float> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i + 1) / 1024.0f;
  // 100 frames at 48,000 Hz last 2,083,333.3 ns; rounding up to 2,083,334 makes the truncated
  // frame count 100 and not 99. The source then plays 480 - 100 = 380 frames of this block.
  ZqrAL_State().tickTime = 1000000000 + 2083334;  // 100 frames and a little later
  const int32_t id = PlayOn(NewFloats(AL_FORMAT_MONO_FLOAT32, ramp));
  const std::vector<float> out = RenderFloat(d, 480, false);
  EXPECT_EQ(Source(id)->framesThisBlock, 380);
  EXPECT_EQ(out[2 * 99], 0.0f);
  EXPECT_EQ(out[2 * 100], ramp[0]);
  EXPECT_EQ(out[2 * 479 + 1], ramp[379]);
  Mixer_AdvanceSources(d, 480);
  EXPECT_EQ(Source(id)->sampleOffset, 380u) << "it advances by what it played";
  // The next block starts at the top.
  const std::vector<float> next = RenderFloat(d, 4);
  EXPECT_EQ(next[0], ramp[380]);
}

TEST_F(MixerUnitTest, StoppingSourceFadesOverOneBlockAndRetires) {
  ALCdevice_struct* d = MakeDevice(0x10011);
  const int32_t id = PlayOn(NewFloats(AL_FORMAT_MONO_FLOAT32, std::vector<float>(100, 1.0f)));
  EXPECT_EQ(RenderFloat(d, 8)[0], 1.0f);
  int32_t stopped = -1;
  zqralSourceFadeStop(id, &stopped);
  // Zero because the source is still audible: it only becomes AL_STOPPED in the advance that
  // follows its fade block.
  EXPECT_EQ(stopped, 0);
  const std::vector<float> out = RenderFloat(d, 8, false);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(out[size_t(2 * i)], 1.0f - float(i) / 8.0f) << i;
  EXPECT_EQ(Source(id)->state, AL_STOPPING);
  Mixer_AdvanceSources(d, 8);
  EXPECT_EQ(Source(id)->state, AL_STOPPED);
  EXPECT_TRUE(Context()->activeSources.empty());
  EXPECT_EQ(RenderFloat(d, 2), std::vector<float>(4, 0.0f));
}

TEST_F(MixerUnitTest, AdvancePastALoopEndContinuesFromItsStart) {
  ALCdevice_struct* d = MakeDevice(0x10011);
  const int32_t buffer = NewFloats(AL_FORMAT_MONO_FLOAT32, std::vector<float>(100, 0.5f));
  const int32_t id = PlayOn(buffer);
  zqralSourcei(id, AL_LOOPING, 1);
  Buffer(buffer)->loopStart = 20;
  Buffer(buffer)->loopEnd = 80;
  // A source takes its pitch factor when it is mixed, and the advance needs one to move it, so one
  // frame is rendered before the offset is set by hand.
  RenderFloat(d, 1, false);
  Source(id)->sampleOffset = 75;
  // 75 + 15 = 90 is 10 past the loop end at 80, and 20 + 10 = 30.
  Mixer_AdvanceSources(d, 15);
  EXPECT_EQ(Source(id)->sampleOffset, 30u) << "80 passed by 10";
  EXPECT_EQ(Source(id)->state, AL_PLAYING);

  // A loop of length 0 does not loop.
  Buffer(buffer)->loopStart = 50;
  // With start equal to end there is no length to wrap by, so the looping flag is ignored: 45 + 15
  // runs through 50 to 60, and 40 more reach the buffer's end at 100 and stop the source.
  Buffer(buffer)->loopEnd = 50;
  Source(id)->sampleOffset = 45;
  RenderFloat(d, 1, false);
  Mixer_AdvanceSources(d, 15);
  EXPECT_EQ(Source(id)->sampleOffset, 60u);
  Mixer_AdvanceSources(d, 40);
  EXPECT_EQ(Source(id)->state, AL_STOPPED);
}

TEST_F(MixerUnitTest, StaticSourceAtItsEndIsReportedFinished) {
  ZqrALState& state = m_scope.State();
  state.playbackEnded = PlaybackEndedQueue_Create();
  ALCdevice_struct* d = MakeDevice(0x1103);
  const int32_t id = PlayOn(NewShorts(AL_FORMAT_MONO16, std::vector<int16_t>(100, 1000)));
  // The registration below refers to the source by its index in this list, so the id has to be in
  // slot 0 first.
  state.sourceIds = {id};
  PlaybackEndedQueue_Register(0, 400001, 7);
  Render16(d, 64);
  EXPECT_EQ(Source(id)->state, AL_PLAYING);
  // 36 of the 100 frames are left for this block. The last is not counted, so frames 0 to 34 sound
  // and the rest stay silent.
  const std::vector<int16_t> last = Render16(d, 64);
  EXPECT_EQ(last[2 * 34], 1000);
  EXPECT_EQ(last[2 * 35], 0) << "the last frame's step runs out: it is not counted";
  EXPECT_EQ(Source(id)->state, AL_STOPPED);
  EXPECT_FALSE(Source(id)->active);
  // The ended entry is flushed before it is popped; wasStopped is false because the source ran out
  // by itself.
  PlaybackEndedQueue_Flush();
  PlaybackEnded ended{};
  ASSERT_EQ(PlaybackEndedQueue_Pop(&ended), kAudioOk);
  EXPECT_EQ(ended.instanceId, 400001);
  EXPECT_EQ(ended.assetId, 7);
  EXPECT_FALSE(ended.wasStopped);
}

// Both sources stay silent for different reasons: one has 8-byte samples, for which no mixing
// function exists, the other a listener mask that shares no bit with the device's. Only the first
// is logged, once per block, hence two lines for two blocks.
TEST_F(MixerUnitTest, LayoutWithoutAMixingFunctionIsLoggedEveryBlockAndSilent) {
  ALCdevice_struct* d = MakeDevice(0x1103);
  const double samples[4] = {0.5, 0.5, 0.5, 0.5};
  const int32_t id = PlayOn(NewData(AL_FORMAT_MONO_DOUBLE, samples, sizeof samples));
  const int32_t masked = PlayOn(NewShorts(AL_FORMAT_MONO16, {9000, 9000}));
  zqralSourceListenerMask(masked, 2);  // the device listens on bit 0 only
  EXPECT_EQ(Render16(d, 2), std::vector<int16_t>(4, 0));
  EXPECT_EQ(Render16(d, 2), std::vector<int16_t>(4, 0));
  const std::vector<AudioLogLine> log = Log();
  ASSERT_EQ(log.size(), 2u);
  for (const AudioLogLine& line : log) {
    EXPECT_EQ(line.text, "no mixing function for 1 source channels 8 source bytes\n");
    EXPECT_EQ(line.level, kAudioLogError);
  }
  // Two blocks of 2 frames would have used up its 4 frames, but a source that is not mixed does
  // not advance, so it goes on playing.
  EXPECT_EQ(Source(id)->state, AL_PLAYING);
  EXPECT_TRUE(Source(id)->active);
}

TEST_F(MixerUnitTest, NothingIsWrittenWithoutAMixer) {
  ALCdevice_struct* d = MakeDevice(0x1103);
  PlayOn(NewShorts(AL_FORMAT_MONO16, {9000, 9000}));
  AudioMixer_Destroy(m_scope.State().mixer);
  // The global state would otherwise keep a pointer to the destroyed mixer; null is what the
  // render takes as having none.
  m_scope.State().mixer = nullptr;
  // 12345 is the helper's fill value: the output is left untouched, not zeroed.
  EXPECT_EQ(Render16(d, 2), std::vector<int16_t>(4, 12345));
}

// Xors in each byte, then multiplies, with unsigned wrap-around, so the result depends on byte
// order as well as on values. The committed hash below holds only for these exact constants.
uint64_t Fnv1a(const void* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= static_cast<const uint8_t*>(data)[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Ten blocks of 480 frames, each 10 ms on the test clock. The scene mixes widths, rates, a loop,
// panning, a second bus, a late start, a gain ramp and a fade, so a change to any of their
// arithmetic, even in the last bit, changes the hash.
TEST_F(MixerUnitTest, GoldenScene) {
  ALCdevice_struct* d = MakeDevice(0x1103);
  std::vector<uint8_t> u8(3000);
  std::vector<int16_t> s16(2 * 4000), m16(500);
  std::vector<float> f32(6000), sf32(2 * 3000);
  for (size_t i = 0; i < u8.size(); ++i) u8[i] = uint8_t((i * 37) & 0xFF);
  for (size_t i = 0; i < s16.size(); ++i) s16[i] = int16_t(int32_t((i * 7919) % 65536) - 32768);
  for (size_t i = 0; i < m16.size(); ++i) m16[i] = int16_t(i * 50);
  for (size_t i = 0; i < f32.size(); ++i) f32[i] = std::sin(float(i) * 0.05f) * 0.4f;
  for (size_t i = 0; i < sf32.size(); ++i) sf32[i] = float(int32_t(i % 200) - 100) / 250.0f;

  const int32_t bus = AudioMixer_CreateBus(m_scope.State().mixer);
  // 8-bit mono at 22,050 Hz, looping over part of its data, at the listener.
  const int32_t a = PlayOn(NewData(AL_FORMAT_MONO8, u8.data(), u8.size(), 22050), false);
  zqralSourcei(a, AL_LOOPING, 1);
  zqralSourced(a, AL_LOOP_START, 0.01);
  zqralSourced(a, AL_LOOP_END, 0.1);
  // 16-bit stereo at 44,100 Hz, pitched up, quieter.
  const int32_t b = PlayOn(NewShorts(AL_FORMAT_STEREO16, s16, 44100));
  zqralSourcef(b, AL_PITCH, 1.25f);
  zqralSourcef(b, AL_GAIN, 0.3f);
  // Float mono, panned to the front right, into the second bus.
  const int32_t c = PlayOn(NewFloats(AL_FORMAT_MONO_FLOAT32, f32), false);
  zqralSource3f(c, AL_POSITION, 2.0f, 0.0f, -1.0f);
  zqralSourcePointer(c, AL_BUS, AudioMixer_FindBus(m_scope.State().mixer, bus));
  // 16-bit mono that the device does not listen to.
  const int32_t masked = PlayOn(NewShorts(AL_FORMAT_MONO16, m16));
  zqralSourceListenerMask(masked, 4);

  // All blocks are joined before hashing, so one value covers the seams between blocks too.
  std::vector<int16_t> all;
  for (int32_t block = 0; block < 10; ++block) {
    if (block == 3) {
      // Float stereo started a quarter into the block; gain changes ramp.
      ZqrAL_State().tickTime = g_mixTestClockNs.load() - 10000000 + 2500000;
      // The clock now stands one block past the last mix, so the tick time above is that mix plus
      // 2.5 ms: 120 of 480 frames into the block.
      PlayOn(NewFloats(AL_FORMAT_STEREO_FLOAT32, sf32, 32000));
      zqralSourcef(a, AL_GAIN, 0.5f);
    }
    // By now this source has used about 3,307 of its 4,000 frames (2,880 device frames at a step
    // of 1.148), so it is still playing and the fade is really heard.
    if (block == 6) zqralSourceFadeStop(b, nullptr);
    const std::vector<int16_t> out = Render16(d, 480);
    all.insert(all.end(), out.begin(), out.end());
    // Moved only after the render, so each mix is stamped 10 ms after the one before it, matching
    // the 480 frames rendered.
    g_mixTestClockNs += 10000000;
  }
  EXPECT_EQ(Source(b)->state, AL_STOPPED);
  EXPECT_EQ(Source(masked)->sampleOffset, 0u) << "never mixed, it never takes a pitch factor to move by";
  EXPECT_EQ(Fnv1a(all.data(), all.size() * sizeof(int16_t)), 0x3dc80cb62f4b32feull)
      << std::hex << Fnv1a(all.data(), all.size() * sizeof(int16_t));
}

}  // namespace

}  // namespace mixer_test
