// The camera and view built-ins (the "Camera.." group, function ids 0 to 47).
// Every camera built-in sets its result to -1 before anything else, checks
// its argument count, and treats an id without a camera as "nothing to do";
// the view built-ins are the function forms of the view_* variables and map
// an index outside 0 ... 7 to view 0.
#include <cstring>
#include <initializer_list>

#include "engine/graphics/Camera.h"
#include "engine/graphics/CameraRegister.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/BuiltinVariablesAccessors.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

// Demands an exact count, so surplus arguments are refused just like missing ones. The error
// carries the script-side name, and callers leave as soon as this returns false, before reading
// any argument.
bool CamCount(int32_t argc, int32_t want, const char* name) {
  if (argc == want) return true;
  Error_Raise("%s() - wrong number of arguments", name);
  return false;
}

// Result -1, the count, then the camera of argument 0 (null: nothing to do).
ViewCamera* CamBegin(RValue* result, int32_t argc, Args args, int32_t want, const char* name) {
  // The old result is released before the new number is written, because the init call fills the
  // slot without regard to what it held. From here on the caller already has its failure value and
  // may simply return.
  RValue_Free(result);
  RValue_InitReal(result, -1.0);
  if (!CamCount(argc, want, name)) return nullptr;
  // Argument 0 is read after the count check, so it is known to exist. Null comes back both for a
  // refused count and for an id without a camera; callers treat the two alike.
  return CameraPool::GetCamera(ZqrGI32(args, 0));
}

// Replaces the result with a new 16-entry array of reals that the result then owns. The length is
// set before the loop, since the entries must exist before they are written. Each float is widened
// to double, so the script receives a copy and cannot change the camera's matrix through it.
void CamArray(RValue* result, const float m[16]) {
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  Array_SetLength(result->arr, 16);
  for (int i = 0; i < 16; ++i) RValue_InitReal(&result->arr->items[i], double(m[i]));
}

// Creates a camera with the pool's own starting values and returns its id. The count is checked
// first, so a refused call adds no camera to the pool.
void F_CameraCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args) {
  RValue_Free(result);
  RValue_InitReal(result, -1.0);
  if (argc != 0) {
    Error_Raise("camera_create() - doesn't take any arguments");
    return;
  }
  // The -1 already in the result is a plain number that owns nothing, so it can be overwritten
  // without another free.
  RValue_InitReal(result, double(CameraPool::CreateCamera()->GetID()));
}

// Takes four required arguments (x, y, width, height) and up to six optional ones; anything past
// the tenth is ignored. The rectangle is written straight into the fields and the matrices are
// then built at the end, so there is no need to mark the camera dirty.
void F_CameraCreateView(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_Free(result);
  RValue_InitReal(result, -1.0);
  if (argc < 4) {
    Error_Raise("camera_create_view() - must have at least 4 arguments");
    return;
  }
  ViewCamera* c = CameraPool::CreateCamera();
  RValue_InitReal(result, double(c->GetID()));
  c->m_viewX = ZqrGF(args, 0);
  c->m_viewY = ZqrGF(args, 1);
  c->m_viewWidth = ZqrGF(args, 2);
  c->m_viewHeight = ZqrGF(args, 3);
  // Each optional argument has its own test, so a call may stop at any point. With seven
  // arguments, for example, angle, target and horizontal speed come from the script, while the
  // vertical speed becomes -1 and both borders 0.
  c->m_angle = argc > 4 ? ZqrGF(args, 4) : 0.0f;
  c->m_target = argc > 5 ? ZqrGI32(args, 5) : -1;
  c->m_speedX = argc > 6 ? ZqrGF(args, 6) : -1.0f;
  c->m_speedY = argc > 7 ? ZqrGF(args, 7) : -1.0f;
  c->m_borderX = argc > 8 ? ZqrGF(args, 8) : 0.0f;
  c->m_borderY = argc > 9 ? ZqrGF(args, 9) : 0.0f;
  // The projection is built around the centre of the rectangle, not its corner: a view at (100,
  // 50) sized 640 by 480 passes (420, 290). This has to follow the field assignments, because the
  // centre is computed from them.
  c->BuildOrtho(c->m_viewX + c->m_viewWidth / 2, c->m_viewY + c->m_viewHeight / 2);
}

void F_CameraDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 1, "camera_destroy")) {
    // The active camera is deselected before it is destroyed; otherwise the pool would go on
    // naming a camera that no longer exists.
    if (CameraPool::GetActiveCamera() == c) CameraPool::SetActiveCamera(-1);
    CameraPool::DestroyCamera(c->GetID());
  }
}

void F_CameraApply(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 1, "camera_apply")) c->Apply();
}

