// Loading a game data file of the size a finished game ships: 3,000 code
// entries, 400 scripts, 2,000 variables, 300 objects with their events, 400
// sprites of four frames on eight pages, 60 rooms of 250 instances, paths
// and time lines, through every loader the engine registers. The second
// pass is timed; the first pass and the tables are rebuilt every iteration.
// Recorded (RelWithDebInfo, a loaded 8-core machine): 4.4 ms for 1.35 MB.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/all/EngineRegister.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PathAsset.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/run/TimeLine.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/GC.h"
#include "engine/value/VariableNames.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

// The sizes lean on one another. Script i names code entry i, so kScripts must not exceed kCode,
// and the 64-pixel sprite frames are laid out for pages 2048 pixels square.
constexpr int32_t kCode = 3000, kScripts = 400, kVariables = 2000, kObjects = 300, kSprites = 400, kFrames = 4;
constexpr int32_t kPages = 8, kRooms = 60, kRoomInstances = 250, kPaths = 50, kTimeLines = 20;

std::string Numbered(const char* stem, int32_t i) { return stem + std::to_string(i); }

// Chunks refer to each other by index: scripts, object events and time line moments hold code
// entry numbers, objects hold sprite numbers, and room instances hold object numbers. Changing a
// count or a formula here means checking that these indices still land inside their tables.
DataFileImage WriteGame() {
  CDataFileWriter w;
  DataFileHeaderDesc header;
  for (int32_t r = 0; r < kRooms; ++r) header.roomOrder.push_back(r);
  DataFileWrite_GEN8(w, header);

  DataFileVariablesDesc variables;
  variables.globalCount = kVariables / 4;
  variables.localCount = kVariables - kVariables / 4;
  variables.slotHint = kVariables;
  for (int32_t i = 0; i < kVariables; ++i) {
    // The first 500 records carry -5 and are the ones counted in globalCount; the other 1,500
    // carry -1 and make up localCount. The split here must match the two counts above.
    variables.variables.push_back({Numbered("v_", i), i < kVariables / 4 ? -5 : -1, i, {}});
  }
  DataFileWrite_VARI(w, 17, variables);

  std::vector<DataFileCodeDesc> code(static_cast<size_t>(kCode));
  for (int32_t i = 0; i < kCode; ++i) code[size_t(i)].name = Numbered("qxl_Code_entry_", i);
  DataFileWrite_CODE(w, 17, code);
  std::vector<DataFileScriptDesc> scripts;
  for (int32_t i = 0; i < kScripts; ++i) scripts.push_back({Numbered("qxl_Script_s_", i), uint32_t(i)});
  DataFileWrite_SCPT(w, scripts);
  std::vector<DataFileFunctionDesc> functions;
  for (const char* name : {"show_debug_message", "instance_create_depth", "instance_destroy", "ds_list_create",
                           "ds_map_find_value", "string_length", "string_copy", "array_length", "point_distance",
                           "draw_sprite", "draw_text", "room_goto", "irandom", "lerp"}) {
    functions.push_back({name, {}});
  }
  DataFileWrite_FUNC(w, 17, functions);

  DataFileWrite_TXTR(
      w, std::vector<DataFileTexturePageDesc>(size_t(kPages), DataFileTexturePageDesc{0, 1, 2048, 2048, 0, {}}));
  std::vector<DataFileTexturePageEntryDesc> entries;
  for (int32_t i = 0; i < kSprites * kFrames; ++i) {
    DataFileTexturePageEntryDesc e;
    // A page holds 32 x 32 cells, so the last column starts at 1984 and ends exactly at 2048. The
    // 1,600 entries need 50 rows, so rows wrap after 32: entry 1024 returns to cell (0, 0) of page
    // 0, the same place as entry 0.
    e.x = int16_t((i % 32) * 64);
    e.y = int16_t(((i / 32) % 32) * 64);
    e.width = e.height = e.targetWidth = e.targetHeight = e.frameWidth = e.frameHeight = 64;
    e.page = int16_t(i % kPages);
    entries.push_back(e);
  }
  // The sprite writer needs this layout, so the texture page entries have to be written first.
  const DataFileTexturePageLayout layout = DataFileWrite_TPAGEntries(w, entries);
  std::vector<DataFileSpriteDesc> sprites(static_cast<size_t>(kSprites));
  for (int32_t i = 0; i < kSprites; ++i) {
    DataFileSpriteDesc& s = sprites[size_t(i)];
    s.name = Numbered("spr_", i);
    s.width = s.height = 64;
    s.bboxRight = s.bboxBottom = 63;
    s.collisionKind = 1;
    // Sprite 2 takes entries 8 to 11. Since the page is the entry number modulo 8, a sprite's four
    // frames lie on four different pages.
    for (int32_t f = 0; f < kFrames; ++f) s.entries.push_back(i * kFrames + f);
  }
  DataFileWrite_SPRT(w, sprites, layout);

  std::vector<DataFileObjectDesc> objects(static_cast<size_t>(kObjects));
  for (int32_t i = 0; i < kObjects; ++i) {
    DataFileObjectDesc& o = objects[size_t(i)];
    o.name = Numbered("obj_", i);
    o.sprite = i % kSprites;
    // Objects 0 to 9 are roots and the rest hang directly below one of them (object 237 has parent
    // 7), so the parent chain is one level deep and cannot loop.
    o.parent = i >= 10 ? i % 10 : -1;
    // Objects share code entries: object 0's type 8 event and object 2's type 0 event both use
    // entry 8.
    for (int32_t type : {0, 3, 8, 2}) o.events.push_back({type, 0, (i * 4 + type) % kCode, false});
  }
  DataFileWrite_OBJT(w, 17, objects);

  std::vector<DataFileRoomDesc> rooms(static_cast<size_t>(kRooms));
  // Not reset per room, so ids stay unique across the game: 100001 to 115000.
  int32_t id = 100001;
  for (int32_t r = 0; r < kRooms; ++r) {
    DataFileLayerDesc layer;
    layer.name = "Instances";
    layer.id = r + 1;
    for (int32_t k = 0; k < kRoomInstances; ++k, ++id) {
      DataFileRoomInstanceDesc instance;
      instance.id = id;
      // Each room starts seven objects further on and wraps at 300; in room 10, instance 249 gets
      // object 319 % 300 = 19.
      instance.object = (r * 7 + k) % kObjects;
      instance.x = (k % 20) * 32;
      instance.y = (k / 20) * 32;
      rooms[size_t(r)].instances.push_back(instance);
      // The layer lists the same ids as the room's own instance records, so both must be filled
      // together.
      layer.instances.push_back(id);
    }
    rooms[size_t(r)].layers.push_back(layer);
  }
  DataFileWrite_ROOM(w, rooms);

  std::vector<DataFilePathDesc> paths(static_cast<size_t>(kPaths));
  for (int32_t i = 0; i < kPaths; ++i) {
    paths[size_t(i)].name = Numbered("path_", i);
    for (int32_t p = 0; p < 12; ++p) paths[size_t(i)].points.push_back({float(p * 10), float(p * p), 100.0f});
  }
  DataFileWrite_PATH(w, paths);
  std::vector<DataFileTimelineDesc> timeLines(static_cast<size_t>(kTimeLines));
  for (int32_t i = 0; i < kTimeLines; ++i) {
    timeLines[size_t(i)].name = Numbered("tl_", i);
    for (int32_t m = 0; m < 16; ++m) timeLines[size_t(i)].moments.push_back({m * 30, (i * 16 + m) % kCode, false});
  }
  DataFileWrite_TMLN(w, timeLines);
  return w.Finish();
}

