// The view-port registry and the window/room mappings. The room's views say
// which ports may be mapped through (visible, drawing into the application
// surface); the registry says where they were drawn this frame.
#include "engine/run/ViewMapping.h"

#include <cmath>

#include "engine/run/IO.h"
#include "engine/run/Window.h"
#include "engine/script/RoomHooks.h"

// Turns window pixels into room coordinates and room coordinates into port pixels. ViewPort_Set
// records each view's port in a table; a query then strips the letterbox bars, scales the point
// into port space, picks a port and lets that port's camera matrix finish the step. The table, the
// surface state and the two scales are shared globals, while the room's own view list is fetched
// again through Room_Hooks when a query needs it. A result therefore reflects the ports as last
// recorded, and Window_InitState empties them.
AppSurfaceState AppSurface_State;
float ViewPort_ScaleX = 1.0f;
float ViewPort_ScaleY = 1.0f;
ViewMappingHooks ViewMapping_Hooks = {};

namespace {

ViewPortRecord g_ports[kViewPorts];
int32_t g_activePorts = 0;

bool CurrentRoom(RoomFields* room) { return Room_Hooks.current != nullptr && Room_Hooks.current(room); }

// Both sides must agree: an active registry entry, and a visible room view with surfaceId -1. The
// index is checked before either array is read, and a room without a view list maps nothing.
bool Mappable(const RoomFields& room, int32_t view) {
  if (view < 0 || view >= kViewPorts || !g_ports[view].active) return false;
  if (room.views == nullptr || view >= ROOM_VIEW_COUNT) return false;
  const RoomViewRecord& v = room.views[view];
  return v.visible != 0 && v.surfaceId == -1;
}

struct PortPoint {
  float x, y;
};

// Removes the bars, then scales by surface size over the client area inside the bars. With a 1280
// wide client, a 640 wide surface, no bars and scale 1, window x 300 becomes 300 * 640 / 1280 =
// 150. Truncation leaves whole numbers for the port tests.
PortPoint PortSpacePoint(int32_t wx, int32_t wy) {
  float ox = 0.0f, oy = 0.0f;
  Window_LetterboxOffsets(&ox, &oy);
  const SharedRunnerBlock& b = SharedBlock_Get();
  const float sw = float(AppSurface_State.width), sh = float(AppSurface_State.height);
  const float px = std::trunc((float(wx) - ox) * (sw / (float(b.clientWidth) - 2.0f * ox) / ViewPort_ScaleX));
  const float py = std::trunc((float(wy) - oy) * (sh / (float(b.clientHeight) - 2.0f * oy) / ViewPort_ScaleY));
  return {px, py};
}

bool PortContains(const ViewPortRecord& p, const PortPoint& q) {
  return p.portX <= q.x && q.x < p.portX + p.portWidth && p.portY <= q.y && q.y < p.portY + p.portHeight;
}

}  // namespace

void Window_InitState() {
  AppSurface_State.enabled = true;
  AppSurface_State.inUse = true;
  for (ViewPortRecord& p : g_ports) p = ViewPortRecord{};
  g_activePorts = 0;
  ViewPort_ScaleX = ViewPort_ScaleY = 1.0f;
}

void ViewPort_Set(int32_t view, float portX, float portY, float portWidth, float portHeight, int32_t viewX,
                  int32_t viewY, int32_t viewWidth, int32_t viewHeight, int32_t extra, int32_t surface,
                  int32_t camera) {
  if (view < 0 || view >= kViewPorts) return;
  ViewPortRecord& p = g_ports[view];
  // Counts only the change from inactive to active; setting the same view twice must not raise the
  // count twice.
  if (!p.active) ++g_activePorts;
  p = {1, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, extra, surface, camera};
}

void ViewPort_Clear(int32_t view) {
  if (view < 0 || view >= kViewPorts) return;
  if (g_ports[view].active) --g_activePorts;
  // The old rectangle stays in the record, so readers have to test active before using it.
  g_ports[view].active = 0;
}

int32_t ViewPort_ActiveCount() { return g_activePorts; }
const ViewPortRecord* ViewPort_Get(int32_t view) { return view >= 0 && view < kViewPorts ? &g_ports[view] : nullptr; }