// Does not go through CamBegin, because a missing camera is an error here rather than nothing to
// do, and the message says which of the two is missing. Argument 0 is the destination and argument
// 1 the source.
void F_CameraCopyTransforms(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_Free(result);
  RValue_InitReal(result, -1.0);
  if (!CamCount(argc, 2, "camera_copy_transforms")) return;
  ViewCamera* to = CameraPool::GetCamera(ZqrGI32(args, 0));
  if (!to) {
    Error_Raise("camera_copy_transforms() - camera to copy to doesn't exist");
    return;
  }
  ViewCamera* from = CameraPool::GetCamera(ZqrGI32(args, 1));
  if (!from) {
    Error_Raise("camera_copy_transforms() - camera to copy from doesn't exist");
    return;
  }
  // Two ids that resolve to one camera are refused, so the copies below work on two distinct
  // cameras.
  if (from == to) {
    Error_Raise("camera_copy_transforms() - source and destination cameras are the same");
    return;
  }
  to->m_viewX = from->m_viewX;
  to->m_viewY = from->m_viewY;
  to->m_viewWidth = from->m_viewWidth;
  to->m_viewHeight = from->m_viewHeight;
  to->m_speedX = from->m_speedX;
  to->m_speedY = from->m_speedY;
  to->m_borderX = from->m_borderX;
  to->m_borderY = from->m_borderY;
  to->m_angle = from->m_angle;
  // The matrices are copied as well as the fields, so matrices that a script set by hand carry
  // over. The target and the three scripts are not part of the copy: the destination keeps its
  // own.
  to->SetViewMat(from->m_viewMat);
  to->SetProjMat(from->m_projMat);
}

// Reports -1 when no camera is active. The argument count is not looked at, so extra arguments are
// ignored.
void F_CameraGetActive(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  const ViewCamera* c = CameraPool::GetActiveCamera();
  RValue_Free(result);
  RValue_InitReal(result, c ? double(c->GetID()) : -1.0);
}

void F_CameraGetDefault(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  // The stored default is just an id and may outlive its camera. Looking it up in the pool turns
  // an id whose camera has been destroyed into -1.
  const ViewCamera* c = CameraPool::GetCamera(Camera_DefaultId());
  RValue_Free(result);
  RValue_InitReal(result, c ? double(c->GetID()) : -1.0);
}

// Leaves the result untouched. An id without a camera is ignored, so the previous default stays in
// force.
void F_CameraSetDefault(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (argc < 1) return;
  const int32_t id = ZqrGI32(args, 0);
  if (CameraPool::GetCamera(id)) Camera_SetDefaultId(id);
}

// Shared body of the two matrix setters; the flag picks the matrix. The array is checked in full
// before the camera is touched, so a refused array leaves the old matrix as it was.
void SetMatrixFromArray(RValue* result, int32_t argc, Args args, const char* name, bool view) {
  ViewCamera* c = CamBegin(result, argc, args, 2, name);
  if (!c) return;
  // Both setters report with the view setter's texts.
  if (RValue_Kind(&args[1]) != VALUE_ARRAY || args[1].arr == nullptr) {
    Error_Raise("camera_set_view_mat() - array invalid (has it been created properly?)");
    return;
  }
  // Exactly 16 entries are required, since the loop below reads that many without any further
  // bounds check.
  if (args[1].arr->length != 16) {
    Error_Raise("camera_set_view_mat() - must be 16 entries in array");
    return;
  }
  // The entries are converted into a local float array first, so the camera is handed a complete
  // matrix and never one that is half converted.
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = ZqrGF(args[1].arr->items, i);
  // A pending rebuild is done now. If it were left pending, the next read that finds the camera
  // dirty would rebuild the matrices from the rectangle and lose the one set here. It also brings
  // the other matrix, which this call does not replace, up to date.
  if (c->IsDirty()) c->Rebuild();
  if (view)
    c->SetViewMat(m);
  else
    c->SetProjMat(m);
}

void F_CameraSetViewMat(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SetMatrixFromArray(result, argc, args, "camera_set_view_mat", true);
}
void F_CameraSetProjMat(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SetMatrixFromArray(result, argc, args, "camera_set_proj_mat", false);
}

void F_CameraSetUpdateScript(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // The script argument is handed on as a raw value, with no conversion and no check of its kind
  // at this level. The begin and end setters below do the same.
  if (ViewCamera* c = CamBegin(result, argc, args, 2, "camera_set_update_script")) c->SetUpdateScript(&args[1]);
}
void F_CameraSetBeginScript(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 2, "camera_set_begin_script")) c->SetBeginScript(&args[1]);
}
void F_CameraSetEndScript(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 2, "camera_set_end_script")) c->SetEndScript(&args[1]);
}

