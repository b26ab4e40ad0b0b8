// The collision built-ins: argument reading, the target value (a number,
// a reference or an array of them) and the result as a handle, -4 or a
// count. The work itself is the query layer's and the tilemap tests'.
// Invariant: a single-result built-in answers with the first element of
// its target that hits; a list built-in collects every element's hits in
// the order found before it writes any of them.
#include "engine/object/CollisionBuiltins.h"

#include <algorithm>
#include <cmath>

#include "engine/object/Collision.h"
#include "engine/object/CollisionQuery.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/TilemapCollision.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"

namespace {

// Position differs from Point for numeric targets: its query gets no caller, precise or notme. For
// tilemaps both run the same point test. A circle has no entry here, since it is asked as an
// Ellipse over its bounding square.
enum class CqShape { Point, Rectangle, Ellipse, Line, Place, Position };

// One query as a built-in asks for it.
struct CqQuery {
  // Decides how a is read: Point, Place and Position use a[0] and a[1] as x and y and leave the
  // rest 0; Rectangle, Ellipse and Line use all four as x1, y1, x2, y2.
  CqShape shape;
  float a[4];
  // precise and notme have no effect on Place and Position, and notme is not passed to any tilemap
  // test.
  bool precise;
  bool notme;
  CInstance* caller;  // null unless self is an instance
  // Comes from the caller's layer flags through Collision_TreeIndex. Only the numeric Rectangle,
  // Line and Position queries take it.
  int32_t tree;
  const char* who;  // the handle message's first word
};

// Used as the first word of the handle message by the circle, ellipse and several place built-ins
// instead of their own names.
constexpr const char* kCqGeneric = "Collision test";

// Self may be null or a script object that is not an instance; both give null, so code that uses
// the result must accept a null caller.
CInstance* CqCaller(CInstance* self) {
  return self && Script_Object(self)->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// Works in two modes. Without a list it reports one instance through hit; with a list the hits go
// into the list, hit may be null, and the return is false.
bool CqNumber(const CqQuery& s, int32_t target, CollisionResults* list, CollisionHit* hit) {
  CInstance* met = nullptr;
  switch (s.shape) {
    case CqShape::Point:
      met = Command_CollisionPoint(s.caller, s.a[0], s.a[1], target, s.precise, s.notme, list);
      break;
    case CqShape::Rectangle:
      met = Command_CollisionRectangle(s.caller, s.a[0], s.a[1], s.a[2], s.a[3], s.tree, target, s.precise, s.notme,
                                       list);
      break;
    case CqShape::Ellipse:
      met = Command_CollisionEllipse(s.caller, s.a[0], s.a[1], s.a[2], s.a[3], target, s.precise, s.notme, list);
      break;
    case CqShape::Line:
      met = Command_CollisionLine(s.caller, s.a[0], s.a[1], s.a[2], s.a[3], s.tree, target, s.precise, s.notme, list);
      break;
    case CqShape::Place:
      // Reaches the query layer even without an instance caller, which
      // raises there.
      met = Command_InstancePlace(s.caller, s.a[0], s.a[1], target, list);
      break;
    case CqShape::Position:
      met = Command_InstancePosition(s.a[0], s.a[1], s.tree, target, list);
      break;
  }
  // Returning false in list mode keeps the loop in CqRun going, so that later array elements add
  // their hits too.
  if (list) return false;
  // An instance hit carries -1 as its tilemap; CqAnswer tells the two sorts of hit apart by
  // whether the instance is null.
  if (met) *hit = CollisionHit{met, -1};
  return met != nullptr;
}

// The tilemap counterpart of CqNumber, with the same two modes: in list mode it returns false
// whatever was met.
bool CqTilemap(const CqQuery& s, int32_t element, CollisionResults* list, CollisionHit* hit) {
  bool met = false;
  switch (s.shape) {
    case CqShape::Point:
    case CqShape::Position:
      met = Tilemap_PointPlace(s.a[0], s.a[1], element, list);
      break;
    case CqShape::Rectangle:
      met = Tilemap_CollisionRect(s.a[0], s.a[1], s.a[2], s.a[3], element, list, s.precise);
      break;
    case CqShape::Ellipse:
      met = Tilemap_CollisionEllipse(s.a[0], s.a[1], s.a[2], s.a[3], element, list, s.precise);
      break;
    case CqShape::Line:
      met = Tilemap_CollisionLine(s.a[0], s.a[1], s.a[2], s.a[3], element, list, s.precise);
      break;
    case CqShape::Place:
      // The tilemap test places the caller's own shape, so a null caller is stopped here. For
      // numeric targets the query layer raises instead.
      if (!s.caller) {
        Error_Raise("current self is not an instance");
        return false;
      }
      met = Tilemap_InstancePlace(s.caller, s.a[0], s.a[1], element, list, true);
      break;
  }
  // hit is written only without a list, because CqList passes a null hit. The null instance makes
  // CqAnswer return a tilemap reference.
  if (met && !list) *hit = CollisionHit{nullptr, element};
  return met && !list;
}

// A target that is not a tilemap, as the number the query layer takes; an
// array inside an array names nothing.
int32_t CqAsNumber(const RValue* v) {
  // Only the index of a reference is kept. CqRun has already sent tilemap references to CqTilemap,
  // so their indices do not get mistaken for object or instance numbers here.
  switch (RValue_Kind(v)) {
    case VALUE_REF:
      return RValue_RefIndex(v);
    case VALUE_ARRAY:
      return TARGET_NOONE;
    default:
      return RValue_GetInt32(v);
  }
}

// Runs the query over a target value; without a list, true at the first
// element that hits (in *hit).
bool CqRun(const CqQuery& s, const RValue* target, CollisionResults* list, CollisionHit* hit) {
  if (RValue_Kind(target) == VALUE_ARRAY) {
    const CountedArray* a = target->arr;
    // A null or empty array runs no query and counts as no hit. With a list, an array of an
    // object, a tilemap and another object runs all three queries; without one, a hit on the
    // tilemap means the third is not run.
    for (int32_t i = 0; a && i < a->length; ++i) {
      const RValue* v = &a->items[i];
      // The kind is tested for each element, so one array may mix tilemaps with objects and
      // instances.
      const bool tilemap = RValue_Kind(v) == VALUE_REF && RValue_RefType(v) == REFTYPE_TILEMAP;
      if (tilemap ? CqTilemap(s, RValue_RefIndex(v), list, hit) : CqNumber(s, CqAsNumber(v), list, hit)) return true;
    }
    return false;
  }
  // A reference is sorted by its type before its index is used, since the same index can name a
  // tilemap, an object or an instance. The number in the message is the reference type, not the
  // index.
  if (RValue_Kind(target) == VALUE_REF) {
    const uint32_t type = RValue_RefType(target);
    if (type == REFTYPE_TILEMAP) return CqTilemap(s, RValue_RefIndex(target), list, hit);
    if (type != REFTYPE_OBJECT && type != REFTYPE_INSTANCE) {
      Error_Raise("%s being called with handle that isn't a tilemap, instance or object %d\n", s.who, int32_t(type));
    }
    return CqNumber(s, RValue_RefIndex(target), list, hit);
  }
  return CqNumber(s, RValue_GetInt32(target), list, hit);
}

// Releases the old value of result first, because the Init calls that follow set it up as a fresh
// value. A miss is a plain real, while a hit is a typed reference.
void CqAnswer(RValue* result, bool met, const CollisionHit& hit) {
  RValue_Free(result);
  if (!met)
    RValue_InitReal(result, TARGET_NOONE);
  else if (hit.instance)
    RValue_InitRef(result, REFTYPE_INSTANCE, hit.instance->m_id);
  else
    RValue_InitRef(result, REFTYPE_TILEMAP, hit.tilemap);
}

void CqSingle(RValue* result, const CqQuery& s, const RValue* target) {
  CollisionHit hit{nullptr, -1};
  const bool met = CqRun(s, target, nullptr, &hit);
  CqAnswer(result, met, hit);
}

// Gathers the hits of the whole target before writing, so that ordering can work across all array
// elements together. x and y are the reference point handed over with the ordered flag.
void CqList(RValue* result, const CqQuery& s, const RValue* target, int32_t listIndex, bool ordered, float x, float y) {
  CollisionResults found;
  CqRun(s, target, &found, nullptr);
  // When the write reports failure, result is left as it was and no count is set.
  if (!CollisionList_Write(found, listIndex, ordered, x, y)) return;
  // The count is what this call found, not the length of the script's list.
  RValue_SetReal(result, double(found.hits.size()));
}

// Reads the first n arguments as coordinates, so n must not exceed the 4 slots of a. precise and
// notme start false, and built-ins that take them set them afterwards.
CqQuery CqMakeQuery(CqShape shape, CInstance* self, const RValue* args, int32_t n, const char* who) {
  CqQuery s{shape, {0, 0, 0, 0}, false, false, CqCaller(self), 0, who};
  for (int32_t i = 0; i < n; ++i) s.a[i] = ZqrGF(args, i);
  // Asked even when the caller is null, as the position built-ins may run without an instance.
  s.tree = Collision_TreeIndex(s.caller);
  return s;
}

// x, y, r as the circle's square.
CqQuery CqMakeCircleQuery(CInstance* self, const RValue* args) {
  // Passes 0 for n because the fourth argument of a circle call is the target, not a coordinate.
  // The corners are then filled in by hand: x 100, y 50, r 10 gives 90, 40, 110, 60.
  CqQuery s = CqMakeQuery(CqShape::Ellipse, self, args, 0, kCqGeneric);
  const float x = ZqrGF(args, 0), y = ZqrGF(args, 1), r = ZqrGF(args, 2);
  s.a[0] = x - r;
  s.a[1] = y - r;
  s.a[2] = x + r;
  s.a[3] = y + r;
  return s;
}

// -1 and -2 given as plain numbers name self and other.
const RValue* CqSelfOther(const RValue* v, CInstance* self, CInstance* other, RValue* scratch) {
  // References and arrays pass through unchanged, so a -1 inside an array is not translated.
  const uint32_t kind = RValue_Kind(v);
  if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64) return v;
  const int32_t n = RValue_GetInt32(v);
  // When the named one is null or not an instance, who stays null and the original number goes to
  // the query as it is.
  CInstance* who = n == TARGET_SELF ? CqCaller(self) : n == TARGET_OTHER ? CqCaller(other) : nullptr;
  if (!who) return v;
  // The callers leave scratch uninitialised, so its flags are cleared before the value is set. The
  // returned pointer may point to scratch, which therefore has to outlive the query.
  scratch->flags = 0;
  RValue_InitReal(scratch, who->m_id);
  return scratch;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shape queries

void F_CollisionPoint(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // The argument count is checked before any argument is read; when it is too low the built-in
  // returns without setting result itself. The same guard opens every built-in below.
  if (!BuiltinFunction_NeedArgs(argc, 5)) return;
  CqQuery s = CqMakeQuery(CqShape::Point, self, args, 2, "collision_point");
  s.precise = ZqrGB(args, 3);
  s.notme = ZqrGB(args, 4);
  CqSingle(result, s, &args[2]);
}

void F_CollisionPointList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 7)) return;
  CqQuery s = CqMakeQuery(CqShape::Point, self, args, 2, "collision_point_list");
  s.precise = ZqrGB(args, 3);
  s.notme = ZqrGB(args, 4);
  // The sixth argument is the list and the seventh the ordered flag; the tested point itself is
  // the reference for ordering.
  CqList(result, s, &args[2], ZqrGI32(args, 5), ZqrGB(args, 6), s.a[0], s.a[1]);
}

