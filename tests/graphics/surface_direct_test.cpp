// surface_set_target_direct: a depth surface of -1 means the surface's own
// depth, another surface's depth when one is named.
#include <gtest/gtest.h>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsBuiltins.h"
#include "tests/graphics/surface_fakes.h"
#include "tests/support/builtin_call.h"

namespace surface_direct_test {

namespace {

using SurfaceDirectTest = SurfaceFixture;

TEST_F(SurfaceDirectTest, MinusOneTakesTheSurfacesOwnDepth) {
  Surface_SetDepthForNew(true);
  const int32_t s = Surface_Create(8, 8, -1, 6);
  const int32_t other = Surface_Create(8, 8, -1, 6);
  ASSERT_TRUE(Surface_HasDepth(s));
  ASSERT_TRUE(surface_set_target_direct(s, -1));
  EXPECT_EQ(GR_DepthTarget(GR_RenderTargetLevel()), Surface_Hooks.gpuTexture(Surface_GetDepthTexture(s)));
  CallBuiltin("surface_reset_target", {});
  ASSERT_TRUE(surface_set_target_direct(s, other));
  EXPECT_EQ(GR_DepthTarget(GR_RenderTargetLevel()), Surface_Hooks.gpuTexture(Surface_GetDepthTexture(other)));
  CallBuiltin("surface_reset_target", {});
}

}  // namespace

}  // namespace surface_direct_test
