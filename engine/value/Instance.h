// The instance record: a live instance of a game object, the self and other
// of every event and built-in.
// Invariants: all motion state is single precision and angles convert with
// the float pi 3.1415927; the path-and-timeline state exists only once
// something has written it; every intrusive link is self-linked (next and
// previous the instance itself, no list) while the instance is in no list,
// and a destroyed instance is in none of the lists kept here.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class CObjectType;
class CSkeletonAnimState;
class CPathAsset;
class CCode;
class IBuffer;
struct OrientedBox;

// ---------------------------------------------------------------------------
// Instance flags

constexpr uint32_t INSTANCE_DESTROYED = 0x1;
constexpr uint32_t INSTANCE_DEACTIVATED = 0x2;
constexpr uint32_t INSTANCE_CREATED = 0x4;
constexpr uint32_t INSTANCE_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTANCE_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_SOLID = 0x20;
constexpr uint32_t INSTANCE_PERSISTENT = 0x40;
constexpr uint32_t INSTANCE_DESTROY_EVENT_RUN = 0x80;
constexpr uint32_t INSTANCE_SKIP_CREATION = 0x100;
constexpr uint32_t INSTANCE_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTANCE_TIMELINE_LOOP = 0x1000;
constexpr uint32_t INSTANCE_SIMPLE_DRAW = 0x4000;
constexpr uint32_t INSTANCE_IN_COLLISION_TREE = 0x8000;
constexpr uint32_t INSTANCE_IN_SEQUENCE = 0x20000;
constexpr uint32_t INSTANCE_OBJECT_CHANGED = 0x40000;
constexpr uint32_t INSTANCE_TRACK_ACTIVATION = 0x80000;
constexpr uint32_t INSTANCE_DESTROY_DEFERRED = 0x100000;
constexpr uint32_t INSTANCE_MANAGED = 0x200000;
constexpr uint32_t INSTANCE_DEFERRED_DESTROY_EVENTS = 0x400000;
constexpr uint32_t INSTANCE_SEQUENCE_MANAGED = 0x800000;  // driven and drawn by its sequence
constexpr uint32_t INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000;
// Our own bookkeeping bit, outside every bit the game or its saves give a meaning.
constexpr uint32_t INSTANCE_IN_DEPTH_LIST = 0x10000000;  // queued in Instance_DepthChanged

constexpr int32_t INSTANCE_ALARM_COUNT = 12;
// Degrees to radians, in single precision as every motion computation.
constexpr float INSTANCE_PI = 3.1415927f;
constexpr float INSTANCE_DEG_TO_RAD = INSTANCE_PI / 180.0f;

// Path end actions.
constexpr int32_t PATH_END_STOP = 0;
constexpr int32_t PATH_END_RESTART = 1;
constexpr int32_t PATH_END_CONTINUE = 2;
constexpr int32_t PATH_END_REVERSE = 3;

// Path following and timeline playback of one instance, made on first use.
struct CPathAndTimeline {
  int32_t pathIndex = -1;
  float pathPosition = 0.0f;
  float pathPositionPrevious = 0.0f;
  float pathSpeed = 0.0f;
  float pathScale = 0.0f;
  float pathOrientation = 0.0f;
  int32_t pathEndAction = 0;
  float pathXOffset = 0.0f;
  float pathYOffset = 0.0f;
  int32_t timelineIndex = -1;
  float timelinePositionPrevious = 0.0f;
  float timelinePosition = 0.0f;
  float timelineSpeed = 1.0f;
};

// An intrusive link; self-linked (next = previous = owner, list null) when
// the instance is in no list.
struct InstanceLink {
  CInstance* next;
  CInstance* previous;
  void* list;
};

// ---------------------------------------------------------------------------
// The record

class CInstance : public ZqrObjectBase {
 public:
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
  ~CInstance() override;

  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;
  void ClearWeakRefs() override;

