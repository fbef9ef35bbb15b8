/*
 * Simulates a motorbike, with or without a rider, as one rigid body carrying a sphere for each
 * wheel and a box for the chassis. Init builds the body, the collision models and the contact
 * rules; SetSteering and SetThrottle then store targets that Update eases the current steering and
 * speed toward. The speed moves the bike through the wheel contacts, where OnBikeWheelContact
 * makes the ground surface run at that speed along the wheel's heading. PostStep overwrites the
 * body's roll with a computed lean and poses the drawn instances from the result. Contact
 * callbacks and Update talk through m_flags, lastGroundedTime and groundNormal, so the order in
 * which those are set and cleared matters. The body works in metres and radians, while instances,
 * particles and thrownVelocity use centimetres.
 */
#include "dynamics/BikeDynObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynOwnerQuery.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/VehiclePose.h"
#include "dynamics/WheelDust.h"
#include "dynamics/WheeledDynObject.h"
#include "media/camera/CameraManager.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/ParticleManager.h"

// The two materials are shared by all bikes. A negative number means there is none, and Init then
// gives the collision models material 0 instead.
int CBikeDynObject::s_chassisMaterial = -1;
int CBikeDynObject::s_wheelMaterial = -1;
uint32_t CBikeDynObject::s_chassisGeneration = 0;
uint32_t CBikeDynObject::s_wheelGeneration = 0;

// The numbers are only handed out in the world they were made in.
int CBikeDynObject::ChassisMaterial() { return CDynamicsManager::LiveKindMaterial(s_chassisMaterial, s_chassisGeneration); }
int CBikeDynObject::WheelMaterial() { return CDynamicsManager::LiveKindMaterial(s_wheelMaterial, s_wheelGeneration); }
// One countdown in seconds serves all the bikes together, so several of them riding at once share
// a single ration of dust.
float CBikeDynObject::s_dustCountdown = 0.25f;

