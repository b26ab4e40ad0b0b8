// Surfaces and the surface stack on the recording device. The texture table
// and the cameras are fakes in Surface_Hooks: a vector of GPU textures, and
// a camera log that records which camera was restored with which matrices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/value/MemoryManager.h"
#include "tests/graphics/fakes.h"
#include "tests/graphics/surface_fakes.h"
#include "tests/support/error_text.h"

namespace surface_test {

namespace {

using SurfaceTest = SurfaceFixture;

// Checks surface ids, formats, the surface stack and screenshots through the engine calls, with
// the fakes showing which textures and cameras were touched. Two depths are followed side by side:
// Surface_StackCount() counts entries, one for each accepted target call, while
// GR_RenderTargetLevel() counts device levels, which grow only when the target changes. An entry
// also keeps the camera that was active at the push, and the reset plays it back into the camera
// log. The fixture starts each test with empty tables, so the first surface has id 0.
TEST_F(SurfaceTest, IdsGrowFormatsAndFailedCreation) {
  EXPECT_EQ(Surface_Create(16, 16, -1, 6), 0);
  EXPECT_EQ(Surface_Create(16, 16, -1, 6), 1);
  Surface_Free(0, false);
  Surface_Free(1, false);
  EXPECT_FALSE(Surface_Exists(0));
  // Freed ids are not reused: 0 and 1 are gone and the next surface is still 2.
  EXPECT_EQ(Surface_Create(16, 16, -1, 6), 2);
  EXPECT_TRUE(Surface_HasDepth(2));
  EXPECT_EQ(Surface_GetFormat(2), 6u);
  EXPECT_EQ(Surface_GetWidth(2), 16);

  const struct {
    int64_t code;
    const char* name;
  } names[] = {{6, "surface_rgba8unorm"},   {9, "surface_r16float"},     {10, "surface_r32float"},
               {11, "surface_rgba4unorm"},  {12, "surface_r8unorm"},     {13, "surface_rg8unorm"},
               {14, "surface_rgba16float"}, {15, "surface_rgba32float"}, {7, "surface_unknown"},
               {0, "surface_unknown"},      {-1, "surface_unknown"},     {1LL << 40, "surface_unknown"}};
  for (const auto& n : names) {
    EXPECT_STREQ(Surface_FormatName(n.code), n.name);
    // A code counts as a format exactly when it has a name, so the name column also gives the
    // expected answer here.
    EXPECT_EQ(Surface_IsFormat(n.code), std::string(n.name) != "surface_unknown") << n.code;
  }

  // Sizes the device cannot hold, and a failing depth texture, leave no record.
  const int32_t count = Surface_Count();
  EXPECT_EQ(Surface_Create(0, 16, -1, 6), -1);
  EXPECT_EQ(Surface_Create(GR_MaxTextureSize() + 1, 16, -1, 6), -1);
  EXPECT_EQ(Surface_Create(16, -5, -1, 6), -1);
  // Kind 8 is the depth texture in the fake, so the colour kind could still be created and the
  // whole call must fail because of depth alone.
  SurfaceFakes::failKind = 8;
  EXPECT_EQ(Surface_Create(16, 16, -1, 6), -1);
  EXPECT_EQ(Surface_Count(), count);
  // Without depth for new surfaces no depth texture is made.
  Surface_SetDepthForNew(false);
  const int32_t plain = Surface_Create(8, 8, -1, 6);
  Surface_SetDepthForNew(true);
  EXPECT_GE(plain, 0);
  EXPECT_FALSE(Surface_HasDepth(plain));
  // A non-negative id that has no record is not created.
  EXPECT_EQ(Surface_Create(8, 8, 99, 6), -1);
}

TEST_F(SurfaceTest, StackPushesEveryStageZeroSetAndPopsDeviceLevelsOnlyOnChange) {
  const int32_t a = Surface_Create(32, 16, -1, 6);
  // The depth argument -1 selects the surface's own depth, which is why the target depth below
  // reads back as a.
  ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
  EXPECT_EQ(Surface_GetTarget(), a);
  EXPECT_EQ(Surface_GetTargetDepth(), a);
  EXPECT_EQ(GR_RenderTargetLevel(), 1);
  int32_t v[4];
  GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
  EXPECT_EQ(v[2], 32);
  EXPECT_EQ(v[3], 16);
  EXPECT_EQ(SurfaceFakes::cameraLog.back(), "default view 0,0,32,16");
  // The same target again pushes an entry but no device level.
  ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
  EXPECT_EQ(Surface_StackCount(), 2);
  EXPECT_EQ(GR_RenderTargetLevel(), 1);
  // Counted after the second push, so the comparison shows that popping a same-target entry sends
  // nothing to the device.
  const size_t commands = Recorder()->Commands().size();
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_RenderTargetLevel(), 1);
  EXPECT_EQ(Recorder()->Commands().size(), commands);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_RenderTargetLevel(), 0);
  EXPECT_EQ(Surface_GetTarget(), -1);
  EXPECT_EQ(Surface_StackCount(), 0);
  EXPECT_EQ(MessageOf([] { GR_Surface_ResetTarget(); }),
            "Unbalanced surface stack. you are trying to pop a surface that has not been set.");

