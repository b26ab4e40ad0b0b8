// The room switch with real rooms and objects: the creation order of a fresh
// room, end events that cannot change room, persistent instances carried
// into a room without their layer, and a kept room taking a carried
// instance's state on return.
#include <string>

#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/VirtualKeys.h"
#include "tests/room/room_fixture.h"

namespace room_switch_test {

namespace {

// The values index g_roomHandlers and also serve as the code numbers in the room and object
// descriptions. kRoomCode stays last, behind the ones that LoadWorld fills, so a test that wants
// it sets it itself.
enum Handler { kCreate, kPreCreate, kRoomStart, kGameStart, kCode, kPreCode, kCleanUp, kRoomEnd, kGameEnd, kRoomCode };

class RoomSwitchTest : public RoomTest {
 protected:
  // Running rooms are freed while the objects of their instances are still loaded. A pending room
  // request would otherwise reach the next test.
  void TearDown() override {
    Room_FreeRunning();
    Run_NewRoom = ROOM_NONE;
    RoomTest::TearDown();
  }
  // Object 0 ("logger") and object 1 ("keeper", persistent) log every event the switch sends.
  bool LoadWorld(const std::vector<DataFileRoomDesc>& rooms) {
    // Must stay in the order of Handler, up to kGameEnd, as the index is shared.
    const char* names[] = {"create", "precreate", "roomstart", "gamestart", "code",
                           "precode", "cleanup", "roomend", "gameend"};
    for (int k = 0; k <= kGameEnd; ++k) {
      // The name is captured by value because the handler outlives the loop. A test that replaces
      // a handler must do so after LoadWorld, which would overwrite it.
      g_roomHandlers[k] = [this, name = names[k]](CInstance* self) {
        log_.push_back(std::string(name) + ":" + std::to_string(self->m_id));
      };
    }
    // Each entry is event type, event number and handler: type 7 covers four events here, told
    // apart by number. kCode and kPreCode are missing because an instance's own creation code runs
    // them, not an event.
    const std::vector<DataFileObjectEventDesc> events = {Ev(0, 0, kCreate),    Ev(14, 0, kPreCreate),
                                                         Ev(7, 4, kRoomStart), Ev(7, 2, kGameStart),
                                                         Ev(12, 0, kCleanUp),  Ev(7, 5, kRoomEnd),
                                                         Ev(7, 3, kGameEnd)};
    DataFileObjectDesc keeper = Obj("keeper", events);
    keeper.persistent = true;
    // The position in this list is the object index used by Inst, so 0 is the logger and 1 the
    // keeper.
    return Load({Obj("logger", events), keeper}, rooms);
  }
};

// Creation goes instance by instance: 100001 finishes its pre-create event, pre-creation code,
// create event and creation code before 100002 begins. Game start, room code and room start then
// follow in turn for the whole room.
TEST_F(RoomSwitchTest, AFreshRoomRunsItsCreationInOrder) {
  DataFileRoomDesc r;
  DataFileRoomInstanceDesc a = Inst(100001, 0), b = Inst(100002, 0);
  a.creationCode = kCode;
  a.preCreationCode = kPreCode;
  r.instances = {a, b};
  r.creationCode = kRoomCode;
  r.layers = {InstanceLayer(1, 0, {100001, 100002})};
  EventState seen{};
  int32_t selfKind = -1;
  // The room code runs with a struct as self instead of an instance, so this handler logs no id.
  // It notes the event state to show that the code belongs to no object's event.
  g_roomHandlers[kRoomCode] = [&](CInstance* self) {
    log_.push_back("roomcode");
    seen = Event_Current;
    selfKind = Script_Object(self)->m_kind;
  };
  ASSERT_TRUE(LoadWorld({r, r}));
  // Kept to show that the event state is put back after the room code has changed it.
  const EventState before = Event_Current;
  Room_Start(0, true);
  EXPECT_EQ(log_, (std::vector<std::string>{"precreate:100001", "precode:100001", "create:100001", "code:100001",
                                            "precreate:100002", "create:100002", "gamestart:100001",
                                            "gamestart:100002", "roomcode", "roomstart:100001", "roomstart:100002"}));
  EXPECT_EQ(seen.object, -1);
  EXPECT_EQ(seen.type, -2);
  EXPECT_EQ(seen.number, -1);
  EXPECT_EQ(selfKind, OBJECT_KIND_STRUCT);
  EXPECT_EQ(Event_Current.type, before.type);
  EXPECT_EQ(Room_CurrentIndex(), 0);
  EXPECT_TRUE(InstanceIdMap_Find(100001)->m_instanceFlags & INSTANCE_CREATED);

  // Without the game flag there is no Game Start; a non-persistent room is freed at its end.
  log_.clear();
  // Both rooms use the same description and so the same instance ids. The old room has to give its
  // ids up before the new one takes them.
  Room_Switch(1);
  EXPECT_EQ(Room_GetRunning(0), nullptr);
  EXPECT_EQ(log_.front(), "roomend:100001");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), std::string("gamestart:100001")), 0);
  EXPECT_EQ(log_.back(), "roomstart:100002");
  ExpectValid(Room_Current());
}

