// The camera table's connections. Only hooks that are still empty are filled
// for the room's services, so a test that installed fakes keeps them.
#include "engine/graphics/CameraRegister.h"

#include "engine/data/GameSave.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/View.h"
#include "engine/object/ObjectType.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

namespace {

// Accepts null so that a failed lookup can be passed straight in. Either flag alone, destroyed or
// deactivated, rules the instance out as something to follow.
bool CameraInstanceUsable(const CInstance* instance) {
  return instance && (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) == 0;
}

// Finds the point a camera should follow. Numbers from 100000 up are instance ids and lower ones
// are object indices: 100005 means that one instance, while 12 means the first usable instance of
// object 12. On failure x and y are left unwritten, so the caller must check the return value
// before using them.
bool CameraTargetPosition(int32_t target, float* x, float* y) {
  const CInstance* found = nullptr;
  if (target >= 100000) {
    const CInstance* instance = Instance_Find(target);
    if (CameraInstanceUsable(instance)) found = instance;
  } else if (const CObjectType* object = Object_Get(target)) {
    // The walk ends at the first usable instance. Destroyed or deactivated ones are passed over,
    // so the camera moves on to another instance of the object when its current one goes away.
    for (const ObjectInstanceNode* n = object->m_allInstances.head; n && !found; n = n->next)
      if (CameraInstanceUsable(n->instance)) found = n->instance;
  }
  if (!found) return false;
  *x = found->m_x;
  *y = found->m_y;
  return true;
}

bool CameraRoomSize(int32_t* width, int32_t* height) {
  const CRoom* room = Room_Current();
  // Without a current room the outputs stay untouched and false tells the caller not to read them.
  if (!room) return false;
  *width = room->width;
  *height = room->height;
  return true;
}

// Copies the camera id of each of the room's eight views; the caller's array must have room for
// all eight.
bool CameraRoomViews(int32_t cameras[8]) {
  const CRoom* room = Room_Current();
  if (!room) return false;
  for (int v = 0; v < 8; ++v) cameras[v] = room->views[v].camera;
  return true;
}

// ---- the surface stack's camera services ----

int32_t SurfaceActiveCamera(float view[5], float viewMatrix[16], float projMatrix[16]) {
  // Captures everything needed to put the active camera back later. The five view entries are x,
  // y, width, height and angle, in the order that SurfaceViewToActive reads them. With no active
  // camera it returns -1 and leaves all three arrays unwritten.
  const ViewCamera* c = CameraPool::GetActiveCamera();
  if (!c) return -1;
  view[0] = c->GetViewX();
  view[1] = c->GetViewY();
  view[2] = c->GetViewWidth();
  view[3] = c->GetViewHeight();
  view[4] = c->GetViewAngle();
  c->GetViewMat(viewMatrix);
  c->GetProjMat(projMatrix);
  return c->GetID();
}

bool SurfaceCameraExists(int32_t id) { return CameraPool::GetCamera(id) != nullptr; }

// Counterpart of SurfaceActiveCamera. The camera is selected first and then fetched again through
// the pool, so an id that leaves nothing active ends here quietly. The saved matrices must be in
// place before Apply, which is what puts them into effect.
void SurfaceRestoreCamera(int32_t id, const float viewMatrix[16], const float projMatrix[16]) {
  CameraPool::SetActiveCamera(id);
  ViewCamera* c = CameraPool::GetActiveCamera();
  if (!c) return;
  c->SetViewMat(viewMatrix);
  c->SetProjMat(projMatrix);
  c->Apply();
}

void SurfaceApplyActive(const float* viewMatrix, const float* projMatrix) {
  ViewCamera* c = CameraPool::GetActiveCamera();
  if (!c) return;
  // A null matrix means "keep the camera's own", so a caller can replace one, both or neither.
  // Apply runs in each case.
  if (viewMatrix) c->SetViewMat(viewMatrix);
  if (projMatrix) c->SetProjMat(projMatrix);
  c->Apply();
}

// Fits the default camera to the given rectangle. Its matrices are rebuilt at once, but the camera
// is neither made active nor applied here.
void SurfaceDefaultCameraView(float x, float y, float width, float height, float angle) {
  ViewCamera* c = CameraPool::GetCamera(Camera_DefaultId());
  if (!c) return;
  c->SetViewX(x);
  c->SetViewY(y);
  c->SetViewWidth(width);
  c->SetViewHeight(height);
  c->SetViewAngle(angle);
  c->Rebuild();
}

// Without the room renderer's view set-up: the active camera is rebuilt
// around the saved rectangle; with no camera the 2D view is set directly.
void SurfaceViewToActive(const float view[5]) {
  ViewCamera* c = CameraPool::GetActiveCamera();
  if (!c) {
    GR_SetView(view[0], view[1], view[2], view[3], view[4]);
    return;
  }
  // The entries follow the x, y, width, height, angle order of SurfaceActiveCamera. The rebuild
  // comes last, because the matrices are derived from all five values.
  c->SetViewX(view[0]);
  c->SetViewY(view[1]);
  c->SetViewWidth(view[2]);
  c->SetViewHeight(view[3]);
  c->SetViewAngle(view[4]);
  c->Rebuild();
}

// ---- the room's camera services ----

int32_t RoomCameraFromView(const RoomView* v) {
  // The view's rectangle is cut to whole numbers before the camera is made: an x of 10.75 becomes
  // 10 and one of -10.75 becomes -10. Borders, speeds and the followed object are passed on
  // without a cast.
  return CameraPool::CreateFromView(int32_t(v->xview), int32_t(v->yview), int32_t(v->wview), int32_t(v->hview),
                                    v->hborder, v->vborder, v->hspeed, v->vspeed, v->object)
      ->GetID();
}

int32_t RoomCameraClone(int32_t id) {
  // A clone that could not be made is reported as -1, the same "no camera" value that the script
  // functions use.
  const ViewCamera* c = CameraPool::CloneCamera(id);
  return c ? c->GetID() : -1;
}

void RoomCameraClearCopy(int32_t id) {
  // Clears the mark that ties the camera to a room copy; an id without a camera is ignored.
  if (ViewCamera* c = CameraPool::GetCamera(id)) c->m_roomCopy = false;
}

void CameraDataReset() { CameraPool::Clear(); }
// The new camera's id is recorded as the default in the same step. This has to run after
// CameraDataReset, since clearing the table would remove the camera again.
void CameraCreateDefault() { Camera_SetDefaultId(CameraPool::CreateCamera()->GetID()); }

}  // namespace

