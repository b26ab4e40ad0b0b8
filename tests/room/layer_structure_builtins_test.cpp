// The layer structure built-ins: layer creation (names and GUI kinds),
// depth changes, destroying a layer's instances, instance tests through the
// parent chain, (de)activating a layer, moving elements and putting instances
// on layers of a room that is not running.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/object/InstanceLifecycle.h"
#include "tests/room/tilemap_fixture.h"

namespace layer_structure_builtins_test {

// Adds real objects and instances to the tilemap fixture. LoadObjects must run before Place, which
// makes an instance of an object by its index.
class StructureBuiltinTest : public TilemapTest {
 protected:
  // The instances go to the collector: it sweeps them while their objects live.
  void TearDown() override {
    // The rooms go first, as they hold the instances, then the id map and the collector. The base
    // class comes last because it takes down the loaded objects.
    Room_FreeAll();
    InstanceIdMap_Clear();
    GC_Shutdown();
    TilemapTest::TearDown();
  }
  // Object 0 is the parent of object 1; object 2 is unrelated.
  void LoadObjects() {
    DataFileObjectDesc child = Obj("child");
    // Parents are given by index, and the index is the place in the list loaded below, so "parent"
    // has to stay first.
    child.parent = 0;
    ASSERT_TRUE(Load({Obj("parent"), child, Obj("other")}, {}));
  }
  CInstance* Place(RoomLayer* layer, int32_t object) { return Room_CreateLayerInstance(room_, 0, 0, layer, object); }
  // layer_create returns a reference rather than a plain number; the layer id is its index.
  int32_t LayerIdOf(const TilemapCall& call) { return RefIndexOf(call.result); }
};

TEST_F(StructureBuiltinTest, CreateNamesLayersAndSetsTheirGuiKind) {
  const int32_t plain = LayerIdOf(CallTilemap("layer_create", {100}));
  RoomLayer* made = Layer_FindById(room_, plain);
  ASSERT_NE(made, nullptr);
  char expected[32];
  // An unnamed layer is named after its own id in lower-case hexadecimal, so id 26 would give
  // "_layer_1a".
  std::snprintf(expected, sizeof expected, "_layer_%x", uint32_t(plain));
  EXPECT_STREQ(made->name, expected);
  EXPECT_FALSE(made->dynamic);
  const int32_t second = LayerIdOf(CallTilemap("layer_create", {100}));
  EXPECT_EQ(made->next, Layer_FindById(room_, second));  // after the layer of equal depth

  struct Case {
    const char* name;
    int32_t kind;
  };
  // The kind is read from the name. The second name also contains "_gui_layer" but gets its own
  // kind 4, and the text around the match does not matter. A name without such a part gives 1.
  for (const Case& c : {Case{"hud_gui_layer", 2}, Case{"x gui_gui_layer y", 4}, Case{"plain", 1}}) {
    const int32_t id = LayerIdOf(CallTilemap("layer_create", {0, c.name}));
    EXPECT_EQ(Layer_FindById(room_, id)->guiKind, c.kind) << c.name;
  }
  EXPECT_EQ(CallTilemap("layer_create", {}).error, "layer_create() - must have at least 1 argument");
  // Drops earlier output, so the comparison below covers the two destroy calls: the first is
  // silent and the second finds no layer.
  capture_.Clear();
  CallTilemap("layer_destroy", {plain});
  EXPECT_EQ(Layer_FindById(room_, plain), nullptr);
  CallTilemap("layer_destroy", {plain});
  EXPECT_EQ(capture_.Text(), "layer_destroy() - layer not found in current room\n");
}

TEST_F(StructureBuiltinTest, DepthMovesTheLayerAndItsInstances) {
  LoadObjects();
  RoomLayer* layer = Layer_Create(room_, 10, "moving");
  CInstance* a = Place(layer, 2);
  CInstance* b = Place(layer, 2);
  // Placing the instances may already have listed them, so counting starts from an empty list.
  DepthList_Clear();
  CallTilemap("layer_depth", {"moving", 10});  // its own depth: nothing
  EXPECT_EQ(Instance_DepthChanged.count, 0);
  CallTilemap("layer_depth", {"moving", -50});
  CallTilemap("layer_depth", {"moving", -60});
  EXPECT_EQ(layer->depth, -60);
  // Layers are kept by rising depth, so at -60 this one moves to the front of the room.
  EXPECT_EQ(room_->firstLayer, layer);
  EXPECT_EQ(a->m_depth, -60.0f);
  EXPECT_EQ(b->m_depth, -60.0f);
  // Two instances moved twice would give 4 if each move were listed; an instance already on the
  // list is not added again.
  EXPECT_EQ(Instance_DepthChanged.count, 2);  // each once
  DepthList_Clear();
  EXPECT_EQ(CallTilemap("layer_depth", {1}).error, "layer_depth() - wrong number of parameters");
  ExpectValid(room_);
}

TEST_F(StructureBuiltinTest, DestroyInstancesLeavesOtherElements) {
  LoadObjects();
  RoomLayer* layer = Layer_Create(room_, 0, "mixed");
  CInstance* a = Place(layer, 2);
  CInstance* b = Place(layer, 2);
  Layer_AddElement(room_, layer, LayerElement_New(ELEMENT_SPRITE), true);
  CallTilemap("layer_destroy_instances", {"mixed"});
  // The instance elements leave the layer at once, while the instances themselves are only marked
  // as destroyed.
  ASSERT_EQ(layer->count, 1);
  EXPECT_EQ(layer->first->kind, uint32_t(ELEMENT_SPRITE));
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
  EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DESTROYED);
  // Finishes the marked instances, so a and b must not be read after this. The layer stays even
  // with its instances gone.
  room_->RemoveMarkedInstances(false);
  EXPECT_EQ(Layer_FindById(room_, layer->id), layer);
  ExpectValid(room_);
}

