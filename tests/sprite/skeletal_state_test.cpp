// Skeletal runtime animation state: mix durations, tracks started with and without a mix, the linear cross-fade and
// its chain being dropped, an empty animation mixing a track out, events delivered to the listener once per key,
// across a loop wrap and not when time has not moved, and times written directly by the owner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace skeletal_state_test {

namespace {

// Drives the skeletal runtime on a skeleton of one bone and reads the results back from that bone,
// the track entries and the listener. Each test builds its own StateFixture, puts animations on
// tracks and calls Step, which moves time and then poses the skeleton. The pose timelines have one
// key each, so the expected pose does not depend on track time, and a changed value comes from
// replacing, mixing or layering. For events, a Heard hangs on the state's rendererObject and
// ListenForEvents fills it.
constexpr float kTol = 1e-3f;

// The second value is written only if the timeline has room for it, so callers with a one-value
// kind can leave b out. The key's time stays as Skel_Timeline_Create left it.
SkelTimeline* OneKey(int32_t type, float a, float b = 0) {
  SkelTimeline* timeline = Skel_Timeline_Create(type, 0, 1);
  timeline->values[0] = a;
  if (timeline->valueCount > 1) timeline->values[1] = b;
  return timeline;
}

// One bone. "hold" keys rotation 90 and x 10; "tilt" keys rotation 30 only; "beat" (looping use) fires "tick" at
// 0.25 and "tock" at 0.75.
struct StateFixture {
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelSkeleton* skeleton = nullptr;
  SkelAnimationStateData* mixes = nullptr;
  SkelAnimationState* state = nullptr;
  SkelAnimation* hold = nullptr;
  SkelAnimation* tilt = nullptr;
  SkelAnimation* beat = nullptr;

  // The order matters: the bone and the animations go into data before the skeleton is created
  // from it, and the state needs the mix table, which itself needs data. Rotation and X read
  // bones[0], so the root must exist by then.
  StateFixture() {
    Skel_SkeletonData_AddBone(data, "root", nullptr);
    hold = Skel_SkeletonData_AddAnimation(data, "hold", 1);
    tilt = Skel_SkeletonData_AddAnimation(data, "tilt", 1);
    beat = Skel_SkeletonData_AddAnimation(data, "beat", 1);
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, hold, OneKey(SKEL_TIMELINE_ROTATE, 90)));
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, hold, OneKey(SKEL_TIMELINE_TRANSLATE, 10, 0)));
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, tilt, OneKey(SKEL_TIMELINE_ROTATE, 30)));
    // Two keys in an animation of length 1 leave 0.25 between "tock" and the wrap, so a step can
    // cross the loop point and hear only the "tick" of the next round.
    SkelTimeline* events = Skel_Timeline_Create(SKEL_TIMELINE_EVENT, 0, 2);
    events->times[0] = 0.25f;
    events->times[1] = 0.75f;
    events->events[0].name = Skel_CopyText("tick");
    events->events[1].name = Skel_CopyText("tock");
    EXPECT_TRUE(Skel_Animation_AddTimeline(data, beat, events));
    skeleton = Skel_Skeleton_Create(data);
    mixes = Skel_AnimationStateData_Create(data);
    state = Skel_AnimationState_Create(mixes);
  }
  // Runs in the reverse of the creation order, so nothing is disposed of while an object created
  // from it still exists.
  ~StateFixture() {
    Skel_AnimationState_Dispose(state);
    Skel_AnimationStateData_Dispose(mixes);
    Skel_Skeleton_Dispose(skeleton);
    Skel_SkeletonData_Dispose(data);
  }
  // Update moves the time and Apply writes the pose, so Step(0) poses the skeleton without moving
  // time.
  void Step(float delta) {
    Skel_AnimationState_Update(state, delta);
    Skel_AnimationState_Apply(state, skeleton);
  }
  float Rotation() const { return skeleton->bones[0]->rotation; }
  float X() const { return skeleton->bones[0]->x; }
};

struct Heard {
  std::vector<std::string> names;
  bool clearOnFirst = false;
};

// Records "track:name", for example "1:tick". The text is stored before the track is cleared, and
// neither entry nor event is touched after that. An event of another type fails the test.
void ListenForEvents(SkelAnimationState* state, int32_t type, SkelTrackEntry* entry, const SkelEvent* event) {
  auto* heard = static_cast<Heard*>(state->rendererObject);
  EXPECT_EQ(type, SKEL_EVENT_EVENT);
  heard->names.push_back(std::to_string(entry->trackIndex) + ":" + event->name);
  if (heard->clearOnFirst) Skel_AnimationState_ClearTrack(state, entry->trackIndex);
}

}  // namespace

