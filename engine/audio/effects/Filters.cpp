// The five second-order filters and the equaliser chain. A filter's
// coefficients are rebuilt only at the start of a block (or by Prepare,
// under the mixer's lock), from parameter values read once, so a block runs
// on one consistent set. Memories survive parameter changes and Prepare.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/effects/AudioEffect.h"

namespace {

// 2 pi as the 32-bit float the coefficients are built on.
constexpr double kBiquadTwoPi = double(6.2831854820251465f);

// The types whose parameter row 3 is a gain; for the others that row is neither read nor stored.
bool BiquadHasGain(int32_t type) { return type == kEffectPeakEQ || type == kEffectHiShelf || type == kEffectLoShelf; }

}  // namespace

BiquadEffect::BiquadEffect(int32_t type, const double* values, int32_t sampleRate)
    : m_type(type),
      m_sampleRate(sampleRate),
      m_frequency(AudioEffect_Clamp(values[1], AudioEffect_ParamTable(type).rows[1].minimum, DBL_MAX)),
      m_q(AudioEffect_ClampParam(type, 2, values[2])) {
  SetBypass(values[0]);
  if (BiquadHasGain(type)) m_gain.store(AudioEffect_ClampParam(type, 3, values[3]));
}

// Turns the stored parameters into coefficients through the Compute of the concrete filter.
void BiquadEffect::Rebuild() {
  if (m_sampleRate <= 0) {
    // No output format yet: pass the signal rather than divide by zero.
    m_coefficients = {1.0, 0.0, 0.0, 0.0, 0.0};
    return;
  }
  const double minimum = AudioEffect_ParamTable(m_type).rows[1].minimum;
  // The upper limit depends on the rate, so it is applied here and the stored frequency stays as
  // asked: 30000 Hz runs at 21600 on a 48000 Hz output, but at the full 30000 on 96000. The
  // minimum is applied last and wins if the two limits cross.
  const double f = std::max(std::min(m_frequency.load(), 0.45 * double(m_sampleRate)), minimum);
  const double w = kBiquadTwoPi * f / double(m_sampleRate);
  m_coefficients = Compute(w, m_q.load(), m_gain.load());
}

void BiquadEffect::Prepare(int32_t sampleRate, int32_t) {
  m_sampleRate = sampleRate;
  Rebuild();
}

void BiquadEffect::SetParameter(int32_t parameter, double value) {
  switch (parameter) {
    case 0:
      SetBypass(value);
      return;
    case 1:
      // No upper bound on purpose of the rate-dependent limit in Rebuild; only the row's minimum
      // is enforced.
      m_frequency.store(AudioEffect_Clamp(value, AudioEffect_ParamTable(m_type).rows[1].minimum, DBL_MAX));
      break;
    case 2:
      m_q.store(AudioEffect_ClampParam(m_type, 2, value));
      break;
    case 3:
      // Returns without raising the flag, so no needless rebuild follows.
      if (!BiquadHasGain(m_type)) return;
      m_gain.store(AudioEffect_ClampParam(m_type, 3, value));
      break;
    default:
      return;
  }
  m_changed.store(true);
}

void BiquadEffect::Process(float* samples, int32_t channels, int32_t frames) {
  // Cleared before the rebuild, so a change arriving during it is picked up by the next block.
  if (m_changed.exchange(false)) Rebuild();
  const bool bypassed = IsBypassed();
  const int32_t n = std::min(channels, kEffectMaxChannels);
  if (n <= 0) return;
  const Coefficients k = m_coefficients;
  for (int32_t frame = 0; frame < frames; ++frame) {
    float* in = samples + size_t(frame) * size_t(channels);
    for (int32_t c = 0; c < n; ++c) {
      // m[0] and m[1] are the last two inputs, m[2] and m[3] the last two outputs, newest first.
      // The shifts below must move the older entry first or it would be lost.
      float* m = m_memory[c];
      const float x = in[c];
      const double y = k.b0 * x + k.b1 * m[0] + k.b2 * m[1] - k.a1 * m[2] - k.a2 * m[3];
      m[1] = m[0];
      m[0] = x;
      m[3] = m[2];
      m[2] = float(y);
      // Bypass drops only the output; the memory keeps following the input, so switching back does
      // not start from stale history.
      if (!bypassed) in[c] = float(y);
    }
  }
}

HPF2Effect::HPF2Effect(const double* values, int32_t sampleRate) : BiquadEffect(kEffectHPF2, values, sampleRate) {
  // Called from the derived constructor because Compute belongs to the derived class and cannot be
  // reached while the base is still being constructed. The same holds for the four filters below.
  Prepare(sampleRate, 0);
}
LPF2Effect::LPF2Effect(const double* values, int32_t sampleRate) : BiquadEffect(kEffectLPF2, values, sampleRate) {
  Prepare(sampleRate, 0);
}
PeakEQEffect::PeakEQEffect(const double* values, int32_t sampleRate) : BiquadEffect(kEffectPeakEQ, values, sampleRate) {
  Prepare(sampleRate, 0);
}
HiShelfEffect::HiShelfEffect(const double* values, int32_t sampleRate)
    : BiquadEffect(kEffectHiShelf, values, sampleRate) {
  Prepare(sampleRate, 0);
}
LoShelfEffect::LoShelfEffect(const double* values, int32_t sampleRate)
    : BiquadEffect(kEffectLoShelf, values, sampleRate) {
  Prepare(sampleRate, 0);
}

