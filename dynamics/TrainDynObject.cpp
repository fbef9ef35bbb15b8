/*
 * Runs a train as one rigid body carrying three hull boxes and optional wheel spheres. SetUp reads
 * the record, makes the body with its cone limit, sets up the material pairs and attaches the
 * models. After that SetThrottle sets speedDemand, Update moves speed towards it,
 * TrainWheelContact turns speed into a moving contact surface that drives the body, and PostStep
 * poses the drawn instances from the result. TrainCrushPair works out impact damage from the
 * body's velocity and the demand, and tells a fall by lastSteadyTime, which Update keeps. The
 * material numbers are shared by all trains and belong to one physics world.
 */
#include "dynamics/TrainDynObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/VehiclePose.h"
#include "dynamics/WheeledDynObject.h"
#include "world/EnvInstance.h"

// -1 means no material has been made yet. Each number is paired with the world generation it was
// made in, so SetUp can tell when it has gone stale.
int CTrainDynObject::s_hullMaterial = -1;
int CTrainDynObject::s_wheelMaterial = -1;
uint32_t CTrainDynObject::s_hullGeneration = 0;
uint32_t CTrainDynObject::s_wheelGeneration = 0;

// The numbers are only handed out in the world they were made in.
int CTrainDynObject::HullMaterial() { return CDynamicsManager::LiveKindMaterial(s_hullMaterial, s_hullGeneration); }
int CTrainDynObject::WheelMaterial() { return CDynamicsManager::LiveKindMaterial(s_wheelMaterial, s_wheelGeneration); }

namespace train_dyn_object {
constexpr float kPi = 3.14159265358979f;
// In radians: 0.5236 x 180 / pi is 30 degrees.
constexpr float kConeHalfAngle = 0.5236f;
constexpr float kDamping = 0.2f;
constexpr float kDriftDamping = 3.0f;
constexpr float kSlew = 10.0f;

// Cells of the train record.
constexpr int kCellSpeed = 0;
constexpr int kCellRiddenSpeed = 1;
constexpr int kCellMass = 3;
constexpr int kCellInertiaBox = 4;
constexpr int kCellCentreOfMass = 7;
constexpr int kCellHullSize = 10;
constexpr int kCellHullOffset = 13;
constexpr int kCellModelFlags = 16;
constexpr int kCellFirstAnim = 18;
constexpr int kCellSecondAnim = 20;
constexpr int kCellCycleLength = 21;
constexpr int kCellGroundSlip = 22;
constexpr int kCellGroundSoftness = 23;
constexpr int kCellWheelCount = 24;
constexpr int kCellWheels = 25;
constexpr int kMaxWheels = 22;

float Seconds() { return static_cast<float>(GameMilliseconds()) * 0.001f; }

}  // namespace train_dyn_object

CTrainDynObject::CTrainDynObject() : CBodyVehicleDynObject("train") { SetTag("TRND"); }

CTrainDynObject::~CTrainDynObject() { DestroyBody(); }

// Releases the collision models and the cone limit before the body they are attached to. It walks
// the wheels by wheelCount, so SetUp must call it before storing the new record's count. The
// instances are only pointed at and are not released here.
void CTrainDynObject::DestroyBody() {
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.Release();
    }
    for (CDynCollisionModel& box : hullModels) {
        box.Release();
    }
    VehicleDestroyJoint(BodyIsLive(), coneLimit);
    DestroyBodyOnly();
}

void CTrainDynObject::CreateMaterials() {
    CDynamicsManager::KindMaterial(s_hullMaterial, s_hullGeneration);
    CDynamicsManager::KindMaterial(s_wheelMaterial, s_wheelGeneration);
}

void CTrainDynObject::PlaceBody(const FVEC3& position, const FVEC3& angles) {
    VehiclePlaceBody(body, position, angles, centreOfMass);
}

