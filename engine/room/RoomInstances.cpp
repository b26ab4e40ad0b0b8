// A room's instance lists: instances made from the room's records or at run
// time, moved between the active and the deactivated list, removed at the
// end of a step, and freed with the room; and the per-step layer animation.
// Invariants: an instance is in exactly one of the two lists of one room (or
// in none while carried between rooms), flagged 0x80000 exactly while it is
// in the deactivated list; removal never happens inside an event dispatch.
// With the collector on, unlinked instances are left to it; with it off
// they are freed here at once.
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PersistentInstances.h"
#include "engine/object/physics/Physics.h"
#include "engine/room/Room.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"

int32_t Room_DeferredDestroyCount = 0;

namespace {

// Records which list an instance is in, whereas INSTANCE_DEACTIVATED says which list it should be
// in. The two may differ until ApplyActivationChanges moves the instance.
constexpr uint32_t kOnDeactivatedList = INSTANCE_TRACK_ACTIVATION;
// Beyond this many destroyed instances in one pass the collision trees are dropped and rebuilt as
// a whole.
constexpr int32_t kTreeRebuildThreshold = 250;

void CleanUp(CInstance* instance) { PerformEvent_Guarded(instance, instance, EVENT_CLEANUP, 0); }

// With the collector off there is nothing to register, since Room_ReleaseInstance then releases
// the instance directly.
void KeepAlive(CInstance* instance) {
  if (GC_IsEnabled()) GlobalContainer_Add(instance);
}

void LeaveObjectLists(CInstance* instance) {
  if (instance->m_object) Object_RemoveInstance(instance->m_object, instance);
}

float RecordF32(const uint8_t* r, int at) {
  float f;
  memcpy(&f, r + at, 4);
  return f;
}
int32_t RecordI32(const uint8_t* r, int at) { return int32_t(DataFile_GetU32(r + at)); }

// Marks the object type, not the instance, when an ancestor has collision events or is queried.
// Later instances of the same object then leave at the first test without walking the parents. The
// guard stops the walk after 10000 steps if the parent chain loops.
void InheritCollisionFlag(CInstance* instance) {
  CObjectType* object = instance->m_object;
  if (!object || (object->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED))) return;
  int32_t guard = 0;
  for (CObjectType* p = Object_Get(object->m_parentIndex); p && guard < 10000;
       p = Object_Get(p->m_parentIndex), ++guard) {
    if (p->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) {
      object->m_flags |= OBJECT_QUERIED;
      return;
    }
  }
}

// The box is marked dirty and recomputed before the collision link is refreshed, so the link is
// not updated against an outdated box.
void UpdateCollision(CInstance* instance) {
  instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  if (Instance_Hooks.computeBoundingBox) Instance_Hooks.computeBoundingBox(instance, true);
  instance->UpdateCollisionLink();
}

}  // namespace

// ---- intrusive lists ------------------------------------------------------------------------

void RoomList_Append(RoomInstanceList* list, CInstance* instance) {
  // Both links are overwritten, so the instance must not be in a list at this point, or its old
  // neighbours would keep pointing at it.
  instance->m_roomNext = nullptr;
  instance->m_roomPrevious = list->tail;
  if (list->tail)
    list->tail->m_roomNext = instance;
  else
    list->head = instance;
  list->tail = instance;
  ++list->count;
}

// The instance must be in this very list. For one with no links, both else branches would run and
// set head and tail to null, losing the whole list.
void RoomList_Unlink(RoomInstanceList* list, CInstance* instance) {
  if (instance->m_roomPrevious)
    instance->m_roomPrevious->m_roomNext = instance->m_roomNext;
  else
    list->head = instance->m_roomNext;
  if (instance->m_roomNext)
    instance->m_roomNext->m_roomPrevious = instance->m_roomPrevious;
  else
    list->tail = instance->m_roomPrevious;
  // RoomList_Contains relies on cleared links to tell an unlisted instance from a member.
  instance->m_roomNext = instance->m_roomPrevious = nullptr;
  --list->count;
}

bool RoomList_Contains(const RoomInstanceList* list, const CInstance* instance) {
  // Without a predecessor it is a head or in no list (unlinking clears both
  // links), so a carried instance that left its room is answered at once.
  if (instance->m_roomPrevious == nullptr) return list->head == instance;
  // A predecessor proves only that the instance is in some list, so a walk has to show whether it
  // is this one.
  for (CInstance* i = list->head; i; i = i->m_roomNext)
    if (i == instance) return true;
  return false;
}

