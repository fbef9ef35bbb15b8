// The general matrix operations underneath _MATRIX and the camera: product, inverse, the
// left-handed view and projection matrices. All matrices use row vectors.
#pragma once

#include "Core/Matrix.h"

// out = a x b (a applies first); out may be a or b.
void MatrixMultiply(_MATRIX& out, const _MATRIX& a, const _MATRIX& b);
// 1 with the inverse in out (out may be m) and the determinant when asked; 0 when the matrix is
// singular (determinant 0 or not finite), out then untouched.
int MatrixInverse(_MATRIX& out, float* determinant, const _MATRIX& m);
// A left-handed view matrix looking from eye at the target, with the given up direction.
void MatrixLookAtLH(_MATRIX& out, const FVEC3& eye, const FVEC3& at, const FVEC3& up);
// A left-handed perspective projection with depth mapped to [0, 1] (vertical field of view in
// radians, aspect = width / height).
void MatrixPerspectiveFovLH(_MATRIX& out, float fovY, float aspect, float zNear, float zFar);
