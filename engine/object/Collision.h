// Bounding boxes, instance shape tests, the three collision trees with the
// moved and collision lists, and the collision pass of a step.
// Invariants: an instance flagged 0x8000 has exactly one entry, in one of
// the three trees (unless the trees were freed, when the flag is stale and
// harmless); an instance is at most once on each list and leaves both before
// it is freed; a box is only entered into a tree when it is finite.
#pragma once

#include <cstdint>

#include "engine/object/RTree.h"
#include "engine/value/Instance.h"

class CSkeletonAnimState;

// Instance flags of this module (the others are in Instance.h).
constexpr uint32_t INSTANCE_PRECISE_SHAPE = 0x200;
constexpr uint32_t INSTANCE_ON_OTHER_LAYER = 0x2000000;  // a layer of a kind other than 1: tree 1
constexpr uint32_t INSTANCE_ON_KIND4_LAYER = 0x4000000;  // a layer of kind 4: tree 2
constexpr uint32_t INSTANCE_NOT_LIVE = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED;

enum CollisionKind : int32_t {
  COLLISION_RECTANGLE = 0,
  COLLISION_PRECISE = 1,
  COLLISION_ROTATED_RECTANGLE = 2,
  COLLISION_SKELETON = 3,
};

// The collision data of a sprite; right and bottom are the last pixel inside.
struct CollisionSpriteData {
  int32_t kind;
  float left, top, right, bottom;
  int32_t xOrigin, yOrigin;
  int32_t frameCount;
  bool nineSlice;
  bool skeletal;  // sprite type 2
};

// What the sprite area answers for collisions. An empty entry answers as if
// there were no sprite, no mask data and no skeleton.
struct CollisionHooks {
  bool (*spriteData)(int32_t sprite, CollisionSpriteData* out);
  // Nine-slice bounds scaled by (xscale, yscale), relative to the position.
  void (*nineSliceBounds)(int32_t sprite, float xscale, float yscale, float out[4]);
  // Per-pixel tests of the instance's collision sprite at the frame; the
  // integer flag picks the whole-pixel form.
  bool (*maskPoint)(CInstance* instance, int32_t sprite, float frame, float x, float y, bool integer);
  bool (*maskRectangle)(CInstance* instance, int32_t sprite, float frame, const float rect[4], bool integer);
  bool (*maskEllipse)(CInstance* instance, int32_t sprite, float frame, const float rect[4], bool integer);
  bool (*maskLine)(CInstance* instance, int32_t sprite, float frame, const float line[4], bool integer);
  bool (*maskInstance)(CInstance* a, int32_t spriteA, CInstance* b, int32_t spriteB, bool integer);
  // One bit of a frame's mask at image pixel (x, y); false outside the
  // sprite's bounding rectangle, true when the sprite has no mask data.
  bool (*maskBit)(int32_t sprite, int32_t frame, int32_t x, int32_t y);
  // A tile of a tileset image against a shape: `placed` is the tile's box in
  // the room (left, top, right, bottom) and `source` its corners in the image
  // (corner i of the box maps to source corner i); samples inside the tile
  // read the image's frame-0 mask. The instance form samples the overlap of
  // the instance's mask and the tile.
  bool (*tileMaskRectangle)(int32_t sprite, const float placed[4], const OrientedBox& source, const float rect[4]);
  bool (*tileMaskEllipse)(int32_t sprite, const float placed[4], const OrientedBox& source, const float rect[4]);
  bool (*tileMaskLine)(int32_t sprite, const float placed[4], const OrientedBox& source, const float line[4]);
  bool (*tileMaskInstance)(CInstance* instance, int32_t instanceSprite, int32_t sprite, const float placed[4],
                           const OrientedBox& source);
  // Skeletons: the sprite's skeleton data, the data a state was made from,
  // a new state from data, bounds (min x, min y, max x, max y; false without
  // bounds) posed at the instance, and whether the bounds moved.
  void* (*spriteSkeletonData)(int32_t sprite);
  void* (*skeletonData)(CSkeletonAnimState* state);
  CSkeletonAnimState* (*skeletonFromData)(void* data);
  bool (*skeletonBounds)(CSkeletonAnimState* state, CInstance* instance, float frame, float out[4]);
  bool (*skeletonBoundsChanged)(CSkeletonAnimState* state, CInstance* instance, float frame);
  bool (*skeletonPoint)(CSkeletonAnimState* state, CInstance* instance, float frame, float x, float y);
  bool (*skeletonRectangle)(CSkeletonAnimState* state, CInstance* instance, float frame, const float rect[4]);
  bool (*skeletonEllipse)(CSkeletonAnimState* state, CInstance* instance, float frame, const float rect[4]);
  bool (*skeletonLine)(CSkeletonAnimState* state, CInstance* instance, float frame, const float line[4]);
  bool (*skeletonSkeleton)(CInstance* a, CSkeletonAnimState* sa, float frameA, CInstance* b, CSkeletonAnimState* sb,
                           float frameB);
  bool (*skeletonMask)(CInstance* a, CSkeletonAnimState* sa, float frameA, CInstance* b, int32_t spriteB, float frameB);
  // The profiler's named scopes, while profiling is on (the debug area).
  void (*profileBegin)(const char* name);
  void (*profileEnd)(const char* name);
};
extern CollisionHooks Collision_Hooks;