void F_CollisionRectangle(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 7)) return;
  CqQuery s = CqMakeQuery(CqShape::Rectangle, self, args, 4, "collision_rectangle");
  s.precise = ZqrGB(args, 5);
  s.notme = ZqrGB(args, 6);
  CqSingle(result, s, &args[4]);
}

void F_CollisionRectangleList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 9)) return;
  CqQuery s = CqMakeQuery(CqShape::Rectangle, self, args, 4, "collision_rectangle_list");
  s.precise = ZqrGB(args, 5);
  s.notme = ZqrGB(args, 6);
  // Ordering is relative to the middle of the rectangle: corners 0, 0 and 10, 20 give 5, 10.
  CqList(result, s, &args[4], ZqrGI32(args, 7), ZqrGB(args, 8), (s.a[0] + s.a[2]) / 2.0f, (s.a[1] + s.a[3]) / 2.0f);
}

void F_CollisionCircle(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6)) return;
  CqQuery s = CqMakeCircleQuery(self, args);
  s.precise = ZqrGB(args, 4);
  s.notme = ZqrGB(args, 5);
  // The radius is the third argument, which moves the target to index 3 and the two flags to 4 and
  // 5.
  CqSingle(result, s, &args[3]);
}

void F_CollisionCircleList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 8)) return;
  CqQuery s = CqMakeCircleQuery(self, args);
  s.precise = ZqrGB(args, 4);
  s.notme = ZqrGB(args, 5);
  // The centre is read from the arguments again because s.a already holds the corners of the
  // square.
  CqList(result, s, &args[3], ZqrGI32(args, 6), ZqrGB(args, 7), ZqrGF(args, 0), ZqrGF(args, 1));
}

