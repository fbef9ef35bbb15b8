/*
 * Builds a tank's rigid body from a data record, drives it by two track speeds and writes its pose
 * back to the visible models. SetUp must succeed first, since it makes the body, the shapes and
 * the callbacks the rest relies on. Update then eases the track speeds towards their demands, the
 * contact callbacks turn those speeds into friction and surface velocity during the physics step,
 * and PostStep poses the hull, tracks, wheels and hatches. The callbacks are static and find their
 * tank through the contact's user data or its body. The material numbers are shared by all tanks
 * and belong to one physics world.
 */
#include "dynamics/TankDynObject.h"

#include <algorithm>
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/VehicleDust.h"
#include "dynamics/VehiclePose.h"
#include "dynamics/WheeledDynObject.h"
#include "world/EnvInstance.h"

// A negative number means no material has been taken yet. Each number is paired with the
// generation of the world it came from, so one left over from an earlier world can be recognised
// and replaced.
int CTankDynObject::s_hullMaterial = -1;
int CTankDynObject::s_wheelMaterial = -1;
uint32_t CTankDynObject::s_hullGeneration = 0;
uint32_t CTankDynObject::s_wheelGeneration = 0;

// The numbers are only handed out in the world they were made in.
int CTankDynObject::HullMaterial() { return CDynamicsManager::LiveKindMaterial(s_hullMaterial, s_hullGeneration); }
int CTankDynObject::WheelMaterial() { return CDynamicsManager::LiveKindMaterial(s_wheelMaterial, s_wheelGeneration); }

namespace tank_dyn_object {
constexpr float kPi = 3.14159265358979f;
// The share of the gap between track speed and demand that is closed per second.
constexpr float kTrackRate = 3.0f;
// Metres per second, upwards positive. Sinking at this speed or faster stops Update from renewing
// lastSteadyTime, and CrushPair reads that as a fall.
constexpr float kFallingSpeed = -2.5f;

// Cells of the tracked-vehicle record.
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
constexpr int kCellWheels = 22;
constexpr int kCellPartCount = 308;
constexpr int kCellParts = 309;
constexpr int kMaxWheels = 22;

float Seconds() { return static_cast<float>(GameMilliseconds()) * 0.001f; }

float Length(const plat::PhysVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void CopyStateFrom(CEnvInstance* target, const CEnvInstance* from) {
    if (target != nullptr && from != nullptr) {
        target->CopyStateFlags(*from);
    }
}

// Shared by every tank: first puff after 0.5 s, then every 0.3..0.7 s.
CVehicleDust& Dust() {
    static CVehicleDust dust(VehicleDustStyle{0.5f, 0.3f, 0.7f, 3000.0f, 500.0f, 2000.0f, 2000.0f});
    return dust;
}

}  // namespace tank_dyn_object

// The tag is what TankOfBody asks for when it turns a body back into a tank, so the two strings
// must stay the same.
CTankDynObject::CTankDynObject() : CBodyVehicleDynObject("tank") { SetTag("TNKD"); }

CTankDynObject::~CTankDynObject() { DestroyBody(); }

// The shapes go before the body they were created on. The wheel array and its count stay, so a
// second SetUp releases the same wheel models again in SetNumWheels, and Release has to bear that.
void CTankDynObject::DestroyBody() {
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.Release();
    }
    hullModel.Release();
    DestroyBodyOnly();
}

void CTankDynObject::CreateMaterials() {
    CDynamicsManager::KindMaterial(s_hullMaterial, s_hullGeneration);
    CDynamicsManager::KindMaterial(s_wheelMaterial, s_wheelGeneration);
}

// The old models are released before their array is replaced. SetUp hands out the address of each
// wheel as contact data, so any new array needs its shapes and contact records made again.
void CTankDynObject::SetNumWheels(int count) {
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.Release();
    }
    wheelCount = std::clamp(count, 0, tank_dyn_object::kMaxWheels);
    wheels = wheelCount > 0 ? std::make_unique<Wheel[]>(static_cast<size_t>(wheelCount)) : nullptr;
}

