// The graphics device and the display: one device, one swap chain and the
// frame pacing state, process-wide. "Graphics valid" is true exactly while
// the device and its GPU resources exist; everything that touches GPU objects
// checks GR_Device() or the flag first. A lost device is recreated within the
// call that notices it, so callers never see a half-built device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/gpu/GpuDevice.h"

struct RValue;

constexpr uint32_t kGR_FlagFullscreen = 1u << 0;
constexpr uint32_t kGR_FlagVsync = 1u << 1;
constexpr uint32_t kGR_FlagInterpolate = 1u << 3;
constexpr uint32_t kGR_FlagKeepAspect = 1u << 4;
constexpr uint32_t kGR_FlagShowOnce = 1u << 14;

constexpr int kGR_VBlankSamples = 60;

struct GR_DisplayModule {
  std::unique_ptr<GpuDevice> device;
  GpuSwapChain swapChain;
  GpuTexture2D backBuffer;
  GpuRenderTargetView backBufferView;
  GpuFeatureLevel featureLevel = kGpuLevel9_1;
  GpuDriverType driverType = kGpuDriverHardware;
  GpuAdapterDesc adapter;
  uintptr_t window = 0;
  uint32_t flags = 0;
  int32_t swapWidth = 0, swapHeight = 0;
  int32_t clientWidth = 0, clientHeight = 0;
  int32_t renderWidth = 0, renderHeight = 0;
  int32_t outputWidth = 0, outputHeight = 0;
  bool deviceLostReported = false;
  bool graphicsValid = false;
  bool vsync = false;
  bool interpolate = false;
  bool keepAspect = false;
  uint32_t antialiasMask = 0;
  int32_t antialias = 0;
  int32_t frameBegun = 0;
  int32_t framesPresented = 0;
  bool windowShown = false;
  bool vsyncTimingFailed = false;
  int64_t vblankSamples[kGR_VBlankSamples] = {};
  int32_t writeIndex = 0, readIndex = 0, lateCount = 0;
  int64_t lastTime = -1, previousLastTime = -1;
  int64_t drift = 0;
  int64_t vsyncWaitTime = 0, presentTime = 0;
  float dwmRefreshRate = 60.0f, refreshRate = 60.0f;
  int32_t monitor = -1;
  int32_t whiteTexture = -1;
};

// The module state; for the display code of the window size and display
// queries, and for tests.
GR_DisplayModule& GR_Display();
GpuDevice* GR_Device();
// Back to the state before start-up; releases a device that is still held.
void GR_DisplayResetForTests();

bool GR_D3D_Init(uintptr_t window, int32_t width, int32_t height, uint32_t flags);
bool GR_CreateDisplay(uintptr_t window, int32_t width, int32_t height, uint32_t flags);
bool GR_CreateDevice();
// Our start-up line naming the device in use: recording, or OpenGL with the
// driver's renderer string.
std::string GR_DeviceLine(GpuDevice* device);
void GR_CreateSwapChain(uintptr_t window, int32_t width, int32_t height, uint32_t flags);
void GR_ResetDevice();
void GR_ReleaseDevice();
void GR_D3D_Finish();

bool Start_Frame();
bool End_Frame(bool present);
bool GR_Present();
// Draws the finished frame from the screen texture onto the back buffer.
void GR_BlitScreenToBackBuffer();
// The screen texture's pixel at (x, y) as a value; real 0 and false when it
// cannot be read.
bool GR_Screen_GetPixel(int32_t x, int32_t y, RValue* out);
bool GR_VSyncWait();

// Reports a failed call: a message box per failure, nothing once a lost
// device has been reported.
void GR_CheckHResult(int32_t result, const char* call, const char* path, int line);

void GR_SetRenderSize(int32_t width, int32_t height);
void GR_GetRenderSize(int32_t* width, int32_t* height);
void GR_SetAntialias(int32_t level);
void GR_SetVsync(bool vsync);
bool GR_ShadersSupported();
void GR_BeforeModalDialog();
void GR_InitHook();
void GR_BeforeRelaunch();
