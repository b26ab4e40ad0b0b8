// Cost of camera lookups by id and of applying a view camera, with 10^3
// cameras in the table: a lookup that hits the last-found slot, one that
// finds a camera of a running room's view (checked before the table walk),
// one for an id without a camera (the whole table is walked), and
// ViewCamera::Apply of a view camera that is rebuilt every time (dirty) and
// handed to the transforms on the recording device.
// Recorded (RelWithDebInfo, pinned to one core of a loaded 8-core machine):
// cache hit 4.8 ns, view camera 7.4 ns, miss 1.9 us (the walk of 10^3
// slots), Apply with a rebuild 0.37 us.
#include <benchmark/benchmark.h>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/platform/gpu/GpuRecorder.h"

namespace {

constexpr int32_t kCameras = 1000;

struct CameraTable {
  CameraTable() {
    Graphics_Register();
    CameraPool::ResetForTests();
    for (int32_t i = 0; i < kCameras; ++i) CameraPool::CreateCamera();
    Camera_Hooks.roomViewCameras = [](int32_t ids[8]) {
      for (int32_t v = 0; v < 8; ++v) ids[v] = 500 + v;
      return true;
    };
    CameraPool::RefreshViewCameras();
  }
  ~CameraTable() {
    Camera_Hooks.roomViewCameras = nullptr;
    CameraPool::ResetForTests();
  }
};

void BM_GetCameraCacheHit(benchmark::State& state) {
  CameraTable table;
  CameraPool::GetCamera(321);
  for (auto _ : state) benchmark::DoNotOptimize(CameraPool::GetCamera(321));
}
BENCHMARK(BM_GetCameraCacheHit);

void BM_GetCameraViewCamera(benchmark::State& state) {
  CameraTable table;
  CameraPool::GetCamera(10);  // the cache holds another camera
  for (auto _ : state) benchmark::DoNotOptimize(CameraPool::GetCamera(503));
}
BENCHMARK(BM_GetCameraViewCamera);

void BM_GetCameraMiss(benchmark::State& state) {
  CameraTable table;
  for (auto _ : state) benchmark::DoNotOptimize(CameraPool::GetCamera(kCameras + 7));
}
BENCHMARK(BM_GetCameraMiss);

void BM_ViewCameraApply(benchmark::State& state) {
  CameraTable table;
  // One device for the whole run: its resources are made once.
  static const bool device = [] {
    GpuRecord_Config().recordCommands = false;
    return GR_D3D_Init(1, 320, 200, 0);
  }();
  if (!device) state.SkipWithError("no device");
  ViewCamera* camera = CameraPool::GetCamera(500);
  camera->SetViewWidth(320);
  camera->SetViewHeight(180);
  for (auto _ : state) {
    camera->m_dirty = true;
    camera->Apply();
  }
}
BENCHMARK(BM_ViewCameraApply);

}  // namespace

BENCHMARK_MAIN();
