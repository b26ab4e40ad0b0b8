// The effect classes of the bus graph. An effect processes interleaved float
// frames in place on the device thread while the mixer's lock is held; its
// parameters are written from the library's thread without that lock. So
// every script-visible parameter, the bypass flag included, is one atomic
// value that Process reads once at the start of a block, and whatever is
// derived from parameters (filter coefficients, compressor coefficients, LFO
// increments) is rebuilt there when a parameter moved: a block never sees a
// half-applied change. Prepare runs under the mixer's lock, never beside
// Process. At most eight channels are filtered; channels past the memory an
// effect keeps are left as they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/audio/effects/AudioEffectParams.h"

class AudioEffect {
 public:
  AudioEffect();
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  virtual void Prepare(int32_t sampleRate, int32_t channels) = 0;
  virtual void Process(float* samples, int32_t channels, int32_t frames) = 0;
  virtual void SetParameter(int32_t parameter, double value) = 0;

  // Parameter 0 of every effect: set when the value limited to 0..1 is not 0.
  void SetBypass(double value);
  bool IsBypassed() const { return bypass.load(std::memory_order_relaxed); }

  // From the library-wide effect counter (the main bus's gain takes 0).
  int32_t id = 0;
  std::atomic<bool> bypass{false};
};

constexpr int32_t kEffectMaxChannels = 8;

// A value that moves linearly to its target over 720 frames. The last step
// lands on the target itself: 720 float increments would miss it (and may
// overshoot the parameter's range) by the rounding they gather.
struct EffectLinearRamp {
  static constexpr int32_t kLength = 720;
  float target = 0.0f;
  float current = 0.0f;
  float increment = 0.0f;
  int32_t remaining = 0;

  void Reset(float value) {
    target = current = value;
    increment = 0.0f;
    remaining = 0;
  }
  void SetTarget(float value) {
    target = value;
    remaining = kLength;
    increment = (target - current) / float(kLength);
  }
  float Step() {
    if (remaining > 0) {
      --remaining;
      current = remaining == 0 ? target : current + increment;
    } else {
      current = target;
      increment = 0.0f;
    }
    return current;
  }
};

// One-pole smoothing toward a target, once per frame.
extern const double kEffectSmoothing;
inline double EffectSmooth(double target, double value) {
  return (1.0 - kEffectSmoothing) * target + kEffectSmoothing * value;
}

// --- filters -------------------------------------------------------------------

// Second-order filter. Coefficients are kept as doubles divided by a0; the
// memories of each channel (x1, x2, y1, y2) as floats.
class BiquadEffect : public AudioEffect {
 public:
  struct Coefficients {
    double b0, b1, b2, a1, a2;
  };
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

  // The set in force (rebuilt at the start of the block after a change).
  const Coefficients& GetCoefficients() const { return m_coefficients; }
  const float* Memory(int32_t channel) const { return m_memory[channel]; }
  int32_t SampleRate() const { return m_sampleRate; }

 protected:
  BiquadEffect(int32_t type, const double* values, int32_t sampleRate);
  virtual Coefficients Compute(double w, double q, double gain) const = 0;

 private:
  void Rebuild();

  int32_t m_type;
  int32_t m_sampleRate;
  std::atomic<double> m_frequency;
  std::atomic<double> m_q;
  std::atomic<double> m_gain{1.0};
  std::atomic<bool> m_changed{false};
  Coefficients m_coefficients{1.0, 0.0, 0.0, 0.0, 0.0};
  float m_memory[kEffectMaxChannels][4] = {};
};

class HPF2Effect : public BiquadEffect {
 public:
  HPF2Effect(const double* values, int32_t sampleRate);

 protected:
  Coefficients Compute(double w, double q, double gain) const override;
};

class LPF2Effect : public BiquadEffect {
 public:
  LPF2Effect(const double* values, int32_t sampleRate);

 protected:
  Coefficients Compute(double w, double q, double gain) const override;
};

class PeakEQEffect : public BiquadEffect {
 public:
  PeakEQEffect(const double* values, int32_t sampleRate);

 protected:
  Coefficients Compute(double w, double q, double gain) const override;
};

class HiShelfEffect : public BiquadEffect {
 public:
  HiShelfEffect(const double* values, int32_t sampleRate);

 protected:
  Coefficients Compute(double w, double q, double gain) const override;
};

class LoShelfEffect : public BiquadEffect {
 public:
  LoShelfEffect(const double* values, int32_t sampleRate);

 protected:
  Coefficients Compute(double w, double q, double gain) const override;
};

struct AudioBuffer;

// Up to eight effects run in slot order as one; bypass restores the input
// after the bands ran, so their memories follow the signal.
class EQEffect : public AudioEffect {
 public:
  static constexpr int32_t kSlots = 8;
  explicit EQEffect(const double* values);
  ~EQEffect() override;
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

  // Under the mixer's lock; slots outside 0-7 change nothing.
  void SetSlot(int32_t slot, std::shared_ptr<AudioEffect> effect);
  std::shared_ptr<AudioEffect> GetSlot(int32_t slot) const;

 private:
  std::shared_ptr<AudioEffect> m_slots[kSlots];
  std::unique_ptr<AudioBuffer> m_scratch;
};

// --- delay and reverb ---------------------------------------------------------

// Interleaved frames of every channel and one write index per channel.
struct DelayLine {
  DelayLine() = default;
  ~DelayLine();
  DelayLine(const DelayLine&) = delete;
  DelayLine& operator=(const DelayLine&) = delete;
  // At least 1 x 1; clears every sample and, when the channels grow, the
  // write indices.
  void Resize(int32_t channels, int32_t frames);

