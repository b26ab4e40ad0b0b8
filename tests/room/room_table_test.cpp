// The room table, names and order; layers, ids and element placement.
#include <cstring>

#include "tests/room/room_fixture.h"

namespace room_table_test {

using RoomTableTest = RoomTest;

// Covers an index below the table, an emptied slot inside it and one just past its end. An emptied
// slot still counts as a place in the table but not as a used room.
TEST_F(RoomTableTest, NamesOfMissingRoomsAreUndefined) {
  ASSERT_TRUE(Load({}, {DataFileRoomDesc{}, DataFileRoomDesc{}}));
  Room_SetSlot(1, nullptr, nullptr);  // an emptied slot
  for (int32_t index : {-1, 1, Room_Count()}) EXPECT_STREQ(Room_GetName(index), "<undefined>") << index;
  EXPECT_STREQ(Room_GetName(0), "room");
  EXPECT_EQ(Room_FindByName("room"), 0);
  // Room names are matched by case, unlike the layer names further down.
  EXPECT_EQ(Room_FindByName("ROOM"), -1);
  EXPECT_EQ(Room_CountUsed(), 1);
}

// The loaded room has index 0, so the first added one gets index 1 and with it the name
// "__newroom1".
TEST_F(RoomTableTest, AddedRoomsAreNamedByIndexWithDefaults) {
  ASSERT_TRUE(Load({}, {DataFileRoomDesc{}}));
  EXPECT_EQ(Room_Add(), 1);
  EXPECT_EQ(Room_Add(), 2);
  EXPECT_STREQ(Room_GetName(1), "__newroom1");
  EXPECT_STREQ(Room_GetName(2), "__newroom2");
  CRoom* r = Room_Get(2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 640);
  EXPECT_EQ(r->height, 480);
  EXPECT_EQ(r->speed, 30);
  EXPECT_EQ(r->backgroundColour, 0xC0C0C0u);
  EXPECT_TRUE(r->showBackgroundColour);
  EXPECT_EQ(r->viewsEnabled, 0);
  // Each view starts as large as the default room, 640 x 480, both in the room and on screen. A
  // camera of -1 means that none is set.
  for (const RoomView& v : r->views) {
    EXPECT_EQ(v.wview, 640.0f);
    EXPECT_EQ(v.hview, 480.0f);
    EXPECT_EQ(v.xport, 0);
    EXPECT_EQ(v.wport, 640);
    EXPECT_EQ(v.hport, 480);
    EXPECT_EQ(v.camera, -1);
  }
}

TEST_F(RoomTableTest, OrderWalksStopAtTheEnds) {
  const int32_t order[] = {3, 1, 2};
  Room_LoadOrder(order, 3);
  struct Case {
    int32_t room, next, previous;
  } cases[] = {{3, 1, -1}, {1, 2, 3}, {2, -1, 1}, {7, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoomOrder_Next(c.room), c.next) << c.room;
    EXPECT_EQ(RoomOrder_Previous(c.room), c.previous) << c.room;
  }
  EXPECT_EQ(RoomOrder_First(), 3);
  EXPECT_EQ(RoomOrder_Last(), 2);
  // A single room is first and last at once, so there is nothing after it; the empty order below
  // answers -1 for both ends.
  const int32_t single[] = {5};
  Room_LoadOrder(single, 1);
  EXPECT_EQ(RoomOrder_Next(5), -1);
  Room_LoadOrder(nullptr, 0);
  EXPECT_EQ(RoomOrder_First(), -1);
  EXPECT_EQ(RoomOrder_Last(), -1);
}

TEST_F(RoomTableTest, AssignKeepsTheReplacedRoomUntilShutdown) {
  DataFileRoomDesc a, b;
  a.name = "a";
  b.name = "b";
  b.width = 999;
  ASSERT_TRUE(Load({}, {a, b}));
  // The old pointer is compared after the assignment. That tells something only because the
  // replaced room is not freed yet: otherwise the new room could get the same address.
  CRoom* old = Room_Get(0);
  EXPECT_TRUE(Room_Assign(0, 1));
  EXPECT_NE(Room_Get(0), old);
  EXPECT_EQ(Room_Get(0)->width, 999);
  // A source without a room and a target outside the table are both refused.
  EXPECT_FALSE(Room_Assign(0, 5));
  EXPECT_FALSE(Room_Assign(-1, 0));
}

// ---- layers -------------------------------------------------------------------------------

TEST_F(RoomTableTest, LayersSortByDepthAndKeepInsertionOrderOnTies) {
  // A and B share depth 10, C has 5 and d has 20, which gives C, A, B, d: a new layer goes behind
  // those of equal depth.
  CRoom room;
  RoomLayer* a = Layer_Create(&room, 10, "A");
  RoomLayer* b = Layer_Create(&room, 10, "B");
  RoomLayer* c = Layer_Create(&room, 5, "C");
  RoomLayer* d = Layer_Create(&room, 20, "d");
  std::vector<RoomLayer*> order;
  for (RoomLayer* l = room.firstLayer; l; l = l->next) order.push_back(l);
  EXPECT_EQ(order, (std::vector<RoomLayer*>{c, a, b, d}));
  // Layer names are found whatever their case: "D" finds the layer made as "d".
  EXPECT_EQ(Layer_FindByName(&room, "D"), d);
  EXPECT_EQ(Layer_FindByName(&room, "b"), b);
  RoomLayer* low = Layer_Create(&room, 1, "b");
  EXPECT_EQ(Layer_FindByName(&room, "B"), low);  // lowest depth wins
  EXPECT_EQ(Layer_FindByName(&room, nullptr), nullptr);
  EXPECT_EQ(Layer_FindAtDepth(&room, 10, false), a);
  // With true only dynamic layers count, and those made by Layer_Create are not dynamic.
  EXPECT_EQ(Layer_FindAtDepth(&room, 10, true), nullptr);
  ExpectValid(&room);
}

TEST_F(RoomTableTest, RuntimeLayerIdsFollowTheFileMaximumAndAreNeverReused) {
  DataFileRoomDesc r;
  r.layers = {InstanceLayer(100, 0, {})};
  ASSERT_TRUE(Load({}, {r}));
  CRoom* room = Room_Get(0);
  // The file's maximum may already be above 100, so the larger of the two is the floor for
  // run-time ids.
  const int32_t base = std::max(Layer_FileMaxId(), 100);
  RoomLayer* one = Layer_Create(room, 0, "one");
  EXPECT_GT(one->id, 100);
  const int32_t first = one->id;
  // Destroying the newest layer must not set the counter back: the next layer gets first + 1,
  // although first is free again.
  Layer_Destroy(room, first);
  RoomLayer* two = Layer_CreateDynamic(room, 0);
  EXPECT_EQ(two->id, first + 1);
  EXPECT_GE(first, base + 1);
}

// The counter is shared between rooms, so an element in room b directly follows the one added to
// room a. A missing layer or element gives -1.
TEST_F(RoomTableTest, ElementIdsComeFromOneCounter) {
  CRoom a, b;
  RoomLayer* la = Layer_Create(&a, 0, "x");
  RoomLayer* lb = Layer_Create(&b, 0, "y");
  const int32_t first = Layer_AddElement(&a, la, LayerElement_New(ELEMENT_SPRITE), false);
  const int32_t second = Layer_AddElement(&b, lb, LayerElement_New(ELEMENT_TILE), false);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Layer_AddElement(&a, nullptr, nullptr, false), -1);
}

