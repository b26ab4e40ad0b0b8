// Plain values shared by every GPU backend: result codes, formats and the
// descriptions passed to object creation. All numbering follows the Direct3D 11
// and DXGI conventions (formats, blend factors, comparisons, result codes), so
// graphics code can store and compare the values the device reports without
// translating, and a backend that is not Direct3D translates on its side.
#pragma once

#include <cstdint>

// ---- result codes ----------------------------------------------------------
// Negative means failure. The numbers are Direct3D's so that reports print the
// codes a Windows build would.
constexpr int32_t kGpuOk = 0;
constexpr int32_t kGpuFalse = 1;  // success, "nothing to do"
constexpr int32_t kGpuErrFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kGpuErrInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kGpuErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kGpuErrInvalidCall = static_cast<int32_t>(0x887A0001u);
constexpr int32_t kGpuErrNotFound = static_cast<int32_t>(0x887A0002u);
constexpr int32_t kGpuErrUnsupported = static_cast<int32_t>(0x887A0004u);
constexpr int32_t kGpuErrDeviceRemoved = static_cast<int32_t>(0x887A0005u);
constexpr int32_t kGpuErrDeviceHung = static_cast<int32_t>(0x887A0006u);
constexpr int32_t kGpuErrDeviceReset = static_cast<int32_t>(0x887A0007u);
constexpr int32_t kGpuErrNotCurrentlyAvailable = static_cast<int32_t>(0x887A0022u);
constexpr int32_t kGpuStatusOccluded = 0x087A0001;

inline bool Gpu_Failed(int32_t result) { return result < 0; }

// ---- device creation ---------------------------------------------------------
enum GpuDriverType : int32_t { kGpuDriverHardware = 1, kGpuDriverReference = 2, kGpuDriverWarp = 5 };

enum GpuFeatureLevel : uint32_t {
  kGpuLevel9_1 = 0x9100,
  kGpuLevel9_2 = 0x9200,
  kGpuLevel9_3 = 0x9300,
  kGpuLevel10_0 = 0xA000,
  kGpuLevel10_1 = 0xA100,
  kGpuLevel11_0 = 0xB000,
  kGpuLevel11_1 = 0xB100,
};

constexpr uint32_t kGpuCreateBgraSupport = 0x20;
constexpr uint32_t kGpuCreateVideoSupport = 0x800;

// ---- formats -----------------------------------------------------------------
enum GpuFormat : uint32_t {
  kGpuFormatUnknown = 0,
  kGpuFormatR32G32B32A32Float = 2,
  kGpuFormatR32G32B32Float = 6,
  kGpuFormatR16G16B16A16Float = 10,
  kGpuFormatR32G32Float = 16,
  kGpuFormatR8G8B8A8Unorm = 28,
  kGpuFormatR8G8B8A8Uint = 30,
  kGpuFormatR32Float = 41,
  kGpuFormatR24G8Typeless = 44,
  kGpuFormatD24UnormS8Uint = 45,
  kGpuFormatR24UnormX8Typeless = 46,
  kGpuFormatR8G8Unorm = 49,
  kGpuFormatR16Float = 54,
  kGpuFormatR8Unorm = 61,
  kGpuFormatBC1Unorm = 71,
  kGpuFormatBC2Unorm = 74,
  kGpuFormatBC3Unorm = 77,
  kGpuFormatB8G8R8A8Unorm = 87,
  kGpuFormatBC7Unorm = 98,
  kGpuFormatB4G4R4A4Unorm = 115,
};

// Format support bits answered by CheckFormatSupport.
constexpr uint32_t kGpuSupportBuffer = 0x1;
constexpr uint32_t kGpuSupportVertexBuffer = 0x2;
constexpr uint32_t kGpuSupportTexture2D = 0x20;
constexpr uint32_t kGpuSupportMip = 0x100;
constexpr uint32_t kGpuSupportShaderSample = 0x200;
constexpr uint32_t kGpuSupportRenderTarget = 0x4000;
constexpr uint32_t kGpuSupportBlendable = 0x8000;
constexpr uint32_t kGpuSupportDepthStencil = 0x10000;
constexpr uint32_t kGpuSupportMultisampleResolve = 0x40000;
constexpr uint32_t kGpuSupportCpuLockable = 0x20000;

// ---- resources -----------------------------------------------------------------
enum GpuUsage : uint32_t { kGpuUsageDefault = 0, kGpuUsageImmutable = 1, kGpuUsageDynamic = 2, kGpuUsageStaging = 3 };

constexpr uint32_t kGpuBindVertexBuffer = 0x1;
constexpr uint32_t kGpuBindIndexBuffer = 0x2;
constexpr uint32_t kGpuBindConstantBuffer = 0x4;
constexpr uint32_t kGpuBindShaderResource = 0x8;
constexpr uint32_t kGpuBindRenderTarget = 0x20;
constexpr uint32_t kGpuBindDepthStencil = 0x40;

constexpr uint32_t kGpuCpuAccessWrite = 0x10000;
constexpr uint32_t kGpuCpuAccessRead = 0x20000;

