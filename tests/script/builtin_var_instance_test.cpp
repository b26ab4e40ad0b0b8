// The built-in variables of self: motion setters, depth queue, image_single,
// path and timeline state made on write, alarms, solid, layers, identity of
// structs and the sprite metrics.
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "tests/script/builtin_var_fixture.h"

namespace builtin_var_instance_test {

namespace {

using BuiltinVarInstanceTest = BuiltinVarTest;

TEST_F(BuiltinVarInstanceTest, DirectionIsReducedAndRecomputesTheComponents) {
  CInstance* self = Make(0, 0);
  ASSERT_TRUE(SetReal(self, "speed", 4.0));
  // The angle is brought into 0 to 360, so -90 becomes 270. Direction 270 points along positive
  // vspeed, which puts the whole speed of 4 there. The checks compare exactly, so a tiny cosine
  // remainder left in hspeed would fail the test.
  ASSERT_TRUE(SetReal(self, "direction", -90.0));
  EXPECT_EQ(GetReal(self, "direction"), 270.0);
  EXPECT_EQ(GetReal(self, "hspeed"), 0.0);
  EXPECT_EQ(GetReal(self, "vspeed"), 4.0);
  ASSERT_TRUE(SetReal(self, "direction", 720.0));
  EXPECT_EQ(GetReal(self, "direction"), 0.0);
  EXPECT_EQ(GetReal(self, "hspeed"), 4.0);
}

TEST_F(BuiltinVarInstanceTest, ComponentsAndSpeedRecomputeOnlyOnChange) {
  CInstance* self = Make(0, 0);
  ASSERT_TRUE(SetReal(self, "hspeed", 3.0));
  ASSERT_TRUE(SetReal(self, "vspeed", -4.0));
  // Speed is the length of the two components: the square root of 9 + 16 is 5.
  EXPECT_EQ(GetReal(self, "speed"), 5.0);
  // The field is written directly, past the setter, so that it disagrees with the components. Had
  // the next write of hspeed recomputed the direction from 3 and -4, it would be about 53 degrees
  // instead of 12.
  self->m_direction = 12.0f;  // a stale direction survives an unchanged write
  ASSERT_TRUE(SetReal(self, "hspeed", 3.0));
  EXPECT_EQ(self->m_direction, 12.0f);
  // A changed speed rebuilds the components from the stored direction, not from their old ratio:
  // 10 at 12 degrees gives an hspeed of about 9.78, where scaling the old 3 and -4 would give 6.
  ASSERT_TRUE(SetReal(self, "speed", 10.0));
  EXPECT_NEAR(GetReal(self, "hspeed"), 10.0 * std::cos(12.0 * 3.1415927 / 180.0), 1e-5);
}

TEST_F(BuiltinVarInstanceTest, FrictionGravityAndStartPositionsAreStoredWithoutRecomputation) {
  CInstance* self = Make(0, 0);
  // Link updates are compared with this starting count, so those made while the instance was
  // created do not matter.
  const int before = world_.collisionLinkUpdates;
  ASSERT_TRUE(SetReal(self, "friction", 0.25));
  ASSERT_TRUE(SetReal(self, "gravity", 0.5));
  ASSERT_TRUE(SetReal(self, "gravity_direction", 400.0));  // no reduction
  ASSERT_TRUE(SetReal(self, "xstart", 7.0));
  EXPECT_EQ(world_.collisionLinkUpdates, before);
  EXPECT_EQ(GetReal(self, "gravity_direction"), 400.0);
  EXPECT_EQ(self->m_speed, 0.0f);
  EXPECT_EQ(GetReal(self, "xstart"), 7.0);
  // Unlike xstart, x moves the instance: the same value 7 now marks the bounding box out of date
  // and updates the collision links once.
  ASSERT_TRUE(SetReal(self, "x", 7.0));
  EXPECT_TRUE(self->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(world_.collisionLinkUpdates, before + 1);
}

TEST_F(BuiltinVarInstanceTest, DepthChangesQueueTheInstanceOnce) {
  CInstance* self = Make(0, 0);
  ASSERT_TRUE(SetReal(self, "depth", 5.0));
  // The second change finds the instance already waiting, so the queue still holds one entry for
  // it.
  ASSERT_TRUE(SetReal(self, "depth", -3.0));
  EXPECT_EQ(DepthChangeQueue_Count(), 1);
  EXPECT_EQ(DepthChangeQueue_Item(0), self);
  int drained = 0;
  // The drain callback captures nothing and so cannot reach the local counter; a static pointer
  // can be named inside it. It is set again on each run because the counter lives on the stack.
  static int* s_drained;
  s_drained = &drained;
  DepthChangeQueue_Drain([](CInstance*) { ++*s_drained; });
  EXPECT_EQ(drained, 1);
  ASSERT_TRUE(SetReal(self, "depth", -3.0));  // unchanged: not queued
  EXPECT_EQ(DepthChangeQueue_Count(), 0);
}

TEST_F(BuiltinVarInstanceTest, ImageSingleSwitchesBetweenAnimationAndAFixedFrame) {
  CInstance* self = Make(0, 0);
  self->m_imageIndex = 3.0f;
  // The frame is 3, yet the answer is -1, because the instance is still animating rather than held
  // on one frame.
  EXPECT_EQ(GetReal(self, "image_single"), -1.0);
  ASSERT_TRUE(SetReal(self, "image_single", -1.0));
  EXPECT_EQ(self->m_imageIndex, 3.0f);
  EXPECT_EQ(self->m_imageSpeed, 1.0f);
  // A count other than zero is planted here so that the reset done by the next write can be seen.
  self->m_wrappedImageCycles = 4.0f;
  // Writing a frame number does three things: it sets image_index to 2, stops the animation by
  // setting image_speed to 0, and clears the count of wrapped cycles.
  ASSERT_TRUE(SetReal(self, "image_single", 2.0));
  EXPECT_EQ(GetReal(self, "image_index"), 2.0);
  EXPECT_EQ(GetReal(self, "image_speed"), 0.0);
  EXPECT_EQ(GetReal(self, "image_single"), 2.0);
  EXPECT_EQ(self->m_wrappedImageCycles, 0.0f);
}

TEST_F(BuiltinVarInstanceTest, PathAndTimelineReadDefaultsUntilAWriteMakesTheState) {
  CInstance* self = Make(0, 0);
  EXPECT_EQ(GetReal(self, "path_scale"), 1.0);
  EXPECT_EQ(GetReal(self, "timeline_index"), -1.0);
  EXPECT_EQ(GetReal(self, "timeline_position"), -1.0);
  EXPECT_EQ(GetReal(self, "timeline_speed"), -1.0);
  // The reads above must answer from defaults without creating the state.
  EXPECT_EQ(self->m_pathState, nullptr);
  // Path and timeline share one state, so this single path write also changes the timeline
  // answers: timeline_speed goes from -1 to 1 and timeline_position from -1 to 0. path_scale drops
  // from its default 1 to the new state's 0.
  ASSERT_TRUE(SetReal(self, "path_speed", 3.0));
  ASSERT_NE(self->m_pathState, nullptr);
  RValue path = Get(self, "path_index");
  EXPECT_EQ(RValue_RefIndex(&path), -1);
  EXPECT_EQ(GetReal(self, "path_scale"), 0.0);
  EXPECT_EQ(GetReal(self, "timeline_speed"), 1.0);
  EXPECT_EQ(GetReal(self, "timeline_position"), 0.0);
  EXPECT_EQ(GetReal(self, "path_speed"), 3.0);
  // The position is capped at 1, so 1.5 reads back as 1.
  ASSERT_TRUE(SetReal(self, "path_position", 1.5));
  EXPECT_EQ(GetReal(self, "path_position"), 1.0);
}

TEST_F(BuiltinVarInstanceTest, AlarmIndexesOutsideTheTwelveUseAlarmZero) {
  CInstance* self = Make(0, 0);
  // Valid indexes are 0 to 11. Index 12 is the first one past the end and lands on alarm 0 instead
  // of failing.
  ASSERT_TRUE(SetReal(self, "alarm", 5.0, 12));
  EXPECT_EQ(self->m_alarms[0], 5);
  ASSERT_TRUE(SetReal(self, "alarm", 7.9, 3));  // truncated
  EXPECT_EQ(self->m_alarms[3], 7);
  // Truncation goes towards zero, so -2.9 becomes -2 where rounding down would give -3. The
  // negative index also falls back to alarm 0 and replaces the 5 stored there.
  ASSERT_TRUE(SetReal(self, "alarm", -2.9, -1));
  EXPECT_EQ(self->m_alarms[0], -2);
  EXPECT_EQ(GetReal(self, "alarm", 3), 7.0);
  EXPECT_EQ(GetReal(self, "alarm"), -2.0);  // no index reads alarm 0
  EXPECT_EQ(GetReal(self, "alarm", 99), -2.0);
}

TEST_F(BuiltinVarInstanceTest, SolidLeavesTheCollisionTreeUnlessTheObjectKeepsIt) {
  world_.objects[1] = FakeObject{-1, -1, 0, true, {}};
  // The two objects differ only in the third field; 0x08 is what keeps an instance of object 2 in
  // the collision tree when it stops being solid.
  world_.objects[2] = FakeObject{-1, -1, 0x08, true, {}};
  CInstance* plain = Make(0, 0, 100001, 1);
  CInstance* kept = Make(0, 0, 100002, 2);
  ASSERT_TRUE(SetReal(plain, "solid", -1.0));
  EXPECT_EQ(GetReal(plain, "solid"), 1.0);
  const int removals = world_.collisionTreeRemovals;
  // For this variable -1 counted as true above, while 0.5 counts as false, so this write clears
  // solid and takes the instance out of the tree once.
  ASSERT_TRUE(SetReal(plain, "solid", 0.5));
  EXPECT_EQ(GetReal(plain, "solid"), 0.0);
  EXPECT_EQ(world_.collisionTreeRemovals, removals + 1);
  ASSERT_TRUE(SetReal(kept, "solid", 0.0));
  EXPECT_EQ(world_.collisionTreeRemovals, removals + 1);
  world_.collisionForAll = true;
  ASSERT_TRUE(SetReal(plain, "solid", 0.0));
  EXPECT_EQ(world_.collisionTreeRemovals, removals + 1);
}

TEST_F(BuiltinVarInstanceTest, MinusOneMakesVisibleButStopsTheTimeline) {
  CInstance* self = Make(0, 0);
  // The flag is set first so that the 0 read below must come from the write of -1, not from the
  // starting state.
  self->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
  ASSERT_TRUE(SetReal(self, "visible", -1.0));
  ASSERT_TRUE(SetReal(self, "timeline_running", -1.0));
  EXPECT_EQ(GetReal(self, "visible"), 1.0);
  EXPECT_EQ(GetReal(self, "timeline_running"), 0.0);
}

struct FakeLayers {
  int32_t id = 4;
  bool dynamic = false;
  int removed = 0;
  int added = 0;
};
// The hooks below are lambdas without captures, so they reach the test's layer record through this
// pointer. It must be set before a hook runs and is cleared at the end of the test.
FakeLayers* g_layers = nullptr;

TEST_F(BuiltinVarInstanceTest, LayerReadsOnlyExistingStaticLayersAndMovesTheInstance) {
  FakeLayers layers;
  g_layers = &layers;
  Room_Hooks.layerFindById = [](int32_t id) -> RoomLayer* {
    // The cast pointer serves only as a token for "found": the hooks here never read through it as
    // a RoomLayer, and use g_layers instead.
    return id == g_layers->id ? reinterpret_cast<RoomLayer*>(g_layers) : nullptr;
  };
  Room_Hooks.layerIsDynamic = [](const RoomLayer*) { return g_layers->dynamic; };
  Room_Hooks.layerRemoveInstance = [](CInstance* i) {
    ++g_layers->removed;
    i->m_instanceFlags &= ~INSTANCE_ON_LAYER;
  };
  Room_Hooks.layerAddInstance = [](RoomLayer*, CInstance* i) {
    ++g_layers->added;
    i->m_instanceFlags |= INSTANCE_ON_LAYER;
  };
  CInstance* self = Make(0, 0);
  RValue layer;
  RValue_InitRef(&layer, BUILTIN_REF_LAYER, 4);
  ASSERT_TRUE(Set(self, "layer", layer));
  EXPECT_EQ(layers.added, 1);
  RValue read = Get(self, "layer");
  EXPECT_EQ(RValue_RefType(&read), BUILTIN_REF_LAYER);
  EXPECT_EQ(RValue_RefIndex(&read), 4);
  // The layer can still be found by id 4, but a dynamic layer is not reported, so the getter
  // answers a reference with index -1.
  layers.dynamic = true;
  read = Get(self, "layer");
  EXPECT_EQ(RValue_RefIndex(&read), -1);

  ASSERT_TRUE(SetReal(self, "layer", 99.0));  // no such layer: off every layer
  // Over the two writes removal ran twice and adding once. The unknown id 99 is still stored in
  // m_layer, and it is the getter that turns it into -1.
  EXPECT_EQ(layers.removed, 2);
  EXPECT_EQ(layers.added, 1);
  EXPECT_EQ(self->m_layer, 99);
  read = Get(self, "layer");
  EXPECT_EQ(RValue_RefIndex(&read), -1);
  g_layers = nullptr;
}

TEST_F(BuiltinVarInstanceTest, IdOfAnObjectStructIsMinusOneAndNonInstancesAreSafe) {
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(s);
  GlobalContainer_Add(s);
  // A struct is passed where an instance is expected, so accessors must check the object's kind
  // before they touch instance fields.
  auto* asSelf = reinterpret_cast<CInstance*>(s);
  EXPECT_EQ(GetReal(asSelf, "id"), -1.0);
  RValue x = Get(asSelf, "x");
  EXPECT_EQ(RValue_Kind(&x), uint32_t(VALUE_UNDEFINED));
  EXPECT_TRUE(SetReal(asSelf, "x", 3.0));
  RValue none = Get(nullptr, "depth");
  EXPECT_EQ(RValue_Kind(&none), uint32_t(VALUE_UNDEFINED));
}

TEST_F(BuiltinVarInstanceTest, SpriteMetricsScaleWithTheImageAndAreZeroWithoutASprite) {
  world_.sprites[5] = InstanceSpriteInfo{32, 16, 8, 4, 3, 1, 0, false};
  CInstance* self = Make(0, 0);
  EXPECT_EQ(GetReal(self, "sprite_width"), 0.0);
  EXPECT_EQ(GetReal(self, "image_number"), 0.0);
  ASSERT_TRUE(SetReal(self, "sprite_index", 5.0));
  // The scales multiply the sprite's own numbers and keep their sign: width 32 * -2 = -64, height
  // 16 * 0.5 = 8, offsets 8 * -2 = -16 and 4 * 0.5 = 2.
  ASSERT_TRUE(SetReal(self, "image_xscale", -2.0));
  ASSERT_TRUE(SetReal(self, "image_yscale", 0.5));
  EXPECT_EQ(GetReal(self, "sprite_width"), -64.0);
  EXPECT_EQ(GetReal(self, "sprite_height"), 8.0);
  EXPECT_EQ(GetReal(self, "sprite_xoffset"), -16.0);
  EXPECT_EQ(GetReal(self, "sprite_yoffset"), 2.0);
  EXPECT_EQ(GetReal(self, "image_number"), 3.0);
  EXPECT_FALSE(self->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
}

TEST_F(BuiltinVarInstanceTest, BoundingBoxIsRecomputedWhenOutOfDate) {
  CInstance* self = Make(10, 20);
  self->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  EXPECT_EQ(GetReal(self, "bbox_left"), 9.0);
  EXPECT_EQ(GetReal(self, "bbox_bottom"), 22.0);
  // Two edges were read but the box was computed once: the first read brings it up to date and the
  // second reuses it.
  EXPECT_EQ(world_.boundingBoxes, 1);
}

TEST_F(BuiltinVarInstanceTest, ImageAngleRefusesNaN) {
  CInstance* self = Make(0, 0);
  EXPECT_EQ(ErrorOf([&] { SetReal(self, "image_angle", std::nan("")); }), "Attempting to set image angle to NaN");
  // The error comes before the store, so the old angle is kept.
  EXPECT_EQ(self->m_imageAngle, 0.0f);
}

TEST_F(BuiltinVarInstanceTest, SequenceVariables) {
  CInstance* self = Make(0, 0);
  RValue none = Get(self, "sequence_instance");
  EXPECT_EQ(RValue_Kind(&none), uint32_t(VALUE_UNDEFINED));
  // This flag starts set even though the instance has no sequence.
  EXPECT_EQ(GetReal(self, "drawn_by_sequence"), 1.0);
  ASSERT_TRUE(SetReal(self, "drawn_by_sequence", 0.0));
  EXPECT_EQ(GetReal(self, "drawn_by_sequence"), 0.0);
  EXPECT_EQ(GetReal(self, "in_sequence"), 0.0);
}

}  // namespace

}  // namespace builtin_var_instance_test