void CTankDynObject::PlaceBody(const FVEC3& position, const FVEC3& angles) {
    VehiclePlaceBody(body, position, angles, centreOfMass);
}

// The order matters: the body is made before the mass, the shapes and the placing that need it,
// and the wheels are read before their spheres are sized. False comes back when there is no usable
// world or record, or when the body can't be made; in the second case the old body is already gone
// and the wheels and parts are already filled from the new record.
bool CTankDynObject::SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* inst,
                           const CDynDataRecord& record) {
    using namespace tank_dyn_object;
    plat::PhysWorld* world =
        SetUpWorld(record, DYN_TANK, "tracked-vehicle", kCellWheelCount, kMaxWheels, kCellPartCount, kMaxParts);
    if (world == nullptr) {
        return false;
    }
    const int wheelsInRecord = record.I(kCellWheelCount);
    const int partsInRecord = record.I(kCellPartCount);
    DestroyBody();

    // 1. Track fields, mass, inertia box and centre of mass.
    trackDemand[0] = trackDemand[1] = 0.0f;
    trackSpeed[0] = trackSpeed[1] = 0.0f;
    ReadMassAndCentre(record, kCellMass, kCellInertiaBox, kCellCentreOfMass);
    const FVEC3 c{centreOfMass[0], centreOfMass[1], centreOfMass[2]};

    // 2. The main instance and the tracks, whose animation the tank drives itself.
    instance = inst;
    trackCycleLength = record.F(kCellCycleLength) * 0.01f;
    trackInstance[0] = record.Instance(kCellFirstTrack);
    trackInstance[1] = record.Instance(kCellSecondTrack);
    for (CEnvInstance* track : trackInstance) {
        if (track != nullptr) {
            track->SetAnimRunning(0);
            CopyStateFrom(track, instance);
        }
    }
    trackFrame[0] = trackFrame[1] = 0.0f;

    // 3. Wheels.
    SetNumWheels(wheelsInRecord);
    VehicleReadWheels(record, kCellWheels, 1, wheels.get(), wheelCount, this, instance);

    // 4. Moving parts.
    partCount = partsInRecord;
    for (int i = 0; i < partCount; ++i) {
        parts[i].Read(record, kCellParts + kDynPartCells * i, instance);
    }

    // 5-6. The body.
    if (!CreateBody(world)) {
        return false;
    }
    // No damping from the physics layer: the tank is slowed by contact friction, and its turning
    // is limited in Update.
    plat::PhysBodySetDamping(body, 0.0f, 0.0f);
    SetBoxMassAndInertia(body, mass, inertiaBox);
    PlaceBody(position, angles);

    // 7. Materials, contact parameters and callbacks.
    if (s_hullMaterial < 0 || s_wheelMaterial < 0 || s_hullGeneration != CDynamicsManager::WorldGeneration() ||
        s_wheelGeneration != CDynamicsManager::WorldGeneration()) {
        // The first tank in a world takes the numbers, and later tanks reuse them until the world
        // generation changes.
        CreateMaterials();
    }
    if (s_hullMaterial < 0 || s_wheelMaterial < 0) {
        DebugMessage("tank: no material left for the hull or the wheels; it collides as the default material");
    } else {
        const int ground = CDynamicsManager::kWorldMaterial;
        plat::PhysContactParams wheelGround;
        wheelGround.type = 2;
        // Ten times the mass is roughly the tank's weight, so mass 20 gives 200. The table is
        // shared by all tanks and holds the values of the last one set up; WheelContact and
        // HullContact then write friction from the mass of the tank actually touching.
        wheelGround.friction1 = wheelGround.friction2 = mass * 10.0f;
        wheelGround.softness = 0.001f;
        plat::PhysMaterialSetPairParams(world, s_wheelMaterial, ground, wheelGround);
        plat::PhysContactParams hullGround = wheelGround;
        // The hull keeps the wheels' contact type and friction but yields five times less, 0.0002
        // against 0.001.
        hullGround.softness = 0.0002f;
        plat::PhysMaterialSetPairParams(world, s_hullMaterial, ground, hullGround);
        plat::PhysMaterialSetContactCallback(world, s_wheelMaterial, ground, &CTankDynObject::WheelContact);
        plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, ground, &CTankDynObject::CrushPair);
        plat::PhysMaterialSetContactCallback(world, s_hullMaterial, ground, &CTankDynObject::HullContact);
        plat::PhysMaterialSetPairCallback(world, s_hullMaterial, ground, &CTankDynObject::CrushPair);
        const int simple = CSimpleDynObject::GetMaterial();
        if (simple >= 0) {
            plat::PhysMaterialSetPairCallback(world, s_hullMaterial, simple, &AcceptPairContacts);
            plat::PhysMaterialSetPairCallback(world, s_wheelMaterial, simple, &AcceptPairContacts);
        }
        const auto vehiclePair = &CDynamicsManager::DynObjectPairCallback;
        CDynamicsManager::InstallVehicleGroup(s_hullMaterial, s_wheelMaterial, CWheeledDynObject::ChassisMaterial(),
                                              CWheeledDynObject::WheelMaterial(), vehiclePair);
        // Trains get their own callback, because touching one has to mark the tank before the
        // usual pair handling runs.
        CDynamicsManager::InstallVehicleGroup(s_hullMaterial, s_wheelMaterial, CTrainDynObject::HullMaterial(),
                                              CTrainDynObject::WheelMaterial(), &CTankDynObject::TrainPair);
        CDynamicsManager::InstallVehicleGroup(s_hullMaterial, s_wheelMaterial, CHalfTrackDynObject::HullMaterial(),
                                              CHalfTrackDynObject::SteeredWheelMaterial(), vehiclePair);
        // Motorbikes and drivable planes join here as they land.
        CDynamicsManager::InstallVehicleGroup(s_hullMaterial, s_wheelMaterial, s_hullMaterial, s_wheelMaterial,
                                              vehiclePair);
    }
    // A missing material, -1, becomes 0 here, so the shapes can still be created.
    const int hullMaterial = std::max(s_hullMaterial, 0);
    const int wheelMaterial = std::max(s_wheelMaterial, 0);

    // 8. The hull.
    hullModel.CreateBox(body, hullMaterial, VehicleBodyAxes(record, kCellHullSize, 0.01f));
    hullModel.SetTransform(VehicleBodyAxes(record, kCellHullOffset, 0.01f));
    // The physics layer is given the address of this member, so the tank must stay where it is in
    // memory while the model lives. The last field is 0 for the hull, while a wheel stores its own
    // address there.
    hullContact = CDynModelOwner{instance, nullptr, body, 0};
    hullModel.SetUserData(&hullContact);
    hullModel.AddToSpace();

    // 9. The wheel spheres, apart from the hull and from each other.
    for (int i = 0; i < wheelCount; ++i) {
        Wheel& w = wheels[i];
        // A wheel without this flag gets no contact sphere, but PostStep still places and spins
        // it.
        if ((w.flags & kWheelHasSphere) == 0) {
            continue;
        }
        const int base = kCellWheels + kDynWheelCells * i;
        const float radius = record.F(base + 7) * 0.01f;
        // Written as a negation so that a radius that is not a number is refused too.
        if (!(radius > 0.0f)) {
            DebugMessage("tank: wheel %d has no collision radius; it takes no part in contacts", i);
            continue;
        }
        w.model.CreateSphere(body, wheelMaterial, radius);
        const FVEC3 extra = VehicleBodyAxes(record, base + 8, 0.01f);
        // Shapes are placed relative to the centre of mass, so it is taken off the wheel's
        // position. With wheel x 1.2, centre 0.2 and extra 0.1 the sphere sits at 1.1.
        w.model.SetTransform(FVEC3{w.position.x - c.x + extra.x, w.position.y - c.y + extra.y,
                                   w.position.z - c.z + extra.z});
        w.contact = CDynModelOwner{w.instance, nullptr, body, reinterpret_cast<uintptr_t>(&w)};
        w.model.SetUserData(&w.contact);
    }
    AddModelsToSpace();

    // 10. Awake, with the speed factors and every part closing.
    plat::PhysBodyEnable(body);
    PlaceBody(position, angles);
    // The tank starts with the unridden factor in force; the ridden one is only stored here.
    speedFactor = unriddenSpeedFactor = record.F(kCellSpeed);
    riddenSpeedFactor = record.F(kCellRiddenSpeed);
    for (int i = 0; i < partCount; ++i) {
        ClosePart(i);
    }
    m_flags |= kFlagEnabled;
    lastSteadyTime = Seconds();
    return true;
}

