/*
 * Simulates a half-track as one rigid hull whose track wheels are spheres fixed to it, while each
 * steered wheel has its own body and joint. SetUp builds all this from a data record and installs
 * the contact callbacks. Update then moves driveSpeed towards driveDemand and turns the steered
 * wheels. The contact callbacks convert that speed into surface motion and grip, so the ground
 * contacts are what push the vehicle. PostStep copies the resulting poses to the visible
 * instances. The callbacks are static and find their half-track through the body or the wheel in
 * contact.
 */
#include "dynamics/HalfTrackDynObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/VehicleDust.h"
#include "dynamics/VehiclePose.h"
#include "dynamics/WheeledDynObject.h"
#include "world/EnvInstance.h"

// Material numbers are shared by all half-tracks and are below 0 while unassigned. Each is paired
// with the world generation it was made in, because a number from an earlier world means nothing
// in the next one.
int CHalfTrackDynObject::s_hullMaterial = -1;
int CHalfTrackDynObject::s_trackMaterial = -1;
int CHalfTrackDynObject::s_steeredMaterial = -1;
uint32_t CHalfTrackDynObject::s_hullGeneration = 0;
uint32_t CHalfTrackDynObject::s_trackGeneration = 0;
uint32_t CHalfTrackDynObject::s_steeredGeneration = 0;

// The numbers are only handed out in the world they were made in.
int CHalfTrackDynObject::HullMaterial() { return CDynamicsManager::LiveKindMaterial(s_hullMaterial, s_hullGeneration); }
int CHalfTrackDynObject::TrackWheelMaterial() { return CDynamicsManager::LiveKindMaterial(s_trackMaterial, s_trackGeneration); }
int CHalfTrackDynObject::SteeredWheelMaterial() { return CDynamicsManager::LiveKindMaterial(s_steeredMaterial, s_steeredGeneration); }

namespace half_track_dyn_object {
constexpr float kPi = 3.14159265358979f;
constexpr float kLinearDamping = 0.2f;
constexpr float kDamping = 0.5f;
constexpr float kBrakeDamping = 6.0f;
constexpr float kAcceleration = 10.0f;
constexpr float kDeceleration = 40.0f;
constexpr float kTrackFriction = 50.0f;

// Cells of the half-tracked record.
constexpr int kCellSpeed = 0;
constexpr int kCellRiddenSpeed = 1;
constexpr int kCellMass = 3;
constexpr int kCellInertiaBox = 4;
constexpr int kCellCentreOfMass = 7;
constexpr int kCellHullSize = 10;
constexpr int kCellHullOffset = 13;
constexpr int kCellFirstTrack = 17;
constexpr int kCellSecondTrack = 19;
constexpr int kCellCycleLength = 20;
constexpr int kCellWheelCount = 21;
constexpr int kCellSteeringLock = 22;
constexpr int kCellWheels = 23;
constexpr int kMaxWheels = 22;

float Seconds() { return static_cast<float>(GameMilliseconds()) * 0.001f; }

float Length(const plat::PhysVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// v x R (row vector): a body-space vector in world space.
plat::PhysVec3 Turned(const FVEC3& v, const float R[9]) {
    return plat::PhysVec3{v.x * R[0] + v.y * R[3] + v.z * R[6], v.x * R[1] + v.y * R[4] + v.z * R[7],
                          v.x * R[2] + v.y * R[5] + v.z * R[8]};
}

// +1 or -1 by the sign of the ground normal's part along the hull's axle, 0 across it.
float SideSign(const FVEC3& normal, const float frame[16]) {
    const float d = normal.x * frame[8] + normal.y * frame[9] + normal.z * frame[10];
    return d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f);
}
// Shared by every half-track: first puff after 0.5 s, then every 1.5..2.5 s.
CVehicleDust& Dust() {
    static CVehicleDust dust(VehicleDustStyle{0.5f, 1.5f, 2.5f, 1000.0f, 20.0f, 600.0f, 900.0f});
    return dust;
}

}  // namespace half_track_dyn_object

// HalfTrackOfBody looks for this same tag before it casts, so the two must stay equal.
CHalfTrackDynObject::CHalfTrackDynObject() : CBodyVehicleDynObject("half-track") { SetTag("HTRD"); }

CHalfTrackDynObject::~CHalfTrackDynObject() { DestroyBodies(); }

void CHalfTrackDynObject::DestroyBodies() {
    // Asked once, before anything is destroyed, and the one answer then serves every wheel. Each
    // wheel gives up its model, then its joint, then its body, so the joint never outlives a body
    // it links. The hull goes last because the wheel joints hang on it.
    const bool live = BodyIsLive();
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        w.model.Release();
        VehicleDestroyJoint(live, w.joint);
        VehicleDestroyBody(live, w.body);
    }
    hullModel.Release();
    DestroyBodyOnly();
}

