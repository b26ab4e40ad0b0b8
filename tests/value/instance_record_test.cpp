// The instance record: construction defaults, object take-over, copies,
// object change, activation, alarms, the image index of skeletal sprites,
// the with-iteration list and the step lists.
#include <cstring>
#include <type_traits>

#include "engine/value/CountedArray.h"
#include "engine/value/RValue.h"
#include "tests/value/instance_fixture.h"

namespace instance_record_test {

namespace {

using InstanceRecordTest = InstanceTest;

// Each test performs one operation on instances and reads the record's fields directly:
// construction, copying, object change, activation, skeleton handling, list work or destruction.
// Much of the state lies outside the instance, in its object's membership list, the skeleton
// states, the with-iteration list and the step lists. These hold raw pointers, so destruction has
// to take the instance out of them. Flags and links inside the instance go with that membership
// and must change together with it.
TEST_F(InstanceRecordTest, NewInstanceHasTheConstructionDefaults) {
  // Sprite 12, mask 13, and object flags 0x1 for solid and 0x2 for visible; 0x4, persistent, is
  // left out so that the masked comparison below also proves it stays clear.
  world_.objects[4] = FakeObject{12, 13, 0x1 | 0x2, true, {}};
  CInstance* i = Make(10.5f, -3.0f, 100007, 4);

  EXPECT_EQ(i->m_kind, OBJECT_KIND_INSTANCE);
  EXPECT_EQ(i->m_slots, nullptr);
  EXPECT_EQ(i->m_defaultKind, uint32_t(VALUE_UNSET));
  ASSERT_NE(i->m_prototype, nullptr);
  EXPECT_STREQ(i->m_prototype->m_className, "[[Instance]]");
  EXPECT_GE(i->m_gcSlot, 0);
  // The value comes from the fake world's eventPass, read through the hook.
  EXPECT_EQ(i->m_creationPass, 7);

  EXPECT_EQ(i->m_id, 100007);
  EXPECT_EQ(i->m_objectIndex, 4);
  EXPECT_EQ(i->m_spriteIndex, 12);
  EXPECT_EQ(i->m_maskIndex, 13);
  EXPECT_EQ(i->m_instanceFlags & (INSTANCE_SOLID | INSTANCE_VISIBLE | INSTANCE_PERSISTENT),
            INSTANCE_SOLID | INSTANCE_VISIBLE);
  EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DRAWN_BY_SEQUENCE);
  EXPECT_EQ(world_.objects[4].instances.size(), 1u);

  EXPECT_EQ(i->m_gravityDirection, 270.0f);
  EXPECT_EQ(i->m_imageBlend, 0xFFFFFFu);
  EXPECT_EQ(i->m_imageXScale, 1.0f);
  EXPECT_EQ(i->m_imageYScale, 1.0f);
  EXPECT_EQ(i->m_imageAlpha, 1.0f);
  EXPECT_EQ(i->m_imageSpeed, 1.0f);
  EXPECT_EQ(i->m_sequenceSpeedFactor, 1.0f);
  EXPECT_EQ(i->m_xStart, 10.5f);
  EXPECT_EQ(i->m_xPrevious, 10.5f);
  EXPECT_EQ(i->m_yStart, -3.0f);
  EXPECT_EQ(i->m_yPrevious, -3.0f);
  for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) EXPECT_EQ(i->m_alarms[a], -1) << a;
  EXPECT_EQ(i->m_layer, -1);
  EXPECT_EQ(i->m_reserved, 2);
  EXPECT_EQ(i->m_deferredDestroyFrame, -1);
  EXPECT_EQ(i->m_seenFrameCount, -1.0f);
  EXPECT_EQ(i->m_collisionStamp, -1);
  EXPECT_EQ(i->m_pathState, nullptr);
  // An unlinked node points at itself in both directions and has no list.
  EXPECT_EQ(i->m_withLink.next, i);
  EXPECT_EQ(i->m_withLink.previous, i);
  EXPECT_EQ(i->m_withLink.list, nullptr);
}

