// The room renderer's frame: the order of DrawRoom's passes, the unbalanced
// surface stack, render sizes, the application surface's placement, the GUI
// transform and the default view cache.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/graphics/room_render_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace room_render_test {

using Log = std::vector<std::string>;

// Each handler writes a fixed text to the shared log, so the order of DrawRoom's passes can be
// read as a list of strings. Tests call MakeWorld first and may then replace single handlers.
class DrawRoomTest : public RoomRenderTest {
 protected:
  // Handler k logs "<event number>:<letter of its object>".
  void LogEvents(int k, const char* what) {
    // The pointer is captured, not the text, so it must outlive the handler. The string literals
    // used here do.
    g_roomHandlers[k] = [what](CInstance*) { RenderLog(what); };
  }
  // Object a (on "Instances") has every pass's event; object b (on a
  // gui_gui_layer) has Draw Begin, Draw, Draw End and Draw GUI.
  void MakeWorld() {
    // The two arrays run in parallel, and index k is also the handler slot. For example, k = 2
    // ties event number 0 to handler 2, which logs "0:a"; a later test replaces that slot.
    const char* a[] = {"76:a", "72:a", "0:a", "73:a", "77:a", "74:a", "64:a", "75:a"};
    const int32_t numbers[] = {76, 72, 0, 73, 77, 74, 64, 75};
    std::vector<DataFileObjectEventDesc> events;
    for (int k = 0; k < 8; ++k) {
      LogEvents(k, a[k]);
      events.push_back(Ev(8, numbers[k], k));
    }
    const char* b[] = {"72:b", "0:b", "73:b", "64:b"};
    const int32_t bNumbers[] = {72, 0, 73, 64};
    std::vector<DataFileObjectEventDesc> bEvents;
    for (int k = 0; k < 4; ++k) {
      // Object a uses slots 0 to 7, so b starts at 8. Overlapping slots would make a's events log
      // b's text.
      LogEvents(8 + k, b[k]);
      bEvents.push_back(Ev(8, bNumbers[k], 8 + k));
    }
    MakeRoom({Obj("a", events), Obj("b", bEvents)});
    Place(Layer_Create(room_, 0, "Instances"), 0);
    RoomLayer* gui = Layer_Create(room_, -10, "my_gui_gui_layer");
    // The kind is derived from the name by hand here, so b's layer takes part in the GUI pass.
    gui->guiKind = Layer_GuiKindOfName(gui->name);
    Place(gui, 1);
  }
};

TEST_F(DrawRoomTest, PassesRunInOrderAroundTheViewsAndTheGuiPass) {
  MakeWorld();
  DrawRoom();
  // Collects clears made after the last logged line, so a stray clear at the end of the frame
  // would fail the comparison.
  RenderLogClears();
  // In the GUI pass the two objects interleave: b's 72 comes before a's 74, b's 0 before a's 64,
  // and b's 73 before a's 75. The room's part of the list holds no line of b.
  EXPECT_EQ(g_renderLog, (Log{"clear", "76:a", "72:a", "0:a", "73:a", "77:a",  // room
                              "72:b", "74:a", "0:b", "64:a", "73:b", "75:a"}));  // GUI pass
  EXPECT_FALSE(RoomRender_State().inGuiPass);
}

TEST_F(DrawRoomTest, EachVisibleViewDrawsTheRoomAgain) {
  MakeWorld();
  room_->viewsEnabled = 1;
  // View 1 stays invisible between two visible ones, so the loop over views must skip a gap. The
  // ports sit side by side at x = 0 and 2 * 160 = 320.
  for (int v : {0, 2}) {
    room_->views[v].visible = 1;
    room_->views[v].wview = room_->views[v].wport = 320;
    room_->views[v].hview = room_->views[v].hport = 240;
    room_->views[v].xport = v * 160;
    room_->views[v].surfaceId = -1;
    room_->views[v].camera = -1;
  }
  DrawRoom();
  // 72, 0 and 73 repeat for each visible view, while 76 and 77 frame the views once. There is one
  // clear for both views.
  EXPECT_EQ(g_renderLog, (Log{"clear", "76:a", "72:a", "0:a", "73:a", "72:a", "0:a", "73:a", "77:a", "72:b", "74:a",
                              "0:b", "64:a", "73:b", "75:a"}));
  // The view-port registry holds the ports drawn.
  EXPECT_TRUE(ViewPort_Get(2)->active);
  EXPECT_EQ(ViewPort_Get(2)->portX, 320.0f);
  EXPECT_FALSE(ViewPort_Get(1)->active);
}

