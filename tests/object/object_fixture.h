// A small world for object tests: objects loaded from an OBJT chunk built
// with the data-file writer, event handlers that call back into the test,
// and a fake room that stores instances (active and deactivated lists,
// layers by id and name, the id map) as the room area will.
// Invariant: every test starts with an empty object table, an empty room and
// no pending lists, and leaves none of them behind.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptError.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/Variable.h"
#include "tools/datafile/DataFileWriter.h"

// ---- handlers -------------------------------------------------------------------

constexpr int kHandlerCount = 16;
using TestHandler = std::function<void(CInstance* self, CInstance* other)>;
// Slot K is what an event with code index K runs: FillHandlerTable puts trampoline K at entry K,
// and the trampoline looks here. SetUp and TearDown empty each slot, and an empty slot makes the
// event a no-op.
inline TestHandler g_handlers[kHandlerCount];

// The function table holds plain function pointers, which cannot carry a lambda's captures. One
// instance per K bakes the slot number in and looks the handler up at call time, so a test may
// assign g_handlers[K] after Load.
template <int K>
void HandlerTrampoline(CInstance* self, CInstance* other) {
  if (g_handlers[K]) g_handlers[K](self, other);
}

template <int... K>
inline void FillHandlerTable(CompiledFunctionEntry* table, std::integer_sequence<int, K...>) {
  // Static, because the table keeps only the c_str() pointers and these must outlive the call.
  static const std::string names[] = {("qxl_Object_test_" + std::to_string(K))...};
  ((table[K].name = names[K].c_str(), table[K].event = &HandlerTrampoline<K>, table[K].binding = nullptr), ...);
}

// ---- the fake room ------------------------------------------------------------------

struct FakeLayer {
  // CInstance::m_layer stores this id, not a pointer to the layer.
  int32_t id;
  std::string name;
};

// Owns the instances in both vectors. The vectors decide the order and m_roomNext merely mirrors
// them, so code that changes a vector must call Link afterwards. The ids map covers active and
// deactivated instances alike.
struct FakeRoom {
  std::vector<CInstance*> active;
  std::vector<CInstance*> deactivated;
  std::map<int32_t, CInstance*> ids;
  std::vector<FakeLayer> layers{{1, "Instances"}, {2, "Background"}};
  int32_t width = 640;
  int32_t height = 480;
  int32_t persistent = 0;
  int32_t newRoom = -1;
  // Incremented before use, so the first instance gets 100001.
  int32_t nextId = 100000;
  // When false, the current hook reports that there is no room; the other hooks keep working on
  // g_room.
  bool exists = true;
  RoomViewRecord views[ROOM_VIEW_COUNT] = {};
  uint8_t viewsEnabled = 0;

  // Chains each vector separately and ends each chain with null. With active {a, b}, a points to b
  // and b to null.
  void Link() {
    for (std::vector<CInstance*>* list : {&active, &deactivated}) {
      for (size_t i = 0; i < list->size(); ++i)
        (*list)[i]->m_roomNext = i + 1 < list->size() ? (*list)[i + 1] : nullptr;
    }
  }
  void Add(CInstance* instance) {
    active.push_back(instance);
    ids[instance->m_id] = instance;
    Link();
  }
  // The draw phase: instances marked destroyed are unlinked and freed.
  void RemoveMarked() {
    for (std::vector<CInstance*>* list : {&active, &deactivated}) {
      // The index advances only past a survivor, since erase moves the next instance into slot i.
      for (size_t i = 0; i < list->size();) {
        CInstance* instance = (*list)[i];
        if (!(instance->m_instanceFlags & INSTANCE_DESTROYED)) {
          ++i;
          continue;
        }
        list->erase(list->begin() + long(i));
        // Must come before the delete, as it reads the id from the instance.
        ids.erase(instance->m_id);
        delete instance;
      }
    }
    // Both lists have been swept, so no marked instance remains to be counted.
    Instance_DestroyedCount = 0;
    Link();
  }
  void FreeAll() {
    for (CInstance* i : active) delete i;
    for (CInstance* i : deactivated) delete i;
    active.clear();
    deactivated.clear();
    ids.clear();
  }
};

// The hooks below are lambdas without captures and reach the room through this pointer. SetUp sets
// it before a hook can run; only the current hook checks it for null.
inline FakeRoom* g_room = nullptr;

