// Rooms: the room record, its layers and elements, the room tables and the
// services the room asks of areas built after it.
// Texts read from the data image are used in place and never freed; each
// text a room record owns says so (ownsName, ownsText), so that freeing does
// not depend on which image is the run's.
// Invariants: a room's layer list is sorted by depth (equal depths keep the
// order they were added in) and every layer of the list is in the layer map;
// every element of a layer is in the element map, instance elements also in
// the instance-element map under their instance id; an instance is in at
// most one of the two instance lists of at most one room. Element ids and
// run-time layer ids are never reused within a run.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/script/RoomHooks.h"
#include "engine/value/RValue.h"

class CInstance;
class CCode;
class CRoom;
class RoomLayer;
class Layer_GCProxy;

using RoomView = RoomViewRecord;

// ---- elements ---------------------------------------------------------------------

enum LayerElementKind : uint32_t {
  ELEMENT_BACKGROUND = 1,
  ELEMENT_INSTANCE = 2,
  ELEMENT_TILE_LIST = 3,
  ELEMENT_SPRITE = 4,
  ELEMENT_TILEMAP = 5,
  ELEMENT_PARTICLE = 6,
  ELEMENT_TILE = 7,
  ELEMENT_SEQUENCE = 8,
  ELEMENT_TEXT = 9,
};

struct BackgroundData {
  bool visible = true;
  bool foreground = false;
  int32_t sprite = -1;
  bool htiled = false;
  bool vtiled = false;
  float xscale = 1.0f;
  float yscale = 1.0f;
  bool stretch = false;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
  float imageIndex = 0.0f;
  float imageSpeed = 0.0f;
  int32_t speedType = 0;

  // The background's fields in the saved-room record's order.
  void WriteState(class IBuffer* buffer) const;
};

// One tile of a legacy tile list: what the tile-list drawing reads.
struct LegacyTile {
  bool visible = true;
  int32_t sprite = -1;
  float x = 0.0f, y = 0.0f;
  int32_t left = 0, top = 0, width = 0, height = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
};

struct SpriteElementData {
  int32_t sprite = -1;
  float sequencePosition = 0.0f;
  float sequenceDirection = 1.0f;
  float imageIndex = 0.0f;
  float imageSpeed = 1.0f;
  int32_t speedType = 0;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0.0f;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1.0f;
  float x = 0.0f, y = 0.0f;
};

struct TilemapElementData {
  int32_t tileset = -1;
  float x = 0.0f, y = 0.0f;
  int32_t width = 0, height = 0;
  float frame = 0.0f;
  uint32_t* cells = nullptr;        // expanded, owned; null while packed
  const uint8_t* packed = nullptr;  // run-length cells in the data image
  uint32_t packedSize = 0;          // bytes readable from packed
  uint32_t mask = 0x7FFFFFFF;
};

struct ParticleElementData {
  int32_t systemInstance = -1;
  int32_t systemAsset = -1;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0.0f;
  uint32_t blend = 0x00FFFFFF;
  float alpha = 1.0f;
  float x = 0.0f, y = 0.0f;
};

struct TileElementData {
  bool visible = false;
  int32_t sprite = -1;
  float x = 0.0f, y = 0.0f;
  int32_t width = 0, height = 0;
  float xscale = 1.0f, yscale = 1.0f;
  float rotation = 0.0f;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1.0f;
  int32_t left = 0, top = 0;
};

struct SequenceElementData {
  int32_t sequence = -1;
  int32_t instance = -1;
  float speedScale = 1.0f;
  int32_t speedType = 0;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0.0f;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1.0f;
  float x = 0.0f, y = 0.0f;
  float headPosition = 0.0f;
  // Properties set since the sequence's last update (bit 8 angle, 14
  // position, 15 scale, 48 head position); any bit forces an evaluation.
  uint64_t changedMask = 0;
};

struct TextElementData {
  float x = 0.0f, y = 0.0f;
  int32_t font = -1;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0.0f;
  uint32_t blend = 0x00FFFFFF;
  float alpha = 1.0f;
  float xorigin = 0.0f, yorigin = 0.0f;
  const char* text = nullptr;  // in the data image unless ownsText
  bool ownsText = false;
  uint32_t alignment = 0;
  float charSpacing = 0.0f, lineSpacing = 0.0f;
  float frameWidth = -1.0f, frameHeight = -1.0f;
  bool wrap = false;
};