void CHalfTrackDynObject::CreateMaterials() {
    CDynamicsManager::KindMaterial(s_hullMaterial, s_hullGeneration);
    CDynamicsManager::KindMaterial(s_trackMaterial, s_trackGeneration);
    CDynamicsManager::KindMaterial(s_steeredMaterial, s_steeredGeneration);
}

// Places the hull body and hands back the rotation rows and the body's start position. SetUp and
// MoveTo both need these two results to put the steered wheels where the hull now is.
void CHalfTrackDynObject::PlaceHull(const FVEC3& position, const FVEC3& angles, float R[9], plat::PhysVec3& start) {
    VehiclePlacementRows(angles, 1.0f, R);
    start = VehiclePlaceBodyRows(body, position, R, centreOfMass);
}

// Returns false only when SetUpWorld gives no world or the hull body cannot be made. A wheel that
// cannot be built is reported or skipped and the vehicle goes on without it.
bool CHalfTrackDynObject::SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* inst,
                                const CDynDataRecord& record) {
    using namespace half_track_dyn_object;
    plat::PhysWorld* world = SetUpWorld(record, DYN_HALFTRACK, "half-tracked", kCellWheelCount, kMaxWheels);
    if (world == nullptr) {
        return false;
    }
    const int wheelsInRecord = record.I(kCellWheelCount);
    // Has to run while wheelCount and wheels still describe the previous set-up, as both are
    // overwritten below. It comes after the world check, so a refusal there does not tear down an
    // existing vehicle here.
    DestroyBodies();

    // 1. The record into the fields.
    ReadMassAndCentre(record, kCellMass, kCellInertiaBox, kCellCentreOfMass);
    const FVEC3 c{centreOfMass[0], centreOfMass[1], centreOfMass[2]};
    instance = inst;
    // Record lengths are scaled by 0.01 for the physics world, so 250 becomes 2.5.
    trackCycleLength = record.F(kCellCycleLength) * 0.01f;
    trackInstance[0] = record.Instance(kCellFirstTrack);
    trackInstance[1] = record.Instance(kCellSecondTrack);
    for (CEnvInstance* track : trackInstance) {
        if (track != nullptr) {
            track->SetAnimRunning(0);
            if (instance != nullptr) {
                track->CopyStateFlags(*instance);
            }
        }
    }
    trackFrame[0] = trackFrame[1] = 0.0f;
    driveDemand = driveSpeed = steering = 0.0f;
    wheelCount = wheelsInRecord;
    wheels = wheelCount > 0 ? std::make_unique<Wheel[]>(static_cast<size_t>(wheelCount)) : nullptr;
    VehicleReadWheels(record, kCellWheels, 1, wheels.get(), wheelCount, this, instance);

    // 2-3. The hull.
    if (!CreateBody(world)) {
        return false;
    }
    float R[9];
    plat::PhysVec3 start;
    PlaceHull(position, angles, R, start);
    angularDamping = kDamping;
    plat::PhysBodySetDamping(body, kLinearDamping, kDamping);
    SetBoxMassAndInertia(body, mass, inertiaBox);

    // 4. Materials, contact parameters and callbacks.
    const uint32_t generation = CDynamicsManager::WorldGeneration();
    // One missing or outdated number renews all three. The second check below catches the case
    // where no material could be had.
    if (s_hullMaterial < 0 || s_trackMaterial < 0 || s_steeredMaterial < 0 || s_hullGeneration != generation ||
        s_trackGeneration != generation || s_steeredGeneration != generation) {
        CreateMaterials();
    }
    if (s_hullMaterial < 0 || s_trackMaterial < 0 || s_steeredMaterial < 0) {
        DebugMessage("half-track: no material left for the hull or the wheels; it collides as the default material");
    } else {
        const int ground = CDynamicsManager::kWorldMaterial;
        plat::PhysContactParams wheelGround;
        wheelGround.type = 2;
        // Friction without a practical limit is only the starting value. The track wheels' contact
        // callback and the steered wheels' pair callback replace it according to the slope.
        wheelGround.friction1 = wheelGround.friction2 = FLT_MAX;
        wheelGround.softness = 0.001f;
        plat::PhysMaterialSetPairParams(world, s_steeredMaterial, ground, wheelGround);
        plat::PhysMaterialSetPairParams(world, s_trackMaterial, ground, wheelGround);
        plat::PhysContactParams hullGround;
        hullGround.type = 2;
        hullGround.friction1 = hullGround.friction2 = kTrackFriction;
        plat::PhysMaterialSetPairParams(world, s_hullMaterial, ground, hullGround);
        plat::PhysMaterialSetContactCallback(world, s_steeredMaterial, ground, &CHalfTrackDynObject::SteeredWheelContact);
        plat::PhysMaterialSetContactCallback(world, s_hullMaterial, ground, &CHalfTrackDynObject::HullTrimContact);
        plat::PhysMaterialSetContactCallback(world, s_trackMaterial, ground, &CHalfTrackDynObject::TrackWheelContact);
        // Only one pair callback is set for steered wheels on the ground, so SteeredWheelPair
        // calls HalfTrackCrushPair itself to give them the crushing that the hull gets directly.
        plat::PhysMaterialSetPairCallback(world, s_steeredMaterial, ground, &CHalfTrackDynObject::SteeredWheelPair);
        plat::PhysMaterialSetPairCallback(world, s_hullMaterial, ground, &CHalfTrackDynObject::HalfTrackCrushPair);
        const int simple = CSimpleDynObject::GetMaterial();
        if (simple >= 0) {
            for (const int own : {s_hullMaterial, s_trackMaterial, s_steeredMaterial}) {
                plat::PhysMaterialSetPairCallback(world, own, simple, &AcceptPairContacts);
            }
        }
        // The kinds' first two materials; the steered wheels join the hull's groups.
        const auto vehiclePair = &CDynamicsManager::DynObjectPairCallback;
        const int kinds[][2] = {{CWheeledDynObject::ChassisMaterial(), CWheeledDynObject::WheelMaterial()},
                                {CTrainDynObject::HullMaterial(), CTrainDynObject::WheelMaterial()},
                                {CTankDynObject::HullMaterial(), CTankDynObject::WheelMaterial()},
                                {s_hullMaterial, s_trackMaterial}};
        for (const auto& kind : kinds) {
            // Skips kinds that have no materials yet and pairs already set up, so the second
            // half-track in a world does not install the groups again. The last row of the table
            // is the half-track's own kind, for half-tracks meeting each other.
            if (kind[0] < 0 || kind[1] < 0 || plat::PhysMaterialHasPairCallback(world, s_hullMaterial, kind[0])) {
                continue;
            }
            CDynamicsManager::InstallVehicleGroup(s_hullMaterial, s_trackMaterial, kind[0], kind[1], vehiclePair);
            plat::PhysMaterialSetPairCallback(world, s_steeredMaterial, kind[0], vehiclePair);
            plat::PhysMaterialSetPairCallback(world, s_steeredMaterial, kind[1], vehiclePair);
        }
    }
    // A negative number would not be a valid material, so the models fall back to material 0, the
    // default one named in the message above.
    const int hullMaterial = std::max(s_hullMaterial, 0);
    const int trackMaterial = std::max(s_trackMaterial, 0);
    const int steeredMaterial = std::max(s_steeredMaterial, 0);

    // 5. The hull box.
    hullModel.CreateBox(body, hullMaterial, VehicleBodyAxes(record, kCellHullSize, 0.01f));
    hullModel.SetTransform(VehicleBodyAxes(record, kCellHullOffset, 0.01f));
    hullContact = CDynModelOwner{instance, nullptr, body, 0};
    hullModel.SetUserData(&hullContact);

    // 6. Wheels: steered ones on bodies and joints of their own, track wheels on the hull.
    const float g = std::fabs(CDynamicsManager::kGravityY);
    // L is the load share used for a wheel: a quarter of the mass when the centre of mass is at x
    // = 0, and more as it moves forward. The spring K grows with L and gravity, and the damping is
    // half the square root of L times K. With c.x = 0 and mass 4, L is 1, K is 33.3333 g and the
    // damping is 0.5 times the square root of K.
    const float L = (0.0943396f * c.x + 0.25f) * mass;
    const float K = 33.3333f * g * L;
    const float damping = 0.5f * std::sqrt(std::max(L * K, 0.0f));
    // The second and third rows of R are the hull's up and axle directions in world space, in the
    // same row layout that Turned uses.
    const plat::PhysVec3 up{R[3], R[4], R[5]};
    const plat::PhysVec3 axle{R[6], R[7], R[8]};
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        if ((w.flags & kWheelHasModel) == 0) {
            continue;
        }
        const int base = kCellWheels + kDynWheelCells * i;
        const float radius = record.F(base + 7) * 0.01f;
        // Two radii are in play: this one sizes the contact sphere, while w.radius gives a steered
        // wheel its inertia and a track wheel its spin. Writing the tests as a negated comparison
        // also rejects NaN.
        if (!(radius > 0.0f) || ((w.flags & kWheelSteered) != 0 && !(w.radius > 0.0f))) {
            DebugMessage("half-track: wheel %d has no radius; it takes no part in contacts", i);
            continue;
        }
        const FVEC3 extra = VehicleBodyAxes(record, base + 8, 0.01f);
        if ((w.flags & kWheelSteered) != 0) {
            // Only steered wheels store their position relative to the centre of mass, which is
            // what MoveTo relies on. Track wheels keep the record's position, and the offset is
            // subtracted below just for the sphere.
            w.position = FVEC3{w.position.x - c.x, w.position.y - c.y, w.position.z - c.z};
            w.body = plat::PhysBodyCreate(world);
            if (w.body == nullptr) {
                DebugMessage("half-track: the physics world has no room for wheel %d", i);
                continue;
            }
            plat::PhysBodySetUserData(w.body, static_cast<CDynObject*>(this));
            // With mass 1 the inertia is the radius squared, the same about each axis: a radius of
            // 0.5 gives 0.25.
            const float r2 = w.radius * w.radius;
            const float tensor[9] = {r2, 0, 0, 0, r2, 0, 0, 0, r2};
            plat::PhysBodySetInertiaTensor(w.body, tensor);
            plat::PhysBodySetMass(w.body, 1.0f);
            const plat::PhysVec3 turned = Turned(w.position, R);
            const plat::PhysVec3 at{start.x + turned.x, start.y + turned.y, start.z + turned.z};
            float m[16];
            TransformFromRows(R, at, m);
            plat::PhysBodySetTransform(w.body, m);
            plat::PhysBodySetDamping(w.body, kLinearDamping, kDamping);
            // Steers about the hull's up axis and rolls along its forward axis (axle along z).
            w.joint = plat::PhysCarWheelCreate(world, body, w.body, at, up, axle);
            // A wheel whose joint could not be made keeps its body but is not steered, so later
            // code tests the joint and the body separately.
            if (w.joint != nullptr) {
                plat::PhysCarWheelSetSuspension(w.joint, K, damping);
                plat::PhysCarWheelSetLimits(w.joint, -0.025f, 0.025f, 0.04f);
                plat::PhysCarWheelSetReference(w.joint, -0.03f);
                plat::PhysJointEnable(w.joint);
            }
            // A first value in the wheel's own frame; Update recomputes it from the joint's axle.
            plat::PhysBodySetFastSpinAxis(w.body, plat::PhysVec3{0, 0, 1});
            plat::PhysBodyEnable(w.body);
            w.model.CreateSphere(w.body, steeredMaterial, radius);
            w.model.SetTransform(extra);
            // The contact record holds the wheel's address, and the model is given the address of
            // the record. The wheel array must therefore stay in place for as long as the models
            // exist.
            w.contact = CDynModelOwner{w.instance, nullptr, w.body, reinterpret_cast<uintptr_t>(&w)};
        } else {
            // The sphere sits on the hull body, so a track wheel never turns physically. Its
            // contact acts like a moving belt, and its visible spin is worked out in PostStep.
            w.model.CreateSphere(body, trackMaterial, radius);
            w.model.SetTransform(FVEC3{w.position.x - c.x + extra.x, w.position.y - c.y + extra.y,
                                       w.position.z - c.z + extra.z});
            w.contact = CDynModelOwner{w.instance, nullptr, body, reinterpret_cast<uintptr_t>(&w)};
        }
        w.model.SetUserData(&w.contact);
    }
    AddModelsToSpace();

    // 7.
    steeringLock = record.F(kCellSteeringLock);
    plat::PhysBodyEnable(body);
    plat::PhysBodySetPosition(body, start);
    speedFactor = unriddenSpeedFactor = record.F(kCellSpeed);
    riddenSpeedFactor = record.F(kCellRiddenSpeed);
    m_flags |= kFlagEnabled;
    // Starts the fall timer from now; otherwise HalfTrackCrushPair could measure a fall from a
    // stale time.
    lastSteadyTime = Seconds();
    return true;
}