// The types are checked at compile time. Widening a field or pi to double would change the last
// digits of results that the motion tests compare exactly.
TEST_F(InstanceRecordTest, MotionFieldsAreSinglePrecisionWithTheFloatPi) {
  static_assert(std::is_same_v<decltype(CInstance::m_x), float>);
  static_assert(std::is_same_v<decltype(CInstance::m_direction), float>);
  static_assert(std::is_same_v<decltype(CInstance::m_speed), float>);
  static_assert(std::is_same_v<decltype(CInstance::m_hspeed), float>);
  static_assert(std::is_same_v<decltype(CInstance::m_gravity), float>);
  static_assert(std::is_same_v<decltype(CPathAndTimeline::pathPosition), float>);
  EXPECT_EQ(INSTANCE_PI, 3.1415927f);
  EXPECT_EQ(INSTANCE_DEG_TO_RAD, 3.1415927f / 180.0f);
}

TEST_F(InstanceRecordTest, WithoutAnObjectTheInstanceKeepsNoSprite) {
  // No object 99 exists, so m_object is null, yet the index is kept as given.
  CInstance* i = Make(0, 0, 100001, 99);
  EXPECT_EQ(i->m_object, nullptr);
  EXPECT_EQ(i->m_objectIndex, 99);
  EXPECT_EQ(i->m_spriteIndex, -1);
}

TEST_F(InstanceRecordTest, AlarmsOutsideTheTwelveReadMinusOneAndIgnoreWrites) {
  CInstance* i = Make(0, 0);
  i->SetAlarm(11, 5);
  // Valid alarm indices run from 0 to 11; 12 and -1 lie just outside on either side, and neither
  // write may reach a neighbouring field.
  i->SetAlarm(12, 9);
  i->SetAlarm(-1, 9);
  EXPECT_EQ(i->GetAlarm(11), 5);
  EXPECT_EQ(i->GetAlarm(12), -1);
  EXPECT_EQ(i->GetAlarm(-1), -1);
  EXPECT_EQ(i->GetAlarm(0), -1);
}

TEST_F(InstanceRecordTest, CopyTakesVariablesAndAlarmsButNotPathOffsets) {
  world_.objects[1] = FakeObject{};
  CInstance* source = Make(5, 6, 100010, 1);
  // Made outside the lists; after CopyFrom the object must list two instances, the source and the
  // copy once each.
  CInstance* copy = Make(0, 0, 100011, 1, false);
  source->m_alarms[3] = 40;
  source->m_hspeed = 2.5f;
  source->m_depth = -10.0f;
  source->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
  source->SetPathSpeed(3.0f);
  source->SetPathXOffset(77.0f);
  source->SetPathPosition(0.25f);
  RValue text;
  RValue_InitString(&text, "hello");
  text.flags = RVALUE_FLAG_ALL_PROPERTIES;
  RValue* cell = source->OwnVariable(100005);
  RValue_Assign(cell, &text);
  // The local reference is dropped so that the count of 2 checked below comes from the source's
  // and the copy's variables alone.
  RValue_Free(&text);
  RValue_SetReal(source->OwnVariable(100006), 4.0);

  copy->CopyFrom(source, true);
  EXPECT_EQ(copy->m_id, 100010);  // instance_copy restores the fresh id itself
  EXPECT_EQ(copy->m_x, 5.0f);
  EXPECT_EQ(copy->m_alarms[3], 40);
  EXPECT_EQ(copy->m_hspeed, 2.5f);
  EXPECT_EQ(copy->m_depth, -10.0f);
  EXPECT_TRUE(copy->m_instanceFlags & INSTANCE_TIMELINE_RUNNING);
  ASSERT_NE(copy->m_pathState, nullptr);
  EXPECT_EQ(copy->m_pathState->pathSpeed, 3.0f);
  EXPECT_EQ(copy->m_pathState->pathPosition, 0.25f);
  EXPECT_EQ(copy->m_pathState->pathXOffset, 0.0f);
  EXPECT_EQ(world_.objects[1].instances.size(), 2u);

  RValue* copied = copy->FindOwnVariable(100005);
  ASSERT_NE(copied, nullptr);
  EXPECT_STREQ(RValue_StringText(copied), "hello");
  EXPECT_EQ(copied->str, source->FindOwnVariable(100005)->str);  // shared with a new count
  EXPECT_EQ(copied->str->count, 2u);
  EXPECT_EQ(copy->FindOwnVariable(100006)->real, 4.0);
}