// The wheel spheres may overlap the hull box and each other, so these pairs are told to ignore one
// another, or the tank would push against itself. Starting j at i + 1 visits each wheel pair once:
// three wheels give 0-1, 0-2 and 1-2.
void CTankDynObject::AddModelsToSpace() {
    hullModel.AddToSpace();
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].model.GetModel() != nullptr) {
            wheels[i].model.AddToSpace();
            hullModel.IgnoreCollisionWith(&wheels[i].model);
        }
    }
    for (int i = 0; i < wheelCount; ++i) {
        for (int j = i + 1; j < wheelCount; ++j) {
            wheels[i].model.IgnoreCollisionWith(&wheels[j].model);
        }
    }
}

// The demand is scaled when it is given, so a later change of speedFactor leaves the stored value
// alone. With a factor of 8, a control of 0.5 is stored as 4 m/s.
void CTankDynObject::SetTrackDemand(float first, float second) {
    trackDemand[0] = Finite(first, "the first track demand") * speedFactor;
    trackDemand[1] = Finite(second, "the second track demand") * speedFactor;
}

void CTankDynObject::GetVelocityState(FVEC3& linear, FVEC3& angular, float& first, float& second) const {
    GetLinearVelocity(linear);
    GetAngularVelocity(angular);
    first = trackSpeed[0];
    second = trackSpeed[1];
}