  // Errors of the arguments.
  EXPECT_EQ(MessageOf([] { GR_Surface_SetTarget(0, 77, -1); }), "Trying to set a surface target that does not exist.");
  EXPECT_EQ(MessageOf([&] { GR_Surface_SetTarget(0, a, 78); }),
            "Trying to use a depth buffer of a surface target that does not exist.");
  {
    CConsoleCapture capture(PlatformConsole::Debug);
    EXPECT_FALSE(GR_Surface_SetTarget(4, a, -1));
    EXPECT_EQ(capture.Text(), "surface_set_target failing as stage not valid 4 0\n");
  }
  // None of the refused calls above left an entry behind.
  EXPECT_EQ(Surface_StackCount(), 0);
}

TEST_F(SurfaceTest, StackLimitsOfDeviceLevelsAndEntries) {
  std::vector<int32_t> ids;
  // Nine different surfaces, so that each push is a change of target and asks for a device level
  // of its own.
  for (int i = 0; i < 9; ++i) ids.push_back(Surface_Create(8, 8, -1, 6));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, ids[size_t(i)], -1));
  // The ninth change finds every device level in use; its entry stays.
  EXPECT_EQ(MessageOf([&] { GR_Surface_SetTarget(0, ids[8], -1); }),
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  // Eight levels but nine entries: the entry is pushed before the device level is asked for, and
  // the error does not take it back.
  EXPECT_EQ(Surface_StackCount(), 9);
  // Same-target pushes fill the entries up to 17; then the capitalised error.
  while (Surface_StackCount() < kSurface_StackSize) ASSERT_TRUE(GR_Surface_SetTarget(0, ids[7], -1));
  EXPECT_EQ(MessageOf([&] { GR_Surface_SetTarget(0, ids[7], -1); }),
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  // Here the entry limit is checked before the push, so unlike the level error this one leaves the
  // count as it was.
  EXPECT_EQ(Surface_StackCount(), kSurface_StackSize);
  while (Surface_StackCount() > 0) ASSERT_TRUE(GR_Surface_ResetTarget());
  // The resets also get past the entry whose device level failed, and the levels still end at 0.
  EXPECT_EQ(GR_RenderTargetLevel(), 0);
}

TEST_F(SurfaceTest, ResetRestoresTheSavedCamera) {
  const int32_t s = Surface_Create(8, 8, -1, 6);
  // These ids are the ones cameraExists reports as live.
  SurfaceFakes::cameras = {0, 3, 5};
  // The log shows which way the reset took. Live camera 3 is restored with its saved matrices, all
  // 3. Destroyed camera 5 cannot be restored, so its saved view (5 * 10 = 50) and matrices are
  // applied instead. With no camera the fake is given no matrices and logs "apply own". Camera 0
  // is also the default camera, so it is restored and then has its view and matrices applied as
  // well.
  struct Case {
    const char* name;
    int32_t active;
    bool destroy;  // the camera is destroyed while the entry is on the stack
    std::vector<std::string> log;
  } cases[] = {
      {"live camera", 3, false, {"restore 3 3 3"}},
      {"no camera", -1, false, {"view 0", "apply own"}},
      {"destroyed camera", 5, true, {"view 50", "apply 5"}},
      {"default camera", 0, false, {"restore 0 0 0", "view 0", "apply 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the push, because the entry saves the camera at that moment; the previous case's
    // restore has changed it.
    SurfaceFakes::active = c.active;
    GR_SetView(0, 0, 320, 200, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    if (c.destroy) {
      Surface_ForgetCamera(c.active);
      EXPECT_EQ(Surface_StackEntry(0)->camera, -2);
    }
    // Drops the lines written by the push, so the log holds only what the reset did.
    SurfaceFakes::cameraLog.clear();
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(SurfaceFakes::cameraLog, c.log);
  }
}

TEST_F(SurfaceTest, DestroyingACameraMarksTheEntriesThatSavedIt) {
  // This test uses the real camera pool; the fake only reports the pool's id as the active camera.
  CameraPool::ResetForTests();
  const int32_t camera = CameraPool::CreateCamera()->GetID();
  const int32_t s = Surface_Create(8, 8, -1, 6);
  SurfaceFakes::active = camera;
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  // A second entry for the same camera, to show that every saved entry is marked and not just the
  // top one.
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  // No direct call to Surface_ForgetCamera here: destroying the camera must reach the surface
  // stack by itself.
  CameraPool::DestroyCamera(camera);
  EXPECT_EQ(Surface_StackEntry(0)->camera, -2);
  EXPECT_EQ(Surface_StackEntry(1)->camera, -2);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  ASSERT_TRUE(GR_Surface_ResetTarget());
  CameraPool::ResetForTests();
}

TEST_F(SurfaceTest, FreeResizeAndTheApplicationSurface) {
  const int32_t s = Surface_Create(8, 8, -1, 10);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  EXPECT_TRUE(Surface_IsOnStack(s));
  EXPECT_EQ(MessageOf([&] { Surface_Resize(s, 4, 4); }),
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
            "surface stack.");
  EXPECT_EQ(Surface_GetWidth(s), 8);
  // Freeing the current target pops the stack once before its textures go.
  Surface_Free(s, false);
  EXPECT_EQ(Surface_StackCount(), 0);
  EXPECT_EQ(GR_RenderTargetLevel(), 0);
  EXPECT_FALSE(Surface_Exists(s));

  const int32_t r = Surface_Create(8, 8, -1, 10);
  EXPECT_EQ(Surface_GetFormat(r), 10u);
  ASSERT_TRUE(Surface_Resize(r, 20, 10));
  // A resize does not keep the format: the surface made with 10 comes out with 6.
  EXPECT_EQ(Surface_GetFormat(r), 6u);
  EXPECT_EQ(Surface_GetWidth(r), 20);
  EXPECT_EQ(Surface_GetHeight(r), 10);
  EXPECT_FALSE(Surface_Resize(1234, 4, 4));

  const int32_t app = Surface_Create(40, 30, -1, 6);
  Surface_SetApplicationSurface(app);
  // With false the application surface stays; it takes true, as below, to free it.
  Surface_Free(app, false);
  EXPECT_TRUE(Surface_Exists(app));
  ASSERT_TRUE(Surface_Resize(app, 50, 20));
  int32_t w, h;
  Surface_GetApplicationSize(&w, &h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 20);
  Surface_Free(app, true);
  EXPECT_FALSE(Surface_Exists(app));

  Surface_Create(8, 8, -1, 6);
  Surface_SetApplicationSurface(Surface_Create(8, 8, -1, 6));
  Surface_FreeAll();
  EXPECT_EQ(Surface_Count(), 0);
  // FreeAll takes the application surface too and puts its id back to the "none" value.
  EXPECT_EQ(Surface_ApplicationSurface(), kSurface_NoApplicationSurface);
}

TEST_F(SurfaceTest, ScreenshotPartZeroesOutsideAndRefusesOtherFormats) {
  const int32_t s = Surface_Create(4, 4, -1, 6);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
  // A colour that is not zero, so that copied pixels differ from the zero fill outside the
  // surface.
  GR_ClearTargets(0xFF0000FFu, 1.0f, 0, kClear_Colour);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  {
    CConsoleCapture capture(PlatformConsole::Debug);
    // Only 2 x 2 pixels of the block lie on the 4 x 4 surface. With four pixels to a row these are
    // indices 0, 1, 4 and 5; index 2 is past the right edge and index 8 is below the bottom.
    uint32_t* block = GR_Surface_Screenshot_Part(s, 2, 2, 4, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(capture.Text(), "Trying to grab data from outside surface bounds: x = 2, y = 2, w = 4, h = 4\n");
    EXPECT_NE(block[0], 0u);
    EXPECT_EQ(block[0], block[5]);
    EXPECT_EQ(block[2], 0u);
    EXPECT_EQ(block[8], 0u);
    // The block belongs to the caller and goes back to the memory manager.
    MemoryManager_Free(block);
  }
  const int32_t f = Surface_Create(4, 4, -1, 10);
  CConsoleCapture capture(PlatformConsole::Debug);
  EXPECT_EQ(GR_Surface_Screenshot_Part(f, 0, 0, 4, 4), nullptr);
  EXPECT_EQ(
      capture.Text(),
      "GR_Surface_Screenshot_Part - can't add surface with format surface_r32float, must be surface_rgba8unorm\n");
  EXPECT_EQ(GR_Surface_Screenshot_Part(999, 0, 0, 4, 4), nullptr);
}

}  // namespace

}  // namespace surface_test
