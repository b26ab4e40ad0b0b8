// Layers and their elements: creation, lookup, insertion order, removal and
// the id counters.
// Invariants: an element's place in its layer follows Room_InsertElement
// (active instance elements first, latest first; elements of instances on the
// deactivated list last; other elements right after the leading instance
// run); the element cache is cleared whenever its element leaves the room.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/object/InstanceLifecycle.h"
#include "engine/platform/Console.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/Room.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

// Ids start at 0 and run on across rooms, since this counter belongs to no room. Loaded and
// runtime elements draw from it alike.
int32_t g_elementIdCounter = 0;
// Highest layer id taken from the file so far. Runtime ids start above it, so that a layer made in
// play does not share an id with a loaded one.
int32_t g_fileMaxLayerId = 0;
int32_t g_lastRuntimeLayerId = 0;

}  // namespace

// ---- records ------------------------------------------------------------------------------

LayerElement* LayerElement_New(uint32_t kind) {
  // Sets only the kind. The caller fills the data that goes with that kind and gives the id before
  // inserting, because the room's map is keyed by it.
  auto* e = new LayerElement();
  e->kind = kind;
  return e;
}

// Frees the element and what it owns but touches no list, map or cache, so it must be unlinked and
// forgotten by the room first. Names and texts go only when their ownership flag is set, because
// the loader stores pointers into the file image there. The packed tile data is left alone for the
// same reason.
void LayerElement_Delete(LayerElement* e) {
  if (!e) return;
  delete e->background;
  delete e->tileSource;
  delete e->tileBlocks;
  delete[] e->tilemap.cells;
  if (e->kind == ELEMENT_TEXT && e->text.ownsText) delete[] e->text.text;
  if (e->ownsName) delete[] e->name;
  delete e;
}

// All three values get a valid state here because the destructor hands each of them to
// RValue_Free.
RoomLayer::RoomLayer() {
  RValue_InitReal(&beginScript, -1.0);
  RValue_InitReal(&endScript, -1.0);
  effect.i64 = 0;
  effect.kind = VALUE_UNDEFINED;
  effect.flags = 0;
}

// Elements are not freed here. Layer_Destroy empties the list before it deletes the layer.
RoomLayer::~RoomLayer() {
  Layer_GCProxy_Detach(gcProxy);
  if (ownsName) delete[] name;
  LayerEffectInfo_Free(effectInfo);
  RValue_Free(&beginScript);
  RValue_Free(&endScript);
  RValue_Free(&effect);
}

void RoomLayer_Free(RoomLayer* layer) { delete layer; }

// Makes a deep copy: the result shares no memory with the source, so each of the two is released
// by its own LayerEffectInfo_Free. Null gives null.
LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* info) {
  if (!info) return nullptr;
  auto* copy = new LayerEffectInfo();
  copy->typeName = Room_DuplicateText(info->typeName);
  copy->paramCount = info->paramCount;
  copy->affectsSingleLayer = info->affectsSingleLayer;
  copy->params = info->paramCount > 0 ? new LayerEffectParam[size_t(info->paramCount)] : nullptr;
  for (int32_t i = 0; i < info->paramCount; ++i) {
    const LayerEffectParam& s = info->params[i];
    LayerEffectParam& d = copy->params[i];
    d.name = Room_DuplicateText(s.name);
    d.kind = s.kind;
    d.count = s.count;
    if (s.count <= 0 || !s.values) continue;
    // Kind 4 values are an array of text pointers. Copying just the pointers would make both infos
    // free the same texts.
    if (s.kind == 4) {
      char** texts = new char*[size_t(s.count)];
      for (int32_t k = 0; k < s.count; ++k) texts[k] = Room_DuplicateText(static_cast<char**>(s.values)[k]);
      d.values = texts;
    } else {
      // The other kinds are flat data, one byte a value for kind 3 and four for the rest: three
      // values take 3 bytes in kind 3 and 12 in kind 1.
      const size_t bytes = size_t(s.count) * (s.kind == 3 ? 1 : 4);
      auto* block = new uint8_t[bytes];
      memcpy(block, s.values, bytes);
      d.values = block;
    }
  }
  return copy;
}

