// The Game group of built-ins: motion, paths, motion planning, collision
// queries, instances, rooms and game control. Invariant: this list is the
// only place the group's order lives (it gives the function ids); the
// instance built-ins have their bodies here, the collision ones in
// CollisionBuiltins.cpp, motion and planning in MotionCommands.cpp and
// MotionPlanning.cpp, and the others stay placeholders until their areas
// exist.
#include <vector>

#include "engine/data/GameSave.h"
#include "engine/object/CollisionBuiltins.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceIterator.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/MotionBuiltins.h"
#include "engine/object/ObjectBuiltins.h"
#include "engine/object/PathAsset.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"

namespace {

// Implements the script functions that create, copy, change, find, count, activate and deactivate
// instances, and holds the table that binds them and the rest of the group to script names. A
// typical body checks the argument count, converts its arguments, calls the shared instance
// routines and writes the result. When the count check fails, the body returns with the result
// untouched. Region activation passes its rectangle to a callback through the global
// Instance_ActivationRegion, so that must be filled in before the walk starts.
// Game_RegisterBuiltins hands the finished table to the registry.
void SetInstanceHandle(RValue* result, int32_t id) {
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_INSTANCE, id);
}
// A hit becomes an instance reference, while a miss is the plain number TARGET_NOONE and not a
// reference.
void SetFound(RValue* result, const CInstance* instance) {
  if (instance)
    SetInstanceHandle(result, instance->m_id);
  else
    RValue_SetReal(result, TARGET_NOONE);
}

// The optional struct of the create built-ins; null when absent or refused.
ZqrObjectBase* CreateStruct(int32_t argc, RValue* args) {
  // args[4] may be read only once argc shows that it exists. An argument that is present but
  // undefined still counts as given, so it raises the error instead of being treated as absent.
  if (argc < 5) return nullptr;
  const RValue* v = &args[4];
  if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_kind == OBJECT_KIND_STRUCT) return v->obj;
  Error_Raise("argument 5 needs to be a struct");
  return nullptr;
}

void F_InstanceCreateDepth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  const float x = ZqrGF(args, 0), y = ZqrGF(args, 1), depth = ZqrGF(args, 2);
  const int32_t object = ZqrGI32(args, 3);
  ZqrObjectBase* values = CreateStruct(argc, args);
  CInstance* instance = Instance_CreateDepth(object, x, y, depth, nullptr, values);
  SetInstanceHandle(result, instance ? instance->m_id : -1);
}

void F_InstanceCreateLayer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  const float x = ZqrGF(args, 0), y = ZqrGF(args, 1);
  const int32_t object = ZqrGI32(args, 3);
  ZqrObjectBase* values = CreateStruct(argc, args);
  CInstance* instance = nullptr;
  // The layer argument may be a name or an id, and its kind decides the lookup. The integer
  // conversion is left to the second branch so that a string is never read as a number.
  if (RValue_Kind(&args[2]) == VALUE_STRING) {
    instance = Instance_CreateOnLayerName(object, x, y, RValue_StringText(&args[2]), nullptr, values);
  } else {
    instance = Instance_CreateOnLayerId(object, x, y, ZqrGI32(args, 2), nullptr, values);
  }
  // A failed creation still yields a reference, one that carries TARGET_NOONE, unlike the plain
  // number SetFound writes for a miss.
  SetInstanceHandle(result, instance ? instance->m_id : TARGET_NOONE);
}

// Builds a second instance from self in the current room. It takes a new id, constructs, copies
// the state over, corrects the fields that must differ, adds the copy to the room and then runs
// the creation events if asked.
void F_InstanceCopy(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (!Instance_IsInstance(self)) {
    Error_Raise("instance_copy : source is not an instance");
    return;
  }
  const bool performEvents = ZqrGB(args, 0);
  RoomFields room;
  // A new id comes from the room hook, so without a current room or that hook the function returns
  // -1 before it allocates anything.
  if (!ObjectRoom_Current(&room) || !Room_Hooks.nextInstanceId) {
    RValue_SetReal(result, -1);
    return;
  }
  const int32_t id = Room_Hooks.nextInstanceId();
  auto* copy = new CInstance(self->m_x, self->m_y, id, self->m_objectIndex, true);
  copy->CopyFrom(self, true);
  // Set again after CopyFrom, so the copy ends up with its own id whatever the source's state
  // brought along. This has to happen before addInstance sees the copy.
  copy->m_id = id;
  // The source may be on a layer, but the copy has not been put on one yet. Clearing the flag
  // keeps the room hook from receiving a copy that claims it already has been.
  copy->m_instanceFlags &= ~INSTANCE_ON_LAYER;
  if (Room_Hooks.addInstance) Room_Hooks.addInstance(copy);
  InstanceLists_MarkChanged();
  // The copy is in the room before its handlers run. INSTANCE_CREATED is set between the two
  // events, so the create handler finds it set. With performEvents false neither event runs, and
  // the flag stays as CopyFrom left it.
  if (performEvents) {
    PerformEvent_Guarded(copy, copy, EVENT_PRECREATE, 0);
    copy->m_instanceFlags |= INSTANCE_CREATED;
    PerformEvent_Guarded(copy, copy, EVENT_CREATE, 0);
  }
  // Uses the local id, so the copy is not read again after handlers that may have acted on it.
  SetInstanceHandle(result, id);
}

