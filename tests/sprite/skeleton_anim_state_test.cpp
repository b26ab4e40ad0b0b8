// Animation states of skeletal sprites: building stops at the first failure; the first animation loops on track 0;
// starting animations with and without a mix; frame steps turned into time forwards, backwards and across the loop;
// transform-only changes; the game speed of track frames; event frames; skins, custom attachments and the skin struct.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/SkeletonSkin.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/MemoryManager.h"
#include "tests/sprite/skeleton_fixture.h"
#include "tests/support/error_text.h"
#include "tests/value/gc_test_support.h"

namespace skeleton_anim_state_test {

namespace {

// Checks how an animation state turns frame numbers, transforms and skins into track times, slots
// and bounds of the skeletal runtime beneath it. Apart from the build test, each test calls Init
// with the fixture's resource, acts through the state's methods and compares what they report with
// the runtime objects. A frame is turned into time relative to the frame posed before it, so the
// order of the pose calls is part of each case. TrackTime reads seconds from the track's entry and
// gives -1 when the track has none, so a missing entry cannot pass for time 0.
float TrackTime(const CSkeletonAnimState& s, int32_t track = 0) {
  const SkelTrackEntry* entry = Skel_AnimationState_GetCurrent(s.state, track);
  return entry ? entry->trackTime : -1.0f;
}

// Poses with y 0 and scale 1 and without a sprite, and drops the result. Tests that need the
// sprite or the returned flag call UpdatePose themselves.
void Pose(CSkeletonAnimState& s, float frame, float x = 0.0f, float angle = 0.0f) {
  s.UpdatePose(frame, x, 0.0f, 1.0f, 1.0f, angle, nullptr, nullptr);
}

// Allocation that fails from the n-th block on.
int32_t g_allocationsLeft = 0;
// The counter is a budget shared by all calls: with 2 left, two blocks succeed, and the third and
// those after it return null until the test refills it.
void* FailingAllocate(size_t size, const char* file, int line) {
  if (g_allocationsLeft-- <= 0) return nullptr;
  return MemoryManager_Allocate(size, file, line, false);
}

}  // namespace

TEST(SkeletonAnimStateTest, BuildingStopsAtTheFirstFailure) {
  SkeletonSpriteFixture f;
  const SkelHooks saved = Skel_Hooks;
  bool sawPartial = false;
  // Raising n by one makes each allocation in turn the first to fail. The loop ends once bounds
  // exists, that is, when the build ran to its end; 200 is just a ceiling.
  for (int32_t n = 0; n < 200; ++n) {
    Skel_Hooks.allocate = &FailingAllocate;
    g_allocationsLeft = n;
    CSkeletonAnimState s;
    s.InitFromData(f.resource->data);
    // The hooks are global, so they are restored right after the build. Posing, changing the
    // animation and destroying s below must run with the normal allocator.
    Skel_Hooks = saved;
    SCOPED_TRACE(n);
    // Each piece exists only when every piece before it was made.
    if (!s.skeleton) {
      EXPECT_EQ(s.stateData, nullptr);
    }
    if (!s.stateData) {
      EXPECT_EQ(s.state, nullptr);
    }
    if (!s.state) {
      EXPECT_EQ(s.bounds, nullptr);
    }
    // Remembers that at least one round stopped between skeleton and state. Without this the
    // checks above could pass on complete or empty objects alone.
    sawPartial = sawPartial || (s.skeleton && !s.state);
    // Whatever was made plays safely.
    Pose(s, 3.0f);
    s.SetAnimation("jump", true, nullptr);
    if (s.bounds) break;
  }
  EXPECT_TRUE(sawPartial);
}

TEST(SkeletonAnimStateTest, FirstAnimationLoopsAndStartsMixOnlyWhenAMixIsSet) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  EXPECT_STREQ(s.GetTrackAnimationName(0), "walk");
  EXPECT_TRUE(s.IsTrackLooping(0));
  EXPECT_STREQ(s.GetSkinName(), "default");
  Pose(s, 10.0f);
  EXPECT_FLOAT_EQ(s.framePosition, 10.0f);

  // The default mix of 0: an immediate change, reported false, back to frame 0.
  EXPECT_FALSE(s.SetAnimation("jump", true, nullptr));
  // False goes with a restart at frame 0, while a blend returns true and leaves the frame alone,
  // so the result tells the caller what happened to its position.
  EXPECT_EQ(s.framePosition, 0.0f);
  EXPECT_TRUE(s.poseDirty);
  EXPECT_STREQ(s.GetTrackAnimationName(0), "jump");
  EXPECT_EQ(Skel_AnimationState_GetCurrent(s.state, 0)->mixingFrom, nullptr);

