// A library started by ZqrAL_Init on a manual output endpoint and the test's
// own clock: every render, decode pass and tick happens on the test's thread
// when the test asks for it, so a run is the same every time. The library
// is shut down by ZqrAL_Quit before the state goes.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/ZqrAL.h"
#include "engine/platform/AudioEndpoint.h"
#include "mixer_fixture.h"

class LibraryFixture : public AudioLibraryTest {
 protected:
  explicit LibraryFixture(bool start = true) {
    ZqrALState& s = m_scope.State();
    s.clock = {MixTestNow, MixTestSleep};
    g_mixTestClockNs = 1000000000;
    s.endpointFactory = [this]() -> CAudioEndpoint* {
      ++m_endpointsMade;
      if (m_failEndpoint) return nullptr;
      return new CManualAudioEndpoint(m_format);
    };
    if (start) ZqrAL_Init();
  }
  ~LibraryFixture() override { ZqrAL_Quit(); }

  ZqrALState& State() { return m_scope.State(); }

  // A data-file sound of `frames` mono 16-bit frames of 0.25 at 48 kHz.
  int32_t AddSound(uint32_t frames, const char* name = "snd") {
    m_samples.emplace_back(size_t(frames) * 2, 0);
    for (size_t i = 1; i < m_samples.back().size(); i += 2) m_samples.back()[i] = 0x20;
    int32_t buffer = 0;
    zqralGenBuffers(1, &buffer);
    zqralBufferData(buffer, AL_FORMAT_MONO16, m_samples.back().data(), int32_t(frames * 2), 48000);
    AudioAsset* asset = new AudioAsset();
    asset->name = name;
    asset->format.duration = double(frames) / 48000.0;
    asset->rendererBuffer = buffer;
    return AddAsset(asset, name);
  }
  // A sound decoded from `bytes` while it plays.
  int32_t AddCompressed(const std::vector<uint8_t>& bytes, const char* name = "ogg") {
    m_samples.push_back(bytes);
    AudioAsset* asset = new AudioAsset();
    asset->name = name;
    asset->compressed = true;
    asset->compressedData = m_samples.back().data();
    asset->compressedSize = uint32_t(m_samples.back().size());
    return AddAsset(asset, name);
  }
  int32_t AddAsset(AudioAsset* asset, const char* name) {
    State().sounds.push_back(asset);
    State().soundNames.push_back(name);
    const int32_t slot = int32_t(State().sounds.size() - 1);
    State().soundSlots.emplace(name, slot);
    return slot;
  }

  int32_t Play(int32_t sound, bool loop = false, int32_t emitter = -1) {
    SoundPlayParams params;
    params.kind = emitter >= 0 ? 2 : 0;
    params.sound = sound;
    params.loop = loop;
    params.emitter = emitter;
    int32_t instance = -1;
    EXPECT_EQ(ZqrAL_AudioPlay(&params, &instance), kAudioOk);
    return instance;
  }
  bool IsPlaying(int32_t instance) {
    bool playing = false;
    ZqrAL_AudioIsPlaying(instance, &playing);
    return playing;
  }
  // Moves the clock by `ms` and lets the output device render that time.
  void Advance(int32_t ms = 10) {
    g_mixTestClockNs += int64_t(ms) * 1000000;
    ZqrAL_SubTick();
  }
  ALsource* SourceOf(const AudioNoise* voice) { return State().context->FindSource(voice->SourceId()); }
  std::vector<PlaybackEnded> PopAll() {
    std::vector<PlaybackEnded> out;
    PlaybackEnded e{};
    int32_t stopped = 0;
    while (ZqrAL_PopEndOfPlaybackEvent(&e.instanceId, &e.assetId, &stopped) == kAudioOk) {
      e.wasStopped = stopped != 0;
      out.push_back(e);
    }
    return out;
  }
  // Lines logged since the log was last cleared.
  static std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const AudioLogLine& line : Log()) texts.push_back(line.text);
    return texts;
  }
  static void ClearLog() {
    std::lock_guard<std::mutex> guard(g_audioLogMutex);
    g_audioLog.clear();
  }

  AudioEndpointFormat m_format = CManualAudioEndpoint::DefaultFormat();
  bool m_failEndpoint = false;
  int32_t m_endpointsMade = 0;
  std::vector<std::vector<uint8_t>> m_samples;
};
