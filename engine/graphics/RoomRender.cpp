// DrawRoom and what surrounds it: the application surface, the views, the
// Pre and Post Draw passes, the GUI pass and its transform, the cursor, the
// default camera's cached full-window view and the render size of a room.
// Invariants: the view scales are 1 outside the view loop; the GUI pass flag
// is set only between the GUI set-up and the cursor; a frame whose Draw
// events leave a surface target set ends after the stack check, before the
// application surface is drawn and before any GUI event runs.
#include "engine/graphics/RoomRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/GpuState.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/IO.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/WindowControl.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Error.h"
#include "engine/value/ValueOps.h"

// Draws one frame of the current room and keeps the GUI transform, the view scales and the default
// camera's matrices that go with it. DrawRoom prepares the application surface, runs the Pre pass,
// updates the views, draws the room per view or once as a whole, then runs the Post pass, copies
// the surface to the window, and ends with the GUI passes and the cursor. DrawTheRoom is the inner
// step shared by both ways of drawing. The stages communicate through g_render, so their order
// matters: surface size before view scales, and scales before viewports. RoomRender_Register
// connects it all to the frame loop, surfaces and GUI.
RoomRenderHooks RoomRender_Hooks = {};
TilemapDrawStats Tilemap_LastDrawStats;

namespace {

// Also handed out by RoomRender_State, so code elsewhere can read and change it during a frame.
RoomRenderState g_render;

// The five leading floats are the key, the matrices the result, and the stamp is the frame of last
// use, by which the oldest entry is replaced.
struct ViewCacheEntry {
  float x = 0, y = 0, width = 0, height = 0, angle = 0;
  float view[16] = {};
  float projection[16] = {};
  int64_t stamp = -1;  // -1: empty
};
constexpr int32_t kViewCacheSize = 16;
ViewCacheEntry g_viewCache[kViewCacheSize];

constexpr uint32_t kSurfaceFormatRGBA8 = 6;

// Falls back on the display size separately for width and height while the swap size is not
// positive.
void RenderBackBufferSize(int32_t* width, int32_t* height) {
  const GR_DisplayModule& d = GR_Display();
  *width = d.swapWidth > 0 ? d.swapWidth : AppSurface_State.displayWidth;
  *height = d.swapHeight > 0 ? d.swapHeight : AppSurface_State.displayHeight;
}

void RenderFlush() { VertexBuilder_Flush(); }

void RenderListUpdate() {
  // The hook, when set, replaces UpdateActiveLists and does not add to it.
  if (Run_Hooks.updateActiveLists)
    Run_Hooks.updateActiveLists();
  else
    UpdateActiveLists();
}

// Callers use the result without a test, so the spare camera has to exist.
ViewCamera* DefaultOrSpareCamera() {
  ViewCamera* c = CameraPool::GetCamera(Camera_DefaultId());
  return c ? c : CameraPool::GetSpareCamera();
}

// The culling rectangle of the view the active camera (or the 2D view) shows.
void CullFromViewBounds(int32_t out[4]) {
  const GR_ViewBounds& b = GR_GetViewBounds();
  // Rounding goes outwards so that partly visible pixels stay inside: left 10.6 becomes 10 and
  // right 100.2 becomes 101. The clamp keeps the value within int32 range, outside which the
  // conversion is undefined.
  out[0] = int32_t(std::clamp(std::floor(b.left), -2.0e9f, 2.0e9f));
  out[1] = int32_t(std::clamp(std::floor(b.top), -2.0e9f, 2.0e9f));
  out[2] = int32_t(std::clamp(std::ceil(b.right), -2.0e9f, 2.0e9f));
  out[3] = int32_t(std::clamp(std::ceil(b.bottom), -2.0e9f, 2.0e9f));
}

// A negative stamp marks an empty entry, whose zero key could otherwise match. The tolerance means
// a hit can differ slightly from the request.
bool CacheMatch(const ViewCacheEntry& e, float x, float y, float width, float height, float angle) {
  const double eps = ComparisonEpsilon;
  return e.stamp >= 0 && std::fabs(double(e.height - height)) <= eps && std::fabs(double(e.width - width)) <= eps &&
         std::fabs(double(e.x - x)) <= eps && std::fabs(double(e.y - y)) <= eps &&
         std::fabs(double(e.angle - angle)) <= eps;
}

// The GUI scales and offsets (in centred window units) of the GUI matrix.
void ComputeGuiTransform(int32_t W, int32_t H) {
  RoomRenderState& s = g_render;
  const GuiSettings& g = GUI_Settings;
  int32_t gw = g.width, gh = g.height;
  const int32_t app = Surface_ApplicationSurface();
  const bool haveSurface = s.applicationSurfaceInUse && Surface_Exists(app);
  // A negative GUI size means none was given: it follows the application surface, or the window
  // when there is none.
  if (gw < 0) gw = haveSurface ? Surface_GetWidth(app) : W;
  if (gh < 0) gh = haveSurface ? Surface_GetHeight(app) : H;
  // Starts as the whole window, which ScreenFit_GetRect may replace with the fitted rectangle.
  int32_t L = 0, T = 0, R = W, B = H;
  ScreenFit_GetRect(&L, &T, &R, &B);
  if (g.maximise) {
    // The view's origin is the window centre, so half the window is taken off: with W = 1365 and
    // no offset given, the result is -682.
    s.guiOffsetX = (g.xOffset != kGuiOffsetNotGiven ? g.xOffset : 0.0f) - std::floor(float(W) / 2.0f);
    s.guiOffsetY = (g.yOffset != kGuiOffsetNotGiven ? g.yOffset : 0.0f) - std::floor(float(H) / 2.0f);
    s.guiScaleX = g.xScale;
    s.guiScaleY = g.yScale;
  } else {
    // A zero GUI size would divide by zero: it draws at scale 1.
    s.guiScaleX = gw != 0 ? float(R - L) / float(gw) : 1.0f;
    s.guiScaleY = gh != 0 ? float(B - T) / float(gh) : 1.0f;
    // For a fitted width of 1280 and a GUI width of 640 the scale is 2 and the offset -640, which
    // puts GUI x 0 on the left edge of the rectangle.
    s.guiOffsetX = -float(R - L) / 2.0f;
    s.guiOffsetY = -float(B - T) / 2.0f;
  }
  float* m = s.guiMatrix;
  Matrix_Identity(m);
  m[0] = s.guiScaleX;
  m[5] = s.guiScaleY;
  m[12] = s.guiOffsetX;
  m[13] = s.guiOffsetY;
  // Puts depth 0 about midway between the projection's near plane at 1 and far plane at 32000,
  // leaving room on both sides.
  m[14] = 16000.0f;
  // Window pixels to GUI units, for the mouse mapping.
  const float sx = s.guiScaleX != 0.0f ? s.guiScaleX : 1.0f, sy = s.guiScaleY != 0.0f ? s.guiScaleY : 1.0f;
  // Indices 0, 5, 10 and 15 are the diagonal, so this starts from the identity.
  for (int32_t i = 0; i < 16; ++i) GUI_Matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  GUI_Matrix[0] = 1.0f / sx;
  GUI_Matrix[5] = 1.0f / sy;
  // Inverts the GUI matrix for window pixels. With W = 1280, scale 2 and offset -640 the shift is
  // 0 and the factor 0.5, so pixel 640 maps to GUI x 320.
  GUI_Matrix[12] = -(float(W) / 2.0f + s.guiOffsetX) / sx;
  GUI_Matrix[13] = -(float(H) / 2.0f + s.guiOffsetY) / sy;
  GUI_Matrix[14] = -1.0f;
  s.guiTransformBuilt = true;
}

// Takes the window's edges back into GUI units. With W = 1280, scale 2 and offset -640 the range
// is 0 to 640. A zero scale counts as 1 to avoid the division.
void GuiCullRectangle(int32_t W, int32_t H) {
  RoomRenderState& s = g_render;
  const float sx = s.guiScaleX != 0.0f ? s.guiScaleX : 1.0f, sy = s.guiScaleY != 0.0f ? s.guiScaleY : 1.0f;
  s.cull[0] = int32_t(std::floor((-float(W) / 2.0f - s.guiOffsetX) / sx));
  s.cull[1] = int32_t(std::floor((-float(H) / 2.0f - s.guiOffsetY) / sy));
  s.cull[2] = int32_t(std::ceil((float(W) / 2.0f - s.guiOffsetX) / sx));
  s.cull[3] = int32_t(std::ceil((float(H) / 2.0f - s.guiOffsetY) / sy));
}

// Viewport, GUI projection, GUI view matrix and culling rectangle.
void SetGuiView() {
  int32_t W = 0, H = 0;
  RenderBackBufferSize(&W, &H);
  GR_SetViewport(0, 0, W, H);
  // Has to come before the matrices are set and the culling rectangle is built, since both read
  // its results.
  ComputeGuiTransform(W, H);
  float projection[16];
  // The negative height turns the y axis, so that y grows downwards.
  Matrix_BuildOrthographic(projection, float(W), -float(H), 1.0f, 32000.0f);
  if (GR_Hooks.setMatrices) GR_Hooks.setMatrices(g_render.guiMatrix, projection);
  GuiCullRectangle(W, H);
}

void RunCameraBegin(ViewCamera* camera) {
  if (!camera) return;
  // The script runs before Apply, so changes it makes to the camera are part of what is applied.
  camera->RunBeginScript();
  camera->Apply();
}

// Step 1 of DrawRoom: the application surface made, resized or freed.
void PrepareApplicationSurface(int32_t backWidth, int32_t backHeight) {
  RoomRenderState& s = g_render;
  AppSurfaceState& a = AppSurface_State;
  if (a.enabled) {
    // When the surface comes into use and a saved size exists, that size is used in place of the
    // present one.
    if (!s.applicationSurfaceInUse && AppSurface_SavedWidth > 0 && AppSurface_SavedHeight > 0) {
      a.width = AppSurface_SavedWidth;
      a.height = AppSurface_SavedHeight;
    }
    int32_t app = Surface_ApplicationSurface();
    // Also replaces a surface that a script has freed since the last frame.
    if (app < 0 || !Surface_Exists(app)) {
      app = Surface_Create(a.width, a.height, -1, kSurfaceFormatRGBA8);
      Surface_SetApplicationSurface(app < 0 ? kSurface_NoApplicationSurface : app);
    }
    if (s.pendingResize) {
      // Cleared before the attempt: a resize that fails is not tried again, and the recorded size
      // stays.
      s.pendingResize = false;
      if (app >= 0 && Surface_Resize(app, s.pendingWidth, s.pendingHeight)) {
        a.width = s.pendingWidth;
        a.height = s.pendingHeight;
      }
    }
  } else {
    a.width = backWidth;
    a.height = backHeight;
    const int32_t app = Surface_ApplicationSurface();
    if (app >= 0 && Surface_Exists(app)) Surface_Free(app, true);
    Surface_SetApplicationSurface(kSurface_NoApplicationSurface);
  }
  // Tested anew because creation can fail; the frame then draws straight to the window.
  s.applicationSurfaceInUse = a.enabled && Surface_Exists(Surface_ApplicationSurface());
  a.inUse = s.applicationSurfaceInUse;
  // Room_UpdateViews and DrawWithoutViews take the size of the drawing area from here.
  s.currentWidth = a.width;
  s.currentHeight = a.height;
}

void DrawViews(CRoom* room) {
  RoomRenderState& s = g_render;
  // Local copies give all views of the frame the same scales, even if something run while drawing
  // changes the shared ones.
  const float scaleX = s.viewScaleX, scaleY = s.viewScaleY;
  if (room->clearViewportBackground) GR_Clear(Window_GetColour());
  for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
    RoomView& v = room->views[i];
    if (!v.visible) continue;
    s.currentView = i;
    s.viewSurfaceTexture = nullptr;
    // Ports are in room units and are scaled to the drawing area: at scale 0.5 an xport of 640
    // becomes 320.
    int32_t port[4] = {int32_t(float(v.xport) * scaleX), int32_t(float(v.yport) * scaleY),
                       int32_t(float(v.wport) * scaleX), int32_t(float(v.hport) * scaleY)};
    ViewCamera* camera = CameraPool::GetCamera(v.camera);
    bool onSurface = false;
    if (v.surfaceId != -1 && Surface_Exists(v.surfaceId)) {
      // Vertices queued for the current target must go out before the view's surface takes its
      // place.
      RenderFlush();
      CameraPool::SetActiveCamera(v.camera);
      // If the surface cannot be made the target, the view is drawn at its ordinary port instead.
      if (GR_Surface_SetTarget(0, v.surfaceId, -1)) {
        onSurface = true;
        s.viewSurfaceTexture = Surface_Hooks.gpuTexture ? Surface_Hooks.gpuTexture(Surface_GetTexture(v.surfaceId))
                                                        : nullptr;
        // A view on its own surface fills it from the corner, without the view scales.
        port[0] = port[1] = 0;
        port[2] = Surface_GetWidth(v.surfaceId);
        port[3] = Surface_GetHeight(v.surfaceId);
      }
    }
    GR_SetViewport(port[0], port[1], port[2], port[3]);
    // Needed again: making a surface the target calls Camera_SetDefaultView through its hook,
    // which makes another camera active.
    CameraPool::SetActiveCamera(v.camera);
    RunCameraBegin(camera);
    int32_t cull[4];
    // Read after the camera is applied; before that the bounds would still be those of the
    // previous view.
    CullFromViewBounds(cull);
    DrawTheRoom(cull);
    CameraPool::SetActiveCamera(v.camera);
    // Fetched again because events run by DrawTheRoom may have removed the camera or given the
    // view another one, which would leave the earlier pointer stale.
    if (ViewCamera* again = CameraPool::GetCamera(v.camera)) again->RunEndScript();
    CameraPool::SetActiveCamera(-1);
    // Reset only when the set succeeded; an extra or missing reset would upset the surface stack
    // that DrawRoom checks.
    if (onSurface) {
      s.viewSurfaceTexture = nullptr;
      GR_Surface_ResetTarget();
    }
    s.viewScaleX = scaleX;
    s.viewScaleY = scaleY;
  }
  // Sends what is still queued while the views' target is set; DrawRoom switches target right
  // after.
  RenderFlush();
}

