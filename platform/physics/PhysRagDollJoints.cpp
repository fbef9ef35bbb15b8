// The rag-doll's joints: a ball joint held within angle sets by an Euler angular motor's soft
// stops, and a hinge whose one stop setting follows the stop its angle is nearer to.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace phys_ragdoll_joint {

constexpr int kKindBall = 3;
constexpr int kKindHinge = 4;
// ODE's Euler motor loses its middle angle at a quarter turn.
constexpr float kMiddleLimit = 1.5f;

bool UnitInto(const PhysVec3& v, dReal out[3]) {
    const dReal length = std::sqrt(dReal(v.x) * v.x + dReal(v.y) * v.y + dReal(v.z) * v.z);
    if (!(length > 1e-9)) {
        return false;
    }
    out[0] = v.x / length;
    out[1] = v.y / length;
    out[2] = v.z / length;
    return true;
}

// The stop ERP and CFM of a spring of this stiffness and damping on an angle over a step of dt,
// for a stop row along which the relative angular velocity is `share` times the angle's rate (and
// whose force moves the angle by `share` times itself). ODE's Euler motor holds its first and
// third angles along rows square to the middle axis, where the share is the cosine of the middle
// angle: the angle then sees the stiffness and damping only when ERP is scaled by the share and
// CFM by its square. Unscaled, the outer stops soften with the square of that cosine (to a
// hundredth at 85 degrees) and give way under moderate torques.
void SoftStop(float dt, float stiffness, float damping, dReal share, dReal& erp, dReal& cfm) {
    const dReal hk = dReal(dt) * stiffness;
    erp = share * hk / (hk + damping);
    cfm = share * share / (hk + damping);
}

// The cosine of the middle Euler angle, from the motor's first and third axes in the world
// (square at the build pose); never below a twentieth, so the rows stay finite at the turn.
dReal OuterRowShare(const PhysJoint* joint) {
    dVector3 first, third;
    dJointGetAMotorAxis(joint->motor, 0, first);
    dJointGetAMotorAxis(joint->motor, 2, third);
    const dReal c[3] = {first[1] * third[2] - first[2] * third[1], first[2] * third[0] - first[0] * third[2],
                        first[0] * third[1] - first[1] * third[0]};
    return std::max(dReal(0.05), std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
}

// The motor's stops from the record's angle sets.
void SetBallStops(PhysJoint* joint) {
    const int lo[3] = {dParamLoStop, dParamLoStop2, dParamLoStop3};
    const int hi[3] = {dParamHiStop, dParamHiStop2, dParamHiStop3};
    for (int i = 0; i < 3; ++i) {
        float low = -joint->negative[i];
        float high = joint->positive[i];
        if (i == 1) {
            low = std::max(low, -kMiddleLimit);
            high = std::min(high, kMiddleLimit);
        }
        // High first: ODE ignores a low stop above the current high one.
        dJointSetAMotorParam(joint->motor, hi[i], high);
        dJointSetAMotorParam(joint->motor, lo[i], low);
    }
}

// ODE's stops are measured from the latest attachment.
void SetHingeStops(PhysJoint* joint) {
    const float pi = 3.14159265f;
    dJointSetHingeParam(joint->id, dParamHiStop, std::clamp(joint->hingeHigh - joint->hingeOffset, -pi, pi));
    dJointSetHingeParam(joint->id, dParamLoStop, std::clamp(joint->hingeLow - joint->hingeOffset, -pi, pi));
}

// Makes the ODE joints of the record (again) from its settings.
void Make(PhysJoint* joint) {
    PhysWorld* world = joint->world;
    dBodyID child = joint->body != nullptr ? joint->body->id : nullptr;
    dBodyID parent = joint->parent != nullptr ? joint->parent->id : nullptr;
    if (joint->kind == kKindBall) {
        joint->id = dJointCreateBall(world->id, nullptr);
        dJointAttach(joint->id, child, parent);
        joint->motor = dJointCreateAMotor(world->id, nullptr);
        dJointAttach(joint->motor, child, parent);
        dJointSetAMotorMode(joint->motor, dAMotorEuler);
        if (joint->anchored) {
            dJointSetBallAnchor(joint->id, joint->anchor[0], joint->anchor[1], joint->anchor[2]);
        }
        if (joint->axesSet) {
            dJointSetAMotorAxis(joint->motor, 0, 1, joint->axis1[0], joint->axis1[1], joint->axis1[2]);
            dJointSetAMotorAxis(joint->motor, 2, 2, joint->axis2[0], joint->axis2[1], joint->axis2[2]);
        }
        if (joint->limitsSet) {
            SetBallStops(joint);
        }
    } else {
        joint->id = dJointCreateHinge(world->id, nullptr);
        dJointAttach(joint->id, child, parent);
        if (joint->anchored) {
            dJointSetHingeAnchor(joint->id, joint->anchor[0], joint->anchor[1], joint->anchor[2]);
        }
        if (joint->axesSet) {
            dJointSetHingeAxis(joint->id, joint->axis1[0], joint->axis1[1], joint->axis1[2]);
        }
        if (joint->limitsSet) {
            SetHingeStops(joint);
        }
    }
    if (!joint->enabled) {
        dJointDisable(joint->id);
        if (joint->motor != nullptr) {
            dJointDisable(joint->motor);
        }
    }
}

PhysJoint* Create(PhysWorld* world, PhysBody* child, PhysBody* parent, int kind) {
    if (world == nullptr || child == nullptr || child == parent) {
        PhysReport("physics: rag-doll joint refused: it needs a child body other than its parent");
        return nullptr;
    }
    auto* joint = new PhysJoint;
    joint->world = world;
    joint->kind = kind;
    joint->body = child;
    joint->parent = parent;
    Make(joint);
    world->joints.push_back(joint);
    return joint;
}

// ODE rotations are three rows of four.
void KeepRelativePose(PhysJoint* joint) {
    if (joint->kind != kKindBall || joint->parent == nullptr) {
        return;
    }
    const dReal* rc = dBodyGetRotation(joint->body->id);
    const dReal* pc = dBodyGetPosition(joint->body->id);
    const dReal* rp = dBodyGetRotation(joint->parent->id);
    const dReal* pp = dBodyGetPosition(joint->parent->id);
    // Rc^T Rp and Rc^T (pp - pc).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            joint->parentRotationInChild[i * 4 + j] =
                rc[0 * 4 + i] * rp[0 * 4 + j] + rc[1 * 4 + i] * rp[1 * 4 + j] + rc[2 * 4 + i] * rp[2 * 4 + j];
        }
        joint->parentPositionInChild[i] =
            rc[0 * 4 + i] * (pp[0] - pc[0]) + rc[1 * 4 + i] * (pp[1] - pc[1]) + rc[2 * 4 + i] * (pp[2] - pc[2]);
    }
    joint->relativePoseKept = true;
}

