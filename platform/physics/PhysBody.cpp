// Rigid bodies: mass and inertia (clamped as the game's tuning expects), pose, velocities, forces,
// impulses, damping, sleep state and the per-step limit.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace phys_body {
// One range serves two uses: the mass in PhysBodySetMass and the diagonal of the tensor in
// PhysBodySetInertiaTensor. A value of 0.001 becomes 0.01, and 5000 becomes 100.
constexpr float kMinMass = 0.01f;
constexpr float kMaxMass = 100.0f;

// Gives no useful bound for NaN, so both callers rule that out before they call.
float ClampMass(float value) { return std::clamp(value, kMinMass, kMaxMass); }

// Symmetric and positive definite (all leading minors above 0), every entry finite.
bool InertiaUsable(const float t[9]) {
    // Must come before the symmetry test: a comparison with NaN is false, so a NaN off the
    // diagonal would pass there as symmetric.
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(t[i])) {
            return false;
        }
    }
    const double a = t[0], b = t[1], c = t[2], d = t[3], e = t[4], f = t[5], g = t[6], h = t[7], k = t[8];
    // The tolerance is absolute near 0 and relative for large entries: 0 against 0.0000005 passes,
    // while 100 against 100.0002 exceeds the 0.000101 allowed.
    if (std::fabs(b - d) > 1e-6 * (std::fabs(b) + 1) || std::fabs(c - g) > 1e-6 * (std::fabs(c) + 1) ||
        std::fabs(f - h) > 1e-6 * (std::fabs(f) + 1)) {
        return false;
    }
    // A positive diagonal is not enough. With 1 on the diagonal and 2 for both b and d, minor2 is
    // 1 - 4 = -3 and the tensor is refused.
    const double minor2 = a * e - b * d;
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    return a > 0 && minor2 > 0 && det > 0;
}

void BoxInertia(float mass, float t[9]) {
    // A box of sides 1, 1, 1: m (1 + 1) / 12 about each axis.
    const float moment = mass * 2.0f / 12.0f;
    std::fill(t, t + 9, 0.0f);
    t[0] = t[4] = t[8] = moment;
}

// The solver keeps its own copy of mass and inertia, so a change to either field has no effect on
// the motion until this runs. dMassSetZero leaves the centre of mass at the body's origin, which
// the impulse code relies on.
void ApplyMass(PhysBody* body) {
    dMass m;
    dMassSetZero(&m);
    m.mass = body->mass;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The solver's 3x3 matrices have rows of four with the last entry as padding, ours
            // have rows of three: inertia[5] (row 1, column 2) goes to I[6].
            m.I[row * 4 + col] = body->inertia[row * 3 + col];
        }
    }
    dBodySetMass(body->id, &m);
}

bool QuatUsable(const PhysQuat& q) {
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
        return false;
    }
    // The tolerance is on the squared length, so a length may be off by about 0.0005. A zero
    // quaternion misses by 1 and is refused.
    const float length2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    return std::fabs(length2 - 1.0f) < 1e-3f;
}

PhysVec3 FromD(const dReal* v) {
    return PhysVec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// The awake time restarts only on the change from asleep to awake. Waking a body that is already
// awake leaves its time running.
void Wake(PhysBody* body) {
    if (!dBodyIsEnabled(body->id)) {
        dBodyEnable(body->id);
        body->enabledTime = 0.0f;
    }
}
}  // namespace phys_body

// Returns null for a null world or a full one, so callers must test the result. The body stays in
// the world's list until PhysBodyDestroy takes it out and frees it.
PhysBody* PhysBodyCreate(PhysWorld* world) {
    if (world == nullptr) {
        return nullptr;
    }
    if (static_cast<int>(world->bodies.size()) >= world->maxBodies) {
        PhysReport("physics: body refused: the world holds its %d bodies", world->maxBodies);
        return nullptr;
    }
    auto* body = new PhysBody;
    body->world = world;
    body->id = dBodyCreate(world->id);
    dBodySetData(body->id, body);
    // A new solver body starts with a mass of the solver's own choosing. This replaces it with the
    // initial values of PhysBody, so both sides agree from the start.
    phys_body::ApplyMass(body);
    world->bodies.push_back(body);
    return body;
}