void CHalfTrackDynObject::AddModelsToSpace() {
    hullModel.AddToSpace();
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].model.GetModel() == nullptr) {
            continue;
        }
        wheels[i].model.AddToSpace();
        // The parts overlap or touch by design, so each wheel ignores the hull and the wheels
        // before it. Going only up to i covers each pair once: three wheels give 0-1, 0-2 and 1-2.
        hullModel.IgnoreCollisionWith(&wheels[i].model);
        for (int j = 0; j < i; ++j) {
            wheels[i].model.IgnoreCollisionWith(&wheels[j].model);
        }
    }
}

// The factor is applied here and not in Update, so a changed speedFactor shows only at the next
// call. A throttle of 0.5 with factor 10 asks for a speed of 5.
void CHalfTrackDynObject::SetDriveDemand(float throttle) {
    driveDemand = Finite(throttle, "the drive demand") * speedFactor;
}

void CHalfTrackDynObject::SetSteering(float value) { steering = Finite(value, "the steering"); }

// The error is zero once the reading equals minus half of lock times demand. With lock 0.6 and
// demand 1, a reading of -0.1 gives 0.2 and a reading of -0.3 gives 0. The clamp bounds how fast
// Update can turn the wheel.
float CHalfTrackDynObject::SteeringError(float reading, float lock, float demand) {
    return std::clamp(reading + lock * demand * 0.5f, -0.4f, 0.4f);
}

