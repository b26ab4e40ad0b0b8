// Skeletal runtime: data model, skins, the setup pose, world transforms of bone chains (rotation, scale, shear, y up
// and y down) against hand-computed values, world-to-local, and region and mesh world vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace skeletal_pose_test {

namespace {

// Checks a skeletal pose library by building small skeletons in code and comparing its results
// with numbers worked out beforehand. Data comes first (bones, slots, skins), then a skeleton made
// from it, and world transforms are updated before a bone matrix or a posed vertex is read.
// Teardown goes the other way, skeleton before data. The tests touch two pieces of global state,
// the y-down switch and the Skel_Hooks table, and put both back.
constexpr float kTol = 1e-4f;

// Restores the process-wide y-down switch after each test.
class SkeletalPoseTest : public ::testing::Test {
 protected:
  // Saved before the test body runs, so a test may flip the switch freely. TearDown still runs
  // when a failed ASSERT leaves the body early.
  void SetUp() override { savedYDown = Skel_Bone_IsYDown(); }
  void TearDown() override { Skel_Bone_SetYDown(savedYDown); }
  bool savedYDown = false;
};

struct BoneSetup {
  const char* name;
  int parent;  // index into the same list, -1 for the root
  float x, y, rotation, scaleX, scaleY, shearX, shearY;
};

// Builds data from a bone list; one slot "s<i>" per bone.
SkelSkeletonData* MakeData(const BoneSetup* bones, int count) {
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  for (int i = 0; i < count; ++i) {
    // A parent has to stand earlier in the list than its children, because data->bones[parent] is
    // read while the list is still being added. When "tip" asks for parent 1, "mid" is already
    // there.
    SkelBoneData* bone =
        Skel_SkeletonData_AddBone(data, bones[i].name, bones[i].parent < 0 ? nullptr : data->bones[bones[i].parent]);
    EXPECT_NE(bone, nullptr);
    bone->x = bones[i].x;
    bone->y = bones[i].y;
    bone->rotation = bones[i].rotation;
    bone->scaleX = bones[i].scaleX;
    bone->scaleY = bones[i].scaleY;
    bone->shearX = bones[i].shearX;
    bone->shearY = bones[i].shearY;
    char slotName[16];
    std::snprintf(slotName, sizeof slotName, "s%d", i);
    // Slot i sits on bone i, so a test can reach a bone's slot by the bone's own index, as the
    // mesh test does with slots[2] for bone "c".
    EXPECT_NE(Skel_SkeletonData_AddSlot(data, slotName, bone), nullptr);
  }
  // The caller owns the result and disposes of it after any skeleton created from it.
  return data;
}

// The expected matrix maps a local point (x, y) to (a*x + b*y + worldX, c*x + d*y + worldY). So
// (a, c) is where the bone's x axis points and (b, d) where its y axis points.
struct WorldCase {
  const char* what;
  bool yDown;
  float skeletonX, skeletonY, skeletonScaleX;
  // Filled from the front; rows with fewer bones leave zeroed entries with a null name, which
  // count keeps MakeData from reading.
  BoneSetup bones[3];
  int count;
  // Expected of the last bone.
  float a, b, c, d, worldX, worldY, rotationX, scaleX, scaleY;
};

}  // namespace

