/*
 * Holds one physics body with the state shared by the vehicles built on it, and gives the derived
 * kinds their steps for set-up, contacts and posing. Velocities go into the physics world times
 * 0.01 and come out times 100. A kind first passes SetUpWorld, then CreateBody, which ties the
 * body to this object and to the current world generation; DestroyBodyOnly compares that
 * generation through BodyIsLive. RestoreAwake, WakeMovedBody and NoteWhetherAwake share
 * kFlagWasAwake, which lets a last pose reach the instances although the body sleeps.
 */
#include "dynamics/BodyVehicleDynObject.h"

#include <algorithm>
#include <cmath>

#include "Core/DebugMessage.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/VehiclePose.h"

int CBodyVehicleDynObject::SetRidden(int ridden) {
    const int now = (m_flags & kFlagRidden) != 0 ? 1 : 0;
    const int wanted = ridden != 0 ? 1 : 0;
    // Any nonzero argument counts as ridden, so SetRidden(3) on a ridden vehicle changes nothing
    // and returns 3. The early return also keeps a repeated call from overwriting a factor set
    // through SetSpeedFactor.
    if (wanted == now) {
        return ridden;
    }
    if (wanted != 0) {
        m_flags |= kFlagRidden;
        speedFactor = riddenSpeedFactor;
        return 0;
    }
    m_flags &= ~kFlagRidden;
    speedFactor = unriddenSpeedFactor;
    return 1;
}

// The value lasts until riding begins or ends, when SetRidden replaces it with one of the two
// stored factors.
void CBodyVehicleDynObject::SetSpeedFactor(float factor) { speedFactor = Finite(factor, "the speed factor"); }

void CBodyVehicleDynObject::Wake() {
    if ((m_flags & kFlagEnabled) != 0 && body != nullptr) {
        plat::PhysBodyEnable(body);
    }
}

FVEC3& CBodyVehicleDynObject::GetLinearVelocity(FVEC3& out) const {
    // A physics velocity of 1.5 comes out as 150; a missing body reads as standing still.
    out = body != nullptr ? Vec3Scale(GameVec(plat::PhysBodyGetLinearVelocity(body)), 100.0f) : FVEC3{};
    return out;
}

FVEC3& CBodyVehicleDynObject::GetAngularVelocity(FVEC3& out) const {
    out = body != nullptr ? Vec3Scale(GameVec(plat::PhysBodyGetAngularVelocity(body)), 100.0f) : FVEC3{};
    return out;
}

plat::PhysQuat CBodyVehicleDynObject::GetOrientation() const {
    return body != nullptr ? plat::PhysBodyGetQuaternion(body) : plat::PhysQuat{};
}

void CBodyVehicleDynObject::SetOrientation(const plat::PhysQuat& q) {
    if (body != nullptr) {
        plat::PhysBodySetQuaternion(body, q);
    }
}

int CBodyVehicleDynObject::IsAwake() const { return body != nullptr && plat::PhysBodyIsEnabled(body) ? 1 : 0; }

void CBodyVehicleDynObject::GetAngles(FVEC3& out) const { VehicleBodyAngles(body, out); }

float CBodyVehicleDynObject::Finite(float value, const char* what) const {
    // NaN and both infinities stop here. Let through, one such value would spread from a control
    // into the forces put on the body.
    if (std::isfinite(value)) {
        return value;
    }
    DebugMessage("%s: %s is not a finite number; taken as 0", m_kindName, what);
    return 0.0f;
}

void CBodyVehicleDynObject::ReadMassAndCentre(const CDynDataRecord& record, int massCell, int inertiaCell,
                                              int centreCell) {
    mass = record.F(massCell);
    inertiaBox = VehicleBodyAxes(record, inertiaCell, 0.01f);
    const FVEC3 c = VehicleBodyAxes(record, centreCell, 0.01f);
    // The fourth element stays 1, as initialised, so both arrays can serve as points in a 4x4
    // transform. The negated copy has to change together with the first.
    centreOfMass[0] = c.x;
    centreOfMass[1] = c.y;
    centreOfMass[2] = c.z;
    negCentreOfMass[0] = -c.x;
    negCentreOfMass[1] = -c.y;
    negCentreOfMass[2] = -c.z;
}

