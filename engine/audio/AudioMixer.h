// The bus mixer: a main bus, further buses in creation order and the
// renderer's scratch block, all guarded by one library lock that the render
// thread holds for a whole mix pass (taken before the renderer context's
// lock). Sample blocks are reused between passes and grow only when a
// dimension passes its capacity; a resize always leaves the block silent.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioHost.h"
#include "engine/audio/effects/AudioEffect.h"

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

struct AudioEmitter;

// A bus: eight effect slots and its own gain stage. Bypass and gain are
// single values the render thread reads once per pass; slots change only
// under the mixer's lock.
struct AudioMixerBus {
  static constexpr int32_t kSlots = 8;
  int32_t id = 0;
  std::atomic<bool> bypass{false};
  GainEffect gain;
  std::shared_ptr<AudioEffect> slots[kSlots];
  AudioBuffer buffer;
  // Emitters whose bus this is; a freed emitter stays until it moves.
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

// Made with its main bus (id 0, its gain effect taking the next effect id);
// destroying it releases every bus and the effect map.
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

// Under the lock: the bus's emitters move to the main bus, then the bus goes.
// A bus that is not in the list (the main bus too) is left alone.
void AudioMixer_DestroyBus(AudioMixer* mixer, AudioMixerBus* bus);
// Makes an effect for the output device's format and enters it in the map;
// returns its id, or -1 for an unknown type.
int32_t AudioMixer_CreateEffect(AudioMixer* mixer, int32_t type, const double* values, int32_t count);
void AudioMixer_FreeEffect(AudioMixer* mixer, int32_t handle);
std::shared_ptr<AudioEffect> AudioMixer_FindEffect(AudioMixer* mixer, int32_t handle);
// Under the lock, Prepare on every effect of the map.
void AudioMixer_PrepareEffects(AudioMixer* mixer, int32_t sampleRate, int32_t channels);
// Emitter moves keep the bus lists and the voices' sources in step.
void AudioMixer_MoveEmitter(AudioMixer* mixer, AudioEmitter* emitter, AudioMixerBus* target);
void AudioMixer_MoveEmitterToMain(AudioMixer* mixer, AudioEmitter* emitter);

void AudioMixerBus_SetSlot(AudioMixer* mixer, AudioMixerBus* bus, int32_t slot, std::shared_ptr<AudioEffect> effect);
std::shared_ptr<AudioEffect> AudioMixerBus_GetSlot(const AudioMixerBus* bus, int32_t slot);
// Limited to 0 or more (NaN gives 0); not smoothed.
void AudioMixerBus_SetGain(AudioMixerBus* bus, double value);