void F_InstanceChange(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t object = ZqrGI32(args, 0);
  const bool performEvents = ZqrGB(args, 1);
  // Only an instance whose present object is managed can be refused here; the target object's
  // flags are not looked at. The reason starts as empty text so that the message has a valid
  // string even if the call does not set one.
  if (Instance_IsInstance(self) && self->m_object && (self->m_object->m_flags & OBJECT_MANAGED)) {
    const char* reason = "";
    if (Rollback_ForbidsChanges(&reason)) {
      Error_Raise("Unable to change managed object: %s", reason);
      return;
    }
  }
  Instance_ChangeObject(self, object, performEvents);
}

// There is no argument check here: argc is passed on as it came, and the table lists this function
// with -1 and not a fixed count.
void F_InstanceDestroy(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  instance_destroy_direct(self, other, argc, args);
}

// Accepts several kinds of value and answers 1 or 0. Undefined and arrays are simply false, with
// no attempt to convert them to a number.
void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const RValue* v = &args[0];
  bool exists = false;
  switch (RValue_Kind(v)) {
    case VALUE_UNDEFINED:
    case VALUE_ARRAY: break;
    case VALUE_REF: {
      const uint32_t type = RValue_RefType(v);
      // References to other kinds of asset are rejected here, since their index could equal a real
      // instance id or object index.
      if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) break;
      exists = instance_exists_direct(self, other, RValue_RefIndex(v));
      break;
    }
    case VALUE_OBJECT:
      // The order matters: the pointer is tested for null, then its kind is confirmed, and only
      // then is it treated as an instance. A plain struct therefore gives false.
      exists = v->obj && v->obj->m_kind == OBJECT_KIND_INSTANCE && Instance_IsLive(Script_Instance(v->obj));
      break;
    // Remaining kinds are converted to a target number and walked with self and other as context.
    // One live instance is enough, so the loop stops at the first.
    default: {
      InstanceIterator it;
      InstanceIterator_Init(&it, ZqrGI32(args, 0), self, other, false);
      for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
        if (Instance_IsInstance(i) && Instance_IsLive(i)) {
          exists = true;
          break;
        }
      }
      break;
    }
  }
  RValue_SetReal(result, exists ? 1 : 0);
}

void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t target = ZqrGI32(args, 0);
  int32_t count = 0;
  // Instance_Number receives only the target, with no self or other to resolve these two against,
  // so they are answered here. Either counts as one instance, or as zero when it is not a live
  // instance.
  if (target == TARGET_OTHER)
    count = (Instance_IsInstance(other) && Instance_IsLive(other)) ? 1 : 0;
  else if (target == TARGET_SELF)
    count = (Instance_IsInstance(self) && Instance_IsLive(self)) ? 1 : 0;
  else
    count = Instance_Number(target);
  RValue_SetReal(result, count);
}

// The index is zero-based and counts live instances in iterator order.
void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t target = ZqrGI32(args, 0);
  const int32_t n = ZqrGI32(args, 1);
  InstanceIterator it;
  InstanceIterator_Init(&it, target, self, other, false);
  int32_t count = 0;
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    if (!Instance_IsInstance(i) || !Instance_IsLive(i)) continue;
    // The count moves only for instances that pass the filter above, so dead ones use up no index.
    // With n = 2, the first two live instances raise it to 2 and the third matches. A negative n
    // matches none, and the walk ends at TARGET_NOONE.
    if (count++ == n) {
      SetInstanceHandle(result, i->m_id);
      return;
    }
  }
  RValue_SetReal(result, TARGET_NOONE);
}