// Only the speeds are restored, not the demands. The next Update pulls the tracks towards whatever
// demand is stored, so the caller has to set that as well.
void CTankDynObject::SetVelocityState(const FVEC3& linear, const FVEC3& angular, float first, float second) {
    trackSpeed[0] = Finite(first, "the saved first track speed");
    trackSpeed[1] = Finite(second, "the saved second track speed");
    SetBodyVelocities(linear, angular);
}

void CTankDynObject::UpdateModelsInSpace() {
    hullModel.UpdateInSpace();
}

void CTankDynObject::MoveTo(const FVEC3& position, const FVEC3& angles) {
    if (body == nullptr) {
        return;
    }
    PlaceBody(position, angles);
    FinishMove(position, wheels.get(), wheelCount);
}

// Needs a live body. The contact record is rebuilt because it still holds the old instance; its
// body is now null, so HullContact finds the tank through the model instead. Each call halves the
// mass again, 20 to 10 to 5, so it should run once per wreck.
void CTankDynObject::SetWrecked() {
    hullContact = CDynModelOwner{instance, nullptr, nullptr, 0};
    hullModel.SetUserData(&hullContact);
    mass *= 0.5f;
    m_flags |= kFlagWrecked;
    SetBoxMassAndInertia(body, mass, inertiaBox);
}

void CTankDynObject::ClosePart(int index) {
    if (index < 0 || index >= partCount) {
        return;
    }
    parts[index].target = 0;
    // A moving part also makes PostStep wake a sleeping body, so the swing is shown on a parked
    // tank.
    parts[index].moving = 1;
}

void CTankDynObject::MoveParts(float dt) {
    for (int i = 0; i < partCount; ++i) {
        parts[i].Move(dt);
    }
}