  // ---- lifetime and membership ------------------------------------------
  void UnlinkFromLists();
  void CopyFrom(CInstance* source, bool addToObjectLists);
  void SetObjectIndex(int32_t objectIndex, bool addToObjectLists);
  void ChangeObject(int32_t objectIndex);
  void Activate();

  // ---- motion -------------------------------------------------------------
  void ApplyFrictionGravity();
  void AddMotion(float direction, float speed);
  // True when an end of the path was reached with a non-zero path speed.
  bool PathStep();
  void StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative,
                 int32_t endAction);
  void SetPosition(float x, float y);
  void SetHSpeed(float value);
  void SetVSpeed(float value);
  void SetSpeed(float value);
  void SetDirection(float value);
  void UpdateDirectionSpeed();
  void UpdateHVSpeed();

  // ---- path and timeline state (each setter makes the state) ----------------
  CPathAndTimeline* PathState();  // made when absent
  void SetPathIndex(int32_t index);
  void SetPathPosition(float position);          // clamped to 0..1
  void SetPathPositionPrevious(float position);  // clamped to 0..1
  void SetPathSpeed(float speed);
  void SetPathScale(float scale);
  void SetPathOrientation(float degrees);
  void SetPathEndAction(int32_t action);
  void SetPathXOffset(float offset);
  void SetPathYOffset(float offset);
  void SetTimelineIndex(int32_t index);
  void SetTimelinePositionPrevious(float position);
  void SetTimelinePosition(float position);
  void SetTimelineSpeed(float speed);

  // ---- drawing and collision state --------------------------------------------
  int32_t GetAlarm(int32_t i) const;
  void SetAlarm(int32_t i, int32_t value);
  float GetImageIndex();
  int32_t GetImageNumber();
  float GetDepth() const;
  bool CheckSkeleton();
  CSkeletonAnimState* GetSkeletonInstance();
  CSkeletonAnimState* GetCollisionSkeleton();
  float GetCollisionFrame(bool consume);
  // The frames of completed animation loops not yet shown, read and reset: a skeletal sprite adds them once to
  // the frame it draws or tests, so its animation runs on through the wrap.
  float TakeWrappedImageCycles() {
    const float cycles = m_wrappedImageCycles;
    m_wrappedImageCycles = 0.0f;
    return cycles;
  }
  void SetSpriteIndex(int32_t index);
  void SetMaskIndex(int32_t index);
  void SetImageAngle(float degrees);
  void SetImageXScale(float scale);
  void SetImageYScale(float scale);
  void UpdateSimpleDrawFlag();
  void UpdateCollisionLink();
  void RemoveFromCollisionTree();

  // ---- boxes, shape tests, tree entry and saved state (object area) --------------
  void RefreshBoundingBox(bool updateTree);
  CSkeletonAnimState* UpdateMaskSkeleton();
  bool CollidesBySkeleton();
  bool CollisionPoint(float x, float y, bool precise);
  bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
  // This instance collides by skeleton; other is the second instance.
  bool CollisionSkeleton(CInstance* other, bool precise);
  void GetOrientedBox(OrientedBox* out);
  void UpdateTreeEntry(const float oldBox[4]);
  void LinkCollisionList();
  void WriteState(IBuffer* buffer);
  // False, with the instance and the buffer position unchanged, for a
  // truncated or hostile record.
  bool ReadState(IBuffer* buffer, bool link);

  // ---- the record, fields in record order ---------------------------------
  int64_t m_creationPass = 0;
  CObjectType* m_object = nullptr;
  void* m_physicsBody = nullptr;
  CSkeletonAnimState* m_skeleton = nullptr;
  CSkeletonAnimState* m_collisionSkeleton = nullptr;
  ZqrObjectBase* m_sequenceInstance = nullptr;
  uint32_t m_instanceFlags = INSTANCE_DRAWN_BY_SEQUENCE;
  int32_t m_id = 0;
  int32_t m_objectIndex = -1;
  int32_t m_spriteIndex = -1;
  float m_sequencePosition = 0.0f;
  float m_sequenceExtra = 0.0f;  // carried and copied only
  float m_sequenceSpeedFactor = 1.0f;
  float m_imageIndex = 0.0f;
  float m_wrappedImageCycles = 0.0f;
  float m_imageSpeed = 1.0f;
  float m_imageXScale = 1.0f;
  float m_imageYScale = 1.0f;
  float m_imageAngle = 0.0f;
  float m_imageAlpha = 1.0f;
  uint32_t m_imageBlend = 0xFFFFFF;
  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_xStart = 0.0f;
  float m_yStart = 0.0f;
  float m_xPrevious = 0.0f;
  float m_yPrevious = 0.0f;
  float m_direction = 0.0f;
  float m_speed = 0.0f;
  float m_friction = 0.0f;
  float m_gravityDirection = 270.0f;
  float m_gravity = 0.0f;
  float m_hspeed = 0.0f;
  float m_vspeed = 0.0f;
  float m_bbox[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
  int32_t m_alarms[INSTANCE_ALARM_COUNT];
  int64_t m_deferredDestroyFrame = -1;
  CPathAndTimeline* m_pathState = nullptr;
  CCode* m_creationCode = nullptr;
  CCode* m_preCreateCode = nullptr;
  CObjectType* m_previousObject = nullptr;
  int32_t m_reserved = 2;  // carried and copied only
  int32_t m_layer = -1;
  int32_t m_maskIndex = -1;
  CInstance* m_roomNext = nullptr;
  CInstance* m_roomPrevious = nullptr;
  InstanceLink m_flaggedMoveLink;
  InstanceLink m_moveLink;
  InstanceLink m_withLink;
  float m_depth = 0.0f;
  float m_seenFrameCount = -1.0f;
  int32_t m_collisionStamp = -1;

 private:
  void ReleaseSkeletons();
  void LeaveLists();
};