// The last step of a removal: the caller must have unlinked the instance from its room list first.
// With the collector on, the instance only leaves the registries and its memory is reclaimed
// later. Otherwise it is released at once, so the pointer must not be used after the call.
void Room_ReleaseInstance(CInstance* instance) {
  if (!instance) return;
  if (GC_IsEnabled() && GlobalObjectContainer) {
    LeaveObjectLists(instance);
    Instance_RemoveFromRunLists(instance);
    ObjectContainer_Remove(instance);
  } else {
    instance->ReleaseObject(false);
  }
}

void CRoom::AppendActive(CInstance* instance) { RoomList_Append(&active, instance); }

// ---- creation --------------------------------------------------------------------------------

namespace {

// Says where the depth comes from: the object type, the caller, or the layer the instance is put
// on.
enum class Placement { ByObjectDepth, ByDepth, OnLayer };

// The shared path of the three public creation calls. It settles the depth, makes the physics
// body, links the instance into the active list and the id map, places it on a layer and brings
// its collision state up to date. It runs no create event.
CInstance* Create(CRoom* room, float x, float y, int32_t objectIndex, Placement placement, float depth,
                  RoomLayer* layer) {
  if (!room) return nullptr;
  // Refused before an instance id is taken, so a failed call uses none up.
  if (placement == Placement::OnLayer && !layer) return nullptr;
  auto* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
  // The depth has to be final before the layer step, because Layer_AddInstanceToRoom is given no
  // depth of its own. An instance without an object keeps the depth its constructor set.
  if (placement == Placement::ByDepth)
    instance->m_depth = depth;
  else if (placement == Placement::OnLayer)
    instance->m_depth = float(layer->depth);
  else if (instance->m_object)
    instance->m_depth = float(instance->m_object->m_depth);
  // The room's own world: it may not be the current room yet.
  Physics_CreateObjectBody(instance, static_cast<CRoomPhysicsWorld*>(room->physicsWorld));
  KeepAlive(instance);
  room->AppendActive(instance);
  InstanceIdMap_Add(instance);
  if (placement == Placement::OnLayer)
    Layer_AddInstance(room, layer, instance);
  else
    Layer_AddInstanceToRoom(room, instance);
  InheritCollisionFlag(instance);
  UpdateCollision(instance);
  // Raised once the instance is whole: a raise unwinds, and the instance must
  // still be in the room (the error handler decides whether the game goes on).
  if (placement != Placement::ByObjectDepth && (instance->m_instanceFlags & INSTANCE_MANAGED)) {
    // The reason starts as an empty text, and an empty or null one is reported as "No error".
    const char* reason = "";
    if (Rollback_ForbidsChanges(&reason))
      Error_Raise(
          "Unable to create managed object during draw or destroy event and before the rollback start event. %s",
          reason && *reason ? reason : "No error");
  }
  return instance;
}

}  // namespace

CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex) {
  return Create(room, x, y, objectIndex, Placement::ByObjectDepth, 0.0f, nullptr);
}
CInstance* Room_CreateInstanceAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex) {
  return Create(room, x, y, objectIndex, Placement::ByDepth, depth, nullptr);
}
CInstance* Room_CreateLayerInstance(CRoom* room, float x, float y, RoomLayer* layer, int32_t objectIndex) {
  return Create(room, x, y, objectIndex, Placement::OnLayer, 0.0f, layer);
}

// Takes an instance that is already built, so its id and depth stay as they are. Unlike Create, it
// makes no physics body and does no check for managed objects.
void Room_AddCopiedInstance(CRoom* room, CInstance* instance) {
  if (!room || !instance) return;
  KeepAlive(instance);
  room->AppendActive(instance);
  InstanceIdMap_Add(instance);
  Layer_AddInstanceToRoom(room, instance);
  InheritCollisionFlag(instance);
  UpdateCollision(instance);
}

// ---- unlinking -------------------------------------------------------------------------------

