// The camera table and the cameras' matrices, follow and scripts.
// Invariants: slot i of the table holds the camera whose id is i; lastIndex
// is -1 or a slot whose camera was the last one found; the nine view-camera
// entries and the active and spare pointers never outlive their cameras
// (DestroyCamera clears them before freeing).
#include "engine/graphics/Camera.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/View.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/room/LayerScripts.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"

// Value-initialised, so each hook is null until it is filled in; callers here test the pointer
// before using it.
CameraHooks Camera_Hooks{};

namespace {

// Pi / 180: an angle of 90 becomes about 1.5708.
constexpr float kCameraDegToRad = 0.017453292f;

// The cameras vector owns the cameras; active, viewCameras and spare only borrow them and have to
// be cleared whenever a slot is emptied.
struct PoolState {
  ViewCamera* active = nullptr;
  CInstance* scriptInstance = nullptr;
  // Starts with one slot, not none, because the table grows by doubling and twice zero would stay
  // zero.
  std::vector<std::unique_ptr<ViewCamera>> cameras = std::vector<std::unique_ptr<ViewCamera>>(1);
  // Entry 0 is the default camera and entries 1 to 8 are the room's eight views, as
  // RefreshViewCameras fills them.
  ViewCamera* viewCameras[9] = {};
  int32_t searchStart = 0;
  int32_t lastIndex = -1;
  ViewCamera* spare = nullptr;
  int32_t defaultId = -1;
};

// Built on first use, so code running during static initialisation can already reach the pool.
PoolState& P() {
  static PoolState state;
  return state;
}

bool CameraIsMethod(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_kind == OBJECT_KIND_METHOD;
}

int32_t Capacity() { return int32_t(P().cameras.size()); }

// Hands the camera to the table, in the first empty slot from searchStart upwards, and makes that
// slot its id.
void PlaceInFreeSlot(ViewCamera* camera) {
  PoolState& p = P();
  int32_t slot = -1;
  for (int32_t i = std::max(p.searchStart, 0); i < Capacity(); ++i) {
    if (!p.cameras[size_t(i)]) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    slot = Capacity();
    // With 4 slots and none free, the camera gets slot 4 and the table grows to 8.
    p.cameras.resize(size_t(Capacity()) * 2);
  }
  camera->m_id = slot;
  p.cameras[size_t(slot)].reset(camera);
  p.lastIndex = slot;
}

// The shared pointer is cleared before the instance is let go, so nothing can pick it up from the
// pool meanwhile. The branch mirrors BeginRoom, which adds the instance to the global container
// only when the collector is enabled.
void ReleaseScriptInstance() {
  CInstance* instance = P().scriptInstance;
  if (!instance) return;
  P().scriptInstance = nullptr;
  if (GC_IsEnabled())
    ObjectContainer_Remove(instance);
  else
    instance->ReleaseObject(false);
}

}  // namespace

// ---- the proxy -----------------------------------------------------------------------------

Camera_GCProxy::Camera_GCProxy(ViewCamera* camera) : ZqrObjectBase(0, VALUE_UNSET), m_camera(camera) {
  m_kind = OBJECT_KIND_CONTAINER;
  GC_RegisterObject(this);
  GlobalContainer_Add(this);
}

// Camera and proxy may go in either order. The back pointer is cleared only if it still names this
// proxy; a camera destroyed earlier has already set m_camera to null.
Camera_GCProxy::~Camera_GCProxy() {
  if (m_camera && m_camera->m_proxy == this) m_camera->m_proxy = nullptr;
}

// Marks the three script values on the camera's behalf, since the camera itself is not a collected
// object. When the base refuses the mark, the scripts are not walked either.
bool Camera_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (m_camera) {
    RValue_MarkRefs(&m_camera->m_beginScript, this);
    RValue_MarkRefs(&m_camera->m_endScript, this);
    RValue_MarkRefs(&m_camera->m_updateScript, this);
  }
  return true;
}