TEST_F(SkeletalPoseTest, WorldTransformsOfChainsMatchHandComputedValues) {
  // Row 1: the root's matrix is (0, -1, 1, 0), so the child's (5, 0) lands at (10 + 0, 20 + 5).
  // Row 2 negates c, d and worldY once for the whole chain; a flip per bone would cancel out at
  // the second. Row 3: "mid" lands at (0, 10), turned 180 and doubled, so the tip's (1, 0) adds
  // (-2, 0). Row 5: the y axis points at 90 + 45 = 135 degrees, whose cosine is -0.7071. Row 6: x
  // is 10 * -1 + 100 = 90, y is 20 + 50 = 70.
  const WorldCase cases[] = {
      {"quarter-turned root carries its child, y up", false, 0, 0, 1,
       {{"root", -1, 10, 20, 90, 1, 1, 0, 0}, {"child", 0, 5, 0, 0, 1, 1, 0, 0}}, 2,
       0, -1, 1, 0, 10, 25, 90, 1, 1},
      {"same chain y down flips y once", true, 0, 0, 1,
       {{"root", -1, 10, 20, 90, 1, 1, 0, 0}, {"child", 0, 5, 0, 0, 1, 1, 0, 0}}, 2,
       0, -1, -1, 0, 10, -25, -90, 1, 1},
      {"rotations and scales compose down three bones", false, 0, 0, 1,
       {{"root", -1, 0, 0, 90, 1, 1, 0, 0}, {"mid", 0, 10, 0, 90, 2, 2, 0, 0}, {"tip", 1, 1, 0, 0, 1, 1, 0, 0}}, 3,
       -2, 0, 0, -2, -2, 10, 180, 2, 2},
      {"non-uniform parent scale stretches the child's offset", false, 0, 0, 1,
       {{"root", -1, 0, 0, 0, 2, 3, 0, 0}, {"child", 0, 1, 1, 0, 1, 1, 0, 0}}, 2,
       2, 0, 0, 3, 2, 3, 0, 2, 3},
      {"shear y tilts the y axis only", false, 0, 0, 1,
       {{"root", -1, 0, 0, 0, 1, 1, 0, 45}, {"child", 0, 0, 1, 0, 1, 1, 0, 0}}, 2,
       1, -0.70710678f, 0, 0.70710678f, -0.70710678f, 0.70710678f, 0, 1, 1},
      {"skeleton position and mirrored scale apply at the root", false, 100, 50, -1,
       {{"root", -1, 10, 20, 0, 1, 1, 0, 0}}, 1,
       -1, 0, 0, 1, 90, 70, 180, 1, 1},
  };
  for (const WorldCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    // The flip ends up inside the bone matrices, so the switch has to be set before they are
    // computed.
    Skel_Bone_SetYDown(tc.yDown);
    SkelSkeletonData* data = MakeData(tc.bones, tc.count);
    SkelSkeleton* skeleton = Skel_Skeleton_Create(data);
    skeleton->x = tc.skeletonX;
    skeleton->y = tc.skeletonY;
    skeleton->scaleX = tc.skeletonScaleX;
    // The skeleton's position and scale are plain fields until this call carries them into the
    // bones.
    Skel_Skeleton_UpdateWorldTransform(skeleton);
    // Each row is a single chain, so the last bone depends on every ancestor and a mistake further
    // up shows here as well.
    const SkelBone* bone = skeleton->bones[tc.count - 1];
    EXPECT_NEAR(bone->a, tc.a, kTol);
    EXPECT_NEAR(bone->b, tc.b, kTol);
    EXPECT_NEAR(bone->c, tc.c, kTol);
    EXPECT_NEAR(bone->d, tc.d, kTol);
    EXPECT_NEAR(bone->worldX, tc.worldX, kTol);
    EXPECT_NEAR(bone->worldY, tc.worldY, kTol);
    // Compared on the circle: 180 and -180 are one direction.
    EXPECT_NEAR(std::remainder(Skel_Bone_GetWorldRotationX(bone) - tc.rotationX, 360.0f), 0.0f, 1e-3f);
    // World scale is the length of an axis, so it carries no sign: the mirrored row has a = -1 yet
    // expects 1. The sheared y axis (-0.7071, 0.7071) also keeps length 1.
    EXPECT_NEAR(Skel_Bone_GetWorldScaleX(bone), tc.scaleX, kTol);
    EXPECT_NEAR(Skel_Bone_GetWorldScaleY(bone), tc.scaleY, kTol);
    Skel_Skeleton_Dispose(skeleton);
    Skel_SkeletonData_Dispose(data);
  }
}

TEST_F(SkeletalPoseTest, WorldToLocalInvertsTheWorldTransform) {
  for (bool yDown : {false, true}) {
    Skel_Bone_SetYDown(yDown);
    // Rotation, uneven scale and shear are mixed on both bones, so the axes are neither
    // perpendicular nor of unit length. A shortcut that only transposes the matrix would fail; a
    // true 2x2 inverse is needed.
    const BoneSetup bones[] = {{"root", -1, 3, -4, 30, 1.5f, 0.5f, 10, -20}, {"child", 0, 7, 2, -65, 0.8f, 2, 5, 15}};
    SkelSkeletonData* data = MakeData(bones, 2);
    SkelSkeleton* skeleton = Skel_Skeleton_Create(data);
    Skel_Skeleton_UpdateWorldTransform(skeleton);
    const SkelBone* child = skeleton->bones[1];
    // The bone's origin is local (0, 0); an arbitrary point survives the round trip.
    float lx = 1, ly = 1;
    // The outputs start at 1, so the zeros checked below must have been written by the call.
    Skel_Bone_WorldToLocal(child, child->worldX, child->worldY, &lx, &ly);
    EXPECT_NEAR(lx, 0, kTol);
    EXPECT_NEAR(ly, 0, kTol);
    float wx = 0, wy = 0;
    Skel_Bone_LocalToWorld(child, 12.5f, -3.25f, &wx, &wy);
    Skel_Bone_WorldToLocal(child, wx, wy, &lx, &ly);
    // The bound is ten times kTol because float rounding builds up on the way out and back, on
    // larger coordinates.
    EXPECT_NEAR(lx, 12.5f, 1e-3f);
    EXPECT_NEAR(ly, -3.25f, 1e-3f);
    Skel_Skeleton_Dispose(skeleton);
    Skel_SkeletonData_Dispose(data);
  }
  // A bone scaled to nothing has no inverse: the answer is its origin, not a NaN.
  SkelBone flat{};
  // With a, b, c and d all zero the determinant is 0, and dividing by it would give infinities or
  // NaN. The outputs start at 9 so that leaving them unwritten would fail too.
  flat.worldX = 4;
  float lx = 9, ly = 9;
  Skel_Bone_WorldToLocal(&flat, 5, 5, &lx, &ly);
  EXPECT_EQ(lx, 0.0f);
  EXPECT_EQ(ly, 0.0f);
}