namespace bike_dyn_object {
constexpr float kDamping = 0.2f;
// Used as angular damping while a bike without throttle is still rolling to a stop; see step 6 of
// Update.
constexpr float kBrakingDamping = 3.0f;
constexpr float kBrakeForce = 10.0f;
constexpr float kRiderHeight = 0.5f;
constexpr float kMaxLean = 45.0f * kDegreesToRadians;
constexpr float kWobbleLean = 6.0f * kDegreesToRadians;
// For this long after StartSwerve, SetSteering replaces the given steering with full lock to one
// side.
constexpr uint32_t kSwerveMs = 500;
// The cosine of 45 degrees: a contact normal whose y is at or below it belongs to ground too steep
// to grip.
constexpr float kSteepNormal = 0.7071f;
// Metres by which LimitTimeStep both raises and shrinks the swept wheel, so that small bumps under
// it do not count as obstacles.
constexpr float kSweepInset = 0.09f;
constexpr uint32_t kSweepNoSlide = 0x4;
constexpr uint32_t kDustParticleFlags = 0x24;

// Cells of the motorbike record.
constexpr int kCellDriveTorque = 0;
constexpr int kCellRiddenTorque = 1;
constexpr int kCellSteeringLock = 2;
constexpr int kCellChassisMass = 4;
constexpr int kCellChassisSize = 5;
constexpr int kCellCentreOfMass = 8;
constexpr int kCellCollisionSize = 11;
constexpr int kCellCollisionOffset = 14;
// Each contact set takes five cells, in the order slip1, slip2, friction1, friction2, softness,
// which is why set A at 17 is followed by set B at 22.
constexpr int kCellWheelSetA = 17;
constexpr int kCellWheelSetB = 22;
constexpr int kCellWheelCount = 27;
constexpr int kCellWheels = 28;
constexpr int kCellRake = 81;
constexpr int kCellHandlebarPivot = 82;
constexpr int kCellHandlebar = 85;

float Seconds() { return static_cast<float>(GameMilliseconds()) * 0.001f; }

// A negative record value stands for "no limit": -1 becomes FLT_MAX, while 0 stays a real limit of
// no friction.
float Unlimited(float value) { return value < 0.0f ? FLT_MAX : value; }

// The rows of the rotation by angle about the unit axis: row i is the turned i-th axis.
void AxisAngleRows(const FVEC3& k, float angle, float out[9]) {
    // Rodrigues' formula applied to the three unit axes in turn; k has to be of unit length. A
    // quarter turn about y gives c = 0 and s = 1, so row 0 becomes (0, 0, -1).
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const FVEC3 axes[3] = {FVEC3{1, 0, 0}, FVEC3{0, 1, 0}, FVEC3{0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const FVEC3& v = axes[i];
        const FVEC3 kv = Vec3Cross(k, v);
        const float d = Vec3Dot(k, v) * t;
        out[i * 3 + 0] = v.x * c + kv.x * s + k.x * d;
        out[i * 3 + 1] = v.y * c + kv.y * s + k.y * d;
        out[i * 3 + 2] = v.z * c + kv.z * s + k.z * d;
    }
}

// Turns v about the unit axis k by the same formula as AxisAngleRows, so both agree on the sign: a
// quarter turn about y takes (1, 0, 0) to (0, 0, -1).
FVEC3 TurnAbout(const FVEC3& v, const FVEC3& k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec3Add(Vec3Add(Vec3Scale(v, c), Vec3Scale(Vec3Cross(k, v), s)), Vec3Scale(k, Vec3Dot(k, v) * (1.0f - c)));
}

// Body transforms hold the body's axes in their rows: row 0 is forward, row 1 up, row 2 the axle
// direction. The position sits in elements 12 to 14.
FVEC3 Row(const float m[16], int row) { return FVEC3{m[row * 4], m[row * 4 + 1], m[row * 4 + 2]}; }

// Hamilton product a (x) b of (w, x, y, z) quaternions: b applied first.
plat::PhysQuat QuatMultiply(const plat::PhysQuat& a, const plat::PhysQuat& b) {
    return plat::PhysQuat{a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The axis must be of unit length, or the result is not a unit quaternion and would not be a pure
// rotation.
plat::PhysQuat AxisQuat(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f);
    return plat::PhysQuat{std::cos(angle * 0.5f), x * s, y * s, z * s};
}

CBikeDynObject* BikeOfBody(plat::PhysBody* body) {
    if (body == nullptr) {
        return nullptr;
    }
    CDynObject* object = static_cast<CDynObject*>(plat::PhysBodyGetUserData(body));
    // The tag is checked before the cast because bodies of other vehicle kinds also carry a
    // CDynObject; for those the answer is null.
    return object != nullptr && object->IsTag("BIKD") ? static_cast<CBikeDynObject*>(object) : nullptr;
}

// The wheel record a collision model's owner record points to, or null.
const CBikeDynObject::Wheel* WheelOfModel(const plat::PhysModel* model) {
    const auto* owner = model != nullptr ? static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(model)) : nullptr;
    // Init stores the wheel's address as an integer in spare. The chassis record keeps 0 there, so
    // a chassis model gives null.
    return owner != nullptr && owner->spare != 0 ? reinterpret_cast<const CBikeDynObject::Wheel*>(owner->spare)
                                                 : nullptr;
}

CEnvInstance* TouchedInstance(const plat::PhysContact& contact) {
    const auto* entry = static_cast<const CDynamicsManager::OwnerEntry*>(contact.elementData);
    return entry != nullptr ? entry->instance : nullptr;
}

// The impact's horizontal heading of a velocity ((1, 0, 0) when it has none).
FVEC3 Heading(const FVEC3& v) {
    // The vertical part is dropped so that falling onto flat ground does not read as driving
    // head-on into it.
    FVEC3 h{v.x, 0.0f, v.z};
    Vec3NormaliseReturnLength(h);
    return h;
}

}  // namespace bike_dyn_object

CBikeDynObject::CBikeDynObject() : CBodyVehicleDynObject("motorbike") {
    SetTag("BIKD");
    m_flags = kFlagSettled;
    for (Wheel& w : wheels) {
        // The wheel contact callback starts from a wheel record, and this pointer leads it back to
        // the bike.
        w.owner = this;
    }
}

CBikeDynObject::~CBikeDynObject() { DestroyBody(); }

// The joint goes first because it is attached to the body, then the models, then the body itself.
// If the body is no longer live, the joint pointer is merely dropped. Init also calls this, so a
// bike can be set up again.
void CBikeDynObject::DestroyBody() {
    if (BodyIsLive() && uprightJoint != nullptr) {
        plat::PhysJointDisable(uprightJoint);
        plat::PhysJointDestroy(uprightJoint);
    }
    uprightJoint = nullptr;
    for (Wheel& w : wheels) {
        w.model.Release();
    }
    chassisModel.Release();
    DestroyBodyOnly();
}

void CBikeDynObject::CreateMaterials() {
    CDynamicsManager::KindMaterial(s_chassisMaterial, s_chassisGeneration);
    CDynamicsManager::KindMaterial(s_wheelMaterial, s_wheelGeneration);
}

void CBikeDynObject::ResetDustCountdown() { s_dustCountdown = 0.25f; }

// Takes the rotation in degrees. The body's forward axis is x, so a quarter turn comes off the
// yaw: a yaw of 90 leaves the body unturned about y. SetPlacement applies the same quarter turn,
// and the two have to stay in step.
void CBikeDynObject::PlaceBody(const FVEC3& position, const FVEC3& rotation) {
    float R[9];
    EulerRotationRows(-rotation.x * kDegreesToRadians, rotation.y * kDegreesToRadians - kPi * 0.5f,
                      rotation.z * kDegreesToRadians, R);
    VehiclePlaceBodyRows(body, position, R, centreOfMass);
}

bool CBikeDynObject::Init(const FVEC3& position, const FVEC3& rotation, CEnvInstance* inst,
                          const CDynDataRecord& record, int enabled) {
    using namespace bike_dyn_object;
    plat::PhysWorld* world = SetUpWorld(record, DYN_BIKE, "motorbike", kCellWheelCount, kMaxWheels);
    if (world == nullptr) {
        return false;
    }
    const int wheelsInRecord = record.I(kCellWheelCount);
    // Tears down what an earlier Init built before the fields that describe it are overwritten.
    DestroyBody();

    // 1. Controls at rest and the record into the fields.
    targetSpeed = speed = 0.0f;
    wobblePhase = 0.0f;
    kickSide = 0;
    leanValue = 0.0f;
    airPitchRate = 0.0f;
    ReadMassAndCentre(record, kCellChassisMass, kCellChassisSize, kCellCentreOfMass);
    handlebarInstance = record.Instance(kCellHandlebar);
    // The pivot is a length of the model like every other offset: metres in body axes.
    handlebarPivot = VehicleBodyAxes(record, kCellHandlebarPivot, 0.01f);
    for (int i = 0; i < 5; ++i) {
        contactSetA[i] = record.F(kCellWheelSetA + i);
        contactSetB[i] = record.F(kCellWheelSetB + i);
    }
    // Only the two friction limits know the negative "no limit" form; slip and softness are taken
    // from the record as they are.
    for (float* set : {contactSetA, contactSetB}) {
        set[2] = Unlimited(set[2]);
        set[3] = Unlimited(set[3]);
    }
    collisionSize = VehicleBodyAxes(record, kCellCollisionSize, 0.01f);
    collisionOffset = VehicleBodyAxes(record, kCellCollisionOffset, 0.01f);
    instance = inst;
    // Fewer than three wheels is the test used throughout for a two-wheeler, which needs a rider
    // to stay up.
    wheelCount = wheelsInRecord;
    // Clears every slot, not just the first wheelCount, so that setting up again with fewer wheels
    // leaves no old model or instance behind.
    for (Wheel& w : wheels) {
        w.model.Release();
        w.flags = 0;
        w.radius = 0.0f;
        w.instance = nullptr;
        w.spinAngle = 0.0f;
    }
    VehicleReadWheels(record, kCellWheels, 1, wheels, wheelCount, this, instance);

    // 2-3. The body and its upright constraint.
    steerCurrent = steerTarget = 0.0f;
    // On failure the bike is left without a body, a state the per-frame methods and setters check
    // for.
    if (!CreateBody(world)) {
        return false;
    }
    drive = brake = 0.0f;
    PlaceBody(position, rotation);
    // The fields mirror the body's damping because the engine takes both values in one call, and
    // each setter changes one and passes the other back.
    linearDampingNow = angularDampingNow = kDamping;
    plat::PhysBodySetDamping(body, kDamping, kDamping);
    SetBoxMassAndInertia(body, mass, inertiaBox);
    PlaceBody(position, rotation);
    // The constraint holds the body's up axis within 45 degrees of the world's.
    uprightJoint = plat::PhysConeLimitCreate(world, body, plat::PhysVec3{0, 1, 0}, plat::PhysVec3{0, 1, 0},
                                             kPi * 0.25f);
    if (uprightJoint != nullptr) {
        // The joint starts switched off. Step 8 turns it on for three or more wheels; a
        // two-wheeler gets it from SetRider.
        plat::PhysJointDisable(uprightJoint);
    }

    // 4. Materials (made when this world has none for bikes yet), contact parameters, callbacks.
    CreateMaterials();
    if (s_chassisMaterial < 0 || s_wheelMaterial < 0) {
        DebugMessage("motorbike: no material left for the chassis or the wheels; it collides as the default material");
    } else {
        const int ground = CDynamicsManager::kWorldMaterial;
        // These values belong to the pair of materials and not to one bike, so they are defaults.
        // OnBikeWheelContact writes slip, softness and drive speed from the touching bike's own
        // set for each contact.
        plat::PhysContactParams wheelGround;
        wheelGround.type = 2;
        wheelGround.slip1 = contactSetA[0];
        wheelGround.slip2 = contactSetA[1];
        wheelGround.friction1 = contactSetA[2];
        wheelGround.friction2 = contactSetA[3];
        wheelGround.softness = contactSetA[4];
        plat::PhysMaterialSetPairParams(world, s_wheelMaterial, ground, wheelGround);
        plat::PhysContactParams chassisGround;
        chassisGround.type = 2;
        chassisGround.slip1 = 0.5f;
        chassisGround.slip2 = 0.02f;
        chassisGround.softness = 0.001f;
        chassisGround.friction1 = chassisGround.friction2 = 0.1f;
        plat::PhysMaterialSetPairParams(world, s_chassisMaterial, ground, chassisGround);
        plat::PhysMaterialSetContactCallback(world, s_wheelMaterial, ground, &CBikeDynObject::OnBikeWheelContact);
        plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, ground, &CBikeDynObject::OnBikeWheelContacts);
        plat::PhysMaterialSetPairCallback(world, s_chassisMaterial, ground, &CBikeDynObject::OnBikeChassisContacts);
        const int simple = CSimpleDynObject::GetMaterial();
        if (simple >= 0) {
            // Next to no friction and a large slip let a bike brush past simple objects without
            // gripping them.
            plat::PhysContactParams light;
            light.type = 2;
            light.friction1 = light.friction2 = 0.0001f;
            light.slip1 = light.slip2 = 100.0f;
            for (const int own : {s_chassisMaterial, s_wheelMaterial}) {
                plat::PhysMaterialSetPairParams(world, own, simple, light);
                plat::PhysMaterialSetPairCallback(world, own, simple, &AcceptPairContacts);
            }
        }
        const auto vehiclePair = &CDynamicsManager::DynObjectPairCallback;
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, CTankDynObject::HullMaterial(),
                                              CTankDynObject::WheelMaterial(), vehiclePair);
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, CHalfTrackDynObject::HullMaterial(),
                                              CHalfTrackDynObject::SteeredWheelMaterial(), vehiclePair);
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, CWheeledDynObject::ChassisMaterial(),
                                              CWheeledDynObject::WheelMaterial(), vehiclePair);
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, CTrainDynObject::HullMaterial(),
                                              CTrainDynObject::WheelMaterial(), vehiclePair);
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial,
                                              CDrivablePlaneDynObject::BodyMaterial(),
                                              CDrivablePlaneDynObject::WheelMaterial(), vehiclePair);
        // Bike against bike has its own callback because it must work out which of the two struck
        // the other; the other vehicle kinds share one handler.
        CDynamicsManager::InstallVehicleGroup(s_chassisMaterial, s_wheelMaterial, s_chassisMaterial, s_wheelMaterial,
                                              &CBikeDynObject::OnBikeBikeContacts);
    }
    // Turns -1 into 0, the default material, so that the models can still be built when no number
    // was left.
    const int chassisMaterial = std::max(s_chassisMaterial, 0);
    const int wheelMaterial = std::max(s_wheelMaterial, 0);

    // 5.
    rake = -(record.F(kCellRake) * kDegreesToRadians);

    // 6. The wheel spheres on the body.
    const FVEC3 c{centreOfMass[0], centreOfMass[1], centreOfMass[2]};
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        // Wheel records follow one another, kDynWheelCells apart. Cell 7 is the collision radius
        // in centimetres, so 35 gives a sphere of 0.35 m, and cells 8 to 10 shift the sphere from
        // the wheel's position.
        const int base = kCellWheels + kDynWheelCells * i;
        w.model.CreateSphere(body, wheelMaterial, record.F(base + 7) * 0.01f);
        // The body's origin lies at its centre of mass, so that point is subtracted from offsets
        // measured in the model.
        w.model.SetTransform(Vec3Sub(Vec3Add(w.position, VehicleBodyAxes(record, base + 8, 0.01f)), c));
        // The last field holds the wheel's address for WheelOfModel. The bike must therefore stay
        // where it is in memory while its models exist.
        w.contact = CDynModelOwner{w.instance, nullptr, nullptr, reinterpret_cast<uintptr_t>(&w)};
        w.model.SetUserData(&w.contact);
    }

    // 7. The chassis box.
    chassisModel.CreateBox(body, chassisMaterial, collisionSize);
    // The box offset goes in as read, without subtracting the centre of mass. SetRiderBox does the
    // same, and the two must agree or the box would jump when a rider gets on.
    chassisModel.SetTransform(collisionOffset);
    chassisContact = CDynModelOwner{instance, nullptr, body, 0};
    chassisModel.SetUserData(&chassisContact);
    // The wheels enter the space here, once; AddModelsToSpace adds just the chassis and sets up
    // which parts ignore each other.
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.AddToSpace();
    }
    AddModelsToSpace();

    // 8-9.
    plat::PhysBodyEnable(body);
    // With three or more wheels the bike is held upright with or without a rider.
    if (wheelCount >= 3 && uprightJoint != nullptr) {
        plat::PhysJointEnable(uprightJoint);
    }
    // Starts at the end of the fall, so a new two-wheeler without a rider takes its fallen lean at
    // once instead of slowly tipping over.
    fallAngle = kFallenAngle;
    steeringLock = record.F(kCellSteeringLock);
    speedFactor = unriddenSpeedFactor = record.F(kCellDriveTorque);
    riddenSpeedFactor = record.F(kCellRiddenTorque);
    // Two separate flags: without kFlagEnabled, Update skips the driving steps but still runs its
    // end, while kFlagDisabled makes it return straight away.
    m_flags |= kFlagEnabled;
    if (enabled != 0) {
        m_flags &= ~kFlagDisabled;
    } else {
        m_flags |= kFlagDisabled;
    }
    // Starting the clock at the present keeps GetStateWord from reporting a new bike as airborne
    // and CheckBikeImpacts from seeing three seconds off the wheels.
    lastGroundedTime = Seconds();
    return true;
}

