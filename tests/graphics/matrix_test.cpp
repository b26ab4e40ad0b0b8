// Matrix builders, products, the inverse and frustum planes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/Matrix.h"

namespace matrix_test {

namespace {

// Elements 0, 5, 10 and 15 form the diagonal, the indices divisible by 5. The comparison is exact
// because a degenerate builder must write the identity itself, not something close to it.
void ExpectIdentity(const float m[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
}

// With row vectors, element 1 is the y that a unit x turns into, so a positive angle takes (1, 0)
// to (0, -1).
TEST(MatrixTest, RotationZ90PutsMinusOneInElementOne) {
  float m[16];
  Matrix_BuildRotationZ(m, 90.0f);
  EXPECT_NEAR(m[0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(m[1], -1.0f);
  EXPECT_FLOAT_EQ(m[4], 1.0f);
  EXPECT_FLOAT_EQ(m[10], 1.0f);
  EXPECT_FLOAT_EQ(m[15], 1.0f);
}

TEST(MatrixTest, DegenerateProjectionsAreIdentity) {
  struct Case {
    const char* name;
    // The three builders share this signature, so one table serves them all: a and b are width and
    // height for the first two, field of view and aspect for the third.
    void (*build)(float*, float, float, float, float);
    float a, b, n, f;
  } cases[] = {
      {"ortho width 0", Matrix_BuildOrthographic, 0, 10, 1, 100},
      {"ortho height 0", Matrix_BuildOrthographic, 10, 0, 1, 100},
      {"ortho near = far", Matrix_BuildOrthographic, 10, 10, 5, 5},
      {"perspective width 0", Matrix_BuildPerspective, 0, 10, 1, 100},
      {"perspective near = far", Matrix_BuildPerspective, 10, 10, 5, 5},
      {"fov 0", Matrix_BuildPerspectiveFov, 0, 1, 1, 100},
      {"aspect 0", Matrix_BuildPerspectiveFov, 1, 0, 1, 100},
      {"fov near = far", Matrix_BuildPerspectiveFov, 1, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float m[16];
    for (float& v : m) v = 7.0f;  // stale content must not survive
    c.build(m, c.a, c.b, c.n, c.f);
    ExpectIdentity(m);
  }
}

TEST(MatrixTest, ProjectionElements) {
  float m[16];
  // The scales are 2 / 200 = 0.01 and 2 / -100 = -0.02, so a negative height flips y. Depth maps 1
  // to 32000 onto 0 to 1 by way of 1 / (32000 - 1).
  Matrix_BuildOrthographic(m, 200, -100, 1, 32000);
  EXPECT_FLOAT_EQ(m[0], 0.01f);
  EXPECT_FLOAT_EQ(m[5], -0.02f);
  EXPECT_FLOAT_EQ(m[10], 1.0f / 31999.0f);
  EXPECT_FLOAT_EQ(m[14], 1.0f / -31999.0f);
  EXPECT_EQ(m[11], 0.0f);
  EXPECT_EQ(m[15], 1.0f);

  // Here 2 * near / width is 2 / 4 = 0.5 and the depth scale is 11 / (11 - 1) = 1.1. Element 11 is
  // 1 and element 15 is 0, so w becomes the view depth for the perspective divide.
  Matrix_BuildPerspective(m, 4, 2, 1, 11);
  EXPECT_FLOAT_EQ(m[0], 0.5f);
  EXPECT_FLOAT_EQ(m[5], 1.0f);
  EXPECT_FLOAT_EQ(m[10], 1.1f);
  EXPECT_EQ(m[11], 1.0f);
  EXPECT_FLOAT_EQ(m[14], -1.1f);
  EXPECT_EQ(m[15], 0.0f);

  // A field of view of 90 degrees gives 1 / tan(45) = 1 vertically, and dividing by the aspect of
  // 2 gives 0.5 horizontally.
  Matrix_BuildPerspectiveFov(m, 3.14159265f / 2, 2, 1, 11);
  EXPECT_NEAR(m[5], 1.0f, 1e-6f);
  EXPECT_NEAR(m[0], 0.5f, 1e-6f);
  EXPECT_EQ(m[11], 1.0f);
}

TEST(MatrixTest, MultiplyAppliesLeftFirst) {
  float translate[16], scale[16], out[16];
  Matrix_Identity(translate);
  translate[12] = 10;
  Matrix_Identity(scale);
  scale[0] = 2;
  Matrix_Multiply(out, translate, scale);
  EXPECT_EQ(out[12], 20.0f);  // translated, then scaled
  // Scaling first leaves the translation untouched, so element 12 stays 10.
  Matrix_Multiply(out, scale, translate);
  EXPECT_EQ(out[12], 10.0f);
  EXPECT_EQ(out[0], 2.0f);
}

TEST(MatrixTest, LookAtMovesEyeToOrigin) {
  float m[16];
  Matrix_BuildLookAt(m, 50, 60, -16000, 50, 60, 0, 0, 1, 0);
  // Multiplies the eye out by hand as a row vector with w = 1. Terms near 16000 cancel here, hence
  // the wider tolerance.
  float x = 50 * m[0] + 60 * m[4] - 16000 * m[8] + m[12];
  float y = 50 * m[1] + 60 * m[5] - 16000 * m[9] + m[13];
  float z = 50 * m[2] + 60 * m[6] - 16000 * m[10] + m[14];
  EXPECT_NEAR(x, 0, 1e-3f);
  EXPECT_NEAR(y, 0, 1e-3f);
  EXPECT_NEAR(z, 0, 1e-3f);
  EXPECT_FLOAT_EQ(m[10], 1.0f);  // looking along +z
}

TEST(MatrixTest, InvertRoundTripsAndRefusesSingular) {
  float m[16], inv[16], product[16];
  Matrix_BuildRotationZ(m, 30);
  m[12] = 5;
  m[13] = -3;
  // Stretching one element stops the transpose from being the inverse. The determinant becomes 2 *
  // 0.75 + 0.25 = 1.75, well away from singular.
  m[0] *= 2;
  // The inverse is computed in place, so the original must be kept for the product.
  std::copy(m, m + 16, inv);
  ASSERT_TRUE(Matrix_Invert(inv));
  Matrix_Multiply(product, m, inv);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f);

  float singular[16];
  Matrix_Identity(singular);
  singular[4] = singular[5] = singular[6] = singular[7] = 0;  // a zero row
  float copy[16];
  std::copy(singular, singular + 16, copy);
  // A refusal must leave the caller's matrix as it was, which the element-by-element comparison
  // confirms.
  EXPECT_FALSE(Matrix_Invert(singular));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(singular[i], copy[i]);
}

TEST(MatrixTest, FrustumPlanesInOrderAndNormalised) {
  float ortho[16];
  Matrix_BuildOrthographic(ortho, 200, 100, 1, 101);
  GR_Frustum f;
  Frustum_FromMatrix(&f, ortho);
  // left: x >= -100, right: x <= 100, top: y <= 50, bottom: y >= -50, near z >= 1, far z <= 101.
  const float expected[6][4] = {{1, 0, 0, 100}, {-1, 0, 0, 100}, {0, -1, 0, 50},
                                {0, 1, 0, 50},  {0, 0, 1, -1},   {0, 0, -1, 101}};
  for (int p = 0; p < 6; ++p)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f.planes[p][k], expected[p][k], 1e-3f) << "plane " << p << " k " << k;
}

}  // namespace

}  // namespace matrix_test