TEST_F(InstanceRecordTest, CopyOfASkeletalInstanceGetsItsOwnSkeletonCopies) {
  // The fifth value, 5, is the sprite's frame count. The sixth decides the kind: 2 makes the
  // sprite skeletal, 1 ordinary.
  world_.sprites[2] = InstanceSpriteInfo{16, 16, 0, 0, 5, 2, 0, false};
  CInstance* source = Make(0, 0);
  source->m_spriteIndex = 2;
  // The state is created on request; setting m_spriteIndex directly does not go through this call.
  ASSERT_NE(source->GetSkeletonInstance(), nullptr);
  FromSkeleton(source->m_skeleton)->frame = 3.0f;
  CInstance* copy = Make(0, 0, 100002);
  // The copy needs a state of its own, since each instance releases the one it holds; a shared one
  // would be deleted twice.
  copy->CopyFrom(source, false);
  ASSERT_NE(copy->m_skeleton, nullptr);
  EXPECT_NE(copy->m_skeleton, source->m_skeleton);
  EXPECT_EQ(FromSkeleton(copy->m_skeleton)->frame, 3.0f);
  EXPECT_EQ(world_.skeletons.size(), 2u);
}

TEST_F(InstanceRecordTest, ChangeObjectTakesTheNewObjectsStateAndIsRecordedOnce) {
  world_.objects[1] = FakeObject{3, -1, 0x1, true, {}};
  world_.objects[2] = FakeObject{8, 9, 0x2 | 0x4, false, {}};
  CInstance* i = Make(0, 0, 100001, 1);
  CObjectType* first = i->m_object;
  ASSERT_TRUE(i->m_instanceFlags & INSTANCE_SOLID);

  i->ChangeObject(2);
  // Repeating the change must not queue the instance again or replace m_previousObject with object
  // 2.
  i->ChangeObject(2);
  EXPECT_EQ(Instance_ObjectChanged.count, 1);
  EXPECT_EQ(i->m_previousObject, first);
  EXPECT_TRUE(i->m_instanceFlags & INSTANCE_OBJECT_CHANGED);
  EXPECT_EQ(i->m_objectIndex, 2);
  EXPECT_EQ(i->m_spriteIndex, 8);
  EXPECT_EQ(i->m_maskIndex, 9);
  EXPECT_FALSE(i->m_instanceFlags & INSTANCE_SOLID);
  EXPECT_TRUE(i->m_instanceFlags & INSTANCE_VISIBLE);
  EXPECT_TRUE(i->m_instanceFlags & INSTANCE_PERSISTENT);
  EXPECT_GE(world_.collisionTreeRemovals, 1);  // no collision interest

  i->ChangeObject(55);  // no such object
  EXPECT_EQ(i->m_object, nullptr);
  // The previous object is still the one from before the first change, not object 2, even after a
  // second real change.
  EXPECT_EQ(i->m_previousObject, first);
}

TEST_F(InstanceRecordTest, ActivateClearsDeactivationAndTracksWhenAsked) {
  CInstance* i = Make(0, 0);
  i->m_instanceFlags |= INSTANCE_DEACTIVATED | INSTANCE_TRACK_ACTIVATION;
  i->Activate();
  // The instance is already active here, so neither the tracking list nor the rebuild counter may
  // grow.
  i->Activate();
  EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_EQ(Instance_ActivationChanged.count, 1);
  EXPECT_EQ(world_.listRebuilds, 1);  // only the call that changed something
}

