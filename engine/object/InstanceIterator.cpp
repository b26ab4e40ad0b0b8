// The phases of the instance iterator. Invariant: the position always
// names the next candidate to look at; Get moves it past candidates that
// do not match and Advance past the one just returned.
#include "engine/object/InstanceIterator.h"

#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Instance.h"
#include "engine/value/RValue.h"
#include "engine/value/Variable.h"

namespace {

// Walks the instances named by a target as a small state machine whose position lives in the
// caller's iterator. Init picks the starting phase from the target, Get looks at the current
// position and returns the first match from there, and Advance steps over the candidate just
// returned. An object target starts with the object's own list and goes on through the
// object-change and activation queues, then the room's deactivated instances if asked for. Callers
// loop Init, Get, Advance, Get until Get returns null.
enum Phase : int32_t {
  PHASE_SINGLE = 0,
  PHASE_ROOM = 1,
  PHASE_OBJECT = 2,
  PHASE_CHANGED = 3,
  PHASE_ACTIVATED = 4,
  PHASE_DEACTIVATED = 5,
  PHASE_DONE = 6,
};

// Null without a current room, which makes the deactivated phase end on its first look.
CInstance* FirstDeactivated() {
  RoomFields room;
  return ObjectRoom_Current(&room) ? room.firstDeactivated : nullptr;
}

}  // namespace

bool Instance_BelongsTo(const CInstance* instance, int32_t objectIndex) {
  if (instance->m_objectIndex == objectIndex) return true;
  const CObjectType* object = instance->m_object;
  return object != nullptr && object->HasAncestor(objectIndex);
}

// The phase starts as PHASE_DONE, so a target that fits no branch, an unknown object or a missing
// room gives an empty walk. Instance ids are caught before the plain target >= 0 test, which would
// otherwise look them up as object indices.
void InstanceIterator_Init(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                           bool includeDeactivated) {
  *it = InstanceIterator{target, self, other, includeDeactivated, PHASE_DONE, nullptr, nullptr, 0};
  if (target == TARGET_SELF || target == TARGET_OTHER || target == TARGET_GLOBAL || target >= INSTANCE_ID_BASE) {
    it->phase = PHASE_SINGLE;
  } else if (target == TARGET_ALL) {
    RoomFields room;
    if (ObjectRoom_Current(&room)) {
      it->phase = PHASE_ROOM;
      it->roomCursor = room.firstInstance;
    }
  } else if (target >= 0) {
    const CObjectType* object = Object_Get(target);
    if (object != nullptr) {
      it->phase = PHASE_OBJECT;
      it->node = object->m_allInstances.head;
    }
  }
}

// Does not consume the candidate: a second call without Advance looks at the same position again.
// The loop turns until a phase yields something or PHASE_DONE is reached.
CInstance* InstanceIterator_Get(InstanceIterator* it) {
  for (;;) {
    switch (it->phase) {
      case PHASE_SINGLE: {
        CInstance* single = nullptr;
        if (it->target == TARGET_SELF)
          single = it->self;
        else if (it->target == TARGET_OTHER)
          single = it->other;
        else if (it->target == TARGET_GLOBAL)
          single = Script_Instance(GlobalStruct);
        else if (Variable_Hooks.lookupId)
          single = Script_Instance(Variable_Hooks.lookupId(it->target));
        if (single) return single;
        it->phase = PHASE_DONE;
        break;
      }
      case PHASE_ROOM:
        if (it->roomCursor) return it->roomCursor;
        it->phase = PHASE_DONE;
        break;
      case PHASE_OBJECT:
        if (it->node) return it->node->instance;
        it->phase = PHASE_CHANGED;
        // The index serves both queue phases, so it restarts at 0 on entering each.
        it->index = 0;
        break;
      case PHASE_CHANGED:
        if (it->index >= Instance_ObjectChanged.count) {
          it->phase = PHASE_ACTIVATED;
          it->index = 0;
          break;
        }
        if (Instance_BelongsTo(Instance_ObjectChanged.items[it->index], it->target)) {
          return Instance_ObjectChanged.items[it->index];
        }
        ++it->index;
        break;
      case PHASE_ACTIVATED: {
        if (it->index >= Instance_ActivationChanged.count) {
          it->phase = it->includeDeactivated ? PHASE_DEACTIVATED : PHASE_DONE;
          it->roomCursor = FirstDeactivated();
          break;
        }
        CInstance* instance = Instance_ActivationChanged.items[it->index];
        // Instance_Relink puts only instances without this flag in an object list, so the test
        // keeps those from being yielded here a second time.
        if ((instance->m_instanceFlags & INSTANCE_TRACK_ACTIVATION) && Instance_BelongsTo(instance, it->target)) {
          return instance;
        }
        ++it->index;
        break;
      }
      case PHASE_DEACTIVATED:
        if (it->roomCursor == nullptr) {
          it->phase = PHASE_DONE;
          break;
        }
        if (Instance_BelongsTo(it->roomCursor, it->target)) return it->roomCursor;
        it->roomCursor = it->roomCursor->m_roomNext;
        break;
      default: return nullptr;
    }
  }
}

// Call it once after each non-null Get. The next link is read here, after the caller's work, so
// the returned instance must still be valid and linked. With a queue where only entry 1 matches,
// Get moves the index from 0 to 1 and returns, and Advance makes it 2.
void InstanceIterator_Advance(InstanceIterator* it) {
  switch (it->phase) {
    case PHASE_SINGLE: it->phase = PHASE_DONE; break;
    case PHASE_ROOM:
    case PHASE_DEACTIVATED:
      if (it->roomCursor) it->roomCursor = it->roomCursor->m_roomNext;
      break;
    case PHASE_OBJECT:
      if (it->node) it->node = it->node->next;
      break;
    case PHASE_CHANGED:
    case PHASE_ACTIVATED: ++it->index; break;
    default: break;
  }
}
