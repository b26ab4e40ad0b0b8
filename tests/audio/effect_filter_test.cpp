// The second-order filters and the equaliser, compared exactly with a
// reference written from the cookbook formulas: coefficients in double on
// the 32-bit 2 pi, memories kept as floats.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/effects/AudioEffect.h"

namespace effect_filter_test {

namespace {

// Compares the second-order filters and the equaliser bit for bit with an independent reference.
// Reference turns type, frequency, q and gain into coefficients already divided by a0, RefFilter
// runs one channel with them, and ExpectCoefficients checks the set an effect reports. A test has
// to step the reference over the same samples as the effect, bypassed blocks included, because
// both carry memories from block to block. Process overwrites its block, so expected values are
// worked out from a copy or beforehand.
struct RefCoefficients {
  double b0, b1, b2, a1, a2;
};

// gain is a linear factor, not decibels: A is its square root, so gain 4 gives A = 2 and the peak
// filter lifts its centre by A * A = 4. The low-pass and high-pass cases ignore it.
RefCoefficients Reference(int32_t type, double f, double q, double gain, double rate) {
  // The constant is a float widened to double; a 2 pi in full double precision would shift the low
  // digits of the coefficients and break the exact comparisons.
  const double w = double(6.2831854820251465f) * f / rate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  const double A = std::sqrt(gain);
  const double s = 2.0 * std::sqrt(A) * alpha;
  double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (type) {
    case kEffectLPF2:
      b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0, a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
      break;
    case kEffectHPF2:
      b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0, a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
      break;
    case kEffectPeakEQ:
      b0 = 1.0 + alpha * A, b1 = -2.0 * c, b2 = 1.0 - alpha * A;
      a0 = 1.0 + alpha / A, a1 = -2.0 * c, a2 = 1.0 - alpha / A;
      break;
    case kEffectLoShelf:
      b0 = A * ((A + 1.0) - (A - 1.0) * c + s), b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
      b2 = A * ((A + 1.0) - (A - 1.0) * c - s), a0 = (A + 1.0) + (A - 1.0) * c + s;
      a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c), a2 = (A + 1.0) + (A - 1.0) * c - s;
      break;
    case kEffectHiShelf:
      b0 = A * ((A + 1.0) + (A - 1.0) * c + s), b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
      b2 = A * ((A + 1.0) + (A - 1.0) * c - s), a0 = (A + 1.0) - (A - 1.0) * c + s;
      a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c), a2 = (A + 1.0) - (A - 1.0) * c - s;
      break;
    default:
      break;
  }
  // Dividing here spares Step an a0. Multiplying by 1 / a0 instead could differ in the last bit.
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// One channel of the reference filter.
struct RefFilter {
  RefCoefficients k;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float Step(float x) {
    // The sum is formed in double, but y1 keeps it rounded to float, and that rounded value feeds
    // back in the next two steps. The older memories are shifted first, or x2 and y2 would receive
    // the new values.
    const double y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = float(y);
    return float(y);
  }
};

std::vector<float> Signal(int32_t channels, int32_t frames) {
  std::vector<float> v(size_t(channels) * size_t(frames));
  // The index runs across channels, so left and right get different samples. Each seventh sample
  // is raised by 0.3, and as 7 is odd the raised samples alternate between the channels in stereo.
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(float(i) * 0.37f) * 0.8f + ((i % 7) == 0 ? 0.3f : 0.0f);
  return v;
}

void ExpectCoefficients(const BiquadEffect& e, const RefCoefficients& r) {
  const BiquadEffect::Coefficients& k = e.GetCoefficients();
  EXPECT_EQ(k.b0, r.b0);
  EXPECT_EQ(k.b1, r.b1);
  EXPECT_EQ(k.b2, r.b2);
  EXPECT_EQ(k.a1, r.a1);
  EXPECT_EQ(k.a2, r.a2);
}

class EffectFilterTest : public AudioLibraryTest {
 protected:
  std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> values, int32_t rate = 48000,
                                    int32_t channels = 2) {
    return AudioEffect_Create(type, values.data(), int32_t(values.size()), rate, channels);
  }
};

