// Registration of the room area.
// Invariant: Room_Register installs each entry once, after the object and
// data areas have installed theirs; it fills only the Room_Hooks entries the
// room area answers, leaving the others to the areas that own them.
#include "engine/room/RoomRegister.h"

#include <cstring>

#include "engine/data/DataRegister.h"
#include "engine/data/GameSave.h"
#include "engine/object/Collision.h"
#include "engine/object/ObjectRegister.h"
#include "engine/object/TilemapCollision.h"
#include "engine/object/physics/Physics.h"
#include "engine/room/Background.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/room/LayerEffects.h"
#include "engine/room/Room.h"
#include "engine/room/RoomBuiltins.h"
#include "engine/room/RoomSwitch.h"
#include "engine/room/flex/FlexPanel.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/RunRegister.h"
#include "engine/run/VirtualKeys.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

namespace {

bool CurrentFields(RoomFields* out) {
  CRoom* room = Room_Current();
  if (!room) return false;
  out->caption = room->caption;
  out->width = &room->width;
  out->height = &room->height;
  out->persistent = &room->persistent;
  out->viewsEnabled = &room->viewsEnabled;
  out->views = room->views;
  out->firstInstance = room->active.head;
  out->instanceCount = room->active.count;
  out->firstDeactivated = room->deactivated.head;
  return true;
}

void SetCaption(const char* text) {
  CRoom* room = Room_Current();
  if (!room) return;
  delete[] room->caption;
  room->caption = nullptr;
  if (text) {
    const size_t n = strlen(text) + 1;
    room->caption = new char[n];
    memcpy(room->caption, text, n);
  }
}

// The header loader has read the id counters by the time it hands over the
// room order, so both are taken from the header here.
void LoadOrder(const int32_t* order, int32_t count) {
  Room_LoadOrder(order, count);
  Room_SetInstanceIdCounter(GameData_Header.lastInstanceId);
  Room_SetTileIdCounter(GameData_Header.lastTileId);
}

void InstallRoomHooks() {
  RoomHooks& h = Room_Hooks;
  h.current = &CurrentFields;
  h.setCaption = &SetCaption;
  h.roomIndex = [] { return Room_CurrentIndex(); };
  h.roomOrderFirst = &RoomOrder_First;
  h.roomOrderLast = &RoomOrder_Last;
  h.requestChange = &Room_RequestChange;  // writes to the variable room
  h.layerFindById = [](int32_t id) { return Layer_FindById(Room_Current(), id); };
  h.layerIsDynamic = [](const RoomLayer* layer) { return layer && layer->dynamic; };
  h.layerRemoveInstance = [](CInstance* instance) { Layer_RemoveInstance(Room_Current(), instance); };
  h.layerAddInstance = [](RoomLayer* layer, CInstance* instance) {
    Layer_AddInstance(Room_Current(), layer, instance);
  };
  h.layerFindByName = [](const char* name) { return Layer_FindByName(Room_Current(), name); };
  h.createInstance = [](int32_t objectIndex, float x, float y, RoomLayer* layer, float depth) -> CInstance* {
    CRoom* room = Room_Current();
    if (layer) return Room_CreateLayerInstance(room, x, y, layer, objectIndex);
    return Room_CreateInstanceAtDepth(room, x, y, depth, objectIndex);
  };
  h.nextInstanceId = &Room_NextInstanceId;
  h.addInstance = [](CInstance* instance) { Room_AddCopiedInstance(Room_Current(), instance); };
  h.applyActivationChanges = [] {
    if (CRoom* room = Room_Current()) room->ApplyActivationChanges();
  };
  h.applyDepthChange = [](CInstance* instance) { Layer_UpdateInstanceDepth(Room_Current(), instance); };
}

// The Game group with the room and game control bodies in place of their placeholders.
BuiltinGroupRegister g_gameBase = nullptr;
void GameGroupWithRooms() {
  if (g_gameBase) g_gameBase();
  RoomControl_BindBuiltins();
}

// The Resource group with the room asset bodies in place of their placeholders.
BuiltinGroupRegister g_resourceBeforeRooms = nullptr;
void ResourceGroupWithRooms() {
  if (g_resourceBeforeRooms) g_resourceBeforeRooms();
  RoomBuiltins_Bind();
  RoomInfo_Bind();
  LayerEffectBuiltins_Bind();
}

// What the frame loop and the start sequence ask of rooms.
void InstallFrameHooks() {
  RunHooks& h = Run_Hooks;
  h.roomStart = &Room_Start;
  h.roomEnd = &Room_End;
  h.roomSwitch = &Room_Switch;
  h.roomFreeRunning = &Room_FreeRunning;
  h.roomTableResize = &Room_GrowRunning;
  h.layersAnimate = [] {
    if (CRoom* room = Room_Current()) room->AnimateLayers();
  };
  h.roomRemoveMarked = [] {
    if (CRoom* room = Room_Current()) room->RemoveMarkedInstances(false);
  };
  h.roomHasPhysicsWorld = [] {
    CRoom* room = Room_Current();
    return room != nullptr && room->physicsWorld != nullptr;
  };
  h.physicsWorldUpdate = &PhysicsWorld_UpdateCurrent;
  h.roomCount = &Room_Count;
  h.roomFreeAll = &Room_FreeAll;
  RoomSwitch_Hooks.virtualKeysDeleteAll = &VirtualKey_DeleteAll;
}

// The room owns its physics world; the physics layer finds the current one here.
void InstallPhysicsWorldHooks() {
  RoomServiceHooks& r = RoomService_Hooks;
  r.physicsWorldCreate = [](CRoom*, float scale, int32_t fps) -> void* { return PhysicsWorld_Create(scale, fps); };
  r.physicsWorldSetGravity = [](void* world, float x, float y) {
    PhysicsWorld_SetGravity(static_cast<CRoomPhysicsWorld*>(world), x, y);
  };
  r.physicsWorldCopy = [](CRoom*, void* source) -> void* {
    return PhysicsWorld_Copy(static_cast<const CRoomPhysicsWorld*>(source));
  };
  r.physicsWorldFree = [](void* world) { PhysicsWorld_Free(static_cast<CRoomPhysicsWorld*>(world)); };
  RoomSwitch_Hooks.physicsFree = &Physics_DestroyInstanceBody;
  PhysicsService_Hooks.currentWorld = []() -> CRoomPhysicsWorld* {
    CRoom* room = Room_Current();
    return room ? static_cast<CRoomPhysicsWorld*>(room->physicsWorld) : nullptr;
  };
  // physics_world_create in a room without a world.
  PhysicsService_Hooks.setCurrentWorld = [](CRoomPhysicsWorld* world) {
    CRoom* room = Room_Current();
    if (!room) return false;
    if (room->physicsWorld) PhysicsWorld_Free(static_cast<CRoomPhysicsWorld*>(room->physicsWorld));
    room->physicsWorld = world;
    return true;
  };
}

// Tilemap elements as the collision queries read them: found in the layer
// functions' target room, positioned by their layer's offsets. The tileset
// and the global tile mask are the tileset code's to fill.
bool TilemapForCollision(int32_t id, TilemapView* out) {
  RoomLayer* layer = nullptr;
  LayerElement* e = Room_FindElement(Layer_GetTargetRoom(), id, &layer);
  if (!e || e->kind != ELEMENT_TILEMAP || !layer) return false;
  const uint32_t* cells = Tilemap_Cells(e);
  const TilemapElementData& t = e->tilemap;
  if (!cells || t.width <= 0 || t.height <= 0) return false;
  *out = TilemapView{t.tileset, t.x + layer->x, t.y + layer->y, t.width, t.height, t.frame,
                     cells, int64_t(t.width) * int64_t(t.height), t.mask};
  return true;
}

bool TilemapPosition(int32_t id, float* x, float* y) {
  LayerElement* e = Room_FindElement(Room_Current(), id, nullptr);
  if (!e || e->kind != ELEMENT_TILEMAP) return false;
  *x = e->tilemap.x;
  *y = e->tilemap.y;
  return true;
}

// Tilesets as collision queries and layer animation read them.
bool TilesetForCollision(int32_t index, TilesetView* out) {
  const CBackground* b = Background_Get(index);
  if (!b) return false;
  *out = TilesetView{b->tileWidth, b->tileHeight, b->framesPerTile, b->frameTable,
                     b->frameTable ? int64_t(b->tileCount) * b->framesPerTile : 0, -1};
  return true;
}

bool TilesetAnimation(int32_t index, double* frameTimeUs, int32_t* framesPerTile) {
  const CBackground* b = Background_Get(index);
  if (!b) return false;
  *frameTimeUs = double(b->frameLength);
  *framesPerTile = b->framesPerTile;
  return true;
}

}  // namespace

