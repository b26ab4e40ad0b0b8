// Creation, object change, destruction and activation of instances, the
// counting and nearest queries, the cached active and deactivated lists and
// the pending lists of the step.
// Invariants: every event runs through PerformEvent_Guarded, so a raising
// handler ends in the unhandled path and never leaves a half-made
// instance; the cached lists are rebuilt only after a change marked them;
// callers that run events while walking a cached list walk a copy.
#include "engine/object/InstanceLifecycle.h"

#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceIterator.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"

// Carries instances from creation to destruction and answers queries about them. Creation runs
// through Create and Announce, which order the events around the struct's values; destruction runs
// events and then sets a flag, leaving the instance in its lists. Deactivation and object changes
// leave entries in shared queues, which the queries take into account until UpdateActiveLists
// applies and empties them. Two cached arrays of active and deactivated instances are rebuilt on
// demand after InstanceLists_MarkChanged, so code that changes an instance's live state has to
// call it.
int32_t Instance_DestroyedCount = 0;
// Goes up once per deferred instance, since INSTANCE_DESTROY_DEFERRED stops a repeated request
// from counting again.
int32_t Instance_PendingManagedDestroys = 0;
ActivationRegion Instance_ActivationRegion = {0, 0, 0, 0, true};

namespace {

// An instance that is destroyed, or waiting for its deferred destroy, must neither be re-activated
// nor be listed as deactivated.
constexpr uint32_t kNotActivatable = INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED;
// Raised as one group when Announce attaches a sequence.
constexpr uint32_t kSequenceFlags = 0x830000;

struct CachedList {
  std::vector<CInstance*> items;
  // Starts true so that the first request builds the list.
  bool changed = true;
};
CachedList g_active;
CachedList g_deactivated;

std::vector<int32_t> g_particleDepth;

enum class ManagedChange { Create, Destroy };

// Raises only when the object is managed and the rollback state forbids changes at this moment. A
// null object passes silently.
void RaiseIfManagedLocked(const CObjectType* object, ManagedChange change) {
  if (object == nullptr || !(object->m_flags & OBJECT_MANAGED)) return;
  const char* reason = "";
  if (!Rollback_ForbidsChanges(&reason)) return;
  if (change == ManagedChange::Create) {
    Error_Raise(
        "Unable to create managed object during draw or destroy event and before the rollback start "
        "event. %s",
        reason);
  } else {
    Error_Raise(
        "Unable to destroy managed object during draw or destroy event and before the rollback start "
        "event.");
  }
}

// Runs pre-create, then the struct's values, then create.
CInstance* Announce(CInstance* instance, ZqrObjectBase* sequence, ZqrObjectBase* values) {
  // A failed creation passes through as null, with no event run and no list marked.
  if (instance == nullptr) return nullptr;
  InstanceLists_MarkChanged();  // the room's active list grew
  if (sequence != nullptr) {
    instance->m_instanceFlags |= kSequenceFlags;
    instance->m_sequenceInstance = sequence;
    // The collector has to be told of the new reference from the instance to its sequence.
    GC_WriteBarrier(instance, sequence);
  }
  // The order matters: struct values are applied after pre-create so that they override what it
  // set, and before create so that the create handler can read them. INSTANCE_CREATED is already
  // up when the create event runs.
  PerformEvent_Guarded(instance, instance, EVENT_PRECREATE, 0);
  if (values != nullptr) Instance_ApplyStruct(instance, values);
  instance->m_instanceFlags |= INSTANCE_CREATED;
  PerformEvent_Guarded(instance, instance, EVENT_CREATE, 0);
  return instance;
}

// Shared end of the three public creators. The caller gives either a layer, with depth 0, or a
// null layer and a real depth. The managed check comes before the room hook is asked for an
// instance; without that hook the result is null.
CInstance* Create(int32_t objectIndex, float x, float y, RoomLayer* layer, float depth, ZqrObjectBase* sequence,
                  ZqrObjectBase* values) {
  const CObjectType* object = Object_Get(objectIndex);
  RaiseIfManagedLocked(object, ManagedChange::Create);
  CInstance* instance =
      Room_Hooks.createInstance ? Room_Hooks.createInstance(objectIndex, x, y, layer, depth) : nullptr;
  return Announce(instance, sequence, values);
}

bool CheckObject(int32_t objectIndex) {
  if (Object_Exists(objectIndex)) return true;
  Error_Raise("Creating instance for non-existing object: %d", objectIndex);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, float depth, ZqrObjectBase* sequence,
                                ZqrObjectBase* values) {
  RoomFields room;
  // The room is tested before the object, so without a room even a bad object index returns null
  // without raising. The layer variants test the object first.
  if (!ObjectRoom_Current(&room)) return nullptr;
  if (!CheckObject(objectIndex)) return nullptr;
  return Create(objectIndex, x, y, nullptr, depth, sequence, values);
}

CInstance* Instance_CreateOnLayerId(int32_t objectIndex, float x, float y, int32_t layerId, ZqrObjectBase* sequence,
                                    ZqrObjectBase* values) {
  if (!CheckObject(objectIndex)) return nullptr;
  RoomFields room;
  RoomLayer* layer =
      (ObjectRoom_Current(&room) && Room_Hooks.layerFindById) ? Room_Hooks.layerFindById(layerId) : nullptr;
  // No room, no lookup hook and an unknown id all end here: a console line and null, where the
  // lookup by name raises an error.
  if (layer == nullptr) {
    DebugConsole->Output("Specified layer does not exist\n");
    return nullptr;
  }
  return Create(objectIndex, x, y, layer, 0.0f, sequence, values);
}

CInstance* Instance_CreateOnLayerName(int32_t objectIndex, float x, float y, const char* layerName,
                                      ZqrObjectBase* sequence, ZqrObjectBase* values) {
  if (!CheckObject(objectIndex)) return nullptr;
  RoomFields room;
  // A null name counts as a layer that was not found and is shown as an empty string in the error.
  RoomLayer* layer = (ObjectRoom_Current(&room) && Room_Hooks.layerFindByName && layerName)
                         ? Room_Hooks.layerFindByName(layerName)
                         : nullptr;
  if (layer == nullptr) {
    Error_Raise("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
    return nullptr;
  }
  return Create(objectIndex, x, y, layer, 0.0f, sequence, values);
}

// Sets each struct variable on the instance, then looks at what the instance holds under that id.
// A method bound to the struct is replaced by a copy bound to the instance; other values stay as
// they were set.
void Instance_ApplyStruct(CInstance* instance, ZqrObjectBase* values) {
  if (values == nullptr) return;
  // The struct's own methods are rebound as they are met, so walk a copy of its cells.
  std::vector<std::pair<int32_t, RValue*>> cells;
  for (ZqrMemberWalk walk(values); walk.Next();) cells.emplace_back(walk.Id(), walk.Cell());
  for (const auto& [id, value] : cells) {
    // A variable the instance refuses is skipped, and the rest are still applied.
    if (!instance->SetVariable(id, ARRAY_INDEX_NONE, value)) continue;
    // The instance's own cell is read back instead of the struct's, so the tests below judge what
    // was really stored. It is null when the id has no own variable.
    RValue* held = instance->FindOwnVariable(id);
    if (held == nullptr || RValue_Kind(held) != VALUE_OBJECT || held->obj == nullptr) continue;
    if (held->obj->m_kind != OBJECT_KIND_METHOD) continue;
    auto* method = static_cast<CScriptRef*>(held->obj);
    // Methods bound to something other than this struct keep their self. If two variables hold the
    // same method, the first one met rebinds it below, so the second fails this test and keeps the
    // original method, by then bound to the instance.
    if (RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT || method->m_boundSelf.obj != values) continue;
    // A method bound to the struct now belongs to the instance: the instance
    // gets its own copy bound to itself, and the struct's is rebound too.
    RValue copy;
    copy.flags = 0;
    RValue_NewMethodObject(&copy);
    auto* bound = static_cast<CScriptRef*>(copy.obj);
    bound->m_script = method->m_script;
    bound->m_native = method->m_native;
    bound->m_function = method->m_function;
    bound->m_name = method->m_name;
    bound->m_flags = method->m_flags;
    if (method->m_staticStruct) {
      bound->m_staticStruct = method->m_staticStruct;
      GC_WriteBarrier(bound, method->m_staticStruct);
    }
    RValue_InitObject(&bound->m_boundSelf, instance);
    GC_WriteBarrier(bound, instance);
    instance->SetVariable(id, ARRAY_INDEX_NONE, &copy);
    // The local hold is dropped only after the copy has been stored in the instance.
    RValue_Free(&copy);
    // The old self is released before the cell is overwritten, as RValue_InitObject is used here
    // to fill a fresh value.
    RValue_Free(&method->m_boundSelf);
    RValue_InitObject(&method->m_boundSelf, instance);
    GC_WriteBarrier(method, instance);
  }
}

// ---------------------------------------------------------------------------
// Change, destruction, activation

void Instance_ChangeObject(CInstance* instance, int32_t objectIndex, bool performEvents) {
  if (!Object_Exists(objectIndex)) {
    Error_Raise("Asking to change into non-existing object: %d", objectIndex);
    return;
  }
  if (!Instance_IsInstance(instance)) {
    Error_Raise("not an instance");
    return;
  }
  // Changing to the same object does nothing, so no events run either.
  if (instance->m_objectIndex == objectIndex) return;
  // Destroy and clean-up run while the instance still has its old object. They are skipped if its
  // destroy event has already started, which also covers a change made from inside that handler.
  // The flag is not set here, so the instance can still run its new object's destroy event later.
  if (performEvents && !(instance->m_instanceFlags & INSTANCE_DESTROY_EVENT_RUN)) {
    PerformEvent_Guarded(instance, instance, EVENT_DESTROY, 0);
    PerformEvent_Guarded(instance, instance, EVENT_CLEANUP, 0);
  }
  instance->ChangeObject(objectIndex);
  if (performEvents) {
    // These run after the switch, so they are the new object's handlers.
    PerformEvent_Guarded(instance, instance, EVENT_PRECREATE, 0);
    PerformEvent_Guarded(instance, instance, EVENT_CREATE, 0);
  }
}

namespace {

// The active instances whose shape contains the point, before any event runs.
std::vector<CInstance*> InstancesAt(float x, float y) {
  std::vector<CInstance*> found;
  RoomFields room;
  // Without a room or a collision hook nothing is found, and the callers do nothing.
  if (!ObjectRoom_Current(&room) || !Object_Hooks.collisionPoint) return found;
  for (CInstance* i = room.firstInstance; i; i = i->m_roomNext) {
    if (Object_Hooks.collisionPoint(i, x, y)) found.push_back(i);
  }
  return found;
}

}  // namespace

void Instance_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents) {
  // Checked once up front, so a bad index raises one error instead of one for each instance found.
  if (!Object_Exists(objectIndex)) {
    Error_Raise("Asking to change into non-existing object: %d", objectIndex);
    return;
  }
  for (CInstance* instance : InstancesAt(x, y)) Instance_ChangeObject(instance, objectIndex, performEvents);
}

void Instance_DestroyAtPosition(float x, float y) {
  // The list is complete before the first handler runs, so instances created by a handler are not
  // hit. One already destroyed by an earlier handler is stopped by the flag test in
  // Instance_RunDestroy.
  for (CInstance* instance : InstancesAt(x, y)) Instance_RunDestroy(instance);
}

void Instance_RunDestroy(CInstance* instance) {
  if (!Instance_IsInstance(instance)) {
    Error_Raise("not an instance");
    return;
  }
  if (instance->m_instanceFlags & INSTANCE_DESTROY_EVENT_RUN) return;
  // Set before the events, so a destroy handler that destroys its own instance returns at the test
  // above instead of recursing.
  instance->m_instanceFlags |= INSTANCE_DESTROY_EVENT_RUN;
  PerformEvent_Guarded(instance, instance, EVENT_DESTROY, 0);
  PerformEvent_Guarded(instance, instance, EVENT_CLEANUP, 0);
  // Set only after both events, so the handlers do not yet see their instance flagged as
  // destroyed.
  instance->m_instanceFlags |= INSTANCE_DESTROYED;
  ++Instance_DestroyedCount;
  InstanceLists_MarkChanged();
}

// Visits what the target names and either defers, runs the full destroy, or runs clean-up alone.
// Walking the live lists works because destruction sets flags and unlinks nothing here.
void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent, bool forced) {
  InstanceIterator it;
  InstanceIterator_Init(&it, target, self, other, false);
  for (CInstance* instance; (instance = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    // The global object can come out of the iterator as well, and it is not an instance.
    if (!Instance_IsInstance(instance)) {
      Error_Raise("not an instance");
      continue;
    }
    RaiseIfManagedLocked(instance->m_object, ManagedChange::Destroy);
    // Instances already destroyed or deactivated are left alone; the managed check above has run
    // for them by then.
    if (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) continue;
    // A managed instance is only marked while the rollback state defers destruction; forced goes
    // straight to the destroy below.
    if (!forced && (instance->m_instanceFlags & INSTANCE_MANAGED) && Rollback_DefersDestroy()) {
      // The first request wins: a repeat changes neither the recorded frame nor the choice of
      // running the destroy event.
      if (instance->m_instanceFlags & INSTANCE_DESTROY_DEFERRED) continue;
      instance->m_instanceFlags |= INSTANCE_DESTROY_DEFERRED;
      ++Instance_PendingManagedDestroys;
      instance->m_deferredDestroyFrame = Object_Hooks.rollbackFrame ? Object_Hooks.rollbackFrame() : 0;
      if (runDestroyEvent)
        instance->m_instanceFlags |= INSTANCE_DEFERRED_DESTROY_EVENTS;
      else
        instance->m_instanceFlags &= ~INSTANCE_DEFERRED_DESTROY_EVENTS;
      continue;
    }
    if (runDestroyEvent) {
      Instance_RunDestroy(instance);
    } else {
      // Skipping the destroy event does not skip clean-up.
      PerformEvent_Guarded(instance, instance, EVENT_CLEANUP, 0);
      instance->m_instanceFlags |= INSTANCE_DESTROYED;
      ++Instance_DestroyedCount;
      InstanceLists_MarkChanged();
    }
  }
}

void Instance_Deactivate(CInstance* instance) {
  // Queues the instance for UpdateActiveLists, which applies the move. Until then it carries the
  // deactivated flag but stays in the room's active list, which is why DeactivatedInstances_List
  // looks there too.
  if (!(instance->m_instanceFlags & INSTANCE_TRACK_ACTIVATION)) {
    InstanceList_AddUnique(&Instance_ActivationChanged, instance);
  }
  const bool changed = !(instance->m_instanceFlags & INSTANCE_DEACTIVATED);
  instance->m_instanceFlags |= INSTANCE_DEACTIVATED;
  if (changed) InstanceLists_MarkChanged();
}

// Switches the flag directly and queues nothing, unlike Instance_Deactivate. A call that asks for
// the current state does nothing.
void Instance_SetDeactivated(CInstance* instance, bool deactivated) {
  const bool was = (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
  if (was == deactivated) return;
  // Done before the flag is cleared, so the update still sees the instance as deactivated.
  if (!deactivated) instance->UpdateCollisionLink();
  if (deactivated)
    instance->m_instanceFlags |= INSTANCE_DEACTIVATED;
  else
    instance->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
  InstanceLists_MarkChanged();
}

void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target) {
  auto activatable = [](CInstance* i) {
    return i && Instance_IsInstance(i) && !(i->m_instanceFlags & kNotActivatable);
  };
  // Self and other are activated without testing INSTANCE_DEACTIVATED; the id and list paths below
  // do test it.
  if (target == TARGET_SELF || target == TARGET_OTHER) {
    CInstance* instance = target == TARGET_SELF ? self : other;
    if (activatable(instance)) instance->Activate();
    return;
  }
  if (target >= INSTANCE_ID_BASE) {
    CInstance* instance = Variable_Hooks.lookupId ? Script_Instance(Variable_Hooks.lookupId(target)) : nullptr;
    if (activatable(instance) && (instance->m_instanceFlags & INSTANCE_DEACTIVATED)) instance->Activate();
    return;
  }
  // Negative targets other than self, other and all activate nothing.
  if (target != TARGET_ALL && target < 0) return;
  const InstanceArray list = DeactivatedInstances_List(nullptr);
  // Activation can mark the cached list, and a rebuild would refill the vector behind this view,
  // so the loop walks its own copy.
  const std::vector<CInstance*> copy(list.items, list.items + list.count);
  for (CInstance* instance : copy) {
    // Tested again because activating an earlier entry may have changed this one since the copy
    // was taken.
    if (!activatable(instance) || !(instance->m_instanceFlags & INSTANCE_DEACTIVATED)) continue;
    if (target == TARGET_ALL || Instance_BelongsTo(instance, target)) instance->Activate();
  }
}

void Instance_Relink(CInstance* instance) {
  // The old object has to come from m_previousObject, since m_object already names the new one.
  if (instance->m_previousObject) Object_RemoveInstance(instance->m_previousObject, instance);
  instance->m_previousObject = nullptr;
  // A deactivated instance is outside every object list; re-activation links it.
  if (!(instance->m_instanceFlags & INSTANCE_TRACK_ACTIVATION)) Object_AddInstance(instance->m_object, instance);
  // Once this is clear, Instance_Number counts the instance through its object list again instead
  // of through the queue.
  instance->m_instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
}

// ---------------------------------------------------------------------------
// Counting and finding

int32_t Instance_Number(int32_t target) {
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return 0;
  int32_t count = 0;
  if (target == TARGET_ALL) {
    for (CInstance* i = room.firstInstance; i; i = i->m_roomNext) count += Instance_IsLive(i) ? 1 : 0;
    return count;
  }
  // An instance id counts as 1 when it names a live instance, otherwise 0.
  if (target >= INSTANCE_ID_BASE) {
    CInstance* i = Variable_Hooks.lookupId ? Script_Instance(Variable_Hooks.lookupId(target)) : nullptr;
    return (i && Instance_IsInstance(i) && Instance_IsLive(i)) ? 1 : 0;
  }
  const CObjectType* object = Object_Get(target);
  if (object == nullptr) return 0;
  for (const ObjectInstanceNode* n = object->m_allInstances.head; n; n = n->next) {
    // An instance with a pending object change still sits in its old object's list, so it is left
    // out here and counted by its new object below. With three live instances of an object, one of
    // them queued to become an unrelated object, this loop gives 2 and the queue adds 1 for the
    // other object.
    if (Instance_IsLive(n->instance) && !(n->instance->m_instanceFlags & INSTANCE_OBJECT_CHANGED)) ++count;
  }
  for (int32_t k = 0; k < Instance_ObjectChanged.count; ++k) {
    CInstance* i = Instance_ObjectChanged.items[k];
    if (Instance_IsLive(i) && Instance_BelongsTo(i, target)) ++count;
  }
  for (int32_t k = 0; k < Instance_ActivationChanged.count; ++k) {
    CInstance* i = Instance_ActivationChanged.items[k];
    const bool tracked = (i->m_instanceFlags & INSTANCE_TRACK_ACTIVATION) != 0;
    // Only tracked instances are added, because an untracked one in this queue is still counted
    // through its object list.
    if (Instance_IsLive(i) && tracked && Instance_BelongsTo(i, target)) ++count;
  }
  return count;
}

namespace {

// Compares squared distances, which gives the same order without a square root. From (0, 0),
// instances at (3, 4) and (6, 8) score 25 and 100, so the first is nearest and the second
// furthest. Instance ids and the negative targets other than all give null.
CInstance* Extreme(float x, float y, int32_t target, bool nearest) {
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return nullptr;
  CInstance* best = nullptr;
  float bestDistance = 0.0f;
  auto consider = [&](CInstance* i) {
    if (!Instance_IsLive(i)) return;
    const float dx = i->m_x - x, dy = i->m_y - y;
    const float d = dx * dx + dy * dy;
    // The first live candidate is always taken, so the initial distance of 0 is never compared.
    // Both comparisons are strict, so on a tie the earlier one in list order stays.
    if (best == nullptr || (nearest ? d < bestDistance : d > bestDistance)) {
      best = i;
      bestDistance = d;
    }
  };
  if (target == TARGET_ALL) {
    for (CInstance* i = room.firstInstance; i; i = i->m_roomNext) consider(i);
  } else if (target >= 0 && target < INSTANCE_ID_BASE) {
    const CObjectType* object = Object_Get(target);
    if (object == nullptr) return nullptr;
    for (const ObjectInstanceNode* n = object->m_allInstances.head; n; n = n->next) consider(n->instance);
  }
  return best;
}

}  // namespace

CInstance* Instance_Nearest(float x, float y, int32_t target) { return Extreme(x, y, target, true); }
CInstance* Instance_Furthest(float x, float y, int32_t target) { return Extreme(x, y, target, false); }

void instance_destroy_direct(CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // Without arguments the caller itself is destroyed, with its destroy event.
  const int32_t target = argc > 0 ? ZqrGI32(args, 0) : TARGET_SELF;
  const bool run = argc > 1 ? ZqrGB(args, 1) : true;
  Instance_Destroy(self, other, target, run, false);
}

bool instance_exists_direct(CInstance* self, CInstance* other, int32_t target) {
  // Self and other are tested directly and need no current room; every other target goes through
  // Instance_Number, which gives 0 without one.
  if (target == TARGET_SELF) return self && Instance_IsInstance(self) && Instance_IsLive(self);
  if (target == TARGET_OTHER) return other && Instance_IsInstance(other) && Instance_IsLive(other);
  return Instance_Number(target) != 0;
}

// ---------------------------------------------------------------------------
// Cached lists

void InstanceLists_MarkChanged() {
  // Both lists are marked because an instance that leaves one set may enter the other.
  g_active.changed = true;
  g_deactivated.changed = true;
}

InstanceArray ActiveInstances_List() {
  if (g_active.changed) {
    g_active.changed = false;
    g_active.items.clear();
    RoomFields room;
    if (ObjectRoom_Current(&room)) {
      for (CInstance* i = room.firstInstance; i; i = i->m_roomNext) {
        if (Instance_IsLive(i)) g_active.items.push_back(i);
      }
      if (Instance_ActivationChanged.count > 0) {
        for (CInstance* i = room.firstDeactivated; i; i = i->m_roomNext) {
          if (Instance_IsLive(i)) g_active.items.push_back(i);
        }
      }
    }
  }
  // This view points into the cached vector and holds only until the next rebuild, so code that
  // may trigger one has to copy it first.
  return InstanceArray{g_active.items.data(), int32_t(g_active.items.size())};
}

InstanceArray DeactivatedInstances_List(void (*visit)(CInstance* instance)) {
  // A visitor forces a rebuild even when the cache is current, because visits happen only while
  // entries are being added.
  if (g_deactivated.changed || visit != nullptr) {
    // Cleared first: a visit that activates marks the list again.
    g_deactivated.changed = false;
    g_deactivated.items.clear();
    RoomFields room;
    if (ObjectRoom_Current(&room)) {
      auto add = [&](CInstance* i) {
        if ((i->m_instanceFlags & INSTANCE_DEACTIVATED) && !(i->m_instanceFlags & kNotActivatable)) {
          // Added before the visit, so an instance that the visitor activates stays in this result
          // and drops out at the next rebuild.
          g_deactivated.items.push_back(i);
          if (visit) visit(i);
        }
      };
      // Deactivations of this step still sit in the active list.
      if (Instance_ActivationChanged.count > 0) {
        for (CInstance* i = room.firstInstance; i; i = i->m_roomNext) add(i);
      }
      // The next link is read after the visit, so a visitor must not unlink the instance it is
      // given.
      for (CInstance* i = room.firstDeactivated; i; i = i->m_roomNext) add(i);
    }
  }
  return InstanceArray{g_deactivated.items.data(), int32_t(g_deactivated.items.size())};
}

// ---------------------------------------------------------------------------
// Pending lists

bool PendingList_Remove(InstancePtrList* list, CInstance* instance) {
  // Compacts in place: kept is the next slot to write and never passes i. Removing A from [A, B,
  // A, C] writes B and C to slots 0 and 1 and cuts the count from 4 to 2. An empty list returns
  // false.
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] != instance) list->items[kept++] = list->items[i];
  }
  const bool found = kept != list->count;
  list->count = kept;
  return found;
}