// The engine gets a layer as an opaque handle that is really a FakeLayer, so hooks must turn it
// back with FromLayer before use. The handle points into the layers vector and does not survive
// that vector growing.
inline RoomLayer* AsLayer(FakeLayer* l) { return reinterpret_cast<RoomLayer*>(l); }
inline FakeLayer* FromLayer(RoomLayer* l) { return reinterpret_cast<FakeLayer*>(l); }

// Replaces Room_Hooks as a whole, leaving entries not set here zeroed. It also sets
// Variable_Hooks.lookupId, which lies outside Room_Hooks and so has to be reset separately in
// TearDown.
inline void InstallFakeRoom() {
  RoomHooks h{};
  h.current = [](RoomFields* out) {
    if (!g_room || !g_room->exists) return false;
    // Hands out addresses, not values, so what is written through them changes the fake room.
    out->width = &g_room->width;
    out->height = &g_room->height;
    out->persistent = &g_room->persistent;
    out->views = g_room->views;
    out->viewsEnabled = &g_room->viewsEnabled;
    out->firstInstance = g_room->active.empty() ? nullptr : g_room->active.front();
    out->instanceCount = int32_t(g_room->active.size());
    out->firstDeactivated = g_room->deactivated.empty() ? nullptr : g_room->deactivated.front();
    return true;
  };
  h.newRoom = [] { return g_room->newRoom; };
  h.layerFindById = [](int32_t id) -> RoomLayer* {
    for (FakeLayer& l : g_room->layers) {
      if (l.id == id) return AsLayer(&l);
    }
    return nullptr;
  };
  h.layerFindByName = [](const char* name) -> RoomLayer* {
    for (FakeLayer& l : g_room->layers) {
      if (strcasecmp(l.name.c_str(), name) == 0) return AsLayer(&l);
    }
    return nullptr;
  };
  h.createInstance = [](int32_t object, float x, float y, RoomLayer* layer, float depth) -> CInstance* {
    auto* instance = new CInstance(x, y, ++g_room->nextId, object, true);
    // An instance gets either a layer or a depth; with a layer, the depth argument is not used.
    if (layer) {
      instance->m_layer = FromLayer(layer)->id;
      instance->m_instanceFlags |= INSTANCE_ON_LAYER;
    } else {
      instance->m_depth = depth;
    }
    g_room->Add(instance);
    return instance;
  };
  // Shares the counter with createInstance, so the two cannot hand out the same id.
  h.nextInstanceId = [] { return ++g_room->nextId; };
  h.addInstance = [](CInstance* instance) { g_room->Add(instance); };
  // INSTANCE_DEACTIVATED is the wanted state and INSTANCE_TRACK_ACTIVATION tells which vector
  // holds the instance now. A newly deactivated one has off true and outside false, so it moves to
  // deactivated and leaves its object's lists.
  h.applyActivationChanges = [] {
    for (int32_t k = 0; k < Instance_ActivationChanged.count; ++k) {
      CInstance* i = Instance_ActivationChanged.items[k];
      const bool off = (i->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
      const bool outside = (i->m_instanceFlags & INSTANCE_TRACK_ACTIVATION) != 0;
      std::vector<CInstance*>& from = off ? g_room->active : g_room->deactivated;
      std::vector<CInstance*>& to = off ? g_room->deactivated : g_room->active;
      // Nothing to move when both agree, as for an instance listed twice or switched off and on
      // again. It also keeps erase from getting end(), because the instance would not be in the
      // from list.
      if (off == outside) continue;
      from.erase(std::find(from.begin(), from.end(), i));
      to.push_back(i);
      if (off) {
        i->m_instanceFlags |= INSTANCE_TRACK_ACTIVATION;
        Object_RemoveInstance(i->m_object, i);
      } else {
        i->m_instanceFlags &= ~INSTANCE_TRACK_ACTIVATION;
        Object_AddInstance(i->m_object, i);
      }
    }
    g_room->Link();
  };
  Room_Hooks = h;
  // Finds deactivated instances too, since activation changes leave the ids map alone. An unknown
  // id gives null.
  Variable_Hooks.lookupId = [](int32_t id) -> ZqrObjectBase* {
    auto it = g_room->ids.find(id);
    return it == g_room->ids.end() ? nullptr : it->second;
  };
}

// ---- the fixture ----------------------------------------------------------------------

// An object of the test world: index = position in the list.
inline DataFileObjectDesc Obj(const std::string& name, int32_t parent = -1,
                              std::vector<DataFileObjectEventDesc> events = {}) {
  // The parent is a position in the list given to Load and may point forward. Fields not set here
  // keep the descriptor's defaults.
  DataFileObjectDesc d;
  d.name = name;
  d.parent = parent;
  d.events = std::move(events);
  return d;
}

// A test calls Load, then Spawn, then fires events. A derived fixture that overrides TearDown must
// end by calling this one.
class ObjectWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    FillHandlerTable(functions_, std::make_integer_sequence<int, kHandlerCount>{});
    // Points into members of this fixture, which is why TearDown unsets the link record.
    record_ = ScriptLinkRecord{nullptr, 0, 0, 0, kHandlerCount, vars_, fns_, functions_, &StackTraceTop};
    Code_SetLinkRecord(&record_);
    for (TestHandler& h : g_handlers) h = nullptr;
    g_room = &room_;
    // Has to be read before InstallFakeRoom overwrites the hooks.
    savedRoomHooks_ = Room_Hooks;
    InstallFakeRoom();
    PerformEvent_OnUnhandled = [](ZqrQXLException* e) { Unhandled().push_back(e->what()); };
    Unhandled().clear();
    Object_InitTable();
    DispatchCounter = 0;
    Event_Depth = 0;
    GameData_SetFormatVersion(17);
  }

  void TearDown() override {
    // Instances go first, while the objects they refer to still exist.
    room_.FreeAll();
    InstanceList_Free(&Instance_ActivationChanged);
    InstanceList_Free(&Instance_ObjectChanged);
    InstanceList_Free(&Instance_DepthChanged);
    Instance_DestroyedCount = 0;
    ObjectLists_Free();
    Object_FreeAll();
    Code_FreeTable();
    Code_SetLinkRecord(nullptr);
    GameData_SetWalkImage(nullptr, 0);
    Room_Hooks = savedRoomHooks_;  // as found: registers may have filled entries later tests use
    Variable_Hooks.lookupId = nullptr;
    PerformEvent_OnUnhandled = &Exception_Unhandled;
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    GC_Shutdown();
    for (TestHandler& h : g_handlers) h = nullptr;
    g_room = nullptr;
    // SetUp starts the depth at 0, so an event entered but not left fails the test that caused it.
    EXPECT_EQ(Event_Depth, 0);
  }

  // Static so that the captureless callback in SetUp can reach it. It therefore outlives a test,
  // and SetUp clears it.
  static std::vector<std::string>& Unhandled() {
    static std::vector<std::string> messages;
    return messages;
  }

  // Builds the OBJT chunk, loads it and builds the event lists; returns
  // what the loader returned.
  bool Load(const std::vector<DataFileObjectDesc>& objects, int version = 17) {
    CDataFileWriter w;
    DataFileWrite_OBJT(w, version, objects);
    image_ = w.Finish();
    // Set before Object_Load, since the version decides which fields a record has.
    GameData_SetFormatVersion(version);
    GameData_SetWalkImage(image_.Data(), image_.Size());
    const uint32_t at = image_.ChunkData("OBJT");
    // The word just before the chunk data is the chunk's length.
    const bool ok = Object_Load(image_.Data() + at, image_.GetU32(at - 4), image_.Data());
    ObjectLists_Build();
    return ok;
  }

  CInstance* Spawn(int32_t object, float x = 0, float y = 0) {
    return Instance_CreateDepth(object, x, y, 0.0f, nullptr, nullptr);
  }

  // The events an instance receives, as "type:number" in order.
  std::vector<std::string> log_;
  void Log(const std::string& s) { log_.push_back(s); }

  FakeRoom room_;
  RoomHooks savedRoomHooks_{};
  DataFileImage image_;
  NameBinding* vars_[1] = {nullptr};
  NameBinding* fns_[1] = {nullptr};
  CompiledFunctionEntry functions_[kHandlerCount] = {};
  ScriptLinkRecord record_{};
  CConsoleCapture capture_;
};

// An event of the object table with code index `code` (a test handler).
inline DataFileObjectEventDesc Ev(int32_t type, int32_t number, int32_t code) {
  // Codes 0 to 15 pick a handler and -1 gives an event without code; the loader refuses other
  // values.
  DataFileObjectEventDesc e;
  e.type = type;
  e.number = number;
  e.codeIndex = code;
  return e;
}