// Averages over the wheels that have a joint, each reading divided by the steering lock. With no
// such wheel the result is 0, which also avoids dividing by the count.
float CHalfTrackDynObject::GetSteering() const {
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].joint != nullptr) {
            // The reading is the layer's angle negated: reading + target is the error left.
            sum += -plat::PhysCarWheelGetSteeringAngle(wheels[i].joint) / steeringLock;
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

// The body velocities are scaled by 100 on the way out, but speed is the ramped driveSpeed as it
// stands, not the measured speed of the hull.
void CHalfTrackDynObject::GetVelocityState(FVEC3& linear, FVEC3& angular, float& speed) const {
    linear = angular = FVEC3{};
    if (body != nullptr) {
        linear = Vec3Scale(GameVec(plat::PhysBodyGetLinearVelocity(body)), 100.0f);
        angular = Vec3Scale(GameVec(plat::PhysBodyGetAngularVelocity(body)), 100.0f);
    }
    speed = driveSpeed;
}

void CHalfTrackDynObject::SetVelocityState(const FVEC3& linear, const FVEC3& angular, float speed) {
    driveSpeed = Finite(speed, "the saved drive speed");
    SetBodyVelocities(linear, angular);
}

// Swings the steered wheels about the hull's position by the change from the old orientation to q.
// The old orientation has to be read, and the wheels turned, before the hull itself is set.
void CHalfTrackDynObject::SetOrientation(const plat::PhysQuat& q) {
    if (body == nullptr) {
        return;
    }
    const plat::PhysQuat now = plat::PhysBodyGetQuaternion(body);
    // For a unit quaternion, negating x, y and z gives the inverse rotation.
    const plat::PhysQuat inverse{now.w, -now.x, -now.y, -now.z};
    const plat::PhysVec3 P = plat::PhysBodyGetPosition(body);
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        if (w.body != nullptr) {
            VehicleTurnWheelBody(w.body, w.instance, P, inverse, q);
        }
    }
    plat::PhysBodySetQuaternion(body, q);
}

