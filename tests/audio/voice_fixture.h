// A library with its mixer, stream system and 128 renderer sources, sound
// assets made by hand (PCM in memory, compressed, play queues) and a device
// to render on, so voices can be played, rendered, faded and stolen on the
// test's own thread and clock.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/ZqrAL.h"
#include "mixer_fixture.h"

class VoiceTest : public MixerTest {
 protected:
  VoiceTest() {
    AudioStreamSystem_Create();
    Audio_CreateSources(128);
    m_scope.State().listener = new AudioListener();
    m_device = MakeDevice(0x1103);
    Context()->SetDevice(m_device);
  }
  ~VoiceTest() override { Context()->SetDevice(nullptr); }

  ZqrALState& State() { return m_scope.State(); }

  // A data-file sound held as 16-bit mono PCM (a buffer of `frames` frames
  // of 0.25), or unprepared when frames is 0.
  int32_t AddSound(uint32_t frames = 4800, uint32_t group = 0, const char* name = "snd") {
    AudioAsset* asset = new AudioAsset();
    asset->name = name;
    asset->audioGroup = group;
    asset->format.duration = double(frames) / 48000.0;
    asset->rendererBuffer = frames ? NewShorts(AL_FORMAT_MONO16, std::vector<int16_t>(frames, 8192)) : 0;
    State().sounds.push_back(asset);
    State().soundNames.push_back(name);
    const int32_t slot = int32_t(State().sounds.size() - 1);
    State().soundSlots.emplace(name, slot);
    return slot;
  }
  // A sound decoded while it plays (its bytes need not be valid: nothing
  // decodes unless a pass runs).
  int32_t AddCompressed() {
    const int32_t id = AddSound(0, 0, "ogg");
    State().sounds[size_t(id)]->compressed = true;
    return id;
  }
  int32_t AddQueue() {
    AudioAsset* asset = new AudioAsset();
    asset->name = "queue";
    asset->playQueue = true;
    State().queues.push_back(asset);
    return kQueueIdBase + int32_t(State().queues.size() - 1);
  }

  int32_t Play(int32_t sound, float priority = 1.0f, bool loop = false) {
    AudioPlayRequest request;
    request.Init(sound, priority, loop);
    return request.Play();
  }
  int32_t PlayOnEmitter(int32_t sound, int32_t emitter, float priority = 1.0f) {
    AudioPlayRequest request;
    request.kind = 2;
    request.SetAsset(sound, emitter, priority, false);
    return request.Play();
  }
  AudioNoise* Voice(size_t index) { return State().voices.at(index); }
  ALsource* SourceOf(const AudioNoise* voice) { return Source(voice->SourceId()); }
  void Render(int32_t frames = 480) {
    RenderFloat(m_device, frames);
    g_mixTestClockNs += 10000000;
  }

  ALCdevice_struct* m_device = nullptr;
};
