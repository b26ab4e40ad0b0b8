// Vector sprite fixtures: a recording GPU device with the state it changes put
// back afterwards, payload descriptions of small shapes (a unit square with
// its fringe), and readers of what was drawn and of texture pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/sprite/Vector.h"
#include "engine/value/MemoryManager.h"
#include "tools/datafile/DataFileVectorWriter.h"

class VectorDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hooks = GR_Hooks;
    m_states = GR_RenderStates();
    m_swfAA = GR_SwfAntialias;
    m_svgAA = GR_SvgAntialias;
    m_swfLevel = GR_SwfAntialiasLevel;
    m_svgLevel = GR_SvgAntialiasLevel;
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    GR_Hooks.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    VertexBuilder_EndFrame();
    Recorder()->ClearRecording();
  }
  void TearDown() override {
    GR_SwfAntialias = m_swfAA;
    GR_SvgAntialias = m_svgAA;
    GR_SwfAntialiasLevel = m_swfLevel;
    GR_SvgAntialiasLevel = m_svgLevel;
    VertexBuilder_ResetForTests();
    Textures_FreeAll();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    GR_Hooks = m_hooks;
  }

  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }

  // The draws since the last call.
  std::vector<GpuDrawRecord> Draws() {
    VertexBuilder_Flush();
    std::vector<GpuDrawRecord> out = Recorder()->Draws();
    Recorder()->ClearRecording();
    return out;
  }
  static uint32_t VertexCount(const std::vector<GpuDrawRecord>& draws) {
    uint32_t n = 0;
    for (const GpuDrawRecord& d : draws) n += d.vertexCount;
    return n;
  }
  // Vertex v of a draw of format 16.
  static GR_Vertex16 Vertex16(const GpuDrawRecord& d, uint32_t v) {
    GR_Vertex16 out;
    std::memcpy(&out, d.vertexBytes->data() + d.vertexOffset + size_t(v) * 16, 16);
    return out;
  }
  static GR_Vertex24 Vertex24(const GpuDrawRecord& d, uint32_t v) {
    GR_Vertex24 out;
    std::memcpy(&out, d.vertexBytes->data() + d.vertexOffset + size_t(v) * 24, 24);
    return out;
  }
  // The RGBA pixels of a texture id.
  static std::vector<uint32_t> Pixels(int32_t id) {
    const TextureEntry* e = Texture_GetEntry(id);
    if (e == nullptr || e->gpuTexture == nullptr) return {};
    GPUTexture* t = e->gpuTexture;
    uint8_t* bytes = GR_Texture_ReadPixels(t, 0, 0, t->width, t->height);
    if (bytes == nullptr) return {};
    std::vector<uint32_t> out(size_t(t->width) * size_t(t->height));
    std::memcpy(out.data(), bytes, out.size() * 4);
    MemoryManager_Free(bytes);
    return out;
  }

 private:
  GraphicsHooks m_hooks{};
  RenderStateManager m_states;
  bool m_swfAA = false, m_svgAA = false;
  float m_swfLevel = 0.0f, m_svgLevel = 0.0f;
};

// A square of side `size` at the shape origin: 4 vertices, 2 triangles, and
// (with fringe) 4 boundary edges with outward diagonal offsets.
inline DataFileVecSubshapeDesc VectorSquare(float size, int32_t fill, int32_t line, bool fringe) {
  DataFileVecSubshapeDesc s;
  s.fillIndex = fill;
  s.lineIndex = line;
  s.vertices = {0, 0, size, 0, size, size, 0, size};
  s.triangles = {0, 1, 2, 0, 2, 3};
  if (line >= 0) {
    s.lineVertices = {0, 0, size, 0, size, 1};
    s.lineTriangles = {0, 1, 2};
  }
  if (fringe) {
    s.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    s.fillFringeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
  }
  return s;
}

inline DataFileVecFillDesc VectorSolid(uint32_t colour) {
  DataFileVecFillDesc f;
  f.type = 1;
  f.colour = colour;
  return f;
}

// An SWF payload of one shape item placed once per frame for `frames` frames.
inline DataFileSwfDesc VectorOneShapeSwf(const DataFileVecShapeDesc& shape, int32_t frames = 1) {
  DataFileSwfDesc d;
  DataFileSwfItemDesc item;
  item.type = 1;
  item.id = 1;
  item.groups = {shape};
  d.items = {item};
  d.bounds[1] = 640;  // 32 x 24 pixels
  d.bounds[3] = 480;
  for (int32_t i = 0; i < frames; ++i) {
    DataFileSwfFrameDesc f;
    f.objects = {DataFileSwfObjectDesc{}};
    d.frames.push_back(f);
  }
  return d;
}

// A run-time sprite holding a payload (freed with the sprite).
struct VectorSpriteFixture {
  CSprite sprite;
  bool Load(int32_t kind, const std::vector<uint8_t>& bytes, int32_t ox = 0, int32_t oy = 0) {
    return Vector_ReadPayload(sprite, kind, bytes.data(), uint32_t(bytes.size()), ox, oy);
  }
  VectorPayload* Payload() { return Vector_Payload(&sprite); }
};
