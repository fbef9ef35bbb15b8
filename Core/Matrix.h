// 4 x 4 float matrices in the Direct3D layout: points are row vectors (p' = p x M), the
// translation is the fourth row (_41, _42, _43), and in a product the left matrix applies first.
// The rotation helpers take degrees and follow the game's own sign conventions, which the
// animation and camera data were authored against; they are pinned by tests.
#pragma once

#include "Core/Quaternion.h"
#include "Core/Vector.h"

struct alignas(16) _MATRIX {
    float _11 = 0, _12 = 0, _13 = 0, _14 = 0;
    float _21 = 0, _22 = 0, _23 = 0, _24 = 0;
    float _31 = 0, _32 = 0, _33 = 0, _34 = 0;
    float _41 = 0, _42 = 0, _43 = 0, _44 = 0;

    void Identity();
    void SetTranslation(const FVEC3& position);
    void SetTranslationXYZ(float x, float y, float z) {
        _41 = x;
        _42 = y;
        _43 = z;
    }
    void GetTranslation(FVEC3& position) const;
    // Multiply _11, _22 and _33 (a pure scale only on a rotation-free matrix).
    void ScaleDiagonal(float sx, float sy, float sz);
    void ScaleByVector(const FVEC3& scale);
    void ScaleUniform(float s);
    void Transpose();
    // 1 with the inverse in out, 0 (out untouched) when the matrix is singular.
    int GetInverse(_MATRIX& out) const;

    // Multiply on the right by a rotation about the axis (degrees); exactly 0 changes nothing.
    // RotateX:  second' = c second + s third,  third' = c third - s second   (every row)
    // RotateY:  first'  = c first - s third,   third' = s first + c third
    // RotateZ:  first'  = c first + s second,  second' = c second - s first
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateZ(float degrees);
    // Identity, then RotateZ, then RotateX.
    void SetRotationZX(float zDegrees, float xDegrees);
    // A rotation that turns +Z toward the direction (+-X within 0.0001 is a yaw of +-90): a pitch
    // of asin(y / |(y, z)|) then a yaw of asin(x / |d|). Made of arcsines, it treats a backward
    // direction as the forward one ((0, 0, -1) gives the identity); the glazier depends on that
    // to lay shards back with the reversed normal's rotation, so it is kept.
    void FromDirection(const FVEC3& direction);
    void FromDirectionRoll(const FVEC3& direction, float rollDegrees);

    // Splits the matrix into its position, its pitch/yaw/roll in [0, 360) and the images of the
    // z, y and x unit axes under its 3 x 3 part; every output is optional.
    void Decompose(FVEC3* position, FVEC3* angles, FVEC3* zAxis, FVEC3* yAxis, FVEC3* xAxis) const;

    // The 3 x 3 part only. (Both inline: the world queries run them on every instance they pass.)
    void TransformNormal(const FVEC3& in, FVEC3& out) const
    {
        const float x = in.x, y = in.y, z = in.z;
        out.x = x * _11 + y * _21 + z * _31;
        out.y = x * _12 + y * _22 + z * _32;
        out.z = x * _13 + y * _23 + z * _33;
    }
    // The 3 x 3 part plus the fourth row (no division by w).
    void TransformPoint(const FVEC3& in, FVEC3& out) const
    {
        const float x = in.x, y = in.y, z = in.z;
        out.x = x * _11 + y * _21 + z * _31 + _41;
        out.y = x * _12 + y * _22 + z * _32 + _42;
        out.z = x * _13 + y * _23 + z * _33 + _43;
    }

    // The rotation of q in the game's convention (the transpose of the row-vector form): the
    // 3 x 3 part, _44 = |q|^2, everything else 0.
    void FromQuaternion(const FQUAT& q);
};

static_assert(sizeof(_MATRIX) == 64, "a matrix is sixteen floats without padding");