  // A mix of 0.5 s for the pair: a blend, reported true, the frame kept.
  s.SetMix("jump", "walk", 0.5f);
  // A frame other than 0 is needed here, or a kept position could not be told from a reset one.
  Pose(s, 5.0f);
  EXPECT_TRUE(s.SetAnimation("walk", true, nullptr));
  EXPECT_FLOAT_EQ(s.framePosition, 5.0f);
  const SkelTrackEntry* entry = Skel_AnimationState_GetCurrent(s.state, 0);
  ASSERT_NE(entry->mixingFrom, nullptr);
  EXPECT_STREQ(entry->mixingFrom->animation->name, "jump");

  // An unknown name changes nothing.
  EXPECT_FALSE(s.SetAnimation("swim", true, nullptr));
  // False alone does not mean a restart: for an unknown name the animation and the frame both stay
  // as they were.
  EXPECT_STREQ(s.GetTrackAnimationName(0), "walk");
  EXPECT_FLOAT_EQ(s.framePosition, 5.0f);

  // Other tracks never report a mix and leave track 0 alone.
  EXPECT_FALSE(s.SetTrackAnimation("jump", 2, false, nullptr));
  EXPECT_STREQ(s.GetTrackAnimationName(2), "jump");
  EXPECT_FALSE(s.IsTrackLooping(2));
  EXPECT_STREQ(s.GetTrackAnimationName(0), "walk");
  s.ClearTrack(2, false, 0.0f);
  EXPECT_STREQ(s.GetTrackAnimationName(2), "");
}

TEST(SkeletonAnimStateTest, FrameStepsBecomeTimeForwardsBackwardsAndAcrossTheLoop) {
  SkeletonSpriteFixture f;
  struct Step {
    float frame;
    float time;  // track 0's time afterwards, in frames
    // 1 for a frame one higher, -1 for one lower and 0 for anything else in these cases, including
    // the wraps 29 to 0 and 0 to 29.
    int32_t direction;
  };
  // The animation has 30 frames. From 29 to 0 the time goes on to 30 instead of falling back, so
  // the track crosses its loop point normally. From 0 to 29 counts as one frame back: a looping
  // track lands on 29, while a non-looping one has nothing before 0 and stays there.
  const struct {
    const char* what;
    bool loop;
    std::vector<Step> steps;
  } cases[] = {
      {"forwards, then 29 to 0 advances one frame", true, {{1, 1, 1}, {2, 2, 1}, {28, 28, 0}, {29, 29, 1}, {0, 30, 0}}},
      {"one frame back from 0 goes to the end of a looping track",
       true,
       {{1, 1, 1}, {0, 0, -1}, {29, 29, 0}, {28, 28, -1}, {29, 29, 1}}},
      {"a non-looping track stays at 0", false, {{1, 1, 1}, {0, 0, -1}, {29, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSkeletonAnimState s;
    s.Init(f.resource);
    s.SetAnimation("walk", c.loop, nullptr);
    // Gives the steps a known starting frame, since the first one is measured from here.
    Pose(s, 0.0f);
    EXPECT_EQ(TrackTime(s), 0.0f);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.frame);
      EXPECT_TRUE(s.UpdatePose(step.frame, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, nullptr, f.sprite));
      // Track time is in seconds; the sprite plays 30 frames a second, so the product is in
      // frames.
      EXPECT_NEAR(TrackTime(s) * 30.0f, step.time, 1e-3);
      EXPECT_EQ(s.stepDirection, step.direction);
      EXPECT_FLOAT_EQ(s.framePosition, step.frame);
    }
  }
}

TEST(SkeletonAnimStateTest, StepsBackShiftTheMixingChain) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  s.SetMix("walk", "jump", 0.5f);
  Pose(s, 0.0f);
  // The mixed change below keeps this frame, so posing frame 9 afterwards advances three frames
  // and not nine.
  Pose(s, 6.0f);
  ASSERT_TRUE(s.SetAnimation("jump", true, nullptr));
  Pose(s, 9.0f);  // 3 frames into the mix
  const SkelTrackEntry* entry = Skel_AnimationState_GetCurrent(s.state, 0);
  ASSERT_NE(entry->mixingFrom, nullptr);
  // Both values are copied before stepping back, because the entries are changed in place.
  const float fromTime = entry->mixingFrom->trackTime, mixTime = entry->mixTime;
  Pose(s, 8.0f);
  EXPECT_NEAR(entry->mixingFrom->trackTime, fromTime - 1.0f / 30.0f, 1e-5);
  EXPECT_NEAR(entry->mixTime, mixTime + 1.0f / 30.0f, 1e-5) << "the mix goes on as time moves either way";
}

