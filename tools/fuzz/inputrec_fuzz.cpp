// Fuzz target of the input-recording loader: the first byte chooses what
// the rest is: 0 a recording file as written (zlib), anything else the
// recording's decompressed content, which the target compresses first so
// that mutations reach the header and step parsing. An accepted recording
// is played step by step until it stops. It must never read outside the
// play buffer and never leak; decompression is capped at 1 MiB.
// Built with -DINPUTREC_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus of recordings to a folder. The test suite links this file
// with -DINPUTREC_FUZZ_IN_TESTS and calls InputRecFuzz_OneInput itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferIO.h"
#include "engine/platform/Console.h"
#include "engine/run/InputRecorder.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Random.h"
#include "tools/fuzz/FuzzSeeds.h"

extern "C" int InputRecFuzz_OneInput(const uint8_t* data, size_t size);
// A seed of the content form: the mode byte 1, then a recording's content of
// two steps of the flags' blocks. Returns its size; copies it when it fits.
extern "C" size_t InputRecFuzz_Seed(int32_t flags, uint8_t* out, size_t room);

namespace {

// A recording's content: the header, a name and some steps of the flags' blocks.
std::vector<uint8_t> InputRecFuzz_Content(int32_t flags, int32_t steps, const char* name) {
  std::vector<uint8_t> out;
  auto put = [&out](int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  };
  put(kInputRecordingVersion);
  for (int i = 0; i < 18; ++i) put(i == 1 ? 3 : i * 7919);
  put(0);
  put(steps);
  put(flags);
  out.insert(out.end(), name, name + std::strlen(name) + 1);
  const int32_t devices = (flags & kInputRecorderAllMice) != 0 ? 10 : (flags & kInputRecorderMouseZero) != 0 ? 1 : 0;
  for (int32_t s = 0; s < steps; ++s) {
    for (int32_t d = 0; d < devices * 21; ++d) put((d + s) % 3);
    if ((flags & kInputRecorderKeyboard) != 0)
      for (int32_t k = 0; k < 773; ++k) put(k % 5 == s % 5 ? 1 : 0);
  }
  return out;
}

std::vector<uint8_t> InputRecFuzzDeflate(const uint8_t* data, size_t size) {
  Buffer_Standard b(int32_t(size), BUFFER_FIXED, 1);
  b.WriteBytes(data, 1, int32_t(size));
  int32_t length = 0;
  uint8_t* block = b.Compress(0, -1, &length);
  std::vector<uint8_t> out(block, block + (block != nullptr ? length : 0));
  MemoryManager_Release(block);
  return out;
}

}  // namespace

extern "C" size_t InputRecFuzz_Seed(int32_t flags, uint8_t* out, size_t room) {
  std::vector<uint8_t> seed{1};
  const std::vector<uint8_t> content = InputRecFuzz_Content(flags, 2, flags == 7 ? "named" : "");
  seed.insert(seed.end(), content.begin(), content.end());
  if (out != nullptr && room >= seed.size()) std::memcpy(out, seed.data(), seed.size());
  return seed.size();
}

#ifdef INPUTREC_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t flags : {4, 1, 3, 7, 0}) {
    std::vector<uint8_t> content = InputRecFuzz_Content(flags, 3, flags == 7 ? "run" : "");
    std::vector<uint8_t> seed{1};
    seed.insert(seed.end(), content.begin(), content.end());
    seeds.push_back(seed);
  }
  std::vector<uint8_t> content = InputRecFuzz_Content(4, 2, "packed");
  std::vector<uint8_t> packed = InputRecFuzzDeflate(content.data(), content.size());
  packed.insert(packed.begin(), 0);
  seeds.push_back(packed);
  return FuzzSeeds_Main(argc, argv, seeds);
}

#else

extern "C" int InputRecFuzz_OneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  RandomState random;
  Random_SaveState(&random);
  const int64_t previous = Buffer_SetDecompressLimit(1 << 20);
  std::vector<uint8_t> file = data[0] == 0 ? std::vector<uint8_t>(data + 1, data + size)
                                           : InputRecFuzzDeflate(data + 1, size - 1);
  InputRecorder_Reset();
  IOFrameState saved = IO_Frame;
  InputRecorderEventHooks events = InputRecorder_EventHooks;
  InputRecorder_EventHooks.playbackStopped = [] {};
  if (InputRecorder_LoadBytes(file.data(), file.size())) {
    InputRecorder_StartPlayback();
    // A recording of no blocks per step never moves on: the steps are bounded.
    for (int i = 0; i < 2000 && InputRecorder.playing && InputRecorder.playBuffer >= 0; ++i) InputRecorder_PlayStep();
  }
  InputRecorder_Reset();
  InputRecorder_EventHooks = events;
  IO_Frame = saved;
  Buffer_SetDecompressLimit(previous);
  Random_RestoreState(&random);
  return 0;
}

#ifndef INPUTREC_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return InputRecFuzz_OneInput(data, size); }
#endif

#endif
