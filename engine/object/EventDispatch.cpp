// PerformEvent and its forms, the per-event object lists, the collision
// pair set and the alarm, step and other-event passes.
// Invariants: the nesting depth and the current event state are restored
// by scope guards, so a handler that raises leaves them as it found them;
// a pass takes the next list node before running a handler, and the lists
// are never restructured during a pass (creation appends, destruction only
// flags), so a pass neither skips nor repeats an instance.
#include "engine/object/EventDispatch.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptError.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

// Looks up an object's handler for an event and runs it, and drives the alarm, step and
// other-event passes. ObjectLists_Build prepares, for each listed event, the objects that handle
// it, so it has to run before the passes find anything. A pass takes a number from
// DispatchCounter, walks those objects' instances through WalkList and calls PerformEvent_Guarded,
// which leads through PerformEvent to RunHandler. CreateColPairs marks the object types that take
// part in collisions and can store their pairs for quick lookup.
int64_t DispatchCounter = 0;
// Type, number and owning object of the handler now running; -1 in all three means none is
// running.
EventState Event_Current = {-1, -1, -1};
int32_t Event_Depth = 0;
// Receives script exceptions that leave a guarded event. Being a pointer, it can be replaced.
void (*PerformEvent_OnUnhandled)(ZqrQXLException* exception) = &Exception_Unhandled;

namespace {

constexpr int32_t kListNumbers = 256;
std::vector<int32_t> g_lists[EVENT_TYPE_COUNT][kListNumbers];
// Each key holds the larger object index in the high 32 bits and the smaller in the low 32.
std::unordered_set<uint64_t> g_collisionObjectPairs;

// Saves the event state and the depth on entry and puts them back on exit.
struct EventScope {
  // The state is copied when the guard is created, so the guard must exist before Event_Current is
  // overwritten. The depth was already raised by RunHandler; the guard only lowers it.
  EventState saved = Event_Current;
  ~EventScope() {
    Event_Current = saved;
    --Event_Depth;
  }
};

void RunHandler(CInstance* self, CInstance* other, const CEvent* event, int32_t type, int32_t number) {
  ++Event_Depth;
  if (Event_Depth > EVENT_MAX_DEPTH) {
    // The guard does not exist yet at this point, so the depth is lowered by hand, and before the
    // error is raised in case raising it leaves the function.
    --Event_Depth;
    Error_Raise("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    return;
  }
  EventScope scope;
  // The owner is the object the handler belongs to, which need not be the object of self.
  Event_Current = EventState{type, number, event->m_owner};
  event->Execute(self, other);
}

// A new room of -1 means no room change is waiting, and everything runs. Otherwise only persistent
// instances, or instances in a persistent room, still get events, and only the five types listed;
// a step event, for example, is dropped.
bool RunsWhileRoomChanges(const CInstance* self, int32_t type) {
  if (ObjectRoom_NewRoom() == -1) return true;
  const bool persistent = (self->m_instanceFlags & INSTANCE_PERSISTENT) || ObjectRoom_IsPersistent();
  if (!persistent) return false;
  return type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
         type == EVENT_PRECREATE;
}

}  // namespace

// Runs the handler that objectIndex has for the event, with self as the instance; the index may
// differ from self's own object. A self that is not an instance raises an error, while a missing
// room or handler ends the call quietly.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  const ZqrObjectBase* object = Script_Object(self);
  if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) {
    Error_Raise("Attempt to dispatch event on non-instance object");
    return;
  }
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  // Cleanup runs even while a room change is waiting, but not once a script error is pending.
  if (type == EVENT_CLEANUP) {
    if (ScriptErrorPending) return;
  } else if (!RunsWhileRoomChanges(self, type)) {
    return;
  }
  const CEvent* event = Object_FindEvent(Object_Get(objectIndex), type, number);
  if (event == nullptr) return;
  RunHandler(self, other, event, type, number);
}

// Leaves out the tests of self, the room and a waiting room change. The depth limit in RunHandler
// still applies.
void PerformEvent_Unchecked(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  const CEvent* event = Object_FindEvent(Object_Get(objectIndex), type, number);
  if (event == nullptr) return;
  RunHandler(self, other, event, type, number);
}

// Stops a script exception here, so one failing handler does not end the pass that called it,
// provided PerformEvent_OnUnhandled returns. Other kinds of exception pass through.
void PerformEvent_Guarded(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (self == nullptr) return;
  try {
    PerformEvent(self, other, self->m_objectIndex, type, number);
  } catch (ZqrQXLException& e) {
    PerformEvent_OnUnhandled(&e);
  }
}