// A request made before the end events must survive them, and requests made inside them must
// vanish. The pending 1 is set aside, so the handlers see ROOM_NONE, and it is put back
// afterwards.
TEST_F(RoomSwitchTest, EndEventsCannotChangeRoom) {
  DataFileRoomDesc r;
  r.instances = {Inst(100001, 0)};
  r.layers = {InstanceLayer(1, 0, {100001})};
  ASSERT_TRUE(LoadWorld({r, r}));
  Room_Start(0, true);
  std::vector<int32_t> during;
  for (int k : {kRoomEnd, kGameEnd}) {
    g_roomHandlers[k] = [&](CInstance*) {
      during.push_back(Run_NewRoom);
      Room_RequestChange(0);
    };
  }
  Run_NewRoom = 1;
  // With true the game end event is sent as well as the room end.
  Room_End(true);
  // Both handlers ask for room 0, yet the second still sees ROOM_NONE, so the first request was
  // not kept between the two events.
  EXPECT_EQ(during, (std::vector<int32_t>{ROOM_NONE, ROOM_NONE}));
  EXPECT_EQ(Run_NewRoom, 1);  // the request made before the end events
  EXPECT_EQ(Room_Current(), nullptr);
}

TEST_F(RoomSwitchTest, ARoomEndFreesEveryVirtualKey) {
  DataFileRoomDesc r;
  ASSERT_TRUE(LoadWorld({r, r}));
  Room_Start(0, true);
  // Reset after the room start, so that only the two slots set below are in use.
  VirtualKey_Reset();
  VirtualKey_Slots[0].flags = kVirtualKeyInUse | kVirtualKeyShown;
  VirtualKey_Slots[127].flags = kVirtualKeyInUse;
  Room_End(false);
  EXPECT_EQ(VirtualKey_Slots[0].flags, 0);
  EXPECT_EQ(VirtualKey_Slots[127].flags, 0);
  // Slot 0 is not only cleared but is also the first one handed out again.
  EXPECT_EQ(VirtualKey_FindFree(), 0);
}

// The second room has only a layer called "Other", so the carried instance finds no layer by its
// old name. One is made with the name and depth of the layer it left.
TEST_F(RoomSwitchTest, ACarriedInstanceBringsItsLayerIntoARoomWithoutIt) {
  DataFileRoomDesc first, second;
  first.instances = {Inst(100001, 1), Inst(100002, 0)};
  first.layers = {InstanceLayer(1, 50, {100001, 100002})};
  second.instances = {Inst(100003, 0)};
  second.layers = {InstanceLayer(2, 10, {100003}, "Other")};
  ASSERT_TRUE(LoadWorld({first, second}));
  Room_Start(0, true);
  CInstance* keeper = InstanceIdMap_Find(100001);
  ASSERT_NE(keeper, nullptr);
  // From here the log holds only what the switch sends, so a count of 0 is not spoilt by the first
  // room's creation.
  log_.clear();
  Room_Switch(1);
  CRoom* room = Room_Current();
  EXPECT_EQ(InstanceIdMap_Find(100001), keeper);  // the same instance travelled
  EXPECT_EQ(InstanceIdMap_Find(100002), nullptr);
  RoomLayer* layer = Layer_FindByName(room, "Instances");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 50);
  EXPECT_EQ(keeper->m_layer, layer->id);
  EXPECT_TRUE(keeper->m_instanceFlags & INSTANCE_SKIP_CREATION);
  // The keeper has no creation events in the new room; the room's own instance has.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), std::string("create:100001")), 0);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), std::string("create:100003")), 1);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), std::string("roomstart:100001")), 1);
  // The list of carried instances is empty once they have been placed, so a later switch cannot
  // place them again.
  EXPECT_EQ(PersistentInstances_Count(), 0);
  ExpectValid(room);
}

