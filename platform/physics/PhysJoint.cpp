// Joints: the cone limit that keeps a body's axis near a world axis (one angular motor row whose axis
// and angle are worked out again before each step).
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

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
}  // namespace phys_joint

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
}

void PhysJointDisable(PhysJoint* joint) {
    joint->enabled = false;
    dJointDisable(joint->id);
}

bool PhysJointIsEnabled(const PhysJoint* joint) { return joint->enabled; }

void PhysJointDestroy(PhysJoint* joint) {
    if (joint == nullptr) {
        return;
    }
    PhysWorld* world = joint->world;
    world->joints.erase(std::remove(world->joints.begin(), world->joints.end(), joint), world->joints.end());
    dJointDestroy(joint->id);
    delete joint;
}

void PhysPrepareJoints(PhysWorld* world) {
    for (PhysJoint* joint : world->joints) {
        if (joint->kind == 1) {
            phys_joint::PrepareCone(joint);
        }
    }
}

}  // namespace plat
