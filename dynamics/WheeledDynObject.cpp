/*
 * Runs a car as a chassis body with wheel bodies joined to it by suspension joints. Init reads the
 * record and builds bodies, collision models, materials and joints in the current physics world.
 * Update turns the stored steering and drive into motors and torques, the contact callbacks set
 * grip, damage and dust, and PostStep copies the resulting poses to the instances. The callbacks
 * find their car through the body's user data and share drive, lastGroundedTime and the flags with
 * Update. Bodies and material numbers count only in the world generation that made them.
 */
#include "dynamics/WheeledDynObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Matrix.h"
#include "Core/RandomTables.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/VehiclePose.h"
#include "dynamics/WheelDust.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/ParticleManager.h"

// Both materials are shared by all cars; -1 means not made yet. The generation beside them tells
// which physics world the numbers belong to.
int CWheeledDynObject::s_chassisMaterial = -1;
int CWheeledDynObject::s_wheelMaterial = -1;
uint32_t CWheeledDynObject::s_materialGeneration = 0;

// The numbers are only handed out in the world they were made in.
int CWheeledDynObject::ChassisMaterial() { return CDynamicsManager::LiveKindMaterial(s_chassisMaterial, s_materialGeneration); }
int CWheeledDynObject::WheelMaterial() { return CDynamicsManager::LiveKindMaterial(s_wheelMaterial, s_materialGeneration); }
// One countdown serves all cars, so a puff from one delays the next from another. Each wheel
// contact that passes the dust gate lowers it by the frame time, so four such contacts in a frame
// run it down four times as fast as one.
float CWheeledDynObject::s_dustCountdown = 0.25f;

