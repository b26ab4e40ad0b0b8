// The room tables: room assets by index with their names, the running rooms,
// the room order, the current room, the id counters and the instance id map.
// Invariants: the name table is exactly as long as the room table; a room
// replaced by Room_Assign is kept on a retired list until shutdown, because
// a running copy may still share its instance records.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/room/Room.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Instance.h"

// Holds the process-wide tables behind the room functions: assets and names in two vectors that
// share one index, running rooms under the same index, the play order, the current room and a map
// from instance id to instance. Lookups answer an index or id they do not know with null, -1 or a
// placeholder name. Table edits append, fill or replace assets, and Room_FreeAll takes everything
// down in a fixed order: running rooms, retired rooms, then the assets. The CRoom members defined
// here bring a record to its default values.
RoomServiceHooks RoomService_Hooks;

namespace {

std::vector<CRoom*> g_rooms;
std::vector<char*> g_names;
// Uses the same index as g_rooms but may be shorter; null means the room has no running copy.
std::vector<CRoom*> g_running;
std::vector<CRoom*> g_retired;
std::vector<int32_t> g_order;
CRoom* g_current = nullptr;
int32_t g_currentIndex = -1;
// The last id handed out, not the next one: after a counter of 100, Room_NextInstanceId returns
// 101.
uint32_t g_instanceIdCounter = 0;
uint32_t g_tileIdCounter = 0;
// The pointers are not owned. An instance has to leave the map before it is freed, because
// InstanceIdMap_SortedLive reads the flags of all entries.
std::unordered_map<int32_t, CInstance*> g_idMap;

void FreeName(char* name) {
  delete[] name;  // the table holds copies only
}

// Name and room go in at the same position, which keeps the two vectors aligned; number 7 gives
// the name "__newroom7".
void InsertNamed(int32_t at, CRoom* room, int32_t nameNumber) {
  char text[128];
  snprintf(text, sizeof(text), "__newroom%d", nameNumber);
  g_names.insert(g_names.begin() + at, Room_DuplicateText(text));
  g_rooms.insert(g_rooms.begin() + at, room);
}

}  // namespace

// The copy comes from new[], so it must be released with delete[]; null stays null.
char* Room_DuplicateText(const char* text) {
  if (!text) return nullptr;
  const size_t n = strlen(text) + 1;
  char* copy = new char[n];
  memcpy(copy, text, n);
  return copy;
}

// ---- the record -----------------------------------------------------------------------

CRoom::CRoom() {
  // The surface id has to be -1 before Reset runs, because Reset carries it over instead of
  // setting it.
  for (RoomView& v : views) {
    memset(&v, 0, sizeof(v));
    v.surfaceId = -1;
    v.camera = -1;
  }
  Reset();
}

CRoom::~CRoom() { Clear(); }

void CRoom::Reset() {
  FreeActiveInstances();
  FreeDeactivatedInstances();
  creationList.clear();
  Room_ClearLayers(this);
  sequenceElementIds.clear();
  delete[] caption;
  caption = nullptr;
  delete[] creationCodeText;
  creationCodeText = nullptr;
  // Only the pointer is dropped: unlike the two texts above, the code is not freed here.
  creationCode = nullptr;
  speed = 30;
  width = 640;
  height = 480;
  persistent = 0;
  backgroundColour = 0xC0C0C0;
  showBackgroundColour = true;
  viewsEnabled = 0;
  clearViewportBackground = false;
  clearDisplayBuffer = true;
  for (RoomView& v : views) {
    // Wiping the view would lose its surface, so the id is kept aside and put back; the camera
    // does go back to -1.
    const int32_t surface = v.surfaceId;
    v = RoomView{};
    v.visible = 0;
    v.wview = 640.0f;
    v.hview = 480.0f;
    v.wport = 640;
    v.hport = 480;
    v.hborder = 32;
    v.vborder = 32;
    v.hspeed = -1;
    v.vspeed = -1;
    v.object = -1;
    v.surfaceId = surface;
    v.camera = -1;
  }
  hasPhysicsWorld = false;
  gravityX = gravityY = 0;
  pixelsToMetres = 0.0f;
  if (RoomService_Hooks.collisionRebuild) RoomService_Hooks.collisionRebuild(this);
}

void CRoom::AddEffectLayerId(int32_t id) {
  if (std::find(effectLayerIds.begin(), effectLayerIds.end(), id) == effectLayerIds.end()) effectLayerIds.push_back(id);
}

