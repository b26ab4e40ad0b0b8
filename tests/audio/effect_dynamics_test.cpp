// Compressor, gain, bitcrusher and tremolo: a compressor reference from its
// formulas, its settled level on a steady full-scale signal, and the hand
// values of the quantiser, the hold, the square LFO and the offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/effects/AudioEffect.h"

namespace effect_dynamics_test {

namespace {

// Runs the compressor, gain, bitcrusher and tremolo over interleaved stereo blocks and compares
// samples and some internal state with a reference loop or hand-worked numbers. Process rewrites
// its block in place, and state such as the envelope carries over to the next call, so the order
// of calls within a test matters. kSmooth is the share of its old value a gliding gain keeps per
// frame: exp(-0.02618) is about 0.974, so each frame covers about 2.6 % of the distance left to
// the target.
const double kSmooth = std::exp(-0.02617993950843811);

class EffectDynamicsTest : public AudioLibraryTest {
 protected:
  std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> values, int32_t rate = 48000) {
    return AudioEffect_Create(type, values.data(), int32_t(values.size()), rate, 2);
  }
};

TEST_F(EffectDynamicsTest, CompressorMatchesTheReferenceOnAStereoBlock) {
  // ingain 2 (smoothing from 2), threshold 0.25, ratio 3, attack 0.01,
  // release 0.1, outgain 1.5.
  std::shared_ptr<AudioEffect> e = Make(kEffectCompressor, {0.0, 2.0, 0.25, 3.0, 0.01, 0.1, 1.5});
  e->SetParameter(6, 0.5);  // outgain glides toward 0.5
  const double attack = std::exp(-1.0 / (48000.0 * 0.01)), release = std::exp(-1.0 / (48000.0 * 0.1));
  std::vector<float> block(2 * 400);
  // i counts samples, so 200 frames are loud and 200 quiet: after the input gain of 2 the peaks
  // are near 1.2 and 0.1, on either side of the threshold of 0.25, which exercises both attack and
  // release.
  for (size_t i = 0; i < block.size(); ++i) block[i] = (i < 400 ? 0.6f : 0.05f) * std::sin(float(i) * 0.05f);
  std::vector<float> expected = block;
  // out starts at 1.5 because the parameter change only moved its target.
  double in = 2.0, out = 1.5, envelope = 0.0;
  for (size_t f = 0; f < 400; ++f) {
    in = (1.0 - kSmooth) * 2.0 + kSmooth * in;
    const double l = double(expected[2 * f]) * in, r = double(expected[2 * f + 1]) * in;
    // The louder channel sets one level for both. In silence log10(0) is minus infinity, which the
    // next line turns into 0.
    double over = 20.0 * std::log10(std::max(std::fabs(l), std::fabs(r))) - 20.0 * std::log10(0.25);
    if (!(over > 0.0)) over = 0.0;
    envelope = over + (envelope - over) * (over > envelope ? attack : release);
    // At a steady level of 1.2 the excess is 20 * log10(1.2 / 0.25) = 13.6 dB; ratio 3 keeps a
    // third of it, so the gain is -9.1 dB, a factor of about 0.35.
    const double reduction = std::pow(10.0, (envelope / 3.0 - envelope) / 20.0);
    out = (1.0 - kSmooth) * 0.5 + kSmooth * out;
    expected[2 * f] = float(l * reduction * out);
    expected[2 * f + 1] = float(r * reduction * out);
  }
  e->Process(block.data(), 2, 400);
  EXPECT_EQ(block, expected);
}

TEST_F(EffectDynamicsTest, CompressorSettlesOnFullScaleAndRecoversInSilence) {
  std::shared_ptr<AudioEffect> e = Make(kEffectCompressor, {0.0, 1.0, 0.125, 4.0, 0.05, 0.25, 1.0});
  const CompressorEffect& c = static_cast<CompressorEffect&>(*e);
  std::vector<float> block(2 * 48000, 1.0f);
  e->Process(block.data(), 2, 48000);
  // 20 * log10(1 / 0.125) = 18.0618 dB, and one second is 20 attack times, enough to settle. Ratio
  // 4 then takes off three quarters of it.
  EXPECT_NEAR(c.Envelope(), 18.0618, 1e-3);
  EXPECT_NEAR(block.back(), 0.2104, 1e-3) << "about -13.5 dB";

  std::fill(block.begin(), block.end(), 0.0f);
  // Four seconds are 16 release times: 18.06 * exp(-16) is about 2e-6. Three seconds would leave
  // about 1e-4 and miss the limit.
  for (int i = 0; i < 4; ++i) e->Process(block.data(), 2, 48000);
  EXPECT_LT(c.Envelope(), 1e-5);
  std::vector<float> quiet = {0.01f, -0.01f};
  e->Process(quiet.data(), 2, 1);
  EXPECT_NEAR(quiet[0], 0.01f, 1e-8f) << "no reduction once the envelope is down";

  // Bypassed: samples stay, the envelope still follows.
  e->SetParameter(0, 1.0);
  std::fill(block.begin(), block.end(), 1.0f);
  // 4800 frames are two attack times, so the envelope reaches about 18.06 * (1 - exp(-2)) = 15.6
  // dB.
  e->Process(block.data(), 2, 4800);
  EXPECT_EQ(block[2 * 4799], 1.0f);
  EXPECT_GT(c.Envelope(), 10.0);
}

TEST_F(EffectDynamicsTest, GainJumpsWhileTheBitcrusherGainGlides) {
  std::shared_ptr<AudioEffect> gain = Make(kEffectGain, {0.0, 1.0});
  std::vector<float> block(2 * 4, 0.5f);
  gain->Process(block.data(), 2, 4);
  EXPECT_NEAR(block[0], 0.5f, 1e-7f);
  gain->SetParameter(1, 0.0);
  std::fill(block.begin(), block.end(), 0.5f);
  gain->Process(block.data(), 2, 4);
  EXPECT_EQ(block, std::vector<float>(8, 0.0f)) << "silent from the first sample";

  // Bitcrusher, factor 1, resolution 16, mix 1: the held value is the input
  // times the smoothed gain, quantised finely.
  std::shared_ptr<AudioEffect> crush = Make(kEffectBitcrusher, {0.0, 1.0, 1.0, 16.0, 1.0});
  crush->SetParameter(1, 0.5);
  std::vector<float> one(2, 0.8f);
  crush->Process(one.data(), 2, 1);
  // One frame of glide from 1 toward 0.5 gives g = 0.987, so 0.8 becomes about 0.79; a jump would
  // give 0.4.
  const double g = (1.0 - kSmooth) * 0.5 + kSmooth * 1.0;
  EXPECT_NEAR(one[0], 0.8 * g, 1.0 / 32768.0);
  EXPECT_GT(one[0], 0.75f) << "a glide, not a jump";
}

TEST_F(EffectDynamicsTest, BitcrusherQuantisesAndHolds) {
  std::shared_ptr<AudioEffect> crush = Make(kEffectBitcrusher, {0.0, 1.0, 1.0, 2.0, 1.0});
  struct Case {
    float in, out;
  };
  // At resolution 2 negative inputs go to the nearest step of 0.5 and positive ones to the nearest
  // step of 1: -0.3 gives -0.5, but 0.4 gives 0. Input 3.0 is limited to 1.
  const Case cases[] = {{-1.0f, -1.0f}, {-0.6f, -0.5f}, {-0.3f, -0.5f}, {-0.1f, 0.0f}, {0.0f, 0.0f},
                        {0.2f, 0.0f},   {0.4f, 0.0f},   {0.6f, 1.0f},   {3.0f, 1.0f}};
  for (const Case& c : cases) {
    float frame[2] = {c.in, c.in};
    crush->Process(frame, 2, 1);
    EXPECT_EQ(frame[0], c.out) << c.in;
  }

  std::shared_ptr<AudioEffect> hold = Make(kEffectBitcrusher, {0.0, 1.0, 20.0, 16.0, 1.0});
  std::vector<float> ramp(2 * 60);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i / 2) / 100.0f;
  hold->Process(ramp.data(), 2, 60);
  // Frame 25 has to equal frame 20. The block is compared with itself, so the check after the loop
  // is needed to rule out one value held throughout.
  for (size_t f = 0; f < 60; ++f) EXPECT_EQ(ramp[2 * f], ramp[2 * (f - f % 20)]) << f;
  EXPECT_NE(ramp[2 * 20], ramp[0]);
}

