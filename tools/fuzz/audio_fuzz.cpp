// Fuzz target of the audio chunk loaders and of the group-file hand-over:
// the input is a whole file image whose SOND, AUDO and AGRP chunks (each
// the first of its tag, or the whole input when there is none) go to their
// loaders in that order, on a fresh library state; then the same bytes are
// handed over as the file of group 1, which the seeds make valid by putting
// their AUDO chunk first (its offsets count from the file's start in both
// layouts). Nothing may read or write outside the image or the file, and
// nothing may leak. Built with -DAUDIO_FUZZ_WRITE_SEEDS it is instead a
// program that writes a seed corpus of such images to a folder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/AudioGroup.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/interface/AudioHostEngine.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/MemoryManager.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef AUDIO_FUZZ_WRITE_SEEDS

namespace {

std::vector<DataFileImage> Seeds() {
  std::vector<DataFileImage> seeds;
  for (int variant = 0; variant < 2; ++variant) {
    CDataFileWriter w;
    DataFileWrite_AUDO(w, {{true, DataFileWrite_Wave(22050, 1, std::vector<int16_t>(64, 0x1000))},
                           {variant == 0, DataFileWrite_Wave(8000, 2, std::vector<int16_t>(32, -5))}});
    DataFileSoundDesc a;
    a.name = "snd_a";
    DataFileSoundDesc b;
    b.name = "snd_b";
    b.group = 1;
    b.audioIndex = variant;
    DataFileSoundDesc own;
    own.name = "snd_own";
    own.kind = 100;
    own.fileName = "own.ogg";
    DataFileSoundDesc gap;
    gap.present = false;
    DataFileWrite_SOND(w, {a, b, gap, own});
    DataFileWrite_AGRP(w, {{true, "audiogroup_default"}, {true, "music"}, {false, ""}});
    seeds.push_back(w.Finish());
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, Seeds(), [](const DataFileImage& image) {
    return FuzzSeedBytes{image.Data(), image.bytes.size() - 1};
  });
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  const bool savedThrow = Audio_ThrowOnError;
  Audio_ThrowOnError = false;
  std::vector<uint8_t> image(data, data + size);
  image.push_back(0);  // the guard byte of a loaded image
  const uint32_t n = uint32_t(size);
  {
    ZqrALStateScope scope;
    const ZqrALLogFunctions log = AudioHost_EngineLog();
    ZqrAL_SetLoggingFunction(&log);
    GameData_SetWalkImage(image.data(), n);
    const struct {
      const char* tag;
      DataFileChunkLoader loader;
    } loaders[] = {{"SOND", &SOND_Load}, {"AUDO", &AUDO_Load}, {"AGRP", &AGRP_Load}};
    for (const auto& l : loaders) {
      const FuzzChunk chunk = FuzzSeeds_FindChunk(image.data(), n, l.tag);
      l.loader(image.data() + chunk.at, chunk.length, image.data());
    }
    Audio_GroupQueueFile(1, "audiogroup1.dat", data, n);
    Audio_GroupProcessFiles();
    // The library hands back every group block at shutdown.
    ZqrAL_Quit();
    void* block = nullptr;
    while (ZqrAL_GroupPopUnloadedData(&block) == kAudioOk) MemoryManager_Release(block);
  }
  GameData_SetWalkImage(nullptr, 0);
  Audio_ThrowOnError = savedThrow;
  return 0;
}

#endif