void CTankDynObject::Update(float dt) {
    using namespace tank_dyn_object;
    if ((m_flags & kFlagEnabled) == 0 || body == nullptr) {
        // Keeping the time fresh while the tank is disabled stops that pause from counting as a
        // fall afterwards.
        lastSteadyTime = Seconds();
        return;
    }
    MoveParts(dt);
    for (int t = 0; t < 2; ++t) {
        // With demand 4, speed 0 and dt 0.02 the speed becomes 4 * 0.02 * 3 = 0.24. A gap under
        // 0.01 snaps shut, so a stopping track reaches exactly 0 and the wake test below can let
        // the body sleep. A dt above a third of a second would overshoot the demand.
        const float gap = trackDemand[t] - trackSpeed[t];
        trackSpeed[t] = std::fabs(gap) < 0.01f ? trackDemand[t] : trackSpeed[t] + gap * dt * kTrackRate;
    }
    // A sleeping body would not react to its turning tracks, so any track speed other than 0 wakes
    // it.
    if ((trackSpeed[0] != 0.0f || trackSpeed[1] != 0.0f) && !plat::PhysBodyIsEnabled(body)) {
        plat::PhysBodyEnable(body);
    }
    const plat::PhysVec3 w = plat::PhysBodyGetAngularVelocity(body);
    const float spin = Length(w);
    // Caps the turning rate at 1 and keeps its axis: (0, 2, 0) becomes (0, 1, 0).
    if (spin > 1.0f) {
        plat::PhysBodySetAngularVelocity(body, plat::PhysVec3{w.x / spin, w.y / spin, w.z / spin});
    }
    if (plat::PhysBodyGetLinearVelocity(body).y > kFallingSpeed) {
        lastSteadyTime = Seconds();
    }
}

void CTankDynObject::PostStep(float dt) {
    if ((m_flags & kFlagDisabled) != 0 || body == nullptr || g_pDynamicsManager == nullptr) {
        return;
    }
    if (!plat::PhysBodyIsEnabled(body)) {
        for (int i = 0; i < partCount; ++i) {
            if (parts[i].moving != 0) {
                plat::PhysBodyEnable(body);
                break;
            }
        }
    }
    const bool awake = plat::PhysBodyIsEnabled(body);
    // The flag allows a pass after the body has fallen asleep, so its final resting pose reaches
    // the models.
    if (awake || (m_flags & kFlagWasAwake) != 0) {
        // 1-2. The main instance and the zone it is now in.
        float bodyTransform[16];
        plat::PhysBodyGetTransform(body, bodyTransform);
        // The main instance goes first, because the zone it ends up in is passed on to the tracks
        // and wheels.
        CEnvInstance* zone = VehiclePoseMainInstance(instance, bodyTransform, centreOfMass, hullContact);

        // 3. The tracks take the main instance's place and run their frames by the track speed.
        for (int t = 0; t < 2; ++t) {
            RunTrackInstance(trackInstance[t], zone, trackFrame[t], trackSpeed[t], trackCycleLength, dt);
        }

        // 4. The wheels spin by their track's speed.
        for (int i = 0; i < wheelCount; ++i) {
            Wheel& w = wheels[i];
            w.contact.secondInstance = zone;
            // The visible spin goes by its own flag; WheelContact picks the track by
            // kWheelSecondTrack, so the record has to set both consistently.
            const float v = (w.flags & kWheelSpinsWithFirst) != 0 ? trackSpeed[0] : trackSpeed[1];
            if (w.radius > 0.0f) {
                // This is the rolled angle in quarter turns. At 4 m/s, dt 0.02 and radius 0.4 the
                // wheel rolls 0.08 m, which is 0.2 radians or about 0.127 of a quarter turn. A
                // radius of 0 is skipped to avoid dividing by it.
                w.spin -= dt * 2.0f * v / (w.radius * tank_dyn_object::kPi);
            }
            PlaceBodyWheel(w.instance, w.spin, w.position, zone, bodyTransform);
        }

        // 5. The moving parts turn about their axes.
        for (int i = 0; i < partCount; ++i) {
            float local[16];
            parts[i].LocalMatrix(centreOfMass, local);
            VehiclePlaceOnBody(parts[i].instance, local, bodyTransform);
        }
    }
    NoteWhetherAwake();
}

