// Matrix builders and products. Each builder writes all 16 elements, so a
// caller's uninitialised array never leaks into a result; degenerate inputs
// the divisions cannot take give the identity rather than infinities.
#include "engine/graphics/Matrix.h"

#include <cmath>
#include <cstring>

namespace {

struct Vec3 {
  float x, y, z;
};

// Takes one reciprocal and multiplies three times; dividing each component instead could change
// the last bits of the result.
Vec3 Normalise(Vec3 v) {
  const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x * inv, v.y * inv, v.z * inv};
}

// Argument order sets the sign: x cross y gives z, and swapping the arguments gives -z.
// Matrix_BuildLookAt depends on this for its handedness.
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The size is spelled out because an array parameter is really a pointer, so sizeof out would
// cover only the pointer.
void Zero(float out[16]) { std::memset(out, 0, 16 * sizeof(float)); }

}  // namespace

void Matrix_Identity(float out[16]) {
  Zero(out);
  out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void Matrix_Multiply(float out[16], const float a[16], const float b[16]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The four products are added in a fixed order. Float addition is not associative, so
      // regrouping them can change the result's bits. out is also written while a and b are still
      // being read, which is why it must not alias them.
      float sum = a[i * 4] * b[j];
      sum += a[i * 4 + 1] * b[4 + j];
      sum += a[i * 4 + 2] * b[8 + j];
      sum += a[i * 4 + 3] * b[12 + j];
      out[i * 4 + j] = sum;
    }
  }
}

// Builds the camera's axes and stores them as columns, with the eye's negated projections on them
// in the last row, so the eye lands on the origin. With eye (0, 0, -5), target (0, 0, 0) and up
// (0, 1, 0) the axes are the world's own and element 14 is 5: the target sits 5 units ahead.
void Matrix_BuildLookAt(float out[16], float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX,
                        float upY, float upZ) {
  const Vec3 eye{eyeX, eyeY, eyeZ};
  const Vec3 z = Normalise({atX - eyeX, atY - eyeY, atZ - eyeZ});
  const Vec3 up = Normalise({upX, upY, upZ});
  const Vec3 x = Normalise(Cross(up, z));
  // Recomputed from z and x, so the caller's up vector need not be perpendicular to the view
  // direction.
  const Vec3 y = Normalise(Cross(z, x));
  const float m[16] = {x.x, y.x, z.x, 0.0f, x.y,          y.y,          z.y,          0.0f,
                       x.z, y.z, z.z, 0.0f, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f};
  std::memcpy(out, m, sizeof m);
}

void Matrix_BuildOrthographic(float out[16], float width, float height, float znear, float zfar) {
  if (width == 0.0f || height == 0.0f || znear == zfar) {
    Matrix_Identity(out);
    return;
  }
  Zero(out);
  out[0] = 2.0f / width;
  out[5] = 2.0f / height;
  // Together with element 14 this maps near to 0 and far to 1. For near 1 and far 101 they are
  // 0.01 and -0.01, so z = 1 gives 0 and z = 101 gives 1.
  out[10] = 1.0f / (zfar - znear);
  out[14] = znear / (znear - zfar);
  out[15] = 1.0f;
}

void Matrix_BuildPerspective(float out[16], float width, float height, float znear, float zfar) {
  if (width == 0.0f || height == 0.0f || znear == zfar) {
    Matrix_Identity(out);
    return;
  }
  Zero(out);
  // Width and height are measured at the near plane, hence the factor znear.
  out[0] = 2.0f * znear / width;
  out[5] = 2.0f * znear / height;
  out[10] = zfar / (zfar - znear);
  // Copies view z into w, so the later divide by w shrinks distant points; element 15 must stay 0
  // for this. With near 1 and far 101, elements 10 and 14 are 1.01 and -1.01, and depth after the
  // divide runs from 0 at near to 1 at far.
  out[11] = 1.0f;
  out[14] = -znear * zfar / (zfar - znear);
}

void Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float znear, float zfar) {
  if (fov == 0.0f || aspect == 0.0f || znear == zfar) {
    Matrix_Identity(out);
    return;
  }
  // Cotangent of half the angle: a 90 degree field gives 1, and an aspect of 16/9 then makes
  // element 0 equal 0.5625.
  const float c = 1.0f / std::tan(fov * 0.5f);
  Zero(out);
  out[0] = c / aspect;
  out[5] = c;
  out[10] = zfar / (zfar - znear);
  out[11] = 1.0f;
  out[14] = -znear * zfar / (zfar - znear);
}

void Matrix_BuildRotationZ(float out[16], float degrees) {
  const float r = degrees * kGR_DegToRad;
  const float s = std::sin(r);
  const float c = std::cos(r);
  Zero(out);
  out[0] = c;
  // The signs follow the row-vector convention: 90 degrees takes (1, 0, 0) to (0, -1, 0). Swapping
  // them reverses the turn.
  out[1] = -s;
  out[4] = s;
  out[5] = c;
  out[10] = 1.0f;
  out[15] = 1.0f;
}

// Builds the transposed cofactors in inv, then scales them by the reciprocal of the determinant.
// The separate array is essential, because each cofactor reads original elements of m.
bool Matrix_Invert(float m[16]) {
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // Expands along the first row, reusing the first column of inv. A diagonal of 2, 2, 2, 1 gives
  // inv[0] = 4 and a determinant of 8, so element 0 ends as 0.5.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Returns before m is first written. Only an exact zero is refused; a tiny determinant still
  // goes through and yields very large elements.
  if (det == 0.0f) return false;
  const float invDet = 1.0f / det;
  for (int i = 0; i < 16; ++i) m[i] = inv[i] * invDet;
  return true;
}

void Frustum_FromMatrix(GR_Frustum* out, const float m[16]) {
  // Column j is elements j, 4 + j, 8 + j, 12 + j.
  auto col = [m](int j, int row) { return m[row * 4 + j]; };
  // Each pass fills one coefficient of all six planes. A point is inside when its dot product with
  // a plane is at least 0: x >= -w becomes column 3 plus column 0. For the identity the left plane
  // is (1, 0, 0, 1), meaning x >= -1.
  for (int row = 0; row < 4; ++row) {
    const float c0 = col(0, row), c1 = col(1, row), c2 = col(2, row), c3 = col(3, row);
    out->planes[0][row] = c3 + c0;
    out->planes[1][row] = c3 - c0;
    out->planes[2][row] = c3 - c1;
    out->planes[3][row] = c3 + c1;
    // Near uses column 2 alone because depth runs from 0 to w, as the projections above produce,
    // not from -w to w.
    out->planes[4][row] = c2;
    out->planes[5][row] = c3 - c2;
  }
  for (auto& plane : out->planes) {
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length == 0.0f) continue;  // a degenerate matrix keeps its raw plane instead of NaNs
    // The offset d is scaled along with the normal, so the plane stays in place and its dot
    // product becomes a true distance: (0.5, 0, 0, 1) turns into (1, 0, 0, 2).
    for (float& v : plane) v /= length;
  }
}
