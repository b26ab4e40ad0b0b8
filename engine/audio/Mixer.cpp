// The mixer. Lock order: the bus mixer's lock, then the registry's; the
// registry is released before the bus graph runs. Mixing functions read a
// copy of a source's position; only Mixer_AdvanceSources moves a source, by
// the frames it played, so a block can be rendered without changing
// anything but the output and the sources' stored gains. The snapshot's
// locks are leaves: nothing else is taken while one is held.
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"
#include "engine/platform/Clock.h"

namespace {

// A loop of length 0 would never end a pass through it: it counts as not
// looping.
bool MixLoops(const ALsource* source, const ALbuffer* buffer) {
  // A loop end past the buffer's last frame also rules looping out, so code that trusts loopEnd as
  // its limit stays inside the data.
  return source->looping && buffer->loopEnd > buffer->loopStart && buffer->loopEnd <= buffer->length;
}

// Unsigned samples with silence at 128: 0 becomes -1 and 255 becomes 0.992.
struct Sample8 {
  static float Read(const uint8_t* p) { return float(int32_t(*p) - 128) * (1.0f / 128.0f); }
  static constexpr int32_t kBytes = 1;
};
struct Sample16 {
  // memcpy lets the sample start at any byte address; a cast pointer would need alignment.
  static float Read(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return float(v) * (1.0f / 32768.0f);
  }
  static constexpr int32_t kBytes = 2;
};
struct SampleFloat {
  static float Read(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static constexpr int32_t kBytes = 4;
};

// Frame `pos` of `buffer` is readable (pos < length); the partner is the
// frame after it: the loop start at the loop's last frame, the next queued
// buffer's first frame at the buffer's last, else the frame itself.
struct MixCursor {
  const ALbuffer* buffer;
  uint64_t pos;
  // In 1/16384ths of a frame: 4096 is a quarter of the way to the partner.
  uint32_t fraction;
};

void MixPartner(const ALsource* source, const MixCursor& c, const ALbuffer** partnerBuffer, uint64_t* partnerPos) {
  const ALbuffer* b = c.buffer;
  // The loop is tested first because it may end on the buffer's last frame, where the partner must
  // be the loop start and not the next queued buffer.
  if (MixLoops(source, b) && c.pos + 1 == b->loopEnd) {
    *partnerBuffer = b;
    *partnerPos = b->loopStart;
  } else if (c.pos + 1 >= b->length) {
    const ALbuffer* next = b->queueNext;
    if (next && next->length > 0 && next->data) {
      *partnerBuffer = next;
      *partnerPos = 0;
    } else {
      *partnerBuffer = b;
      *partnerPos = c.pos;
    }
  } else {
    *partnerBuffer = b;
    *partnerPos = c.pos + 1;
  }
}

// Moves past the ends of buffers onto the queued ones; false when the data
// runs out.
bool MixSettle(MixCursor& c) {
  // Repeats because one step may pass over whole short buffers: position 250 with three buffers of
  // 100 ends at frame 50 of the third. A queued buffer of length 0 is skipped the same way.
  while (c.pos >= c.buffer->length) {
    const ALbuffer* next = c.buffer->queueNext;
    if (!next || !next->data) return false;
    c.pos -= c.buffer->length;
    c.buffer = next;
  }
  return true;
}

// Resamples by linear interpolation into interleaved frames and returns how many count as
// produced, fewer than asked when the data runs out. It works on its own cursor and leaves the
// source where it was. Queued buffers are read with the same sample type and channel count as the
// first, so a queue must not mix formats.
template <typename S, int32_t Channels>
int32_t MixResample(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                    const ALCdevice_struct* device) {
  if (!buffer || !buffer->data || buffer->length == 0) return 0;
  // Taken once from the first buffer's rate and kept across the buffers queued behind it.
  const uint64_t step = uint64_t(Mixer_Step(source, buffer, device));
  MixCursor c{buffer, source->sampleOffset, source->positionFraction & kMixFractionMask};
  if (!MixSettle(c)) return 0;
  constexpr int32_t frameBytes = S::kBytes * Channels;
  int32_t i = 0;
  while (i < frames) {
    // Inside a stretch where the partner is the next frame and a step lands
    // before the loop end or the buffer's end, nothing but the arithmetic
    // runs; each edge is taken one frame at a time below, with the same sums.
    const ALbuffer* cb = c.buffer;
    // A position already past the loop end is not pulled back: it plays on to the end of the
    // buffer.
    const uint64_t limit = MixLoops(source, cb) && c.pos < cb->loopEnd ? cb->loopEnd : cb->length;
    const uint8_t* data = cb->data;
    for (; i < frames; ++i) {
      const uint64_t f = uint64_t(c.fraction) + step;
      const uint64_t next = c.pos + (f >> kMixFractionBits);
      // Leaves before anything is written or moved, so the edge code below redoes this frame in
      // full. With limit 100, position 98 and a step of one frame, next is 99, whose partner would
      // be frame 100, so the fast stretch stops here.
      if (c.pos + 1 >= limit || next + 1 >= limit) break;
      const float t = float(c.fraction) * (1.0f / 16384.0f);
      const uint8_t* a = data + c.pos * frameBytes;
      for (int32_t ch = 0; ch < Channels; ++ch) {
        // With t 0.25 the result is three quarters of frame a and one quarter of the frame after
        // it.
        out[i * Channels + ch] =
            S::Read(a + ch * S::kBytes) * (1.0f - t) + S::Read(a + frameBytes + ch * S::kBytes) * t;
      }
      c.pos = next;
      c.fraction = uint32_t(f & kMixFractionMask);
    }
    if (i >= frames) break;

    const ALbuffer* pb = nullptr;
    uint64_t pp = 0;
    MixPartner(source, c, &pb, &pp);
    const float t = float(c.fraction) * (1.0f / 16384.0f);
    const uint8_t* a = cb->data + c.pos * frameBytes;
    const uint8_t* b = pb->data + pp * frameBytes;
    for (int32_t ch = 0; ch < Channels; ++ch) {
      out[i * Channels + ch] = S::Read(a + ch * S::kBytes) * (1.0f - t) + S::Read(b + ch * S::kBytes) * t;
    }
    const uint64_t f = uint64_t(c.fraction) + step;
    const uint64_t newPos = c.pos + (f >> kMixFractionBits);
    c.fraction = uint32_t(f & kMixFractionMask);
    // A loop from 10 to 20 with newPos 33 continues at 10 + 13 % 10 = 13. The wrap must come
    // before MixSettle, which would otherwise carry a loop that ends at the buffer's end on to the
    // next buffer.
    if (MixLoops(source, cb) && c.pos < cb->loopEnd && newPos >= cb->loopEnd) {
      // A step longer than the loop wraps as often as it must.
      c.pos = cb->loopStart + (newPos - cb->loopEnd) % (cb->loopEnd - cb->loopStart);
    } else {
      c.pos = newPos;
      if (!MixSettle(c)) return i;
    }
    ++i;
  }
  return frames;
}

float MixToInt16Clamped(float s) {
  const float v = s * 32768.0f;
  // NaN is the one value unequal to itself. It becomes silence, because converting it to an
  // integer is undefined; the clamp does the same service for 1.0, which would scale to 32768 and
  // not fit.
  if (!(v == v)) return 0.0f;
  return std::clamp(v, -32768.0f, 32767.0f);
}

// Float output is copied without clamping, so values beyond 1 reach the device as they are. Any
// other sample size leaves the output untouched.
void MixConvert(const float* from, void* out, size_t count, int32_t bytesPerSample) {
  if (bytesPerSample == 2) {
    int16_t* to = static_cast<int16_t*>(out);
    for (size_t i = 0; i < count; ++i) to[i] = int16_t(MixToInt16Clamped(from[i]));
  } else if (bytesPerSample == 4) {
    std::memcpy(out, from, count * sizeof(float));
  }
}

void MixLogAppend(MixLog& log, const MixLogEntry& entry) {
  std::vector<MixLogEntry>& e = log.entries;
  // Grows by half, so the requested capacities run 2, 3, 4, 6, 9. The advance empties the log but
  // keeps its storage, and largest records the fullest it has been.
  if (e.size() == e.capacity()) e.reserve(std::max<size_t>(2, e.capacity() + e.capacity() / 2));
  e.push_back(entry);
  log.largest = std::max(log.largest, e.size());
}

bool MixMaskMatches(const ALsource* source, const ALCdevice_struct* device) {
  return (source->listenerMask & device->listenerMask) != 0;
}

}  // namespace

// Source frames per output frame in 1/16384ths: 44100 Hz on a 48000 Hz device at pitch 1 gives
// 15052 (15052.8 truncated). The resampler and Mixer_AdvanceSources both call it, so
// lastPitchFactor, pitch and the rates must not change between the two or the source moves by a
// different amount than was heard. A negative ratio gives 0, which holds the position.
int32_t Mixer_Step(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device) {
  if (!buffer || !device || device->rate == 0) return 0;
  const float ratio = source->lastPitchFactor * source->pitch * float(buffer->rate) / float(device->rate);
  return std::max(Audio_TruncToInt32(double(ratio * 16384.0f)), 0);
}

int32_t Mix_Mono8(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                  const ALCdevice_struct* device) {
  return MixResample<Sample8, 1>(out, frames, buffer, source, device);
}
int32_t Mix_Mono16(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                   const ALCdevice_struct* device) {
  return MixResample<Sample16, 1>(out, frames, buffer, source, device);
}
int32_t Mix_MonoFloat(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                      const ALCdevice_struct* device) {
  return MixResample<SampleFloat, 1>(out, frames, buffer, source, device);
}
int32_t Mix_Stereo8(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                    const ALCdevice_struct* device) {
  return MixResample<Sample8, 2>(out, frames, buffer, source, device);
}
int32_t Mix_Stereo16(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                     const ALCdevice_struct* device) {
  return MixResample<Sample16, 2>(out, frames, buffer, source, device);
}
int32_t Mix_StereoFloat(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                        const ALCdevice_struct* device) {
  return MixResample<SampleFloat, 2>(out, frames, buffer, source, device);
}

// Returns null for layouts without a resampler, such as 3 bytes per sample; callers must test for
// it.
MixFunction Mixer_FindMixFunction(int32_t channels, int32_t bytesPerSample) {
  static const MixFunction table[3][5] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {nullptr, Mix_Mono8, Mix_Mono16, nullptr, Mix_MonoFloat},
      {nullptr, Mix_Stereo8, Mix_Stereo16, nullptr, Mix_StereoFloat},
  };
  if (channels < 0 || channels > 2 || bytesPerSample < 0 || bytesPerSample > 4) return nullptr;
  return table[channels][bytesPerSample];
}

