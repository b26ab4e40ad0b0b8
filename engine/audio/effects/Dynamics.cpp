// Compressor, gain, bitcrusher and tremolo. Their parameters are atomic
// values read once per block; the smoothed ones keep their running value on
// the device thread, so a setter only moves a target (the gain stage alone
// jumps, at the start of the next block).
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "engine/audio/effects/AudioEffect.h"

namespace {

constexpr int32_t kLfoTableSize = 512;
constexpr int32_t kLfoShapes = 5;

// Shared by all tremolos. Written only inside the call_once below, then read without a lock.
std::array<std::array<double, kLfoTableSize>, kLfoShapes> g_lfoTables;
std::once_flag g_lfoTablesBuilt;

// Maps a position in the cycle, 0 up to but not including 1, to a level from 0 to 1. Shape 2 is a
// sine shifted to start at its lowest point, shape 3 is low for the first half, and any other
// number gives a triangle: 0.25 maps to 0.5 and 0.5 to the peak of 1.
double LfoShapeValue(int32_t shape, double x) {
  switch (shape) {
    case 0:
      return 1.0 - x;
    case 1:
      return x;
    case 2:
      return (std::sin(2.0 * M_PI * x - M_PI / 2.0) + 1.0) / 2.0;
    case 3:
      return x < 0.5 ? 0.0 : 1.0;
    default:
      return x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
  }
}

void BuildLfoTables() {
  // Callers that arrive while the tables are being filled wait until they are complete; later
  // calls only check the flag.
  std::call_once(g_lfoTablesBuilt, [] {
    for (int32_t shape = 0; shape < kLfoShapes; ++shape) {
      for (int32_t j = 0; j < kLfoTableSize; ++j) {
        g_lfoTables[size_t(shape)][size_t(j)] = LfoShapeValue(shape, double(j) / kLfoTableSize);
      }
    }
  });
}

double WrapPhase(double value) {
  double phase = value - std::floor(value);
  // A tiny negative value such as -1e-20 minus its floor of -1 rounds to exactly 1.0, which would
  // lie outside the cycle. Ordinary negatives wrap as expected, -0.25 to 0.75.
  if (phase >= 1.0) phase = 0.0;
  return phase;
}

}  // namespace

// Returns 512 values in static storage, with no extra entry repeating the first, so a reader that
// interpolates must wrap its index. A shape out of range gives the nearest valid one.
const double* LfoWaveTable(int32_t shape) {
  BuildLfoTables();
  return g_lfoTables[size_t(std::clamp(shape, 0, kLfoShapes - 1))].data();
}

// --- compressor --------------------------------------------------------------------

void CompressorEffect::GainComputer::Setup(double sampleRate, double attack, double release) {
  attackRate = releaseRate = sampleRate;
  attackTime = attack;
  releaseTime = release;
  // The share of the remaining gap kept per frame. At 48000 Hz an attack of 0.05 s spans 2400
  // frames, giving about 0.99958, and after those 2400 frames some 37% of the gap is left. A zero
  // rate or time gives exp of minus infinity, 0, so the envelope follows at once.
  attackCoefficient = std::exp(-1.0 / (sampleRate * attack));
  releaseCoefficient = std::exp(-1.0 / (sampleRate * release));
}

void CompressorEffect::GainComputer::SetAttack(double seconds) {
  // Process calls this every block; the test saves an exponential when the time has not moved.
  if (seconds == attackTime) return;
  attackTime = seconds;
  attackCoefficient = std::exp(-1.0 / (attackRate * seconds));
}

void CompressorEffect::GainComputer::SetRelease(double seconds) {
  if (seconds == releaseTime) return;
  releaseTime = seconds;
  releaseCoefficient = std::exp(-1.0 / (releaseRate * seconds));
}

// Members are initialised in the order the class declares them, so each gain target has to be
// declared before the running gain that reads it.
CompressorEffect::CompressorEffect(const double* values, int32_t sampleRate)
    : m_inGainTarget(AudioEffect_ClampParam(kEffectCompressor, 1, values[1])),
      m_inGain(m_inGainTarget.load()),
      m_threshold(AudioEffect_ClampParam(kEffectCompressor, 2, values[2])),
      m_ratio(AudioEffect_ClampParam(kEffectCompressor, 3, values[3])),
      m_attack(AudioEffect_ClampParam(kEffectCompressor, 4, values[4])),
      m_release(AudioEffect_ClampParam(kEffectCompressor, 5, values[5])),
      m_outGainTarget(AudioEffect_ClampParam(kEffectCompressor, 6, values[6])),
      m_outGain(m_outGainTarget.load()) {
  SetBypass(values[0]);
  // These times only hold until the first block, where Process puts in the stored attack and
  // release.
  m_computer.Setup(double(sampleRate), 0.05, 0.25);
}

