// The camera and view built-ins called by name: counts and their messages,
// create_view's defaults, the dirty marks, the projection as handed to the
// device, and the view built-ins' index rule.
#include <gtest/gtest.h>

#include "engine/graphics/Camera.h"
#include "tests/graphics/fakes.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace camera_builtins_test {

namespace {

class CameraBuiltinsTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    CameraPool::ResetForTests();
  }
  void TearDown() override {
    CameraPool::ResetForTests();
    GraphicsFixture::TearDown();
  }
  static double Real(const CValue& v) { return RValue_AsReal(&v.v); }
};

TEST_F(CameraBuiltinsTest, CreateViewDefaultsAndProjection) {
  const CValue id = CallBuiltin("camera_create_view", {0, 0, 320, 180});
  ViewCamera* c = CameraPool::GetCamera(int32_t(Real(id)));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Real(CallBuiltin("camera_get_view_speed_x", {id})), -1.0);
  EXPECT_EQ(Real(CallBuiltin("camera_get_view_border_y", {id})), 0.0);
  EXPECT_EQ(Real(CallBuiltin("camera_get_view_angle", {id})), 0.0);
  EXPECT_EQ(Real(CallBuiltin("camera_get_view_target", {id})), -1.0);
  EXPECT_NEAR(c->m_invViewMat[12], 160.0f, 1e-3f);
  EXPECT_NEAR(c->m_invViewMat[13], 90.0f, 1e-3f);

  CValue projection = CallBuiltin("camera_get_proj_mat", {id});
  ASSERT_EQ(RValue_Kind(&projection.v), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(projection.v.arr->length, 16);
  EXPECT_FLOAT_EQ(float(projection.v.arr->items[5].real), -2.0f / 180.0f);
  // Passing it back stores the negated form.
  CallBuiltin("camera_set_proj_mat", {id, projection});
  EXPECT_FLOAT_EQ(c->m_projMat[5], -2.0f / 180.0f);

  // Speed and border leave the camera clean; position, size and angle mark it.
  struct Case {
    const char* name;
    std::initializer_list<CValue> args;
    bool dirty;
  } cases[] = {
      {"camera_set_view_speed", {id, 3, 4}, false}, {"camera_set_view_border", {id, 3, 4}, false},
      {"camera_set_view_pos", {id, 3, 4}, true},    {"camera_set_view_size", {id, 30, 40}, true},
      {"camera_set_view_angle", {id, 10}, true},
  };
  for (const Case& k : cases) {
    c->m_dirty = false;
    CallBuiltin(k.name, k.args);
    EXPECT_EQ(c->IsDirty(), k.dirty) << k.name;
  }

  // Following object 5 reads back as an instance reference with index 5.
  CallBuiltin("camera_set_view_target", {id, 5});
  const CValue target = CallBuiltin("camera_get_view_target", {id});
  ASSERT_EQ(RValue_Kind(&target.v), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefType(&target.v), 0x4000001u);
  EXPECT_EQ(RValue_RefIndex(&target.v), 5);
}

TEST_F(CameraBuiltinsTest, MessagesAndMissingCameras) {
  const CValue a = CallBuiltin("camera_create", {});
  struct Case {
    const char* name;
    std::initializer_list<CValue> args;
    const char* message;
  } cases[] = {
      {"camera_create", {1}, "camera_create() - doesn't take any arguments"},
      {"camera_create_view", {1, 2, 3}, "camera_create_view() - must have at least 4 arguments"},
      {"camera_set_end_script", {a}, "camera_set_end_script() - wrong number of arguments"},
      {"camera_copy_transforms", {99, a}, "camera_copy_transforms() - camera to copy to doesn't exist"},
      {"camera_copy_transforms", {a, 99}, "camera_copy_transforms() - camera to copy from doesn't exist"},
      {"camera_copy_transforms", {a, a}, "camera_copy_transforms() - source and destination cameras are the same"},
      {"camera_set_view_mat", {a, 5}, "camera_set_view_mat() - array invalid (has it been created properly?)"},
      {"camera_set_begin_script", {a, "text"}, "camera_set_begin_script :: invalid script reference"},
      {"camera_get_view_x", {99}, "(no error)"},
  };
  for (const Case& k : cases) EXPECT_EQ(MessageOf([&] { CallBuiltin(k.name, k.args); }), k.message) << k.name;
  EXPECT_EQ(Real(CallBuiltin("camera_get_view_x", {99})), -1.0);

  // The default only moves to an existing camera; the result stays undefined.
  Camera_SetDefaultId(int32_t(Real(a)));
  const CValue unset = CallBuiltin("camera_set_default", {42});
  EXPECT_EQ(RValue_Kind(&unset.v), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(Real(CallBuiltin("camera_get_default", {})), Real(a));

  // Destroying the active camera leaves none active; its id is reused.
  CameraPool::SetActiveCamera(int32_t(Real(a)));
  CallBuiltin("camera_destroy", {a});
  EXPECT_EQ(Real(CallBuiltin("camera_get_active", {})), -1.0);
  EXPECT_EQ(Real(CallBuiltin("camera_create", {})), Real(a));
}

TEST_F(CameraBuiltinsTest, ViewIndexOutsideTheRangeReadsViewZero) {
  // Without a running room the variable getters give their no-room answers.
  EXPECT_EQ(Real(CallBuiltin("view_get_camera", {9})), 0.0);
  EXPECT_EQ(Real(CallBuiltin("view_get_xport", {-3})), -1.0);
}

}  // namespace

}  // namespace camera_builtins_test