void LayerEffectInfo_Free(LayerEffectInfo* info) {
  if (!info) return;
  for (int32_t i = 0; i < info->paramCount; ++i) {
    LayerEffectParam& p = info->params[i];
    // Kind 4 has two levels to free, the texts and then the array that holds them.
    if (p.kind == 4 && p.values) {
      for (int32_t k = 0; k < p.count; ++k) delete[] static_cast<char**>(p.values)[k];
      delete[] static_cast<char**>(p.values);
    } else {
      delete[] static_cast<uint8_t*>(p.values);
    }
    delete[] p.name;
  }
  delete[] info->params;
  delete[] info->typeName;
  delete info;
}

// ---- ids ------------------------------------------------------------------------------------

int32_t Layer_FileMaxId() { return g_fileMaxLayerId; }
// Only ever raises the mark, so layers may be read in any id order.
void Layer_RaiseFileMaxId(int32_t id) { g_fileMaxLayerId = std::max(g_fileMaxLayerId, id); }
// Marks ids up to this one as used: after reserving 40, the next runtime id is at least 41.
void Layer_ReserveRuntimeId(int32_t id) { g_lastRuntimeLayerId = std::max(g_lastRuntimeLayerId, id); }
// Steps past the larger of the two marks. With a file maximum of 12 and a last runtime id of 7 it
// gives 13, then 14. The file maximum is looked at on each call, so rooms loaded later still push
// the ids up.
int32_t Layer_NextRuntimeId() {
  g_lastRuntimeLayerId = std::max(g_lastRuntimeLayerId, g_fileMaxLayerId) + 1;
  return g_lastRuntimeLayerId;
}
int32_t LayerElement_NextId() { return g_elementIdCounter++; }

// Matches a part of the name, case-sensitively. The longer pattern must be tested first, because
// "gui_gui_layer" also contains "gui_layer" and would otherwise be taken for the plain GUI kind. A
// null name is ordinary.
int32_t Layer_GuiKindOfName(const char* name) {
  if (name && strstr(name, "gui_gui_layer")) return LAYER_GUI_OVER_GUI;
  if (name && strstr(name, "gui_layer")) return LAYER_GUI;
  return LAYER_GUI_ORDINARY;
}

// ---- lookup -----------------------------------------------------------------------------------

RoomLayer* Layer_FindById(CRoom* room, int32_t id) {
  if (!room) return nullptr;
  auto it = room->layerMap.find(id);
  return it == room->layerMap.end() ? nullptr : it->second;
}

// Case is ignored and unnamed layers are skipped. If names repeat, the first in list order wins,
// which is the one with the lowest depth as Room_LinkLayer sorts them.
RoomLayer* Layer_FindByName(CRoom* room, const char* name) {
  if (!room || !name) return nullptr;
  for (RoomLayer* l = room->firstLayer; l; l = l->next)
    if (l->name && strcasecmp(l->name, name) == 0) return l;
  return nullptr;
}

// Several layers can share a depth, so with dynamicOnly the walk goes on past ordinary ones at
// that depth.
RoomLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
  if (!room) return nullptr;
  for (RoomLayer* l = room->firstLayer; l; l = l->next) {
    // The list is sorted by rising depth, so nothing further on can match.
    if (l->depth > depth) break;
    if (l->depth == depth && (!dynamicOnly || l->dynamic)) return l;
  }
  return nullptr;
}