namespace wheeled_dyn_object {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kDamping = 0.2f;
// Angular damping for a car that rolls without drive; Update puts kDamping back once drive returns
// or the car has slowed to 0.5 m/s.
constexpr float kRollingDamping = 10.0f;
constexpr float kBrakeForce = 10.0f;
constexpr float kPartRate = 1.5f;

// Cells of the wheeled-vehicle record.
constexpr int kCellDriveTorque = 0;
constexpr int kCellRiddenTorque = 1;
constexpr int kCellSteeringLock = 2;
constexpr int kCellPartHeight = 3;
constexpr int kCellChassisMass = 4;
constexpr int kCellChassisSize = 5;
constexpr int kCellCentreOfMass = 8;
constexpr int kCellCollisionSize = 11;
constexpr int kCellCollisionOffset = 14;
// Five cells follow from here: the travel (a length), a value handed to the joint limits, the
// damping factor, the share of the travel on the negative side, and the factor that sets the
// spring's rate together with the travel.
constexpr int kCellSuspension = 17;
constexpr int kCellGroundSlip = 22;
constexpr int kCellSoftnessA = 23;
constexpr int kCellSoftnessB = 25;
constexpr int kCellLength = 26;
constexpr int kCellWheelMass = 27;
constexpr int kCellDrivingFriction = 28;
constexpr int kCellFriction = 29;
constexpr int kCellWheelCount = 30;
// From here to the part count at cell 109 there are 78 cells, so the wheel records of a full car
// have to fit in that space.
constexpr int kCellWheels = 31;
constexpr int kCellPartCount = 109;
constexpr int kCellParts = 110;

float Seconds() { return static_cast<float>(GameMilliseconds()) * 0.001f; }

// A vector the data gives as (a, b, c) is the body-space (c, b, a).
FVEC3 Reordered(const CDynDataRecord& record, int cell, float scale) {
    // Data cells holding 100, 200, 300 with scale 0.01 come out as (3, 2, 1) metres; the middle
    // value keeps its place.
    return FVEC3{record.F(cell + 2) * scale, record.F(cell + 1) * scale, record.F(cell) * scale};
}

// A negative cell means no limit and becomes FLT_MAX, while 0 stays 0 and gives no friction.
float Unlimited(float value) { return value < 0.0f ? FLT_MAX : value; }

// Stops a NaN or an infinity at the setters. Once stored in the drive or the steering it would
// pass through Update into torques and motor rates, and from there into the bodies.
float Finite(float value, const char* what) {
    if (std::isfinite(value)) {
        return value;
    }
    DebugMessage("car: %s is not a finite number; taken as 0", what);
    return 0.0f;
}

// RotationX(-x) . RotationY(y - pi/2) . RotationZ(z), angles in radians: the rows are the body's axes.
void ChassisRotation(const FVEC3& radians, float out[9]) {
    // The signs differ from VehiclePlaceBody, which keeps x and negates z, so the two are not
    // interchangeable. A yaw of 90 degrees becomes 0 here, which GetRotation undoes by adding 90.
    EulerRotationRows(-radians.x, radians.y - kPi * 0.5f, radians.z, out);
}

// v x R as a row vector.
plat::PhysVec3 TurnRow(const FVEC3& v, const float R[9]) {
    // As the rows of R are the body's axes in the world, this takes a body-space offset to world
    // space: an offset of (1, 0, 0) yields the first row.
    return plat::PhysVec3{v.x * R[0] + v.y * R[3] + v.z * R[6], v.x * R[1] + v.y * R[4] + v.z * R[7],
                          v.x * R[2] + v.y * R[5] + v.z * R[8]};
}

void TransformFromRotation(const float R[9], const plat::PhysVec3& position, float out[16]) {
    TransformFromRows(R, position, out);
}

// A solid box's inertia about its centre, for sides (a, b, c).
void SetBoxMass(plat::PhysBody* body, float mass, const FVEC3& size) { SetBoxMassAndInertia(body, mass, size); }

float Length(const plat::PhysVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

CWheeledDynObject* CarOfBody(plat::PhysBody* body) {
    if (body == nullptr) {
        return nullptr;
    }
    // The user data is a void pointer stored as a CDynObject pointer, so it must be read back as
    // that same type before the tag is asked. The tag is what makes the cast down to the car
    // valid, since bodies of other kinds can turn up in a contact.
    CDynObject* object = static_cast<CDynObject*>(plat::PhysBodyGetUserData(body));
    return object != nullptr && object->IsTag("CARD") ? static_cast<CWheeledDynObject*>(object) : nullptr;
}

void SetBodyDamping(plat::PhysBody* body, float angular) {
    if (body != nullptr) {
        // Sets the linear damping back to kDamping along with the angular one, because the physics
        // layer takes the two together.
        plat::PhysBodySetDamping(body, kDamping, angular);
    }
}

void MoveInstance(CEnvInstance* instance, const plat::PhysVec3& position) {
    if (instance != nullptr) {
        instance->SetPosition(FVEC3{position.x * 100.0f, position.y * 100.0f, position.z * 100.0f}, 1);
    }
}

}  // namespace wheeled_dyn_object

CWheeledDynObject::CWheeledDynObject() { SetTag("CARD"); }

CWheeledDynObject::~CWheeledDynObject() { DestroyBodies(); }

void CWheeledDynObject::DestroyBodies() {
    // A world that is gone, or replaced by a later generation, took its bodies and joints with it.
    // The stored pointers are then stale and may only be cleared, not destroyed.
    const bool live = CDynamicsManager::CurrentWorld() != nullptr && bodyGeneration == CDynamicsManager::WorldGeneration();
    for (int i = 0; i < kMaxWheels; ++i) {
        Wheel& w = wheels[i];
        // For each wheel the model and the joint go before the body they refer to, and the chassis
        // goes last because the joints hang on it. The loop covers kMaxWheels slots rather than
        // wheelCount, which Init may have shortened.
        w.model.Release();
        VehicleDestroyJoint(live, w.joint);
        VehicleDestroyBody(live, w.body);
    }
    VehicleDestroyBody(live, chassisBody);
    chassisModel.Release();
}

void CWheeledDynObject::CreateMaterials() {
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    if (world == nullptr) {
        return;
    }
    // Both numbers are remade together when either is absent or the world has changed, so that one
    // generation number can vouch for the pair. Otherwise the call changes nothing.
    if (s_chassisMaterial < 0 || s_wheelMaterial < 0 || s_materialGeneration != CDynamicsManager::WorldGeneration()) {
        s_chassisMaterial = plat::PhysMaterialNew(world);
        s_wheelMaterial = plat::PhysMaterialNew(world);
        s_materialGeneration = CDynamicsManager::WorldGeneration();
        if (s_chassisMaterial < 0 || s_wheelMaterial < 0) {
            DebugMessage("car: no material left for the chassis or the wheels");
        }
    }
}

void CWheeledDynObject::PlaceChassis(const FVEC3& position, const FVEC3& rotation, float R[9]) {
    using namespace wheeled_dyn_object;
    ChassisRotation(FVEC3{rotation.x * kDegToRad, rotation.y * kDegToRad, rotation.z * kDegToRad}, R);
    // The body's origin is the centre of mass, in metres. A position of 250 world units with a
    // centre offset of 0.1 gives 2.6. R goes back to the caller, which needs it to set the wheels
    // around the chassis.
    const plat::PhysVec3 P{position.x * 0.01f + centreOfMass[0], position.y * 0.01f + centreOfMass[1],
                           position.z * 0.01f + centreOfMass[2]};
    float m[16];
    TransformFromRotation(R, P, m);
    plat::PhysBodySetTransform(chassisBody, m);
}

void CWheeledDynObject::Init(const FVEC3& position, const FVEC3& rotation, CEnvInstance* inst,
                             const CDynDataRecord& record, int enabled) {
    using namespace wheeled_dyn_object;
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    if (world == nullptr) {
        DebugMessage("car not set up: there is no physics world");
        return;
    }
    if (record.Kind() != DYN_CAR) {
        DebugMessage("car not set up: the record is not a wheeled-vehicle record");
        return;
    }
    // Init may run again on a car already built. The refusals above come first, so a call without
    // a world or with a wrong record leaves the old car as it was.
    DestroyBodies();

    // 1. The record into the fields.
    chassisMass = record.F(kCellChassisMass);
    length = record.F(kCellLength) * 0.01f;
    boxSize = Reordered(record, kCellChassisSize, 0.01f);
    const FVEC3 c = Reordered(record, kCellCentreOfMass, 0.01f);
    centreOfMass[0] = c.x;
    centreOfMass[1] = c.y;
    centreOfMass[2] = c.z;
    negCentreOfMass[0] = -c.x;
    negCentreOfMass[1] = -c.y;
    negCentreOfMass[2] = -c.z;
    partHeight = record.F(kCellPartHeight) * 0.01f;
    // The travel is a length and is turned into metres; the other four cells are factors or joint
    // values and are taken as they stand.
    suspension[0] = record.F(kCellSuspension) * 0.01f;
    for (int i = 1; i < 5; ++i) {
        suspension[i] = record.F(kCellSuspension + i);
    }
    groundSlip = record.F(kCellGroundSlip);
    softnessA = record.F(kCellSoftnessA);
    softnessB = record.F(kCellSoftnessB);
    drivingFriction = Unlimited(record.F(kCellDrivingFriction));
    friction = Unlimited(record.F(kCellFriction));
    wheelMass = record.F(kCellWheelMass);
    // The clamps keep a record's counts inside the fixed wheel and part arrays; the loops that
    // follow rely on that.
    wheelCount = std::clamp(static_cast<int>(record.I(kCellWheelCount)), 0, kMaxWheels);
    partCount = std::clamp(static_cast<int>(record.I(kCellPartCount)), 0, kMaxParts);
    instance = inst;
    for (int i = 0; i < wheelCount; ++i) {
        const int base = kCellWheels + kDynWheelCells * i;
        Wheel& w = wheels[i];
        w.flags = record.I(base);
        w.radius = record.F(base + 1) * 0.01f;
        w.steerFactor = record.F(base + 2);
        // Update uses this as an index into the wheels without testing it, so it is held within
        // the record's wheel count. The upper bound cannot be negative here, as the loop body runs
        // only with at least one wheel.
        w.linkedWheel = std::clamp(static_cast<int>(record.I(base + 3)), 0, wheelCount - 1);
        w.offset = Reordered(record, base + 4, 0.01f);
        w.instance = record.Instance(base + 12);
        if (w.instance != nullptr && instance != nullptr) {
            w.instance->CopyStateFlags(*instance);
        }
    }
    for (int i = 0; i < partCount; ++i) {
        const int base = kCellParts + kDynCarPartCells * i;
        Part& p = parts[i];
        // Clears the target, motion and angle left by an earlier Init before the cells are read.
        p = Part{};
        p.pivot = Reordered(record, base, 0.01f);
        p.openAngle = record.F(base + 3) * kDegToRad;
        p.closedAngle = record.F(base + 4) * kDegToRad;
        p.axisTilt = record.F(base + 5) * kDegToRad;
        p.angle = p.closedAngle;
        p.instance = record.Instance(base + 7);
        if (p.instance != nullptr && instance != nullptr) {
            p.instance->CopyStateFlags(*instance);
        }
    }

    // 2-4. The chassis.
    steering = 0.0f;
    drive = 0.0f;
    brake = 0.0f;
    chassisBody = plat::PhysBodyCreate(world);
    // Noted along with the chassis body, as DestroyBodies compares it with the present world to
    // decide whether the bodies may still be destroyed.
    bodyGeneration = CDynamicsManager::WorldGeneration();
    if (chassisBody == nullptr) {
        DebugMessage("car not set up: the physics world has no room for its bodies");
        return;
    }
    float R[9];
    plat::PhysBodySetUserData(chassisBody, static_cast<CDynObject*>(this));
    PlaceChassis(position, rotation, R);
    angularDampingNow = kDamping;
    plat::PhysBodySetDamping(chassisBody, kDamping, kDamping);
    SetBoxMass(chassisBody, chassisMass, boxSize);
    const plat::PhysVec3 P = plat::PhysBodyGetPosition(chassisBody);

    // 5. Materials, their contact parameters and callbacks.
    if (s_chassisMaterial < 0 || s_wheelMaterial < 0 || s_materialGeneration != CDynamicsManager::WorldGeneration()) {
        CreateMaterials();
    }
    // With no material left the numbers are negative; 0 is used for the shapes instead, and the
    // pair settings below are skipped.
    const int wheelMaterial = std::max(s_wheelMaterial, 0);
    const int chassisMaterial = std::max(s_chassisMaterial, 0);
    if (s_wheelMaterial >= 0 && s_chassisMaterial >= 0) {
        const int ground = CDynamicsManager::kWorldMaterial;
        // These are the starting values for wheels on the ground. OnWheelContacts replaces them
        // contact by contact once it has found the car, the wheel and its joint.
        plat::PhysContactParams wheelGround;
        wheelGround.type = 2;
        wheelGround.slip2 = groundSlip;
        wheelGround.softness = softnessA;
        plat::PhysMaterialSetPairParams(world, s_wheelMaterial, ground, wheelGround);
        plat::PhysContactParams chassisGround;
        chassisGround.type = 2;
        chassisGround.slip1 = 0.5f;
        chassisGround.slip2 = 0.02f;
        chassisGround.softness = 0.001f;
        plat::PhysMaterialSetPairParams(world, s_chassisMaterial, ground, chassisGround);
        // Wheels on the ground get two callbacks: OnWheelContact filters single contacts and
        // raises dust, and OnWheelContacts sets grip on those that were kept. The chassis takes
        // just the group callback, for damage.
        plat::PhysMaterialSetContactCallback(world, s_wheelMaterial, ground, &CWheeledDynObject::OnWheelContact);
        plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, ground, &CWheeledDynObject::OnWheelContacts);
        plat::PhysMaterialSetPairCallback(world, s_chassisMaterial, ground, &CWheeledDynObject::OnChassisContacts);
        const int simple = CSimpleDynObject::GetMaterial();
        if (simple >= 0) {
            plat::PhysMaterialSetPairCallback(world, s_chassisMaterial, simple, &AcceptPairContacts);
            plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, simple, &AcceptPairContacts);
        }
        // Other vehicle kinds join here in the order half-track, motorbike, tank, car, train,
        // drivable plane as they land.
        const auto pairCallback = &CDynamicsManager::DynObjectPairCallback;
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, CBikeDynObject::ChassisMaterial(),
                                              CBikeDynObject::WheelMaterial(), pairCallback);
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, CTankDynObject::HullMaterial(),
                                              CTankDynObject::WheelMaterial(), pairCallback);
        // The car's own materials stand on both sides here, which covers one car against another.
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, s_chassisMaterial, s_wheelMaterial,
                                              pairCallback);
    }

    // 6. The wheels.
    const float g = std::fabs(CDynamicsManager::kGravityY);
    const float t = suspension[0];
    // The load one wheel carries: a quarter of the chassis mass, shifted by how far the centre of
    // mass lies along the length. With 1200 kg, an offset of 0.2 m and a length of 4 m it is 1200
    // x 0.275 = 330 kg. The length must not be 0.
    const float mw = chassisMass * (0.25f + 0.5f * centreOfMass[0] / length);
    // Chosen so that the load g x mw presses the spring by half of suspension[4] x t, the same
    // distance by which the joint's reference is lowered below. With t 0.2 and suspension[4] 1
    // that is 0.1 m. Change one and the other has to follow, or the car no longer rests at the
    // wheel's place. Neither factor may be 0.
    const float kp = 2.0f * g * mw / (suspension[4] * t);
    // Critical damping of a mass on a spring is 2 x sqrt(m x k), so a factor of 2 in the record
    // would be critical and less lets the car bounce. The max keeps a negative product out of the
    // root.
    const float kd = suspension[2] * std::sqrt(std::max(mw * kp, 0.0f));
    // The second and third rows of R are the chassis's y and z axes in the world: the first serves
    // for suspension and steering, the other is the axle.
    const plat::PhysVec3 up{R[3], R[4], R[5]};
    const plat::PhysVec3 hinge{R[6], R[7], R[8]};
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        const int base = kCellWheels + kDynWheelCells * i;
        w.body = plat::PhysBodyCreate(world);
        if (w.body == nullptr) {
            DebugMessage("car: the physics world has no room for wheel %d", i);
            // Cutting the count here keeps the later loops to wheels that have a body, so the car
            // carries on with fewer wheels.
            wheelCount = i;
            break;
        }
        plat::PhysBodySetUserData(w.body, static_cast<CDynObject*>(this));
        // The same m x r x r is used about all three axes, so the resistance to turning does not
        // depend on how the wheel stands. A 20 kg wheel of radius 0.3 m gets 1.8.
        const float inertia = wheelMass * w.radius * w.radius;
        const float tensor[9] = {inertia, 0, 0, 0, inertia, 0, 0, 0, inertia};
        plat::PhysBodySetInertiaTensor(w.body, tensor);
        plat::PhysBodySetMass(w.body, wheelMass);
        // From here on the offset is measured from the centre of mass, which is the body's origin.
        // SetPlacement counts on this. A repeated Init reads the offset from the record afresh, so
        // the subtraction does not build up.
        w.offset = FVEC3{w.offset.x - centreOfMass[0], w.offset.y - centreOfMass[1], w.offset.z - centreOfMass[2]};
        const plat::PhysVec3 turned = TurnRow(w.offset, R);
        const plat::PhysVec3 at{P.x + turned.x, P.y + turned.y, P.z + turned.z};
        float m[16];
        TransformFromRotation(R, at, m);
        plat::PhysBodySetTransform(w.body, m);
        plat::PhysBodySetDamping(w.body, kDamping, kDamping);

        // The collision sphere has its own radius cell; w.radius, from another cell, serves the
        // inertia and the ratio between linked wheels.
        w.model.CreateSphere(w.body, wheelMaterial, record.F(base + 7) * 0.01f);
        w.model.SetTransform(Reordered(record, base + 8, 0.01f));
        w.contact = CDynModelOwner{w.instance, nullptr, w.body, 0};
        // The model keeps the address of this record, so the wheel must stay where it is in memory
        // while its model exists. OnWheelContact reads the body from it to find the car.
        w.model.SetUserData(&w.contact);
        w.model.AddToSpace();

        w.joint = plat::PhysCarWheelCreate(world, chassisBody, w.body, at, up, hinge);
        if (w.joint != nullptr) {
            // A wheel that is not steered has its steering axis locked, otherwise nothing would
            // hold it straight, as Update drives the steering motor of steered wheels alone.
            if ((w.flags & kWheelSteered) == 0) {
                plat::PhysCarWheelSetSteeringLock(w.joint, true);
            }
            plat::PhysCarWheelSetSuspension(w.joint, kp, kd);
            // The two limits span the travel t whatever the share is. With t 0.2 and suspension[3]
            // 0.4 they are -0.08 and 0.12.
            plat::PhysCarWheelSetLimits(w.joint, -suspension[3] * t, (1.0f - suspension[3]) * t, suspension[1]);
            // The spring rests half the load's share of the travel below the wheel's place, so
            // that the chassis's weight brings the wheel to it.
            plat::PhysCarWheelSetReference(w.joint, -0.5f * suspension[4] * t);
        }
    }

    // 7. The chassis box.
    plat::PhysBodySetPosition(chassisBody, P);
    chassisModel.CreateBox(chassisBody, chassisMaterial, Reordered(record, kCellCollisionSize, 0.01f));
    chassisModel.SetTransform(Reordered(record, kCellCollisionOffset, 0.01f));
    chassisContact = CDynModelOwner{instance, nullptr, chassisBody, 0};
    chassisModel.SetUserData(&chassisContact);
    chassisModel.AddToSpace();

    // 8. Wheels apart from the chassis, everything awake.
    for (int i = 0; i < wheelCount; ++i) {
        // The wheel spheres sit close to or inside the chassis box; without this exception the two
        // would collide and push against the joints that hold them together.
        chassisModel.IgnoreCollisionWith(&wheels[i].model);
        plat::PhysBodyEnable(wheels[i].body);
    }
    plat::PhysBodyEnable(chassisBody);
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].joint != nullptr) {
            plat::PhysJointEnable(wheels[i].joint);
        }
    }

    // 9-10.
    for (int i = 0; i < partCount; ++i) {
        // The parts already stand at their closed angle, so the first UpdateParts finds no
        // distance left, clears moving and wakes nothing.
        ClosePart(static_cast<int8_t>(i));
    }
    steeringLock = record.F(kCellSteeringLock);
    driveTorque = record.F(kCellDriveTorque);
    unriddenTorque = record.F(kCellDriveTorque);
    riddenTorque = record.F(kCellRiddenTorque);
    // The flags are assigned as a whole, which also drops a ridden flag from an earlier Init, in
    // step with the unridden torque set above.
    m_flags = kFlagEnabled | (enabled != 0 ? 0u : kFlagDisabled);
    // Restarts the fall clock, so the time before the set-up does not count as a fall at the first
    // contact.
    lastGroundedTime = Seconds();
}