float Mixer_UpmixCoefficient(const ALCdevice_struct* device, int32_t sourceChannels, int32_t outputChannels,
                             int32_t sourceChannel, int32_t outputChannel) {
  // A mono source goes to each output in full, and the per-speaker gains alone place it.
  if (sourceChannels == 1) return 1.0f;
  if (sourceChannels != 2 || outputChannel < 0 || outputChannel >= kSpeakerCount) return 0.0f;
  const int32_t s = device->channelOrder[outputChannel];
  const bool left = sourceChannel == 0;
  const int32_t front = left ? kSpeakerFrontLeft : kSpeakerFrontRight;
  const int32_t back = left ? kSpeakerBackLeft : kSpeakerBackRight;
  const int32_t side = left ? kSpeakerSideLeft : kSpeakerSideRight;
  // Each stereo side feeds the speakers of its own side, and both sides feed the centres at 0.707.
  // Speakers named in no case, such as the low frequency one, get nothing. Equal samples of 0.5 on
  // both sides give 0.707 on a single output.
  switch (outputChannels) {
    case 1:
      return 0.707f;
    case 2:
      return s == front ? 1.0f : 0.0f;
    case 4:
      return s == front || s == back ? 1.0f : 0.0f;
    case 6:
      if (s == front || s == back) return 1.0f;
      return s == kSpeakerFrontCenter ? 0.707f : 0.0f;
    case 7:
      if (s == front || s == back) return 1.0f;
      return s == kSpeakerFrontCenter || s == kSpeakerBackCenter ? 0.707f : 0.0f;
    case 8:
      if (s == front || s == back) return 1.0f;
      if (s == kSpeakerFrontCenter) return 0.707f;
      return s == side ? 0.5f : 0.0f;
    default:
      return 0.0f;
  }
}