// Tries the last element found before the map. On failure it returns null and leaves layerOut as
// it was.
LayerElement* Room_FindElement(CRoom* room, int32_t id, RoomLayer** layerOut) {
  if (!room) return nullptr;
  // A hit on the cached pointer never asks the map, so a stale pointer here would be returned as a
  // live element.
  LayerElement* e = room->cachedElement;
  if (!e || e->id != id) {
    auto it = room->elementMap.find(id);
    if (it == room->elementMap.end()) return nullptr;
    e = it->second;
    room->cachedElement = e;
  }
  if (layerOut) *layerOut = e->layer;
  return e;
}

// Answers from the element that stands for the instance, not from the instance's own m_layer. An
// unknown instance, or an element with no layer, gives -1.
int32_t Room_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
  if (!room) return -1;
  auto it = room->instanceElementMap.find(instanceId);
  if (it == room->instanceElementMap.end() || !it->second->layer) return -1;
  return it->second->layer->id;
}

// ---- layers ------------------------------------------------------------------------------------

void Room_AttachLayerAfter(CRoom* room, RoomLayer* after, RoomLayer* layer) {
  // A null "after" puts the layer at the front. Only the links change here; the count and the id
  // map are the work of Room_LinkLayer.
  layer->previous = after;
  layer->next = after ? after->next : room->firstLayer;
  if (layer->next)
    layer->next->previous = layer;
  else
    room->lastLayer = layer;
  if (after)
    after->next = layer;
  else
    room->firstLayer = layer;
}

// Leaves the count and the id map alone, so a layer can be detached and attached elsewhere without
// being forgotten by the room.
void Room_DetachLayer(CRoom* room, RoomLayer* layer) {
  if (layer->previous)
    layer->previous->next = layer->next;
  else
    room->firstLayer = layer->next;
  if (layer->next)
    layer->next->previous = layer->previous;
  else
    room->lastLayer = layer->previous;
  layer->next = layer->previous = nullptr;
}

// Passes over layers of equal depth, so a new layer goes behind those already there: adding 100 to
// depths 0, 100, 200 puts it just before the 200.
void Room_LinkLayer(CRoom* room, RoomLayer* layer) {
  RoomLayer* before = room->firstLayer;
  while (before && before->depth <= layer->depth) before = before->next;
  // When no deeper layer exists the new one goes after the last.
  Room_AttachLayerAfter(room, before ? before->previous : room->lastLayer, layer);
  ++room->layerCount;
  room->layerMap[layer->id] = layer;
}

void Room_UnlinkLayer(CRoom* room, RoomLayer* layer) {
  Room_DetachLayer(room, layer);
  --room->layerCount;
  auto it = room->layerMap.find(layer->id);
  // A later layer with the same id may have taken over the map entry, and that entry must survive.
  if (it != room->layerMap.end() && it->second == layer) room->layerMap.erase(it);
}

// The name is copied, so the caller keeps its own text. With a null room the layer is linked
// nowhere and belongs to the caller.
RoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
  auto* layer = new RoomLayer();
  layer->id = Layer_NextRuntimeId();
  layer->depth = depth;
  layer->name = Room_DuplicateText(name);
  layer->ownsName = name != nullptr;
  if (room) Room_LinkLayer(room, layer);
  return layer;
}

RoomLayer* Layer_CreateDynamic(CRoom* room, int32_t depth) {
  auto* layer = new RoomLayer();
  layer->id = Layer_NextRuntimeId();
  layer->depth = depth;
  // This mark lets Room_RemoveElement destroy the layer once it is empty.
  layer->dynamic = true;
  if (room) Room_LinkLayer(room, layer);
  return layer;
}

