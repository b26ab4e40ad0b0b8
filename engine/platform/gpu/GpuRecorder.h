// The recording device: a GpuDevice that keeps every resource in memory and,
// instead of rasterising, records each draw with a snapshot of everything
// that decides what it would draw. Clears, updates, copies and resolves really
// write texture and buffer memory, so uploaded or cleared data reads back.
//
// It also plays the validation layer: misuse that Direct3D's debug layer
// would report (mapping a default buffer, writing outside a texture, a
// texture bound as a view and a target at once, a layout that does not feed
// the bound shader ...) fails the call with a result code and adds a line to
// ValidationErrors(), so tests catch engine faults.
//
// Snapshots share buffer storage instead of copying it: a map with discard
// and an update of storage a snapshot still holds both move the buffer to
// fresh storage, so a recorded draw keeps exactly the bytes it was given.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/gpu/GpuDevice.h"

// ---- the recording system: configuration and injected failures -----------------
// Device calls that can be made to fail on their n-th occurrence.
enum class GpuCall : uint32_t {
  CreateDevice,
  CreateBuffer,
  CreateTexture2D,
  CreateShaderResourceView,
  CreateRenderTargetView,
  CreateDepthStencilView,
  CreateBlendState,
  CreateDepthStencilState,
  CreateRasterizerState,
  CreateSamplerState,
  CreateInputLayout,
  CreateVertexShader,
  CreatePixelShader,
  CheckMultisampleQualityLevels,
  CheckFormatSupport,
  CreateSwapChain,
  ResizeBuffers,
  SetFullscreenState,
  GetBuffer,
  Present,
  GetContainingOutput,
  WaitForVBlank,
  Map,
  Count
};
const char* GpuCall_Name(GpuCall call);

struct GpuRecordConfig {
  bool hardwareAvailable = true;
  bool warpAvailable = true;
  GpuFeatureLevel maxFeatureLevel = kGpuLevel11_0;
  // An older runtime that refuses, with kGpuErrInvalidArg, any level list
  // naming 11_1.
  bool rejectsLevel11_1 = false;
  // Bit n set: n samples are supported (one quality level) for formats that
  // can be render or depth targets.
  uint32_t multisampleCounts = (1u << 2) | (1u << 4) | (1u << 8);
  // False: resources are kept and calls checked, but no command is recorded
  // (so benchmarks above the device measure themselves, not the recorder).
  bool recordCommands = true;
  // Presented frames a device keeps in its recording besides the one being
  // built (0 keeps all): a long headless run must not hold every frame's
  // vertices.
  uint32_t keepFrames = 4;
  // Per-format support bits replacing the table's (GpuFormat_Info).
  std::map<GpuFormat, uint32_t> formatSupport;
};

// The configuration read by the next device creation and by live devices.
GpuRecordConfig& GpuRecord_Config();
// Default configuration, no pending injected failures, default display.
void GpuRecord_Reset();

// Makes the nth call of that kind from now on (1 = the next one) fail with
// code and a null object; later calls succeed again. Counting spans devices.
void GpuRecord_InjectFailure(GpuCall call, uint32_t nth, int32_t code);

// The recording backend's creator (what Gpu_CreateDevice calls headless).
int32_t GpuRecord_CreateDevice(GpuDriverType driver, uint32_t flags, const GpuFeatureLevel* levels, uint32_t levelCount,
                               std::unique_ptr<GpuDevice>* out, GpuFeatureLevel* outLevel);

// ---- what a recording holds ---------------------------------------------------------
struct GpuRecordElement {
  std::string semantic;
  uint32_t index = 0;
  GpuFormat format = kGpuFormatUnknown;
  uint32_t offset = 0;
};

struct GpuRecordStage {
  uint32_t view = 0;  // object ids; 0 when the slot is empty
  uint32_t texture = 0;
  uint32_t sampler = 0;
  GpuSamplerDesc samplerDesc;
};

