// Construction, copying, object change, activation, image index and the
// instance lists of the instance record.
// Invariants: an instance leaves every list kept here (with-iteration list,
// step lists) before its memory goes, so no list ever holds a freed
// instance; the collector slot is taken in the constructor and given back in
// the destructor.
#include "engine/value/Instance.h"
#include "engine/value/GCHolders.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"

// Keeps an instance record consistent with everything that points at it: its object, the
// with-iteration list, the change queues, the collision tree, the physics body and the skeletons.
// Work belonging to other subsystems goes through Instance_Hooks, whose entries are tested before
// use, so an uninstalled hook means a skipped step or a default value. Setters follow one path:
// store the value, set INSTANCE_BBOX_DIRTY, then call UpdateCollisionLink. Teardown may run in
// stages, with ClearWeakRefs or UnlinkFromLists first and the destructor later, so the shared
// steps null their pointers or test membership and can be repeated.
InstanceHooks Instance_Hooks = {};
// Filled by Activate, for instances carrying INSTANCE_TRACK_ACTIVATION.
InstancePtrList Instance_ActivationChanged;
// Filled by ChangeObject; an instance appears once however often its object changes.
InstancePtrList Instance_ObjectChanged;
// Membership is mirrored by INSTANCE_IN_DEPTH_LIST on the instance, so change this list through
// the DepthList functions and not the generic ones, or flag and list disagree.
InstancePtrList Instance_DepthChanged;
ZqrObjectBase* InstancePrototype = nullptr;

namespace {

// The global with-iteration list.
struct WithList {
  CInstance* first = nullptr;
  CInstance* last = nullptr;
  int32_t count = 0;
} g_withList;

// A link pointing at its own instance means there is no neighbour on that side. A detached link
// and the only entry of a list therefore look alike in next and previous; the list pointer alone
// tells them apart.
void SelfLink(InstanceLink* link, CInstance* owner) {
  link->next = owner;
  link->previous = owner;
  link->list = nullptr;
}

bool InWithList(const CInstance* instance) { return instance->m_withLink.list == &g_withList; }

void WithUnlink(CInstance* instance) {
  if (!InWithList(instance)) return;
  InstanceLink& link = instance->m_withLink;
  CInstance* next = link.next == instance ? nullptr : link.next;
  CInstance* previous = link.previous == instance ? nullptr : link.previous;
  if (previous) previous->m_withLink.next = next ? next : previous;
  else g_withList.first = next;
  if (next) next->m_withLink.previous = previous ? previous : next;
  else g_withList.last = previous;
  SelfLink(&link, instance);
  --g_withList.count;
}

// The instance must be out of the list already, since its old links are overwritten without
// repairing its neighbours; both callers run WithUnlink first.
void WithAppend(CInstance* instance) {
  InstanceLink& link = instance->m_withLink;
  link.list = &g_withList;
  link.next = instance;  // the last entry links to itself
  // The first entry's previous link points to itself, mirroring the end marker of the last entry.
  link.previous = g_withList.last ? g_withList.last : instance;
  if (g_withList.last) g_withList.last->m_withLink.next = instance;
  else g_withList.first = instance;
  g_withList.last = instance;
  ++g_withList.count;
}

// The shared prototype forgets itself when the collector or shutdown frees
// it, so a later instance makes a new one instead of using freed memory.
class CInstancePrototype final : public CScriptRef {
 public:
  CInstancePrototype() : CScriptRef(0) {}
  ~CInstancePrototype() override {
    if (InstancePrototype == this) InstancePrototype = nullptr;
  }
};

// Made on first use and shared by the instances constructed afterwards. It is added to the global
// container and pinned before the pointer is published in InstancePrototype.
ZqrObjectBase* GetInstancePrototype() {
  if (!InstancePrototype) {
    auto* prototype = new CInstancePrototype();
    prototype->m_className = "[[Instance]]";
    GlobalContainer_Add(prototype);
    GC_Pin(prototype);
    InstancePrototype = prototype;
  }
  return InstancePrototype;
}

// Gives 0 without an object or hook, which the callers read as not solid, not visible, not
// persistent and not managed.
uint32_t ObjectFlags(const CObjectType* object) {
  return (object && Instance_Hooks.objectFlags) ? Instance_Hooks.objectFlags(object) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Step lists

int32_t InstanceList_AddUnique(InstancePtrList* list, CInstance* instance) {
  // A linear search, so the cost grows with the list. The index returned holds only until a
  // removal, because InstanceList_Remove moves later entries down.
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] == instance) return i;
  }
  if (list->count == list->capacity) {
    // Capacity runs 32, 64, 128 and so on. The array may move when it grows, so no pointer into
    // items may be kept across an add.
    const int32_t capacity = list->capacity ? list->capacity * 2 : 32;
    list->items = static_cast<CInstance**>(
        MemoryManager_Reallocate(list->items, sizeof(CInstance*) * size_t(capacity), __FILE__, __LINE__));
    list->capacity = capacity;
  }
  list->items[list->count] = instance;
  return list->count++;
}