void CRoom::RemoveInstance(CInstance* instance, bool release, bool offLayer, bool mustBeListed) {
  if (!instance) return;
  // Leaving the layer comes first, while the instance is still listed and known by its id. A
  // caller that passes false for both flags keeps the layer element.
  if (release || offLayer) Layer_RemoveInstance(this, instance);
  // Another instance may hold the same id by now, such as a copy made by CopyFrom, and its entry
  // must survive.
  if (InstanceIdMap_Find(instance->m_id) == instance) InstanceIdMap_Remove(instance->m_id);
  LeaveObjectLists(instance);
  if (release && GC_IsEnabled()) ObjectContainer_Remove(instance);
  // The list is picked by the flag alone, so the flag has to be changed together with every move
  // between the lists.
  RoomInstanceList* list = (instance->m_instanceFlags & kOnDeactivatedList) ? &deactivated : &active;
  if (mustBeListed && !RoomList_Contains(list, instance)) return;
  if (RoomList_Contains(list, instance)) RoomList_Unlink(list, instance);
}

// Tries both lists without looking at the flag, and touches only the list links. The layer, the id
// map and the object lists are left to the caller.
void CRoom::UnlinkInstance(CInstance* instance) {
  if (!instance) return;
  if (RoomList_Contains(&active, instance))
    RoomList_Unlink(&active, instance);
  else if (RoomList_Contains(&deactivated, instance))
    RoomList_Unlink(&deactivated, instance);
}

// Brings the lists in line with the activation flags that were changed meanwhile. Reactivated
// instances move first; their INSTANCE_DEACTIVATED bit is clear, so the second loop passes over
// them. A moved instance goes to the tail, so it does not get its former place back.
void CRoom::ApplyActivationChanges() {
  for (CInstance* i = deactivated.head; i;) {
    // Taken before the move, because appending clears m_roomNext and the walk would end there.
    CInstance* next = i->m_roomNext;
    if (!(i->m_instanceFlags & INSTANCE_DEACTIVATED)) {
      RoomList_Unlink(&deactivated, i);
      RoomList_Append(&active, i);
      i->m_instanceFlags &= ~kOnDeactivatedList;
      // Only active instances are in their object's list, so the entry comes back here and is
      // removed in the loop below.
      if (i->m_object) Object_AddInstance(i->m_object, i);
      Layer_ReorderInstanceElement(this, i);
    }
    i = next;
  }
  for (CInstance* i = active.head; i;) {
    CInstance* next = i->m_roomNext;
    if (i->m_instanceFlags & INSTANCE_DEACTIVATED) {
      RoomList_Unlink(&active, i);
      RoomList_Append(&deactivated, i);
      LeaveObjectLists(i);
      i->m_instanceFlags |= kOnDeactivatedList;
      Layer_ReorderInstanceElement(this, i);
    }
    i = next;
  }
}

