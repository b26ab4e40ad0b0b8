// Delay and reverb: the effects with memory of past audio. The delay's line
// holds five seconds (plus a frame) of every prepared channel; the reverb
// keeps eight combs and four allpasses per prepared channel. Either touches
// only the channels that both the block and its memory have, so a block
// whose channel count differs from the last prepare can never index outside
// the line, the filters or the block.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioHost.h"
#include "engine/audio/effects/AudioEffect.h"

namespace {

// Tests the exponent bits alone, so both signs of zero and every subnormal give true, while normal
// numbers, infinities and NaN give false. The bits are copied with memcpy because reading a float
// through an integer pointer would break the aliasing rules.
bool DelayIsSubnormalOrZero(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits & 0x7F800000u) == 0;
}

// Lengths in samples, picked by channel number & 1, so channels 0 and 2 share a row. Each entry of
// the second row, here and in the allpass table, is 23 longer than the one above it, which keeps
// neighbouring channels from producing identical tails.
constexpr int32_t kCombLengths[2][Reverb1Effect::kCombs] = {
    {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
    {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640},
};
constexpr int32_t kAllpassLengths[2][Reverb1Effect::kAllpasses] = {{556, 441, 341, 225}, {579, 464, 364, 248}};

// The block comes back uninitialised and may be null; Prepare clears it and Process skips a filter
// that has none.
float* ReverbBlock(int32_t length) { return static_cast<float*>(Audio_Allocate(sizeof(float) * size_t(length))); }

}  // namespace

// --- delay line ----------------------------------------------------------------

DelayLine::~DelayLine() {
  Audio_Free(samples);
  Audio_Free(writeIndex);
}

// Reshapes the line and silences it. Blocks are replaced only when the new shape needs more: going
// from 2 x 240001 to 1 x 480001 keeps the old samples, since 480001 floats fit in 480002. Counts
// below 1 are raised to 1.
void DelayLine::Resize(int32_t newChannels, int32_t newFrames) {
  const int32_t c = std::max(newChannels, 1);
  const int32_t f = std::max(newFrames, 1);
  if (c > channels || !writeIndex) {
    Audio_Free(writeIndex);
    writeIndex = static_cast<int32_t*>(Audio_Allocate(sizeof(int32_t) * size_t(c)));
    if (writeIndex) std::memset(writeIndex, 0, sizeof(int32_t) * size_t(c));
  }
  if (size_t(c) * size_t(f) > size_t(std::max(channels, 0)) * size_t(std::max(frames, 0)) || !samples) {
    Audio_Free(samples);
    samples = static_cast<float*>(Audio_Allocate(sizeof(float) * size_t(c) * size_t(f)));
  }
  // A zero shape makes Process leave early, and the next Resize sees growth from nothing and tries
  // both allocations again.
  if (!samples || !writeIndex) {
    channels = frames = 0;
    return;
  }
  channels = c;
  frames = f;
  // Samples are interleaved by channel count, so after a reshape the old contents would be read as
  // other channels and other times.
  std::memset(samples, 0, sizeof(float) * size_t(c) * size_t(f));
  // A shorter line must not keep an index past its end.
  for (int32_t i = 0; i < c; ++i) {
    if (writeIndex[i] >= f) writeIndex[i] = 0;
  }
}

// --- delay ---------------------------------------------------------------------

DelayEffect::DelayEffect(const double* values, int32_t sampleRate, int32_t channels) {
  SetBypass(values[0]);
  for (int32_t i = 1; i < kParams; ++i) m_targets[i].store(float(AudioEffect_ClampParam(kEffectDelay, i, values[i])));
  // The ramps start from the clamped values just stored, not from the raw arguments.
  m_time.Reset(m_targets[1].load());
  m_feedback.Reset(m_targets[2].load());
  m_mix.Reset(m_targets[3].load());
  Prepare(sampleRate, channels);
}

void DelayEffect::Prepare(int32_t sampleRate, int32_t channels) {
  m_sampleRate = std::max(sampleRate, 0);
  // At 48000 Hz this asks for 240001 frames. The product is taken in 64 bits and capped, so a huge
  // rate cannot overflow the frame count.
  m_line.Resize(channels, int32_t(std::min<int64_t>(5 * int64_t(m_sampleRate) + 1, INT32_MAX)));
}

void DelayEffect::SetParameter(int32_t parameter, double value) {
  if (parameter == 0) {
    SetBypass(value);
  } else if (parameter > 0 && parameter < kParams) {
    m_targets[parameter].store(float(AudioEffect_ClampParam(kEffectDelay, parameter, value)));
  }
}

