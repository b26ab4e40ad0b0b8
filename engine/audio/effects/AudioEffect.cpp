// The effect base, the parameter rows and the factory. Ids come from the
// library-wide counter in the library state, so handles stay unique for the
// life of a library, bus gains included.
#include "engine/audio/effects/AudioEffect.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/audio/ZqrALState.h"

namespace {

// Leaves a row open at the top: limiting to it only enforces the minimum.
constexpr double kMaxGain = DBL_MAX;
constexpr AudioEffectParam kBypassRow = {"bypass", 0.0, 1.0, 0.0, true};

// A row's position is its parameter number and its index in the values a constructor receives, so
// reordering rows changes what callers set. Here 2 is the factor and 3 the resolution.
constexpr AudioEffectParam kBitcrusherRows[] = {kBypassRow,
                                                {"gain", 0.0, kMaxGain, 1.0, false},
                                                {"factor", 1.0, 100.0, 20.0, true},
                                                {"resolution", 2.0, 16.0, 8.0, true},
                                                {"mix", 0.0, 1.0, 0.8, false}};
constexpr AudioEffectParam kDelayRows[] = {
    kBypassRow, {"time", 0.0, 5.0, 0.2, false}, {"feedback", 0.0, 1.0, 0.5, false}, {"mix", 0.0, 1.0, 0.35, false}};
constexpr AudioEffectParam kGainRows[] = {kBypassRow, {"gain", 0.0, kMaxGain, 0.5, false}};
constexpr AudioEffectParam kHPF2Rows[] = {
    kBypassRow, {"cutoff", 10.0, 21600.0, 1500.0, false}, {"q", 1.0, 100.0, 1.5, false}};
constexpr AudioEffectParam kLPF2Rows[] = {
    kBypassRow, {"cutoff", 10.0, 21600.0, 500.0, false}, {"q", 1.0, 100.0, 1.5, false}};
constexpr AudioEffectParam kReverbRows[] = {
    kBypassRow, {"size", 0.0, 1.0, 0.7, false}, {"damp", 0.0, 1.0, 0.1, false}, {"mix", 0.0, 1.0, 0.35, false}};
constexpr AudioEffectParam kTremoloRows[] = {kBypassRow,
                                             {"rate", 0.0, 20.0, 5.0, false},
                                             {"intensity", 0.0, 1.0, 1.0, false},
                                             {"offset", 0.0, 1.0, 0.0, false},
                                             {"shape", 0.0, 4.0, 0.0, true}};
// The three gain rows of the peak and shelf filters start just above zero, so a clamped gain is
// never 0, unlike in the plain gain effect.
constexpr AudioEffectParam kPeakRows[] = {kBypassRow,
                                          {"freq", 10.0, 21600.0, 1500.0, false},
                                          {"q", 1.0, 100.0, 1.0, false},
                                          {"gain", 0.000001, kMaxGain, 0.01, false}};
constexpr AudioEffectParam kHiShelfRows[] = {kBypassRow,
                                             {"freq", 10.0, 21600.0, 5000.0, false},
                                             {"q", 1.0, 100.0, 1.0, false},
                                             {"gain", 0.000001, kMaxGain, 0.01, false}};
constexpr AudioEffectParam kLoShelfRows[] = {kBypassRow,
                                             {"freq", 10.0, 21600.0, 500.0, false},
                                             {"q", 1.0, 100.0, 1.0, false},
                                             {"gain", 0.000001, kMaxGain, 0.01, false}};
// Bypass is the only value row; the bands are effects of their own, placed through SetSlot.
constexpr AudioEffectParam kEQRows[] = {kBypassRow};
constexpr AudioEffectParam kCompressorRows[] = {kBypassRow,
                                                {"ingain", 0.0, kMaxGain, 1.0, false},
                                                {"threshold", 0.001, 1.0, 0.125, false},
                                                {"ratio", 1.0, kMaxGain, 4.0, false},
                                                {"attack", 0.001, 0.1, 0.05, false},
                                                {"release", 0.01, 1.0, 0.25, false},
                                                {"outgain", 0.0, kMaxGain, 1.0, false}};

// Takes the row count from the array's type, so adding a row can't leave a stale count. The result
// points into the constant arrays and stays valid for the whole run.
template <size_t N>
constexpr AudioEffectParamTable EffectRows(const AudioEffectParam (&rows)[N]) {
  return {rows, int32_t(N)};
}

}  // namespace

// About 0.97416, so each frame keeps some 97.4% of the old value and takes 2.6% of the target:
// from 0 toward 1 it gives about 0.026, then 0.051. It assumes no sample rate, so the glide is a
// fixed number of frames and shorter in time at higher rates.
const double kEffectSmoothing = std::exp(-0.02617993950843811);