void InstanceList_Remove(InstancePtrList* list, CInstance* instance) {
  // Nothing is written unless the instance is present, so a release on the
  // collector thread of an instance that left the lists touches nothing.
  if (!InstanceList_Contains(list, instance)) return;
  // Compacts in place and keeps the order: removing B from A, B, C copies C to slot 1 and leaves a
  // count of 2. The capacity is unchanged.
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] != instance) list->items[kept++] = list->items[i];
  }
  list->count = kept;
}

bool InstanceList_Contains(const InstancePtrList* list, const CInstance* instance) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] == instance) return true;
  }
  return false;
}

// Keeps the array for reuse and does not touch the instances, so flags set on them when they were
// queued stay set.
void InstanceList_Clear(InstancePtrList* list) { list->count = 0; }

void DepthList_Add(CInstance* instance) {
  // The flag replaces the search of InstanceList_AddUnique, so queuing takes constant time apart
  // from growth.
  if (instance->m_instanceFlags & INSTANCE_IN_DEPTH_LIST) return;
  instance->m_instanceFlags |= INSTANCE_IN_DEPTH_LIST;
  InstancePtrList* list = &Instance_DepthChanged;
  if (list->count == list->capacity) {
    const int32_t capacity = list->capacity ? list->capacity * 2 : 32;
    list->items = static_cast<CInstance**>(
        MemoryManager_Reallocate(list->items, sizeof(CInstance*) * size_t(capacity), __FILE__, __LINE__));
    list->capacity = capacity;
  }
  list->items[list->count++] = instance;
}

// The flag test avoids scanning the list for an instance that was not queued. The flag is dropped
// together with the entry, so the instance can be queued again.
void DepthList_Remove(CInstance* instance) {
  if (!(instance->m_instanceFlags & INSTANCE_IN_DEPTH_LIST)) return;
  instance->m_instanceFlags &= ~INSTANCE_IN_DEPTH_LIST;
  InstanceList_Remove(&Instance_DepthChanged, instance);
}

void DepthList_Clear() {
  // The flags must go before the count is zeroed, or DepthList_Add would refuse these instances
  // later. The entries are dereferenced here, which is why an instance has to leave the list
  // before it is freed.
  for (int32_t i = 0; i < Instance_DepthChanged.count; ++i) {
    Instance_DepthChanged.items[i]->m_instanceFlags &= ~INSTANCE_IN_DEPTH_LIST;
  }
  Instance_DepthChanged.count = 0;
}

// Frees the pointer array, not the instances in it. Resetting the record makes the next add
// allocate afresh and not write into the freed array.
void InstanceList_Free(InstancePtrList* list) {
  MemoryManager_Free(list->items);
  *list = InstancePtrList{};
}

// ---------------------------------------------------------------------------
// With-iteration list

void WithIteration_AppendInstance(CInstance* instance) {
  // An instance already in the list is moved to the end and not entered twice.
  if (!instance) return;
  WithUnlink(instance);
  WithAppend(instance);
}

// Does the same move to the end, but reports whether the instance was in the list before; null
// gives false.
bool WithIteration_Relink(CInstance* instance) {
  if (!instance) return false;
  const bool was = InWithList(instance);
  WithUnlink(instance);
  WithAppend(instance);
  return was;
}

// The popped instance is detached, not freed, and can be appended again. Gives null when the list
// is empty.
CInstance* WithIteration_PopFirst() {
  CInstance* first = g_withList.first;
  if (first) WithUnlink(first);
  return first;
}

int32_t WithIteration_Count() { return g_withList.count; }

// Entries are unlinked one by one because each carries its own list pointer. Resetting only the
// ends would leave instances that still claim membership, and a later WithUnlink would spoil the
// new list and its count.
void WithIteration_Clear() {
  while (g_withList.first) WithUnlink(g_withList.first);
}

