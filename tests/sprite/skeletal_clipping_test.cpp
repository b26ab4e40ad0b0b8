// Skeletal runtime clipping: triangles inside, outside and across a convex polygon with uvs interpolated along the
// cuts, either winding of the polygon, concave polygons refused, and the clip ended by its end slot or by end-2.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace skeletal_clipping_test {

namespace {

// A root bone at the origin with slots "clip", "a" and "b"; a clipping attachment on "clip".
struct ClipFixture {
  // Member initialisers run before the constructor's body, which can therefore use data and clip
  // at once; the skeleton has to wait until the slots exist.
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelSkeleton* skeleton = nullptr;
  SkelClippingAttachment* clip = Skel_ClippingAttachment_Create("clip");
  SkelSkeletonClipping* clipper = Skel_SkeletonClipping_Create();
  explicit ClipFixture(const std::vector<float>& polygon) {
    SkelBoneData* root = Skel_SkeletonData_AddBone(data, "root", nullptr);
    // The order of these calls fixes the indices the tests use: 0 is "clip", 1 is "a" and 2 is
    // "b".
    Skel_SkeletonData_AddSlot(data, "clip", root);
    Skel_SkeletonData_AddSlot(data, "a", root);
    Skel_SkeletonData_AddSlot(data, "b", root);
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(Skel_VertexAttachment_SetVertices(&clip->vertex, static_cast<int32_t>(polygon.size() / 2), nullptr, 0,
                                                  polygon.data(), static_cast<int32_t>(polygon.size()), 1));
    skeleton = Skel_Skeleton_Create(data);
    // The root sits at the origin unturned, so the polygon's world coordinates equal the numbers
    // given.
    Skel_Skeleton_UpdateWorldTransform(skeleton);
  }
  ~ClipFixture() {
    // What points at other objects goes first: the skeleton before the clip attachment, and the
    // data last.
    Skel_SkeletonClipping_Dispose(clipper);
    Skel_Skeleton_Dispose(skeleton);
    Skel_Attachment_Dispose(&clip->vertex.base);
    Skel_SkeletonData_Dispose(data);
  }
  // Gives 1 when a clip was opened and 0 when it was refused, for a bad polygon or because another
  // clip is still open.
  int32_t Start() { return Skel_SkeletonClipping_ClipStart(clipper, skeleton->slots[0], clip); }
};

const std::vector<float> kSquare = {0, 0, 10, 0, 10, 10, 0, 10};
const std::vector<float> kSquareClockwise = {0, 0, 0, 10, 10, 10, 10, 0};

}  // namespace

TEST(SkeletalClippingTest, TrianglesInsideOutsideAndAcrossAConvexPolygon) {
  // Iterating over pointers lets the trace below tell the two windings apart by address.
  for (const std::vector<float>* polygon : {&kSquare, &kSquareClockwise}) {
    SCOPED_TRACE(polygon == &kSquare ? "counter-clockwise" : "clockwise");
    ClipFixture f(*polygon);
    ASSERT_EQ(f.Start(), 1);
    ASSERT_TRUE(Skel_SkeletonClipping_IsClipping(f.clipper));
    // uvs are the position / 20, so every interpolated uv can be checked against its position.
    const float inside[6] = {1, 1, 2, 1, 1, 2};
    const float outside[6] = {20, 20, 21, 20, 20, 21};
    // The side from (15, 5) to (5, 9) meets x = 10 at y = 7, so the part kept is (5, 5), (10, 5),
    // (10, 7), (5, 9): 8 floats, split into two triangles with 6 indices.
    const float across[6] = {5, 5, 15, 5, 5, 9};
    const uint16_t triangle[3] = {0, 1, 2};
    struct ClipCase {
      const char* what;
      const float* vertices;
      int32_t vertexFloats, triangleIndices;
    };
    const ClipCase cases[] = {
        {"inside keeps its three corners", inside, 6, 3}, {"outside", outside, 0, 0}, {"across", across, 8, 6}};
    for (const ClipCase& tc : cases) {
      SCOPED_TRACE(tc.what);
      float uvs[6];
      for (int i = 0; i < 6; ++i) uvs[i] = tc.vertices[i] / 20;
      Skel_SkeletonClipping_ClipTriangles(f.clipper, tc.vertices, 6, triangle, 3, uvs, 2);
      // Counts are floats and indices, not vertices and triangles. Each call starts its output
      // afresh: the outside case expects 0 right after the inside case left 6.
      EXPECT_EQ(f.clipper->clippedVerticesCount, tc.vertexFloats);
      EXPECT_EQ(f.clipper->clippedTrianglesCount, tc.triangleIndices);
      EXPECT_EQ(f.clipper->clippedUVsCount, f.clipper->clippedVerticesCount);
      bool sawCut = false;
      for (int32_t i = 0; i < f.clipper->clippedVerticesCount; i += 2) {
        const float x = f.clipper->clippedVertices[i], y = f.clipper->clippedVertices[i + 1];
        // Upper limits are enough, as no corner of the test triangles has a coordinate below 1;
        // the slack allows for rounding at the cut.
        EXPECT_LE(x, 10 + 1e-4f);
        EXPECT_LE(y, 10 + 1e-4f);
        EXPECT_NEAR(f.clipper->clippedUVs[i], x / 20, 1e-5f);
        EXPECT_NEAR(f.clipper->clippedUVs[i + 1], y / 20, 1e-5f);
        if (std::fabs(x - 10) < 1e-4f && std::fabs(y - 7) < 1e-4f) sawCut = true;
      }
      // Indices refer to the clipped vertices, two floats each, and not to the input triangle's.
      for (int32_t i = 0; i < f.clipper->clippedTrianglesCount; ++i)
        EXPECT_LT(f.clipper->clippedTriangles[i], f.clipper->clippedVerticesCount / 2);
      if (tc.vertices == across) {
        EXPECT_TRUE(sawCut) << "the hypotenuse cut at x = 10";
      }
    }
    // A triangle naming a vertex past the array is skipped.
    const uint16_t bad[3] = {0, 1, 7};
    const float uvs[6] = {};
    Skel_SkeletonClipping_ClipTriangles(f.clipper, inside, 6, bad, 3, uvs, 2);
    EXPECT_EQ(f.clipper->clippedTrianglesCount, 0);
  }
}