// The common header and, after it, the fields of every kind (only those of
// `kind` mean anything).
struct LayerElement {
  uint32_t kind = 0;
  int32_t id = -1;
  bool setUp = false;
  const char* name = nullptr;  // in the data image unless ownsName
  bool ownsName = false;       // a saved room's tilemap names are copies
  RoomLayer* layer = nullptr;
  LayerElement* next = nullptr;
  LayerElement* previous = nullptr;

  BackgroundData* background = nullptr;  // kind 1, owned
  int32_t instanceId = -1;               // kind 2
  CInstance* instance = nullptr;
  std::vector<LegacyTile>* tileSource = nullptr;  // kind 3, owned
  std::vector<LegacyTile>* tileBlocks = nullptr;  // kind 3 set up, owned
  SpriteElementData sprite;
  TilemapElementData tilemap;
  ParticleElementData particle;
  TileElementData tile;
  SequenceElementData sequence;
  TextElementData text;
};

// A new element of a kind with its defaults; ids are given on insertion.
LayerElement* LayerElement_New(uint32_t kind);
// Frees what an element owns and the element (it must be in no list).
void LayerElement_Delete(LayerElement* element);

// ---- layers ------------------------------------------------------------------------

struct LayerEffectParam {
  char* name = nullptr;
  int32_t kind = 0;  // 1 floats, 2 int32s, 3 bytes, 4 texts
  int32_t count = 0;
  void* values = nullptr;  // count floats / int32s / bytes, or count owned texts
};

struct LayerEffectInfo {
  char* typeName = nullptr;
  int32_t paramCount = 0;
  LayerEffectParam* params = nullptr;
  bool affectsSingleLayer = true;
};
LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* info);
void LayerEffectInfo_Free(LayerEffectInfo* info);

constexpr int32_t LAYER_GUI_ORDINARY = 1;
constexpr int32_t LAYER_GUI = 2;
constexpr int32_t LAYER_GUI_OVER_GUI = 4;

class RoomLayer {
 public:
  RoomLayer();
  ~RoomLayer();
  RoomLayer(const RoomLayer&) = delete;
  RoomLayer& operator=(const RoomLayer&) = delete;

  int32_t id = -1;
  int32_t depth = 0;
  float x = 0.0f, y = 0.0f;
  float hspeed = 0.0f, vspeed = 0.0f;
  bool visible = true;
  bool destroying = false;
  bool dynamic = false;
  int32_t guiKind = LAYER_GUI_ORDINARY;
  const char* name = nullptr;  // in the data image unless ownsName
  bool ownsName = false;
  RValue beginScript;
  RValue endScript;
  bool effectEnabled = true;
  bool effectRequested = true;
  RValue effect;
  LayerEffectInfo* effectInfo = nullptr;
  int32_t shader = -1;
  // The particle system the legacy effects made for this layer (-1: none; a
  // value naming no live system on this layer means none).
  int32_t effectSystem = -1;
  // Made on the first object value stored in a script or the effect, so
  // that the collector sees those values; detached when the layer goes.
  Layer_GCProxy* gcProxy = nullptr;
  // The view state a GUI layer (kind 2) changes while it is drawn.
  RoomView savedView{};
  int32_t savedViewport[4] = {0, 0, 0, 0};
  int32_t savedCamera = -1;
  LayerElement* first = nullptr;
  LayerElement* last = nullptr;
  int32_t count = 0;
  RoomLayer* next = nullptr;
  RoomLayer* previous = nullptr;
};

// ---- the room ----------------------------------------------------------------------

constexpr int32_t ROOM_RECORD_SIZE = 96;
constexpr int32_t ROOM_INSTANCE_RECORD_SIZE = 48;
constexpr int32_t ROOM_VIEW_RECORD_SIZE = 56;

struct RoomInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
};