TEST_F(SkeletalPoseTest, DataRefusesDuplicateEmptyAndForeignReferences) {
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelSkeletonData* other = Skel_SkeletonData_Create();
  SkelBoneData* root = Skel_SkeletonData_AddBone(data, "root", nullptr);
  SkelBoneData* foreign = Skel_SkeletonData_AddBone(other, "elsewhere", nullptr);
  ASSERT_NE(root, nullptr);
  // A null parent makes a root and is fine in itself, so the repeated name is the only ground for
  // refusal here.
  EXPECT_EQ(Skel_SkeletonData_AddBone(data, "root", nullptr), nullptr);
  EXPECT_EQ(Skel_SkeletonData_AddBone(data, "", nullptr), nullptr);
  // The name "arm" is new and the parent is a real bone, which leaves its owner as the only thing
  // wrong. Accepting it would tie one data set to bones that the other one frees.
  EXPECT_EQ(Skel_SkeletonData_AddBone(data, "arm", foreign), nullptr) << "parent from another data set";
  EXPECT_EQ(Skel_SkeletonData_AddSlot(data, "body", foreign), nullptr);
  // Unlike a bone, which may go without a parent, a slot must have a bone.
  EXPECT_EQ(Skel_SkeletonData_AddSlot(data, "body", nullptr), nullptr);
  // The earlier refusals of "body" must not have reserved the name or taken an index: this add
  // succeeds, and the slot is found at index 0 below.
  ASSERT_NE(Skel_SkeletonData_AddSlot(data, "body", root), nullptr);
  EXPECT_EQ(Skel_SkeletonData_AddSlot(data, "body", root), nullptr);
  // A skin with this exact name also becomes data->defaultSkin, which SkinFixture relies on for
  // its fallback.
  EXPECT_EQ(Skel_SkeletonData_AddSkin(data, "default"), data->defaultSkin);
  EXPECT_EQ(Skel_SkeletonData_AddSkin(data, "default"), nullptr);
  EXPECT_EQ(Skel_SkeletonData_FindBone(data, "root"), root);
  EXPECT_EQ(Skel_SkeletonData_FindSlotIndex(data, "body"), 0);
  EXPECT_EQ(Skel_SkeletonData_FindSlotIndex(data, "nope"), -1);
  EXPECT_EQ(data->slots[0]->blendMode, SKEL_BLEND_NORMAL);
  Skel_SkeletonData_Dispose(data);
  Skel_SkeletonData_Dispose(other);
}