// Adds to dest instead of overwriting it, so sources sharing a bus sum up. Each output's gain runs
// from its start to its target over rampLength frames, which avoids a click when gains change.
// With rampLength 0 the start gain holds throughout, so the caller must already have made it equal
// to the target.
void Mixer_AccumulateWithGains(const ALCdevice_struct* device, int32_t sourceChannels, const float* source,
                               int32_t outputChannels, float* dest, const float* startGains, const float* targetGains,
                               int32_t rampLength, int32_t firstFrame, int32_t frames) {
  // Only the destination is shifted by firstFrame; the source samples are read from their
  // beginning.
  float* base = dest + size_t(std::max(firstFrame, 0)) * size_t(outputChannels);
  for (int32_t j = 0; j < sourceChannels; ++j) {
    for (int32_t k = 0; k < outputChannels && k < kSpeakerCount; ++k) {
      const float c = Mixer_UpmixCoefficient(device, sourceChannels, outputChannels, j, k);
      const float g0 = c * startGains[k];
      const float g1 = c * targetGains[k];
      const float step = rampLength > 0 ? (g1 - g0) / float(rampLength) : 0.0f;
      float gain = g0;
      int32_t n = 0;
      if (std::fabs(step) > 1.1920929e-7f) {
        n = std::min(rampLength, frames);
        for (int32_t i = 0; i < n; ++i) {
          // Each gain is computed from g0 and not by repeated addition, so rounding errors do not
          // build up along the ramp.
          base[i * outputChannels + k] += (g0 + float(i) * step) * source[i * sourceChannels + j];
        }
        // A completed ramp continues with exactly g1. If fewer frames were produced than the ramp
        // is long, nothing is left for the loop below.
        gain = n == rampLength ? g1 : g0 + float(n) * step;
      }
      // A gain this small is treated as silence and skipped, but only after the ramp, so a fade to
      // 0 is still mixed.
      if (std::fabs(gain) > 0.001f) {
        for (int32_t i = n; i < frames; ++i) base[i * outputChannels + k] += gain * source[i * sourceChannels + j];
      }
    }
  }
}