void F_InstanceNearest(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  SetFound(result, Instance_Nearest(ZqrGF(args, 0), ZqrGF(args, 1), ZqrGI32(args, 2)));
}

void F_InstanceFurthest(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  SetFound(result, Instance_Furthest(ZqrGF(args, 0), ZqrGF(args, 1), ZqrGI32(args, 2)));
}

// Looks an instance up by its position in the room's linked list, so the cost grows with n. Unlike
// instance_find, it returns the id as a plain number and does not filter for live instances.
void F_InstanceIdGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t n = ZqrGI32(args, 0);
  RoomFields room;
  CInstance* instance = nullptr;
  if (ObjectRoom_Current(&room) && n >= 0 && n < room.instanceCount) {
    instance = room.firstInstance;
    // Follows n links from the head, so n = 0 is the first instance. The null test stops the walk
    // if the list turns out shorter than instanceCount.
    for (int32_t i = 0; i < n && instance; ++i) instance = instance->m_roomNext;
  }
  RValue_SetReal(result, instance ? instance->m_id : TARGET_NOONE);
}

void F_InstanceActivateAll(RValue*, CInstance* self, CInstance* other, int32_t, RValue*) {
  Instance_ActivateTarget(self, other, TARGET_ALL);
}

void F_InstanceActivateObject(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  Instance_ActivateTarget(self, other, ZqrGI32(args, 0));
}

// Callback for DeactivatedInstances_List. It receives nothing but the instance, so the rectangle
// comes from Instance_ActivationRegion. If the activateInRegion hook is set, it replaces the whole
// test, bounding box refresh included.
void ActivateInRegion(CInstance* instance) {
  if (Object_Hooks.activateInRegion) {
    Object_Hooks.activateInRegion(instance);
    return;
  }
  // The box must be brought up to date before the comparison, or an instance that moved would be
  // judged by its old place.
  if ((instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) && Instance_Hooks.computeBoundingBox) {
    Instance_Hooks.computeBoundingBox(instance, false);
  }
  const ActivationRegion& r = Instance_ActivationRegion;
  const float* b = instance->m_bbox;
  // The box is stored as left, top, right, bottom. The comparisons are strict, so touching counts
  // as overlap: with a region whose right edge is 100, a box starting at exactly 100 is not
  // outside.
  const bool outside = b[1] > r.bottom || r.top > b[3] || b[0] > r.right || r.left > b[2];
  // With inside true this activates the boxes that overlap the region, and with inside false those
  // wholly outside it.
  if (r.inside != outside) instance->Activate();
}

void F_InstanceActivateRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 5)) return;
  const float left = ZqrGF(args, 0), top = ZqrGF(args, 1);
  // Scripts pass width and height, stored here as edges: left 10 and width 50 give right 60. The
  // assignment must come before the walk, because the callback reads it.
  Instance_ActivationRegion = {left, top, left + ZqrGF(args, 2), top + ZqrGF(args, 3), ZqrGB(args, 4)};
  DeactivatedInstances_List(&ActivateInRegion);
}

// Shared by the functions with a notMe option. An instance that is destroyed or waiting to be
// destroyed is left alone, so the option cannot bring it back.
void ActivateSelfAgain(CInstance* self) {
  if (Instance_IsInstance(self) && !(self->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED))) {
    self->Activate();
  }
}

void F_InstanceDeactivateAll(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const bool notMe = ZqrGB(args, 0);
  const InstanceArray list = ActiveInstances_List();
  // The loop runs over a private copy of the pointers, so changes to the active list during
  // deactivation cannot make it skip entries or read past the end.
  const std::vector<CInstance*> copy(list.items, list.items + list.count);
  for (CInstance* i : copy) Instance_Deactivate(i);
  // Self is deactivated with the others and then activated again, instead of being left out of the
  // loop.
  if (notMe) ActivateSelfAgain(self);
}

void F_InstanceDeactivateObject(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  InstanceIterator it;
  InstanceIterator_Init(&it, ZqrGI32(args, 0), self, other, false);
  // No copy is taken here, unlike in F_InstanceDeactivateAll. The iterator advances after the
  // current instance has been deactivated, so Instance_Deactivate must leave the iterator able to
  // find the next one.
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    if (Instance_IsInstance(i) && Instance_IsLive(i)) Instance_Deactivate(i);
  }
}