TEST_F(DrawRoomTest, ATargetLeftSetEndsTheFrameBeforeTheGuiPass) {
  MakeWorld();
  const int32_t surface = Surface_Create(8, 8, -1, 6);
  ASSERT_GE(surface, 0);
  // Replaces a's Draw handler. It still logs its line, then sets a target without resetting it;
  // TearDown pops whatever is left on the stack.
  g_roomHandlers[2] = [surface](CInstance*) {
    RenderLog("0:a");
    GR_Surface_SetTarget(0, surface, -1);
  };
  EXPECT_EQ(MessageOf([] { DrawRoom(); }),
            "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}\n");
  // The room's events have all run up to 77, and no line of the GUI pass follows.
  EXPECT_EQ(g_renderLog, (Log{"clear", "76:a", "72:a", "0:a", "73:a", "77:a"}));
  EXPECT_FALSE(RoomRender_State().inGuiPass);
}

TEST_F(DrawRoomTest, NoPreDrawEventMeansTheClearComesFromDrawRoom) {
  MakeRoom({Obj("quiet")});
  Place(Layer_Create(room_, 0, "Instances"), 0);
  DrawRoom();
  RenderLogClears();
  EXPECT_EQ(g_renderLog, (Log{"clear"}));
  // The log is emptied but g_renderClearsSeen keeps its place, so the first frame's clear is not
  // counted again in the second.
  g_renderLog.clear();
  room_->clearDisplayBuffer = false;
  DrawRoom();
  RenderLogClears();
  EXPECT_EQ(g_renderLog, Log{});
}

TEST_F(DrawRoomTest, TheApplicationSurfaceIsMadeAndFreedWithItsSwitch) {
  MakeRoom({Obj("quiet")});
  AppSurface_State.enabled = true;
  AppSurface_State.width = 320;
  AppSurface_State.height = 200;
  DrawRoom();
  const int32_t app = Surface_ApplicationSurface();
  ASSERT_TRUE(Surface_Exists(app));
  EXPECT_EQ(Surface_GetWidth(app), 320);
  EXPECT_TRUE(RoomRender_State().applicationSurfaceInUse);
  EXPECT_EQ(Surface_StackCount(), 0);
  // A resize asked for by surface_resize lands at the next frame.
  Surface_Hooks.requestApplicationSurfaceResize(100, 50);
  DrawRoom();
  // The same surface id is checked before and after: the resize changes the surface's size and
  // keeps its id.
  EXPECT_EQ(Surface_GetWidth(app), 100);
  AppSurface_State.enabled = false;
  DrawRoom();
  EXPECT_FALSE(Surface_Exists(app));
  EXPECT_EQ(Surface_ApplicationSurface(), kSurface_NoApplicationSurface);
}

