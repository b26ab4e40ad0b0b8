// The 2D view and the view routines built on the matrix maths. The view is
// looked at from z = -16000 so that depths 1 ... 32000 in front of the eye
// hold everything a 2D game draws at depths -15999 ... 16000.
#include "engine/graphics/View.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"

namespace {

// Turns view values into matrices and matrices back into view values, and keeps the viewport,
// scissor and frustum that go with them. GR_SetView stores the values, derives the bounds and
// passes both matrices to a hook, while GR_ViewFromMatrices works backwards by unprojecting points
// of clip space. The frustum is built lazily: a stale flag is set from outside and cleared by the
// next read. All of it is plain file-level state with no locking, so the functions rely on their
// callers not to overlap.
GR_ViewValues g_view;
GR_ViewBounds g_bounds;
float g_verticalSign = 1.0f;
// Starts true so that the first GR_GetViewFrustum builds the frustum instead of returning an
// unfilled one.
bool g_frustumStale = true;
GR_Frustum g_frustum;
int32_t g_viewport[4] = {};
int32_t g_scissor[4] = {};
bool g_viewChanged = false;

struct Point3 {
  float x, y, z;
};

// Points use the matrix's translation row (w = 1), without the divide.
Point3 Transform(const float m[16], float x, float y, float z) {
  return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
          x * m[2] + y * m[6] + z * m[10] + m[14]};
}

float Length(Point3 p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

}  // namespace

void GR_ComputeViewBounds(float x, float y, float width, float height, float angle) {
  // An unrotated view keeps its own rectangle, widened by just under one unit on each side. The
  // rotated case below adds no such margin.
  if (std::fabs(angle) < 0.001f) {
    g_bounds = {x - 0.999f, y - 0.999f, x + width + 0.999f, y + height + 0.999f};
    return;
  }
  const float r = angle * kGR_DegToRad;
  const float s = std::fabs(std::sin(r)), c = std::fabs(std::cos(r));
  // Size of the upright box around the rotated rectangle, kept on the same centre. A 200 x 100
  // view at 0, 0 turned by 90 degrees gives rw = 100 and rh = 200, so the bounds run from 50, -50
  // to 150, 150.
  const float rw = c * width + s * height;
  const float rh = s * width + c * height;
  g_bounds = {x + (width - rw) / 2, y + (height - rh) / 2, x + (width + rw) / 2, y + (height + rh) / 2};
}

void GR_BuildViewMatrices(float x, float y, float width, float height, float angle, float view[16],
                          float projection[16]) {
  const float a = angle * kGR_DegToRad;
  const float cx = x + width / 2, cy = y + height / 2;
  // Eye and target share x and y, so the view looks straight along z, and the angle enters through
  // the up vector alone: angle 0 gives up = (0, 1, 0).
  Matrix_BuildLookAt(view, cx, cy, -16000.0f, cx, cy, 0.0f, std::sin(-a), std::cos(-a), 0.0f);
  Matrix_BuildOrthographic(projection, width, -height * g_verticalSign, 1.0f, 32000.0f);
}

void GR_SetView(float x, float y, float width, float height, float angle) {
  g_view = {x, y, width, height, angle};
  GR_ComputeViewBounds(x, y, width, height, angle);
  float view[16], projection[16];
  GR_BuildViewMatrices(x, y, width, height, angle, view, projection);
  if (GR_Hooks.setMatrices) GR_Hooks.setMatrices(view, projection);
}

const GR_ViewValues& GR_GetView() { return g_view; }
const GR_ViewBounds& GR_GetViewBounds() { return g_bounds; }

