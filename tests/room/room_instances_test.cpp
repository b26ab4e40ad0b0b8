// Room copies and instantiation, the room start order, the instance lists
// (end-of-step removal, activation changes) and the layer animation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/value/GCHolders.h"
#include "tests/room/room_fixture.h"
#include "tests/support/error_text.h"

namespace room_instances_test {

namespace {

// Follows a room from its asset through the running copy and the start events to the changes its
// lists and layers see in later steps. LoadWorld makes object 0 write each event to log_, and
// StartRoom, EndRoom and Reenter play the part of the frame loop; other tests build a CRoom by
// hand and call one step on it. A hand-built room that was made current is unset again before it
// goes out of scope. The enum values are handler slots and also index the names in LoadWorld, so
// both must keep the same order.
enum Handler { kCreate, kPreCreate, kRoomStart, kGameStart, kCreationCode, kPreCreationCode, kCleanUp };

class RoomInstanceTest : public RoomTest {
 protected:
  // Object 0 logs every event of the room start; object 1 has none.
  bool LoadWorld(std::vector<DataFileRoomDesc> rooms) {
    const char* names[] = {"create", "precreate", "roomstart", "gamestart", "code", "precode", "cleanup"};
    for (int k = 0; k <= kCleanUp; ++k) {
      // The name is captured by value because the loop variable and the array are gone when the
      // events run.
      g_roomHandlers[k] = [this, name = names[k]](CInstance* self) {
        log_.push_back(std::string(name) + ":" + std::to_string(self->m_id));
      };
    }
    // The pairs are event type and number: 14 is pre-create, 0 create, 7 with 4 room start, 7 with
    // 2 game start, 12 clean up. The two creation codes are not events; they run only for records
    // that name them.
    return Load({Obj("logger", {Ev(0, 0, kCreate), Ev(14, 0, kPreCreate), Ev(7, 4, kRoomStart), Ev(7, 2, kGameStart),
                                Ev(12, 0, kCleanUp)}),
                 Obj("plain")},
                rooms);
  }

  // Stands for the frame loop's room start, in its order of steps.
  CRoom* StartRoom(int32_t index, bool gameStart) {
    // A copy already in the running table means a persistent room is entered again; it is then
    // neither copied nor are its creation events sent.
    CRoom* running = Room_GetRunning(index);
    const bool fresh = running == nullptr;
    if (fresh) {
      running = new CRoom();
      Room_SetRunning(index, running);
      // With these flags the copy makes instances from the records and notes their ids in
      // creationList, which the loop below works through.
      running->CopyFrom(Room_Get(index), false, true);
    }
    Room_SetCurrent(running, index);
    // Layers are bound before any event runs, so creation code already finds its instance on a
    // layer.
    Room_StartLayers(running);
    if (fresh) {
      // Goes by id and not by pointer, since the events of an earlier instance may have removed a
      // later one; such an id is no longer found.
      for (int32_t id : running->creationList) {
        CInstance* i = InstanceIdMap_Find(id);
        if (!i) continue;
        // The flag works once: it is cleared here and this instance gets none of its creation
        // events.
        if (i->m_instanceFlags & INSTANCE_SKIP_CREATION) {
          i->m_instanceFlags &= ~INSTANCE_SKIP_CREATION;
          continue;
        }
        // An instance destroyed by an earlier one's code can still be in the id map until the next
        // removal, so it must be passed over.
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED)) continue;
        RValue result{};
        PerformEvent_Guarded(i, i, 14, 0);
        if (i->m_preCreateCode) Code_Execute(i, i, i->m_preCreateCode, &result, 0);
        // Set between the pre-create code and the Create event, so that code in Create sees the
        // instance as created.
        i->m_instanceFlags |= INSTANCE_CREATED;
        PerformEvent_Guarded(i, i, 0, 0);
        if (i->m_creationCode) Code_Execute(i, i, i->m_creationCode, &result, 0);
      }
      running->creationList.clear();
    }
    // Marked instances are taken out after each phase, so the next phase does not send events to
    // them.
    running->RemoveMarkedInstances(false);
    if (gameStart) {
      PerformEvent_AllInstances(7, 2);
      running->RemoveMarkedInstances(false);
    }
    PerformEvent_AllInstances(7, 4);
    running->RemoveMarkedInstances(false);
    return running;
  }