// Renders one block: resamples each matching active source into the scratch buffer, adds it to its
// bus, then runs the bus graph and converts the result to the device's format. Sources keep their
// positions until Mixer_AdvanceSources is called with the block's frames.
void Mixer_Render(ALCdevice_struct* device, void* out, int32_t frames, bool spatialise) {
  ZqrALState& state = ZqrAL_State();
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  AudioMixer* mixer = state.mixer;
  if (!device || !context || !mixer || !mixer->mainBus || frames <= 0) return;
  AudioLock mixerLock(mixer->lock);
  AudioLock registryLock(context->lock);

  for (ALsource* s = context->sourceHead; s; s = s->listNext) {
    if (s->state != AL_INITIAL && s->state != AL_STOPPED) BufferNewData(s);
  }

  const int32_t outChannels = Format_Channels(device->format);
  const int32_t outBytes = Format_BytesPerSample(device->format);
  int32_t sourceChannels = 0;
  for (const ALsource* s : context->activeSources) {
    if (MixMaskMatches(s, device) && s->currentBuffer) {
      // One scratch buffer serves the sources in turn, so it is prepared for the widest of them.
      sourceChannels = std::max(sourceChannels, Format_Channels(s->currentBuffer->format));
    }
  }
  AudioMixer_PrepareBuffers(mixer, sourceChannels, outChannels, frames);
  float* scratch = mixer->scratch.samples;
  if (!scratch || !mixer->mainBus->buffer.samples) return;  // out of memory: nothing written

  // Nothing below changes the active set: sources end only in the advance.
  for (ALsource* s : context->activeSources) {
    if (!MixMaskMatches(s, device)) continue;
    if (!s->bus) s->bus = mixer->mainBus.get();
    AudioMixerBus* bus = s->bus;
    const ALbuffer* buffer = s->currentBuffer;
    if (!buffer || !bus->buffer.samples) continue;

    int32_t firstFrame = 0;
    int32_t toMix = frames;
    s->framesThisBlock = 0;
    // A source that began after the last mix starts inside the block at the matching delay.
    // Started 5 ms after it with a 48000 Hz buffer, b is 240, so a 480-frame block leaves 240
    // frames silent and mixes 240. A source back at frame 0 with an old time stamp gets a negative
    // b and fills the whole block.
    if (s->sampleOffset == 0 && state.mixClock.lastMix != 0) {
      const double since = double(int64_t(s->playTimeStamp) - state.mixClock.lastMix);
      const int32_t b = Audio_TruncToInt32(since / 1e9 * double(buffer->rate));
      if (b >= 1 && b < frames) {
        firstFrame = b;
        toMix = frames - b;
        // Tells Mixer_AdvanceSources to move the source by the frames it really played, not by the
        // whole block.
        s->framesThisBlock = toMix;
      }
    }

    const bool reset = s->resetFlag;
    // After a reset the stored gains are stale, so they are recomputed at the target gain; ramping
    // from them would be heard as a slide.
    if (reset) {
      s->gain = s->targetGain;
      ALsource_ComputeMixParams(s, context, device, s->gain, &s->lastMixParams, spatialise);
      s->resetFlag = false;
    }
    SourceMixParams params;
    ALsource_ComputeMixParams(s, context, device, s->targetGain, &params, spatialise);

    const int32_t channels = Format_Channels(buffer->format);
    const int32_t bytes = Format_BytesPerSample(buffer->format);
    const MixFunction mix = Mixer_FindMixFunction(channels, bytes);
    if (!mix) {
      Audio_Log(kAudioLogError, "no mixing function for %d source channels %d source bytes\n", channels, bytes);
      continue;
    }
    // Must be set before the mix call, because Mixer_Step reads it there and again in the advance.
    s->lastPitchFactor = params.doppler;
    const int32_t produced = mix(scratch, toMix, buffer, s, device);
    // Without spatialising, start and target are the same gains, so no ramp takes place.
    const float* start = spatialise ? s->lastMixParams.gains : params.gains;
    Mixer_AccumulateWithGains(device, channels, scratch, outChannels, bus->buffer.samples, start, params.gains,
                              reset ? 0 : toMix, firstFrame, std::min(toMix, produced));
    // These become the next block's start gains, so the next ramp picks up where this one ended.
    // Setting gain also lets the advance see that a stopping source has faded to 0.
    s->lastMixParams = params;
    s->gain = s->targetGain;
  }
  AudioLock_Release(registryLock);

  // The scratch buffer is reused here as the final mix in the output's layout, so its pointer is
  // read afresh.
  mixer->scratch.Resize(outChannels, frames);
  if (!mixer->scratch.samples) return;
  AudioMixer_MixBuses(mixer, mixer->scratch.samples, outChannels, frames);
  MixConvert(mixer->scratch.samples, out, size_t(outChannels) * size_t(frames), outBytes);
  // The log keeps only the output pointer, while the snapshot copies the bytes.
  MixLogAppend(state.mixLog, {out, frames, outChannels, outBytes});
  MixSnapshot_Record(state.mixSnapshot, out, frames, outChannels, outBytes);
  // Must come before MixClock_MarkBlock, which measures the block's end from lastMix.
  state.mixClock.lastMix = MixClock_Now();
  MixClock_MarkBlock(frames, device->rate);
}

