// The bus mixer: a main bus, further buses in creation order and the
// renderer's scratch block, all guarded by one library lock that the render
// thread holds for a whole mix pass (taken before the renderer context's
// lock). Sample blocks are reused between passes and grow only when a
// dimension passes its capacity; a resize always leaves the block silent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioHost.h"

// Interleaved 32-bit float samples; sample (channel, frame) sits at
// channel + frame * channels.
struct AudioBuffer {
  AudioBuffer() = default;
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // At least 1 x 1; zeroes the first channels x frames samples.
  void Resize(int32_t channels, int32_t frames);
  float GetSample(int32_t channel, int32_t frame) const;
  void SetSample(int32_t channel, int32_t frame, float value);

  float* samples = nullptr;
  int32_t capacityChannels = 0;
  int32_t capacityFrames = 0;
  int32_t channels = 0;
  int32_t frames = 0;
};

// Base of the effect classes; a slot holds it by shared ownership.
class AudioEffect {
 public:
  virtual ~AudioEffect();
  virtual void Prepare(int32_t sampleRate, int32_t channels) = 0;
  virtual void Process(float* samples, int32_t channels, int32_t frames) = 0;
  virtual void SetParameter(int32_t parameter, double value) = 0;

  int32_t id = 0;
  bool bypass = false;
};

struct AudioEmitter;

struct AudioMixerBus {
  static constexpr int32_t kSlots = 8;
  int32_t id = 0;
  bool bypass = false;
  std::shared_ptr<AudioEffect> slots[kSlots];
  AudioBuffer buffer;
  std::vector<AudioEmitter*> emitters;
};

struct AudioMixer {
  AudioMutexHolder lock;
  std::unique_ptr<AudioMixerBus> mainBus;
  std::vector<std::unique_ptr<AudioMixerBus>> buses;
  AudioBuffer scratch;
  std::map<int32_t, std::shared_ptr<AudioEffect>> effects;
  int32_t nextBusId = 1;
};

// Made with its main bus (id 0); destroying it releases every bus.
AudioMixer* AudioMixer_Create();
void AudioMixer_Destroy(AudioMixer* mixer);
AudioMixerBus* AudioMixer_FindBus(AudioMixer* mixer, int32_t id);
// Appends a bus under the lock; returns its id.
int32_t AudioMixer_CreateBus(AudioMixer* mixer);
// Scratch to (source channels, frames), every bus to (output channels,
// frames); all zeroed.
void AudioMixer_PrepareBuffers(AudioMixer* mixer, int32_t sourceChannels, int32_t outputChannels, int32_t frames);
// Runs the bus graph and adds the main bus into `output` (already zeroed);
// the caller holds the mixer's lock.
void AudioMixer_MixBuses(AudioMixer* mixer, float* output, int32_t channels, int32_t frames);
