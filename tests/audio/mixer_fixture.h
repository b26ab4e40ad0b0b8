// A renderer with its bus mixer, a clock the test moves by hand, and bare
// devices of any format: what the mixer needs to render a block on the
// test's own thread. The clock starts at one second, so "a block was mixed
// before" always reads true after the first block.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/PlaybackEndedQueue.h"

inline std::atomic<int64_t> g_mixTestClockNs{0};
inline int64_t MixTestNow() { return g_mixTestClockNs.load(); }
inline void MixTestSleep(uint32_t milliseconds) { g_mixTestClockNs += int64_t(milliseconds) * 1000000; }

class MixerTest : public RendererTest {
 protected:
  MixerTest() {
    ZqrALState& s = m_scope.State();
    s.mixer = AudioMixer_Create();
    s.clock = {MixTestNow, MixTestSleep};
    g_mixTestClockNs = 1000000000;
  }

  // A device that is never opened: format, speakers and panning only.
  ALCdevice_struct* MakeDevice(int32_t format, uint32_t rate = 48000) {
    m_devices.push_back(std::make_unique<ALCdevice_struct>());
    ALCdevice_struct* d = m_devices.back().get();
    d->format = format;
    d->rate = rate;
    ZqrOpenAL_SetupSpeakers(d);
    return d;
  }

  // A buffer holding a copy of `bytes` in the given format.
  int32_t NewData(int32_t format, const void* bytes, size_t size, int32_t rate = 48000) {
    m_samples.emplace_back(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    int32_t id = 0;
    zqralGenBuffers(1, &id);
    zqralBufferData(id, format, m_samples.back().data(), int32_t(size), rate);
    return id;
  }
  int32_t NewFloats(int32_t format, const std::vector<float>& values, int32_t rate = 48000) {
    return NewData(format, values.data(), values.size() * sizeof(float), rate);
  }
  int32_t NewShorts(int32_t format, const std::vector<int16_t>& values, int32_t rate = 48000) {
    return NewData(format, values.data(), values.size() * sizeof(int16_t), rate);
  }

  // A static source on a buffer, asked to play (it starts in the next block).
  int32_t PlayOn(int32_t buffer, bool direct = true) {
    const int32_t id = NewSource();
    zqralSourcei(id, AL_SOURCE_TYPE, AL_STATIC);
    zqralSourcei(id, AL_BUFFER, buffer);
    if (direct) zqralSourcei(id, AL_DIRECT_CHANNELS, 1);
    zqralSourcePlay(id);
    return id;
  }

  std::vector<float> RenderFloat(ALCdevice_struct* d, int32_t frames, bool advance = true) {
    std::vector<float> out(size_t(frames) * size_t(Format_Channels(d->format)), -99.0f);
    Mixer_Render(d, out.data(), frames, true);
    if (advance) Mixer_AdvanceSources(d, frames);
    return out;
  }
  std::vector<int16_t> Render16(ALCdevice_struct* d, int32_t frames, bool advance = true) {
    std::vector<int16_t> out(size_t(frames) * size_t(Format_Channels(d->format)), 12345);
    Mixer_Render(d, out.data(), frames, true);
    if (advance) Mixer_AdvanceSources(d, frames);
    return out;
  }

  std::vector<std::unique_ptr<ALCdevice_struct>> m_devices;
};
