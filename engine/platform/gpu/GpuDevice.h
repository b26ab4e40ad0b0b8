// The one graphics device interface of the engine: a device and its immediate
// context in one object, shaped like the Direct3D 11 subset the graphics code
// calls. Objects are typed handles, never pointers: a handle carries the
// generation of the device that made it, so a handle kept across a device
// re-creation is refused instead of naming some other object. Every call
// returns a result code with Direct3D's numbering (GpuTypes.h); a failed
// creation leaves a null handle. A device is used from one thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/platform/gpu/GpuTypes.h"

enum class GpuObjectKind : uint8_t {
  None = 0,
  Buffer,
  Texture2D,
  ShaderResourceView,
  RenderTargetView,
  DepthStencilView,
  BlendState,
  DepthStencilState,
  RasterizerState,
  SamplerState,
  InputLayout,
  VertexShader,
  PixelShader,
  SwapChain,
  Output,
};

// Handle layout: bits 0-31 object id (never reused on one device), 32-39 the
// kind, 40-63 the device generation. 0 is the null handle.
inline uint32_t GpuHandle_Id(uint64_t value) { return static_cast<uint32_t>(value); }
inline GpuObjectKind GpuHandle_Kind(uint64_t value) { return static_cast<GpuObjectKind>((value >> 32) & 0xFF); }
inline uint32_t GpuHandle_Generation(uint64_t value) { return static_cast<uint32_t>(value >> 40); }
inline uint64_t GpuHandle_Make(uint32_t generation, GpuObjectKind kind, uint32_t id) {
  return (static_cast<uint64_t>(generation & 0xFFFFFF) << 40) | (static_cast<uint64_t>(kind) << 32) | id;
}

template <GpuObjectKind K>
struct GpuHandle {
  static constexpr GpuObjectKind kKind = K;
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const GpuHandle&) const = default;
};

using GpuBuffer = GpuHandle<GpuObjectKind::Buffer>;
using GpuTexture2D = GpuHandle<GpuObjectKind::Texture2D>;
using GpuShaderResourceView = GpuHandle<GpuObjectKind::ShaderResourceView>;
using GpuRenderTargetView = GpuHandle<GpuObjectKind::RenderTargetView>;
using GpuDepthStencilView = GpuHandle<GpuObjectKind::DepthStencilView>;
using GpuBlendState = GpuHandle<GpuObjectKind::BlendState>;
using GpuDepthStencilState = GpuHandle<GpuObjectKind::DepthStencilState>;
using GpuRasterizerState = GpuHandle<GpuObjectKind::RasterizerState>;
using GpuSamplerState = GpuHandle<GpuObjectKind::SamplerState>;
using GpuInputLayout = GpuHandle<GpuObjectKind::InputLayout>;
using GpuVertexShader = GpuHandle<GpuObjectKind::VertexShader>;
using GpuPixelShader = GpuHandle<GpuObjectKind::PixelShader>;
using GpuSwapChain = GpuHandle<GpuObjectKind::SwapChain>;
using GpuOutput = GpuHandle<GpuObjectKind::Output>;

// A buffer or a texture, for the calls that take either.
struct GpuResource {
  uint64_t value = 0;
  GpuResource() = default;
  GpuResource(GpuBuffer buffer) : value(buffer.value) {}       // NOLINT: implicit on purpose
  GpuResource(GpuTexture2D texture) : value(texture.value) {}  // NOLINT: implicit on purpose
  explicit operator bool() const { return value != 0; }
};

class GpuDevice {
 public:
  virtual ~GpuDevice();

  // ---- the device --------------------------------------------------------------
  virtual GpuFeatureLevel FeatureLevel() const = 0;
  virtual GpuDriverType DriverType() const = 0;
  // The generation this device was created with (Gpu_DeviceGeneration()).
  virtual uint32_t Generation() const = 0;
  // kGpuOk while the device works, else why it was lost.
  virtual int32_t GetDeviceRemovedReason() const = 0;

