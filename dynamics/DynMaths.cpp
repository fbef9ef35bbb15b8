/*
 * Holds the stateless arithmetic that physics code calls with plain arrays and small vectors.
 * Matrices are flat, row after row, with the translation in cells 12 to 14, so a row vector
 * multiplies from the left and the first factor of a product acts first. Quaternion and Euler
 * rotations follow the same layout, so their rows can be combined with these products.
 */
#include "dynamics/DynMaths.h"

#include <algorithm>
#include <cmath>

// With mass 10, speed 1.9 gives 0, speed 2 gives 20, and speed 6 gives 60, cut to 50. A negative
// speed is also below 2 and counts as 0.
float ImpactValue(float mass, float speed) {
    if (speed < 2.0f) {
        speed = 0.0f;
    }
    const float value = mass * speed;
    if (value < 1.0f) {
        return 0.0f;
    }
    return std::min(value, 50.0f);
}

int AcceptPairContacts(plat::PhysPairResult& /*result*/) { return 1; }

void MatrixMultiply4x4(const float a[16], const float b[16], float out[16]) {
    // Built in a local array because out may be an input, whose cells later sums still read.
    float result[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[row * 4 + k] * b[k * 4 + col];
            }
            result[row * 4 + col] = sum;
        }
    }
    std::copy(result, result + 16, out);
}

void Vec4Transform(const float v[4], const float m[16], float out[4]) {
    float result[4];
    for (int col = 0; col < 4; ++col) {
        result[col] = v[0] * m[col] + v[1] * m[4 + col] + v[2] * m[8 + col] + v[3] * m[12 + col];
    }
    std::copy(result, result + 4, out);
}

void QuaternionRotateVector(FVEC3& out, const plat::PhysQuat& q, const FVEC3& v) {
    // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const FVEC3 u{q.x, q.y, q.z};
    // A quarter turn about z takes v = (1, 0, 0) to t = (0, 1.414, 0); v + w t is (1, 1, 0), u x t
    // is (-1, 0, 0), and the sum is (0, 1, 0).
    const FVEC3 t = Vec3Scale(Vec3Cross(u, v), 2.0f);
    out = Vec3Add(Vec3Add(v, Vec3Scale(t, q.w)), Vec3Cross(u, t));
}

void QuaternionToMatrix(const plat::PhysQuat& q, float m[16]) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // Row i is the image of axis i.
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y + w * z);
    m[2] = 2 * (x * z - w * y);
    m[4] = 2 * (x * y - w * z);
    m[5] = 1 - 2 * (x * x + z * z);
    m[6] = 2 * (y * z + w * x);
    m[8] = 2 * (x * z + w * y);
    m[9] = 2 * (y * z - w * x);
    m[10] = 1 - 2 * (x * x + y * y);
}

float Vec3NormaliseReturnLength(FVEC3& v) {
    const float length = Vec3Length(v);
    if (length == 0.0f) {
        v = FVEC3{1.0f, 0.0f, 0.0f};
        return 0.0f;
    }
    v = Vec3Scale(v, 1.0f / length);
    return length;
}

void EulerRotationRows(float ax, float ay, float az, float out[9]) {
    const float rx[9] = {1, 0, 0, 0, std::cos(ax), std::sin(ax), 0, -std::sin(ax), std::cos(ax)};
    const float ry[9] = {std::cos(ay), 0, -std::sin(ay), 0, 1, 0, std::sin(ay), 0, std::cos(ay)};
    const float rz[9] = {std::cos(az), std::sin(az), 0, -std::sin(az), std::cos(az), 0, 0, 0, 1};
    float t[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t[i * 3 + j] = rx[i * 3] * ry[j] + rx[i * 3 + 1] * ry[3 + j] + rx[i * 3 + 2] * ry[6 + j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i * 3 + j] = t[i * 3] * rz[j] + t[i * 3 + 1] * rz[3 + j] + t[i * 3 + 2] * rz[6 + j];
        }
    }
}

void TransformFromRows(const float R[9], const plat::PhysVec3& position, float out[16]) {
    const float m[16] = {R[0], R[1], R[2], 0, R[3], R[4], R[5], 0, R[6], R[7], R[8], 0,
                         position.x, position.y, position.z, 1};
    std::copy(m, m + 16, out);
}

void SetBoxMassAndInertia(plat::PhysBody* body, float mass, const FVEC3& size) {
    if (body == nullptr) {
        return;
    }
    const float a = size.x, b = size.y, c = size.z;
    // Each axis uses the two other sides: mass 12 with sides 1, 2, 3 gives 13, 10 and 5.
    const float tensor[9] = {mass * (b * b + c * c) / 12.0f, 0, 0, 0, mass * (c * c + a * a) / 12.0f, 0, 0, 0,
                             mass * (a * a + b * b) / 12.0f};
    plat::PhysBodySetMass(body, mass);
    plat::PhysBodySetInertiaTensor(body, tensor);
}
