// Rotation quaternions (x, y, z, w) as the animation keys store them.
#pragma once

#include "Core/Vector.h"

struct _MATRIX;

struct FQUAT {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// The quaternion of a rotation matrix (row vectors, the rotation in the upper 3 x 3 part). This
// is the inverse of the row-vector quaternion matrix, the transpose of _MATRIX::FromQuaternion;
// animation data was made with exactly this pair, so neither may be "corrected".
void QuaternionFromMatrix(FQUAT& out, const _MATRIX& matrix);
// Spherical interpolation along the shorter arc; nearly equal quaternions are blended linearly.
void QuaternionSlerp(const FQUAT& from, const FQUAT& to, float t, FQUAT& out);
// The quaternion of the identity turned about Y by angles.y, then X by angles.x, then Z by
// angles.z (degrees), by the rotation steps of _MATRIX.
void QuaternionFromAngles(FQUAT& out, const FVEC3& angles);