class CRoom {
 public:
  CRoom();
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Every field back to its default: frees both instance lists, the creation
  // list and the layers; the views keep their surface.
  void Reset();
  // Clean Up for the room's instances, then frees everything it owns.
  void Clear();
  void CopyFrom(CRoom* source, bool resetFirst, bool createInstances);
  // Writes the saved-game record of the running room: its fields, views,
  // layers and both instance lists. A room with a physics world raises an
  // error once the record (which lacks the physics state) is complete.
  void WriteState(class IBuffer* buffer) { WriteState(buffer, true); }
  // The same; raisePhysicsError false leaves the physics error to a caller
  // that writes several rooms and raises once all are written.
  void WriteState(class IBuffer* buffer, bool raisePhysicsError);
  // Reads a record WriteState wrote into this freshly made room: the
  // instances are read unlinked (outside the id map, object lists and
  // layers), so a room that is dropped touches no running state. False, with
  // part of the record read, when the bytes are not a whole record: the
  // caller drops the room (Reset, then delete) and refuses the save.
  bool ReadState(class IBuffer* buffer);

  void AddEffectLayerId(int32_t id);
  void RemoveEffectLayerId(int32_t id);
  void ClearEffectLayerIds() { effectLayerIds.clear(); }
  void AddSequenceElementId(int32_t id) { sequenceElementIds.push_back(id); }
  void RemoveSequenceElementId(int32_t id);

  // Instance lists.
  void AppendActive(CInstance* instance);
  void RemoveInstance(CInstance* instance, bool release, bool offLayer, bool mustBeListed);
  void DetachInstance(CInstance* instance, bool offLayer) { RemoveInstance(instance, false, offLayer, true); }
  void UnlinkInstance(CInstance* instance);
  void ApplyActivationChanges();
  void RemoveMarkedInstances(bool forced);
  void RunPersistentCleanUp();
  void FreeActiveInstances();
  void FreeDeactivatedInstances();
  void FreeManagedInstances();
  void AnimateLayers();

  char* caption = nullptr;
  int32_t speed = 30;
  int32_t width = 640;
  int32_t height = 480;
  int32_t persistent = 0;  // 0 or 1 (the room variables write it as an int)
  uint32_t backgroundColour = 0xC0C0C0;
  bool showBackgroundColour = true;
  uint8_t viewsEnabled = 0;
  bool clearViewportBackground = false;
  bool clearDisplayBuffer = true;
  RoomView views[ROOM_VIEW_COUNT];
  char* creationCodeText = nullptr;
  CCode* creationCode = nullptr;
  bool hasPhysicsWorld = false;
  int32_t gravityX = 0, gravityY = 0;
  float pixelsToMetres = 0.0f;
  RoomInstanceList active;
  RoomInstanceList deactivated;
  std::vector<int32_t> creationList;
  uint8_t* roomRecord = nullptr;
  uint8_t* chunkRecord = nullptr;
  void* physicsWorld = nullptr;
  // Pointers to the 48-byte instance records (in the data image, or in
  // privateRecords for a duplicate).
  std::vector<uint8_t*>* instanceRecords = nullptr;
  bool instanceRecordsOwned = false;
  char* name = nullptr;
  bool ownsRecord = false;
  std::vector<uint8_t> privateRecord;
  std::vector<uint8_t> privateInstanceRecords;

  RoomLayer* firstLayer = nullptr;
  RoomLayer* lastLayer = nullptr;
  int32_t layerCount = 0;
  std::unordered_map<int32_t, RoomLayer*> layerMap;
  std::unordered_map<int32_t, LayerElement*> elementMap;
  std::unordered_map<int32_t, LayerElement*> instanceElementMap;
  LayerElement* cachedElement = nullptr;
  std::vector<int32_t> sequenceElementIds;
  std::vector<int32_t> effectLayerIds;

 private:
  void FreeList(RoomInstanceList* list, bool managedOnly, bool pendingLists);
};

// Pointers of the instance lists (m_roomNext / m_roomPrevious).
void RoomList_Append(RoomInstanceList* list, CInstance* instance);
void RoomList_Unlink(RoomInstanceList* list, CInstance* instance);
bool RoomList_Contains(const RoomInstanceList* list, const CInstance* instance);

// A new[] copy of a text (null for null), freed with delete[].
char* Room_DuplicateText(const char* text);

// ---- the room tables -------------------------------------------------------------------

CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
int32_t Room_Count();
int32_t Room_CountUsed();
const char* Room_GetName(int32_t index);
int32_t Room_FindByName(const char* name);
void Room_GetAllIndices(std::vector<int32_t>* out);
int32_t Room_Add();
int32_t Room_Duplicate(int32_t source);
bool Room_Assign(int32_t target, int32_t source);
int32_t RoomOrder_First();
int32_t RoomOrder_Last();
int32_t RoomOrder_Next(int32_t index);
int32_t RoomOrder_Previous(int32_t index);
bool Room_Prepare();
void Room_InitTables();
void Room_FreeAll();
void Room_LoadOrder(const int32_t* order, int32_t count);
int32_t RoomOrder_Count();

// Stores a room loaded or made elsewhere in slot index (tests and the loader).
void Room_SetSlot(int32_t index, CRoom* room, const char* name);

// The current room and the running-room table.
CRoom* Room_Current();
int32_t Room_CurrentIndex();
void Room_SetCurrent(CRoom* room, int32_t index);
CRoom* Room_GetRunning(int32_t index);
// Stores a running room in slot index (growing the table); the previous
// occupant is not freed.
void Room_SetRunning(int32_t index, CRoom* room);
// Slots of the running-room table; growing never drops a running room.
int32_t Room_RunningCount();
void Room_GrowRunning(int32_t count);
// Sets the slot count; rooms in dropped slots must have been taken out.
void Room_SetRunningCount(int32_t count);

// Id counters (the header sets them): each new id is the counter plus one.
void Room_SetInstanceIdCounter(uint32_t n);
void Room_SetTileIdCounter(uint32_t n);
int32_t Room_NextInstanceId();
int32_t Room_InstanceIdCounter();
int32_t Room_TileIdCounter();

// ---- the instance id map ----------------------------------------------------------------

void InstanceIdMap_Add(CInstance* instance);
void InstanceIdMap_Remove(int32_t id);
CInstance* InstanceIdMap_Find(int32_t id);
int32_t InstanceIdMap_Count();
// Live instances in ascending id.
std::vector<CInstance*> InstanceIdMap_SortedLive();
void InstanceIdMap_Clear();

// ---- instances entering a room ---------------------------------------------------------

CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex);
CInstance* Room_CreateInstanceAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex);
CInstance* Room_CreateLayerInstance(CRoom* room, float x, float y, RoomLayer* layer, int32_t objectIndex);
void Room_AddCopiedInstance(CRoom* room, CInstance* instance);
// Room start: a persistent instance carried from the last room joins this
// one (flagged 0x100, at the head of the active list) on the layer named
// layerName, made at its depth when missing; no name: no layer. When the
// room still holds an instance of that id, that one takes the carried state
// and the carried record is released.
void Room_AddCarriedInstance(CRoom* room, CInstance* held, const char* layerName);
// Every instance of the carry-over list in order; the list is emptied.
void Room_AddCarriedInstances(CRoom* room);
// Frees an instance that is in no list: the collector's when it is on,
// otherwise at once.
void Room_ReleaseInstance(CInstance* instance);
// Counters of the end-of-step removal.
extern int32_t Room_DeferredDestroyCount;

// ---- layers and elements ----------------------------------------------------------------

// GUI kind of a layer name: 4 with "gui_gui_layer", 2 with "gui_layer",
// else 1 (case counts).
int32_t Layer_GuiKindOfName(const char* name);

RoomLayer* Layer_FindById(CRoom* room, int32_t id);
RoomLayer* Layer_FindByName(CRoom* room, const char* name);
RoomLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
LayerElement* Room_FindElement(CRoom* room, int32_t id, RoomLayer** layerOut);
int32_t Room_GetInstanceLayerId(CRoom* room, int32_t instanceId);

RoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
RoomLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
void Layer_Destroy(CRoom* room, int32_t layerId);
// Links a layer into the depth-sorted list and the layer map.
void Room_LinkLayer(CRoom* room, RoomLayer* layer);
// The links alone (count and map untouched): after `after`, null at the front.
void Room_AttachLayerAfter(CRoom* room, RoomLayer* after, RoomLayer* layer);
void Room_DetachLayer(CRoom* room, RoomLayer* layer);
void Room_UnlinkLayer(CRoom* room, RoomLayer* layer);
// Frees what a layer owns (not its elements) and the layer.
void RoomLayer_Free(RoomLayer* layer);

