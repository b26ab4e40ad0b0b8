// Fuzz target of the WAVE image reader: any byte string goes through the
// parse and, when it passes, into a renderer buffer that is deleted again.
// The parse must never read outside the image, and what it reports must lie
// inside it. The library logs nothing here (a failing image is silent).
// Built with -DWAV_FUZZ_WRITE_SEEDS it is instead a program that writes a
// seed corpus (valid images of each accepted layout) to a folder.
//
// Build and run for a bounded time (from the repository root):
//   clang++ -std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined,float-cast-overflow \
//     tools/fuzz/wav_fuzz.cpp engine/audio/*.cpp \
//     engine/platform/PlatformRegister.cpp -o build/wav_fuzz
//   clang++ -std=c++20 -O1 -I. -DWAV_FUZZ_WRITE_SEEDS tools/fuzz/wav_fuzz.cpp engine/audio/*.cpp \
//     engine/platform/PlatformRegister.cpp \
//     -o build/wav_seeds && mkdir -p build/wav_corpus && build/wav_seeds build/wav_corpus
//   build/wav_fuzz -max_total_time=60 -max_len=4096 build/wav_corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/ALsource.h"
#include "engine/audio/WavImage.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

void Put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

std::vector<uint8_t> Seed(uint32_t channels, uint32_t bits, uint32_t frames, bool withList) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put(v, 16, 4);
  Put(v, 1, 2);
  Put(v, channels, 2);
  Put(v, 22050, 4);
  Put(v, 22050 * channels * bits / 8, 4);
  Put(v, channels * bits / 8, 2);
  Put(v, bits, 2);
  if (withList) {
    const char list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    v.insert(v.end(), list, list + sizeof list);
  }
  const uint32_t bytes = frames * channels * bits / 8;
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  Put(v, bytes, 4);
  for (uint32_t i = 0; i < bytes; ++i) v.push_back(uint8_t(i * 37));
  return v;
}

void Quiet(int32_t, const char*, ...) {}

}  // namespace

#ifdef WAV_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  const std::vector<uint8_t> seeds[] = {Seed(1, 8, 9, false), Seed(2, 16, 5, true), Seed(1, 16, 3, true),
                                        Seed(2, 8, 7, false)};
  return FuzzSeeds_Main(argc, argv, seeds);
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    const ZqrALLogFunctions log{Quiet};
    ZqrAL_SetLoggingFunction(&log);
    ZqrALState& state = ZqrAL_State();
    state.context = ZqrOpenAL_CreateContext(nullptr);
    ZqrOpenAL_MakeContextCurrent(state.context);
  }
  // An exactly sized copy: a read past the end is a heap overflow.
  std::vector<uint8_t> image(data, data + size);
  WavImageInfo info;
  if (WavImage_Parse(image.data(), image.size(), &info)) {
    if (info.data < image.data() || info.data + info.size > image.data() + image.size()) std::abort();
    if (info.formatTag != 1) std::abort();
  }
  if (const int32_t id = WavImage_Load(image.data(), image.size())) zqralDeleteBuffers(1, &id);
  if (zqralGetError() != 0) std::abort();  // a failing image leaves no error behind
  return 0;
}

#endif
