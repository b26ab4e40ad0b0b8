// Mouse capture: its settings and report, the monitor test that blocks it,
// and, over frames of the tick's capture steps, the settling period, the
// scaled motion, the retries and the once-a-frame monitor reading.
#include <string>

#include "tests/scriptlibs/input/pointer/pointer_fixture.h"

namespace pointer_capture_test {

namespace {

using namespace input_pointer;

// Two monitors side by side.
const std::vector<std::array<double, 4>> kTwoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};

class PointerCaptureTest : public InputPointerTest {
 protected:
  void SetUp() override {
    InputPointerTest::SetUp();
    StartQuietly();
    PointerWorld& w = g_pointerWorld;
    w.windowX = 100, w.windowY = 100, w.windowW = 1000, w.windowH = 600;
    Centre(0, 0);
  }
  // The report as "capture sensitivity blocked".
  static std::string Report() {
    const CValue r = Call(qxl_Script_input_mouse_capture_get);
    return InputText(InputMember(r, "__capture")) + " " + InputText(InputMember(r, "__sensitivity")) + " " +
           InputText(InputMember(r, "__blocked"));
  }
  static bool Blocked() { return InputMember(Call(qxl_Script_input_mouse_capture_get), "__blocked").Bool(); }
  // The system pointer (dx, dy) off the window's centre.
  static void Centre(double dx, double dy) {
    PointerWorld& w = g_pointerWorld;
    w.displayMouseX = w.windowX + w.windowW / 2 + dx;
    w.displayMouseY = w.windowY + w.windowH / 2 + dy;
    w.roomMouseX = w.roomW / 2.0 + dx;
    w.roomMouseY = w.roomH / 2.0 + dy;
    w.guiMouseX = w.guiW / 2 + dx;
    w.guiMouseY = w.guiH / 2 + dy;
  }
  static double At(const CValue& array, int32_t i) { return array[i].Real(); }
  // The motion along x in one space over the last frame.
  double Element(int32_t space) const { return At(Get("__pointer_dx"), space); }
};

TEST_F(PointerCaptureTest, TheReportIsNewOnEveryCallAndStartsOff) {
  EXPECT_EQ(Report(), "0 1 0");
  const CValue a = Call(qxl_Script_input_mouse_capture_get);
  const CValue b = Call(qxl_Script_input_mouse_capture_get);
  EXPECT_NE(a.Obj(), b.Obj());
  Call(qxl_Script_input_mouse_capture_set, {true});
  EXPECT_EQ(Report(), "1 1 0");
  Call(qxl_Script_input_mouse_capture_set, {true, CValue()});
  EXPECT_EQ(Report(), "1 1 0");
  // Stored unchanged, without a test.
  Call(qxl_Script_input_mouse_capture_set, {CValue(0.7), CValue("fast")});
  EXPECT_EQ(Report(), "0.70 fast 0");
}

TEST_F(PointerCaptureTest, AWindowNotWhollyOnOneMonitorBlocksCaptureExceptInFullScreen) {
  PointerWorld& w = g_pointerWorld;
  w.monitors = kTwoMonitors;
  const struct {
    const char* what;
    double x, y;
    bool fullscreen;
    bool blocked;
  } cases[] = {
      {"on the first monitor", 100, 100, false, false}, {"on the second", 2000, 100, false, false},
      {"across both", 1500, 100, false, true},          {"partly off the desktop", -50, 100, false, true},
      {"partly below it", 100, 700, false, true},       {"across both, full screen", 1500, 100, true, false},
  };
  for (const auto& c : cases) {
    w.windowX = c.x, w.windowY = c.y, w.fullscreen = c.fullscreen;
    Frame();  // a new frame, so the monitors are read again
    Call(qxl_Script_input_mouse_capture_set, {true});
    EXPECT_EQ(Blocked(), c.blocked) << c.what;
  }
  // No monitor listed: never blocked.
  w.monitors.clear();
  w.fullscreen = false;
  Frame();
  Call(qxl_Script_input_mouse_capture_set, {true});
  EXPECT_FALSE(Blocked());
}

TEST_F(PointerCaptureTest, SwitchingOffClearsTheBlockButKeepsTheFrame) {
  g_pointerWorld.monitors = kTwoMonitors;
  g_pointerWorld.windowX = 1500;
  for (int32_t i = 0; i < 4; ++i) Frame();
  Call(qxl_Script_input_mouse_capture_set, {true, 2});
  EXPECT_EQ(Report(), "1 2 1");
  EXPECT_EQ(Get("__mouse_capture_frame").Real(), 4);
  Frame();
  Call(qxl_Script_input_mouse_capture_set, {false});
  EXPECT_EQ(Report(), "0 1 0");
  EXPECT_EQ(Get("__mouse_capture_frame").Real(), 4);
}

TEST_F(PointerCaptureTest, TenFramesSettleThenTheScaledDisplacementIsTheMotion) {
  PointerWorld& w = g_pointerWorld;
  Call(qxl_Script_input_mouse_capture_set, {true});
  Centre(5, -3);
  for (int32_t i = 1; i <= 10; ++i) {
    Frame();
    EXPECT_EQ(Element(2), 0) << "frame " << i;
  }
  EXPECT_EQ(w.warps.size(), 10u);
  EXPECT_EQ(w.warps.back(), "500,300");
  Frame();
  EXPECT_EQ(Element(2), 5);
  EXPECT_EQ(At(Get("__pointer_dy"), 2), -3);
  EXPECT_TRUE(Get("__pointer_moved").Bool());
  // Less than a pixel off in both axes is no motion.
  Centre(0.9, -0.5);
  Frame();
  EXPECT_EQ(Element(2), 0);
  EXPECT_FALSE(Get("__pointer_moved").Bool());
  EXPECT_EQ(w.warps.size(), 12u);
}

TEST_F(PointerCaptureTest, SensitivityScalesTheMotionAndMovedNeedsMoreThanTwoUnits) {
  const struct {
    double sensitivity, offset;
    double motion;
    bool moved;
  } cases[] = {{0, 40, 0, false}, {-2, 5, -10, true},  {0.5, 10, 5, true},
               {1, 2, 2, false},  {1, 2.1, 2.1, true}, {2, 1, 2, false}};
  for (const auto& c : cases) {
    Call(qxl_Script_input_mouse_capture_set, {true, c.sensitivity});
    Centre(c.offset, 0);
    for (int32_t i = 0; i < 11; ++i) Frame();
    EXPECT_NEAR(Element(2), c.motion, 1e-9) << c.sensitivity << " " << c.offset;
    EXPECT_EQ(Get("__pointer_moved").Bool(), c.moved) << c.sensitivity << " " << c.offset;
  }
}

TEST_F(PointerCaptureTest, ALeftClickRetriesABlockedCaptureAndAWindowChangeRestartsSettling) {
  PointerWorld& w = g_pointerWorld;
  w.monitors = kTwoMonitors;
  w.windowX = 1500;
  Call(qxl_Script_input_mouse_capture_set, {true});
  EXPECT_TRUE(Blocked());
  Frame();
  // Blocked: read directly, never recentred; a click finds the window still across both.
  Button(1, true, true);
  Frame();
  EXPECT_TRUE(Blocked());
  EXPECT_TRUE(w.warps.empty());
  Button(1, true, false);
  // The desktop becomes one wide monitor: nothing happens until the next click.
  w.monitors = {{0, 0, 3840, 1080}};
  Frame();
  EXPECT_TRUE(Blocked());
  Button(1, true, true);
  Frame();
  EXPECT_FALSE(Blocked());
  EXPECT_EQ(Get("__mouse_capture_frame").Real(), Get("__frame").Real());
  Button(1, false);
  Centre(4, 0);
  for (int32_t i = 0; i < 11; ++i) Frame();
  EXPECT_EQ(Element(2), 4);
  // A move, and then a resize, restart the settling period from that frame.
  for (double* disturbed : {&w.windowX, &w.windowW}) {
    *disturbed += 10;
    Centre(4, 0);
    Frame();
    EXPECT_EQ(Get("__mouse_capture_frame").Real(), Get("__frame").Real());
    EXPECT_EQ(Element(2), 0);
    for (int32_t i = 1; i <= 10; ++i) {
      Frame();
      EXPECT_EQ(Element(2), 0) << i;
    }
    Frame();
    EXPECT_EQ(Element(2), 4);
  }
}

TEST_F(PointerCaptureTest, TheMonitorsAreReadAtMostOnceALibraryFrame) {
  PointerWorld& w = g_pointerWorld;
  w.monitors = kTwoMonitors;
  Call(qxl_Script_input_mouse_capture_set, {true});
  EXPECT_FALSE(Blocked());
  // The window moves across both monitors within the frame: the first reading serves.
  w.windowX = 1500;
  Call(qxl_Script_input_mouse_capture_set, {true});
  EXPECT_FALSE(Blocked());
  EXPECT_EQ(w.rectReads, 1);
  // Switching off or full screen reads nothing.
  Frame();
  Call(qxl_Script_input_mouse_capture_set, {false});
  w.fullscreen = true;
  Call(qxl_Script_input_mouse_capture_set, {true});
  EXPECT_EQ(w.rectReads, 1);
  w.fullscreen = false;
  Call(qxl_Script_input_mouse_capture_set, {true});
  EXPECT_TRUE(Blocked());
  EXPECT_EQ(w.rectReads, 2);
}

}  // namespace

}  // namespace pointer_capture_test