// Constant-buffer contents as they were at the draw; shared, never changed.
struct GpuRecordConstants {
  uint32_t buffer = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

constexpr uint32_t kGpuRecordStages = 8;
constexpr uint32_t kGpuRecordConstantSlots = 14;

// Everything bound when a draw was made. Draws in a row with no binding or
// constant change between them share one state block.
struct GpuDrawState {
  uint32_t vertexShader = 0;
  uint32_t pixelShader = 0;
  uint32_t inputLayout = 0;
  std::vector<GpuRecordElement> layout;
  uint32_t vertexBuffer = 0;
  uint32_t stride = 0;

  GpuBlendDesc blend;
  float blendFactor[4] = {};
  uint32_t sampleMask = 0xFFFFFFFFu;
  GpuDepthStencilDesc depthStencil;
  uint32_t stencilRef = 0;
  GpuRasterizerDesc rasterizer;

  GpuRecordStage stages[kGpuRecordStages];
  GpuRecordConstants vsConstants[kGpuRecordConstantSlots];
  GpuRecordConstants psConstants[kGpuRecordConstantSlots];

  uint32_t targets[4] = {};  // render-target view ids
  uint32_t targetTextures[4] = {};
  uint32_t depthView = 0;
  uint32_t depthTexture = 0;
  bool hasViewport = false;
  GpuViewport viewport;
  bool hasScissor = false;
  GpuRect scissor;
};

struct GpuDrawRecord {
  GpuTopology topology = kGpuTopologyUndefined;
  uint32_t vertexCount = 0;
  uint32_t startVertex = 0;
  // The bound vertex buffer's storage as at the draw, and where vertex
  // startVertex lies in it.
  std::shared_ptr<const std::vector<uint8_t>> vertexBytes;
  uint32_t vertexOffset = 0;
  std::shared_ptr<const GpuDrawState> state;

  // The bytes of vertex v (counted from the first drawn vertex) for element e,
  // or null when out of range.
  const uint8_t* ElementBytes(uint32_t v, uint32_t e) const;
  // Element e of vertex v as floats (colours as 0..1, integer formats as their
  // values); returns the number of components.
  uint32_t Decode(uint32_t v, uint32_t e, float out[4]) const;
};

enum class GpuCommandKind : uint8_t { Draw, ClearTarget, ClearDepth, Update, Copy, Resolve, Present };

struct GpuCommand {
  GpuCommandKind kind = GpuCommandKind::Draw;
  uint32_t draw = 0;  // index into Draws() for a draw
  std::string text;   // the dump line of every other command
};

struct GpuSwapChainInfo {
  GpuSwapChainDesc desc;
  uint32_t presents = 0;
  uint32_t lastSyncInterval = 0;
  bool fullscreen = false;
  uint32_t buffer = 0;  // object id of buffer 0
};

class CGpuRecordingDevice final : public GpuDevice {
 public:
  CGpuRecordingDevice(GpuDriverType driver, GpuFeatureLevel level, uint32_t generation);
  ~CGpuRecordingDevice() override;

  // ---- recorder access -----------------------------------------------------------
  const std::vector<GpuCommand>& Commands() const;
  const std::vector<GpuDrawRecord>& Draws() const;
  void ClearRecording();
  const std::vector<std::string>& ValidationErrors() const;
  void ClearValidationErrors();
  // Loses the device: every later call fails with kGpuErrDeviceRemoved and
  // GetDeviceRemovedReason answers reason.
  void Remove(int32_t reason);
  // The whole recording as text; the same command stream gives the same bytes.
  std::string Dump() const;
  // Level contents of a texture (rows of RowBytes, no padding) and buffer
  // contents, read without any call; null for a dead handle.
  const std::vector<uint8_t>* TextureLevel(GpuTexture2D texture, uint32_t level) const;
  const std::vector<uint8_t>* BufferBytes(GpuBuffer buffer) const;
  bool SwapChainInfo(GpuSwapChain chain, GpuSwapChainInfo* out) const;
  // Objects alive (handles and internal references together).
  uint32_t LiveObjects() const;

  // ---- GpuDevice -----------------------------------------------------------------
  GpuFeatureLevel FeatureLevel() const override;
  GpuDriverType DriverType() const override;
  uint32_t Generation() const override;
  int32_t GetDeviceRemovedReason() const override;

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

  struct Impl;

 private:
  std::unique_ptr<Impl> m;
};
