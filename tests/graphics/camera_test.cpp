// Cameras and the camera table: matrices as built and applied, following a
// target, slot reuse and destruction, and the saved-game block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/GameSave.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Transforms.h"
#include "engine/object/EventDispatch.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "tests/graphics/fakes.h"

namespace camera_test {

namespace {

// Static members, because CameraTestScript is a plain function with no other way to reach a test.
// -99 is neither a camera id nor the -1 of an empty event, so a script that never ran can't pass
// for one that did.
struct ScriptCalls {
  static inline int calls = 0;
  static inline int32_t eventObject = -99;
};

// Used as the body of a method value. It copies Event_Current.object while the call is running,
// since the test expects the old value to be back once Update returns.
RValue* CameraTestScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  ++ScriptCalls::calls;
  ScriptCalls::eventObject = Event_Current.object;
  return result;
}

// The values that the two hooks installed in SetUp hand out. SetUp resets only present and room;
// the position and the room size keep what an earlier test left, so a test that depends on them
// has to set them first.
struct FollowFake {
  static inline bool present = true;
  static inline float x = 0, y = 0;
  static inline bool room = false;
  static inline int32_t roomWidth = 0, roomHeight = 0;
};

class CameraTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    m_saved = Camera_Hooks;
    CameraPool::ResetForTests();
    FollowFake::present = true;
    FollowFake::room = false;
    // All hooks are cleared before two are filled in, so nothing installed by the program or
    // another test can take part. TearDown puts the saved set back.
    Camera_Hooks = CameraHooks{};
    Camera_Hooks.targetPosition = [](int32_t, float* x, float* y) {
      *x = FollowFake::x;
      *y = FollowFake::y;
      return FollowFake::present;
    };
    Camera_Hooks.roomSize = [](int32_t* w, int32_t* h) {
      *w = FollowFake::roomWidth;
      *h = FollowFake::roomHeight;
      return FollowFake::room;
    };
  }
  void TearDown() override {
    CameraPool::ResetForTests();
    Camera_Hooks = m_saved;
    GraphicsFixture::TearDown();
  }
  // In a 4x4 matrix stored as 16 floats the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  // The comparison is exact, so it suits matrices that were set to identity, not computed ones.
  static bool IsIdentity(const float m[16]) {
    for (int i = 0; i < 16; ++i)
      if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
  }

 private:
  CameraHooks m_saved{};
};

TEST_F(CameraTest, NewCameraIsIdentityAndApplyFlipsY) {
  ASSERT_TRUE(GR_D3D_Init(1, 320, 200, 0));
  ViewCamera* c = CameraPool::CreateCamera();
  EXPECT_EQ(c->GetID(), 0);
  float m[16];
  c->GetViewMat(m);
  EXPECT_TRUE(IsIdentity(m));
  c->GetProjMat(m);
  EXPECT_TRUE(IsIdentity(m));
  c->GetInvViewProjMat(m);
  EXPECT_TRUE(IsIdentity(m));
  EXPECT_TRUE(c->Is2D());
  c->Apply();
  float projection[16];
  GR_GetMatrix(kMatrix_Projection, projection);
  // Element 5 is the Y scale. The camera keeps +1 there, as GetProjMat showed above, and only the
  // matrix handed to the device is negated.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(projection[i], i == 5 ? -1.0f : (i % 5 == 0 ? 1.0f : 0.0f)) << i;
}

TEST_F(CameraTest, ViewCameraLooksAtTheCentreFromFarAway) {
  ASSERT_TRUE(GR_D3D_Init(1, 320, 200, 0));
  ViewCamera* c = CameraPool::CreateFromView(0, 0, 320, 180, 0, 0, -1, -1, -1);
  float inverseView[16];
  std::copy(c->m_invViewMat, c->m_invViewMat + 16, inverseView);
  // Elements 12 to 14 of the inverse view are the camera's position: 0 + 320 / 2 = 160 and 0 + 180
  // / 2 = 90. Floats near 16000 are about 0.001 apart, hence the wider tolerance on the depth.
  EXPECT_NEAR(inverseView[12], 160.0f, 1e-3f);
  EXPECT_NEAR(inverseView[13], 90.0f, 1e-3f);
  EXPECT_NEAR(inverseView[14], -16000.0f, 1e-1f);
  float m[16];
  c->GetProjMat(m);
  EXPECT_FLOAT_EQ(m[5], 2.0f / 180.0f);
  // Element 11 tells the two projections apart: 0 for orthographic, 1 for perspective. The checks
  // below rely on it to see which kind a rebuild produced.
  EXPECT_EQ(m[11], 0.0f);
  c->Apply();
  GR_GetMatrix(kMatrix_Projection, m);
  EXPECT_FLOAT_EQ(m[5], -2.0f / 180.0f);

  // Perspective stays perspective when the view moves; orthographic too.
  c->BuildPerspective(160, 90);
  c->GetProjMat(m);
  EXPECT_EQ(m[11], 1.0f);
  EXPECT_FALSE(c->Is2D());
  c->SetViewX(50);
  // Marked by hand so that Apply rebuilds whatever the setter does about the mark. The new centre
  // is 50 + 320 / 2 = 210, and Apply clears the mark again.
  c->m_dirty = true;
  c->Apply();
  c->GetProjMat(m);
  EXPECT_EQ(m[11], 1.0f);
  EXPECT_NEAR(c->m_invViewMat[12], 210.0f, 1e-3f);
  EXPECT_FALSE(c->IsDirty());

  // A camera with no size rebuilds to an identity projection.
  ViewCamera* empty = CameraPool::CreateCamera();
  empty->SetViewX(10);
  empty->m_dirty = true;
  empty->Apply();
  empty->GetProjMat(m);
  EXPECT_TRUE(IsIdentity(m));
}