void Room_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Object_Register();
  Data_Register();
  Run_Register();
  InstallRoomHooks();
  InstallFrameHooks();
  g_gameBase = BuiltinGroup_Install(BUILTIN_GROUP_GAME, &GameGroupWithRooms);
  g_resourceBeforeRooms = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceGroupWithRooms);
  // The layer list belongs to the "Zelvon.." group; its bodies replace the
  // placeholders once the group is registered (and now, if it already is).
  ZelvonGroup_Hooks.bindLayerFunctions = &LayerFunctions_Bind;
  LayerFunctions_Bind();
  Misc_Hooks.registerFlexPanelGroup = &FlexPanel_RegisterBuiltins;
  GameData_Hooks.roomInit = &Room_InitTables;
  GameData_Hooks.roomOrderLoad = &LoadOrder;
  DataFile_SetChunkLoader(DataFile_Tag("ROOM"), &Room_LoadChunk);
  GameSave_Hooks.rooms = {&Room_WriteSaveSection, &Room_StageSaveSection, &Room_ApplySaveSection,
                          &Room_DiscardSaveSection};
  GameSave_Hooks.getHeader = &RoomSave_GetHeader;
  GameSave_Hooks.setHeader = &RoomSave_SetHeader;
  // The trees are the object area's; a rebuild reads the current room. The
  // drop before a large removal is left out: the rebuild starts from fresh
  // trees anyway, and instances leaving dropped trees would need care there.
  if (!RoomService_Hooks.collisionRebuild)
    RoomService_Hooks.collisionRebuild = [](CRoom* room) {
      if (room && room == Room_Current()) Collision_RebuildTrees(false);
    };
  DataFile_SetChunkLoader(DataFile_Tag("BGND"), &Background_LoadChunk);
  GameData_Hooks.backgroundFreeAll = &Background_FreeAll;
  GameData_Hooks.tilesetInitTextures = &Tileset_InitTextures;
  if (!RoomService_Hooks.tilesetInfo) RoomService_Hooks.tilesetInfo = &TilesetAnimation;
  Tilemap_Hooks.tileset = &TilesetForCollision;
  Tilemap_Hooks.globalTileMask = &Tile_GlobalMask;
  InstallPhysicsWorldHooks();
  Tilemap_Hooks.find = &TilemapForCollision;
  Tilemap_Hooks.elementPosition = &TilemapPosition;
  // The room's own asset tables: rooms and backgrounds (tile sets).
  AssetKindHooks& rooms = Asset_Hooks.kinds[ASSET_ROOM];
  rooms.find = &Room_FindByName;
  rooms.exists = &Room_Exists;
  rooms.name = [](int32_t index) { return Room_Exists(index) ? Room_GetName(index) : nullptr; };
  rooms.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    for (int32_t i = 0; i < Room_Count(); ++i)
      if (Room_Exists(i)) AssetIdList_Append(list, count, capacity, i);
  };
  AssetKindHooks& backgrounds = Asset_Hooks.kinds[ASSET_BACKGROUND];
  backgrounds.find = &Background_FindByName;
  backgrounds.exists = &Background_Exists;
  backgrounds.name = [](int32_t index) { return Background_Exists(index) ? Background_GetName(index) : nullptr; };
  backgrounds.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    for (int32_t i = 0; i < Background_Count(); ++i)
      if (Background_Exists(i)) AssetIdList_Append(list, count, capacity, i);
  };
  // The current room's instances, active or deactivated, until visit says stop.
  Asset_Hooks.forEachRoomInstance = [](bool deactivated, bool (*visit)(CInstance*, void*), void* user) {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* i = (deactivated ? room->deactivated : room->active).head; i != nullptr;) {
      CInstance* next = i->m_roomNext;
      if (visit(i, user)) return;
      i = next;
    }
  };
  // A read through `all` finds nothing while no room runs.
  Variable_Hooks.roomRunning = [] { return Room_Current() != nullptr; };
  RoomSwitch_Hooks.inputClear = &IO_Clear;
  // Layer animation paces by the game clock.
  RoomService_Hooks.gameFPS = [] { return GameClock_GetFPS(GameClock_Main()); };
  if (!Variable_Hooks.lookupId)
    Variable_Hooks.lookupId = [](int32_t id) -> ZqrObjectBase* { return InstanceIdMap_Find(id); };
}