bool CTrainDynObject::SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* inst,
                            const CDynDataRecord& record, int enable) {
    using namespace train_dyn_object;
    plat::PhysWorld* world = SetUpWorld(record, DYN_TRAIN, "train", kCellWheelCount, kMaxWheels);
    if (world == nullptr) {
        return false;
    }
    const int wheelsInRecord = record.I(kCellWheelCount);
    // Comes after the early return, so a null world does not tear down the body already here. A
    // failure in CreateBody further down does come too late for that.
    DestroyBody();

    // 1. The record into the fields.
    ReadMassAndCentre(record, kCellMass, kCellInertiaBox, kCellCentreOfMass);
    const FVEC3 c{centreOfMass[0], centreOfMass[1], centreOfMass[2]};
    groundSlip = record.F(kCellGroundSlip);
    groundSoftness = record.F(kCellGroundSoftness);
    instance = inst;
    const int modelFlags = record.I(kCellModelFlags);
    animInstance[0] = (modelFlags & 1) != 0 ? record.Instance(kCellFirstAnim) : nullptr;
    animInstance[1] = (modelFlags & 2) != 0 ? record.Instance(kCellSecondAnim) : nullptr;
    animCycleLength = record.F(kCellCycleLength) * 0.01f;
    for (CEnvInstance* anim : animInstance) {
        if (anim != nullptr) {
            // Their own animation is stopped because PostStep runs them through RunTrackInstance
            // at the train's speed.
            anim->SetAnimRunning(0);
        }
    }
    animFrame[0] = animFrame[1] = 0.0f;
    speed = speedDemand = 0.0f;
    parkedMark = 0.0f;
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.Release();
    }
    wheelCount = wheelsInRecord;
    // The array must not be moved or resized while the spheres exist: their user data and contact
    // records hold addresses inside it, which the contact callbacks follow.
    wheels = wheelCount > 0 ? std::make_unique<Wheel[]>(static_cast<size_t>(wheelCount)) : nullptr;
    VehicleReadWheels(record, kCellWheels, 1, wheels.get(), wheelCount, this, instance);

    // 2. The body, held within 30 degrees of upright.
    if (!CreateBody(world)) {
        return false;
    }
    PlaceBody(position, angles);
    angularDamping = kDamping;
    plat::PhysBodySetDamping(body, kDamping, kDamping);
    SetBoxMassAndInertia(body, mass, inertiaBox);
    // The layer's cone limit keeps a body axis near the world axis: the body's up near world up.
    coneLimit = plat::PhysConeLimitCreate(world, body, plat::PhysVec3{0, 1, 0}, plat::PhysVec3{0, 1, 0},
                                          kConeHalfAngle);
    if (coneLimit != nullptr) {
        plat::PhysJointEnable(coneLimit);
    }

    // 3. Materials, contact parameters and callbacks.
    if (s_hullMaterial < 0 || s_wheelMaterial < 0 || s_hullGeneration != CDynamicsManager::WorldGeneration() ||
        s_wheelGeneration != CDynamicsManager::WorldGeneration()) {
        // Reached by the first train and again in a new physics world, where the generations no
        // longer match. A number can still be below 0 afterwards, which the next test reports.
        CreateMaterials();
    }
    if (s_hullMaterial < 0 || s_wheelMaterial < 0) {
        DebugMessage("train: no material left for the hull or the wheels; it collides as the default material");
    } else {
        const int ground = CDynamicsManager::kWorldMaterial;
        // Friction left unset is unlimited: the wheels grip until a contact callback says otherwise.
        plat::PhysContactParams wheelGround;
        wheelGround.type = 2;
        wheelGround.friction1 = wheelGround.friction2 = FLT_MAX;
        wheelGround.softness = groundSoftness;
        plat::PhysMaterialSetPairParams(world, s_wheelMaterial, ground, wheelGround);
        plat::PhysContactParams hullGround;
        hullGround.type = 2;
        hullGround.friction1 = hullGround.friction2 = FLT_MAX;
        hullGround.slip1 = groundSlip;
        hullGround.softness = groundSoftness;
        plat::PhysMaterialSetPairParams(world, s_hullMaterial, ground, hullGround);
        plat::PhysMaterialSetContactCallback(world, s_wheelMaterial, ground, &CTrainDynObject::TrainWheelContact);
        plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, ground, &CTrainDynObject::TrainCrushPair);
        plat::PhysMaterialSetPairCallback(world, s_hullMaterial, ground, &CTrainDynObject::TrainCrushPair);
        const int simple = CSimpleDynObject::GetMaterial();
        if (simple >= 0) {
            plat::PhysMaterialSetPairCallback(world, s_hullMaterial, simple, &AcceptPairContacts);
            plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, simple, &AcceptPairContacts);
        }
        const auto vehiclePair = &CDynamicsManager::DynObjectPairCallback;
        CDynamicsManager::InstallVehicleGroup(s_hullMaterial, s_wheelMaterial, CWheeledDynObject::ChassisMaterial(),
                                              CWheeledDynObject::WheelMaterial(), vehiclePair);
        CDynamicsManager::InstallVehicleGroup(s_hullMaterial, s_wheelMaterial, s_hullMaterial, s_wheelMaterial,
                                              vehiclePair);
        // A tank touching a train loses its grip for good.
        CDynamicsManager::InstallVehicleGroup(CTankDynObject::HullMaterial(), CTankDynObject::WheelMaterial(),
                                              s_hullMaterial, s_wheelMaterial, &CTankDynObject::TrainPair);
    }
    const int hullMaterial = std::max(s_hullMaterial, 0);
    const int wheelMaterial = std::max(s_wheelMaterial, 0);

    // 4. Three hull boxes in a row along the body's x axis.
    const float L = record.F(kCellHullSize + 2) * 0.01f;
    // The record holds the size in the opposite order to the body axes, so its third cell becomes
    // the length along x. With 1200 there, L is 12 m, each box is 4 m long, and the box centres
    // lie at offset.x + 4, offset.x and offset.x - 4.
    const FVEC3 boxSize{L / 3.0f, record.F(kCellHullSize + 1) * 0.01f, record.F(kCellHullSize) * 0.01f};
    const FVEC3 offset = VehicleBodyAxes(record, kCellHullOffset, 0.01f);
    hullContact = CDynModelOwner{instance, nullptr, body, 0};
    for (int i = 0; i < 3; ++i) {
        CDynCollisionModel& box = hullModels[i];
        box.CreateBox(body, hullMaterial, boxSize);
        box.SetTransform(FVEC3{offset.x + L / 3.0f * static_cast<float>(1 - i), offset.y, offset.z});
        box.SetUserData(&hullContact);
    }

    // 5. Wheel spheres (flag 0x02).
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        const int base = kCellWheels + kDynWheelCells * i;
        const float radius = record.F(base + 7) * 0.01f;
        if ((w.flags & kWheelHasSphere) == 0) {
            continue;
        }
        // The negated test refuses a NaN radius as well as zero and negative ones. The wheel gets
        // no sphere, but PostStep still places its instance.
        if (!(radius > 0.0f)) {
            DebugMessage("train: wheel %d has no collision radius; it takes no part in contacts", i);
            continue;
        }
        w.model.CreateSphere(body, wheelMaterial, radius);
        const FVEC3 extra = VehicleBodyAxes(record, base + 8, 0.01f);
        // The body is placed by its centre of mass, so c is taken off the wheel's position. A
        // wheel at x 3 with c.x 0.5 and no extra offset gets its sphere at 2.5.
        w.model.SetTransform(FVEC3{w.position.x - c.x + extra.x, w.position.y - c.y + extra.y,
                                   w.position.z - c.z + extra.z});
        // The last field carries the wheel's own address, which lets TrainWheelContact get from a
        // contact back to the wheel and its train.
        w.contact = CDynModelOwner{w.instance, nullptr, body, reinterpret_cast<uintptr_t>(&w)};
        w.model.SetUserData(&w.contact);
    }
    AddModelsToSpace();

    // 6.
    PlaceBody(position, angles);
    plat::PhysBodyEnable(body);
    speedFactor = unriddenSpeedFactor = record.F(kCellSpeed);
    riddenSpeedFactor = record.F(kCellRiddenSpeed);
    // kFlagEnabled is set whatever enable says. Switching off adds kFlagDisabled on top, so both
    // can be set and Update tests them separately.
    m_flags = (m_flags & ~(kFlagEnabled | kFlagDisabled)) | kFlagEnabled | (enable != 0 ? 0u : kFlagDisabled);
    lockedOrientation = plat::PhysBodyGetQuaternion(body);
    lastSteadyTime = Seconds();
    return true;
}

