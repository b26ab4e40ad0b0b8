// The particle tables and the layer elements of systems: slot reuse, the
// draining emitter, type defaults, and where a system's element lives across
// depth changes, clears, layer moves and room changes.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/object/InstanceLifecycle.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "tests/sequence/particle_fixture.h"

namespace particle_tables_test {

using ParticleTables = ParticleFixture;

// Finds the layer that holds a system's element in the current room, which is how these tests see
// where a system lives. It gives null for a missing system, one that is detached (element id -1),
// no current room, or an element the room does not have. On the way it checks the link back: an
// element that is found must name the same system.
RoomLayer* LayerOf(int32_t system) {
  RoomLayer* layer = nullptr;
  const ParticleSystem* s = ParticleSystem_Get(system);
  if (!s || s->elementId == -1 || !Room_Current()) return nullptr;
  LayerElement* e = Room_FindElement(Room_Current(), s->elementId, &layer);
  EXPECT_TRUE(e == nullptr || e->particle.systemInstance == system) << "the element names another system";
  return e ? layer : nullptr;
}

TEST_F(ParticleTables, ADestroyedSystemSlotIsReusedWithoutGrowingTheTable) {
  const int32_t a = NewSystem(), b = NewSystem(), c = NewSystem();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  ParticleSystem_Destroy(0);
  EXPECT_FALSE(ParticleSystem_Exists(0));
  // The freed slot 0 is taken before the table grows, so an index kept after a destroy may later
  // name a different system.
  EXPECT_EQ(NewSystem(), 0);
  EXPECT_EQ(ParticleSystem_TableSize(), 3);
  int32_t last = 0, slots = 0;
  ParticleSystem_Destroy(2);
  // With slot 2 empty the three results differ in meaning: 2 systems live, 1 is the highest index
  // in use, and 3 slots exist.
  EXPECT_EQ(ParticleSystem_Stats(&last, &slots), 2);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(slots, 3);
  // A destroyed system takes its element, and the emptied dynamic layer, with it.
  ParticleSystem_Destroy(0);
  ParticleSystem_Destroy(1);
  EXPECT_EQ(m_room.layerCount, 0);
}

TEST_F(ParticleTables, ADestroyedEmitterDrainsWhileNewEmittersTakeOtherSlots) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(3);
  const int32_t e = NewEmitter(s);
  ParticleEmitter_Burst(s, e, t, 5);
  ASSERT_EQ(CountOf(s, e), 5);
  EXPECT_EQ(ParticleEmitter_LiveCount(), 1);
  ParticleEmitter_Destroy(s, e);
  // The emitter stops existing for callers at once, but its slot is held while its five particles
  // are alive.
  EXPECT_FALSE(ParticleEmitter_Exists(s, e));
  EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
  // Slot 0 is still draining, so the new emitter gets 1; reusing 0 would mix it up with the old
  // particles.
  EXPECT_EQ(ParticleEmitter_Create(s), 1);
  ParticleSystem_Update(s);
  ParticleSystem_Update(s);
  EXPECT_EQ(CountOf(s, e), 5) << "the drained emitter's particles live on";
  EXPECT_EQ(ParticleEmitter_Create(s), 2);
  // The life is 3 steps, so the third update removes all five together and frees the slot.
  ParticleSystem_Update(s);
  EXPECT_EQ(CountOf(s, e), 0);
  EXPECT_FALSE(ParticleEmitter_Get(s, e)->draining);
  EXPECT_EQ(ParticleEmitter_Create(s), 0) << "the drained slot is free again";
  EXPECT_EQ(ParticleEmitter_LiveCount(), 3);
  // Operations on a slot that is not active do nothing.
  ParticleEmitter_Destroy(s, e);
  ParticleEmitter_Destroy(s, e);
  // Three were live, and the second destroy of the same slot must not be counted: 3 - 1 = 2, not
  // 1.
  EXPECT_EQ(ParticleEmitter_LiveCount(), 2);
  ParticleEmitter_SetEnabled(s, e, false);
  // The slot can still be read after the destroy, and its flag is unchanged because the setter
  // ignores an inactive slot.
  EXPECT_TRUE(ParticleEmitter_Get(s, e)->enabled);
}

