// Depth changes: of an instance (it follows its depth to another layer, or
// its own dynamic layer follows it) and of a layer (it moves in the room's
// list, and a dynamic layer may merge into another dynamic one).
// Invariants: the room's layer list stays sorted by depth; a layer moved to a
// smaller depth ends before the layers of its new depth and one moved to a
// greater depth after them; a merge keeps every element's id and map entries
// and the target's block order (active instances, others, deactivated-list
// instances).
#include <cmath>

#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Instance.h"

namespace {

constexpr uint32_t kDeactivatedListFlag = INSTANCE_TRACK_ACTIVATION;

bool IsDeactivatedListInstance(const LayerElement* e) {
  return e->kind == ELEMENT_INSTANCE && e->instance && (e->instance->m_instanceFlags & kDeactivatedListFlag);
}
bool IsActiveInstance(const LayerElement* e) { return e->kind == ELEMENT_INSTANCE && !IsDeactivatedListInstance(e); }

// A run of linked elements, first to last (both null when empty).
struct ElementBlock {
  LayerElement* first = nullptr;
  LayerElement* last = nullptr;
};

// Links a detached block after `after` (null: at the front) of layer's list.
void LinkBlockAfter(RoomLayer* layer, LayerElement* after, ElementBlock block) {
  if (!block.first) return;
  LayerElement* next = after ? after->next : layer->first;
  block.first->previous = after;
  block.last->next = next;
  if (after)
    after->next = block.first;
  else
    layer->first = block.first;
  if (next)
    next->previous = block.last;
  else
    layer->last = block.last;
}

// Merges dynamic layer `from` into dynamic layer `into` of the same depth and
// frees `from`.
void MergeDynamicLayer(CRoom* room, RoomLayer* from, RoomLayer* into) {
  LayerElement* aEnd = nullptr;
  for (LayerElement* e = from->first; e; e = e->next) {
    if (e->kind == ELEMENT_INSTANCE && e->instance) e->instance->m_layer = into->id;
    e->layer = into;
    if (IsActiveInstance(e)) aEnd = e;
  }
  // The deactivated-list block starts after the last active instance, so the
  // three blocks never overlap even in a list out of order.
  LayerElement* cStart = aEnd ? aEnd->next : from->first;
  while (cStart && !IsDeactivatedListInstance(cStart)) cStart = cStart->next;
  ElementBlock a, b, c;
  if (aEnd) a = {from->first, aEnd};
  LayerElement* bFirst = aEnd ? aEnd->next : from->first;
  LayerElement* bLast = cStart ? cStart->previous : from->last;
  if (bFirst && bFirst != cStart) b = {bFirst, bLast};
  if (cStart) c = {cStart, from->last};
  for (ElementBlock* block : {&a, &b, &c}) {
    if (!block->first) continue;
    block->first->previous = nullptr;
    block->last->next = nullptr;
  }

  LayerElement* p = nullptr;
  LayerElement* g = nullptr;
  for (LayerElement* e = into->first; e; e = e->next) {
    if (IsDeactivatedListInstance(e)) {
      p = e;
      break;
    }
    if (IsActiveInstance(e)) g = e;
  }
  LinkBlockAfter(into, nullptr, a);
  LinkBlockAfter(into, g ? g : a.last, b);
  LinkBlockAfter(into, p ? p->previous : into->last, c);
  into->count += from->count;

  from->first = from->last = nullptr;
  from->count = 0;
  Room_UnlinkLayer(room, from);
  RoomLayer_Free(from);
}

}  // namespace

void Layer_SetDepth(CRoom* room, RoomLayer* layer, int32_t depth, bool merge) {
  if (!room || !layer || layer->depth == depth) return;
  const bool lowered = depth < layer->depth;
  layer->depth = depth;
  const bool mayMerge = merge && layer->dynamic;
  if (lowered) {
    for (RoomLayer* q = layer->previous;; q = q->previous) {
      if (!q) {
        Room_DetachLayer(room, layer);
        Room_AttachLayerAfter(room, nullptr, layer);
        return;
      }
      if (q->depth < depth) {
        if (q == layer->previous) return;
        Room_DetachLayer(room, layer);
        Room_AttachLayerAfter(room, q, layer);
        return;
      }
      if (mayMerge && q->depth == depth && q->dynamic) {
        MergeDynamicLayer(room, layer, q);
        return;
      }
    }
  }
  for (RoomLayer* q = layer->next;; q = q->next) {
    if (!q) {
      Room_DetachLayer(room, layer);
      Room_AttachLayerAfter(room, room->lastLayer, layer);
      return;
    }
    if (q->depth > depth) {
      if (q == layer->next) return;
      Room_DetachLayer(room, layer);
      Room_AttachLayerAfter(room, q->previous, layer);
      return;
    }
    if (mayMerge && q->depth == depth && q->dynamic) {
      MergeDynamicLayer(room, layer, q);
      return;
    }
  }
}

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance) {
  if (!room || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
  RoomLayer* layer = Layer_FindById(room, instance->m_layer);
  if (!layer) return;
  const int32_t d = Script_TruncateToInt32(double(instance->m_depth));
  if (d == layer->depth) return;
  const double difference = std::fabs(double(instance->m_depth - float(layer->depth)));
  if (difference < 20.0 && layer->dynamic && layer->count == 1) {
    const LayerElement* only = layer->first;
    if (only && only->kind == ELEMENT_INSTANCE && only->instance == instance) Layer_SetDepth(room, layer, d, true);
    return;
  }
  Layer_RemoveInstanceFromLayer(room, layer, instance);
  instance->m_layer = -1;
  Layer_AddInstanceToRoom(room, instance);
}
