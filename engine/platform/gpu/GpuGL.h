// The OpenGL backend of GpuDevice: OpenGL 3.3 core plus clip control and
// image copies, on an EGL surfaceless context (headless pixel tests) or on an
// SDL2 window's context (players). Direct3D's conventions are translated
// inside it, so graphics code sees the same device on every backend: rows
// are stored top row first everywhere and clip space is flipped at the
// rasteriser, never in shaders or by copying rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/gpu/GpuDevice.h"

// Installs the GL creator as the GL backend (idempotent). Does nothing in a
// build without GL.
void GpuGL_Register();

// The GL backend's creator. kGpuErrUnsupported when no context of the needed
// version can be made (the reason goes to the error console).
int32_t GpuGL_CreateDevice(GpuDriverType driver, uint32_t flags, const GpuFeatureLevel* levels, uint32_t levelCount,
                           std::unique_ptr<GpuDevice>* out, GpuFeatureLevel* outLevel);

// The SDL_Window the next device draws into; null (the start) for a
// surfaceless context. The window layer calls this before device creation;
// a swap chain then presents to that window.
void GpuGL_UseWindow(void* sdlWindow);

// Whether a GL device can be created on this machine; why not in *why.
bool GpuGL_Available(std::string* why);

// Loses a GL device's context as a driver reset would: its objects are gone
// and every later call answers kGpuErrDeviceRemoved (Present answers it too,
// which is how the engine notices). False for a device that is not GL.
bool GpuGL_ForceContextLoss(GpuDevice* device);

// The GL renderer's name ("" for a device that is not GL).
std::string GpuGL_RendererName(GpuDevice* device);
