// Inside of the GL device, shared by its source files. Objects live in one
// table keyed by an id that is never reused; an object dies when its caller
// references and its inner references (views, the chain, context bindings)
// are all gone, and its GL names are deleted then. Every GL call of a device
// runs with that device's context current (GpuGLDevice::Enter makes it so).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/platform/gpu/GpuGL.h"
#include "engine/platform/gpu/GpuShaderCode.h"

namespace gpugl {

constexpr uint32_t kStages = 8;
// The texture unit left active between calls: creating, writing and reading textures binds them here, so the
// stages' bindings (units 0 .. kStages - 1) only change through PSSetShaderResources.
constexpr uint32_t kScratchUnit = kStages;
constexpr uint32_t kConstantSlots = 14;
// Uniform-buffer binding points: vertex slots first, then pixel slots.
constexpr uint32_t kPixelBindingBase = kConstantSlots;

struct GLObj {
  GpuObjectKind kind = GpuObjectKind::None;
  uint32_t id = 0;
  uint32_t handleRefs = 1;
  uint32_t innerRefs = 0;
  virtual ~GLObj() = default;
};

struct GLBufferObj final : GLObj {
  GpuBufferDesc desc;
  GLuint name = 0;           // 0 for staging buffers, which live in cpu
  std::vector<uint8_t> cpu;  // staging contents
  bool mapped = false;
  // A constant buffer's GL contents, while known: an update that writes the
  // bytes it already holds is skipped (a driver may copy its draw state anew
  // for each new constant). Writes by copies or maps make it unknown.
  std::vector<uint8_t> shadow;
  bool shadowKnown = false;
};

// How a format is stored and moved in GL.
struct GLFormat {
  GLenum internal = 0, format = 0, type = 0;
  bool compressed = false, depth = false, integer = false;
};
bool GLFormat_Get(GpuFormat format, GLFormat* out);

struct GLTextureObj final : GLObj {
  GpuTexture2DDesc desc;  // mipLevels resolved
  GLuint name = 0;        // 0 for staging and dynamic CPU copies only
  GLenum target = GL_TEXTURE_2D;
  std::vector<std::vector<uint8_t>> cpu;  // staging levels, or the dynamic level
  std::vector<bool> mapped;
  bool swapChainBuffer = false;
  // The view whose levels the GL texture was last limited to (0: none yet).
  uint32_t levelsView = 0;
};

struct GLViewObj final : GLObj {
  uint32_t texture = 0;
  GpuFormat format = kGpuFormatUnknown;
  uint32_t firstMip = 0, mipCount = 1;
};

template <typename Desc>
struct GLStateObj final : GLObj {
  Desc desc;
};
using GLBlendObj = GLStateObj<GpuBlendDesc>;
using GLDepthStencilObj = GLStateObj<GpuDepthStencilDesc>;
using GLRasterizerObj = GLStateObj<GpuRasterizerDesc>;

struct GLSamplerObj final : GLObj {
  GpuSamplerDesc desc;
  GLuint name = 0;
};

struct GLLayoutObj final : GLObj {
  struct Element {
    std::string semantic;
    uint32_t index = 0;
    GpuFormat format = kGpuFormatUnknown;
    uint32_t offset = 0;
  };
  std::vector<Element> elements;
};

struct GLShaderObj final : GLObj {
  GpuShaderStage stage = kGpuStageVertex;
  GLuint name = 0;
  GpuShaderCodeInfo info;
  std::string text;  // info.text points here
};

struct GLChainObj final : GLObj {
  GpuSwapChainDesc desc;
  uint32_t buffer = 0;
  bool fullscreen = false;
};

struct GLOutputObj final : GLObj {
  uint32_t monitor = 0;
};

// A linked vertex/pixel pair; ok false when linking or the reflection check
// refused it (the reason is printed once).
struct GLProgram {
  GLuint name = 0;
  bool ok = false;
};

// A vertex-buffer offset as GL reads it: vertex i of a draw starting at
// vertex s is read at offset + (s + i) * stride, which is also pointerBase +
// (first + i) * stride. Whole strides go into first, so a stream of draws
// through one buffer at growing offsets keeps its attribute pointers; an
// offset that a GLint first cannot take stays in the pointers whole.
struct InputSplit {
  uint64_t pointerBase = 0;
  GLint first = 0;
};
inline InputSplit SplitInputOffset(uint32_t offset, uint32_t stride, uint32_t startVertex) {
  if (stride != 0) {
    const uint64_t first = uint64_t(offset / stride) + startVertex;
    if (first <= uint64_t(INT32_MAX)) return {offset % stride, GLint(first)};
  }
  return {offset, GLint(startVertex)};
}

struct GLBindings {
  uint32_t layout = 0, vertexShader = 0, pixelShader = 0;
  GpuTopology topology = kGpuTopologyUndefined;
  uint32_t vertexBuffer = 0, stride = 0, offset = 0;
  uint32_t vsConstants[kConstantSlots] = {};
  uint32_t psConstants[kConstantSlots] = {};
  uint32_t views[kStages] = {};
  uint32_t samplers[kStages] = {};
  uint32_t targets[4] = {};
  uint32_t depth = 0;
  uint32_t blend = 0, depthStencil = 0, rasterizer = 0;
  float blendFactor[4] = {1, 1, 1, 1};
  uint32_t stencilRef = 0;
  GpuViewport viewport;
  bool hasViewport = false;
  GpuRect scissor;
  bool hasScissor = false;
};

}  // namespace gpugl