// The wheels and the chassis overlap on one body and must not push each other apart. Starting j at
// i + 1 visits each pair once: three wheels give three wheel pairs and three chassis pairs.
void CBikeDynObject::AddModelsToSpace() {
    chassisModel.AddToSpace();
    for (int i = 0; i < wheelCount; ++i) {
        chassisModel.IgnoreCollisionWith(&wheels[i].model);
        for (int j = i + 1; j < wheelCount; ++j) {
            wheels[i].model.IgnoreCollisionWith(&wheels[j].model);
        }
    }
}

// Switched off, the wheel spheres stay in the space.
void CBikeDynObject::RemoveModelsFromSpace() { chassisModel.RemoveFromSpace(); }

void CBikeDynObject::SetSteering(float value, int keepFullLock) {
    using namespace bike_dyn_object;
    // A locked bike straightens up: both the stored input and the target go to zero, and
    // steerCurrent follows in Update.
    if ((m_flags & kFlagSteeringLocked) != 0) {
        steerTarget = 0.0f;
        steering = 0.0f;
        return;
    }
    steering = Finite(value, "the steering");
    float e = steering;
    // The swerve changes the target but not the stored steering, so the tests on steering here and
    // in SetThrottle still see the real input.
    if ((m_flags & kFlagSwerve) != 0) {
        if (GameMilliseconds() - swerveTime < kSwerveMs) {
            e = (m_flags & kFlagSwervePositive) != 0 ? 1.0f : -1.0f;
        } else {
            m_flags &= ~kFlagSwerve;
        }
    }
    // Marks a ridden two-wheeler steered past 0.7. It slows acceleration, changes wheel grip and
    // speeds up the drawn spin of the unsteered wheel.
    hardSteering = (m_flags & kFlagRidden) != 0 && wheelCount < 3 && std::fabs(steering) > 0.7f ? 1 : 0;
    const float s = std::fabs(speed);
    // Below 0.3 the target is zero and above 0.5 it follows the input; in between the last target
    // stays, so the steering does not flicker around one threshold. The bike counts as settled
    // once steerCurrent is exactly zero, which Update reaches by snapping.
    if (s < 0.3f) {
        steerTarget = 0.0f;
        if (steerCurrent == 0.0f) {
            m_flags |= kFlagSettled;
        }
    } else if (s > 0.5f) {
        m_flags &= ~kFlagSettled;
        // The faster the bike goes, the less it steers. Full lock is available up to a speed of 6;
        // at 12 the input is halved and at 24 it is quartered. A nonzero keepFullLock skips this.
        steerTarget = keepFullLock != 0 ? e : e / std::max(s / 6.0f, 1.0f);
    }
}

void CBikeDynObject::SetThrottle(float throttle) {
    // The throttle is stored even while the speed is held, since braking and impact values read
    // it.
    drive = Finite(throttle, "the throttle");
    if ((m_flags & kFlagSpeedHeld) != 0) {
        return;
    }
    // Reverse stops at -5. With a scale of 1 and a factor of 20, full throttle aims for 20, while
    // -0.5 would give -10 and is raised to -5.
    targetSpeed = std::max(speedScale * speedFactor * drive, -5.0f);
    if ((m_flags & kFlagRidden) != 0 && wheelCount < 3 && targetSpeed > 8.0f && std::fabs(steering) > 0.7f) {
        targetSpeed = 8.0f;
    }
}

int CBikeDynObject::SetRidden(int ridden) {
    const int answer = CBodyVehicleDynObject::SetRidden(ridden);
    // Told it is ridden, the bike takes its rider on (held upright, leaning into turns); told it
    // is not, the rider is off and a two-wheeler tips over.
    if ((ridden != 0) != ((m_flags & kFlagRiderOn) != 0)) SetRider(ridden != 0 ? 1 : 0);
    // Update returns at once while kFlagDisabled is set, so a bike that has just been mounted
    // needs the flag cleared and its body woken to respond.
    if (ridden != 0 && answer == 0) {
        m_flags &= ~kFlagDisabled;
        if (body != nullptr) {
            plat::PhysBodyEnable(body);
        }
    }
    return answer;
}

// Adds half a metre on top for the rider. Raising the centre by half the growth keeps the bottom
// in place: 0.6 high centred at 0.1 becomes 1.1 high at 0.35, and both reach down to -0.2.
void CBikeDynObject::SetRiderBox(bool withRider) {
    if (chassisModel.GetModel() == nullptr) {
        return;
    }
    const float grow = withRider ? bike_dyn_object::kRiderHeight : 0.0f;
    chassisModel.SetBoxSize(FVEC3{collisionSize.x, collisionSize.y + grow, collisionSize.z});
    chassisModel.SetTransform(FVEC3{collisionOffset.x, collisionOffset.y + grow * 0.5f, collisionOffset.z});
}

// Getting on resets the steering, unlocks it, wakes an enabled body and, for a two-wheeler,
// switches on the upright joint. Getting off a two-wheeler releases the joint and sets fallAngle
// to zero, from which PostStep tips the bike over.
void CBikeDynObject::SetRider(int on) {
    if (on != 0) {
        m_flags |= kFlagRiderOn;
        SetRiderBox(true);
        if (wheelCount < 3 && uprightJoint != nullptr) {
            plat::PhysJointEnable(uprightJoint);
        }
        if ((m_flags & kFlagEnabled) != 0 && body != nullptr) {
            plat::PhysBodyEnable(body);
        }
        steerCurrent = steerTarget = 0.0f;
        m_flags &= ~kFlagSteeringLocked;
    } else {
        m_flags &= ~kFlagRiderOn;
        SetRiderBox(false);
        if (wheelCount < 3) {
            if (uprightJoint != nullptr) {
                plat::PhysJointDisable(uprightJoint);
            }
            fallAngle = 0.0f;
        }
    }
    kickSide = 0;
}

// Swaps to the box without the rider's extra height and back. Answers 1 on a change and 0 when the
// state was already as asked. KickProbe also lets half the kicks at a low bike miss.
int CBikeDynObject::SetLowProfile(int on) {
    const bool wanted = on != 0;
    if (((m_flags & kFlagLowProfile) != 0) == wanted) {
        return 0;
    }
    if (wanted) {
        m_flags |= kFlagLowProfile;
        SetRiderBox(false);
    } else {
        m_flags &= ~kFlagLowProfile;
        SetRiderBox(true);
    }
    return 1;
}