// ---------------------------------------------------------------------------
// Objects

CObjectType* Object_Find(int32_t objectIndex) {
  return Instance_Hooks.objectFind ? Instance_Hooks.objectFind(objectIndex) : nullptr;
}

void Instance_InstallVariableHooks() {
  // The kind is tested before the cast because the hook receives a general object pointer.
  // Anything but an instance, null included, gives no flags here and an id of -1 below.
  Variable_Hooks.instanceFlags = [](ZqrObjectBase* o) -> uint32_t {
    return (o && o->m_kind == OBJECT_KIND_INSTANCE) ? static_cast<CInstance*>(o)->m_instanceFlags : 0u;
  };
  Variable_Hooks.instanceId = [](ZqrObjectBase* o) -> int32_t {
    return (o && o->m_kind == OBJECT_KIND_INSTANCE) ? static_cast<CInstance*>(o)->m_id : -1;
  };
}

// ---------------------------------------------------------------------------
// Construction and destruction

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists)
    : ZqrObjectBase(Instance_Hooks.slotHint ? Instance_Hooks.slotHint() : 0, VALUE_UNSET) {
  // Without the hook the creation pass is 0.
  m_creationPass = Instance_Hooks.eventPassCounter ? Instance_Hooks.eventPassCounter() : 0;
  m_id = id;
  m_x = x;
  m_y = y;
  m_xStart = x;
  m_yStart = y;
  m_xPrevious = x;
  m_yPrevious = y;
  // -1 is also what GetAlarm gives for an index out of range.
  for (int32_t& alarm : m_alarms) alarm = -1;
  // The links must be in their detached state before SetObjectIndex, which calls out to hooks with
  // this instance.
  SelfLink(&m_flaggedMoveLink, this);
  SelfLink(&m_moveLink, this);
  SelfLink(&m_withLink, this);
  // Runs before the collector registration and before m_kind is set below, so a hook called from
  // here must not rely on either.
  SetObjectIndex(objectIndex, addToObjectLists);
  GC_RegisterObject(this);
  m_kind = OBJECT_KIND_INSTANCE;
  SetPrototype(GetInstancePrototype());
}

// The list removals do nothing for an instance that is not a member, so this may run from
// ClearWeakRefs and again from the destructor. The removeFromRunLists hook is called each time.
void CInstance::LeaveLists() {
  InstanceList_Remove(&Instance_ActivationChanged, this);
  InstanceList_Remove(&Instance_ObjectChanged, this);
  DepthList_Remove(this);
  WithUnlink(this);
  if (Instance_Hooks.removeFromRunLists) Instance_Hooks.removeFromRunLists(this);
}

// The pointers are nulled so that a second call, as when the destructor follows ClearWeakRefs,
// does not release a skeleton twice.
void CInstance::ReleaseSkeletons() {
  if (m_skeleton && Instance_Hooks.skeletonRelease) Instance_Hooks.skeletonRelease(m_skeleton);
  m_skeleton = nullptr;
  if (m_collisionSkeleton && Instance_Hooks.skeletonRelease) Instance_Hooks.skeletonRelease(m_collisionSkeleton);
  m_collisionSkeleton = nullptr;
}

CInstance::~CInstance() {
  LeaveLists();
  if (m_physicsBody && Instance_Hooks.destroyPhysicsBody) Instance_Hooks.destroyPhysicsBody(this);
  m_physicsBody = nullptr;
  if (m_pathState) {
    // Destroyed in place and its memory handed back to MemoryManager, so this object must not be
    // released with delete.
    m_pathState->~CPathAndTimeline();
    MemoryManager_Free(m_pathState);
    m_pathState = nullptr;
  }
  RemoveFromCollisionTree();
  if (m_object && Instance_Hooks.objectRemoveInstance) Instance_Hooks.objectRemoveInstance(m_object, this);
  ReleaseSkeletons();
  // Only the pointer is dropped: the sequence instance is an object the collector marks through
  // GCMark, not one this destructor frees.
  m_sequenceInstance = nullptr;
  GC_ReleaseSlot(this);
  m_gcSlot = -1;
  RemoveFromCollisionTree();
}

// Detaches the instance without destroying it. m_object stays set, so the destructor later calls
// objectRemoveInstance for the same pair again.
void CInstance::UnlinkFromLists() {
  LeaveLists();
  RemoveFromCollisionTree();
  if (m_object && Instance_Hooks.objectRemoveInstance) Instance_Hooks.objectRemoveInstance(m_object, this);
}