void F_CollisionEllipse(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 7)) return;
  CqQuery s = CqMakeQuery(CqShape::Ellipse, self, args, 4, kCqGeneric);
  s.precise = ZqrGB(args, 5);
  s.notme = ZqrGB(args, 6);
  CqSingle(result, s, &args[4]);
}

void F_CollisionEllipseList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 9)) return;
  CqQuery s = CqMakeQuery(CqShape::Ellipse, self, args, 4, kCqGeneric);
  s.precise = ZqrGB(args, 5);
  s.notme = ZqrGB(args, 6);
  // The centre of the ellipse, taken as the middle of its bounding box.
  CqList(result, s, &args[4], ZqrGI32(args, 7), ZqrGB(args, 8), (s.a[0] + s.a[2]) / 2.0f, (s.a[1] + s.a[3]) / 2.0f);
}

void F_CollisionLine(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 7)) return;
  CqQuery s = CqMakeQuery(CqShape::Line, self, args, 4, "collision_line");
  s.precise = ZqrGB(args, 5);
  s.notme = ZqrGB(args, 6);
  CqSingle(result, s, &args[4]);
}

void F_CollisionLineList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 9)) return;
  CqQuery s = CqMakeQuery(CqShape::Line, self, args, 4, "collision_line_list");
  s.precise = ZqrGB(args, 5);
  s.notme = ZqrGB(args, 6);
  // Ordering starts from the first end of the line, not its middle, so swapping the two ends can
  // change the order of the results.
  CqList(result, s, &args[4], ZqrGI32(args, 7), ZqrGB(args, 8), s.a[0], s.a[1]);
}