float CWheeledDynObject::SetSteering(float value) {
    steering = wheeled_dyn_object::Finite(value, "the steering");
    return steering;
}

// The drive is kept with the opposite sign of the throttle: a throttle of 1 is stored as -1.
// GetWheelSpin negates the hinge rate likewise. The value is not limited to 1 here.
void CWheeledDynObject::SetThrottle(float throttle) { drive = -wheeled_dyn_object::Finite(throttle, "the throttle"); }

// On a change the answer is the state before it: mounting an unridden car gives 0, dismounting
// gives 1. Without a change the argument comes straight back and the torque is left alone.
int CWheeledDynObject::SetRidden(int ridden) {
    const int now = (m_flags & kFlagRidden) != 0 ? 1 : 0;
    const int wanted = ridden != 0 ? 1 : 0;
    if (wanted == now) {
        return ridden;
    }
    if (wanted != 0) {
        m_flags |= kFlagRidden;
        driveTorque = riddenTorque;
    } else {
        m_flags &= ~kFlagRidden;
        driveTorque = unriddenTorque;
    }
    return wanted != 0 ? 0 : 1;
}

float CWheeledDynObject::GetSteeringPosition() const {
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < wheelCount; ++i) {
        if ((wheels[i].flags & kWheelSteered) != 0 && wheels[i].joint != nullptr) {
            // The angle is taken as a share of the steering lock, which therefore must not be 0.
            // Update aims at half of steering x lock x factor, so with steering 1 and factor 1 the
            // settled answer is -0.5.
            sum += plat::PhysCarWheelGetSteeringAngle(wheels[i].joint) / steeringLock;
            ++count;
        }
    }
    return count > 0 ? -sum / static_cast<float>(count) : 0.0f;
}

