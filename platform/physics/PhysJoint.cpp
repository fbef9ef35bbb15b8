// Joints: the cone limit that keeps a body's axis near a world axis (one angular motor row whose axis
// and angle are worked out again before each step) and the car wheel (suspension, steering, axle).
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace phys_joint {
bool Normalise(dReal v[3]) {
    const dReal length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 1e-9)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        v[i] /= length;
    }
    return true;
}

bool AngleUsable(float halfAngle) {
    if (std::isfinite(halfAngle) && halfAngle >= 0.0f) {
        return true;
    }
    PhysReport("physics: cone half-angle %g refused", static_cast<double>(halfAngle));
    return false;
}

// The motor's axis is the one about which the tilt grows (cone axis x body axis), its angle the
// tilt, and its high stop the half-angle.
void PrepareCone(PhysJoint* joint) {
    if (joint->body == nullptr || !joint->enabled) {
        return;
    }
    dVector3 axis;
    dBodyVectorToWorld(joint->body->id, joint->bodyAxis[0], joint->bodyAxis[1], joint->bodyAxis[2], axis);
    const dReal* c = joint->coneAxis;
    const dReal cosine = std::clamp(axis[0] * c[0] + axis[1] * c[1] + axis[2] * c[2], dReal(-1), dReal(1));
    dReal motor[3] = {c[1] * axis[2] - c[2] * axis[1], c[2] * axis[0] - c[0] * axis[2],
                      c[0] * axis[1] - c[1] * axis[0]};
    if (Normalise(motor)) {
        std::copy(motor, motor + 3, joint->lastMotorAxis);
    }
    const dReal* m = joint->lastMotorAxis;
    dJointSetAMotorAxis(joint->id, 0, 0, m[0], m[1], m[2]);
    dJointSetAMotorAngle(joint->id, 0, std::acos(cosine));
    dJointSetAMotorParam(joint->id, dParamHiStop, joint->halfAngle);
}
// The wheel's offset along the steering axis from where it was attached. The solver's chassis
// anchor sits at the rest point (the attachment point moved by the reference), where the spring
// pushes neither way.
float Travel(const PhysJoint* joint) {
    dVector3 a1, a2, axis;
    dJointGetHinge2Anchor(joint->id, a1);
    dJointGetHinge2Anchor2(joint->id, a2);
    dJointGetHinge2Axis1(joint->id, axis);
    const dReal fromRest = (a2[0] - a1[0]) * axis[0] + (a2[1] - a1[1]) * axis[1] + (a2[2] - a1[2]) * axis[2];
    return static_cast<float>(fromRest) + joint->reference;
}

// The suspension's softness for this step's length, and a stop at the travel limits: a
// frictionless contact between the two bodies along the steering axis for as long as the wheel is
// past a limit.
void PrepareWheel(PhysJoint* joint, float dt) {
    if (joint->body == nullptr || joint->wheel == nullptr || !joint->enabled) {
        return;
    }
    const dReal hk = static_cast<dReal>(dt) * joint->stiffness;
    if (hk + joint->damping > 0) {
        dJointSetHinge2Param(joint->id, dParamSuspensionERP, hk / (hk + joint->damping));
        dJointSetHinge2Param(joint->id, dParamSuspensionCFM, 1.0 / (hk + joint->damping));
    }
    if (!joint->limited) {
        return;
    }
    const float travel = Travel(joint);
    float depth = 0.0f;
    dReal sign = 1;
    if (travel < joint->low) {
        depth = joint->low - travel;
    } else if (travel > joint->high) {
        depth = travel - joint->high;
        sign = -1;
    } else {
        return;
    }
    PhysWorld* world = joint->world;
    dVector3 axis, anchor;
    dJointGetHinge2Axis1(joint->id, axis);
    dJointGetHinge2Anchor2(joint->id, anchor);
    dContact contact;
    std::memset(&contact, 0, sizeof contact);
    contact.surface.mode = joint->limitSoftness > 0.0f ? dContactSoftCFM : 0;
    contact.surface.soft_cfm = joint->limitSoftness;
    contact.surface.mu = 0;
    for (int i = 0; i < 3; ++i) {
        contact.geom.pos[i] = anchor[i];
        contact.geom.normal[i] = sign * axis[i];
    }
    contact.geom.depth = depth;
    dJointID stop = dJointCreateContact(world->id, world->contactGroup, &contact);
    dJointAttach(stop, joint->wheel->id, joint->body->id);
}
}  // namespace phys_joint