namespace {
// The last id fills the gap, so order is not kept: removing 3 from {3, 5, 8} leaves {8, 5}. An
// absent id changes nothing.
void SwapRemove(std::vector<int32_t>* ids, int32_t id) {
  auto it = std::find(ids->begin(), ids->end(), id);
  if (it == ids->end()) return;
  *it = ids->back();
  ids->pop_back();
}
}  // namespace

void CRoom::RemoveEffectLayerId(int32_t id) { SwapRemove(&effectLayerIds, id); }
void CRoom::RemoveSequenceElementId(int32_t id) { SwapRemove(&sequenceElementIds, id); }

// ---- lookups ----------------------------------------------------------------------------

CRoom* Room_Get(int32_t index) {
  return (index >= 0 && index < int32_t(g_rooms.size())) ? g_rooms[size_t(index)] : nullptr;
}
bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }
int32_t Room_Count() { return int32_t(g_rooms.size()); }
// Counts filled slots, while Room_Count also includes the empty ones that Room_SetSlot can leave.
int32_t Room_CountUsed() {
  return int32_t(std::count_if(g_rooms.begin(), g_rooms.end(), [](CRoom* r) { return r != nullptr; }));
}

const char* Room_GetName(int32_t index) {
  if (!Room_Exists(index)) return "<undefined>";
  const char* name = g_names[size_t(index)];
  return name ? name : "<undefined>";
}

// Case matters, and the lowest index wins when two rooms share a name.
int32_t Room_FindByName(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_rooms.size(); ++i) {
    if (g_rooms[i] && g_names[i] && strcmp(g_names[i], name) == 0) return int32_t(i);
  }
  return -1;
}

// Appends to the list without clearing it first.
void Room_GetAllIndices(std::vector<int32_t>* out) {
  for (size_t i = 0; i < g_rooms.size(); ++i)
    if (g_rooms[i]) out->push_back(int32_t(i));
}

// Takes over the room, deletes the one it replaces and copies the name. Index 5 in a table of 3
// grows both vectors to 6 and leaves 3 and 4 empty.
void Room_SetSlot(int32_t index, CRoom* room, const char* name) {
  if (index < 0) return;
  if (index >= int32_t(g_rooms.size())) {
    g_rooms.resize(size_t(index) + 1, nullptr);
    g_names.resize(size_t(index) + 1, nullptr);
  }
  delete g_rooms[size_t(index)];
  g_rooms[size_t(index)] = room;
  FreeName(g_names[size_t(index)]);
  g_names[size_t(index)] = Room_DuplicateText(name);
}

// ---- table edits ---------------------------------------------------------------------------

int32_t Room_Add() {
  const int32_t n = int32_t(g_names.size());
  CRoom* room = new CRoom();
  // The record lives inside this vector and roomRecord points into it, so the vector must not be
  // resized afterwards.
  room->privateRecord.assign(ROOM_RECORD_SIZE, 0);
  DataFile_PutU32(room->privateRecord.data() + 16, 30);
  room->roomRecord = room->privateRecord.data();
  room->ownsRecord = true;
  InsertNamed(n, room, n);
  return n;
}

int32_t Room_Duplicate(int32_t source) {
  // This points at the room itself, not at its table slot, so it stays valid when InsertNamed
  // makes the vector grow.
  CRoom* from = Room_Get(source);
  if (!from) return -1;
  const int32_t n = int32_t(g_rooms.size());
  CRoom* room = new CRoom();
  room->ownsRecord = true;
  InsertNamed(n, room, n);
  room->CopyFrom(from, false, false);
  for (RoomView& v : room->views) {
    if (v.camera != -1 && RoomService_Hooks.cameraClearRoomCopy) RoomService_Hooks.cameraClearRoomCopy(v.camera);
  }
  return n;
}

// The target keeps its index and name; only its contents are replaced.
bool Room_Assign(int32_t target, int32_t source) {
  CRoom* from = Room_Get(source);
  if (!Room_Get(target) || !from) return false;
  // Retiring instead of deleting also keeps the source readable when source and target are the
  // same room.
  g_retired.push_back(g_rooms[size_t(target)]);
  CRoom* room = new CRoom();
  g_rooms[size_t(target)] = room;
  room->CopyFrom(from, false, true);
  return true;
}

// ---- the order -------------------------------------------------------------------------------

void Room_LoadOrder(const int32_t* order, int32_t count) { g_order.assign(order, order + std::max(count, 0)); }
int32_t RoomOrder_Count() { return int32_t(g_order.size()); }
int32_t RoomOrder_First() { return g_order.empty() ? -1 : g_order.front(); }
int32_t RoomOrder_Last() { return g_order.empty() ? -1 : g_order.back(); }

