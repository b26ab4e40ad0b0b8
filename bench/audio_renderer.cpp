// Hot paths of the audio library's base: the per-frame gain push to every
// voice's source, the refill of a streaming source from its buffer queue, the
// WAVE parse of a loaded sound, and one playback-ended round trip.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/audio/ALsource.h"
#include "engine/audio/BufferQueue.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/WavImage.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

// Times four audio paths, each with its setup done before the timed loop. Three of them open with
// a Library, whose fresh state and current context the zqral calls after it work on, while the
// parse benchmark needs only a byte image in memory. Where a loop queues a buffer or raises ended
// events, it also takes them out again in the same iteration, so that work does not pile up.
void Quiet(int32_t, const char*, ...) {}

// A fresh library state with a current context for one benchmark.
struct Library {
  Library() {
    // The logger goes in before the context is created, so messages from that step already reach
    // Quiet.
    const ZqrALLogFunctions log{Quiet};
    ZqrAL_SetLoggingFunction(&log);
    scope.State().context = ZqrOpenAL_CreateContext(nullptr);
    ZqrOpenAL_MakeContextCurrent(scope.State().context);
  }
  ZqrALStateScope scope;
};

void BM_GainToEveryVoice(benchmark::State& state) {
  Library lib;
  std::vector<int32_t> ids(128);
  zqralGenSources(128, ids.data());
  float gain = 0.5f;
  for (auto _ : state) {
    for (int32_t id : ids) zqralSourcef(id, AL_GAIN, gain);
    // Each pass pushes a gain different from the last, so no push repeats the value a source
    // already has. It climbs from 0.5 in steps of 0.01 and drops to 0.1 once past 0.9.
    gain = gain > 0.9f ? 0.1f : gain + 0.01f;
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_GainToEveryVoice);

void BM_StreamRefill(benchmark::State& state) {
  Library lib;
  int32_t id = 0;
  zqralGenSources(1, &id);
  BufferQueue queue(nullptr);
  zqralSourcei(id, AL_SOURCE_TYPE, AL_STREAMING);
  zqralSourcePointer(id, AL_BUFFER_QUEUE, &queue);
  queue.AddRef();
  zqralSourcePlay(id);
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  ALsource* source = context->FindSource(id);
  for (auto _ : state) {
    AudioChunk* chunk = queue.TakeFree();
    AudioChunk_SetFormat(*chunk, 44100, 2, 2);
    AudioChunk_AddMarker(*chunk, 0, 0);
    AudioChunk_AddFilled(*chunk, BufferQueue::kChunkBytes);
    queue.SubmitReady(chunk);
    // Held to the end of the iteration, so both the refill and the unqueue run under the context's
    // lock. The chunk is submitted before it is taken.
    AudioLock lock(context->lock);
    BufferNewData(source);
    source->buffersProcessed = source->buffersQueued;  // played through
    ALsource_UnqueueProcessed(source);
  }
  zqralSourceStop(id);
  queue.Release();
}
BENCHMARK(BM_StreamRefill);

void BM_WavParse(benchmark::State& state) {
  std::vector<uint8_t> image = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Appends the low byte first, as RIFF sizes are stored: 1 << 20 becomes 0, 0, 16, 0.
  const auto put32 = [&image](uint32_t x) {
    for (int i = 0; i < 4; ++i) image.push_back(uint8_t(x >> (8 * i)));
  };
  for (int i = 0; i < 32; ++i) {  // metadata chunks before the format
    image.insert(image.end(), {'L', 'I', 'S', 'T'});
    // RIFF pads odd chunks to an even length, so a size of 33 is followed by 34 bytes. A parser
    // that skips only 33 would land one byte before the next tag.
    put32(33);
    image.resize(image.size() + 34, 0);
  }
  image.insert(image.end(), {'f', 'm', 't', ' '});
  put32(16);
  image.insert(image.end(), {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0});
  image.insert(image.end(), {'d', 'a', 't', 'a'});
  put32(1 << 20);
  image.resize(image.size() + (1 << 20), 0);
  for (auto _ : state) {
    WavImageInfo info;
    benchmark::DoNotOptimize(WavImage_Parse(image.data(), image.size(), &info));
    benchmark::DoNotOptimize(info.data);
  }
}
BENCHMARK(BM_WavParse);

void BM_PlaybackEndedRoundTrip(benchmark::State& state) {
  Library lib;
  ZqrALState& s = lib.scope.State();
  s.playbackEnded = PlaybackEndedQueue_Create();
  s.sourceIds.resize(128);
  zqralGenSources(128, s.sourceIds.data());
  std::vector<int32_t> finished;
  int32_t instance = 400001;
  for (auto _ : state) {
    // Registration takes slots 0, 16 up to 112, while the finished list takes the source ids
    // stored in those same slots, so sourceIds must be filled before the loop.
    for (int32_t voice = 0; voice < 8; ++voice) PlaybackEndedQueue_Register(voice * 16, instance++, voice);
    for (int32_t voice = 0; voice < 8; ++voice) finished.push_back(s.sourceIds[size_t(voice * 16)]);
    PlaybackEndedQueue_SourcesFinished(finished);
    PlaybackEndedQueue_Flush();
    PlaybackEnded ended;
    while (PlaybackEndedQueue_Pop(&ended) == kAudioOk) benchmark::DoNotOptimize(ended);
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_PlaybackEndedRoundTrip);

}  // namespace