TEST_F(EffectFilterTest, FiveBiquadsMatchTheReferenceOnAStereoBlock) {
  struct Case {
    int32_t type;
    double frequency, q, gain;
  };
  const Case cases[] = {
      {kEffectLPF2, 1000.0, 1.5, 1.0},    {kEffectHPF2, 3000.0, 4.0, 1.0},    {kEffectPeakEQ, 1500.0, 2.0, 4.0},
      {kEffectLoShelf, 400.0, 1.0, 0.25}, {kEffectHiShelf, 6000.0, 1.2, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::shared_ptr<AudioEffect> e = Make(c.type, {0.0, c.frequency, c.q, c.gain});
    const RefCoefficients r = Reference(c.type, c.frequency, c.q, c.gain, 48000.0);
    ExpectCoefficients(static_cast<BiquadEffect&>(*e), r);
    std::vector<float> block = Signal(2, 64);
    // Each channel needs its own memories, which start at zero; only the coefficients are common.
    RefFilter left{r}, right{r};
    std::vector<float> expected = block;
    for (size_t f = 0; f < 64; ++f) {
      expected[2 * f] = left.Step(expected[2 * f]);
      expected[2 * f + 1] = right.Step(expected[2 * f + 1]);
    }
    e->Process(block.data(), 2, 64);
    EXPECT_EQ(block, expected);
  }
}

TEST_F(EffectFilterTest, FrequenciesAreClampedToAFractionOfTheRateAndTheRowMinimum) {
  struct Case {
    double asked, used;
    int32_t rate;
  };
  // The upper limit is 0.45 of the rate: 0.45 * 48000 = 21600 and 0.45 * 44100 = 19845. 21000 lies
  // just under it and stays. NaN ends at the minimum of 10, like a value that is too low.
  const Case cases[] = {{30000.0, 21600.0, 48000},
                        {30000.0, 19845.0, 44100},
                        {5.0, 10.0, 48000},
                        {std::nan(""), 10.0, 48000},
                        {21000.0, 21000.0, 48000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    std::shared_ptr<AudioEffect> e = Make(kEffectLPF2, {0.0, c.asked, 1.5}, c.rate);
    ExpectCoefficients(static_cast<BiquadEffect&>(*e), Reference(kEffectLPF2, c.used, 1.5, 1.0, c.rate));
  }
  // q and gain take their rows' ranges.
  std::shared_ptr<AudioEffect> peak = Make(kEffectPeakEQ, {0.0, 1000.0, 0.1, -3.0});
  // q 0.1 rises to 1 and gain -3 to 0.000001. With that floor A is 0.001, so the square root is
  // real and alpha / A finite.
  ExpectCoefficients(static_cast<BiquadEffect&>(*peak), Reference(kEffectPeakEQ, 1000.0, 1.0, 0.000001, 48000.0));
}

TEST_F(EffectFilterTest, PeakAtGainOnePassesTheSignal) {
  std::shared_ptr<AudioEffect> e = Make(kEffectPeakEQ, {0.0, 2000.0, 3.0, 1.0});
  std::vector<float> block = Signal(2, 200);
  const std::vector<float> input = block;
  e->Process(block.data(), 2, 200);
  // With A = 1 the coefficients give b0 = 1, b1 = a1 and b2 = a2, so the output equals the input
  // apart from rounding.
  for (size_t i = 0; i < block.size(); ++i) EXPECT_NEAR(block[i], input[i], 1e-6f) << i;
}

TEST_F(EffectFilterTest, BypassLeavesSamplesWhileMemoriesFollow) {
  std::shared_ptr<AudioEffect> e = Make(kEffectHPF2, {1.0, 1500.0, 1.5});
  RefFilter ref{Reference(kEffectHPF2, 1500.0, 1.5, 1.0, 48000.0)};
  std::vector<float> block = Signal(1, 32);
  const std::vector<float> input = block;
  e->Process(block.data(), 1, 32);
  EXPECT_EQ(block, input);
  // The results are dropped; only the reference's memories have to advance over the bypassed
  // block.
  for (float x : input) ref.Step(x);
  e->SetParameter(0, 0.0);
  std::vector<float> next = Signal(1, 16);
  std::vector<float> expected = next;
  for (float& x : expected) x = ref.Step(x);
  e->Process(next.data(), 1, 16);
  EXPECT_EQ(next, expected) << "continues from the memories the bypassed block left";
}

TEST_F(EffectFilterTest, ParameterChangeAndPrepareRebuildAtTheNextBlockKeepingMemories) {
  std::shared_ptr<AudioEffect> e = Make(kEffectLPF2, {0.0, 1000.0, 1.5});
  BiquadEffect& b = static_cast<BiquadEffect&>(*e);
  RefFilter ref{Reference(kEffectLPF2, 1000.0, 1.5, 1.0, 48000.0)};
  std::vector<float> first = Signal(1, 20);
  // Has to come before Process, which overwrites first with the output.
  for (float x : first) ref.Step(x);
  e->Process(first.data(), 1, 20);

  e->SetParameter(1, 2000.0);
  e->SetParameter(2, 3.0);
  ExpectCoefficients(b, Reference(kEffectLPF2, 1000.0, 1.5, 1.0, 48000.0));  // not before the next block
  // The next block runs wholly on the new set, from the old memories.
  ref.k = Reference(kEffectLPF2, 2000.0, 3.0, 1.0, 48000.0);
  std::vector<float> second = Signal(1, 20);
  std::vector<float> want = second;
  for (float& x : want) x = ref.Step(x);
  e->Process(second.data(), 1, 20);
  EXPECT_EQ(second, want);
  ExpectCoefficients(b, ref.k);

  // Index 2 is y1, the channel's last output. Unlike SetParameter, Prepare shows its new
  // coefficients at once, with no Process in between.
  const float y1 = b.Memory(0)[2];
  e->Prepare(44100, 2);
  ExpectCoefficients(b, Reference(kEffectLPF2, 2000.0, 3.0, 1.0, 44100.0));
  EXPECT_EQ(b.Memory(0)[2], y1) << "prepare keeps the memories";
}

TEST_F(EffectFilterTest, EqualiserRunsItsBandsInOrderAndBypassRestoresTheInput) {
  std::shared_ptr<AudioEffect> eqEffect = Make(kEffectEQ, {0.0});
  EQEffect& eq = static_cast<EQEffect&>(*eqEffect);
  std::vector<float> block = Signal(2, 40);
  const std::vector<float> input = block;
  eq.Process(block.data(), 2, 40);
  EXPECT_EQ(block, input) << "no bands: nothing changes";

  std::shared_ptr<AudioEffect> low = Make(kEffectLoShelf, {0.0, 300.0, 1.0, 2.0});
  std::shared_ptr<AudioEffect> cut = Make(kEffectLPF2, {0.0, 5000.0, 1.0});
  // Bands run in slot order and empty slots are passed over. Swapping the two would sound nearly
  // the same, but the float memories would round differently, which the exact comparison can
  // reveal.
  eq.SetSlot(2, low);
  eq.SetSlot(7, cut);
  eq.SetSlot(8, low);  // outside the slots: nothing
  RefFilter l[2] = {{Reference(kEffectLoShelf, 300.0, 1.0, 2.0, 48000.0)},
                    {Reference(kEffectLoShelf, 300.0, 1.0, 2.0, 48000.0)}};
  RefFilter c[2] = {{Reference(kEffectLPF2, 5000.0, 1.0, 1.0, 48000.0)},
                    {Reference(kEffectLPF2, 5000.0, 1.0, 1.0, 48000.0)}};
  std::vector<float> expected = input;
  // i & 1 is the channel of an interleaved stereo sample; the inner Step is the band in the lower
  // slot.
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = c[i & 1].Step(l[i & 1].Step(expected[i]));
  block = input;
  eq.Process(block.data(), 2, 40);
  EXPECT_EQ(block, expected);

  eq.SetParameter(0, 1.0);
  block = input;
  eq.Process(block.data(), 2, 40);
  EXPECT_EQ(block, input) << "bypassed: the input comes back";
  // The references follow the bypassed block as well. The last output of cut depends on what low
  // fed it, so a match shows that both bands ran.
  for (size_t i = 0; i < input.size(); ++i) c[i & 1].Step(l[i & 1].Step(input[i]));
  EXPECT_EQ(static_cast<BiquadEffect&>(*cut).Memory(1)[2], c[1].y1) << "the bands still ran";
}

TEST_F(EffectFilterTest, NoSampleRateGivesAPassingFilter) {
  // Rate 0 would make w infinite and the reference coefficients NaN, so the output is compared
  // with the input instead.
  std::shared_ptr<AudioEffect> e = Make(kEffectHPF2, {0.0, 1000.0, 1.0}, 0);
  std::vector<float> block = Signal(2, 8);
  const std::vector<float> input = block;
  e->Process(block.data(), 2, 8);
  EXPECT_EQ(block, input);
}

}  // namespace

}  // namespace effect_filter_test
