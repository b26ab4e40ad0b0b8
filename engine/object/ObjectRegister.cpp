// Registration of the object area: the OBJT and PATH loaders, the Game
// group, the object_* and path_* bodies of the Resource group and every hook the area fills
// (asynchronous event delivery among them).
// Invariant: Object_Register is idempotent; it installs each hook and group
// once, after the areas it builds on have registered.
#include "engine/object/ObjectRegister.h"

#include <algorithm>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DataRegister.h"
#include "engine/data/DsGrid.h"
#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceIterator.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/MotionPlanning.h"
#include "engine/object/ObjectAsync.h"
#include "engine/object/ObjectBuiltins.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PathAsset.h"
#include "engine/object/physics/Physics.h"
#include "engine/object/physics/PhysicsBuiltins.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptRegister.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

namespace {

// The Resource registration that was installed before ours; ResourceWithObjects runs it first.
BuiltinGroupRegister g_resourceBase = nullptr;
// The resourceCounts hook found at registration, asked about the families this area does not
// answer for.
bool (*g_objectCountsNext)(ResourceFamily family, ResourceCounts* out) = nullptr;

// Paths and motion-planning grids for "ResourceCounts"; other families go on.
bool ObjectResourceCounts(ResourceFamily family, ResourceCounts* out) {
  switch (family) {
    case ResourceFamily::Paths:
      // Only the count is written for paths; the other fields keep what the caller put there.
      out->count = Path_Count();
      return true;
    case ResourceFamily::MotionGrids:
      MotionGrid_Count(&out->count, &out->maxIndex, &out->allocated);
      return true;
    default:
      return g_objectCountsNext && g_objectCountsNext(family, out);
  }
}

// The Resource group as the script area lists it, with the object bodies.
void ResourceWithObjects() {
  // The base registration must come first, because the loops below only replace the bodies of
  // names and would otherwise have their work overwritten by it.
  if (g_resourceBase) g_resourceBase();
  size_t count = 0;
  const BuiltinListEntry* list = ObjectBuiltins_List(&count);
  for (size_t i = 0; i < count; ++i) BuiltinFunction_Replace(list[i].name, list[i].function);
  list = PathBuiltins_List(&count);
  for (size_t i = 0; i < count; ++i) BuiltinFunction_Replace(list[i].name, list[i].function);
}

// The lambdas capture nothing, so they convert to plain function pointers. Those taking an object
// read it without a null test; callers must pass a valid record.
void InstallInstanceHooks() {
  InstanceHooks& h = Instance_Hooks;
  h.objectFind = &Object_Get;
  h.objectSprite = [](const CObjectType* o) { return o->m_spriteIndex; };
  h.objectMask = [](const CObjectType* o) { return o->m_maskIndex; };
  h.objectFlags = [](const CObjectType* o) { return o->m_flags; };
  h.objectIsPhysics = [](const CObjectType* o) { return o->m_physics.usesPhysics; };
  // True for objects with collision events and for those marked by MarkQueried, which also marks
  // all descendants.
  h.objectCollides = [](const CObjectType* o) {
    return (o->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) != 0;
  };
  h.objectAddInstance = &Object_AddInstance;
  // Object_RemoveInstance checks the object's address against the live table first, so an instance
  // reclaimed after its object was freed does not touch the freed record.
  h.objectRemoveInstance = &Object_RemoveInstance;
  h.eventPassCounter = [] { return DispatchCounter; };
  h.removeFromRunLists = &Instance_RemoveFromRunLists;
  h.markListsForRebuild = &InstanceLists_MarkChanged;
  h.objectDepth = [](const CObjectType* o) { return static_cast<float>(o->m_depth); };
  Collision_InstallHooks();
}

// Bodies of instances, the phy_ variables and the physics checks' reports.
void InstallPhysicsHooks() {
  Instance_Hooks.createPhysicsBody = &Physics_CreateObjectBodyCurrent;
  Instance_Hooks.destroyPhysicsBody = &Physics_DestroyInstanceBody;
  // The downcast is unchecked, so this hook may be called only for objects that are instances.
  ObjectBase_Hooks.destroyPhysicsBody = [](ZqrObjectBase* o) {
    Physics_DestroyInstanceBody(static_cast<CInstance*>(o));
  };
  BuiltinVariable_Hooks.registerPhysicsSet = &Physics_RegisterVariables;
  GameOptions_Hooks.enablePhysicsAssertReports = &Physics_EnableAssertReports;
}

void InstallEventHooks() {
  Misc_Hooks.performEventGuarded = &PerformEvent_Guarded;
  Misc_Hooks.performEvent = &PerformEvent;
  // Outside an event the answer is false and the three outputs are left untouched.
  Misc_Hooks.runningEvent = [](int32_t* object, int32_t* type, int32_t* number) {
    if (Event_Depth <= 0) return false;
    *object = Event_Current.object;
    *type = Event_Current.type;
    *number = Event_Current.number;
    return true;
  };
  Misc_Hooks.objectExists = &Object_Exists;
  // A missing object answers -1, the same value an object has after its parent cycle was cut.
  Misc_Hooks.objectParent = [](int32_t index) {
    const CObjectType* o = Object_Get(index);
    return o ? o->m_parentIndex : -1;
  };
  BuiltinVariable_Hooks.performEventAllInstances = &PerformEvent_AllInstances;
  // These three return Event_Current as it stands, without testing Event_Depth as eventAction
  // does.
  BuiltinVariable_Hooks.eventType = [] { return Event_Current.type; };
  BuiltinVariable_Hooks.eventNumber = [] { return Event_Current.number; };
  BuiltinVariable_Hooks.eventObject = [] { return Event_Current.object; };
  // Each event runs one compiled action: its index is the action counter.
  BuiltinVariable_Hooks.eventAction = [] { return Event_Depth > 0 ? Error_Context.actionCounter : -1; };
  Async_Hooks.dispatchEvent = &Object_DispatchAsyncEvent;
}

void InstallVariableHooks() {
  // The kind is tested before Script_Instance, so other kinds of object are never treated as
  // instances.
  Variable_Hooks.belongsTo = [](ZqrObjectBase* o, int32_t index) {
    return o && o->m_kind == OBJECT_KIND_INSTANCE && Instance_BelongsTo(Script_Instance(o), index);
  };
  // Null means there is no such object; an object without a name gives an empty string.
  Variable_Hooks.objectName = [](int32_t index) -> const char* {
    const CObjectType* o = Object_Get(index);
    return o ? (o->m_name ? o->m_name : "") : nullptr;
  };
  Variable_Hooks.instanceObjectName = [](ZqrObjectBase* o) -> const char* {
    if (!o || o->m_kind != OBJECT_KIND_INSTANCE) return nullptr;
    const CObjectType* object = Script_Instance(o)->m_object;
    return object ? (object->m_name ? object->m_name : "") : nullptr;
  };
  // A visitor returning true ends the walk. The Object list is m_allInstances, so it also covers
  // instances of descendants.
  Variable_Hooks.forEachInstance = [](InstanceList list, int32_t objectIndex, InstanceVisitor visit, void* user) {
    switch (list) {
      case InstanceList::Object: {
        const CObjectType* o = Object_Get(objectIndex);
        if (!o) return;
        for (const ObjectInstanceNode* n = o->m_allInstances.head; n;) {
          // The successor is read before the visit, because removing the visited instance sends
          // its node to the free list and overwrites its next pointer.
          const ObjectInstanceNode* next = n->next;
          if (visit(n->instance, user)) return;
          n = next;
        }
        return;
      }
      case InstanceList::PendingChange:
        // The count is read again on each turn, so entries a visitor adds by raising it are
        // visited in the same walk.
        for (int32_t i = 0; i < Instance_ObjectChanged.count; ++i) {
          if (visit(Instance_ObjectChanged.items[i], user)) return;
        }
        return;
      case InstanceList::ActivationChange:
        for (int32_t i = 0; i < Instance_ActivationChanged.count; ++i) {
          if (visit(Instance_ActivationChanged.items[i], user)) return;
        }
        return;
      case InstanceList::Room: {
        RoomFields room;
        if (!ObjectRoom_Current(&room)) return;
        for (CInstance* i = room.firstInstance; i;) {
          // Saved before the visit for the same reason: the visitor may take this instance out of
          // the room's chain.
          CInstance* next = i->m_roomNext;
          if (visit(i, user)) return;
          i = next;
        }
        return;
      }
    }
  };
  Variable_Hooks.firstDesignated = [](ZqrObjectBase* self, ZqrObjectBase* other, int32_t target) -> ZqrObjectBase* {
    InstanceIterator it;
    InstanceIterator_Init(&it, target, Script_Instance(self), Script_Instance(other), false);
    for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
      ZqrObjectBase* o = Script_Object(i);
      // An object of another kind is returned at once, and the short circuit keeps its instance
      // flags from being read. Instances with any of the not-live flags are passed over.
      if (o->m_kind != OBJECT_KIND_INSTANCE || !(i->m_instanceFlags & INSTANCE_FLAGS_NOT_LIVE)) return o;
    }
    return nullptr;
  };
  AssetKindHooks& objects = Asset_Hooks.kinds[ASSET_OBJECT];
  objects.find = &Object_FindByName;
  objects.exists = &Object_Exists;
  // Object_GetName answers a missing index with a placeholder text, so existence is tested first
  // to give null instead.
  objects.name = [](int32_t index) -> const char* { return Object_Exists(index) ? Object_GetName(index) : nullptr; };
  // Object_ListIndices goes bucket by bucket, so 512 comes before 1, as 512 & 511 is 0. Sorting
  // gives ascending ids; the internal object is already left out.
  objects.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    std::vector<int32_t> ids;
    Object_ListIndices(&ids);
    std::sort(ids.begin(), ids.end());
    for (int32_t id : ids) AssetIdList_Append(list, count, capacity, id);
  };
}

}  // namespace