void CBodyVehicleDynObject::SetBodyVelocities(const FVEC3& linear, const FVEC3& angular) {
    if (body == nullptr) {
        return;
    }
    plat::PhysBodySetLinearVelocity(body, KitVec(Vec3Scale(linear, 0.01f)));
    plat::PhysBodySetAngularVelocity(body, KitVec(Vec3Scale(angular, 0.01f)));
}

bool CBodyVehicleDynObject::BodyIsLive() const {
    // Both tests are needed: a body made in an earlier world carries an older generation number
    // even when another world stands now, and its pointer alone would not show that.
    return CDynamicsManager::CurrentWorld() != nullptr && bodyGeneration == CDynamicsManager::WorldGeneration();
}

void CBodyVehicleDynObject::DestroyBodyOnly() {
    VehicleDestroyBody(BodyIsLive(), body);
}

CDynObject* CBodyVehicleDynObject::ObjectOfBody(plat::PhysBody* body, const char* tag) {
    if (body == nullptr) {
        return nullptr;
    }
    // The cast must name the type CreateBody stored, CDynObject*. The tag has to match before a
    // caller may cast further down to its own kind.
    CDynObject* object = static_cast<CDynObject*>(plat::PhysBodyGetUserData(body));
    return object != nullptr && object->IsTag(tag) ? object : nullptr;
}

bool CBodyVehicleDynObject::DropsWheelContact(const plat::PhysContact& contact) {
    return contact.penetration < 0.001f || DuplicatesFirstContact(contact);
}

void CBodyVehicleDynObject::SetRollingDirection(plat::PhysBody* body, plat::PhysContact& contact, float frame[16]) {
    plat::PhysBodyGetTransform(body, frame);
    // Elements 8 to 10 of the transform are the body's z axis in the world. With a ground normal
    // of (0, 1, 0) and that axis at (0, 0, 1), the cross product is (1, 0, 0), the body's x axis
    // on level ground.
    FVEC3 along = Vec3Cross(GameVec(contact.normal), FVEC3{frame[8], frame[9], frame[10]});
    Vec3NormaliseReturnLength(along);
    contact.hasPrimaryDirection = true;
    contact.primaryDirection = KitVec(along);
}

uintptr_t CBodyVehicleDynObject::ContactWheelWord(const plat::PhysModelPair& pair) {
    const auto* owner = static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(pair.first));
    return owner != nullptr ? owner->spare : 0;
}

float CBodyVehicleDynObject::AdvanceTrackFrame(float frame, float speed, float cycleLength, int frames, float dt) {
    // A count of at least 1 keeps the divisions below from meeting zero.
    const float count = static_cast<float>(std::max(frames, 1));
    if (cycleLength > 0.0f) {
        // One frame covers cycleLength / count of travel. With 8 frames, a cycle of 100 and a
        // speed of 200 that is 12.5 per frame, so a dt of 0.05 adds 0.8: frame 7.5 becomes 8.3 and
        // wraps to 0.3.
        frame += speed / (cycleLength / count) * dt;
    }
    if (frame >= count) {
        frame -= count;
    } else if (frame < 0.0f) {
        // Running backwards can cross several cycles at once. With 8 frames, -0.5 gets one cycle
        // added and ends at 7.5, while -9 gets two and ends at 7.
        frame += count * (std::floor(std::fabs(frame / count)) + 1.0f);
    }
    return frame;
}

void CBodyVehicleDynObject::RunTrackInstance(CEnvInstance* track, const CEnvInstance* zone, float& frame, float speed,
                                             float cycleLength, float dt) const {
    if (track == nullptr) {
        return;
    }
    VehicleFollowRelink(track, zone);
    VehicleFollowMain(track, instance);
    frame = AdvanceTrackFrame(frame, speed, cycleLength, track->GetLastAnimFrame(), dt);
    track->SetAnimFrame(frame);
}