// Puts the parent where it stood relative to the child when the frames were set.
void PlaceParentAsKept(const PhysJoint* joint) {
    const dReal* rc = dBodyGetRotation(joint->body->id);
    const dReal* pc = dBodyGetPosition(joint->body->id);
    dMatrix3 r = {};
    dVector3 p = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i * 4 + j] = rc[i * 4 + 0] * joint->parentRotationInChild[0 * 4 + j] +
                           rc[i * 4 + 1] * joint->parentRotationInChild[1 * 4 + j] +
                           rc[i * 4 + 2] * joint->parentRotationInChild[2 * 4 + j];
        }
        p[i] = pc[i] + rc[i * 4 + 0] * joint->parentPositionInChild[0] + rc[i * 4 + 1] * joint->parentPositionInChild[1] +
               rc[i * 4 + 2] * joint->parentPositionInChild[2];
    }
    dBodySetRotation(joint->parent->id, r);
    dBodySetPosition(joint->parent->id, p[0], p[1], p[2]);
}

bool AnglesUsable(const float angles[3]) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(angles[i]) || angles[i] < 0.0f || angles[i] > 3.14159265f) {
            return false;
        }
    }
    return true;
}

}  // namespace phys_ragdoll_joint

PhysJoint* PhysLimitedBallCreate(PhysWorld* world, PhysBody* child, PhysBody* parent) {
    return phys_ragdoll_joint::Create(world, child, parent, phys_ragdoll_joint::kKindBall);
}

PhysJoint* PhysLimitedHingeCreate(PhysWorld* world, PhysBody* child, PhysBody* parent) {
    return phys_ragdoll_joint::Create(world, child, parent, phys_ragdoll_joint::kKindHinge);
}

void PhysJointSetAnchor(PhysJoint* joint, const PhysVec3& anchor) {
    if (joint == nullptr || joint->kind < phys_ragdoll_joint::kKindBall || !PhysCheckVec("joint anchor", anchor)) {
        return;
    }
    joint->anchor[0] = anchor.x;
    joint->anchor[1] = anchor.y;
    joint->anchor[2] = anchor.z;
    joint->anchored = true;
    if (joint->kind == phys_ragdoll_joint::kKindBall) {
        dJointSetBallAnchor(joint->id, anchor.x, anchor.y, anchor.z);
        phys_ragdoll_joint::KeepRelativePose(joint);
    } else {
        dJointSetHingeAnchor(joint->id, anchor.x, anchor.y, anchor.z);
    }
}