// Two floats into two fields; dirty set when the rectangle or angle changed.
#define CAMERA_SET2(fn, name, a, b, marks)                                   \
  void fn(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) { \
    if (ViewCamera* c = CamBegin(result, argc, args, 3, name)) {             \
      c->a = ZqrGF(args, 1);                                                 \
      c->b = ZqrGF(args, 2);                                                 \
      if (marks) c->m_dirty = true;                                          \
    }                                                                        \
  }
// Position and size feed the matrices, so they mark the camera dirty and the rebuild waits until a
// matrix is needed; several setters in a row then cost one rebuild. Speed and border are plain
// settings that leave the matrices valid, so they pass false.
CAMERA_SET2(F_CameraSetViewPos, "camera_set_view_pos", m_viewX, m_viewY, true)
CAMERA_SET2(F_CameraSetViewSize, "camera_set_view_size", m_viewWidth, m_viewHeight, true)
CAMERA_SET2(F_CameraSetViewSpeed, "camera_set_view_speed", m_speedX, m_speedY, false)
CAMERA_SET2(F_CameraSetViewBorder, "camera_set_view_border", m_borderX, m_borderY, false)
#undef CAMERA_SET2

void F_CameraSetViewAngle(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 2, "camera_set_view_angle")) {
    c->m_angle = ZqrGF(args, 1);
    // The matrices depend on the angle, so they are stale from this point until the next rebuild.
    c->m_dirty = true;
  }
}

void F_CameraSetViewTarget(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // The number may be an instance id or an object index. It is stored unchecked and resolved later
  // by CameraTargetPosition in CameraRegister.cpp, so a target that does not exist yet is accepted
  // here. No rebuild is needed, because the target does not enter the matrices directly.
  if (ViewCamera* c = CamBegin(result, argc, args, 2, "camera_set_view_target")) c->m_target = ZqrGI32(args, 1);
}

void F_CameraGetViewMat(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 1, "camera_get_view_mat")) {
    // The setters merely mark the camera dirty, so without this step a script that moves the
    // camera and then asks for its matrix would get the old one.
    if (c->IsDirty()) c->Rebuild();
    CamArray(result, c->m_viewMat);
  }
}

void F_CameraGetProjMat(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 1, "camera_get_proj_mat")) {
    if (c->IsDirty()) c->Rebuild();
    // Works on a local copy, because the sign change below is meant for the returned array alone;
    // the camera's own matrix must keep its signs for rendering.
    float m[16];
    std::memcpy(m, c->m_projMat, sizeof m);
    // Flips the second entry of each group of four, which is the part of the projection that
    // produces the vertical coordinate.
    for (int i : {1, 5, 9, 13}) m[i] = -m[i];
    CamArray(result, m);
  }
}

// The -1 left by CamBegin is freed before the copy is constructed, since copy construction writes
// into the slot as if it were empty. The result gets its own value, and the camera keeps the one
// it holds.
#define CAMERA_GET_SCRIPT(fn, name, field)                                   \
  void fn(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) { \
    if (ViewCamera* c = CamBegin(result, argc, args, 1, name)) {             \
      RValue_Free(result);                                                   \
      RValue_CopyConstruct(result, &c->field);                               \
    }                                                                        \
  }
CAMERA_GET_SCRIPT(F_CameraGetUpdateScript, "camera_get_update_script", m_updateScript)
CAMERA_GET_SCRIPT(F_CameraGetBeginScript, "camera_get_begin_script", m_beginScript)
CAMERA_GET_SCRIPT(F_CameraGetEndScript, "camera_get_end_script", m_endScript)
#undef CAMERA_GET_SCRIPT