void PerformEvent_AllInstances(int32_t type, int32_t number) {
  if (ObjectRoom_NewRoom() != -1) return;
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  CInstance* next = nullptr;
  for (CInstance* instance = room.firstInstance; instance; instance = next) {
    next = instance->m_roomNext;
    if (!Instance_IsLive(instance)) continue;
    // Not guarded, so an exception ends the walk. If a handler asks for a new room on the way,
    // PerformEvent itself filters the events of the remaining instances.
    PerformEvent(instance, instance, instance->m_objectIndex, type, number);
  }
}

// ---------------------------------------------------------------------------
// Per-event lists

namespace {

// The highest number listed for a type, and whether handlers without code count.
int32_t ListedNumbers(int32_t type, bool* withoutCode) {
  *withoutCode = false;
  switch (type) {
    case EVENT_CREATE:
    case EVENT_DESTROY:
    case EVENT_PRECREATE: return 0;
    // Alarm handlers count even without code, because HandleAlarm counts alarms down only for
    // objects on these lists. The number returned is the last one included, so 12 gives the lists
    // 0 to 12.
    case EVENT_ALARM: *withoutCode = true; return 12;
    case EVENT_STEP: return 16;
    case EVENT_KEYBOARD:
    case EVENT_MOUSE:
    case EVENT_OTHER:
    case EVENT_KEYPRESS:
    case EVENT_KEYRELEASE:
    case EVENT_GESTURE: return 128;
    case EVENT_DRAW: return 77;
    // With -1 the loop in ObjectLists_Build does not run at all, so types such as collision and
    // cleanup get no lists.
    default: return -1;
  }
}

}  // namespace

void ObjectLists_Build() {
  ObjectLists_Free();
  std::vector<CObjectType*> objects;
  Object_ForEach([](CObjectType* o, void* user) { static_cast<std::vector<CObjectType*>*>(user)->push_back(o); },
                 &objects);
  // Fixes the order in which passes visit objects to rising object index, whatever order
  // Object_ForEach delivers them in.
  std::sort(objects.begin(), objects.end(),
            [](const CObjectType* a, const CObjectType* b) { return a->m_index < b->m_index; });
  for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
    bool withoutCode = false;
    const int32_t last = ListedNumbers(type, &withoutCode);
    for (int32_t number = 0; number <= last; ++number) {
      std::vector<int32_t>& list = g_lists[type][number];
      for (const CObjectType* object : objects) {
        const CEvent* event = Object_FindEvent(object, type, number);
        if (event && (withoutCode || event->m_code)) list.push_back(object->m_index);
      }
    }
  }
  CreateColPairs();
}

void ObjectLists_Free() {
  for (auto& type : g_lists) {
    // Swapping with an empty vector gives the memory back, which clear() alone would not do.
    for (std::vector<int32_t>& list : type) std::vector<int32_t>().swap(list);
  }
  g_collisionObjectPairs.clear();
}

// Returns null for a type or number out of range. An event nobody handles gives an empty list
// instead.
const std::vector<int32_t>* ObjectLists_Get(int32_t type, int32_t number) {
  if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0 || number >= kListNumbers) return nullptr;
  return &g_lists[type][number];
}

// Sets OBJECT_COLLISION_EVENTS on the object types involved in both cases, but stores the pairs
// only if buildSet is true. When it is false the set stays empty and CollisionPairs_Contains
// answers false for all pairs.
void CreateColPairs() {
  const int64_t start = Timing_Microseconds();
  g_collisionObjectPairs.clear();
  bool anyPhysics = false;
  Object_ForEach([](CObjectType* o, void* user) { *static_cast<bool*>(user) |= o->m_physics.usesPhysics; },
                 &anyPhysics);
  const bool buildSet = ((GameData_Header.featureMask >> 57) & 1) != 0 || Object_AnyManaged() || anyPhysics;
  struct Walk {
    bool buildSet;
    int32_t withCollisions;
  } walk{buildSet, 0};
  Object_ForEach(
      [](CObjectType* object, void* user) {
        auto* w = static_cast<Walk*>(user);
        bool any = false;
        for (uint32_t i = 0; i < object->m_events.Capacity(); ++i) {
          const EventMap::Cell& cell = object->m_events.At(i);
          // The map is read cell by cell: a hash of 0 marks an empty cell, the high half of a key
          // is the event type and the low half its number. For collisions that number is the index
          // of the other object.
          if (cell.hash == 0 || (cell.key >> 32) != EVENT_COLLISION) continue;
          any = true;
          const int32_t other = int32_t(cell.key & 0xFFFFFFFF);
          object->m_flags |= OBJECT_COLLISION_EVENTS;
          // The target is marked too, even if it has no handler of its own, so its instances also
          // go on the collision list when they move.
          if (CObjectType* target = Object_Get(other)) target->m_flags |= OBJECT_COLLISION_EVENTS;
          if (w->buildSet) {
            // Sorting the two indices gives one key for both directions: 7 against 3 and 3 against
            // 7 both become 7 * 2^32 + 3 and are stored once.
            const uint32_t hi = uint32_t(std::max(object->m_index, other));
            const uint32_t lo = uint32_t(std::min(object->m_index, other));
            g_collisionObjectPairs.insert(uint64_t(hi) << 32 | lo);
          }
        }
        if (any) ++w->withCollisions;
      },
      &walk);
  const int64_t elapsed = Timing_Microseconds() - start;
  OutputConsole->Output(
      "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final size "
      "%d\n",
      double(elapsed) / 1e6, static_cast<long long>(elapsed), Object_Count(), 0, buildSet ? walk.withCollisions : 0, 0,
      int32_t(g_collisionObjectPairs.size()));
}

