// Both passes of the data file reader over files whose work could grow
// faster than their size: every STRG and FEAT entry pointing at one long
// text, and an old-layout VARI chunk of many distinct names (bound through
// the global name list). Time per byte should stay flat as the files grow.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/VariableNames.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

void QuietHooks() {
  GameData_Hooks = {};
  GameData_Hooks.initQXLFunctions = [] {};
  GameData_Hooks.exitProcess = [](int) {};
}

DataFileHeaderDesc Header(uint8_t version) {
  DataFileHeaderDesc h;
  h.version = version;
  return h;
}

// entries references, in STRG and in FEAT, to one text of textBytes.
DataFileImage SharedTextFile(uint32_t textBytes, uint32_t entries) {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, Header(17));
  w.StringTable();
  for (uint32_t i = 0; i < entries; ++i) w.Intern("s" + std::to_string(i));
  CChunkBuilder& feat = w.Chunk("FEAT");
  feat.U32(entries);
  feat.String(std::string(textBytes, 'x'));
  feat.Zeros(4 * size_t(entries - 1));
  DataFileImage image = w.Finish();
  const uint32_t strg = image.ChunkData("STRG");
  const uint32_t at = image.ChunkData("FEAT");
  const uint32_t text = image.GetU32(at + 4);
  for (uint32_t i = 0; i < entries; ++i) {
    image.PutU32(strg + 4 + 4 * i, text);
    image.PutU32(at + 4 + 4 * i, text);
  }
  return image;
}

void LoadSharedText(benchmark::State& state) {
  QuietHooks();
  const uint32_t textBytes = uint32_t(state.range(0));
  DataFileImage image = SharedTextFile(textBytes, textBytes / 4);
  for (auto _ : state) {
    Wad_PreScan(image.Data(), image.Size());
    benchmark::DoNotOptimize(Wad_ProcessChunks(image.Data(), image.Size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * image.Size());
  Script_Free();
  GameData_SetWalkImage(nullptr, 0);
  GameData_Free();
  GameData_Hooks = {};
}

// An old-layout (V 14) VARI chunk of distinct names without occurrences.
void PreScanOldLayoutVariables(benchmark::State& state) {
  QuietHooks();
  CDataFileWriter w;
  DataFileWrite_GEN8(w, Header(14));
  DataFileVariablesDesc v;
  for (int64_t i = 0; i < state.range(0); ++i) v.variables.push_back({"v" + std::to_string(i), -1, 0, {}});
  DataFileWrite_VARI(w, 14, v);
  DataFileImage image = w.Finish();
  for (auto _ : state) {
    Variable_InitGlobalNames(0);
    Wad_PreScan(image.Data(), image.Size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  GameData_SetWalkImage(nullptr, 0);
  GameData_Free();
  Variable_FreeTables();
  GameData_Hooks = {};
}

}  // namespace

BENCHMARK(LoadSharedText)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(PreScanOldLayoutVariables)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