TEST_F(ParticleTables, ClearingATypeKeepsAdditiveAndTheLastColourParameters) {
  const int32_t t = ParticleType_Create();
  // A copy and not a pointer, since the setters below change the type in place.
  const ParticleType fresh = *ParticleType_Get(t);
  EXPECT_FALSE(fresh.additive);
  EXPECT_EQ(fresh.colourParams[3], 0);
  ParticleType_SetBlend(t, true);
  ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
  ParticleType_SetLife(t, 5, 9);
  ParticleType_SetShape(t, 4);
  ParticleType_Clear(t);
  const ParticleType* cleared = ParticleType_Get(t);
  EXPECT_TRUE(cleared->additive);
  EXPECT_EQ(cleared->colourMode, 0);
  EXPECT_EQ(cleared->colourParams[0], 0xFFFFFF);
  // The six values 1 to 6 filled parameters 0 to 5. Clearing makes the first one white again and
  // leaves 4 and 6 in places 3 and 5, so a cleared type is not the same as a fresh one.
  EXPECT_EQ(cleared->colourParams[3], 4);
  EXPECT_EQ(cleared->colourParams[5], 6);
  EXPECT_EQ(cleared->lifeMin, 100);
  EXPECT_EQ(cleared->shape, 0);
  EXPECT_EQ(cleared->gravityDirection, 270.0f);
  ParticleType_Destroy(t);
  EXPECT_EQ(ParticleType_Create(), t);
}

TEST_F(ParticleTables, AlphaSettersFillBirthMiddleAndEnd) {
  const int32_t t = ParticleType_Create();
  struct Case {
    void (*set)(int32_t);
    float a1, a2, a3;
  } cases[] = {
      {[](int32_t i) { ParticleType_SetAlpha1(i, 0.25f); }, 0.25f, 0.25f, 0.25f},
      {[](int32_t i) { ParticleType_SetAlpha2(i, 1.0f, 0.0f); }, 1.0f, 0.5f, 0.0f},
      {[](int32_t i) { ParticleType_SetAlpha3(i, 0.1f, 0.7f, 0.3f); }, 0.1f, 0.7f, 0.3f},
  };
  for (const Case& c : cases) {
    // All cases use one type, so a setter that left one of the three values alone would show the
    // value of the case before. With two values the middle is their mean: (1 + 0) / 2 = 0.5.
    c.set(t);
    const ParticleType* p = ParticleType_Get(t);
    EXPECT_EQ(p->alpha1, c.a1);
    EXPECT_EQ(p->alpha2, c.a2);
    EXPECT_EQ(p->alpha3, c.a3);
  }
}

TEST_F(ParticleTables, TheResourceReportCountsSystemsEmittersAndTypes) {
  NewSystem();
  const int32_t s = NewSystem();
  ParticleEmitter_Create(s);
  ParticleEmitter_Create(s);
  ParticleType_Create();
  ASSERT_NE(Misc_Hooks.resourceCounts, nullptr);
  ResourceCounts c{0, -1, 0};
  ASSERT_TRUE(Misc_Hooks.resourceCounts(ResourceFamily::ParticleSystems, &c));
  EXPECT_EQ(c.count, 2);
  // An index and not a count: two systems sit in slots 0 and 1.
  EXPECT_EQ(c.maxIndex, 1);
  EXPECT_EQ(c.allocated, 2);
  ASSERT_TRUE(Misc_Hooks.resourceCounts(ResourceFamily::ParticleEmitters, &c));
  EXPECT_EQ(c.count, 2);
  ASSERT_TRUE(Misc_Hooks.resourceCounts(ResourceFamily::ParticleTypes, &c));
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.maxIndex, 0);
}