// Works in two stages: deferred destroys that have become due are turned into ordinary ones, then
// everything marked as destroyed is swept out of both lists. The frame limit decides which
// deferred ones are due.
void CRoom::RemoveMarkedInstances(bool forced) {
  int64_t limit = 0;
  // A deferred destroy is due when its frame is below the limit. A forced call at frame 120 uses
  // 121, so marks from frame 120 itself are included. Otherwise a confirmed frame of 118 lets
  // through only marks up to 117.
  if (forced)
    limit = (RoomService_Hooks.rollbackCurrentFrame ? RoomService_Hooks.rollbackCurrentFrame() : 0) + 1;
  else if (RoomService_Hooks.rollbackConfirmedFrame)
    limit = RoomService_Hooks.rollbackConfirmedFrame();
  if (Instance_PendingManagedDestroys > 0) {
    for (CInstance* i = active.head; i; i = i->m_roomNext) {
      if (!(i->m_instanceFlags & INSTANCE_DESTROY_DEFERRED) || i->m_deferredDestroyFrame >= limit) continue;
      // Cleared before the events run, so code in them does not see the destroy as still waiting.
      i->m_instanceFlags &= ~INSTANCE_DESTROY_DEFERRED;
      if (i->m_instanceFlags & INSTANCE_DEFERRED_DESTROY_EVENTS) {
        // This path leaves the destroy and its bookkeeping to Instance_RunDestroy. The other runs
        // only the clean-up event and so has to set the flag and raise the count itself.
        Instance_RunDestroy(i);
      } else {
        CleanUp(i);
        i->m_instanceFlags |= INSTANCE_DESTROYED;
        ++Instance_DestroyedCount;
      }
      --Instance_PendingManagedDestroys;
    }
  }
  // Read after the deferred ones have been added and before the sweep counts down, so the same
  // number decides both the drop and the rebuild. 250 leaves the trees in place, 251 replaces
  // them.
  const int32_t n = Instance_DestroyedCount;
  if (n > kTreeRebuildThreshold && RoomService_Hooks.collisionDropTrees) RoomService_Hooks.collisionDropTrees();
  auto sweep = [this](RoomInstanceList* list) {
    for (CInstance* i = list->head; i;) {
      CInstance* next = i->m_roomNext;
      if (i->m_instanceFlags & INSTANCE_DESTROYED) {
        // Every reference is removed before the release, because with the collector off the
        // instance may be gone after it. The next pointer is saved above for the same reason.
        Instance_RemoveFromRunLists(i);
        Layer_RemoveInstance(this, i);
        if (InstanceIdMap_Find(i->m_id) == i) InstanceIdMap_Remove(i->m_id);
        RoomList_Unlink(list, i);
        Room_ReleaseInstance(i);
        --Instance_DestroyedCount;
      }
      i = next;
    }
  };
  // The count falls with each instance swept, so the second list is walked only if some are still
  // outstanding.
  if (Instance_DestroyedCount > 0) sweep(&active);
  if (Instance_DestroyedCount > 0) sweep(&deactivated);
  // Rebuilding waits until both sweeps are done, so that removed instances do not enter the new
  // trees.
  if (n > kTreeRebuildThreshold && RoomService_Hooks.collisionRebuild) RoomService_Hooks.collisionRebuild(this);
  // Counted instances that were in neither list are forgotten here, so the next pass starts from
  // zero.
  Instance_DestroyedCount = 0;
}

// Runs the event only; the instances stay listed and alive. Persistent instances in the
// deactivated list are not visited.
void CRoom::RunPersistentCleanUp() {
  for (CInstance* i = active.head; i; i = i->m_roomNext)
    if (i->m_instanceFlags & INSTANCE_PERSISTENT) CleanUp(i);
}

// Raises no events, so any clean-up event has to be run beforehand. With managedOnly set, other
// instances stay in the list untouched. The last switch says whether the instances must also leave
// the run lists, which the deactivated ones are not asked to do.
void CRoom::FreeList(RoomInstanceList* list, bool managedOnly, bool pendingLists) {
  for (CInstance* i = list->head; i;) {
    CInstance* next = i->m_roomNext;
    if (!managedOnly || (i->m_instanceFlags & INSTANCE_MANAGED)) {
      if (managedOnly) i->m_instanceFlags &= ~INSTANCE_PERSISTENT;
      Layer_RemoveInstance(this, i);
      if (InstanceIdMap_Find(i->m_id) == i) InstanceIdMap_Remove(i->m_id);
      RoomList_Unlink(list, i);
      if (pendingLists) Instance_RemoveFromRunLists(i);
      Room_ReleaseInstance(i);
    }
    i = next;
  }
}

void CRoom::FreeActiveInstances() { FreeList(&active, false, true); }
void CRoom::FreeDeactivatedInstances() { FreeList(&deactivated, false, false); }
void CRoom::FreeManagedInstances() { FreeList(&active, true, true); }

// ---- clearing -----------------------------------------------------------------------------------