// Frees the elements first, destroying their instances too, then the layer. An unknown id does
// nothing.
void Layer_Destroy(CRoom* room, int32_t layerId) {
  RoomLayer* layer = Layer_FindById(room, layerId);
  if (!layer || layer->destroying) return;
  // Destroying an instance below can lead back here; the mark makes a nested call for this layer
  // return at once.
  layer->destroying = true;
  while (layer->first) {
    LayerElement* e = layer->first;
    Room_FreeElement(room, layer, e, true);
    // An element of an unknown kind stays: stop rather than loop on it.
    if (layer->first == e) break;
  }
  // Elements left behind (unknown kinds) go with the layer.
  while (layer->first) {
    LayerElement* e = layer->first;
    Layer_UnlinkElement(layer, e);
    room->elementMap.erase(e->id);
    if (room->cachedElement == e) room->cachedElement = nullptr;
    LayerElement_Delete(e);
  }
  Room_UnlinkLayer(room, layer);
  RoomLayer_Free(layer);
}

// ---- elements ------------------------------------------------------------------------------------

namespace {

// An element with no bound instance counts as active, which is the state of instance elements
// while a room is being loaded.
bool InLeadingRun(const LayerElement* e) {
  if (e->kind != ELEMENT_INSTANCE) return false;
  return !e->instance || !(e->instance->m_instanceFlags & INSTANCE_DEACTIVATED);
}

// A null "after" means the front. The element's layer field and the room's maps are left to the
// caller, so reordering can use this without touching them.
void LinkAfter(RoomLayer* layer, LayerElement* after, LayerElement* e) {
  e->previous = after;
  e->next = after ? after->next : layer->first;
  if (e->next)
    e->next->previous = e;
  else
    layer->last = e;
  if (after)
    after->next = e;
  else
    layer->first = e;
  ++layer->count;
}

}  // namespace

// Call it once for an element that is in this layer: the count drops by one whatever the links
// say.
void Layer_UnlinkElement(RoomLayer* layer, LayerElement* e) {
  if (e->previous)
    e->previous->next = e->next;
  else if (layer->first == e)
    layer->first = e->next;
  if (e->next)
    e->next->previous = e->previous;
  else if (layer->last == e)
    layer->last = e->previous;
  e->next = e->previous = nullptr;
  --layer->count;
}

// The id, and for an instance element the instance id, must be set before the call because they
// become map keys.
void Room_InsertElement(CRoom* room, RoomLayer* layer, LayerElement* e, bool append) {
  if (!room || !layer || !e) return;
  if (append) {
    LinkAfter(layer, layer->last, e);
  } else if (e->kind == ELEMENT_INSTANCE) {
    // Going to the front reverses the order of arrival: instances 5, 6, 7 end up as 7, 6, 5.
    LinkAfter(layer, nullptr, e);
  } else {
    LayerElement* runEnd = nullptr;
    // With instances A, B and then a tile T, the run ends at B and a new sprite lands between B
    // and T. With no leading instance runEnd stays null and the element goes to the front.
    for (LayerElement* p = layer->first; p && InLeadingRun(p); p = p->next) runEnd = p;
    LinkAfter(layer, runEnd, e);
  }
  e->layer = layer;
  room->elementMap[e->id] = e;
  // The map holds one element for each instance id, so a second insertion for the same instance
  // replaces the first entry.
  if (e->kind == ELEMENT_INSTANCE) room->instanceElementMap[e->instanceId] = e;
}

// Gives the id, inserts, and only then starts the element, so that starting finds it in its layer
// and in the maps. A missing argument gives -1 and the element stays with the caller.
int32_t Layer_AddElement(CRoom* room, RoomLayer* layer, LayerElement* e, bool start) {
  if (!room || !layer || !e) return -1;
  e->id = LayerElement_NextId();
  Room_InsertElement(room, layer, e, false);
  if (start) LayerElement_Start(room, layer, e);
  return e->id;
}

// The useDynamic flag does two things: it limits the search to dynamic layers and allows one to be
// made when none is found. Without it, a depth with no layer gives -1.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, LayerElement* e, bool start, bool useDynamic) {
  if (!room || !e) return -1;
  RoomLayer* layer = Layer_FindAtDepth(room, depth, useDynamic);
  if (!layer) {
    if (!useDynamic) return -1;
    layer = Layer_CreateDynamic(room, depth);
  }
  return Layer_AddElement(room, layer, e, start);
}