void Instance_RemoveFromRunLists(CInstance* instance) {
  // UpdateActiveLists follows the pointers in these queues, so an instance has to leave them
  // before it goes away.
  PendingList_Remove(&Instance_ActivationChanged, instance);
  DepthList_Remove(instance);
  PendingList_Remove(&Instance_ObjectChanged, instance);
}

// Duplicates are kept: a system added twice is applied twice.
void ParticleDepthList_Add(int32_t system) { g_particleDepth.push_back(system); }
int32_t ParticleDepthList_Count() { return int32_t(g_particleDepth.size()); }

void UpdateActiveLists() {
  // Activation is settled first because Instance_Relink, used for the next queue, reads
  // INSTANCE_TRACK_ACTIVATION. The queue is emptied even when no hook is set to apply it.
  if (Instance_ActivationChanged.count > 0) {
    if (Room_Hooks.applyActivationChanges) Room_Hooks.applyActivationChanges();
    InstanceList_Clear(&Instance_ActivationChanged);
    InstanceLists_MarkChanged();
  }
  if (Instance_ObjectChanged.count > 0) {
    // The count is read again on each turn, so an entry appended while relinking is handled before
    // the list is cleared.
    for (int32_t i = 0; i < Instance_ObjectChanged.count; ++i) Instance_Relink(Instance_ObjectChanged.items[i]);
    InstanceList_Clear(&Instance_ObjectChanged);
  }
  if (Instance_DepthChanged.count > 0) {
    for (int32_t i = 0; i < Instance_DepthChanged.count; ++i) {
      if (Room_Hooks.applyDepthChange) Room_Hooks.applyDepthChange(Instance_DepthChanged.items[i]);
    }
    DepthList_Clear();
  }
  if (!g_particleDepth.empty()) {
    // The hook must not add to this list: growing the vector would invalidate the loop's
    // iterators.
    for (int32_t system : g_particleDepth) {
      if (Object_Hooks.particleDepthApply) Object_Hooks.particleDepthApply(system);
    }
    g_particleDepth.clear();
  }
  // Runs on every call, even when all queues were empty.
  if (Object_Hooks.audioSubTick) Object_Hooks.audioSubTick();
}