#define CAMERA_GET(fn, name, field)                                                                       \
  void fn(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {                              \
    if (ViewCamera* c = CamBegin(result, argc, args, 1, name)) RValue_InitReal(result, double(c->field)); \
  }
CAMERA_GET(F_CameraGetViewX, "camera_get_view_x", m_viewX)
CAMERA_GET(F_CameraGetViewY, "camera_get_view_y", m_viewY)
CAMERA_GET(F_CameraGetViewWidth, "camera_get_view_width", m_viewWidth)
CAMERA_GET(F_CameraGetViewHeight, "camera_get_view_height", m_viewHeight)
CAMERA_GET(F_CameraGetViewSpeedX, "camera_get_view_speed_x", m_speedX)
CAMERA_GET(F_CameraGetViewSpeedY, "camera_get_view_speed_y", m_speedY)
CAMERA_GET(F_CameraGetViewBorderX, "camera_get_view_border_x", m_borderX)
CAMERA_GET(F_CameraGetViewBorderY, "camera_get_view_border_y", m_borderY)
CAMERA_GET(F_CameraGetViewAngle, "camera_get_view_angle", m_angle)
#undef CAMERA_GET

void F_CameraGetViewTarget(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (ViewCamera* c = CamBegin(result, argc, args, 1, "camera_get_view_target")) {
    // A negative target is returned as the plain number, so a script can compare it with -1. Any
    // other value comes back as an instance reference: 100005 gives a reference with index 100005.
    if (c->m_target < 0)
      RValue_InitReal(result, double(c->m_target));
    else
      RValue_InitRef(result, BUILTIN_REF_INSTANCE, c->m_target);
  }
}

// ---- views ----

int32_t ViewIndexArg(int32_t argc, Args args) {
  // A call without arguments means view 0, and so does any index outside the range: both 8 and -1
  // select view 0. The result can therefore index the eight views without another check.
  const int32_t v = argc > 0 ? ZqrGI32(args, 0) : 0;
  return v >= 0 && v < 8 ? v : 0;
}

// Forwards to the getter of the matching view variable, so both forms give the same value. The
// result is released first because the getter fills it in.
#define VIEW_GET(fn, var)                                                         \
  void fn(RValue* result, CInstance* self, CInstance*, int32_t argc, Args args) { \
    RValue_Free(result);                                                          \
    GV_##var(self, ViewIndexArg(argc, args), result);                             \
  }
// With fewer than two arguments nothing is changed. The new value is converted to a real before it
// reaches the variable's setter; that temporary holds a bare number, so it needs no free on the
// way out.
#define VIEW_SET(fn, var)                                                  \
  void fn(RValue*, CInstance* self, CInstance*, int32_t argc, Args args) { \
    if (argc < 2) return;                                                  \
    RValue value;                                                          \
    RValue_InitReal(&value, ZqrGR(args, 1));                               \
    SV_##var(self, ViewIndexArg(argc, args), &value);                      \
  }
VIEW_GET(F_ViewGetCamera, view_camera)
VIEW_GET(F_ViewGetVisible, view_visible)
VIEW_GET(F_ViewGetXport, view_xport)
VIEW_GET(F_ViewGetYport, view_yport)
VIEW_GET(F_ViewGetWport, view_wport)
VIEW_GET(F_ViewGetHport, view_hport)
VIEW_GET(F_ViewGetSurfaceId, view_surface_id)
VIEW_SET(F_ViewSetCamera, view_camera)
VIEW_SET(F_ViewSetVisible, view_visible)
VIEW_SET(F_ViewSetXport, view_xport)
VIEW_SET(F_ViewSetYport, view_yport)
VIEW_SET(F_ViewSetWport, view_wport)
VIEW_SET(F_ViewSetHport, view_hport)
#undef VIEW_GET
#undef VIEW_SET

// The surface id is passed on as given: the variable's setter reads it as a
// surface reference.
void F_ViewSetSurfaceId(RValue*, CInstance* self, CInstance*, int32_t argc, Args args) {
  // Both the view index and the surface must be given. The index alone could fall back to view 0,
  // but there would be no value to store.
  if (argc < 2) return;
  SV_view_surface_id(self, ViewIndexArg(argc, args), &args[1]);
}

// The position in this table is the function id: camera_create is 0, camera_get_active 5,
// view_get_camera 34 and view_set_surface_id 47. New entries must not be inserted in the middle,
// as that would shift all ids after them. The number in each row is the argument count given at
// registration; the functions do their own checks, so camera_create_view is listed with 4 but
// accepts up to ten.
const BuiltinListEntry kCameraGroup[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_copy_transforms", F_CameraCopyTransforms, 2},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGetCamera, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGetXport, 1},
    {"view_get_yport", F_ViewGetYport, 1},
    {"view_get_wport", F_ViewGetWport, 1},
    {"view_get_hport", F_ViewGetHport, 1},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1},
    {"view_set_camera", F_ViewSetCamera, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSetXport, 2},
    {"view_set_yport", F_ViewSetYport, 2},
    {"view_set_wport", F_ViewSetWport, 2},
    {"view_set_hport", F_ViewSetHport, 2},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2},
};
// Catches an added or dropped row at build time. It cannot notice two rows that have changed
// places, so the order still needs care.
static_assert(sizeof(kCameraGroup) / sizeof(kCameraGroup[0]) == 48, "the camera group holds ids 0 to 47");

}  // namespace

// Runs as the callback that Camera_Register installs for the camera group; the list's length is
// taken from the array type.
void Camera_RegisterBuiltins() { BuiltinGroup_RegisterList(kCameraGroup); }
