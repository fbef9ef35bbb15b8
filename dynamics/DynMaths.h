// The small maths every physics kind shares: impact values, 4x4 products in row-vector form,
// rotations by the physics layer's (w, x, y, z) quaternions, and the one place where those
// quaternions and the game's (x, y, z, w) FQUAT are converted.
#pragma once

#include "Core/Quaternion.h"
#include "Core/Vector.h"
#include "platform/physics/Physics.h"

// A speed below 2 m/s counts as 0; mass x speed below 1 gives 0; otherwise mass x speed, at most 50.
float ImpactValue(float mass, float speed);
// The per-pair contact callback that keeps a pair's contacts as they are.
int AcceptPairContacts(plat::PhysPairResult& result);
// out = a x b (row vectors: a applied first); out may be a or b.
void MatrixMultiply4x4(const float a[16], const float b[16], float out[16]);
// out = v x m; out may be v.
void Vec4Transform(const float v[4], const float m[16], float out[4]);
// Rotates v by the unit quaternion q (w, x, y, z).
void QuaternionRotateVector(FVEC3& out, const plat::PhysQuat& q, const FVEC3& v);
// The rotation of q written into the upper 3x3 part of m (rows are the rotated axes).
void QuaternionToMatrix(const plat::PhysQuat& q, float m[16]);
// Normalises v in place and returns its former length; a zero vector becomes (1, 0, 0).
float Vec3NormaliseReturnLength(FVEC3& v);

// The rotation RotationX(ax) . RotationY(ay) . RotationZ(az) (radians), rows the turned axes.
void EulerRotationRows(float ax, float ay, float az, float out[9]);
// A 4x4 transform from three rows and a position.
void TransformFromRows(const float rows[9], const plat::PhysVec3& position, float out[16]);
// Gives the body the mass and the inertia of a solid box of the sides (each axis m (b^2 + c^2) / 12).
void SetBoxMassAndInertia(plat::PhysBody* body, float mass, const FVEC3& size);

inline plat::PhysQuat KitQuatFromFQUAT(const FQUAT& q) { return plat::PhysQuat{q.w, q.x, q.y, q.z}; }
inline FQUAT FQUATFromKitQuat(const plat::PhysQuat& q) { return FQUAT{q.x, q.y, q.z, q.w}; }

inline plat::PhysVec3 KitVec(const FVEC3& v) { return plat::PhysVec3{v.x, v.y, v.z}; }
inline FVEC3 GameVec(const plat::PhysVec3& v) { return FVEC3{v.x, v.y, v.z}; }

// A later point of one touch whose normal agrees with the touch's first point: the wheel
// contacts take only the first of such points.
inline bool DuplicatesFirstContact(const plat::PhysContact& contact) {
    return contact.first != nullptr && contact.first != &contact && contact.index != 0 &&
           Vec3Dot(GameVec(contact.normal), GameVec(contact.first->normal)) > 0.6f;
}
