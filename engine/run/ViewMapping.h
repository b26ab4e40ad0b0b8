// Window points to room points and back: the registry of the view ports
// drawn in the current frame, the letterbox of the application surface in
// the window, and the mappings through one view or through the view under a
// point. Invariants: nothing is mapped through an inactive port; a point
// outside every port maps through the lowest-numbered mappable view; the
// arithmetic is single precision, as the surface is drawn.
#pragma once

#include <cstdint>

constexpr int32_t kViewPorts = 32;

struct ViewPortRecord {
  uint8_t active;
  int32_t viewX, viewY, viewWidth, viewHeight;
  float portX, portY, portWidth, portHeight;
  int32_t extra;
  int32_t surface;  // -1: the application surface
  int32_t camera;
};

struct AppSurfaceState {
  bool enabled = true;
  bool inUse = true;
  int32_t width = 640;  // the surface size (the display size when not in use)
  int32_t height = 480;
  int32_t createdWidth = 640;
  int32_t createdHeight = 480;
  int32_t displayWidth = 640;  // W and H: the back buffer
  int32_t displayHeight = 480;
  bool keepAspect = false;
};
extern AppSurfaceState AppSurface_State;
extern float ViewPort_ScaleX;
extern float ViewPort_ScaleY;

// Cameras live above this area; an empty entry is a missing camera.
struct ViewMappingHooks {
  bool (*cameraInverseViewProjection)(int32_t camera, float out[16]);  // rebuilt first when dirty
  bool (*cameraViewProjection)(int32_t camera, float out[16]);
};
extern ViewMappingHooks ViewMapping_Hooks;

void Window_InitState();
void ViewPort_Set(int32_t view, float portX, float portY, float portWidth, float portHeight, int32_t viewX,
                  int32_t viewY, int32_t viewWidth, int32_t viewHeight, int32_t extra, int32_t surface, int32_t camera);
void ViewPort_Clear(int32_t view);
int32_t ViewPort_ActiveCount();
const ViewPortRecord* ViewPort_Get(int32_t view);

// The letterbox offsets of the surface in the display.
void Window_LetterboxOffsets(float* ox, float* oy);
// False (nothing written) when the view's port is not active or has no size.
bool Window_WindowToView(int32_t view, int32_t wx, int32_t wy, int32_t* x, int32_t* y);
void Window_MouseToRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y);
int32_t Window_ViewUnderPoint(int32_t wx, int32_t wy);
int32_t IO_GetMouseRoomX(int32_t device);
int32_t IO_GetMouseRoomY(int32_t device);
// 0 for a view that maps nothing.
int32_t Window_ViewMouseX(int32_t view);
int32_t Window_ViewMouseY(int32_t view);
void ScreenFit_GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void Window_RoomToViewPort(int32_t view, float x, float y, int32_t* outX, int32_t* outY);
int32_t AppSurface_GetCreatedWidth();
int32_t AppSurface_GetCreatedHeight();