void CHalfTrackDynObject::UpdateModelsInSpace() {
    hullModel.UpdateInSpace();
}

void CHalfTrackDynObject::MoveTo(const FVEC3& position, const FVEC3& angles) {
    if (body == nullptr) {
        return;
    }
    float R[9];
    plat::PhysVec3 start;
    PlaceHull(position, angles, R, start);
    // Read after PlaceHull, so the wheels take the hull's new orientation.
    const plat::PhysQuat q = plat::PhysBodyGetQuaternion(body);
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        if (w.body != nullptr) {
            const plat::PhysVec3 turned = half_track_dyn_object::Turned(w.position, R);
            plat::PhysBodySetQuaternion(w.body, q);
            plat::PhysBodySetPosition(w.body, plat::PhysVec3{start.x + turned.x, start.y + turned.y, start.z + turned.z});
            // Speed left over from the old place would pull on the joints after the jump.
            plat::PhysBodySetLinearVelocity(w.body, plat::PhysVec3{});
            plat::PhysBodySetAngularVelocity(w.body, plat::PhysVec3{});
        }
        if (w.instance != nullptr) {
            w.instance->SetPosition(position, 1);
        }
    }
    if (instance != nullptr) {
        instance->SetPosition(position, 1);
    }
    if ((m_flags & kFlagEnabled) != 0) {
        // An enabled vehicle is woken with its wheels. Setting kFlagWasAwake as well makes the
        // next PostStep pose the instances, which until then all sit at the bare vehicle position.
        m_flags &= ~kFlagDisabled;
        plat::PhysBodyEnable(body);
        for (int i = 0; i < wheelCount; ++i) {
            if (wheels[i].body != nullptr) {
                plat::PhysBodyEnable(wheels[i].body);
            }
        }
        m_flags |= kFlagWasAwake;
    }
}

void CHalfTrackDynObject::SetWrecked() {
    // A wreck's hull contact record no longer names a body. The record is rebuilt in place and
    // handed to the model again; the wheel records are left as they were.
    hullContact = CDynModelOwner{instance, nullptr, nullptr, 0};
    hullModel.SetUserData(&hullContact);
    m_flags |= kFlagWrecked;
}

// Keeps the hull and the steered wheels on the same damping, so that neither drags on the other.
// It expects an existing hull body, which Update has checked before calling.
void CHalfTrackDynObject::SetAngularDamping(float value) {
    angularDamping = value;
    plat::PhysBodySetDamping(body, half_track_dyn_object::kLinearDamping, value);
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].body != nullptr) {
            plat::PhysBodySetDamping(wheels[i].body, half_track_dyn_object::kLinearDamping, value);
        }
    }
}