  // Leaves the current room: a persistent one stays in the running table.
  void EndRoom() {
    CRoom* room = Room_Current();
    const int32_t index = Room_CurrentIndex();
    Room_StopLayers(room);
    if (!room->persistent) {
      // The slot is emptied before the room is deleted, so the table never points at a freed room.
      Room_SetRunning(index, nullptr);
      delete room;
    } else {
      // Its instances leave the id map while another room runs.
      for (CInstance* i = room->active.head; i; i = i->m_roomNext) InstanceIdMap_Remove(i->m_id);
    }
    Room_SetCurrent(nullptr, -1);
  }

  // Undoes the removal in EndRoom and must run before StartRoom, because binding the layers looks
  // instances up by id. Like EndRoom it covers the active list only.
  void Reenter(int32_t index) {
    CRoom* room = Room_GetRunning(index);
    for (CInstance* i = room->active.head; i; i = i->m_roomNext) InstanceIdMap_Add(i);
  }
};

}  // namespace

TEST_F(RoomInstanceTest, RoomStartRunsEventsInOrder) {
  DataFileRoomDesc r;
  DataFileRoomInstanceDesc a = Inst(100001, 0), b = Inst(100002, 0), none = Inst(100003, -1);
  // Only the first record has codes, so the log shows both cases: four entries for 100001 and two
  // for 100002.
  a.creationCode = kCreationCode;
  a.preCreationCode = kPreCreationCode;
  r.instances = {a, none, b};
  r.layers = {InstanceLayer(1, 0, {100001, 100002})};
  ASSERT_TRUE(LoadWorld({r}));
  CRoom* room = StartRoom(0, true);
  // Each instance finishes its whole creation before the next one begins, whereas game start goes
  // to all instances before the first room start.
  EXPECT_EQ(log_, (std::vector<std::string>{"precreate:100001", "precode:100001", "create:100001", "code:100001",
                                            "precreate:100002", "create:100002", "gamestart:100001", "gamestart:100002",
                                            "roomstart:100001", "roomstart:100002"}));
  EXPECT_EQ(room->active.count, 2);
  EXPECT_EQ(InstanceIdMap_Find(100003), nullptr);
  EXPECT_EQ(Layer_FindById(room, 1)->count, 2);
  ExpectValid(room);
}

TEST_F(RoomInstanceTest, ReenteringAPersistentRoomSendsOnlyRoomStart) {
  DataFileRoomDesc r;
  r.persistent = 1;
  r.instances = {Inst(100001, 0)};
  r.layers = {InstanceLayer(1, 0, {100001})};
  ASSERT_TRUE(LoadWorld({r}));
  CRoom* first = StartRoom(0, false);
  EndRoom();
  log_.clear();
  Reenter(0);
  CRoom* again = StartRoom(0, false);
  // The same pointer shows that the persistent room was kept and not copied anew.
  EXPECT_EQ(again, first);
  EXPECT_EQ(log_, (std::vector<std::string>{"roomstart:100001"}));
  EXPECT_EQ(again->active.count, 1);
  ExpectValid(again);
}

