// Instances on layers, element set-up, and layers at room start, end, clear
// and copy.
// Invariant (checked by Room_ValidateLayers): an instance has 0x400 exactly
// when its layer id names a layer of the room holding an instance element
// bound to it, and that element is the instance-element map's entry for it.
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/Room.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Instance.h"

namespace {

// Ties each instance to one layer element, with the link held on both sides: the element points at
// the instance, and the instance carries the flag and the layer id. At room start, elements from
// the room data are bound first, then live instances still without a layer get one, and last the
// unbound elements go. Stopping unbinds but leaves the elements in the lists and maps, so a later
// add or start can take them up again. Copying yields unbound instance elements that wait for such
// a start. The room's element maps must change in step with the layer lists.
constexpr uint32_t kOnGuiLayer = 0x2000000;
constexpr uint32_t kOnGuiOverGui = 0x4000000;
// The bits that binding may set, cleared together whenever an instance leaves its layer.
constexpr uint32_t kLayerFlags = INSTANCE_ON_LAYER | kOnGuiLayer | kOnGuiOverGui;

// An over-GUI layer gives both bits, another GUI kind only the first, an ordinary layer neither.
// Bits are cleared as well as set, so nothing lingers from a previous layer.
void SetGuiFlags(CInstance* instance, const RoomLayer* layer) {
  if (layer->guiKind == LAYER_GUI_ORDINARY)
    instance->m_instanceFlags &= ~kOnGuiLayer;
  else
    instance->m_instanceFlags |= kOnGuiLayer;
  if (layer->guiKind == LAYER_GUI_OVER_GUI)
    instance->m_instanceFlags |= kOnGuiOverGui;
  else
    instance->m_instanceFlags &= ~kOnGuiOverGui;
}

// Writes only the two-way link and the flags. List links, maps and the instance's depth are left
// to the callers.
void Bind(LayerElement* e, RoomLayer* layer, CInstance* instance) {
  e->instance = instance;
  instance->m_instanceFlags |= INSTANCE_ON_LAYER;
  instance->m_layer = layer->id;
  SetGuiFlags(instance, layer);
  e->setUp = true;
}

// Takes the element out of the maps, the cache and the list before deleting it, so none of them
// keeps a dangling pointer. The instance itself is not touched: callers reset or rebind it.
void DropElement(CRoom* room, RoomLayer* layer, LayerElement* e) {
  room->elementMap.erase(e->id);
  auto it = room->instanceElementMap.find(e->instanceId);
  // The entry may already belong to another element of the same instance; that one must stay.
  if (it != room->instanceElementMap.end() && it->second == e) room->instanceElementMap.erase(it);
  if (room->cachedElement == e) room->cachedElement = nullptr;
  Layer_UnlinkElement(layer, e);
  LayerElement_Delete(e);
}

}  // namespace