// Models and joints outlive the body. They are cut loose first, while the body is still valid, so
// that none keeps a pointer to freed memory.
void PhysBodyDestroy(PhysBody* body) {
    if (body == nullptr) {
        return;
    }
    PhysWorld* world = body->world;
    for (PhysModel* model : world->models) {
        if (model->body == body) {
            PhysModelSetBody(model, nullptr);
        }
    }
    for (PhysJoint* joint : world->joints) {
        // Both ends are cleared even when one matches, since a wheel joint with one body left has
        // nothing to hold. The joint stays in the world's list until PhysJointDestroy; the cone
        // and wheel preparation skip it while its body is null.
        if (joint->body == body || joint->wheel == body) {
            joint->body = nullptr;
            joint->wheel = nullptr;
            dJointAttach(joint->id, nullptr, nullptr);
        }
    }
    world->bodies.erase(std::remove(world->bodies.begin(), world->bodies.end(), body), world->bodies.end());
    dBodyDestroy(body->id);
    delete body;
}

// Changes the mass alone: the stored inertia is not rescaled. A mass of 0 or below is refused and
// the old one kept, while 0.001 is accepted and raised to 0.01.
void PhysBodySetMass(PhysBody* body, float mass) {
    if (!PhysCheckFloat("body mass", mass)) {
        return;
    }
    if (!(mass > 0.0f)) {
        PhysReport("physics: body mass %g refused: not above 0", static_cast<double>(mass));
        return;
    }
    body->mass = phys_body::ClampMass(mass);
    phys_body::ApplyMass(body);
}

float PhysBodyGetMass(const PhysBody* body) { return body->mass; }

// Clamps the diagonal first and judges the result, so a diagonal of 0, 5, 5 with zeros elsewhere
// becomes 0.01, 5, 5 and is accepted. A tensor that still fails is replaced, not ignored: the body
// loses its former inertia too.
void PhysBodySetInertiaTensor(PhysBody* body, const float tensor[9]) {
    float t[9];
    std::copy(tensor, tensor + 9, t);
    // Index i * 4 walks the diagonal: 0, 4, 8. An infinite entry is left alone so that
    // InertiaUsable refuses it; clamping would turn it into a plausible 100.
    for (int i = 0; i < 3; ++i) {
        if (std::isfinite(t[i * 4])) {
            t[i * 4] = phys_body::ClampMass(t[i * 4]);
        }
    }
    if (!phys_body::InertiaUsable(t)) {
        PhysReport("physics: inertia tensor (%g %g %g / %g %g %g / %g %g %g) refused: replaced by a unit box's",
                   static_cast<double>(tensor[0]), static_cast<double>(tensor[1]), static_cast<double>(tensor[2]),
                   static_cast<double>(tensor[3]), static_cast<double>(tensor[4]), static_cast<double>(tensor[5]),
                   static_cast<double>(tensor[6]), static_cast<double>(tensor[7]), static_cast<double>(tensor[8]));
        // Uses the mass the body has now, so a mass of 6 gives moments of 1. A later
        // PhysBodySetMass does not bring them up to date.
        phys_body::BoxInertia(body->mass, t);
    }
    std::copy(t, t + 9, body->inertia);
    phys_body::ApplyMass(body);
}

void PhysBodyGetInertiaTensor(const PhysBody* body, float tensor[9]) {
    std::copy(body->inertia, body->inertia + 9, tensor);
}

// Both values are checked before either is stored, so a refused call changes neither. Negative
// damping counts as 0.
void PhysBodySetDamping(PhysBody* body, float linear, float angular) {
    if (!PhysCheckFloat("linear damping", linear) || !PhysCheckFloat("angular damping", angular)) {
        return;
    }
    body->linearDamping = std::max(linear, 0.0f);
    body->angularDamping = std::max(angular, 0.0f);
}

void PhysBodySetPosition(PhysBody* body, const PhysVec3& position) {
    if (PhysCheckVec("body position", position)) {
        dBodySetPosition(body->id, position.x, position.y, position.z);
    }
}