TEST(SkeletonAnimStateTest, TransformAloneRecomputesPoseAndBoundsWithoutTime) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  Pose(s, 6.0f);
  const float time = TrackTime(s);
  ASSERT_EQ(s.GetNumBounds(), 1);
  // The box reaches 20 to each side of the root. With the root 6 further right it spans -14 to 26,
  // and moving the skeleton to x 100 makes the left edge 86.
  EXPECT_FLOAT_EQ(s.bounds->minX, -20.0f + 6.0f) << "the root has walked 6 pixels";
  EXPECT_FALSE(s.UpdatePose(6.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr)) << "nothing changed";
  EXPECT_TRUE(s.UpdatePose(6.0f, 100.0f, 0.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr));
  EXPECT_EQ(TrackTime(s), time);
  EXPECT_FLOAT_EQ(s.bounds->minX, 86.0f);
  // A quarter turn about the position: the box of the turned square.
  EXPECT_TRUE(s.UpdatePose(6.0f, 100.0f, 0.0f, 1.0f, 1.0f, 90.0f, nullptr, nullptr));
  EXPECT_EQ(TrackTime(s), time);
  // Relative to the position the box spanned x -14 to 26 and y -20 to 20. The turn sends x to -y,
  // giving y -26 to 14, and the old y range becomes x 80 to 120.
  EXPECT_NEAR(s.bounds->minY, -26.0f, 1e-3);
  EXPECT_NEAR(s.bounds->maxY, 14.0f, 1e-3);
  EXPECT_NEAR(s.bounds->minX, 80.0f, 1e-3);
}

TEST(SkeletonAnimStateTest, TrackFramesUseTheTruncatedGameSpeed) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  // A fractional speed separates the two rules: track frames count with 59, while the frame count
  // without a sprite keeps 59.94.
  GameClock_SetFPS(GameClock_Main(), 59.94);
  s.SetTrackFrame(0, 30.0f);
  EXPECT_FLOAT_EQ(TrackTime(s), 30.0f / 59.0f);
  EXPECT_FLOAT_EQ(s.GetTrackFrame(0), 30.0f);
  s.SetTrackFrame(0, 61.0f);
  // The animation lasts one second, so it has 59 frames here and 61 wraps to 61 - 59 = 2.
  EXPECT_FLOAT_EQ(s.GetTrackFrame(0), 2.0f) << "wrapped into the 59 frames";
  EXPECT_FLOAT_EQ(s.GetTrackFrameCount(f.sprite, 0), 30.0f) << "the count uses the sprite's own speed";
  EXPECT_NEAR(s.GetTrackFrameCount(nullptr, 0), 59.94f, 1e-4);
  EXPECT_EQ(s.GetAnimationFrames("walk"), 59);
  // This animation lasts two seconds: 2 * 59 = 118.
  EXPECT_EQ(s.GetAnimationFrames("jump"), 118);
  EXPECT_FALSE(s.IsTrackFinished(0));
  // A track with nothing on it and a negative track number both read as frame 0 instead of
  // failing.
  EXPECT_EQ(s.GetTrackFrame(5), 0.0f);
  EXPECT_EQ(s.GetTrackFrame(-1), 0.0f);
}

TEST(SkeletonAnimStateTest, EventFramesAndTheirWarnings) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  CConsoleCapture console(PlatformConsole::Debug);
  std::vector<float> frames;
  EXPECT_TRUE(s.GetEventFrames("walk", "step", &frames));
  // Fractions survive: an event between two frames is reported as 7.5, not rounded to a whole
  // frame.
  EXPECT_EQ(frames, (std::vector<float>{7.5f, 22.5f})) << "both keys of one name, in key order";
  // One row for each stage of the lookup: no such animation, an animation without events, and
  // events but none of that name. The last row uses "jump", which exists as an animation, to show
  // that the two kinds of name are kept apart.
  const struct {
    const char* animation;
    const char* event;
    const char* warning;
  } misses[] = {
      {"swim", "step", "WARNING: Could not find animation \"swim\"\n"},
      {"jump", "step", "WARNING: Could not find any events in animation \"jump\"\n"},
      {"walk", "jump", "WARNING: Could not find event with name \"jump\" in animation \"walk\"\n"},
  };
  for (const auto& m : misses) {
    // Cleared for each row so that the comparison also proves that exactly one message was
    // printed.
    console.Clear();
    EXPECT_FALSE(s.GetEventFrames(m.animation, m.event, &frames)) << m.warning;
    EXPECT_EQ(console.Text(), m.warning);
  }
  console.Clear();
  EXPECT_EQ(s.GetAnimationDuration("swim"), 0.0);
  EXPECT_EQ(console.Text(), "WARNING: Could not find animation \"swim\"\n");
  EXPECT_EQ(s.GetAnimationDuration("jump"), 2.0);
}