TEST_F(StructureBuiltinTest, HasInstanceFollowsTheParentChain) {
  LoadObjects();
  RoomLayer* layer = Layer_Create(room_, 0, "kids");
  RoomLayer* elsewhere = Layer_Create(room_, 5, "elsewhere");
  CInstance* kid = Place(layer, 1);
  CInstance* far = Place(elsewhere, 2);
  // The second argument may be an object index or an instance id, and the built-in tells them
  // apart by value.
  auto has = [](const char* layerName, double what) {
    return RealOf(CallTilemap("layer_has_instance", {layerName, what}).result);
  };
  // The kid is of object 1, whose parent is object 0, so asking for either finds it. Object 2 is
  // outside the chain.
  EXPECT_EQ(has("kids", 0), 1.0);  // the parent object
  EXPECT_EQ(has("kids", 1), 1.0);
  EXPECT_EQ(has("kids", 2), 0.0);
  EXPECT_EQ(has("kids", kid->m_id), 1.0);
  EXPECT_EQ(has("kids", far->m_id), 0.0);
  capture_.Clear();
  // Destroying only marks the instance, so its id can still be read below, but the lookup by id no
  // longer accepts it and prints a message.
  Instance_Destroy(far, far, -1, false, false);
  EXPECT_EQ(has("elsewhere", far->m_id), 0.0);
  EXPECT_EQ(capture_.Text(), "layer_has_instance() - could not find specified instance\n");
}

TEST_F(StructureBuiltinTest, DeactivatingThenActivatingALayerRestoresItsInstances) {
  LoadObjects();
  RoomLayer* layer = Layer_Create(room_, 0, "sleepy");
  std::vector<CInstance*> all = {Place(layer, 2), Place(layer, 2), Place(layer, 2)};
  CallTilemap("instance_deactivate_layer", {"sleepy"});
  // The flag is set during the call, but the room's active and deactivated lists change only when
  // ApplyActivationChanges runs.
  for (CInstance* i : all) EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DEACTIVATED);
  room_->ApplyActivationChanges();  // the next list update
  EXPECT_EQ(room_->deactivated.count, 3);
  // By now the instances are off the active list, so the layer has to find them through its own
  // elements.
  CallTilemap("instance_activate_layer", {"sleepy"});
  room_->ApplyActivationChanges();
  for (CInstance* i : all) EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_EQ(room_->active.count, 3);
  ExpectValid(room_);
}

TEST_F(StructureBuiltinTest, MovingAnInstanceElementToAGuiLayerFlagsIt) {
  LoadObjects();
  RoomLayer* from = Layer_Create(room_, 0, "from");
  RoomLayer* gui = Layer_Create(room_, 0, "hud_gui_layer");
  // The layer was made directly rather than through layer_create, so its kind is derived from the
  // name here. Without it the move would see a plain layer.
  gui->guiKind = Layer_GuiKindOfName(gui->name);
  CInstance* i = Place(from, 2);
  // The built-in takes an element id, not an instance id, and this map leads from one to the
  // other.
  const int32_t element = room_->instanceElementMap[i->m_id]->id;
  CallTilemap("layer_element_move", {element, "hud_gui_layer"});
  EXPECT_EQ(i->m_layer, gui->id);
  EXPECT_TRUE(i->m_instanceFlags & 0x2000000u);
  EXPECT_EQ(from->count, 0);
  EXPECT_EQ(gui->count, 1);
  capture_.Clear();
  CallTilemap("layer_element_move", {999, "from"});
  CallTilemap("layer_element_move", {element, "nowhere"});
  // Both refused calls print a message and raise no error, and the instance stays where the first
  // move put it.
  EXPECT_EQ(capture_.Text(),
            "layer_element_move() - can't find specified element\n"
            "layer_element_move() - can't find target layer\n");
  ExpectValid(room_);
}

TEST_F(StructureBuiltinTest, AddInstanceOnARoomThatIsNotRunningMovesItsStoredElement) {
  LoadObjects();
  // Room 0's asset holds instance 100050 on layer "a"; the current room runs.
  auto* asset = new CRoom();
  Room_SetSlot(0, asset, "asset");
  RoomLayer* a = Layer_Create(asset, 0, "a");
  RoomLayer* b = Layer_Create(asset, 1, "b");
  // A room that is not running has no live instances, just elements that carry an instance id. The
  // built-in therefore has to find 100050 through the room's element map.
  LayerElement* stored = LayerElement_New(ELEMENT_INSTANCE);
  stored->instanceId = 100050;
  stored->id = LayerElement_NextId();
  Room_InsertElement(asset, a, stored, false);
  Layer_SetTargetRoomIndex(0);  // the asset: the running copy is not persistent
  CallTilemap("layer_add_instance", {"b", 100050});
  EXPECT_EQ(a->count, 0);
  ASSERT_EQ(b->count, 1);
  EXPECT_EQ(b->first->instanceId, 100050);
  // The map must lead to the element on its new layer, or later lookups by instance id would miss
  // it.
  EXPECT_EQ(asset->instanceElementMap[100050], b->first);
  Layer_SetTargetRoomIndex(-1);
  // With the target reset the running room is searched, and a number with no instance is an error
  // here rather than a console message.
  EXPECT_EQ(CallTilemap("layer_add_instance", {"tiles", 123456}).error,
            "layer_add_instance() - could not find specified instance");
  EXPECT_EQ(CallTilemap("layer_add_instance", {"nowhere", 1}).error,
            "layer_add_instance() - could not find specified layer in current room");
}

}  // namespace layer_structure_builtins_test
