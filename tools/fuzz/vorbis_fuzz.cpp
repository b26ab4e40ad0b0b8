// Fuzz target of the Ogg Vorbis reader: any byte string goes through the
// info read and the whole-sound decode, as compressed sounds from data,
// group and streamed files do. Neither may read outside the bytes, and a
// decoded chunk never holds more than its capacity or more frames than the
// stream's length. The seed corpus is the fixture writer's sounds
// (tools/oggfixtures), which scripts/fuzz.sh builds and runs first.
//
// Build and run for a bounded time: scripts/fuzz.sh vorbis [seconds]. That
// run, and the short run inside the audio test binary (entry renamed by
// VORBIS_FUZZ_ENTRY), fail on a leak: a stream the decoder refuses must give
// back everything it took.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/AudioHost.h"
#include "engine/audio/CompressedAudioStream.h"
#include "engine/audio/ZqrALState.h"

#ifndef VORBIS_FUZZ_ENTRY
#define VORBIS_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {
void VorbisFuzzQuiet(int32_t, const char*, ...) {}
}  // namespace

extern "C" int VORBIS_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    const ZqrALLogFunctions log{VorbisFuzzQuiet};
    ZqrAL_SetLoggingFunction(&log);
  }
  // An exactly sized copy: a read past the end is a heap overflow.
  std::vector<uint8_t> bytes(data, data + size);
  StreamInfo info;
  const bool known = VorbisMemoryInfo(bytes.data(), bytes.size(), &info);
  if (known && (info.rate <= 0 || info.channels <= 0 || !(info.duration > 0.0))) std::abort();
  if (AudioChunk* chunk = VorbisDecodeMemory(bytes.data(), bytes.size())) {
    if (!known || chunk->filled > chunk->capacity || chunk->capacity > kMaxDecodedBytes) std::abort();
    AudioChunk_FreeDecoded(chunk, true);
  }
  return 0;
}
