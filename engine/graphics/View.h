// The current 2D view (position, size and angle), the rectangle it can see,
// the viewport, and the frustum of the current view-projection. The view
// bounds always belong to the view values stored beside them: both change
// only together, in GR_SetView and GR_ViewFromMatrices.
#pragma once

#include <cstdint>

#include "engine/graphics/Matrix.h"

struct GR_ViewValues {
  float x = 0, y = 0, width = 0, height = 0, angle = 0;
};

struct GR_ViewBounds {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Sets the view values, their bounds, and the look-at view matrix with an
// orthographic projection (handed to the transforms together).
void GR_SetView(float x, float y, float width, float height, float angle);
const GR_ViewValues& GR_GetView();
const GR_ViewBounds& GR_GetViewBounds();
void GR_ComputeViewBounds(float x, float y, float width, float height, float angle);
// Builds the matrices GR_SetView hands on, without setting anything.
void GR_BuildViewMatrices(float x, float y, float width, float height, float angle, float view[16],
                          float projection[16]);
// The 2D view of camera matrices; inverseView and inverseViewProjection may
// be null (computed here).
void GR_ViewFromMatrices(const float view[16], const float projection[16], const float* inverseView,
                         const float* inverseViewProjection);

// The view area scripts' matrices imply (values and culling bounds), from a
// view and a y-up projection; a perspective projection sees the whole
// viewport at angle 0.
void GR_UpdateViewArea(const float view[16], const float projection[16]);

// Sign applied to the projection's height: 1, or -1 while the y axis is flipped.
void GR_SetVerticalSign(float sign);
float GR_GetVerticalSign();

// The transforms mark the frustum stale when the view or projection changes.
void GR_MarkFrustumStale();
const GR_Frustum& GR_GetViewFrustum();

// Without a device nothing; else flush, store, and set viewport and scissor.
void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// The device-level setters: store the globals and send them (the viewport
// also sets the scissor to the same rectangle); no flush.
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_GetScissor(int32_t* x, int32_t* y, int32_t* width, int32_t* height);

// The view settings or render target changed; the room's view code reads
// and clears the flag.
void View_MarkChanged();
bool View_TakeChanged();