void CompressorEffect::Prepare(int32_t, int32_t) {}

void CompressorEffect::SetParameter(int32_t parameter, double value) {
  // Clamped up front for all rows. An unknown row passes through unchanged and ends in the default
  // case.
  const double v = AudioEffect_ClampParam(kEffectCompressor, parameter, value);
  switch (parameter) {
    case 0:
      SetBypass(value);
      break;
    case 1:
      m_inGainTarget.store(v);
      break;
    case 2:
      m_threshold.exchange(v);
      break;
    case 3:
      m_ratio.exchange(v);
      break;
    case 4:
      m_attack.exchange(v);
      break;
    case 5:
      m_release.exchange(v);
      break;
    case 6:
      m_outGainTarget.store(v);
      break;
    default:
      break;
  }
}

void CompressorEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const bool bypassed = IsBypassed();
  const double inTarget = m_inGainTarget.load();
  const double outTarget = m_outGainTarget.load();
  // The threshold is a linear amplitude; 0.5 becomes about -6 dB.
  const double thresholdDb = 20.0 * std::log10(m_threshold.load());
  const double ratio = m_ratio.load();
  m_computer.SetAttack(m_attack.load());
  m_computer.SetRelease(m_release.load());
  // Limits the channel loops to the size of the scaled array; further channels pass unprocessed.
  const int32_t n = std::min(channels, kEffectMaxChannels);
  if (n <= 0) return;
  double scaled[kEffectMaxChannels];
  for (int32_t frame = 0; frame < frames; ++frame) {
    float* io = samples + size_t(frame) * size_t(channels);
    m_inGain = EffectSmooth(inTarget, m_inGain);
    double level = 0.0;
    for (int32_t c = 0; c < n; ++c) {
      scaled[c] = double(io[c]) * m_inGain;
      // The loudest channel sets the level for the whole frame, so all channels are turned down
      // equally and the stereo image does not shift.
      level = std::max(level, std::fabs(scaled[c]));
    }
    double over = 20.0 * std::log10(level) - thresholdDb;
    // Silence makes the logarithm minus infinity, which ends up here as 0. Written as a negated
    // test so that NaN becomes 0 too and cannot lodge in the envelope.
    if (!(over > 0.0)) over = 0.0;
    // A rising overshoot uses the attack, a falling or level one the release.
    const double coefficient = over > m_envelope ? m_computer.attackCoefficient : m_computer.releaseCoefficient;
    m_envelope = over + (m_envelope - over) * coefficient;
    // Skips only the output: input gain and envelope have already advanced, so compression resumes
    // from the current level after bypass. The output gain stands still meanwhile.
    if (bypassed) continue;
    // An envelope of 12 dB at ratio 4 gives 3 - 12 = -9 dB, a factor of about 0.355. Ratio 1 gives
    // 0 dB and leaves the level alone.
    const double reduction = std::pow(10.0, (m_envelope / ratio - m_envelope) / 20.0);
    m_outGain = EffectSmooth(outTarget, m_outGain);
    for (int32_t c = 0; c < n; ++c) io[c] = float(scaled[c] * reduction * m_outGain);
  }
}

// --- gain --------------------------------------------------------------------------

GainEffect::GainEffect() = default;

GainEffect::GainEffect(const double* values) {
  SetBypass(values[0]);
  m_value = AudioEffect_ClampParam(kEffectGain, 1, values[1]);
  m_target.store(m_value);
}

void GainEffect::Prepare(int32_t, int32_t) {}

// Stores the value as it comes; SetParameter clamps before calling. The flag makes Process take
// the target directly instead of gliding to it.
void GainEffect::SetGainNow(double value) {
  m_target.store(value);
  m_jump.store(true);
}

void GainEffect::SetParameter(int32_t parameter, double value) {
  if (parameter == 0) SetBypass(value);
  if (parameter == 1) SetGainNow(AudioEffect_ClampParam(kEffectGain, 1, value));
}

void GainEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const double target = m_target.load();
  if (m_jump.exchange(false)) m_value = target;
  const bool bypassed = IsBypassed();
  if (channels <= 0) return;
  for (int32_t frame = 0; frame < frames; ++frame) {
    // Runs in bypass as well, so the gain has already moved towards its target when the effect
    // returns.
    m_value = EffectSmooth(target, m_value);
    if (bypassed) continue;
    float* io = samples + size_t(frame) * size_t(channels);
    for (int32_t c = 0; c < channels; ++c) io[c] = float(double(io[c]) * m_value);
  }
}