TEST_F(InstanceRecordTest, SkeletalImageIndexRescalesOnReadOrdinaryNever) {
  world_.sprites[2] = InstanceSpriteInfo{16, 16, 0, 0, 5, 2, 0, false};
  world_.sprites[3] = InstanceSpriteInfo{16, 16, 0, 0, 5, 1, 0, false};
  CInstance* skeletal = Make(0, 0);
  skeletal->m_spriteIndex = 2;
  FakeSkeleton* s = FromSkeleton(skeletal->GetSkeletonInstance());
  s->frame = 2.0f;
  skeletal->m_imageIndex = 4.0f;
  EXPECT_EQ(skeletal->GetImageIndex(), 4.0f);  // first read: only remembers 10 frames
  s->frameCount = 20;
  // The frame count went from 10 to 20, so index and skeleton frame are doubled: 4 to 8 and 2 to
  // 4. The new count is then remembered, and the next read leaves 8 alone.
  EXPECT_EQ(skeletal->GetImageIndex(), 8.0f);
  EXPECT_EQ(s->frame, 4.0f);
  EXPECT_EQ(skeletal->GetImageIndex(), 8.0f);
  // For a skeletal sprite the number comes from the skeleton, not from the 5 in the sprite record.
  EXPECT_EQ(skeletal->GetImageNumber(), 20);

  CInstance* plain = Make(0, 0, 100002);
  plain->m_spriteIndex = 3;
  plain->m_imageIndex = 4.0f;
  // The remembered 10 differs from the sprite's 5 frames, so a mistaken rescale would show up as 2
  // instead of 4.
  plain->m_seenFrameCount = 10.0f;
  EXPECT_EQ(plain->GetImageIndex(), 4.0f);
  EXPECT_EQ(plain->GetImageNumber(), 5);
}

TEST_F(InstanceRecordTest, CheckSkeletonReleasesTheStateOfANonSkeletalSprite) {
  world_.sprites[2] = InstanceSpriteInfo{16, 16, 0, 0, 5, 2, 0, false};
  world_.sprites[3] = InstanceSpriteInfo{16, 16, 0, 0, 5, 1, 0, false};
  CInstance* i = Make(0, 0);
  i->m_spriteIndex = 2;
  ASSERT_NE(i->GetSkeletonInstance(), nullptr);
  EXPECT_TRUE(i->CheckSkeleton());
  i->m_spriteIndex = 3;
  // The check also cleans up: once the sprite is no longer skeletal it releases the state and
  // clears m_skeleton, so a pointer fetched earlier is dead after it.
  EXPECT_FALSE(i->CheckSkeleton());
  EXPECT_EQ(i->m_skeleton, nullptr);
}

TEST_F(InstanceRecordTest, CollisionFrameConsumesTheWrappedCycles) {
  world_.sprites[3] = InstanceSpriteInfo{16, 16, 0, 0, 5, 1, 0, false};
  world_.sprites[4] = InstanceSpriteInfo{16, 16, 0, 0, 5, 2, 3, false};
  CInstance* i = Make(0, 0);
  i->m_spriteIndex = 3;
  i->m_imageIndex = 1.5f;
  i->m_wrappedImageCycles = 10.0f;
  // With false the wrapped cycles are only left waiting. With true they are added, 1.5 + 10 =
  // 11.5, and reset to zero, so a second call would not count them again.
  EXPECT_EQ(i->GetCollisionFrame(false), 1.5f);
  EXPECT_EQ(i->GetCollisionFrame(true), 11.5f);
  EXPECT_EQ(i->m_wrappedImageCycles, 0.0f);
  // The mask sprite takes precedence over the sprite, and its seventh value, 3, selects skeleton
  // collision, for which the frame is 0 whatever the image index.
  i->m_maskIndex = 4;  // the mask collides by skeleton
  EXPECT_EQ(i->GetCollisionFrame(true), 0.0f);
}