// ---------------------------------------------------------------------------
// Position and place

void F_InstancePosition(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  // The caller matters here only for choosing the tree; the position query itself is not given it.
  CqQuery s = CqMakeQuery(CqShape::Position, self, args, 2, "instance_position");
  CqSingle(result, s, &args[2]);
}

void F_InstancePositionList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  CqQuery s = CqMakeQuery(CqShape::Position, self, args, 2, "instance_position_list");
  // Unlike in the other list built-ins the ordered flag is optional: four arguments are enough,
  // and the fifth is read only when present.
  const bool ordered = argc > 4 && ZqrGB(args, 4);
  CqList(result, s, &args[2], ZqrGI32(args, 3), ordered, s.a[0], s.a[1]);
}

void F_InstancePlace(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  // Place tests the caller's own shape at x, y, so it needs an instance as self; without one, an
  // error is raised during the query.
  CqQuery s = CqMakeQuery(CqShape::Place, self, args, 2, kCqGeneric);
  CqSingle(result, s, &args[2]);
}

void F_InstancePlaceList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 5)) return;
  CqQuery s = CqMakeQuery(CqShape::Place, self, args, 2, "instance_place_list");
  CqList(result, s, &args[2], ZqrGI32(args, 3), ZqrGB(args, 4), s.a[0], s.a[1]);
}

// Runs the same query as F_InstancePlace but answers 1 or 0, and first lets a plain -1 or -2 stand
// for self or other.
void F_PlaceMeeting(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  CqQuery s = CqMakeQuery(CqShape::Place, self, args, 2, kCqGeneric);
  RValue scratch;
  CollisionHit hit{nullptr, -1};
  const bool met = CqRun(s, CqSelfOther(&args[2], self, other, &scratch), nullptr, &hit);
  RValue_SetReal(result, met ? 1 : 0);
}

void F_PlaceEmpty(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  CqQuery s = CqMakeQuery(CqShape::Place, self, args, 2, kCqGeneric);
  bool empty;
  // With a third argument the normal target handling applies, including arrays and tilemaps. With
  // only x and y, the test is against all instances and no tilemap is looked at.
  if (argc >= 3) {
    CollisionHit hit{nullptr, -1};
    empty = !CqRun(s, &args[2], nullptr, &hit);
  } else {
    empty = Command_PlaceEmpty(self, s.a[0], s.a[1], TARGET_ALL);
  }
  RValue_SetReal(result, empty ? 1 : 0);
}

void F_PlaceFree(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const float x = ZqrGF(args, 0), y = ZqrGF(args, 1);
  RValue_SetReal(result, Command_PlaceFree(self, x, y) ? 1 : 0);
}