void Window_LetterboxOffsets(float* ox, float* oy) {
  *ox = *oy = 0.0f;
  const AppSurfaceState& s = AppSurface_State;
  // Without aspect keeping the surface fills the display and has no bars. The size test also
  // protects the divisions below.
  if (!s.keepAspect || !s.inUse || s.width <= 0 || s.height <= 0) return;
  const float W = float(s.displayWidth), H = float(s.displayHeight);
  const float sw = float(s.width), sh = float(s.height);
  // Each offset is the size of one bar. A 640x480 surface in a 1280x1024 display is 960 high, so
  // oy = (1024 - 960) / 2 = 32; in 1920x1080 it is 1440 wide, so ox = 240.
  if (H > W / (sw / sh)) {
    *oy = std::nearbyint((H - sh / sw * W) * 0.5f);
  } else {
    *ox = std::nearbyint((W - sw / sh * H) * 0.5f);
  }
}

bool Window_WindowToView(int32_t view, int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
  if (view < 0 || view >= kViewPorts) return false;
  const ViewPortRecord& p = g_ports[view];
  // The size test guards the divisions by portWidth and portHeight further down.
  if (!p.active || p.portWidth == 0.0f || p.portHeight == 0.0f) return false;
  PortPoint q = PortSpacePoint(wx, wy);
  // The port origin is cut to a whole number because the point already is one; the difference
  // stays whole.
  q.x -= std::trunc(p.portX);
  q.y -= std::trunc(p.portY);
  *x = int32_t(q.x);
  *y = int32_t(q.y);
  float m[16];
  // Without a camera matrix the port-relative pixel written above stands as the result, and the
  // call still succeeds.
  if (ViewMapping_Hooks.cameraInverseViewProjection == nullptr ||
      !ViewMapping_Hooks.cameraInverseViewProjection(p.camera, m))
    return true;
  // Port pixels become -1..1: in a 640 wide port, pixel 160 gives 160 / 640 * 2 - 1 = -0.5. The
  // matrix is column-major with its translation in m[12] and m[13], and depth is taken as 0.
  const float nx = q.x / p.portWidth * 2.0f - 1.0f;
  const float ny = q.y / p.portHeight * 2.0f - 1.0f;
  *x = int32_t(std::trunc(m[0] * nx + m[4] * ny + m[12] + 0.5f));
  *y = int32_t(std::trunc(m[1] * nx + m[5] * ny + m[13] + 0.5f));
  return true;
}

void Window_MouseToRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
  float ox = 0.0f, oy = 0.0f;
  Window_LetterboxOffsets(&ox, &oy);
  RoomFields room{};
  const bool haveRoom = CurrentRoom(&room);
  if (haveRoom) {
    const PortPoint q = PortSpacePoint(wx, wy);
    bool any = false;
    // Runs from the highest view down and lets each mappable view overwrite x and y. When no port
    // contains the point, the last write, from the lowest view, is what remains.
    for (int32_t view = kViewPorts - 1; view >= 0; --view) {
      if (!Mappable(room, view)) continue;
      any = true;
      Window_WindowToView(view, wx, wy, x, y);
      if (PortContains(g_ports[view], q)) return;
    }
    // The whole-room mapping below is for rooms with no mappable view at all.
    if (any) return;
  }
  const SharedRunnerBlock& b = SharedBlock_Get();
  const float roomWidth = haveRoom && room.width != nullptr ? float(*room.width) : 1.0f;
  const float roomHeight = haveRoom && room.height != nullptr ? float(*room.height) : 1.0f;
  // Stretches the client area inside the bars over the whole room: a 1000 wide room in a 500 wide
  // client turns x 100 into 200. Without a room the factor is 1 and only the bars are removed.
  const float fx = haveRoom ? roomWidth / (float(b.clientWidth) - 2.0f * ox) : 1.0f;
  const float fy = haveRoom ? roomHeight / (float(b.clientHeight) - 2.0f * oy) : 1.0f;
  *x = int32_t(std::trunc((float(wx) - ox) * fx));
  *y = int32_t(std::trunc((float(wy) - oy) * fy));
}

int32_t Window_ViewUnderPoint(int32_t wx, int32_t wy) {
  RoomFields room{};
  if (!CurrentRoom(&room)) return -1;
  const PortPoint q = PortSpacePoint(wx, wy);
  // Same downward order as Window_MouseToRoom, so both pick the same view where ports overlap.
  for (int32_t view = kViewPorts - 1; view >= 0; --view)
    if (Mappable(room, view) && PortContains(g_ports[view], q)) return view;
  return -1;
}