// Clears both swerve flags before setting them, so a second swerve can reverse the first and
// restarts its time. The target speed is held even when on is zero.
void CBikeDynObject::StartSwerve(int on, int positive) {
    m_flags = (m_flags & ~(kFlagSwerve | kFlagSwervePositive)) | (on != 0 ? kFlagSwerve : 0u) |
              (positive != 0 ? kFlagSwervePositive : 0u) | kFlagSpeedHeld;
    swerveTime = GameMilliseconds();
    // SetThrottle leaves this target alone until Update has brought the speed to it. Slowing at 10
    // per second, a bike doing 20.4 takes about two seconds.
    targetSpeed = 0.4f;
}

void CBikeDynObject::SetAirPitchRate(float rate) { airPitchRate = Finite(rate, "the air pitch rate"); }

void CBikeDynObject::SetLinearDamping(float damping) {
    linearDampingNow = Finite(damping, "the linear damping");
    if (body != nullptr) {
        plat::PhysBodySetDamping(body, linearDampingNow, angularDampingNow);
    }
}

void CBikeDynObject::SetAngularDamping(float damping) {
    angularDampingNow = Finite(damping, "the angular damping");
    if (body != nullptr) {
        plat::PhysBodySetDamping(body, linearDampingNow, angularDampingNow);
    }
}

// The chassis owner record is rewritten without the body. The flag also stops PostStep from waking
// a sleeping wreck and makes GetStateWord report it as down.
void CBikeDynObject::Wreck() {
    chassisContact = CDynModelOwner{instance, nullptr, nullptr, 0};
    chassisModel.SetUserData(&chassisContact);
    m_flags |= kFlagWrecked;
}

float CBikeDynObject::GetWheelSpinRate(int index) const {
    // The negated test on the radius also turns away a radius that is not a number, as well as
    // zero, before the division.
    if (index < 0 || index >= wheelCount || !(wheels[index].radius > 0.0f)) {
        return 0.0f;
    }
    // The same formula turns the drawn wheels in PostStep, so a change belongs in both. A speed of
    // 10 on a radius of 0.3 gives about 21.2.
    return 2.0f * speed / (wheels[index].radius * kPi);
}

// Reads the collision sphere's transform, so the result is in metres; a bad index or a wheel
// without a model gives zero.
void CBikeDynObject::GetWheelPosition(int index, FVEC3& out) const {
    out = FVEC3{};
    if (index < 0 || index >= wheelCount || wheels[index].model.GetModel() == nullptr) {
        return;
    }
    float m[16];
    plat::PhysModelGetTransform(wheels[index].model.GetModel(), m);
    out = FVEC3{m[12], m[13], m[14]};
}

void CBikeDynObject::GetWheelAxle(int index, FVEC3& out) const {
    out = FVEC3{};
    if (index < 0 || index >= wheelCount || body == nullptr) {
        return;
    }
    float m[16];
    plat::PhysBodyGetTransform(body, m);
    FVEC3 local{0.0f, 0.0f, 1.0f};
    // Starts from the body's z axis. A steered wheel is first turned about the raked steering axis
    // by half of steerCurrent times steeringLock, so full steering with a lock of 0.8 turns the
    // axle by 0.4 radians.
    if ((wheels[index].flags & kWheelSteered) != 0) {
        const FVEC3 axis{std::sin(rake), std::cos(rake), 0.0f};
        local = bike_dyn_object::TurnAbout(local, axis, 0.5f * steerCurrent * steeringLock);
    }
    out = Vec3Add(Vec3Add(Vec3Scale(bike_dyn_object::Row(m, 0), local.x), Vec3Scale(bike_dyn_object::Row(m, 1), local.y)),
                  Vec3Scale(bike_dyn_object::Row(m, 2), local.z));
}

// Keeps the body's velocity in centimetres per second: 3 m/s is stored as 300.
void CBikeDynObject::UpdateVelocity() {
    if (body != nullptr) {
        thrownVelocity = Vec3Scale(GameVec(plat::PhysBodyGetLinearVelocity(body)), 100.0f);
    }
}

int CBikeDynObject::GetRotation(FVEC3& out) const {
    GetAngles(out);
    return body != nullptr ? 1 : 0;
}

int CBikeDynObject::CanKick() const {
    return wheelCount < 3 && std::fabs(steerCurrent) > 0.4f && (m_flags & kFlagRiderOn) != 0 && speed > 0.0f ? 1 : 0;
}

// Moves a live bike to a position in centimetres and a rotation in degrees. Answers 0 without a
// body.
int CBikeDynObject::SetPlacement(const FVEC3& position, const FVEC3& rotation, int keepSpeed) {
    using namespace bike_dyn_object;
    if (body == nullptr) {
        return 0;
    }
    const FVEC3 r = Vec3Scale(rotation, kDegreesToRadians);
    const plat::PhysQuat yaw = AxisQuat(0, 1, 0, r.y - kPi * 0.5f);
    const plat::PhysQuat tilt = QuatMultiply(AxisQuat(0, 0, 1, -r.x), AxisQuat(1, 0, 0, -r.z));
    // The product applies its right-hand side first: roll, then pitch, then the heading. Swapping
    // the factors would tilt the bike about world axes instead of its own.
    plat::PhysBodySetQuaternion(body, QuatMultiply(yaw, tilt));
    plat::PhysBodySetPosition(body, KitVec(Vec3Add(Vec3Scale(position, 0.01f),
                                                   FVEC3{centreOfMass[0], centreOfMass[1], centreOfMass[2]})));
    if (keepSpeed != 0) {
        FVEC3 facing;
        AnglesToDirection(rotation, facing);
        // The length of the old velocity is kept and pointed along the new facing, so 12 m/s in
        // some direction becomes 12 m/s forward. A vertical part counts toward that length.
        const float v = Vec3Length(GameVec(plat::PhysBodyGetLinearVelocity(body)));
        plat::PhysBodySetLinearVelocity(body, KitVec(Vec3Scale(facing, v)));
        plat::PhysBodySetAngularVelocity(body, plat::PhysVec3{});
        plat::PhysBodyClearForces(body);
    } else {
        plat::PhysBodySetLinearVelocity(body, plat::PhysVec3{});
        plat::PhysBodySetAngularVelocity(body, plat::PhysVec3{});
    }
    if ((m_flags & kFlagEnabled) != 0) {
        m_flags &= ~kFlagDisabled;
        plat::PhysBodyEnable(body);
        // Makes PostStep pose the instances at the new place even if the body has gone back to
        // sleep by then.
        m_flags |= kFlagWasAwake;
    }
    SetSteering(0.0f, 1);
    // SetSteering moves only the target, so the current value is cleared too; otherwise the bike
    // would go on turning while it eased back.
    steerCurrent = 0.0f;
    for (CEnvInstance* follower : {instance, handlebarInstance}) {
        if (follower != nullptr) {
            follower->SetPosition(position, 1);
        }
    }
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].instance != nullptr) {
            wheels[i].instance->SetPosition(position, 1);
        }
    }
    return 1;
}

void CBikeDynObject::GetMotion(FVEC3& linear, FVEC3& angular, float& speedOut) const {
    GetLinearVelocity(linear);
    GetAngularVelocity(angular);
    speedOut = speed;
}

void CBikeDynObject::SetMotion(const FVEC3& linear, const FVEC3& angular, float speedIn) {
    SetBodyVelocities(linear, angular);
    // The drive speed is separate from the body's velocity and must be restored with it, or the
    // wheels would brake the bike toward the old value.
    speed = Finite(speedIn, "the saved speed");
}

// Refreshes the chassis alone; the wheel spheres are refreshed in PostStep.
void CBikeDynObject::UpdateModelsInSpace() {
    chassisModel.UpdateInSpace();
}

// Being crashed or wrecked outranks the time test. Update refreshes lastGroundedTime whenever the
// fall is slower than 5 m/s, so a slow hop still counts as on the wheels.
int32_t CBikeDynObject::GetStateWord() const {
    if ((m_flags & (kFlagCrashed | kFlagWrecked)) != 0) return kStateDown;
    return bike_dyn_object::Seconds() - lastGroundedTime < kAirborneAfter ? kStateOnWheels : kStateAirborne;
}

// Without a rider there is nobody to throw, so nothing happens. The body keeps its velocity here,
// and UpdateVelocity records it for the thrown rider.
void CBikeDynObject::OnImpact() {
    if ((m_flags & kFlagRiderOn) == 0) {
        return;
    }
    m_flags |= kFlagCrashed | kFlagThrown;
    SetSteering(0.0f, 0);
    speed = 0.0f;
    UpdateVelocity();
}

int CBikeDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    if (model != nullptr) {
        model->IgnoreCollisionWith(&chassisModel);
        for (int i = 0; i < wheelCount; ++i) {
            model->IgnoreCollisionWith(&wheels[i].model);
        }
    }
    // The wheel count is returned even when model is null.
    return wheelCount;
}

// Turns a speed into a damage value: 0.9 gives 0, 12 gives 12 and 80 gives 50. The negated test
// sends a speed that is not a number to 0.
float CBikeDynObject::BikeImpactValue(float speedValue) {
    if (!(speedValue >= 1.0f)) {
        return 0.0f;
    }
    return std::min(speedValue, 50.0f);
}

void CBikeDynObject::Update(float dt) {
    using namespace bike_dyn_object;
    if ((m_flags & kFlagDisabled) != 0 || body == nullptr) {
        return;
    }
    if ((m_flags & kFlagEnabled) == 0) {
        // Time spent switched off must not count as time in the air.
        lastGroundedTime = Seconds();
    } else {
        // 2. Angular velocity: no roll, the air pitch while airborne, the rider's yaw.
        float m[16];
        plat::PhysBodyGetTransform(body, m);
        const FVEC3 X = Row(m, 0), Y = Row(m, 1), Z = Row(m, 2);
        const FVEC3 w = GameVec(plat::PhysBodyGetAngularVelocity(body));
        // The spin is split along the body's own axes so that single parts can be replaced. A
        // two-wheeler loses its roll because PostStep sets the lean itself.
        FVEC3 local{Vec3Dot(w, X), Vec3Dot(w, Y), Vec3Dot(w, Z)};
        if (wheelCount < 3) {
            local.x = 0.0f;
        }
        // The flag was raised by wheel contacts since the last Update. Without one, the bike is in
        // the air and its pitch rate is set outright.
        if ((m_flags & kFlagWheelTouched) == 0) {
            local.z = airPitchRate;
        }
        FVEC3 world = Vec3Add(Vec3Add(Vec3Scale(X, local.x), Vec3Scale(Y, local.y)), Vec3Scale(Z, local.z));
        if ((m_flags & kFlagRiderOn) != 0) {
            const float sign = speed > 0.0f ? 1.0f : (speed < 0.0f ? -1.0f : 0.0f);
            // The rider's yaw replaces the physical one: steering of 0.5 turns at 1 radian per
            // second going forward, the other way in reverse, and not at all at rest.
            world.y = 2.0f * sign * steerCurrent;
        }
        plat::PhysBodySetAngularVelocity(body, KitVec(world));

        // 3. Speed toward its target.
        const float d = targetSpeed - speed;
        // Close to the target the speed snaps to it, which also ends a hold begun by StartSwerve.
        if (std::fabs(d) < 0.01f) {
            speed = targetSpeed;
            m_flags &= ~kFlagSpeedHeld;
        } else {
            // Speed changes by at most 10 per second, or 4 when gaining speed in a hard turn. With
            // a dt of 0.02 that is 0.2 or 0.08 a step.
            const float limit = d > 0.0f && (std::fabs(steerCurrent) > 0.4f || hardSteering == 1) ? 4.0f * dt : 10.0f * dt;
            speed += std::clamp(d, -limit, limit);
        }

        // 4. Steering toward its target.
        const float e = steerTarget - steerCurrent;
        if (std::fabs(e) < 0.01f) {
            steerCurrent = steerTarget;
        } else {
            // Closes a share of the gap in proportion to dt, about 8 percent at 0.02, so the
            // steering slows as it nears its target. The snap above is what makes it arrive.
            steerCurrent += 4.2f * e * dt;
        }

        // 5.
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(body);
        if (v.y > -5.0f) {
            lastGroundedTime = Seconds();
        }
        // A sleeping body would ignore the throttle, so it is woken first.
        if (drive != 0.0f && !plat::PhysBodyIsEnabled(body)) {
            plat::PhysBodyEnable(body);
        }

        // 6. Braking.
        const float a = std::min(std::fabs(drive), 1.0f);
        // Throttle or enough speed keeps the damping low and the brake off. Otherwise the damping
        // is raised until the body slows to 0.5 m/s, then lowered while the brake value is set;
        // that stays until this first condition holds again.
        if (a != 0.0f || (std::fabs(speed) >= 5.0f && ((m_flags & kFlagRiderOn) != 0 || wheelCount <= 2))) {
            SetAngularDamping(kDamping);
            brake = 0.0f;
        } else if (brake == 0.0f) {
            const float bodySpeed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (bodySpeed > 0.5f) {
                SetAngularDamping(kBrakingDamping);
            } else {
                SetAngularDamping(kDamping);
                brake = kBrakeForce;
            }
        }

        // 7. The wheels' default grip.
        if (s_wheelMaterial >= 0 && CDynamicsManager::CurrentWorld() != nullptr) {
            plat::PhysWorld* physWorld = CDynamicsManager::CurrentWorld();
            // The pair's values are read first so that only the two friction limits change and the
            // rest is written back as it was.
            plat::PhysContactParams params =
                plat::PhysMaterialGetPairParams(physWorld, s_wheelMaterial, CDynamicsManager::kWorldMaterial);
            params.friction1 = contactSetA[2];
            params.friction2 = contactSetA[3];
            plat::PhysMaterialSetPairParams(physWorld, s_wheelMaterial, CDynamicsManager::kWorldMaterial, params);
        }

        // 8. Wheelie.
        if ((m_flags & kFlagWheelie) != 0) {
            // The torque holds at 30 while the flag is set, then falls by 20 a second and is gone
            // after 1.5 seconds. It acts only above a speed of 15.
            wheelieTorque = 30.0f;
        } else {
            wheelieTorque = std::max(wheelieTorque - 20.0f * GameFrameTime(), 0.0f);
        }
        if (speed > 15.0f) {
            plat::PhysBodyAddTorque(body, KitVec(Vec3Scale(Z, wheelieTorque)));
        }

        // 9.
        KickProbe();
    }
    // 11-12.
    LimitTimeStep(dt);
    if (!plat::PhysBodyIsEnabled(body)) {
        m_flags |= kFlagSettled;
    }
    // Cleared last because the angular velocity step and LimitTimeStep read it. The next wheel
    // contact raises it again.
    m_flags &= ~kFlagWheelTouched;
}

// Looks for another bike beside this one and kicks it. kickSide is not cleared here, so the probe
// repeats on each Update until something else resets it.
void CBikeDynObject::KickProbe() {
    using namespace bike_dyn_object;
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    if (kickSide == 0 || body == nullptr || world == nullptr) {
        return;
    }
    float m[16];
    plat::PhysBodyGetTransform(body, m);
    const FVEC3 P{m[12], m[13], m[14]};
    const FVEC3 Y = Row(m, 1);
    const FVEC3 Z = Vec3Scale(Row(m, 2), kickSide == 2 ? -1.0f : 1.0f);
    // The segment runs sideways from 0.5 m to 1.5 m, slightly above the body's origin. A kickSide
    // of 2 looks along -z, and other nonzero values along +z.
    const FVEC3 from = Vec3Add(Vec3Add(P, Vec3Scale(Z, 0.5f)), Vec3Scale(Y, 0.2f));
    const FVEC3 to = Vec3Add(Vec3Add(P, Vec3Scale(Z, 1.5f)), Vec3Scale(Y, 0.2f));
    plat::PhysSegmentHit hit;
    if (!plat::PhysSpaceLineSegment(world, KitVec(from), KitVec(to), hit) || hit.model == nullptr) {
        return;
    }
    CBikeDynObject* other = BikeOfBody(plat::PhysModelGetBody(hit.model));
    if (other == nullptr || other == this || other->body == nullptr) {
        return;
    }
    if ((other->m_flags & kFlagLowProfile) != 0 && RandInt() % 2 == 0) {
        return;
    }
    // A bike that is still swerving takes no more damage, which keeps a probe that repeats from
    // hurting it again on every frame.
    if ((other->m_flags & kFlagSwerve) == 0 && other->instance != nullptr &&
        other->instance->damageHandler != nullptr) {
        other->instance->damageHandler(other->instance, 8.0f, instance);
    }
    float om[16];
    plat::PhysBodyGetTransform(other->body, om);
    const FVEC3 otherAt{om[12], om[13], om[14]};
    // A hit on the chassis box, as opposed to a wheel, throws the rider: the bike's own velocity
    // plus 4 m/s away from the kicker, stored in centimetres per second.
    if (hit.model == other->chassisModel.GetModel()) {
        other->m_flags |= kFlagCrashed | kFlagThrown;
        FVEC3 away = Vec3Sub(otherAt, P);
        Vec3NormaliseReturnLength(away);
        const FVEC3 v = GameVec(plat::PhysBodyGetLinearVelocity(other->body));
        other->thrownVelocity = Vec3Scale(Vec3Add(v, Vec3Scale(away, 4.0f)), 100.0f);
    }
    // The last argument is 1 when the kicker is on the other bike's +z side.
    other->StartSwerve(1, Vec3Dot(Vec3Sub(P, otherAt), Row(om, 2)) > 0.0f ? 1 : 0);
}