// The mean hinge rate of the wheels that have a joint, negated; 0 when there are none.
float CWheeledDynObject::GetWheelSpin() const {
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].joint != nullptr) {
            sum += plat::PhysCarWheelGetHingeRate(wheels[i].joint);
            ++count;
        }
    }
    return count > 0 ? -sum / static_cast<float>(count) : 0.0f;
}

FVEC3& CWheeledDynObject::GetLinearVelocity(FVEC3& out) const {
    out = FVEC3{};
    if (chassisBody != nullptr) {
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(chassisBody);
        out = FVEC3{v.x * 100.0f, v.y * 100.0f, v.z * 100.0f};
    }
    return out;
}

// The angular velocity is scaled by 100 just like the linear one. SetMotion scales both by 0.01,
// so a pair saved through GetMotion comes back unchanged apart from rounding.
FVEC3& CWheeledDynObject::GetAngularVelocity(FVEC3& out) const {
    out = FVEC3{};
    if (chassisBody != nullptr) {
        const plat::PhysVec3 w = plat::PhysBodyGetAngularVelocity(chassisBody);
        out = FVEC3{w.x * 100.0f, w.y * 100.0f, w.z * 100.0f};
    }
    return out;
}

int CWheeledDynObject::GetRotation(FVEC3& out) const {
    out = FVEC3{};
    if (chassisBody == nullptr) {
        return 0;
    }
    float m[16];
    plat::PhysBodyGetTransform(chassisBody, m);
    _MATRIX matrix;
    std::memcpy(&matrix, m, sizeof m);
    // The translation plays no part in the angles and is cleared before Decompose. The 90 added
    // afterwards undoes the quarter turn taken off in ChassisRotation.
    matrix._41 = matrix._42 = matrix._43 = 0.0f;
    matrix.Decompose(nullptr, &out, nullptr, nullptr, nullptr);
    out.y += 90.0f;
    return 1;
}

// Moves the car as a rigid whole and stops it: the wheels go to their rest offsets, dropping any
// suspension travel. Moving the chassis alone would stretch the joints, and velocities left over
// would carry on from the old place.
int CWheeledDynObject::SetPlacement(const FVEC3& position, const FVEC3& rotation) {
    if (chassisBody == nullptr) {
        return 0;
    }
    float R[9];
    PlaceChassis(position, rotation, R);
    plat::PhysBodySetLinearVelocity(chassisBody, plat::PhysVec3{});
    plat::PhysBodySetAngularVelocity(chassisBody, plat::PhysVec3{});
    const plat::PhysVec3 P = plat::PhysBodyGetPosition(chassisBody);
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        const plat::PhysVec3 turned = wheeled_dyn_object::TurnRow(w.offset, R);
        const plat::PhysVec3 at{P.x + turned.x, P.y + turned.y, P.z + turned.z};
        float m[16];
        wheeled_dyn_object::TransformFromRotation(R, at, m);
        plat::PhysBodySetTransform(w.body, m);
        plat::PhysBodySetLinearVelocity(w.body, plat::PhysVec3{});
        plat::PhysBodySetAngularVelocity(w.body, plat::PhysVec3{});
        wheeled_dyn_object::MoveInstance(w.instance, at);
    }
    if ((m_flags & kFlagEnabled) != 0) {
        // Placing an enabled car also starts one that Init left disabled.
        m_flags &= ~kFlagDisabled;
        plat::PhysBodyEnable(chassisBody);
        for (int i = 0; i < wheelCount; ++i) {
            plat::PhysBodyEnable(wheels[i].body);
        }
        // Makes the next PostStep copy the poses even if the chassis has fallen asleep by then.
        // The wheel instances were moved above, but the main instance and the parts wait for that
        // step.
        m_flags |= kFlagWasAwake;
    }
    return 1;
}

void CWheeledDynObject::Wake() {
    if ((m_flags & kFlagEnabled) != 0 && chassisBody != nullptr) {
        plat::PhysBodyEnable(chassisBody);
    }
}

