// The one place that knows every area. Built-in ids do not depend on this
// order (groups get their ids in the fixed group order), but hooks filled
// by a higher area must be filled after the lower area's defaults.
#include "engine/all/EngineRegister.h"

#include <algorithm>
#include <vector>

#include "engine/audio/AudioRegister.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/video/VideoPlayer.h"
#include "engine/data/BufferIO.h"
#include "engine/data/DataRegister.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/debug/DebugRegister.h"
#include "engine/debug/link/DebugLink.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/TextDraw.h"
#include "engine/graphics/View.h"
#include "engine/graphics/WindowBuiltins.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetRegister.h"
#include "engine/object/ObjectRegister.h"
#include "engine/platform/PlatformRegister.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/room/Background.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/Room.h"
#include "engine/room/RoomRegister.h"
#include "engine/run/Dialogs.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunRegister.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/Window.h"
#include "engine/run/WindowControl.h"
#include "engine/script/ScriptRegister.h"
#include "engine/sequence/Particle.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceRegister.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/ValueRegister.h"

namespace {

// What the areas above run keep for the whole game, released top down:
// textures before the device they live on.
void ShutdownAreas() {
  Http_Shutdown();
  SequenceSystem_Shutdown();
  Particle_FreeAll();
  TrackRegistry_Free();
  Gif_FreeAll();
  Font_Shutdown();
  Font_FreeBuiltin();
  Background_FreeAll();
  Sprite_FreeAll();
  // The video surface goes before the textures under it.
  VideoPlayer_ReleaseSurface();
  Textures_FreeAll();
  GR_D3D_Finish();
  // Last: the video's sound feed, then the sounds of the game data and the
  // voices playing them.
  VideoPlayer_Free();
  if (Audio_IsInitialised()) Audio_Quit();
}

// The window is the run area's; the device that presents to it is the
// graphics area's: the swap chain gets the window's native handle (an
// SDL_Window* on the desktop, made with an OpenGL context flag), and the
// display pumps the window's messages and reads its resize countdown.
bool CreateWindowForGraphics(int32_t width, int32_t height) {
  if (!Window_Create(width, height)) return false;
  GR_Display().window = Window_NativeHandle();
  return true;
}

// The monitor that holds the centre of the window (the first one when none does).
bool WindowMonitor(PlatformMonitor* out) {
  std::vector<PlatformMonitor> monitors;
  PlatformWindow_Get().Monitors(&monitors);
  if (monitors.empty()) return false;
  *out = monitors.front();
  const int32_t cx = Window_GetX() + Window_GetWidth() / 2, cy = Window_GetY() + Window_GetHeight() / 2;
  for (const PlatformMonitor& m : monitors) {
    if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom) {
      *out = m;
      break;
    }
  }
  return true;
}

// What a frame adds around the client area now (0 x 0 without a frame).
void FrameExtent(int32_t* width, int32_t* height) {
  int32_t ow = 0, oh = 0, cw = 0, ch = 0;
  PlatformWindow_Get().GetOuterSize(&ow, &oh);
  PlatformWindow_Get().GetClientSize(&cw, &ch);
  *width = std::max(ow - cw, 0);
  *height = std::max(oh - ch, 0);
}

