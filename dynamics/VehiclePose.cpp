/*
 * Carries poses between physics bodies, measured in metres, and model instances, measured in
 * hundredths of a metre. A placement enters through VehiclePlacementRows and VehiclePlaceBodyRows.
 * After a step, VehiclePoseMainInstance poses the main model and returns its zone for
 * VehicleFollowRelink, while VehiclePlaceOnBody takes matrices local to the body, such as those of
 * VehicleWheelLocal; both end in DynSetInstancePose. The remaining helpers answer contacts and
 * take bodies and joints down.
 */
#include "dynamics/VehiclePose.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/Matrix.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/DynOwnerQuery.h"
#include "dynamics/DynamicsManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

FVEC3 VehicleBodyAxes(const CDynDataRecord& record, int cell, float scale) {
    return FVEC3{record.F(cell + 2) * scale, record.F(cell + 1) * scale, record.F(cell) * scale};
}

void VehiclePlacementRows(const FVEC3& degrees, float thirdSign, float R[9]) {
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    // The quarter turn makes a yaw of 90 degrees an unturned body about y; VehicleBodyAngles adds
    // the same 90 back when it reads the rotation out.
    EulerRotationRows(degrees.x * kDegToRad, degrees.y * kDegToRad - 3.14159265358979f * 0.5f,
                      thirdSign * degrees.z * kDegToRad, R);
}

plat::PhysVec3 VehiclePlaceBodyRows(plat::PhysBody* body, const FVEC3& position, const float R[9], const float c[3]) {
    const plat::PhysVec3 start{position.x * 0.01f + c[0], position.y * 0.01f + c[1], position.z * 0.01f + c[2]};
    if (body != nullptr) {
        float m[16];
        TransformFromRows(R, start, m);
        plat::PhysBodySetTransform(body, m);
    }
    return start;
}

void VehiclePlaceBody(plat::PhysBody* body, const FVEC3& position, const FVEC3& degrees, const float c[3]) {
    float R[9];
    VehiclePlacementRows(degrees, -1.0f, R);
    VehiclePlaceBodyRows(body, position, R, c);
}

int VehicleCrushContacts(const plat::PhysPairResult& result, float impact, CEnvInstance* vehicle, bool falling,
                         float fallImpact) {
    int verdict = 1;
    for (int i = 0; i < result.generatedCount; ++i) {
        const auto* entry = static_cast<const CDynamicsManager::OwnerEntry*>(result.generated[i].elementData);
        CEnvInstance* touched = entry != nullptr ? entry->instance : nullptr;
        // The verdict carries over from contact to contact: a 0 set here stands until a later
        // handler's answer or a fall replaces it.
        if (touched != nullptr && DynOwnerActsAsObstacle(touched) == 0) {
            verdict = 0;
        }
        // Written as a negation so that an impact that is not a number is skipped too. The fall
        // damage below sits behind the same gate, so it needs a positive impact as well.
        if (!(impact > 0.0f)) {
            continue;
        }
        if (touched != nullptr && touched->damageHandler != nullptr) {
            verdict = touched->damageHandler(touched, impact, vehicle);
        }
        if (falling && vehicle != nullptr && vehicle->damageHandler != nullptr) {
            vehicle->damageHandler(vehicle, fallImpact, nullptr);
            verdict = 1;
        }
    }
    return verdict;
}

// The pointer comes in by reference, so the caller's own copy is cleared and a second call finds
// null and destroys nothing.
void VehicleDestroyBody(bool live, plat::PhysBody*& body) {
    if (live && body != nullptr) {
        plat::PhysBodyDisable(body);
        plat::PhysBodySetUserData(body, nullptr);
        plat::PhysBodyDestroy(body);
    }
    body = nullptr;
}

void VehicleDestroyJoint(bool live, plat::PhysJoint*& joint) {
    if (live && joint != nullptr) {
        plat::PhysJointDisable(joint);
        plat::PhysJointDestroy(joint);
    }
    joint = nullptr;
}

void VehicleTurnWheelBody(plat::PhysBody* wheel, CEnvInstance* wheelInstance, const plat::PhysVec3& P,
                          const plat::PhysQuat& inverse, const plat::PhysQuat& next) {
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(wheel);
    FVEC3 local;
    // The inverse of the old rotation takes the wheel's offset from P into the body's frame, and
    // the next rotation takes it out again, so the distance to P is kept.
    QuaternionRotateVector(local, inverse, FVEC3{at.x - P.x, at.y - P.y, at.z - P.z});
    FVEC3 turned;
    QuaternionRotateVector(turned, next, local);
    const plat::PhysVec3 placed{P.x + turned.x, P.y + turned.y, P.z + turned.z};
    plat::PhysBodySetPosition(wheel, placed);
    plat::PhysBodySetQuaternion(wheel, next);
    if (wheelInstance != nullptr) {
        wheelInstance->SetPosition(FVEC3{placed.x * 100.0f, placed.y * 100.0f, placed.z * 100.0f}, 1);
    }
}

