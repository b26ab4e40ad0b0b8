// Surface fakes: the texture table as a vector of GPU textures, and the
// cameras as a log of which camera was restored with which matrices. The
// fixture puts the surface hooks, the table and the stack back on exit.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/Surface.h"
#include "tests/graphics/fakes.h"

// Stands in for the texture table and the cameras behind Surface_Hooks, using static state that a
// test sets up and reads back. Hooks() returns lambdas that capture nothing and work on those
// statics, so they act on whatever the test has stored last. The fixture clears the statics and
// installs the hooks before the device starts. On exit it frees the textures still in the table
// while the fakes are in place, and puts the saved hooks back after that.
struct SurfaceFakes {
  static inline std::vector<GPUTexture*> textures;
  static inline int32_t failKind = -1;  // creation of this kind fails
  static inline std::vector<std::string> cameraLog;
  static inline int32_t active = -1;
  static inline std::vector<int32_t> cameras;
  static inline int32_t defaultCamera = 0;
  static inline uint8_t cull = 0;

  static void Log(const std::string& line) { cameraLog.push_back(line); }
  static SurfaceHooks Hooks() {
    SurfaceHooks h{};
    h.createTexture = [](int32_t w, int32_t hh, uint32_t kind) -> int32_t {
      // Returns before the push, so a failed creation uses up no id.
      if (int32_t(kind) == failKind) return -1;
      const uint32_t flags = kind == 8 ? kGPUTexCreate_Depth : kGPUTexCreate_RenderTarget;
      textures.push_back(GR_Texture_Create(w, hh, 0, flags, kind));
      // The id is the index of the new slot; the vector does not shrink during a test, so ids are
      // not handed out twice.
      return int32_t(textures.size()) - 1;
    };
    h.unloadTexture = [](int32_t id) {
      if (id < 0 || size_t(id) >= textures.size() || textures[size_t(id)] == nullptr) return;
      FreeD3DTexture(textures[size_t(id)]);
      // The slot is emptied, not erased, so other ids keep their index and TearDown skips it.
      textures[size_t(id)] = nullptr;
    };
    h.gpuTexture = [](int32_t id) -> GPUTexture* {
      return id >= 0 && size_t(id) < textures.size() ? textures[size_t(id)] : nullptr;
    };
    h.activeCamera = [](float view[5], float viewMatrix[16], float projMatrix[16]) {
      if (active < 0) return -1;
      // The values name their camera: camera 3 gives a view of 30 to 34 and matrices filled with
      // 3.
      for (int i = 0; i < 5; ++i) view[i] = float(active * 10 + i);
      for (int i = 0; i < 16; ++i) viewMatrix[i] = projMatrix[i] = float(active);
      return active;
    };
    h.cameraExists = [](int32_t id) { return std::find(cameras.begin(), cameras.end(), id) != cameras.end(); };
    h.defaultCamera = [] { return defaultCamera; };
    h.restoreCamera = [](int32_t id, const float* v, const float* p) {
      active = id;
      Log("restore " + std::to_string(id) + " " + std::to_string(int(v[0])) + " " + std::to_string(int(p[15])));
    };
    h.applyActiveCamera = [](const float* v, const float*) {
      Log(v ? "apply " + std::to_string(int(v[0])) : std::string("apply own"));
    };
    h.setDefaultCameraView = [](float x, float y, float w, float hh, float) {
      Log("default view " + std::to_string(int(x)) + "," + std::to_string(int(y)) + "," + std::to_string(int(w)) + "," +
          std::to_string(int(hh)));
    };
    h.applyViewToActiveCamera = [](const float view[5]) { Log("view " + std::to_string(int(view[0]))); };
    h.spriteCullOff = [] { return cull; };
    h.setSpriteCullOff = [](uint8_t off) { cull = off; };
    return h;
  }
};

class SurfaceFixture : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    m_saved = Surface_Hooks;
    GR_Textures_ResetForTests();
    Surface_ResetForTests();
    SurfaceFakes::textures.clear();
    SurfaceFakes::failKind = -1;
    SurfaceFakes::cameraLog.clear();
    SurfaceFakes::active = -1;
    SurfaceFakes::cameras.clear();
    SurfaceFakes::defaultCamera = 0;
    SurfaceFakes::cull = 0;
    Surface_Hooks = SurfaceFakes::Hooks();
    ASSERT_TRUE(GR_D3D_Init(1, 320, 200, 0));
    GR_Textures_CreateDefaults();
  }
  void TearDown() override {
    Surface_ResetForTests();
    GR_Textures_ResetForTests();
    for (GPUTexture* t : SurfaceFakes::textures) {
      if (t == nullptr) continue;
      // FreeD3DTexture raises an error for a current target, so the texture leaves the target
      // stack first.
      GR_ForgetRenderTarget(t);
      FreeD3DTexture(t);
    }
    SurfaceFakes::textures.clear();
    SurfaceFakes::failKind = -1;
    Surface_Hooks = m_saved;
    GraphicsFixture::TearDown();
  }

 private:
  SurfaceHooks m_saved{};
};