  float* samples = nullptr;
  int32_t channels = 0;
  int32_t frames = 0;
  int32_t* writeIndex = nullptr;
};

class DelayEffect : public AudioEffect {
 public:
  DelayEffect(const double* values, int32_t sampleRate, int32_t channels);
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

  const DelayLine& Line() const { return m_line; }

 private:
  static constexpr int32_t kParams = 4;
  // Targets written by the setter; a block starts the ramps that moved.
  std::atomic<float> m_targets[kParams];
  EffectLinearRamp m_time;
  EffectLinearRamp m_feedback;
  EffectLinearRamp m_mix;
  DelayLine m_line;
  int32_t m_sampleRate = 0;
};

class Reverb1Effect : public AudioEffect {
 public:
  struct Comb {
    float* block = nullptr;
    int32_t length = 0;
    int32_t index = 0;
    float damp1 = 0.0f;
    float damp2 = 0.0f;
    float feedback = 0.0f;
    float store = 0.0f;
  };
  struct Allpass {
    float* block = nullptr;
    int32_t length = 0;
    int32_t index = 0;
    float feedback = 0.5f;
  };
  static constexpr int32_t kCombs = 8;
  static constexpr int32_t kAllpasses = 4;

  Reverb1Effect(const double* values, int32_t sampleRate, int32_t channels);
  ~Reverb1Effect() override;
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

  int32_t PreparedChannels() const { return m_channels; }
  const Comb& GetComb(int32_t channel, int32_t i) const { return m_combs[channel][i]; }
  const Allpass& GetAllpass(int32_t channel, int32_t i) const { return m_allpasses[channel][i]; }

 private:
  void ApplyRoom();
  void FreeChannel(int32_t channel);

  Comb m_combs[kEffectMaxChannels][kCombs];
  Allpass m_allpasses[kEffectMaxChannels][kAllpasses];
  EffectLinearRamp m_mix;
  std::atomic<float> m_mixTarget;
  std::atomic<float> m_size;
  std::atomic<float> m_damp;
  std::atomic<bool> m_roomChanged{false};
  float m_room = 0.0f;
  float m_dampValue = 0.0f;
  int32_t m_channels = 0;
};

// --- dynamics and modulation -------------------------------------------------

class CompressorEffect : public AudioEffect {
 public:
  struct GainComputer {
    double attackCoefficient = 0.0;
    double attackRate = 0.0;
    double releaseCoefficient = 0.0;
    double releaseRate = 0.0;
    double attackTime = 0.0;
    double releaseTime = 0.0;
    void Setup(double sampleRate, double attack, double release);
    void SetAttack(double seconds);
    void SetRelease(double seconds);
  };
  CompressorEffect(const double* values, int32_t sampleRate);
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

  double Envelope() const { return m_envelope; }
  const GainComputer& Computer() const { return m_computer; }

 private:
  std::atomic<double> m_inGainTarget;
  double m_inGain;
  std::atomic<double> m_threshold;
  std::atomic<double> m_ratio;
  std::atomic<double> m_attack;
  std::atomic<double> m_release;
  std::atomic<double> m_outGainTarget;
  double m_outGain;
  double m_envelope = 0.0;
  GainComputer m_computer;
};

class GainEffect : public AudioEffect {
 public:
  GainEffect();  // a bus's own gain: 1
  explicit GainEffect(const double* values);
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

  // Target and value both, so the change is not smoothed.
  void SetGainNow(double value);
  double GetGain() const { return m_target.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> m_target{1.0};
  std::atomic<bool> m_jump{false};
  double m_value = 1.0;
};

class BitcrusherEffect : public AudioEffect {
 public:
  explicit BitcrusherEffect(const double* values);
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

 private:
  std::atomic<double> m_gainTarget;
  double m_gain;
  std::atomic<int32_t> m_factor;
  std::atomic<int32_t> m_resolution;
  std::atomic<float> m_mixTarget;
  EffectLinearRamp m_mix;
  double m_held[kEffectMaxChannels] = {};
  int32_t m_holdCounter = 0;
};

struct TremoloLfo {
  int32_t sampleRate = 48000;
  int32_t shape = 0;
  double rate = 1.0;
  double phase = 0.0;
  double increment = 1.0 / 48000.0;
  double offset = 0.0;

  void SetSampleRate(int32_t rate);
  void SetRate(double hz);
  void SetPhase(double value);  // with this LFO's offset
  void SetOffset(double value);
  double Next();
};

// The five LFO shapes, 512 entries of one cycle each, built once per process.
const double* LfoWaveTable(int32_t shape);

class TremoloEffect : public AudioEffect {
 public:
  TremoloEffect(const double* values, int32_t sampleRate);
  void Prepare(int32_t sampleRate, int32_t channels) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t parameter, double value) override;

  const TremoloLfo& Lfo(int32_t i) const { return m_lfos[i]; }

 private:
  std::atomic<double> m_intensityTarget;
  double m_intensity;
  std::atomic<double> m_rate;
  std::atomic<double> m_offset;
  std::atomic<int32_t> m_shape;
  double m_appliedRate;
  double m_appliedOffset;
  int32_t m_appliedShape;
  TremoloLfo m_lfos[kEffectMaxChannels];
};

// The factory: `values` holds the type's parameters in row order (missing
// rows take their defaults). Null for a type outside 0-11.
std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* values, int32_t count, int32_t sampleRate,
                                                int32_t channels);