// On return the kept room's own instance stays the same object and takes over the state of the
// carried one. Adding the carried one beside it would give two instances with id 100001.
TEST_F(RoomSwitchTest, AKeptRoomTakesTheCarriedStateOfItsOwnInstance) {
  DataFileRoomDesc kept, other;
  kept.persistent = 1;
  kept.instances = {Inst(100001, 0)};
  kept.layers = {InstanceLayer(1, 0, {100001})};
  other.instances = {Inst(100002, 0)};
  ASSERT_TRUE(LoadWorld({kept, other}));
  Room_Start(0, true);
  CRoom* room = Room_Current();
  CInstance* own = InstanceIdMap_Find(100001);
  Room_End(false);
  EXPECT_EQ(Room_GetRunning(0), room);  // kept, its instance out of sight
  EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);

  // A carried instance of the same id arrives with newer state.
  auto* carried = new CInstance(75.0f, 5.0f, 100001, 0, false);
  carried->m_instanceFlags |= INSTANCE_PERSISTENT;
  PersistentInstances_Reset();
  // The layer is passed by name, since layer ids differ between rooms.
  PersistentInstances_Add(carried, "Instances");
  log_.clear();
  Room_Start(0, false);
  EXPECT_EQ(Room_Current(), room);
  EXPECT_EQ(InstanceIdMap_Find(100001), own);
  // The kept instance has taken the carried x of 75.
  EXPECT_EQ(own->m_x, 75.0f);
  EXPECT_EQ(own->m_id, 100001);
  EXPECT_TRUE(own->m_instanceFlags & INSTANCE_SKIP_CREATION);
  // A kept room runs no creation again and this is no game start, so room start is the only event.
  EXPECT_EQ(log_, std::vector<std::string>{"roomstart:100001"});
  EXPECT_EQ(room->active.count, 1);
  ExpectValid(room);
}

}  // namespace

namespace {

// Covers negative indices, the first index past a table of one room, and a huge one. A table that
// grew to fit the index would show up as a changed slot count.
TEST_F(RoomSwitchTest, IndicesWithoutARoomNeverReachTheTable) {
  DataFileRoomDesc r;
  r.instances = {Inst(100001, 0)};
  ASSERT_TRUE(LoadWorld({r}));
  Room_Start(0, false);
  CRoom* room = Room_Current();
  const int32_t slots = Room_RunningCount();
  for (int32_t index : {-1, -400, 1, 1 << 30}) {
    // The index must be checked before the current room is ended, or the game would be left
    // without a room.
    Room_Switch(index);
    EXPECT_EQ(Room_Current(), room) << index;  // the current room did not end
    EXPECT_EQ(Room_RunningCount(), slots) << index;
    EXPECT_EQ(Run_NewRoom, ROOM_NONE);
  }
  // With no room running, the start itself is tried with a bad index, without the check made by
  // the switch. The log is cleared after this because the end sends its own events.
  Room_End(false);
  log_.clear();
  Room_Start(1 << 30, false);
  EXPECT_EQ(Room_Current(), nullptr);
  EXPECT_EQ(Room_RunningCount(), slots);
  EXPECT_TRUE(log_.empty());
}

}  // namespace

}  // namespace room_switch_test