TEST(SkeletonAnimStateTest, SkinsAndSlotAttachments) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  CConsoleCapture console(PlatformConsole::Debug);
  SkelSlot* body = Skel_Skeleton_FindSlot(s.skeleton, "body");
  // Kept so that later checks can compare the attachment itself; its name alone would not show
  // which skin it came from.
  const SkelAttachment* defaultBody = body->attachment;
  s.SetSkin("alt");
  EXPECT_STREQ(s.GetSkinName(), "alt");
  EXPECT_NE(body->attachment, defaultBody) << "the setup pose takes the new skin's attachment";
  s.SetSkin("nothing");
  EXPECT_STREQ(s.GetSkinName(), "alt") << "an unknown name leaves the skin";
  s.SetSkin(nullptr);
  EXPECT_STREQ(s.GetSkinName(), "default");

  EXPECT_STREQ(s.GetSlotAttachment("body"), "body");
  s.SetSlotAttachment("body", nullptr, false);
  EXPECT_STREQ(s.GetSlotAttachment("body"), "");
  s.SetSlotAttachment("body", "body", false);
  EXPECT_EQ(body->attachment, defaultBody) << "the worn skin comes before the others";
  s.SetSlotAttachment("tail", "body", false);  // no such slot: nothing
  EXPECT_TRUE(s.AttachmentExists("arm", "arm", false));
  // The last argument limits the search to custom attachments, so "arm", which comes from a skin,
  // is no longer found.
  EXPECT_FALSE(s.AttachmentExists("arm", "arm", true));

  // Custom attachments: a second one of a name raises; destroying a shown one empties its slot.
  const SkelColor white = {1, 1, 1, 1};
  EXPECT_TRUE(s.AddCustomAttachment("patch", "page", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, false));
  // The final flag decides about a name already taken: false raises the error, true replaces the
  // attachment, as done further down.
  EXPECT_EQ(
      MessageOf([&] { s.AddCustomAttachment("patch", "page", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, false); }),
      "Custom attachment with name 'patch' already exists");
  EXPECT_TRUE(s.AttachmentExists(nullptr, "patch", true));
  s.SetSlotAttachment("arm", "patch", false);
  s.SetSlotAttachment("body", "patch", true);
  EXPECT_STREQ(s.GetSlotAttachment("arm"), "patch");
  // Held for an address comparison only; it must not be read once the attachment has been
  // replaced.
  const SkelAttachment* old = Skel_Skeleton_FindSlot(s.skeleton, "arm")->attachment;
  EXPECT_TRUE(s.AddCustomAttachment("patch", "page", -1, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, true));
  EXPECT_NE(Skel_Skeleton_FindSlot(s.skeleton, "arm")->attachment, old) << "replacing swaps every slot showing it";
  EXPECT_STREQ(s.GetSlotAttachment("body"), "patch");
  EXPECT_TRUE(s.DestroyAttachment("patch"));
  EXPECT_STREQ(s.GetSlotAttachment("arm"), "");
  EXPECT_STREQ(s.GetSlotAttachment("body"), "");
  // The first call removed it, so destroying the same name again reports false instead of raising.
  EXPECT_FALSE(s.DestroyAttachment("patch"));
}