TEST_F(ParticleTables, ASystemOnANamedLayerTakesThatLayersDepth) {
  RoomLayer* fx = Layer_Create(&m_room, 40, "fx");
  const int32_t s = ParticleSystem_CreateOnLayer(fx->id, false);
  ASSERT_GE(s, 0);
  EXPECT_EQ(LayerOf(s), fx);
  EXPECT_EQ(ParticleSystem_GetLayer(s), fx->id);
  EXPECT_EQ(ParticleSystem_Get(s)->depth, 40.0f);
  // An id with no layer gives -1, and the table size after it shows that the failed call used no
  // slot.
  EXPECT_EQ(ParticleSystem_CreateOnLayer(fx->id + 1000, false), -1);
  EXPECT_EQ(ParticleSystem_TableSize(), 1);
}

TEST_F(ParticleTables, ClearingASystemOffDepthZeroMovesItToADynamicLayerAtZero) {
  RoomLayer* ten = Layer_Create(&m_room, 10, "ten");
  const int32_t s = ParticleSystem_CreateOnLayer(ten->id, true);
  ParticleSystem_SetPosition(s, 5, 6);
  ParticleEmitter_Create(s);
  ParticleSystem_Reset(s, true);
  RoomLayer* layer = LayerOf(s);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 0);
  EXPECT_TRUE(layer->dynamic);
  // The named layer loses the element but is itself kept, unlike a dynamic layer, which goes when
  // it is emptied.
  EXPECT_EQ(ten->count, 0);
  EXPECT_EQ(ParticleSystem_Get(s)->x, 0.0f);
  EXPECT_TRUE(ParticleSystem_Get(s)->emitters.empty());
  // At depth 0 already: the element stays where it is.
  const int32_t element = ParticleSystem_Get(s)->elementId;
  ParticleSystem_Reset(s, true);
  // An unchanged id shows that the element was left alone and not removed and made again.
  EXPECT_EQ(ParticleSystem_Get(s)->elementId, element);
}

TEST_F(ParticleTables, DepthChangesApplyOncePerEventGroup) {
  const int32_t s = NewSystem();
  ParticleSystem_SetDepth(s, 300.0f);
  ParticleSystem_SetDepth(s, 200.0f);
  // The second change updates the entry already queued, so there is one move and the last depth,
  // 200, wins.
  EXPECT_EQ(ParticleDepthList_Count(), 1);
  EXPECT_EQ(LayerOf(s)->depth, 0) << "nothing moves before the group ends";
  UpdateActiveLists();
  EXPECT_EQ(ParticleDepthList_Count(), 0);
  EXPECT_EQ(LayerOf(s)->depth, 200);
  EXPECT_EQ(m_room.layerCount, 1) << "the emptied dynamic layer went";
  // Queued again in the next group; a destroyed system's entry does nothing.
  ParticleSystem_SetDepth(s, 1e30f);
  ParticleSystem_Destroy(s);
  // The queue still names the destroyed system, so applying it has to check that the system
  // exists; no layer may appear for it.
  UpdateActiveLists();
  EXPECT_EQ(m_room.layerCount, 0);
}