void Layer_AddInstanceToRoom(CRoom* room, CInstance* instance) {
  if (!room || !instance || (instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  // A layer id that names no layer of this room falls through to the search by depth.
  RoomLayer* layer = instance->m_layer != -1 ? Layer_FindById(room, instance->m_layer) : nullptr;
  if (!layer) {
    // The fraction is cut off: an instance at depth 12.7 looks for a layer at 12, and a new layer
    // is made only if none is found.
    const int32_t d = int32_t(instance->m_depth);
    layer = Layer_FindAtDepth(room, d, true);
    if (!layer) layer = Layer_CreateDynamic(room, d);
  }
  Layer_AddInstance(room, layer, instance);
}

void Layer_AddInstance(CRoom* room, RoomLayer* layer, CInstance* instance) {
  if (!room || !layer || !instance || (instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  LayerElement* e = nullptr;
  bool reused = false;
  auto it = room->instanceElementMap.find(instance->m_id);
  // An entry whose element is bound means the instance is already placed, so the call is refused.
  // An unbound one, as left by LayerElement_Stop or a copy, is reused instead of adding a second
  // element.
  if (it != room->instanceElementMap.end()) {
    if (it->second->instance) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Attempting to add instance %d multiple times to a layer\n",
                             instance->m_id);
      return;
    }
    e = it->second;
    reused = true;
  } else {
    e = LayerElement_New(ELEMENT_INSTANCE);
    e->id = LayerElement_NextId();
    e->instanceId = instance->m_id;
  }
  // A reused element stays where it is, so its own layer wins over the one passed in.
  RoomLayer* target = reused && e->layer ? e->layer : layer;
  Bind(e, target, instance);
  // The layer dictates the depth: an instance at 12.7 put on a layer at 12 ends at 12.0.
  instance->m_depth = float(target->depth);
  if (!reused) {
    Room_InsertElement(room, layer, e, (instance->m_instanceFlags & INSTANCE_TRACK_ACTIVATION) != 0);
  } else if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) && e->layer) {
    // A deactivated instance's element moves to the tail of its layer, the same place
    // Room_StartLayers gives such elements.
    RoomLayer* owner = e->layer;
    Layer_UnlinkElement(owner, e);
    e->previous = owner->last;
    e->next = nullptr;
    if (owner->last)
      owner->last->next = e;
    else
      owner->first = e;
    owner->last = e;
    ++owner->count;
  }
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
  if (!room || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  RoomLayer* layer = Layer_FindById(room, instance->m_layer);
  if (layer) {
    Layer_RemoveInstanceFromLayer(room, layer, instance);
  } else {
    // With the layer gone there is no list to edit; only the instance's own fields need resetting.
    instance->m_layer = -1;
    instance->m_instanceFlags &= ~kLayerFlags;
  }
}

void Layer_RemoveInstanceFromLayer(CRoom* room, RoomLayer* layer, CInstance* instance) {
  if (!room || !layer || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  auto it = room->instanceElementMap.find(instance->m_id);
  if (it == room->instanceElementMap.end() || !it->second->instance || !it->second->layer) return;
  LayerElement* e = it->second;
  // On a mismatch nothing is changed, neither the element nor the instance.
  if (e->layer != layer) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Layer system integrity compromised, instance %d not on layer %d\n",
                           instance->m_id, layer->id);
    return;
  }
  DropElement(room, layer, e);
  instance->m_instanceFlags &= ~kLayerFlags;
  instance->m_layer = -1;
  // Must come last: a run-time layer is destroyed with its last element, so callers must not use
  // the layer pointer after this call.
  if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// ---- set-up ------------------------------------------------------------------------------------

void LayerElement_Start(CRoom* room, RoomLayer* layer, LayerElement* e) {
  // Does nothing for an element already set up. The early returns below leave setUp false, so a
  // later call tries again.
  if (!room || !layer || !e || e->setUp || e->kind < ELEMENT_BACKGROUND || e->kind > ELEMENT_TEXT) return;
  switch (e->kind) {
    case ELEMENT_INSTANCE: {
      if (e->instanceId < 0) return;
      CInstance* instance = InstanceIdMap_Find(e->instanceId);
      if (!instance || (instance->m_instanceFlags & INSTANCE_DESTROYED)) return;
      // The instance may already be bound through an element on a layer. That element is dropped
      // so that the instance keeps just one, and the map entry is then pointed at this element.
      if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) && instance->m_layer != -1) {
        RoomLayer* other = Layer_FindById(room, instance->m_layer);
        if (other) {
          for (LayerElement* p = other->first; p; p = p->next) {
            if (p != e && p->kind == ELEMENT_INSTANCE && p->instance == instance) {
              DropElement(room, other, p);
              // The walk has to end here, since p has just been deleted.
              break;
            }
          }
        }
      }
      Bind(e, layer, instance);
      room->instanceElementMap[instance->m_id] = e;
      return;
    }
    case ELEMENT_TILE_LIST:
      // The working blocks are a fresh copy and tileSource stays unchanged, so they can be thrown
      // away at stop and rebuilt at the next start. No source gives an empty list.
      delete e->tileBlocks;
      e->tileBlocks = new std::vector<LegacyTile>(e->tileSource ? *e->tileSource : std::vector<LegacyTile>{});
      e->setUp = true;
      return;
    case ELEMENT_PARTICLE:
      // A system is created only when the element has none yet. The element counts as set up even
      // if no system could be made.
      if (e->particle.systemInstance == -1 && RoomService_Hooks.particleAssetExists &&
          RoomService_Hooks.particleAssetExists(e->particle.systemAsset) && RoomService_Hooks.particleSystemCreate)
        RoomService_Hooks.particleSystemCreate(room, layer, e);
      e->setUp = true;
      return;
    case ELEMENT_SEQUENCE: {
      // A missing hook counts as a failed creation. The element id is registered only after
      // success.
      const int32_t id =
          RoomService_Hooks.sequenceInstanceCreate ? RoomService_Hooks.sequenceInstanceCreate(room, e) : -1;
      if (id < 0) {
        Platform_ConsoleWrite(PlatformConsole::Output, "Couldn't create new sequence instance for layer element\n");
        return;
      }
      room->AddSequenceElementId(e->id);
      e->sequence.instance = id;
      e->setUp = true;
      return;
    }
    default:
      e->setUp = true;
  }
}