TEST_F(CameraTest, FollowTable) {
  // Past the right border the view moves to target + border - width: 195 + 10 - 100 = 105. Past
  // the left it is target - border: 105 - 10 = 95. Speed 7 cuts the jump from 100 to 310 down to
  // 107. A room of 300 limits the view to 300 - 100 = 200. In a room narrower than the view that
  // limit is 60 - 100 = -40, and it wins over the limit at 0.
  struct Case {
    const char* name;
    float viewX, width, border, speed, targetX;
    bool room;
    int32_t roomWidth;
    float want;
  } cases[] = {
      {"border half the view centres", 0, 100, 50, -1, 300.7f, false, 0, 250},
      {"inside the borders stays", 100, 100, 10, -1, 150, false, 0, 100},
      {"past the right border", 100, 100, 10, -1, 195, false, 0, 105},
      {"past the left border", 100, 100, 10, -1, 105, false, 0, 95},
      {"never left of 0", 100, 100, 10, -1, 5, false, 0, 0},
      {"speed 0 never moves", 100, 100, 10, 0, 400, false, 0, 100},
      {"speed limits the step", 100, 100, 10, 7, 400, false, 0, 107},
      {"speed -1 jumps", 100, 100, 10, -1, 400, false, 0, 310},
      {"room clamp", 100, 100, 10, -1, 400, true, 300, 200},
      {"view wider than the room", 0, 100, 50, -1, 20, true, 60, -40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewCamera* camera = CameraPool::CreateCamera();
    camera->m_viewX = c.viewX;
    camera->m_viewY = 0;
    camera->m_viewWidth = c.width;
    camera->m_viewHeight = 100;
    camera->m_borderX = c.border;
    // The vertical axis is kept out of the way: a target at y 50 lies inside a view from 0 to 100
    // with no border, so only x is under test.
    camera->m_borderY = 0;
    camera->m_speedX = c.speed;
    camera->m_speedY = -1;
    camera->m_target = 100001;
    FollowFake::x = c.targetX;
    FollowFake::y = 50;
    FollowFake::room = c.room;
    FollowFake::roomWidth = c.roomWidth;
    FollowFake::roomHeight = 1000;
    camera->Update();
    EXPECT_FLOAT_EQ(camera->GetViewX(), c.want);
    // Each row gets its own camera and gives it back, so no speed, border or position carries over
    // to the next row.
    CameraPool::DestroyCamera(camera->GetID());
  }
  // An update script replaces the follow.
  ViewCamera* scripted = CameraPool::CreateCamera();
  scripted->m_viewWidth = 100;
  scripted->m_viewHeight = 100;
  scripted->m_target = 100001;
  FollowFake::room = false;
  FollowFake::x = 500;
  RValue script;
  RValue_InitReal(&script, 100005.0);
  scripted->SetUpdateScript(&script);
  // The target at 500 lies far outside the 100 wide view, so an x still at 0 shows that the follow
  // was skipped.
  scripted->Update();
  EXPECT_EQ(scripted->GetViewX(), 0.0f);
}

TEST_F(CameraTest, SlotsAreReusedLowestFirstAndDestroyClearsActive) {
  for (int i = 0; i < 5; ++i) CameraPool::CreateCamera();
  EXPECT_GE(CameraPool::Capacity(), 5);
  CameraPool::SetActiveCamera(3);
  EXPECT_EQ(CameraPool::GetActiveCamera()->GetID(), 3);
  CameraPool::DestroyCamera(3);
  CameraPool::DestroyCamera(1);
  EXPECT_EQ(CameraPool::GetActiveCamera(), nullptr);
  EXPECT_EQ(CameraPool::GetCamera(3), nullptr);
  EXPECT_EQ(CameraPool::IndexOf(3), -1);
  // Slot 3 was freed before slot 1, yet 1 is handed out first: the lowest free slot is taken, not
  // the one that has been free longest.
  EXPECT_EQ(CameraPool::CreateCamera()->GetID(), 1);
  EXPECT_EQ(CameraPool::CreateCamera()->GetID(), 3);
  CameraPool::DestroyCamera(77);  // no camera: nothing
  CameraPool::SetActiveCamera(77);
  EXPECT_EQ(CameraPool::GetActiveCamera(), nullptr);

  // A slot far past the capacity grows the table to slot + 16.
  ViewCamera* far = new ViewCamera();
  // Worked out from the current capacity, so the slot is out of range whatever size the table has
  // grown to. With a capacity of 8 it would be 21, and the table would then grow to 37.
  const int32_t slot = CameraPool::Capacity() * 2 + 5;
  CameraPool::AddCameraAt(far, slot);
  EXPECT_EQ(CameraPool::Capacity(), slot + 16);
  EXPECT_EQ(CameraPool::GetCamera(slot), far);
}

TEST_F(CameraTest, SaveBlockRoundTripAndDamagedBlocks) {
  CameraPool::CreateCamera();  // slot 0, destroyed below
  CameraPool::CreateCamera();
  CameraPool::CreateCamera();
  ViewCamera* kept = CameraPool::CreateCamera();  // slot 3
  kept->m_viewX = 12.5f;
  kept->m_target = 100007;
  RValue script;
  RValue_InitReal(&script, 100003.0);
  kept->SetBeginScript(&script);
  // Only slot 3 stays in use, with free slots below it. A read that filled the lowest free slot
  // would bring the camera back as 0 and fail the checks on ids.
  CameraPool::DestroyCamera(0);
  CameraPool::DestroyCamera(1);
  CameraPool::DestroyCamera(2);

  IBuffer buffer(16, BUFFER_GROW, 1);
  CameraPool::Write(&buffer);
  // Kept to check that Read consumes exactly what Write produced; anything stored after the block
  // would otherwise be read from the wrong place.
  const int32_t end = buffer.position;

  // Whatever exists before the read is replaced.
  CameraPool::ResetForTests();
  for (int i = 0; i < 6; ++i) CameraPool::CreateCamera();
  buffer.Seek(0, 0);
  const char* error = nullptr;
  ASSERT_TRUE(CameraPool::Read(&buffer, &error));
  EXPECT_EQ(buffer.position, end);
  for (int32_t id : {0, 1, 2, 4, 5}) EXPECT_EQ(CameraPool::GetCamera(id), nullptr) << id;
  ViewCamera* read = CameraPool::GetCamera(3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_viewX, 12.5f);
  EXPECT_EQ(read->m_target, 100007);
  EXPECT_EQ(RValue_AsReal(&read->m_beginScript), 100003.0);
  EXPECT_FALSE(read->m_roomCopy);

  // Damaged blocks fail before the table changes.
  struct Case {
    const char* name;
    // The leading 1 is the slot count and the third word the id, so only id 0 would fit and both 5
    // and -7 fall outside.
    std::vector<int32_t> words;
  } cases[] = {
      {"negative count", {-1}},        {"count beyond the buffer", {1000000}},
      {"truncated record", {1, 1, 0}}, {"id beyond the slot count", {1, 1, 5}},
      {"negative id", {1, 1, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IBuffer bad(16, BUFFER_GROW, 1);
    for (size_t i = 0; i < c.words.size(); ++i) {
      RValue v;
      RValue_InitReal(&v, double(c.words[i]));
      bad.Write(BUFFER_S32, &v);
      // A full record after the id, so that only the id is wrong.
      if (c.words.size() == 3 && i == 2 && std::string(c.name) != "truncated record")
        for (int k = 0; k < 96 + 9; ++k) bad.Write(BUFFER_F32, &v), (void)k;
      // The filler repeats the id's value, as only its size matters: 105 floats and 6 integers,
      // four bytes each, make 444 bytes after the id.
      if (c.words.size() == 3 && i == 2 && std::string(c.name) != "truncated record")
        for (int k = 0; k < 6; ++k) bad.Write(BUFFER_S32, &v), (void)k;
    }
    bad.Seek(0, 0);
    const char* why = nullptr;
    EXPECT_FALSE(CameraPool::Read(&bad, &why));
    EXPECT_NE(why, nullptr);
    // Camera 3 came from the good read above, so finding it here means the failed read left the
    // table alone.
    EXPECT_NE(CameraPool::GetCamera(3), nullptr);
  }
}

TEST_F(CameraTest, ASavedGameBringsTheCameraTableBackOnlyWhenTheWholeSaveIsGood) {
  CameraPool::ResetForTests();
  CameraPool::CreateCamera()->m_viewX = 12.5f;
  const int32_t saved = Buffer_Create(64, BUFFER_GROW, 1);
  ASSERT_TRUE(Game_SaveToBuffer(saved));
  const int32_t length = Buffer_Get(saved)->position;
  CameraPool::DestroyCamera(0);
  for (int i = 0; i < 2; ++i) CameraPool::CreateCamera()->m_viewX = 99.0f;

  // Cut in the last section: the cameras read before it are not applied.
  const int32_t cut = Buffer_Create(length - 4, BUFFER_FIXED, 1);
  Buffer_Get(cut)->WriteBytes(Buffer_Get(saved)->data, 1, length - 4);
  Buffer_Get(cut)->Seek(BUFFER_SEEK_START, 0);
  // Loading succeeds even for the cut buffer; the damage is reported by GameSave_Apply. A caller
  // therefore has to check both results.
  ASSERT_TRUE(Game_LoadFromBuffer(cut));
  EXPECT_FALSE(GameSave_Apply());
  ASSERT_NE(CameraPool::GetCamera(1), nullptr);
  EXPECT_EQ(CameraPool::GetCamera(1)->m_viewX, 99.0f);

  Buffer_Get(saved)->Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(Game_LoadFromBuffer(saved));
  EXPECT_TRUE(GameSave_Apply());
  ASSERT_NE(CameraPool::GetCamera(0), nullptr);
  EXPECT_EQ(CameraPool::GetCamera(0)->m_viewX, 12.5f);
  // Camera 1 was made after the save, so applying the whole save removes it.
  EXPECT_EQ(CameraPool::GetCamera(1), nullptr);
  Buffer_Destroy(cut);
  Buffer_Destroy(saved);
  CameraPool::ResetForTests();
}

TEST_F(CameraTest, AMethodScriptHeldOnlyByACameraSurvivesCollectionsAndReplacesTheFollow) {
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  ViewCamera* c = CameraPool::CreateCamera();
  c->m_viewWidth = 100;
  c->m_viewHeight = 100;
  c->m_target = 100001;
  FollowFake::x = 500;
  GC_SetTorture(true);
  {
    CValue method = CValue::Method(&CameraTestScript, nullptr);
    c->SetUpdateScript(&method.v);
  }
  ASSERT_NE(c->m_proxy, nullptr);
  for (int k = 0; k < 20; ++k) GC_SafePoint();
  ASSERT_EQ(RValue_Kind(&c->m_updateScript), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(c->m_updateScript.obj->m_kind, OBJECT_KIND_METHOD);

  ScriptCalls::calls = 0;
  // 42 is a value no camera here has as its id. The script must see the camera's id in its place,
  // and 42 must be back after Update.
  Event_Current.object = 42;
  c->Update();
  EXPECT_EQ(ScriptCalls::calls, 1);
  EXPECT_EQ(ScriptCalls::eventObject, c->GetID());
  EXPECT_EQ(Event_Current.object, 42);
  EXPECT_EQ(c->GetViewX(), 0.0f);  // the script replaced the follow
  Event_Current.object = -1;

  // Saved as -1; the proxy is detached when the camera goes.
  IBuffer buffer(16, BUFFER_GROW, 1);
  CameraPool::Write(&buffer);
  // Fetched before the camera is destroyed, as c must not be used afterwards. The proxy itself can
  // still be read then, with its camera pointer set to null.
  Camera_GCProxy* proxy = c->m_proxy;
  CameraPool::DestroyCamera(c->GetID());
  EXPECT_EQ(proxy->m_camera, nullptr);
  buffer.Seek(0, 0);
  ASSERT_TRUE(CameraPool::Read(&buffer, nullptr));
  EXPECT_EQ(RValue_AsReal(&CameraPool::GetCamera(0)->m_updateScript), -1.0);
  GC_SetTorture(false);
  // The table is emptied before the collector shuts down, so no camera still refers to a collected
  // object. The reset in TearDown would come too late for that.
  CameraPool::ResetForTests();
  GC_Shutdown();
}

}  // namespace

}  // namespace camera_test