void Room_FreeElement(CRoom* room, RoomLayer* layer, LayerElement* e, bool destroyInstance) {
  if (!room || !e) return;
  // Tested before anything is changed, so a refused element is still fully linked. Layer_Destroy
  // detects the refusal by finding it still first.
  if (e->kind < ELEMENT_BACKGROUND || e->kind > ELEMENT_TEXT) {
    Error_Raise("Trying to remove layer element of unknown type: %d\n", int32_t(e->kind));
    return;
  }
  // From here on lookups no longer find the element, even if stopping it or destroying its
  // instance runs further code.
  room->elementMap.erase(e->id);
  if (room->cachedElement == e) room->cachedElement = nullptr;
  LayerElement_Stop(room, e);
  if (layer) Layer_UnlinkElement(layer, e);
  if (e->kind == ELEMENT_INSTANCE) {
    auto it = room->instanceElementMap.find(e->instanceId);
    // Another element may since have been inserted for the same instance, and its entry must stay.
    if (it != room->instanceElementMap.end() && it->second == e) room->instanceElementMap.erase(it);
    CInstance* bound = e->instance;
    if (bound) {
      // The link from the instance to the layer is cut before the instance may be destroyed below.
      bound->m_instanceFlags &= ~(INSTANCE_ON_LAYER | 0x2000000u);
      bound->m_layer = -1;
    }
    if (destroyInstance && e->instanceId != -14) {
      // Looked up by id because the element may have no bound instance. One already marked
      // destroyed is not destroyed twice.
      CInstance* victim = InstanceIdMap_Find(e->instanceId);
      if (victim && !(victim->m_instanceFlags & INSTANCE_DESTROYED)) Instance_Destroy(victim, victim, -1, true, false);
    }
  }
  LayerElement_Delete(e);
}

