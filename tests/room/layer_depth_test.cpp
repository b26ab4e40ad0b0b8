// Depth changes: an instance following its depth, a layer changing depth,
// and the merging of dynamic layers.
#include <string>
#include <vector>

#include "engine/object/PersistentInstances.h"
#include "tests/room/room_fixture.h"

namespace layer_depth_test {

namespace {

// Shared helpers for the depth tests, which build a small room, change a depth and then compare
// the layer list or one layer's element list as plain vectors. Comparing whole vectors checks
// order and length together, so a layer or element that is lost, doubled or misplaced fails the
// same assertion.
class LayerDepthTest : public RoomTest {
 protected:
  // Walks the list from firstLayer, so the result also shows whether the depths still rise from
  // front to back.
  static std::vector<int32_t> Depths(CRoom* room) {
    std::vector<int32_t> out;
    for (RoomLayer* l = room->firstLayer; l; l = l->next) out.push_back(l->depth);
    return out;
  }
  // Returns the layers by address, because layers of equal depth cannot be told apart by Depths.
  static std::vector<RoomLayer*> Order(CRoom* room) {
    std::vector<RoomLayer*> out;
    for (RoomLayer* l = room->firstLayer; l; l = l->next) out.push_back(l);
    return out;
  }
  // These are element ids, not instance ids; compare them with what AddSprite and Place return.
  static std::vector<int32_t> ElementIds(const RoomLayer* layer) {
    std::vector<int32_t> out;
    for (LayerElement* e = layer->first; e; e = e->next) out.push_back(e->id);
    return out;
  }
  static int32_t AddSprite(CRoom* room, RoomLayer* layer) {
    return Layer_AddElement(room, layer, LayerElement_New(ELEMENT_SPRITE), false);
  }
  // An instance on a layer; on the deactivated list when asked.
  int32_t Place(CRoom* room, RoomLayer* layer, int32_t id, bool deactivatedList = false) {
    // The instance starts at the layer's own depth, so placing it does not itself create a depth
    // difference. The activation flag has to be set before Layer_AddInstance, since it decides the
    // block of the layer the element joins: flagged instances go behind the sprites, others in
    // front.
    CInstance* i = Loose(id, float(layer->depth));
    if (deactivatedList) i->m_instanceFlags |= INSTANCE_TRACK_ACTIVATION;
    Layer_AddInstance(room, layer, i);
    // The map is keyed by instance id and gives the element that was just made for it, whose own
    // id is a different number.
    return room->instanceElementMap[id]->id;
  }
};

// Three outcomes are covered. A lone instance whose depth changes by less than 20 takes its layer
// along, as in 100 to 110. From 20 upwards, as in 100 to 120, it moves to another layer and the
// emptied dynamic one disappears. A dynamic layer already at the new depth takes the instance in
// even for a small change, as in 100 to 105.
TEST_F(LayerDepthTest, AnInstanceFollowsItsDepth) {
  struct Case {
    const char* what;
    float to;
    bool shared;      // another instance on the same dynamic layer
    bool dynamic105;  // a dynamic layer of depth 105 exists
    bool sameLayer;   // the instance stays on its layer (which moved)
    bool oldLayerGone;
    int32_t depth;  // of the instance's layer afterwards
  };
  const Case cases[] = {
      {"a small change moves the layer", 110.0f, false, false, true, false, 110},
      {"a small fall moves the layer too", 90.0f, false, false, true, false, 90},
      {"the same whole depth changes nothing", 100.6f, false, false, true, false, 100},
      {"a change of 20 moves the instance", 120.0f, false, false, false, true, 120},
      {"a large change moves the instance", 130.0f, false, false, false, true, 130},
      {"meeting a dynamic layer merges into it", 105.0f, false, true, false, true, 105},
      {"a shared layer stays where it is", 110.0f, true, false, false, false, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRoom room;
    // It has the same depth as the instance, so the check for a dynamic layer at the end would
    // fail if placement picked it.
    Layer_Create(&room, 100, "fixed");  // never used for placement
    CInstance* i = Loose(1, 100.0f);
    Layer_AddInstanceToRoom(&room, i);
    RoomLayer* own = Layer_FindById(&room, i->m_layer);
    // The id is copied because the layer may be gone after the update; from there on it is looked
    // up by id and not through the old pointer.
    const int32_t ownId = own->id;
    // The second instance has the same depth and so shares the first one's dynamic layer. That
    // layer cannot follow one of them without dragging the other along, so only the changed
    // instance leaves.
    if (c.shared) Layer_AddInstanceToRoom(&room, Loose(2, 100.0f));
    RoomLayer* other = nullptr;
    if (c.dynamic105) {
      other = Layer_CreateDynamic(&room, 105);
      AddSprite(&room, other);
    }
    i->m_depth = c.to;
    Layer_UpdateInstanceDepth(&room, i);
    ExpectValid(&room);
    RoomLayer* now = Layer_FindById(&room, i->m_layer);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(i->m_layer == ownId, c.sameLayer);
    // For the shared case the old layer must still be found, because instance 2 remains on it.
    EXPECT_EQ(Layer_FindById(&room, ownId) == nullptr, c.oldLayerGone);
    EXPECT_EQ(now->depth, c.depth);
    EXPECT_TRUE(now->dynamic);
    if (other) {
      // In a merge the layer that was already at the new depth survives, not the one that moved.
      EXPECT_EQ(now, other);
    }
    Room_ClearLayers(&room);
    FreeLoose();
  }
}

// The hook receives only the instance, so the room it works on is the current one, which must be
// set first.
TEST_F(LayerDepthTest, TheRoomHookAppliesDepthChangesToTheCurrentRoom) {
  CRoom room;
  Room_SetCurrent(&room, 0);
  CInstance* i = Loose(1, 100.0f);
  Layer_AddInstanceToRoom(&room, i);
  // A jump of 200 is far past the limit for moving the layer. The instance gets a new layer at 300
  // and the old one is removed, which leaves the count at 1.
  i->m_depth = 300.0f;
  ASSERT_NE(Room_Hooks.applyDepthChange, nullptr);
  Room_Hooks.applyDepthChange(i);
  EXPECT_EQ(Layer_FindById(&room, i->m_layer)->depth, 300);
  EXPECT_EQ(room.layerCount, 1);
  // The current room is reset before the local room goes out of scope, so no pointer to a dead
  // stack object stays behind.
  Room_SetCurrent(nullptr, -1);
  Room_ClearLayers(&room);
  FreeLoose();
}

// A lowered layer is put before the layers that already have its new depth, a raised one after
// them. The layers therefore pass each other as little as possible, and the order within a group
// of equal depth depends on the direction of the move.
TEST_F(LayerDepthTest, AMovedLayerGoesBeforeOrAfterTheLayersOfItsNewDepth) {
  CRoom room;
  RoomLayer* x = Layer_Create(&room, 10, "x");
  RoomLayer* y = Layer_Create(&room, 20, "y");
  RoomLayer* z = Layer_Create(&room, 20, "z");
  RoomLayer* w = Layer_Create(&room, 30, "w");
  Layer_SetDepth(&room, w, 20, false);  // lowered: before y and z
  EXPECT_EQ(Order(&room), (std::vector<RoomLayer*>{x, w, y, z}));
  Layer_SetDepth(&room, x, 20, false);  // raised: after w, y and z
  EXPECT_EQ(Order(&room), (std::vector<RoomLayer*>{w, y, z, x}));
  Layer_SetDepth(&room, z, -5, false);  // lowered past the first layer
  EXPECT_EQ(Order(&room), (std::vector<RoomLayer*>{z, w, y, x}));
  Layer_SetDepth(&room, z, 25, false);  // raised past the last layer
  EXPECT_EQ(Order(&room), (std::vector<RoomLayer*>{w, y, x, z}));
  EXPECT_EQ(Depths(&room), (std::vector<int32_t>{20, 20, 20, 25}));
  const int32_t ids[] = {w->id, y->id, x->id, z->id};
  // Had this been treated as a raise, y would land behind x, and as a lowering, before w. Staying
  // between them shows that an equal depth is handled as no move.
  Layer_SetDepth(&room, y, 20, false);  // unchanged: nothing moves
  EXPECT_EQ(Order(&room), (std::vector<RoomLayer*>{w, y, x, z}));
  // Moving a layer relinks the list only; each one must still be reachable by its id.
  for (int32_t id : ids) EXPECT_NE(Layer_FindById(&room, id), nullptr);
  ExpectValid(&room);
  Room_ClearLayers(&room);
}

// Sharing a depth is not enough for a merge: the caller has to ask for it and the other layer has
// to be dynamic. Otherwise the layer is placed by the usual order and both stay in the list.
TEST_F(LayerDepthTest, OnlyDynamicLayersMergeAndOnlyWhenAsked) {
  CRoom room;
  RoomLayer* a = Layer_CreateDynamic(&room, 100);
  AddSprite(&room, a);
  RoomLayer* b = Layer_CreateDynamic(&room, 105);
  AddSprite(&room, b);
  RoomLayer* fixed = Layer_Create(&room, 110, "fixed");
  Layer_SetDepth(&room, a, 105, false);  // no merge: a goes after b
  EXPECT_EQ(Order(&room), (std::vector<RoomLayer*>{b, a, fixed}));
  Layer_SetDepth(&room, a, 110, true);  // the fixed layer is no merge target
  EXPECT_EQ(Order(&room), (std::vector<RoomLayer*>{b, fixed, a}));
  ExpectValid(&room);
  Room_ClearLayers(&room);
}

TEST_F(LayerDepthTest, AMergeKeepsTheBlockOrderOfTheTarget) {
  // Merged layer L: active instance I1, sprite S1, deactivated-list D1.
  // Target T with or without an active instance J1, then S2 and a
  // deactivated-list E1. Expected: A at the front, B after T's last active
  // instance (or after A), C before T's first deactivated-list instance.
  struct Case {
    const char* what;
    bool targetHasActive;
    bool targetHasDeactivated;
  };
  const Case cases[] = {{"full target", true, true},
                        {"no active instance in the target", false, true},
                        {"no deactivated instance in the target", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRoom room;
    RoomLayer* target = Layer_CreateDynamic(&room, 105);
    RoomLayer* merged = Layer_CreateDynamic(&room, 100);
    const int32_t s2 = AddSprite(&room, target);
    const int32_t j1 = c.targetHasActive ? Place(&room, target, 10) : -1;
    const int32_t e1 = c.targetHasDeactivated ? Place(&room, target, 11, true) : -1;
    const int32_t s1 = AddSprite(&room, merged);
    const int32_t i1 = Place(&room, merged, 1);
    const int32_t d1 = Place(&room, merged, 2, true);
    // The sprite was added first, yet the active instance stands before it. This fixes the
    // starting order of the three blocks before the merge is judged.
    ASSERT_EQ(ElementIds(merged), (std::vector<int32_t>{i1, s1, d1}));
    const int32_t targetId = target->id;
    const int32_t mergedId = merged->id;

    // For the full target the lists i1, s1, d1 and j1, s2, e1 become i1, j1, s1, s2, d1, e1.
    // Active instances stay in front and deactivated-list ones at the back.
    Layer_SetDepth(&room, merged, 105, true);
    EXPECT_EQ(Layer_FindById(&room, mergedId), nullptr);
    EXPECT_EQ(room.layerCount, 1);
    ASSERT_EQ(room.firstLayer, target);
    EXPECT_EQ(target->id, targetId);
    // The list is built in final order, leaving out the elements a case did not create; their ids
    // are -1 and must not be pushed.
    std::vector<int32_t> expected{i1};
    if (c.targetHasActive) expected.push_back(j1);
    expected.push_back(s1);
    expected.push_back(s2);
    expected.push_back(d1);
    if (c.targetHasDeactivated) expected.push_back(e1);
    EXPECT_EQ(ElementIds(target), expected);
    EXPECT_EQ(target->count, int32_t(expected.size()));
    // The instances hold the id of their layer themselves, so a merge has to rewrite it along with
    // moving the elements.
    EXPECT_EQ(InstanceIdMap_Find(1)->m_layer, targetId);
    EXPECT_EQ(InstanceIdMap_Find(2)->m_layer, targetId);
    ExpectValid(&room);
    Room_ClearLayers(&room);
    FreeLoose();
  }
}

// ---- carried instances ----------------------------------------------------------------------------

TEST_F(LayerDepthTest, CarriedInstancesJoinTheLayerOfTheirSavedName) {
  // The saved name decides the layer and the saved depth matters only when no layer has that name.
  // In the first case the instance arrives with depth 3 and ends with depth 10, taken from the
  // layer.
  struct Case {
    const char* what;
    const char* layerName;
    float depth;
    int32_t layerDepth;  // of the layer it ends on; -1: on no layer
    bool layerMade;
  };
  const Case cases[] = {
      {"an existing layer of that name", "things", 3.0f, 10, false},
      {"the name in other case", "THINGS", 3.0f, 10, false},
      {"a missing layer is made at the instance's depth", "made", 42.7f, 42, true},
      {"no name: no layer", nullptr, 5.0f, -1, false},
  };
  // The collector setting is global, so it is remembered here and put back after the loop.
  const bool was = GC_IsEnabled();
  GC_SetEnabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRoom room;
    RoomLayer* things = Layer_Create(&room, 10, "things");
    // An instance already in the room makes the insertion position visible: the carried one must
    // become the head, with a count of 2.
    Room_AddCopiedInstance(&room, new CInstance(0.0f, 0.0f, 100001, -1, false));
    auto* held = new CInstance(7.0f, 8.0f, 100050, -1, false);
    held->m_depth = c.depth;
    held->m_instanceFlags |= INSTANCE_PERSISTENT;
    PersistentInstances_Add(held, c.layerName);
    // Taken after "things" exists, so the later difference is exactly the layers made for the
    // carried instance.
    const int32_t layersBefore = room.layerCount;
    Room_AddCarriedInstances(&room);
    EXPECT_EQ(PersistentInstances_Count(), 0);
    EXPECT_EQ(room.active.head, held);
    EXPECT_EQ(room.active.count, 2);
    EXPECT_EQ(InstanceIdMap_Find(100050), held);
    EXPECT_NE(held->m_instanceFlags & INSTANCE_SKIP_CREATION, 0u);
    EXPECT_EQ(room.layerCount, layersBefore + (c.layerMade ? 1 : 0));
    if (c.layerDepth < 0) {
      EXPECT_EQ(held->m_layer, -1);
      EXPECT_EQ(held->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
    } else {
      RoomLayer* on = Layer_FindById(&room, held->m_layer);
      ASSERT_NE(on, nullptr);
      EXPECT_EQ(on->depth, c.layerDepth);
      EXPECT_FALSE(on->dynamic);
      EXPECT_EQ(on == things, !c.layerMade);
      // A made layer has a whole depth, so 42.7 becomes 42 on the instance too.
      EXPECT_EQ(held->m_depth, float(c.layerDepth));
    }
    ExpectValid(&room);
    room.FreeActiveInstances();
    Room_ClearLayers(&room);
  }
  GC_SetEnabled(was);
}

// Both instances have id 100050. The room's own object stays in place and receives the carried
// values, so pointers to it remain valid and the active list does not grow.
TEST_F(LayerDepthTest, ARevisitedRoomsOwnInstanceTakesTheCarriedState) {
  const bool was = GC_IsEnabled();
  GC_SetEnabled(false);
  CRoom room;
  Layer_Create(&room, 10, "things");
  auto* own = new CInstance(0.0f, 0.0f, 100050, -1, false);
  Room_AddCopiedInstance(&room, own);
  auto* held = new CInstance(55.0f, 66.0f, 100050, -1, false);
  held->m_depth = 10.0f;
  PersistentInstances_Add(held, "things");
  Room_AddCarriedInstances(&room);  // the carried record is freed here
  EXPECT_EQ(room.active.count, 1);
  EXPECT_EQ(room.active.head, own);
  EXPECT_EQ(InstanceIdMap_Find(100050), own);
  // The room's instance started at 0, 0, so these values can only have come from the carried one.
  EXPECT_EQ(own->m_x, 55.0f);
  EXPECT_EQ(own->m_y, 66.0f);
  EXPECT_NE(own->m_instanceFlags & INSTANCE_SKIP_CREATION, 0u);
  EXPECT_EQ(Layer_FindById(&room, own->m_layer), Layer_FindByName(&room, "things"));
  ExpectValid(&room);
  room.FreeActiveInstances();
  Room_ClearLayers(&room);
  GC_SetEnabled(was);
}

}  // namespace

}  // namespace layer_depth_test