void DelayEffect::Process(float* samples, int32_t channels, int32_t frames) {
  // The empty first entry lets the ramp index equal the parameter number, as row 0 is bypass and
  // has no ramp.
  EffectLinearRamp* ramps[kParams] = {nullptr, &m_time, &m_feedback, &m_mix};
  for (int32_t i = 1; i < kParams; ++i) {
    const float target = m_targets[i].load();
    // Only a changed target is handed over, so a ramp already under way is left alone.
    if (target != ramps[i]->target) ramps[i]->SetTarget(target);
  }
  const bool bypassed = IsBypassed();
  const int32_t n = std::min(channels, m_line.channels);
  const int32_t length = m_line.frames;
  if (n <= 0 || length <= 0) return;
  for (int32_t frame = 0; frame < frames; ++frame) {
    // Ramps advance once per frame, outside the channel loop, so every channel of a frame uses the
    // same time, feedback and mix.
    const double time = m_time.Step();
    const double feedback = m_feedback.Step();
    const double mix = m_mix.Step();
    // Bypass only takes the wet share to zero. The line is still written and the ramps still step,
    // so the echoes are current when bypass ends.
    const double wet = bypassed ? 0.0 : mix;
    const double delay = double(m_sampleRate) * time;
    const double whole = std::floor(delay);
    const double fraction = delay - whole;
    float* in = samples + size_t(frame) * size_t(channels);
    for (int32_t j = 0; j < n; ++j) {
      int32_t& w = m_line.writeIndex[j];
      // The index points at the entry written last, so older audio lies behind it and a whole
      // delay of 0 reads the previous frame's entry.
      int64_t r0 = int64_t(w) - int64_t(whole);
      int64_t r1 = r0 - 1;
      // % keeps the sign of its left side, hence the second wrap. With length 240001, index 10 and
      // a delay of 240000 frames, r0 is -239990 and becomes 11.
      r0 = ((r0 % length) + length) % length;
      r1 = ((r1 % length) + length) % length;
      const float s0 = m_line.samples[size_t(j) + size_t(r0) * size_t(m_line.channels)];
      const float s1 = m_line.samples[size_t(j) + size_t(r1) * size_t(m_line.channels)];
      // The index moves on only after both reads: at the longest delay the next slot is the very
      // one r0 needs, and the write below replaces it.
      w = (w + 1) % length;
      // Blends towards the older neighbour; a delay of 100.25 frames takes 0.75 of s0 and 0.25 of
      // s1.
      const double delayed = s0 + (double(s1) - s0) * fraction;
      const double input = in[j];
      m_line.samples[size_t(j) + size_t(w) * size_t(m_line.channels)] = float(delayed * feedback + input);
      in[j] = float(input * (1.0 - wet) + delayed * wet);
    }
  }
}

// --- reverb --------------------------------------------------------------------

Reverb1Effect::Reverb1Effect(const double* values, int32_t, int32_t channels) {
  SetBypass(values[0]);
  const float mix = float(AudioEffect_ClampParam(kEffectReverb1, 3, values[3]));
  m_mix.Reset(mix);
  m_mixTarget.store(mix);
  m_size.store(float(AudioEffect_ClampParam(kEffectReverb1, 1, values[1])));
  m_damp.store(float(AudioEffect_ClampParam(kEffectReverb1, 2, values[2])));
  ApplyRoom();
  // The rate is not used: filter lengths are fixed sample counts, so 1116 samples last 23.25 ms at
  // 48000 Hz and longer at lower rates.
  Prepare(0, channels);
}

Reverb1Effect::~Reverb1Effect() {
  for (int32_t c = 0; c < kEffectMaxChannels; ++c) FreeChannel(c);
}

void Reverb1Effect::FreeChannel(int32_t channel) {
  for (Comb& comb : m_combs[channel]) {
    Audio_Free(comb.block);
    // Resetting the whole filter also drops the freed pointer. The destructor visits every channel
    // slot, including those Prepare has already released, and would otherwise free a block twice.
    comb = Comb();
  }
  for (Allpass& allpass : m_allpasses[channel]) {
    Audio_Free(allpass.block);
    allpass = Allpass();
  }
}

void Reverb1Effect::ApplyRoom() {
  // Size 0.5 gives a feedback of 0.84, and damp 0.5 gives damp1 0.2 and damp2 0.8. damp1 and damp2
  // sum to 1, so damping does not change the level of a steady signal.
  m_room = m_size.load() * 0.28f + 0.7f;
  m_dampValue = m_damp.load() * 0.4f;
  const float feedback = std::clamp(m_room, 0.0f, 1.0f);
  const float damp1 = std::clamp(m_dampValue, 0.0f, 1.0f);
  for (int32_t c = 0; c < m_channels; ++c) {
    for (Comb& comb : m_combs[c]) {
      comb.feedback = feedback;
      comb.damp1 = damp1;
      comb.damp2 = 1.0f - damp1;
    }
  }
}