// The value lasts until the next SetAngularDamping, which puts the linear damping back to
// kDamping. Update makes that call whenever there is drive, so the setting does not outlive
// driving.
void CWheeledDynObject::SetLinearDamping(float damping) {
    // The layer sets both dampings at once; the linear one is the car's constant otherwise.
    const float value = wheeled_dyn_object::Finite(damping, "the linear damping");
    if (chassisBody != nullptr) {
        plat::PhysBodySetDamping(chassisBody, value, angularDampingNow);
    }
    for (int i = 0; i < wheelCount; ++i) {
        plat::PhysBodySetDamping(wheels[i].body, value, angularDampingNow);
    }
}

void CWheeledDynObject::SetAngularDamping(float damping) {
    angularDampingNow = wheeled_dyn_object::Finite(damping, "the angular damping");
    wheeled_dyn_object::SetBodyDamping(chassisBody, angularDampingNow);
    for (int i = 0; i < wheelCount; ++i) {
        wheeled_dyn_object::SetBodyDamping(wheels[i].body, angularDampingNow);
    }
}

// Each call halves the mass again: 1200 becomes 600, then 300. The inertia is rebuilt from the
// same box, so it falls with the mass, and GetImpactDamage works from the lower value too.
void CWheeledDynObject::Wreck() {
    chassisContact = CDynModelOwner{instance, nullptr, nullptr, 0};
    chassisModel.SetUserData(&chassisContact);
    chassisMass *= 0.5f;
    if (chassisBody != nullptr) {
        wheeled_dyn_object::SetBoxMass(chassisBody, chassisMass, boxSize);
    }
}

// Needs a chassis body and a valid index and tests neither; FindNearestPart sees to both before
// calling.
FVEC3 CWheeledDynObject::PartPivotWorld(int index) const {
    const Part& p = parts[index];
    float body[16];
    plat::PhysBodyGetTransform(chassisBody, body);
    float W[16];
    std::memcpy(W, body, sizeof W);
    if (g_pDynamicsManager != nullptr) {
        MatrixMultiply4x4(body, g_pDynamicsManager->GetAxisMatrix(), W);
    }
    const float local[4] = {p.pivot.x + centreOfMass[0], p.pivot.y + partHeight - centreOfMass[1],
                            p.pivot.z - centreOfMass[2], 1.0f};
    float at[4];
    Vec4Transform(local, W, at);
    return FVEC3{at[0] * 100.0f, at[1] * 100.0f, at[2] * 100.0f};
}

// Compares squared distances in world units. On a tie the lower index wins, and 255 means that
// there is no body or no part.
uint8_t CWheeledDynObject::FindNearestPart(float x, float y, float z) const {
    uint8_t best = 255;
    float bestDistance = FLT_MAX;
    if (chassisBody == nullptr) {
        return best;
    }
    for (int i = 0; i < partCount; ++i) {
        const FVEC3 at = PartPivotWorld(i);
        const float d = (at.x - x) * (at.x - x) + (at.y - y) * (at.y - y) + (at.z - z) * (at.z - z);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint8_t>(i);
        }
    }
    return best;
}

// Only sets the part's target and motion; UpdateParts does the turning. The answer is the index,
// or 255 when nothing was opened.
int CWheeledDynObject::OpenNearestPart(float x, float y, float z) {
    const uint8_t index = FindNearestPart(x, y, z);
    if (index != 255) {
        parts[index].target = 1;
        parts[index].moving = 1;
    }
    return index;
}

void CWheeledDynObject::OpenPart(int8_t index) {
    if (index < 0 || index >= partCount) {
        return;
    }
    parts[index].target = 1;
    parts[index].moving = 1;
}

void CWheeledDynObject::ClosePart(int8_t index) {
    // An index past the parts in use would write past the records.
    if (index < 0 || index >= partCount) {
        return;
    }
    parts[index].target = 0;
    parts[index].moving = 1;
}

void CWheeledDynObject::GetOrientation(float& w, float& x, float& y, float& z) const {
    plat::PhysQuat q;
    if (chassisBody != nullptr) {
        q = plat::PhysBodyGetQuaternion(chassisBody);
    }
    w = q.w;
    x = q.x;
    y = q.y;
    z = q.z;
}

int CWheeledDynObject::IsAwake() const {
    return chassisBody != nullptr && plat::PhysBodyIsEnabled(chassisBody) ? 1 : 0;
}

// The drive goes out in its stored sign. SetMotion writes it back directly and not through
// SetThrottle, which would reverse it.
void CWheeledDynObject::GetMotion(FVEC3& linear, FVEC3& angular, float& driveOut) const {
    GetLinearVelocity(linear);
    GetAngularVelocity(angular);
    driveOut = drive;
}

void CWheeledDynObject::SetMotion(const FVEC3& linear, const FVEC3& angular, float driveIn) {
    drive = wheeled_dyn_object::Finite(driveIn, "the saved drive");
    if (chassisBody == nullptr) {
        return;
    }
    plat::PhysBodySetLinearVelocity(chassisBody, plat::PhysVec3{linear.x * 0.01f, linear.y * 0.01f, linear.z * 0.01f});
    plat::PhysBodySetAngularVelocity(chassisBody,
                                     plat::PhysVec3{angular.x * 0.01f, angular.y * 0.01f, angular.z * 0.01f});
}

void CWheeledDynObject::SetOrientation(float w, float x, float y, float z) {
    if (chassisBody == nullptr) {
        return;
    }
    const plat::PhysQuat now = plat::PhysBodyGetQuaternion(chassisBody);
    // Negating x, y and z gives the inverse only for a quaternion of unit length. It is taken
    // before anything turns, because the wheels' offsets are still those of the old rotation.
    const plat::PhysQuat inverse{now.w, -now.x, -now.y, -now.z};
    const plat::PhysQuat next{w, x, y, z};
    const plat::PhysVec3 P = plat::PhysBodyGetPosition(chassisBody);
    for (int i = 0; i < wheelCount; ++i) {
        // The wheels swing around the chassis's position and take its new rotation, so each stays
        // at its place on the car and the joints are not strained.
        VehicleTurnWheelBody(wheels[i].body, wheels[i].instance, P, inverse, next);
    }
    plat::PhysBodySetQuaternion(chassisBody, next);
}

// The value 1 alone wakes the car; other values put it to sleep after its instances have been
// brought up to date.
void CWheeledDynObject::Freeze(int awake) {
    if (chassisBody == nullptr) {
        return;
    }
    if (awake == 1) {
        for (int i = 0; i < wheelCount; ++i) {
            plat::PhysBodyEnable(wheels[i].body);
        }
        plat::PhysBodyEnable(chassisBody);
        return;
    }
    if ((m_flags & kFlagEnabled) != 0) {
        chassisModel.UpdateInSpace();
        for (int i = 0; i < wheelCount; ++i) {
            wheels[i].model.UpdateInSpace();
        }
        // The post-step copies transforms of awake bodies or of a car just placed.
        m_flags |= kFlagWasAwake;
        // Has to run before the bodies are disabled: PostStep skips wheels whose body is asleep,
        // and their models would stay at an older pose.
        PostStep(0.0f);
    }
    for (int i = 0; i < wheelCount; ++i) {
        plat::PhysBodyDisable(wheels[i].body);
    }
    plat::PhysBodyDisable(chassisBody);
}

