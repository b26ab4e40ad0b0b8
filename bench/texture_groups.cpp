// Loading a dynamic texture group of 16 pages (256 x 256 PNG files in the
// program folder) and unloading it again: run to completion where it is
// asked for, and advanced frame by frame by the manager's update (reads and
// decode jobs run where they are queued: no job manager is made here). The
// recording device keeps resources but records no commands, so the numbers
// are the engine's own.
// Recorded (RelWithDebInfo, a loaded 8-core machine): 17 ms a load and unload
// run to completion; 19 ms frame by frame (3 frames: read, decode, make).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/RecordingDevice.h"
#include "engine/data/FileRoots.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/PNGWriter.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

constexpr int kPages = 16;
constexpr int kSide = 256;

struct GroupWorld {
  DataFileImage image;
  std::string root;
  bool ok = false;

  GroupWorld() {
    Sprite_Register();
    if (!Bench_StartRecordingDevice()) return;
    char pattern[] = "/tmp/engine-bench-groups-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root = pattern;
    // The pages are written through the save area, then read as program files.
    LoadSave_SetSaveDirectory((root + "/").c_str());
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0x7F);
    for (int i = 0; i < kPages; ++i) {
      const std::string name = "pages/Big_" + std::to_string(i) + ".zqrtex";
      if (write_png_file(name.c_str(), pixels.data(), kSide, kSide) != 1) return;
    }
    std::filesystem::create_directories(root + "/empty");
    LoadSave_SetSaveDirectory((root + "/empty/").c_str());
    LoadSave_SetProgramDirectory((root + "/").c_str());

    CDataFileWriter w;
    DataFileHeaderDesc h;
    DataFileWrite_GEN8(w, h);
    w.StringTable();
    DataFileTextureGroupDesc group{"Big", "pages", ".zqrtex", 1, {}, {}, {}, {}};
    std::vector<DataFileTexturePageDesc> records;
    for (int i = 0; i < kPages; ++i) {
      group.textures.push_back(i);
      records.push_back({0, 0, int16_t(kSide), int16_t(kSide), uint32_t(i), {}});
    }
    DataFileWrite_TGIN(w, {group});
    DataFileWrite_TXTR(w, records);
    image = w.Finish();
    GameData_Hooks.initQXLFunctions = [] {};
    GameData_Hooks.createGlobals = [](uint32_t) {};
    GameData_SetImage(image.Data(), image.Size());
    Wad_PreScan(image.Data(), image.Size());
    ok = Wad_ProcessChunks(image.Data(), image.Size()) && TextureGroup_Count() == 1;
  }
  ~GroupWorld() {
    TextureLoadManager::Get()->Clear();
    TextureGroups_Clear();
    Textures_FreeAll();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    Bench_StopRecordingDevice();
    GameData_SetImage(nullptr, 0);
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
};

void BM_GroupLoadSynchronous(benchmark::State& state) {
  GroupWorld world;
  if (!world.ok) {
    state.SkipWithError("no group world");
    return;
  }
  TextureLoadManager* manager = TextureLoadManager::Get();
  for (auto _ : state) {
    if (!manager->LoadGroup(0, true, false)) state.SkipWithError("the group did not load");
    manager->UnloadGroup(0);
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_GroupLoadSynchronous)->Unit(benchmark::kMillisecond);

void BM_GroupLoadAsynchronous(benchmark::State& state) {
  GroupWorld world;
  if (!world.ok) {
    state.SkipWithError("no group world");
    return;
  }
  TextureLoadManager* manager = TextureLoadManager::Get();
  int64_t frames = 0;
  for (auto _ : state) {
    manager->LoadGroup(0, true, true);
    while (TextureGroup_GetStatus(0) != 3) {
      if (TextureGroup_Get(0)->failed || ++frames > 1000000) {  // a stuck load must not hang the run
        state.SkipWithError("the group did not load");
        return;
      }
      manager->Update();
    }
    manager->UnloadGroup(0);
  }
  state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_GroupLoadAsynchronous)->Unit(benchmark::kMillisecond);

}  // namespace