namespace {

// Two slots on one bone; a default skin and skins "red" and "blue" with same-named attachments.
struct SkinFixture {
  // Member initialisers run before the constructor body, so these allocations already go through
  // whatever hooks are installed when the fixture is declared.
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelRegionAttachment* defaultBody = Skel_RegionAttachment_Create("body", nullptr);
  SkelRegionAttachment* redHat = Skel_RegionAttachment_Create("hat", nullptr);
  SkelRegionAttachment* blueHat = Skel_RegionAttachment_Create("hat", "hats/blue");
  SkelPointAttachment* marker = Skel_PointAttachment_Create("marker");
  SkinFixture() {
    SkelBoneData* root = Skel_SkeletonData_AddBone(data, "root", nullptr);
    SkelSlotData* body = Skel_SkeletonData_AddSlot(data, "body", root);
    SkelSlotData* hat = Skel_SkeletonData_AddSlot(data, "hat", root);
    // The slot data owns this string and frees it on disposal, so it needs a copy made through the
    // library and not a literal.
    body->attachmentName = Skel_CopyText("body");
    body->color = {0.5f, 0.25f, 1, 1};
    body->hasDarkColor = true;
    body->darkColor = {0.1f, 0.2f, 0.3f, 1};
    hat->attachmentName = Skel_CopyText("hat");
    SkelSkin* def = Skel_SkeletonData_AddSkin(data, "default");
    // The number is a slot index, in the order of the AddSlot calls: 0 is "body", 1 is "hat". An
    // attachment is found by slot index and name together.
    Skel_Skin_SetAttachment(def, 0, "body", &defaultBody->base);
    Skel_Skin_SetAttachment(def, 0, "marker", &marker->base);
    Skel_Skin_SetAttachment(Skel_SkeletonData_AddSkin(data, "red"), 1, "hat", &redHat->base);
    Skel_Skin_SetAttachment(Skel_SkeletonData_AddSkin(data, "blue"), 1, "hat", &blueHat->base);
    // The skins now hold the attachments.
    Skel_Attachment_Dispose(&defaultBody->base);
    Skel_Attachment_Dispose(&redHat->base);
    Skel_Attachment_Dispose(&blueHat->base);
    Skel_Attachment_Dispose(&marker->base);
  }
  // Disposing the data takes the skins with it, and with them the last references to the
  // attachments.
  ~SkinFixture() { Skel_SkeletonData_Dispose(data); }
};

}  // namespace

TEST_F(SkeletalPoseTest, SkinsLookUpSwapAndFallBackToTheDefault) {
  // Declared before the skeleton is created and destroyed at the end of the scope, so the data
  // outlives the skeleton disposed at the end of the body.
  SkinFixture f;
  SkelSkeleton* skeleton = Skel_Skeleton_Create(f.data);
  SkelSlot* body = Skel_Skeleton_FindSlot(skeleton, "body");
  SkelSlot* hat = Skel_Skeleton_FindSlot(skeleton, "hat");
  ASSERT_TRUE(body && hat);
  // No skin worn: the default skin supplies what it has; the hat has no default.
  EXPECT_EQ(body->attachment, &f.defaultBody->base);
  EXPECT_EQ(hat->attachment, nullptr);
  EXPECT_EQ(body->attachment->type, SKEL_ATTACHMENT_REGION);
  EXPECT_EQ(Skel_Skeleton_GetAttachmentForSlotIndex(skeleton, 0, "marker")->type, SKEL_ATTACHMENT_POINT);
  EXPECT_EQ(Skel_Skeleton_GetAttachmentForSlotIndex(skeleton, 1, "body"), nullptr) << "entries are per slot";

  // The hat slot was empty, yet wearing a first skin fills it, because its setup name "hat" now
  // resolves.
  EXPECT_TRUE(Skel_Skeleton_SetSkinByName(skeleton, "red"));
  EXPECT_EQ(hat->attachment, &f.redHat->base);
  EXPECT_TRUE(Skel_Skeleton_SetSkinByName(skeleton, "blue"));
  EXPECT_EQ(hat->attachment, &f.blueHat->base) << "the shown attachment follows the skin";
  EXPECT_STREQ(f.blueHat->path, "hats/blue");
  EXPECT_FALSE(Skel_Skeleton_SetSkinByName(skeleton, "green"));
  EXPECT_EQ(skeleton->skin, Skel_SkeletonData_FindSkin(f.data, "blue")) << "an unknown name leaves the skin alone";
  EXPECT_EQ(hat->attachment, &f.blueHat->base);

  // A skin built from others shares their attachments and outlives none of them.
  SkelSkin* mixed = Skel_Skin_Create("mixed");
  // Entries keep the order of adding: body and marker from the default skin, then the hat from
  // "red", which makes three with redHat at index 2.
  Skel_Skin_AddSkin(mixed, f.data->defaultSkin);
  Skel_Skin_AddSkin(mixed, Skel_SkeletonData_FindSkin(f.data, "red"));
  int32_t count = 0;
  const SkelSkinEntry* entries = Skel_Skin_GetEntries(mixed, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[2].attachment, &f.redHat->base);
  // One reference is held by "red" and one by "mixed". Disposing "mixed" below brings it back to
  // 1.
  EXPECT_EQ(f.redHat->base.refCount, 2);
  Skel_Skeleton_SetSkin(skeleton, mixed);
  EXPECT_EQ(hat->attachment, &f.redHat->base);
  // The skeleton takes the skin off before it is disposed, so skeleton->skin does not point at
  // freed memory.
  Skel_Skeleton_SetSkin(skeleton, nullptr);
  Skel_Skin_Dispose(mixed);
  EXPECT_EQ(f.redHat->base.refCount, 1);
  Skel_Skeleton_Dispose(skeleton);
}