// The display's window operations while it changes size or goes full
// screen (style 0 windowed, 1 full screen; both show the window).
void FillGraphicsResizeHooks() {
  WindowHooks& h = Window_Hooks;
  h.monitorRect = [](int32_t rect[4]) {
    PlatformMonitor m;
    if (!WindowMonitor(&m)) return false;
    rect[0] = m.left;
    rect[1] = m.top;
    rect[2] = m.right;
    rect[3] = m.bottom;
    return true;
  };
  h.setCursorScreenPosition = [](int32_t x, int32_t y) {
    int32_t left = 0, top = 0;
    PlatformWindow_Get().GetClientScreenPosition(&left, &top);
    PlatformWindow_Get().WarpCursor(x - left, y - top);
  };
  h.setStyle = [](int32_t style) {
    PlatformWindow_Get().SetBordered(style == 0 && Window_GetShowBorder());
    PlatformWindow_Get().Show();
  };
  // A windowed style keeps the frame the window has now; the others have none.
  h.outerSize = [](int32_t clientWidth, int32_t clientHeight, int32_t style, int32_t* width, int32_t* height) {
    int32_t fw = 0, fh = 0;
    if (style == 0) FrameExtent(&fw, &fh);
    *width = clientWidth + fw;
    *height = clientHeight + fh;
  };
  h.windowTopLeft = [](int32_t* x, int32_t* y) { PlatformWindow_Get().GetPosition(x, y); };
  h.moveWindow = [](int32_t x, int32_t y, int32_t width, int32_t height) {
    int32_t fw = 0, fh = 0;
    FrameExtent(&fw, &fh);
    PlatformWindow_Get().MoveOuter(x, y);
    PlatformWindow_Get().SetClientSize(std::max(width - fw, 1), std::max(height - fh, 1));
  };
  GR_Hooks.monitorSize = [](int32_t* width, int32_t* height) {
    PlatformMonitor m;
    if (!WindowMonitor(&m)) return false;
    *width = m.right - m.left;
    *height = m.bottom - m.top;
    return true;
  };
  // The window procedure lets size messages pass while the display resizes
  // the swap chain itself.
  static bool swapChainResizing = false;
  GR_Hooks.setInResize = [](bool inResize) { swapChainResizing = inResize; };
  WindowProc_Hooks.swapChainResizing = [] { return swapChainResizing; };
  // Exclusive full screen follows activation: minimised while another
  // program is active, restored when the game is again.
  WindowProc_Hooks.restoreOrMinimise = [](bool activated) {
    if (activated) {
      Window_Restore();
    } else {
      Window_Minimise();
    }
  };
}

// The collector pushes the engine's internal instances (layer scripts,
// camera scripts, debugger watches) while a room runs: each area keeps its own.
void PushInternalRoots() {
  if (Room_Current() == nullptr) return;
  for (CInstance* instance : {LayerScriptInstance_Get(), CameraPool::ScriptInstance(), Debug_EvalInstance()})
    if (instance != nullptr) GC_MarkPush(instance, true);
}

// The graphics window built-ins over the run area's window operations.
void FillGraphicsWindowHooks() {
  WindowHooks& h = Window_Hooks;
  h.fullscreen = &Window_GetFullscreen;
  h.setFullscreen = &Window_SetFullscreen;
  h.showBorder = &Window_GetShowBorder;
  h.setShowBorder = &Window_SetShowBorder;
  h.caption = &Window_GetCaption;
  h.setCaption = &Window_SetCaption;
  h.colour = &Window_GetColour;
  h.setColour = &Window_SetColour;
  h.setCursorSlot = [](int32_t slot) { PlatformWindow_Get().SetCursorSlot(slot); };
  h.minimise = &Window_Minimise;
  h.restore = &Window_Restore;
  h.clientRect = [](int32_t* x, int32_t* y, int32_t* w, int32_t* hgt) {
    if (!Window_State.exists) return false;
    *x = Window_GetX();
    *y = Window_GetY();
    *w = Window_GetWidth();
    *hgt = Window_GetHeight();
    return true;
  };
  h.setPosition = &Window_SetPosition;
  h.setClientSize = &Window_SetSize;
  h.setSizeLimit = [](int32_t which, int32_t value) {
    switch (which) {
      case 0:
        Window_SetMinWidth(value);
        break;
      case 1:
        Window_SetMaxWidth(value);
        break;
      case 2:
        Window_SetMinHeight(value);
        break;
      default:
        Window_SetMaxHeight(value);
        break;
    }
  };
  h.mousePosition = [](int32_t* x, int32_t* y) {
    *x = Window_GetMouseX();
    *y = Window_GetMouseY();
  };
  h.setMousePosition = &Window_SetMousePosition;
  h.mouseDelta = [](int32_t* x, int32_t* y) {
    *x = Window_GetMouseDeltaX();
    *y = Window_GetMouseDeltaY();
  };
  h.mouseLocked = &Window_GetMouseLocked;
  h.setMouseLocked = &Window_SetMouseLocked;
  h.viewMouseX = [](int32_t view) { return float(Window_ViewMouseX(view)); };
  h.viewMouseY = [](int32_t view) { return float(Window_ViewMouseY(view)); };
  h.roomMouseX = [] { return float(IO_GetMouseRoomX(0)); };
  h.roomMouseY = [] { return float(IO_GetMouseRoomY(0)); };
  h.cursorScreenPosition = [](int32_t* x, int32_t* y) { PlatformWindow_Get().CursorScreenPosition(x, y); };
  h.monitorCount = [] {
    std::vector<PlatformMonitor> monitors;
    PlatformWindow_Get().Monitors(&monitors);
    return int32_t(monitors.size());
  };
  h.monitorBounds = [](int32_t index, int32_t rect[4]) {
    std::vector<PlatformMonitor> monitors;
    PlatformWindow_Get().Monitors(&monitors);
    if (index < 0 || size_t(index) >= monitors.size()) return false;
    const PlatformMonitor& m = monitors[size_t(index)];
    rect[0] = m.left;
    rect[1] = m.top;
    rect[2] = m.right;
    rect[3] = m.bottom;
    return true;
  };
  h.setResizeCountdown = [](int32_t frames) { Window_State.resizeCountdown = frames; };
  h.screenFitRect = [](int32_t rect[4]) {
    ScreenFit_GetRect(&rect[0], &rect[1], &rect[2], &rect[3]);
    return true;
  };
}