// Moves playing sources by the frames just rendered and retires those that ran out or finished
// fading. It relies on what Mixer_Render left behind: framesThisBlock, lastPitchFactor and gain.
void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t frames) {
  ZqrALState& state = ZqrAL_State();
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || !device) return;
  std::vector<int32_t> finished;
  {
    AudioLock lock(context->lock);
    for (ALsource* s = context->sourceHead; s; s = s->listNext) {
      if (s->state == AL_STOPPING && s->gain == 0.0f) {
        context->DeactivateSource(s);
        continue;
      }
      if (s->state != AL_PLAYING || !s->currentBuffer) continue;
      const int64_t n = s->framesThisBlock > 0 ? s->framesThisBlock : frames;
      s->framesThisBlock = 0;
      // The same fixed-point sum the resampler builds frame by frame, done at once in 64 bits. 480
      // frames at step 15052 from fraction 0 give 7224960, which is 440 whole frames and a
      // remainder of 16000.
      const int64_t e = n * int64_t(Mixer_Step(s, s->currentBuffer, device)) + int64_t(s->positionFraction);
      const int64_t advance = e >> kMixFractionBits;
      int64_t offset = int64_t(s->sampleOffset) + advance;
      s->positionFraction = uint32_t(e & kMixFractionMask);
      bool retire = false;
      for (;;) {
        const ALbuffer* b = s->currentBuffer;
        // Wraps only if the move began before the loop end, matching the resampler's rule for
        // positions already beyond it. The wrapped offset lies below loopEnd, so the next pass
        // cannot wrap again.
        if (MixLoops(s, b) && offset >= int64_t(b->loopEnd) && offset - advance < int64_t(b->loopEnd)) {
          offset = (offset - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
          continue;
        }
        if (offset < int64_t(b->length)) break;
        ALbuffer* next = s->currentBuffer->queueNext;
        // Only a streaming source moves on to its queue; one that has no next buffer is retired
        // like any other at its end.
        if (s->sourceType != AL_STREAMING || !next) {
          retire = true;
          break;
        }
        // The offset is made relative to the next buffer and currentBuffer moved on before the
        // finished one is unqueued. The loop repeats because a long advance may pass several short
        // buffers.
        offset -= b->length;
        s->currentBuffer = next;
        ++s->buffersProcessed;
        ALsource_UnqueueProcessed(s);
      }
      if (retire) {
        context->DeactivateSource(s);
      } else {
        s->sampleOffset = uint32_t(offset);
      }
    }
    // Taken under the lock: the library's thread appends to it as it stops
    // sources.
    finished.swap(context->stoppedIds);
  }
  state.mixLog.entries.clear();
  // The blocks rendered since the last advance are published together as one set. This and the
  // ended notification run after the registry lock is released.
  MixSnapshot_Publish(state.mixSnapshot);
  if (!finished.empty()) PlaybackEndedQueue_SourcesFinished(finished);
}