int32_t IO_GetMouseRoomX(int32_t device) {
  if (device < 0 || device >= kIO_Devices) return 0;
  RoomFields room{};
  // Without a room the raw window position is returned, bars included.
  if (!CurrentRoom(&room)) return IO_Frame.deviceX[device];
  // Starting at 0 matters: a mappable view whose port has no size leaves x and y unwritten.
  int32_t x = 0, y = 0;
  Window_MouseToRoom(IO_Frame.deviceX[device], IO_Frame.deviceY[device], &x, &y);
  return x;
}

int32_t IO_GetMouseRoomY(int32_t device) {
  if (device < 0 || device >= kIO_Devices) return 0;
  RoomFields room{};
  if (!CurrentRoom(&room)) return IO_Frame.deviceY[device];
  int32_t x = 0, y = 0;
  Window_MouseToRoom(IO_Frame.deviceX[device], IO_Frame.deviceY[device], &x, &y);
  return y;
}

int32_t Window_ViewMouseX(int32_t view) {
  int32_t x = 0, y = 0;
  Window_WindowToView(view, IO_Frame.deviceX[0], IO_Frame.deviceY[0], &x, &y);
  return x;
}

int32_t Window_ViewMouseY(int32_t view) {
  int32_t x = 0, y = 0;
  Window_WindowToView(view, IO_Frame.deviceX[0], IO_Frame.deviceY[0], &x, &y);
  return y;
}

void ScreenFit_GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  const AppSurfaceState& s = AppSurface_State;
  const float W = float(s.displayWidth), H = float(s.displayHeight);
  if (!s.keepAspect || !s.inUse || s.width <= 0 || s.height <= 0) {
    *left = *top = 0;
    *right = s.displayWidth;
    *bottom = s.displayHeight;
    return;
  }
  const float a = float(s.width) / float(s.height);
  // Makes the same choice as Window_LetterboxOffsets but returns the edges. For 640x480 in
  // 1280x1024, c = 960 and t = 32, giving the rectangle 0, 32, 1280, 992.
  if (H > W / a) {
    const float c = float(s.height) / float(s.width) * W;
    const float t = std::nearbyint((H - c) * 0.5f);
    *left = 0;
    *top = int32_t(t);
    *right = int32_t(std::nearbyint(W));
    *bottom = int32_t(std::nearbyint(c + t));
  } else {
    const float c = a * H;
    const float l = std::nearbyint((W - c) * 0.5f);
    *left = int32_t(l);
    *top = 0;
    *right = int32_t(std::nearbyint(c + l));
    *bottom = int32_t(std::nearbyint(H));
  }
}

// The rounded room point is written first, so each early return leaves a usable answer. Only an
// active port with a view size and a camera matrix replaces it.
void Window_RoomToViewPort(int32_t view, float x, float y, int32_t* outX, int32_t* outY) {
  *outX = int32_t(std::nearbyint(x));
  *outY = int32_t(std::nearbyint(y));
  // The transform applies to the ports drawn this frame, the view being drawn among them.
  if (view < 0 || view >= kViewPorts) return;
  const ViewPortRecord& p = g_ports[view];
  if (!p.active || p.viewWidth == 0 || p.viewHeight == 0) return;
  float m[16];
  if (ViewMapping_Hooks.cameraViewProjection == nullptr || !ViewMapping_Hooks.cameraViewProjection(p.camera, m)) return;
  // Divides by w, moves -1..1 to 0..1 and then into the port. A projected x of 0 in a 640 wide
  // port at 100 gives 0.5 * 640 + 100 = 420.
  const float w = m[3] * x + m[7] * y + m[15];
  *outX = int32_t(std::trunc(((m[0] * x + m[4] * y + m[12]) / w * 0.5f + 0.5f) * p.portWidth + p.portX));
  *outY = int32_t(std::trunc(((m[1] * x + m[5] * y + m[13]) / w * 0.5f + 0.5f) * p.portHeight + p.portY));
}

int32_t AppSurface_GetCreatedWidth() { return AppSurface_State.createdWidth; }
int32_t AppSurface_GetCreatedHeight() { return AppSurface_State.createdHeight; }
