// Skeletal runtime animations: timelines sampled at keys, between keys (linear, stepped, Bezier) and past the end,
// looping and not; blending with the current pose; events once per key crossed, across a loop wrap, and not again
// when time has not moved; timelines with bad targets, times or orders are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace skeletal_animation_test {

namespace {

// Root bone (setup rotation 10 at (1, 2)); slots "s" and "t"; default skin with "a" and "b" on "s"; animation
// "walk" of one second with one timeline of each kind.
struct WalkFixture {
  // Owns the animation, the skin and the attachments; the pointers below are borrowed and are
  // valid until the destructor.
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelAnimation* walk = nullptr;
  SkelAttachment* a = nullptr;
  SkelAttachment* b = nullptr;

  WalkFixture() {
    SkelBoneData* root = Skel_SkeletonData_AddBone(data, "root", nullptr);
    root->rotation = 10;
    root->x = 1;
    root->y = 2;
    // Slots are numbered in the order they are added: "s" is 0 and "t" is 1. The timelines and the
    // draw order below use these numbers.
    Skel_SkeletonData_AddSlot(data, "s", root);
    Skel_SkeletonData_AddSlot(data, "t", root);
    SkelSkin* skin = Skel_SkeletonData_AddSkin(data, "default");
    a = &Skel_PointAttachment_Create("a")->base;
    b = &Skel_PointAttachment_Create("b")->base;
    Skel_Skin_SetAttachment(skin, 0, "a", a);
    Skel_Skin_SetAttachment(skin, 0, "b", b);
    // The skin keeps its own hold on both attachments, so giving up the creator's leaves a and b
    // usable for comparisons.
    Skel_Attachment_Dispose(a);
    Skel_Attachment_Dispose(b);
    walk = Skel_SkeletonData_AddAnimation(data, "walk", 1.0f);

    SkelTimeline* rotate = Skel_Timeline_Create(SKEL_TIMELINE_ROTATE, 0, 3);
    const float rotateKeys[3][2] = {{0, 0}, {0.5f, 90}, {1, 180}};
    for (int k = 0; k < 3; ++k) {
      rotate->times[k] = rotateKeys[k][0];
      rotate->values[k] = rotateKeys[k][1];
    }
    // A curve entry shapes the span that starts at its key. Entry 1 makes the rotation stay at 90
    // from 0.5 until the key at 1, while the first span stays linear.
    rotate->curves[1] = SKEL_CURVE_STEPPED;
    // Adding hands the timeline over, whether it is accepted or refused, so the caller does not
    // dispose it.
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, walk, rotate));

    // Handles (0, 1) and (0, 1): x = t^3, y = 1 - (1 - t)^3, so at an eighth of the span the value is 7/8 along.
    SkelTimeline* translate = Skel_Timeline_Create(SKEL_TIMELINE_TRANSLATE, 0, 2);
    // A translate key has two values, so entries 2 and 3 are the x and y of key 1. Key 0 is not
    // written and stays at time 0 with no offset.
    translate->times[1] = 1;
    translate->values[2] = 10;
    translate->values[3] = 20;
    translate->curves[0] = SKEL_CURVE_BEZIER;
    const float handles[4] = {0, 1, 0, 1};
    // The four handle numbers of key 0. At t = 0.5 they give x = 1/8 and y = 7/8, the point the
    // sampling cases use.
    for (int i = 0; i < 4; ++i) translate->bezier[i] = handles[i];
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, walk, translate));

    // The third name stays null, which clears the slot at 0.75. Attachment keys switch at their
    // time and are not blended in between.
    SkelTimeline* attach = Skel_Timeline_Create(SKEL_TIMELINE_ATTACHMENT, 0, 3);
    attach->times[1] = 0.5f;
    attach->times[2] = 0.75f;
    attach->names[0] = Skel_CopyText("a");
    attach->names[1] = Skel_CopyText("b");
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, walk, attach));

    // Four values per key. Key 1 keeps its zeros, so each channel falls from 1 to 0 over the
    // second and red at time t is 1 - t.
    SkelTimeline* colour = Skel_Timeline_Create(SKEL_TIMELINE_COLOR, 0, 2);
    colour->times[1] = 1;
    for (int i = 0; i < 4; ++i) colour->values[i] = 1;
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, walk, colour));

    // A key without an order, like key 0 here, means the setup order. Key 1 lists slot numbers by
    // draw position, so {1, 0} draws "t" before "s".
    SkelTimeline* order = Skel_Timeline_Create(SKEL_TIMELINE_DRAW_ORDER, 0, 2);
    order->times[1] = 0.5f;
    order->orders[1] = static_cast<int32_t*>(Skel_Allocate(sizeof(int32_t) * 2, __FILE__, __LINE__));
    order->orders[1][0] = 1;
    order->orders[1][1] = 0;
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, walk, order));

    // The time is stored both in the key and in the event it carries. "late" sits at 0.95, just
    // before the end, so a loop wrap has a tail to cross.
    SkelTimeline* events = Skel_Timeline_Create(SKEL_TIMELINE_EVENT, 0, 3);
    const char* names[3] = {"start", "mid", "late"};
    const float times[3] = {0, 0.5f, 0.95f};
    for (int k = 0; k < 3; ++k) {
      events->times[k] = times[k];
      events->events[k].name = Skel_CopyText(names[k]);
      events->events[k].time = times[k];
      events->events[k].intValue = k;
    }
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, walk, events));
  }
  // Skeletons made from this data must be disposed first; the tests do so before the fixture goes
  // out of scope.
  ~WalkFixture() { Skel_SkeletonData_Dispose(data); }
};