void CTankDynObject::RemoveModelsFromSpace() {
    hullModel.RemoveFromSpace();
    for (int i = 0; i < wheelCount; ++i) {
        wheels[i].model.RemoveFromSpace();
    }
}

// Speeds under 2 do no damage, and the result is either 0 or between 1 and 100. Mass 10 at speed 3
// gives 90; at speed 4 the 120 is cut to 100.
float CTankDynObject::GetImpactDamage(float speed) {
    if (speed < 2.0f) {
        speed = 0.0f;
    }
    const float value = mass * speed * 3.0f;
    if (value < 1.0f) {
        return 0.0f;
    }
    return std::min(value, 100.0f);
}

// Returns the number of wheels even for a null model; the hull is not counted.
int CTankDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    if (model != nullptr) {
        model->IgnoreCollisionWith(&hullModel);
        for (int i = 0; i < wheelCount; ++i) {
            model->IgnoreCollisionWith(&wheels[i].model);
        }
    }
    return wheelCount;
}

float CTankDynObject::WheelFriction(float normalUp, float bodyUp, float massValue, bool touchedTrain) {
    if (touchedTrain) {
        return 10.0f;
    }
    // The worse of the two slopes decides, so steep ground or a tilted tank is enough to lose
    // grip. There is none from 45 degrees on, full grip below about 32, and a straight ramp
    // between: at 0.7778 with mass 20 the friction is about 100 of the full 200.
    const float s = std::min(normalUp, bodyUp);
    if (s <= 0.707107f) {
        return 0.0f;
    }
    if (s < 0.848528f) {
        return (s - 0.707107f) * 7.07107f * massValue * 10.0f;
    }
    return massValue * 10.0f;
}

float CTankDynObject::HullFriction(float normalY, float massValue, bool wrecked, bool touchedTrain) {
    if (touchedTrain) {
        return 10.0f;
    }
    float a;
    if (wrecked) {
        a = 0.01f;
    } else if (normalY > 0.353553f) {
        // Ground under the hull: the tracks carry it, the belly slides.
        a = 0.0001f;
    } else {
        // Walls and overhangs: a vertical wall, normal 0, gives the full factor, so mass 20
        // reaches 200 and is cut to 100 below. A normal of -0.9 gives 0.1 and a friction of 20.
        a = std::max(1.0f - std::fabs(normalY), 0.0001f);
    }
    return std::min(a * massValue * 10.0f, 100.0f);
}

// Slows both tracks as their speeds differ. With factor 8 and tracks at 4 and -4, the loss is 8 *
// 0.75 / 16 = 0.375, so 4 becomes 2.5; equal tracks lose nothing. A factor of 0 returns early to
// avoid dividing by it.
float CTankDynObject::TrackSurfaceVelocity(float trackSpeedValue, float first, float second, float factor) {
    if (factor == 0.0f) {
        return trackSpeedValue;
    }
    return trackSpeedValue * (1.0f - std::fabs(second - first) * 0.75f / (2.0f * factor));
}

// The sharper the turn, the more the wheels may slide sideways, as a tracked vehicle must to turn.
// Tracks at 4 and -4 give 0.08.
float CTankDynObject::TrackSecondarySlip(float first, float second) { return std::fabs(second - first) * 0.01f; }

// The cast holds only because ObjectOfBody is asked for the tank's own tag.
CTankDynObject* CTankDynObject::TankOfBody(plat::PhysBody* body) {
    return static_cast<CTankDynObject*>(ObjectOfBody(body, "TNKD"));
}

