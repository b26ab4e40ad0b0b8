// GUI size settings, the rebuild of a transform in use, and device
// positions mapped into GUI space.
#include <gtest/gtest.h>

#include "engine/platform/PlatformWindow.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/IO.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinTable.h"
#include "tests/support/builtin_call.h"

namespace gui_layer_test {

namespace {

// SetUp installs lambdas that capture nothing, so the values they share with a test live at
// namespace scope. SetUp resets them, since they outlast each fixture object.
bool g_inUse = false;
int32_t g_rebuilds = 0;
bool g_haveSurface = false;

class GuiLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltinFunction_Free();
    ZelvonGroup_Register();
    GUI_Reset();
    g_inUse = false;
    g_rebuilds = 0;
    g_haveSurface = false;
    GUI_Hooks.transformInUse = [] { return g_inUse; };
    GUI_Hooks.rebuildTransform = [] { ++g_rebuilds; };
    // The size is written even when the result is false; the result alone decides whether it
    // counts.
    GUI_Hooks.applicationSurfaceSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
      return g_haveSurface;
    };
    // The window is shared by the process, so its size is read before it is replaced. The expected
    // window extents below all come from 1920 by 1080.
    PlatformWindow_Get().GetClientSize(&savedW_, &savedH_);
    PlatformWindow_Get().SetClientSize(1920, 1080);
    savedIO_ = IO_Frame;
  }
  void TearDown() override {
    BuiltinFunction_Free();
    GUI_Reset();
    GUI_Hooks = {};
    PlatformWindow_Get().SetClientSize(savedW_, savedH_);
    IO_Frame = savedIO_;
  }
  int32_t savedW_ = 0, savedH_ = 0;
  IOFrameState savedIO_{};
};

double Real(const CValue& v) { return v.v.real; }

}  // namespace

TEST_F(GuiLayer, SizeAndMaximiseGiveTheGuiExtent) {
  EXPECT_EQ(Real(CallBuiltin("display_set_gui_size", {CValue(960.0), CValue(540.0)})), 0);
  EXPECT_EQ(Real(CallBuiltin("display_get_gui_width", {})), 960);
  EXPECT_EQ(Real(CallBuiltin("display_get_gui_height", {})), 540);

  // The width column is the window width divided by xScale: 1920 / 2 gives 960, while the stored
  // scale may stay 0.
  const struct {
    double xScale, yScale;
    float wantX, wantY;
    double width;
  } cases[] = {
      {2, 2, 2, 2, 960},     // 1920-pixel window over scale 2
      {-1, -1, 1, 1, 1920},  // exactly (-1, -1): defaults kept
      {0, 3, 0, 3, 1920},    // scale 0 counts as 1
  };
  for (const auto& c : cases) {
    CallBuiltin("display_set_gui_maximise", {CValue(c.xScale), CValue(c.yScale)});
    EXPECT_TRUE(GUI_Settings.maximise);
    // Maximising drops the 960 set above; the width goes back to -1, meaning no explicit size.
    EXPECT_EQ(GUI_Settings.width, -1);
    EXPECT_EQ(GUI_Settings.xScale, c.wantX);
    EXPECT_EQ(GUI_Settings.yScale, c.wantY);
    // Two arguments leave the offset at its marker value, which is distinct from giving an offset.
    EXPECT_EQ(GUI_Settings.xOffset, kGuiOffsetNotGiven);
    EXPECT_EQ(Real(CallBuiltin("display_get_gui_width", {})), c.width) << c.xScale;
  }
  CallBuiltin("display_set_gui_maximize", {CValue(1.0), CValue(1.0), CValue(10.0), CValue(20.0)});
  EXPECT_EQ(GUI_Settings.xOffset, 10.0f);
  EXPECT_EQ(GUI_Settings.yOffset, 20.0f);
}

TEST_F(GuiLayer, UnsetSizeFollowsTheApplicationSurfaceUnlessMaximised) {
  g_haveSurface = true;
  EXPECT_EQ(Real(CallBuiltin("display_get_gui_width", {})), 1280);
  g_haveSurface = false;
  EXPECT_EQ(Real(CallBuiltin("display_get_gui_width", {})), 1920);
  g_haveSurface = true;
  // Maximising takes the window height 1080 although the surface still reports 720.
  CallBuiltin("display_set_gui_maximise", {CValue(1.0), CValue(1.0)});
  EXPECT_EQ(Real(CallBuiltin("display_get_gui_height", {})), 1080);

  // Without the graphics entry: the run area's surface state, when enabled.
  GUI_Reset();
  GUI_Hooks.applicationSurfaceSize = nullptr;
  // The fixture does not save this state, so the test copies it and puts it back itself. The
  // GUI_Reset above also matters: a maximise left over would give 1920 instead of 400.
  const AppSurfaceState saved = AppSurface_State;
  AppSurface_State.width = 400;
  EXPECT_EQ(Real(CallBuiltin("display_get_gui_width", {})), 400);
  AppSurface_State.enabled = false;
  EXPECT_EQ(Real(CallBuiltin("display_get_gui_width", {})), 1920);
  AppSurface_State = saved;
}

TEST_F(GuiLayer, ATransformInUseIsRebuiltAtOnce) {
  CallBuiltin("display_set_gui_size", {CValue(10.0), CValue(10.0)});
  EXPECT_EQ(g_rebuilds, 0);
  g_inUse = true;
  // The size is the same as before and still causes a rebuild, so the count follows calls and not
  // changes.
  CallBuiltin("display_set_gui_size", {CValue(10.0), CValue(10.0)});
  CallBuiltin("display_set_gui_maximise", {CValue(2.0), CValue(2.0)});
  EXPECT_EQ(g_rebuilds, 2);
}

TEST_F(GuiLayer, DevicePositionsMapIntoGuiSpaceForDevicesZeroToNine) {
  // Elements 0 and 5 scale x and y, and 12 is added to x: 11 * 0.5 + 0.25 = 5.75 and 7 * 0.5 =
  // 3.5.
  GUI_Matrix[0] = 0.5f;
  GUI_Matrix[5] = 0.5f;
  GUI_Matrix[12] = 0.25f;
  IO_Frame.deviceX[9] = 11;
  IO_Frame.deviceY[9] = 7;
  EXPECT_EQ(Real(CallBuiltin("device_mouse_raw_x", {CValue(9.0)})), 11);
  EXPECT_EQ(Real(CallBuiltin("device_mouse_raw_y", {CValue(9.0)})), 7);
  EXPECT_EQ(Real(CallBuiltin("device_mouse_x_to_gui", {CValue(9.0)})), 5);  // floor(5.75)
  EXPECT_EQ(Real(CallBuiltin("device_mouse_y_to_gui", {CValue(9.0)})), 3);  // floor(3.5)
  // One step outside either end of the range, the raw functions give the number 0 but the GUI ones
  // give undefined.
  for (double device : {-1.0, 10.0}) {
    EXPECT_EQ(Real(CallBuiltin("device_mouse_raw_x", {CValue(device)})), 0);
    EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {CValue(device)}).v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("device_mouse_y_to_gui", {CValue(device)}).v.kind, VALUE_UNDEFINED);
  }
}

}  // namespace gui_layer_test