void F_PlaceSnapped(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const double hsnap = ZqrGR(args, 0), vsnap = ZqrGR(args, 1);
  CInstance* caller = CqCaller(self);
  if (!caller) {
    Error_Raise("current self is not an instance");
    RValue_SetReal(result, 0);
    return;
  }
  // Measures the distance to the nearest multiple of snap. With snap 16, 31.9995 rounds to 2
  // steps, or 32, and is within 0.001; 40 is 8 away from 32 and fails. A snap of zero or less
  // accepts any position and is tested first, which avoids dividing by zero.
  auto snapped = [](double v, double snap) {
    return snap <= 0.0 || std::fabs(v - std::nearbyint(v / snap) * snap) < 0.001;
  };
  RValue_SetReal(result, snapped(caller->m_x, hsnap) && snapped(caller->m_y, vsnap) ? 1 : 0);
}

void F_PositionEmpty(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const float x = ZqrGF(args, 0), y = ZqrGF(args, 1);
  // Occupied is turned round into empty. A caller that is not an instance is passed on as null
  // when the tree is chosen.
  RValue_SetReal(result, Command_PositionOccupied(x, y, Collision_TreeIndex(CqCaller(self)), TARGET_ALL) ? 0 : 1);
}

void F_PositionMeeting(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  // Uses the Point shape rather than Position, so the query receives the caller and the precise
  // flag; notme is false, so the caller is not asked to be left out.
  CqQuery s = CqMakeQuery(CqShape::Point, self, args, 2, "position_meeting");
  s.precise = true;
  s.notme = false;
  RValue scratch;
  CollisionHit hit{nullptr, -1};
  const bool met = CqRun(s, CqSelfOther(&args[2], self, other, &scratch), nullptr, &hit);
  RValue_SetReal(result, met ? 1 : 0);
}

// Acts on whatever is at the position regardless of self, and does not set result.
void F_PositionDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  Instance_DestroyAtPosition(ZqrGF(args, 0), ZqrGF(args, 1));
}

void F_PositionChange(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  const float x = ZqrGF(args, 0), y = ZqrGF(args, 1);
  const int32_t object = ZqrGI32(args, 2);
  const bool perf = ZqrGB(args, 3);
  Instance_ChangeAtPosition(x, y, object, perf);
}

// ---------------------------------------------------------------------------
// Geometry

void F_PointInRectangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6)) return;
  double v[6];
  for (int32_t i = 0; i < 6; ++i) v[i] = ZqrGR(args, i);
  // Edges count as inside, and the corners are taken as given: for 0, 0 to 10, 10 the point 10, 10
  // gives 1, but with the two corners swapped the same point gives 0.
  RValue_SetReal(result, (v[2] <= v[0] && v[0] <= v[4] && v[3] <= v[1] && v[1] <= v[5]) ? 1 : 0);
}

void F_PointInTriangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 8)) return;
  double v[8];
  for (int32_t i = 0; i < 8; ++i) v[i] = ZqrGR(args, i);
  // The point comes first, followed by the three corners as x, y pairs.
  RValue_SetReal(result, Geometry_PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}

void F_PointInCircle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 5)) return;
  // Worked out in single precision, with the rim counted as inside: the point 3, 4 around 0, 0
  // with radius 5 gives 1. A negative radius gives 0, as a distance cannot be below zero.
  const float dx = ZqrGF(args, 0) - ZqrGF(args, 2), dy = ZqrGF(args, 1) - ZqrGF(args, 3);
  RValue_SetReal(result, std::sqrt(dx * dx + dy * dy) <= ZqrGF(args, 4) ? 1 : 0);
}

void F_RectangleInRectangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 8)) return;
  double v[8];
  for (int32_t i = 0; i < 8; ++i) v[i] = ZqrGR(args, i);
  // Sorts each rectangle's corners, so they may be given in either order.
  const double sl = std::min(v[0], v[2]), sr = std::max(v[0], v[2]), st = std::min(v[1], v[3]),
               sb = std::max(v[1], v[3]);
  const double dl = std::min(v[4], v[6]), dr = std::max(v[4], v[6]), dt = std::min(v[5], v[7]),
               db = std::max(v[5], v[7]);
  int32_t answer = 0;
  // 1 means the first rectangle lies wholly in the second, shared edges included. Any other
  // contact is 2, also when the first encloses the second or they only touch: x ranges 0 to 10 and
  // 10 to 20 still meet at 10.
  if (sl >= dl && sr <= dr && st >= dt && sb <= db)
    answer = 1;
  else if (sl <= dr && dl <= sr && st <= db && dt <= sb)
    answer = 2;
  RValue_SetReal(result, answer);
}