// The proxy deletes itself, so a caller must not touch it afterwards.
void Camera_GCProxy::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void Camera_GCProxy::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// ---- the camera ------------------------------------------------------------------------------

ViewCamera::ViewCamera() {
  // With all six at identity, the product and the inverses already agree, and element 11 of the
  // projection is 0, so a first Rebuild is orthographic.
  for (float* m : {m_projMat, m_viewMat, m_viewProjMat, m_invProjMat, m_invViewMat, m_invViewProjMat})
    Matrix_Identity(m);
  // -1 stands for no script; RunScript returns false for it.
  RValue_InitReal(&m_beginScript, -1.0);
  RValue_InitReal(&m_endScript, -1.0);
  RValue_InitReal(&m_updateScript, -1.0);
}

// The link is cut before the scripts are freed: the proxy may outlive the camera, and its GCMark
// must then find null instead of a dead camera.
ViewCamera::~ViewCamera() {
  if (m_proxy) {
    m_proxy->m_camera = nullptr;
    ObjectContainer_Remove(m_proxy);
    m_proxy = nullptr;
  }
  for (RValue* v : {&m_beginScript, &m_endScript, &m_updateScript}) {
    RValue_Free(v);
    v->kind = VALUE_UNDEFINED;
  }
}

// The last step of both setters, which have already refreshed their own inverse. View comes before
// projection because vectors are rows. Matrix_Invert works in place, hence the copy first.
void ViewCamera::UpdateDerived() {
  Matrix_Multiply(m_viewProjMat, m_viewMat, m_projMat);
  std::memcpy(m_invViewProjMat, m_viewProjMat, sizeof m_invViewProjMat);
  Matrix_Invert(m_invViewProjMat);
  UpdateIs2D();
}

void ViewCamera::SetViewMat(const float m[16]) {
  std::memcpy(m_viewMat, m, sizeof m_viewMat);
  std::memcpy(m_invViewMat, m, sizeof m_invViewMat);
  Matrix_Invert(m_invViewMat);
  UpdateDerived();
}

void ViewCamera::SetProjMat(const float m[16]) {
  std::memcpy(m_projMat, m, sizeof m_projMat);
  std::memcpy(m_invProjMat, m, sizeof m_invProjMat);
  Matrix_Invert(m_invProjMat);
  UpdateDerived();
}

// With row vectors, element i is row i / 4 and column i % 4. The projection may only scale and
// shift, and element 11, which feeds depth into w, must be 0. In the view, x and y must not affect
// depth, while a turn about z (elements 1 and 4) is allowed.
void ViewCamera::UpdateIs2D() {
  // A NaN compares unequal to 0, so it counts as non-zero.
  bool flat = true;
  for (int i : {1, 2, 4, 6, 8, 9, 11}) flat = flat && m_projMat[i] == 0.0f;
  for (int i : {2, 6}) flat = flat && m_viewMat[i] == 0.0f;
  m_is2D = flat;
}