bool CollisionPairs_Contains(int32_t a, int32_t b) {
  const uint32_t hi = uint32_t(std::max(a, b));
  const uint32_t lo = uint32_t(std::min(a, b));
  return g_collisionObjectPairs.count(uint64_t(hi) << 32 | lo) != 0;
}

int32_t CollisionPairs_Count() { return int32_t(g_collisionObjectPairs.size()); }

// Scans the whole set, so the cost grows with the number of pairs, and the partners come in no
// fixed order. An object paired with itself is listed as its own partner.
void CollisionPairs_Partners(int32_t object, std::vector<int32_t>* out) {
  out->clear();
  for (const uint64_t key : g_collisionObjectPairs) {
    const int32_t hi = int32_t(uint32_t(key >> 32));
    const int32_t lo = int32_t(uint32_t(key & 0xFFFFFFFFu));
    int32_t other = -1;
    if (hi == object) {
      other = lo;
    } else if (lo == object) {
      other = hi;
    } else {
      continue;
    }
    if (other != -1) out->push_back(other);
  }
}

// ---------------------------------------------------------------------------
// Passes

namespace {

// Visits every live instance stamped no later than pass of each object of
// a list, through the object's own list; visit runs the handler.
template <class Visit>
void WalkList(int32_t type, int32_t number, int64_t pass, Visit visit) {
  const std::vector<int32_t>* list = ObjectLists_Get(type, number);
  if (list == nullptr) return;
  for (size_t k = 0; k < list->size(); ++k) {
    CObjectType* object = Object_Get((*list)[k]);
    if (object == nullptr) continue;
    ObjectInstanceNode* next = nullptr;
    for (ObjectInstanceNode* node = object->m_ownInstances.head; node; node = next) {
      next = node->next;
      CInstance* instance = node->instance;
      // Leaves out instances that came into being during the pass. The counter is raised as the
      // pass number is taken, so in pass 41 it already reads 42, and an instance stamped 42 waits
      // for a later pass.
      if (!Instance_IsLive(instance) || instance->m_creationPass > pass) continue;
      visit(instance);
    }
  }
}

// True if the sprite or, failing that, the mask is known to the hook. Without a hook nothing has a
// shape, and instances are treated as points.
bool HasShape(const CInstance* instance) {
  if (!Instance_Hooks.spriteInfo) return false;
  InstanceSpriteInfo info{};
  return Instance_Hooks.spriteInfo(instance->m_spriteIndex, &info) ||
         Instance_Hooks.spriteInfo(instance->m_maskIndex, &info);
}

// The instance's box (refreshed when stale), or its position as a point.
void ShapeBox(CInstance* instance, bool shape, float box[4]) {
  if (!shape) {
    box[0] = box[2] = instance->m_x;
    box[1] = box[3] = instance->m_y;
    return;
  }
  if ((instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) && Instance_Hooks.computeBoundingBox) {
    // The false asks for the box alone, without updating the collision trees in the middle of a
    // pass.
    Instance_Hooks.computeBoundingBox(instance, false);
  }
  for (int i = 0; i < 4; ++i) box[i] = instance->m_bbox[i];
}

// A view's area: its integer bounds and, with a camera, its four edges.
struct ViewArea {
  float left, top, right, bottom;
  bool camera;
  // Four x, y pairs in order around the outline, so that neighbouring pairs form the edges.
  float corners[8];
  float cx, cy;  // the centre, to tell the outer side of each edge
};

// Takes the corners from the camera hook if it supplies them, and otherwise builds them from the
// view's position and size, clockwise on screen from the top left.
bool GetViewArea(const RoomFields& room, int32_t j, ViewArea* out) {
  const RoomViewRecord& view = room.views[j];
  out->camera = Room_Hooks.viewCorners && Room_Hooks.viewCorners(j, out->corners);
  if (!out->camera) {
    const float c[8] = {view.xview,
                        view.yview,
                        view.xview + view.wview,
                        view.yview,
                        view.xview + view.wview,
                        view.yview + view.hview,
                        view.xview,
                        view.yview + view.hview};
    for (int i = 0; i < 8; ++i) out->corners[i] = c[i];
  }
  float l = out->corners[0], r = l, t = out->corners[1], b = t;
  out->cx = out->cy = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const float x = out->corners[2 * k], y = out->corners[2 * k + 1];
    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    out->cx += x * 0.25f;
    out->cy += y * 0.25f;
  }
  // Rounds outwards, so a view from 10.3 to 330.3 counts as 10 to 331 and partly covered pixels
  // belong to it.
  out->left = std::floor(l), out->top = std::floor(t), out->right = std::ceil(r), out->bottom = std::ceil(b);
  return true;
}

