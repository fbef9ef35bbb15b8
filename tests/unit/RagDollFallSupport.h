// What the rag-doll tests measure: how low the rag-doll's collision shapes reach, and how far its
// joints turn when driven hard.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "dynamics/RagDollDynObject.h"
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

namespace ragdollfall {

// The lowest point of the eleven shapes in metres: a sphere's bottom, or a capsule's lower end
// (its radius below the end of its axis, which runs along the body's third axis).
inline float LowestShapePoint(const CRagDollDynObject& doll) {
    static const float radii[kRagDollBodyCount] = {0.12f, 0.1f, 0.07f, 0.1f, 0.07f, 0.1f,
                                                   0.1f,  0.07f, 0.07f, 0.07f, 0.07f};
    float lowest = 1.0e9f;
    for (int b = 0; b < kRagDollBodyCount; ++b) {
        float t[16];
        plat::PhysBodyGetTransform(doll.GetBody(b), t);
        const float reach = radii[b] + std::fabs(t[9]) * doll.GetLimbLength(b) * 0.5f;
        lowest = std::min(lowest, t[13] - reach);
    }
    return lowest;
}

constexpr float kDegree = 3.14159265f / 180.0f;

// The limited hinges: the joint, its child body, the body whose second axis is its axis, and
// its stops (radians from the build angle).
struct HingeLimit {
    int joint, child, parent;
    float low, high;
};
inline const HingeLimit kHingeLimits[4] = {
    {CRagDollDynObject::JOINT_L_KNEE, CRagDollDynObject::BODY_L_CALF, CRagDollDynObject::BODY_L_THIGH, 5 * kDegree,
     85 * kDegree},
    {CRagDollDynObject::JOINT_R_KNEE, CRagDollDynObject::BODY_R_CALF, CRagDollDynObject::BODY_R_THIGH, 5 * kDegree,
     85 * kDegree},
    {CRagDollDynObject::JOINT_L_ELBOW, CRagDollDynObject::BODY_L_FOREARM, CRagDollDynObject::BODY_L_UPPERARM, 0,
     120 * kDegree},
    {CRagDollDynObject::JOINT_R_ELBOW, CRagDollDynObject::BODY_R_FOREARM, CRagDollDynObject::BODY_R_UPPERARM, 0,
     120 * kDegree},
};

// Each hinge's child driven with the torque about the hinge axis for the steps (50 a second);
// `step` advances the world. Returns each hinge's angle at the end.
inline void DriveHinges(const CRagDollDynObject& doll, float torque, int steps, const std::function<void()>& step,
                        float angles[4]) {
    for (int i = 0; i < steps; ++i) {
        for (const HingeLimit& h : kHingeLimits) {
            float t[16];
            plat::PhysBodyGetTransform(doll.GetBody(h.parent), t);
            plat::PhysBodyAddTorque(doll.GetBody(h.child), plat::PhysVec3{t[4] * torque, t[5] * torque, t[6] * torque});
        }
        step();
    }
    for (int j = 0; j < 4; ++j) angles[j] = plat::PhysLimitedHingeGetAngle(doll.GetJoint(kHingeLimits[j].joint));
}

// The ball joints, the child body each is driven through, and their positive and negative angle
// sets (degrees).
struct BallLimit {
    int joint, child;
    float positive[3], negative[3];
};
inline const BallLimit kBallLimits[6] = {
    {CRagDollDynObject::JOINT_L_HIP, CRagDollDynObject::BODY_L_THIGH, {50, 25, 70}, {40, 23, 65}},
    {CRagDollDynObject::JOINT_R_HIP, CRagDollDynObject::BODY_R_THIGH, {50, 25, 70}, {40, 23, 65}},
    {CRagDollDynObject::JOINT_SPINE, CRagDollDynObject::BODY_SPINE, {45, 11.29f, 11.29f}, {45, 45, 45}},
    {CRagDollDynObject::JOINT_NECK, CRagDollDynObject::BODY_HEAD, {45, 45, 45}, {45, 45, 45}},
    {CRagDollDynObject::JOINT_L_SHOULDER, CRagDollDynObject::BODY_L_UPPERARM, {35, 85, 85}, {20, 82, 82}},
    {CRagDollDynObject::JOINT_R_SHOULDER, CRagDollDynObject::BODY_R_UPPERARM, {35, 85, 85}, {20, 82, 82}},
};

// Each ball joint's child driven with the torque about its own axis `axis` (both ways by the
// sign) for the steps; the lowest and highest angles each joint reached, and the last. Near a
// quarter turn of the middle angle the first and third are not defined (they trade against each
// other): they are read while the middle one is below 60 degrees.
struct BallReach {
    float low[6][3], high[6][3], last[6][3];
};
inline void DriveBalls(const CRagDollDynObject& doll, int axis, float torque, int steps,
                       const std::function<void()>& step, BallReach& reach) {
    float (&low)[6][3] = reach.low;
    float (&high)[6][3] = reach.high;
    for (int j = 0; j < 6; ++j) {
        for (int k = 0; k < 3; ++k) low[j][k] = high[j][k] = 0.0f;
    }
    for (int i = 0; i < steps; ++i) {
        for (const BallLimit& b : kBallLimits) {
            float t[16];
            plat::PhysBodyGetTransform(doll.GetBody(b.child), t);
            plat::PhysBodyAddTorque(doll.GetBody(b.child), plat::PhysVec3{t[axis * 4] * torque, t[axis * 4 + 1] * torque,
                                                                         t[axis * 4 + 2] * torque});
        }
        step();
        for (int j = 0; j < 6; ++j) {
            const plat::PhysVec3 a = plat::PhysLimitedBallGetAngles(doll.GetJoint(kBallLimits[j].joint));
            const float angles[3] = {a.x, a.y, a.z};
            for (int k = 0; k < 3; ++k) {
                reach.last[j][k] = angles[k];
                if (k != 1 && std::fabs(angles[1]) >= 60 * kDegree) continue;
                low[j][k] = std::min(low[j][k], angles[k]);
                high[j][k] = std::max(high[j][k], angles[k]);
            }
        }
    }
}

// The soft stops (1000 N m a radian) give on arrival: an upper arm (0.22 kg m2 about its length)
// reaching its twist stop at 3.6 rad/s under 1 N m goes w sqrt(I / k), about 3 degrees, past it
// before it is pushed back; held there, 1 N m moves it a twentieth of a degree.
constexpr float kBallArrivalDegrees = 4.0f;
constexpr float kBallHeldDegrees = 1.0f;

// Expects every ball joint's reach within its angle sets, by the arrival allowance at any moment
// and by the held one at the end; `what` names the drive in the messages.
inline void ExpectBallsWithinLimits(const BallReach& reach, const std::string& what) {
    for (int j = 0; j < 6; ++j) {
        const BallLimit& b = kBallLimits[j];
        for (int k = 0; k < 3; ++k) {
            const std::string where = "joint " + std::to_string(b.joint) + " angle " + std::to_string(k) + ", " + what;
            EXPECT_LE(reach.high[j][k], (b.positive[k] + kBallArrivalDegrees) * kDegree) << where;
            EXPECT_GE(reach.low[j][k], -(b.negative[k] + kBallArrivalDegrees) * kDegree) << where;
            if (k != 1 && std::fabs(reach.last[j][1]) >= 60 * kDegree) continue;
            EXPECT_LE(reach.last[j][k], (b.positive[k] + kBallHeldDegrees) * kDegree) << where << ", held";
            EXPECT_GE(reach.last[j][k], -(b.negative[k] + kBallHeldDegrees) * kDegree) << where << ", held";
        }
    }
}

}  // namespace ragdollfall