int32_t Layer_AddElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool start);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, LayerElement* element, bool start, bool useDynamic);
void Room_InsertElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool append);
void Room_RemoveElement(CRoom* room, int32_t id, bool removeEmptyDynamic, bool destroyInstance);
void Room_FreeElement(CRoom* room, RoomLayer* layer, LayerElement* element, bool destroyInstance);
void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance);
// Unlinks an element from its layer's list (count kept in step).
void Layer_UnlinkElement(RoomLayer* layer, LayerElement* element);

// Layer ids: the largest one of the game data, the last one made at run time.
int32_t Layer_FileMaxId();
void Layer_RaiseFileMaxId(int32_t id);
int32_t Layer_NextRuntimeId();
// A layer id taken from outside (a saved room): later run-time ids go above it.
void Layer_ReserveRuntimeId(int32_t id);
int32_t LayerElement_NextId();

// Cell arrays hold at most this many words, so that width x height never
// overflows the index arithmetic of the readers.
constexpr int64_t TILEMAP_MAX_CELLS = INT32_MAX;
// Neither size negative and the cell count within TILEMAP_MAX_CELLS.
bool Tilemap_SizeAllowed(int64_t width, int64_t height);
// Sizes below 1 become 1; false (nothing changed) when the new size is refused.
bool Tilemap_Resize(LayerElement* tilemap, int32_t width, int32_t height);
// The expanded cells (expanding the packed form on first use); null when
// the tilemap has no cells.
uint32_t* Tilemap_Cells(LayerElement* tilemap);
// Expands run-length cells from at most sourceSize bytes into exactly count
// words; returns the words the stream produced.
int32_t Tilemap_ExpandRLE(const uint8_t* source, uint32_t sourceSize, uint32_t* destination, int32_t count);

// ---- instances on layers, set-up, room start and end ----------------------------------------

void Layer_AddInstanceToRoom(CRoom* room, CInstance* instance);
void Layer_AddInstance(CRoom* room, RoomLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, RoomLayer* layer, CInstance* instance);
// Follows a depth change of an instance on a layer: a small change of an
// instance alone on a dynamic layer moves the layer, any other change moves
// the instance to the dynamic layer of its new depth.
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
// Moves a layer to a new depth: before the layers of that depth when the
// depth falls, after them when it rises; with merge, a dynamic layer that
// meets another dynamic layer of its new depth is merged into it.
void Layer_SetDepth(CRoom* room, RoomLayer* layer, int32_t depth, bool merge);
void LayerElement_Start(CRoom* room, RoomLayer* layer, LayerElement* element);
void LayerElement_Stop(CRoom* room, LayerElement* element);
void Room_StartLayers(CRoom* room);
void Room_StopLayers(CRoom* room);
void Room_ClearLayers(CRoom* room);
void Room_CopyLayers(CRoom* destination, CRoom* source);

// Checks the instance-on-layer invariant of a room; false (with the reason)
// when it does not hold.
bool Room_ValidateLayers(CRoom* room, const char** reason);

// ---- the ROOM chunk -------------------------------------------------------------------------

bool Room_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);

// ---- saved rooms ------------------------------------------------------------------------------

class IBuffer;
// Reads one saved layer and its elements from the buffer's position. With a
// room the layer is linked into it (its elements set up when the room is the
// current one) and returned; without one everything read is dropped (null).
// intact (when given) is false when the bytes were not a whole record: a read
// past the end, a missing name or a count the buffer cannot hold. Callers that
// must refuse a damaged save read into a room they can drop.
RoomLayer* Room_ReadLayerState(CRoom* room, IBuffer* buffer, bool* intact = nullptr);
// One view of a saved room: the view rectangle is stored as integers.
void RoomView_WriteState(const RoomView* view, IBuffer* buffer);
bool RoomView_ReadState(RoomView* view, IBuffer* buffer);  // false past the end
// Writes the layer and its background, tilemap, sprite and tile elements in
// the form Room_ReadLayerState reads; other kinds of element are not saved.
void Layer_WriteState(RoomLayer* layer, IBuffer* buffer);

// The rooms section of a saved game: slot count, the two id counters, then a
// presence flag and a room record per slot of the running-room table. Stage
// reads every room into new rooms (null when the bytes are not a whole
// section) without touching the running game; Apply swaps the staged rooms
// in and links the current room's instances; Discard drops a stage.
void Room_WriteSaveSection(IBuffer* buffer);
void* Room_StageSaveSection(IBuffer* buffer);
void Room_ApplySaveSection(void* staged);
void Room_DiscardSaveSection(void* staged);
// The saved game's header: the built-in game state (room index, pending
// room, score, lives, health, captions, cursor, draw events).
struct GameSaveHeader;
void RoomSave_GetHeader(GameSaveHeader* out);
void RoomSave_SetHeader(const GameSaveHeader& header);