TEST_F(RoomTableTest, InsertionPutsActiveInstancesFirstAndOthersAfterThem) {
  CRoom room;
  RoomLayer* l = Layer_Create(&room, 0, "L");
  CInstance* on = Loose(1, 0);
  CInstance* off = Loose(2, 0);
  // The flag alone decides the placement here; the instance was not put on the room's deactivated
  // list.
  off->m_instanceFlags |= INSTANCE_DEACTIVATED | INSTANCE_TRACK_ACTIVATION;
  auto add = [&](uint32_t kind) {
    LayerElement* e = LayerElement_New(kind);
    Layer_AddElement(&room, l, e, false);
    return e;
  };
  LayerElement* s1 = add(ELEMENT_SPRITE);
  Layer_AddInstance(&room, l, off);  // on the deactivated list: appended
  Layer_AddInstance(&room, l, on);   // active: first
  // The list grows as s1, then s1 off, then on s1 off. The second sprite goes behind the active
  // instance but in front of the other elements, which gives on, s2, s1, off.
  LayerElement* s2 = add(ELEMENT_SPRITE);
  std::vector<LayerElement*> order;
  for (LayerElement* e = l->first; e; e = e->next) order.push_back(e);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0]->instance, on);
  EXPECT_EQ(order[1], s2);
  EXPECT_EQ(order[2], s1);
  EXPECT_EQ(order[3]->instance, off);
  ExpectValid(&room);
  // The layers go first, because their elements still point to the loose instances freed next.
  Room_ClearLayers(&room);
  FreeLoose();
}

TEST_F(RoomTableTest, TheElementCacheForgetsARemovedElement) {
  CRoom room;
  RoomLayer* l = Layer_Create(&room, 0, "L");
  const int32_t id = Layer_AddElement(&room, l, LayerElement_New(ELEMENT_SPRITE), false);
  RoomLayer* found = nullptr;
  // This lookup fills the cache. Without it the removal below would have nothing to forget, and
  // the later check for null would prove little.
  ASSERT_NE(Room_FindElement(&room, id, &found), nullptr);
  EXPECT_EQ(found, l);
  EXPECT_EQ(room.cachedElement->id, id);
  Room_RemoveElement(&room, id, true, false);
  // Looks the same id up again. A cache that kept the element would answer with one that is
  // already gone.
  EXPECT_EQ(Room_FindElement(&room, id, nullptr), nullptr);
  EXPECT_EQ(room.cachedElement, nullptr);
  EXPECT_EQ(Layer_FindById(&room, l->id), l);  // not dynamic: stays when emptied
}