TEST_F(SkeletalPoseTest, SetupPoseRestoresDrawOrderColoursAndAttachments) {
  SkinFixture f;
  SkelSkeleton* skeleton = Skel_Skeleton_Create(f.data);
  Skel_Skeleton_SetSkinByName(skeleton, "red");
  SkelSlot* body = skeleton->slots[0];
  SkelSlot* hat = skeleton->slots[1];
  EXPECT_EQ(body->color.g, 0.25f);
  EXPECT_TRUE(body->hasDarkColor);
  // From here to the bone rotation, everything the reset is meant to restore is spoiled, so each
  // later check can only pass if the reset wrote the value.
  skeleton->drawOrder[0] = hat;
  skeleton->drawOrder[1] = body;
  Skel_Color_SetFromFloats(&body->color, 0, 0, 0, 0);
  body->darkColor = {1, 1, 1, 1};
  Skel_Slot_SetAttachment(body, nullptr);
  Skel_Slot_SetAttachment(hat, nullptr);
  skeleton->bones[0]->rotation = 45;
  Skel_Skeleton_SetSlotsToSetupPose(skeleton);
  EXPECT_EQ(skeleton->drawOrder[0], body);
  EXPECT_EQ(skeleton->drawOrder[1], hat);
  EXPECT_EQ(body->color.r, 0.5f);
  EXPECT_EQ(body->color.a, 1.0f);
  EXPECT_EQ(body->darkColor.b, 0.3f);
  EXPECT_EQ(body->attachment, &f.defaultBody->base);
  EXPECT_EQ(hat->attachment, &f.redHat->base) << "setup attachments come from the worn skin first";
  EXPECT_EQ(skeleton->bones[0]->rotation, 45.0f) << "slots only";
  // The full reset covers bones too, so the 45 degrees that survived the slot reset go back to the
  // 0 in the data.
  Skel_Skeleton_SetToSetupPose(skeleton);
  EXPECT_EQ(skeleton->bones[0]->rotation, 0.0f);
  Skel_Skeleton_Dispose(skeleton);
}

TEST_F(SkeletalPoseTest, ColourClampBoundsEveryChannel) {
  SkelColor c;
  // One channel below the range, one inside, one above and one NaN. NaN fails every ordered
  // comparison, so a plain min/max clamp could let it through; the expected result is 0.
  Skel_Color_SetFromFloats(&c, -0.5f, 0.5f, 2.0f, std::nanf(""));
  Skel_Color_Clamp(&c);
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_EQ(c.g, 0.5f);
  EXPECT_EQ(c.b, 1.0f);
  EXPECT_EQ(c.a, 0.0f);
}

namespace {

// One root bone at (100, 100), quarter-turned or not, with a slot to hang attachments on.
struct RegionRig {
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelSkeleton* skeleton = nullptr;
  explicit RegionRig(float rotation) {
    SkelBoneData* root = Skel_SkeletonData_AddBone(data, "root", nullptr);
    root->x = 100;
    root->y = 100;
    root->rotation = rotation;
    Skel_SkeletonData_AddSlot(data, "s", root);
    // Created only after the bone and slot are complete, because the skeleton takes its starting
    // pose from the data at this point.
    skeleton = Skel_Skeleton_Create(data);
    Skel_Skeleton_UpdateWorldTransform(skeleton);
  }
  ~RegionRig() {
    Skel_Skeleton_Dispose(skeleton);
    Skel_SkeletonData_Dispose(data);
  }
};

}  // namespace

