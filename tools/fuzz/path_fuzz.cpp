// Fuzz target of the PATH loader: the input is a whole file image whose
// first PATH chunk (or, when there is none, the input itself as the chunk)
// goes to Path_Load; every loaded path is then recomputed with each kind,
// closed flag and the largest precision, and sampled. It must never read or
// write outside the image, never hang on a precision, and never leak.
// Built with -DPATH_FUZZ_WRITE_SEEDS it is instead a program that writes a
// seed corpus of valid PATH files to a folder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/object/PathAsset.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef PATH_FUZZ_WRITE_SEEDS

namespace {

std::vector<DataFileImage> Seeds() {
  std::vector<DataFileImage> seeds;
  for (int32_t kind : {0, 1}) {
    CDataFileWriter w;
    DataFilePathDesc a;
    a.name = "pth_a";
    a.kind = kind;
    a.closed = true;
    a.points = {{0, 0, 100}, {64, 0, 100}, {64, 64, 50}, {0, 64, 100}};
    DataFilePathDesc gap;
    gap.present = false;
    DataFilePathDesc b;
    b.kind = kind;
    b.precision = 8;
    b.points = {{5, 5, 100}, {500, 9, 20}};
    DataFileWrite_PATH(w, {a, gap, b});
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
  std::vector<uint8_t> image(data, data + size);
  image.push_back(0);  // the guard byte of a loaded image
  const uint32_t n = uint32_t(size);
  const FuzzChunk chunk = FuzzSeeds_FindChunk(image.data(), n, "PATH");
  GameData_SetWalkImage(image.data(), n);
  Path_Load(image.data() + chunk.at, chunk.length, image.data());
  for (int32_t i = 0; i < Path_SlotCount(); ++i) {
    CPathAsset* path = Path_Get(i);
    if (!path || path->GetNumber() > 4096) continue;
    for (int32_t kind : {0, 1}) {
      path->SetKind(kind);
      path->SetPrecision(PATH_MAX_PRECISION);
      path->SetClosed(!path->GetClosed());
      for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) (void)path->GetX(t);
    }
  }
  Path_FreeAll();
  GameData_SetWalkImage(nullptr, 0);
  return 0;
}

#endif
