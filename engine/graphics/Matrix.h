// 4x4 matrix maths of the renderer. A matrix is 16 floats, row-major, for row
// vectors: a point (x, y, z, w) becomes (x, y, z, w) x M, so elements 12, 13
// and 14 hold the translation and A x B applies A first. Every result is
// computed in 32-bit floats so that all callers see the same bits; nothing
// here allocates.
#pragma once

#include <cstdint>

// Six planes (a, b, c, d), each normalised so that (a, b, c) has length 1:
// left, right, top, bottom, near, far.
struct GR_Frustum {
  float planes[6][4];
};

void Matrix_Identity(float out[16]);
// out = a x b; out must not alias a or b.
void Matrix_Multiply(float out[16], const float a[16], const float b[16]);
// Left-handed view matrix looking from eye at at.
void Matrix_BuildLookAt(float out[16], float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX,
                        float upY, float upZ);
// The identity for a zero width or height, or near equal to far.
void Matrix_BuildOrthographic(float out[16], float width, float height, float znear, float zfar);
void Matrix_BuildPerspective(float out[16], float width, float height, float znear, float zfar);
// fov is the vertical field of view in radians.
void Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float znear, float zfar);
// Rotation about z by an angle in degrees.
void Matrix_BuildRotationZ(float out[16], float degrees);
// General inverse in place; false and m untouched when the determinant is
// exactly 0.
bool Matrix_Invert(float m[16]);
// The six planes of a view-projection matrix.
void Frustum_FromMatrix(GR_Frustum* out, const float m[16]);

// Degrees to radians, with the float factor every angle of the renderer uses.
constexpr float kGR_DegToRad = 0.017453292f;