TEST(SkeletalStateTest, MixDurationsDefaultToZeroAndAreSetByName) {
  StateFixture f;
  EXPECT_EQ(Skel_AnimationStateData_GetMix(f.mixes, f.hold, f.tilt), 0.0f);
  EXPECT_TRUE(Skel_AnimationStateData_SetMixByName(f.mixes, "hold", "tilt", 0.5f));
  // Setting the same pair again overwrites 0.5 with 0.25 instead of adding a second record, which
  // the final count of 1 confirms.
  EXPECT_TRUE(Skel_AnimationStateData_SetMixByName(f.mixes, "hold", "tilt", 0.25f));
  EXPECT_EQ(Skel_AnimationStateData_GetMix(f.mixes, f.hold, f.tilt), 0.25f);
  EXPECT_EQ(Skel_AnimationStateData_GetMix(f.mixes, f.tilt, f.hold), 0.0f) << "pairs are directed";
  EXPECT_FALSE(Skel_AnimationStateData_SetMixByName(f.mixes, "hold", "missing", 1));
  EXPECT_FALSE(Skel_AnimationStateData_SetMixByName(f.mixes, "hold", "tilt", -1));
  // NaN compares false with everything, so a plain "less than zero" test would let it through; it
  // has to be refused explicitly.
  EXPECT_FALSE(Skel_AnimationStateData_SetMixByName(f.mixes, "hold", "tilt", std::nanf("")));
  EXPECT_EQ(f.mixes->mixesCount, 1);
}

TEST(SkeletalStateTest, SetAnimationWithoutMixReplacesAtOnce) {
  StateFixture f;
  // -1 and kSkelMaxTracks lie just outside the valid track range on either side. A refused call
  // returns null.
  EXPECT_EQ(Skel_AnimationState_SetAnimation(f.state, -1, f.hold, true), nullptr);
  EXPECT_EQ(Skel_AnimationState_SetAnimation(f.state, kSkelMaxTracks, f.hold, true), nullptr);
  EXPECT_EQ(Skel_AnimationState_SetAnimation(f.state, 0, nullptr, true), nullptr);
  SkelTrackEntry* first = Skel_AnimationState_SetAnimation(f.state, 0, f.hold, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->animation, f.hold);
  EXPECT_TRUE(first->loop);
  EXPECT_EQ(first->trackIndex, 0);
  f.Step(0);
  EXPECT_NEAR(f.Rotation(), 90, kTol);
  SkelTrackEntry* second = Skel_AnimationState_SetAnimation(f.state, 0, f.tilt, false);
  EXPECT_EQ(second->mixingFrom, nullptr);
  EXPECT_EQ(second->mixDuration, 0.0f);
  EXPECT_EQ(Skel_AnimationState_GetCurrent(f.state, 0), second);
  f.Step(0.1f);
  EXPECT_NEAR(f.Rotation(), 30, kTol);
  // The owner's time scale on an entry and on the state both apply.
  second->timeScale = 2;
  f.state->timeScale = 0.5f;
  f.Step(0.25f);
  // The first step left 0.1 on the entry. The second adds 0.25 * 0.5 * 2 = 0.25, giving 0.35.
  EXPECT_NEAR(second->trackTime, 0.35f, 1e-6f);
  f.state->timeScale = 1;
}

TEST(SkeletalStateTest, CrossFadeIsLinearAndItsChainIsDropped) {
  StateFixture f;
  Skel_AnimationStateData_SetMixByName(f.mixes, "hold", "tilt", 0.5f);
  Skel_AnimationState_SetAnimation(f.state, 0, f.hold, true);
  f.Step(0.1f);
  SkelTrackEntry* fading = Skel_AnimationState_GetCurrent(f.state, 0);
  SkelTrackEntry* entry = Skel_AnimationState_SetAnimation(f.state, 0, f.tilt, true);
  ASSERT_EQ(entry->mixingFrom, fading);
  EXPECT_EQ(entry->mixDuration, 0.5f);
  struct Weight {
    float delta, rotation, x;
  };
  // Rotation goes 90 -> 30; x, keyed only by the old animation, goes back to its setup 0.
  const Weight steps[] = {{0, 90, 10}, {0.125f, 75, 7.5f}, {0.125f, 60, 5}, {0.25f, 30, 0}};
  // The weight is mixTime / mixDuration. At 0.125 / 0.5 = 0.25 the rotation is 90 - 60 * 0.25 = 75
  // and x is 10 * 0.75 = 7.5; at 0.5 the new animation has full weight.
  for (const Weight& w : steps) {
    f.Step(w.delta);
    EXPECT_NEAR(f.Rotation(), w.rotation, kTol) << entry->mixTime;
    EXPECT_NEAR(f.X(), w.x, kTol) << entry->mixTime;
  }
  EXPECT_NE(entry->mixingFrom, nullptr) << "kept until applied once at full weight";
  // One more step past full weight drops the old entry, so the fading pointer is not used from
  // here on.
  f.Step(0.1f);
  EXPECT_EQ(entry->mixingFrom, nullptr);
  EXPECT_NEAR(f.Rotation(), 30, kTol);
  // Mix time written directly, as the owner does when stepping frames back: a new fade is weighed from it.
  Skel_AnimationStateData_SetMixByName(f.mixes, "tilt", "hold", 1);
  SkelTrackEntry* back = Skel_AnimationState_SetAnimation(f.state, 0, f.hold, true);
  back->mixTime = 0.75f;
  // Apply without Update keeps the written time as it is: 0.75 of a mix of 1 gives 30 + 60 * 0.75
  // = 75.
  Skel_AnimationState_Apply(f.state, f.skeleton);
  EXPECT_NEAR(f.Rotation(), 75, kTol);
}