void CRoom::Clear() {
  CRoom* previous = Room_Current();
  const int32_t previousIndex = Room_CurrentIndex();
  // Code in the clean-up events must find this room as the current one. The previous room is put
  // back at the end, so an early return added in between would leave the wrong room current.
  Room_SetCurrent(this, previousIndex);
  for (CInstance* i = active.head; i; i = i->m_roomNext) {
    if (i->m_instanceFlags & 0x43) continue;
    i->m_instanceFlags |= INSTANCE_DESTROY_EVENT_RUN;
    CleanUp(i);
  }
  for (CInstance* i = deactivated.head; i; i = i->m_roomNext) {
    // This mask lacks the 0x2 bit of the one above, so an instance with only that bit set is
    // passed over in the active list but still cleaned up here.
    if (i->m_instanceFlags & 0x41) continue;
    i->m_instanceFlags |= INSTANCE_DESTROY_EVENT_RUN;
    CleanUp(i);
  }
  // Carried instances outlive the room, so those still linked are detached before Reset empties
  // it.
  for (int32_t k = 0; k < PersistentInstances_Count(); ++k) {
    CInstance* carried = PersistentInstances_Get(k);
    if (carried && (RoomList_Contains(&active, carried) || RoomList_Contains(&deactivated, carried)))
      DetachInstance(carried, true);
  }
  // The list may be borrowed from the room this one was copied from, and then it must not be
  // deleted here.
  if (instanceRecordsOwned) delete instanceRecords;
  instanceRecords = nullptr;
  instanceRecordsOwned = false;
  privateInstanceRecords.clear();
  privateRecord.clear();
  // These may point into the private block just cleared or into data owned elsewhere, so they are
  // dropped and not freed.
  roomRecord = nullptr;
  chunkRecord = nullptr;
  Reset();
  if (physicsWorld && RoomService_Hooks.physicsWorldFree) RoomService_Hooks.physicsWorldFree(physicsWorld);
  physicsWorld = nullptr;
  delete[] name;
  name = nullptr;
  effectLayerIds.clear();
  Room_SetCurrent(previous, previousIndex);
}

// ---- copying -------------------------------------------------------------------------------------

