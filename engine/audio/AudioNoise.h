// Voices and sound instances. A voice (AudioNoise) owns the renderer source
// of its index for as long as the library runs and is reused, never freed,
// until the voice count changes. It is free (not active, not stopping),
// playing (active) or stopping (active and stopping, its source fading); a
// stopping voice is invisible to every instance lookup, gain update, pause
// and resume. Instance ids are issued consecutively from 400001, one per
// set-up, whether or not the start then succeeds.
#pragma once

#include <cstdint>

#include "engine/audio/AudioGainRamp.h"

struct AudioAsset;
struct AudioEmitter;
struct AudioMixerBus;
struct DecodeVoice;
struct SoundPlayParams;

constexpr uint32_t kFirstInstanceId = 400001;
constexpr int32_t kAudioInstanceIdBase = 400000;
constexpr float kStoppingPriority = -3.4028235e38f;

struct AudioNoise {
  AudioNoise();

  bool active = false;
  bool stopping = false;
  bool streamed = false;
  int32_t sourceIndex = -1;
  uint32_t instanceId = 0;
  uint32_t soundId = 0;
  float priority = 1.0f;
  bool loop = false;
  AudioGainRamp gain;
  float startOffset = 0.0f;
  float pitch = 1.0f;
  uint32_t listenerMask = 1;
  AudioEmitter* emitter = nullptr;
  double loopStart = 0.0;
  double loopEnd = 0.0;

  // Voice x asset x emitter x audio group; bus gains are the mixer's.
  float GetEffectiveGain() const;
  // Asset x voice x emitter pitch, kept in [1/256, 256] (4 when streamed);
  // a clip is logged.
  float GetEffectivePitch() const;
  float GetStartOffset() const;
  AudioMixerBus* GetBus() const;
  uint32_t GetListenerMask() const { return listenerMask; }
  // Live: active, not stopping, placed on a source.
  bool IsLive() const { return active && !stopping && sourceIndex != -1; }
  bool GetLoopState() const { return IsLive() && loop; }
  double GetLoopStart() const { return IsLive() ? loopStart : 0.0; }
  double GetLoopEnd() const { return IsLive() ? loopEnd : 0.0; }
  double GetEffectiveLoopEnd() const;
  void CancelGainRamp();
  // The renderer source id, 0 when the voice has none.
  int32_t SourceId() const;
};

// A script's double as a float: beyond the range saturates, NaN stays NaN.
float Audio_ToFloat(double value);

// What a decoding task takes from the voice it feeds.
DecodeVoice DecodeVoice_Of(const AudioNoise& voice);

struct AudioPlayRequest {
  int32_t kind = 0;  // 0 no position, 1 at x/y/z, 2 on an emitter
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float referenceDistance = 0.0f;
  float maxDistance = 0.0f;
  float falloffFactor = 1.0f;
  AudioAsset* asset = nullptr;
  uint32_t soundId = 0;
  AudioEmitter* emitter = nullptr;
  int32_t emitterIndex = -1;
  float priority = 0.0f;
  bool loop = false;
  float gain = 1.0f;
  float startOffset = -1.0f;
  float pitch = 1.0f;
  uint32_t listenerMask = 1;

  // No position, no emitter.
  void Init(int32_t soundId, float priority, bool loop);
  // Looks up the asset and the emitter (null unless in use); gain 1, start
  // offset -1, pitch 1; the emitter's mask, else 1.
  void SetAsset(int32_t soundId, int32_t emitterIndex, float priority, bool loop);
  // Everything the engine's play options say; doubles saturate to floats.
  void FromOptions(const SoundPlayParams& options);
  bool IsRefused() const;
  // The new instance id, or -1 when nothing plays.
  int32_t Play();
};

void Audio_CreateSources(int32_t count);
AudioNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority);
void Audio_SetupNoise(AudioNoise* voice, const AudioPlayRequest& request);
void ConfigureSource(AudioNoise* voice, const AudioPlayRequest& request);
bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* voice);
void Audio_StopSoundNoise(AudioNoise* voice, bool immediately);
void Audio_ReleaseNoise(AudioNoise* voice);
void Audio_PauseSoundNoise(AudioNoise* voice);
void Audio_ResumeSoundNoise(AudioNoise* voice);
bool Audio_NoiseIsPlaying(const AudioNoise* voice);
bool Audio_NoiseIsPaused(const AudioNoise* voice);
AudioNoise* Audio_FindNoiseByInstance(int32_t instanceId);
AudioNoise* Audio_FindNoiseBySound(int32_t soundId);

void Audio_SetNoiseGain(AudioNoise* voice, float gain, double milliseconds);
void setGainForNoiseImmediate(AudioNoise* voice, float gain);
void setGainForSoundImmediate(int32_t soundId, float gain);

// The renderer distance model of the library's falloff model; -1, logged,
// for a number outside 0-8.
int32_t Audio_FalloffModelToDistanceModel();

// Loop points of a live voice, to its source or its decoding task.
void SetLoopState(AudioNoise* voice, bool loop);
void SetLoopStart(AudioNoise* voice, double seconds);
void SetLoopEnd(AudioNoise* voice, double seconds);