void CTrainDynObject::AddModelsToSpace() {
    for (CDynCollisionModel& box : hullModels) {
        box.AddToSpace();
    }
    hullModels[0].IgnoreCollisionWith(&hullModels[1]);
    hullModels[0].IgnoreCollisionWith(&hullModels[2]);
    hullModels[1].IgnoreCollisionWith(&hullModels[2]);
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].model.GetModel() == nullptr) {
            continue;
        }
        wheels[i].model.AddToSpace();
        for (CDynCollisionModel& box : hullModels) {
            box.IgnoreCollisionWith(&wheels[i].model);
        }
        for (int j = 0; j < i; ++j) {
            wheels[i].model.IgnoreCollisionWith(&wheels[j].model);
        }
    }
}

void CTrainDynObject::SetThrottle(float value) {
    speedDemand = Finite(value, "the throttle") * speedFactor;
}

// The orientation is taken afresh at every call, so locking holds the heading the train has at
// that moment. Update writes it back whenever it gets past its early returns with the flag set.
void CTrainDynObject::SetLocked(int on) {
    if (on != 0) {
        m_flags |= kFlagLocked;
    } else {
        m_flags &= ~kFlagLocked;
    }
    if (body != nullptr) {
        lockedOrientation = plat::PhysBodyGetQuaternion(body);
    }
}