void DrawWithoutViews(CRoom* room) {
  RoomRenderState& s = g_render;
  s.currentView = 0;
  RenderFlush();
  GR_SetViewport(0, 0, s.currentWidth, s.currentHeight);
  // The whole room is stretched over the whole drawing area: a 640 by 480 room on a 1280 by 960
  // surface is drawn at twice its size.
  Camera_SetDefaultView(0.0f, 0.0f, float(room->width), float(room->height), 0.0f);
  // The active camera is the one that Camera_SetDefaultView has just selected.
  RunCameraBegin(CameraPool::GetActiveCamera());
  int32_t cull[4];
  CullFromViewBounds(cull);
  DrawTheRoom(cull);
  // Looked up again, as events may have changed the default camera while the room was drawn.
  DefaultOrSpareCamera()->RunEndScript();
  CameraPool::SetActiveCamera(-1);
}

void DrawCursor() {
  const int32_t cursor = BuiltinVars.cursorSprite;
  if (!RoomRender_Hooks.spriteExists || !RoomRender_Hooks.spriteExists(cursor) || !RoomRender_Hooks.spriteDraw)
    return;
  int32_t W = 0, H = 0;
  RenderBackBufferSize(&W, &H);
  float view[16];
  Matrix_Identity(view);
  // Moves window pixel 0, 0 from the centre of the view to its top left corner, so the mouse
  // position can be used as it is.
  view[12] = -float(W) / 2.0f;
  view[13] = -float(H) / 2.0f;
  view[14] = 16000.0f;
  float projection[16];
  Matrix_BuildOrthographic(projection, float(W), -float(H), 1.0f, 32000.0f);
  if (GR_Hooks.setMatrices) GR_Hooks.setMatrices(view, projection);
  // The culling rectangle is still in GUI units while the cursor is placed in window pixels, so
  // culling is off for this draw and the earlier setting is put back.
  const bool cullOff = GR_SpriteCullOff();
  GR_SetSpriteCullOff(true);
  // The frame count serves as the image index, so an animated cursor advances one image per frame.
  RoomRender_Hooks.spriteDraw(cursor, float(Frame_Timing.framesRun), float(IO_GetDeviceX(0)), float(IO_GetDeviceY(0)),
                              1.0f, 1.0f, 0.0f, 0xFFFFFFu, 1.0f);
  GR_SetSpriteCullOff(cullOff);
}

}  // namespace

