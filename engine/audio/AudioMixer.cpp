// Buses and their blocks. A bus adds into the main bus whether or not it is
// bypassed; only its processing is skipped, so bypass never silences a bus.
// Everything that changes the graph's shape (buses, slots, emitter moves,
// preparation) takes the mixer's lock, which the render thread holds for a
// whole pass; values (bypass, gains, parameters) are single atomics.
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/ZqrALState.h"

AudioBuffer::~AudioBuffer() { Audio_Free(samples); }

// Earlier samples are not kept.
void AudioBuffer::Resize(int32_t newChannels, int32_t newFrames) {
  const int32_t c = std::max(newChannels, 1);
  const int32_t f = std::max(newFrames, 1);
  // Each dimension is compared by itself, not the product. With a capacity of 2 x 1024, a request
  // for 2 x 512 reuses the block, but 4 x 256 reallocates although its 1024 samples would fit, and
  // the capacity then becomes 4 x 256.
  if (capacityChannels < c || capacityFrames < f) {
    Audio_Free(samples);
    samples = static_cast<float*>(Audio_Allocate(sizeof(float) * size_t(c) * size_t(f)));
    capacityChannels = c;
    capacityFrames = f;
  }
  channels = c;
  frames = f;
  if (samples) std::memset(samples, 0, sizeof(float) * size_t(c) * size_t(f));
}

// Outside the current size, or with no block, this reads as silence. In a stereo buffer channel 1
// of frame 3 is at 1 + 3 * 2 = 7.
float AudioBuffer::GetSample(int32_t channel, int32_t frame) const {
  if (channel < 0 || frame < 0 || channel >= channels || frame >= frames || !samples) return 0.0f;
  return samples[channel + frame * channels];
}

void AudioBuffer::SetSample(int32_t channel, int32_t frame, float value) {
  if (channel < 0 || frame < 0 || channel >= channels || frame >= frames || !samples) return;
  samples[channel + frame * channels] = value;
}

namespace {

// The bus starts without samples, so AudioMixer_MixBuses passes over it until
// AudioMixer_PrepareBuffers has given it a block.
std::unique_ptr<AudioMixerBus> MakeBus(int32_t id) {
  auto bus = std::make_unique<AudioMixerBus>();
  bus->id = id;
  return bus;
}

// Works in place: each filled slot processes what the slot before it left, in index order, and the
// bus gain comes last. Bypass is tested by the caller, so a bypassed bus skips its gain as well as
// its effects.
void ProcessBus(AudioMixerBus& bus, int32_t channels, int32_t frames) {
  for (const std::shared_ptr<AudioEffect>& effect : bus.slots) {
    if (effect) effect->Process(bus.buffer.samples, channels, frames);
  }
  bus.gain.Process(bus.buffer.samples, channels, frames);
}

void AddInto(float* to, const float* from, size_t count) {
  for (size_t i = 0; i < count; ++i) to[i] += from[i];
}

}  // namespace

AudioMixer* AudioMixer_Create() {
  AudioMixer* mixer = new AudioMixer();
  AudioMutex_Create(mixer->lock);
  // Id 0 is kept for the main bus; nextBusId starts at 1, so later buses cannot collide with it.
  mixer->mainBus = MakeBus(0);
  return mixer;
}

// The mutex goes first, so no thread may still be mixing or waiting on it when this is called.
void AudioMixer_Destroy(AudioMixer* mixer) {
  if (!mixer) return;
  AudioMutex_Destroy(mixer->lock);
  delete mixer;
}

// Returns a borrowed pointer that is good only until AudioMixer_DestroyBus removes the bus.
AudioMixerBus* AudioMixer_FindBus(AudioMixer* mixer, int32_t id) {
  if (!mixer) return nullptr;
  if (mixer->mainBus && mixer->mainBus->id == id) return mixer->mainBus.get();
  for (const auto& bus : mixer->buses) {
    if (bus->id == id) return bus.get();
  }
  return nullptr;
}

int32_t AudioMixer_CreateBus(AudioMixer* mixer) {
  AudioLock lock(mixer->lock);
  // Ids only count up and are not reused: after bus 2 is destroyed, the next bus still gets 3 if
  // that was next.
  mixer->buses.push_back(MakeBus(mixer->nextBusId++));
  return mixer->buses.back()->id;
}

// Takes no lock itself, yet a resize can free a block the render thread is using, so the caller
// must hold the mixer's lock. It must run before each mix pass, since the zeroing is what stops
// the last pass from being added again.
void AudioMixer_PrepareBuffers(AudioMixer* mixer, int32_t sourceChannels, int32_t outputChannels, int32_t frames) {
  mixer->scratch.Resize(sourceChannels, frames);
  mixer->mainBus->buffer.Resize(outputChannels, frames);
  for (const auto& bus : mixer->buses) bus->buffer.Resize(outputChannels, frames);
}