TEST_F(RoomInstanceTest, CopyMakesInstancesFromRecords) {
  DataFileRoomDesc r;
  DataFileRoomInstanceDesc a = Inst(100001, 1, 10, 20);
  // The top byte is the alpha and the lower 24 bits are the blend colour: 0x80 is 128, giving an
  // alpha of 128/255, about 0.5, and a blend of 0xFF0000.
  a.colour = 0x80FF0000;
  a.imageIndex = 3;
  a.xscale = 2.0f;
  a.angle = 90.0f;
  r.instances = {a, Inst(100002, -1), Inst(100003, 1)};
  ASSERT_TRUE(LoadWorld({r}));
  // A carried instance with the id of a record suppresses that record.
  auto* carried = new CInstance(0, 0, 100003, 1, false);
  PersistentInstances_Add(carried, nullptr);
  CRoom running;
  running.CopyFrom(Room_Get(0), false, true);
  // Just one of three records is left: 100002 has no object and 100003 is already alive as a
  // carried instance.
  EXPECT_EQ(running.creationList, (std::vector<int32_t>{100001}));
  CInstance* i = InstanceIdMap_Find(100001);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->m_x, 10.0f);
  EXPECT_EQ(i->m_y, 20.0f);
  EXPECT_EQ(i->m_imageBlend, 0xFF0000u);
  EXPECT_FLOAT_EQ(i->m_imageAlpha, 128.0f / 255.0f);
  EXPECT_EQ(i->m_imageIndex, 3.0f);
  EXPECT_EQ(i->m_imageXScale, 2.0f);
  EXPECT_EQ(i->m_imageAngle, 90.0f);
  // A running copy shares the records.
  EXPECT_EQ(running.instanceRecords, Room_Get(0)->instanceRecords);
  // The list lets go of the instance before it is deleted, so it keeps no freed pointer.
  PersistentInstances_Clear();
  delete carried;
}

TEST_F(RoomInstanceTest, ADuplicateOwnsItsRecords) {
  DataFileRoomDesc r;
  r.instances = {Inst(100001, 1)};
  r.layers = {InstanceLayer(1, 0, {100001})};
  static int clones = 0;
  // Static because the hooks take no capturing lambda; set again here so that a repeated run also
  // starts counting from 0.
  clones = 0;
  RoomService_Hooks.cameraCreateFromView = [](const RoomView*) { return 5; };
  RoomService_Hooks.cameraExists = [](int32_t c) { return c == 5; };
  // All views of the asset have camera 5, and each clone gets the next number from 6 up. Eight
  // clones therefore mean one for each view, and view 0 gets 6.
  RoomService_Hooks.cameraClone = [](int32_t) { return 6 + clones++; };
  ASSERT_TRUE(LoadWorld({r}));
  const int32_t copy = Room_Duplicate(0);
  ASSERT_EQ(copy, 1);
  CRoom* d = Room_Get(1);
  ASSERT_NE(d->instanceRecords, nullptr);
  EXPECT_NE(d->instanceRecords, Room_Get(0)->instanceRecords);
  // The duplicate needs the same bytes in memory of its own, so both the pointers and the contents
  // are compared.
  EXPECT_NE((*d->instanceRecords)[0], (*Room_Get(0)->instanceRecords)[0]);
  EXPECT_EQ(memcmp((*d->instanceRecords)[0], (*Room_Get(0)->instanceRecords)[0], ROOM_INSTANCE_RECORD_SIZE), 0);
  EXPECT_EQ(d->active.count, 0);  // no instances made
  EXPECT_EQ(d->views[0].camera, 6);
  EXPECT_EQ(clones, 8);
  // The layer is found although no instance exists, so the answer comes from the copied room data.
  EXPECT_EQ(Room_GetInstanceLayerId(d, 100001), 1);
  EXPECT_EQ(Room_Duplicate(9), -1);
}