// The context is the test's vector. Storing a std::string copies the name, so the list does not
// depend on the event afterwards.
void CollectEventName(void* context, const SkelEvent* event) {
  static_cast<std::vector<std::string>*>(context)->push_back(event->name);
}

}  // namespace

TEST(SkeletalAnimationTest, TimelinesSampleAtBetweenAndPastKeys) {
  WalkFixture f;
  EXPECT_EQ(Skel_SkeletonData_FindAnimation(f.data, "walk"), f.walk);
  EXPECT_EQ(Skel_SkeletonData_FindAnimation(f.data, "run"), nullptr);
  struct SampleCase {
    const char* what;
    float time;
    bool loop;
    // Expected values include the setup pose, because timelines add to it. A negative x means the
    // position is not compared, used where the Bezier curve gives no simple number.
    float rotation, x, y, red;
    int attachment;  // 0 none, 1 "a", 2 "b"
    bool swapped;    // draw order reversed
  };
  // At 0.125 the rotation is 10 + 90 / 4 = 32.5, x is 1 + 10 * 7/8 = 9.75 and y is 2 + 20 * 7/8 =
  // 19.5. Looping takes 1.125 back to 0.125 and gives the same numbers. Without looping, 1.5 keeps
  // the last keys: rotation 10 + 180 = 190.
  const SampleCase cases[] = {
      {"at the first key", 0, false, 10, 1, 2, 1, 1, false},
      {"an eighth in: linear rotation, eased translation", 0.125f, false, 32.5f, 9.75f, 19.5f, 0.875f, 1, false},
      {"after a stepped key the value holds", 0.6f, false, 100, -1, -1, 0.4f, 2, true},
      {"an attachment key of none clears the slot", 0.8f, false, 100, -1, -1, 0.2f, 0, true},
      {"past the end holds the last keys", 1.5f, false, 190, 11, 22, 0, 0, true},
      {"looping wraps past the end", 1.125f, true, 32.5f, 9.75f, 19.5f, 0.875f, 1, false},
  };
  for (const SampleCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    // A new skeleton per case starts from the setup pose, so no case inherits an attachment or
    // draw order from the one before.
    SkelSkeleton* skeleton = Skel_Skeleton_Create(f.data);
    Skel_Animation_Apply(f.walk, skeleton, -1, tc.time, tc.loop, 1.0f, nullptr, nullptr);
    const SkelBone* bone = skeleton->bones[0];
    EXPECT_NEAR(bone->rotation, tc.rotation, 1e-3f);
    if (tc.x >= 0) {
      EXPECT_NEAR(bone->x, tc.x, 1e-3f);
      EXPECT_NEAR(bone->y, tc.y, 1e-3f);
    }
    EXPECT_NEAR(skeleton->slots[0]->color.r, tc.red, 1e-4f);
    const SkelAttachment* expected = tc.attachment == 1 ? f.a : tc.attachment == 2 ? f.b : nullptr;
    EXPECT_EQ(skeleton->slots[0]->attachment, expected);
    // With two slots, the first entry is enough to tell the two orders apart.
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[tc.swapped ? 1 : 0]);
    Skel_Skeleton_Dispose(skeleton);
  }
}

