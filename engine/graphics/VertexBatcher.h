// The vertex batcher: every immediate-mode draw reserves its vertices here,
// writes them in place and leaves. One batch is open at a time; requests
// with the same primitive type, texture and format append to it, and it
// becomes one draw call when the key changes, when a render or sampler state
// change is pending, when it is full, before any direct device work and at
// the end of the frame. Invariant: a batch is always drawn with the states
// that were in force when its vertices were reserved (Reserve flushes while
// a state change is pending, and Flush applies pending states only after it
// has drawn). Ring buffers mapped in frame f are reused with discard only
// from frame f + 1; within a frame they are appended to without overwrite.
#pragma once

#include <cstdint>

#include "engine/graphics/VertexFormat.h"
#include "engine/platform/gpu/GpuDevice.h"

// A texture record of the GPU texture module. The batcher only compares and
// passes these pointers; it never looks inside one.
struct GPUTexture;

enum GR_PrimitiveType : int32_t {
  kPrim_PointList = 1,
  kPrim_LineList = 2,
  kPrim_LineStrip = 3,
  kPrim_TriangleList = 4,
  kPrim_TriangleStrip = 5,
  kPrim_TriangleFan = 6,  // drawn as a triangle list
};

constexpr int32_t kVB_MaxBatchVertices = 0x4000;
constexpr uint32_t kVB_MinRingBufferBytes = 0x90000;

// ---- hooks filled by the modules built beside the batcher ------------------------------
//
// The batch texture is bound at flush through GR_Hooks.setTexture (GR_SetTexture of the
// texture stages; GraphicsHooks.h), with a GPUTexture* (null = none). The entries below
// belong to the GPU texture / render-target module and to the shader module. Every entry
// may be null; the stated default is then used.

// A texture value given to a script primitive, decoded.
struct GR_PrimitiveTexture {
  int32_t id = -1;  // the texture id to draw with; -1 none
  // When the value named a texture page entry: u, v map through its rectangle
  // on a page of pageWidth x pageHeight pixels.
  bool hasEntry = false;
  float entrySourceX = 0, entrySourceY = 0;
  float entryTargetWidth = 0, entryTargetHeight = 0;
  float pageWidth = 1, pageHeight = 1;
};

// The render targets a clear acts on: the colour targets of the current
// render-target level that have a view (made ready for drawing), packed from
// index 0, and the level's depth target's view.
struct GR_TargetSet {
  int32_t colourCount = 0;
  GPUTexture* colour[4] = {};
  GpuRenderTargetView colourViews[4];
  GpuDepthStencilView depthView;
  int32_t width = 0, height = 0;  // of the first colour target
};

struct VertexBuilderHooks {
  // ---- textures and render targets (the GPU texture module) ----
  // Texture_GetForUse (id): the texture to draw with, or null when there is
  // none to draw with. Default: null.
  GPUTexture* (*textureForUse)(int32_t id);
  // Decodes a texture value given to draw_primitive_begin_texture: -1, a
  // texture id or a texture page entry. False: the value is illegal (the
  // caller raises "Illegal texture supplied."). Default: every value is
  // taken as a texture id.
  bool (*decodePrimitiveTexture)(int64_t value, GR_PrimitiveTexture* out);
  // Whether a texture is bound on the stage (the stage table). Default: the
  // render-state manager's stage texture.
  bool (*stageHasTexture)(int32_t stage);
  // The window-sized screen texture the frame renders into. Default: null.
  GPUTexture* (*screenTexture)();
  // GR_PushRenderTargets, GR_SetRenderTarget, GR_PopRenderTargets.
  bool (*pushRenderTargets)();
  bool (*setRenderTarget)(int32_t slot, GPUTexture* colour, GPUTexture* depth);
  bool (*popRenderTargets)();
  // The targets of the current level (see GR_TargetSet); false when no colour
  // target has a view. Default (or false): the back buffer.
  bool (*currentTargets)(GR_TargetSet* out);

  // ---- shaders (the shader module) ----
  // The active user shader; null while the built-in shaders draw.
  void* (*activeShader)();
  // Shader_Apply with a given shader: makes it active now (null: built-ins).
  void (*applyShader)(void* shader);
  // For a draw with the active user shader: binds its program's vertex and
  // pixel shaders, uploads its constant buffers and stores its input layout
  // for the format (InputLayout_GetOrCreate with its own cache). False when
  // the shader has no program.
  bool (*bindShaderForDraw)(int32_t format, GpuInputLayout* layout);
  // The sampler register of the active shader's "kvg_BaseTexture". Default 0.
  int32_t (*baseTextureStage)();
  // Shader_SetUniformMatrices: count (5) matrices of 16 floats, kinds 0-4, to
  // the active shader's "kvg_Matrices".
  void (*setShaderMatrices)(const float* matrices, int32_t count);
};
extern VertexBuilderHooks VertexBuilder_Hooks;