BiquadEffect::Coefficients LPF2Effect::Compute(double w, double q, double) const {
  const double cs = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  // The order is b0, b1, b2, a1, a2, all divided by a0 so that Process needs no division. A
  // constant input comes out at gain 1.
  return {(1.0 - cs) / 2.0 / a0, (1.0 - cs) / a0, (1.0 - cs) / 2.0 / a0, -2.0 * cs / a0, (1.0 - alpha) / a0};
}

BiquadEffect::Coefficients HPF2Effect::Compute(double w, double q, double) const {
  const double cs = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  // Here b0 + b1 + b2 is 0, so a constant input is removed, while the top of the band passes at
  // gain 1.
  return {(1.0 + cs) / 2.0 / a0, -(1.0 + cs) / a0, (1.0 + cs) / 2.0 / a0, -2.0 * cs / a0, (1.0 - alpha) / a0};
}

BiquadEffect::Coefficients PeakEQEffect::Compute(double w, double q, double gain) const {
  const double cs = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  // The gain is a linear amplitude. Its root goes into both halves of the filter, so a gain of 4
  // uses A = 2 and reaches A * A = 4 at the centre. Gain 1 makes both halves equal and the signal
  // passes unchanged.
  const double A = std::sqrt(gain);
  const double a0 = 1.0 + alpha / A;
  return {(1.0 + alpha * A) / a0, -2.0 * cs / a0, (1.0 - alpha * A) / a0, -2.0 * cs / a0, (1.0 - alpha / A) / a0};
}

BiquadEffect::Coefficients LoShelfEffect::Compute(double w, double q, double gain) const {
  const double cs = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  const double A = std::sqrt(gain);
  // Sets the slope around the corner. Well below it the filter reaches A * A, the full gain, and
  // well above it the gain returns to 1.
  const double s = 2.0 * std::sqrt(A) * alpha;
  const double a0 = (A + 1.0) + (A - 1.0) * cs + s;
  return {A * ((A + 1.0) - (A - 1.0) * cs + s) / a0, 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0,
          A * ((A + 1.0) - (A - 1.0) * cs - s) / a0, -2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0,
          ((A + 1.0) + (A - 1.0) * cs - s) / a0};
}

BiquadEffect::Coefficients HiShelfEffect::Compute(double w, double q, double gain) const {
  const double cs = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  const double A = std::sqrt(gain);
  // The mirror image of the low shelf: the signs of the cosine terms are swapped, so lows stay at
  // gain 1 and highs reach the full gain.
  const double s = 2.0 * std::sqrt(A) * alpha;
  const double a0 = (A + 1.0) - (A - 1.0) * cs + s;
  return {A * ((A + 1.0) + (A - 1.0) * cs + s) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0,
          A * ((A + 1.0) + (A - 1.0) * cs - s) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0,
          ((A + 1.0) - (A - 1.0) * cs - s) / a0};
}

// --- equaliser ---------------------------------------------------------------

EQEffect::EQEffect(const double* values) : m_scratch(std::make_unique<AudioBuffer>()) { SetBypass(values[0]); }

EQEffect::~EQEffect() = default;

void EQEffect::Prepare(int32_t, int32_t) {}

void EQEffect::SetParameter(int32_t parameter, double value) {
  if (parameter == 0) SetBypass(value);
}

void EQEffect::SetSlot(int32_t slot, std::shared_ptr<AudioEffect> effect) {
  // An index out of range is ignored; a null effect empties the slot.
  if (slot < 0 || slot >= kSlots) return;
  m_slots[slot] = std::move(effect);
}

std::shared_ptr<AudioEffect> EQEffect::GetSlot(int32_t slot) const {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return m_slots[slot];
}

void EQEffect::Process(float* samples, int32_t channels, int32_t frames) {
  if (channels <= 0 || frames <= 0) return;
  const bool bypassed = IsBypassed();
  const size_t count = size_t(channels) * size_t(frames);
  // In bypass the bands still run on the block so that their memories stay current, and the saved
  // input is then put back. If the copy cannot be allocated, the block is left as it was and the
  // bands are not run.
  if (bypassed) {
    m_scratch->Resize(channels, frames);
    if (!m_scratch->samples) return;
    std::memcpy(m_scratch->samples, samples, count * sizeof(float));
  }
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    // The local copy keeps the band alive until its Process returns. Bands run in slot order, each
    // on the output of the one before.
    const std::shared_ptr<AudioEffect> band = m_slots[slot];
    if (band) band->Process(samples, channels, frames);
  }
  if (bypassed) std::memcpy(samples, m_scratch->samples, count * sizeof(float));
}