TEST_F(RoomInstanceTest, CopiedLayersReverseNonInstanceOrder) {
  CRoom source;
  RoomLayer* l = Layer_Create(&source, 0, "L");
  auto sprite = [&](float index) {
    LayerElement* e = LayerElement_New(ELEMENT_SPRITE);
    e->sprite.imageIndex = index;
    // Position 9 and direction -1 are values that the copy must not take over; it starts playback
    // afresh.
    e->sprite.sequencePosition = 9.0f;
    e->sprite.sequenceDirection = -1.0f;
    Room_InsertElement(&source, l, e, true);  // built in order A, B, C
    e->id = LayerElement_NextId();
    // The insert filed the element under its id of that moment, -1. After the real id is set the
    // entry has to move, or lookup by id would miss the element.
    source.elementMap.erase(-1);
    source.elementMap[e->id] = e;
    return e;
  };
  LayerElement* a = sprite(0);
  LayerElement* b = sprite(1);
  LayerElement* c = sprite(2);
  LayerElement* map = LayerElement_New(ELEMENT_TILEMAP);
  Layer_AddElement(&source, l, map, false);
  Tilemap_Resize(map, 2, 1);
  // A value that differs from the default, to show that the copy resets the mask to 0x7FFFFFFF
  // instead of taking it over.
  map->tilemap.mask = 0xFF;
  CRoom copy;
  Room_CopyLayers(&copy, &source);
  RoomLayer* cl = Layer_FindById(&copy, l->id);
  ASSERT_NE(cl, nullptr);
  std::vector<int32_t> ids;
  for (LayerElement* e = cl->first; e; e = e->next) ids.push_back(e->id);
  // Source order: map, A, B, C (map went after the empty instance run, first).
  EXPECT_EQ(ids, (std::vector<int32_t>{c->id, b->id, a->id, map->id}));
  // Copies keep their element ids, so the id from the source finds the matching element in the
  // copy.
  LayerElement* copiedC = Room_FindElement(&copy, c->id, nullptr);
  // The position starts at the image index, which is 2 for the third sprite, and not at the
  // source's 9.
  EXPECT_EQ(copiedC->sprite.sequencePosition, 2.0f);
  EXPECT_EQ(copiedC->sprite.sequenceDirection, 1.0f);
  LayerElement* copiedMap = Room_FindElement(&copy, map->id, nullptr);
  EXPECT_EQ(copiedMap->tilemap.mask, 0x7FFFFFFFu);
  // The copy has its own cells; shared ones would let a tile change in the running room reach the
  // source.
  EXPECT_NE(copiedMap->tilemap.cells, map->tilemap.cells);
  ExpectValid(&copy);
}

TEST_F(RoomInstanceTest, CopiedInstanceElementsComeFirstReversed) {
  DataFileRoomDesc r;
  DataFileLayerDesc l = InstanceLayer(1, 0, {100001, 100002});
  r.layers = {l};
  ASSERT_TRUE(LoadWorld({r}));
  CRoom* src = Room_Get(0);
  LayerElement* s = LayerElement_New(ELEMENT_SPRITE);
  Layer_AddElement(src, Layer_FindById(src, 1), s, false);
  std::vector<int32_t> before;
  for (LayerElement* e = Layer_FindById(src, 1)->first; e; e = e->next) before.push_back(e->instanceId);
  // The loader's two instance elements stand in reverse of the file's order, and the sprite comes
  // after them. Elements without an instance carry the id -1.
  EXPECT_EQ(before, (std::vector<int32_t>{100002, 100001, -1}));
  CRoom copy;
  Room_CopyLayers(&copy, src);
  std::vector<int32_t> after;
  for (LayerElement* e = Layer_FindById(&copy, 1)->first; e; e = e->next) after.push_back(e->instanceId);
  // Copying turns the instance run around once more, but the run stays ahead of the other
  // elements.
  EXPECT_EQ(after, (std::vector<int32_t>{100001, 100002, -1}));
}

// ---- the instance lists ----------------------------------------------------------------------