// The lookup also notes the layer, since the element is gone by the time the layer is tested for
// being empty.
void Room_RemoveElement(CRoom* room, int32_t id, bool removeEmptyDynamic, bool destroyInstance) {
  RoomLayer* layer = nullptr;
  LayerElement* e = Room_FindElement(room, id, &layer);
  if (!e) return;
  Room_FreeElement(room, layer, e, destroyInstance);
  if (removeEmptyDynamic && layer && layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// Puts an element where its instance's present activation state wants it: the front when active,
// the end when deactivated. Its id and map entries stay valid.
void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance) {
  if (!room || !instance) return;
  RoomLayer* layer = Layer_FindById(room, instance->m_layer);
  if (!layer) return;
  auto it = room->instanceElementMap.find(instance->m_id);
  if (it == room->instanceElementMap.end() || !it->second->layer) return;
  LayerElement* e = it->second;
  RoomLayer* owner = e->layer;
  Layer_UnlinkElement(owner, e);
  if (instance->m_instanceFlags & INSTANCE_DEACTIVATED)
    LinkAfter(owner, owner->last, e);
  else
    LinkAfter(owner, nullptr, e);
}

// ---- tilemaps --------------------------------------------------------------------------------------

int32_t Tilemap_ExpandRLE(const uint8_t* source, uint32_t sourceSize, uint32_t* destination, int32_t count) {
  // Each control byte opens a run. With the high bit set, the low seven bits plus one say how
  // often the next word repeats: 0x83 gives four equal cells. Otherwise they count separate words
  // that follow: 0x02 gives two cells. The return value is the number of cells the stream gave,
  // which can differ from count.
  int32_t remaining = count;
  int32_t produced = 0;
  uint32_t at = 0;
  auto word = [&](uint32_t* out) {
    // The subtraction is unsigned and would wrap if the position were past the end; the second
    // test catches that.
    if (sourceSize - at < 4 || at > sourceSize) return false;
    *out = DataFile_GetU32(source + at);
    at += 4;
    return true;
  };
  bool truncated = false;
  while (remaining > 0 && !truncated) {
    if (at >= sourceSize) {
      truncated = true;
      break;
    }
    const uint8_t c = source[at++];
    if (c & 0x80) {
      uint32_t value = 0;
      if (!word(&value)) {
        truncated = true;
        break;
      }
      const int32_t n = (c & 0x7F) + 1;
      // Writes stop at count while produced goes on, so an overlong run shows up as a mismatch:
      // count 3 with a run of 5 fills three cells and returns 5.
      for (int32_t k = 0; k < n; ++k, ++produced)
        if (produced < count) destination[produced] = value;
      remaining -= n;
    } else {
      const int32_t n = c & 0x7F;
      for (int32_t k = 0; k < n; ++k, ++produced) {
        uint32_t value = 0;
        if (!word(&value)) {
          // This leaves only the inner loop, and remaining still drops by the whole run. That is
          // why the message below works out the shortfall from produced.
          truncated = true;
          break;
        }
        if (produced < count) destination[produced] = value;
      }
      remaining -= n;
    }
  }
  // A short stream leaves the rest of the cells empty.
  for (int32_t k = std::min(produced, count); k < count; ++k) destination[k] = 0;
  if (produced != count)
    Platform_ConsolePrintf(PlatformConsole::Error, "size mismatch got %d expected %d - sz=%d\n", produced, count,
                           truncated ? count - produced : remaining);
  return produced;
}

// Unpacks the cells on first use and returns the same array afterwards. Null means another kind of
// element, or a tilemap with nothing usable to unpack.
uint32_t* Tilemap_Cells(LayerElement* e) {
  if (!e || e->kind != ELEMENT_TILEMAP) return nullptr;
  TilemapElementData& t = e->tilemap;
  // The size is tested in 64 bits before the 32-bit product below is formed.
  if (!t.cells && t.packed && t.width > 0 && t.height > 0 && Tilemap_SizeAllowed(t.width, t.height)) {
    const int32_t count = t.width * t.height;
    t.cells = new uint32_t[size_t(count)];
    Tilemap_ExpandRLE(t.packed, t.packedSize, t.cells, count);
    // The packed bytes lie in the file image, so the pointer is dropped and not freed.
    t.packed = nullptr;
    t.packedSize = 0;
  }
  return t.cells;
}

bool Tilemap_SizeAllowed(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width * height <= TILEMAP_MAX_CELLS;
}

// Cells inside both sizes keep their column and row, and new ones are 0. On false the old cells
// and size are untouched. On a real change the old array is freed, so pointers from Tilemap_Cells
// must be fetched again.
bool Tilemap_Resize(LayerElement* e, int32_t width, int32_t height) {
  if (!e || e->kind != ELEMENT_TILEMAP) return false;
  TilemapElementData& t = e->tilemap;
  if (width == t.width && height == t.height) return true;
  if (width < 2) width = 1;
  if (height < 2) height = 1;
  if (!Tilemap_SizeAllowed(width, height)) return false;
  // Unpacks first if need be, so a map that was never used keeps its tiles from the file.
  uint32_t* old = Tilemap_Cells(e);
  auto* cells = new uint32_t[size_t(width) * size_t(height)]();
  if (old) {
    const int32_t w = std::min(width, t.width);
    const int32_t h = std::min(height, t.height);
    // Copied row by row because the row length changes: going from 4 by 3 to 6 by 2, the second
    // row moves from index 4 to index 6. The old width is the source stride, so it is replaced
    // only after the copy.
    for (int32_t y = 0; y < h; ++y)
      memcpy(cells + size_t(y) * size_t(width), old + size_t(y) * size_t(t.width), size_t(w) * 4);
  }
  delete[] old;
  t.cells = cells;
  t.width = width;
  t.height = height;
  return true;
}
