// The one place that knows every area. Built-in ids do not depend on this
// order (groups get their ids in the fixed group order), but hooks filled
// by a higher area must be filled after the lower area's defaults.
#include "engine/all/EngineRegister.h"

#include "engine/audio/AudioRegister.h"
#include "engine/data/DataRegister.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/View.h"
#include "engine/object/ObjectRegister.h"
#include "engine/platform/PlatformRegister.h"
#include "engine/room/RoomRegister.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunRegister.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/Window.h"
#include "engine/script/ScriptRegister.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/ValueRegister.h"

namespace {

// What the areas above run keep for the whole game, released top down:
// textures before the device they live on.
void ShutdownAreas() {
  Gif_FreeAll();
  Textures_FreeAll();
  GR_D3D_Finish();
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

void JoinWindowAndGraphics() {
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
  Run_Hooks.shutdownAreas = &ShutdownAreas;
  JoinWindowAndGraphics();
}