// Signed side of point (x, y) for edge k: positive on the outer side.
float EdgeSide(const ViewArea& a, int k, float x, float y) {
  const float x0 = a.corners[2 * k], y0 = a.corners[2 * k + 1];
  // The remainder closes the outline: edge 3 runs from corner 3 at index 6 back to corner 0.
  const float x1 = a.corners[(2 * k + 2) % 8], y1 = a.corners[(2 * k + 3) % 8];
  const float nx = y1 - y0, ny = x0 - x1;  // a normal of the edge
  const float inner = (a.cx - x0) * nx + (a.cy - y0) * ny;
  const float side = (x - x0) * nx + (y - y0) * ny;
  // Which way the normal points depends on the direction of the corners, so the side of the centre
  // settles the sign. For the edge (0, 0) to (100, 0) with centre (50, 40), inner is -4000, and
  // the point (20, -10) gives 1000, which is outside. A point on the edge gives 0. The value is
  // scaled by the edge length and is not a distance.
  return inner > 0.0f ? -side : side;
}

bool OutsideView(const ViewArea& a, const float box[4]) {
  // A quick test against the bounds first. For a view without a camera it is also the full answer,
  // and a box that just touches the edge is not outside.
  if (box[2] < a.left || box[0] > a.right || box[3] < a.top || box[1] > a.bottom) return true;
  if (!a.camera) return false;
  const float px[4] = {box[0], box[2], box[2], box[0]};
  const float py[4] = {box[1], box[1], box[3], box[3]};
  for (int k = 0; k < 4; ++k) {
    bool allOut = true;
    // A turned view is smaller than its bounds, so a box may lie in a corner of the bounds and
    // still miss the view. It does so when all four of its corners are on the outer side of the
    // same edge; corners outside different edges prove nothing.
    for (int p = 0; p < 4 && allOut; ++p) allOut = EdgeSide(a, k, px[p], py[p]) >= 0.0f;
    if (allOut) return true;
  }
  return false;
}

bool InsideView(const ViewArea& a, const float box[4]) {
  if (!a.camera) return box[0] >= a.left && box[2] <= a.right && box[1] >= a.top && box[3] <= a.bottom;
  const float px[4] = {box[0], box[2], box[2], box[0]};
  const float py[4] = {box[1], box[1], box[3], box[3]};
  for (int k = 0; k < 4; ++k) {
    for (int p = 0; p < 4; ++p) {
      // The view has no inward bends, so a box is inside when all its corners are on the inner
      // side of all four edges. With a camera, a corner exactly on an edge is not inside, whereas
      // the plain test above accepts it.
      if (EdgeSide(a, k, px[p], py[p]) >= 0.0f) return false;
    }
  }
  return true;
}

}  // namespace

void HandleAlarm() {
  // One number serves all alarms, so an instance created by the handler of alarm 0 does not start
  // counting alarm 1 in the same call.
  const int64_t pass = DispatchCounter++;
  for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
    WalkList(EVENT_ALARM, alarm, pass, [alarm](CInstance* instance) {
      int32_t& value = instance->m_alarms[alarm];
      if (value < 0) return;
      // An alarm set to 2 goes to 1, then to 0 and fires. One set to 0 drops to -1 without firing
      // and is then idle, as negative values are skipped. The count is lowered before the event,
      // so a handler may set the same alarm again and keep its new value.
      --value;
      if (value == 0) PerformEvent_Guarded(instance, instance, EVENT_ALARM, alarm);
    });
  }
}

