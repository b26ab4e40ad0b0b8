// Conversions between room, GUI and device space: what each space is, the
// drawn-rectangle cache and its clock, the shared result and the errors.
#include <cmath>
#include <string>

#include "engine/script/ScriptRegistry.h"
#include "tests/scriptlibs/input/pointer/pointer_fixture.h"

namespace pointer_transform_test {

namespace {

class PointerTransformTest : public InputPointerTest {
 protected:
  void SetUp() override {
    InputPointerTest::SetUp();
    StartQuietly();
  }
  // The converted point as "x,y".
  static std::string Convert(double x, double y, const CValue& in, const CValue& out, const CValue& camera = {}) {
    const CValue r = Call(input_pointer::qxl_Script___input_transform_coordinate, {x, y, in, out, camera});
    return InputText(InputMember(r, "x")) + "," + InputText(InputMember(r, "y"));
  }
  static double X(const CValue& result) { return InputMember(result, "x").Real(); }
  static double Y(const CValue& result) { return InputMember(result, "y").Real(); }
  static void ResetCounts() {
    PointerWorld& w = g_pointerWorld;
    w.positionReads = w.cameraReads = w.windowSizeReads = w.surfaceReads = w.guiReads = 0;
  }
  static int32_t Reads() {
    const PointerWorld& w = g_pointerWorld;
    return w.positionReads + w.cameraReads + w.windowSizeReads + w.surfaceReads + w.guiReads;
  }
};

TEST_F(PointerTransformTest, EqualCodesReturnThePointAndQueryNothing) {
  ResetCounts();
  EXPECT_EQ(Convert(5, 6, 7, 7), "5,6");
  EXPECT_EQ(Convert(-1.5, 2, 2, 2.000004), "-1.50,2");
  EXPECT_EQ(Convert(3, 4, CValue(), CValue()), "3,4");
  EXPECT_EQ(Reads(), 0);
}

TEST_F(PointerTransformTest, TheFilesInitialiserMakesTheStaticsAndConvertsNothing) {
  const CCompiledRegistration* init = ScriptRegistry_ByName("qxl_GlobalScript___input_transform_coordinate");
  ASSERT_NE(init, nullptr);
  ResetCounts();
  Run(init->m_script);
  EXPECT_EQ(Reads(), 0);
  EXPECT_TRUE(
      CallBuiltin("is_method", {CallBuiltin("variable_global_get", {CValue("__input_transform_coordinate")})}).Bool());
  // The first device-space call still reads the drawn rectangle.
  EXPECT_EQ(Convert(500, 300, 2, 1), "200,150");
  EXPECT_EQ(g_pointerWorld.positionReads, 1);
}

TEST_F(PointerTransformTest, RoomSpaceIsTheCameraGivenOrViewZerosOrTheWholeRoom) {
  PointerWorld& w = g_pointerWorld;
  w.camX = 100, w.camY = 40, w.camW = 200, w.camH = 100;
  const struct {
    const char* what;
    uint8_t views;
    bool visible;
    CValue camera;
    double x, y;
    const char* gui;
  } cases[] = {
      {"views off: the room", 0, true, CValue(), 640, 360, "400,300"},
      {"view 0 hidden: the room", 1, false, CValue(), 320, 180, "200,150"},
      {"view 0 shown: its camera", 1, true, CValue(), 300, 140, "400,300"},
      {"a camera given counts with views off", 0, true, CValue(3), 200, 90, "200,150"},
  };
  for (const auto& c : cases) {
    w.viewsEnabled = c.views;
    views_[0].visible = c.visible;
    EXPECT_EQ(Convert(c.x, c.y, 0, 1, c.camera), c.gui) << c.what;
  }
  // Codes and angles within the epsilon of a value count as it: the unrotated formulas, exactly.
  w.viewsEnabled = 1;
  w.camAngle = 0.000004;
  const CValue r = Call(input_pointer::qxl_Script___input_transform_coordinate, {300, 140, 0.000004, 0.999996});
  EXPECT_EQ(X(r), 400);
  EXPECT_EQ(Y(r), 300);
}

TEST_F(PointerTransformTest, DeviceSpaceIsTheDrawnRectangleBarsExcluded) {
  // Drawn at L 100, T 0, W 800, H 600 in a 1000 x 600 window; GUI 400 x 300.
  const struct {
    double x, y;
    const char* gui;
  } cases[] = {{100, 0, "0,0"}, {500, 300, "200,150"}, {900, 600, "400,300"}, {50, 0, "-25,0"}};
  for (const auto& c : cases) EXPECT_EQ(Convert(c.x, c.y, 2, 1), c.gui) << c.x << "," << c.y;
  EXPECT_EQ(Convert(200, 150, 1, 2), "500,300");
  // Room 640 x 360, no view.
  EXPECT_EQ(Convert(320, 180, 0, 2), "500,300");
  EXPECT_EQ(Convert(900, 300, 2, 0), "640,180");
}

TEST_F(PointerTransformTest, ANewWindowSizeWaitsForTheClockANewSurfaceSizeDoesNot) {
  PointerWorld& w = g_pointerWorld;
  const auto At = [&](double ms) {
    w.microseconds = int64_t(ms * 1000);
    return Convert(500, 300, 2, 1);
  };
  EXPECT_EQ(At(1000), "200,150");
  EXPECT_EQ(w.positionReads, 1);
  // The first call saw the window for the first time: one more reading after 200 ms.
  EXPECT_EQ(At(1200), "200,150");
  EXPECT_EQ(w.positionReads, 1);
  EXPECT_EQ(At(1201), "200,150");
  EXPECT_EQ(w.positionReads, 2);
  // The window grows and the surface is drawn elsewhere: the noticing call and
  // every call up to 200 ms later keep the old rectangle.
  w.windowW = 1200;
  w.drawn[0] = 200, w.drawn[2] = 1000;
  EXPECT_EQ(At(1300), "200,150");
  EXPECT_EQ(At(1500), "200,150");
  // Room and GUI space never touch the cache.
  EXPECT_EQ(Convert(320, 180, 0, 1), "200,150");
  EXPECT_EQ(w.positionReads, 2);
  EXPECT_EQ(At(1500.001), "200,150");  // the clock counts whole milliseconds
  EXPECT_EQ(At(1501), "150,150");
  EXPECT_EQ(w.positionReads, 3);
  // A new surface size is read in the same call.
  w.surfaceW = 1000;
  w.drawn[0] = 100, w.drawn[2] = 1100;
  EXPECT_EQ(At(1502), "160,150");
  EXPECT_EQ(w.positionReads, 4);
  EXPECT_EQ(At(1600), "160,150");
  EXPECT_EQ(w.positionReads, 4);
}

TEST_F(PointerTransformTest, OneResultStructServesEveryCall) {
  const CValue first = Call(input_pointer::qxl_Script___input_transform_coordinate, {1, 2, 1, 1});
  const CValue second = Call(input_pointer::qxl_Script___input_transform_coordinate, {200, 150, 1, 0});
  EXPECT_EQ(first.Obj(), second.Obj());
  EXPECT_EQ(X(first), 320);
  EXPECT_EQ(Y(first), 180);
}

TEST_F(PointerTransformTest, SizesOfZeroGiveInfinitiesOrNaNAndNoError) {
  PointerWorld& w = g_pointerWorld;
  w.guiW = 0;
  w.guiH = 0;
  CValue r = Call(input_pointer::qxl_Script___input_transform_coordinate, {10, 0, 1, 0});
  EXPECT_TRUE(std::isinf(X(r)));
  EXPECT_TRUE(std::isnan(Y(r)));
  w.drawn[2] = w.drawn[0];  // a drawn rectangle of no width
  w.surfaceW = 1;           // read at once
  r = Call(input_pointer::qxl_Script___input_transform_coordinate, {150, 300, 2, 0});
  EXPECT_TRUE(std::isinf(X(r)));
  EXPECT_EQ(Y(r), 180);
  w.roomW = 0;
  r = Call(input_pointer::qxl_Script___input_transform_coordinate, {0, 0, 0, 2});
  EXPECT_TRUE(std::isnan(X(r)));
}

TEST_F(PointerTransformTest, ARotatedViewConvertsOutAndBackToTheStart) {
  PointerWorld& w = g_pointerWorld;
  w.viewsEnabled = 1;
  w.camX = 120, w.camY = -30, w.camW = 480, w.camH = 270;
  for (double angle : {30.0, -75.0, 180.0, 359.0}) {
    w.camAngle = angle;
    for (int32_t via : {1, 2}) {
      const CValue out = Call(input_pointer::qxl_Script___input_transform_coordinate, {211.25, 87.5, 0, via});
      const double ox = X(out), oy = Y(out);
      const CValue back = Call(input_pointer::qxl_Script___input_transform_coordinate, {ox, oy, via, 0});
      EXPECT_NEAR(X(back), 211.25, 1e-9) << angle << " via " << via;
      EXPECT_NEAR(Y(back), 87.5, 1e-9) << angle << " via " << via;
    }
  }
  // The view's centre stays at the centre of the GUI, whatever the angle.
  w.camAngle = 30;
  EXPECT_EQ(Convert(360, 105, 0, 1), "200,150");
}

TEST_F(PointerTransformTest, AnUnknownCodeIsAnErrorOnEitherSide) {
  const auto Error = [](const CValue& in, const CValue& out) {
    return ErrorOf(input_pointer::qxl_Script___input_transform_coordinate, {0, 0, in, out});
  };
  EXPECT_EQ(Error(7, 1), "Input 1.0.0:\nUnhandled input coordinate system (7)\n ");
  EXPECT_EQ(Error(1, 7), "Input 1.0.0:\nUnhandled output coordinate system (7)\n ");
  EXPECT_EQ(Error(0.5, 2), "Input 1.0.0:\nUnhandled input coordinate system (0.50)\n ");
  EXPECT_EQ(Error(0, CValue()), "Input 1.0.0:\nUnhandled output coordinate system (undefined)\n ");
}

}  // namespace

}  // namespace pointer_transform_test