TEST(SkeletalClippingTest, ConcaveAndDegeneratePolygonsDoNotClip) {
  // The corner (5, 2) dents the right side inwards.
  const std::vector<float> concave = {0, 0, 10, 0, 5, 2, 10, 10, 0, 10};
  // All five corners turn the same way, so comparing turn directions alone would pass this star as
  // convex; the turns add up to two full circles instead of one.
  const std::vector<float> star = {0, 10, 6, -8, -9.5f, 3, 9.5f, 3, -6, -8};  // winds twice
  // Three points in a row enclose no area, so there is no inside to clip to.
  const std::vector<float> line = {0, 0, 5, 0, 10, 0};
  for (const std::vector<float>* polygon : {&concave, &star, &line}) {
    ClipFixture f(*polygon);
    EXPECT_EQ(f.Start(), 0);
    // A refused polygon must leave no clip open.
    EXPECT_FALSE(Skel_SkeletonClipping_IsClipping(f.clipper));
  }
  EXPECT_TRUE(Skel_Polygon_IsConvex(kSquare.data(), 8));
  EXPECT_FALSE(Skel_Polygon_IsConvex(star.data(), 10));
}

TEST(SkeletalClippingTest, ClipEndsAtItsEndSlotOrAtEnd2) {
  ClipFixture f(kSquare);
  // The end slot is named by its setup data, whereas ClipEnd is given the skeleton's slot.
  f.clip->endSlot = f.data->slots[2];
  ASSERT_EQ(f.Start(), 1);
  EXPECT_EQ(f.Start(), 0) << "one clip at a time";
  Skel_SkeletonClipping_ClipEnd(f.clipper, f.skeleton->slots[1]);
  // The refused second start and the end call for slot "a" both leave the first clip open.
  EXPECT_TRUE(Skel_SkeletonClipping_IsClipping(f.clipper));
  Skel_SkeletonClipping_ClipEnd(f.clipper, f.skeleton->slots[2]);
  EXPECT_FALSE(Skel_SkeletonClipping_IsClipping(f.clipper));
  // An open clip (no end slot) is closed by end-2 after the last slot.
  f.clip->endSlot = nullptr;
  // Starting again works, so ending a clip leaves the clipper ready for reuse.
  ASSERT_EQ(f.Start(), 1);
  // Without an end slot no slot matches, and the clip outlives all three calls.
  for (int i = 0; i < 3; ++i) Skel_SkeletonClipping_ClipEnd(f.clipper, f.skeleton->slots[i]);
  EXPECT_TRUE(Skel_SkeletonClipping_IsClipping(f.clipper));
  // Left open, this clip would make the next start return 0.
  Skel_SkeletonClipping_ClipEnd2(f.clipper);
  EXPECT_FALSE(Skel_SkeletonClipping_IsClipping(f.clipper));
  EXPECT_EQ(f.clipper->clippedVerticesCount, 0);
}

}  // namespace skeletal_clipping_test
