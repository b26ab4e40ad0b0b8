// The texture hot paths: one textured quad from a page entry into the vertex
// batch (GR_TPE_DrawExt, rotated and not), and the device objects of a
// 2048 x 2048 page with generated mip levels. The recording device keeps
// resources but records no commands, so the numbers are the engine's own.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// BM_TPE_DrawExt 43 ns a quad unrotated, 54 ns rotated (flush included);
// BM_MipGeneration2048 56 ms (level 0 and 11 generated levels uploaded).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TexturePageDraw.h"

namespace {

bool StartDevice() {
  Sprite_Register();
  GpuRecord_Reset();
  GpuRecord_Config().recordCommands = false;
  GR_DisplayResetForTests();
  CConsoleCapture quiet;
  return GR_D3D_Init(0, 640, 480, 0);
}

void StopDevice() {
  VertexBuilder_ResetForTests();
  Textures_FreeAll();
  GR_Textures_ResetForTests();
  while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
  GR_D3D_StateResetForTests();
  GR_DisplayResetForTests();
  VertexFormat_ResetForTests();
  GR_TransformsResetForTests();
  GpuRecord_Reset();
}

// 10^4 quads a frame from one page entry; angle 0 skips the rotation.
void BM_TPE_DrawExt(benchmark::State& state) {
  if (!StartDevice()) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<uint32_t> pixels(256 * 256, 0xFF336699u);
  const int32_t id = Texture_CreateFromPixels(256, 256, pixels.data(), 256 * 256 * 4, kGPUKind_RGBA8);
  TexturePageEntry page{16, 16, 32, 32, 2, 2, 32, 32, 36, 36, int16_t(id)};
  const float angle = float(state.range(0)) * 0.01f;
  constexpr int kQuads = 10000;
  for (auto _ : state) {
    for (int i = 0; i < kQuads; ++i) {
      GR_TPE_DrawExt(&page, 18, 18, float(i % 640), float(i % 480), 1.0f, 1.0f, angle, 0xFFFFFF, 1.0f);
    }
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
  StopDevice();
}
BENCHMARK(BM_TPE_DrawExt)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

// Device objects of a 2048 x 2048 RGBA8 page in mip mode 1: the upload of
// level 0 and the generation and upload of the 11 further levels.
void BM_MipGeneration2048(benchmark::State& state) {
  if (!StartDevice()) {
    state.SkipWithError("no device");
    return;
  }
  GPUTexture* page = GR_Texture_Create(2048, 2048, 0, 0, kGPUKind_RGBA8);
  for (size_t i = 0; i < size_t(2048) * 2048 * 4; ++i) page->cpuCopy[i] = uint8_t(i * 7);
  for (auto _ : state) {
    SetupD3DTexture(page, 1, nullptr, 0, 0);
    benchmark::DoNotOptimize(page->objects);
    ReleaseD3DTextureObjects(page);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(2048) * 2048 * 4);
  StopDevice();
}
BENCHMARK(BM_MipGeneration2048)->Unit(benchmark::kMillisecond);

}  // namespace