TEST_F(ParticleTables, MovingToALayerOfAnotherTargetRoomDetachesTheSystem) {
  const int32_t s = NewSystem();
  RoomLayer* here = Layer_Create(&m_room, 7, "here");
  ParticleSystem_SetLayer(s, here->id);
  EXPECT_EQ(LayerOf(s), here);
  EXPECT_EQ(ParticleSystem_Get(s)->depth, 7.0f);
  EXPECT_EQ(m_room.layerCount, 1) << "the emptied dynamic layer went";
  // An unknown layer of the current room: a dynamic layer at the system's depth.
  ParticleSystem_SetLayer(s, here->id + 5000);
  ASSERT_NE(LayerOf(s), nullptr);
  EXPECT_TRUE(LayerOf(s)->dynamic);
  // The system took depth 7 from the named layer, and that is the depth the new dynamic layer
  // gets.
  EXPECT_EQ(LayerOf(s)->depth, 7);

  // Layer functions aimed at a kept room that is not the current one.
  CRoom other;
  other.persistent = true;
  RoomLayer* elsewhere = Layer_Create(&other, 5, "elsewhere");
  const int32_t slot = Room_RunningCount();
  Room_SetRunning(slot, &other);
  const int32_t savedTarget = Layer_TargetRoomIndex();
  // From here layer ids are looked up in the other room, while systems still belong to the current
  // one.
  Layer_SetTargetRoomIndex(slot);
  ParticleSystem_SetLayer(s, elsewhere->id);
  EXPECT_EQ(ParticleSystem_GetLayer(s), -1);
  EXPECT_EQ(elsewhere->count, 0);
  // Only the named layer is left: the dynamic one at depth 7 went when the system was detached
  // from it.
  EXPECT_EQ(m_room.layerCount, 1);
  // Detached, it is still updated; a depth change places it again.
  const int32_t t = NewType(10);
  Particles_Create(s, 0, 0, t, 1);
  ParticleSystem_Update(s);
  // Updating goes by the system table, not by layers, so a system without an element still ages
  // its particles.
  EXPECT_EQ(At(s, 0, 0).age, 1);
  ParticleSystem_SetDepth(s, 12.0f);
  UpdateActiveLists();
  ASSERT_NE(LayerOf(s), nullptr);
  EXPECT_EQ(LayerOf(s)->depth, 12);
  Layer_SetTargetRoomIndex(savedTarget);
  // The running slot must let go of the local room before it goes out of scope, and the target
  // index is put back before that.
  Room_SetRunning(slot, nullptr);
  Room_ClearLayers(&other);
}

TEST_F(ParticleTables, RoomChangesCarryPersistentSystemsAndDestroyTheOthers) {
  RoomLayer* fx = Layer_Create(&m_room, 50, "fx");
  const int32_t onNamed = ParticleSystem_CreateOnLayer(fx->id, true);
  const int32_t onDynamic = NewSystem();
  ParticleSystem_SetDepth(onDynamic, 80.0f);
  // Applies the queued depth now, so the system is on a dynamic layer at 80 when the room ends.
  UpdateActiveLists();
  const int32_t temporary = ParticleSystem_CreateOnLayer(fx->id, false);
  ParticleSystem_RoomEnd();
  EXPECT_FALSE(ParticleSystem_Exists(temporary));
  // The system survives without an element, since elements belong to the room being left.
  EXPECT_EQ(ParticleSystem_Get(onNamed)->elementId, -1);
  EXPECT_EQ(ParticleSystem_GetLayer(onDynamic), -1);
  // The design layer keeps the element of the destroyed system, without a system.
  ASSERT_EQ(fx->count, 1);
  EXPECT_EQ(fx->first->particle.systemInstance, -1);

  CRoom next;
  // The name differs in case from the first room's layer, so the match below shows that case is
  // ignored. The depth of 65 differs from the system's 50 for the check in the third room.
  RoomLayer* nextFx = Layer_Create(&next, 65, "FX");
  Room_SetCurrent(&next, 1);
  // Systems are placed in the current room, so the room has to be switched before this call.
  ParticleSystem_RoomStart();
  EXPECT_EQ(LayerOf(onNamed), nextFx) << "the layer of the same name";
  RoomLayer* dynamic = LayerOf(onDynamic);
  ASSERT_NE(dynamic, nullptr);
  EXPECT_TRUE(dynamic->dynamic);
  EXPECT_EQ(dynamic->depth, 80);

  // A room without the name makes the layer, at the system's depth.
  ParticleSystem_RoomEnd();
  CRoom third;
  Room_SetCurrent(&third, 2);
  ParticleSystem_RoomStart();
  RoomLayer* made = LayerOf(onNamed);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name, "FX");
  // The name is the one last used, FX and not fx, but the depth is still 50: being placed on the
  // layer at 65 did not change the system's own depth.
  EXPECT_EQ(made->depth, 50);
  // Detaches the systems while the third room is still current, before the local rooms are cleared
  // and go out of scope.
  ParticleSystem_RoomEnd();
  Room_SetCurrent(&m_room, 0);
  Room_ClearLayers(&next);
  Room_ClearLayers(&third);
}

}  // namespace particle_tables_test