void GR_ViewFromMatrices(const float view[16], const float projection[16], const float* inverseView,
                         const float* inverseViewProjection) {
  // A non-zero element 11 makes w depend on depth, as in a perspective projection. The
  // unprojection below skips the divide by w, so it can't serve here and the room's size stands
  // in, or 1 x 1 when that is unavailable.
  if (projection[11] != 0.0f) {
    int32_t width = 1, height = 1;
    if (!GR_Hooks.roomSize || !GR_Hooks.roomSize(&width, &height)) width = height = 1;
    g_view = {0, 0, float(width), float(height), 0};
    GR_ComputeViewBounds(g_view.x, g_view.y, g_view.width, g_view.height, g_view.angle);
    return;
  }
  float invView[16], invViewProj[16];
  if (inverseView != nullptr) {
    std::copy(inverseView, inverseView + 16, invView);
  } else {
    std::copy(view, view + 16, invView);
    Matrix_Invert(invView);
  }
  if (inverseViewProjection != nullptr) {
    std::copy(inverseViewProjection, inverseViewProjection + 16, invViewProj);
  } else {
    Matrix_Multiply(invViewProj, view, projection);
    Matrix_Invert(invViewProj);
  }
  // Clip space runs from -1 to 1, so the distance between opposite edge midpoints is the full
  // height or width of the view in world units.
  const Point3 up = Transform(invViewProj, 0, 1, 0), down = Transform(invViewProj, 0, -1, 0);
  const Point3 right = Transform(invViewProj, 1, 0, 0), left = Transform(invViewProj, -1, 0, 0);
  const Point3 vertical{up.x - down.x, up.y - down.y, up.z - down.z};
  const Point3 horizontal{right.x - left.x, right.y - left.y, right.z - left.z};
  const float height = Length(vertical), width = Length(horizontal);
  const float cx = invView[12], cy = invView[13];
  float angle = 0.0f;
  if (height > 0.0f) {
    // Rounding can push the ratio slightly past 1, where acos would return NaN. The height test
    // above also keeps a collapsed view from dividing by zero.
    const float cosine = std::clamp(vertical.y / height, -1.0f, 1.0f);
    angle = std::acos(cosine);
    // acos covers only 0 to 180 degrees, so the sign of x picks the other half: a vertical of
    // (-100, 0) gives 90 from acos and ends as 270.
    if (vertical.x < 0.0f) angle = 2.0f * std::numbers::pi_v<float> - angle;
    angle = angle * 360.0f / (2.0f * std::numbers::pi_v<float>);
  }
  g_view = {cx - width / 2, cy - height / 2, width, height, angle};
  GR_ComputeViewBounds(g_view.x, g_view.y, g_view.width, g_view.height, g_view.angle);
}

void GR_UpdateViewArea(const float view[16], const float projection[16]) {
  if (projection[11] != 0.0f) {
    g_view = {0, 0, float(g_viewport[2]), float(g_viewport[3]), 0};
    GR_ComputeViewBounds(g_view.x, g_view.y, g_view.width, g_view.height, g_view.angle);
    return;
  }
  GR_ViewFromMatrices(view, projection, nullptr, nullptr);
}

// Only stores the sign. Matrices already handed on stay as they are until the view is built again.
void GR_SetVerticalSign(float sign) { g_verticalSign = sign; }
float GR_GetVerticalSign() { return g_verticalSign; }

void GR_MarkFrustumStale() { g_frustumStale = true; }

const GR_Frustum& GR_GetViewFrustum() {
  if (g_frustumStale) {
    float view[16], projection[16], combined[16];
    Matrix_Identity(view);
    Matrix_Identity(projection);
    if (GR_Hooks.getMatrices) GR_Hooks.getMatrices(view, projection);
    Matrix_Multiply(combined, view, projection);
    Frustum_FromMatrix(&g_frustum, combined);
    g_frustumStale = false;
  }
  return g_frustum;
}

void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (GR_Device() == nullptr) return;
  // Geometry already batched has to be drawn with the old viewport, so the flush comes before the
  // change.
  if (GR_Hooks.flushBatch) GR_Hooks.flushBatch();
  GR_D3D_SetViewport(x, y, width, height);
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Stored even without a device, so the getters and GR_UpdateViewArea still see the requested
  // rectangle.
  g_viewport[0] = x;
  g_viewport[1] = y;
  g_viewport[2] = width;
  g_viewport[3] = height;
  GpuDevice* device = GR_Device();
  if (device != nullptr) {
    GpuViewport viewport;
    viewport.topLeftX = float(x);
    viewport.topLeftY = float(y);
    viewport.width = float(width);
    viewport.height = float(height);
    device->RSSetViewports(1, &viewport);
  }
  // Drawing never reaches outside the viewport, whatever scissor was set before.
  GR_D3D_SetScissor(x, y, width, height);
}

void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  g_scissor[0] = x;
  g_scissor[1] = y;
  g_scissor[2] = width;
  g_scissor[3] = height;
  GpuDevice* device = GR_Device();
  if (device == nullptr) return;
  // The device takes edges, not a size: x = 10 with width 100 gives a right edge of 110.
  const GpuRect scissor{x, y, x + width, y + height};
  device->RSSetScissorRects(1, &scissor);
}

void GR_GetScissor(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = g_scissor[0];
  *y = g_scissor[1];
  *width = g_scissor[2];
  *height = g_scissor[3];
}

void GR_GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = g_viewport[0];
  *y = g_viewport[1];
  *width = g_viewport[2];
  *height = g_viewport[3];
}

void View_MarkChanged() { g_viewChanged = true; }

// Reading clears the flag, so several marks between two calls count as one change and a second
// reader would miss it.
bool View_TakeChanged() {
  const bool changed = g_viewChanged;
  g_viewChanged = false;
  return changed;
}