RoomRenderState& RoomRender_State() { return g_render; }

void RoomRender_ResetForTests() {
  g_render = RoomRenderState();
  for (ViewCacheEntry& e : g_viewCache) e = ViewCacheEntry();
  Tilemap_LastDrawStats = TilemapDrawStats();
}

// ---- the frame -----------------------------------------------------------------------------------

void DrawRoom() {
  RoomRenderState& s = g_render;
  CRoom* room = Room_Current();
  if (!room) return;
  int32_t W = 0, H = 0;
  RenderBackBufferSize(&W, &H);
  // Comes first because the rest of the frame relies on the in-use flag and the size it sets; the
  // surface id is read afterwards since it may be new.
  PrepareApplicationSurface(W, H);
  const int32_t app = Surface_ApplicationSurface();

  // The Pre pass draws into the window, with one unit per pixel.
  GR_SetViewport(0, 0, W, H);
  Camera_SetDefaultView(0.0f, 0.0f, float(W), float(H), 0.0f);
  s.viewScaleX = s.viewScaleY = 1.0f;

  const bool cleared = Room_PreDrawPass(kDraw_EventType, kDraw_Pre, room->clearDisplayBuffer);
  bool deferredClear = false;
  // When the room goes to the application surface, the window clear waits until that surface is no
  // longer the target. Without the surface it must happen now, since a later clear would wipe out
  // the room.
  if (room->clearDisplayBuffer && !cleared) {
    if (s.applicationSurfaceInUse)
      deferredClear = true;
    else
      GR_Clear(Window_GetColour());
  }
  if (s.applicationSurfaceInUse) GR_Surface_SetTarget(0, app, -1);
  // Computes the view scales that DrawViews turns into viewports, so it has to run before it.
  Room_UpdateViews();
  s.viewSurfaceTexture = nullptr;
  if (room->viewsEnabled)
    DrawViews(room);
  else
    DrawWithoutViews(room);

  if (s.applicationSurfaceInUse) GR_Surface_ResetTarget();
  GR_SetViewport(0, 0, W, H);
  GR_SetView(0.0f, 0.0f, float(W), float(H), 0.0f);
  // The Post pass runs at scale 1, while the copy of the application surface gets the room's
  // scales back.
  const float savedScaleX = s.viewScaleX, savedScaleY = s.viewScaleY;
  s.viewScaleX = s.viewScaleY = 1.0f;
  if (deferredClear) GR_Clear(Window_GetColour());

  Room_LayerEventPass(kDraw_EventType, kDraw_Post, LAYER_GUI_ORDINARY | LAYER_GUI);
  RenderListUpdate();
  // The frame's own surface target has been reset by now, so anything left on the stack was set by
  // events.
  if (Surface_StackCount() != 0) {
    Error_Raise("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n",
                Surface_StackCount());
    return;
  }

  s.viewScaleX = savedScaleX;
  s.viewScaleY = savedScaleY;
  GR_SetDepth(0.0f);
  // With automatic drawing off, a script is free to draw the surface itself, for example in the
  // Post pass.
  if (AppSurface_DrawAutomatically && s.applicationSurfaceInUse)
    Room_DrawApplicationSurface(app, 0.0f, 0.0f, float(W), float(H), GR_Display().keepAspect, true);
  s.viewScaleX = s.viewScaleY = 1.0f;

  s.inGuiPass = true;
  // Clears the flag on all ways out, including an exception from a GUI event, so
  // Room_RestoreGUIView does not act in later drawing.
  struct GuiPassEnd {
    ~GuiPassEnd() { g_render.inGuiPass = false; }
  } guiPassEnd;
  SetGuiView();
  // Begin and End go to the LAYER_GUI_OVER_GUI layers and the three Gui events to the others; the
  // LAYER_GUI_OVER_GUI layers are drawn between GuiBegin and Gui.
  Room_LayerEventPass(kDraw_EventType, kDraw_Begin, LAYER_GUI_OVER_GUI);
  RenderListUpdate();
  Room_LayerEventPass(kDraw_EventType, kDraw_GuiBegin, LAYER_GUI_ORDINARY | LAYER_GUI);
  RenderListUpdate();
  Room_DrawLayers(LAYER_GUI_OVER_GUI);
  RenderListUpdate();
  Room_LayerEventPass(kDraw_EventType, kDraw_Gui, LAYER_GUI_ORDINARY | LAYER_GUI);
  RenderListUpdate();
  Room_LayerEventPass(kDraw_EventType, kDraw_End, LAYER_GUI_OVER_GUI);
  RenderListUpdate();
  Room_LayerEventPass(kDraw_EventType, kDraw_GuiEnd, LAYER_GUI_ORDINARY | LAYER_GUI);
  RenderListUpdate();
  // Cleared by hand as well, because DrawCursor runs before the guard goes out of scope and sets
  // its own view.
  s.inGuiPass = false;
  DrawCursor();
  // DrawViews leaves the last visible view here; Room_PointToPort and the currentView hook read it
  // outside the frame too.
  s.currentView = 0;
}

