// Fuzz target of the TMLN loader: the input is a whole file image whose
// first TMLN chunk (or, when there is none, the input itself as the chunk)
// goes to TimeLine_Load; every loaded timeline is then searched, a script
// moment added and one cleared, and everything is freed. It must never read
// or write outside the image and never leak.
// Built with -DTMLN_FUZZ_WRITE_SEEDS it is instead a program that writes a
// seed corpus of valid TMLN files to a folder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/TimeLine.h"
#include "engine/script/datafile/DataFile.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef TMLN_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  CDataFileWriter w;
  DataFileTimelineDesc a;
  a.name = "tl_a";
  a.moments = {{0, -1, false}, {5, -1, true}, {9, -1, false}};
  DataFileTimelineDesc gap;
  gap.present = false;
  DataFileTimelineDesc b;
  b.moments = {{2, -1, false}};
  DataFileWrite_TMLN(w, {a, gap, b});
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
  const FuzzChunk chunk = FuzzSeeds_FindChunk(image.data(), n, "TMLN");
  GameData_SetWalkImage(image.data(), n);
  TimeLine_Init();
  TimeLine_Load(image.data() + chunk.at, chunk.length, image.data());
  for (int32_t i = 0; i < TimeLine_Count(); ++i) {
    CTimeLine* t = TimeLine_Get(i);
    if (!t) continue;
    (void)TimeLine_GetName(i);
    (void)t->FindMomentAtOrAfter(3.5);
    (void)t->FindMomentAtOrBefore(3.5);
    t->AddScript(4, 7);
    t->ClearMoment(t->GetMomentTime(0));
  }
  TimeLine_FreeAll();
  GameData_SetWalkImage(nullptr, 0);
  return 0;
}

#endif
