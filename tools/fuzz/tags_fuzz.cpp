// Fuzz target of the TAGS loader: the input is a whole file image whose
// first TAGS chunk (or, when there is none, the input itself as the chunk)
// goes to TagManager::LoadChunk; the loaded tables are then queried and
// changed, and emptied. It must never read or write outside the image.
// Built with -DTAGS_FUZZ_WRITE_SEEDS it is instead a program that writes a
// seed corpus of valid TAGS files to a folder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/TagManager.h"
#include "engine/script/datafile/DataFile.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef TAGS_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  CDataFileWriter w;
  DataFileWrite_TAGS(w, 1, {"enemy", "boss", "flying"},
                     {{TagKey(0, 1), {0, 2}}, {TagKey(1, 2), {1}}, {TagKey(2, 1), {0}}});
  std::vector<DataFileImage> seeds;
  seeds.push_back(w.Finish());
  return FuzzSeeds_Main(argc, argv, seeds, [](const DataFileImage& image) {
    return FuzzSeedBytes{image.Data(), image.bytes.size() - 1};
  });
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  std::vector<uint8_t> image(data, data + size);
  image.push_back(0);  // the guard byte of a loaded image
  const uint32_t n = uint32_t(size);
  const FuzzChunk chunk = FuzzSeeds_FindChunk(image.data(), n, "TAGS");
  GameData_SetWalkImage(image.data(), n);
  TagManager& m = TagManager_Get();
  m.LoadChunk(image.data() + chunk.at, chunk.length, image.data());
  const char* wanted[] = {"enemy", "boss"};
  (void)m.GetAssetIdsForTags(wanted, 2, -1);
  const char* add[] = {"enemy", "new"};
  m.AddTags(0, 1, add, 2);
  const char* remove[] = {"enemy"};
  m.RemoveTags(0, 1, remove, 1);
  m.Reset();
  GameData_SetWalkImage(nullptr, 0);
  return 0;
}

#endif