PhysJoint* PhysCarWheelCreate(PhysWorld* world, PhysBody* chassis, PhysBody* wheel, const PhysVec3& anchor,
                              const PhysVec3& steeringAxis, const PhysVec3& axle) {
    if (chassis == nullptr || wheel == nullptr || chassis == wheel || !PhysCheckVec("wheel anchor", anchor) ||
        !PhysCheckVec("steering axis", steeringAxis) || !PhysCheckVec("axle", axle)) {
        PhysReport("physics: car wheel refused");
        return nullptr;
    }
    dReal a1[3] = {steeringAxis.x, steeringAxis.y, steeringAxis.z};
    dReal a2[3] = {axle.x, axle.y, axle.z};
    const dReal along = a1[0] * a2[0] + a1[1] * a2[1] + a1[2] * a2[2];
    if (!phys_joint::Normalise(a1) || !phys_joint::Normalise(a2) || std::fabs(along) > 0.999) {
        PhysReport("physics: car wheel refused: its axes have no length or are parallel");
        return nullptr;
    }
    auto* joint = new PhysJoint;
    joint->world = world;
    joint->kind = 2;
    joint->body = chassis;
    joint->wheel = wheel;
    joint->id = dJointCreateHinge2(world->id, nullptr);
    dJointAttach(joint->id, chassis->id, wheel->id);
    dJointSetHinge2Anchor(joint->id, anchor.x, anchor.y, anchor.z);
    dJointSetHinge2Axes(joint->id, a1, a2);
    world->joints.push_back(joint);
    return joint;
}

void PhysCarWheelSetSteeringLock(PhysJoint* joint, bool locked) {
    dJointSetHinge2Param(joint->id, dParamLoStop, locked ? 0 : -dInfinity);
    dJointSetHinge2Param(joint->id, dParamHiStop, locked ? 0 : dInfinity);
}

void PhysCarWheelSetSteeringMotor(PhysJoint* joint, float velocity, float maxForce) {
    if (PhysCheckFloat("steering motor speed", velocity) && PhysCheckFloat("steering motor force", maxForce)) {
        // The solver's first hinge-2 angle turns the other way round the axis; the layer's turns by
        // the right-hand rule.
        dJointSetHinge2Param(joint->id, dParamVel, -velocity);
        dJointSetHinge2Param(joint->id, dParamFMax, std::max(maxForce, 0.0f));
    }
}

void PhysCarWheelSetHingeMotor(PhysJoint* joint, float velocity, float maxForce) {
    if (PhysCheckFloat("hinge motor speed", velocity) && PhysCheckFloat("hinge motor force", maxForce)) {
        dJointSetHinge2Param(joint->id, dParamVel2, velocity);
        dJointSetHinge2Param(joint->id, dParamFMax2, std::max(maxForce, 0.0f));
    }
}

void PhysCarWheelSetSuspension(PhysJoint* joint, float stiffness, float damping) {
    if (PhysCheckFloat("suspension stiffness", stiffness) && PhysCheckFloat("suspension damping", damping)) {
        joint->stiffness = std::max(stiffness, 0.0f);
        joint->damping = std::max(damping, 0.0f);
    }
}

void PhysCarWheelSetLimits(PhysJoint* joint, float low, float high, float softness) {
    if (!PhysCheckFloat("travel limit", low) || !PhysCheckFloat("travel limit", high) ||
        !PhysCheckFloat("limit softness", softness) || low > high) {
        PhysReport("physics: travel limits refused");
        return;
    }
    joint->low = low;
    joint->high = high;
    joint->limitSoftness = std::max(softness, 0.0f);
    joint->limited = true;
}

void PhysCarWheelSetReference(PhysJoint* joint, float reference) {
    if (!PhysCheckFloat("suspension reference", reference) || joint->wheel == nullptr) {
        return;
    }
    // The solver's two anchors are set from one world point, each in its body's frame. The wheel
    // is moved for a moment so that its own anchor (its centre) lies at the new rest point; the
    // chassis's anchor is set there, and the wheel goes back.
    dVector3 a1, a2, axis;
    dJointGetHinge2Anchor(joint->id, a1);
    dJointGetHinge2Anchor2(joint->id, a2);
    dJointGetHinge2Axis1(joint->id, axis);
    const dReal shift = static_cast<dReal>(reference) - joint->reference;
    dReal rest[3];
    for (int i = 0; i < 3; ++i) {
        rest[i] = a1[i] + shift * axis[i];
    }
    dBodyID wheel = joint->wheel->id;
    const dReal* at = dBodyGetPosition(wheel);
    const dReal back[3] = {at[0], at[1], at[2]};
    dBodySetPosition(wheel, back[0] + rest[0] - a2[0], back[1] + rest[1] - a2[1], back[2] + rest[2] - a2[2]);
    dJointSetHinge2Anchor(joint->id, rest[0], rest[1], rest[2]);
    dBodySetPosition(wheel, back[0], back[1], back[2]);
    joint->reference = reference;
}