// Stops the body but leaves speed and speedDemand alone, so a train moved under throttle drives on
// from its new place.
void CTrainDynObject::MoveTo(const FVEC3& position, const FVEC3& angles) {
    if (body == nullptr) {
        return;
    }
    PlaceBody(position, angles);
    plat::PhysBodySetLinearVelocity(body, plat::PhysVec3{});
    plat::PhysBodySetAngularVelocity(body, plat::PhysVec3{});
    FinishMove(position, wheels.get(), wheelCount);
}

void CTrainDynObject::SetWrecked() {
    hullContact.instance = instance;
    for (CDynCollisionModel& box : hullModels) {
        box.SetUserData(&hullContact);
    }
}

void CTrainDynObject::GetVelocityState(FVEC3& linear, FVEC3& angular, float& currentSpeed) const {
    GetLinearVelocity(linear);
    GetAngularVelocity(angular);
    currentSpeed = speed;
}

void CTrainDynObject::SetVelocityState(const FVEC3& linear, const FVEC3& angular, float currentSpeed) {
    speed = Finite(currentSpeed, "the saved speed");
    SetBodyVelocities(linear, angular);
}

void CTrainDynObject::UpdateModelsInSpace() {
    for (CDynCollisionModel& box : hullModels) {
        box.UpdateInSpace();
    }
}

void CTrainDynObject::SetAngularDamping(float value) {
    angularDamping = value;
    if (body != nullptr) {
        plat::PhysBodySetDamping(body, train_dyn_object::kDamping, value);
    }
}

void CTrainDynObject::Update(float dt) {
    using namespace train_dyn_object;
    if ((m_flags & kFlagEnabled) == 0 || body == nullptr) {
        // Refreshed while there is nothing to move, so the train does not count as falling the
        // moment it is enabled.
        lastSteadyTime = Seconds();
        return;
    }
    if ((m_flags & kFlagDisabled) != 0) {
        return;
    }
    if ((m_flags & kFlagLocked) != 0) {
        plat::PhysBodySetQuaternion(body, lockedOrientation);
    }
    plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(body);
    // Dropping at 2.5 or faster leaves lastSteadyTime where it was, and once that is over 1 second
    // old TrainCrushPair counts the train as falling.
    if (v.y > -2.5f) {
        lastSteadyTime = Seconds();
    }
    if (v.y > 1.0f) {
        v.y = 1.0f;
        plat::PhysBodySetLinearVelocity(body, v);
    }
    // A sleeping body would not respond to the moving contact surface, so any demand wakes it.
    if (speedDemand != 0.0f && !plat::PhysBodyIsEnabled(body)) {
        plat::PhysBodyEnable(body);
    }
    // A train whose speed is 0 but whose body still moves faster than 0.5 gets the strong angular
    // damping. Once it is slower, damping returns to normal and parkedMark closes this branch
    // until speed leaves 0, so pushing a parked train does not bring the strong damping back.
    if (speed != 0.0f) {
        SetAngularDamping(kDamping);
        parkedMark = 0.0f;
    } else if (parkedMark != kParked) {
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 0.5f) {
            SetAngularDamping(kDriftDamping);
        } else {
            SetAngularDamping(kDamping);
            parkedMark = kParked;
        }
    }
    // Speed changes by at most 10 per second: with dt 0.02 a step is 0.2, so going from 0 to 5
    // takes about 25 steps. Gaps under 0.01 snap to the demand, so speed reaches exactly 0 and the
    // tests against 0 work. dt must not be negative, because std::clamp needs its low bound no
    // higher than its high one.
    const float gap = speedDemand - speed;
    speed = std::fabs(gap) < 0.01f ? speedDemand : speed + std::clamp(gap, -dt * kSlew, dt * kSlew);
}

