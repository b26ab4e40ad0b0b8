// Window points to room points: no room, a room scaled into the window,
// letterboxing, overlapping views and points outside every port, and the
// forward mapping of a room point into a port through a camera matrix.
#include <string>

#include "engine/run/ViewMapping.h"
#include "engine/script/RoomHooks.h"
#include "tests/run/input_fixture.h"

namespace view_mapping_test {

namespace {

struct MappingRoom {
  int32_t width = 640, height = 360, persistent = 0;
  uint8_t viewsEnabled = 0;
  RoomViewRecord views[ROOM_VIEW_COUNT] = {};
};
MappingRoom* g_mappingRoom = nullptr;

class ViewMappingTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    savedRoom_ = Room_Hooks;
    savedMapping_ = ViewMapping_Hooks;
    g_mappingRoom = &room_;
    SharedBlock_Get().clientWidth = 1280;
    SharedBlock_Get().clientHeight = 720;
    AppSurface_State.width = 640;
    AppSurface_State.height = 360;
    AppSurface_State.displayWidth = 1280;
    AppSurface_State.displayHeight = 720;
  }
  void TearDown() override {
    Room_Hooks = savedRoom_;
    ViewMapping_Hooks = savedMapping_;
    g_mappingRoom = nullptr;
    InputFixture::TearDown();
  }
  void EnterRoom() {
    Room_Hooks.current = [](RoomFields* out) {
      *out = RoomFields{};
      out->width = &g_mappingRoom->width;
      out->height = &g_mappingRoom->height;
      out->persistent = &g_mappingRoom->persistent;
      out->viewsEnabled = &g_mappingRoom->viewsEnabled;
      out->views = g_mappingRoom->views;
      return true;
    };
  }
  // A visible view drawing into the application surface, its port at (px, py) sized w x h.
  void View(int32_t v, float px, float py, float w, float h) {
    room_.views[v].visible = 1;
    room_.views[v].surfaceId = -1;
    ViewPort_Set(v, px, py, w, h, 0, 0, int32_t(w), int32_t(h), 0, -1, v);
  }

  MappingRoom room_;
  RoomHooks savedRoom_{};
  ViewMappingHooks savedMapping_{};
};

TEST_F(ViewMappingTest, WithoutARoomTheMouseIsTheRawWindowPosition) {
  Room_Hooks.current = nullptr;
  Send(WindowMsg::MouseMove, 0, 0, 777, 555);
  Step();
  EXPECT_EQ(IO_GetMouseRoomX(0), 777);
  EXPECT_EQ(IO_GetMouseRoomY(0), 555);
  EXPECT_EQ(IO_GetMouseRoomX(10), 0);
}

TEST_F(ViewMappingTest, ARoomWithoutViewsIsScaledIntoTheWindow) {
  EnterRoom();
  int32_t x = 0, y = 0;
  Window_MouseToRoom(640, 360, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 180);
  EXPECT_EQ(Window_ViewUnderPoint(640, 360), -1);
}

TEST_F(ViewMappingTest, KeepAspectLetterboxesTheSurface) {
  AppSurface_State.keepAspect = true;
  AppSurface_State.width = 1280;
  AppSurface_State.height = 720;
  AppSurface_State.displayWidth = 1280;
  AppSurface_State.displayHeight = 1024;
  float ox = -1, oy = -1;
  Window_LetterboxOffsets(&ox, &oy);
  EXPECT_EQ(ox, 0.0f);
  EXPECT_EQ(oy, 152.0f);
  int32_t l, t, r, b;
  ScreenFit_GetRect(&l, &t, &r, &b);
  EXPECT_EQ(std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b),
            "0,152,1280,872");
  AppSurface_State.keepAspect = false;
  ScreenFit_GetRect(&l, &t, &r, &b);
  EXPECT_EQ(b, 1024);
}

TEST_F(ViewMappingTest, TheHigherViewDecidesAndAPointOutsideEveryPortUsesTheLowest) {
  EnterRoom();
  // Port space is half the window: view 1 covers the left half, view 2 overlaps its right part.
  View(1, 0, 0, 320, 360);
  View(2, 200, 0, 200, 360);
  EXPECT_EQ(Window_ViewUnderPoint(500, 100), 2);  // port point (250, 50): in both
  EXPECT_EQ(Window_ViewUnderPoint(100, 100), 1);
  int32_t x = 0, y = 0;
  Window_MouseToRoom(500, 100, &x, &y);
  EXPECT_EQ(x, 50);  // through view 2: 250 - 200
  // Outside every port (port x 450): through view 1, the lowest mappable.
  Window_MouseToRoom(900, 100, &x, &y);
  EXPECT_EQ(x, 450);
  EXPECT_EQ(Window_ViewUnderPoint(900, 100), -1);
  // A view drawing into its own surface is not mappable here, but maps on its own.
  room_.views[2].surfaceId = 7;
  EXPECT_EQ(Window_ViewUnderPoint(500, 100), 1);
  Send(WindowMsg::MouseMove, 0, 0, 500, 100);
  Step();
  EXPECT_EQ(Window_ViewMouseX(2), 50);
  // An inactive view maps to 0.
  ViewPort_Clear(2);
  EXPECT_EQ(Window_ViewMouseX(2), 0);
  EXPECT_EQ(ViewPort_ActiveCount(), 1);
}

TEST_F(ViewMappingTest, CamerasMapBothWays) {
  EnterRoom();
  View(0, 0, 0, 640, 360);
  // A camera over the room (0, 0)-(640, 360): x = (nx + 1) * 320, y = (ny + 1) * 180.
  ViewMapping_Hooks.cameraInverseViewProjection = [](int32_t, float m[16]) {
    const float inverse[16] = {320, 0, 0, 0, 0, 180, 0, 0, 0, 0, 1, 0, 320, 180, 0, 1};
    std::copy(inverse, inverse + 16, m);
    return true;
  };
  ViewMapping_Hooks.cameraViewProjection = [](int32_t, float m[16]) {
    const float forward[16] = {1.0f / 320, 0, 0, 0, 0, 1.0f / 180, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    std::copy(forward, forward + 16, m);
    return true;
  };
  int32_t x = 0, y = 0;
  Window_MouseToRoom(640, 360, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 180);
  // A port moved to (100, 50): the camera's room point lands there plus the port's offset.
  View(0, 100, 50, 640, 360);
  Window_RoomToViewPort(0, 160, 90, &x, &y);
  EXPECT_EQ(x, 260);
  EXPECT_EQ(y, 140);
  Window_RoomToViewPort(5, 10.4f, 20.6f, &x, &y);  // no port: the rounded room point
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 21);
}

}  // namespace

}  // namespace view_mapping_test