void MixSnapshot_Record(MixSnapshot& snapshot, const void* out, int32_t frames, int32_t channels,
                        int32_t bytesPerSample) {
  if (out == nullptr || frames <= 0 || channels <= 0 || bytesPerSample <= 0) return;
  MixSnapshotSet& set = snapshot.back;
  // count says how many blocks are in use, not how many exist: publishing resets it but keeps the
  // blocks, so their storage is reused.
  if (set.count == set.blocks.size()) set.blocks.emplace_back();
  MixSnapshotBlock& block = set.blocks[set.count++];
  const auto* bytes = static_cast<const uint8_t*>(out);
  // assign keeps the block's storage when it is large enough.
  block.bytes.assign(bytes, bytes + size_t(frames) * size_t(channels) * size_t(bytesPerSample));
  block.frames = frames;
  block.channels = channels;
  block.bytesPerSample = bytesPerSample;
}

void MixSnapshot_Publish(MixSnapshot& snapshot) {
  // With nothing recorded, the last published set stays available instead of being replaced by an
  // empty one.
  if (snapshot.back.count == 0) return;
  {
    std::lock_guard<std::mutex> guard(snapshot.lock);
    // Three sets let the mixer hand over its work by a swap. If no reader took the previous middle
    // set, it returns as back and is overwritten.
    std::swap(snapshot.back, snapshot.middle);
    snapshot.fresh = true;
    ++snapshot.published;
  }
  snapshot.back.count = 0;
}

