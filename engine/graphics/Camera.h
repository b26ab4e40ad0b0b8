// Cameras: the view and projection through which a room view, a layer or a
// surface is drawn, kept in one table (CameraPool) and known by their slot.
// Invariants: a camera's derived matrices (view x projection and the three
// inverses) always belong to its view and projection, because they are only
// set together in SetViewMat / SetProjMat; a camera holding a method value in
// a script has a proxy in the global object container whose mark reaches
// those values, so the collector never frees a script a camera still names.
// The table lives in graphics rather than in the room area: applying a camera
// is matrix and device work, and graphics may read the room it follows; the
// room reaches it through its service hooks, which Camera_Register fills.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"

class CInstance;
class IBuffer;
class ViewCamera;

class Camera_GCProxy : public ZqrObjectBase {
 public:
  explicit Camera_GCProxy(ViewCamera* camera);
  ~Camera_GCProxy() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;
  ViewCamera* m_camera;  // null once the camera is gone
};

class ViewCamera {
 public:
  ViewCamera();
  ~ViewCamera();
  ViewCamera(const ViewCamera&) = delete;
  ViewCamera& operator=(const ViewCamera&) = delete;

  void SetViewMat(const float m[16]);
  void SetProjMat(const float m[16]);
  void UpdateIs2D();
  void BuildOrtho(float cx, float cy);
  void BuildPerspective(float cx, float cy);
  void Rebuild();
  void Apply();
  void Update();
  bool RunScript(const RValue* script);
  bool RunBeginScript() { return RunScript(&m_beginScript); }
  bool RunEndScript() { return RunScript(&m_endScript); }
  void SetBeginScript(const RValue* v);
  void SetEndScript(const RValue* v);
  void SetUpdateScript(const RValue* v);
  void CopyFrom(const ViewCamera* other);
  void Write(IBuffer* buffer) const;
  // False when the buffer ends before the record does.
  bool Read(IBuffer* buffer);

  int32_t GetID() const { return m_id; }
  float GetViewX() const { return m_viewX; }
  float GetViewY() const { return m_viewY; }
  float GetViewWidth() const { return m_viewWidth; }
  float GetViewHeight() const { return m_viewHeight; }
  float GetViewAngle() const { return m_angle; }
  bool Is2D() const { return m_is2D; }
  bool IsDirty() const { return m_dirty; }
  void GetViewMat(float out[16]) const;
  void GetProjMat(float out[16]) const;
  void GetViewProjMat(float out[16]) const;
  void GetInvViewProjMat(float out[16]) const;
  void SetViewX(float v) { m_viewX = v; }
  void SetViewY(float v) { m_viewY = v; }
  void SetViewWidth(float v) { m_viewWidth = v; }
  void SetViewHeight(float v) { m_viewHeight = v; }
  void SetViewAngle(float v) { m_angle = v; }

  Camera_GCProxy* m_proxy = nullptr;
  float m_projMat[16];
  float m_viewMat[16];
  float m_viewProjMat[16];
  float m_invProjMat[16];
  float m_invViewMat[16];
  float m_invViewProjMat[16];
  float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
  float m_speedX = 0, m_speedY = 0, m_borderX = 0, m_borderY = 0;
  float m_angle = 0;
  int32_t m_target = -1;
  int32_t m_id = -1;
  RValue m_beginScript;
  RValue m_endScript;
  RValue m_updateScript;
  bool m_is2D = true;
  bool m_dirty = false;
  bool m_roomCopy = false;
  bool m_keepAfterRoom = false;

 private:
  void StoreScript(RValue* slot, const RValue* v, const char* builtinName);
  void UpdateDerived();
};

// What the camera code needs of areas it may not call directly or that tests
// replace. Every entry may be null.
struct CameraHooks {
  // The follow target's position: the first active instance of an object
  // (0 ... 99,999) or the instance of an id (100,000 and above); false when none.
  bool (*targetPosition)(int32_t target, float* x, float* y);
  // The running room's size and the camera ids of its eight views; false without a room.
  bool (*roomSize)(int32_t* width, int32_t* height);
  bool (*roomViewCameras)(int32_t cameras[8]);
};
extern CameraHooks Camera_Hooks;

namespace CameraPool {
ViewCamera* CreateCamera();
void AddCameraAt(ViewCamera* camera, int32_t slot);
int32_t IndexOf(int32_t id);
ViewCamera* GetCamera(int32_t id);
void DestroyCamera(int32_t id);
ViewCamera* GetActiveCamera();
void SetActiveCamera(int32_t id);
ViewCamera* GetSpareCamera();
void RefreshViewCameras();
ViewCamera* CloneCamera(int32_t id);
ViewCamera* CreateFromView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t borderX, int32_t borderY,
                           int32_t speedX, int32_t speedY, int32_t target);
void BeginRoom();
void EndRoom();
void Clear();
void Write(IBuffer* buffer);
// Refuses (false, with the reason in *error) a block whose slot count or ids
// are negative or larger than the rest of the buffer can describe; nothing
// is changed then.
bool Read(IBuffer* buffer, const char** error);
// Read in two steps, for a saved game that is read whole before anything is
// applied: Stage reads (null, with the reason, when Read would refuse);
// ApplyStaged replaces the table and DiscardStaged drops the cameras read.
// Both take the stage over.
struct StagedCameras;
StagedCameras* Stage(IBuffer* buffer, const char** error);
void ApplyStaged(StagedCameras* staged);
void DiscardStaged(StagedCameras* staged);
int32_t Capacity();
void SetSearchStart(int32_t slot);
int32_t LastIndex();
CInstance* ScriptInstance();
// Every camera destroyed and the pool back to its start; for tests.
void ResetForTests();
}  // namespace CameraPool

int32_t Camera_DefaultId();
void Camera_SetDefaultId(int32_t id);