void CRoom::CopyFrom(CRoom* source, bool resetFirst, bool createInstances) {
  // Runs before the null check, so a call without a source can still be used to empty the room.
  if (resetFirst) Reset();
  if (!source) return;
  delete[] caption;
  caption = Room_DuplicateText(source->caption);
  width = source->width;
  height = source->height;
  speed = source->speed;
  persistent = source->persistent;
  backgroundColour = source->backgroundColour;
  showBackgroundColour = source->showBackgroundColour;
  delete[] creationCodeText;
  creationCodeText = Room_DuplicateText(source->creationCodeText);
  creationCode = source->creationCode;
  hasPhysicsWorld = source->hasPhysicsWorld;
  gravityX = source->gravityX;
  gravityY = source->gravityY;
  pixelsToMetres = source->pixelsToMetres;
  viewsEnabled = source->viewsEnabled;
  clearViewportBackground = source->clearViewportBackground;
  clearDisplayBuffer = source->clearDisplayBuffer;
  for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
    // Assigning the whole view would bring in the source's surface, so this room's own surface id
    // is saved and put back.
    const int32_t surface = views[v].surfaceId;
    views[v] = source->views[v];
    views[v].surfaceId = surface;
    const int32_t camera = source->views[v].camera;
    const bool exists = camera != -1 && RoomService_Hooks.cameraExists && RoomService_Hooks.cameraExists(camera);
    // The view gets a clone, so moving the camera in one room leaves the other alone. It becomes
    // -1 when the source has no camera, the camera no longer exists or a hook is missing.
    views[v].camera = exists && RoomService_Hooks.cameraClone ? RoomService_Hooks.cameraClone(camera) : -1;
  }
  // The world has to exist before the creation loop below, which makes the instances' bodies in
  // it.
  if (source->physicsWorld && RoomService_Hooks.physicsWorldCopy)
    physicsWorld = RoomService_Hooks.physicsWorldCopy(this, source->physicsWorld);
  // Layers come before instances too, because the loop below looks up each instance's layer in
  // instanceElementMap.
  Room_CopyLayers(this, source);

  if (instanceRecordsOwned) delete instanceRecords;
  instanceRecords = nullptr;
  instanceRecordsOwned = false;
  if (ownsRecord) {
    // A room that owns its record gets a zeroed one of its own, in which only the speed at offset
    // 16 is filled in.
    privateRecord.assign(ROOM_RECORD_SIZE, 0);
    DataFile_PutU32(privateRecord.data() + 16, uint32_t(source->speed));
    roomRecord = privateRecord.data();
    chunkRecord = nullptr;
    if (source->instanceRecords) {
      const size_t n = source->instanceRecords->size();
      // The block is sized once, before pointers into it are taken, since growing it later could
      // move it and leave them dangling. Three records take 144 bytes and start at 0, 48 and 96.
      privateInstanceRecords.assign(n * ROOM_INSTANCE_RECORD_SIZE, 0);
      instanceRecords = new std::vector<uint8_t*>(n);
      instanceRecordsOwned = true;
      for (size_t k = 0; k < n; ++k) {
        uint8_t* at = privateInstanceRecords.data() + k * ROOM_INSTANCE_RECORD_SIZE;
        memcpy(at, (*source->instanceRecords)[k], ROOM_INSTANCE_RECORD_SIZE);
        (*instanceRecords)[k] = at;
      }
    }
  } else {
    // The records are shared here and instanceRecordsOwned stays false, so the source's data must
    // outlive this room's use of it.
    roomRecord = source->roomRecord;
    chunkRecord = source->chunkRecord;
    instanceRecords = source->instanceRecords;
  }

  if (createInstances && source->roomRecord && source->instanceRecords) {
    creationList.clear();
    creationList.reserve(source->instanceRecords->size());
    // Making instances leaves the carry-over list alone, so its ids are read once.
    std::unordered_set<int32_t> carriedIds;
    for (int32_t k = 0; k < PersistentInstances_Count(); ++k) {
      if (CInstance* c = PersistentInstances_Get(k)) carriedIds.insert(c->m_id);
    }
    for (uint8_t* r : *source->instanceRecords) {
      const int32_t objectIndex = RecordI32(r, 8);
      const int32_t id = RecordI32(r, 12);
      // A record without an object makes no instance.
      if (objectIndex < 0) continue;
      // An instance with this id is already on its way in the carry-over list and brings its own
      // state, so a second one from the record would double it.
      if (carriedIds.count(id) != 0) continue;
      // The id comes from the record, not from Room_NextInstanceId, so references made to the
      // placed instance in the room data stay valid.
      auto* instance = new CInstance(float(RecordI32(r, 0)), float(RecordI32(r, 4)), id, objectIndex, true);
      instance->m_creationCode = Code_Get(RecordI32(r, 16));
      instance->m_preCreateCode = Code_Get(RecordI32(r, 44));
      instance->SetImageXScale(RecordF32(r, 20));
      instance->SetImageYScale(RecordF32(r, 24));
      instance->m_imageSpeed = RecordF32(r, 28);
      const float frame = float(RecordI32(r, 32));
      instance->m_imageIndex = frame;
      instance->m_sequencePosition = frame;
      const uint32_t colour = DataFile_GetU32(r + 36);
      // The low 24 bits are the blend colour and the top byte is the alpha: 0x80FFFFFF gives a
      // blend of 0xFFFFFF and an alpha of 128 / 255, about 0.5.
      instance->m_imageBlend = colour & 0xFFFFFF;
      instance->UpdateSimpleDrawFlag();
      instance->m_imageAlpha = float(colour >> 24) / 255.0f;
      instance->UpdateSimpleDrawFlag();
      instance->SetImageAngle(RecordF32(r, 40));
      Event_Current.object = objectIndex;
      Physics_CreateObjectBody(instance, static_cast<CRoomPhysicsWorld*>(physicsWorld));
      // An instance whose id has no element on a layer is left without a layer at this point.
      auto it = instanceElementMap.find(id);
      if (it != instanceElementMap.end() && it->second->layer) Layer_AddInstance(this, it->second->layer, instance);
      KeepAlive(instance);
      AppendActive(instance);
      InstanceIdMap_Add(instance);
      UpdateCollision(instance);
      // Keeps the ids in record order. No creation events or creation code are run in this loop.
      creationList.push_back(id);
    }
  }

  // Live instances are duplicated even when createInstances is false. Each copy starts blank with
  // no object, takes over the state of its source and keeps the same id.
  for (CInstance* s = source->active.head; s; s = s->m_roomNext) {
    auto* copy = new CInstance(0.0f, 0.0f, s->m_id, -1, false);
    copy->CopyFrom(s, true);
    KeepAlive(copy);
    AppendActive(copy);
    InstanceIdMap_Add(copy);
  }
  for (CInstance* s = source->deactivated.head; s; s = s->m_roomNext) {
    auto* copy = new CInstance(0.0f, 0.0f, s->m_id, -1, false);
    copy->CopyFrom(s, false);
    KeepAlive(copy);
    RoomList_Append(&deactivated, copy);
    InstanceIdMap_Add(copy);
    // Set along with the list entry, because RemoveInstance chooses the list by this flag.
    copy->m_instanceFlags |= kOnDeactivatedList;
  }
}