TEST_F(SkeletalPoseTest, RegionCornersFollowOffsetRotationPackingAndBone) {
  struct RegionCase {
    const char* what;
    float boneRotation, x, y, rotation, scaleX;
    float packedOffsetX, packedWidth;  // 0 width: no atlas rectangle
    float corners[8];                  // bottom-left, top-left, top-right, bottom-right
  };
  // The bone sits at (100, 100). In row 2 the bottom-left corner (-10, -5) turns to (5, -10),
  // moves by x = 5 to (10, -10) and lands at (110, 90). In the trimmed row the left edge is -10 +
  // 4 = -6 and the right edge -6 + 10 = 4, giving 94 and 104.
  const RegionCase cases[] = {
      {"plain 20x10 quad centred on the bone", 0, 0, 0, 0, 1, 0, 0, {90, 95, 90, 105, 110, 105, 110, 95}},
      {"offset and turned a quarter", 0, 5, 0, 90, 1, 0, 0, {110, 90, 100, 90, 100, 110, 110, 110}},
      {"on a quarter-turned bone", 90, 0, 0, 0, 1, 0, 0, {105, 90, 95, 90, 95, 110, 105, 110}},
      {"mirrored", 0, 0, 0, 0, -1, 0, 0, {110, 95, 110, 105, 90, 105, 90, 95}},
      {"trimmed to a 10-wide strip 4 from the left", 0, 0, 0, 0, 1, 4, 10, {94, 95, 94, 105, 104, 105, 104, 95}},
  };
  for (const RegionCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    RegionRig rig(tc.boneRotation);
    SkelRegionAttachment* region = Skel_RegionAttachment_Create("r", nullptr);
    region->width = 20;
    region->height = 10;
    region->x = tc.x;
    region->y = tc.y;
    region->rotation = tc.rotation;
    region->scaleX = tc.scaleX;
    if (tc.packedWidth > 0) {
      region->regionOffsetX = tc.packedOffsetX;
      region->regionWidth = tc.packedWidth;
      region->regionHeight = 10;
      region->regionOriginalWidth = 20;
      region->regionOriginalHeight = 10;
    }
    // Works the fields set above into the local corners, so it must come after them and before the
    // world vertices are computed.
    Skel_RegionAttachment_UpdateOffset(region);
    // Stride 3 with offset 1 checks the caller's layout is honoured.
    float out[13] = {};
    // Corner k goes to out[1 + 3k] and out[2 + 3k], so the last write is at index 11. Indices 0
    // and 3 fall in the gaps and must stay zero.
    Skel_RegionAttachment_ComputeWorldVertices(region, rig.skeleton->bones[0], out, 1, 3);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(out[1 + 3 * k], tc.corners[2 * k], kTol) << "corner " << k;
      EXPECT_NEAR(out[2 + 3 * k], tc.corners[2 * k + 1], kTol) << "corner " << k;
    }
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    Skel_Attachment_Dispose(&region->base);
  }
}

