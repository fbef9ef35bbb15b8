/*
 * Builds row-vector transforms in place and takes them apart again. The axis rotations all go
 * through MixColumns, which works on whole columns, so each turn applies after what the matrix
 * already holds and the call order matters. The direction and Z-X builders therefore start from
 * Identity and chain their turns. Decompose goes the other way: it reads the axes back and finds
 * the roll by comparison with a roll-free scratch matrix.
 */
#include "Core/Matrix.h"

#include "Core/Angles.h"
#include "Core/MatrixMaths.h"
#include "Core/MatrixStack.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// How close to +-X a direction must be to count as a plain yaw of 90 degrees.
constexpr float kAxisTolerance = 0.0001f;

// Rounding can push a ratio just past 1, where asin would return NaN.
float ClampUnit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

// Mixes two columns of every row: first' = c first + s second, second' = c second - s first.
void MixColumns(_MATRIX& m, float _MATRIX::* const* first, float _MATRIX::* const* second, float c,
                float s)
{
    for (int row = 0; row < 4; ++row) {
        // Both old values are read before either is written, since each result needs both. Row
        // four is included, so an existing translation turns too.
        float a = m.*first[row];
        float b = m.*second[row];
        m.*first[row] = c * a + s * b;
        m.*second[row] = c * b - s * a;
    }
}

float _MATRIX::* const kColumn1[4] = {&_MATRIX::_11, &_MATRIX::_21, &_MATRIX::_31, &_MATRIX::_41};
float _MATRIX::* const kColumn2[4] = {&_MATRIX::_12, &_MATRIX::_22, &_MATRIX::_32, &_MATRIX::_42};
float _MATRIX::* const kColumn3[4] = {&_MATRIX::_13, &_MATRIX::_23, &_MATRIX::_33, &_MATRIX::_43};

}  // namespace

void _MATRIX::Identity()
{
    *this = _MATRIX{};
    _11 = _22 = _33 = _44 = 1.0f;
}

void _MATRIX::SetTranslation(const FVEC3& position)
{
    _41 = position.x;
    _42 = position.y;
    _43 = position.z;
}

void _MATRIX::GetTranslation(FVEC3& position) const
{
    position.x = _41;
    position.y = _42;
    position.z = _43;
}

void _MATRIX::ScaleDiagonal(float sx, float sy, float sz)
{
    _11 *= sx;
    _22 *= sy;
    _33 *= sz;
}

void _MATRIX::ScaleByVector(const FVEC3& scale) { ScaleDiagonal(scale.x, scale.y, scale.z); }

void _MATRIX::ScaleUniform(float s)
{
    if (s == 1.0f) return;
    ScaleDiagonal(s, s, s);
}

void _MATRIX::Transpose()
{
    // Swapping the six pairs across the diagonal also moves a translation into the fourth column,
    // so this equals the inverse only for a pure rotation.
    std::swap(_12, _21);
    std::swap(_13, _31);
    std::swap(_14, _41);
    std::swap(_23, _32);
    std::swap(_24, _42);
    std::swap(_34, _43);
}

int _MATRIX::GetInverse(_MATRIX& out) const { return MatrixInverse(out, nullptr, *this); }

void _MATRIX::RotateX(float degrees)
{
    if (degrees == 0.0f) return;
    float radians = degrees * kDegreesToRadians;
    MixColumns(*this, kColumn2, kColumn3, std::cos(radians), std::sin(radians));
}

void _MATRIX::RotateY(float degrees)
{
    if (degrees == 0.0f) return;
    float radians = degrees * kDegreesToRadians;
    // first' = c first - s third, third' = c third + s first: the mix with the sine negated.
    MixColumns(*this, kColumn1, kColumn3, std::cos(radians), -std::sin(radians));
}

void _MATRIX::RotateZ(float degrees)
{
    if (degrees == 0.0f) return;
    float radians = degrees * kDegreesToRadians;
    MixColumns(*this, kColumn1, kColumn2, std::cos(radians), std::sin(radians));
}

void _MATRIX::SetRotationZX(float zDegrees, float xDegrees)
{
    Identity();
    RotateZ(zDegrees);
    RotateX(xDegrees);
}