void F_RectangleInCircle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 7)) return;
  double v[7];
  for (int32_t i = 0; i < 7; ++i) v[i] = ZqrGR(args, i);
  const double cx = v[4], cy = v[5], r2 = v[6] * v[6];
  // The centre clamped to x1..x2 and y1..y2 as given.
  const double nx = std::min(std::max(cx, v[0]), v[2]), ny = std::min(std::max(cy, v[1]), v[3]);
  // Squared distance from the centre, compared with the squared radius so that no root is needed.
  auto d2 = [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
  int32_t answer = 2;
  // If even the rectangle's nearest point is beyond the radius, they are apart. For 0, 0 to 10, 10
  // and a circle at 13, 14 with radius 5, the nearest point 10, 10 is at 9 + 16 = 25, which equals
  // 25, so they touch and the answer is 2. All four corners within the radius is enough for 1,
  // because a circle is convex.
  if (d2(nx, ny) > r2)
    answer = 0;
  else if (d2(v[0], v[1]) <= r2 && d2(v[2], v[1]) <= r2 && d2(v[2], v[3]) <= r2 && d2(v[0], v[3]) <= r2)
    answer = 1;
  RValue_SetReal(result, answer);
}

namespace {

// Smallest and largest projection of n points on an axis.
void Geometry_ProjectPoints(const float* xs, const float* ys, int n, float ax, float ay, float* lo, float* hi) {
  *lo = *hi = xs[0] * ax + ys[0] * ay;
  // The first point seeds both ends, so n must be at least 1. The axis is not normalised, so
  // results are comparable only between shapes projected on the same axis.
  for (int i = 1; i < n; ++i) {
    const float p = xs[i] * ax + ys[i] * ay;
    *lo = std::min(*lo, p);
    *hi = std::max(*hi, p);
  }
}

}  // namespace

// Counts rectangle corners inside the triangle first, then falls back on a separating-axis test
// for overlaps where no corner is inside.
void F_RectangleInTriangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 10)) return;
  double v[10];
  for (int32_t i = 0; i < 10; ++i) v[i] = ZqrGR(args, i);
  const double rx[4] = {v[0], v[2], v[2], v[0]}, ry[4] = {v[1], v[1], v[3], v[3]};
  int inside = 0;
  for (int i = 0; i < 4; ++i) inside += Geometry_PointInTriangle(rx[i], ry[i], v[4], v[5], v[6], v[7], v[8], v[9]);
  // All four corners inside means contained, as a triangle is convex; one to three mean a partial
  // overlap.
  if (inside > 0) {
    RValue_SetReal(result, inside == 4 ? 1 : 2);
    return;
  }
  // No corner inside does not yet mean apart: the triangle may lie within the rectangle, or the
  // edges may cross.
  const float tx[3] = {float(v[4]), float(v[6]), float(v[8])}, ty[3] = {float(v[5]), float(v[7]), float(v[9])};
  const float qx[4] = {float(rx[0]), float(rx[1]), float(rx[2]), float(rx[3])};
  const float qy[4] = {float(ry[0]), float(ry[1]), float(ry[2]), float(ry[3])};
  // The first two axes are the normals of the rectangle's sides; the other three rows are filled
  // from the triangle's edges below.
  float axes[5][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    // Turns the edge by a right angle: an edge of 3, 4 gives the axis -4, 3, whose dot product
    // with it is 0. The modulo joins the last corner back to the first.
    axes[2 + i][0] = -(ty[(i + 1) % 3] - ty[i]);
    axes[2 + i][1] = tx[(i + 1) % 3] - tx[i];
  }
  // One axis with disjoint ranges proves the shapes apart. For the triangle 0,0 10,0 0,10 and the
  // rectangle 8, 8 to 12, 12, both box axes overlap, but on the axis -10, -10 the ranges are -100
  // to 0 and -240 to -160, so the answer is 0. Two equal triangle corners give a zero axis, on
  // which everything projects to 0 and counts as apart.
  for (const auto& axis : axes) {
    float tLo, tHi, rLo, rHi;
    Geometry_ProjectPoints(tx, ty, 3, axis[0], axis[1], &tLo, &tHi);
    Geometry_ProjectPoints(qx, qy, 4, axis[0], axis[1], &rLo, &rHi);
    // Touching counts as apart.
    if (tLo >= rHi || rLo >= tHi) {
      RValue_SetReal(result, 0);
      return;
    }
  }
  // No axis separates them, so they overlap although no rectangle corner is inside the triangle.
  RValue_SetReal(result, 2);
}
