// The path built-ins of the Resource group, path_start/path_end of the Game
// group, and the hooks through which instances and asset lookups reach the
// path table.
// Invariant: every built-in reads its path argument against the table's
// slot count before touching it; an index inside the range whose slot is
// empty passes the check and the built-in then finds no path.
#include <vector>

#include "engine/object/InstanceLifecycle.h"
#include "engine/object/PathAsset.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

// Lets scripts create, read, change and remove paths, and lets an instance start or stop following
// one. A body that needs arguments first checks their count, then turns a path argument into a
// table index and, where it works on the path itself, into a CPathAsset. Getters of path data and
// modifiers go through two shared templates and differ mainly in the lambda they pass. No state is
// kept here: the path table holds it all. Scripts reach the bodies through the name list and the
// two exported functions, the engine reaches the table through the hooks that Path_InstallHooks
// fills.
int32_t PathArg(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_PATH, Path_SlotCount(), nullptr, false, false);
}
// Null means an empty slot, so each caller has to test the pointer. With three paths, deleting
// index 1 still leaves three slots: index 1 passes the range check and finds nothing here.
CPathAsset* PathArgGet(const RValue* args, int32_t n) { return Path_Get(PathArg(args, n)); }

void F_PathExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t index = ZqrGRefRanged(args, 0, REFTYPE_PATH, Path_SlotCount(), nullptr, true, true);
  // The slot decides, not the range: a deleted path whose index is still inside the table answers
  // 0.
  RValue_SetReal(result, Path_Exists(index) ? 1.0 : 0.0);
}

void F_PathGetName(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t index = ZqrGRefRanged(args, 0, REFTYPE_PATH, Path_SlotCount(), nullptr, true, false);
  // The slot is not tested first, so for an empty one the script gets whatever Path_GetName gives;
  // the asset lookup hook below does test it and answers null.
  RValue_AssignString(result, Path_GetName(index));
}

// A getter: the value of the path, or `missing` without a path.
template <class F>
void PathGetter(RValue* result, int32_t argc, RValue* args, int32_t need, double missing, F get) {
  // The count is checked before args[0] is read, and get runs only with a path, so the lambdas may
  // read their further arguments and use the pointer without tests of their own.
  if (!BuiltinFunction_NeedArgs(argc, need)) return;
  const CPathAsset* path = PathArgGet(args, 0);
  RValue_SetReal(result, path ? get(path) : missing);
}

// Answers the length stored by the last recompute, so a call walks no points.
void F_PathGetLength(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 1, -1, [](const CPathAsset* p) { return double(p->GetLength()); });
}
void F_PathGetKind(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 1, -1, [](const CPathAsset* p) { return double(p->GetKind()); });
}
// Without a path this answers 0, so a script sees an open path instead of the -1 of the other
// getters.
void F_PathGetClosed(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 1, 0, [](const CPathAsset* p) { return p->GetClosed() ? 1.0 : 0.0; });
}
void F_PathGetPrecision(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 1, -1, [](const CPathAsset* p) { return double(p->GetPrecision()); });
}
// Counts the control points, so the number fits the indices of path_get_point_x and its siblings,
// not the points of the computed polyline.
void F_PathGetNumber(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 1, -1, [](const CPathAsset* p) { return double(p->GetNumber()); });
}
void F_PathGetPointX(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 2, -1, [a](const CPathAsset* p) { return double(p->GetPoint(ZqrGI32(a, 1)).x); });
}
void F_PathGetPointY(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 2, -1, [a](const CPathAsset* p) { return double(p->GetPoint(ZqrGI32(a, 1)).y); });
}
void F_PathGetPointSpeed(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 2, -1, [a](const CPathAsset* p) { return double(p->GetPoint(ZqrGI32(a, 1)).speed); });
}
// Takes a float position along the path, where path_get_point_x takes the integer index of a
// control point; hence ZqrGF here and ZqrGI32 there.
void F_PathGetX(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 2, -1, [a](const CPathAsset* p) { return double(p->GetX(ZqrGF(a, 1))); });
}
void F_PathGetY(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 2, -1, [a](const CPathAsset* p) { return double(p->GetY(ZqrGF(a, 1))); });
}
void F_PathGetSpeed(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathGetter(r, argc, a, 2, -1, [a](const CPathAsset* p) { return double(p->GetSpeed(ZqrGF(a, 1))); });
}