TEST(SkeletalAnimationTest, AlphaBlendsFromTheCurrentPose) {
  WalkFixture f;
  SkelSkeleton* skeleton = Skel_Skeleton_Create(f.data);
  // Halfway from the setup rotation 10 towards 100; the attachment switches at half weight or more.
  Skel_Animation_Apply(f.walk, skeleton, -1, 0.6f, false, 0.5f, nullptr, nullptr);
  // At 0.6 the stepped key gives 10 + 90 = 100, and half of the way from 10 is 55.
  EXPECT_NEAR(skeleton->bones[0]->rotation, 55, 1e-3f);
  EXPECT_EQ(skeleton->slots[0]->attachment, f.b);
  // Blending starts from the current pose, so without this reset the next call would start at 55
  // and already hold attachment "b".
  Skel_Skeleton_SetToSetupPose(skeleton);
  Skel_Animation_Apply(f.walk, skeleton, -1, 0.6f, false, 0.25f, nullptr, nullptr);
  // A quarter of the way from 10 to 100: 10 + 90 * 0.25 = 32.5.
  EXPECT_NEAR(skeleton->bones[0]->rotation, 32.5f, 1e-3f);
  EXPECT_EQ(skeleton->slots[0]->attachment, nullptr) << "below half weight the stepped value stays";
  // Draw order is stepped as well, so at a weight of 0.25 the setup order remains.
  EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0]);
  // Rotation blends the short way round: from -150 towards 190 (that is -170) goes down, not up through 0.
  skeleton->bones[0]->rotation = -150;
  Skel_Animation_Apply(f.walk, skeleton, -1, 1.0f, false, 0.5f, nullptr, nullptr);
  // From -150 to -170 is -20 degrees, and half of that ends at -160. Blending the raw numbers
  // would give -150 + 340 / 2 = 20.
  EXPECT_NEAR(skeleton->bones[0]->rotation, -160, 1e-3f);
  Skel_Skeleton_Dispose(skeleton);
}

TEST(SkeletalAnimationTest, EventsFireOncePerKeyCrossed) {
  WalkFixture f;
  SkelSkeleton* skeleton = Skel_Skeleton_Create(f.data);
  struct EventCase {
    const char* what;
    // The window leaves out lastTime and includes time, so a key on the border between two calls
    // fires in the first of them and not again in the second. Starting at -1 is what lets the key
    // at 0 fire.
    float lastTime, time;
    bool loop;
    std::vector<std::string> fired;
  };
  // From 0.9 to 1.1 with looping, the window splits into 0.9 to 1 and 0 to 0.1, which gives "late"
  // and then "start". 1.1 to 1.6 is 0.1 to 0.6 of the second round and crosses "mid". Without
  // looping there is no head, so "start" stays out.
  const EventCase cases[] = {
      {"the first apply includes a key at zero", -1, 0, false, {"start"}},
      {"between keys", 0, 0.4f, false, {}},
      {"a key at the end of the window", 0.4f, 0.5f, false, {"mid"}},
      {"time has not moved", 0.5f, 0.5f, false, {}},
      {"across the loop wrap: the tail, then the head", 0.9f, 1.1f, true, {"late", "start"}},
      {"the second loop's window", 1.1f, 1.6f, true, {"mid"}},
      {"not looping past the end", 0.9f, 1.1f, false, {"late"}},
  };
  // One skeleton serves all cases: which events fire follows from the two times passed in, not
  // from its pose.
  for (const EventCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    std::vector<std::string> fired;
    Skel_Animation_Apply(f.walk, skeleton, tc.lastTime, tc.time, tc.loop, 1.0f, CollectEventName, &fired);
    EXPECT_EQ(fired, tc.fired);
  }
  Skel_Skeleton_Dispose(skeleton);
}

TEST(SkeletalAnimationTest, ASkeletonOfSmallerDataTakesOnlyWhatFits) {
  WalkFixture f;
  // This data has one bone and no slots, while the animation was checked against the fixture's
  // larger data. Applying it must test the targets against the skeleton again.
  SkelSkeletonData* small = Skel_SkeletonData_Create();
  Skel_SkeletonData_AddBone(small, "root", nullptr);
  SkelSkeleton* skeleton = Skel_Skeleton_Create(small);
  // The slot timelines name slots this skeleton lacks: they are skipped, the bone still moves.
  Skel_Animation_Apply(f.walk, skeleton, -1, 0.6f, false, 1.0f, nullptr, nullptr);
  // This root bone has a setup rotation of 0, so the held key gives 90 and not 100.
  EXPECT_NEAR(skeleton->bones[0]->rotation, 90, 1e-3f);
  Skel_Skeleton_Dispose(skeleton);
  Skel_SkeletonData_Dispose(small);
}