bool CInstance::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  // When the base refuses the mark, the sequence is not pushed either. Otherwise it is pushed here
  // because it hangs on a plain field of the instance.
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (m_sequenceInstance) GC_MarkPush(m_sequenceInstance, false);
  return true;
}

// External ties are cut first, while the variables still exist; then the variables are released
// with no deferred list, and the memory goes last. The pointer is dead to the caller afterwards.
void CInstance::ReleaseObject(bool keepMap) {
  ClearWeakRefs();
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

// Unlike ReleaseObject this does not call ClearWeakRefs, and it passes the deferred list on to
// ReleaseVariables. The lists here have no lock, so the instance should have left them beforehand;
// the destructor's list removals then find nothing to change.
void CInstance::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// Does the destructor's detaching early, while the object is still whole, and finishes with the
// base class. The body and skeleton pointers are nulled, so the destructor skips those releases.
void CInstance::ClearWeakRefs() {
  LeaveLists();
  if (m_physicsBody && Instance_Hooks.destroyPhysicsBody) Instance_Hooks.destroyPhysicsBody(this);
  m_physicsBody = nullptr;
  RemoveFromCollisionTree();
  if (m_object && Instance_Hooks.objectRemoveInstance) Instance_Hooks.objectRemoveInstance(m_object, this);
  ReleaseSkeletons();
  RemoveFromCollisionTree();
  ZqrObjectBase::ClearWeakRefs();
}

// ---------------------------------------------------------------------------
// Objects

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToObjectLists) {
  // -1 is stored as 0, while the lookup below still receives the argument unchanged.
  m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
  if (m_object) {
    if (Instance_Hooks.objectRemoveInstance) Instance_Hooks.objectRemoveInstance(m_object, this);
    // Cleared before the lookup, so an unknown index leaves the instance with no object and not
    // with the old one.
    m_object = nullptr;
  }
  CObjectType* object = Object_Find(objectIndex);
  // Without an object, the mask, depth, sprite and flags keep their previous values.
  if (!object) return;
  m_object = object;
  if (addToObjectLists && Instance_Hooks.objectAddInstance) Instance_Hooks.objectAddInstance(m_object, this);
  m_maskIndex = Instance_Hooks.objectMask ? Instance_Hooks.objectMask(m_object) : -1;
  if (Instance_Hooks.objectDepth) m_depth = Instance_Hooks.objectDepth(m_object);
  // Bit 0x1 is solid, 0x2 visible, 0x4 persistent and 0x80 managed. For example, 0x0A gives a
  // visible instance that is not solid, and 0x0A & 0x28 = 0x08 means it is not taken out of the
  // collision tree.
  const uint32_t flags = ObjectFlags(m_object);
  if (flags & 0x1) {
    m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    UpdateCollisionLink();
  } else {
    m_instanceFlags &= ~INSTANCE_SOLID;
    // Objects with collision events (0x08) or queried ones (0x20) keep their
    // instances tracked.
    const bool forAll = Instance_Hooks.collisionForAllObjects && Instance_Hooks.collisionForAllObjects();
    if (!forAll && !(flags & 0x28)) RemoveFromCollisionTree();
  }
  m_instanceFlags = (flags & 0x2) ? (m_instanceFlags | INSTANCE_VISIBLE) : (m_instanceFlags & ~INSTANCE_VISIBLE);
  m_instanceFlags =
      (flags & 0x4) ? (m_instanceFlags | INSTANCE_PERSISTENT) : (m_instanceFlags & ~INSTANCE_PERSISTENT);
  SetSpriteIndex(Instance_Hooks.objectSprite ? Instance_Hooks.objectSprite(m_object) : -1);
  // Managed objects' instances take part in rollback games.
  m_instanceFlags = (flags & 0x80) ? (m_instanceFlags | INSTANCE_MANAGED) : (m_instanceFlags & ~INSTANCE_MANAGED);
  // SetSpriteIndex returns early when the sprite is unchanged, so the box is marked dirty here to
  // cover the new mask as well.
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

void CInstance::ChangeObject(int32_t objectIndex) {
  // The object's instance lists are not updated here; this queue and m_previousObject record the
  // change.
  InstanceList_AddUnique(&Instance_ObjectChanged, this);
  m_instanceFlags |= INSTANCE_OBJECT_CHANGED;
  // Only the first change since the field was last empty is remembered: going from A to B and then
  // to C leaves A here.
  if (!m_previousObject) m_previousObject = m_object;
  // Stored as given, so -1 stays -1, unlike in SetObjectIndex.
  m_objectIndex = objectIndex;
  m_object = Object_Find(objectIndex);
  // The instance is queued and flagged even when the new object does not exist; its sprite, flags
  // and physics body then stay as they were.
  if (!m_object) return;
  // Mask, flags and sprite are taken from the new object, but the depth is not, in contrast to
  // SetObjectIndex.
  m_maskIndex = Instance_Hooks.objectMask ? Instance_Hooks.objectMask(m_object) : -1;
  const uint32_t flags = ObjectFlags(m_object);
  if (flags & 0x1) {
    m_instanceFlags |= INSTANCE_BBOX_DIRTY | INSTANCE_SOLID;
    UpdateCollisionLink();
  } else {
    m_instanceFlags &= ~INSTANCE_SOLID;
    const bool forAll = Instance_Hooks.collisionForAllObjects && Instance_Hooks.collisionForAllObjects();
    const bool collides = Instance_Hooks.objectCollides && Instance_Hooks.objectCollides(m_object);
    if (!forAll && !collides) RemoveFromCollisionTree();
  }
  m_instanceFlags = (flags & 0x2) ? (m_instanceFlags | INSTANCE_VISIBLE) : (m_instanceFlags & ~INSTANCE_VISIBLE);
  m_instanceFlags =
      (flags & 0x4) ? (m_instanceFlags | INSTANCE_PERSISTENT) : (m_instanceFlags & ~INSTANCE_PERSISTENT);
  m_instanceFlags = (flags & 0x80) ? (m_instanceFlags | INSTANCE_MANAGED) : (m_instanceFlags & ~INSTANCE_MANAGED);
  SetSpriteIndex(Instance_Hooks.objectSprite ? Instance_Hooks.objectSprite(m_object) : -1);
  // The old body goes before a new one is made, and the pointer is nulled so that
  // createPhysicsBody does not meet a destroyed body.
  if (m_physicsBody && Instance_Hooks.destroyPhysicsBody) Instance_Hooks.destroyPhysicsBody(this);
  m_physicsBody = nullptr;
  if (Instance_Hooks.objectIsPhysics && Instance_Hooks.objectIsPhysics(m_object) &&
      Instance_Hooks.createPhysicsBody) {
    Instance_Hooks.createPhysicsBody(this);
  }
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

void CInstance::Activate() {
  // Queued even if the instance is already active, as long as it is tracked.
  if (m_instanceFlags & INSTANCE_TRACK_ACTIVATION) InstanceList_AddUnique(&Instance_ActivationChanged, this);
  // Read before the flag is cleared; an instance that was already active causes neither a
  // collision update nor a list rebuild.
  const bool wasDeactivated = (m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
  if (wasDeactivated) UpdateCollisionLink();
  m_instanceFlags &= ~INSTANCE_DEACTIVATED;
  if (wasDeactivated && Instance_Hooks.markListsForRebuild) Instance_Hooks.markListsForRebuild();
}

// ---------------------------------------------------------------------------
// Copy (instance_copy)

void CInstance::CopyFrom(CInstance* source, bool addToObjectLists) {
  if (!source || source == this) return;
  // Done before m_object is overwritten below, since the old object could not be found afterwards.
  if (m_object && Instance_Hooks.objectRemoveInstance) Instance_Hooks.objectRemoveInstance(m_object, this);
  // No frame count has been seen yet, so the next GetImageIndex records one and does not rescale
  // the copied image index.
  m_seenFrameCount = -1.0f;

  // The id is copied too, so both instances carry the same one until one of them is given another.
  m_id = source->m_id;
  // Assigned directly because SetSpriteIndex could reset the image index and clears the wrapped
  // cycles, both of which are copied here.
  m_spriteIndex = source->m_spriteIndex;
  m_sequencePosition = source->m_sequencePosition;
  m_sequenceExtra = source->m_sequenceExtra;
  m_sequenceSpeedFactor = source->m_sequenceSpeedFactor;
  m_imageIndex = source->m_imageIndex;
  m_imageSpeed = source->m_imageSpeed;
  m_wrappedImageCycles = source->m_wrappedImageCycles;
  m_imageXScale = source->m_imageXScale;
  m_imageYScale = source->m_imageYScale;
  m_imageAngle = source->m_imageAngle;
  m_imageAlpha = source->m_imageAlpha;
  m_imageBlend = source->m_imageBlend;
  m_maskIndex = source->m_maskIndex;
  m_depth = source->m_depth;
  m_x = source->m_x;
  m_y = source->m_y;
  m_xStart = source->m_xStart;
  m_yStart = source->m_yStart;
  m_xPrevious = source->m_xPrevious;
  m_yPrevious = source->m_yPrevious;
  m_direction = source->m_direction;
  m_speed = source->m_speed;
  m_friction = source->m_friction;
  m_gravityDirection = source->m_gravityDirection;
  m_gravity = source->m_gravity;
  m_hspeed = source->m_hspeed;
  m_vspeed = source->m_vspeed;

  // A clean source box can be taken over as it stands, since the position, scale, angle, sprite
  // and mask it depends on have been copied as well.
  if (source->m_instanceFlags & INSTANCE_BBOX_DIRTY) {
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionLink();
  } else {
    m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  }
  std::memcpy(m_bbox, source->m_bbox, sizeof(m_bbox));
  m_objectIndex = source->m_objectIndex;
  m_object = source->m_object;
  if (m_object && addToObjectLists && Instance_Hooks.objectAddInstance) {
    Instance_Hooks.objectAddInstance(m_object, this);
  }
  std::memcpy(m_alarms, source->m_alarms, sizeof(m_alarms));

  // User variables, in the source map's order, each value copied with a
  // reference and filed through the write barrier.
  if (source->MemberCount() > 0) {
    ReleaseMapNow(false);
    // Paired with the pop after the loop; an exit added inside the loop would leave this instance
    // on the owner stack.
    GCOwnerStack_Push(this);
    for (ZqrMemberWalk walk(source); walk.Next();) {
      RValue* cell = OwnVariable(walk.Id());
      // The cell is released before a new value is constructed over it, so nothing it held is
      // lost.
      RValue_Free(cell);
      RValue_CopyConstruct(cell, walk.Cell());
      // The barrier tells the collector that this instance now refers to the object; the other
      // kinds of value skip it.
      if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj) GC_WriteBarrier(this, cell->obj);
    }
    GCOwnerStack_Pop(1);
  }

  // Queue membership belongs to this instance, not to the state copied in.
  m_instanceFlags = (source->m_instanceFlags & ~INSTANCE_IN_DEPTH_LIST) | (m_instanceFlags & INSTANCE_IN_DEPTH_LIST);

  // A source without path state leaves this instance's own untouched.
  if (source->m_pathState) {
    const CPathAndTimeline& s = *source->m_pathState;
    CPathAndTimeline* d = PathState();
    d->pathIndex = s.pathIndex;
    // Clamped to 0..1: 1.25 becomes 1 and -0.5 becomes 0. A NaN becomes 0, because fmax returns
    // its other argument. The previous position is copied unclamped.
    d->pathPosition = std::fmin(1.0f, std::fmax(0.0f, s.pathPosition));
    d->pathSpeed = s.pathSpeed;
    d->pathScale = s.pathScale;
    d->pathOrientation = s.pathOrientation;
    d->pathEndAction = s.pathEndAction;
    d->pathPositionPrevious = s.pathPositionPrevious;
    d->timelineIndex = s.timelineIndex;
    d->timelinePositionPrevious = s.timelinePositionPrevious;
    d->timelinePosition = s.timelinePosition;
    d->timelineSpeed = s.timelineSpeed;
  }

  m_creationCode = source->m_creationCode;
  m_preCreateCode = source->m_preCreateCode;

  // Skeletons are copied, not shared, because each instance releases its own. Without a copy hook
  // the result is null.
  if (source->m_skeleton) {
    if (m_skeleton && Instance_Hooks.skeletonRelease) Instance_Hooks.skeletonRelease(m_skeleton);
    m_skeleton = Instance_Hooks.skeletonCopy ? Instance_Hooks.skeletonCopy(source->m_skeleton) : nullptr;
  }
  // Unlike the drawing skeleton, this one is dropped even when the source has none.
  if (m_collisionSkeleton && Instance_Hooks.skeletonRelease) Instance_Hooks.skeletonRelease(m_collisionSkeleton);
  m_collisionSkeleton = nullptr;
  if (source->m_collisionSkeleton && Instance_Hooks.skeletonCopy) {
    m_collisionSkeleton = Instance_Hooks.skeletonCopy(source->m_collisionSkeleton);
  }

  m_layer = source->m_layer;
}

// ---------------------------------------------------------------------------
// Alarms, image index, depth, skeletons

int32_t CInstance::GetAlarm(int32_t i) const {
  // The unsigned cast checks both ends at once: -1 becomes 4294967295 and fails the comparison.
  return static_cast<uint32_t>(i) < uint32_t(INSTANCE_ALARM_COUNT) ? m_alarms[i] : -1;
}

void CInstance::SetAlarm(int32_t i, int32_t value) {
  // An index out of range is ignored without an error.
  if (static_cast<uint32_t>(i) < uint32_t(INSTANCE_ALARM_COUNT)) m_alarms[i] = value;
}

// Releases the held skeleton when the current sprite is missing or is no longer of type 2, so the
// answer also means that m_skeleton may be used.
bool CInstance::CheckSkeleton() {
  if (!m_skeleton) return false;
  InstanceSpriteInfo info{};
  const bool skeletal = Instance_Hooks.spriteInfo && Instance_Hooks.spriteInfo(m_spriteIndex, &info) &&
                        info.type == 2;
  if (!skeletal) {
    if (Instance_Hooks.skeletonRelease) Instance_Hooks.skeletonRelease(m_skeleton);
    m_skeleton = nullptr;
  }
  return m_skeleton != nullptr;
}

float CInstance::GetImageIndex() {
  if (m_kind != OBJECT_KIND_INSTANCE) return 0.0f;
  // CheckSkeleton may release the skeleton; the conditions after it run only if it survived.
  if (m_skeleton && CheckSkeleton() && Instance_Hooks.skeletonFrameCount) {
    const int32_t n = Instance_Hooks.skeletonFrameCount(m_skeleton, m_spriteIndex);
    const float s = m_seenFrameCount;
    // Keeps the relative position when the skeleton's frame count changes: with 10 frames seen, 20
    // now and an index of 4, the factor is 2 and the index becomes 8. A seen count of -1 means
    // there is nothing to compare with yet.
    if (n > 0 && s > 0.0f && static_cast<float>(n) != s) {
      const float factor = static_cast<float>(n) / s;
      m_imageIndex *= factor;
      if (Instance_Hooks.skeletonScaleFrame) Instance_Hooks.skeletonScaleFrame(m_skeleton, factor);
    }
    // A count of 0 or less is not recorded, so the last usable count stays the base for later
    // scaling.
    if (n > 0) m_seenFrameCount = static_cast<float>(n);
  }
  return m_imageIndex;
}

int32_t CInstance::GetImageNumber() {
  InstanceSpriteInfo info{};
  if (!Instance_Hooks.spriteInfo || !Instance_Hooks.spriteInfo(m_spriteIndex, &info)) return 0;
  if (info.type == 2) {
    // Asking for the number of frames can create the skeleton as a side effect.
    CSkeletonAnimState* skeleton = GetSkeletonInstance();
    return (skeleton && Instance_Hooks.skeletonFrameCount)
               ? Instance_Hooks.skeletonFrameCount(skeleton, m_spriteIndex)
               : 0;
  }
  return info.frameCount;
}

float CInstance::GetDepth() const {
  if (m_kind == OBJECT_KIND_INSTANCE) return m_depth;
  return Instance_Hooks.defaultLayerDepth ? Instance_Hooks.defaultLayerDepth() : 0.0f;
}

// Created on first need for sprites of type 2. A skeleton already held is returned without looking
// at the sprite, so code that changes the sprite must drop the old one first, as SetSpriteIndex
// does.
CSkeletonAnimState* CInstance::GetSkeletonInstance() {
  if (m_skeleton) return m_skeleton;
  InstanceSpriteInfo info{};
  if (!Instance_Hooks.spriteInfo || !Instance_Hooks.spriteInfo(m_spriteIndex, &info) || info.type != 2) {
    return nullptr;
  }
  if (Instance_Hooks.skeletonCreate) m_skeleton = Instance_Hooks.skeletonCreate(this);
  return m_skeleton;
}

CSkeletonAnimState* CInstance::GetCollisionSkeleton() {
  // A mask of 0 or above overrides the sprite completely: if it yields no skeleton, the sprite's
  // own is not tried.
  if (m_maskIndex >= 0) {
    return Instance_Hooks.maskCollisionSkeleton ? Instance_Hooks.maskCollisionSkeleton(m_maskIndex) : nullptr;
  }
  InstanceSpriteInfo info{};
  if (Instance_Hooks.spriteInfo && Instance_Hooks.spriteInfo(m_spriteIndex, &info) && info.collisionKind == 3) {
    return GetSkeletonInstance();
  }
  return nullptr;
}

float CInstance::GetCollisionFrame(bool consume) {
  const int32_t maskSprite = m_maskIndex >= 0 ? m_maskIndex : m_spriteIndex;
  InstanceSpriteInfo info{};
  // Collision kind 3 uses frame 0, and the wrapped cycles are not taken even when consume is set.
  if (Instance_Hooks.spriteInfo && Instance_Hooks.spriteInfo(maskSprite, &info) && info.collisionKind == 3) {
    return 0.0f;
  }
  if (!consume) return m_imageIndex;
  return m_imageIndex + TakeWrappedImageCycles();
}

// ---------------------------------------------------------------------------
// Drawing state setters

void CInstance::SetSpriteIndex(int32_t index) {
  // Setting the same sprite again keeps the skeleton, the image index and the wrapped cycles.
  if (index == m_spriteIndex) return;
  m_seenFrameCount = -1.0f;
  m_spriteIndex = index;
  // Must come before GetSkeletonInstance below, which would otherwise return the old sprite's
  // skeleton.
  if (m_skeleton && Instance_Hooks.skeletonRelease) Instance_Hooks.skeletonRelease(m_skeleton);
  m_skeleton = nullptr;
  InstanceSpriteInfo info{};
  const bool exists = Instance_Hooks.spriteInfo && Instance_Hooks.spriteInfo(index, &info);
  if (exists && info.type == 2) GetSkeletonInstance();
  // A missing sprite has no frames.
  const float frames = exists ? static_cast<float>(info.frameCount) : 0.0f;
  // The whole part of the index is compared: with 4 frames, 3.9 is kept while 4.0 restarts at 0.
  if (std::trunc(m_imageIndex) >= frames) {
    m_imageIndex = 0.0f;
    if (exists && info.sequenceBased && Instance_Hooks.sequenceSpriteChanged) {
      Instance_Hooks.sequenceSpriteChanged(this);
    }
  }
  m_wrappedImageCycles = 0.0f;
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

void CInstance::SetMaskIndex(int32_t index) {
  if (index == m_maskIndex) return;
  // The flag is set before the update call, so the collision hook sees that the box is out of
  // date.
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  m_maskIndex = index;
  UpdateCollisionLink();
}

void CInstance::SetImageAngle(float degrees) {
  if (degrees == m_imageAngle) return;
  // NaN never equals the stored angle, so it passes the test above and has to be caught here. The
  // old angle is kept.
  if (std::isnan(degrees)) {
    Error_Raise("Attempting to set image angle to NaN");
    return;
  }
  m_imageAngle = degrees;
  UpdateSimpleDrawFlag();
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

void CInstance::SetImageXScale(float scale) {
  if (scale == m_imageXScale) return;
  m_imageXScale = scale;
  UpdateSimpleDrawFlag();
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

void CInstance::SetImageYScale(float scale) {
  if (scale == m_imageYScale) return;
  m_imageYScale = scale;
  UpdateSimpleDrawFlag();
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

// The flag is set only when both scales, angle, blend and alpha all hold their neutral values
// exactly. Code that writes one of these five fields directly must call this afterwards, or the
// flag goes stale.
void CInstance::UpdateSimpleDrawFlag() {
  const bool plain = m_imageXScale == 1.0f && m_imageYScale == 1.0f && m_imageAngle == 0.0f &&
                     m_imageBlend == 0xFFFFFF && m_imageAlpha == 1.0f;
  m_instanceFlags = plain ? (m_instanceFlags | INSTANCE_SIMPLE_DRAW) : (m_instanceFlags & ~INSTANCE_SIMPLE_DRAW);
}

// Does nothing without the hook, so setters can call it unconditionally.
void CInstance::UpdateCollisionLink() {
  if (Instance_Hooks.updateCollisionLink) Instance_Hooks.updateCollisionLink(this);
}

void CInstance::RemoveFromCollisionTree() {
  if (Instance_Hooks.removeFromCollisionTree) Instance_Hooks.removeFromCollisionTree(this);
}
