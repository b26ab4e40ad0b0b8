// Persistent instances carried into a starting room from the carry-over
// list, each onto the layer of its saved name.
// Invariant: afterwards every carried instance (or the room's own instance
// of the same id, which took its state) is at the head of the room's active
// list, in the id map, flagged as carried (0x100) and either on the named
// layer or on no layer (the room start places it by depth); the carry-over
// list is empty and no carried record is left unowned.
#include "engine/object/ObjectType.h"
#include "engine/object/PersistentInstances.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Instance.h"

namespace {

constexpr uint32_t kCarriedLayerFlags = 0x2000000u | 0x4000000u | INSTANCE_ON_LAYER;

void PrependActive(CRoom* room, CInstance* instance) {
  RoomInstanceList* list = &room->active;
  instance->m_roomPrevious = nullptr;
  instance->m_roomNext = list->head;
  if (list->head)
    list->head->m_roomPrevious = instance;
  else
    list->tail = instance;
  list->head = instance;
  ++list->count;
}

CInstance* ActiveWithId(CRoom* room, int32_t id, const CInstance* except) {
  for (CInstance* i = room->active.head; i; i = i->m_roomNext)
    if (i->m_id == id && i != except) return i;
  return nullptr;
}

void JoinLayer(CRoom* room, CInstance* instance, RoomLayer* layer) {
  instance->m_instanceFlags &= ~kCarriedLayerFlags;
  instance->m_layer = layer ? layer->id : -1;
  if (layer) Layer_AddInstance(room, layer, instance);
}

}  // namespace

void Room_AddCarriedInstance(CRoom* room, CInstance* held, const char* layerName) {
  if (!room || !held) return;
  RoomLayer* layer = nullptr;
  if (layerName) {
    layer = Layer_FindByName(room, layerName);
    if (!layer) layer = Layer_Create(room, Script_TruncateToInt32(double(held->m_depth)), layerName);
  }
  if (CInstance* own = ActiveWithId(room, held->m_id, held)) {
    // A revisited persistent room still holds the instance: it takes the
    // carried state and the carried record goes.
    own->m_depth = held->m_depth;
    Layer_RemoveInstance(room, own);
    own->CopyFrom(held, true);
    InstanceIdMap_Add(own);
    JoinLayer(room, own, layer);
    own->m_instanceFlags = (own->m_instanceFlags & ~INSTANCE_IN_COLLISION_TREE) | INSTANCE_SKIP_CREATION;
    Room_ReleaseInstance(held);
    return;
  }
  if (held->m_object) {
    Object_RemoveInstance(held->m_object, held);  // a kept link is not doubled
    Object_AddInstance(held->m_object, held);
  }
  held->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  if (Instance_Hooks.computeBoundingBox) Instance_Hooks.computeBoundingBox(held, true);
  held->UpdateCollisionLink();
  if ((held->m_instanceFlags & INSTANCE_ON_LAYER) && (!layer || held->m_layer != layer->id))
    Layer_RemoveInstance(room, held);
  room->UnlinkInstance(held);
  PrependActive(room, held);
  InstanceIdMap_Add(held);
  JoinLayer(room, held, layer);
  held->m_instanceFlags = (held->m_instanceFlags & ~INSTANCE_IN_COLLISION_TREE) | INSTANCE_SKIP_CREATION;
}

void Room_AddCarriedInstances(CRoom* room) {
  if (!room) return;
  const int32_t count = PersistentInstances_Count();
  for (int32_t i = 0; i < count; ++i)
    Room_AddCarriedInstance(room, PersistentInstances_Get(i), PersistentInstances_LayerName(i));
  PersistentInstances_Clear();
}