// ---- services of areas built later --------------------------------------------------------------

struct RoomServiceHooks {
  // Cameras: made from a view record, cloned for a room copy (marked as a
  // room copy), whether one exists, and clearing the room-copy mark.
  int32_t (*cameraCreateFromView)(const RoomView* view);
  int32_t (*cameraClone)(int32_t camera);
  bool (*cameraExists)(int32_t camera);
  void (*cameraClearRoomCopy)(int32_t camera);
  // After the last room: new cameras are searched from the last one made.
  void (*cameraSetSearchStart)();
  // Physics worlds.
  void* (*physicsWorldCreate)(CRoom* room, float pixelsToMetres, int32_t fps);
  void (*physicsWorldSetGravity)(void* world, float x, float y);
  void* (*physicsWorldCopy)(CRoom* room, void* source);
  void (*physicsWorldFree)(void* world);
  // Collision trees of the room: dropped, and rebuilt from the room.
  void (*collisionDropTrees)();
  void (*collisionRebuild)(CRoom* room);
  // Rollback frames (empty: 0).
  int64_t (*rollbackConfirmedFrame)();
  int64_t (*rollbackCurrentFrame)();
  // The game clock's frames per second.
  double (*gameFPS)();
  // Sprite-driven sprite elements: advances a sprite element whose sprite
  // is driven by a sequence (true when it was one).
  bool (*spriteSequenceStep)(LayerElement* element, double fps);
  // A sprite's playback speed and its type (1: frames per game frame,
  // otherwise frames per second); false when unknown.
  bool (*spritePlayback)(int32_t sprite, float* speed, int32_t* type);
  // draw_tile and draw_tilemap: the renderer's single-tile and tilemap
  // drawing (false: nothing drawn) and its current drawing depth.
  bool (*drawTile)(int32_t tileset, uint32_t word, float frame, float x, float y, float depth);
  void (*drawTilemap)(LayerElement* tilemap, float x, float y, float depth);
  float (*drawDepth)();
  // The number of font slots (font arguments are checked against it).
  int32_t (*fontCount)();
  // A sprite's frame count (0 when it does not exist).
  int32_t (*spriteFrameCount)(int32_t sprite);
  // Tilesets: frame time in microseconds and frames per tile.
  bool (*tilesetInfo)(int32_t tileset, double* frameTimeUs, int32_t* framesPerTile);
  // Sequences and particles of elements.
  int32_t (*sequenceInstanceCreate)(CRoom* room, LayerElement* element);  // -1: none
  void (*sequenceInstanceFree)(int32_t instance);
  // A room record's legacy sequence list: an int32 count and that many
  // sequence indexes, checked to lie inside the image.
  void (*sequenceListLoad)(CRoom* room, const uint8_t* list);
  void (*particleSystemCreate)(CRoom* room, RoomLayer* layer, LayerElement* element);
  bool (*particleAssetExists)(int32_t asset);
  // Frames per second of the header (physics worlds).
  int32_t (*headerFPS)();
  // Sprites whose frames come from a sequence: the keyframe count of the
  // sprite-frames track (0: an ordinary sprite or no sprite) and keyframe
  // k's start and length.
  int32_t (*spriteFrameKeyframeCount)(int32_t sprite);
  bool (*spriteFrameKeyframe)(int32_t sprite, int32_t k, float* start, float* length);
  // GUI layers: the view record being drawn (null: none), the viewport,
  // the active camera, the view scales, and the camera calls of the GUI
  // hooks (begin script and apply; the 2D rectangle of the GUI pass).
  RoomView* (*currentView)();
  void (*getViewport)(int32_t out[4]);
  void (*setViewport)(int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t (*activeCamera)();
  void (*setActiveCamera)(int32_t camera);
  void (*viewScale)(float* x, float* y);
  void (*cameraBeginAndApply)(int32_t camera);
  void (*setViewCached)(float x, float y, float width, float height, float angle);
};
extern RoomServiceHooks RoomService_Hooks;