// ---- layer animation -------------------------------------------------------------------------------

namespace {

// A result of 0 means that no rate is known, and AnimateLayers then skips every advance that would
// divide by it.
double GameFPS() {
  if (RoomService_Hooks.gameFPS) return RoomService_Hooks.gameFPS();
  if (Room_Hooks.gameClockGetFPS) return Room_Hooks.gameClockGetFPS();
  return 0.0;
}

// Gives 0 for an unknown sprite. WrapOnce then adds or subtracts 0, so the frame index stays
// unchanged.
int32_t FrameCount(int32_t sprite, InstanceSpriteInfo* info) {
  if (!Instance_Hooks.spriteInfo || !Instance_Hooks.spriteInfo(sprite, info)) return 0;
  return info->frameCount;
}

// Corrects by one length at most. With 6 frames, 7.5 becomes 1.5 and -0.5 becomes 5.5, but 13
// becomes 7 and is still past the end until a later step.
float WrapOnce(float index, int32_t n) {
  if (index >= float(n)) return index - float(n);
  if (index < 0.0f) return index + float(n);
  return index;
}

}  // namespace

void CRoom::AnimateLayers() {
  const double fps = GameFPS();
  for (RoomLayer* l = firstLayer; l; l = l->next) {
    // Layer speeds are distances per step and are not scaled by the frame rate.
    l->x += l->hspeed;
    l->y += l->vspeed;
    for (LayerElement* e = l->first; e; e = e->next) {
      if (e->kind == ELEMENT_INSTANCE) {
        if (e->instance && (e->instance->m_instanceFlags & INSTANCE_DEACTIVATED)) break;
      } else if (e->kind == ELEMENT_BACKGROUND && e->background) {
        BackgroundData& b = *e->background;
        // Type 1 counts frames per step, anything else frames per second: a speed of 15 at 60
        // steps per second adds 0.25.
        if (b.speedType == 1)
          b.imageIndex += b.imageSpeed;
        else if (fps != 0.0)
          b.imageIndex += float(b.imageSpeed / fps);
        InstanceSpriteInfo info{};
        b.imageIndex = WrapOnce(b.imageIndex, FrameCount(b.sprite, &info));
      } else if (e->kind == ELEMENT_SPRITE) {
        InstanceSpriteInfo info{};
        const int32_t n = FrameCount(e->sprite.sprite, &info);
        // Asked separately because a frame count of 0 does not tell a missing sprite from one
        // without frames.
        const bool exists = Instance_Hooks.spriteInfo && Instance_Hooks.spriteInfo(e->sprite.sprite, &info);
        // Sprites driven by a sequence are advanced by the hook alone; imageIndex is not changed
        // here.
        if (exists && info.sequenceBased) {
          if (RoomService_Hooks.spriteSequenceStep) RoomService_Hooks.spriteSequenceStep(e, fps);
        } else if (exists && fps != 0.0) {
          // Without the hook these defaults advance the sprite by its own image speed each step.
          float playback = 1.0f;
          int32_t type = 1;
          if (RoomService_Hooks.spritePlayback) RoomService_Hooks.spritePlayback(e->sprite.sprite, &playback, &type);
          // Playback speed per second is divided by the frame rate, speed per step is not. A
          // playback of 30 per second at 60 steps per second with an image speed of 2 adds 1
          // frame.
          const double d = type == 1 ? 1.0 : fps;
          e->sprite.imageIndex += float(playback / d * e->sprite.imageSpeed);
          e->sprite.imageIndex = WrapOnce(e->sprite.imageIndex, n);
        }
      } else if (e->kind == ELEMENT_TILEMAP) {
        double frameTime = 0.0;
        int32_t frames = 0;
        // The frame time is in microseconds. 100000 means 10 frames per second, which at 60 steps
        // per second adds about 0.167 per step. The tests keep zero out of both divisions and out
        // of fmod, which wraps any overshoot, however large.
        if (RoomService_Hooks.tilesetInfo && RoomService_Hooks.tilesetInfo(e->tilemap.tileset, &frameTime, &frames) &&
            frameTime > 0.0 && fps != 0.0 && frames > 0)
          e->tilemap.frame = float(std::fmod(e->tilemap.frame + 1000000.0 / frameTime / fps, double(frames)));
      }
    }
  }
}