// Searches from the back, skipping the last entry, which has no successor. With the order {4, 7,
// 4, 9} the room after 4 is 9, not 7.
int32_t RoomOrder_Next(int32_t index) {
  const int32_t n = int32_t(g_order.size());
  if (n < 2) return -1;
  for (int32_t i = n - 2; i >= 0; --i)
    if (g_order[size_t(i)] == index) return g_order[size_t(i) + 1];
  return -1;
}

// Searches from the front, starting at the second entry: in {4, 7, 4, 9} the room before 4 is 7.
int32_t RoomOrder_Previous(int32_t index) {
  const int32_t n = int32_t(g_order.size());
  if (n < 2) return -1;
  for (int32_t i = 1; i < n; ++i)
    if (g_order[size_t(i)] == index) return g_order[size_t(i) - 1];
  return -1;
}

bool Room_Prepare() { return true; }

void Room_InitTables() {
  for (CRoom* r : g_rooms) delete r;
  for (char* n : g_names) FreeName(n);
  g_rooms.clear();
  g_names.clear();
  g_order.clear();
}

void Room_FreeAll() {
  g_current = nullptr;
  g_currentIndex = -1;
  for (CRoom*& r : g_running) {
    // A slot may hold the asset itself; that one is left to Room_InitTables, or it would be
    // deleted twice.
    if (std::find(g_rooms.begin(), g_rooms.end(), r) == g_rooms.end()) delete r;
    r = nullptr;
  }
  g_running.clear();
  // Running copies that share records are gone: the retired rooms can go.
  for (CRoom* r : g_retired) delete r;
  g_retired.clear();
  Room_InitTables();
}

// ---- current and running rooms ----------------------------------------------------------------

CRoom* Room_Current() { return g_current; }
int32_t Room_CurrentIndex() { return g_currentIndex; }
// Room and index are stored as given. Room_End passes null with the old index, so the index can
// still name the room just left.
void Room_SetCurrent(CRoom* room, int32_t index) {
  g_current = room;
  g_currentIndex = index;
}
CRoom* Room_GetRunning(int32_t index) {
  return (index >= 0 && index < int32_t(g_running.size())) ? g_running[size_t(index)] : nullptr;
}
// The earlier pointer is overwritten, not deleted; its room stays the caller's concern.
void Room_SetRunning(int32_t index, CRoom* room) {
  if (index < 0) return;
  if (index >= int32_t(g_running.size())) g_running.resize(size_t(index) + 1, nullptr);
  g_running[size_t(index)] = room;
}

int32_t Room_RunningCount() { return int32_t(g_running.size()); }
// Shrinking drops the pointers past the new end without deleting their rooms, whereas
// Room_GrowRunning never shrinks.
void Room_SetRunningCount(int32_t count) { g_running.resize(size_t(std::max(count, 0)), nullptr); }
void Room_GrowRunning(int32_t count) {
  if (count > int32_t(g_running.size())) g_running.resize(size_t(count), nullptr);
}

// ---- counters ---------------------------------------------------------------------------------

void Room_SetInstanceIdCounter(uint32_t n) { g_instanceIdCounter = n; }
void Room_SetTileIdCounter(uint32_t n) { g_tileIdCounter = n; }
int32_t Room_NextInstanceId() { return int32_t(++g_instanceIdCounter); }
int32_t Room_InstanceIdCounter() { return int32_t(g_instanceIdCounter); }
int32_t Room_TileIdCounter() { return int32_t(g_tileIdCounter); }

// ---- the instance id map ------------------------------------------------------------------------

void InstanceIdMap_Add(CInstance* instance) {
  // A second instance with the same id replaces the first, which is why Room_End compares the
  // pointer before it removes an id.
  if (instance) g_idMap[instance->m_id] = instance;
}
void InstanceIdMap_Remove(int32_t id) { g_idMap.erase(id); }
CInstance* InstanceIdMap_Find(int32_t id) {
  auto it = g_idMap.find(id);
  return it == g_idMap.end() ? nullptr : it->second;
}
int32_t InstanceIdMap_Count() { return int32_t(g_idMap.size()); }
std::vector<CInstance*> InstanceIdMap_SortedLive() {
  std::vector<CInstance*> out;
  out.reserve(g_idMap.size());
  for (auto& [id, instance] : g_idMap)
    if (!(instance->m_instanceFlags & INSTANCE_DESTROYED)) out.push_back(instance);
  // The map has no order of its own; sorting by id makes the result repeatable.
  std::sort(out.begin(), out.end(), [](CInstance* a, CInstance* b) { return a->m_id < b->m_id; });
  return out;
}
void InstanceIdMap_Clear() { g_idMap.clear(); }