// The eye stands at z = -16000 with a depth range of 32000, so z from -16000 to 16000 is covered.
// The up vector carries the rotation: angle 0 gives (0, 1) and angle 90 gives (-1, 0).
void ViewCamera::BuildOrtho(float cx, float cy) {
  const float r = -m_angle * kCameraDegToRad;
  float view[16], projection[16];
  Matrix_BuildLookAt(view, cx, cy, -16000.0f, cx, cy, 0.0f, std::sin(r), std::cos(r), 0.0f);
  Matrix_BuildOrthographic(projection, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
  SetViewMat(view);
  SetProjMat(projection);
  m_dirty = false;
}

// The eye's distance from the z = 0 plane equals the view width, so the distance follows a change
// of width. A view of 1280 by 720 passes -0.5625 as the height term.
void ViewCamera::BuildPerspective(float cx, float cy) {
  const float r = -m_angle * kCameraDegToRad;
  float view[16], projection[16];
  Matrix_BuildLookAt(view, cx, cy, -m_viewWidth, cx, cy, 0.0f, std::sin(r), std::cos(r), 0.0f);
  Matrix_BuildPerspective(projection, 1.0f, -m_viewHeight / m_viewWidth, 1.0f, 32000.0f);
  SetViewMat(view);
  SetProjMat(projection);
  m_dirty = false;
}

// Replaces both matrices from the view rectangle and angle, so matrices set by hand are lost; only
// the kind of projection survives, read from element 11. A view at x 100 and 640 wide is centred
// on 420.
void ViewCamera::Rebuild() {
  const float cx = m_viewX + m_viewWidth / 2, cy = m_viewY + m_viewHeight / 2;
  if (m_projMat[11] == 0.0f)
    BuildOrtho(cx, cy);
  else
    BuildPerspective(cx, cy);
}

// A dirty camera is rebuilt here at the latest. GR_ViewFromMatrices gets the projection as stored,
// while the device gets a copy with y flipped.
void ViewCamera::Apply() {
  if (m_dirty) Rebuild();
  GR_ViewFromMatrices(m_viewMat, m_projMat, m_invViewMat, m_invViewProjMat);
  float device[16];
  std::memcpy(device, m_projMat, sizeof device);
  // These four elements form the column that yields clip y, so negating them turns the picture
  // over vertically; m_projMat keeps its sign.
  for (int i : {1, 5, 9, 13}) device[i] = -device[i];
  GR_SetMatrices(nullptr, m_viewMat, device);
}

// True means a script is set, not that it ran: a script index with no script instance still
// returns true. Update relies on this to leave following to the script.
bool ViewCamera::RunScript(const RValue* script) {
  if (script == nullptr) return false;
  const int32_t savedObject = Event_Current.object;
  Event_Current.object = m_id;
  // A destructor puts the previous object back on every way out, including the early returns.
  struct Restore {
    int32_t value;
    ~Restore() { Event_Current.object = value; }
  } restore{savedObject};
  CInstance* self = P().scriptInstance;
  if (RValue_Kind(script) == VALUE_OBJECT) {
    RValue result;
    RValue_InitReal(&result, 0.0);
    // The call works on its own copy, because script points into the camera and the script may
    // assign a new value to that very slot.
    RValue callee;
    RValue_CopyConstruct(&callee, script);
    Function_CallValue(self, &result, &callee, 0, nullptr);
    RValue_Free(&callee);
    RValue_Free(&result);
    return true;
  }
  const int32_t index = ZqrGI32(script, 0);
  if (index == -1) return false;
  if (self) {
    RValue result;
    RValue_InitReal(&result, 0.0);
    // Indices up to 99999 are shifted into the range from 100000: 5 runs as 100005, and 100005 is
    // passed on unchanged.
    Script_Run(index > 99999 ? index : index + 100000, self, self, 0, &result, nullptr);
    RValue_Free(&result);
  }
  return true;
}

// The first method value creates the proxy, which later ones reuse. It has to exist before the
// assignment, as it is pushed as the owner of the stored value.
void ViewCamera::StoreScript(RValue* slot, const RValue* v, const char* builtinName) {
  ScriptRef_Validate(v, builtinName);
  if (CameraIsMethod(v) && !m_proxy) m_proxy = new Camera_GCProxy(this);
  // Asked once and remembered, so that push and pop stay paired.
  const bool pushed = GC_IsEnabled();
  if (pushed) GCOwnerStack_Push(m_proxy);
  RValue_Assign(slot, v);
  if (pushed) GCOwnerStack_Pop(1);
}

void ViewCamera::SetBeginScript(const RValue* v) { StoreScript(&m_beginScript, v, "camera_set_begin_script"); }
void ViewCamera::SetEndScript(const RValue* v) { StoreScript(&m_endScript, v, "camera_set_end_script"); }
void ViewCamera::SetUpdateScript(const RValue* v) { StoreScript(&m_updateScript, v, "camera_set_update_script"); }

// Copies what the camera shows: matrices, view rectangle and angle. The id, target, speeds,
// borders and scripts remain this camera's own.
void ViewCamera::CopyFrom(const ViewCamera* o) {
  std::memcpy(m_projMat, o->m_projMat, sizeof m_projMat);
  std::memcpy(m_viewMat, o->m_viewMat, sizeof m_viewMat);
  std::memcpy(m_viewProjMat, o->m_viewProjMat, sizeof m_viewProjMat);
  std::memcpy(m_invProjMat, o->m_invProjMat, sizeof m_invProjMat);
  std::memcpy(m_invViewMat, o->m_invViewMat, sizeof m_invViewMat);
  std::memcpy(m_invViewProjMat, o->m_invViewProjMat, sizeof m_invViewProjMat);
  m_viewX = o->m_viewX;
  m_viewY = o->m_viewY;
  m_viewWidth = o->m_viewWidth;
  m_viewHeight = o->m_viewHeight;
  m_angle = o->m_angle;
}

// The getters return the matrices as last set; they do not rebuild a dirty camera.
void ViewCamera::GetViewMat(float out[16]) const { std::memcpy(out, m_viewMat, sizeof m_viewMat); }
void ViewCamera::GetProjMat(float out[16]) const { std::memcpy(out, m_projMat, sizeof m_projMat); }
void ViewCamera::GetViewProjMat(float out[16]) const { std::memcpy(out, m_viewProjMat, sizeof m_viewProjMat); }
void ViewCamera::GetInvViewProjMat(float out[16]) const { std::memcpy(out, m_invViewProjMat, sizeof m_invViewProjMat); }

namespace {

// The next position along one axis (follow, room clamp and speed limit).
float FollowAxis(float view, float size, float border, float speed, float target, bool hasRoom, int32_t roomSize) {
  // Picks the wanted position first, then limits it. With view 0, size 640, border 100 and target
  // 600, the target passes the far border at 540, so n is 60; a speed of 5 then allows only 5 this
  // time. A border of at least half the size leaves no free middle, so the target is centred.
  float n;
  if (2 * border >= size)
    n = target - size / 2;
  else if (view > target - border)
    n = target - border;
  else if (border + target > view + size)
    n = border + target - size;
  else
    n = view;
  n = std::max(0.0f, n);
  // Runs after the clamp to 0 and so wins over it: a view of 640 in a room of 500 ends at -140.
  if (hasRoom && n + size > float(roomSize)) n = float(roomSize) - size;
  // The speed limit comes last, so a view may take several updates to get back inside the room. A
  // negative speed means no limit and 0 holds the view still.
  if (speed >= 0.0f) {
    if (view > n && view - n > speed) n = view - speed;
    if (n > view && n - view > speed) n = view + speed;
  }
  return n;
}

}  // namespace

// An update script takes the place of following. Otherwise the view follows only if there is a
// target and the hook finds its position.
void ViewCamera::Update() {
  float tx = 0, ty = 0;
  if (!RunScript(&m_updateScript) && m_target >= 0 && Camera_Hooks.targetPosition &&
      Camera_Hooks.targetPosition(m_target, &tx, &ty)) {
    // Rounded down to whole units, also below zero: -0.5 becomes -1.
    const float fx = std::floor(tx), fy = std::floor(ty);
    int32_t roomWidth = 0, roomHeight = 0;
    const bool hasRoom = Camera_Hooks.roomSize && Camera_Hooks.roomSize(&roomWidth, &roomHeight);
    const float nx = FollowAxis(m_viewX, m_viewWidth, m_borderX, m_speedX, fx, hasRoom, roomWidth);
    const float ny = FollowAxis(m_viewY, m_viewHeight, m_borderY, m_speedY, fy, hasRoom, roomHeight);
    m_viewX = nx;
    m_viewY = ny;
    Rebuild();
  }
  // Following has already cleared the flag through Rebuild, so this catches a dirty camera that
  // did not follow.
  if (m_dirty) Rebuild();
}

// ---- saved games ---------------------------------------------------------------------------------

namespace {

// A double holds every int32_t exactly, so nothing is lost on the way through the RValue; the same
// is true of a float below.
void WriteS32(IBuffer* b, int32_t v) {
  RValue r;
  RValue_InitReal(&r, double(v));
  b->Write(BUFFER_S32, &r);
}

void WriteF32(IBuffer* b, float v) {
  RValue r;
  RValue_InitReal(&r, double(v));
  b->Write(BUFFER_F32, &r);
}

// A Read result of 0 means success; on failure *out keeps its old value.
bool ReadS32(IBuffer* b, int32_t* out) {
  RValue r;
  RValue_InitReal(&r, 0.0);
  if (b->Read(BUFFER_S32, &r) != 0) return false;
  *out = int32_t(RValue_AsReal(&r));
  return true;
}

bool ReadF32(IBuffer* b, float* out) {
  RValue r;
  RValue_InitReal(&r, 0.0);
  if (b->Read(BUFFER_F32, &r) != 0) return false;
  *out = float(RValue_AsReal(&r));
  return true;
}

// A method value has no number to save, so it is stored as -1 and the loaded camera has no script
// there. The range is checked before the cast because converting a double that does not fit is
// undefined; 7.9 is saved as 7.
int32_t ScriptForSave(const RValue* v) {
  if (RValue_Kind(v) == VALUE_OBJECT) return -1;
  const double d = RValue_AsReal(v);
  return std::isfinite(d) && d >= -2147483648.0 && d <= 2147483647.0 ? int32_t(d) : -1;
}

// Bytes of one present record: presence, id, six matrices, nine floats,
// target, three scripts, two flags.
constexpr int32_t kCameraRecordBytes = 4 + 4 + 6 * 16 * 4 + 9 * 4 + 4 + 3 * 4 + 2 * 4;

}  // namespace

// Field order and widths must match Read and kCameraRecordBytes. With the presence word, which
// CameraPool::Write puts in front, a record is 452 bytes.
void ViewCamera::Write(IBuffer* b) const {
  WriteS32(b, m_id);
  for (const float* m : {m_projMat, m_viewMat, m_viewProjMat, m_invProjMat, m_invViewMat, m_invViewProjMat})
    for (int i = 0; i < 16; ++i) WriteF32(b, m[i]);
  for (float v : {m_viewX, m_viewY, m_viewWidth, m_viewHeight, m_speedX, m_speedY, m_borderX, m_borderY, m_angle})
    WriteF32(b, v);
  WriteS32(b, m_target);
  for (const RValue* v : {&m_beginScript, &m_endScript, &m_updateScript}) WriteS32(b, ScriptForSave(v));
  WriteS32(b, m_is2D ? 1 : 0);
  WriteS32(b, m_dirty ? 1 : 0);
}

// The derived matrices are taken from the record, not recomputed. After a false return the camera
// is only partly filled and must be dropped, as Stage does.
bool ViewCamera::Read(IBuffer* b) {
  if (!ReadS32(b, &m_id)) return false;
  for (float* m : {m_projMat, m_viewMat, m_viewProjMat, m_invProjMat, m_invViewMat, m_invViewProjMat})
    for (int i = 0; i < 16; ++i)
      if (!ReadF32(b, &m[i])) return false;
  for (float* v :
       {&m_viewX, &m_viewY, &m_viewWidth, &m_viewHeight, &m_speedX, &m_speedY, &m_borderX, &m_borderY, &m_angle})
    if (!ReadF32(b, v)) return false;
  if (!ReadS32(b, &m_target)) return false;
  for (RValue* v : {&m_beginScript, &m_endScript, &m_updateScript}) {
    int32_t script = -1;
    if (!ReadS32(b, &script)) return false;
    RValue_SetReal(v, double(script));
  }
  int32_t is2D = 0, dirty = 0;
  if (!ReadS32(b, &is2D) || !ReadS32(b, &dirty)) return false;
  m_is2D = is2D != 0;
  m_dirty = dirty != 0;
  // These two flags are not in the record; cleared, they keep EndRoom from destroying a loaded
  // camera.
  m_roomCopy = m_keepAfterRoom = false;
  return true;
}

// ---- the pool ------------------------------------------------------------------------------------

namespace CameraPool {

ViewCamera* CreateCamera() {
  auto* camera = new ViewCamera();
  PlaceInFreeSlot(camera);
  return camera;
}

// Takes ownership of the camera. Slot -1 asks for any free slot; a given slot loses its present
// camera.
void AddCameraAt(ViewCamera* camera, int32_t slot) {
  if (slot == -1) {
    PlaceInFreeSlot(camera);
    return;
  }
  PoolState& p = P();
  const int32_t capacity = Capacity();
  // Grows to twice the capacity, or to 16 past the slot if that is not enough: from 4 slots, slot
  // 6 gives 8 and slot 20 gives 36.
  if (slot >= capacity) p.cameras.resize(size_t(slot >= 2 * capacity ? slot + 16 : 2 * capacity));
  // Goes through DestroyCamera, as just resetting the slot would leave the active, spare and view
  // pointers dangling.
  if (p.cameras[size_t(slot)]) DestroyCamera(slot);
  camera->m_id = slot;
  p.cameras[size_t(slot)].reset(camera);
}

// Tries the last slot found before scanning, and remembers a hit from the scan. -1 is the id of a
// camera without a slot and finds nothing.
int32_t IndexOf(int32_t id) {
  if (id == -1) return -1;
  PoolState& p = P();
  if (p.lastIndex >= 0 && p.lastIndex < Capacity() && p.cameras[size_t(p.lastIndex)] &&
      p.cameras[size_t(p.lastIndex)]->m_id == id)
    return p.lastIndex;
  for (int32_t i = 0; i < Capacity(); ++i) {
    if (p.cameras[size_t(i)] && p.cameras[size_t(i)]->m_id == id) {
      p.lastIndex = i;
      return i;
    }
  }
  return -1;
}

// Looks at the last camera found, then the nine view entries, and scans the table last, since the
// same few cameras are asked for repeatedly while drawing.
ViewCamera* GetCamera(int32_t id) {
  PoolState& p = P();
  if (p.lastIndex >= 0 && p.lastIndex < Capacity()) {
    ViewCamera* cached = p.cameras[size_t(p.lastIndex)].get();
    if (cached && cached->m_id == id) return cached;
  }
  for (ViewCamera* v : p.viewCameras)
    if (v && v->m_id == id) return v;
  if (id == -1) return nullptr;
  const int32_t slot = IndexOf(id);
  return slot >= 0 ? p.cameras[size_t(slot)].get() : nullptr;
}

// Does nothing for an unknown id. All borrowed pointers and the surfaces' references go before the
// camera is freed, and the views are looked up again after it, when it can no longer be found.
void DestroyCamera(int32_t id) {
  const int32_t slot = IndexOf(id);
  if (slot < 0) return;
  PoolState& p = P();
  ViewCamera* camera = p.cameras[size_t(slot)].get();
  if (p.active == camera) p.active = nullptr;
  if (p.spare == camera) p.spare = nullptr;
  for (ViewCamera*& v : p.viewCameras)
    if (v == camera) v = nullptr;
  Surface_ForgetCamera(id);
  p.cameras[size_t(slot)].reset();
  if (p.lastIndex == slot) p.lastIndex = -1;
  RefreshViewCameras();
}

ViewCamera* GetActiveCamera() { return P().active; }
// An id that names no camera clears the active camera too.
void SetActiveCamera(int32_t id) { P().active = id == -1 ? nullptr : GetCamera(id); }

// Created on first request; once destroyed, the next request makes a new one.
ViewCamera* GetSpareCamera() {
  if (!P().spare) P().spare = CreateCamera();
  return P().spare;
}

// Without a hook or a running room the entries stay as they are.
void RefreshViewCameras() {
  int32_t ids[8];
  if (!Camera_Hooks.roomViewCameras || !Camera_Hooks.roomViewCameras(ids)) return;
  PoolState& p = P();
  // Cleared first: a lookup must not answer from the entries being replaced.
  for (ViewCamera*& v : p.viewCameras) v = nullptr;
  // Results are collected here first because GetCamera itself reads viewCameras.
  ViewCamera* found[9];
  found[0] = p.defaultId == -1 ? nullptr : GetCamera(p.defaultId);
  for (int v = 0; v < 8; ++v) found[1 + v] = ids[v] == -1 ? nullptr : GetCamera(ids[v]);
  std::copy(std::begin(found), std::end(found), p.viewCameras);
}

ViewCamera* CloneCamera(int32_t id) {
  ViewCamera* source = GetCamera(id);
  if (!source) return nullptr;
  ViewCamera* c = CreateCamera();
  c->m_viewX = source->m_viewX;
  c->m_viewY = source->m_viewY;
  c->m_viewWidth = source->m_viewWidth;
  c->m_viewHeight = source->m_viewHeight;
  c->m_speedX = source->m_speedX;
  c->m_speedY = source->m_speedY;
  c->m_borderX = source->m_borderX;
  c->m_borderY = source->m_borderY;
  c->m_angle = source->m_angle;
  c->m_target = source->m_target;
  // The setters give the clone its own proxy for method values, and the matrix setters below
  // derive its products and inverses afresh.
  c->SetBeginScript(&source->m_beginScript);
  c->SetEndScript(&source->m_endScript);
  c->SetUpdateScript(&source->m_updateScript);
  c->SetViewMat(source->m_viewMat);
  c->SetProjMat(source->m_projMat);
  // Marks the clone for EndRoom, which destroys it unless m_keepAfterRoom is set.
  c->m_roomCopy = true;
  c->m_keepAfterRoom = source->m_keepAfterRoom;
  return c;
}

ViewCamera* CreateFromView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t borderX, int32_t borderY,
                           int32_t speedX, int32_t speedY, int32_t target) {
  ViewCamera* c = CreateCamera();
  c->m_viewX = float(x);
  c->m_viewY = float(y);
  c->m_viewWidth = float(width);
  c->m_viewHeight = float(height);
  c->m_borderX = float(borderX);
  c->m_borderY = float(borderY);
  c->m_speedX = float(speedX);
  c->m_speedY = float(speedY);
  c->m_angle = 0.0f;
  c->m_target = target;
  // The new camera's matrices are still identity, so they are built at once from the rectangle
  // just stored.
  c->BuildOrtho(c->m_viewX + c->m_viewWidth / 2, c->m_viewY + c->m_viewHeight / 2);
  return c;
}

// The script instance is the self of camera scripts. It is made once and reused until EndRoom or
// Clear releases it.
void BeginRoom() {
  if (!P().scriptInstance) {
    P().scriptInstance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    if (GC_IsEnabled()) GlobalContainer_Add(P().scriptInstance);
  }
  RefreshViewCameras();
}

void EndRoom() {
  ReleaseScriptInstance();
  PoolState& p = P();
  // Slots below searchStart are passed over, so room copies there survive.
  for (int32_t i = std::max(p.searchStart, 0); i < Capacity(); ++i) {
    ViewCamera* c = p.cameras[size_t(i)].get();
    if (c && c->m_roomCopy && !c->m_keepAfterRoom) DestroyCamera(c->m_id);
  }
  // Must follow the loop, because each DestroyCamera may fill these entries again.
  for (ViewCamera*& v : p.viewCameras) v = nullptr;
}

// Empties the slots but keeps their number, searchStart and the default id. Borrowed pointers are
// cleared first, and the views are not refreshed for each camera as DestroyCamera would do.
void Clear() {
  PoolState& p = P();
  p.active = nullptr;
  p.spare = nullptr;
  for (ViewCamera*& v : p.viewCameras) v = nullptr;
  for (auto& c : p.cameras) {
    if (c) Surface_ForgetCamera(c->m_id);
    c.reset();
  }
  ReleaseScriptInstance();
  p.lastIndex = -1;
}

// Empty slots are written as a single 0 word, so the slot count still matches the words that
// follow.
void Write(IBuffer* buffer) {
  WriteS32(buffer, Capacity());
  for (const auto& c : P().cameras) {
    WriteS32(buffer, c ? 1 : 0);
    if (c) c->Write(buffer);
  }
}

// Owns cameras that are not in the table yet, so deleting the stage frees those not handed over.
struct StagedCameras {
  std::vector<std::unique_ptr<ViewCamera>> cameras;
};

// Touches only the buffer and its own stage, never the table. Each error return frees the cameras
// read so far through the unique_ptr.
StagedCameras* Stage(IBuffer* buffer, const char** error) {
  const char* ignored = nullptr;
  if (error == nullptr) error = &ignored;
  int32_t count = 0;
  if (!ReadS32(buffer, &count)) {
    *error = "camera block: missing slot count";
    return nullptr;
  }
  // Every slot takes at least its 4-byte presence word.
  const int64_t remaining = int64_t(buffer->size) - buffer->position;
  // Multiplied in 64 bits, since a large count times 4 would overflow int32_t. A count of 1000
  // needs at least 4000 bytes left.
  if (count < 0 || int64_t(count) * 4 > remaining) {
    *error = "camera block: slot count out of range";
    return nullptr;
  }
  auto staged = std::make_unique<StagedCameras>();
  for (int32_t i = 0; i < count; ++i) {
    int32_t present = 0;
    if (!ReadS32(buffer, &present)) {
      *error = "camera block: truncated";
      return nullptr;
    }
    if (present == 0) continue;
    // The presence word has already been read, so 448 of the 452 bytes must remain.
    if (int64_t(buffer->size) - buffer->position < kCameraRecordBytes - 4) {
      *error = "camera block: truncated camera record";
      return nullptr;
    }
    auto camera = std::make_unique<ViewCamera>();
    if (!camera->Read(buffer)) {
      *error = "camera block: truncated camera record";
      return nullptr;
    }
    // Bounding ids by the slot count keeps AddCameraAt from growing the table far beyond what was
    // saved. -1 is let through and gets a free slot.
    if (camera->m_id < -1 || camera->m_id >= count) {
      *error = "camera block: camera id out of range";
      return nullptr;
    }
    staged->cameras.push_back(std::move(camera));
  }
  return staged.release();
}

// Empties the table through DestroyCamera, then puts each camera at its saved id. If two share an
// id, the later one replaces the earlier.
void ApplyStaged(StagedCameras* staged) {
  PoolState& p = P();
  for (int32_t i = 0; i < Capacity(); ++i)
    if (p.cameras[size_t(i)]) DestroyCamera(p.cameras[size_t(i)]->m_id);
  for (auto& camera : staged->cameras) {
    // Released from the stage first, because AddCameraAt takes ownership and two owners would free
    // the camera twice.
    ViewCamera* c = camera.release();
    AddCameraAt(c, c->m_id);
  }
  delete staged;
}

void DiscardStaged(StagedCameras* staged) { delete staged; }

// A refused block leaves the cameras unchanged, though the buffer's read position may have moved.
bool Read(IBuffer* buffer, const char** error) {
  StagedCameras* staged = Stage(buffer, error);
  if (staged == nullptr) return false;
  ApplyStaged(staged);
  return true;
}

// The leading :: reaches the file's own helper; without it this function would call itself.
int32_t Capacity() { return ::Capacity(); }
void SetSearchStart(int32_t slot) { P().searchStart = slot; }
int32_t LastIndex() { return P().lastIndex; }
CInstance* ScriptInstance() { return P().scriptInstance; }

void ResetForTests() {
  Clear();
  PoolState& p = P();
  // Clear keeps the slots, so the table is cut back here to its single starting slot.
  p.cameras.clear();
  p.cameras.resize(1);
  p.searchStart = 0;
  p.defaultId = -1;
}

}  // namespace CameraPool

int32_t Camera_DefaultId() { return P().defaultId; }
// Only stores the id; view entry 0 follows at the next RefreshViewCameras.
void Camera_SetDefaultId(int32_t id) { P().defaultId = id; }