// Shares the force between steered and unsteered driven wheels by its sign. A force of 100 gives
// 75 to a steered wheel and 100 to an unsteered one; -100 gives -100 and -75. A wheel that is not
// driven gets 0.
float CWheeledDynObject::WheelTorque(int flags, float force) {
    if ((flags & kWheelSteered) != 0) {
        if ((flags & kWheelDriven) == 0) {
            return 0.0f;
        }
        return force > 0.0f ? 0.75f * force : force;
    }
    if ((flags & kWheelDriven) != 0) {
        return force > 0.0f ? force : 0.75f * force;
    }
    return 0.0f;
}

// Helps the car off the mark: the factor is 2 at rest, 1.5 at 1 m/s and 1 from 2 m/s upward, in
// either direction.
float CWheeledDynObject::DriveBoost(float speed) { return 1.0f + 0.5f * (2.0f - std::min(std::fabs(speed), 2.0f)); }

float CWheeledDynObject::GripFactor(float ny, float driveNow, bool ridden, bool levelFlag) {
    // The normal's upward part at 45 degrees is 0.7071, so ground at least that steep, and
    // anything facing down, gives no grip.
    if (ny <= 0.7071f) {
        return 0.0f;
    }
    if (driveNow == 0.0f || (!ridden && !levelFlag)) {
        return 1.0f;
    }
    // Under drive the grip eases off toward the steep limit. At ny 0.72 the clamped value is 0.836
    // and the factor 0.918; from about 0.736 upward it is the full 1.
    return 1.0f - 0.5f * (1.0f - std::clamp((std::fabs(ny) - 0.6363961f) * 10.0f, 0.0f, 1.0f));
}

void CWheeledDynObject::Update(float dt) {
    using namespace wheeled_dyn_object;
    if ((m_flags & kFlagEnabled) == 0 || chassisBody == nullptr) {
        // Keeps the fall clock fresh while the car is switched off, so that this time is not taken
        // for a fall once it is back.
        lastGroundedTime = Seconds();
        return;
    }
    if (partCount > 0) {
        // Parts come before the test of the disabled flag, so they go on turning in a car whose
        // driving is disabled.
        UpdateParts(dt);
    }
    if ((m_flags & kFlagDisabled) != 0) {
        return;
    }
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(chassisBody);
    // A car sinking at less than 4 m/s counts as grounded. Past that the time stands still unless
    // a wheel contact renews it, and CheckVehicleImpacts takes a gap of over a second as a fall.
    if (v.y > -4.0f) {
        lastGroundedTime = Seconds();
    }
    if (drive != 0.0f && !plat::PhysBodyIsEnabled(chassisBody)) {
        plat::PhysBodyEnable(chassisBody);
    }
    const float a = std::min(std::fabs(drive), 1.0f);
    const float speed = Length(v);
    // Drive releases the brake at once. Without drive a rolling car is first slowed by the high
    // angular damping; at 0.5 m/s or less the damping drops back and the brake is set. As this
    // branch needs brake to be 0, the brake then holds until drive returns.
    if (a != 0.0f) {
        SetAngularDamping(kDamping);
        brake = 0.0f;
    } else if (brake == 0.0f) {
        if (speed > 0.5f) {
            SetAngularDamping(kRollingDamping);
        } else {
            SetAngularDamping(kDamping);
            brake = kBrakeForce;
        }
    }
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].joint != nullptr && plat::PhysBodyIsEnabled(wheels[i].body)) {
            // The motor aims for a hinge rate of 0 with the brake as its greatest force, so a
            // brake of 0 leaves the wheel free to roll.
            plat::PhysCarWheelSetHingeMotor(wheels[i].joint, 0.0f, brake);
        }
    }
    const float k = DriveBoost(speed);
    // With drive -1, a torque of 50 and a speed of 1 m/s the boost is 1.5 and F is -75;
    // WheelTorque then splits it by sign.
    const float F = drive * driveTorque * k;
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        if (w.joint == nullptr) {
            continue;
        }
        const plat::PhysVec3 u = plat::PhysCarWheelGetHingeAxis(w.joint);
        // The layer takes the fast-spin axis in the wheel's own frame.
        float frame[16];
        plat::PhysBodyGetTransform(w.body, frame);
        // The rows of frame are the wheel's axes in the world, so the three dot products express
        // the axle in those axes. It is done at each update because the wheel turns under the
        // axle.
        plat::PhysBodySetFastSpinAxis(w.body, plat::PhysVec3{frame[0] * u.x + frame[1] * u.y + frame[2] * u.z,
                                                             frame[4] * u.x + frame[5] * u.y + frame[6] * u.z,
                                                             frame[8] * u.x + frame[9] * u.y + frame[10] * u.z});
        if ((w.flags & kWheelSteered) != 0) {
            const float theta = plat::PhysCarWheelGetSteeringAngle(w.joint);
            // The error is held to 0.4 either way and the motor rate is five times it, so the rate
            // stays within 2. With steering 1, lock 0.8 and factor 1 the aim is 0.4; at an angle
            // of 0.3 the error is 0.1 and the rate 0.5, easing in as the wheel arrives.
            const float e = std::clamp(0.5f * steering * steeringLock * w.steerFactor - theta, -0.4f, 0.4f);
            if (plat::PhysBodyIsEnabled(w.body)) {
                plat::PhysCarWheelSetSteeringMotor(w.joint, 5.0f * e, 100.0f);
            }
        }
        if ((w.flags & (kWheelSteered | kWheelDriven)) != 0) {
            const float T = WheelTorque(w.flags, F);
            if (T != 0.0f) {
                plat::PhysBodyAddTorque(w.body, plat::PhysVec3{T * u.x, T * u.y, T * u.z});
                // The chassis takes the equal and opposite torque, so the drive adds no net
                // turning to the car as a whole.
                plat::PhysBodyAddTorque(chassisBody, plat::PhysVec3{-T * u.x, -T * u.y, -T * u.z});
            }
        } else if ((w.flags & kWheelSlave) != 0) {
            const Wheel& linked = wheels[w.linkedWheel];
            const plat::PhysVec3 spin = plat::PhysBodyGetAngularVelocity(linked.body);
            // Scales the spin so that both rims run at the same surface speed: a linked wheel of
            // radius 0.4 turns one of radius 0.2 twice as fast. A radius of 0 stops the wheel
            // instead of dividing by it.
            const float ratio = w.radius > 0.0f ? linked.radius / w.radius : 0.0f;
            plat::PhysBodySetAngularVelocity(w.body, plat::PhysVec3{spin.x * ratio, spin.y * ratio, spin.z * ratio});
        }
    }
}