// A profiler scope closed on every exit.
class CollisionProfileScope {
 public:
  explicit CollisionProfileScope(const char* name) : m_name(name) {
    if (Collision_Hooks.profileBegin) Collision_Hooks.profileBegin(name);
  }
  ~CollisionProfileScope() {
    if (Collision_Hooks.profileEnd) Collision_Hooks.profileEnd(m_name);
  }
  CollisionProfileScope(const CollisionProfileScope&) = delete;
  CollisionProfileScope& operator=(const CollisionProfileScope&) = delete;

 private:
  const char* m_name;
};

// The whole-pixel collision mode (options bit 27).
bool Collision_IntegerMode();
// The collision sprite: mask_index when set, else sprite_index.
int32_t Collision_SpriteOf(const CInstance* instance);

// ---- boxes -----------------------------------------------------------------------------

// False when the box came out invalid (NaN or infinite; after the error).
bool Compute_BoundingBox(CInstance* instance, bool updateTree);

struct OrientedBox {
  float x[4];
  float y[4];
  bool Overlaps(const OrientedBox& other) const;
  // Scales this box in place.
  bool OverlapsEllipse(float cx, float cy, float halfWidth, float halfHeight);
  bool OverlapsSegment(float x1, float y1, float x2, float y2) const;
  bool ContainsPoint(float px, float py) const;
};

bool Collision_Instance(CInstance* a, CInstance* b, bool refresh);
float Instance_BoxDistance(CInstance* a, CInstance* b);

// ---- trees and lists --------------------------------------------------------------------

RTree* Collision_GetTree(int32_t index);
int32_t Collision_TreeIndex(const CInstance* instance);
// Whether the instance belongs in a tree (object flags and solidity).
bool Collision_IsTracked(const CInstance* instance);
// Set by the first query against all instances.
extern bool Collision_AllObjectsTracked;
// Instance flags that keep an instance out of bulk insertion: destroyed,
// deactivated, already in a tree, destroy pending (and managed while a
// rollback game runs).
uint32_t Collision_ExclusionMask();

void Instance_UpdateBounds(CInstance* instance);
void Collision_FlushMoved();
void Collision_RebuildTrees(bool clearTracking);
void Collision_ResetTrees();
void Collision_FreeTrees();
void Collision_ExcludeManaged();
void Collision_IncludeManaged();
int32_t Collision_MovedCount();
int32_t Collision_ListCount();
bool Collision_OnMovedList(const CInstance* instance);
bool Collision_OnCollisionList(const CInstance* instance);
// Every live tracked instance is found once under its box in its tree, and
// every tree is well formed; on failure describes why.
bool Collision_Validate(std::string* why);

// ---- the pass ---------------------------------------------------------------------------

struct CollisionPair {
  CInstance* first;
  CInstance* second;
  void Process();
};

void HandleCollision();
int32_t Collision_PassCounter();

// Fills the collision entries of Instance_Hooks; Object_Register calls it.
void Collision_InstallHooks();