void Reverb1Effect::Prepare(int32_t, int32_t channels) {
  const int32_t count = std::clamp(channels, 0, kEffectMaxChannels);
  // Channels present before and after keep their filters and tails. Going from 2 to 6 builds only
  // channels 2 to 5; going back frees them.
  for (int32_t c = count; c < m_channels; ++c) FreeChannel(c);
  for (int32_t c = m_channels; c < count; ++c) {
    for (int32_t i = 0; i < kCombs; ++i) {
      Comb& comb = m_combs[c][i];
      comb.length = std::max(kCombLengths[c & 1][i], 1);
      comb.block = ReverbBlock(comb.length);
      if (comb.block) std::memset(comb.block, 0, sizeof(float) * size_t(comb.length));
    }
    for (int32_t i = 0; i < kAllpasses; ++i) {
      Allpass& allpass = m_allpasses[c][i];
      allpass.length = std::max(kAllpassLengths[c & 1][i], 1);
      allpass.block = ReverbBlock(allpass.length);
      if (allpass.block) std::memset(allpass.block, 0, sizeof(float) * size_t(allpass.length));
      allpass.feedback = 0.5f;
    }
  }
  // Both loops above compare with the old count, so it changes last, and ApplyRoom must follow it
  // to reach the new channels.
  m_channels = count;
  ApplyRoom();
}

void Reverb1Effect::SetParameter(int32_t parameter, double value) {
  switch (parameter) {
    case 0:
      SetBypass(value);
      return;
    case 1:
      m_size.store(float(AudioEffect_ClampParam(kEffectReverb1, 1, value)));
      break;
    case 2:
      m_damp.store(float(AudioEffect_ClampParam(kEffectReverb1, 2, value)));
      break;
    case 3:
      m_mixTarget.store(float(AudioEffect_ClampParam(kEffectReverb1, 3, value)));
      return;
    default:
      return;
  }
  // Raised after the value is stored, so the block that sees the flag also sees the new size or
  // damp.
  m_roomChanged.store(true);
}

void Reverb1Effect::Process(float* samples, int32_t channels, int32_t frames) {
  // The flag is cleared before the values are read; a setter that arrives in between raises it
  // again for the next block.
  if (m_roomChanged.exchange(false)) ApplyRoom();
  const float mixTarget = m_mixTarget.load();
  if (mixTarget != m_mix.target) m_mix.SetTarget(mixTarget);
  const bool bypassed = IsBypassed();
  const int32_t n = std::min(channels, m_channels);
  for (int32_t frame = 0; frame < frames; ++frame) {
    const double mix = m_mix.Step();
    const double wet = bypassed ? 0.0 : mix;
    float* io = samples + size_t(frame) * size_t(channels);
    for (int32_t c = 0; c < n; ++c) {
      const double in = double(io[c]) * 0.015;
      double sum = 0.0;
      for (Comb& comb : m_combs[c]) {
        if (!comb.block) continue;
        float out = comb.block[comb.index];
        // A decaying tail ends in subnormal numbers, which many processors handle far more slowly,
        // so they are cut to zero here and below.
        if (DelayIsSubnormalOrZero(out)) out = 0.0f;
        // One-pole low-pass inside the feedback loop: the higher damp1 is, the faster the highs
        // fade with each pass round the comb.
        comb.store = float(double(comb.store) * comb.damp1 + double(out) * comb.damp2);
        if (DelayIsSubnormalOrZero(comb.store)) comb.store = 0.0f;
        comb.block[comb.index] = float(in + double(comb.store) * comb.feedback);
        if (++comb.index >= comb.length) comb.index = 0;
        // The combs run in parallel and their outputs add up; the allpasses below run in series,
        // each fed by the one before.
        sum += out;
      }
      double signal = sum;
      for (Allpass& allpass : m_allpasses[c]) {
        if (!allpass.block) continue;
        float b = allpass.block[allpass.index];
        if (DelayIsSubnormalOrZero(b)) b = 0.0f;
        // The write needs the incoming signal, so it precedes the line that replaces it. With
        // signal 0.2 and b 0.4, 0.4 is stored and 0.2 is passed on.
        allpass.block[allpass.index] = float(signal + double(b) * 0.5);
        signal = double(b) - signal;
        if (++allpass.index >= allpass.length) allpass.index = 0;
      }
      io[c] = float((1.0 - wet) * io[c] + wet * signal);
    }
  }
}
