// A small world for room tests: objects from an OBJT chunk whose events call
// back into the test, rooms from a ROOM chunk built with the writer, and
// fakes for the room-side services (collision trees counted).
// Invariant: every test starts with empty room tables, an empty instance id
// map, no objects and default hooks, and leaves them so.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PersistentInstances.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptError.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileWriter.h"

// Lets a test run its own lambdas as compiled event code and load objects and rooms from a data
// file built in memory. SetUp links a function table in which code index K leads to
// g_roomHandlers[K]; an object event or creation code in a descriptor names its handler by that
// index. Load then writes the chunks, points the game data at the image and runs the loaders.
// Tables, hooks, counters and handlers are global, so SetUp resets them and TearDown empties them
// in an order that suits their references to each other.
constexpr int kRoomHandlers = 16;
using RoomHandler = std::function<void(CInstance* self)>;
// One slot for each code index; an empty slot makes the event do nothing. The lambdas often
// capture the test object, so TearDown clears them before it is gone.
inline RoomHandler g_roomHandlers[kRoomHandlers];

// The function table holds plain function pointers, which cannot capture anything, so the slot
// number is fixed as a template argument.
template <int K>
void RoomTrampoline(CInstance* self, CInstance*) {
  if (g_roomHandlers[K]) g_roomHandlers[K](self);
}

// Fills entry K for each K of the sequence; the table must have at least that many entries. The
// names are static because the entries keep only the c_str pointers.
template <int... K>
inline void FillRoomHandlers(CompiledFunctionEntry* table, std::integer_sequence<int, K...>) {
  static const std::string names[] = {("qxl_Room_test_" + std::to_string(K))...};
  ((table[K].name = names[K].c_str(), table[K].event = &RoomTrampoline<K>, table[K].binding = nullptr), ...);
}

// Both counters are raised by the fake collision hooks that SetUp installs, and a test may zero
// them again just before the step it measures.
inline int g_dropCount = 0;
inline int g_rebuildCount = 0;

