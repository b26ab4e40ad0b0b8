// The 2D view: bounds, the matrices handed to the transforms, the view
// recovered from camera matrices, and the frustum.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/View.h"
#include "tests/graphics/fakes.h"

namespace view_test {

namespace {

using ViewTest = GraphicsFixture;

TEST_F(ViewTest, BoundsWithMarginOrRotatedExtent) {
  GR_SetView(10, 20, 300, 200, 0);
  const GR_ViewBounds& b = GR_GetViewBounds();
  EXPECT_FLOAT_EQ(b.left, 10 - 0.999f);
  EXPECT_FLOAT_EQ(b.top, 20 - 0.999f);
  EXPECT_FLOAT_EQ(b.right, 310 + 0.999f);
  EXPECT_FLOAT_EQ(b.bottom, 220 + 0.999f);

  GR_SetView(0, 0, 300, 200, 90);
  EXPECT_NEAR(GR_GetViewBounds().left, 50, 1e-3);  // rotated: 200 wide, 300 high around the centre
  EXPECT_NEAR(GR_GetViewBounds().right, 250, 1e-3);
  EXPECT_NEAR(GR_GetViewBounds().top, -50, 1e-3);
  EXPECT_NEAR(GR_GetViewBounds().bottom, 250, 1e-3);
}

TEST_F(ViewTest, SetViewHandsOrthoCameraToTransforms) {
  GR_SetView(100, 50, 640, 480, 0);
  const float* v = GraphicsFakes::view;
  const float* p = GraphicsFakes::projection;
  // The eye sits 16000 in front of the view's centre.
  EXPECT_FLOAT_EQ(v[12], -420.0f);
  EXPECT_FLOAT_EQ(v[13], -290.0f);
  EXPECT_FLOAT_EQ(v[14], 16000.0f);
  EXPECT_FLOAT_EQ(p[0], 2.0f / 640);
  EXPECT_FLOAT_EQ(p[5], -2.0f / 480);
  EXPECT_FLOAT_EQ(p[10], 1.0f / 31999);
  EXPECT_EQ(GraphicsFakes::Count("setMatrices"), 1u);
  GR_SetVerticalSign(-1);
  GR_SetView(0, 0, 640, 480, 0);
  EXPECT_FLOAT_EQ(GraphicsFakes::projection[5], 2.0f / 480);
  GR_SetVerticalSign(1);
}

TEST_F(ViewTest, ViewFromOrthoMatricesAtSeveralAngles) {
  for (float angle : {0.0f, 90.0f, 270.0f}) {
    SCOPED_TRACE(angle);
    // A room camera: looks at its centre with the up vector turned by the
    // angle, and a projection of positive height.
    float view[16], projection[16];
    const float r = angle * kGR_DegToRad;
    Matrix_BuildLookAt(view, 200, 150, -16000, 200, 150, 0, std::sin(r), std::cos(r), 0);
    Matrix_BuildOrthographic(projection, 320, 240, 1, 32000);
    GR_SetView(0, 0, 1, 1, 0);
    GR_ViewFromMatrices(view, projection, nullptr, nullptr);
    const GR_ViewValues& got = GR_GetView();
    EXPECT_NEAR(got.x, 40, 0.05);
    EXPECT_NEAR(got.y, 30, 0.05);
    EXPECT_NEAR(got.width, 320, 0.05);
    EXPECT_NEAR(got.height, 240, 0.05);
    EXPECT_NEAR(got.angle, angle, 0.05);
  }
}

TEST_F(ViewTest, PerspectiveCameraTakesRoomSize) {
  float view[16], projection[16];
  Matrix_Identity(view);
  Matrix_BuildPerspectiveFov(projection, 1.0f, 1.5f, 1, 1000);
  GR_ViewFromMatrices(view, projection, nullptr, nullptr);
  EXPECT_EQ(GR_GetView().width, 1.0f);
  EXPECT_EQ(GR_GetView().height, 1.0f);
  GraphicsFakes::hasRoom = true;
  GraphicsFakes::roomWidth = 1024;
  GraphicsFakes::roomHeight = 768;
  GR_ViewFromMatrices(view, projection, nullptr, nullptr);
  EXPECT_EQ(GR_GetView().x, 0.0f);
  EXPECT_EQ(GR_GetView().width, 1024.0f);
  EXPECT_EQ(GR_GetView().height, 768.0f);
  EXPECT_FLOAT_EQ(GR_GetViewBounds().right, 1024.999f);
}

TEST_F(ViewTest, FrustumRecomputedOnlyWhenStale) {
  GR_SetView(0, 0, 200, 100, 0);
  GR_MarkFrustumStale();
  const GR_Frustum first = GR_GetViewFrustum();
  // Left plane passes through x = 0 and faces +x.
  EXPECT_NEAR(first.planes[0][0], 1, 1e-5);
  EXPECT_NEAR(first.planes[0][3], 0, 1e-3);
  EXPECT_NEAR(first.planes[1][0], -1, 1e-5);
  EXPECT_NEAR(first.planes[1][3], 200, 1e-3);
  GR_SetView(1000, 0, 200, 100, 0);
  EXPECT_EQ(GR_GetViewFrustum().planes[1][3], first.planes[1][3]);  // not marked: kept
  GR_MarkFrustumStale();
  EXPECT_NEAR(GR_GetViewFrustum().planes[1][3], 1200, 1e-2);
}

}  // namespace

}  // namespace view_test
