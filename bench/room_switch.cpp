// Cost of one room switch between two rooms of 10^4 instances each, a tenth
// of them persistent: the end of the room (end events, holding the
// persistent instances, freeing the room) and the start of the other (built
// from its asset, the carried instances joining it, the creation events).
// Recorded (RelWithDebInfo, one core of a loaded 8-core machine): 29 ms per
// switch (674 ms while removal from the object instance lists walked the
// list, and the carried instances were looked up by walking the room's
// lists). What is left is mostly the allocation of the instances and the
// room's lists giving up the carried instances of the ending room.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PersistentInstances.h"
#include "engine/room/Room.h"
#include "engine/room/RoomRegister.h"
#include "engine/room/RoomSwitch.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/GC.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

constexpr int32_t kInstances = 10000;

// Object 0 plain, object 1 persistent; room 0 holds every tenth instance of object 1.
DataFileImage WriteWorld() {
  CDataFileWriter w;
  DataFileObjectDesc plain, keeper;
  plain.name = "plain";
  keeper.name = "keeper";
  keeper.persistent = true;
  DataFileWrite_OBJT(w, 17, {plain, keeper});
  std::vector<DataFileRoomDesc> rooms(2);
  int32_t id = 100001;
  for (int32_t r = 0; r < 2; ++r) {
    DataFileLayerDesc layer;
    layer.name = "Instances";
    layer.id = r + 1;
    for (int32_t k = 0; k < kInstances; ++k, ++id) {
      DataFileRoomInstanceDesc instance;
      instance.id = id;
      instance.object = (r == 0 && k % 10 == 0) ? 1 : 0;
      instance.x = k % 640;
      instance.y = k / 640;
      rooms[size_t(r)].instances.push_back(instance);
      layer.instances.push_back(id);
    }
    rooms[size_t(r)].layers.push_back(layer);
  }
  DataFileWrite_ROOM(w, rooms);
  return w.Finish();
}

void BM_RoomSwitch(benchmark::State& state) {
  GC_SetEnabled(false);
  Code_SetLinkRecord(nullptr);
  GameData_SetFormatVersion(17);
  GameData_Header.version = 17;
  DataFileImage image = WriteWorld();
  GameData_SetWalkImage(image.Data(), image.Size());
  GameData_SetImage(image.Data(), image.Size());
  Room_InitTables();
  Object_InitTable();
  Room_SetInstanceIdCounter(200000);
  const uint32_t objects = image.ChunkData("OBJT");
  const uint32_t rooms = image.ChunkData("ROOM");
  if (!Object_Load(image.Data() + objects, image.GetU32(objects - 4), image.Data()) ||
      !Room_LoadChunk(image.Data() + rooms, image.GetU32(rooms - 4), image.Data())) {
    state.SkipWithError("the world did not load");
    return;
  }
  ObjectLists_Build();
  Room_Start(0, true);
  int32_t next = 1;
  for (auto _ : state) {
    Room_Switch(next);
    next = 1 - next;
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
  Room_End(true);
  Room_FreeRunning();
  PersistentInstances_Free();
  Room_FreeAll();
  ObjectLists_Free();
  Object_FreeAll();
  GameData_SetWalkImage(nullptr, 0);
  GameData_SetImage(nullptr, 0);
  GC_SetEnabled(true);
}
BENCHMARK(BM_RoomSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Room_Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