// A derived fixture that overrides SetUp has to call this one first, because it resets the hooks
// and tables which the derived one then fills.
class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    FillRoomHandlers(functions_, std::make_integer_sequence<int, kRoomHandlers>{});
    // The record points at members of this fixture, so TearDown unlinks it before they disappear.
    record_ = ScriptLinkRecord{nullptr, 0, 0, 0, kRoomHandlers, vars_, fns_, functions_, &StackTraceTop};
    Code_SetLinkRecord(&record_);
    for (RoomHandler& h : g_roomHandlers) h = nullptr;
    savedService_ = RoomService_Hooks;
    savedObjectService_ = Object_Hooks;
    // Starts from no services at all: a test installs just the hooks it needs, and the saved set
    // returns in TearDown.
    RoomService_Hooks = {};
    g_dropCount = g_rebuildCount = 0;
    RoomService_Hooks.collisionDropTrees = [] { ++g_dropCount; };
    RoomService_Hooks.collisionRebuild = [](CRoom*) { ++g_rebuildCount; };
    Room_InitTables();
    InstanceIdMap_Clear();
    Object_InitTable();
    DispatchCounter = 0;
    Event_Depth = 0;
    GameData_SetFormatVersion(17);
    GameData_Header.version = 17;
    Room_SetInstanceIdCounter(100000);
  }

  void TearDown() override {
    // Rooms go first and carried instances next; the object types and the code table that instance
    // events lead to follow after them.
    Room_FreeAll();
    PersistentInstances_Clear();
    InstanceIdMap_Clear();
    InstanceList_Free(&Instance_ActivationChanged);
    InstanceList_Free(&Instance_ObjectChanged);
    InstanceList_Free(&Instance_DepthChanged);
    Instance_DestroyedCount = 0;
    Instance_PendingManagedDestroys = 0;
    ObjectLists_Free();
    Object_FreeAll();
    Code_FreeTable();
    Code_SetLinkRecord(nullptr);
    // The global image pointers lead into image_, which dies with the fixture, so they are cleared
    // here.
    GameData_SetWalkImage(nullptr, 0);
    GameData_SetImage(nullptr, 0);
    RoomService_Hooks = savedService_;
    Object_Hooks = savedObjectService_;
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    GC_Shutdown();
    for (RoomHandler& h : g_roomHandlers) h = nullptr;
    // A depth other than 0 would mean that some event was entered and not left during the test.
    EXPECT_EQ(Event_Depth, 0);
  }

  // Objects (index = position) and rooms in one file; returns whether both
  // loaders accepted their chunks.
  bool Load(const std::vector<DataFileObjectDesc>& objects, const std::vector<DataFileRoomDesc>& rooms) {
    CDataFileWriter w;
    // With no objects the file has no OBJT chunk, and the object loader is skipped below as well.
    if (!objects.empty()) DataFileWrite_OBJT(w, 17, objects);
    DataFileWrite_ROOM(w, rooms);
    image_ = w.Finish();
    GameData_SetWalkImage(image_.Data(), image_.Size());
    GameData_SetImage(image_.Data(), image_.Size());
    bool ok = true;
    if (!objects.empty()) {
      // ChunkData gives the offset of the chunk's contents; the four bytes before it hold the
      // chunk's length.
      const uint32_t at = image_.ChunkData("OBJT");
      ok = Object_Load(image_.Data() + at, image_.GetU32(at - 4), image_.Data());
      ObjectLists_Build();
    }
    // LoadRooms stands first so that the room chunk is loaded even when the object chunk was
    // refused.
    return LoadRooms() && ok;
  }
  // Reads the ROOM chunk of the image that Load has built, so it needs Load to have filled image_.
  bool LoadRooms() {
    const uint32_t at = image_.ChunkData("ROOM");
    return Room_LoadChunk(image_.Data() + at, image_.GetU32(at - 4), image_.Data());
  }

  static DataFileObjectDesc Obj(const std::string& name, std::vector<DataFileObjectEventDesc> events = {}) {
    DataFileObjectDesc d;
    d.name = name;
    d.events = std::move(events);
    return d;
  }
  // The code index is the handler slot: Ev(0, 0, 3) makes the event call g_roomHandlers[3].
  static DataFileObjectEventDesc Ev(int32_t type, int32_t number, int32_t code) {
    DataFileObjectEventDesc e;
    e.type = type;
    e.number = number;
    e.codeIndex = code;
    return e;
  }
  // Object -1 is allowed and gives a record from which no instance is made.
  static DataFileRoomInstanceDesc Inst(int32_t id, int32_t object, int32_t x = 0, int32_t y = 0) {
    DataFileRoomInstanceDesc d;
    d.id = id;
    d.object = object;
    d.x = x;
    d.y = y;
    return d;
  }
  static DataFileLayerDesc InstanceLayer(int32_t id, int32_t depth, std::vector<int32_t> instances,
                                         const std::string& name = "Instances") {
    DataFileLayerDesc l;
    l.name = name;
    l.id = id;
    l.type = 2;
    l.depth = depth;
    l.instances = std::move(instances);
    return l;
  }

  // A bare instance (no object) in the id map, not in any room list.
  CInstance* Loose(int32_t id, float depth) {
    // The caller has to end with FreeLoose, since no room owns this instance.
    auto* i = new CInstance(0.0f, 0.0f, id, -1, false);
    i->m_depth = depth;
    InstanceIdMap_Add(i);
    loose_.push_back(i);
    return i;
  }
  // Each instance leaves the id map before it is deleted, so the map never holds a freed pointer.
  // Clear the layers that refer to these instances first.
  void FreeLoose() {
    for (CInstance* i : loose_) {
      InstanceIdMap_Remove(i->m_id);
      delete i;
    }
    loose_.clear();
  }

  static void ExpectValid(CRoom* room) {
    const char* reason = nullptr;
    EXPECT_TRUE(Room_ValidateLayers(room, &reason)) << reason;
  }

  std::vector<std::string> log_;
  std::vector<CInstance*> loose_;
  // Stays a member because the loaders receive pointers into it, which must hold until TearDown.
  DataFileImage image_;
  NameBinding* vars_[1] = {nullptr};
  NameBinding* fns_[1] = {nullptr};
  CompiledFunctionEntry functions_[kRoomHandlers] = {};
  ScriptLinkRecord record_{};
  RoomServiceHooks savedService_{};
  ObjectHooks savedObjectService_{};
  CConsoleCapture capture_;
};