PhysVec3 PhysBodyGetPosition(const PhysBody* body) { return phys_body::FromD(dBodyGetPosition(body->id)); }

void PhysBodySetQuaternion(PhysBody* body, const PhysQuat& q) {
    if (!phys_body::QuatUsable(q)) {
        PhysReport("physics: body quaternion (%g, %g, %g, %g) refused: not a finite unit quaternion",
                   static_cast<double>(q.w), static_cast<double>(q.x), static_cast<double>(q.y),
                   static_cast<double>(q.z));
        return;
    }
    // The solver also orders quaternions w, x, y, z. Normalising removes the small error that
    // QuatUsable lets through.
    dQuaternion dq = {q.w, q.x, q.y, q.z};
    dNormalize4(dq);
    dBodySetQuaternion(body->id, dq);
}

PhysQuat PhysBodyGetQuaternion(const PhysBody* body) {
    const dReal* q = dBodyGetQuaternion(body->id);
    return PhysQuat{static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                    static_cast<float>(q[3])};
}

void PhysBodyGetTransform(const PhysBody* body, float matrix[16]) {
    // The solver's rotation maps body to world as columns; the game's rows are the body axes.
    const dReal* r = dBodyGetRotation(body->id);
    const dReal* p = dBodyGetPosition(body->id);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Reads the solver's matrix transposed: matrix[1] comes from r[4], the world y
            // component of the body's x axis.
            matrix[row * 4 + col] = static_cast<float>(r[col * 4 + row]);
        }
        matrix[row * 4 + 3] = 0.0f;
    }
    matrix[12] = static_cast<float>(p[0]);
    matrix[13] = static_cast<float>(p[1]);
    matrix[14] = static_cast<float>(p[2]);
    matrix[15] = 1.0f;
}

// The inverse of PhysBodyGetTransform. All 16 entries are checked before anything is set, so a
// refused matrix leaves both rotation and position as they were.
void PhysBodySetTransform(PhysBody* body, const float matrix[16]) {
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(matrix[i])) {
            PhysReport("physics: body transform refused: not finite");
            return;
        }
    }
    dMatrix3 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[col * 4 + row] = matrix[row * 4 + col];
        }
        r[row * 4 + 3] = 0;
    }
    dQuaternion q;
    // The pose goes in as a unit quaternion, so the upper 3x3 part has to be a pure rotation;
    // scale in it is not kept.
    dRtoQ(r, q);
    dNormalize4(q);
    dBodySetQuaternion(body->id, q);
    dBodySetPosition(body->id, matrix[12], matrix[13], matrix[14]);
}

void PhysBodySetLinearVelocity(PhysBody* body, const PhysVec3& v) {
    if (PhysCheckVec("linear velocity", v)) {
        dBodySetLinearVel(body->id, v.x, v.y, v.z);
    }
}

PhysVec3 PhysBodyGetLinearVelocity(const PhysBody* body) { return phys_body::FromD(dBodyGetLinearVel(body->id)); }

void PhysBodySetAngularVelocity(PhysBody* body, const PhysVec3& w) {
    if (PhysCheckVec("angular velocity", w)) {
        dBodySetAngularVel(body->id, w.x, w.y, w.z);
    }
}

PhysVec3 PhysBodyGetAngularVelocity(const PhysBody* body) { return phys_body::FromD(dBodyGetAngularVel(body->id)); }

// Forces and torques add up inside the solver and are used up by its next step, so a lasting force
// has to be added again for each step.
void PhysBodyAddForce(PhysBody* body, const PhysVec3& force) {
    if (PhysCheckVec("force", force)) {
        dBodyAddForce(body->id, force.x, force.y, force.z);
    }
}

void PhysBodyAddForceAtPosition(PhysBody* body, const PhysVec3& force, const PhysVec3& worldPoint) {
    if (PhysCheckVec("force", force) && PhysCheckVec("force point", worldPoint)) {
        dBodyAddForceAtPos(body->id, force.x, force.y, force.z, worldPoint.x, worldPoint.y, worldPoint.z);
    }
}