void CHalfTrackDynObject::Update(float dt) {
    using namespace half_track_dyn_object;
    if (body == nullptr) {
        return;
    }
    if ((m_flags & kFlagEnabled) != 0) {
        // The speed changes by 10 a second under power and by 40 when the demand is zero: a dt of
        // 0.02 allows steps of 0.2 and 0.8. Reversing counts as power, so it uses the slower rate.
        float step = dt * kAcceleration;
        if (driveDemand != 0.0f) {
            SetAngularDamping(kDamping);
            m_flags &= ~kFlagParked;
        } else {
            step = dt * kDeceleration;
            // Strong damping brakes the vehicle until it moves at 0.5 or less, and then the parked
            // flag ends the check. The damping in force stays on until a demand returns, and a
            // parked vehicle that gets pushed is not braked afresh.
            if ((m_flags & kFlagParked) == 0) {
                if (Length(plat::PhysBodyGetLinearVelocity(body)) > 0.5f) {
                    SetAngularDamping(kBrakeDamping);
                } else {
                    m_flags |= kFlagParked;
                }
            }
        }
        const float gap = driveDemand - driveSpeed;
        // Limiting the gap to one step keeps the speed from overshooting the demand, and a gap
        // under 0.01 is closed at once so that the speed settles exactly.
        driveSpeed = std::fabs(gap) < 0.01f ? driveDemand : driveSpeed + std::clamp(gap, -step, step);
        for (int i = 0; i < wheelCount; ++i) {
            Wheel& w = wheels[i];
            if (w.joint == nullptr) {
                continue;
            }
            const float error = SteeringError(-plat::PhysCarWheelGetSteeringAngle(w.joint), steeringLock, steering);
            if (plat::PhysBodyIsEnabled(w.body)) {
                // The motor speed is in proportion to the error, so the wheel slows as it nears
                // its target: an error of 0.2 asks for 1, and the clamp in SteeringError limits it
                // to 2.
                plat::PhysCarWheelSetSteeringMotor(w.joint, error * 5.0f, 100.0f);
            }
            // The layer takes the fast-spin axis in the wheel's own frame.
            const plat::PhysVec3 u = plat::PhysCarWheelGetHingeAxis(w.joint);
            float frame[16];
            plat::PhysBodyGetTransform(w.body, frame);
            // Each row of the transform is one of the wheel's axes in world space, so the three
            // dot products turn the world axle into the wheel's frame.
            plat::PhysBodySetFastSpinAxis(w.body, plat::PhysVec3{frame[0] * u.x + frame[1] * u.y + frame[2] * u.z,
                                                                 frame[4] * u.x + frame[5] * u.y + frame[6] * u.z,
                                                                 frame[8] * u.x + frame[9] * u.y + frame[10] * u.z});
        }
        // A sleeping hull would not respond to its contacts, so a demand has to wake it.
        if (driveDemand != 0.0f && !plat::PhysBodyIsEnabled(body)) {
            plat::PhysBodyEnable(body);
        }
    }
    // Any moment not falling faster than 5 restarts the fall timer, even when the vehicle is not
    // enabled.
    if (plat::PhysBodyGetLinearVelocity(body).y > -5.0f) {
        lastSteadyTime = Seconds();
    }
}

void CHalfTrackDynObject::PostStep(float dt) {
    if ((m_flags & kFlagDisabled) != 0 || body == nullptr || g_pDynamicsManager == nullptr) {
        return;
    }
    const bool awake = plat::PhysBodyIsEnabled(body);
    // The extra pass for a hull that was awake before poses the instances at the place where it
    // came to rest.
    if (awake || (m_flags & kFlagWasAwake) != 0) {
        float bodyTransform[16];
        plat::PhysBodyGetTransform(body, bodyTransform);
        CEnvInstance* zone = VehiclePoseMainInstance(instance, bodyTransform, centreOfMass, hullContact);
        for (int t = 0; t < 2; ++t) {
            // Both tracks run at the same drive speed, also in a turn, but each keeps its own
            // frame counter.
            RunTrackInstance(trackInstance[t], zone, trackFrame[t], driveSpeed, trackCycleLength, dt);
        }
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < wheelCount; ++i) {
            Wheel& w = wheels[i];
            w.contact.secondInstance = zone;
            if (w.body != nullptr) {
                VehicleFollowRelink(w.instance, zone);
                float wheelTransform[16];
                plat::PhysBodyGetTransform(w.body, wheelTransform);
                // A steered wheel's pose comes straight from its body, so no further offset is
                // needed.
                VehiclePlaceOnBody(w.instance, identity, wheelTransform);
                continue;
            }
            // Spin follows the drive speed, not the ground covered, so the wheels also turn when
            // the vehicle is held fast. A speed of 5, radius 0.5 and dt 0.02 take off about 0.064.
            // The test avoids dividing by a zero radius.
            if (w.radius > 0.0f) {
                w.spin -= dt * driveSpeed / (w.radius * half_track_dyn_object::kPi);
            }
            PlaceBodyWheel(w.instance, w.spin, w.position, zone, bodyTransform);
        }
    }
    NoteWhetherAwake();
}