TEST(SkeletonAnimStateTest, ACopyTakesAnimationSkinCustomAttachmentsSlotsAndMixes) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState source;
  source.Init(f.resource);
  source.SetAnimation("jump", true, nullptr);
  source.SetSkin("alt");
  source.SetMix("jump", "walk", 0.25f);
  const SkelColor tint = {1, 0.5f, 1, 1};
  // Offsets, scales, rotation and tint differ from the plain values used elsewhere, so a field
  // lost in copying would show.
  ASSERT_TRUE(source.AddCustomAttachment("patch", "page", -1, 8, 4, 0, 0, 0.5f, 0.5f, 3, 4, 2, 2, 45, tint, false));
  source.SetSlotAttachment("arm", "patch", false);
  source.drawCollision = true;
  source.UpdatePose(12, 40, 30, 1, 1, 10, nullptr, nullptr);

  CSkeletonAnimState copy;
  copy.InitCopy(&source);
  EXPECT_STREQ(copy.GetTrackAnimationName(0), "jump");
  EXPECT_STREQ(copy.GetSkinName(), "alt");
  EXPECT_STREQ(copy.GetSlotAttachment("arm"), "patch");
  const SkelAttachment* patch = copy.FindCustomAttachment("patch");
  ASSERT_NE(patch, nullptr);
  EXPECT_NE(patch, source.FindCustomAttachment("patch")) << "the copy makes its own";
  // The cast relies on custom attachments being region attachments; rotation and color are not
  // part of the base type.
  const auto* region = reinterpret_cast<const SkelRegionAttachment*>(patch);
  EXPECT_EQ(region->rotation, 45.0f);
  EXPECT_EQ(region->color.g, 0.5f);
  // The mix is looked up in the copy's own table, but with animations from the resource data that
  // both states share.
  EXPECT_EQ(Skel_AnimationStateData_GetMix(copy.stateData, Skel_SkeletonData_FindAnimation(f.resource->data, "jump"),
                                           Skel_SkeletonData_FindAnimation(f.resource->data, "walk")),
            0.25f);
  EXPECT_TRUE(copy.drawCollision);
  EXPECT_FLOAT_EQ(copy.framePosition, 12.0f);
  EXPECT_EQ(copy.skeleton->x, 40.0f);
  EXPECT_EQ(copy.rotation, 10.0f);
  EXPECT_EQ(copy.stepDirection, 0);
  // The copy arrives already posed, with no change waiting to be applied.
  EXPECT_FALSE(copy.poseDirty);
}

TEST(SkeletonAnimStateTest, AWornSkinStructLivesWhileHeldAndIsCollectedOnceDropped) {
  SkeletonSpriteFixture f;
  const bool hadGlobals = GlobalObjectContainer != nullptr;
  // The object globals are set up only if nobody has done so before, and the end of the test shuts
  // down only what was set up here.
  if (!hadGlobals) Object_CreateGlobals(16);
  GC_SetTorture(true);  // a collection at every safe point as well as the explicit ones
  auto* s = new CSkeletonAnimState();
  s->Init(f.resource);
  SkelSkin* combined = Skel_Skin_Create("mix");
  Skel_Skin_AddSkin(combined, Skel_SkeletonData_FindSkin(f.resource->data, "alt"));
  Skel_Skin_AddSkin(combined, Skel_SkeletonData_FindSkin(f.resource->data, "default"));
  auto* skin = new CSkeletonSkin(combined, true);
  // A weak reference does not keep its target alive, so after a collection it tells whether
  // something else still does.
  CWeakRef* watch = gctest::Watch(skin);
  s->SetSkinObject(skin);
  // holders counts the states wearing the struct: 1 here, 2 with the copy, and 0 once both have
  // let go.
  EXPECT_EQ(skin->holders, 1);
  EXPECT_STREQ(s->GetSkinName(), "mix");
  // A copy takes its own reference to the same struct.
  auto* copy = new CSkeletonAnimState();
  copy->InitCopy(s);
  EXPECT_EQ(copy->skinObject, skin);
  EXPECT_EQ(skin->holders, 2);
  GC_Collect(4);
  EXPECT_EQ(watch->Target(), skin) << "a worn struct survives collections";
  EXPECT_STREQ(copy->GetSkinName(), "mix");
  // Deleting a state has to give back its reference; otherwise the struct would outlive the last
  // state wearing it.
  CSkeletonAnimState::Delete(copy);
  GC_Collect(4);
  EXPECT_EQ(watch->Target(), skin) << "still worn by the first state";
  // Choosing a skin by name releases the struct, which makes it collectable although the state
  // itself lives on.
  s->SetSkin("default");
  EXPECT_EQ(s->skinObject, nullptr);
  EXPECT_EQ(skin->holders, 0);
  GC_Collect(4);
  EXPECT_EQ(watch->Target(), nullptr) << "dropped by every state and no script holds it: collected";
  CSkeletonAnimState::Delete(s);
  GC_SetTorture(false);
  if (!hadGlobals) GC_Shutdown();
}

}  // namespace skeleton_anim_state_test