// ---- batching ------------------------------------------------------------------------------

// Room for n vertices of the format (16, 24, 36 or a run-time id) in the open
// batch: the caller writes exactly n vertices before its next call to the
// batcher or to anything that flushes. Null only for a request of more than
// 1 GiB, which no caller makes (vertex buffers split their runs).
void* VertexBuilder_Reserve(int32_t type, GPUTexture* texture, int32_t format, int32_t n);
// Room for n more vertices only when the open batch takes them as it stands
// (the same type, texture and format, no state change pending, not a strip
// or fan, room left in the staging block): the batch then ends as `requests`
// reservations adding up to n would leave it, each of them appending. Else
// null and nothing changes; the caller reserves piece by piece instead.
void* VertexBuilder_ReserveAppend(int32_t type, GPUTexture* texture, int32_t format, int32_t n, int32_t requests);
// Gives back the last n reserved vertices (at most the caller's own last
// reservation).
void VertexBuilder_Unreserve(int32_t n);
// Draws and closes the open batch, then applies pending render and sampler
// states. Everything that changes device state directly calls it first.
void VertexBuilder_Flush();
// After the present path's final flush: next frame, batch closed.
void VertexBuilder_EndFrame();
// Forgets a texture whose device objects are being released (an open batch
// keyed on it then has no texture).
void VertexBuilder_ForgetTexture(const GPUTexture* texture);

int32_t VertexBuilder_MaxBatchVertices();
uint32_t VertexBuilder_MinRingBufferBytes();
// False only for the triangle fan: a frozen buffer holding one goes through
// the batcher.
bool VertexBuilder_TypeDrawableFromGPUBuffer(int32_t type);
// (mask & 6) == 6: the least the built-in shaders can draw.
bool VertexBuilder_FormatHasPositionAndColour(uint32_t usageMask);
bool VertexBuilder_GPUBufferStillValid();
// The stride of a format id: a fixed id is its own stride; a run-time id the
// format's; an unknown id prints "Invalid vertex format: 0x%x\n" and gives 1.
int32_t VertexBuilder_ResolveStride(int32_t format);

// ---- device buffers --------------------------------------------------------------------------

constexpr uint32_t kVB_BufferDynamic = 2;

// A device vertex buffer: a ring buffer of the batcher, or the GPU copy of a
// frozen vertex buffer.
struct VertexBufferGPU {
  VertexBufferGPU* next = nullptr;
  uint32_t flags = 0;
  GpuBuffer buffer;
  int32_t format = 0;
  int32_t stride = 0;
  uint32_t used = 0;
  uint32_t size = 0;
  int64_t lastFrame = -1;

  // Resolves the stride, sets size = count x stride and creates the device
  // buffer (dynamic with CPU writes for kVB_BufferDynamic, else default
  // usage). Failures go to GR_CheckHResult; the buffer then stays null.
  bool Create(int32_t formatId, uint32_t vertexCount, uint32_t createFlags);
  // Copies min(bytes, size) bytes to the start of the buffer.
  void Upload(const void* data, uint32_t bytes);
  void Release();
};

// Draws count vertices of a frozen buffer from the byte offset: flush, bind
// the texture on the base texture stage, one draw.
void VertexBuilder_DrawGPUBuffer(int32_t type, int32_t count, uint32_t byteOffset, int32_t format, GPUTexture* texture,
                                 VertexBufferGPU* buffer);

// Device creation and reset: the built-in shaders and fixed layouts; the
// release also frees the ring. The staging array survives both.
void VertexBuilder_CreateDeviceObjects();
void VertexBuilder_ReleaseDeviceObjects();

// ---- statistics (counters only; nothing depends on them) -------------------------------------

struct VertexBuilderStats {
  int64_t reservations = 0;
  int32_t drawCalls = 0;  // "vbatches": the debug overlay resets it each frame
  int64_t verticesThisFrame = 0;
  int32_t largestBatch = 0;
  int64_t largestFrame = 0;
  int32_t longestRingSearch = 0;
  int32_t ringBuffers = 0;
  int64_t frame = 0;  // the frame number
  uint32_t stagingBytes = 0;
  uint64_t ringBytes = 0;
  int64_t stagingGrowths = 0;
};
const VertexBuilderStats& VertexBuilder_Stats();
void VertexBuilder_ResetDrawCalls();

// For tests: drop the ring and the staging array and zero the counters.
void VertexBuilder_ResetForTests();