TEST_F(RoomInstanceTest, ManyDestroyedInOneStepRebuildTheTreesOnce) {
  ASSERT_TRUE(LoadWorld({DataFileRoomDesc{}}));
  const bool wasEnabled = GC_IsEnabled();
  for (const bool collector : {false, true}) {
    // The two sides of the limit: for 250 destroyed instances the collision trees are left in
    // place, from 251 on they are dropped and rebuilt once.
    for (const int destroyed : {250, 251}) {
      SCOPED_TRACE(std::to_string(destroyed) + (collector ? " collected" : " freed"));
      GC_SetEnabled(collector);
      // The global object is made in the first round with the collector and kept for the second.
      // The rounds without the collector must come first, as the check below expects no global
      // object in them.
      if (collector && !GlobalObjectContainer) Object_CreateGlobals(0);
      ASSERT_EQ(collector, GlobalObjectContainer != nullptr);
      CRoom room;
      Room_SetCurrent(&room, 0);
      std::vector<CInstance*> made;
      // Depths 0, 1 and 2 in turn spread the instances over several dynamic layers, so the removal
      // has to tidy more than one.
      for (int k = 0; k < 300; ++k) made.push_back(Room_CreateInstanceAtDepth(&room, 0, 0, float(k % 3), 1));
      g_dropCount = g_rebuildCount = 0;
      for (int k = 0; k < destroyed; ++k) made[size_t(k)]->m_instanceFlags |= INSTANCE_DESTROYED;
      // The flags were set by hand and not through Instance_Destroy, so the global count has to be
      // set to match.
      Instance_DestroyedCount = destroyed;
      room.RemoveMarkedInstances(false);
      EXPECT_EQ(g_dropCount, destroyed > 250 ? 1 : 0);
      EXPECT_EQ(g_rebuildCount, destroyed > 250 ? 1 : 0);
      EXPECT_EQ(room.active.count, 300 - destroyed);
      EXPECT_EQ(Instance_DestroyedCount, 0);
      EXPECT_EQ(InstanceIdMap_Count(), 300 - destroyed);
      ExpectValid(&room);
      room.FreeActiveInstances();
      EXPECT_EQ(room.layerCount, 0);  // emptied dynamic layers went
      Room_SetCurrent(nullptr, -1);
      // Runs after the room is no longer current, so the instances of this round do not stay
      // around into the next.
      if (collector) GC_Collect(-1);
    }
  }
  // Whether the collector is on is global state, so the other tests get back the setting they had.
  GC_SetEnabled(wasEnabled);
}

TEST_F(RoomInstanceTest, ActivationChangesMoveInstancesBothWays) {
  ASSERT_TRUE(LoadWorld({DataFileRoomDesc{}}));
  CRoom room;
  Room_SetCurrent(&room, 0);
  CInstance* a = Room_CreateInstanceAtDepth(&room, 0, 0, 5.0f, 1);
  CInstance* b = Room_CreateInstanceAtDepth(&room, 0, 0, 5.0f, 1);
  RoomLayer* l = Layer_FindById(&room, a->m_layer);
  // Setting the flag moves nothing yet; ApplyActivationChanges is what takes the instance from one
  // list to the other.
  a->m_instanceFlags |= INSTANCE_DEACTIVATED;
  room.ApplyActivationChanges();
  EXPECT_EQ(room.active.head, b);
  EXPECT_EQ(room.deactivated.head, a);
  // This second flag is set while the instance is on the deactivated list, so comparing it with
  // the first shows whether a move is still due.
  EXPECT_NE(a->m_instanceFlags & INSTANCE_TRACK_ACTIVATION, 0u);
  // The layer element moves along: to the end of the layer when deactivated, and back to the front
  // when activated again.
  EXPECT_EQ(l->last->instance, a);
  ExpectValid(&room);
  a->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
  room.ApplyActivationChanges();
  EXPECT_EQ(room.deactivated.count, 0);
  // The returning instance joins the end of the active list, so a is now behind b, although it was
  // created first.
  EXPECT_EQ(room.active.tail, a);
  EXPECT_EQ(a->m_instanceFlags & INSTANCE_TRACK_ACTIVATION, 0u);
  EXPECT_EQ(l->first->instance, a);
  ExpectValid(&room);
  room.FreeActiveInstances();
  Room_SetCurrent(nullptr, -1);
}