void Object_Register() {
  static bool registered = false;
  if (registered) return;
  // Set before the calls below, so a nested call to this function returns at once instead of
  // registering again.
  registered = true;
  // These areas go first so that the hooks and groups they install are in place to be saved and
  // extended below, not written over ours.
  Script_Register();
  Data_Register();

  DataFile_SetChunkLoader(DataFile_Tag("OBJT"), &Object_Load);
  GameData_Hooks.objectInitTable = &Object_InitTable;
  GameData_Hooks.objectPrepare = &Object_Prepare;
  DataFile_SetChunkLoader(DataFile_Tag("PATH"), &Path_Load);
  GameData_Hooks.pathFreeAll = &Path_FreeAll;
  DsGrid_Hooks.motionGridFromDsGrid = &MotionGrid_FromDsGrid;
  Path_InstallHooks();
  // The old hook must be saved before it is replaced. In the other order ObjectResourceCounts
  // would hold its own address and call itself without end for an unknown family; a second
  // registration would do the same, which the flag above prevents.
  g_objectCountsNext = Misc_Hooks.resourceCounts;
  Misc_Hooks.resourceCounts = &ObjectResourceCounts;

  BuiltinGroup_Install(BUILTIN_GROUP_GAME, &Game_RegisterBuiltins);
  // The returned registration is kept because ResourceWithObjects builds on it; the results of the
  // other two installs are not needed, as those groups are replaced whole.
  g_resourceBase = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceWithObjects);
  BuiltinGroup_Install(BUILTIN_GROUP_PHYSICS, &Physics_RegisterFunctions);

  InstallInstanceHooks();
  InstallPhysicsHooks();
  InstallEventHooks();
  InstallVariableHooks();
}