TEST_F(SkeletalPoseTest, RegionAndMeshUVsHonourRotatedAtlasRectangles) {
  SkelRegionAttachment* region = Skel_RegionAttachment_Create("r", nullptr);
  Skel_RegionAttachment_SetUVs(region, 0.25f, 0.5f, 0.75f, 1.0f, false);
  // Pairs follow the corner order of the world vertices: bottom-left, top-left, top-right,
  // bottom-right. v grows downwards, so the bottom corners take the larger v, 1.0.
  const float straight[8] = {0.25f, 1.0f, 0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(region->uvs[i], straight[i]) << i;
  // Stored a quarter turn clockwise: the image's top-left is the rectangle's top-right.
  Skel_RegionAttachment_SetUVs(region, 0.25f, 0.5f, 0.75f, 1.0f, true);
  const float turned[8] = {0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1.0f, 0.25f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(region->uvs[i], turned[i]) << i;
  Skel_Attachment_Dispose(&region->base);

  SkelMeshAttachment* mesh = Skel_MeshAttachment_Create("m", nullptr);
  const float local[6] = {0, 0, 1, 0, 0, 1};
  ASSERT_TRUE(Skel_VertexAttachment_SetVertices(&mesh->vertex, 3, nullptr, 0, local, 6, 1));
  const float regionUVs[6] = {0, 0, 1, 0, 0, 1};  // image top-left, top-right, bottom-left
  const uint16_t triangles[3] = {0, 1, 2};
  ASSERT_TRUE(Skel_MeshAttachment_SetGeometry(mesh, regionUVs, triangles, 3));
  Skel_MeshAttachment_UpdateUVs(mesh, 0.5f, 0.0f, 1.0f, 0.25f, false);
  const float meshStraight[6] = {0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.25f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh->uvs[i], meshStraight[i]) << i;
  Skel_MeshAttachment_UpdateUVs(mesh, 0.5f, 0.0f, 1.0f, 0.25f, true);
  // In the turned rectangle the image's v runs right to left along u, and its u runs down along v.
  // Bottom-left (0, 1) becomes u = 1.0 - 1 * 0.5 = 0.5 and v = 0.0.
  const float meshTurned[6] = {1.0f, 0.0f, 1.0f, 0.25f, 0.5f, 0.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh->uvs[i], meshTurned[i]) << i;
  Skel_Attachment_Dispose(&mesh->vertex.base);
}

TEST_F(SkeletalPoseTest, MeshWorldVerticesUnweightedAndWeighted) {
  Skel_Bone_SetYDown(false);
  // Three roots with no common parent, so each bone's world matrix is simply its own local one.
  const BoneSetup bones[] = {{"a", -1, 0, 0, 0, 1, 1, 0, 0}, {"b", -1, 10, 0, 90, 1, 1, 0, 0},
                             {"c", -1, 1, 2, 90, 1, 1, 0, 0}};
  SkelSkeletonData* data = MakeData(bones, 3);
  SkelSkeleton* skeleton = Skel_Skeleton_Create(data);
  Skel_Skeleton_UpdateWorldTransform(skeleton);

  // Unweighted: in the slot's bone ("c", quarter-turned at (1, 2)).
  SkelMeshAttachment* plain = Skel_MeshAttachment_Create("plain", nullptr);
  const float local[6] = {0, 0, 1, 0, 0, 3};
  ASSERT_TRUE(Skel_VertexAttachment_SetVertices(&plain->vertex, 3, nullptr, 0, local, 6, 3));
  float out[6] = {};
  Skel_VertexAttachment_ComputeWorldVertices(&plain->vertex, skeleton->slots[2], 0, 6, out, 0, 2);
  // A quarter turn sends (x, y) to (-y, x) before (1, 2) is added: (0, 3) becomes (-3, 0), then
  // (-2, 2).
  const float plainWorld[6] = {1, 2, 1, 3, -2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], plainWorld[i], kTol) << i;

  // Weighted: vertex 0 is a quarter on "a" at (2, 0) and three quarters on "b" at (0, 4) -> (2, 0) and (6, 0);
  // vertex 1 is wholly on "b" at (1, 0) -> (10, 1). The slot's own bone does not matter.
  SkelMeshAttachment* weighted = Skel_MeshAttachment_Create("weighted", nullptr);
  // Each vertex gives its bone count, then that many bone indices: {2, 0, 1} and {1, 1}.
  const int32_t weightBones[] = {2, 0, 1, 1, 1};
  // One x, y, weight triple per listed bone, with x and y local to that bone. Vertex 0 blends to 2
  // * 0.25 + 6 * 0.75 = 5.
  const float weights[] = {2, 0, 0.25f, 0, 4, 0.75f, 1, 0, 1};
  ASSERT_TRUE(Skel_VertexAttachment_SetVertices(&weighted->vertex, 2, weightBones, 5, weights, 9, 3));
  // The length counts output floats, two per vertex, whatever the size of the weights array.
  EXPECT_EQ(weighted->vertex.worldVerticesLength, 4);
  float both[4] = {};
  Skel_VertexAttachment_ComputeWorldVertices(&weighted->vertex, skeleton->slots[2], 0, 4, both, 0, 2);
  EXPECT_NEAR(both[0], 5, kTol);
  EXPECT_NEAR(both[1], 0, kTol);
  EXPECT_NEAR(both[2], 10, kTol);
  EXPECT_NEAR(both[3], 1, kTol);
  // From the second vertex only: the first one's weights are skipped.
  float second[2] = {};
  // Start and count are in floats, not vertices, so start 2 is the second vertex. Its place in
  // both arrays depends on the bone counts before it, so they have to be walked.
  Skel_VertexAttachment_ComputeWorldVertices(&weighted->vertex, skeleton->slots[0], 2, 2, second, 0, 2);
  EXPECT_NEAR(second[0], 10, kTol);
  EXPECT_NEAR(second[1], 1, kTol);
  // A range past the vertices writes nothing.
  float untouched[2] = {-7, -7};
  // Start 2 plus count 4 reaches 6, past the length of 4. The whole request is dropped, not cut
  // down to the part that exists.
  Skel_VertexAttachment_ComputeWorldVertices(&weighted->vertex, skeleton->slots[0], 2, 4, untouched, 0, 2);
  EXPECT_EQ(untouched[0], -7.0f);

  Skel_Attachment_Dispose(&plain->vertex.base);
  Skel_Attachment_Dispose(&weighted->vertex.base);
  Skel_Skeleton_Dispose(skeleton);
  Skel_SkeletonData_Dispose(data);
}

TEST_F(SkeletalPoseTest, InconsistentVertexArraysAreRefused) {
  struct BadCase {
    const char* what;
    int32_t vertexCount;
    std::vector<int32_t> bones;  // empty: unweighted
    std::vector<float> vertices;
  };
  // The last argument of SetVertices, 3 here, is the number of bones, so index 3 is the first one
  // out of range. Each listed bone needs three floats: {2, 0, 1} asks for 6 and gets 3. Both
  // arrays must be used up exactly, neither short nor with entries left over.
  const BadCase cases[] = {
      {"unweighted count short", 2, {}, {0, 0, 1}},
      {"negative vertex count", -1, {}, {}},
      {"bone index past the skeleton", 1, {1, 3}, {0, 0, 1}},
      {"negative bone index", 1, {1, -1}, {0, 0, 1}},
      {"bone count runs past the array", 1, {4, 0}, {0, 0, 1}},
      {"weights array short", 1, {2, 0, 1}, {0, 0, 1}},
      {"bones left over", 1, {1, 0, 1, 0}, {0, 0, 1}},
      {"vertices missing for the second vertex", 2, {1, 0}, {0, 0, 1}},
  };
  SkelBoundingBoxAttachment* box = Skel_BoundingBoxAttachment_Create("box");
  const float good[4] = {1, 2, 3, 4};
  // Valid contents go in first, so that every refusal has something to preserve: length 4 and a
  // last value of 4.0.
  ASSERT_TRUE(Skel_VertexAttachment_SetVertices(&box->vertex, 2, nullptr, 0, good, 4, 3));
  for (const BadCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_FALSE(Skel_VertexAttachment_SetVertices(&box->vertex, tc.vertexCount,
                                                   tc.bones.empty() ? nullptr : tc.bones.data(),
                                                   static_cast<int32_t>(tc.bones.size()), tc.vertices.data(),
                                                   static_cast<int32_t>(tc.vertices.size()), 3));
    EXPECT_EQ(box->vertex.worldVerticesLength, 4) << "a refusal leaves the attachment as it was";
    EXPECT_EQ(box->vertex.vertices[3], 4.0f);
  }
  SkelMeshAttachment* mesh = Skel_MeshAttachment_Create("m", nullptr);
  ASSERT_TRUE(Skel_VertexAttachment_SetVertices(&mesh->vertex, 2, nullptr, 0, good, 4, 3));
  const float uvs[4] = {0, 0, 1, 1};
  const uint16_t pastEnd[3] = {0, 1, 2};
  EXPECT_FALSE(Skel_MeshAttachment_SetGeometry(mesh, uvs, pastEnd, 3)) << "triangle index past the vertices";
  // The first two indices, 0 and 1, are both valid, so only the count of 2 can cause this refusal.
  EXPECT_FALSE(Skel_MeshAttachment_SetGeometry(mesh, uvs, pastEnd, 2)) << "not whole triangles";
  Skel_Attachment_Dispose(&mesh->vertex.base);
  Skel_Attachment_Dispose(&box->vertex.base);
}

namespace {

// The hooks are plain functions with no context argument, so they reach the running test's map
// through this pointer. It must be set before the hooks are installed and cleared only after they
// are removed.
std::map<void*, int>* gSkelLiveBlocks = nullptr;

void* CountingAllocate(size_t size, const char* file, int) {
  EXPECT_NE(file, nullptr);
  void* block = std::malloc(size);
  (*gSkelLiveBlocks)[block] = 1;
  return block;
}
void CountingRelease(void* block) {
  // Erasing returns the number of entries removed, so 0 exposes a block freed twice, one from
  // another allocator, or null.
  EXPECT_EQ(gSkelLiveBlocks->erase(block), 1u) << "freed a block the hooks did not give";
  std::free(block);
}
void* CountingReallocate(void* block, size_t size, const char*, int) {
  // A null block is a first allocation and has no entry to remove. Otherwise the old address
  // leaves the map, since realloc may move the block.
  if (block) {
    EXPECT_EQ(gSkelLiveBlocks->erase(block), 1u);
  }
  void* grown = std::realloc(block, size);
  (*gSkelLiveBlocks)[grown] = 1;
  return grown;
}

}  // namespace

TEST_F(SkeletalPoseTest, EveryBlockGoesThroughTheHooksAndComesBack) {
  std::map<void*, int> live;
  gSkelLiveBlocks = &live;
  const SkelHooks saved = Skel_Hooks;
  Skel_Hooks = {CountingAllocate, CountingRelease, CountingReallocate};
  {
    // The inner scope makes the fixture's destructor run while the counting hooks are still
    // installed. Freed after the restore, its blocks would bypass the count and look like leaks.
    SkinFixture f;
    // Enough bones to grow the tables more than once.
    for (int i = 0; i < 20; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "extra%d", i);
      Skel_SkeletonData_AddBone(f.data, name, f.data->bones[0]);
    }
    SkelSkeleton* skeleton = Skel_Skeleton_Create(f.data);
    // Shows that the hooks really are in use; without this, an empty map at the end would prove
    // nothing.
    EXPECT_FALSE(live.empty());
    Skel_Skeleton_Dispose(skeleton);
  }
  Skel_Hooks = saved;
  gSkelLiveBlocks = nullptr;
  EXPECT_TRUE(live.empty()) << live.size() << " blocks leaked";
}

}  // namespace skeletal_pose_test