// ---- instances placed by depth --------------------------------------------------------------

TEST_F(RoomTableTest, DepthPlacementUsesOnlyDynamicLayersOfTheTruncatedDepth) {
  CRoom room;
  RoomLayer* fixed = Layer_Create(&room, 50, "made by script");
  // The depth is cut toward zero: 100.7 and 100.2 both give 100 and share a layer, and -0.5 gives
  // 0 where rounding down would give -1. The 50 matches the scripted layer, which must not be used
  // because it is not dynamic.
  CInstance* a = Loose(1, 100.7f);
  CInstance* b = Loose(2, 100.2f);
  CInstance* c = Loose(3, -0.5f);
  CInstance* d = Loose(4, 50.0f);
  for (CInstance* i : {a, b, c, d}) {
    Layer_AddInstanceToRoom(&room, i);
    ExpectValid(&room);
  }
  EXPECT_EQ(a->m_layer, b->m_layer);
  RoomLayer* shared = Layer_FindById(&room, a->m_layer);
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->dynamic);
  EXPECT_EQ(shared->depth, 100);
  // The instance takes on the depth of its layer, so the fraction .7 is gone.
  EXPECT_EQ(a->m_depth, 100.0f);
  EXPECT_EQ(Layer_FindById(&room, c->m_layer)->depth, 0);
  RoomLayer* fifty = Layer_FindById(&room, d->m_layer);
  EXPECT_NE(fifty, fixed);
  EXPECT_TRUE(fifty->dynamic);
  EXPECT_EQ(fixed->next, fifty);  // placed after the existing layer of its depth

  // Adding twice writes nothing and changes nothing.
  CConsoleCapture out(PlatformConsole::Output);
  // The instance is on the shared layer and not on this one, yet being on any layer is enough for
  // the call to do nothing.
  Layer_AddInstance(&room, fixed, a);
  EXPECT_EQ(out.Text(), "");
  // The integrity message: the element is on another layer.
  Layer_RemoveInstanceFromLayer(&room, fixed, a);
  EXPECT_NE(out.Text().find("Layer system integrity compromised, instance 1 not on layer"), std::string::npos);
  // The failed removal left the instance where it was.
  EXPECT_EQ(a->m_layer, shared->id);
  ExpectValid(&room);
  // An unbound element naming the instance: the add-twice message.
  out.Clear();
  LayerElement* e = room.instanceElementMap[b->m_id];
  // Its flags say that it is on no layer, so the quiet way out taken above does not apply. The
  // element map still has an entry for id 2, and that is what stops it.
  CInstance* other = Loose(2, 0.0f);  // same id, not on a layer
  Layer_AddInstance(&room, fixed, other);
  EXPECT_EQ(out.Text(), "Attempting to add instance 2 multiple times to a layer\n");
  EXPECT_EQ(room.instanceElementMap[2], e);
  // Makes id 2 lead to b again, after a second instance was made with the same id.
  InstanceIdMap_Add(b);

  // The last instance leaving a dynamic layer destroys it.
  const int32_t cLayer = c->m_layer;
  Layer_RemoveInstance(&room, c);
  EXPECT_EQ(Layer_FindById(&room, cLayer), nullptr);
  EXPECT_EQ(c->m_layer, -1);
  EXPECT_EQ(c->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
  ExpectValid(&room);
  Room_ClearLayers(&room);
  FreeLoose();
}

// Cells are kept by column and row, not by position in memory. The rows 1 2 3 and 4 5 6 become 1
// 2, 4 5 and a new row 0 0; a plain copy of the memory would give 1 2 3 4.
TEST_F(RoomTableTest, ResizingATilemapKeepsTheTopLeftCells) {
  LayerElement* t = LayerElement_New(ELEMENT_TILEMAP);
  Tilemap_Resize(t, 3, 2);
  // Used only until the next resize; the checks afterwards read the cells from the element again.
  uint32_t* cells = Tilemap_Cells(t);
  for (int k = 0; k < 6; ++k) cells[k] = uint32_t(k + 1);
  Tilemap_Resize(t, 2, 3);
  EXPECT_EQ(std::vector<uint32_t>(t->tilemap.cells, t->tilemap.cells + 6), (std::vector<uint32_t>{1, 2, 4, 5, 0, 0}));
  // Sizes below 1 are raised to 1, so one cell remains, and it is the top left one.
  Tilemap_Resize(t, 0, -4);
  EXPECT_EQ(t->tilemap.width, 1);
  EXPECT_EQ(t->tilemap.height, 1);
  EXPECT_EQ(t->tilemap.cells[0], 1u);
  // The element was never added to a layer, so no room will free it.
  LayerElement_Delete(t);
}

}  // namespace room_table_test