enum GpuMapType : uint32_t {
  kGpuMapRead = 1,
  kGpuMapWrite = 2,
  kGpuMapReadWrite = 3,
  kGpuMapWriteDiscard = 4,
  kGpuMapWriteNoOverwrite = 5,
};

struct GpuBufferDesc {
  uint32_t byteWidth = 0;
  GpuUsage usage = kGpuUsageDefault;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
  uint32_t miscFlags = 0;
  uint32_t structureByteStride = 0;
};

struct GpuSampleDesc {
  uint32_t count = 1;
  uint32_t quality = 0;
};

struct GpuTexture2DDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipLevels = 1;  // 0 asks for the whole chain down to 1 x 1
  uint32_t arraySize = 1;
  GpuFormat format = kGpuFormatUnknown;
  GpuSampleDesc sampleDesc;
  GpuUsage usage = kGpuUsageDefault;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
  uint32_t miscFlags = 0;
};

// Initial contents of one sub-resource.
struct GpuSubresourceData {
  const void* data = nullptr;
  uint32_t rowPitch = 0;
  uint32_t slicePitch = 0;
};

struct GpuMappedSubresource {
  void* data = nullptr;
  uint32_t rowPitch = 0;
  uint32_t depthPitch = 0;
};

// A box of texels or bytes: [left, right) x [top, bottom) x [front, back).
struct GpuBox {
  uint32_t left = 0, top = 0, front = 0;
  uint32_t right = 0, bottom = 1, back = 1;
};

// ---- views ---------------------------------------------------------------------
enum GpuViewDimension : uint32_t { kGpuViewUnknown = 0, kGpuViewTexture2D = 4, kGpuViewTexture2DMS = 6 };

struct GpuShaderResourceViewDesc {
  GpuFormat format = kGpuFormatUnknown;
  GpuViewDimension dimension = kGpuViewTexture2D;
  uint32_t mostDetailedMip = 0;
  uint32_t mipLevels = 0xFFFFFFFFu;  // all levels from the most detailed one
};

struct GpuRenderTargetViewDesc {
  GpuFormat format = kGpuFormatUnknown;
  GpuViewDimension dimension = kGpuViewTexture2D;
  uint32_t mipSlice = 0;
};

// Render-target and depth-stencil view dimensions are numbered apart in
// Direct3D; the depth-stencil ones are 3 (2-D) and 4 (2-D multisampled).
enum GpuDsvDimension : uint32_t { kGpuDsvTexture2D = 3, kGpuDsvTexture2DMS = 4 };

struct GpuDepthStencilViewDesc {
  GpuFormat format = kGpuFormatUnknown;
  GpuDsvDimension dimension = kGpuDsvTexture2D;
  uint32_t mipSlice = 0;
};

constexpr uint32_t kGpuClearDepth = 0x1;
constexpr uint32_t kGpuClearStencil = 0x2;

// ---- state objects ----------------------------------------------------------------
enum GpuBlend : uint32_t {
  kGpuBlendZero = 1,
  kGpuBlendOne = 2,
  kGpuBlendSrcColor = 3,
  kGpuBlendInvSrcColor = 4,
  kGpuBlendSrcAlpha = 5,
  kGpuBlendInvSrcAlpha = 6,
  kGpuBlendDestAlpha = 7,
  kGpuBlendInvDestAlpha = 8,
  kGpuBlendDestColor = 9,
  kGpuBlendInvDestColor = 10,
  kGpuBlendSrcAlphaSat = 11,
  kGpuBlendBlendFactor = 14,
  kGpuBlendInvBlendFactor = 15,
};

enum GpuBlendOp : uint32_t {
  kGpuBlendOpAdd = 1,
  kGpuBlendOpSubtract = 2,
  kGpuBlendOpRevSubtract = 3,
  kGpuBlendOpMin = 4,
  kGpuBlendOpMax = 5,
};

// Only render target 0 is described: independent blending is never used.
struct GpuBlendDesc {
  bool alphaToCoverageEnable = false;
  bool independentBlendEnable = false;
  bool blendEnable = false;
  GpuBlend srcBlend = kGpuBlendOne;
  GpuBlend destBlend = kGpuBlendZero;
  GpuBlendOp blendOp = kGpuBlendOpAdd;
  GpuBlend srcBlendAlpha = kGpuBlendOne;
  GpuBlend destBlendAlpha = kGpuBlendZero;
  GpuBlendOp blendOpAlpha = kGpuBlendOpAdd;
  uint8_t renderTargetWriteMask = 0xF;
};

enum GpuComparison : uint32_t {
  kGpuCompareNever = 1,
  kGpuCompareLess = 2,
  kGpuCompareEqual = 3,
  kGpuCompareLessEqual = 4,
  kGpuCompareGreater = 5,
  kGpuCompareNotEqual = 6,
  kGpuCompareGreaterEqual = 7,
  kGpuCompareAlways = 8,
};