void PhysJointSetAxes(PhysJoint* joint, const PhysVec3& first, const PhysVec3& second) {
    if (joint == nullptr || joint->kind < phys_ragdoll_joint::kKindBall || !PhysCheckVec("joint axis", first) ||
        !PhysCheckVec("joint axis", second)) {
        return;
    }
    dReal a1[3], a2[3];
    if (!phys_ragdoll_joint::UnitInto(first, a1) ||
        (joint->kind == phys_ragdoll_joint::kKindBall && !phys_ragdoll_joint::UnitInto(second, a2))) {
        PhysReport("physics: joint axes refused: an axis has no length");
        return;
    }
    std::copy(a1, a1 + 3, joint->axis1);
    joint->axesSet = true;
    if (joint->kind == phys_ragdoll_joint::kKindBall) {
        std::copy(a2, a2 + 3, joint->axis2);
        dJointSetAMotorAxis(joint->motor, 0, 1, a1[0], a1[1], a1[2]);
        dJointSetAMotorAxis(joint->motor, 2, 2, a2[0], a2[1], a2[2]);
        phys_ragdoll_joint::KeepRelativePose(joint);
    } else {
        dJointSetHingeAxis(joint->id, a1[0], a1[1], a1[2]);
    }
}

void PhysLimitedBallSetLimits(PhysJoint* joint, const float positive[3], const float negative[3], float stiffness,
                              float damping) {
    if (joint == nullptr || joint->kind != phys_ragdoll_joint::kKindBall || !phys_ragdoll_joint::AnglesUsable(positive) ||
        !phys_ragdoll_joint::AnglesUsable(negative) || !PhysCheckFloat("stop stiffness", stiffness) ||
        !PhysCheckFloat("stop damping", damping) || stiffness < 0.0f || damping < 0.0f || stiffness + damping <= 0.0f) {
        PhysReport("physics: ball joint limits refused");
        return;
    }
    std::copy(positive, positive + 3, joint->positive);
    std::copy(negative, negative + 3, joint->negative);
    joint->stiffness = stiffness;
    joint->damping = damping;
    joint->limitsSet = true;
    phys_ragdoll_joint::SetBallStops(joint);
}

void PhysLimitedHingeSetLimits(PhysJoint* joint, float low, float high, float lowStiffness, float lowDamping,
                               float highStiffness, float highDamping) {
    if (joint == nullptr || joint->kind != phys_ragdoll_joint::kKindHinge || !PhysCheckFloat("hinge stop", low) ||
        !PhysCheckFloat("hinge stop", high) || low > high || !PhysCheckFloat("stop stiffness", lowStiffness) ||
        !PhysCheckFloat("stop stiffness", highStiffness) || !PhysCheckFloat("stop damping", lowDamping) ||
        !PhysCheckFloat("stop damping", highDamping) || lowStiffness < 0.0f || highStiffness < 0.0f ||
        lowDamping < 0.0f || highDamping < 0.0f) {
        PhysReport("physics: hinge limits refused");
        return;
    }
    joint->hingeLow = std::max(low, -3.14159265f);
    joint->hingeHigh = std::min(high, 3.14159265f);
    joint->lowStiffness = lowStiffness;
    joint->lowDamping = lowDamping;
    joint->highStiffness = highStiffness;
    joint->highDamping = highDamping;
    joint->limitsSet = true;
    phys_ragdoll_joint::SetHingeStops(joint);
}

float PhysLimitedHingeGetAngle(const PhysJoint* joint) {
    return joint != nullptr && joint->kind == phys_ragdoll_joint::kKindHinge
               ? static_cast<float>(dJointGetHingeAngle(joint->id)) + joint->hingeOffset
               : 0.0f;
}

PhysVec3 PhysLimitedBallGetAngles(const PhysJoint* joint) {
    if (joint == nullptr || joint->kind != phys_ragdoll_joint::kKindBall) {
        return PhysVec3{};
    }
    return PhysVec3{static_cast<float>(dJointGetAMotorAngle(joint->motor, 0)),
                    static_cast<float>(dJointGetAMotorAngle(joint->motor, 1)),
                    static_cast<float>(dJointGetAMotorAngle(joint->motor, 2))};
}