// One pass for one kind of step event. A kind without a list, or with an empty one, does nothing
// but use up a pass number.
void HandleStep(int32_t kind) {
  const int64_t pass = DispatchCounter++;
  WalkList(EVENT_STEP, kind, pass,
           [kind](CInstance* instance) { PerformEvent_Guarded(instance, instance, EVENT_STEP, kind); });
}

void HandleOther() {
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  // A room without a width or height counts as 0 in that direction.
  const float width = room.width ? float(*room.width) : 0.0f;
  const float height = room.height ? float(*room.height) : 0.0f;

  int64_t pass = DispatchCounter++;
  WalkList(EVENT_OTHER, 0, pass, [&](CInstance* instance) {
    const bool shape = HasShape(instance);
    float b[4];
    ShapeBox(instance, shape, b);
    // Outside means the whole box is past a border. In a room 640 wide, a box from 630 to 660 is
    // not outside, while one from 641 to 671 is.
    const bool outside = b[2] < 0.0f || b[0] > width || b[3] < 0.0f || b[1] > height;
    const bool was = (instance->m_instanceFlags & INSTANCE_OUTSIDE_ROOM) != 0;
    if (outside)
      instance->m_instanceFlags |= INSTANCE_OUTSIDE_ROOM;
    else
      instance->m_instanceFlags &= ~INSTANCE_OUTSIDE_ROOM;
    // Fires only on the step from inside to outside. The flag is already updated here, so an
    // instance that stays outside does not get the event again until it has come back.
    if (outside && !was) PerformEvent_Guarded(instance, instance, EVENT_OTHER, 0);
  });

  // A new number lets instances created by the handlers above take part in this pass.
  pass = DispatchCounter++;
  WalkList(EVENT_OTHER, 1, pass, [&](CInstance* instance) {
    if (instance->m_instanceFlags & INSTANCE_ON_SPECIAL_LAYER) return;
    float b[4];
    ShapeBox(instance, HasShape(instance), b);
    // Fires when some part of the box is past a border, and again on each call while that lasts,
    // as no earlier state is kept. The box from 630 to 660 in a room 640 wide gets this event.
    if (b[0] < 0.0f || b[2] > width || b[1] < 0.0f || b[3] > height) {
      PerformEvent_Guarded(instance, instance, EVENT_OTHER, 1);
    }
  });

  if (room.views == nullptr || room.viewsEnabled == nullptr || !*room.viewsEnabled) return;
  for (int32_t j = 0; j < ROOM_VIEW_COUNT; ++j) {
    if (!room.views[j].visible) continue;
    ViewArea area{};
    // The area is worked out once before the walk, so a handler that moves the view does not
    // change it for the instances still to come.
    GetViewArea(room, j, &area);
    pass = DispatchCounter++;
    WalkList(EVENT_OTHER, 40 + j, pass, [&](CInstance* instance) {
      if (instance->m_instanceFlags & INSTANCE_ON_SPECIAL_LAYER) return;
      float b[4];
      ShapeBox(instance, HasShape(instance), b);
      // Repeats on each call while the instance is outside the view, unlike event 0 for the room.
      if (OutsideView(area, b)) PerformEvent_Guarded(instance, instance, EVENT_OTHER, 40 + j);
    });
  }
  // A second loop over the views, so all outside-view events have run before the first boundary
  // event.
  for (int32_t j = 0; j < ROOM_VIEW_COUNT; ++j) {
    if (!room.views[j].visible) continue;
    ViewArea area{};
    GetViewArea(room, j, &area);
    pass = DispatchCounter++;
    WalkList(EVENT_OTHER, 50 + j, pass, [&](CInstance* instance) {
      if ((instance->m_instanceFlags & INSTANCE_ON_SPECIAL_LAYER) || !HasShape(instance)) return;
      float b[4];
      ShapeBox(instance, true, b);
      // Neither wholly outside nor wholly inside means the box crosses the edge of the view. In a
      // plain view from 0 to 320, a box from 310 to 330 does, while one from 330 to 350 only gets
      // the outside event.
      if (!OutsideView(area, b) && !InsideView(area, b)) {
        PerformEvent_Guarded(instance, instance, EVENT_OTHER, 50 + j);
      }
    });
  }
}