// A modifier: nothing without a path, the result left undefined.
template <class F>
void PathModifier(int32_t argc, RValue* args, int32_t need, F change) {
  // An empty slot is passed over without an error, while path_append and path_delete raise one.
  // The lambda reads the remaining arguments only after both tests.
  if (!BuiltinFunction_NeedArgs(argc, need)) return;
  CPathAsset* path = PathArgGet(args, 0);
  if (path) change(path);
}

// The asset recomputes its polyline on every change, so a script that sets kind, closed flag and
// precision in turn pays for three recomputes.
void F_PathSetKind(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 2, [a](CPathAsset* p) { p->SetKind(ZqrGI32(a, 1)); });
}
void F_PathSetClosed(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 2, [a](CPathAsset* p) { p->SetClosed(ZqrGB(a, 1)); });
}
void F_PathSetPrecision(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 2, [a](CPathAsset* p) { p->SetPrecision(ZqrGI32(a, 1)); });
}
void F_PathAddPoint(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 4, [a](CPathAsset* p) { p->AddPoint(ZqrGF(a, 1), ZqrGF(a, 2), ZqrGF(a, 3)); });
}
// The point index comes before the coordinates, which moves them one place on from path_add_point:
// x is argument 2 here and argument 1 there, so five arguments are needed instead of four.
void F_PathInsertPoint(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 5,
               [a](CPathAsset* p) { p->InsertPoint(ZqrGI32(a, 1), ZqrGF(a, 2), ZqrGF(a, 3), ZqrGF(a, 4)); });
}
void F_PathChangePoint(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 5,
               [a](CPathAsset* p) { p->ChangePoint(ZqrGI32(a, 1), ZqrGF(a, 2), ZqrGF(a, 3), ZqrGF(a, 4)); });
}
void F_PathDeletePoint(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 2, [a](CPathAsset* p) { p->DeletePoint(ZqrGI32(a, 1)); });
}
void F_PathClearPoints(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 1, [](CPathAsset* p) { p->Clear(); });
}
void F_PathReverse(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 1, [](CPathAsset* p) { p->Reverse(); });
}
void F_PathMirror(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 1, [](CPathAsset* p) { p->Mirror(); });
}
void F_PathFlip(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 1, [](CPathAsset* p) { p->Flip(); });
}
void F_PathRotate(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 2, [a](CPathAsset* p) { p->Rotate(ZqrGF(a, 1)); });
}
void F_PathRescale(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 3, [a](CPathAsset* p) { p->Rescale(ZqrGF(a, 1), ZqrGF(a, 2)); });
}
void F_PathShift(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) {
  PathModifier(argc, a, 3, [a](CPathAsset* p) { p->Shift(ZqrGF(a, 1), ZqrGF(a, 2)); });
}

void F_PathAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // What the result held before is released first; freeing after RValue_InitRef would release the
  // new reference instead.
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_PATH, Path_Add());
}

void F_PathDuplicate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t index = PathArg(args, 0);
  // The range check lets an empty slot through, so existence is tested separately before anything
  // is copied.
  if (!Path_Exists(index)) {
    Error_Raise("Trying to duplicate non-existing path.");
    return;
  }
  RValue_SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t target = PathArg(args, 0);
  const int32_t source = PathArg(args, 1);
  // Both arguments go on as indices, target first; Path_Assign looks the slots up itself and
  // reports failure by its result.
  if (!Path_Assign(target, source)) Error_Raise("Error assigning a path.");
}

void F_PathAppend(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  // Both arguments may name the same path; Append then gets its own object as the source.
  CPathAsset* path = PathArgGet(args, 0);
  const CPathAsset* other = PathArgGet(args, 1);
  // The target is tested first, so when both paths are absent the error speaks of the target.
  if (!path) {
    Error_Raise("Appending to non-existing path.");
    return;
  }
  if (!other) {
    Error_Raise("Appending a non-existing path.");
    return;
  }
  path->Append(other);
}

void F_PathDelete(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // The slot count does not drop on a delete, so deleting the same index twice passes the range
  // check both times, and the second call ends in this error.
  if (!Path_Delete(PathArg(args, 0))) {
    Error_Raise("Trying to delete non-existing path.");
    return;
  }
  RValue_SetReal(result, 1.0);
}