TEST_F(InstanceRecordTest, WithListAppendsRelinksAndForgetsDestroyedInstances) {
  CInstance* a = Make(0, 0, 100001);
  CInstance* b = Make(0, 0, 100002);
  CInstance* c = Make(0, 0, 100003);
  WithIteration_AppendInstance(a);
  WithIteration_AppendInstance(b);
  WithIteration_AppendInstance(a);  // moves to the end: b, a
  // False means c was in no list before, but it is linked at the end all the same, giving b, a, c.
  // Relinking b then moves it behind c, which is why the count is 3.
  EXPECT_FALSE(WithIteration_Relink(c));
  EXPECT_TRUE(WithIteration_Relink(b));  // a, c, b
  EXPECT_EQ(WithIteration_Count(), 3);
  // The destructor unlinks c from the middle, leaving a, b for the pops.
  Destroy(c);
  EXPECT_EQ(WithIteration_Count(), 2);
  EXPECT_EQ(WithIteration_PopFirst(), a);
  EXPECT_EQ(WithIteration_PopFirst(), b);
  EXPECT_EQ(WithIteration_PopFirst(), nullptr);
  // Popping restores the unlinked state, so the instance can be appended again.
  EXPECT_EQ(a->m_withLink.next, a);
  EXPECT_EQ(a->m_withLink.list, nullptr);
}

TEST_F(InstanceRecordTest, StepListsGrowByDoublingAndForgetDestroyedInstances) {
  std::vector<CInstance*> made;
  for (int32_t k = 0; k < 40; ++k) made.push_back(Make(0, 0, 100001 + k));
  for (CInstance* i : made) DepthList_Add(i);
  DepthList_Add(made[5]);  // already queued: not doubled
  EXPECT_EQ(Instance_DepthChanged.count, 40);
  EXPECT_EQ(Instance_DepthChanged.items[5], made[5]);
  // 40 entries do not fit in 32, so the next doubling gives 64.
  EXPECT_EQ(Instance_DepthChanged.capacity, 64);
  Destroy(made[5]);
  EXPECT_EQ(Instance_DepthChanged.count, 39);
  // The pointer is dead by now and serves only as an address to search for.
  EXPECT_FALSE(InstanceList_Contains(&Instance_DepthChanged, made[5]));
  // Once drained, an instance can be queued again.
  DepthList_Clear();
  // The first call must queue the instance again after the clear and the second must not double
  // it. That requires clearing the list to drop INSTANCE_IN_DEPTH_LIST from its members too, as
  // the last check confirms.
  DepthList_Add(made[7]);
  DepthList_Add(made[7]);
  EXPECT_EQ(Instance_DepthChanged.count, 1);
  DepthList_Clear();
  EXPECT_EQ(made[7]->m_instanceFlags & INSTANCE_IN_DEPTH_LIST, 0u);
}

TEST_F(InstanceRecordTest, DestructionLeavesTheObjectAndFreesEverything) {
  world_.objects[1] = FakeObject{};
  world_.sprites[2] = InstanceSpriteInfo{16, 16, 0, 0, 5, 2, 0, false};
  CInstance* i = Make(0, 0, 100001, 1);
  i->m_spriteIndex = 2;
  i->GetSkeletonInstance();
  i->SetPathSpeed(1.0f);
  // Read after the skeleton and path state exist, so the expected drop of exactly one is the
  // instance itself.
  const int32_t live = GC_LiveCount();
  Destroy(i);
  EXPECT_TRUE(world_.objects[1].instances.empty());
  EXPECT_TRUE(world_.skeletons.empty());
  EXPECT_EQ(GC_LiveCount(), live - 1);
}

}  // namespace

}  // namespace instance_record_test