  // Initial data: one entry per mip level for textures, one for buffers.
  virtual int32_t CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* init, GpuBuffer* out) = 0;
  virtual int32_t CreateTexture2D(const GpuTexture2DDesc& desc, const GpuSubresourceData* init, GpuTexture2D* out) = 0;
  // A null description takes the texture's own format, dimension and levels.
  virtual int32_t CreateShaderResourceView(GpuTexture2D texture, const GpuShaderResourceViewDesc* desc,
                                           GpuShaderResourceView* out) = 0;
  virtual int32_t CreateRenderTargetView(GpuTexture2D texture, const GpuRenderTargetViewDesc* desc,
                                         GpuRenderTargetView* out) = 0;
  virtual int32_t CreateDepthStencilView(GpuTexture2D texture, const GpuDepthStencilViewDesc* desc,
                                         GpuDepthStencilView* out) = 0;
  virtual int32_t CreateBlendState(const GpuBlendDesc& desc, GpuBlendState* out) = 0;
  virtual int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState* out) = 0;
  virtual int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState* out) = 0;
  virtual int32_t CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState* out) = 0;
  // Shaders take our shader code blobs (GpuShaderCode.h). A layout is checked
  // against the input signature of the vertex shader code it is given: every
  // input the shader reads needs an element; extra elements are allowed.
  virtual int32_t CreateInputLayout(const GpuInputElement* elements, uint32_t count, const void* code,
                                    std::size_t codeSize, GpuInputLayout* out) = 0;
  virtual int32_t CreateVertexShader(const void* code, std::size_t codeSize, GpuVertexShader* out) = 0;
  virtual int32_t CreatePixelShader(const void* code, std::size_t codeSize, GpuPixelShader* out) = 0;

  virtual int32_t CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* levels) = 0;
  // Fails (kGpuErrFail) for a format the device does not know.
  virtual int32_t CheckFormatSupport(GpuFormat format, uint32_t* support) = 0;

  // Drops the caller's reference. A view keeps its texture alive, the swap
  // chain its buffers and the context whatever is bound, as on Direct3D.
  virtual int32_t ReleaseObject(uint64_t handle) = 0;
  template <GpuObjectKind K>
  int32_t Release(GpuHandle<K> handle) {
    return ReleaseObject(handle.value);
  }

  // ---- adapter, outputs and the swap chain ------------------------------------------
  virtual int32_t GetAdapterDesc(GpuAdapterDesc* out) = 0;
  // kGpuErrNotFound past the last output.
  virtual int32_t EnumOutputs(uint32_t index, GpuOutput* out) = 0;
  virtual int32_t GetOutputDesc(GpuOutput output, GpuOutputDesc* out) = 0;
  // Blocks until the output's next vertical blank.
  virtual int32_t WaitForVBlank(GpuOutput output) = 0;

  // A windowed-off request while full screen is unavailable answers
  // kGpuStatusOccluded and the chain stays windowed.
  virtual int32_t CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain* out) = 0;
  // Fails with kGpuErrInvalidCall while anyone but the chain holds a buffer
  // (a view, a binding or a handle from GetBuffer).
  virtual int32_t ResizeBuffers(GpuSwapChain chain, uint32_t bufferCount, uint32_t width, uint32_t height,
                                GpuFormat format, uint32_t flags) = 0;
  virtual int32_t SetFullscreenState(GpuSwapChain chain, bool fullscreen) = 0;
  virtual int32_t GetBuffer(GpuSwapChain chain, uint32_t index, GpuTexture2D* out) = 0;
  virtual int32_t Present(GpuSwapChain chain, uint32_t syncInterval, uint32_t flags) = 0;
  virtual int32_t GetContainingOutput(GpuSwapChain chain, GpuOutput* out) = 0;

  // ---- the immediate context ----------------------------------------------------------
  virtual int32_t IASetInputLayout(GpuInputLayout layout) = 0;
  virtual int32_t IASetPrimitiveTopology(GpuTopology topology) = 0;
  // Vertex buffer slot 0, the only one the engine uses.
  virtual int32_t IASetVertexBuffer(GpuBuffer buffer, uint32_t stride, uint32_t offset) = 0;
  virtual int32_t VSSetShader(GpuVertexShader shader) = 0;
  virtual int32_t PSSetShader(GpuPixelShader shader) = 0;
  virtual int32_t VSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) = 0;
  virtual int32_t PSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) = 0;
  virtual int32_t PSSetShaderResources(uint32_t startSlot, uint32_t count, const GpuShaderResourceView* views) = 0;
  virtual int32_t PSSetSamplers(uint32_t startSlot, uint32_t count, const GpuSamplerState* samplers) = 0;
  // Up to four colour targets and one depth target; all of one size.
  virtual int32_t OMSetRenderTargets(uint32_t count, const GpuRenderTargetView* views, GpuDepthStencilView depth) = 0;
  // A null state object selects the default description.
  virtual int32_t OMSetBlendState(GpuBlendState state, const float blendFactor[4], uint32_t sampleMask) = 0;
  virtual int32_t OMSetDepthStencilState(GpuDepthStencilState state, uint32_t stencilRef) = 0;
  virtual int32_t RSSetState(GpuRasterizerState state) = 0;
  virtual int32_t RSSetViewports(uint32_t count, const GpuViewport* viewports) = 0;
  virtual int32_t RSSetScissorRects(uint32_t count, const GpuRect* rects) = 0;

  virtual int32_t ClearRenderTargetView(GpuRenderTargetView view, const float rgba[4]) = 0;
  virtual int32_t ClearDepthStencilView(GpuDepthStencilView view, uint32_t flags, float depth, uint8_t stencil) = 0;
  virtual int32_t Draw(uint32_t vertexCount, uint32_t startVertex) = 0;

  // Default-usage resources only. A null box is the whole sub-resource; for a
  // buffer the box counts bytes. Compressed formats take pitches in blocks.
  virtual int32_t UpdateSubresource(GpuResource resource, uint32_t subresource, const GpuBox* box, const void* data,
                                    uint32_t rowPitch, uint32_t depthPitch) = 0;
  virtual int32_t CopyResource(GpuResource destination, GpuResource source) = 0;
  virtual int32_t CopySubresourceRegion(GpuResource destination, uint32_t destSubresource, uint32_t x, uint32_t y,
                                        uint32_t z, GpuResource source, uint32_t sourceSubresource,
                                        const GpuBox* sourceBox) = 0;
  virtual int32_t ResolveSubresource(GpuTexture2D destination, uint32_t destSubresource, GpuTexture2D source,
                                     uint32_t sourceSubresource, GpuFormat format) = 0;
  virtual int32_t Map(GpuResource resource, uint32_t subresource, GpuMapType type, uint32_t flags,
                      GpuMappedSubresource* out) = 0;
  virtual int32_t Unmap(GpuResource resource, uint32_t subresource) = 0;
  virtual int32_t Flush() = 0;
};