// An unknown type yields null rows and a count of 0; AudioEffect_Create tests the former and
// AudioEffect_ClampParam is covered by the latter.
AudioEffectParamTable AudioEffect_ParamTable(int32_t type) {
  switch (type) {
    case kEffectBitcrusher:
      return EffectRows(kBitcrusherRows);
    case kEffectDelay:
      return EffectRows(kDelayRows);
    case kEffectGain:
      return EffectRows(kGainRows);
    case kEffectHPF2:
      return EffectRows(kHPF2Rows);
    case kEffectLPF2:
      return EffectRows(kLPF2Rows);
    case kEffectReverb1:
      return EffectRows(kReverbRows);
    case kEffectTremolo:
      return EffectRows(kTremoloRows);
    case kEffectPeakEQ:
      return EffectRows(kPeakRows);
    case kEffectHiShelf:
      return EffectRows(kHiShelfRows);
    case kEffectLoShelf:
      return EffectRows(kLoShelfRows);
    case kEffectEQ:
      return EffectRows(kEQRows);
    case kEffectCompressor:
      return EffectRows(kCompressorRows);
    default:
      return {nullptr, 0};
  }
}

// For the low-pass cutoff (row 1) 5 becomes 10 and 30000 becomes 21600. A row outside the table
// returns the value unchanged, and with an unknown type that is every row.
double AudioEffect_ClampParam(int32_t type, int32_t row, double value) {
  const AudioEffectParamTable table = AudioEffect_ParamTable(type);
  if (row < 0 || row >= table.count) return value;
  return AudioEffect_Clamp(value, table.rows[row].minimum, table.rows[row].maximum);
}

// The counter is a plain integer, so two threads must not construct effects at the same time. A
// fresh library state counts from 0 again.
AudioEffect::AudioEffect() : id(ZqrAL_State().nextEffectId++) {}

AudioEffect::~AudioEffect() = default;

void AudioEffect::SetBypass(double value) {
  // Any value above 0 bypasses, so 0.25 sets the flag, while -3 is limited to 0 and clears it.
  // Relaxed order is enough because the flag publishes no other data.
  bypass.store(AudioEffect_Clamp(value, 0.0, 1.0) != 0.0, std::memory_order_relaxed);
}

std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* values, int32_t count, int32_t sampleRate,
                                                int32_t channels) {
  const AudioEffectParamTable table = AudioEffect_ParamTable(type);
  // Leaves before anything is constructed, so an unknown type uses up no effect id.
  if (!table.rows) return nullptr;
  // Every row present, so a class reads its values without bounds checks.
  std::vector<double> full(size_t(table.count));
  for (int32_t i = 0; i < table.count; ++i) {
    // With a null array the count is ignored. A low-pass given two values, 0 and 800, gets 0, 800
    // and the default q of 1.5; values beyond the last row are ignored. Supplied values are copied
    // as they are, without being limited to their row's range.
    full[size_t(i)] = values && i < count ? values[i] : table.rows[i].defaultValue;
  }
  // Points into a local vector that is gone on return, so a constructor must copy what it needs
  // and not keep the pointer.
  const double* v = full.data();
  std::shared_ptr<AudioEffect> effect;
  // Only delay and reverb are also given the channel count, since they size memory by it. A new
  // type needs both a case here and one in AudioEffect_ParamTable: with rows but no case the
  // result is null, and without rows this switch is not reached.
  switch (type) {
    case kEffectBitcrusher:
      effect = std::make_shared<BitcrusherEffect>(v);
      break;
    case kEffectDelay:
      effect = std::make_shared<DelayEffect>(v, sampleRate, channels);
      break;
    case kEffectGain:
      effect = std::make_shared<GainEffect>(v);
      break;
    case kEffectHPF2:
      effect = std::make_shared<HPF2Effect>(v, sampleRate);
      break;
    case kEffectLPF2:
      effect = std::make_shared<LPF2Effect>(v, sampleRate);
      break;
    case kEffectReverb1:
      effect = std::make_shared<Reverb1Effect>(v, sampleRate, channels);
      break;
    case kEffectTremolo:
      effect = std::make_shared<TremoloEffect>(v, sampleRate);
      break;
    case kEffectPeakEQ:
      effect = std::make_shared<PeakEQEffect>(v, sampleRate);
      break;
    case kEffectHiShelf:
      effect = std::make_shared<HiShelfEffect>(v, sampleRate);
      break;
    case kEffectLoShelf:
      effect = std::make_shared<LoShelfEffect>(v, sampleRate);
      break;
    case kEffectEQ:
      effect = std::make_shared<EQEffect>(v);
      break;
    case kEffectCompressor:
      effect = std::make_shared<CompressorEffect>(v, sampleRate);
      break;
    default:
      break;
  }
  return effect;
}