TEST(SkeletalAnimationTest, BadTimelinesAndAnimationsAreRefused) {
  WalkFixture f;
  // Names are unique within the data, and a duration must be finite and not negative.
  EXPECT_EQ(Skel_SkeletonData_AddAnimation(f.data, "walk", 1), nullptr);
  EXPECT_EQ(Skel_SkeletonData_AddAnimation(f.data, "nan", std::nanf("")), nullptr);
  EXPECT_EQ(Skel_SkeletonData_AddAnimation(f.data, "negative", -1), nullptr);
  EXPECT_EQ(Skel_Timeline_Create(99, 0, 1), nullptr);
  // A timeline needs a known type and at least one key.
  EXPECT_EQ(Skel_Timeline_Create(SKEL_TIMELINE_ROTATE, 0, 0), nullptr);
  // Each row describes a two-key timeline with one thing wrong. Fields that do not apply to its
  // type are harmless zeros.
  struct BadCase {
    const char* what;
    int32_t type, target;
    float time0, time1, value0;
    int32_t curve0;
    float handleX;
    int32_t order0;  // draw order's first entry (the second is 0)
  };
  const float nan = std::nanf("");
  // The fixture has one bone and two slots, so bone 1 and slot 2 are the first numbers past the
  // end. A handle's x must stay within 0 to 1, and 1.5 does not. Order {0, 0} repeats a slot, and
  // {5, 0} names one that does not exist.
  const BadCase cases[] = {
      {"keys out of order", SKEL_TIMELINE_ROTATE, 0, 0.5f, 0.25f, 0, 0, 0, 0},
      {"a non-finite time", SKEL_TIMELINE_ROTATE, 0, 0, nan, 0, 0, 0, 0},
      {"a non-finite value", SKEL_TIMELINE_TRANSLATE, 0, 0, 1, nan, 0, 0, 0},
      {"a bone past the data", SKEL_TIMELINE_ROTATE, 1, 0, 1, 0, 0, 0, 0},
      {"a negative bone", SKEL_TIMELINE_SCALE, -1, 0, 1, 0, 0, 0, 0},
      {"a slot past the data", SKEL_TIMELINE_COLOR, 2, 0, 1, 0, 0, 0, 0},
      {"an unknown curve", SKEL_TIMELINE_ROTATE, 0, 0, 1, 0, 7, 0, 0},
      {"a handle outside the span", SKEL_TIMELINE_ROTATE, 0, 0, 1, 0, SKEL_CURVE_BEZIER, 1.5f, 0},
      {"a draw order repeating a slot", SKEL_TIMELINE_DRAW_ORDER, 0, 0, 1, 0, 0, 0, 0},
      {"a draw order naming no slot", SKEL_TIMELINE_DRAW_ORDER, 0, 0, 1, 0, 0, 0, 5},
  };
  const int32_t before = f.walk->timelinesCount;
  for (const BadCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    SkelTimeline* timeline = Skel_Timeline_Create(tc.type, tc.target, 2);
    // Creation accepts a bad target, since it is not given the data to check against; the refusal
    // comes when the timeline is added.
    ASSERT_NE(timeline, nullptr);
    timeline->times[0] = tc.time0;
    timeline->times[1] = tc.time1;
    // Draw order timelines have no value array, hence the null checks here and on orders.
    if (timeline->values) timeline->values[0] = tc.value0;
    timeline->curves[0] = tc.curve0;
    timeline->bezier[0] = tc.handleX;
    if (timeline->orders) {
      timeline->orders[0] = static_cast<int32_t*>(Skel_Allocate(sizeof(int32_t) * 2, __FILE__, __LINE__));
      timeline->orders[0][0] = tc.order0;
      timeline->orders[0][1] = 0;
    }
    // The timeline pointer is dead after this call, so nothing may read or dispose it.
    EXPECT_FALSE(Skel_Animation_AddTimeline(f.data, f.walk, timeline));  // refused timelines are disposed
  }
  // A refused timeline must not be left in the animation's list, where the fixture's destructor
  // would meet a disposed pointer.
  EXPECT_EQ(f.walk->timelinesCount, before);
}

}  // namespace skeletal_animation_test
