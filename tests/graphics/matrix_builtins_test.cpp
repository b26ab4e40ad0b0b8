// The matrix built-ins called by name: builders against the maths, the
// failure table, the current matrices with the view area, and the stack.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/Matrix.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/View.h"
#include "tests/graphics/gpu_state_fixture.h"

namespace matrix_builtins_test {

namespace {

using MatrixBuiltinsTest = GpuStateFixture;

// Widens each float exactly, so two matrices compared through this helper are equal only if all 16
// floats are.
std::vector<double> AsDoubles(const float m[16]) { return std::vector<double>(m, m + 16); }

// The size assertion returns from this helper alone, which keeps the loop inside both vectors; the
// calling test carries on after the failure.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "element " << i;
}

TEST_F(MatrixBuiltinsTest, BuildersMatchTheMaths) {
  // The expected matrix comes from the direct builder, so this checks that the sixth argument is
  // the z angle in degrees.
  float rz[16];
  Matrix_BuildRotationZ(rz, 90.0f);
  ExpectNear(GpuArrayValues(CallBuiltin("matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1})), AsDoubles(rz));
  // Columns are scaled, not rows.
  const std::vector<double> ys = GpuArrayValues(CallBuiltin("matrix_build", {0, 0, 0, 0, 90, 0, 2, 1, 1}));
  // Element 2 lies in column 2, whose scale is 1, and element 8 in column 0, whose scale is 2.
  // Scaling rows instead would give 2 and -1.
  EXPECT_NEAR(ys[2], 1.0, 1e-6);
  EXPECT_NEAR(ys[8], -2.0, 1e-6);
  // With no rotation and unit scale, the position lands unchanged in elements 12 to 14, the last
  // row.
  const std::vector<double> t = GpuArrayValues(CallBuiltin("matrix_build", {10, 20, 30, 0, 0, 0, 1, 1, 1}));
  ExpectNear(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  ExpectNear(GpuArrayValues(CallBuiltin("matrix_build_identity", {})),
             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  float m[16];
  Matrix_BuildLookAt(m, 1, 2, 3, 4, 5, 6, 0, 1, 0);
  ExpectNear(GpuArrayValues(CallBuiltin("matrix_build_lookat", {1, 2, 3, 4, 5, 6, 0, 1, 0})), AsDoubles(m));
  // The direct builder takes radians and the built-in takes degrees, hence the conversion on this
  // side only.
  Matrix_BuildPerspectiveFov(m, 60 * kGR_DegToRad, 1.5f, 1, 100);
  ExpectNear(GpuArrayValues(CallBuiltin("matrix_build_projection_perspective_fov", {60, 1.5, 1, 100})), AsDoubles(m));
  // Orthographic width 0: the identity, silently.
  ExpectNear(GpuArrayValues(CallBuiltin("matrix_build_projection_ortho", {0, 10, 1, 100})),
             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  // A translation times a scale applies the translation first.
  const CValue translate = CallBuiltin("matrix_build", {1, 2, 3, 0, 0, 0, 1, 1, 1});
  const CValue scale = CallBuiltin("matrix_build", {0, 0, 0, 0, 0, 0, 2, 2, 2});
  // The x translation 1 becomes 1 * 2 = 2 and the z translation 3 becomes 6. Applied in the other
  // order they would stay 1 and 3.
  const std::vector<double> ts = GpuArrayValues(CallBuiltin("matrix_multiply", {translate, scale}));
  EXPECT_EQ(ts[12], 2.0);
  EXPECT_EQ(ts[14], 6.0);
  const std::vector<double> inv = GpuArrayValues(CallBuiltin("matrix_inverse", {translate}));
  EXPECT_EQ(inv[13], -2.0);
  // A zero row has no inverse.
  EXPECT_TRUE(
      CallBuiltin("matrix_inverse", {GpuRealArray({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})}).IsUndefined());

  // Without a fifth argument w counts as 1, so the translation is added: (1, 1, 1) becomes (2, 3,
  // 4), and three elements come back.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_transform_vertex", {translate, 1, 1, 1})),
            (std::vector<double>{2, 3, 4}));
  // An explicit w of 0 cancels the translation, and passing w at all makes the result four
  // elements long.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_transform_vertex", {translate, 1, 1, 1, 0})),
            (std::vector<double>{1, 1, 1, 0}));
  // A short array reads its missing elements as 0.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_transform_vertex", {GpuRealArray({2}), 3, 4, 5})),
            (std::vector<double>{6, 0, 0}));
}

// Each refused call must raise its exact message. The wording can depend on the argument count:
// pushing a lone 5 complains about the type, while pushing 5 and 6 reports an invalid matrix.
TEST_F(MatrixBuiltinsTest, FailureTable) {
  // One element short of a matrix, so it passes the array type check and reaches the length check.
  const CValue m15 = GpuRealArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  const CValue id = CallBuiltin("matrix_build_identity", {});
  struct Case {
    const char* name;
    // Binding the braces here extends the life of the argument values to that of the cases array,
    // so the loop below can still read them.
    std::initializer_list<CValue> args;
    const char* message;
  } cases[] = {
      {"matrix_build", {1, 2, 3}, "Illegal argument count or type"},
      {"matrix_build_projection_perspective",
       {0, 10, 1, 100},
       "matrix_build_projection_perspective() - can't have width or height of zero"},
      {"matrix_build_projection_perspective_fov",
       {60, 0, 1, 100},
       "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
      {"matrix_multiply", {id}, "Illegal argument count expected 2 got 1"},
      {"matrix_multiply", {id, 3}, "Illegal argument type expected array"},
      {"matrix_multiply", {id, m15}, "Illegal matrix expected array with 16 elements"},
      {"matrix_inverse", {id, id}, "matrix_inverse: Illegal argument count expected 1 got 2"},
      {"matrix_inverse", {"x"}, "matrix_inverse: Illegal argument type expected array"},
      {"matrix_inverse", {m15}, "matrix_inverse: Illegal matrix expected array with 16 elements"},
      {"matrix_transform_vertex", {1, 2, 3, 4}, "Illegal argument type"},
      {"matrix_get", {3}, "Illegal matrix type"},
      {"matrix_get", {-1}, "Illegal matrix type"},
      {"matrix_set", {3, id}, "Illegal matrix type"},
      {"matrix_set", {-1, id}, "Illegal matrix type"},
      {"matrix_set", {0, 5}, "Illegal argument type, expecting matrix"},
      {"matrix_set", {0, m15}, "Illegal matrix"},
      {"matrix_stack_push", {5}, "matrix_stack_push() - argument must be matrix"},
      {"matrix_stack_push", {m15}, "matrix_stack_push() - matrix not valid"},
      {"matrix_stack_push", {5, 6}, "matrix_stack_push() - matrix not valid"},
      {"matrix_stack_set", {}, "matrix_stack_set() - expects matrix"},
      {"matrix_stack_set", {m15}, "matrix_stack_set() - Illegal matrix"},
  };
  // Copied before the loop, because two of the refused matrix_set calls name valid matrix slots
  // and others name slots just outside the range.
  float world[16];
  GR_GetMatrix(kMatrix_World, world);
  for (const Case& c : cases) EXPECT_EQ(MessageOf([&] { CallBuiltin(c.name, c.args); }), c.message) << c.name;
  // Refusals change neither the stack nor the current matrices.
  EXPECT_EQ(MatrixStack_TopIndex(), 0);
  float after[16];
  GR_GetMatrix(kMatrix_World, after);
  EXPECT_EQ(AsDoubles(after), AsDoubles(world));
}

TEST_F(MatrixBuiltinsTest, CurrentMatricesAndTheViewArea) {
  const CValue world = CallBuiltin("matrix_build", {5, 6, 0, 0, 0, 0, 1, 1, 1});
  // The result is dropped: this takes any change left pending by earlier work, so the check below
  // sees the one made by matrix_set.
  View_TakeChanged();
  CallBuiltin("matrix_set", {2, world});
  EXPECT_TRUE(View_TakeChanged());
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_get", {2})), GpuArrayValues(world));

  // A view looking at (100, 50) with a y-up orthographic 200 x 100 projection:
  // the view area is 200 x 100 centred there.
  CallBuiltin("matrix_set", {0, CallBuiltin("matrix_build_lookat", {100, 50, -10, 100, 50, 0, 0, 1, 0})});
  // The area's corner is its centre less half its size: 100 - 200 / 2 = 0 across and 50 - 100 / 2
  // = 0 down.
  CallBuiltin("matrix_set", {1, CallBuiltin("matrix_build_projection_ortho", {200, 100, 1, 100})});
  const GR_ViewValues& v = GR_GetView();
  EXPECT_NEAR(v.x, 0.0f, 1e-3f);
  EXPECT_NEAR(v.y, 0.0f, 1e-3f);
  EXPECT_NEAR(v.width, 200.0f, 1e-3f);
  EXPECT_NEAR(v.height, 100.0f, 1e-3f);
  // The right bound lies 0.999 beyond the area's edge: 0 + 200 + 0.999.
  EXPECT_NEAR(GR_GetViewBounds().right, 200.999f, 1e-3f);
  // A perspective projection sees the whole viewport at angle 0.
  GR_SetViewport(0, 0, 320, 240);
  // The aspect of 1 differs from the viewport's 320 to 240, which shows that the area's size is
  // taken from the viewport and not from the projection.
  CallBuiltin("matrix_set", {1, CallBuiltin("matrix_build_projection_perspective_fov", {60, 1, 1, 100})});
  EXPECT_EQ(GR_GetView().width, 320.0f);
  EXPECT_EQ(GR_GetView().height, 240.0f);
  EXPECT_EQ(GR_GetView().angle, 0.0f);
}

// Walks the top index up and down: set works on entry 0, push adds an entry above it, pop steps
// back.
TEST_F(MatrixBuiltinsTest, StackPushPopAndLimits) {
  const CValue translate = CallBuiltin("matrix_build", {1, 0, 0, 0, 0, 0, 1, 1, 1});
  const CValue scale = CallBuiltin("matrix_build", {0, 0, 0, 0, 0, 0, 2, 2, 2});
  CallBuiltin("matrix_stack_set", {scale});
  // The new top is the product of the pushed matrix and the old top, so element 12 is 1 * 2 = 2;
  // the opposite order would leave it 1.
  CallBuiltin("matrix_stack_push", {translate});
  // The pushed matrix applies first: translate, then scale.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_stack_top", {}))[12], 2.0);
  EXPECT_EQ(Call("matrix_stack_is_empty"), 0.0);
  // A push without an argument repeats the current top one entry higher, so the index grows to 2
  // while element 12 stays 2.
  CallBuiltin("matrix_stack_push", {});
  EXPECT_EQ(MatrixStack_TopIndex(), 2);
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_stack_top", {}))[12], 2.0);
  CallBuiltin("matrix_stack_pop", {});
  CallBuiltin("matrix_stack_pop", {});
  // Popping to index 0 leaves entry 0 as matrix_stack_set made it.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_stack_top", {}))[0], 2.0);
  // Popping below the bottom keeps index 0 and resets entry 0.
  CallBuiltin("matrix_stack_pop", {});
  EXPECT_EQ(MatrixStack_TopIndex(), 0);
  EXPECT_EQ(Call("matrix_stack_is_empty"), 1.0);
  EXPECT_EQ(GpuArrayValues(CallBuiltin("matrix_stack_top", {}))[0], 1.0);

  // The index starts at 0, so 50 pushes bring it to 50. The assertion stops at the first refused
  // push, and its index shows where the limit was met.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(MessageOf([] { CallBuiltin("matrix_stack_push", {}); }), "(no error)") << i;
  // The 51st push is refused and the index stays at 50, so the stack holds entries 0 to 50.
  EXPECT_EQ(MessageOf([] { CallBuiltin("matrix_stack_push", {}); }), "matrix_stack_push() - stack is full");
  EXPECT_EQ(MatrixStack_TopIndex(), 50);
  CallBuiltin("matrix_stack_clear", {});
  EXPECT_EQ(MatrixStack_TopIndex(), 0);
}

}  // namespace

}  // namespace matrix_builtins_test
