// Frame cost of layer effects on the GL device over Mesa's software
// rasteriser at 1920 x 1080: one full-mode filter (the target through a
// pooled surface and back: two full-target draws) and one single-layer
// filter (the layer into a pooled surface, one composite draw). Each frame
// waits for its pixels, since llvmpipe rasterises after the calls return.
// Recorded (RelWithDebInfo, a shared 8-core machine under load), per frame
// of wall time (the calls themselves): full mode 56 ms (5.5 ms), single-layer
// 31 ms (2.4 ms); one pooled surface serves every frame after the first.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/graphics/Display.h"
#include "engine/graphics/Effects.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/object/EventDispatch.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuGL.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/value/MemoryManager.h"
#include "tools/datafile/DataFileEffectWriter.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

struct EffectsScene {
  DataFileImage image;
  int32_t target = -1;
  GpuTexture2D staging;
  bool ok = false;

  EffectsScene() {
    setenv("ENGINE_GPU", "gl", 1);
    Graphics_Register();
    Sprite_Register();
    VertexBuilder_ResetForTests();
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    CConsoleCapture quiet(PlatformConsole::Debug);
    if (!GR_D3D_Init(0, 256, 256, 0) || GpuGL_RendererName(GR_Device()).empty()) return;
    DataFileFilterShaderDesc invert;
    invert.effect = "invert";
    invert.body = "vec4 c = texture(kvg_BaseTexture, v_uv);\n  o_colour = vec4(1.0 - c.rgb, c.a);";
    CDataFileWriter w;
    DataFileWrite_SHDR(w, {DataFileFilterShader(invert)});
    DataFileWrite_FEDS(w, {{"invert", R"({"name":"invert","type":"filter"})"}});
    image = w.Finish();
    GameData_SetWalkImage(image.Data(), image.Size());
    uint32_t at = image.ChunkData("SHDR");
    Shader_LoadChunk(image.Data() + at, image.GetU32(at - 4), image.Data());
    at = image.ChunkData("FEDS");
    FEDS_Load(image.Data() + at, image.GetU32(at - 4), image.Data());
    GpuTexture2DDesc desc;
    desc.width = desc.height = 1;
    desc.format = kGpuFormatR8G8B8A8Unorm;
    desc.usage = kGpuUsageStaging;
    desc.cpuAccessFlags = kGpuCpuAccessRead;
    GR_Device()->CreateTexture2D(desc, nullptr, &staging);
    Event_Current = EventState{kDraw_EventType, kDraw_Normal, 1};
    Start_Frame();
    target = Surface_Create(kWidth, kHeight, -1, 6);
    ok = target >= 0 && GR_Surface_SetTarget(0, target, -1);
  }
  ~EffectsScene() {
    if (target >= 0) {
      GR_Surface_ResetTarget();
      Surface_Free(target, true);
    }
    End_Frame(false);
    g_EffectsManager.ResetForTests();
    Shader_FreeAll();
    if (staging) GR_Device()->Release(staging);
    GameData_SetWalkImage(nullptr, 0);
    VertexBuilder_ResetForTests();
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
  }

  // Waits for every draw so far by reading one pixel of the target.
  void WaitForPixels() {
    uint32_t* pixel = GR_Surface_Screenshot_Part(target, 0, 0, 1, 1);
    MemoryManager_Free(pixel);
  }
};

void RunFilter(benchmark::State& state, bool single) {
  EffectsScene scene;
  if (!scene.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  EffectInstance* fx = g_EffectsManager.CreateEffect("invert");
  RValue keep;
  RValue_InitObject(&keep, fx);
  const uint8_t flag = single ? 1 : 0;
  fx->SetParameterRaw("kvgAffectsSingleLayerOnly", kEffectParam_Bool, 1, &flag);
  auto* host = static_cast<FilterHost*>(fx->m_effect);
  for (auto _ : state) {
    host->BeginLayer(0);
    draw_set_colour_direct(0x4080C0);
    draw_rectangle_direct(100, 100, 1800, 900, false);
    VertexBuilder_Flush();
    host->EndLayer(0);
    scene.WaitForPixels();
  }
  state.counters["pooled_surfaces"] = double(g_EffectsManager.TempSurfaces().size());
}

void BM_FullModeFilterFrame(benchmark::State& state) { RunFilter(state, false); }
void BM_SingleLayerFilterFrame(benchmark::State& state) { RunFilter(state, true); }
BENCHMARK(BM_FullModeFilterFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleLayerFilterFrame)->Unit(benchmark::kMillisecond);

}  // namespace