void DrawTheRoom(const int32_t cull[4]) {
  RoomRenderState& s = g_render;
  // Published first, so that everything drawn below culls against this view.
  std::copy(cull, cull + 4, s.cull);
  CRoom* room = Room_Current();
  if (!room) return;
  uint32_t flags = kClear_Depth | kClear_Stencil;
  uint32_t colour = 0;
  if (room->showBackgroundColour) {
    flags |= kClear_Colour;
    // The alpha byte is forced to full: 0x336699 becomes 0xFF336699.
    colour = room->backgroundColour | 0xFF000000u;
  }
  // Depth and stencil are cleared only along with one of these two settings; with both off, the
  // earlier contents stay.
  if (room->showBackgroundColour || room->clearDisplayBuffer) GR_ClearTargets(colour, 1.0f, 0, flags);
  Room_LayerEventPass(kDraw_EventType, kDraw_Begin, LAYER_GUI_ORDINARY | LAYER_GUI);
  RenderListUpdate();
  Room_DrawLayers(LAYER_GUI_ORDINARY | LAYER_GUI);
  RenderListUpdate();
  Room_LayerEventPass(kDraw_EventType, kDraw_End, LAYER_GUI_ORDINARY | LAYER_GUI);
  RenderListUpdate();
}

void Room_UpdateRenderSize() {
  CRoom* room = Room_Current();
  if (!room) return;
  int32_t width = 0, height = 0;
  if (room->viewsEnabled) {
    bool any = false;
    for (const RoomView& v : room->views) {
      if (!v.visible) continue;
      any = true;
      // Measured from 0, not from the leftmost port: ports covering 0 to 640 and 640 to 1280 give
      // 1280.
      width = std::max(width, v.xport + v.wport);
      height = std::max(height, v.yport + v.hport);
    }
    // At least 8 by 8, also when no view is visible. A room without views uses its own size with
    // no such minimum.
    width = any ? std::max(width, 8) : 8;
    height = any ? std::max(height, 8) : 8;
  } else {
    width = room->width;
    height = room->height;
  }
  if (const GR_DisplayRecord* screen = GR_Hooks.displayRecord ? GR_Hooks.displayRecord() : nullptr) {
    // An unknown screen size of 0 sets no limit.
    if (screen->screenWidth > 0) width = std::min(width, screen->screenWidth);
    if (screen->screenHeight > 0) height = std::min(height, screen->screenHeight);
  }
  int32_t renderWidth = 0, renderHeight = 0;
  GR_GetRenderSize(&renderWidth, &renderHeight);
  // Skips the call when the size is the same as before.
  if (width != renderWidth || height != renderHeight) GR_SetRenderSize(width, height);
}

