// A recording device started through the display code with the batcher's own
// hooks in place, and helpers that read recorded draws back as vertices. The
// fixture puts every process-wide table it touches back on exit.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/DrawSubmit.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/platform/gpu/GpuShaderCode.h"

// Distinct texture pointers; the batcher only compares them.
inline GPUTexture* FakeTexture(int n) {
  static char storage[16];
  return reinterpret_cast<GPUTexture*>(&storage[n]);
}

// A user shader standing in for the shader module: its program is the
// built-in colour pair's code unless a signature is given, with its own
// layout cache.
struct FakeShader {
  static inline bool active = false;
  static inline bool hasProgram = true;
  static inline std::vector<ShaderInputSignature> signature;
  static inline std::vector<uint8_t> vertexCode;
  static inline GpuVertexShader vertex;
  static inline GpuPixelShader pixel;
  static inline InputLayoutCache cache;
  static inline int32_t baseStage = 0;
  static inline std::vector<float> matrices;

  static void Install(std::vector<ShaderInputSignature> inputs) {
    signature = std::move(inputs);
    std::vector<GpuShaderInput> named;
    for (const ShaderInputSignature& s : signature) named.push_back({VertexFormat_UsageName(s.usage), s.index});
    vertexCode = GpuShaderCode_Build(kGpuStageVertex, named, "fake user vertex");
    const std::vector<uint8_t> pixelCode = GpuShaderCode_Build(kGpuStagePixel, {}, "fake user pixel");
    GR_Device()->CreateVertexShader(vertexCode.data(), vertexCode.size(), &vertex);
    GR_Device()->CreatePixelShader(pixelCode.data(), pixelCode.size(), &pixel);
    active = true;
    hasProgram = true;
    baseStage = 0;
    matrices.clear();
    VertexBuilder_Hooks.activeShader = []() -> void* { return active ? &active : nullptr; };
    VertexBuilder_Hooks.applyShader = [](void* shader) { active = shader != nullptr; };
    VertexBuilder_Hooks.bindShaderForDraw = [](int32_t format, GpuInputLayout* layout) {
      if (!hasProgram) return false;
      GR_Device()->VSSetShader(vertex);
      GR_Device()->PSSetShader(pixel);
      *layout = InputLayout_GetOrCreate(format, &cache, signature.data(), int32_t(signature.size()), vertexCode.data(),
                                        vertexCode.size());
      return true;
    };
    VertexBuilder_Hooks.baseTextureStage = [] { return baseStage; };
    VertexBuilder_Hooks.setShaderMatrices = [](const float* m, int32_t count) { matrices.assign(m, m + 16 * count); };
  }

  static void Release() {
    if (!vertex && !pixel) return;
    InputLayout_ClearCache(&cache);
    if (GR_Device() != nullptr) {
      GR_Device()->Release(vertex);
      GR_Device()->Release(pixel);
    }
    vertex = {};
    pixel = {};
    active = false;
  }
};

class BatcherFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hooks = GR_Hooks;
    m_batcherHooks = VertexBuilder_Hooks;
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    // Only the batcher's own hooks: the rest of the graphics services are absent.
    GraphicsHooks own{};
    own.flushBatch = m_hooks.flushBatch;
    own.resetFrameCounters = m_hooks.resetFrameCounters;
    own.setMatrices = m_hooks.setMatrices;
    own.getMatrices = m_hooks.getMatrices;
    own.setWorldIdentity = m_hooks.setWorldIdentity;
    own.setRenderState = m_hooks.setRenderState;
    own.setSamplerState = m_hooks.setSamplerState;
    own.clearTargets = m_hooks.clearTargets;
    own.resetStateDescriptions = m_hooks.resetStateDescriptions;
    own.setBlendEnable = m_hooks.setBlendEnable;
    own.markStateObjectsDirty = m_hooks.markStateObjectsDirty;
    own.releaseStateObjects = m_hooks.releaseStateObjects;
    own.blitBegin = m_hooks.blitBegin;
    own.blitDraw = m_hooks.blitDraw;
    own.blitEnd = m_hooks.blitEnd;
    own.createGpuResources = m_hooks.createGpuResources;
    own.freeGpuResources = m_hooks.freeGpuResources;
    own.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    GR_Hooks = own;
    VertexBuilder_Hooks = VertexBuilderHooks{};
    {
      CConsoleCapture quiet(PlatformConsole::Debug);
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    // The first start-up of the process leaves a ring buffer behind, later
    // ones do not: every test starts without one, and with the shaders.
    VertexBuilder_CreateDeviceObjects();
    VertexBuilder_EndFrame();
    VertexBuilder_ResetDrawCalls();
    Recorder()->ClearRecording();
  }

  void TearDown() override {
    if (Recorder() != nullptr) {
      for (const std::string& error : Recorder()->ValidationErrors()) ADD_FAILURE() << error;
    }
    FakeShader::Release();
    VertexBuilder_ResetForTests();
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    VertexBuilder_Hooks = m_batcherHooks;
    GR_Hooks = m_hooks;
  }

  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }
  static const std::vector<GpuDrawRecord>& Draws() { return Recorder()->Draws(); }

  // The raw bytes of vertex v of a draw.
  static const uint8_t* VertexBytes(const GpuDrawRecord& draw, uint32_t v) {
    return draw.vertexBytes->data() + draw.vertexOffset + size_t(v) * draw.state->stride;
  }
  template <class T>
  static T VertexAs(const GpuDrawRecord& draw, uint32_t v) {
    T out;
    std::memcpy(&out, VertexBytes(draw, v), sizeof out);
    return out;
  }

  // Reserves and fills n vertices of the 24-byte format at x = index.
  static void Quad(GPUTexture* texture, uint32_t colour = 0xFFFFFFFFu) {
    auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, texture, 24, 6));
    for (int i = 0; i < 6; ++i) v[i] = {0, 0, colour, float(i), 0, 0};
  }

 private:
  GraphicsHooks m_hooks{};
  VertexBuilderHooks m_batcherHooks{};
  RenderStateManager m_states;
};