void AudioMixer_MixBuses(AudioMixer* mixer, float* output, int32_t channels, int32_t frames) {
  AudioMixerBus& main = *mixer->mainBus;
  // Negative arguments are raised to 0 before the cast, which would otherwise make them huge. Two
  // channels of 512 frames give 1024 samples.
  const size_t count = size_t(std::max(channels, 0)) * size_t(std::max(frames, 0));
  // A bus prepared for fewer samples than asked would be read past its end.
  const auto usable = [count](const AudioBuffer& b) {
    return b.samples && size_t(b.channels) * size_t(b.frames) >= count;
  };
  // Without a usable main block nothing is added, and the output stays as the caller left it.
  if (!usable(main.buffer)) return;
  for (const auto& bus : mixer->buses) {
    if (!usable(bus->buffer)) continue;
    // A bus with no emitters skips its effects and gain, but its block is still added below.
    if (!bus->bypass.load() && !bus->emitters.empty()) ProcessBus(*bus, channels, frames);
    AddInto(main.buffer.samples, bus->buffer.samples, count);
  }
  // Processed after the loop, so the main effects and gain act on the sum of all the buses.
  if (!main.bypass.load()) ProcessBus(main, channels, frames);
  AddInto(output, main.buffer.samples, count);
}

// A null target takes the emitter off its bus altogether. The early return leaves the lists and
// sources alone when the bus does not change.
void AudioMixer_MoveEmitter(AudioMixer* mixer, AudioEmitter* emitter, AudioMixerBus* target) {
  if (!emitter || emitter->bus == target) return;
  AudioLock lock(mixer->lock);
  if (AudioMixerBus* from = emitter->bus) {
    auto it = std::find(from->emitters.begin(), from->emitters.end(), emitter);
    if (it != from->emitters.end()) from->emitters.erase(it);
  }
  if (target && std::find(target->emitters.begin(), target->emitters.end(), emitter) == target->emitters.end()) {
    target->emitters.push_back(emitter);
  }
  emitter->bus = target;
  for (AudioNoise* voice : emitter->voices) {
    // Sounds already playing follow their emitter at once; voices without a source are skipped.
    if (voice && voice->SourceId() != 0) zqralSourcePointer(voice->SourceId(), AL_BUS, target);
  }
}

void AudioMixer_MoveEmitterToMain(AudioMixer* mixer, AudioEmitter* emitter) {
  if (mixer) AudioMixer_MoveEmitter(mixer, emitter, mixer->mainBus.get());
}

void AudioMixer_DestroyBus(AudioMixer* mixer, AudioMixerBus* bus) {
  auto it = std::find_if(mixer->buses.begin(), mixer->buses.end(),
                         [bus](const std::unique_ptr<AudioMixerBus>& b) { return b.get() == bus; });
  if (it == mixer->buses.end()) return;
  // Held through every move and the erase. AudioMixer_MoveEmitter locks again on this thread, so
  // this too relies on a re-entrant lock.
  AudioLock lock(mixer->lock);
  // A copy: each move edits the bus's own list.
  const std::vector<AudioEmitter*> emitters = bus->emitters;
  for (AudioEmitter* emitter : emitters) AudioMixer_MoveEmitterToMain(mixer, emitter);
  // Last, because each move still reads the old bus, and the voices' sources must point at the
  // main bus before this one is freed. The moves do not touch the bus vector, so the iterator is
  // still valid.
  mixer->buses.erase(it);
}

// The format packs two numbers into 64 bits, and the low half is passed before the high half:
// 0x20000BB80 gives 48000 and then 2.
int32_t AudioMixer_CreateEffect(AudioMixer* mixer, int32_t type, const double* values, int32_t count) {
  const uint64_t format = Audio_GetOutputFormat();
  std::shared_ptr<AudioEffect> effect =
      AudioEffect_Create(type, values, count, int32_t(format & 0xFFFFFFFFu), int32_t(format >> 32));
  if (!effect) return -1;
  mixer->effects[effect->id] = effect;
  return effect->id;
}

// Drops only the map's reference; a slot that holds the effect keeps it alive and processing. An
// unknown handle does nothing.
void AudioMixer_FreeEffect(AudioMixer* mixer, int32_t handle) { mixer->effects.erase(handle); }

std::shared_ptr<AudioEffect> AudioMixer_FindEffect(AudioMixer* mixer, int32_t handle) {
  auto it = mixer->effects.find(handle);
  return it == mixer->effects.end() ? nullptr : it->second;
}

void AudioMixer_PrepareEffects(AudioMixer* mixer, int32_t sampleRate, int32_t channels) {
  AudioLock lock(mixer->lock);
  for (auto& [handle, effect] : mixer->effects) effect->Prepare(sampleRate, channels);
}

// A null effect empties the slot. The swap happens under the lock, so a mix pass runs with either
// the old effect or the new one throughout.
void AudioMixerBus_SetSlot(AudioMixer* mixer, AudioMixerBus* bus, int32_t slot, std::shared_ptr<AudioEffect> effect) {
  if (slot < 0 || slot >= AudioMixerBus::kSlots) return;
  std::shared_ptr<AudioEffect> old;
  {
    AudioLock lock(mixer->lock);
    old = std::move(bus->slots[slot]);
    bus->slots[slot] = std::move(effect);
  }
  // The last reference may go here, outside the lock.
  old.reset();
}

// The returned copy shares ownership, so the effect outlives a later slot change for as long as
// the caller holds it. Null means either an empty slot or an index out of range.
std::shared_ptr<AudioEffect> AudioMixerBus_GetSlot(const AudioMixerBus* bus, int32_t slot) {
  if (slot < 0 || slot >= AudioMixerBus::kSlots) return nullptr;
  return bus->slots[slot];
}

void AudioMixerBus_SetGain(AudioMixerBus* bus, double value) { bus->gain.SetGainNow(value > 0.0 ? value : 0.0); }