void Room_UpdateViews() {
  RoomRenderState& s = g_render;
  CRoom* room = Room_Current();
  if (!room) return;
  if (!room->viewsEnabled) {
    // Drops the mappings of an earlier room or setting, so none outlives its view.
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) ViewPort_Clear(i);
    return;
  }
  // All cameras are updated before any mapping is built, because the second loop reads the
  // positions they end up with.
  for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
    const RoomView& v = room->views[i];
    ViewCamera* camera = CameraPool::GetCamera(v.camera);
    if (!v.visible || !camera) continue;
    // Lets code run by the update see the view it belongs to.
    s.currentView = i;
    camera->Update();
    s.currentView = 0;
  }
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
    ViewPort_Clear(i);
    const RoomView& v = room->views[i];
    if (!v.visible) continue;
    const ViewCamera* c = CameraPool::GetCamera(v.camera);
    // A view without a camera uses its own stored position and size.
    const float vx = c ? c->GetViewX() : v.xview, vy = c ? c->GetViewY() : v.yview;
    const float vw = c ? c->GetViewWidth() : v.wview, vh = c ? c->GetViewHeight() : v.hview;
    ViewPort_Set(i, float(v.xport), float(v.yport), float(v.wport), float(v.hport), int32_t(vx), int32_t(vy),
                 int32_t(vw), int32_t(vh), int32_t(v.angle), v.surfaceId, v.camera);
    minX = std::min(minX, v.xport);
    minY = std::min(minY, v.yport);
    maxX = std::max(maxX, v.xport + v.wport);
    maxY = std::max(maxY, v.yport + v.hport);
  }
  // Makes the ports together fill the drawing area: spanning 0 to 1280 on a surface 640 wide gives
  // 0.5. The 64-bit difference cannot overflow, and with no visible view the test fails and the
  // scale stays.
  if (maxX > minX) s.viewScaleX = float(s.currentWidth) / float(int64_t(maxX) - minX);
  if (maxY > minY) s.viewScaleY = float(s.currentHeight) / float(int64_t(maxY) - minY);
  ViewPort_ScaleX = s.viewScaleX;
  ViewPort_ScaleY = s.viewScaleY;
}