TEST_F(EffectDynamicsTest, SquareTremoloGatesTheFirstHalfOfEachCycle) {
  std::shared_ptr<AudioEffect> e = Make(kEffectTremolo, {0.0, 1.0, 1.0, 0.0, 3.0});
  std::vector<float> block(2 * 48000, 1.0f);
  e->Process(block.data(), 2, 48000);
  // One cycle at 1 Hz is 48000 frames, or 93.75 per entry of a 512-entry table. Entry 255 falls at
  // frame 23906, so stopping at 23900 and resuming at 24010 keeps clear of the switch at 24000.
  for (size_t f = 0; f < 23900; f += 97) EXPECT_NEAR(block[2 * f], 0.0f, 1e-6f) << f;
  for (size_t f = 24010; f < 47800; f += 97) EXPECT_NEAR(block[2 * f + 1], 1.0f, 1e-6f) << f;

  std::shared_ptr<AudioEffect> still = Make(kEffectTremolo, {0.0, 5.0, 0.0, 0.0, 2.0});
  std::vector<float> input(2 * 300);
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(float(i) * 0.3f);
  std::vector<float> out = input;
  still->Process(out.data(), 2, 300);
  EXPECT_EQ(out, input) << "intensity 0 passes the input";
}

TEST_F(EffectDynamicsTest, TremoloOffsetMovesOddChannelsOnly) {
  std::shared_ptr<AudioEffect> e = Make(kEffectTremolo, {0.0, 2.0, 1.0, 0.5, 1.0});
  const TremoloEffect& t = static_cast<TremoloEffect&>(*e);
  EXPECT_EQ(t.Lfo(0).phase, 0.0);
  EXPECT_EQ(t.Lfo(1).phase, 0.5);
  EXPECT_EQ(t.Lfo(2).phase, 0.0);
  std::vector<float> frame = {1.0f, 1.0f};
  e->Process(frame.data(), 2, 1);
  EXPECT_NEAR(frame[0], 0.0f, 1e-6f);  // rising saw at 0
  EXPECT_NEAR(frame[1], 0.5f, 1e-6f);  // half a cycle on
  e->SetParameter(3, 0.75);
  e->Process(frame.data(), 2, 1);
  // Two frames at 2 Hz move a phase by less than 0.0001, so neither has wrapped and the plain
  // difference is the offset.
  EXPECT_NEAR(t.Lfo(1).phase - t.Lfo(0).phase, 0.75, 1e-12);
  EXPECT_EQ(t.Lfo(2).offset, 0.0);
  // A new sample rate keeps the alignment.
  e->Prepare(24000, 2);
  EXPECT_NEAR(t.Lfo(1).phase - t.Lfo(0).phase, 0.75, 1e-12);
  EXPECT_DOUBLE_EQ(t.Lfo(3).increment, 2.0 / 24000.0);
}

TEST_F(EffectDynamicsTest, WaveTablesHoldOneCycleOfEachShape) {
  struct Case {
    int32_t shape;
    int32_t entry;
    double value;
  };
  // Entry 256 is the middle of a cycle, so entry 128 is a quarter, where shape 1 has risen to
  // 0.25. Entries 255 and 256 pin the edge of the square.
  const Case cases[] = {{0, 0, 1.0},   {0, 256, 0.5}, {1, 128, 0.25}, {2, 0, 0.0},  {2, 256, 1.0},
                        {3, 255, 0.0}, {3, 256, 1.0}, {4, 128, 0.5},  {4, 384, 0.5}};
  for (const Case& c : cases) EXPECT_NEAR(LfoWaveTable(c.shape)[c.entry], c.value, 1e-12) << c.shape;
}

}  // namespace

}  // namespace effect_dynamics_test