// Returning 0 drops the contact and 1 keeps it. If no live wheel is found, the contact stays with
// the parameters it came with.
int CTankDynObject::WheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    if (DropsWheelContact(contact)) {
        return 0;
    }
    const Wheel* wheel = LiveContactWheel<Wheel>(pair);
    if (wheel == nullptr) {
        return 1;
    }
    const CTankDynObject* tank = wheel->owner;
    // Filled by SetRollingDirection, which must therefore run before frame[5], the upward part of
    // the body's up axis, is read for the friction.
    float frame[16];
    // The layer's normal points out of the ground; the track runs across it and the axle.
    SetRollingDirection(tank->body, contact, frame);
    const FVEC3 n = GameVec(contact.normal);
    const float friction =
        WheelFriction(n.y, frame[5], tank->mass, (tank->m_flags & kFlagTouchedTrain) != 0);
    const float first = tank->trackSpeed[0];
    const float second = tank->trackSpeed[1];
    const float v = (wheel->flags & kWheelSecondTrack) != 0 ? second : first;
    contact.params.type = 2;
    contact.params.friction1 = contact.params.friction2 = friction;
    contact.params.surfaceVelocity1 = TrackSurfaceVelocity(v, first, second, tank->speedFactor);
    contact.params.surfaceVelocity2 = 0.0f;
    contact.params.slip1 = 0.0f;
    contact.params.slip2 = TrackSecondarySlip(first, second);
    if (tank->IsAwake() != 0) {
        // The faster track at 1 m/s or more; with both tracks alike the body must move as fast.
        bool fast = std::max(std::fabs(first), std::fabs(second)) >= 1.0f;
        // Equal tracks at 4 m/s against a wall, with the body at 0.2, do not count as fast, while
        // tracks at 4 and 3 do, whatever the body's speed.
        if (fast && first == second) {
            fast = tank_dyn_object::Length(plat::PhysBodyGetLinearVelocity(tank->body)) >= 1.0f;
        }
        tank_dyn_object::Dust().Raise(wheel->instance, contact, fast);
    }
    return 1;
}

int CTankDynObject::HullContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    const CTankDynObject* tank = nullptr;
    // The body in the contact record is tried first, then the model's own body, which is what
    // finds a wreck. Only friction is changed here; the other parameters stay as the material pair
    // set them.
    if (const auto* owner = static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(pair.first))) {
        tank = TankOfBody(owner->body);
    }
    if (tank == nullptr) {
        tank = TankOfBody(plat::PhysModelGetBody(pair.first));
    }
    if (tank == nullptr) {
        return 1;
    }
    const float friction = HullFriction(contact.normal.y, tank->mass, (tank->m_flags & kFlagWrecked) != 0,
                                        (tank->m_flags & kFlagTouchedTrain) != 0);
    contact.params.friction1 = contact.params.friction2 = friction;
    return 1;
}

int CTankDynObject::CrushPair(plat::PhysPairResult& result) {
    CTankDynObject* tank = TankOfBody(result.body1);
    if (result.keptCount <= 0 || !result.touch || tank == nullptr || tank->body == nullptr) {
        return 1;
    }
    // The mean of the two demands is added to the body's speed, so a tank stalled against an
    // obstacle can still crush it. Body speed 3 with demands 4 and -2 gives 3 + 3 = 6.
    const float speed = tank_dyn_object::Length(plat::PhysBodyGetLinearVelocity(tank->body)) +
                        (std::fabs(tank->trackDemand[0]) + std::fabs(tank->trackDemand[1])) * 0.5f;
    const float impact = tank->GetImpactDamage(speed);
    if (!(impact > 0.0f)) {
        return 1;
    }
    // Update renews the time in each call unless the tank is dropping fast, so more than a second
    // without renewal means a long fall.
    const bool falling = tank_dyn_object::Seconds() - tank->lastSteadyTime > 1.0f;
    return VehicleCrushContacts(result, impact, tank->instance, falling, 500.0f);
}

int CTankDynObject::TrainPair(plat::PhysPairResult& result) {
    if (result.keptCount > 0 || result.generatedCount > 0) {
        // The tank may be on either side of the pair, so both bodies are checked. Once the flag is
        // set, WheelFriction and HullFriction return a flat 10 whatever the mass or slope.
        for (plat::PhysBody* side : {result.body1, result.body2}) {
            if (CTankDynObject* tank = TankOfBody(side)) {
                tank->m_flags |= kFlagTouchedTrain;
            }
        }
    }
    return CDynamicsManager::DynObjectPairCallback(result);
}