void Camera_Register() {
  // A second call returns before it touches a hook, so whatever was installed after the first call
  // stays in place.
  static bool registered = false;
  if (registered) return;
  registered = true;
  // Gives the camera code its view of instances and rooms through function pointers.
  Camera_Hooks.targetPosition = CameraTargetPosition;
  // The camera table is a section of saved games, staged like the others.
  GameSave_Hooks.cameras = {
      [](IBuffer* buffer) { CameraPool::Write(buffer); },
      [](IBuffer* buffer) -> void* { return CameraPool::Stage(buffer, nullptr); },
      [](void* staged) { CameraPool::ApplyStaged(static_cast<CameraPool::StagedCameras*>(staged)); },
      [](void* staged) { CameraPool::DiscardStaged(static_cast<CameraPool::StagedCameras*>(staged)); }};
  Camera_Hooks.roomSize = CameraRoomSize;
  Camera_Hooks.roomViewCameras = CameraRoomViews;

  // These surface hooks are assigned unconditionally and replace earlier ones. The single
  // exception is applyViewToActiveCamera, where an implementation that is already present wins
  // over the plain one defined above.
  Surface_Hooks.activeCamera = SurfaceActiveCamera;
  Surface_Hooks.cameraExists = SurfaceCameraExists;
  Surface_Hooks.defaultCamera = Camera_DefaultId;
  Surface_Hooks.restoreCamera = SurfaceRestoreCamera;
  Surface_Hooks.applyActiveCamera = SurfaceApplyActive;
  Surface_Hooks.setDefaultCameraView = SurfaceDefaultCameraView;
  if (!Surface_Hooks.applyViewToActiveCamera) Surface_Hooks.applyViewToActiveCamera = SurfaceViewToActive;

  RoomServiceHooks& r = RoomService_Hooks;
  if (!r.cameraCreateFromView) r.cameraCreateFromView = RoomCameraFromView;
  if (!r.cameraClone) r.cameraClone = RoomCameraClone;
  if (!r.cameraExists) r.cameraExists = SurfaceCameraExists;
  if (!r.cameraClearRoomCopy) r.cameraClearRoomCopy = RoomCameraClearCopy;
  // Reads the pool's last index at the moment the room code calls the hook, not now during
  // registration.
  if (!r.cameraSetSearchStart) r.cameraSetSearchStart = [] { CameraPool::SetSearchStart(CameraPool::LastIndex()); };
  if (!r.activeCamera)
    r.activeCamera = [] {
      const ViewCamera* c = CameraPool::GetActiveCamera();
      return c ? c->GetID() : -1;
    };
  if (!r.setActiveCamera) r.setActiveCamera = CameraPool::SetActiveCamera;
  if (!r.cameraBeginAndApply)
    r.cameraBeginAndApply = [](int32_t id) {
      if (ViewCamera* c = CameraPool::GetCamera(id)) {
        // The begin script runs before Apply, so changes it makes to the camera are part of what
        // gets applied.
        c->RunBeginScript();
        c->Apply();
      }
    };
  BuiltinGroup_Install(BUILTIN_GROUP_CAMERA, &Camera_RegisterBuiltins);
  // Room changes: a persistent room keeps its view cameras, the others go
  // at room end; a room start refreshes the view cameras.
  RoomSwitchHooks& sw = RoomSwitch_Hooks;
  // Keeping cameras over a room change takes two steps: the cameras to keep are marked first, then
  // the unmarked ones are freed. Marking after the free would come too late.
  if (!sw.cameraMarkPersistent)
    sw.cameraMarkPersistent = [](int32_t id) {
      if (ViewCamera* c = CameraPool::GetCamera(id)) c->m_keepAfterRoom = true;
    };
  if (!sw.camerasFreeUnkept) sw.camerasFreeUnkept = &CameraPool::EndRoom;
  if (!sw.camerasRoomStart) sw.camerasRoomStart = &CameraPool::BeginRoom;
  // Reset and default creation are separate hooks, so the loader can place its other steps between
  // them; the reset has to come first.
  GameData_Hooks.cameraManagerReset = CameraDataReset;
  GameData_Hooks.cameraCreateDefault = CameraCreateDefault;
}