class CGpuGLDevice final : public GpuDevice {
 public:
  struct Context;  // the window or surfaceless context (GpuGLContext.cpp)

  CGpuGLDevice(GpuDriverType driver, GpuFeatureLevel level, uint32_t generation, std::unique_ptr<Context> context);
  ~CGpuGLDevice() override;

  // Makes this device's context current; false once the context is lost.
  bool Enter();
  void LoseContext();
  const std::string& Renderer() const { return m_renderer; }

  GpuFeatureLevel FeatureLevel() const override { return m_level; }
  GpuDriverType DriverType() const override { return m_driver; }
  uint32_t Generation() const override { return m_generation; }
  int32_t GetDeviceRemovedReason() const override { return m_removed; }

  int32_t CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* init, GpuBuffer* out) override;
  int32_t CreateTexture2D(const GpuTexture2DDesc& desc, const GpuSubresourceData* init, GpuTexture2D* out) override;
  int32_t CreateShaderResourceView(GpuTexture2D texture, const GpuShaderResourceViewDesc* desc,
                                   GpuShaderResourceView* out) override;
  int32_t CreateRenderTargetView(GpuTexture2D texture, const GpuRenderTargetViewDesc* desc,
                                 GpuRenderTargetView* out) override;
  int32_t CreateDepthStencilView(GpuTexture2D texture, const GpuDepthStencilViewDesc* desc,
                                 GpuDepthStencilView* out) override;
  int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState* out) override;
  int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState* out) override;
  int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState* out) override;
  int32_t CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState* out) override;
  int32_t CreateInputLayout(const GpuInputElement* elements, uint32_t count, const void* code, std::size_t codeSize,
                            GpuInputLayout* out) override;
  int32_t CreateVertexShader(const void* code, std::size_t codeSize, GpuVertexShader* out) override;
  int32_t CreatePixelShader(const void* code, std::size_t codeSize, GpuPixelShader* out) override;
  int32_t CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* levels) override;
  int32_t CheckFormatSupport(GpuFormat format, uint32_t* support) override;
  int32_t ReleaseObject(uint64_t handle) override;

  int32_t GetAdapterDesc(GpuAdapterDesc* out) override;
  int32_t EnumOutputs(uint32_t index, GpuOutput* out) override;
  int32_t GetOutputDesc(GpuOutput output, GpuOutputDesc* out) override;
  int32_t WaitForVBlank(GpuOutput output) override;
  int32_t CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain* out) override;
  int32_t ResizeBuffers(GpuSwapChain chain, uint32_t bufferCount, uint32_t width, uint32_t height, GpuFormat format,
                        uint32_t flags) override;
  int32_t SetFullscreenState(GpuSwapChain chain, bool fullscreen) override;
  int32_t GetBuffer(GpuSwapChain chain, uint32_t index, GpuTexture2D* out) override;
  int32_t Present(GpuSwapChain chain, uint32_t syncInterval, uint32_t flags) override;
  int32_t GetContainingOutput(GpuSwapChain chain, GpuOutput* out) override;

  int32_t IASetInputLayout(GpuInputLayout layout) override;
  int32_t IASetPrimitiveTopology(GpuTopology topology) override;
  int32_t IASetVertexBuffer(GpuBuffer buffer, uint32_t stride, uint32_t offset) override;
  int32_t VSSetShader(GpuVertexShader shader) override;
  int32_t PSSetShader(GpuPixelShader shader) override;
  int32_t VSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) override;
  int32_t PSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) override;
  int32_t PSSetShaderResources(uint32_t startSlot, uint32_t count, const GpuShaderResourceView* views) override;
  int32_t PSSetSamplers(uint32_t startSlot, uint32_t count, const GpuSamplerState* samplers) override;
  int32_t OMSetRenderTargets(uint32_t count, const GpuRenderTargetView* views, GpuDepthStencilView depth) override;
  int32_t OMSetBlendState(GpuBlendState state, const float blendFactor[4], uint32_t sampleMask) override;
  int32_t OMSetDepthStencilState(GpuDepthStencilState state, uint32_t stencilRef) override;
  int32_t RSSetState(GpuRasterizerState state) override;
  int32_t RSSetViewports(uint32_t count, const GpuViewport* viewports) override;
  int32_t RSSetScissorRects(uint32_t count, const GpuRect* rects) override;
  int32_t ClearRenderTargetView(GpuRenderTargetView view, const float rgba[4]) override;
  int32_t ClearDepthStencilView(GpuDepthStencilView view, uint32_t flags, float depth, uint8_t stencil) override;
  int32_t Draw(uint32_t vertexCount, uint32_t startVertex) override;
  int32_t UpdateSubresource(GpuResource resource, uint32_t subresource, const GpuBox* box, const void* data,
                            uint32_t rowPitch, uint32_t depthPitch) override;
  int32_t CopyResource(GpuResource destination, GpuResource source) override;
  int32_t CopySubresourceRegion(GpuResource destination, uint32_t destSubresource, uint32_t x, uint32_t y, uint32_t z,
                                GpuResource source, uint32_t sourceSubresource, const GpuBox* sourceBox) override;
  int32_t ResolveSubresource(GpuTexture2D destination, uint32_t destSubresource, GpuTexture2D source,
                             uint32_t sourceSubresource, GpuFormat format) override;
  int32_t Map(GpuResource resource, uint32_t subresource, GpuMapType type, uint32_t flags,
              GpuMappedSubresource* out) override;
  int32_t Unmap(GpuResource resource, uint32_t subresource) override;
  int32_t Flush() override;

  // ---- shared by the source files ----------------------------------------------
  gpugl::GLObj* Find(uint64_t handle, GpuObjectKind kind);
  template <typename T>
  T* Get(uint64_t handle, GpuObjectKind kind) {
    return static_cast<T*>(Find(handle, kind));
  }
  gpugl::GLObj* Object(uint32_t id) const {
    const auto it = m_objects.find(id);
    return id != 0 && it != m_objects.end() ? it->second.get() : nullptr;
  }
  template <typename T>
  T* ObjectAs(uint32_t id) const {
    return static_cast<T*>(Object(id));
  }
  uint64_t Add(std::unique_ptr<gpugl::GLObj> obj, GpuObjectKind kind);
  void AddInner(uint32_t id);
  void DropInner(uint32_t id);
  void Bind(uint32_t* slot, uint32_t id) {
    if (*slot == id) return;
    AddInner(id);
    const uint32_t old = *slot;
    *slot = id;
    DropInner(old);
  }
  int32_t Refuse(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // GL state from the bound objects.
  void ApplyBlend();
  void ApplyDepthStencil();
  void ApplyRasterizer();
  void ApplyViewportScissor();
  void AttachTargets();
  // Reads a whole level of a GL texture as D3D-layout bytes.
  bool ReadLevel(gpugl::GLTextureObj* texture, uint32_t level, std::vector<uint8_t>* out);
  // Writes rows of D3D-layout bytes into a GL texture region.
  void WriteRegion(gpugl::GLTextureObj* texture, uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                   const uint8_t* data, uint32_t rowPitch);
  gpugl::GLProgram* ProgramFor(uint32_t vs, uint32_t ps);
  void DestroyObject(uint32_t id);
  uint32_t MakeChainBuffer(uint32_t width, uint32_t height, GpuFormat format);

  std::unique_ptr<Context> m_context;
  GpuDriverType m_driver;
  GpuFeatureLevel m_level;
  uint32_t m_generation;
  int32_t m_removed = kGpuOk;
  std::string m_renderer;
  bool m_s3tc = false, m_bptc = false, m_anisotropy = false;
  int32_t m_maxSamples = 1;
  std::unordered_map<uint32_t, std::unique_ptr<gpugl::GLObj>> m_objects;
  uint32_t m_nextId = 1;
  gpugl::GLBindings m_ctx;
  std::map<uint64_t, gpugl::GLProgram> m_programs;
  GLuint m_vao = 0, m_drawFbo = 0, m_scratchFbo = 0, m_scratchFbo2 = 0, m_defaultSampler = 0;
  bool m_inputDirty = true;
  uint64_t m_pointerBase = 0;  // the byte base the attribute pointers were set from
  uint32_t m_linkedVs = 0, m_linkedPs = 0;
};

// The context of one device: made current on entry, gone on loss.
struct CGpuGLDevice::Context {
  virtual ~Context() = default;
  virtual bool MakeCurrent() = 0;
  virtual void Swap() = 0;
  virtual bool HasWindow() const = 0;
  virtual bool SetFullscreen(bool fullscreen) = 0;
};

// Every call of a device whose context is lost fails the same way.
#define GL_ENTER()                             \
  do {                                         \
    if (!Enter()) return kGpuErrDeviceRemoved; \
  } while (0)

// Creates the context for the next device: the chosen window's, or
// surfaceless. Null (reason in *why) when none of GL 3.3 core can be made.
std::unique_ptr<CGpuGLDevice::Context> GpuGL_MakeContext(std::string* why);
// Present: the chain buffer's GL texture drawn into the window, rows flipped
// to the window's bottom-up order.
void GpuGL_PresentToWindow(GLuint readFbo, uint32_t width, uint32_t height);