void Camera_SetDefaultView(float x, float y, float width, float height, float angle) {
  ViewCamera* c = DefaultOrSpareCamera();
  if (!c->Is2D()) {
    // An angle of 0 gives the up vector 0, 1; the sign turns the view opposite to the camera's
    // roll.
    const float a = -angle * kGR_DegToRad;
    float view[16], projection[16];
    // The eye stands width units from the plane z = 0. The projection is 1 by height / width at
    // distance 1, so that plane shows just width by height. The width must not be 0.
    Matrix_BuildLookAt(view, x + width / 2, y + height / 2, -width, x + width / 2, y + height / 2, 0.0f, std::sin(a),
                       std::cos(a), 0.0f);
    Matrix_BuildPerspective(projection, 1.0f, -height / width, 1.0f, 32000.0f);
    c->SetViewMat(view);
    c->SetProjMat(projection);
    CameraPool::SetActiveCamera(c->GetID());
    c->Apply();
    // Sets the bounds from the requested rectangle, which is what CullFromViewBounds reads
    // afterwards. This branch does not use the cache.
    GR_ComputeViewBounds(x, y, width, height, angle);
    return;
  }
  const int64_t stamp = int64_t(Frame_Timing.framesRun);
  for (ViewCacheEntry& e : g_viewCache) {
    if (!CacheMatch(e, x, y, width, height, angle)) continue;
    // Renewing the stamp keeps a view that is in regular use from being replaced.
    e.stamp = stamp;
    // Takes the entry's values and not the arguments, so that the camera's fields agree with the
    // cached matrices.
    c->SetViewX(e.x);
    c->SetViewY(e.y);
    c->SetViewWidth(e.width);
    c->SetViewHeight(e.height);
    c->SetViewAngle(e.angle);
    c->SetViewMat(e.view);
    c->SetProjMat(e.projection);
    CameraPool::SetActiveCamera(c->GetID());
    c->Apply();
    return;
  }
  c->SetViewX(x);
  c->SetViewY(y);
  c->SetViewWidth(width);
  c->SetViewHeight(height);
  c->SetViewAngle(angle);
  // The orthographic view is built around the middle of the rectangle, not its corner.
  c->BuildOrtho(x + width / 2, y + height / 2);
  CameraPool::SetActiveCamera(c->GetID());
  c->Apply();
  ViewCacheEntry* slot = nullptr;
  for (ViewCacheEntry& e : g_viewCache)
    if (e.stamp < 0) {
      slot = &e;
      break;
    }
  if (!slot) {
    // With no empty entry left, the one with the lowest stamp is overwritten; among equals the
    // first is taken.
    slot = &g_viewCache[0];
    for (ViewCacheEntry& e : g_viewCache)
      if (e.stamp < slot->stamp) slot = &e;
  }
  slot->x = x;
  slot->y = y;
  slot->width = width;
  slot->height = height;
  slot->angle = angle;
  // Read back from the camera, so a later hit restores just what was built here.
  c->GetViewMat(slot->view);
  c->GetProjMat(slot->projection);
  slot->stamp = stamp;
}

