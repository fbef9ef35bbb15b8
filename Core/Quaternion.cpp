/*
 * Converts rotation matrices and angles to quaternions and blends two quaternions. Angles pass
 * through a temporary matrix, so both conversions share the same sign conventions.
 */
#include "Core/Quaternion.h"

#include "Core/Matrix.h"
#include "Core/MatrixStack.h"

#include <cmath>

namespace {

// Below this angle difference slerp's sine ratio loses precision; a linear blend is exact enough.
constexpr float kSlerpLinearThreshold = 1.0e-5f;

}  // namespace

void QuaternionFromMatrix(FQUAT& out, const _MATRIX& m)
{
    // Reads the largest of w, x, y, z from the diagonal first, so the divisor is never small.
    float trace = m._11 + m._22 + m._33;
    // For a rotation the trace equals 4w^2 - 1, so a positive one means |w| > 0.5 and s > 2.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        out.w = 0.25f * s;
        out.x = (m._23 - m._32) / s;
        out.y = (m._31 - m._13) / s;
        out.z = (m._12 - m._21) / s;
    } else if (m._11 > m._22 && m._11 > m._33) {
        // A half turn about X has the diagonal 1, -1, -1: s is 4 and x is 1.
        float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;  // 4x
        out.x = 0.25f * s;
        out.y = (m._12 + m._21) / s;
        out.z = (m._13 + m._31) / s;
        out.w = (m._23 - m._32) / s;
    } else if (m._22 > m._33) {
        float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;  // 4y
        out.y = 0.25f * s;
        out.x = (m._12 + m._21) / s;
        out.z = (m._23 + m._32) / s;
        out.w = (m._31 - m._13) / s;
    } else {
        float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;  // 4z
        out.z = 0.25f * s;
        out.x = (m._13 + m._31) / s;
        out.y = (m._23 + m._32) / s;
        out.w = (m._12 - m._21) / s;
    }
}

void QuaternionSlerp(const FQUAT& from, const FQUAT& to, float t, FQUAT& out)
{
    float cosine = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    float sign = 1.0f;
    // q and -q are the same rotation, and flipping the sign picks the shorter arc. At t = 1 the
    // result is then -to, not to.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float wFrom, wTo;
    // The threshold is compared with 1 - cosine, not with the angle: 1e-5 corresponds to about
    // 0.0045 radians. It also keeps a zero sine out of the divisions.
    if (1.0f - cosine > kSlerpLinearThreshold) {
        float angle = std::acos(cosine > 1.0f ? 1.0f : cosine);
        float sine = std::sin(angle);
        wFrom = std::sin((1.0f - t) * angle) / sine;
        wTo = std::sin(t * angle) / sine;
    } else {
        wFrom = 1.0f - t;
        wTo = t;
    }
    wTo *= sign;
    // Built apart from out, so out may be the same object as from or to.
    FQUAT r;
    r.x = wFrom * from.x + wTo * to.x;
    r.y = wFrom * from.y + wTo * to.y;
    r.z = wFrom * from.z + wTo * to.z;
    r.w = wFrom * from.w + wTo * to.w;
    out = r;
}

void QuaternionFromAngles(FQUAT& out, const FVEC3& angles)
{
    CTempMatrix m;
    m->Identity();
    m->RotateY(angles.y);
    m->RotateX(angles.x);
    m->RotateZ(angles.z);
    QuaternionFromMatrix(out, *m);
}