// Applies the same box test as ActivateInRegion, but with local edges instead of the global
// region, so a call leaves Instance_ActivationRegion unchanged.
void F_InstanceDeactivateRegion(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6)) return;
  const float left = ZqrGF(args, 0), top = ZqrGF(args, 1);
  const float right = left + ZqrGF(args, 2), bottom = top + ZqrGF(args, 3);
  const bool inside = ZqrGB(args, 4);
  const bool notMe = ZqrGB(args, 5);
  RoomFields room;
  if (ObjectRoom_Current(&room)) {
    // Both room lists are linked through m_roomNext. Gathering the pointers first means that
    // relinking an instance during deactivation cannot cut the walk short or send it into the
    // other list.
    std::vector<CInstance*> candidates;
    for (CInstance* i = room.firstInstance; i; i = i->m_roomNext) candidates.push_back(i);
    // The deactivated list is added only while Instance_ActivationChanged has entries.
    if (Instance_ActivationChanged.count > 0) {
      for (CInstance* i = room.firstDeactivated; i; i = i->m_roomNext) candidates.push_back(i);
    }
    for (CInstance* i : candidates) {
      if (!Instance_IsLive(i)) continue;
      if ((i->m_instanceFlags & INSTANCE_BBOX_DIRTY) && Instance_Hooks.computeBoundingBox) {
        Instance_Hooks.computeBoundingBox(i, false);
      }
      const float* b = i->m_bbox;
      const bool outside = b[1] > bottom || top > b[3] || b[0] > right || left > b[2];
      // With inside true, overlapping boxes are deactivated; with inside false, those wholly
      // outside are. With left 10 and width 50 the right edge is 60, and a box starting at 60
      // still overlaps.
      if (inside != outside) Instance_Deactivate(i);
    }
  }
  // Self is activated again only if it carries the deactivated flag now. The line stands outside
  // the room test, so it applies even when there is no current room.
  if (notMe && Instance_IsInstance(self) && (self->m_instanceFlags & INSTANCE_DEACTIVATED)) ActivateSelfAgain(self);
}

