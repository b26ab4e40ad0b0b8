// One library tick with every voice live: 128 looping voices, sixteen on
// each of eight emitters that move every frame, and an audio group whose
// gain ramps without end, so every step of the tick has its full load. The
// library runs on the manual device and a clock the benchmark moves, so
// nothing renders between ticks.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/ZqrAL.h"
#include "engine/audio/ZqrALState.h"
#include "engine/platform/AudioEndpoint.h"

namespace {

std::atomic<int64_t> g_tickBenchNs{1000000000};
int64_t TickBenchNow() { return g_tickBenchNs.load(); }
void TickBenchSleep(uint32_t milliseconds) { g_tickBenchNs += int64_t(milliseconds) * 1000000; }
void TickBenchLog(int32_t, const char*, ...) {}

void BM_LibraryTick(benchmark::State& state) {
  ZqrALStateScope scope;
  const ZqrALLogFunctions log{TickBenchLog};
  ZqrAL_SetLoggingFunction(&log);
  ZqrALState& s = scope.State();
  s.clock = {TickBenchNow, TickBenchSleep};
  s.endpointFactory = []() -> CAudioEndpoint* { return new CManualAudioEndpoint(); };
  int32_t group = -1;
  ZqrAL_GroupCreate("default", &group);
  ZqrAL_Init();

  std::vector<int16_t> samples(48000, 4096);
  int32_t buffer = 0;
  zqralGenBuffers(1, &buffer);
  zqralBufferData(buffer, 0x1101, samples.data(), int32_t(samples.size() * 2), 48000);
  AudioAsset* asset = new AudioAsset();
  asset->name = "loop";
  asset->format.duration = 1.0;
  asset->rendererBuffer = buffer;
  s.sounds.push_back(asset);
  s.soundNames.push_back("loop");
  s.soundSlots.emplace("loop", 0);

  std::vector<int32_t> emitters(8);
  for (int32_t& e : emitters) ZqrAL_EmitterCreate(&e);
  for (int32_t i = 0; i < 128; ++i) {
    SoundPlayParams params;
    params.sound = 0;
    params.loop = true;
    params.priority = double(i);
    params.kind = 2;
    params.emitter = emitters[size_t(i % 8)];
    int32_t instance = -1;
    ZqrAL_AudioPlay(&params, &instance);
  }
  double gain = 0.0;
  int64_t frame = 0;
  for (auto _ : state) {
    g_tickBenchNs += 16666667;
    if (frame % 60 == 0) {
      gain = gain > 0.5 ? 0.25 : 1.0;
      ZqrAL_GroupSetGain(group, gain, 1000.0);
    }
    for (size_t e = 0; e < emitters.size(); ++e) ZqrAL_EmitterSetPosition(emitters[e], double(frame), double(e), 0.0);
    ZqrAL_Tick();
    ++frame;
  }
  int32_t live = 0;
  for (const AudioNoise* voice : s.voices) live += voice->active ? 1 : 0;
  if (live != 128) state.SkipWithError("not every voice played");
  ZqrAL_Quit();
}
BENCHMARK(BM_LibraryTick);

}  // namespace

BENCHMARK_MAIN();
