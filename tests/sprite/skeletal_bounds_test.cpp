// Skeletal runtime bounds: point and segment tests on convex and concave polygons (a point on an edge is outside),
// and the bounding polygons of a posed skeleton with their box.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace skeletal_bounds_test {

namespace {

// Corners are x, y pairs and the last joins back to the first, so these 8 floats make 4 vertices.
const std::vector<float> kSquare = {0, 0, 10, 0, 10, 10, 0, 10};
// A U: the notch between x 3 and 7 comes down from the top to y 3.
const std::vector<float> kCup = {0, 0, 10, 0, 10, 10, 7, 10, 7, 3, 3, 3, 3, 10, 0, 10};

}  // namespace

TEST(SkeletalBoundsTest, PointsInsideConvexAndConcavePolygons) {
  struct PointCase {
    const char* what;
    const std::vector<float>* polygon;
    float x, y;
    bool inside;
  };
  // (5, 5) lies within the cup's outer box but between its arms, above the floor at y 3, so a test
  // that took the polygon for convex would count it as inside.
  const PointCase cases[] = {
      {"square centre", &kSquare, 5, 5, true},
      {"square edge", &kSquare, 0, 5, false},
      {"square corner", &kSquare, 10, 10, false},
      {"beside the square", &kSquare, 11, 5, false},
      {"in the cup's notch", &kCup, 5, 5, false},
      {"in the cup's left arm", &kCup, 1, 5, true},
      {"in the cup's base", &kCup, 5, 1, true},
      {"on the notch's floor", &kCup, 5, 3, false},
  };
  for (const PointCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    // The count handed over is in floats, not vertices: 8 for the square, 16 for the cup.
    EXPECT_EQ(Skel_Polygon_ContainsPoint(tc.polygon->data(), static_cast<int32_t>(tc.polygon->size()), tc.x, tc.y),
              tc.inside);
  }
  // Of the square's 8 floats just the first 4 are offered, the vertices (0, 0) and (10, 0).
  EXPECT_FALSE(Skel_Polygon_ContainsPoint(kSquare.data(), 4, 1, 1)) << "two vertices enclose nothing";
}

TEST(SkeletalBoundsTest, SegmentsAgainstConvexAndConcavePolygons) {
  struct SegmentCase {
    const char* what;
    const std::vector<float>* polygon;
    float x1, y1, x2, y2;
    bool meets;
  };
  // A hit means a crossed edge, so a segment with both ends inside meets nothing. In the cup, (5,
  // 11) to (5, 4) stops one unit above the floor, while (1, 5) to (9, 5) cuts the notch's walls at
  // x 3 and x 7.
  const SegmentCase cases[] = {
      {"through the square", &kSquare, -5, 5, 15, 5, true},
      {"wholly inside the square (no edge crossed)", &kSquare, 1, 1, 2, 2, false},
      {"beside the square", &kSquare, 11, 0, 11, 10, false},
      {"along the square's edge", &kSquare, 10, -5, 10, 15, true},
      {"down into the notch, stopping short", &kCup, 5, 11, 5, 4, false},
      {"across the notch between the arms", &kCup, 1, 5, 9, 5, true},
      {"down through the notch's floor", &kCup, 5, 5, 5, 1, true},
  };
  for (const SegmentCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(Skel_Polygon_IntersectsSegment(tc.polygon->data(), static_cast<int32_t>(tc.polygon->size()), tc.x1,
                                             tc.y1, tc.x2, tc.y2),
              tc.meets);
  }
}