TEST_F(RoomInstanceTest, ManagedObjectMessageStillMakesTheInstance) {
  DataFileObjectDesc managed = Obj("managed");
  managed.managed = true;
  ASSERT_TRUE(Load({managed}, {DataFileRoomDesc{}}));
  // The hook forbids the change but leaves the reason untouched, which is why the expected message
  // ends in "No error".
  Object_Hooks.rollbackForbidsChanges = [](const char**) { return true; };
  CRoom room;
  Room_SetCurrent(&room, 0);
  CInstance* made = nullptr;
  const std::string message = MessageOf([&] { Room_CreateInstanceAtDepth(&room, 0, 0, 0.0f, 0); });
  EXPECT_EQ(
      message,
      "Unable to create managed object during draw or destroy event and before the rollback start event. No error");
  // The call ended in an error and returned nothing, so the instance has to be fetched from the
  // room's list.
  made = room.active.head;
  ASSERT_NE(made, nullptr);
  // The instance is on its layer in spite of the error, so the room stays consistent and the
  // instance can be freed like any other.
  EXPECT_NE(made->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
  // No check without a depth or layer.
  EXPECT_EQ(MessageOf([&] { Room_CreateInstance(&room, 0, 0, 0); }), "(no error)");
  EXPECT_EQ(room.active.count, 2);
  room.FreeActiveInstances();
  Room_SetCurrent(nullptr, -1);
}

TEST_F(RoomInstanceTest, LayerInstanceNeedsALayer) {
  ASSERT_TRUE(LoadWorld({DataFileRoomDesc{}}));
  CRoom room;
  // Without a layer no instance is made at all, so nothing is left behind in the active list.
  EXPECT_EQ(Room_CreateLayerInstance(&room, 0, 0, nullptr, 1), nullptr);
  EXPECT_EQ(room.active.count, 0);
  RoomLayer* l = Layer_Create(&room, 7, "fixed");
  CInstance* i = Room_CreateLayerInstance(&room, 0, 0, l, 1);
  EXPECT_EQ(i->m_layer, l->id);
  // The depth comes from the layer, 7 here, since the call takes no depth of its own.
  EXPECT_EQ(i->m_depth, 7.0f);
  room.FreeActiveInstances();
}

// ---- layer animation ----------------------------------------------------------------------------

TEST_F(RoomInstanceTest, AnimateLayersAdvancesAndWraps) {
  // RoomTest does not restore Instance_Hooks, so this test saves the hook and puts it back itself.
  const auto savedSprite = Instance_Hooks.spriteInfo;
  Instance_Hooks.spriteInfo = [](int32_t index, InstanceSpriteInfo* out) {
    if (index != 1) return false;
    *out = InstanceSpriteInfo{};
    out->frameCount = 4;
    return true;
  };
  RoomService_Hooks.gameFPS = [] { return 30.0; };
  // One tile frame lasts 100000 microseconds, and at 30 steps a second that makes a third of a
  // frame for each step.
  RoomService_Hooks.tilesetInfo = [](int32_t, double* time, int32_t* frames) {
    *time = 100000.0;
    *frames = 2;
    return true;
  };
  CRoom room;
  RoomLayer* l = Layer_Create(&room, 0, "L");
  l->hspeed = 2.0f;
  auto background = [&](float index, float speed, int32_t type) {
    LayerElement* e = LayerElement_New(ELEMENT_BACKGROUND);
    e->background = new BackgroundData();
    e->background->sprite = 1;
    e->background->imageIndex = index;
    e->background->imageSpeed = speed;
    e->background->speedType = type;
    Layer_AddElement(&room, l, e, false);
    return e;
  };
  // Type 1 counts frames for each step: 3 + 1.5 = 4.5, which wraps at the sprite's 4 frames to
  // 0.5.
  LayerElement* forward = background(3.0f, 1.5f, 1);
  // Runs below zero and wraps upwards: 0 - 1 = -1 becomes 3.
  LayerElement* backward = background(0.0f, -1.0f, 1);
  // Type 0 counts frames for each second: 3 / 30 = 0.1 in one step.
  LayerElement* perSecond = background(0.0f, 3.0f, 0);
  LayerElement* map = LayerElement_New(ELEMENT_TILEMAP);
  map->tilemap.tileset = 0;
  // Close to the end of the two frames, so the step wraps: 1.9 + 0.333 = 2.233 becomes 0.233.
  map->tilemap.frame = 1.9f;
  Layer_AddElement(&room, l, map, false);
  // Behind a deactivated instance's element nothing is animated.
  CInstance* off = Loose(1, 0.0f);
  off->m_instanceFlags |= INSTANCE_DEACTIVATED | INSTANCE_TRACK_ACTIVATION;
  Layer_AddInstance(&room, l, off);
  LayerElement* behind = LayerElement_New(ELEMENT_BACKGROUND);
  behind->background = new BackgroundData();
  behind->background->imageSpeed = 1.0f;
  behind->background->speedType = 1;
  // The id has to be set before the insert, which files the element under it. The last argument
  // puts the element at the end, behind that of the deactivated instance.
  behind->id = LayerElement_NextId();
  Room_InsertElement(&room, l, behind, true);

  room.AnimateLayers();
  EXPECT_EQ(l->x, 2.0f);
  EXPECT_FLOAT_EQ(forward->background->imageIndex, 0.5f);
  EXPECT_FLOAT_EQ(backward->background->imageIndex, 3.0f);
  EXPECT_FLOAT_EQ(perSecond->background->imageIndex, 0.1f);
  EXPECT_NEAR(map->tilemap.frame, std::fmod(1.9 + 1.0 / 3.0, 2.0), 1e-5);
  EXPECT_EQ(behind->background->imageIndex, 0.0f);
  // The layers go first because one of their elements refers to the instance that FreeLoose
  // deletes.
  Room_ClearLayers(&room);
  FreeLoose();
  Instance_Hooks.spriteInfo = savedSprite;
}

// ---- layers at room start and layer destruction ------------------------------------------------

TEST_F(RoomInstanceTest, StartLayersBindsPlacesAndDropsUnboundElements) {
  DataFileRoomDesc r;
  r.instances = {Inst(100001, 1)};
  // 100009 names no instance: its element goes at room start.
  r.layers = {InstanceLayer(1, 0, {100001, 100009})};
  DataFileLayerDesc assets;
  assets.name = "Assets";
  assets.id = 2;
  assets.type = 3;
  // Two sequences, since the hook below succeeds for the first and fails for the second.
  assets.sequences.resize(2);
  r.layers.push_back(assets);
  ASSERT_TRUE(LoadWorld({r}));
  CRoom running;
  running.CopyFrom(Room_Get(0), false, true);
  Room_SetCurrent(&running, 0);
  // A live instance of no layer (made elsewhere) lands on a dynamic layer.
  auto* stray = new CInstance(0, 0, 100050, 1, true);
  stray->m_depth = 33.0f;
  running.AppendActive(stray);
  InstanceIdMap_Add(stray);
  static int next = 0;
  next = 0;
  // The first call gives instance 40 and the next -1, so one id is kept and one message is
  // printed.
  RoomService_Hooks.sequenceInstanceCreate = [](CRoom*, LayerElement*) { return next++ == 0 ? 40 : -1; };
  CConsoleCapture out(PlatformConsole::Output);
  Room_StartLayers(&running);
  EXPECT_EQ(out.Text(), "Couldn't create new sequence instance for layer element\n");
  EXPECT_EQ(running.sequenceElementIds.size(), 1u);
  // Of the two elements only that of 100001 is left.
  EXPECT_EQ(Layer_FindById(&running, 1)->count, 1);
  EXPECT_EQ(InstanceIdMap_Find(100001)->m_layer, 1);
  RoomLayer* dyn = Layer_FindById(&running, stray->m_layer);
  // No layer existed at depth 33, so one was made and marked dynamic, which lets it go again once
  // it is empty.
  ASSERT_NE(dyn, nullptr);
  EXPECT_TRUE(dyn->dynamic);
  EXPECT_EQ(dyn->depth, 33);
  ExpectValid(&running);
  // Stopping undoes the binding: the on-layer flag and the list of sequence ids are cleared, so
  // the room could be started again.
  Room_StopLayers(&running);
  EXPECT_EQ(InstanceIdMap_Find(100001)->m_instanceFlags & INSTANCE_ON_LAYER, 0u);
  EXPECT_TRUE(running.sequenceElementIds.empty());
  running.FreeActiveInstances();
  Room_SetCurrent(nullptr, -1);
}

TEST_F(RoomInstanceTest, DestroyingALayerDestroysItsInstancesOnce) {
  ASSERT_TRUE(LoadWorld({DataFileRoomDesc{}}));
  CRoom room;
  Room_SetCurrent(&room, 0);
  RoomLayer* l = Layer_Create(&room, 3, "doomed");
  CInstance* a = Room_CreateLayerInstance(&room, 0, 0, l, 0);
  CInstance* b = Room_CreateLayerInstance(&room, 0, 0, l, 0);
  const int32_t id = l->id;
  // Clean Up of the first instance destroys the layer again: nothing happens.
  g_roomHandlers[kCleanUp] = [&](CInstance* self) {
    log_.push_back("cleanup:" + std::to_string(self->m_id));
    Layer_Destroy(&room, id);
  };
  Layer_Destroy(&room, id);
  EXPECT_EQ(Layer_FindById(&room, id), nullptr);
  EXPECT_NE(a->m_instanceFlags & INSTANCE_DESTROYED, 0u);
  EXPECT_NE(b->m_instanceFlags & INSTANCE_DESTROYED, 0u);
  // One entry for each instance; if the nested Layer_Destroy ran the clean-up again, there would
  // be more.
  EXPECT_EQ(log_.size(), 2u);
  // The instance is already off the layer although it stays in the room's list until
  // RemoveMarkedInstances.
  EXPECT_EQ(a->m_layer, -1);
  room.RemoveMarkedInstances(false);
  EXPECT_EQ(room.active.count, 0);
  ExpectValid(&room);
  Room_SetCurrent(nullptr, -1);
}

TEST_F(RoomInstanceTest, ObjectAreaCreationAndDestructionGoThroughTheRoom) {
  ASSERT_TRUE(LoadWorld({DataFileRoomDesc{}}));
  CRoom room;
  Room_SetCurrent(&room, 0);
  // Instance_CreateDepth takes no room and works on the current one, so Room_SetCurrent has to
  // come first.
  CInstance* made = Instance_CreateDepth(0, 4, 5, 12.0f, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"precreate:" + std::to_string(made->m_id),
                                            "create:" + std::to_string(made->m_id)}));
  EXPECT_EQ(room.active.head, made);
  EXPECT_EQ(Layer_FindById(&room, made->m_layer)->depth, 12);
  EXPECT_EQ(Instance_Find(made->m_id), made);
  // Destroying marks and counts the instance; it leaves the active list only with the removal
  // below.
  Instance_Destroy(made, made, -1, true, false);
  EXPECT_EQ(Instance_DestroyedCount, 1);
  room.RemoveMarkedInstances(false);
  EXPECT_EQ(room.active.count, 0);
  // The dynamic layer at depth 12 held this one instance, so it goes together with it.
  EXPECT_EQ(room.layerCount, 0);
  ExpectValid(&room);
  Room_SetCurrent(nullptr, -1);
}

}  // namespace room_instances_test
