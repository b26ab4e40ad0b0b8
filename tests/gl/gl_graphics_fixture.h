// The graphics area started through its display code on the GL device (the
// test binary selects it with ENGINE_GPU=gl), a small back buffer with a 2D
// view over it, and golden-image checks: a scene read back from the back
// buffer is compared per channel with a small PNG under tests/gl/golden/.
// ENGINE_WRITE_GOLDEN=1 rewrites the PNGs (through the engine's PNG writer)
// instead of comparing. The fixture puts every table it touches back.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuGL.h"
#include "engine/sprite/PNGWriter.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"
#include "tests/support/golden_image.h"

class GLGraphicsTest : public testing::Test {
 protected:
  static constexpr int32_t kW = 32, kH = 32;

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(GpuGL_Available(&why)) << "no GL context on this machine: " << why;
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GR_DisplayResetForTests();
    {
      CConsoleCapture quiet(PlatformConsole::Debug);
      ASSERT_TRUE(GR_D3D_Init(0, kW, kH, 0));
    }
    ASSERT_NE(GpuGL_RendererName(GR_Device()), "") << "the display did not start on the GL device";
    VertexBuilder_EndFrame();
    VertexBuilder_ResetDrawCalls();
    GR_SetView(0, 0, float(kW), float(kH), 0);
    GR_PrimitivesResetForTests();
  }

  void TearDown() override {
    GR_D3D_Finish();  // frees the white texture the display made
    Textures_ClearTable();
    VertexBuilder_ResetForTests();
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GR_RenderStates() = m_states;
  }

  // The back buffer's pixels as RGBA rows, top first.
  static std::vector<uint8_t> BackBuffer() {
    VertexBuilder_Flush();
    return ReadRGBA(GR_Display().backBuffer, kW, kH);
  }

  // A B8G8R8A8 or R8G8B8A8 texture read through a staging copy, as RGBA.
  static std::vector<uint8_t> ReadRGBA(GpuTexture2D texture, int32_t w, int32_t h,
                                       GpuFormat format = kGpuFormatB8G8R8A8Unorm) {
    GpuDevice* dev = GR_Device();
    GpuTexture2DDesc desc;
    desc.width = uint32_t(w);
    desc.height = uint32_t(h);
    desc.format = format;
    desc.usage = kGpuUsageStaging;
    desc.cpuAccessFlags = kGpuCpuAccessRead;
    GpuTexture2D staging;
    EXPECT_EQ(dev->CreateTexture2D(desc, nullptr, &staging), kGpuOk);
    EXPECT_EQ(dev->CopyResource(staging, texture), kGpuOk);
    GpuMappedSubresource mapped;
    EXPECT_EQ(dev->Map(staging, 0, kGpuMapRead, 0, &mapped), kGpuOk);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    if (mapped.data != nullptr) std::memcpy(out.data(), mapped.data, out.size());
    dev->Unmap(staging, 0);
    dev->Release(staging);
    if (format == kGpuFormatB8G8R8A8Unorm) {
      for (size_t i = 0; i < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    }
    return out;
  }

  static std::string GoldenDir() { return std::string(GL_TEST_SOURCE_DIR) + "/golden/"; }

  // Compares with golden/<name>.png within tolerance per channel, or writes
  // it when ENGINE_WRITE_GOLDEN=1.
  static void ExpectGolden(const std::string& name, const std::vector<uint8_t>& rgba, int32_t w = kW, int32_t h = kH,
                           int tolerance = 1) {
    ExpectGoldenImage(GoldenDir(), name, rgba, w, h, tolerance);
  }

  // Clears the bound target the way a frame starts.
  static void Clear(uint32_t colour) { GR_ClearTargets(colour, 1.0f, 0, 7); }

  // One whole frame: drawn into the screen texture with a 2D view over it,
  // blitted to the back buffer and presented; the back buffer read back.
  template <typename Draw>
  static std::vector<uint8_t> Frame(uint32_t clearColour, Draw draw) {
    EXPECT_TRUE(Start_Frame());
    // What a view sets each frame: matrices, viewport and scissor.
    GR_SetView(0, 0, float(kW), float(kH), 0);
    GR_SetViewport(0, 0, kW, kH);
    GR_D3D_SetScissor(0, 0, kW, kH);
    Clear(clearColour);
    draw();
    EXPECT_TRUE(End_Frame(true));
    return ReadRGBA(GR_Display().backBuffer, kW, kH);
  }

  // One frame drawn into a new surface (with a depth-stencil texture) with a
  // view over it; the surface's pixels read back, the surface freed.
  template <typename Draw>
  static std::vector<uint8_t> SurfaceFrame(int32_t w, int32_t h, uint32_t clearColour, Draw draw) {
    std::vector<uint8_t> out;
    Frame(0xFF000000u, [&] {
      const int32_t surface = Surface_Create(w, h, -1, 6);
      ASSERT_GE(surface, 0);
      ASSERT_TRUE(GR_Surface_SetTarget(0, surface, -1));
      GR_SetView(0, 0, float(w), float(h), 0);
      GR_SetViewport(0, 0, w, h);
      GR_D3D_SetScissor(0, 0, w, h);
      GR_ClearTargets(clearColour, 1.0f, 0, kClear_Colour | kClear_Depth | kClear_Stencil);
      draw();
      ASSERT_TRUE(GR_Surface_ResetTarget());
      uint32_t* pixels = GR_Surface_Screenshot_Part(surface, 0, 0, w, h);
      ASSERT_NE(pixels, nullptr);
      const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
      out.assign(bytes, bytes + size_t(w) * size_t(h) * 4);
      MemoryManager_Free(pixels);
      Surface_Free(surface, true);
    });
    return out;
  }

 private:
  RenderStateManager m_states;
  CVirtualClock m_clock{0};
  CClockOverride m_clockScope{&m_clock};
};