void VehicleBodyAngles(const plat::PhysBody* body, FVEC3& out) {
    out = FVEC3{};
    if (body == nullptr) {
        return;
    }
    float m[16];
    plat::PhysBodyGetTransform(body, m);
    _MATRIX matrix;
    std::memcpy(&matrix, m, sizeof m);
    // The angles alone are wanted, so the translation is cleared before the matrix is taken apart.
    matrix._41 = matrix._42 = matrix._43 = 0.0f;
    matrix.Decompose(nullptr, &out, nullptr, nullptr, nullptr);
    out.y += 90.0f;
}

CEnvInstance* VehiclePoseMainInstance(CEnvInstance* instance, const float bodyTransform[16], const float c[3],
                                      CDynModelOwner& hullContact) {
    if (g_pDynamicsManager == nullptr) {
        return nullptr;
    }
    float model[16];
    MatrixMultiply4x4(g_pDynamicsManager->GetAxisMatrix(), bodyTransform, model);
    // The model's (c.z, -c.y, -c.x) is the body's -c.
    const float origin[4] = {c[2], -c[1], -c[0], 1.0f};
    float cp[4];
    Vec4Transform(origin, model, cp);
    // The limit is in metres, before the scaling by 100. The check only prints; the placement
    // below still goes ahead.
    if (cp[0] > 1000000.0f || cp[0] < -1000000.0f) {
        std::fputs("cp santity check fail\n", stdout);
    }
    CEnvInstance* zone = nullptr;
    if (instance != nullptr) {
        const FVEC3 position{cp[0] * 100.0f, cp[1] * 100.0f, cp[2] * 100.0f};
        FVEC3 before;
        instance->GetPosition(before);
        if (g_pEnvironment != nullptr) {
            // The relink compares the old place with the new one, so it has to run before
            // DynSetInstancePose moves the instance.
            zone = g_pEnvironment->RelinkMovedInstance(instance, before, position);
        }
        hullContact.secondInstance = zone;
        DynSetInstancePose(instance, model, position);
    }
    return zone;
}

void DynSetInstancePose(CEnvInstance* instance, const float matrix[16], const FVEC3& position) {
    FVEC3 before;
    instance->GetPosition(before);
    _MATRIX turned;
    std::memcpy(static_cast<void*>(&turned), matrix, sizeof turned);
    turned.SetTranslation(before);
    instance->worldMatrix = turned;
    instance->SetPosition(position, 1);
}

void VehiclePlaceOnBody(CEnvInstance* target, const float local[16], const float bodyTransform[16]) {
    if (target == nullptr || g_pDynamicsManager == nullptr) {
        return;
    }
    float onBody[16];
    MatrixMultiply4x4(local, bodyTransform, onBody);
    float placed[16];
    // The axis matrix stands on the left, as in VehiclePoseMainInstance, so it turns the model's
    // axes before the local and body matrices apply.
    MatrixMultiply4x4(g_pDynamicsManager->GetAxisMatrix(), onBody, placed);
    DynSetInstancePose(target, placed, FVEC3{placed[12] * 100.0f, placed[13] * 100.0f, placed[14] * 100.0f});
}

void VehicleFollowRelink(CEnvInstance* target, const CEnvInstance* zone) {
    if (target == nullptr) {
        return;
    }
    if (zone != nullptr) {
        target->stateFlags |= INSTS_NOCULL;
    } else {
        target->stateFlags &= ~INSTS_NOCULL;
    }
}

void VehicleWheelLocal(float spin, const float position[3], const float c[3], float out[16]) {
    const float cs = std::cos(spin), sn = std::sin(spin);
    // The spin is in radians and the rows are the wheel's axes: at a quarter turn the first row
    // becomes (0, 1, 0), the wheel's x axis lying along the body's y.
    const float local[16] = {cs, sn, 0, 0, -sn, cs, 0, 0, 0, 0, 1, 0,
                             position[0] + c[0], position[1] - c[1], position[2] - c[2], 1};
    std::memcpy(out, local, sizeof local);
}

void VehicleFollowMain(CEnvInstance* follower, CEnvInstance* main) {
    if (follower == nullptr || main == nullptr) {
        return;
    }
    follower->worldMatrix = main->worldMatrix;
    FVEC3 at;
    main->GetPosition(at);
    follower->SetPosition(at, 1);
}