// --- bitcrusher --------------------------------------------------------------------

BitcrusherEffect::BitcrusherEffect(const double* values)
    : m_gainTarget(AudioEffect_ClampParam(kEffectBitcrusher, 1, values[1])),
      m_gain(m_gainTarget.load()),
      m_factor(int32_t(AudioEffect_ClampParam(kEffectBitcrusher, 2, values[2]))),
      m_resolution(int32_t(AudioEffect_ClampParam(kEffectBitcrusher, 3, values[3]))),
      m_mixTarget(float(AudioEffect_ClampParam(kEffectBitcrusher, 4, values[4]))) {
  SetBypass(values[0]);
  m_mix.Reset(m_mixTarget.load());
}

void BitcrusherEffect::Prepare(int32_t, int32_t) {}

void BitcrusherEffect::SetParameter(int32_t parameter, double value) {
  const double v = AudioEffect_ClampParam(kEffectBitcrusher, parameter, value);
  switch (parameter) {
    case 0:
      SetBypass(value);
      break;
    case 1:
      m_gainTarget.store(v);
      break;
    case 2:
      // The conversion drops the fraction, so 4.9 acts as 4.
      m_factor.store(int32_t(v));
      break;
    case 3:
      m_resolution.store(int32_t(v));
      break;
    case 4:
      m_mixTarget.store(float(v));
      break;
    default:
      break;
  }
}

void BitcrusherEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const bool bypassed = IsBypassed();
  const double gainTarget = m_gainTarget.load();
  // At least 1, since the hold counter is taken modulo this value.
  const int32_t factor = std::max(m_factor.load(), 1);
  // The lower limit of 2 keeps the positive scale at levels - 1 = 1 or more; a resolution of 1
  // would make it 0 and divide by zero.
  const int32_t resolution = std::clamp(m_resolution.load(), 2, 16);
  const float mixTarget = m_mixTarget.load();
  if (mixTarget != m_mix.target) m_mix.SetTarget(mixTarget);
  const double levels = std::ldexp(1.0, resolution - 1);
  const int32_t n = std::min(channels, kEffectMaxChannels);
  for (int32_t frame = 0; frame < frames; ++frame) {
    m_gain = EffectSmooth(gainTarget, m_gain);
    const double mix = m_mix.Step();
    float* io = samples + size_t(frame) * size_t(channels);
    for (int32_t c = 0; c < n; ++c) {
      double& held = m_held[c];
      // Sample and hold: with factor 4, frames 0, 4 and 8 are captured and repeated in between.
      // Capturing goes on in bypass, so the held value does not go stale.
      if (m_holdCounter == 0) held = std::clamp(double(io[c]) * m_gain, -1.0, 1.0);
      if (bypassed) continue;
      // Like signed integers, the negative side has one more step than the positive. At resolution
      // 4 the scales are 8 and 7: -0.5 stays -0.5, while 0.5 becomes 3.5, rounds to 4 and yields
      // 4/7, about 0.571. Rounding a held value again at the same resolution leaves it as it is.
      const double l = held > 0.0 ? levels - 1.0 : levels;
      held = std::round(held * l) / l;
      io[c] = float((1.0 - mix) * io[c] + mix * held);
    }
    // Advanced once per frame, after the channels, so all of them capture the same frame. If the
    // factor shrinks from 8 to 4 while the counter is 7, it becomes 8 % 4 = 0 and is back in
    // range.
    m_holdCounter = (m_holdCounter + 1) % factor;
  }
}

// --- tremolo -----------------------------------------------------------------------

void TremoloLfo::SetSampleRate(int32_t newRate) {
  sampleRate = newRate;
  // Cycles per frame: 6 Hz at 48000 Hz is 0.000125. Without a rate the phase stands still instead
  // of dividing by zero.
  increment = sampleRate > 0 ? rate / double(sampleRate) : 0.0;
}

void TremoloLfo::SetRate(double hz) {
  rate = std::clamp(hz, 0.0, 20.0);
  // NaN passes through std::clamp, as all its comparisons are false, and would then poison the
  // phase for good.
  if (!(hz == hz)) rate = 0.0;
  increment = sampleRate > 0 ? rate / double(sampleRate) : 0.0;
}

// Takes the phase without the offset and adds the offset itself, so one base value can be given to
// every LFO.
void TremoloLfo::SetPhase(double value) { phase = WrapPhase(value + offset); }

void TremoloLfo::SetOffset(double value) {
  // Moves the running phase by the difference only. From offset 0.25 to 0.5, a phase of 0.9 goes
  // to 1.15 and wraps to 0.15.
  phase = WrapPhase(phase + value - offset);
  offset = value;
}

