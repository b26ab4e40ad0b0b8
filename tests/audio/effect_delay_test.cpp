// Delay and reverb against references written from their formulas (double
// arithmetic, float memories), impulse responses counted by hand, and the
// channel rules: a block with other channels than the last prepare touches
// only the channels both have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/effects/AudioEffect.h"

namespace effect_delay_test {

namespace {

class EffectDelayTest : public AudioLibraryTest {
 protected:
  // The values go in by parameter index. Index 0 is the bypass switch; then come time, feedback
  // and mix for the delay, or size, damp and mix for the reverb.
  std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> values, int32_t rate = 48000,
                                    int32_t channels = 1) {
    return AudioEffect_Create(type, values.data(), int32_t(values.size()), rate, channels);
  }
};

// Interleaved samples with a 1 in the first frame of each channel and silence after it. It needs
// at least one frame.
std::vector<float> Impulse(int32_t channels, int32_t frames) {
  std::vector<float> v(size_t(channels) * size_t(frames), 0.0f);
  for (int32_t c = 0; c < channels; ++c) v[size_t(c)] = 1.0f;
  return v;
}

TEST_F(EffectDelayTest, ImpulseEchoesFallWhereTheLineSays) {
  struct Case {
    double time, feedback;
    int32_t frames;
    std::vector<std::pair<int32_t, float>> echoes;  // every non-zero output
  };
  // The mix is 1, so the dry impulse at frame 0 must not appear. In the last case each pass
  // through the line halves the echo: 1, 0.5, 0.25, 0.125.
  const Case cases[] = {
      {0.0, 0.0, 8, {{1, 1.0f}}},          // the sample written one frame earlier
      {0.5, 0.0, 24010, {{24001, 1.0f}}},  // once, 24,000 (+1) frames later
      {0.0, 0.5, 5, {{1, 1.0f}, {2, 0.5f}, {3, 0.25f}, {4, 0.125f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    std::shared_ptr<AudioEffect> e = Make(kEffectDelay, {0.0, c.time, c.feedback, 1.0});
    std::vector<float> block = Impulse(1, c.frames);
    e->Process(block.data(), 1, c.frames);
    std::vector<std::pair<int32_t, float>> got;
    for (int32_t i = 0; i < c.frames; ++i) {
      // Compared with exact zero, so even a tiny stray output adds an entry and fails the case.
      if (block[size_t(i)] != 0.0f) got.emplace_back(i, block[size_t(i)]);
    }
    EXPECT_EQ(got, c.echoes);
  }
}

// The delay of one channel, from its formulas.
struct RefDelay {
  // Its size sets the longest delay and must not be zero, since the write position wraps by it.
  std::vector<float> line;
  int32_t w = 0;
  // w is the slot written last, and the read comes before the write. A delay of 0 therefore still
  // returns the previous input, which is the extra frame in the impulse test.
  float Step(float input, double rate, double time, double feedback, double wet) {
    const int32_t length = int32_t(line.size());
    const double d = rate * time;
    // At 8,000 Hz and 0.0123 s, d is about 98.4: r0 lies 98 slots back and r1 99. Adding the
    // length once is enough to wrap as long as the whole part of d is below the length.
    int32_t r0 = w - int32_t(std::floor(d));
    int32_t r1 = r0 - 1;
    if (r0 < 0) r0 += length;
    if (r1 < 0) r1 += length;
    const float s0 = line[size_t(r0)], s1 = line[size_t(r1)];
    w = (w + 1) % length;
    // Leans towards the older sample by the fraction, here about 0.4. The sum is done in double
    // and narrowed only when stored; narrowing earlier would change the last bits and break the
    // exact comparison.
    const double delayed = s0 + (double(s1) - s0) * (d - std::floor(d));
    line[size_t(w)] = float(delayed * feedback + input);
    return float(input * (1.0 - wet) + delayed * wet);
  }
};

TEST_F(EffectDelayTest, FractionalDelayWithFeedbackMatchesTheReference) {
  // The effect keeps its parameters as floats, so the reference needs the rounded values:
  // double(0.6f) is not 0.6.
  const double time = double(float(0.0123)), feedback = double(0.6f), mix = double(0.35f);
  std::shared_ptr<AudioEffect> e = Make(kEffectDelay, {0.0, 0.0123, 0.6, 0.35}, 8000, 2);
  RefDelay ref[2];
  // Five seconds of line and one more frame for the second sample of the interpolation.
  for (RefDelay& r : ref) r.line.assign(5 * 8000 + 1, 0.0f);
  std::vector<float> block(2 * 300);
  // The two channels get different signals, so mixing up their lines would show. 300 frames are
  // about three times the delay, long enough for the feedback to come round.
  for (size_t i = 0; i < block.size(); ++i) block[i] = std::sin(float(i) * 0.21f) * (i & 1 ? -0.5f : 0.9f);
  std::vector<float> expected = block;
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = ref[i & 1].Step(expected[i], 8000.0, time, feedback, mix);
  e->Process(block.data(), 2, 300);
  EXPECT_EQ(block, expected);
}

TEST_F(EffectDelayTest, MixRampsLinearlyAndLandsOnItsTargetAfter720Frames) {
  // time 0, feedback 0: a frame of 0 after a frame of 1 outputs the mix, a
  // frame of 1 after 0 outputs 1 - mix.
  std::shared_ptr<AudioEffect> e = Make(kEffectDelay, {0.0, 0.0, 0.0, 0.0});
  // Changing the mix after creation starts a ramp; a mix given at creation holds from the first
  // frame.
  e->SetParameter(3, 1.0);
  std::vector<float> block(800);
  for (size_t i = 0; i < block.size(); ++i) block[i] = i & 1 ? 0.0f : 1.0f;
  e->Process(block.data(), 1, 800);
  const float increment = 1.0f / 720.0f;
  float mix = 0.0f;
  for (int32_t frame = 0; frame < 800; ++frame) {
    // The mix moves before the frame is output, so frame 0 already has 1/720. The steps are added
    // in float as the effect does it, and frame 719 is set to 1 outright because the rounded sum
    // may miss it.
    mix = frame >= 719 ? 1.0f : mix + increment;
    const float expected = frame & 1 ? mix : float(1.0 - mix);
    ASSERT_EQ(block[size_t(frame)], frame == 0 ? float(1.0 - mix) : expected) << frame;
  }
  EXPECT_EQ(block[719], 1.0f) << "the 720th frame runs at the target exactly";
}

TEST_F(EffectDelayTest, BlocksWithOtherChannelsThanPreparedStayInsideTheLine) {
  std::shared_ptr<AudioEffect> e = Make(kEffectDelay, {0.0, 0.0, 0.0, 1.0}, 100, 1);
  std::vector<float> wide = Impulse(4, 3);
  e->Process(wide.data(), 4, 3);
  // Frame 0 of channel 0 is silent and its impulse comes out in frame 1, at index 4. Channels 1 to
  // 3 have no line and pass through dry.
  EXPECT_EQ(wide, (std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0})) << "only channel 0 is delayed";
  e->Prepare(100, 2);
  EXPECT_EQ(static_cast<DelayEffect&>(*e).Line().channels, 2);
  // Five seconds at 100 Hz and one frame more.
  EXPECT_EQ(static_cast<DelayEffect&>(*e).Line().frames, 501);
  std::vector<float> mono = Impulse(1, 2);
  // The opposite mismatch: the line has two channels now and the block only one.
  e->Process(mono.data(), 1, 2);
  EXPECT_EQ(mono, (std::vector<float>{0, 1}));
}

TEST_F(EffectDelayTest, ReverbRoomAndDampFollowSizeAndDamp) {
  struct Case {
    double size, damp;
    float feedback, damp1, damp2;
  };
  // Feedback is size * 0.28 + 0.7, damp1 is damp * 0.4 and damp2 is the rest to 1. The last case
  // clamps: a size of -5 acts as 0 and a damp of 9 as 1.
  const Case cases[] = {{1.0, 1.0, 0.98f, 0.4f, 0.6f}, {0.0, 0.0, 0.7f, 0.0f, 1.0f}, {-5.0, 9.0, 0.7f, 0.4f, 0.6f}};
  for (const Case& c : cases) {
    std::shared_ptr<AudioEffect> e = Make(kEffectReverb1, {0.0, c.size, c.damp, 0.35}, 48000, 2);
    const Reverb1Effect& r = static_cast<Reverb1Effect&>(*e);
    for (int32_t ch = 0; ch < 2; ++ch) {
      for (int32_t i = 0; i < Reverb1Effect::kCombs; ++i) {
        EXPECT_FLOAT_EQ(r.GetComb(ch, i).feedback, c.feedback);
        EXPECT_FLOAT_EQ(r.GetComb(ch, i).damp1, c.damp1);
        EXPECT_FLOAT_EQ(r.GetComb(ch, i).damp2, c.damp2);
      }
    }
    EXPECT_EQ(r.GetComb(0, 0).length, 1116);
    // Lines of the second channel are 23 samples longer than those of the first: 1,617 + 23 =
    // 1,640 here, and 556 + 23 = 579 for the allpass below.
    EXPECT_EQ(r.GetComb(1, 7).length, 1640);
    EXPECT_EQ(r.GetAllpass(0, 3).length, 225);
    EXPECT_EQ(r.GetAllpass(1, 0).length, 579);
  }
  std::shared_ptr<AudioEffect> e = Make(kEffectReverb1, {0.0, 0.0, 0.0, 0.35}, 48000, 1);
  e->SetParameter(1, 1.0);
  EXPECT_FLOAT_EQ(static_cast<Reverb1Effect&>(*e).GetComb(0, 0).feedback, 0.7f) << "applied at the next block";
  float sample = 0.0f;
  // A single frame is enough for the new size to take effect.
  e->Process(&sample, 1, 1);
  EXPECT_FLOAT_EQ(static_cast<Reverb1Effect&>(*e).GetComb(0, 0).feedback, 0.98f);
}

// One channel of the reverb, from its formulas.
struct RefReverb {
  // Serves combs and allpasses alike; store is the damping memory of a comb and stays 0 in an
  // allpass.
  struct Line {
    std::vector<float> block;
    size_t index = 0;
    float store = 0.0f;
  };
  Line combs[8], allpasses[4];
  float feedback, damp1, damp2;
  // A float whose exponent bits are all zero is zero or subnormal, and both become +0. Without
  // this the tail would linger in subnormal values instead of ending.
  static float Flush(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (bits & 0x7F800000u) == 0 ? 0.0f : v;
  }
  // The parity picks the row of lengths: 0 for the left channel, 1 for the right.
  RefReverb(int32_t parity, float size, float damp) {
    const int32_t combLengths[2][8] = {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
                                       {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}};
    const int32_t allLengths[2][4] = {{556, 441, 341, 225}, {579, 464, 364, 248}};
    for (int i = 0; i < 8; ++i) combs[i].block.assign(size_t(combLengths[parity][i]), 0.0f);
    for (int i = 0; i < 4; ++i) allpasses[i].block.assign(size_t(allLengths[parity][i]), 0.0f);
    feedback = std::min(std::max(size * 0.28f + 0.7f, 0.0f), 1.0f);
    damp1 = std::min(std::max(damp * 0.4f, 0.0f), 1.0f);
    damp2 = 1.0f - damp1;
  }
  // The eight combs run side by side on the same input and their outputs are added; the four
  // allpasses then run one after another on the sum. Each line is read before it is overwritten,
  // so its length is its delay in frames.
  float Step(float sample, double wet) {
    const double in = double(sample) * 0.015;
    double sum = 0.0;
    for (Line& c : combs) {
      const float out = Flush(c.block[c.index]);
      // A one-pole low-pass in the feedback path: a larger damp1 keeps more of the old value and
      // dulls each repeat. With damp1 at 0 the output passes unchanged.
      c.store = Flush(float(double(c.store) * damp1 + double(out) * damp2));
      c.block[c.index] = float(in + double(c.store) * feedback);
      c.index = (c.index + 1) % c.block.size();
      sum += out;
    }
    double signal = sum;
    for (Line& a : allpasses) {
      const float b = Flush(a.block[a.index]);
      // Must come before the next line, which replaces signal with the output of this allpass.
      a.block[a.index] = float(signal + double(b) * 0.5);
      signal = double(b) - signal;
      a.index = (a.index + 1) % a.block.size();
    }
    return float((1.0 - wet) * sample + wet * signal);
  }
};

TEST_F(EffectDelayTest, ReverbMatchesTheReferenceAndSilenceDecaysToExactZeros) {
  std::shared_ptr<AudioEffect> e = Make(kEffectReverb1, {0.0, 0.0, 0.5, 0.4}, 48000, 2);
  RefReverb ref[2] = {RefReverb(0, 0.0f, 0.5f), RefReverb(1, 0.0f, 0.5f)};
  std::vector<float> block(2 * 3000, 0.0f);
  // Sound in the first 200 frames only. The rest of the 3,000 frames is tail and passes the
  // longest comb of 1,640, so repeated echoes are compared too.
  for (size_t i = 0; i < 400; ++i) block[i] = std::sin(float(i) * 0.3f);
  std::vector<float> expected = block;
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = ref[i & 1].Step(expected[i], double(0.4f));
  e->Process(block.data(), 2, 3000);
  EXPECT_EQ(block, expected);

  // Comb feedback 0.7: the tail falls below the smallest float well within
  // half a million frames, and flushing makes it exactly zero.
  std::vector<float> silence(2 * 4096);
  bool zero = false;
  for (int32_t i = 0; i < 160 && !zero; ++i) {
    // Process works in place, so without the refill the reverb would be fed its own output.
    std::fill(silence.begin(), silence.end(), 0.0f);
    e->Process(silence.data(), 2, 4096);
    zero = std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0.0f; });
  }
  EXPECT_TRUE(zero);
  const Reverb1Effect& r = static_cast<Reverb1Effect&>(*e);
  for (int32_t i = 0; i < Reverb1Effect::kCombs; ++i) {
    // Silent output could still hide leftovers inside the lines, so the comb memories are checked
    // as well.
    const Reverb1Effect::Comb& comb = r.GetComb(0, i);
    EXPECT_EQ(comb.store, 0.0f);
    EXPECT_TRUE(std::all_of(comb.block, comb.block + comb.length, [](float v) { return v == 0.0f; }));
  }
}

TEST_F(EffectDelayTest, BypassedReverbOutputsTheDrySignalExactly) {
  // The first value switches the bypass on. The mix is fully wet, so a reverb that ignored the
  // switch would lose the dry signal entirely.
  std::shared_ptr<AudioEffect> e = Make(kEffectReverb1, {1.0, 1.0, 0.2, 1.0}, 48000, 2);
  std::vector<float> block(2 * 500);
  for (size_t i = 0; i < block.size(); ++i) block[i] = std::cos(float(i) * 0.11f);
  const std::vector<float> input = block;
  e->Process(block.data(), 2, 500);
  EXPECT_EQ(block, input);
}

TEST_F(EffectDelayTest, ReverbPrepareKeepsSurvivingChannelsAndFreshensNewOnes) {
  std::shared_ptr<AudioEffect> e = Make(kEffectReverb1, {0.0, 0.5, 0.5, 1.0}, 48000, 2);
  Reverb1Effect& r = static_cast<Reverb1Effect&>(*e);
  std::vector<float> block = Impulse(2, 10);
  e->Process(block.data(), 2, 10);
  EXPECT_EQ(r.GetComb(1, 0).index, 10);
  // Going down to one channel releases the lines of channel 1, while channel 0 must go on where it
  // was.
  e->Prepare(48000, 1);
  EXPECT_EQ(r.PreparedChannels(), 1);
  EXPECT_EQ(r.GetComb(1, 0).block, nullptr);
  EXPECT_EQ(r.GetComb(0, 0).index, 10) << "channel 0 keeps its state";
  // A stereo block on a mono-prepared reverb leaves channel 1 alone.
  std::vector<float> stereo = {0.5f, 0.25f, 0.5f, 0.25f};
  e->Process(stereo.data(), 2, 2);
  // The mix is fully wet, so an unchanged 0.25 shows that channel 1 was not processed at all.
  EXPECT_EQ(stereo[1], 0.25f);
  EXPECT_EQ(stereo[3], 0.25f);
  e->Prepare(48000, 2);
  // The channel that comes back starts from silence, not from the ten frames it had processed
  // before.
  EXPECT_EQ(r.GetComb(1, 0).index, 0);
  EXPECT_EQ(r.GetComb(1, 0).store, 0.0f);
  EXPECT_EQ(r.GetComb(1, 0).block[0], 0.0f);
  // No parameter changed in between, so Prepare itself has to give the new combs their feedback:
  // 0.5 * 0.28 + 0.7 = 0.84.
  EXPECT_FLOAT_EQ(r.GetComb(1, 0).feedback, 0.5f * 0.28f + 0.7f);
}

}  // namespace

}  // namespace effect_delay_test