void CWheeledDynObject::UpdateParts(float dt) {
    // Radians for this update: 0.03 at dt 0.02. Turning from 0 to 0.1 then takes three full steps
    // and a last one of 0.01.
    const float step = wheeled_dyn_object::kPartRate * dt;
    for (int i = 0; i < partCount; ++i) {
        Part& p = parts[i];
        if (p.moving == 0) {
            continue;
        }
        const float d = (p.target != 0 ? p.openAngle : p.closedAngle) - p.angle;
        float delta;
        if (d > step) {
            delta = step;
        } else if (d < -step) {
            delta = -step;
        } else {
            delta = d;
            // The rest of the way fits in one step, so it is taken whole and the part lands
            // exactly on its angle, without swinging about it.
            p.moving = 0;
        }
        // A part already in place leaves a sleeping car asleep. One that truly turns wakes the
        // wheels and chassis, since PostStep would otherwise not copy its pose.
        if (delta != 0.0f) {
            p.angle += delta;
            if (chassisBody != nullptr && !plat::PhysBodyIsEnabled(chassisBody)) {
                for (int j = 0; j < wheelCount; ++j) {
                    plat::PhysBodyEnable(wheels[j].body);
                }
                plat::PhysBodyEnable(chassisBody);
            }
        }
    }
}

void CWheeledDynObject::PostStep(float /*dt*/) {
    if ((m_flags & kFlagDisabled) != 0 || chassisBody == nullptr) {
        return;
    }
    const bool awake = plat::PhysBodyIsEnabled(chassisBody);
    // The second condition grants one more copy after the chassis falls asleep or after a
    // placement, so the models end on the final pose and not the one before it.
    if ((awake || (m_flags & kFlagWasAwake) != 0) && g_pDynamicsManager != nullptr) {
        const float* axis = g_pDynamicsManager->GetAxisMatrix();
        float body[16];
        plat::PhysBodyGetTransform(chassisBody, body);
        float W[16];
        MatrixMultiply4x4(body, axis, W);
        CEnvInstance* zone = nullptr;
        if (instance != nullptr) {
            // The instance stands at the body-space point -c as the body places it. The axis
            // matrix turns the model's axes only: applied to the point as well (W times it, as
            // written) it would swing the place a quarter turn about the world's origin, and the
            // zone relink would see the car cross portals far from where it is.
            float at[4];
            Vec4Transform(negCentreOfMass, body, at);
            const FVEC3 position{at[0] * 100.0f, at[1] * 100.0f, at[2] * 100.0f};
            FVEC3 before;
            instance->GetPosition(before);
            if (g_pEnvironment != nullptr) {
                // Runs before the pose is written, as it needs both the old and the new place. The
                // zone it returns also goes into the contact records of the awake wheels below;
                // null clears the former one.
                zone = g_pEnvironment->RelinkMovedInstance(instance, before, position);
            }
            chassisContact.secondInstance = zone;
            DynSetInstancePose(instance, W, position);
        }
        for (int i = 0; i < partCount; ++i) {
            Part& p = parts[i];
            if (p.instance == nullptr) {
                continue;
            }
            // Rotation by the angle about (sin tilt, cos tilt, 0), at the pivot, on the chassis.
            const float ax = std::sin(p.axisTilt), ay = std::cos(p.axisTilt);
            const float c = std::cos(p.angle), s = std::sin(p.angle), t = 1.0f - c;
            // With tilt 0 the axis is (0, 1, 0), and an angle of a quarter turn makes the first
            // row (0, 0, -1). The last row puts the pivot at partHeight above its own place,
            // measured from the centre of mass.
            const float local[16] = {t * ax * ax + c, t * ax * ay, -s * ay, 0,
                                     t * ax * ay, t * ay * ay + c, s * ax, 0,
                                     s * ay, -s * ax, c, 0,
                                     p.pivot.x + centreOfMass[0], p.pivot.y + partHeight - centreOfMass[1],
                                     p.pivot.z - centreOfMass[2], 1};
            float onBody[16];
            MatrixMultiply4x4(local, body, onBody);
            float placed[16];
            MatrixMultiply4x4(onBody, axis, placed);
            // At the pivot as the body places it (the axis matrix turns the part's axes only).
            DynSetInstancePose(p.instance, placed, FVEC3{onBody[12] * 100.0f, onBody[13] * 100.0f, onBody[14] * 100.0f});
        }
        for (int i = 0; i < wheelCount; ++i) {
            Wheel& w = wheels[i];
            // A sleeping wheel has not moved since its last copy, so its instance and contact zone
            // stay as they are.
            if (!plat::PhysBodyIsEnabled(w.body)) {
                continue;
            }
            w.contact.secondInstance = zone;
            if (w.instance == nullptr) {
                continue;
            }
            float wheelBody[16];
            plat::PhysBodyGetTransform(w.body, wheelBody);
            float placed[16];
            MatrixMultiply4x4(wheelBody, axis, placed);
            // The place comes from the body and not from placed, whose rows serve for the rotation
            // only.
            const plat::PhysVec3 at = plat::PhysBodyGetPosition(w.body);
            DynSetInstancePose(w.instance, placed, FVEC3{at.x * 100.0f, at.y * 100.0f, at.z * 100.0f});
        }
    }
    if (plat::PhysBodyIsEnabled(chassisBody)) {
        // Remembers this step's state for the condition at the top of the next PostStep.
        m_flags |= kFlagWasAwake;
    } else {
        m_flags &= ~kFlagWasAwake;
    }
}

void CWheeledDynObject::Enable(int on) {
    SetEnabledFlags(on);
    if (chassisBody == nullptr) {
        return;
    }
    if (on != 0) {
        // Switching on puts the models back in the space before the bodies wake, and sets the
        // chassis and wheel exceptions again. Switching off goes the other way round: a body is
        // put to sleep before its model leaves the space.
        chassisModel.AddToSpace();
        for (int i = 0; i < wheelCount; ++i) {
            wheels[i].model.AddToSpace();
            chassisModel.IgnoreCollisionWith(&wheels[i].model);
            plat::PhysBodyEnable(wheels[i].body);
        }
        plat::PhysBodyEnable(chassisBody);
    } else {
        plat::PhysBodyDisable(chassisBody);
        for (int i = 0; i < wheelCount; ++i) {
            plat::PhysBodyDisable(wheels[i].body);
            wheels[i].model.RemoveFromSpace();
        }
        chassisModel.RemoveFromSpace();
    }
}

float CWheeledDynObject::GetImpactDamage(float speed) { return ImpactValue(chassisMass, speed); }

// Exempts the given model from collisions with the chassis and the wheels in use. The answer is
// the wheel count, also for a null model, so it does not tell whether anything was done.
int CWheeledDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    if (model == nullptr) {
        return wheelCount;
    }
    model->IgnoreCollisionWith(&chassisModel);
    for (int i = 0; i < wheelCount; ++i) {
        model->IgnoreCollisionWith(&wheels[i].model);
    }
    return wheelCount;
}

int CWheeledDynObject::OnWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    // Touches less than a millimetre deep are dropped, as are repeats of the first contact; a
    // dropped contact raises no dust either.
    if (contact.penetration < 0.001f) {
        return 0;
    }
    if (DuplicatesFirstContact(contact)) {
        return 0;
    }
    const auto* owner =
        pair.first != nullptr ? static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(pair.first)) : nullptr;
    CWheeledDynObject* car = owner != nullptr ? wheeled_dyn_object::CarOfBody(owner->body) : nullptr;
    const auto* entry = static_cast<const CDynamicsManager::OwnerEntry*>(contact.elementData);
    if (car != nullptr && entry != nullptr && entry->instance != nullptr && car->chassisBody != nullptr &&
        plat::PhysBodyIsEnabled(car->chassisBody)) {
        for (int i = 0; i < car->wheelCount; ++i) {
            // The car has several wheel bodies with the same user data, so the body in the contact
            // record tells which wheel it was.
            if (car->wheels[i].body == owner->body) {
                car->RaiseWheelDust(car->wheels[i], contact, entry->surface);
            }
        }
    }
    return 1;
}