// ---- creating a device ----------------------------------------------------------------
// Which implementation Gpu_CreateDevice uses: the recording device unless
// ENGINE_GPU=gl under the headless backend; always GL on the desktop.
enum class GpuBackendKind { Recording, GL };

bool Gpu_ParseBackendName(const char* name, GpuBackendKind* out);
GpuBackendKind Gpu_BackendKind();
const char* Gpu_BackendName(GpuBackendKind kind);

using GpuCreateDeviceFn = int32_t (*)(GpuDriverType driver, uint32_t flags, const GpuFeatureLevel* levels,
                                      uint32_t levelCount, std::unique_ptr<GpuDevice>* out, GpuFeatureLevel* outLevel);

// Installs the creator of a backend (the GL backend's registration does this).
// The recording creator is always present.
void Gpu_InstallBackend(GpuBackendKind kind, GpuCreateDeviceFn create);

// Creates a device on the chosen backend for one driver type. levels may be
// null for the default list (11_0 down to 9_1). On success the device's
// generation is higher than that of every device created before.
int32_t Gpu_CreateDevice(GpuDriverType driver, uint32_t flags, const GpuFeatureLevel* levels, uint32_t levelCount,
                         std::unique_ptr<GpuDevice>* out, GpuFeatureLevel* outLevel);

// The generation of the most recently created device (0 before any), and the
// step that every backend's creation takes to get the next one.
uint32_t Gpu_DeviceGeneration();
uint32_t Gpu_NextDeviceGeneration();
