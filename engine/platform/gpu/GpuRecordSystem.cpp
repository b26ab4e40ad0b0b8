// What stands for the machine under the recording device: which drivers and
// feature levels exist, multisample and format support, and the schedule of
// injected failures. Process-wide, like the hardware it models; tests reset it.
#include <vector>

#include "engine/platform/gpu/GpuDisplay.h"
#include "engine/platform/gpu/GpuRecorderImpl.h"

namespace {

struct Injection {
  GpuCall call;
  uint32_t remaining;  // calls of that kind still to pass before the failing one
  int32_t code;
};

struct System {
  GpuRecordConfig config;
  std::vector<Injection> injections;
};

System& TheSystem() {
  static System system;
  return system;
}

const char* const kCallNames[] = {
    "CreateDevice",
    "CreateBuffer",
    "CreateTexture2D",
    "CreateShaderResourceView",
    "CreateRenderTargetView",
    "CreateDepthStencilView",
    "CreateBlendState",
    "CreateDepthStencilState",
    "CreateRasterizerState",
    "CreateSamplerState",
    "CreateInputLayout",
    "CreateVertexShader",
    "CreatePixelShader",
    "CheckMultisampleQualityLevels",
    "CheckFormatSupport",
    "CreateSwapChain",
    "ResizeBuffers",
    "SetFullscreenState",
    "GetBuffer",
    "Present",
    "GetContainingOutput",
    "WaitForVBlank",
    "Map",
};
static_assert(sizeof(kCallNames) / sizeof(kCallNames[0]) == static_cast<size_t>(GpuCall::Count));

const GpuFeatureLevel kDefaultLevels[] = {kGpuLevel11_0, kGpuLevel10_1, kGpuLevel10_0,
                                          kGpuLevel9_3,  kGpuLevel9_2,  kGpuLevel9_1};

bool KnownLevel(GpuFeatureLevel level) {
  switch (level) {
    case kGpuLevel9_1:
    case kGpuLevel9_2:
    case kGpuLevel9_3:
    case kGpuLevel10_0:
    case kGpuLevel10_1:
    case kGpuLevel11_0:
    case kGpuLevel11_1:
      return true;
  }
  return false;
}

}  // namespace

const char* GpuCall_Name(GpuCall call) {
  const auto index = static_cast<size_t>(call);
  return index < static_cast<size_t>(GpuCall::Count) ? kCallNames[index] : "?";
}

GpuRecordConfig& GpuRecord_Config() { return TheSystem().config; }

void GpuRecord_Reset() {
  TheSystem() = System();
  GpuDisplay_Reset();
}

void GpuRecord_InjectFailure(GpuCall call, uint32_t nth, int32_t code) {
  if (nth == 0) nth = 1;
  TheSystem().injections.push_back({call, nth - 1, code});
}

// Counts one call of that kind against every pending injection; answers the
// code of the first that comes due (each injection fires once).
int32_t GpuRecord_TakeInjected(GpuCall call) {
  std::vector<Injection>& list = TheSystem().injections;
  int32_t code = kGpuOk;
  for (size_t i = 0; i < list.size();) {
    if (list[i].call != call) {
      ++i;
      continue;
    }
    if (list[i].remaining > 0) {
      --list[i].remaining;
      ++i;
      continue;
    }
    if (code == kGpuOk) code = list[i].code;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return code;
}

int32_t GpuRecord_CreateDevice(GpuDriverType driver, uint32_t flags, const GpuFeatureLevel* levels, uint32_t levelCount,
                               std::unique_ptr<GpuDevice>* out, GpuFeatureLevel* outLevel) {
  (void)flags;
  if (out == nullptr) return kGpuErrInvalidArg;
  out->reset();
  if (const int32_t injected = GpuRecord_TakeInjected(GpuCall::CreateDevice); injected != kGpuOk) return injected;
  const GpuRecordConfig& config = GpuRecord_Config();
  if (levels == nullptr) {
    levels = kDefaultLevels;
    levelCount = sizeof(kDefaultLevels) / sizeof(kDefaultLevels[0]);
  }
  if (levelCount == 0) return kGpuErrInvalidArg;
  for (uint32_t i = 0; i < levelCount; ++i) {
    if (!KnownLevel(levels[i])) return kGpuErrInvalidArg;
    if (levels[i] == kGpuLevel11_1 && config.rejectsLevel11_1) return kGpuErrInvalidArg;
  }
  const bool available =
      (driver == kGpuDriverHardware && config.hardwareAvailable) || (driver == kGpuDriverWarp && config.warpAvailable);
  if (!available) return kGpuErrUnsupported;
  // The first level of the caller's list that the driver reaches.
  for (uint32_t i = 0; i < levelCount; ++i) {
    if (levels[i] <= config.maxFeatureLevel) {
      *out = std::make_unique<CGpuRecordingDevice>(driver, levels[i], Gpu_NextDeviceGeneration());
      if (outLevel != nullptr) *outLevel = levels[i];
      return kGpuOk;
    }
  }
  return kGpuErrUnsupported;
}