TEST_F(DrawRoomTest, RenderSizeFollowsTheVisiblePorts) {
  struct Case {
    const char* what;
    bool views;
    std::vector<std::array<int32_t, 4>> ports;  // visible views' x, y, w, h
    int32_t width, height;
  };
  // The first case spans x from 0 to 320 + 320 = 640, and y to the larger of 480 and 100 + 200 =
  // 300. Sizes below 8 are raised to 8, and with views off the room's 500 x 300 counts even though
  // a view is visible.
  const Case cases[] = {
      {"ports spanning 640 x 480", true, {{0, 0, 320, 480}, {320, 100, 320, 200}}, 640, 480},
      {"no visible view", true, {}, 8, 8},
      {"a tiny port", true, {{0, 0, 2, 3}}, 8, 8},
      {"views off", false, {{0, 0, 100, 100}}, 500, 300},
  };
  MakeRoom({Obj("quiet")}, 500, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    room_->viewsEnabled = c.views;
    // The views belong to one room used by every case, so visibility left by the previous case is
    // cleared first.
    for (RoomView& v : room_->views) v.visible = 0;
    for (size_t k = 0; k < c.ports.size(); ++k) {
      RoomView& v = room_->views[k];
      v.visible = 1;
      v.xport = c.ports[k][0];
      v.yport = c.ports[k][1];
      v.wport = c.ports[k][2];
      v.hport = c.ports[k][3];
    }
    // No case expects 1 x 1, so an update that did nothing would fail.
    GR_SetRenderSize(1, 1);
    Room_UpdateRenderSize();
    int32_t w = 0, h = 0;
    GR_GetRenderSize(&w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST_F(DrawRoomTest, KeptAspectLetterboxesAndPillarboxes) {
  struct Case {
    float sw, sh, w, h;
    bool keep;
    float x, y, dw, dh;
  };
  // The kept scale is the smaller ratio. For 800 x 800 it is min(800/320, 800/240) = 2.5, giving
  // 800 x 600 with (800 - 600) / 2 = 100 above. For 1000 x 600 it is min(3.125, 2.5) = 2.5,
  // leaving 100 on the left.
  const Case cases[] = {
      {320, 240, 800, 800, true, 0, 100, 800, 600},   // letterbox: bands top and bottom
      {320, 240, 1000, 600, true, 100, 0, 800, 600},  // pillarbox: bands left and right
      {320, 240, 640, 480, true, 0, 0, 640, 480},     // same aspect
      {320, 240, 1000, 600, false, 0, 0, 1000, 600},  // stretched
  };
  for (const Case& c : cases) {
    float out[4];
    Room_FitSurface(c.sw, c.sh, c.w, c.h, c.keep, out);
    EXPECT_EQ(out[0], c.x);
    EXPECT_EQ(out[1], c.y);
    EXPECT_EQ(out[2], c.dw);
    EXPECT_EQ(out[3], c.dh);
  }
}

TEST_F(DrawRoomTest, GuiSizeSetsTheGuiScaleAndTheMouseMapping) {
  MakeRoom({Obj("quiet")});
  GR_Display().swapWidth = 1920;
  GR_Display().swapHeight = 1080;
  AppSurface_State.displayWidth = 1920;
  AppSurface_State.displayHeight = 1080;
  CallBuiltin("display_set_gui_size", {480, 270});
  Room_ApplyGUITransform();
  // 1920 / 480 and 1080 / 270 both give 4. The point mapping below divides by the same factor, so
  // the far display corner lands on 480,270.
  EXPECT_EQ(RoomRender_State().guiScaleX, 4.0f);
  EXPECT_EQ(RoomRender_State().guiScaleY, 4.0f);
  float gx = 0, gy = 0;
  GUI_TransformPoint(1920.0f, 1080.0f, &gx, &gy);
  EXPECT_EQ(gx, 480.0f);
  EXPECT_EQ(gy, 270.0f);
  GUI_TransformPoint(0.0f, 0.0f, &gx, &gy);
  EXPECT_EQ(gx, 0.0f);
  EXPECT_EQ(gy, 0.0f);
}

TEST_F(DrawRoomTest, TheDefaultViewIsCachedAndTheOldestEntryReplaced) {
  ViewCamera* camera = CameraPool::GetCamera(Camera_DefaultId());
  ASSERT_NE(camera, nullptr);
  Frame_Timing.framesRun = 1;
  Camera_SetDefaultView(0, 0, 320, 240, 0);
  float first[16];
  camera->GetViewMat(first);
  EXPECT_EQ(CameraPool::GetActiveCamera(), camera);
  // Sixteen more rectangles push the first one out.
  for (int k = 1; k <= 16; ++k) {
    // Every rectangle gets its own frame number, so their ages differ: the first one has frame 1
    // and these have 2 to 17. That makes the first the oldest and the one replaced.
    Frame_Timing.framesRun = uint64_t(1 + k);
    Camera_SetDefaultView(float(k), 0, 320, 240, 0);
  }
  EXPECT_EQ(camera->GetViewX(), 16.0f);
  Camera_SetDefaultView(0, 0, 320, 240, 0);
  float again[16];
  camera->GetViewMat(again);
  EXPECT_EQ(0, std::memcmp(first, again, sizeof first));
  EXPECT_EQ(camera->GetViewX(), 0.0f);
  // A hit copies the cached rectangle back.
  Camera_SetDefaultView(5, 0, 320, 240, 0);
  EXPECT_EQ(camera->GetViewX(), 5.0f);
  // The fixture does not save Frame_Timing, so the count is set back here.
  Frame_Timing.framesRun = 0;
}

}  // namespace room_render_test