void Room_ApplyGUITransform() {
  int32_t W = 0, H = 0;
  RenderBackBufferSize(&W, &H);
  // Done even outside the GUI pass, because the mouse mapping in GUI_Matrix has to follow new GUI
  // settings at once.
  ComputeGuiTransform(W, H);
  // Outside the GUI pass the view belongs to whatever is being drawn.
  if (!g_render.inGuiPass) return;
  float projection[16];
  Matrix_BuildOrthographic(projection, float(W), -float(H), 1.0f, 32000.0f);
  if (GR_Hooks.setMatrices) GR_Hooks.setMatrices(g_render.guiMatrix, projection);
  GuiCullRectangle(W, H);
}

// False means that no GUI view was put back and the current view is unchanged.
bool Room_RestoreGUIView() {
  if (!g_render.inGuiPass) return false;
  SetGuiView();
  return true;
}

void Room_FitSurface(float surfaceWidth, float surfaceHeight, float width, float height, bool keepAspect,
                     float out[4]) {
  // Filling the whole area is the default, and also the result for an empty surface, whose size
  // could not be divided by.
  out[0] = out[1] = 0.0f;
  out[2] = width;
  out[3] = height;
  if (!keepAspect || surfaceWidth <= 0.0f || surfaceHeight <= 0.0f) return;
  // The height at full width. A 640 by 480 surface in 1920 by 1080 gives 1440, which is too tall,
  // so it is drawn 1440 wide with 240 free on either side. A 1280 by 720 surface in 1000 by 1000
  // gives 562.5 and sits 218.75 down.
  const float fitted = width * surfaceHeight / surfaceWidth;
  if (height > fitted) {
    out[1] = (height - fitted) / 2.0f;
    out[3] = fitted;
  } else if (height < fitted) {
    const float drawn = height * surfaceWidth / surfaceHeight;
    out[0] = (width - drawn) / 2.0f;
    out[2] = drawn;
  }
}