// Sweeps the first wheel along this step's motion and shortens the body's largest step when
// something blocks it. Update ignores the returned time, so the effect comes from
// PhysBodySetMaximumStep. Slow or riderless bikes are not limited.
float CBikeDynObject::LimitTimeStep(float dt) {
    using namespace bike_dyn_object;
    CEnvInstance* ancestor = nullptr;
    if (body != nullptr && (m_flags & kFlagRiderOn) != 0 && wheelCount > 0 && wheels[0].instance != nullptr &&
        Vec3Length(GameVec(plat::PhysBodyGetLinearVelocity(body))) >= 1.0f) {
        ancestor = wheels[0].instance->FindUnownedAncestor();
    }
    if (ancestor == nullptr || g_pEnvironment == nullptr || wheels[0].model.GetModel() == nullptr) {
        m_flags &= ~kFlagStepLimited;
        return dt;
    }
    float m[16];
    plat::PhysBodyGetTransform(body, m);
    float wm[16];
    plat::PhysModelGetTransform(wheels[0].model.GetModel(), wm);
    const FVEC3 Y = Row(m, 1), Z = Row(m, 2);
    FVEC3 velocity = GameVec(plat::PhysBodyGetLinearVelocity(body));
    if ((m_flags & kFlagWheelTouched) != 0) {
        // On the ground the wheel will follow the slope, not the body's present velocity, so the
        // motion is laid along the surface. With a normal of +y and an axle of +z this points
        // along +x, the forward axis.
        FVEC3 along = Vec3Cross(groundNormal, Z);
        Vec3NormaliseReturnLength(along);
        velocity = Vec3Scale(along, std::max(speed, Vec3Length(velocity)));
    }
    BSPHERE sphere;
    // Raised and shrunk by 9 cm: a wheel of 0.35 m radius is swept as a 26 cm sphere whose bottom
    // is 18 cm above the wheel's own.
    sphere.centre = Vec3Scale(Vec3Add(FVEC3{wm[12], wm[13], wm[14]}, Vec3Scale(Y, kSweepInset)), 100.0f);
    // A wheel thinner than the inset sweeps a point rather than a sphere of negative radius.
    sphere.radius = std::max(wheels[0].radius - kSweepInset, 0.0f) * 100.0f;
    const FVEC3 from = sphere.centre;
    const FVEC3 motion = Vec3Scale(velocity, 100.0f * dt);
    const uint32_t savedMask = g_pEnvironment->GetCollisionMask();
    g_pEnvironment->SetCollisionMask(static_cast<uint32_t>(sweepMask));
    // The bike's own instance is made non-collidable so that the sweep does not stop at the bike
    // itself. This and the mask have to be put back before returning.
    const int wasCollidable = instance != nullptr ? instance->SetCollidable(0, 0) : 0;
    g_pEnvironment->MoveSphere(ancestor->GetRoot(), sphere, motion, kSweepNoSlide, 0, nullptr);
    if (instance != nullptr) {
        instance->SetCollidable(wasCollidable, 0);
    }
    g_pEnvironment->SetCollisionMask(savedMask);
    const float asked = Vec3Length(motion);
    // The share of the motion that was free: 20 cm out of 40 gives 0.5, which turns a step of 0.02
    // into 0.01. No motion counts as fully free, and 0.1 is the floor, so the step cannot shrink
    // to zero.
    const float f = std::max(asked > 0.0f ? Vec3Length(Vec3Sub(sphere.centre, from)) / asked : 1.0f, 0.1f);
    if (f >= 0.9f) {
        m_flags &= ~kFlagStepLimited;
        return dt;
    }
    // A bike already limited and still almost blocked, at 0.25 or less, gets the full dt back and
    // its maximum step is left unchanged.
    if ((m_flags & kFlagStepLimited) == 0 || f > 0.25f) {
        plat::PhysBodySetMaximumStep(body, dt * f);
        m_flags |= kFlagStepLimited;
        return dt * f;
    }
    m_flags |= kFlagStepLimited;
    return dt;
}

// Builds the turn of the handlebars and steered wheels about an axis tilted by the rake in the
// body's x-y plane. The translation is left at zero for the caller to fill in.
void CBikeDynObject::SteeringRotation(float out[16]) const {
    const FVEC3 axis{std::sin(rake), std::cos(rake), 0.0f};
    float R[9];
    bike_dyn_object::AxisAngleRows(axis, 0.5f * steeringLock * steerCurrent, R);
    TransformFromRows(R, plat::PhysVec3{}, out);
}