void LayerElement_Stop(CRoom* room, LayerElement* e) {
  if (!e || !e->setUp) return;
  if (e->kind == ELEMENT_INSTANCE) {
    // Looked up by id rather than through e->instance, so an instance no longer in the id map is
    // not touched.
    CInstance* instance = e->instanceId >= 0 ? InstanceIdMap_Find(e->instanceId) : nullptr;
    if (instance) {
      instance->m_instanceFlags &= ~kLayerFlags;
      instance->m_layer = -1;
    }
    // A null pointer here is what lets Layer_AddInstance reuse the element.
    e->instance = nullptr;
  } else if (e->kind == ELEMENT_TILE_LIST) {
    delete e->tileBlocks;
    e->tileBlocks = nullptr;
  } else if (e->kind == ELEMENT_SEQUENCE) {
    if (room) room->RemoveSequenceElementId(e->id);
    if (RoomService_Hooks.sequenceInstanceFree) RoomService_Hooks.sequenceInstanceFree(e->sequence.instance);
  }
  e->setUp = false;
}

// ---- room start, end and clear --------------------------------------------------------------------

void Room_StartLayers(CRoom* room) {
  if (!room) return;
  for (RoomLayer* l = room->firstLayer; l; l = l->next) {
    for (LayerElement* e = l->first; e;) {
      LayerElement* next = e->next;  // binding may drop another layer's element, never this one's successor
      LayerElement_Start(room, l, e);
      e = next;
    }
  }
  // Runs after the elements are bound, so only instances without an element from the room data are
  // placed here.
  for (CInstance* instance : InstanceIdMap_SortedLive())
    if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) Layer_AddInstanceToRoom(room, instance);
  for (RoomLayer* l = room->firstLayer; l;) {
    // Successor and id are read now because removing elements may take the layer with it; the
    // lookup by id below then tells whether l still exists.
    RoomLayer* nextLayer = l->next;
    const int32_t layerId = l->id;
    for (LayerElement* e = l->first; e;) {
      LayerElement* next = e->next;
      // Elements still unbound at this point found no live instance in the first pass.
      if (e->kind == ELEMENT_INSTANCE && !e->instance) Room_RemoveElement(room, e->id, true, false);
      e = next;
    }
    if (Layer_FindById(room, layerId) == l) {
      // The order is captured first because the loop below relinks the list. Deactivated instances
      // go to the tail in reverse: A, d1, B, d2 becomes A, B, d2, d1.
      std::vector<LayerElement*> backwards;
      for (LayerElement* e = l->last; e; e = e->previous) backwards.push_back(e);
      for (LayerElement* e : backwards) {
        if (e->kind != ELEMENT_INSTANCE || !e->instance || !(e->instance->m_instanceFlags & INSTANCE_DEACTIVATED))
          continue;
        Layer_UnlinkElement(l, e);
        e->previous = l->last;
        e->next = nullptr;
        if (l->last)
          l->last->next = e;
        else
          l->first = e;
        l->last = e;
        ++l->count;
      }
    }
    l = nextLayer;
  }
}

void Room_StopLayers(CRoom* room) {
  if (room)
    for (RoomLayer* l = room->firstLayer; l; l = l->next)
      for (LayerElement* e = l->first; e; e = e->next) LayerElement_Stop(room, e);
  // Done even when room is null.
  LayerScriptInstance_Drop();
}

void Room_ClearLayers(CRoom* room) {
  if (!room) return;
  while (RoomLayer* l = room->firstLayer) {
    while (LayerElement* e = l->first) {
      Room_FreeElement(room, l, e, false);
      // If the element is still at the head it is dropped here, so the loop is sure to advance.
      if (l->first == e) DropElement(room, l, e);
    }
    // Unlinking moves firstLayer on, which the outer loop relies on, and must precede the free.
    Room_UnlinkLayer(room, l);
    RoomLayer_Free(l);
  }
  room->layerMap.clear();
  room->elementMap.clear();
  room->instanceElementMap.clear();
  room->cachedElement = nullptr;
}

