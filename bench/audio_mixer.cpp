// The mixer's hot paths: one block rendered and advanced with 16, 64 and
// 128 voices playing (resampled, panned, a mix of sample layouts), in the
// null device's 1,600-frame blocks and a 10 ms endpoint period of 480
// frames, which once warm must not allocate; the device thread's share of
// the snapshot (copying a block and handing the set over), alone and with a
// reader copying sets on another thread; and the per-source mix parameters
// on stereo and 7.1, which must not allocate (a benchmark that sees an
// allocation fails).
// Recorded (RelWithDebInfo, one core of an 8-core machine under load):
// BM_RenderBlock/1600/16 68 us and /480/16 23 us per block; the snapshot's
// device side 0.07 us (1,600 frames) and 0.02 us (480) alone, 0.2 us and
// 0.07 us with a reader copying on a second core: well under 1% of a block.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {
std::atomic<int64_t> g_allocations{0};
}

// Counts every allocation of the program; the blocks come from the C heap.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
// The other forms too, so that no library's use of them pulls in the engine's.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void QuietLog(int32_t, const char*, ...) {}

struct MixBench {
  explicit MixBench(int32_t format) {
    const ZqrALLogFunctions log{QuietLog};
    ZqrAL_SetLoggingFunction(&log);
    ZqrALState& s = scope.State();
    s.mixer = AudioMixer_Create();
    s.context = ZqrOpenAL_CreateContext(nullptr);
    ZqrOpenAL_MakeContextCurrent(s.context);
    device.format = format;
    device.rate = 48000;
    ZqrOpenAL_SetupSpeakers(&device);
    s.context->SetDevice(&device);
  }
  ~MixBench() { scope.State().context->SetDevice(nullptr); }

  // Voices of four layouts at 44,100 Hz around the listener, looping.
  void AddVoices(int32_t count) {
    mono16.resize(44100);
    stereo16.resize(2 * 44100);
    monoFloat.resize(44100);
    mono8.resize(44100);
    for (size_t i = 0; i < mono16.size(); ++i) {
      const float v = std::sin(float(i) * 0.03f);
      mono16[i] = int16_t(v * 12000.0f);
      stereo16[2 * i] = mono16[i];
      stereo16[2 * i + 1] = int16_t(-v * 8000.0f);
      monoFloat[i] = v * 0.3f;
      mono8[i] = uint8_t(128 + int(v * 60.0f));
    }
    for (int32_t v = 0; v < count; ++v) {
      int32_t buffer = 0, source = 0;
      zqralGenBuffers(1, &buffer);
      switch (v % 4) {
        case 0:
          zqralBufferData(buffer, AL_FORMAT_MONO16, mono16.data(), int32_t(mono16.size() * 2), 44100);
          break;
        case 1:
          zqralBufferData(buffer, AL_FORMAT_STEREO16, stereo16.data(), int32_t(stereo16.size() * 2), 44100);
          break;
        case 2:
          zqralBufferData(buffer, AL_FORMAT_MONO_FLOAT32, monoFloat.data(), int32_t(monoFloat.size() * 4), 44100);
          break;
        default:
          zqralBufferData(buffer, AL_FORMAT_MONO8, mono8.data(), int32_t(mono8.size()), 44100);
          break;
      }
      zqralGenSources(1, &source);
      zqralSourcei(source, AL_BUFFER, buffer);
      zqralSourcei(source, AL_LOOPING, 1);
      const float angle = float(v) * 0.7f;
      zqralSource3f(source, AL_POSITION, 3.0f * std::sin(angle), 0.0f, -3.0f * std::cos(angle));
      zqralSourcef(source, AL_PITCH, 0.9f + float(v % 5) * 0.05f);
      zqralSourcePlay(source);
    }
  }

  ZqrALStateScope scope;
  ALCdevice_struct device;
  std::vector<int16_t> mono16, stereo16;
  std::vector<float> monoFloat;
  std::vector<uint8_t> mono8;
};