void CBikeDynObject::PostStep(float dt) {
    using namespace bike_dyn_object;
    if (body == nullptr) {
        return;
    }
    const bool twoWheeler = wheelCount < 3;
    const bool riderOn = (m_flags & kFlagRiderOn) != 0;
    // 1. A disabled riderless two-wheeler still finishes falling over.
    if ((m_flags & kFlagDisabled) != 0 && (!twoWheeler || fallAngle >= kFallenAngle)) {
        return;
    }
    // 2.
    if ((m_flags & kFlagWrecked) == 0 && !plat::PhysBodyIsEnabled(body)) {
        // Wakes a sleeping body that still has something to show, a riderless two-wheeler in
        // mid-fall or a halted rider whose steering is not yet centred, because the posing below
        // needs an awake body.
        if ((twoWheeler && !riderOn && fallAngle < kFallenAngle) || (riderOn && speed == 0.0f && steerCurrent != 0.0f)) {
            plat::PhysBodyEnable(body);
        }
    }
    // 3.
    if (plat::PhysBodyIsEnabled(body) || (m_flags & kFlagWasAwake) != 0) {
        float m[16];
        plat::PhysBodyGetTransform(body, m);
        if (twoWheeler) {
            float lean;
            if (riderOn) {
                leanValue = 0.0f;
                if (speed >= 0.0f) {
                    const float s = std::min(speed, 8.0f);
                    // The lean grows with the square of the speed: full steering gives 8 degrees
                    // at a speed of 4 and 32 degrees at 8, where the growth stops. The clamp at 45
                    // matters for steering beyond 1.
                    lean = std::clamp(-s * s * 0.5f * steerCurrent * kDegreesToRadians, -kMaxLean, kMaxLean);
                    leanValue = 1.5f * steerCurrent;
                } else {
                    // Rolling backward, the bike rocks up to 6 degrees either way; wobblePhase
                    // counts in whole cycles.
                    lean = kWobbleLean * std::sin(2.0f * kPi * wobblePhase);
                }
            } else {
                // The fall advances by one radian per second and stops at kFallenAngle.
                fallAngle = std::min(fallAngle + dt, kFallenAngle);
                lean = -fallAngle;
            }
            // Keeps the forward axis, makes a level side axis from it, tilts that by the lean and
            // rebuilds up from the two. Whatever roll the physics produced is thereby replaced.
            const FVEC3 F = Row(m, 0);
            FVEC3 S = Vec3Cross(F, FVEC3{0.0f, 1.0f, 0.0f});
            Vec3NormaliseReturnLength(S);
            S = TurnAbout(S, F, lean);
            FVEC3 U = Vec3Cross(S, F);
            Vec3NormaliseReturnLength(U);
            const float rows[9] = {F.x, F.y, F.z, U.x, U.y, U.z, S.x, S.y, S.z};
            TransformFromRows(rows, plat::PhysVec3{m[12], m[13], m[14]}, m);
            plat::PhysBodySetTransform(body, m);
            // Read back so that the instances below are posed from the transform the body really
            // holds.
            plat::PhysBodyGetTransform(body, m);
        }
        CEnvInstance* zone = VehiclePoseMainInstance(instance, m, centreOfMass, chassisContact);
        float steer[16];
        SteeringRotation(steer);
        const bool enabled = (m_flags & kFlagEnabled) != 0;
        for (int i = 0; i < wheelCount; ++i) {
            Wheel& w = wheels[i];
            // The wheels and the handlebars follow the instance returned for the chassis, so the
            // parts of one bike stay linked to the same place.
            w.contact.secondInstance = zone;
            VehicleFollowRelink(w.instance, zone);
            if (enabled) {
                w.model.UpdateInSpace();
            }
            const bool steered = (w.flags & kWheelSteered) != 0;
            float spin = w.radius > 0.0f ? 2.0f * speed / (kPi * w.radius) : 0.0f;
            // In a hard turn the unsteered wheel is drawn spinning ten times faster, like a skid.
            // The bike's speed is not touched.
            if (!steered && twoWheeler && riderOn && (std::fabs(steerCurrent) > 0.4f || hardSteering != 0) &&
                spin > 0.0f) {
                spin *= 10.0f;
            }
            // Subtracted because rolling forward along x with y up is a negative turn about z.
            w.spinAngle -= spin * dt;
            const float cs = std::cos(w.spinAngle), sn = std::sin(w.spinAngle);
            float local[16] = {cs, sn, 0, 0, -sn, cs, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            if (steered) {
                MatrixMultiply4x4(local, steer, local);
            }
            // The position is written after the steering turn, so that the turn does not swing the
            // wheel away from its mount.
            local[12] = w.position.x - centreOfMass[0];
            local[13] = w.position.y - centreOfMass[1];
            local[14] = w.position.z - centreOfMass[2];
            VehiclePlaceOnBody(w.instance, local, m);
        }
        if (handlebarInstance != nullptr) {
            VehicleFollowRelink(handlebarInstance, zone);
            // The steering matrix is reused with the handlebar's position filled in, which has to
            // wait until the wheels have used it as a pure rotation.
            steer[12] = handlebarPivot.x - centreOfMass[0];
            steer[13] = handlebarPivot.y - centreOfMass[1];
            steer[14] = handlebarPivot.z - centreOfMass[2];
            VehiclePlaceOnBody(handlebarInstance, steer, m);
        }
    }
    // 4.
    NoteWhetherAwake();
}

// ---- Contacts ----

int CBikeDynObject::OnBikeWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    using namespace bike_dyn_object;
    // The wheel record gives the bike directly; a model without one is traced through its body.
    // The answer is 0 only for a contact that repeats the first one.
    const Wheel* wheel = WheelOfModel(pair.first);
    CBikeDynObject* bike = wheel != nullptr       ? wheel->owner
                           : pair.first != nullptr ? BikeOfBody(plat::PhysModelGetBody(pair.first))
                                                   : nullptr;
    if (bike == nullptr || bike->body == nullptr) {
        return 1;
    }
    bike->m_flags |= kFlagWheelTouched;
    // Depth is exaggerated by half. When that exceeds 0.3 and the bike is not rising, its vertical
    // speed is cancelled and the depth capped: 0.25 becomes 0.375 and then 0.3. This keeps a deep
    // contact from flinging the bike upward.
    float p = std::max(contact.penetration, 0.0f) * 1.5f;
    plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(bike->body);
    if (p > 0.3f && v.y < 0.3f) {
        v.y = 0.0f;
        plat::PhysBodySetLinearVelocity(bike->body, v);
        p = 0.3f;
    }
    contact.penetration = p;
    if (DuplicatesFirstContact(contact)) {
        return 0;
    }
    if (wheel == nullptr) {
        return 1;
    }
    float m[16];
    plat::PhysBodyGetTransform(bike->body, m);
    // The layer's normal points out of the ground.
    const FVEC3 n = GameVec(contact.normal);
    // The rolling direction is the forward axis laid along the ground; a steered wheel turns it by
    // its steering angle. Friction, slip and surface speed with index 1 act along it.
    FVEC3 D = Vec3Cross(n, Row(m, 2));
    Vec3NormaliseReturnLength(D);
    const bool steered = (wheel->flags & kWheelSteered) != 0;
    if (steered) {
        // Only steered wheels record the normal, and LimitTimeStep uses it to lay its sweep along
        // the ground.
        bike->groundNormal = n;
        D = TurnAbout(D, n, 0.5f * bike->steerCurrent * bike->steeringLock);
    }
    contact.hasPrimaryDirection = true;
    contact.primaryDirection = KitVec(D);
    const float* set = (wheel->flags & kWheelSetA) != 0 ? bike->contactSetA : bike->contactSetB;
    plat::PhysContactParams& params = contact.params;
    params.type = 2;
    const float speed = bike->speed;
    // At rest the set's own limits hold the bike, and steep ground gives no grip. In a hard turn
    // with a rider, the steered wheel grips strongly while the unsteered one lets go past 0.4, so
    // the tail slides out. In the remaining cases friction stays as it arrived.
    if (speed == 0.0f) {
        params.friction1 = set[2];
        params.friction2 = set[3];
    } else if (std::fabs(n.y) <= kSteepNormal) {
        params.friction1 = params.friction2 = 0.0f;
    } else if (bike->wheelCount < 3 && (bike->m_flags & kFlagRiderOn) != 0 && speed > 0.0f) {
        if (steered) {
            if (bike->hardSteering == 1) {
                params.friction1 = 50.0f;
                params.friction2 = 40.0f;
            }
        } else if (std::fabs(bike->steerCurrent) > 0.4f) {
            params.friction1 = params.friction2 = 0.0001f;
        } else if (bike->hardSteering == 1) {
            params.friction1 = params.friction2 = 50.0f;
        }
    }
    // This drives the bike: the contact surface moves at the drive speed, and friction carries the
    // body along. At zero it holds the bike still, helped by the tiny slip below.
    params.surfaceVelocity1 = speed;
    if (speed == 0.0f) {
        params.slip1 = params.slip2 = 0.00001f;
    } else {
        params.slip1 = set[0];
        params.slip2 = set[1];
    }
    params.softness = set[4];
    params.restitution = 0.005f;
    if (plat::PhysBodyIsEnabled(bike->body)) {
        const auto* entry = static_cast<const CDynamicsManager::OwnerEntry*>(contact.elementData);
        if (entry != nullptr) {
            bike->RaiseBikeDust(contact, entry->instance, entry->surface);
        }
    }
    return 1;
}

void CBikeDynObject::RaiseBikeDust(const plat::PhysContact& contact, const CEnvInstance* touched,
                                   const _SURFACEPROP* surface) {
    using namespace bike_dyn_object;
    if (touched == nullptr || !DustCountdownRunOut(s_dustCountdown, instance, surface)) {
        return;
    }
    // The next gap is drawn before the speed check, so a slow bike uses up its turn without
    // raising dust. A sharply turning ridden two-wheeler gets the shorter gaps.
    s_dustCountdown = CanKick() != 0 ? RandFloatRange(0.1f, 0.2f) : RandFloatRange(0.1f, 0.5f);
    if (Vec3Length(GameVec(plat::PhysBodyGetLinearVelocity(body))) < 0.5f || g_pParticleManager == nullptr) {
        return;
    }
    CParticle* dust = g_pParticleManager->AddParticle(Vec3Scale(GameVec(contact.position), 100.0f), PT_DUST_SWIRL);
    if (dust == nullptr) {
        return;
    }
    dust->direction = FVEC3{0.0f, RandFloat(10.0f), 0.0f};
    dust->speed = 1.0f;
    dust->SetSize(100.0f);
    dust->SetEndSize(2000.0f);
    dust->flags |= kDustParticleFlags;
    dust->SetLifetime(5000);
    dust->SetPackedColour(surface->words[0]);
}

int CBikeDynObject::OnBikeWheelContacts(plat::PhysPairResult& result) {
    using namespace bike_dyn_object;
    CBikeDynObject* bike = BikeOfBody(result.body1);
    if (bike == nullptr || bike->body == nullptr) {
        return 1;
    }
    int verdict = 1;
    const float now = Seconds();
    for (int k = 0; k < result.keptCount; ++k) {
        bike->lastGroundedTime = now;
        float m[16];
        plat::PhysBodyGetTransform(bike->body, m);
        const FVEC3 n = GameVec(result.kept[k].normal);
        FVEC3 vel = GameVec(plat::PhysBodyGetLinearVelocity(bike->body));
        // Close to -1 when the bike drives straight into the surface and near 0 when it slides
        // along it or rolls on flat ground.
        const float headOn = Vec3Dot(n, Heading(vel));
        const float upDot = Vec3Dot(n, Row(m, 1));
        const float foreDot = Vec3Dot(n, Row(m, 0));
        const float v = Vec3Length(vel);
        const float value = BikeImpactValue(v);
        bool skipCrash = false;
        for (int i = 0; i < result.generatedCount; ++i) {
            CEnvInstance* touched = TouchedInstance(result.generated[i]);
            if (touched == nullptr) {
                continue;
            }
            if (value > 0.0f && touched->damageHandler != nullptr) {
                // Each damage handler's answer replaces the one before, so the last touched object
                // that has a handler decides the verdict.
                verdict = touched->damageHandler(touched, value, bike->instance);
            }
            if (DynOwnerSkipsBikeCrash(touched) != 0) {
                skipCrash = true;
            }
        }
        // Two ways to crash: driving within about 26 degrees of straight into a surface that is
        // not under the wheels, or landing nose first while falling faster than 5 m/s.
        if (!skipCrash && ((headOn < -0.9f && upDot < 0.4f) || (foreDot < -0.4f && vel.y < -5.0f))) {
            CEnvInstance* own = bike->instance;
            if (value > 0.0f && own != nullptr && own->damageHandler != nullptr) {
                own->damageHandler(own, value, own);
            }
            if ((bike->m_flags & kFlagRidden) != 0) {
                bike->StartShake();
            }
            // From a value of 8 the rider is thrown with the velocity from before the stop; below
            // that the bike just halts. The velocity has to be saved before it is zeroed.
            if (value >= 8.0f) {
                bike->m_flags |= kFlagCrashed | kFlagThrown;
                bike->SetSteering(0.0f, 0);
                bike->thrownVelocity = Vec3Scale(vel, 100.0f);
            }
            bike->speed = 0.0f;
            plat::PhysBodySetLinearVelocity(bike->body, plat::PhysVec3{});
            vel = FVEC3{};
        }
        // Limits climbing on steep ground: at a normal y of 0.5, a bike moving up at 6 m/s is cut
        // to 2. A falling bike is left alone, and a crash above has already set vel to zero.
        if (verdict == 1 && std::fabs(n.y) < kSteepNormal && Vec3Length(vel) > 2.0f && vel.y >= 0.0f) {
            plat::PhysBodySetLinearVelocity(bike->body, KitVec(Vec3Scale(Vec3Normalize(vel), 2.0f)));
        }
    }
    return verdict;
}