// ---- copying ----------------------------------------------------------------------------------------

namespace {

// Returns null for an unknown kind, a background without data or a tile list without any tiles;
// the caller skips those. Owned text and data are duplicated so that each room frees its own.
LayerElement* CopyElement(const LayerElement* s) {
  if (s->kind < ELEMENT_BACKGROUND || s->kind > ELEMENT_TEXT) return nullptr;
  if (s->kind == ELEMENT_BACKGROUND && !s->background) return nullptr;
  if (s->kind == ELEMENT_TILE_LIST && !s->tileSource && !s->tileBlocks) return nullptr;
  LayerElement* d = LayerElement_New(s->kind);
  // The id is kept, as each room has its own element map.
  d->id = s->id;
  d->name = s->ownsName ? Room_DuplicateText(s->name) : s->name;
  d->ownsName = s->ownsName;
  switch (s->kind) {
    case ELEMENT_BACKGROUND:
      d->background = new BackgroundData(*s->background);
      break;
    case ELEMENT_INSTANCE:
      // Only the id is copied. The copy stays unbound until LayerElement_Start finds the instance.
      d->instanceId = s->instanceId;
      break;
    case ELEMENT_TILE_LIST:
      if (s->tileSource) d->tileSource = new std::vector<LegacyTile>(*s->tileSource);
      if (s->tileBlocks) {
        d->tileBlocks = new std::vector<LegacyTile>(*s->tileBlocks);
        // Marked as set up so that LayerElement_Start does not replace the copied blocks with
        // tileSource.
        d->setUp = true;
      }
      break;
    case ELEMENT_SPRITE: {
      const SpriteElementData& a = s->sprite;
      SpriteElementData& b = d->sprite;
      b.sprite = a.sprite;
      b.imageIndex = a.imageIndex;
      b.imageSpeed = a.imageSpeed;
      b.speedType = a.speedType;
      b.xscale = a.xscale;
      b.yscale = a.yscale;
      b.angle = a.angle;
      b.blend = a.blend;
      b.alpha = a.alpha;
      b.x = a.x;
      b.y = a.y;
      // The position restarts from the image index; the source's own position is not carried over.
      b.sequencePosition = a.imageIndex;
      break;
    }
    case ELEMENT_TILEMAP: {
      const TilemapElementData& a = s->tilemap;
      TilemapElementData& b = d->tilemap;
      b.tileset = a.tileset;
      b.x = a.x;
      b.y = a.y;
      b.width = a.width;
      b.height = a.height;
      b.frame = a.frame;
      const int64_t count = int64_t(a.width) * a.height;
      // Plain cells are preferred and packed ones are expanded, so the copy holds plain cells
      // either way. A 16 x 10 map takes 160 cells, 640 bytes.
      if (count > 0 && (a.cells || a.packed)) {
        b.cells = new uint32_t[size_t(count)];
        if (a.cells)
          memcpy(b.cells, a.cells, size_t(count) * 4);
        else
          Tilemap_ExpandRLE(a.packed, a.packedSize, b.cells, int32_t(count));
      }
      break;
    }
    case ELEMENT_PARTICLE:
      d->particle = s->particle;
      break;
    case ELEMENT_TILE:
      d->tile = s->tile;
      break;
    case ELEMENT_SEQUENCE:
      d->sequence = s->sequence;
      break;
    case ELEMENT_TEXT:
      d->text = s->text;
      // The struct copy above shared the pointer along with ownsText; a duplicate keeps the two
      // elements from freeing the same text.
      if (s->text.ownsText) d->text.text = Room_DuplicateText(s->text.text);
      break;
    default:
      break;
  }
  return d;
}

}  // namespace