void CWheeledDynObject::ResetDustCountdown() { s_dustCountdown = 0.25f; }

void CWheeledDynObject::RaiseWheelDust(const Wheel& wheel, const plat::PhysContact& contact,
                                       const _SURFACEPROP* surface) {
    if (!DustCountdownRunOut(s_dustCountdown, instance, surface)) {
        return;
    }
    // Reset before the speed is looked at, so a wheel too slow to raise dust still uses up this
    // turn and the next chance comes after a new random wait.
    s_dustCountdown = RandFloatRange(0.1f, 0.5f);
    const float wheelSpeed = Vec3Length(GameVec(plat::PhysBodyGetLinearVelocity(wheel.body)));
    if (wheelSpeed < 1.0f || g_pParticleManager == nullptr) {
        return;
    }
    CParticle* dust = g_pParticleManager->AddParticle(Vec3Scale(GameVec(contact.position), 100.0f), PT_DUST_SWIRL);
    if (dust == nullptr) {
        return;
    }
    // Strength by wheel speed: 5 m/s gives 0.3, hence an end size of 600 and a lifetime of 1500.
    // The cap of 0.5 is reached at about 8.3 m/s and gives 1000 and 2500.
    const float s = std::min(wheelSpeed * 0.06f, 0.5f);
    dust->speed = 1.0f;
    dust->SetSize(100.0f);
    dust->direction = FVEC3{0.0f, RandFloat(s * contact.penetration * 3000.0f), 0.0f};
    dust->SetEndSize(s * 2000.0f);
    dust->SetLifetime(static_cast<uint32_t>(s * 5000.0f));
    dust->flags |= 0x20;
    // The surface cannot be null here, because DustCountdownRunOut answers false without one.
    dust->SetPackedColour(surface->words[0]);
}

int CWheeledDynObject::OnWheelContacts(plat::PhysPairResult& result) {
    using namespace wheeled_dyn_object;
    if (result.keptCount <= 0) {
        return 1;
    }
    // Must come before the loop below renews lastGroundedTime, or the first touch after a long
    // fall would wipe out the time by which that fall is recognised. A verdict of 0 ends the work
    // here, with the contacts left untuned.
    const int verdict = CheckVehicleImpacts(result);
    if (verdict == 0) {
        return 0;
    }
    CWheeledDynObject* car = CarOfBody(result.body1);
    if (car == nullptr) {
        return verdict;
    }
    const Wheel* wheel = nullptr;
    for (int i = 0; i < car->wheelCount; ++i) {
        if (car->wheels[i].body == result.body1) {
            wheel = &car->wheels[i];
        }
    }
    if (wheel == nullptr || wheel->joint == nullptr) {
        return verdict;
    }
    const bool ridden = (car->m_flags & kFlagRidden) != 0;
    const bool levelFlag = g_pEnvironment != nullptr && (g_pEnvironment->GetFlags() & 1u) != 0;
    const plat::PhysVec3 u = plat::PhysCarWheelGetHingeAxis(wheel->joint);
    const plat::PhysVec3 spin = plat::PhysBodyGetAngularVelocity(wheel->body);
    for (int i = 0; i < result.keptCount; ++i) {
        plat::PhysContact& c = result.kept[i];
        car->lastGroundedTime = Seconds();
        // The layer's normal pushes the wheel out of the ground: it is the ground's own normal.
        const plat::PhysVec3 n = c.normal;
        // The cross product of the axle and the ground's normal is the way the wheel rolls. An
        // axle (0, 0, 1) on level ground (0, 1, 0) gives (-1, 0, 0). When the axle points along
        // the normal the product vanishes and a fixed direction stands in, which avoids dividing
        // by 0.
        plat::PhysVec3 dir{u.y * n.z - u.z * n.y, u.z * n.x - u.x * n.z, u.x * n.y - u.y * n.x};
        const float len = Length(dir);
        dir = len > 1e-6f ? plat::PhysVec3{dir.x / len, dir.y / len, dir.z / len} : plat::PhysVec3{1, 0, 0};
        c.hasPrimaryDirection = true;
        c.primaryDirection = dir;
        const float f = GripFactor(n.y, car->drive, ridden, levelFlag);
        c.params.type = 2;
        // Along the rolling direction a factor of 0 means no friction, and one well above 0 is in
        // effect unlimited. The loss of grip in between comes from the slip two lines down: 0 at
        // full grip, about 0.41 at a factor of 0.918 and 5 at none.
        c.params.friction1 = f * FLT_MAX;
        // Friction across the rolling direction, which is what holds the car in a turn; the
        // driving value applies only while the car is ridden and has drive.
        c.params.friction2 = ridden && car->drive != 0.0f ? car->drivingFriction : car->friction;
        c.params.slip1 = 5.0f * (1.0f - f);
        // A faster wheel slides sideways more easily: a spin of 50 rad/s gives a slip of 0.05.
        c.params.slip2 = Length(spin) * 0.001f;
        c.params.softness = (wheel->flags & kWheelSoftnessA) != 0 ? car->softnessA : car->softnessB;
    }
    return verdict;
}

int CWheeledDynObject::OnChassisContacts(plat::PhysPairResult& result) {
    return result.keptCount <= 0 ? 1 : CheckVehicleImpacts(result);
}

int CWheeledDynObject::CheckVehicleImpacts(plat::PhysPairResult& result) {
    using namespace wheeled_dyn_object;
    int verdict = 1;
    CWheeledDynObject* car = CarOfBody(result.body1);
    // Without a touch or a car there is nobody to hurt, and the contacts are accepted.
    if (!result.touch || car == nullptr || car->chassisBody == nullptr) {
        return verdict;
    }
    const float now = Seconds();
    const float speed = Length(plat::PhysBodyGetLinearVelocity(car->chassisBody));
    for (int i = 0; i < result.generatedCount; ++i) {
        const auto* owner = static_cast<const CDynamicsManager::OwnerEntry*>(result.generated[i].elementData);
        CEnvInstance* touched = owner != nullptr ? owner->instance : nullptr;
        // The size of the drive is added to the impact of mass and speed, so a car that pushes
        // under throttle counts for more than one that merely rolls.
        const float w = ImpactValue(car->chassisMass, speed) + std::fabs(car->drive);
        if (touched != nullptr && w > 0.0f && touched->damageHandler != nullptr) {
            // The touched instance's handler decides whether the contacts stand; with several
            // contacts the last answer counts.
            verdict = touched->damageHandler(touched, w, car->instance);
        }
        // More than a second without ground under the wheels, or sinking faster than 4 m/s for
        // that long, makes this contact the end of a fall. The car's own handler takes 200, and
        // the contacts are accepted whatever the touched instance answered.
        if (now - car->lastGroundedTime > 1.0f && car->instance != nullptr && car->instance->damageHandler != nullptr) {
            car->instance->damageHandler(car->instance, 200.0f, nullptr);
            verdict = 1;
        }
    }
    return verdict;
}