double TremoloLfo::Next() {
  const double* table = LfoWaveTable(shape);
  const double position = phase * kLfoTableSize;
  const int32_t i = std::clamp(int32_t(position), 0, kLfoTableSize - 1);
  const double f = position - i;
  // Reads between two entries: phase 0.3 is position 153.6, so 0.4 of entry 153 and 0.6 of entry
  // 154. After entry 511 comes entry 0.
  const double v = table[i] + (table[(i + 1) % kLfoTableSize] - table[i]) * f;
  phase += increment;
  while (phase >= 1.0) phase -= 1.0;
  return v;
}

TremoloEffect::TremoloEffect(const double* values, int32_t sampleRate)
    : m_intensityTarget(AudioEffect_ClampParam(kEffectTremolo, 2, values[2])),
      m_intensity(m_intensityTarget.load()),
      m_rate(AudioEffect_ClampParam(kEffectTremolo, 1, values[1])),
      m_offset(AudioEffect_ClampParam(kEffectTremolo, 3, values[3])),
      m_shape(int32_t(AudioEffect_ClampParam(kEffectTremolo, 4, values[4]))) {
  SetBypass(values[0]);
  // Done here so that the audio thread does not have to build the tables in its first block.
  BuildLfoTables();
  m_appliedRate = m_rate.load();
  m_appliedOffset = m_offset.load();
  m_appliedShape = m_shape.load();
  for (int32_t i = 0; i < kEffectMaxChannels; ++i) {
    TremoloLfo& lfo = m_lfos[i];
    lfo.SetSampleRate(sampleRate);
    // The phase must be set before the offset: SetOffset then shifts the odd channels away from
    // the common start.
    lfo.SetPhase(m_lfos[0].phase);
    lfo.SetRate(m_appliedRate);
    if (i & 1) lfo.SetOffset(m_appliedOffset);
    lfo.shape = m_appliedShape;
  }
}

void TremoloEffect::Prepare(int32_t sampleRate, int32_t) {
  // Process steps only the LFOs of channels in the block, so the others fall behind. LFO 0
  // supplies the base, and SetPhase puts each one back in step with its own offset kept.
  const double base = m_lfos[0].phase - m_lfos[0].offset;
  for (TremoloLfo& lfo : m_lfos) {
    lfo.SetSampleRate(sampleRate);
    lfo.SetPhase(base);
  }
}

void TremoloEffect::SetParameter(int32_t parameter, double value) {
  const double v = AudioEffect_ClampParam(kEffectTremolo, parameter, value);
  switch (parameter) {
    case 0:
      SetBypass(value);
      break;
    case 1:
      m_rate.store(v);
      break;
    case 2:
      m_intensityTarget.store(v);
      break;
    case 3:
      m_offset.store(v);
      break;
    case 4:
      m_shape.store(int32_t(v));
      break;
    default:
      break;
  }
}

void TremoloEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const double rate = m_rate.load();
  // The LFOs are changed here and not in the setter, so a block never sees one half updated.
  if (rate != m_appliedRate) {
    m_appliedRate = rate;
    for (TremoloLfo& lfo : m_lfos) lfo.SetRate(rate);
  }
  const double offset = m_offset.load();
  if (offset != m_appliedOffset) {
    m_appliedOffset = offset;
    // Only odd channels are shifted; an offset of 0.5 puts left and right half a cycle apart.
    for (int32_t i = 1; i < kEffectMaxChannels; i += 2) m_lfos[i].SetOffset(offset);
  }
  const int32_t shape = m_shape.load();
  if (shape != m_appliedShape) {
    m_appliedShape = shape;
    for (TremoloLfo& lfo : m_lfos) lfo.shape = std::clamp(shape, 0, 4);
  }
  const double intensityTarget = m_intensityTarget.load();
  const bool bypassed = IsBypassed();
  const int32_t n = std::min(channels, kEffectMaxChannels);
  for (int32_t frame = 0; frame < frames; ++frame) {
    m_intensity = EffectSmooth(intensityTarget, m_intensity);
    const double a = m_intensity;
    float* io = samples + size_t(frame) * size_t(channels);
    for (int32_t c = 0; c < n; ++c) {
      // Stepped before the bypass test, so the modulation keeps its place in time.
      const double v = m_lfos[c].Next();
      if (bypassed) continue;
      const double s = io[c];
      // The gain moves between 1 - a and 1. At intensity 0.5 a table value of 0 halves the sample
      // and a value of 1 leaves it unchanged.
      io[c] = float((1.0 - a) * s + s * v * a);
    }
  }
}