void _MATRIX::FromDirection(const FVEC3& direction)
{
    Identity();
    // Close to the X axis the y/z part is nearly nothing, and a pitch taken from it would be
    // noise. Only x is tested, so the direction is expected to have unit length.
    if (std::fabs(direction.x - 1.0f) <= kAxisTolerance) {
        RotateY(90.0f);
        return;
    }
    if (std::fabs(direction.x + 1.0f) <= kAxisTolerance) {
        RotateY(-90.0f);
        return;
    }
    // A direction with no y/z part (or no length at all) has no pitch to take; skipping the
    // division keeps NaN out of the matrix.
    float yz = std::sqrt(direction.y * direction.y + direction.z * direction.z);
    // For (0, 3, 4) yz is 5 and the pitch is asin(0.6), about 36.87 degrees, which takes +Z to (0,
    // 0.6, 0.8); x is 0, so no yaw follows.
    if (yz > 0.0f) RotateX(std::asin(ClampUnit(direction.y / yz)) * kRadiansToDegrees);
    float length = Vec3Length(direction);
    if (length > 0.0f) RotateY(std::asin(ClampUnit(direction.x / length)) * kRadiansToDegrees);
}

void _MATRIX::FromDirectionRoll(const FVEC3& direction, float rollDegrees)
{
    FromDirection(direction);
    // Coming last, the roll turns about the fixed Z axis, not about the new direction.
    RotateZ(rollDegrees);
}

void _MATRIX::Decompose(FVEC3* position, FVEC3* angles, FVEC3* zAxis, FVEC3* yAxis, FVEC3* xAxis) const
{
    FVEC3 axisZ, axisY, axisX;
    TransformNormal(FVEC3{0.0f, 0.0f, 1.0f}, axisZ);
    TransformNormal(FVEC3{0.0f, 1.0f, 0.0f}, axisY);
    TransformNormal(FVEC3{1.0f, 0.0f, 0.0f}, axisX);
    if (position) GetTranslation(*position);
    if (zAxis) *zAxis = axisZ;
    if (yAxis) *yAxis = axisY;
    if (xAxis) *xAxis = axisX;
    // Callers that want only the position or axes leave before a scratch slot is taken.
    if (!angles) return;

    FVEC3 turn;
    DirectionToAngles(axisZ, turn);
    CTempMatrix unturn;
    unturn->Identity();
    // Rebuilds the orientation from pitch and yaw alone, so up and right show where the axes would
    // lie with no roll.
    unturn->RotateX(-turn.x);
    unturn->RotateY(-turn.y);
    FVEC3 up, right;
    unturn->TransformNormal(FVEC3{0.0f, 1.0f, 0.0f}, up);
    unturn->TransformNormal(FVEC3{1.0f, 0.0f, 0.0f}, right);
    float roll = 0.0f;
    float c = Vec3Dot(up, axisY);
    // A dot product outside the range of acos, through rounding or a scaled matrix, leaves the
    // roll at 0.
    if (c >= -1.0f && c <= 1.0f) {
        roll = std::acos(c) * kRadiansToDegrees;
        // acos covers only 0 to 180 degrees, so the side on which the y axis leans picks the half.
        // After RotateZ(30) on an identity the y axis is (0.5, 0.866, 0): acos gives 30, the dot
        // with right is positive, and the roll is reported as 330.
        if (Vec3Dot(right, axisY) > 0.0f) roll = 360.0f - roll;
    }
    angles->x = std::fabs(std::fmod(turn.x, 360.0f));
    angles->y = std::fabs(std::fmod(turn.y, 360.0f));
    angles->z = std::fabs(std::fmod(roll, 360.0f));
}

// Nothing is normalised: a quaternion of length 2 scales the 3 x 3 part and _44 by 4. A quarter
// turn about z, with z = w = 0.7071, gives _12 = -1 and _21 = 1.
void _MATRIX::FromQuaternion(const FQUAT& q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    *this = _MATRIX{};
    _11 = x * x - y * y - z * z + w * w;
    _12 = 2.0f * (x * y - z * w);
    _13 = 2.0f * (x * z + y * w);
    _21 = 2.0f * (x * y + z * w);
    _22 = w * w + y * y - x * x - z * z;
    _23 = 2.0f * (y * z - x * w);
    _31 = 2.0f * (x * z - y * w);
    _32 = 2.0f * (y * z + x * w);
    _33 = z * z + w * w - x * x - y * y;
    _44 = x * x + y * y + z * z + w * w;
}