void CHalfTrackDynObject::RemoveModelsFromSpace() {
    hullModel.RemoveFromSpace();
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.RemoveFromSpace();
    }
}

// The base class handles the hull; the steered wheels' bodies must follow it, or they would go on
// moving by themselves.
void CHalfTrackDynObject::Enable(int on) {
    CBodyVehicleDynObject::Enable(on);
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].body != nullptr) {
            if (on != 0) {
                plat::PhysBodyEnable(wheels[i].body);
            } else {
                plat::PhysBodyDisable(wheels[i].body);
            }
        }
    }
}

// Speeds below 2 count as standing still, results below 1 are dropped and the rest is capped at
// 100. A mass of 3 gives 30 at speed 5, and at speed 20 the 120 becomes 100.
float CHalfTrackDynObject::GetImpactDamage(float speed) {
    if (speed < 2.0f) {
        speed = 0.0f;
    }
    const float value = mass * speed * 2.0f;
    if (value < 1.0f) {
        return 0.0f;
    }
    return std::min(value, 100.0f);
}

int CHalfTrackDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    if (model != nullptr) {
        model->IgnoreCollisionWith(&hullModel);
        for (int i = 0; i < wheelCount; ++i) {
            model->IgnoreCollisionWith(&wheels[i].model);
        }
    }
    return wheelCount;
}

// Grip is full down to an up component of 0.848528, gone at 0.707107 (45 degrees) and linear
// between: 0.777817 gives about 0.5. Taking the smaller input means a hull tipped on its side
// loses grip even on level ground.
float CHalfTrackDynObject::SlopeShare(float normalUp, float hullUp) {
    const float s = std::min(normalUp, hullUp);
    if (s >= 0.848528f) {
        return 1.0f;
    }
    if (s <= 0.707107f) {
        return 0.0f;
    }
    return (s - 0.707107f) * 7.07107f;
}

CHalfTrackDynObject* CHalfTrackDynObject::HalfTrackOfBody(plat::PhysBody* body) {
    return static_cast<CHalfTrackDynObject*>(ObjectOfBody(body, "HTRD"));
}

// Returning 0 drops the contact. An accepted one only raises dust here, as friction is set later
// in SteeredWheelPair.
int CHalfTrackDynObject::SteeredWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    if (DropsWheelContact(contact)) {
        return 0;
    }
    if (const Wheel* wheel = LiveContactWheel<Wheel>(pair)) {
        RaiseWheelDust(*wheel, contact);
    }
    return 1;
}

void CHalfTrackDynObject::RaiseWheelDust(const Wheel& wheel, const plat::PhysContact& contact) {
    const CHalfTrackDynObject* track = wheel.owner;
    // A sleeping vehicle can still have contacts, and those should raise no dust.
    if (track == nullptr || track->body == nullptr || track->IsAwake() == 0) {
        return;
    }
    // The body the contact is on (a steered wheel's own, else the hull) at 0.05 m/s or more.
    plat::PhysBody* moving = wheel.body != nullptr ? wheel.body : track->body;
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(moving);
    const bool fast = v.x * v.x + v.y * v.y + v.z * v.z >= 0.05f * 0.05f;
    half_track_dyn_object::Dust().Raise(wheel.instance != nullptr ? wheel.instance : track->instance, contact, fast);
}

int CHalfTrackDynObject::HullTrimContact(const plat::PhysModelPair& /*pair*/, plat::PhysContact& contact) {
    // Lets the hull sink in by 0.01 before the contact pushes back.
    contact.penetration = std::max(contact.penetration - 0.01f, 0.0f);
    if (contact.first == nullptr || contact.first == &contact || contact.index == 0) {
        return 1;
    }
    const plat::PhysVec3& a = contact.position;
    const plat::PhysVec3& b = contact.first->position;
    const float d2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    const bool sameWay = Vec3Dot(GameVec(contact.normal), GameVec(contact.first->normal)) > 0.6f;
    // Drops a contact within 0.01 of the pair's first one when their normals roughly agree, since
    // it would only repeat it. Later contacts are not compared with each other, and the first
    // always stays.
    return sameWay && d2 < 0.0001f ? 0 : 1;
}