TEST(SkeletalBoundsTest, SkeletonBoundsFollowThePoseAndSkipOtherAttachments) {
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelBoneData* root = Skel_SkeletonData_AddBone(data, "root", nullptr);
  SkelBoneData* arm = Skel_SkeletonData_AddBone(data, "arm", root);
  arm->x = 100;
  // With this quarter turn and x 100, a local point (x, y) on the arm lands at (100 - y, x).
  arm->rotation = 90;
  Skel_SkeletonData_AddSlot(data, "body", root);
  Skel_SkeletonData_AddSlot(data, "hand", arm);
  Skel_SkeletonData_AddSlot(data, "picture", root);
  SkelBoundingBoxAttachment* body = Skel_BoundingBoxAttachment_Create("body");
  SkelBoundingBoxAttachment* hand = Skel_BoundingBoxAttachment_Create("hand");
  // A region has no bounding polygon; its slot is filled so that a count of 2 shows it was passed
  // over.
  SkelRegionAttachment* picture = Skel_RegionAttachment_Create("picture", nullptr);
  ASSERT_TRUE(Skel_VertexAttachment_SetVertices(&body->vertex, 4, nullptr, 0, kSquare.data(), 8, 2));
  const float triangle[6] = {0, 0, 4, 0, 0, 4};
  ASSERT_TRUE(Skel_VertexAttachment_SetVertices(&hand->vertex, 3, nullptr, 0, triangle, 6, 2));
  SkelSkeleton* skeleton = Skel_Skeleton_Create(data);
  Skel_Slot_SetAttachment(skeleton->slots[0], &body->vertex.base);
  Skel_Slot_SetAttachment(skeleton->slots[1], &hand->vertex.base);
  Skel_Slot_SetAttachment(skeleton->slots[2], &picture->base);
  // The polygons come from the bones' world transforms, so this has to run before the bounds are
  // updated.
  Skel_Skeleton_UpdateWorldTransform(skeleton);

  SkelSkeletonBounds* bounds = Skel_SkeletonBounds_Create();
  Skel_SkeletonBounds_Update(bounds, skeleton, true);
  ASSERT_EQ(bounds->count, 2);
  // The hand's triangle turned a quarter at (100, 0): (100, 0), (100, 4), (96, 0).
  EXPECT_NEAR(bounds->polygons[1].vertices[3], 4, 1e-4f);
  EXPECT_NEAR(bounds->polygons[1].vertices[4], 96, 1e-4f);
  EXPECT_NEAR(bounds->minX, 0, 1e-4f);
  EXPECT_NEAR(bounds->minY, 0, 1e-4f);
  // The box joins both polygons: x 96 to 100 comes from the hand, y up to 10 from the body.
  EXPECT_NEAR(bounds->maxX, 100, 1e-4f);
  EXPECT_NEAR(bounds->maxY, 10, 1e-4f);
  EXPECT_EQ(Skel_SkeletonBounds_ContainsPoint(bounds, 5, 5), body);
  EXPECT_EQ(Skel_SkeletonBounds_ContainsPoint(bounds, 99, 1), hand);
  // (50, 5) is inside the joint box but in neither polygon, so the box alone must not decide.
  EXPECT_EQ(Skel_SkeletonBounds_ContainsPoint(bounds, 50, 5), nullptr);
  // At x 98 the segment enters the triangle at y 0 and leaves through its slanted side at y 2.
  EXPECT_EQ(Skel_SkeletonBounds_IntersectsSegment(bounds, 98, -5, 98, 5), hand);
  EXPECT_EQ(Skel_SkeletonBounds_IntersectsSegment(bounds, 50, -5, 50, 5), nullptr);

  // Moving the skeleton and clearing a slot rebuild the polygons on the next update.
  skeleton->x = 1000;
  Skel_Slot_SetAttachment(skeleton->slots[0], nullptr);
  Skel_Skeleton_UpdateWorldTransform(skeleton);
  Skel_SkeletonBounds_Update(bounds, skeleton, true);
  ASSERT_EQ(bounds->count, 1);
  // With the body gone the hand moves up to index 0.
  EXPECT_EQ(bounds->boundingBoxes[0], hand);
  // 96 + 1000. The tolerance is wider than above because floats near 1096 lie about 1.2e-4 apart.
  EXPECT_NEAR(bounds->minX, 1096, 1e-3f);
  Skel_Slot_SetAttachment(skeleton->slots[1], nullptr);
  Skel_SkeletonBounds_Update(bounds, skeleton, true);
  EXPECT_EQ(bounds->count, 0);
  // With no polygon left the box goes back to zero instead of keeping the last maxX of 1100.
  EXPECT_EQ(bounds->maxX, 0.0f);

  Skel_SkeletonBounds_Dispose(bounds);
  Skel_Skeleton_Dispose(skeleton);
  // These attachments were put straight into slots and belong to no skin, so the test frees them
  // itself.
  Skel_Attachment_Dispose(&body->vertex.base);
  Skel_Attachment_Dispose(&hand->vertex.base);
  Skel_Attachment_Dispose(&picture->base);
  Skel_SkeletonData_Dispose(data);
}

}  // namespace skeletal_bounds_test
