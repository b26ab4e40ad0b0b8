// Cost of the room renderer's hot paths on the recording device: a 256 x 256
// tilemap under a 1920 x 1080 view (only the visible cells are visited and
// written straight into the batch), DrawRoom of a room with 8 visible views
// and no layers, and a Draw GUI event pass over 10^4 instances: with the
// one-instance fast path (one instance of the one object with the event
// among 10^4 without it) and with the full walk (all 10^4 have it); and
// layer_depth moving a layer of 10^4 instances.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// tilemap 8,228 of 65,536 cells visited, 49,000 vertices in 0.12 ms (about
// 400 vertices per microsecond); DrawRoom with 8 views 2.0 ms, nearly all of
// it the recording device really clearing its 1280 x 720 targets (depth and
// stencil once per view); event pass 0.035 us with the fast path, 0.24 ms for
// the full walk of 10^4 instances. layer_depth on a layer of 10^4 instances
// (the module's other workload) takes 30 ms: the depth list's duplicate check
// is a linear search, so the call is quadratic; a per-instance "in the depth
// list" flag (as the activation list has) would make it linear.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/RecordingDevice.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/RoomRender.h"
#include "engine/object/EventDispatch.h"
#include "engine/platform/Console.h"
#include "engine/object/ObjectType.h"
#include "engine/room/Background.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/run/ViewMapping.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

int64_t g_guiEvents = 0;
void CountGuiEvent(CInstance*, CInstance*) { ++g_guiEvents; }

GPUTexture* BenchTileTexture() {
  static char storage;
  return reinterpret_cast<GPUTexture*>(&storage);
}

// Object 0 has Draw GUI; object 1 has no event.
struct RenderWorld {
  CompiledFunctionEntry handler{};
  DataFileImage image;
  CRoom* room = nullptr;

  RenderWorld() {
    Graphics_Register();
    GC_SetTorture(false);
    Bench_StartRecordingDevice();
    CameraPool::ResetForTests();
    Camera_SetDefaultId(CameraPool::CreateCamera()->GetID());
    AppSurface_State.enabled = false;
    handler.name = "qxl_Object_bench_Draw_64";
    handler.event = &CountGuiEvent;
    Object_InitTable();
    for (int32_t i = 0; i < 2; ++i) {
      auto* o = new CObjectType(i);
      if (i == 0) {
        auto* code = new CCode(0, 0);
        code->m_function = &handler;
        code->m_name = handler.name;
        code->m_isScript = 0;
        auto* e = new CEvent(code, 0);
        o->m_ownedEvents.push_back(e);
        o->m_events.Insert(Event_Key(8, 64), e);
      }
      Object_Insert(o);
    }
    Object_SetCounts(2, 1);
    Object_LinkParents();
    ObjectLists_Build();
    RoomRender_Hooks.texture = [](int32_t, RoomRenderTexture* out) {
      *out = RoomRenderTexture{BenchTileTexture(), 256, 256, 1.0f / 256, 1.0f / 256};
      return true;
    };
    LoadTileset();
  }
  ~RenderWorld() {
    FreeRoom();
    Background_FreeAll();
    ObjectLists_Free();
    Object_FreeAll();
    CameraPool::ResetForTests();
    Bench_StopRecordingDevice();
  }

  void LoadTileset() {
    CDataFileWriter w;
    DataFileTexturePageEntryDesc e;
    e.width = e.height = e.targetWidth = e.targetHeight = e.frameWidth = e.frameHeight = 256;
    const DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, {e});
    DataFileTilesetDesc t;
    t.entry = 0;
    t.tileWidth = t.tileHeight = 16;
    t.tileColumns = 16;
    t.tileCount = 256;
    t.framesPerTile = 1;
    for (int32_t k = 0; k < 256; ++k) t.frames.push_back(k);
    DataFileWrite_BGND(w, {t}, pages);
    image = w.Finish();
    GameData_SetWalkImage(image.Data(), image.Size());
    const uint32_t at = image.ChunkData("BGND");
    Background_LoadChunk(image.Data() + at, image.GetU32(at - 4), image.Data());
  }

  CRoom* NewRoom() {
    FreeRoom();
    room = new CRoom();
    room->width = 4096;
    room->height = 4096;
    Room_SetRunning(0, room);
    Room_SetCurrent(room, 0);
    return room;
  }
  void FreeRoom() {
    if (!room) return;
    Room_SetCurrent(nullptr, -1);
    Room_SetRunning(0, nullptr);
    room->Clear();
    delete room;
    room = nullptr;
    InstanceIdMap_Clear();
  }
};