void Room_DrawApplicationSurface(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                                 bool resetStates) {
  // Earlier vertices must be drawn with their own states before the blit changes them.
  RenderFlush();
  const int32_t texture = Surface_GetTexture(surface);
  // Returns before any state is changed, so nothing has to be restored.
  if (!Surface_Exists(surface) || !Surface_Hooks.gpuTexture || !Surface_Hooks.gpuTexture(texture)) return;
  // The blit's states are set for it alone: the script's values come back after.
  RenderStateManager& rs = GR_RenderStates();
  ShaderAsset* pendingShader = Shader_Pending();
  constexpr int32_t kBlitStates[] = {kRS_CullMode,  kRS_ZTestEnable,     kRS_Lighting,     kRS_FogEnable,
                                     kRS_BlendEnable, kRS_AlphaTestEnable, kRS_StencilEnable};
  // The size here and both loop limits must match the number of entries in kBlitStates.
  int32_t saved[7] = {};
  if (resetStates) {
    for (int32_t k = 0; k < 7; ++k) {
      saved[k] = rs.GetRenderState(kBlitStates[k]);
      rs.SetRenderState(kBlitStates[k], 0);
    }
    Shader_SetPending(nullptr);
    Shader_Apply();
  }
  float fit[4];
  Room_FitSurface(float(Surface_GetWidth(surface)), float(Surface_GetHeight(surface)), width, height, keepAspect, fit);
  Surface_DrawStretched(surface, x + fit[0], y + fit[1], fit[2], fit[3], 0xFFFFFF, 1.0f);
  // Drawing is batched, so the quad has to go out before the saved states come back.
  RenderFlush();
  if (resetStates) {
    for (int32_t k = 0; k < 7; ++k) rs.SetRenderState(kBlitStates[k], saved[k]);
    // Sends the full table at once, so the device matches it whatever the blit left behind.
    rs.ApplyDirtyStates();
    // Only made pending again; it takes effect when the shader is next applied.
    Shader_SetPending(pendingShader);
  }
}

void Room_PointToPort(float x, float y, int32_t* outX, int32_t* outY) {
  Window_RoomToViewPort(g_render.currentView, x, y, outX, outY);
}

// ---- connections -----------------------------------------------------------------------------

void RoomRender_Register() {
  // Later calls do nothing. Hooks tested below keep a handler that is already installed, while the
  // surface and GUI hooks further down are overwritten.
  static bool registered = false;
  if (registered) return;
  registered = true;
  if (!Run_Hooks.drawRoom) Run_Hooks.drawRoom = &DrawRoom;
  if (!RoomSwitch_Hooks.updateRenderSize) RoomSwitch_Hooks.updateRenderSize = &Room_UpdateRenderSize;
  // The GUI-layer hooks of the room area read and set the view being drawn.
  RoomServiceHooks& r = RoomService_Hooks;
  if (!r.currentView)
    r.currentView = []() -> RoomView* {
      CRoom* room = Room_Current();
      const int32_t v = g_render.currentView;
      // Null without a room or with a view index out of range, so callers have to test the result.
      return room && v >= 0 && v < ROOM_VIEW_COUNT ? &room->views[v] : nullptr;
    };
  if (!r.getViewport) r.getViewport = [](int32_t out[4]) { GR_GetViewport(&out[0], &out[1], &out[2], &out[3]); };
  if (!r.setViewport) r.setViewport = &GR_SetViewport;
  if (!r.viewScale)
    r.viewScale = [](float* x, float* y) {
      *x = g_render.viewScaleX;
      *y = g_render.viewScaleY;
    };
  if (!r.setViewCached) r.setViewCached = &Camera_SetDefaultView;
  if (!r.fontCount) r.fontCount = &Font_Count;
  if (!r.drawTile) r.drawTile = &Tileset_DrawTile;
  if (!r.drawTilemap)
    r.drawTilemap = [](LayerElement* tilemap, float x, float y, float depth) {
      Tilemap_Draw(nullptr, tilemap, x, y, depth);
    };
  if (!r.drawDepth) r.drawDepth = [] { return GR_Depth; };
  // A surface becoming the target shows its whole area through the cached
  // default view; the last pop during the GUI pass puts the GUI view back.
  Surface_Hooks.setDefaultCameraView = &Camera_SetDefaultView;
  Surface_Hooks.restoreApplicationSurfaceView = &Room_RestoreGUIView;
  Surface_Hooks.requestApplicationSurfaceResize = [](int32_t width, int32_t height) {
    // Only noted here; PrepareApplicationSurface resizes at the start of a later frame, when no
    // drawing into the surface is under way. A second request before then replaces the first.
    g_render.pendingResize = true;
    g_render.pendingWidth = width;
    g_render.pendingHeight = height;
  };
  // False until ComputeGuiTransform has run for the first time.
  GUI_Hooks.transformInUse = [] { return g_render.guiTransformBuilt; };
  GUI_Hooks.rebuildTransform = &Room_ApplyGUITransform;
  GUI_Hooks.applicationSurfaceSize = [](int32_t* width, int32_t* height) {
    const int32_t app = Surface_ApplicationSurface();
    // On false the two sizes are left unwritten.
    if (!AppSurface_State.enabled || !Surface_Exists(app)) return false;
    *width = Surface_GetWidth(app);
    *height = Surface_GetHeight(app);
    return true;
  };
  if (!DrawBuiltin_Hooks.roomPointToPort) DrawBuiltin_Hooks.roomPointToPort = &Room_PointToPort;
}
