// Backend choice and the device generation. The generation only grows, so a
// number stored beside device objects tells at once whether they belong to the
// device in use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Backend.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"

GpuDevice::~GpuDevice() = default;

namespace {

uint32_t g_generation = 0;
GpuCreateDeviceFn g_glCreate = nullptr;

GpuBackendKind ChooseGpuBackend() {
  if (Platform_Backend() == PlatformBackend::Desktop) return GpuBackendKind::GL;
  const char* env = std::getenv("ENGINE_GPU");
  GpuBackendKind kind = GpuBackendKind::Recording;
  if (env != nullptr && *env != '\0' && !Gpu_ParseBackendName(env, &kind)) {
    Platform_ConsolePrintf(PlatformConsole::Error, "Warning: unknown ENGINE_GPU \"%s\", using the recording device\n",
                           env);
    kind = GpuBackendKind::Recording;
  }
  return kind;
}

}  // namespace

bool Gpu_ParseBackendName(const char* name, GpuBackendKind* out) {
  if (name == nullptr) return false;
  if (std::strcmp(name, "record") == 0) {
    *out = GpuBackendKind::Recording;
    return true;
  }
  if (std::strcmp(name, "gl") == 0) {
    *out = GpuBackendKind::GL;
    return true;
  }
  return false;
}

// Read at each device creation: a process that runs several games one after
// another (the scenario tests) may draw each with another device.
GpuBackendKind Gpu_BackendKind() { return ChooseGpuBackend(); }

const char* Gpu_BackendName(GpuBackendKind kind) { return kind == GpuBackendKind::GL ? "gl" : "record"; }

void Gpu_InstallBackend(GpuBackendKind kind, GpuCreateDeviceFn create) {
  if (kind == GpuBackendKind::GL) g_glCreate = create;
}

int32_t Gpu_CreateDevice(GpuDriverType driver, uint32_t flags, const GpuFeatureLevel* levels, uint32_t levelCount,
                         std::unique_ptr<GpuDevice>* out, GpuFeatureLevel* outLevel) {
  if (Gpu_BackendKind() == GpuBackendKind::GL) {
    if (g_glCreate != nullptr) return g_glCreate(driver, flags, levels, levelCount, out, outLevel);
    // Until a GL backend is installed the recording device stands in, so a
    // build without one still starts.
    static bool warned = false;
    if (!warned) {
      warned = true;
      Platform_ConsoleWrite(PlatformConsole::Error,
                            "Warning: no GL device in this build, using the recording device\n");
    }
  }
  return GpuRecord_CreateDevice(driver, flags, levels, levelCount, out, outLevel);
}

uint32_t Gpu_DeviceGeneration() { return g_generation; }

uint32_t Gpu_NextDeviceGeneration() {
  // Handles keep 24 bits of it; wrapping past that would take 16 million
  // device creations.
  g_generation = (g_generation + 1) & 0xFFFFFF;
  if (g_generation == 0) g_generation = 1;
  return g_generation;
}