// Each row gives the script name, the function and its argument count. Optional arguments are not
// counted: instance_create_depth lists 4 though it accepts a fifth. Where a body above calls
// BuiltinFunction_NeedArgs, its number equals the one here, so change both together. Rows with a
// null function must keep their place, since removing one would shift the id of those after it.
const BuiltinListEntry kGameGroup[] = {
    {"move_random", &F_MoveRandom, 2},
    {"place_free", &F_PlaceFree, 2},
    {"place_empty", &F_PlaceEmpty, 2},
    {"place_meeting", &F_PlaceMeeting, 3},
    {"place_snapped", &F_PlaceSnapped, 2},
    {"move_snap", &F_MoveSnap, 2},
    {"move_towards_point", &F_MoveTowardsPoint, 3},
    {"move_contact_solid", &F_MoveContactSolid, 2},
    {"move_contact_all", &F_MoveContactAll, 2},
    {"move_outside_solid", &F_MoveOutsideSolid, 2},
    {"move_outside_all", &F_MoveOutsideAll, 2},
    {"move_and_collide", &F_MoveAndCollide, 5},
    {"move_bounce_solid", &F_MoveBounceSolid, 1},
    {"move_bounce_all", &F_MoveBounceAll, 1},
    {"move_wrap", &F_MoveWrap, 3},
    {"motion_set", &F_MotionSet, 2},
    {"motion_add", &F_MotionAdd, 2},
    {"distance_to_point", &F_DistanceToPoint, 2},
    {"distance_to_object", &F_DistanceToObject, 1},
    {"path_start", &F_PathStart, 4},
    {"path_end", &F_PathEnd, 0},
    {"mp_linear_step", &F_MpLinearStep, 4},
    {"mp_linear_path", &F_MpLinearPath, 5},
    {"mp_linear_step_object", &F_MpLinearStepObject, 4},
    {"mp_linear_path_object", &F_MpLinearPathObject, 5},
    {"mp_potential_settings", &F_MpPotentialSettings, 4},
    {"mp_potential_step", &F_MpPotentialStep, 4},
    {"mp_potential_path", &F_MpPotentialPath, 6},
    {"mp_potential_step_object", &F_MpPotentialStepObject, 4},
    {"mp_potential_path_object", &F_MpPotentialPathObject, 6},
    {"mp_grid_create", &F_MpGridCreate, 6},
    {"mp_grid_destroy", &F_MpGridDestroy, 1},
    {"mp_grid_clear_all", &F_MpGridClearAll, 1},
    {"mp_grid_clear_cell", &F_MpGridClearCell, 3},
    {"mp_grid_clear_rectangle", &F_MpGridClearRectangle, 5},
    {"mp_grid_add_cell", &F_MpGridAddCell, 3},
    {"mp_grid_get_cell", &F_MpGridGetCell, 3},
    {"mp_grid_add_rectangle", &F_MpGridAddRectangle, 5},
    {"mp_grid_add_instances", &F_MpGridAddInstances, 3},
    {"mp_grid_path", &F_MpGridPath, 7},
    {"mp_grid_draw", &F_MpGridDraw, 1},
    {"mp_grid_to_ds_grid", &F_MpGridToDsGrid, 1},
    {"collision_point", &F_CollisionPoint, 5},
    {"collision_point_list", &F_CollisionPointList, 7},
    {"collision_rectangle", &F_CollisionRectangle, 7},
    {"collision_rectangle_list", &F_CollisionRectangleList, 9},
    {"collision_circle", &F_CollisionCircle, 6},
    {"collision_circle_list", &F_CollisionCircleList, 8},
    {"collision_ellipse", &F_CollisionEllipse, 7},
    {"collision_ellipse_list", &F_CollisionEllipseList, 9},
    {"collision_line", &F_CollisionLine, 7},
    {"collision_line_list", &F_CollisionLineList, 9},
    {"instance_find", &F_InstanceFind, 2},
    {"instance_exists", &F_InstanceExists, 1},
    {"instance_number", &F_InstanceNumber, 1},
    {"instance_position", &F_InstancePosition, 3},
    {"instance_position_list", &F_InstancePositionList, 4},
    {"instance_nearest", &F_InstanceNearest, 3},
    {"instance_furthest", &F_InstanceFurthest, 3},
    {"instance_place", &F_InstancePlace, 3},
    {"instance_place_list", &F_InstancePlaceList, 5},
    {"instance_create_depth", &F_InstanceCreateDepth, 4},
    {"instance_create_layer", &F_InstanceCreateLayer, 4},
    {"instance_copy", &F_InstanceCopy, 1},
    {"instance_change", &F_InstanceChange, 2},
    {"instance_destroy", &F_InstanceDestroy, -1},
    {"position_empty", &F_PositionEmpty, 2},
    {"position_meeting", &F_PositionMeeting, 3},
    {"position_destroy", &F_PositionDestroy, 2},
    {"position_change", &F_PositionChange, 4},
    {"instance_id_get", &F_InstanceIdGet, 1},
    {"instance_deactivate_all", &F_InstanceDeactivateAll, 1},
    {"instance_deactivate_object", &F_InstanceDeactivateObject, 1},
    {"instance_deactivate_region", &F_InstanceDeactivateRegion, 6},
    {"instance_activate_all", &F_InstanceActivateAll, 0},
    {"instance_activate_object", &F_InstanceActivateObject, 1},
    {"instance_activate_region", &F_InstanceActivateRegion, 5},
    {"room_goto", nullptr, 1},
    {"room_goto_previous", nullptr, 0},
    {"room_goto_next", nullptr, 0},
    {"room_previous", nullptr, 1},
    {"room_next", nullptr, 1},
    {"room_restart", nullptr, 0},
    {"game_end", nullptr, -1},
    {"game_restart", nullptr, 0},
    {"game_load", &F_GameLoad, 1},
    {"game_save", &F_GameSave, 1},
    {"game_save_buffer", &F_GameSaveBuffer, 1},
    {"game_load_buffer", &F_GameLoadBuffer, 1},
    {"game_change", nullptr, 2},
    {"sleep", nullptr, 1},
    {"scheduler_resolution_set", nullptr, 1},
    {"scheduler_resolution_get", nullptr, 0},
    {"point_in_rectangle", &F_PointInRectangle, 6},
    {"point_in_triangle", &F_PointInTriangle, 8},
    {"point_in_circle", &F_PointInCircle, 5},
    {"rectangle_in_rectangle", &F_RectangleInRectangle, 8},
    {"rectangle_in_triangle", &F_RectangleInTriangle, 10},
    {"rectangle_in_circle", &F_RectangleInCircle, 7},
};

}  // namespace

// The table is private to this file, so callers get a pointer to static storage that they must not
// free. The count is computed from the array size and follows when rows are added.
const BuiltinListEntry* GameGroup_List(size_t* count) {
  *count = sizeof kGameGroup / sizeof kGameGroup[0];
  return kGameGroup;
}

void Game_RegisterBuiltins() { BuiltinGroup_RegisterList(kGameGroup); }
