// The query layer under the collision built-ins: which instances (and
// tilemaps) meet a point, rectangle, ellipse, segment or the caller placed
// elsewhere, by a search of the collision trees or a linear scan.
// Invariants: queries do not nest (one query record, asserted in debug
// builds); every place test puts the caller back where it was, position and
// box, on every way out; a query never runs an event, so the lists it walks
// do not change under it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/value/Instance.h"

constexpr uint32_t REFTYPE_TILEMAP = 0x100000C;

// One thing a query found: an instance, or the tilemap of an element id.
struct CollisionHit {
  CInstance* instance;
  int32_t tilemap;  // element id when instance is null
};

// Everything a list query found, in the order found.
struct CollisionResults {
  std::vector<CollisionHit> hits;
};

// How a tree-capable query runs.
constexpr int32_t COLLISION_PREPARE_NOTHING = -1;
constexpr int32_t COLLISION_PREPARE_TREE = 1;
constexpr int32_t COLLISION_PREPARE_LINEAR = 2;

// Makes sure the target's instances are in the trees; answers how to search.
int32_t Command_PrepareTarget(int32_t target);

// Each takes an optional output list: without one it returns the first
// instance found; with one it appends every instance found and returns null.
CInstance* Command_CollisionPoint(CInstance* caller, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionResults* list);
CInstance* Command_CollisionEllipse(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionResults* list);
CInstance* Command_CollisionRectangle(CInstance* caller, float x1, float y1, float x2, float y2, int32_t tree,
                                      int32_t target, bool precise, bool notme, CollisionResults* list);
CInstance* Command_CollisionLine(CInstance* caller, float x1, float y1, float x2, float y2, int32_t tree,
                                 int32_t target, bool precise, bool notme, CollisionResults* list);
CInstance* Command_InstancePlace(CInstance* caller, float x, float y, int32_t target, CollisionResults* list);
CInstance* Command_InstancePosition(float x, float y, int32_t tree, int32_t target, CollisionResults* list);
bool Command_PositionOccupied(float x, float y, int32_t tree, int32_t target);
bool Command_PlaceEmpty(CInstance* caller, float x, float y, int32_t target);
bool Command_PlaceFree(CInstance* caller, float x, float y);
bool Command_PlaceMeeting(CInstance* caller, int32_t target, float x, float y);

// instance_place with a target value (a number, an object, instance or
// tilemap reference, or an array of these); the motion built-ins use it.
// True when something was met; *result gets its handle (-4 when nothing).
bool Command_InstancePlaceHandle(CInstance* caller, float x, float y, const RValue* target, RValue* result);

// Appends the hits to the ds_list of an index, as handles, nearest to
// (x, y) first when ordered; raises when the list does not exist.
bool CollisionList_Write(const CollisionResults& results, int32_t listIndex, bool ordered, float x, float y);

// The per-instance step of instance_activate_region.
void Instance_ActivateInRegion(CInstance* instance);

// Whether P = P1 + u(P2 - P1) + w(P3 - P1) with u >= 0, w >= 0, u + w < 1.
bool Geometry_PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);

// Fills the query entries of the object hooks; Collision_InstallHooks calls it.
void CollisionQuery_InstallHooks();