void CBodyVehicleDynObject::PlaceBodyWheel(CEnvInstance* wheel, float spin, const FVEC3& position,
                                           const CEnvInstance* zone, const float bodyTransform[16]) const {
    VehicleFollowRelink(wheel, zone);
    const float at[3] = {position.x, position.y, position.z};
    float local[16];
    // The centre of mass goes in because the body's origin lies there, while the wheel's position
    // is measured from the origin of the record's axes.
    VehicleWheelLocal(spin, at, centreOfMass, local);
    VehiclePlaceOnBody(wheel, local, bodyTransform);
}

void CBodyVehicleDynObject::WakeMovedBody(const FVEC3& position) {
    if ((m_flags & kFlagEnabled) != 0) {
        m_flags &= ~kFlagDisabled;
        // The body is used without a null test, so a caller must have checked it first.
        plat::PhysBodyEnable(body);
        m_flags |= kFlagWasAwake;
    }
    MoveInstance(instance, position);
}

void CBodyVehicleDynObject::MoveInstance(CEnvInstance* target, const FVEC3& position) {
    if (target != nullptr) {
        target->SetPosition(position, 1);
    }
}

void CBodyVehicleDynObject::Enable(int on) {
    SetEnabledFlags(on);
    if (body == nullptr) {
        return;
    }
    if (on != 0) {
        // The models enter the space before the body wakes, and below they leave it only after the
        // body sleeps, so it is not left awake without them in between.
        AddModelsToSpace();
        plat::PhysBodyEnable(body);
    } else {
        plat::PhysBodyDisable(body);
        RemoveModelsFromSpace();
    }
}

void CBodyVehicleDynObject::RestoreAwake(int state) {
    if (body == nullptr) {
        return;
    }
    if (state == 1) {
        plat::PhysBodyEnable(body);
        return;
    }
    if ((m_flags & kFlagEnabled) != 0) {
        UpdateModelsInSpace();
        // The restored pose reaches the models even though the body is put to sleep.
        m_flags |= kFlagWasAwake;
        PostStep(0.0f);
    }
    // A vehicle that is not enabled gets here too; it only misses the posing.
    plat::PhysBodyDisable(body);
}

void CBodyVehicleDynObject::NoteWhetherAwake() {
    if (plat::PhysBodyIsEnabled(body)) {
        m_flags |= kFlagWasAwake;
    } else {
        m_flags &= ~kFlagWasAwake;
    }
}

plat::PhysWorld* CBodyVehicleDynObject::SetUpWorld(const CDynDataRecord& record, int kind, const char* recordName,
                                                   int wheelCountCell, int maxWheels, int partCountCell,
                                                   int maxParts) const {
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    if (world == nullptr) {
        DebugMessage("%s not set up: there is no physics world", m_kindName);
        return nullptr;
    }
    if (record.Kind() != kind) {
        DebugMessage("%s not set up: the record is not a %s record", m_kindName, recordName);
        return nullptr;
    }
    const int wheels = record.I(wheelCountCell);
    const bool wheelsFit = wheels >= 0 && wheels <= maxWheels;
    // A negative cell marks a kind without moving parts. Returning inside this branch also keeps
    // the record from being asked for a cell below 0.
    if (partCountCell < 0) {
        if (!wheelsFit) {
            DebugMessage("%s not set up: %d wheels (at most %d)", m_kindName, wheels, maxWheels);
            return nullptr;
        }
        return world;
    }
    const int parts = record.I(partCountCell);
    if (!wheelsFit || parts < 0 || parts > maxParts) {
        DebugMessage("%s not set up: %d wheels or %d moving parts (at most %d and %d)", m_kindName, wheels, parts,
                     maxWheels, maxParts);
        return nullptr;
    }
    return world;
}

bool CBodyVehicleDynObject::CreateBody(plat::PhysWorld* world) {
    body = plat::PhysBodyCreate(world);
    bodyGeneration = CDynamicsManager::WorldGeneration();
    if (body == nullptr) {
        DebugMessage("%s not set up: the physics world has no room for its body", m_kindName);
        return false;
    }
    // User data is an untyped pointer, so the cast fixes the type ObjectOfBody has to read back.
    plat::PhysBodySetUserData(body, static_cast<CDynObject*>(this));
    return true;
}
