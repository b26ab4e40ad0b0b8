// The effect graph's hot paths: one filter, a full equaliser, the reverb
// and the compressor over a 1,600-frame stereo block (the null device's
// block), a bus pass over four buses of eight effects each, and a play plus
// stop when all 128 voices are busy (each play steals).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

// Counted per channel: an interleaved stereo block holds 3,200 floats and, at the 48,000 Hz given
// to the effects, lasts about 33.3 ms.
constexpr int32_t kFrames = 1600;

void BenchQuietLog(int32_t, const char*, ...) {}

// The sine's phase steps once per float, not once per frame, so the right channel runs 0.013 rad
// ahead of the left and the two sides differ slightly.
std::vector<float> StereoBlock() {
  std::vector<float> v(2 * kFrames);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.5f * std::sin(float(i) * 0.013f);
  return v;
}

// One effect object serves the whole run, so what it keeps between blocks carries over from one
// iteration to the next, as in continuous playback.
void RunEffect(benchmark::State& state, int32_t type, const std::vector<double>& values) {
  ZqrALStateScope scope;
  std::shared_ptr<AudioEffect> effect = AudioEffect_Create(type, values.data(), int32_t(values.size()), 48000, 2);
  const std::vector<float> input = StereoBlock();
  std::vector<float> block = input;
  for (auto _ : state) {
    // Process works in place, so the input is put back each time; otherwise the effect would be
    // fed its own output. The copy is inside the timing, but the sizes match, so it does not
    // allocate.
    block = input;
    effect->Process(block.data(), 2, kFrames);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Biquad(benchmark::State& state) { RunEffect(state, kEffectPeakEQ, {0.0, 1500.0, 2.0, 2.0}); }
BENCHMARK(BM_Biquad);

void BM_Reverb(benchmark::State& state) { RunEffect(state, kEffectReverb1, {0.0, 0.7, 0.1, 0.35}); }
BENCHMARK(BM_Reverb);

void BM_Compressor(benchmark::State& state) {
  RunEffect(state, kEffectCompressor, {0.0, 1.0, 0.125, 4.0, 0.05, 0.25, 1.0});
}
BENCHMARK(BM_Compressor);

void BM_FullEqualiser(benchmark::State& state) {
  ZqrALStateScope scope;
  const double eq[] = {0.0};
  std::shared_ptr<AudioEffect> effect = AudioEffect_Create(kEffectEQ, eq, 1, 48000, 2);
  // The cast is unchecked and relies on kEffectEQ having made an EQEffect. Both names refer to one
  // object: the slots are filled through this one and the block is processed through the other.
  EQEffect& equaliser = static_cast<EQEffect&>(*effect);
  const int32_t bands[8] = {kEffectHPF2,   kEffectLoShelf, kEffectPeakEQ,  kEffectPeakEQ,
                            kEffectPeakEQ, kEffectPeakEQ,  kEffectHiShelf, kEffectLPF2};
  for (int32_t i = 0; i < 8; ++i) {
    // The second value climbs by 200 per band, from 200 for band 0 to 1,600 for band 7.
    const double values[] = {0.0, 200.0 * (i + 1), 1.0, 1.5};
    equaliser.SetSlot(i, AudioEffect_Create(bands[i], values, 4, 48000, 2));
  }
  const std::vector<float> input = StereoBlock();
  std::vector<float> block = input;
  for (auto _ : state) {
    block = input;
    effect->Process(block.data(), 2, kFrames);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FullEqualiser);

void BM_BusPass(benchmark::State& state) {
  ZqrALStateScope scope;
  AudioMixer* mixer = AudioMixer_Create();
  scope.State().mixer = mixer;
  AudioEmitter listed;
  const int32_t types[8] = {kEffectLPF2,       kEffectHPF2,  kEffectPeakEQ,  kEffectGain,
                            kEffectCompressor, kEffectDelay, kEffectTremolo, kEffectBitcrusher};
  for (int32_t b = 0; b < 4; ++b) {
    AudioMixerBus* bus = AudioMixer_FindBus(mixer, AudioMixer_CreateBus(mixer));
    // All four buses hold a pointer to the same local emitter, which is destroyed before the
    // scope's state.
    bus->emitters.push_back(&listed);
    for (int32_t slot = 0; slot < 8; ++slot) {
      AudioMixerBus_SetSlot(mixer, bus, slot, AudioEffect_Create(types[slot], nullptr, 0, 48000, 2));
    }
  }
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    AudioMixer_PrepareBuffers(mixer, 2, 2, kFrames);
    for (const auto& bus : mixer->buses) bus->buffer.samples[0] = 0.5f;
    // Clears the last pass's mix, so that each pass starts from silence.
    std::fill(out.begin(), out.end(), 0.0f);
    AudioMixer_MixBuses(mixer, out.data(), 2, kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  // Drops the pointers to the local emitter while it still exists.
  for (const auto& bus : mixer->buses) bus->emitters.clear();
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_BusPass);

void BM_PlayAndStopWithEveryVoiceBusy(benchmark::State& state) {
  ZqrALStateScope scope;
  const ZqrALLogFunctions log{BenchQuietLog};
  ZqrAL_SetLoggingFunction(&log);
  ZqrALState& s = scope.State();
  s.mixer = AudioMixer_Create();
  s.context = ZqrOpenAL_CreateContext(nullptr);
  ZqrOpenAL_MakeContextCurrent(s.context);
  AudioStreamSystem_Create();
  Audio_CreateSources(128);
  // 4,800 mono samples at 48,000 Hz make a sound of 0.1 s, or 9,600 bytes.
  std::vector<int16_t> samples(4800, 1000);
  AudioAsset* asset = new AudioAsset();
  asset->name = "bench";
  zqralGenBuffers(1, &asset->rendererBuffer);
  zqralBufferData(asset->rendererBuffer, AL_FORMAT_MONO16, samples.data(), int32_t(samples.size() * 2), 48000);
  s.sounds.push_back(asset);
  AudioPlayRequest fill;
  fill.Init(0, 1.0f, false);
  // Takes all 128 sources at priority 1, so the priority 2 request in the loop finds none free.
  for (int32_t i = 0; i < 128; ++i) fill.Play();
  float priority = 2.0f;
  for (auto _ : state) {
    AudioPlayRequest request;
    request.Init(0, priority, false);
    const int32_t id = request.Play();
    // Stops the voice just started, leaving one source free for the refill that follows.
    Audio_StopSoundNoise(Audio_FindNoiseByInstance(id), true);
    // Back to busy: the stolen voice plays again at the old priority.
    fill.Play();
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_PlayAndStopWithEveryVoiceBusy);

}  // namespace

// Stands outside the unnamed namespace because it defines the program's main.
BENCHMARK_MAIN();