void CBikeDynObject::StartShake() {
    if (g_pCameraManager != nullptr) {
        g_pCameraManager->StartShake(10.0f, 0.0f, 400.0f, 0);
    }
    // The flag is raised even when there is no camera manager to shake.
    m_flags |= kFlagShook;
}

int CBikeDynObject::OnBikeChassisContacts(plat::PhysPairResult& result) {
    // With no contacts kept there is nothing to judge, and the pair is accepted.
    return result.keptCount <= 0 ? 1 : CheckBikeImpacts(result);
}

int CBikeDynObject::CheckBikeImpacts(plat::PhysPairResult& result) {
    using namespace bike_dyn_object;
    CBikeDynObject* bike = BikeOfBody(result.body1);
    if (!result.touch || bike == nullptr || bike->body == nullptr) {
        return 1;
    }
    int verdict = 1;
    const bool riderOn = (bike->m_flags & kFlagRiderOn) != 0;
    CEnvInstance* own = bike->instance;
    for (int k = 0; k < result.keptCount; ++k) {
        float m[16];
        plat::PhysBodyGetTransform(bike->body, m);
        const FVEC3 n = GameVec(result.kept[k].normal);
        const FVEC3 vel = GameVec(plat::PhysBodyGetLinearVelocity(bike->body));
        const float headOn = Vec3Dot(n, Heading(vel));
        const float upDot = Vec3Dot(n, Row(m, 1));
        const float v = Vec3Length(vel);
        for (int i = 0; i < result.generatedCount; ++i) {
            CEnvInstance* touched = TouchedInstance(result.generated[i]);
            if (touched == nullptr) {
                continue;
            }
            // An object that does not act as an obstacle sets the verdict to 0, but a damage
            // handler called just below can overrule that.
            if (DynOwnerActsAsObstacle(touched) == 0) {
                verdict = 0;
            }
            // The rider's throttle adds to the value, so leaning on an object almost at a
            // standstill still counts: a speed of 0.5 with full throttle gives 0 + 1.
            const float value = BikeImpactValue(v) + (riderOn ? std::fabs(bike->drive) : 0.0f);
            if (value > 0.0f && touched->damageHandler != nullptr) {
                verdict = touched->damageHandler(touched, value, own);
            }
        }
        if (headOn < -0.9f && upDot < 0.4f) {
            const float value = BikeImpactValue(v);
            if (value > 0.0f && own != nullptr && own->damageHandler != nullptr) {
                own->damageHandler(own, value, own);
            }
            if ((bike->m_flags & kFlagRidden) != 0) {
                bike->StartShake();
            }
            if (riderOn && value >= 8.0f) {
                // Unlike a hard wheel impact, this marks the crash but clears the thrown flag, and
                // it does not stop the bike.
                bike->m_flags = (bike->m_flags & ~kFlagThrown) | kFlagCrashed;
                bike->SetSteering(0.0f, 0);
            }
        }
    }
    // If lastGroundedTime has gone more than 3 seconds without a refresh from the wheels or
    // Update, the bike takes 100 damage with no culprit given, and the contact is accepted.
    if (Seconds() - bike->lastGroundedTime > 3.0f && own != nullptr && own->damageHandler != nullptr) {
        own->damageHandler(own, 100.0f, nullptr);
        verdict = 1;
    }
    return verdict;
}

// Decides which of two touching bikes struck the other and damages one of them at most. The sparks
// appear whichever way that goes, and the contacts are accepted.
int CBikeDynObject::OnBikeBikeContacts(plat::PhysPairResult& result) {
    using namespace bike_dyn_object;
    CBikeDynObject* first = BikeOfBody(result.body1);
    CBikeDynObject* second = BikeOfBody(result.body2);
    if (first == nullptr || second == nullptr || first == second || result.generatedCount <= 0) {
        return 1;
    }
    FVEC3 C{};
    for (int i = 0; i < result.generatedCount; ++i) {
        C = Vec3Add(C, GameVec(result.generated[i].position));
    }
    // The average of the contact points serves as the place of the collision; the early return
    // above rules out dividing by zero.
    C = Vec3Scale(C, 1.0f / static_cast<float>(result.generatedCount));
    CBikeDynObject* bikes[2] = {first, second};
    float approach[2];
    FVEC3 velocity[2];
    float speeds[2];
    for (int s = 0; s < 2; ++s) {
        FVEC3 toC = Vec3Sub(C, GameVec(plat::PhysBodyGetPosition(bikes[s]->body)));
        Vec3NormaliseReturnLength(toC);
        velocity[s] = GameVec(plat::PhysBodyGetLinearVelocity(bikes[s]->body));
        FVEC3 unit = velocity[s];
        speeds[s] = Vec3NormaliseReturnLength(unit);
        // The cosine between a bike's motion and the direction to the collision: 1 when heading
        // straight for it. A standing bike gets -1, so the moving one is taken as the striker.
        approach[s] = speeds[s] > 0.0f ? Vec3Dot(unit, toC) : -1.0f;
    }
    const float relative = Vec3Length(Vec3Sub(velocity[0], velocity[1]));
    // Both values come from the same closing speed; firstValue is the damage first deals, and
    // secondValue the damage second deals.
    const float firstValue = first->GetImpactDamage(relative);
    const float secondValue = second->GetImpactDamage(relative);
    const bool eitherRidden = ((first->m_flags | second->m_flags) & kFlagRidden) != 0;
    // Whether bike a lies on bike b's +z side.
    const auto onPositiveSide = [](const CBikeDynObject* a, const CBikeDynObject* b) {
        float m[16];
        plat::PhysBodyGetTransform(b->body, m);
        const FVEC3 at = GameVec(plat::PhysBodyGetPosition(a->body));
        return Vec3Dot(Vec3Sub(at, FVEC3{m[12], m[13], m[14]}), Row(m, 2)) > 0.0f ? 1 : 0;
    };
    // The first bike is the striker only when it heads more directly for the collision. On a tie,
    // or when its value is zero, the branch below lets the second bike damage the first.
    if (approach[0] > approach[1] && firstValue > 0.0f) {
        CEnvInstance* struck = second->instance;
        if (struck != nullptr && struck->damageHandler != nullptr) {
            for (CBikeDynObject* b : bikes) {
                if ((b->m_flags & kFlagRidden) != 0) {
                    b->StartShake();
                }
            }
            if ((second->m_flags & kFlagRidden) != 0) {
                second->StartSwerve(1, onPositiveSide(first, second));
            }
            struck->damageHandler(struck, firstValue, first->instance);
        }
    } else if (secondValue > 0.0f && first->instance != nullptr && first->instance->damageHandler != nullptr) {
        // One ridden bike of the two is enough to make the struck first bike shake and swerve; the
        // second is merely flagged as shaken when it is ridden.
        if (eitherRidden) {
            first->StartShake();
            first->StartSwerve(1, onPositiveSide(second, first));
        }
        if ((second->m_flags & kFlagRidden) != 0) {
            second->m_flags |= kFlagShook;
        }
        first->instance->damageHandler(first->instance, secondValue, second->instance);
    }
    CDynamicsManager::SpawnImpactSparks(C, first, std::max(speeds[0], speeds[1]));
    return 1;
}