void BM_RenderBlock(benchmark::State& state) {
  const int32_t frames = int32_t(state.range(0));
  const int32_t voices = int32_t(state.range(1));
  MixBench bench(0x1103);
  bench.AddVoices(voices);
  std::vector<int16_t> out(size_t(frames) * 2);
  // The voices start; the log and the snapshot's sets reach their size.
  for (int i = 0; i < 4; ++i) {
    Mixer_Render(&bench.device, out.data(), frames, true);
    Mixer_AdvanceSources(&bench.device, frames);
  }
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    Mixer_Render(&bench.device, out.data(), frames, true);
    Mixer_AdvanceSources(&bench.device, frames);
    benchmark::DoNotOptimize(out.data());
  }
  if (g_allocations.load() != before) state.SkipWithError("a warm block allocated");
  const double voiceFrames = double(state.iterations()) * double(voices) * double(frames);
  state.counters["per_voice_frame"] =
      benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_x"] =
      benchmark::Counter(double(state.iterations()) * frames / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBlock)->ArgsProduct({{1600, 480}, {16, 64, 128}});

// What the snapshot adds to each block on the device thread: the copy of
// a stereo 16-bit block and the hand-over of its set. Arguments: frames,
// and whether a reader copies the newest set on another thread meanwhile.
void BM_SnapshotDeviceSide(benchmark::State& state) {
  const int32_t frames = int32_t(state.range(0));
  const bool reader = state.range(1) != 0;
  MixSnapshot snapshot;
  std::vector<int16_t> block(size_t(frames) * 2);
  for (size_t i = 0; i < block.size(); ++i) block[i] = int16_t(i * 37);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> copies{0};
  std::thread thread;
  if (reader) {
    thread = std::thread([&] {
      std::vector<MixSnapshotBlock> out;
      while (!stop.load(std::memory_order_relaxed)) {
        MixSnapshot_Copy(snapshot, &out);
        copies.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (int i = 0; i < 4; ++i) {
    MixSnapshot_Record(snapshot, block.data(), frames, 2, 2);
    MixSnapshot_Publish(snapshot);
  }
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    MixSnapshot_Record(snapshot, block.data(), frames, 2, 2);
    MixSnapshot_Publish(snapshot);
  }
  // The reader allocates its first copies, so only a lone writer is checked.
  if (!reader && g_allocations.load() != before) state.SkipWithError("a warm hand-over allocated");
  stop = true;
  if (thread.joinable()) thread.join();
  state.SetBytesProcessed(state.iterations() * int64_t(block.size() * sizeof(int16_t)));
  if (reader) state.counters["reader_copies"] = double(copies.load());
}
BENCHMARK(BM_SnapshotDeviceSide)->ArgsProduct({{1600, 480}, {0, 1}})->UseRealTime();

void BM_ComputeMixParams(benchmark::State& state) {
  MixBench bench(int32_t(state.range(0)));
  int32_t id = 0;
  zqralGenSources(1, &id);
  zqralSource3f(id, AL_POSITION, 2.0f, 0.5f, -1.5f);
  zqralSource3f(id, AL_VELOCITY, -10.0f, 0.0f, 4.0f);
  zqralSourcef(id, AL_CONE_INNER_ANGLE, 60.0f);
  zqralSourcef(id, AL_CONE_OUTER_ANGLE, 200.0f);
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  const ALsource* source = context->FindSource(id);
  SourceMixParams params;
  const int64_t before = g_allocations.load();
  for (auto _ : state) {
    ALsource_ComputeMixParams(source, context, &bench.device, 0.8f, &params, true);
    benchmark::DoNotOptimize(&params);
  }
  if (g_allocations.load() != before) state.SkipWithError("ALsource_ComputeMixParams allocated");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeMixParams)->Arg(0x1103)->Arg(0x1212);

}  // namespace