// video_draw's surface is an ordinary RGBA surface; frames reach its texture
// the way buffer_set_surface writes one.
void JoinVideoAndSurfaces() {
  VideoSurfaceHooks& h = VideoSurface_Hooks;
  h.create = [](int32_t width, int32_t height) { return Surface_Create(width, height, -1, kGPUKind_RGBA8); };
  h.release = [](int32_t surface) { Surface_Free(surface, false); };
  h.exists = &Surface_Exists;
  h.write = [](int32_t surface, const uint8_t* rgba, int32_t width, int32_t height) {
    const BufferGraphicsHooks& graphics = Buffer_GraphicsHooks();
    BufferSurfaceTexture t;
    if (!graphics.surfaceTexture || !graphics.writePixels || !graphics.surfaceTexture(surface, false, &t)) return;
    if (t.width != width || t.height != height) return;
    graphics.writePixels(rgba, t.texture, 0, 0, width, height);
  };
}

void JoinWindowAndGraphics() {
  FillGraphicsWindowHooks();
  FillGraphicsResizeHooks();
  Run_Hooks.windowCreate = &CreateWindowForGraphics;
  GR_Hooks.pumpMessages = [] { Window_ProcessMessages(); };
  GR_Hooks.resizeCountdown = [] { return Window_State.resizeCountdown; };
  GR_Hooks.showWindow = &Window_ShowAfterPresent;
  // The view mappings look through the cameras of the views drawn.
  ViewMapping_Hooks.cameraInverseViewProjection = [](int32_t id, float out[16]) {
    ViewCamera* camera = CameraPool::GetCamera(id);
    if (camera == nullptr) return false;
    if (camera->IsDirty()) camera->Rebuild();
    camera->GetInvViewProjMat(out);
    return true;
  };
  ViewMapping_Hooks.cameraViewProjection = [](int32_t id, float out[16]) {
    ViewCamera* camera = CameraPool::GetCamera(id);
    if (camera == nullptr) return false;
    camera->GetViewProjMat(out);
    return true;
  };
  WindowProc_Hooks.setView = &GR_SetView;
  DialogDraw_Hooks.textDraw = [](float x, float y, const char* text) { GR_Text_Draw(x, y, text, -1, -1); };
  DialogDraw_Hooks.textWidth = [](const char* text) { return float(GR_Text_Width(text, -1, -1)); };
  // The resize countdown: while it runs the window keeps its saved size;
  // when it reaches 1 the swap chain and render targets follow the window.
  WindowProc_Hooks.resizeToClient = [](int32_t, int32_t) { GR_WindowSizeStep(); };
  WindowProc_Hooks.resizeSwapChain = [] { GR_ApplyResize(); };
  WindowProc_Hooks.runDisplayResize = &GR_WindowSizeStep;
  WindowProc_Hooks.toggleFullScreen = [] { Window_SetFullscreen(!Window_GetFullscreen()); };
  WindowProc_Hooks.leaveFullScreen = [] { Window_SetFullscreen(false); };
  WindowProc_Hooks.graphicsDevice = [] { return static_cast<void*>(GR_Device()); };
}

}  // namespace

void Engine_Register() {
  Platform_Register();
  Value_Register();
  Script_Register();
  Data_Register();
  Object_Register();
  Run_Register();
  Room_Register();
  Graphics_Register();
  Sprite_Register();
  Audio_Register();
  Sequence_Register();
  Net_Register();
  Debug_Register();
  Run_Hooks.shutdownAreas = &ShutdownAreas;
  GC_Hooks.pushInternalRoots = &PushInternalRoots;
  JoinWindowAndGraphics();
  JoinVideoAndSurfaces();
}