void PhysJointReset(PhysJoint* joint) {
    if (joint == nullptr || joint->kind < phys_ragdoll_joint::kKindBall) {
        return;
    }
    // The anchor and axes as they stand now, so that the joint made again holds the bodies where
    // they are (each body keeps its own anchor and axis), and the hinge its angle's origin.
    dVector3 anchor, axis1, axis2;
    // A ball joint is made again with its parent put back where it stood when the frames were
    // set (then returned): the motor's reference vectors, which ODE takes from the bodies' poses
    // at that moment, stay those of the build pose instead of the pose the bodies now lie in.
    dVector3 parentPosition = {};
    dMatrix3 parentRotation = {};
    const bool moveParent = joint->kind == phys_ragdoll_joint::kKindBall && joint->relativePoseKept;
    if (moveParent) {
        std::copy(dBodyGetPosition(joint->parent->id), dBodyGetPosition(joint->parent->id) + 3, parentPosition);
        std::copy(dBodyGetRotation(joint->parent->id), dBodyGetRotation(joint->parent->id) + 12, parentRotation);
        phys_ragdoll_joint::PlaceParentAsKept(joint);
    }
    if (joint->kind == phys_ragdoll_joint::kKindBall) {
        dJointGetBallAnchor(joint->id, anchor);
        dJointGetAMotorAxis(joint->motor, 0, axis1);
        dJointGetAMotorAxis(joint->motor, 2, axis2);
        std::copy(axis2, axis2 + 3, joint->axis2);
    } else {
        dJointGetHingeAnchor(joint->id, anchor);
        dJointGetHingeAxis(joint->id, axis1);
        joint->hingeOffset = PhysLimitedHingeGetAngle(joint);
    }
    if (joint->anchored) {
        std::copy(anchor, anchor + 3, joint->anchor);
    }
    if (joint->axesSet) {
        std::copy(axis1, axis1 + 3, joint->axis1);
    }
    dJointDestroy(joint->id);
    if (joint->motor != nullptr) {
        dJointDestroy(joint->motor);
        joint->motor = nullptr;
    }
    phys_ragdoll_joint::Make(joint);
    if (moveParent) {
        dBodySetRotation(joint->parent->id, parentRotation);
        dBodySetPosition(joint->parent->id, parentPosition[0], parentPosition[1], parentPosition[2]);
    }
}

void PhysBodyClearForces(PhysBody* body) {
    if (body == nullptr) {
        return;
    }
    dBodySetForce(body->id, 0, 0, 0);
    dBodySetTorque(body->id, 0, 0, 0);
    std::fill(body->impulse, body->impulse + 3, dReal(0));
    std::fill(body->angularImpulse, body->angularImpulse + 3, dReal(0));
}

void PhysPrepareRagDollJoint(PhysJoint* joint, float dt, float gamma) {
    if (!joint->enabled || !joint->limitsSet || !(dt > 0.0f)) {
        return;
    }
    dReal erp = 0, cfm = 0;
    if (joint->kind == phys_ragdoll_joint::kKindBall) {
        const int erps[3] = {dParamStopERP, dParamStopERP2, dParamStopERP3};
        const int cfms[3] = {dParamStopCFM, dParamStopCFM2, dParamStopCFM3};
        const dReal share = phys_ragdoll_joint::OuterRowShare(joint);
        for (int i = 0; i < 3; ++i) {
            phys_ragdoll_joint::SoftStop(dt, joint->stiffness, joint->damping, i == 1 ? dReal(1) : share, erp, cfm);
            dJointSetAMotorParam(joint->motor, erps[i], erp);
            dJointSetAMotorParam(joint->motor, cfms[i], cfm);
        }
        return;
    }
    // One stop setting per hinge: that of the stop the angle is nearer to.
    const float angle = PhysLimitedHingeGetAngle(joint);
    const bool nearLow = std::fabs(angle - joint->hingeLow) <= std::fabs(angle - joint->hingeHigh);
    const float stiffness = nearLow ? joint->lowStiffness : joint->highStiffness;
    const float damping = nearLow ? joint->lowDamping : joint->highDamping;
    if (stiffness > 0.0f && stiffness + damping > 0.0f) {
        phys_ragdoll_joint::SoftStop(dt, stiffness, damping, 1, erp, cfm);
    } else {
        erp = gamma;
        cfm = 0;
    }
    dJointSetHingeParam(joint->id, dParamStopERP, erp);
    dJointSetHingeParam(joint->id, dParamStopCFM, cfm);
}

}  // namespace plat