enum GpuStencilOp : uint32_t {
  kGpuStencilKeep = 1,
  kGpuStencilZero = 2,
  kGpuStencilReplace = 3,
  kGpuStencilIncrSat = 4,
  kGpuStencilDecrSat = 5,
  kGpuStencilInvert = 6,
  kGpuStencilIncr = 7,
  kGpuStencilDecr = 8,
};

struct GpuStencilFaceDesc {
  GpuStencilOp failOp = kGpuStencilKeep;
  GpuStencilOp depthFailOp = kGpuStencilKeep;
  GpuStencilOp passOp = kGpuStencilKeep;
  GpuComparison func = kGpuCompareAlways;
};

// Front and back faces always share one description.
struct GpuDepthStencilDesc {
  bool depthEnable = true;
  bool depthWriteAll = true;  // depth write mask: all (true) or zero
  GpuComparison depthFunc = kGpuCompareLess;
  bool stencilEnable = false;
  uint8_t stencilReadMask = 0xFF;
  uint8_t stencilWriteMask = 0xFF;
  GpuStencilFaceDesc face;
};

enum GpuFillMode : uint32_t { kGpuFillWireframe = 2, kGpuFillSolid = 3 };
enum GpuCullMode : uint32_t { kGpuCullNone = 1, kGpuCullFront = 2, kGpuCullBack = 3 };

struct GpuRasterizerDesc {
  GpuFillMode fillMode = kGpuFillSolid;
  GpuCullMode cullMode = kGpuCullBack;
  bool frontCounterClockwise = false;
  int32_t depthBias = 0;
  float depthBiasClamp = 0.0f;
  float slopeScaledDepthBias = 0.0f;
  bool depthClipEnable = true;
  bool scissorEnable = false;
  bool multisampleEnable = false;
  bool antialiasedLineEnable = false;
};

// Filter codes: bit 0x1 mip linear, 0x4 magnification linear, 0x10
// minification linear, 0x55 anisotropic.
constexpr uint32_t kGpuFilterPoint = 0x0;
constexpr uint32_t kGpuFilterLinear = 0x15;
constexpr uint32_t kGpuFilterAnisotropic = 0x55;

enum GpuAddressMode : uint32_t {
  kGpuAddressWrap = 1,
  kGpuAddressMirror = 2,
  kGpuAddressClamp = 3,
  kGpuAddressBorder = 4
};

struct GpuSamplerDesc {
  uint32_t filter = kGpuFilterLinear;
  GpuAddressMode addressU = kGpuAddressClamp;
  GpuAddressMode addressV = kGpuAddressClamp;
  GpuAddressMode addressW = kGpuAddressClamp;
  float mipLodBias = 0.0f;
  uint32_t maxAnisotropy = 1;
  GpuComparison comparisonFunc = kGpuCompareNever;
  float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float minLod = -3.402823466e38f;
  float maxLod = 3.402823466e38f;
};

// ---- input assembly ------------------------------------------------------------
enum GpuTopology : uint32_t {
  kGpuTopologyUndefined = 0,
  kGpuTopologyPointList = 1,
  kGpuTopologyLineList = 2,
  kGpuTopologyLineStrip = 3,
  kGpuTopologyTriangleList = 4,
  kGpuTopologyTriangleStrip = 5,
};

// One vertex element. The semantic name is not owned; the device copies it.
// Only input slot 0 and per-vertex data exist here.
struct GpuInputElement {
  const char* semanticName = nullptr;
  uint32_t semanticIndex = 0;
  GpuFormat format = kGpuFormatUnknown;
  uint32_t inputSlot = 0;
  uint32_t alignedByteOffset = 0;
  uint32_t perInstance = 0;
  uint32_t instanceDataStepRate = 0;
};

struct GpuViewport {
  float topLeftX = 0, topLeftY = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

struct GpuRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// ---- display -------------------------------------------------------------------------
struct GpuRational {
  uint32_t numerator = 0;
  uint32_t denominator = 1;
};

enum GpuSwapEffect : uint32_t { kGpuSwapDiscard = 0, kGpuSwapSequential = 1 };
constexpr uint32_t kGpuUsageRenderTargetOutput = 0x20;
constexpr uint32_t kGpuSwapChainAllowModeSwitch = 2;

struct GpuSwapChainDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  GpuRational refreshRate;
  GpuFormat format = kGpuFormatB8G8R8A8Unorm;
  GpuSampleDesc sampleDesc;
  uint32_t bufferUsage = kGpuUsageRenderTargetOutput;
  uint32_t bufferCount = 1;
  uintptr_t window = 0;  // the platform window the chain presents to
  bool windowed = true;
  GpuSwapEffect swapEffect = kGpuSwapDiscard;
  uint32_t flags = 0;
};

struct GpuAdapterDesc {
  char description[128] = {};
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t subSysId = 0;
  uint32_t revision = 0;
  uint64_t dedicatedVideoMemory = 0;
  uint64_t dedicatedSystemMemory = 0;
  uint64_t sharedSystemMemory = 0;
};

struct GpuOutputDesc {
  char deviceName[32] = {};
  GpuRect desktopCoordinates;
  bool attachedToDesktop = true;
};