void BM_TilemapUnder1080pView(benchmark::State& state) {
  RenderWorld world;
  CRoom* room = world.NewRoom();
  RoomLayer* layer = Layer_Create(room, 0, "tiles");
  LayerElement* map = LayerElement_New(ELEMENT_TILEMAP);
  map->tilemap.tileset = 0;
  map->tilemap.width = map->tilemap.height = 256;
  map->tilemap.cells = new uint32_t[256 * 256];
  for (uint32_t k = 0; k < 256 * 256; ++k) map->tilemap.cells[k] = 1 + k % 255;
  Layer_AddElement(room, layer, map, true);
  int32_t* cull = RoomRender_State().cull;
  cull[0] = 640;
  cull[1] = 480;
  cull[2] = 640 + 1920;
  cull[3] = 480 + 1080;
  int64_t vertices = 0;
  for (auto _ : state) {
    Tilemap_Draw(layer, map, 0, 0, 0);
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();  // as each frame ends: the ring buffers are reused
    vertices += Tilemap_LastDrawStats.tilesDrawn * 6;
  }
  state.counters["cells_visited"] = double(Tilemap_LastDrawStats.cellsVisited);
  state.counters["vertices_per_ms"] = benchmark::Counter(double(vertices) / 1000.0, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(vertices);
}
BENCHMARK(BM_TilemapUnder1080pView)->Unit(benchmark::kMicrosecond);

void BM_DrawRoomEightViews(benchmark::State& state) {
  RenderWorld world;
  CRoom* room = world.NewRoom();
  room->viewsEnabled = 1;
  for (int32_t v = 0; v < 8; ++v) {
    RoomView& view = room->views[v];
    view.visible = 1;
    view.xport = (v % 4) * 320;
    view.yport = (v / 4) * 360;
    view.wport = view.wview = 320;
    view.hport = view.hview = 360;
    view.surfaceId = -1;
    view.camera = CameraPool::CreateFromView(0, 0, 320, 360, 0, 0, -1, -1, -1)->GetID();
  }
  for (auto _ : state) {
    DrawRoom();
    VertexBuilder_EndFrame();
  }
}
BENCHMARK(BM_DrawRoomEightViews)->Unit(benchmark::kMicrosecond);

void BM_EventPass(benchmark::State& state) {
  const bool fastPath = state.range(0) != 0;
  RenderWorld world;
  CRoom* room = world.NewRoom();
  RoomLayer* layer = Layer_Create(room, 0, "Instances");
  for (int32_t i = 0; i < 10000; ++i) {
    CInstance* in = Room_CreateLayerInstance(room, 0, 0, layer, fastPath ? 1 : 0);
    in->m_instanceFlags |= INSTANCE_VISIBLE;
  }
  if (fastPath) Room_CreateLayerInstance(room, 0, 0, layer, 0)->m_instanceFlags |= INSTANCE_VISIBLE;
  g_guiEvents = 0;
  for (auto _ : state) Room_LayerEventPass(8, 64, LAYER_GUI_ORDINARY | LAYER_GUI);
  state.counters["events_per_pass"] = double(g_guiEvents) / double(state.iterations());
}
BENCHMARK(BM_EventPass)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// layer_depth on a layer of 10^4 instances: every instance joins the depth
// list, which refuses duplicates by a linear search (quadratic in the list).
void BM_LayerDepthTenThousand(benchmark::State& state) {
  RenderWorld world;
  CRoom* room = world.NewRoom();
  RoomLayer* layer = Layer_Create(room, 0, "crowd");
  for (int32_t i = 0; i < 10000; ++i) Room_CreateLayerInstance(room, 0, 0, layer, 1);
  const int32_t function = BuiltinFunction_IndexOf("layer_depth");
  RValue args[2];
  RValue_InitRef(&args[0], 0x8000006, layer->id);
  RValue result;
  RValue_InitReal(&result, 0.0);
  int32_t depth = 0;
  for (auto _ : state) {
    RValue_InitReal(&args[1], double(++depth % 2 == 0 ? 10 : 20));
    BuiltinFunction_Invoke(function, &result, nullptr, nullptr, 2, args);
    state.PauseTiming();
    DepthList_Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LayerDepthTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Graphics_Register();
  {
    CConsoleCapture quiet;
    InitQXLFunctions();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