uint64_t MixSnapshot_Copy(MixSnapshot& snapshot, std::vector<MixSnapshotBlock>* out) {
  // Readers take turns because front is copied outside the inner lock. That lock covers just the
  // swap, so the mixer does not wait for a copy of the samples.
  std::lock_guard<std::mutex> reader(snapshot.readLock);
  uint64_t published = 0;
  {
    std::lock_guard<std::mutex> guard(snapshot.lock);
    // Swapping without a fresh set would bring back an older one, so front is then copied again as
    // it is. The returned count lets a caller tell a repeat from a new set.
    if (snapshot.fresh) {
      std::swap(snapshot.front, snapshot.middle);
      snapshot.fresh = false;
    }
    published = snapshot.published;
  }
  const MixSnapshotSet& set = snapshot.front;
  if (out != nullptr) {
    out->resize(set.count);
    for (size_t i = 0; i < set.count; ++i) {
      const MixSnapshotBlock& from = set.blocks[i];
      MixSnapshotBlock& to = (*out)[i];
      to.bytes.assign(from.bytes.begin(), from.bytes.end());
      to.frames = from.frames;
      to.channels = from.channels;
      to.bytesPerSample = from.bytesPerSample;
    }
  }
  return published;
}

uint64_t Mixer_CopySnapshot(std::vector<MixSnapshotBlock>* out) {
  return MixSnapshot_Copy(ZqrAL_State().mixSnapshot, out);
}

MixClockFunctions MixClock_DefaultFunctions() {
  return {[]() -> int64_t { return Platform_ClockNow() * 1000; },
          [](uint32_t milliseconds) { Platform_ClockSleep(int64_t(milliseconds) * 1000); }};
}

int64_t MixClock_Now() { return ZqrAL_State().clock.Now(); }

void MixClock_MarkBlock(int32_t frames, uint32_t rate) {
  MixClock& clock = ZqrAL_State().mixClock;
  if (rate == 0) return;
  // 480 frames at 48000 Hz put the end 10000000 ns after lastMix. The product is formed in 64 bits
  // before dividing, so it keeps its precision and does not overflow.
  clock.blockEnd = clock.lastMix + int64_t(frames) * 1000000000 / int64_t(rate);
}

// Sleeps in 1 ms steps until the given number of frames has elapsed since blockEnd, and returns
// how many frames late it woke: 500 elapsed for 480 asked returns 20.
int32_t MixClock_WaitFrames(int32_t frames, uint32_t rate) {
  ZqrALState& state = ZqrAL_State();
  MixClock& clock = state.mixClock;
  double x = 0.0;
  int64_t c = 0;
  for (;;) {
    x = double(MixClock_Now() - clock.blockEnd) / 1e9 * double(rate) + clock.carried;
    // The clamp keeps the conversion to an integer defined even when the clock is far from
    // blockEnd.
    c = int64_t(std::trunc(std::clamp(x, -1e15, 1e15)));
    if (c >= frames) break;
    state.clock.SleepMs(1);
  }
  // The fraction cut off by trunc is added to the next wait, so the timing does not drift: 480.96
  // elapsed frames count as 480 and carry 0.96.
  clock.carried = x - double(c);
  return int32_t(std::min<int64_t>(c - frames, INT32_MAX));
}