// The number in each row equals the count its body demands through BuiltinFunction_NeedArgs;
// change both together. path_start and path_end are not listed, as they are exported on their own.
const BuiltinListEntry kPathBodies[] = {
    {"path_exists", &F_PathExists, 1},
    {"path_get_name", &F_PathGetName, 1},
    {"path_get_length", &F_PathGetLength, 1},
    {"path_get_kind", &F_PathGetKind, 1},
    {"path_get_closed", &F_PathGetClosed, 1},
    {"path_get_precision", &F_PathGetPrecision, 1},
    {"path_get_number", &F_PathGetNumber, 1},
    {"path_get_point_x", &F_PathGetPointX, 2},
    {"path_get_point_y", &F_PathGetPointY, 2},
    {"path_get_point_speed", &F_PathGetPointSpeed, 2},
    {"path_get_x", &F_PathGetX, 2},
    {"path_get_y", &F_PathGetY, 2},
    {"path_get_speed", &F_PathGetSpeed, 2},
    {"path_set_kind", &F_PathSetKind, 2},
    {"path_set_closed", &F_PathSetClosed, 2},
    {"path_set_precision", &F_PathSetPrecision, 2},
    {"path_add", &F_PathAdd, 0},
    {"path_duplicate", &F_PathDuplicate, 1},
    {"path_assign", &F_PathAssign, 2},
    {"path_append", &F_PathAppend, 2},
    {"path_delete", &F_PathDelete, 1},
    {"path_add_point", &F_PathAddPoint, 4},
    {"path_insert_point", &F_PathInsertPoint, 5},
    {"path_change_point", &F_PathChangePoint, 5},
    {"path_delete_point", &F_PathDeletePoint, 2},
    {"path_clear_points", &F_PathClearPoints, 1},
    {"path_reverse", &F_PathReverse, 1},
    {"path_mirror", &F_PathMirror, 1},
    {"path_flip", &F_PathFlip, 1},
    {"path_rotate", &F_PathRotate, 2},
    {"path_rescale", &F_PathRescale, 3},
    {"path_shift", &F_PathShift, 3},
};

}  // namespace

// The count is in entries, not bytes. The table is static, so the caller must not free it.
const BuiltinListEntry* PathBuiltins_List(size_t* count) {
  *count = sizeof kPathBodies / sizeof kPathBodies[0];
  return kPathBodies;
}

void F_PathStart(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // The scope is tested before the arguments, since StartPath is called on self and needs a real
  // instance.
  if (!Instance_IsInstance(self)) {
    Error_Raise("path_start :: function cannot be called from outside the scope of an instance");
    return;
  }
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  const int32_t path = PathArg(args, 0);
  const float speed = ZqrGF(args, 1);
  const int32_t endAction = ZqrGI32(args, 2);
  const bool absolute = ZqrGB(args, 3);
  // StartPath takes the opposite of the script's flag: absolute true arrives as false. The 1.0f
  // and 0.0f are fixed here and are the same ones path_end passes.
  self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue*, CInstance* self, CInstance*, int32_t, RValue*) {
  if (!Instance_IsInstance(self)) {
    Error_Raise("path_end :: function cannot be called from outside the scope of an instance");
    return;
  }
  // Ending is done by starting index -1, which no table slot has, at speed 0.
  self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

void Path_InstallHooks() {
  // Instances get at a path by index, so this lookup is where a deleted path shows up as absent.
  Instance_Hooks.pathGet = [](int32_t index) -> const CPathAsset* { return Path_Get(index); };
  // This hook and pathPoint dereference the path without a test, so callers must hold a non-null
  // result of pathGet.
  Instance_Hooks.pathLength = [](const CPathAsset* path) { return path->GetLength(); };
  Instance_Hooks.pathPoint = [](const CPathAsset* path, float position, float* x, float* y, float* speed) {
    path->GetPosition(position, x, y, speed);
  };
  AssetKindHooks& paths = Asset_Hooks.kinds[ASSET_PATH];
  paths.find = &Path_Find;
  paths.exists = &Path_Exists;
  // The slot is tested first so that the lookup gets null for an absent path.
  paths.name = [](int32_t index) -> const char* { return Path_Exists(index) ? Path_GetName(index) : nullptr; };
  paths.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    // The table fills a vector, while the lookup wants a growing C array with its own count and
    // capacity, so the ids are copied over one by one.
    std::vector<int32_t> ids;
    Path_CollectIndices(&ids);
    for (int32_t id : ids) AssetIdList_Append(list, count, capacity, id);
  };
}