// Called while the iteration's image copy is still alive, and leaves the tables empty for the next
// load.
void FreeGame() {
  TimeLine_FreeAll();
  Path_FreeAll();
  Room_FreeAll();
  Object_FreeAll();
  Sprite_FreeAll();
  Code_FreeTable();
  Script_Free();
  GameData_SetWalkImage(nullptr, 0);
  GameData_Free();
  Variable_FreeTables();
}

void BM_LoadGame(benchmark::State& state) {
  CConsoleCapture quiet;  // the loaders' progress lines would swamp the timing
  Engine_Register();
  // Keeps a collection from landing inside a timed load; turned back on after the loop.
  GC_SetEnabled(false);
  Code_SetLinkRecord(nullptr);
  DataFileImage image = WriteGame();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t> copy(image.bytes);  // the loaders patch the image
    Variable_InitGlobalNames(0);
    Wad_PreScan(copy.data(), image.Size());
    GameData_SetImage(copy.data(), image.Size());
    state.ResumeTiming();
    if (!Wad_ProcessChunks(copy.data(), image.Size())) {
      state.SkipWithError(("the game did not load: " + GameData_LastError()).c_str());
      break;
    }
    state.PauseTiming();
    FreeGame();
    // Drops the captured text, so it does not pile up over the iterations.
    quiet.Clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * image.Size());
  GC_SetEnabled(true);
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

}  // namespace