PhysSuspension PhysCarWheelGetSuspension(const PhysJoint* joint) {
    return PhysSuspension{joint->stiffness, joint->damping, joint->low, joint->high, joint->limitSoftness,
                          joint->reference};
}

float PhysCarWheelGetSteeringAngle(const PhysJoint* joint) {
    return -static_cast<float>(dJointGetHinge2Angle1(joint->id));
}

float PhysCarWheelGetHingeRate(const PhysJoint* joint) {
    return static_cast<float>(dJointGetHinge2Angle2Rate(joint->id));
}

PhysVec3 PhysCarWheelGetHingeAxis(const PhysJoint* joint) {
    dVector3 axis;
    dJointGetHinge2Axis2(joint->id, axis);
    return PhysVec3{static_cast<float>(axis[0]), static_cast<float>(axis[1]), static_cast<float>(axis[2])};
}

float PhysCarWheelGetTravel(const PhysJoint* joint) { return phys_joint::Travel(joint); }

PhysJoint* PhysConeLimitCreate(PhysWorld* world, PhysBody* body, const PhysVec3& coneAxis, const PhysVec3& bodyAxis,
                               float halfAngle) {
    if (body == nullptr || !PhysCheckVec("cone axis", coneAxis) || !PhysCheckVec("cone body axis", bodyAxis) ||
        !phys_joint::AngleUsable(halfAngle)) {
        return nullptr;
    }
    auto* joint = new PhysJoint;
    joint->world = world;
    joint->kind = 1;
    joint->body = body;
    joint->coneAxis[0] = coneAxis.x;
    joint->coneAxis[1] = coneAxis.y;
    joint->coneAxis[2] = coneAxis.z;
    joint->bodyAxis[0] = bodyAxis.x;
    joint->bodyAxis[1] = bodyAxis.y;
    joint->bodyAxis[2] = bodyAxis.z;
    if (!phys_joint::Normalise(joint->coneAxis) || !phys_joint::Normalise(joint->bodyAxis)) {
        PhysReport("physics: cone limit refused: an axis has no length");
        delete joint;
        return nullptr;
    }
    // Any axis across the cone's serves until the body first tilts.
    dVector3 p, q;
    dPlaneSpace(joint->coneAxis, p, q);
    std::copy(p, p + 3, joint->lastMotorAxis);
    joint->halfAngle = std::min(halfAngle, 3.14159265f);
    joint->id = dJointCreateAMotor(world->id, nullptr);
    dJointAttach(joint->id, body->id, nullptr);
    dJointSetAMotorMode(joint->id, dAMotorUser);
    dJointSetAMotorNumAxes(joint->id, 1);
    phys_joint::PrepareCone(joint);
    world->joints.push_back(joint);
    return joint;
}

void PhysConeLimitSetHalfAngle(PhysJoint* joint, float halfAngle) {
    if (phys_joint::AngleUsable(halfAngle)) {
        joint->halfAngle = std::min(halfAngle, 3.14159265f);
    }
}

void PhysJointEnable(PhysJoint* joint) {
    joint->enabled = true;
    dJointEnable(joint->id);
    if (joint->motor != nullptr) {
        dJointEnable(joint->motor);
    }
}

void PhysJointDisable(PhysJoint* joint) {
    joint->enabled = false;
    dJointDisable(joint->id);
    if (joint->motor != nullptr) {
        dJointDisable(joint->motor);
    }
}

bool PhysJointIsEnabled(const PhysJoint* joint) { return joint->enabled; }

void PhysJointDestroy(PhysJoint* joint) {
    if (joint == nullptr) {
        return;
    }
    PhysWorld* world = joint->world;
    world->joints.erase(std::remove(world->joints.begin(), world->joints.end(), joint), world->joints.end());
    dJointDestroy(joint->id);
    if (joint->motor != nullptr) {
        dJointDestroy(joint->motor);
    }
    delete joint;
}

void PhysPrepareJoints(PhysWorld* world) {
    for (PhysJoint* joint : world->joints) {
        if (joint->kind == 1) {
            phys_joint::PrepareCone(joint);
        } else if (joint->kind == 2) {
            phys_joint::PrepareWheel(joint, world->stepDt);
        } else {
            PhysPrepareRagDollJoint(joint, world->stepDt, world->gamma);
        }
    }
}

}  // namespace plat
