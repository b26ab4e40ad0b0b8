// Buses and their blocks. A bus adds into the main bus whether or not it is
// bypassed; only its processing is skipped, so bypass never silences a bus.
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cstring>

AudioBuffer::~AudioBuffer() { Audio_Free(samples); }

void AudioBuffer::Resize(int32_t newChannels, int32_t newFrames) {
  const int32_t c = std::max(newChannels, 1);
  const int32_t f = std::max(newFrames, 1);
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

float AudioBuffer::GetSample(int32_t channel, int32_t frame) const {
  if (channel < 0 || frame < 0 || channel >= channels || frame >= frames || !samples) return 0.0f;
  return samples[channel + frame * channels];
}

void AudioBuffer::SetSample(int32_t channel, int32_t frame, float value) {
  if (channel < 0 || frame < 0 || channel >= channels || frame >= frames || !samples) return;
  samples[channel + frame * channels] = value;
}

AudioEffect::~AudioEffect() = default;

namespace {

std::unique_ptr<AudioMixerBus> MakeBus(int32_t id) {
  auto bus = std::make_unique<AudioMixerBus>();
  bus->id = id;
  return bus;
}

void ProcessBus(AudioMixerBus& bus, int32_t channels, int32_t frames) {
  for (const std::shared_ptr<AudioEffect>& effect : bus.slots) {
    if (effect) effect->Process(bus.buffer.samples, channels, frames);
  }
}

void AddInto(float* to, const float* from, size_t count) {
  for (size_t i = 0; i < count; ++i) to[i] += from[i];
}

}  // namespace

AudioMixer* AudioMixer_Create() {
  AudioMixer* mixer = new AudioMixer();
  AudioMutex_Create(mixer->lock);
  mixer->mainBus = MakeBus(0);
  return mixer;
}

void AudioMixer_Destroy(AudioMixer* mixer) {
  if (!mixer) return;
  AudioMutex_Destroy(mixer->lock);
  delete mixer;
}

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
  mixer->buses.push_back(MakeBus(mixer->nextBusId++));
  return mixer->buses.back()->id;
}

void AudioMixer_PrepareBuffers(AudioMixer* mixer, int32_t sourceChannels, int32_t outputChannels, int32_t frames) {
  mixer->scratch.Resize(sourceChannels, frames);
  mixer->mainBus->buffer.Resize(outputChannels, frames);
  for (const auto& bus : mixer->buses) bus->buffer.Resize(outputChannels, frames);
}

void AudioMixer_MixBuses(AudioMixer* mixer, float* output, int32_t channels, int32_t frames) {
  AudioMixerBus& main = *mixer->mainBus;
  const size_t count = size_t(std::max(channels, 0)) * size_t(std::max(frames, 0));
  // A bus prepared for fewer samples than asked would be read past its end.
  const auto usable = [count](const AudioBuffer& b) {
    return b.samples && size_t(b.channels) * size_t(b.frames) >= count;
  };
  if (!usable(main.buffer)) return;
  for (const auto& bus : mixer->buses) {
    if (!usable(bus->buffer)) continue;
    if (!bus->bypass && !bus->emitters.empty()) ProcessBus(*bus, channels, frames);
    AddInto(main.buffer.samples, bus->buffer.samples, count);
  }
  if (!main.bypass) ProcessBus(main, channels, frames);
  AddInto(output, main.buffer.samples, count);
}