// The rooms must differ, because the destination is emptied before the source is read.
void Room_CopyLayers(CRoom* destination, CRoom* source) {
  if (!destination || !source) return;
  Room_ClearLayers(destination);
  destination->ClearEffectLayerIds();
  for (RoomLayer* s = source->firstLayer; s; s = s->next) {
    auto* l = new RoomLayer();
    l->id = s->id;
    l->depth = s->depth;
    l->guiKind = s->guiKind;
    l->x = s->x;
    l->y = s->y;
    l->hspeed = s->hspeed;
    l->vspeed = s->vspeed;
    l->visible = s->visible;
    Layer_SetBeginScript(l, &s->beginScript);
    Layer_SetEndScript(l, &s->endScript);
    Layer_SetEffect(l, &s->effect);
    l->effectEnabled = s->effectEnabled;
    l->effectRequested = s->effectRequested;
    l->shader = s->shader;
    if (s->effectInfo) l->effectInfo = LayerEffectInfo_Copy(s->effectInfo);
    // The list of effect layers was emptied above and is rebuilt here layer by layer.
    if (s->effect.kind == VALUE_OBJECT) destination->AddEffectLayerId(l->id);
    if (LayerScript_IsCallable(&l->beginScript) || LayerScript_IsCallable(&l->endScript)) LayerScriptInstance_Ensure();
    l->name = s->ownsName ? Room_DuplicateText(s->name) : s->name;
    l->ownsName = s->ownsName;
    for (LayerElement* e = s->first; e; e = e->next) {
      LayerElement* copy = CopyElement(e);
      if (copy) Room_InsertElement(destination, l, copy, false);
    }
    // Appending in source order keeps the depth order without sorting.
    l->previous = destination->lastLayer;
    if (destination->lastLayer)
      destination->lastLayer->next = l;
    else
      destination->firstLayer = l;
    destination->lastLayer = l;
    ++destination->layerCount;
    destination->layerMap[l->id] = l;
  }
}

// ---- validation -----------------------------------------------------------------------------------------

bool Room_ValidateLayers(CRoom* room, const char** reason) {
  // Lets the checks write a reason without testing for null. A null room counts as valid, and the
  // first failure ends the check.
  const char* dummy = nullptr;
  if (!reason) reason = &dummy;
  if (!room) return true;
  int32_t layers = 0;
  for (RoomLayer* l = room->firstLayer; l; l = l->next, ++layers) {
    // Depths may repeat but not fall: 100, 100, 200 passes, 200, 100 fails. The comma expression
    // stores the reason and yields false.
    if (l->next && l->next->depth < l->depth) return (*reason = "layers out of depth order", false);
    if (Layer_FindById(room, l->id) != l) return (*reason = "layer missing from the layer map", false);
    int32_t count = 0;
    for (LayerElement* e = l->first; e; e = e->next, ++count) {
      if (e->layer != l) return (*reason = "element names another layer", false);
      if (e->next && e->next->previous != e) return (*reason = "broken element links", false);
      auto it = room->elementMap.find(e->id);
      if (it == room->elementMap.end() || it->second != e) return (*reason = "element missing from the map", false);
      // Unbound instance elements are allowed, as after Room_StopLayers.
      if (e->kind == ELEMENT_INSTANCE && e->instance) {
        CInstance* i = e->instance;
        if (!(i->m_instanceFlags & INSTANCE_ON_LAYER) || i->m_layer != l->id)
          return (*reason = "bound instance does not name its layer", false);
        auto m = room->instanceElementMap.find(i->m_id);
        if (m == room->instanceElementMap.end() || m->second != e)
          return (*reason = "bound element is not the instance's map entry", false);
      }
    }
    if (count != l->count) return (*reason = "element count out of step", false);
  }
  // The map size is compared too, which catches an entry whose layer is no longer in the list.
  if (layers != room->layerCount || int32_t(room->layerMap.size()) != layers)
    return (*reason = "layer count out of step", false);
  // The opposite direction, from instances to elements: it finds a flag left on an instance that
  // no element holds, which the walk over layers cannot see.
  for (RoomInstanceList* list : {&room->active, &room->deactivated}) {
    for (CInstance* i = list->head; i; i = i->m_roomNext) {
      if (!(i->m_instanceFlags & INSTANCE_ON_LAYER)) continue;
      RoomLayer* l = Layer_FindById(room, i->m_layer);
      auto m = room->instanceElementMap.find(i->m_id);
      // The end test has to come before the entry is read.
      if (!l || m == room->instanceElementMap.end() || m->second->instance != i || m->second->layer != l)
        return (*reason = "instance on a layer without its element", false);
    }
  }
  return true;
}
