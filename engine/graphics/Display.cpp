// Device creation, the swap chain, present and frame pacing. Pacing keeps its
// error as drift, clamped to one refresh period so a long stall cannot make
// later frames rush; vertical-blank timing is given up when it cannot be
// trusted and tried again when the window reaches another monitor.
#include "engine/graphics/Display.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/View.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuDisplay.h"
#include "engine/platform/gpu/GpuGL.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/run/ViewMapping.h"
#include "engine/value/RValue.h"

namespace {

// Holds the one module record that device creation, present, pacing and teardown work on. As a
// function-local static it is built on first use. GR_DisplayResetForTests assigns a fresh value
// into the same object, so references taken from here stay valid.
GR_DisplayModule& State() {
  static GR_DisplayModule state;
  return state;
}

void Log(const char* text) { Platform_ConsoleWrite(PlatformConsole::Debug, text); }

void Flush() {
  if (GR_Hooks.flushBatch) GR_Hooks.flushBatch();
}

GR_DisplayRecord* Record() { return GR_Hooks.displayRecord ? GR_Hooks.displayRecord() : nullptr; }

// Borderless fullscreen does not count: to the swap chain it is a windowed chain that happens to
// have the monitor's size, so SetFullscreenState(true) is kept for the exclusive mode.
bool FullscreenExclusiveWanted() {
  const GR_DisplayRecord* record = Record();
  return record != nullptr && record->fullscreenWanted && !record->borderless;
}

// The size of the monitor the window is on, as the window code measured it.
void ScreenSize(int32_t* width, int32_t* height) {
  // A record the window code has not measured yet says nothing.
  const GR_DisplayRecord* record = Record();
  if (record != nullptr && record->screenWidth > 0 && record->screenHeight > 0) {
    *width = record->screenWidth;
    *height = record->screenHeight;
    return;
  }
  // A negative window monitor is raised to 0, so the first monitor stands in. If that one cannot
  // be read either, the huge size makes the callers' std::min keep the requested width and height.
  GpuMonitor monitor;
  if (GpuDisplay_GetMonitor(uint32_t(std::max(GpuDisplay_WindowMonitor(), 0)), &monitor)) {
    *width = monitor.rect.right - monitor.rect.left;
    *height = monitor.rect.bottom - monitor.rect.top;
  } else {
    *width = *height = 0x7FFFFFFF;
  }
}

void UnbindTargets(GpuDevice* device) { device->OMSetRenderTargets(0, nullptr, GpuDepthStencilView{}); }

// The view goes before the buffer it looks at. The handles are cleared even without a device, so
// nothing stale survives. A resize must call this first, because DXGI refuses to resize buffers
// that are still referenced.
void ReleaseBackBuffer(GR_DisplayModule& s) {
  if (s.device) {
    if (s.backBufferView) s.device->Release(s.backBufferView);
    if (s.backBuffer) s.device->Release(s.backBuffer);
  }
  s.backBufferView = {};
  s.backBuffer = {};
}

// The samples, both indices and lateCount describe one history and have to be cleared together: a
// lateCount left over from dropped samples would push the next run towards the limit of 10 in
// GR_VSyncWait.
void ResetVBlankRing(GR_DisplayModule& s) {
  std::fill(std::begin(s.vblankSamples), std::end(s.vblankSamples), 0);
  s.writeIndex = s.readIndex = s.lateCount = 0;
}

const char* FileName(const char* path) {
  if (path == nullptr) return "";
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of the failing
// call.
#define GR_CHECK(result, call) GR_CheckHResult((result), (call), __FILE__, __LINE__)

}  // namespace

GR_DisplayModule& GR_Display() { return State(); }
GpuDevice* GR_Device() { return State().device.get(); }

// Releases in dependency order, back buffer, swap chain, then device, because the handles can be
// released only through a device that still exists.
void GR_DisplayResetForTests() {
  GR_DisplayModule& s = State();
  ReleaseBackBuffer(s);
  if (s.device && s.swapChain) s.device->Release(s.swapChain);
  s.device.reset();
  s = GR_DisplayModule();
}

void GR_CheckHResult(int32_t result, const char* call, const char* path, int line) {
  GR_DisplayModule& s = State();
  // Zero and positive codes are successes or plain statuses. Once a lost device has been reported,
  // later failures are dropped until GR_CreateDevice clears the flag, so one loss does not raise a
  // message for each call that fails after it.
  if (result >= 0 || s.deviceLostReported) return;
  // The 256 covers the fixed text and the numbers, and the two variable strings are added by
  // length. snprintf returns the length it wrote, and the resize cuts the padding off so that the
  // tail can be appended directly.
  std::string message(256 + std::strlen(call ? call : "") + std::strlen(FileName(path)), '\0');
  message.resize(size_t(std::snprintf(message.data(), message.size(),
                                      "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                                      uint32_t(result), call ? call : "", line, FileName(path))));
  if (result == kGpuErrDeviceRemoved) {
    s.deviceLostReported = true;
    const int32_t reason = s.device ? s.device->GetDeviceRemovedReason() : kGpuErrDeviceRemoved;
    char tail[64];
    std::snprintf(tail, sizeof tail, "\nDevice lost - reason: 0x%x\n", uint32_t(reason));
    message += tail;
    // A reason that only repeats "removed", which is also what is assumed when there is no device
    // to ask, goes to the debug log without a dialog. A more specific reason falls through and is
    // shown.
    if (reason == kGpuErrDeviceRemoved) {
      Log(message.c_str());
      return;
    }
  }
  GR_BeforeModalDialog();
  if (GR_Hooks.messageBox) {
    GR_Hooks.messageBox(message.c_str());
  } else {
    Platform_ConsoleWrite(PlatformConsole::Error, message.c_str());
    Platform_ConsoleWrite(PlatformConsole::Error, "\n");
  }
}

// Tries the hardware driver and then the software one, and stops at the first that works. The
// result is checked after the loop, so a hardware failure followed by a working software device
// raises no message. The module's device is replaced only on success.
bool GR_CreateDevice() {
  GR_DisplayModule& s = State();
  s.deviceLostReported = false;
  static const GpuFeatureLevel kLevels[] = {kGpuLevel11_1, kGpuLevel11_0, kGpuLevel10_1, kGpuLevel10_0,
                                            kGpuLevel9_3,  kGpuLevel9_2,  kGpuLevel9_1};
  static const GpuDriverType kDrivers[] = {kGpuDriverHardware, kGpuDriverWarp};
  const uint32_t flags = kGpuCreateBgraSupport | kGpuCreateVideoSupport;
  int32_t result = kGpuErrFail;
  std::unique_ptr<GpuDevice> device;
  GpuFeatureLevel level = kGpuLevel9_1;
  GpuDriverType used = kGpuDriverHardware;
  for (GpuDriverType driver : kDrivers) {
    result = Gpu_CreateDevice(driver, flags, kLevels, 7, &device, &level);
    // A runtime without 11_1 refuses the whole list; the rest still works.
    if (result == kGpuErrInvalidArg) result = Gpu_CreateDevice(driver, flags, kLevels + 1, 6, &device, &level);
    used = driver;
    if (!Gpu_Failed(result)) break;
  }
  GR_CHECK(result, "");
  if (Gpu_Failed(result) || !device) return false;
  s.device = std::move(device);
  s.featureLevel = level;
  s.driverType = used;
  switch (used) {
    case kGpuDriverHardware:
      Log("DirectX11: Using hardware device\n");
      break;
    case kGpuDriverWarp:
      Log("DirectX11: Using warp device\n");
      break;
    default:
      Log("DirectX11: Using reference device\n");
      break;
  }
  // The line above names only the driver type; this one names what draws.
  Log(GR_DeviceLine(s.device.get()).c_str());
  return true;
}

std::string GR_DeviceLine(GpuDevice* device) {
  // The recording device is recognised by its type first; after that, a renderer name that is not
  // empty is what identifies an OpenGL device.
  if (dynamic_cast<CGpuRecordingDevice*>(device) != nullptr)
    return "Graphics device: recording (draw commands are recorded, no pixels are drawn)\n";
  const std::string renderer = GpuGL_RendererName(device);
  if (!renderer.empty()) return "Graphics device: OpenGL, renderer \"" + renderer + "\"\n";
  return "Graphics device: none\n";
}

// Builds the chain on the first call and resizes it on later ones; both paths then fetch the back
// buffer again, since its old handles are gone. The window, size and flags are stored up front
// because GR_ResetDevice and GR_Present pass them back in to rebuild the chain.
void GR_CreateSwapChain(uintptr_t window, int32_t width, int32_t height, uint32_t flags) {
  GR_DisplayModule& s = State();
  GpuDevice* device = s.device.get();
  if (device == nullptr) return;
  s.window = window;
  s.flags = flags;
  s.swapWidth = s.clientWidth = width;
  s.swapHeight = s.clientHeight = height;
  // The window's mapping (screen fit, letterbox, GUI) reads the back buffer's
  // size from the run layer; the first chain also sizes the application surface.
  AppSurface_State.displayWidth = width;
  AppSurface_State.displayHeight = height;
  if (!s.swapChain) {
    AppSurface_State.width = AppSurface_State.createdWidth = width;
    AppSurface_State.height = AppSurface_State.createdHeight = height;
  }
  GR_DisplayRecord* record = Record();
  if (s.swapChain) {
    Log("Resizing swap chain...\n");
    // Brackets the resize for the hook's owner. The flag has to be dropped again before the early
    // return below, or it would stay set through the device reset.
    if (GR_Hooks.setInResize) GR_Hooks.setInResize(true);
    UnbindTargets(device);
    ReleaseBackBuffer(s);
    int32_t result =
        device->ResizeBuffers(s.swapChain, 2, uint32_t(width), uint32_t(height), kGpuFormatB8G8R8A8Unorm, 0);
    bool exclusive = false;
    if (FullscreenExclusiveWanted()) {
      result = device->SetFullscreenState(s.swapChain, true);
      // Being occluded is no error here: exclusive stays false and the chain goes on windowed.
      // fullscreenWanted is left set in the record, so the next resize asks for fullscreen again.
      if (result == kGpuErrNotCurrentlyAvailable) {
        Log("Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
      } else {
        exclusive = !Gpu_Failed(result);
      }
    } else {
      device->SetFullscreenState(s.swapChain, false);
    }
    if (record != nullptr) record->exclusiveActive = exclusive;
    // The buffers are sized once more after the mode switch, because changing the fullscreen state
    // can change what the chain needs. This is the result that gets checked.
    result = device->ResizeBuffers(s.swapChain, 2, uint32_t(width), uint32_t(height), kGpuFormatB8G8R8A8Unorm, 0);
    if (GR_Hooks.setInResize) GR_Hooks.setInResize(false);
    // GR_ResetDevice clears the chain and calls this function again, which then takes the creation
    // path. That inner call has already done the steps below, so this one must return.
    if (result == kGpuErrDeviceRemoved) {
      GR_ResetDevice();
      return;
    }
    GR_CHECK(result, "g_SwapChain->ResizeBuffers");
  } else {
    UnbindTargets(device);
    s.backBufferView = {};
    s.backBuffer = {};
    device->Flush();
    GR_CHECK(device->GetAdapterDesc(&s.adapter), "pDXGIAdapter->GetDesc");
    GpuOutput output;
    if (!Gpu_Failed(device->EnumOutputs(0, &output))) {
      GpuOutputDesc desc;
      if (!Gpu_Failed(device->GetOutputDesc(output, &desc))) {
        s.outputWidth = desc.desktopCoordinates.right;
        s.outputHeight = desc.desktopCoordinates.bottom;
      }
      device->Release(output);
    }
    const bool exclusive = FullscreenExclusiveWanted();
    GpuSwapChainDesc desc;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.refreshRate = {0, 1};
    desc.format = kGpuFormatB8G8R8A8Unorm;
    desc.bufferUsage = kGpuUsageRenderTargetOutput;
    desc.bufferCount = 1;
    desc.window = window;
    desc.windowed = !exclusive;
    desc.swapEffect = kGpuSwapDiscard;
    desc.flags = kGpuSwapChainAllowModeSwitch;
    const int32_t result = device->CreateSwapChain(desc, &s.swapChain);
    GR_CHECK(result, "pDXGIFactory->CreateSwapChain");
    if (exclusive) {
      if (result == kGpuStatusOccluded)
        Log("Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
      // Occlusion is tested apart from Gpu_Failed because it is a status and not an error code:
      // the chain exists, but it does not own the screen.
      if (record != nullptr) record->exclusiveActive = result != kGpuStatusOccluded && !Gpu_Failed(result);
    }
    // Alt+Enter is the window code's to handle: nothing to switch off here.
  }
  // Creation may have failed. Everything below needs a chain, and its users must cope with an
  // empty back buffer.
  if (!s.swapChain) return;
  GR_CHECK(device->GetBuffer(s.swapChain, 0, &s.backBuffer), "g_SwapChain->GetBuffer");
  if (s.backBuffer)
    GR_CHECK(device->CreateRenderTargetView(s.backBuffer, nullptr, &s.backBufferView),
             "GR_D3D_Device->CreateRenderTargetView");
  GpuViewport viewport;
  viewport.width = float(width);
  viewport.height = float(height);
  device->RSSetViewports(1, &viewport);
  if (s.backBufferView) {
    // Binding and clearing at once means that the first thing shown is opaque black and not
    // whatever the new buffer held.
    device->OMSetRenderTargets(1, &s.backBufferView, GpuDepthStencilView{});
    const float black[4] = {0, 0, 0, 1};
    device->ClearRenderTargetView(s.backBufferView, black);
  }
  if (GR_Hooks.clearSavedWindowedSize) GR_Hooks.clearSavedWindowedSize();
}

// Settles the fullscreen state first, because GR_CreateSwapChain reads fullscreenWanted and
// borderless from the record to choose an exclusive chain. When the module owns the record the
// flags decide; otherwise the record's own wish does. A wallpaper is forced to windowed.
bool GR_CreateDisplay(uintptr_t window, int32_t width, int32_t height, uint32_t flags) {
  GR_DisplayModule& s = State();
  // The compositor's scheduling switch has no counterpart here.
  GR_DisplayRecord* record = Record();
  const bool owns = GR_Hooks.ownsDisplayRecord && GR_Hooks.ownsDisplayRecord();
  const bool fullscreen = owns ? (flags & kGR_FlagFullscreen) != 0 : record != nullptr && record->fullscreenWanted;
  const bool wallpaper = GR_Hooks.isWallpaper && GR_Hooks.isWallpaper();
  if (!fullscreen || wallpaper) {
    if (record != nullptr) record->fullscreenWanted = record->exclusiveActive = false;
  } else {
    int32_t monitorWidth = width, monitorHeight = height;
    if (!GR_Hooks.monitorSize || !GR_Hooks.monitorSize(&monitorWidth, &monitorHeight)) {
      GpuMonitor monitor;
      if (GpuDisplay_GetMonitor(uint32_t(std::max(GpuDisplay_WindowMonitor(), 0)), &monitor)) {
        monitorWidth = monitor.rect.right - monitor.rect.left;
        monitorHeight = monitor.rect.bottom - monitor.rect.top;
      }
    }
    if (record != nullptr) {
      record->fullscreenWanted = true;
      record->exclusiveActive = !record->borderless;
      record->screenWidth = monitorWidth;
      record->screenHeight = monitorHeight;
    }
    // The requested size is handed over before width and height are overwritten with the monitor's
    // size on the next lines; afterwards it would be lost here.
    if (owns && GR_Hooks.setPendingWindowSize) GR_Hooks.setPendingWindowSize(width, height);
    s.clientWidth = width = monitorWidth;
    s.clientHeight = height = monitorHeight;
  }
  s.antialias = 0;
  s.vsync = (flags & kGR_FlagVsync) != 0;
  // On the desktop the GL device draws in the window's own context, made on
  // the SDL window; headless it has none (the headless handle is only a token).
  GpuGL_UseWindow(Platform_Backend() == PlatformBackend::Desktop ? reinterpret_cast<void*>(window) : nullptr);
  if (!GR_CreateDevice()) return false;
  GR_CreateSwapChain(window, width, height, flags);
  if (GR_Hooks.createGpuResources) GR_Hooks.createGpuResources();
  if (GR_Hooks.markStateObjectsDirty) GR_Hooks.markStateObjectsDirty();
  s.graphicsValid = true;
  s.interpolate = (flags & kGR_FlagInterpolate) != 0;
  s.keepAspect = (flags & kGR_FlagKeepAspect) != 0;
  s.antialiasMask = 0;
  // Bit n of the mask stands for n samples, and it stays set only if both the colour and the depth
  // format support that count. With 2 and 4 supported the mask is 4 + 16 = 20.
  for (uint32_t samples : {2u, 4u, 8u, 16u}) {
    uint32_t levels = 0;
    int32_t result = s.device->CheckMultisampleQualityLevels(kGpuFormatR8G8B8A8Unorm, samples, &levels);
    GR_CHECK(result, "GR_D3D_Device->CheckMultisampleQualityLevels");
    if (!Gpu_Failed(result) && levels > 0) s.antialiasMask |= 1u << samples;
    levels = 0;
    result = s.device->CheckMultisampleQualityLevels(kGpuFormatD24UnormS8Uint, samples, &levels);
    GR_CHECK(result, "GR_D3D_Device->CheckMultisampleQualityLevels");
    if (Gpu_Failed(result) || levels == 0) s.antialiasMask &= ~(1u << samples);
  }
  return true;
}

// Brings up the whole display: pacing is reset, the size clamped to the monitor, the device and
// chain created, then default states, viewport and view set. The states come after the device
// because applying them needs one.
bool GR_D3D_Init(uintptr_t window, int32_t width, int32_t height, uint32_t flags) {
  GR_DisplayModule& s = State();
  // Pacing starts anew with each display: a last frame time left by an
  // earlier game in this process, read on another clock, would make the
  // first waits of this one anything up to a second long.
  s.lastTime = s.previousLastTime = -1;
  s.drift = 0;
  s.vsyncTimingFailed = false;
  ResetVBlankRing(s);
  int32_t screenWidth = 0, screenHeight = 0;
  ScreenSize(&screenWidth, &screenHeight);
  s.renderWidth = std::min(width, screenWidth);
  s.renderHeight = std::min(height, screenHeight);
  // Without a device nothing after this can work: the caller stops start-up.
  if (!GR_CreateDisplay(window, s.renderWidth, s.renderHeight, flags)) return false;
  GR_InitHook();
  if (GR_Hooks.setWorldIdentity) GR_Hooks.setWorldIdentity();
  if (GR_Hooks.textureTableClear) GR_Hooks.textureTableClear();
  RenderStateManager& states = GR_RenderStates();
  states.SetDefaults();
  if (s.device) {
    if (GR_Hooks.resetStateDescriptions) GR_Hooks.resetStateDescriptions();
    if (GR_Hooks.setBlendEnable) GR_Hooks.setBlendEnable(true);
    if (GR_Hooks.setTexture) {
      GR_Hooks.setTexture(0, nullptr);
    } else {
      states.SetTexture(0, nullptr);
    }
    GR_SetTextureInterpolation(s.interpolate);
    Flush();
    states.ApplyDirtyStates();
  }
  if (GR_Hooks.clearTargets) GR_Hooks.clearTargets();
  // Uses the render size, which stays at the clamped request even when fullscreen has enlarged the
  // client area to the whole monitor.
  if (s.device) GR_SetViewport(0, 0, s.renderWidth, s.renderHeight);
  GR_SetView(0, 0, float(s.renderWidth), float(s.renderHeight), 0);
  if (GR_Hooks.overlayInitTiming) GR_Hooks.overlayInitTiming();
  // The -1 test keeps a repeated start from making a second white texture; GR_D3D_Finish sets it
  // back to -1 after freeing it.
  if (s.whiteTexture == -1 && GR_Hooks.textureCreateWhite) s.whiteTexture = GR_Hooks.textureCreateWhite(0xFFFFFFFFu);
  return true;
}

void GR_SetRenderSize(int32_t width, int32_t height) {
  GR_DisplayModule& s = State();
  int32_t screenWidth = 0, screenHeight = 0;
  ScreenSize(&screenWidth, &screenHeight);
  width = std::min(width, screenWidth);
  height = std::min(height, screenHeight);
  if (width == s.renderWidth && height == s.renderHeight) return;
  s.renderWidth = width;
  s.renderHeight = height;
  // Batched drawing was meant for the old viewport and view, so it has to go out before they
  // change.
  Flush();
  GR_SetViewport(0, 0, width, height);
  GR_SetView(0, 0, float(width), float(height), 0);
}

void GR_GetRenderSize(int32_t* width, int32_t* height) {
  *width = State().renderWidth;
  *height = State().renderHeight;
}

void GR_SetAntialias(int32_t level) {
  GR_DisplayModule& s = State();
  // Reads the mask built in GR_CreateDisplay. With a mask of 20, level 4 gives 20 >> 4 = 1 and is
  // kept, while level 3 gives 20 >> 3 = 2, whose low bit is 0, and falls back to 0. The bounds
  // keep the shift count valid.
  const bool supported = level > 0 && level < 32 && (s.antialiasMask >> level & 1) != 0;
  s.antialias = supported ? level : 0;
}

void GR_SetVsync(bool vsync) { State().vsync = vsync; }
bool GR_ShadersSupported() { return true; }
void GR_BeforeModalDialog() {}
void GR_InitHook() {}
void GR_BeforeRelaunch() {}

bool Start_Frame() {
  GR_DisplayModule& s = State();
  if (!s.device) return false;
  // A second call within a frame changes nothing and still succeeds; End_Frame clears the mark.
  if (s.frameBegun != 0) return true;
  if (GR_Hooks.bindStageTextures) GR_Hooks.bindStageTextures();
  if (GR_Hooks.setScreenTarget) GR_Hooks.setScreenTarget();
  s.frameBegun = 1;
  if (GR_Hooks.overlayFrameStart) GR_Hooks.overlayFrameStart();
  return true;
}

bool End_Frame(bool present) {
  GR_DisplayModule& s = State();
  if (!s.device) return false;
  if (s.frameBegun != 0) {
    if (GR_Hooks.overlayFrameEnd) GR_Hooks.overlayFrameEnd();
    Flush();
    if (GR_Hooks.resetFrameCounters) GR_Hooks.resetFrameCounters();
    s.frameBegun = 0;
  }
  if (present) {
    const int64_t start = Platform_ClockNow();
    // Zeroed first because GR_Present sets it on just one of its paths. Subtracting it leaves the
    // cost of presenting alone: 16000 in total with 12000 spent waiting gives a presentTime of
    // 4000.
    s.vsyncWaitTime = 0;
    GR_Present();
    s.presentTime = Platform_ClockNow() - start - s.vsyncWaitTime;
  } else {
    GR_VSyncWait();
    s.presentTime = 0;
  }
  return true;
}

namespace {

int32_t Countdown() { return GR_Hooks.resizeCountdown ? GR_Hooks.resizeCountdown() : 0; }
int32_t TimingMethod() { return GR_Hooks.timingMethod ? GR_Hooks.timingMethod() : 0; }
int32_t PresentInterval() { return GR_Hooks.presentInterval ? GR_Hooks.presentInterval() : 1; }

// The refresh rate from the display model: the compositor runs at the rate of
// the window's monitor, and the display mode reports whole hertz.
void TrackRefreshRate(GR_DisplayModule& s) {
  const int32_t monitorIndex = GpuDisplay_WindowMonitor();
  GpuMonitor monitor;
  const bool known = monitorIndex >= 0 && GpuDisplay_GetMonitor(uint32_t(monitorIndex), &monitor) &&
                     monitor.refresh.numerator != 0 && monitor.refresh.denominator != 0;
  if (known) s.dwmRefreshRate = s.refreshRate = float(monitor.refresh.numerator) / float(monitor.refresh.denominator);
  // Wait times measured on one monitor say nothing about another, so the history is dropped and
  // blank timing gets a new chance.
  if (monitorIndex != s.monitor) {
    s.monitor = monitorIndex;
    s.vsyncTimingFailed = false;
    ResetVBlankRing(s);
  }
  if (known) {
    // Integer division gives whole hertz, and the truncated rate wins when the two differ by over
    // 1%. 60000/1001 is 59.94 against 59, a ratio of 1.016, so 59 is used; 144000/1001 is 143.86
    // against 143, a ratio of 1.006, and stays. A rate below 1 Hz truncates to 0 and is skipped to
    // avoid dividing by it.
    const float frequency = float(monitor.refresh.numerator / monitor.refresh.denominator);
    if (frequency != 0.0f) {
      const float ratio = std::max(frequency, s.refreshRate) / std::min(frequency, s.refreshRate);
      if (ratio > 1.01f) s.refreshRate = frequency;
    }
  }
  // Caps the pacing rate at the monitor's. If the monitor is unknown, both rates keep their
  // previous values.
  if (s.refreshRate >= s.dwmRefreshRate) s.refreshRate = s.dwmRefreshRate;
}

}  // namespace

// The blit is drawn with a viewport of the swap chain's size. The flush has to come before the
// client-size viewport is set, or batched vertices would be drawn with the wrong one.
void GR_BlitScreenToBackBuffer() {
  GR_DisplayModule& s = State();
  GpuDevice* device = s.device.get();
  if (device == nullptr) return;
  if (GR_Hooks.blitBegin) GR_Hooks.blitBegin();
  GpuViewport viewport;
  viewport.width = float(s.swapWidth);
  viewport.height = float(s.swapHeight);
  device->RSSetViewports(1, &viewport);
  if (GR_Hooks.blitDraw) GR_Hooks.blitDraw();
  Flush();
  viewport.width = float(s.clientWidth);
  viewport.height = float(s.clientHeight);
  device->RSSetViewports(1, &viewport);
  if (GR_Hooks.blitEnd) GR_Hooks.blitEnd();
}

bool GR_Screen_GetPixel(int32_t x, int32_t y, RValue* out) {
  GR_DisplayModule& s = State();
  std::vector<uint8_t> pixels;
  GpuFormat delivered = kGpuFormatUnknown;
  // The && chain stops at the first missing part, so the pixel buffer is not touched unless the
  // read delivered bytes. On failure the caller still gets a real 0 in out.
  const bool read = s.device && GR_Hooks.readCurrentTarget &&
                    GR_Hooks.readCurrentTarget(x, y, 1, 1, s.renderWidth, s.renderHeight, kGpuFormatR8G8B8A8Unorm,
                                               &pixels, &delivered) &&
                    !pixels.empty();
  if (read && GR_Hooks.pixelToValue && GR_Hooks.pixelToValue(pixels.data(), delivered, out)) return true;
  RValue_SetReal(out, 0.0);
  return false;
}

// Shows the window on the first call, blits, picks a sync interval, presents and repairs the chain
// or device if that fails. The return value says that a device existed at the start, not that the
// frame reached the screen.
bool GR_Present() {
  GR_DisplayModule& s = State();
  GpuDevice* device = s.device.get();
  if (device == nullptr) return false;
  if (!s.windowShown) {
    s.windowShown = true;
    const int times = (s.flags & kGR_FlagShowOnce) != 0 ? 1 : 10;
    for (int i = 0; i < times; ++i) {
      if (GR_Hooks.showWindow) GR_Hooks.showWindow();
      if (GR_Hooks.pumpMessages) GR_Hooks.pumpMessages();
    }
  }
  if (s.framesPresented == 1) {
    // Forced transitions and cloaking are compositor features: nothing to undo.
    if (GR_DisplayRecord* record = Record()) ++record->shownFrames;
  }
  GR_BlitScreenToBackBuffer();
  // A countdown of exactly 1 skips the present for this frame; the blit above and the rate
  // tracking below still run.
  if (Countdown() != 1) {
    uint32_t interval;
    if (TimingMethod() == 1 && !s.vsyncTimingFailed) {
      const int64_t start = Platform_ClockNow();
      const bool waited = GR_VSyncWait();
      s.vsyncWaitTime = Platform_ClockNow() - start;
      // With PresentInterval() at 0, GR_VSyncWait returns true without sleeping and the interval
      // becomes 0; other values end at 1.
      interval = !waited ? 1 : (PresentInterval() != 0 ? 1 : 0);
    } else if (!s.vsync) {
      interval = 0;
    } else {
      const GR_DisplayRecord* record = Record();
      interval = record != nullptr && record->presentNoWait ? 0 : 1;
    }
    const int32_t result = device->Present(s.swapChain, interval, 0);
    ++s.framesPresented;
    if (result == kGpuErrDeviceRemoved || result == kGpuErrDeviceReset) {
      // This destroys the object that the local device points to, so device must not be used after
      // this line.
      GR_ResetDevice();
    } else if (result == kGpuErrInvalidCall) {
      const GR_DisplayRecord* record = Record();
      // The chain is rebuilt when the application is active or when there is no record to ask.
      // Clock times are in microseconds, so the sleep holds the loop for one second before it
      // tries again.
      if (record == nullptr || record->appActive) {
        GR_CreateSwapChain(s.window, s.swapWidth, s.swapHeight, s.flags);
        if (GR_Hooks.recreateScreenTexture) GR_Hooks.recreateScreenTexture();
        Platform_ClockSleep(1000000);
      }
    } else {
      GR_CHECK(result, "");
    }
  }
  TrackRefreshRate(s);
  return true;
}

// Waits until the next frame is due, then carries the timing error over in drift. Returns false
// after it has slept or when the countdown is at 1, and true when it had nothing to wait for.
bool GR_VSyncWait() {
  GR_DisplayModule& s = State();
  if (TimingMethod() == 2) return true;
  s.previousLastTime = s.lastTime;
  const int64_t now = Platform_ClockNow();
  // The first call has no earlier frame, so the elapsed time counts as 0. previousLastTime is
  // still -1, which keeps drift untouched at the end.
  if (s.lastTime == -1) s.lastTime = now;
  const double fps = GR_Hooks.targetFrameRate ? GR_Hooks.targetFrameRate() : 60.0;
  // A game speed of 0 or less (or absurdly small) paces nothing.
  const int64_t frameTime = fps > 1.0 ? int64_t(1000000.0 / fps) : 0;
  const double period = s.refreshRate > 0.0f ? 1000000.0 / double(s.refreshRate) : 0.0;
  bool result = true;
  if (Countdown() == 1) {
    result = false;
  } else if (PresentInterval() <= 0) {
    result = true;
  } else if (now - s.lastTime - s.drift >= frameTime) {
    result = true;
  } else {
    // Stops 1500 microseconds short and leaves the rest to the vertical blank. At 60 frames per
    // second, frameTime is 16666; with 6000 elapsed and no drift the sleep is 9166. The clamp
    // covers a negative remainder and caps the sleep at one second.
    const int64_t sleep = std::clamp<int64_t>(frameTime - 1500 - (now - s.lastTime) + s.drift, 0, 1000000);
    if (GR_Hooks.sleepWithIdle) {
      GR_Hooks.sleepWithIdle(sleep);
    } else {
      Platform_ClockSleep(sleep);
    }
    GpuOutput output;
    if (!s.device || !s.swapChain || Gpu_Failed(s.device->GetContainingOutput(s.swapChain, &output))) {
      Log("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
      s.vsyncTimingFailed = true;
      ResetVBlankRing(s);
    } else {
      const int64_t before = Platform_ClockNow();
      s.device->WaitForVBlank(output);
      const int64_t wait = Platform_ClockNow() - before;
      const double late = 1.1 * period;
      const int32_t next = (s.writeIndex + 1) % kGR_VBlankSamples;
      // One slot stays free so that equal indices mean an empty ring. When the ring is full the
      // oldest sample leaves, and lateCount must drop if that sample was late. At 60 Hz a wait
      // over about 18333 microseconds counts as late.
      if (next == s.readIndex) {
        if (double(s.vblankSamples[s.readIndex]) > late) --s.lateCount;
        s.readIndex = (s.readIndex + 1) % kGR_VBlankSamples;
      }
      s.vblankSamples[s.writeIndex] = wait;
      if (double(wait) > late) ++s.lateCount;
      s.writeIndex = next;
      // After ten late waits in the ring GR_Present stops calling this function, until
      // TrackRefreshRate sees another monitor or GR_D3D_Init runs again.
      if (s.lateCount >= 10) {
        Log("Vsync wait times out of bounds - reverting to sleep based timing\n");
        s.vsyncTimingFailed = true;
        ResetVBlankRing(s);
      }
      s.device->Release(output);
    }
    result = false;
  }
  const int64_t end = Platform_ClockNow();
  s.lastTime = end;
  if (s.previousLastTime != -1) {
    const int64_t limit = int64_t(period);
    // Measures the end against the planned deadline. From a previous time of 0 with no drift,
    // ending at 16700 gives 16666 - 16700 = -34, and the next sleep is 34 shorter. With an unknown
    // refresh rate the limit is 0 and no drift is kept.
    s.drift = std::clamp<int64_t>(s.previousLastTime + s.drift + frameTime - end, -limit, limit);
  }
  return result;
}

namespace {

// Needs a live device, so callers test for one first. Targets are unbound and commands flushed
// before anything is freed, so that the device no longer uses the objects. window, the swap size
// and flags are left alone because GR_ResetDevice rebuilds from them.
void FreeDeviceObjects(GR_DisplayModule& s) {
  GpuDevice* device = s.device.get();
  UnbindTargets(device);
  device->Flush();
  if (GR_Hooks.surfaceFreeAll) GR_Hooks.surfaceFreeAll();
  // Everything made on the device is freed while the device still exists, so
  // its owners can release their handles; the device goes last.
  if (GR_Hooks.freeGpuResources) GR_Hooks.freeGpuResources();
  if (GR_Hooks.overlayReleaseDeviceObjects) GR_Hooks.overlayReleaseDeviceObjects();
  if (GR_Hooks.texturePagesFreeGpu) GR_Hooks.texturePagesFreeGpu();
  if (GR_Hooks.releaseStateObjects) GR_Hooks.releaseStateObjects();
  ReleaseBackBuffer(s);
  if (s.swapChain) device->Release(s.swapChain);
  s.swapChain = {};
  s.device.reset();
  s.graphicsValid = false;
}

}  // namespace

void GR_ResetDevice() {
  GR_DisplayModule& s = State();
  if (!s.device) return;
  FreeDeviceObjects(s);
  // On failure the module stays without a device and with graphicsValid false; Start_Frame,
  // End_Frame and GR_Present then return false.
  if (!GR_CreateDevice()) return;
  GR_CreateSwapChain(s.window, s.swapWidth, s.swapHeight, s.flags);
  if (GR_Hooks.createGpuResources) GR_Hooks.createGpuResources();
  if (GR_Hooks.markStateObjectsDirty) GR_Hooks.markStateObjectsDirty();
  // The rasterizer state keeps the scissor test on: without its rectangle a
  // new device would draw nothing until a view set one again.
  int32_t x, y, width, height;
  GR_GetScissor(&x, &y, &width, &height);
  GR_D3D_SetScissor(x, y, width, height);
  s.graphicsValid = true;
}

void GR_ReleaseDevice() {
  GR_DisplayModule& s = State();
  // Without a device there are no handles to release here, but the owners behind the hooks are
  // still told to drop what they hold.
  if (!s.device) {
    if (GR_Hooks.freeGpuResources) GR_Hooks.freeGpuResources();
    if (GR_Hooks.releaseStateObjects) GR_Hooks.releaseStateObjects();
    s.graphicsValid = false;
    return;
  }
  FreeDeviceObjects(s);
}

void GR_D3D_Finish() {
  GR_DisplayModule& s = State();
  // The white texture is freed while the device still exists. Surfaces are freed here as well as
  // in FreeDeviceObjects, because GR_ReleaseDevice does not reach that function when there is no
  // device; the hook must accept being called twice.
  if (s.whiteTexture != -1 && GR_Hooks.textureFree) GR_Hooks.textureFree(s.whiteTexture);
  s.whiteTexture = -1;
  if (GR_Hooks.surfaceFreeAll) GR_Hooks.surfaceFreeAll();
  if (GR_Hooks.vertexBuffersFreeGpu) GR_Hooks.vertexBuffersFreeGpu();
  GR_ReleaseDevice();
}
