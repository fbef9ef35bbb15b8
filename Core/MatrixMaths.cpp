/*
 * Computes products, inverses and camera matrices for row vectors. The product and the inverse
 * work on flat float copies, element (row, col) at row * 4 + col, and write the result only at the
 * end, which is what lets the output be an input as well. The view and projection builders fill a
 * zeroed matrix directly.
 */
#include "Core/MatrixMaths.h"

#include <cmath>
#include <cstring>

void MatrixMultiply(_MATRIX& out, const _MATRIX& a, const _MATRIX& b)
{
    float x[16], y[16], r[16];
    std::memcpy(x, &a, sizeof(x));
    std::memcpy(y, &b, sizeof(y));
    for (int row = 0; row < 4; ++row) {
        const float* xr = x + row * 4;
        for (int col = 0; col < 4; ++col) {
            r[row * 4 + col] = xr[0] * y[col] + xr[1] * y[4 + col] + xr[2] * y[8 + col] + xr[3] * y[12 + col];
        }
    }
    std::memcpy(&out, r, sizeof(r));
}

int MatrixInverse(_MATRIX& out, float* determinant, const _MATRIX& m)
{
    float a[16];
    std::memcpy(a, &m, sizeof(a));
    // 2 x 2 minors of the upper and the lower two rows; every 4 x 4 cofactor is a sum of
    // products of one from each.
    float s0 = a[0] * a[5] - a[4] * a[1];
    float s1 = a[0] * a[6] - a[4] * a[2];
    float s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2];
    float s4 = a[1] * a[7] - a[5] * a[3];
    float s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11];
    float c4 = a[9] * a[15] - a[13] * a[11];
    float c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11];
    float c1 = a[8] * a[14] - a[12] * a[10];
    float c0 = a[8] * a[13] - a[12] * a[9];

    // Expands the determinant along the top two rows. For diagonal (2, 2, 2, 1) s0 is 4, c5 is 2
    // and the other minors are 0, giving 8; r[0] is then 2 * 2 / 8 = 0.5.
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant) *determinant = det;
    // Only an exact zero counts as singular, so a nearly singular matrix still yields an inverse,
    // with very large elements.
    if (det == 0.0f || !std::isfinite(det)) return 0;
    float k = 1.0f / det;

    float r[16];
    // These are the cofactors in transposed order, each divided by the determinant.
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    std::memcpy(&out, r, sizeof(r));
    return 1;
}

void MatrixLookAtLH(_MATRIX& out, const FVEC3& eye, const FVEC3& at, const FVEC3& up)
{
    FVEC3 zAxis = Vec3Normalize(Vec3Sub(at, eye));
    // The up direction must not be parallel to the view direction, or the cross product vanishes
    // and leaves no x axis.
    FVEC3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
    FVEC3 yAxis = Vec3Cross(zAxis, xAxis);
    out = _MATRIX{};
    // The axes go in as columns, the inverse of the camera's rotation, and the negated dots below
    // bring the eye to the origin. With the eye at (0, 0, -5) looking at the origin, _43 is 5.
    out._11 = xAxis.x; out._12 = yAxis.x; out._13 = zAxis.x;
    out._21 = xAxis.y; out._22 = yAxis.y; out._23 = zAxis.y;
    out._31 = xAxis.z; out._32 = yAxis.z; out._33 = zAxis.z;
    out._41 = -Vec3Dot(xAxis, eye);
    out._42 = -Vec3Dot(yAxis, eye);
    out._43 = -Vec3Dot(zAxis, eye);
    out._44 = 1.0f;
}

void MatrixPerspectiveFovLH(_MATRIX& out, float fovY, float aspect, float zNear, float zFar)
{
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    float xScale = yScale / aspect;
    // With zNear 1 and zFar 101 depth is 1.01: z = 1 gives 0, and z = 101 gives 101, which is 1
    // after division by w. Equal planes would divide by zero.
    float depth = zFar / (zFar - zNear);
    out = _MATRIX{};
    out._11 = xScale;
    out._22 = yScale;
    out._33 = depth;
    // Copies the view-space z into w for the perspective division.
    out._34 = 1.0f;
    out._43 = -zNear * depth;
}