TEST(SkeletalStateTest, EmptyAnimationMixesATrackOut) {
  StateFixture f;
  Skel_AnimationState_SetAnimation(f.state, 0, f.hold, true);
  f.Step(0);
  SkelTrackEntry* empty = Skel_AnimationState_SetEmptyAnimation(f.state, 0, 0.5f);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty->animation->name, "<empty>");
  // The empty animation keys nothing, so both values head for the setup pose. Halfway through the
  // 0.5 mix, 90 and 10 have become 45 and 5.
  f.Step(0.25f);
  EXPECT_NEAR(f.Rotation(), 45, kTol);
  EXPECT_NEAR(f.X(), 5, kTol);
  f.Step(0.25f);
  EXPECT_NEAR(f.Rotation(), 0, kTol);
  EXPECT_NEAR(f.X(), 0, kTol);
  f.Step(0.25f);
  EXPECT_EQ(empty->mixingFrom, nullptr);
  Skel_AnimationState_ClearTrack(f.state, 0);
  EXPECT_EQ(Skel_AnimationState_GetCurrent(f.state, 0), nullptr);
}

TEST(SkeletalStateTest, LaterTracksLayerOverEarlierOnes) {
  StateFixture f;
  Skel_AnimationState_SetAnimation(f.state, 0, f.hold, true);
  // Track 1 is left empty on purpose: applying the state has to pass over the gap and still reach
  // track 2.
  Skel_AnimationState_SetAnimation(f.state, 2, f.tilt, true);
  f.Step(0.1f);
  EXPECT_NEAR(f.Rotation(), 30, kTol);
  EXPECT_NEAR(f.X(), 10, kTol) << "the later track does not key x";
  EXPECT_EQ(Skel_AnimationState_GetCurrent(f.state, 1), nullptr);
}

TEST(SkeletalStateTest, EventsReachTheListenerOncePerKeyCrossed) {
  StateFixture f;
  Heard heard;
  f.state->rendererObject = &heard;
  f.state->listener = ListenForEvents;
  SkelTrackEntry* entry = Skel_AnimationState_SetAnimation(f.state, 1, f.beat, true);
  struct Step {
    const char* what;
    float delta;
    std::vector<std::string> heard;
  };
  // Track time runs 0.3, 0.3, 0.8, 1.3, 2.3. The last step covers "tock" at 1.75 before "tick" at
  // 2.25, which is why the expected order is reversed there.
  const Step steps[] = {
      {"first window", 0.3f, {"1:tick"}},
      {"time has not moved", 0, {}},
      {"second key", 0.5f, {"1:tock"}},
      {"across the wrap", 0.5f, {"1:tick"}},
      {"a whole loop hears each key once", 1.0f, {"1:tock", "1:tick"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    heard.names.clear();
    f.Step(step.delta);
    EXPECT_EQ(heard.names, step.heard);
  }
  // Frames stepped backwards: the owner writes the time and the window; nothing fires.
  heard.names.clear();
  entry->trackTime = 0.1f;
  // lastTime is where the event window starts. Writing it together with trackTime leaves the
  // window empty, so the following Step(0) crosses no key.
  entry->lastTime = 0.1f;
  f.Step(0);
  EXPECT_TRUE(heard.names.empty());

  // A listener that clears the track on the first event: the rest of that window is dropped, safely.
  Skel_AnimationState_SetAnimation(f.state, 1, f.beat, true);
  heard.clearOnFirst = true;
  // The window from 0 to 0.9 holds both keys, but the listener clears the track at "tick", so
  // "tock" is never delivered.
  f.Step(0.9f);
  EXPECT_EQ(heard.names, std::vector<std::string>{"1:tick"});
  EXPECT_EQ(Skel_AnimationState_GetCurrent(f.state, 1), nullptr);
}

}  // namespace skeletal_state_test