void PhysBodyAddTorque(PhysBody* body, const PhysVec3& torque) {
    if (PhysCheckVec("torque", torque)) {
        dBodyAddTorque(body->id, torque.x, torque.y, torque.z);
    }
}

// Impulses are summed in the body rather than handed to the solver here. Nor does this wake a
// sleeping body; PhysBodyEnable does.
void PhysBodyAddImpulse(PhysBody* body, const PhysVec3& impulse) {
    if (PhysCheckVec("impulse", impulse)) {
        body->impulse[0] += impulse.x;
        body->impulse[1] += impulse.y;
        body->impulse[2] += impulse.z;
    }
}

void PhysBodyAddImpulseAtPosition(PhysBody* body, const PhysVec3& impulse, const PhysVec3& worldPoint) {
    if (!PhysCheckVec("impulse", impulse) || !PhysCheckVec("impulse point", worldPoint)) {
        return;
    }
    const dReal* p = dBodyGetPosition(body->id);
    const dReal r[3] = {worldPoint.x - p[0], worldPoint.y - p[1], worldPoint.z - p[2]};
    body->impulse[0] += impulse.x;
    body->impulse[1] += impulse.y;
    body->impulse[2] += impulse.z;
    // The cross product of arm and impulse, with the arm measured from the body's position at the
    // time of the call. A point 1 along x and an impulse of (0, 0, 2) add (0, -2, 0).
    body->angularImpulse[0] += r[1] * impulse.z - r[2] * impulse.y;
    body->angularImpulse[1] += r[2] * impulse.x - r[0] * impulse.z;
    body->angularImpulse[2] += r[0] * impulse.y - r[1] * impulse.x;
}

void PhysBodySetFastSpinAxis(PhysBody* body, const PhysVec3& axis) {
    if (!PhysCheckVec("fast-spin axis", axis)) {
        return;
    }
    // A zero axis switches the mode off and returns the body to the solver's ordinary rotation
    // update.
    const bool on = axis.x != 0.0f || axis.y != 0.0f || axis.z != 0.0f;
    // The axis is given in the body's frame; the solver wants it in world space, so it is turned
    // again before each step.
    body->fastSpin = on;
    body->spinAxis[0] = axis.x;
    body->spinAxis[1] = axis.y;
    body->spinAxis[2] = axis.z;
    dBodySetFiniteRotationMode(body->id, on ? 1 : 0);
}

void PhysBodyEnable(PhysBody* body) { phys_body::Wake(body); }

void PhysBodyDisable(PhysBody* body) { dBodyDisable(body->id); }

bool PhysBodyIsEnabled(const PhysBody* body) { return dBodyIsEnabled(body->id) != 0; }

float PhysBodyGetEnabledTime(const PhysBody* body) { return body->enabledTime; }

void PhysBodySetMaximumStep(PhysBody* body, float maxStep) {
    if (!PhysCheckFloat("maximum step", maxStep)) {
        return;
    }
    // The limit can only be tightened, and 0 means that none is set yet. Calls with 0.02, 0.05 and
    // 0.01 leave 0.02, 0.02 and 0.01; a value of 0 or below is ignored and does not lift the
    // limit.
    if (maxStep > 0.0f && (body->maxStep == 0.0f || maxStep < body->maxStep)) {
        body->maxStep = maxStep;
    }
}

// Counts the contact joints now attached to the body, which last until PhysCollide empties the
// contact group. The stops that PrepareWheel makes at the travel limits are contact joints as well
// and are included.
int PhysBodyContactCount(const PhysBody* body) {
    if (body == nullptr) {
        return 0;
    }
    int count = 0;
    const int joints = dBodyGetNumJoints(body->id);
    for (int i = 0; i < joints; ++i) {
        count += dJointGetType(dBodyGetJoint(body->id, i)) == dJointTypeContact ? 1 : 0;
    }
    return count;
}

void PhysBodySetUserData(PhysBody* body, void* user) { body->user = user; }
void* PhysBodyGetUserData(const PhysBody* body) { return body->user; }

}  // namespace plat
