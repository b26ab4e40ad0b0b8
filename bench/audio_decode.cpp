// Decoding Ogg Vorbis: a whole 44.1 kHz stereo sound decoded into memory, and
// the same sound streamed through 16 KiB chunks as a decode worker does it.
// The counter is seconds of audio decoded per second of time. The sound is
// the fixture writer's (tools/oggfixtures), found through OGG_FIXTURE_DIR.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/audio/CompressedAudioStream.h"
#include "engine/audio/ZqrALState.h"

namespace {

void Quiet(int32_t, const char*, ...) {}

std::vector<uint8_t> LoadSound(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  if (std::FILE* file = std::fopen(OGG_FIXTURE_DIR "/sine_stereo_44100.ogg", "rb")) {
    uint8_t block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
  }
  if (bytes.empty()) state.SkipWithError("missing Ogg fixture (build ogg_fixture_writer)");
  return bytes;
}

void BM_DecodeWholeSound(benchmark::State& state) {
  ZqrALStateScope scope;
  const ZqrALLogFunctions log{Quiet};
  ZqrAL_SetLoggingFunction(&log);
  const std::vector<uint8_t> ogg = LoadSound(state);
  double seconds = 0.0;
  for (auto _ : state) {
    AudioChunk* chunk = VorbisDecodeMemory(ogg.data(), ogg.size());
    if (!chunk) {
      state.SkipWithError("decode failed");
      break;
    }
    seconds += double(chunk->filled) / (44100.0 * 4);
    AudioChunk_FreeDecoded(chunk, true);
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeWholeSound)->Unit(benchmark::kMillisecond);

void BM_DecodeInChunks(benchmark::State& state) {
  ZqrALStateScope scope;
  const ZqrALLogFunctions log{Quiet};
  ZqrAL_SetLoggingFunction(&log);
  const std::vector<uint8_t> ogg = LoadSound(state);
  std::vector<uint8_t> storage(0x4000);
  double seconds = 0.0;
  for (auto _ : state) {
    VorbisMemoryStream stream(ogg.data(), ogg.size());
    stream.Open();
    while (stream.GetState() == kStreamOpen) {
      AudioChunk chunk;
      AudioChunk_Init(chunk, storage.data(), uint32_t(storage.size()), 0);
      stream.Decode(chunk);
      seconds += double(chunk.filled) / (44100.0 * 4);
    }
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeInChunks)->Unit(benchmark::kMillisecond);

}  // namespace