int CHalfTrackDynObject::TrackWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    if (DropsWheelContact(contact)) {
        return 0;
    }
    const Wheel* wheel = LiveContactWheel<Wheel>(pair);
    if (wheel == nullptr) {
        return 1;
    }
    const CHalfTrackDynObject* track = wheel->owner;
    float frame[16];
    SetRollingDirection(track->body, contact, frame);
    const FVEC3 n = GameVec(contact.normal);
    // Read after SetRollingDirection has filled the frame; frame[5] is the vertical part of the
    // hull's up axis.
    const float share = SlopeShare(n.y, frame[5]);
    contact.params.type = 2;
    // On a slope with share 0.5 the friction falls from 50 to 25, and the sideways surface
    // velocity of 1 or -1 makes the vehicle slide instead of clinging on.
    contact.params.friction1 = contact.params.friction2 = share * half_track_dyn_object::kTrackFriction;
    contact.params.surfaceVelocity2 = share < 1.0f ? half_track_dyn_object::SideSign(n, frame) : 0.0f;
    // This is what drives the vehicle: the contact surface moves along the rolling direction at
    // half the drive speed, so 5 gives 2.5.
    contact.params.surfaceVelocity1 = track->driveSpeed * 0.5f;
    contact.params.slip1 = track->driveSpeed != 0.0f ? 0.05f : 0.0f;
    contact.params.slip2 = track->driveDemand != 0.0f ? 0.005f : 0.0f;
    contact.params.softness = 0.005f;
    contact.params.restitution = 0.005f;
    RaiseWheelDust(*wheel, contact);
    return 1;
}

int CHalfTrackDynObject::SteeredWheelPair(plat::PhysPairResult& result) {
    if (result.keptCount <= 0) {
        return 1;
    }
    // Has to come before the loop, which resets lastSteadyTime; otherwise a landing would no
    // longer count as a fall when the crushing is judged.
    if (HalfTrackCrushPair(result) == 0) {
        return 0;
    }
    CHalfTrackDynObject* track = HalfTrackOfBody(result.body1);
    if (track == nullptr || track->body == nullptr) {
        return 1;
    }
    const Wheel* wheel = nullptr;
    for (int i = 0; i < track->wheelCount; ++i) {
        // body1 may be the wheel's own body, whose user data also leads to this half-track. If no
        // wheel matches, the loop only restarts the fall timer.
        if (track->wheels[i].body != nullptr && track->wheels[i].body == result.body1) {
            wheel = &track->wheels[i];
        }
    }
    float frame[16];
    plat::PhysBodyGetTransform(track->body, frame);
    for (int i = 0; i < result.keptCount; ++i) {
        plat::PhysContact& c = result.kept[i];
        track->lastSteadyTime = half_track_dyn_object::Seconds();
        if (wheel == nullptr || wheel->joint == nullptr) {
            continue;
        }
        const FVEC3 n = GameVec(c.normal);
        const FVEC3 axle = GameVec(plat::PhysCarWheelGetHingeAxis(wheel->joint));
        // The rolling direction is at right angles to both the normal and the axle: (0, 1, 0) and
        // (0, 0, 1) give (1, 0, 0).
        FVEC3 along = Vec3Cross(n, axle);
        Vec3NormaliseReturnLength(along);
        float grip = 1.0f;
        float slip2 = 0.0f;
        if (track->driveDemand != 0.0f) {
            slip2 = 0.001f;
            // Under power, grip shrinks with the slope and ends at 45 degrees: a vertical part of
            // 0.8 gives 0.9, which makes slip1 0.005. Without a demand it stays 1, so a standing
            // vehicle holds.
            grip = std::fabs(n.y) > 0.70710677f ? 1.0f - (1.0f - std::fabs(n.y)) * 0.5f : 0.0f;
        }
        const float share = SlopeShare(n.y, frame[5]);
        c.hasPrimaryDirection = true;
        c.primaryDirection = KitVec(along);
        c.params.type = 2;
        c.params.friction1 = c.params.friction2 = share >= 1.0f ? FLT_MAX * grip : FLT_MAX * grip * share;
        c.params.surfaceVelocity2 = share < 1.0f ? half_track_dyn_object::SideSign(n, frame) : 0.0f;
        c.params.slip1 = (1.0f - grip) * 0.05f;
        c.params.slip2 = slip2;
    }
    return 1;
}

int CHalfTrackDynObject::HalfTrackCrushPair(plat::PhysPairResult& result) {
    CHalfTrackDynObject* track = HalfTrackOfBody(result.body1);
    if (result.keptCount <= 0 || !result.touch || track == nullptr || track->body == nullptr) {
        return 1;
    }
    // The demand is added to the hull's real speed, so a vehicle pressing against an obstacle
    // still does damage. Speed 1 with demand -3 counts as 4.
    const float impact = track->GetImpactDamage(half_track_dyn_object::Length(plat::PhysBodyGetLinearVelocity(track->body)) +
                                                std::fabs(track->driveDemand));
    if (!(impact > 0.0f)) {
        return 1;
    }
    // True after more than a second without a steady moment from Update or a steered wheel on the
    // ground.
    const bool falling = half_track_dyn_object::Seconds() - track->lastSteadyTime > 1.0f;
    return VehicleCrushContacts(result, impact, track->instance, falling, 500.0f);
}