// The path-and-timeline values read while an instance has no state.
constexpr float INSTANCE_NO_PATH_SCALE = 1.0f;

// ---------------------------------------------------------------------------
// Instance lists of the step (drained by the frame loop)

struct InstancePtrList {
  CInstance** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
// Appends unless present (doubling when full); the instance's position.
int32_t InstanceList_AddUnique(InstancePtrList* list, CInstance* instance);
void InstanceList_Remove(InstancePtrList* list, CInstance* instance);
bool InstanceList_Contains(const InstancePtrList* list, const CInstance* instance);
void InstanceList_Clear(InstancePtrList* list);  // keeps the storage
void InstanceList_Free(InstancePtrList* list);

// Instances whose activation changed, and whose object changed, this step.
extern InstancePtrList Instance_ActivationChanged;
extern InstancePtrList Instance_ObjectChanged;
// Instances whose depth changed since the frame loop last drained the queue.
// Membership is the instance's INSTANCE_IN_DEPTH_LIST flag, so queueing an
// instance is constant time however long the queue is: go through the
// DepthList_ functions, never the generic list ones, to keep both in step.
extern InstancePtrList Instance_DepthChanged;
void DepthList_Add(CInstance* instance);     // once per instance until cleared
void DepthList_Remove(CInstance* instance);  // writes nothing unless queued
void DepthList_Clear();                      // unflags every entry, keeps the storage

// ---------------------------------------------------------------------------
// The with-iteration list

// Unlinks the instance when it is in the list, then appends it.
void WithIteration_AppendInstance(CInstance* instance);
// As above; true when the instance was in the list before.
bool WithIteration_Relink(CInstance* instance);
// Unlinks and returns the first instance; null when empty.
CInstance* WithIteration_PopFirst();
int32_t WithIteration_Count();
void WithIteration_Clear();

// ---------------------------------------------------------------------------
// Objects and the instance prototype

// The object record of an index, null when absent.
CObjectType* Object_Find(int32_t objectIndex);
// Fills the instance entries of the variable layer's hooks (flags and id
// of an instance) from this record; start-up calls it once.
void Instance_InstallVariableHooks();
// Shared prototype of every instance ("[[Instance]]"), made on first use.
extern ZqrObjectBase* InstancePrototype;

// ---------------------------------------------------------------------------
// Services of objects, collision, frames, paths, sprites and skeletons. The
// subsystems that own them fill these at start-up; an empty entry does
// nothing and answers "none".

struct InstanceSpriteInfo {
  int32_t width;
  int32_t height;
  int32_t xOrigin;
  int32_t yOrigin;
  int32_t frameCount;
  int32_t type;           // 2: skeletal
  int32_t collisionKind;  // 3: collides by skeleton
  bool sequenceBased;
};

struct InstanceHooks {
  // Objects: the record of an index and its fields.
  CObjectType* (*objectFind)(int32_t objectIndex);
  int32_t (*objectSprite)(const CObjectType* object);
  int32_t (*objectMask)(const CObjectType* object);
  // Bit 0 solid, 1 visible, 2 persistent, 7 managed; 0x08 and 0x20 keep the
  // object's instances in the collision tree.
  uint32_t (*objectFlags)(const CObjectType* object);
  bool (*objectIsPhysics)(const CObjectType* object);
  // Whether the object takes part in collisions at all.
  bool (*objectCollides)(const CObjectType* object);
  // The lists of the object and of its parents.
  void (*objectAddInstance)(CObjectType* object, CInstance* instance);
  void (*objectRemoveInstance)(CObjectType* object, CInstance* instance);
  // Collision.
  void (*updateCollisionLink)(CInstance* instance);
  void (*removeFromCollisionTree)(CInstance* instance);
  bool (*collisionForAllObjects)();
  void (*computeBoundingBox)(CInstance* instance, bool force);
  // Frames: the event-pass counter, the frame's pending lists, and the frame
  // flags that make the active lists be rebuilt.
  int64_t (*eventPassCounter)();
  void (*removeFromRunLists)(CInstance* instance);
  void (*markListsForRebuild)();
  // Physics bodies.
  void (*createPhysicsBody)(CInstance* instance);
  void (*destroyPhysicsBody)(CInstance* instance);
  // Paths.
  const CPathAsset* (*pathGet)(int32_t index);
  float (*pathLength)(const CPathAsset* path);
  // x, y and speed factor (percent) at a position 0..1; 0, 0, 100 when empty.
  void (*pathPoint)(const CPathAsset* path, float position, float* x, float* y, float* speed);
  // Sprites: false when the index names no sprite.
  bool (*spriteInfo)(int32_t index, InstanceSpriteInfo* out);
  // Recomputes the sequence position after a sprite change.
  void (*sequenceSpriteChanged)(CInstance* instance);
  // Skeletons.
  CSkeletonAnimState* (*skeletonCreate)(CInstance* instance);
  CSkeletonAnimState* (*skeletonCopy)(const CSkeletonAnimState* state);
  void (*skeletonRelease)(CSkeletonAnimState* state);
  // Frame count of the current animation of track 0; 0 without one.
  int32_t (*skeletonFrameCount)(CSkeletonAnimState* state, int32_t spriteIndex);
  void (*skeletonScaleFrame)(CSkeletonAnimState* state, float factor);
  // The collision skeleton of a mask sprite.
  CSkeletonAnimState* (*maskCollisionSkeleton)(int32_t maskIndex);
  // Layers: the default depth for things that are not instances.
  float (*defaultLayerDepth)();
  // Slot count of new instances (the link record's instance names).
  uint32_t (*slotHint)();
  // The depth an object gives its new instances.
  float (*objectDepth)(const CObjectType* object);
};
extern InstanceHooks Instance_Hooks;