void CTrainDynObject::PostStep(float dt) {
    if ((m_flags & kFlagDisabled) != 0 || body == nullptr) {
        return;
    }
    const bool awake = plat::PhysBodyIsEnabled(body);
    // kFlagWasAwake lets a body that has just fallen asleep through as well, so the drawn models
    // reach its resting pose.
    if (awake || (m_flags & kFlagWasAwake) != 0) {
        float bodyTransform[16];
        plat::PhysBodyGetTransform(body, bodyTransform);
        CEnvInstance* zone = VehiclePoseMainInstance(instance, bodyTransform, centreOfMass, hullContact);
        for (int a = 0; a < 2; ++a) {
            RunTrackInstance(animInstance[a], zone, animFrame[a], speed, animCycleLength, dt);
        }
        for (int i = 0; i < wheelCount; ++i) {
            Wheel& w = wheels[i];
            w.contact.secondInstance = zone;
            if (w.radius > 0.0f) {
                w.spin -= dt * speed / (w.radius * train_dyn_object::kPi);
            }
            PlaceBodyWheel(w.instance, w.spin, w.position, zone, bodyTransform);
        }
    }
    NoteWhetherAwake();
}

void CTrainDynObject::RemoveModelsFromSpace() {
    for (CDynCollisionModel& box : hullModels) {
        box.RemoveFromSpace();
    }
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.RemoveFromSpace();
    }
}

// Gives 0 or a value from 1 to 500. Speeds under 2 count as 0, so gentle contact does no damage.
// Mass 10 at speed 4 gives 200, while mass 100 at speed 3 would give 1500 and is cut to 500.
float CTrainDynObject::GetImpactDamage(float speedValue) {
    if ((m_flags & kFlagLocked) != 0) {
        return 0.0f;
    }
    if (speedValue < 2.0f) {
        speedValue = 0.0f;
    }
    const float value = mass * speedValue * 5.0f;
    if (value < 1.0f) {
        return 0.0f;
    }
    return std::min(value, 500.0f);
}

int CTrainDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    if (model != nullptr) {
        for (CDynCollisionModel& box : hullModels) {
            model->IgnoreCollisionWith(&box);
        }
        for (int i = 0; i < wheelCount; ++i) {
            model->IgnoreCollisionWith(&wheels[i].model);
        }
    }
    return wheelCount;
}

CTrainDynObject* CTrainDynObject::TrainOfBody(plat::PhysBody* body) {
    return static_cast<CTrainDynObject*>(ObjectOfBody(body, "TRND"));
}

int CTrainDynObject::TrainWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    if (DropsWheelContact(contact)) {
        return 0;
    }
    const Wheel* wheel = LiveContactWheel<Wheel>(pair);
    if (wheel == nullptr) {
        return 1;
    }
    const CTrainDynObject* train = wheel->owner;
    float frame[16];
    // The layer's normal points out of the ground; the train runs across it and the axle.
    SetRollingDirection(train->body, contact, frame);
    const FVEC3 n = GameVec(contact.normal);
    // 0.707107 is the cosine of 45 degrees: a surface that steep or steeper gives no grip, so the
    // wheels cannot drive up a wall.
    if (n.y <= 0.707107f) {
        contact.params.friction1 = contact.params.friction2 = 0.0f;
    }
    // Half the train's speed goes to the surface, so speed 10 sets 5. Slip is allowed only while
    // speed is not 0, so that a standing train holds its place.
    contact.params.surfaceVelocity1 = train->speed * 0.5f;
    contact.params.slip1 = train->speed != 0.0f ? train->groundSlip : 0.0f;
    contact.params.slip2 = 0.0f;
    return 1;
}

int CTrainDynObject::TrainCrushPair(plat::PhysPairResult& result) {
    CTrainDynObject* train = TrainOfBody(result.body1);
    if (result.keptCount <= 0 || !result.touch || train == nullptr || train->body == nullptr) {
        return 1;
    }
    const bool locked = (train->m_flags & kFlagLocked) != 0;
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(train->body);
    // The demand is added to the velocity so that a train held still under throttle still does
    // damage: standing with a demand of 3 and mass 10 gives 150.
    const float impact =
        locked ? 0.0f
               : train->GetImpactDamage(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) + std::fabs(train->speedDemand));
    const bool falling = train_dyn_object::Seconds() - train->lastSteadyTime > 1.0f;
    return VehicleCrushContacts(result, impact, train->instance, falling, 200.0f);
}
