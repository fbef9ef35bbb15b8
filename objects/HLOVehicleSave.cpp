// The vehicle's part of its save record (268 bytes after the common and unit parts): the seat
// occupants by identifier, the vehicle's own words, and the physics object's motion, orientation
// and awake state, which a restore hands back to the object at the instance's restored place.
// The turrets' angles and the burning, which the record has no room for, travel in a chunk of
// their own at the end of the save chain (the end of this file).
#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOVehicleSave.h"
#include "shell/SaveState.h"
#include "world/EnvInstance.h"

namespace hlovehiclesave {

// The physics object's state as the save record keeps it.
struct KindState {
    FVEC3 linear;
    FVEC3 angular;
    float speeds[2] = {};
    plat::PhysQuat q{};
    int32_t awake = 0;
    int32_t active = 0;
};

// Searches the angles whose read-back (`apply` sets them and returns what is read back) equals
// `wanted`, starting from `wanted` itself; leaves the last angles tried set. Each component
// moves by its wrapped error times a scale that halves when the error changes sign, and by one
// unit of the last place once the error is below that.
template <typename Apply>
void MatchReadBack(const FVEC3& wanted, Apply apply)
{
    FVEC3 angles = wanted;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float lastError[3] = {0.0f, 0.0f, 0.0f};
    for (int step = 0; step < 200; ++step) {
        const FVEC3 got = apply(angles);
        if (got.x == wanted.x && got.y == wanted.y && got.z == wanted.z) return;
        float* a[] = {&angles.x, &angles.y, &angles.z};
        const float g[] = {got.x, got.y, got.z};
        const float w[] = {wanted.x, wanted.y, wanted.z};
        for (int k = 0; k < 3; ++k) {
            if (g[k] == w[k]) continue;
            const float error = std::remainder(w[k] - g[k], 360.0f);
            if (!std::isfinite(error)) return;
            if (lastError[k] != 0.0f && (error > 0.0f) != (lastError[k] > 0.0f)) scale[k] = std::max(scale[k] * 0.5f, 1e-6f);
            lastError[k] = error;
            const float moved = *a[k] + error * scale[k];
            *a[k] = moved != *a[k] ? moved : std::nextafter(*a[k], error > 0.0f ? 1e9f : -1e9f);
        }
    }
}

const HLOSaveField kVehicleFields[] = {
    {"Seat0", 'i'},          {"Seat1", 'i'},          {"Seat2", 'i'},          {"Seat3", 'i'},
    {"Seat4", 'i'},          {"Seat5", 'i'},          {"Seat6", 'i'},          {"Seat7", 'i'},
    {"VehicleAction", 'i'},  {"VehicleFlags", 'x'},   {"DestroyedTime", 'i'},  {"DamageLevels", 'x'},
    {"FireTarget", 'i'},     {"FireWeaponIndex", 'x'}, {"Throttle", 'f'},      {"MaxThrottle", 'f'},
    {"FreeThrottle", 'f'},   {"ConvoyGap", 'f'},      {"TurnSpeed", 'f'},      {"StateStartSpeed", 'f'},
    {"SoundRange", 'f'},     {"AverageSpeed", 'f'},   {"SpeedSample0", 'f'},   {"SpeedSample1", 'f'},
    {"SpeedSample2", 'f'},   {"SpeedSample3", 'f'},   {"SpeedSample4", 'f'},   {"SpeedSample5", 'f'},
    {"SpeedSample6", 'f'},   {"SpeedSample7", 'f'},   {"HeadingChange", 'f'},  {"LastHeading", 'f'},
    {"CameraOffsetX", 'f'},  {"CameraOffsetY", 'f'},  {"CameraOffsetZ", 'f'},  {"CameraTargetX", 'f'},
    {"CameraTargetY", 'f'},  {"CameraTargetZ", 'f'},  {"HeliClearance", 'f'},  {"BikeDivisorA", 'f'},
    {"BikeDivisorB", 'f'},   {"BikeDeadZone", 'f'},   {"GunInterval", 'f'},    {"GunCountdown", 'f'},
    {"ConvoyAhead", 'i'},    {"ConvoyBehind", 'i'},   {"EngineSilenced", 'i'}, {"StateStartTime", 'i'},
    {"TankTurnMode", 'i'},   {"HeliRoutePoint", 'i'}, {"CameraMode", 'i'},     {"SpeedSampleSlot", 'i'},
    {"LinearX", 'f'},        {"LinearY", 'f'},        {"LinearZ", 'f'},        {"AngularX", 'f'},
    {"AngularY", 'f'},       {"AngularZ", 'f'},       {"KindSpeed0", 'f'},     {"KindSpeed1", 'f'},
    {"OrientationW", 'f'},   {"OrientationX", 'f'},   {"OrientationY", 'f'},   {"OrientationZ", 'f'},
    {"Awake", 'i'},          {"DynamicsActive", 'i'}, {"MovementState", 'i'},
};
static_assert(sizeof kVehicleFields / sizeof kVehicleFields[0] * 4 == kVehicleSaveSize, "the vehicle part is 67 words");

// The unit part's fields followed by the vehicle's.
const HLOSaveField* AllFields(int32_t* count)
{
    static HLOSaveField fields[kUnitSaveSize / 4 + kVehicleSaveSize / 4];
    static bool made = false;
    if (!made) {
        int32_t unitCount = 0;
        const HLOSaveField* unit = CHLOUnit::SaveFields(&unitCount);
        for (int32_t i = 0; i < unitCount; ++i) fields[i] = unit[i];
        for (int32_t i = 0; i < kVehicleSaveSize / 4; ++i) fields[unitCount + i] = kVehicleFields[i];
        made = true;
    }
    *count = kUnitSaveSize / 4 + kVehicleSaveSize / 4;
    return fields;
}

// The vector turned by the unit quaternion.
FVEC3 Rotate(const plat::PhysQuat& q, const FVEC3& v)
{
    const FVEC3 u{q.x, q.y, q.z};
    const FVEC3 t = Vec3Scale(Vec3Cross(u, v), 2.0f);
    return Vec3Add(Vec3Add(v, Vec3Scale(t, q.w)), Vec3Cross(u, t));
}

CHLO* FindObject(int32_t id) { return g_pHLOManager != nullptr && id != -1 ? g_pHLOManager->GetHLO(id) : nullptr; }

}  // namespace hlovehiclesave

const HLOKindEntry& CHLOVehicle::KindEntry()
{
    static HLOKindEntry entry;
    if (entry.construct == nullptr) {
        entry.className = "CHLOVehicle";
        entry.construct = [](const _HLODEF& def, const StatHead* stat) -> CHLO* { return new CHLOVehicle(def, stat); };
        entry.save = &CHLOVehicle::SaveKind;
        entry.restore = &CHLOVehicle::RestoreKind;
        entry.saveFields = hlovehiclesave::AllFields(&entry.saveFieldCount);
    }
    return entry;
}

bool CHLOVehicle::SaveKind(const CHLO* hlo, ByteWriter& out)
{
    const auto* vehicle = dynamic_cast<const CHLOVehicle*>(hlo);
    if (vehicle == nullptr) {
        // A vehicle-type object of another kind (a plain one) saves its unit part and zeros.
        if (hlo != nullptr && hlo->IsUnit()) static_cast<const CHLOUnit*>(hlo)->SaveUnit(out);
        else out.Zeros(kUnitSaveSize);
        return out.Zeros(kVehicleSaveSize) && out.Ok();
    }
    vehicle->SaveUnit(out);
    vehicle->SaveVehicle(out);
    return out.Ok();
}

void CHLOVehicle::RestoreKind(CHLO* hlo, ByteReader& in)
{
    auto* vehicle = dynamic_cast<CHLOVehicle*>(hlo);
    if (vehicle == nullptr) return;
    vehicle->RestoreUnit(in);
    vehicle->RestoreVehicle(in);
    // A vehicle saved destroyed is its wreck again (quietly: the blast and the crew's fate are
    // in the save already); the load restarts the wreck's smoke and fire for their time left.
    if (in.Ok() && vehicle->Life <= 0.0f && vehicle->IsBurning() == 0 && vehicle->WreckModel != nullptr &&
        vehicle->WreckShown == 0)
        vehicle->Destroy(1, 1.0f, 1);
}

void CHLOVehicle::SaveVehicle(ByteWriter& out) const
{
    using namespace hlovehiclesave;
    for (int32_t seat = 0; seat < kVehicleMaxCrew; ++seat) out.I32(IdOf(GetCrew(seat)));
    out.I32(VehicleAction);
    out.U32(VehicleFlags);
    out.U32(DestroyedTime);
    for (uint8_t level : DamageLevels) out.U8(level);
    out.I32(IdOf(FireTarget));
    out.U8(static_cast<uint8_t>(FireWeaponIndex));
    out.Zeros(3);
    for (float v : {Throttle, MaxThrottle, FreeThrottle, ConvoyGap, TurnSpeed, StateStartSpeed, SoundRange, AverageSpeed})
        out.F32(v);
    for (float v : SpeedSamples) out.F32(v);
    for (float v : {HeadingChange, LastHeading, CameraOffset.x, CameraOffset.y, CameraOffset.z, CameraTarget.x,
                    CameraTarget.y, CameraTarget.z, HeliGroundClearance, BikeCorrectionDivisorA, BikeCorrectionDivisorB,
                    BikeCorrectionDeadZone, GunInterval, GunCountdown})
        out.F32(v);
    out.I32(IdOf(ConvoyAhead));
    out.I32(IdOf(ConvoyBehind));
    out.I32(EngineSilenced);
    out.U32(StateStartTime);
    out.I32(TankTurnMode);
    out.I32(HeliClearanceRoutePoint);
    out.I32(CameraMode);
    out.U32(SpeedSampleSlot);

    KindState s;
    if (m_restored.valid) {
        // Not stepped since the restore: the values it was given, not the kit's renormalised ones.
        s.linear = m_restored.linear;
        s.angular = m_restored.angular;
        s.speeds[0] = m_restored.speeds[0];
        s.speeds[1] = m_restored.speeds[1];
        s.q = plat::PhysQuat{m_restored.q[0], m_restored.q[1], m_restored.q[2], m_restored.q[3]};
        s.awake = m_restored.awake;
    } else if (Dynamics != nullptr) {
        switch (Propulsion) {
        case PROP_WHEELS:
        case PROP_TRUCK: {
            const auto* car = static_cast<const CWheeledDynObject*>(Dynamics);
            car->GetMotion(s.linear, s.angular, s.speeds[0]);
            car->GetOrientation(s.q.w, s.q.x, s.q.y, s.q.z);
            s.awake = car->IsAwake();
            break;
        }
        case PROP_TRACKS: {
            const auto* tank = static_cast<const CTankDynObject*>(Dynamics);
            tank->GetVelocityState(s.linear, s.angular, s.speeds[0], s.speeds[1]);
            s.q = tank->GetOrientation();
            s.awake = tank->IsAwake();
            break;
        }
        case PROP_HALFTRACKS: {
            const auto* half = static_cast<const CHalfTrackDynObject*>(Dynamics);
            half->GetVelocityState(s.linear, s.angular, s.speeds[0]);
            s.q = half->GetOrientation();
            s.awake = half->IsAwake();
            break;
        }
        case PROP_TRAIN:
        case PROP_TROLLY: {
            const auto* train = static_cast<const CTrainDynObject*>(Dynamics);
            train->GetVelocityState(s.linear, s.angular, s.speeds[0]);
            s.q = train->GetOrientation();
            s.awake = train->IsAwake();
            break;
        }
        case PROP_DRIVABLEPLANE: {
            const auto* plane = static_cast<const CDrivablePlaneDynObject*>(Dynamics);
            plane->GetVelocityState(s.linear, s.angular);
            s.q = plane->GetOrientation();
            s.awake = plane->IsAwake();
            break;
        }
        case PROP_BIKE: {
            const auto* bike = static_cast<const CBikeDynObject*>(Dynamics);
            bike->GetMotion(s.linear, s.angular, s.speeds[0]);
            s.q = bike->GetOrientation();
            s.awake = bike->IsAwake();
            break;
        }
        case PROP_CHINOOK:
        case PROP_APACHE: {
            const auto* heli = static_cast<const CHeliDynObject*>(Dynamics);
            s.speeds[0] = heli->GetSpeed();
            s.speeds[1] = heli->GetClimbSpeed();
            s.linear = heli->GetPosition();
            s.angular = heli->GetAngles();
            s.awake = 1;
            break;
        }
        case PROP_AIRPLANE: {
            const auto* plane = static_cast<const CPlaneDynObject*>(Dynamics);
            s.speeds[0] = plane->GetSpeed();
            s.speeds[1] = plane->GetClimbSpeed();
            s.linear = plane->GetPosition();
            s.angular = plane->GetAngles();
            s.awake = 1;
            break;
        }
        default: break;
        }
    }
    for (float v : {s.linear.x, s.linear.y, s.linear.z, s.angular.x, s.angular.y, s.angular.z, s.speeds[0], s.speeds[1],
                    s.q.w, s.q.x, s.q.y, s.q.z})
        out.F32(v);
    out.I32(s.awake);
    out.I32(DynamicsActive);
    out.I32(MovementState);
}

void CHLOVehicle::RestoreVehicle(ByteReader& in)
{
    using namespace hlovehiclesave;
    if (!in.CanRead(1, kVehicleSaveSize)) return;
    int32_t seats[kVehicleMaxCrew];
    for (int32_t& id : seats) id = in.I32();
    // The crew the level start seated leaves; the saved crew sits down again in its seats.
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        if (Crew[seat] != nullptr && SeatedUnits[seat] == Crew[seat]) SeatCrewMember(Crew[seat], kCrewRoleNotAboard, 0, 0);
        ClearSeat(seat);
    }
    for (int32_t seat = 0; seat < kVehicleMaxCrew; ++seat) {
        if (seats[seat] == -1) continue;
        CHLO* occupant = FindObject(seats[seat]);
        if (occupant == nullptr || !occupant->IsUnit() || occupant == this || seat >= GetCrewSize() ||
            GetCrewIndex(static_cast<CHLOUnit*>(occupant)) >= 0) {
            DebugMessage("CHLOVehicle: the saved occupant %d of seat %d is not a unit of this level; the seat stays free",
                         seats[seat], seat);
            continue;
        }
        auto* unit = static_cast<CHLOUnit*>(occupant);
        Crew[seat] = unit;
        SeatCrewMember(unit, RoleOfSeat(seat), seat, 0);
        if (auto* grunt = dynamic_cast<CHLOGrunt*>(unit)) grunt->Vehicle = this;
    }
    UpdateForceTarget();
    VehicleAction = in.I32();
    if (VehicleAction < VA_HOLD_POSITION || VehicleAction > VA_FOLLOW_ROUTE) VehicleAction = VA_HOLD_POSITION;
    VehicleFlags = in.U32();
    DestroyedTime = in.U32();
    for (uint8_t& level : DamageLevels) level = in.U8();
    FireTarget = FindObject(in.I32());
    FireWeaponIndex = static_cast<int8_t>(in.U8());
    in.Skip(3);
    for (float* v : {&Throttle, &MaxThrottle, &FreeThrottle, &ConvoyGap, &TurnSpeed, &StateStartSpeed, &SoundRange,
                     &AverageSpeed})
        *v = in.F32();
    for (float& v : SpeedSamples) v = in.F32();
    for (float* v : {&HeadingChange, &LastHeading, &CameraOffset.x, &CameraOffset.y, &CameraOffset.z, &CameraTarget.x,
                     &CameraTarget.y, &CameraTarget.z, &HeliGroundClearance, &BikeCorrectionDivisorA,
                     &BikeCorrectionDivisorB, &BikeCorrectionDeadZone, &GunInterval, &GunCountdown})
        *v = in.F32();
    CHLO* ahead = FindObject(in.I32());
    CHLO* behind = FindObject(in.I32());
    ConvoyAhead = dynamic_cast<CHLOVehicle*>(ahead);
    ConvoyBehind = dynamic_cast<CHLOVehicle*>(behind);
    EngineSilenced = in.I32();
    StateStartTime = in.U32();
    TankTurnMode = in.I32();
    HeliClearanceRoutePoint = in.I32();
    CameraMode = in.I32();
    SpeedSampleSlot = in.U32() % kVehicleSpeedSamples;
    KindState s;
    for (float* v : {&s.linear.x, &s.linear.y, &s.linear.z, &s.angular.x, &s.angular.y, &s.angular.z, &s.speeds[0],
                     &s.speeds[1], &s.q.w, &s.q.x, &s.q.y, &s.q.z})
        *v = in.F32();
    s.awake = in.I32();
    s.active = in.I32();
    const int32_t state = in.I32();
    if (state >= -1 && state < kVehicleStateCount) {
        // The state's animation plays again (a goat saved walking walks on its walk); its saved
        // start time, speeds and turn speed stay as read.
        MovementState = state;
        PlayStateAnimation(state);
    } else {
        DebugMessage("CHLOVehicle restore: movement state %d is not a state; the state is kept", state);
    }
    if (!in.Ok() || Dynamics == nullptr || Instance == nullptr) return;
    m_restored.valid = true;
    m_restored.linear = s.linear;
    m_restored.angular = s.angular;
    m_restored.speeds[0] = s.speeds[0];
    m_restored.speeds[1] = s.speeds[1];
    m_restored.q[0] = s.q.w, m_restored.q[1] = s.q.x, m_restored.q[2] = s.q.y, m_restored.q[3] = s.q.z;
    m_restored.awake = s.awake;
    FVEC3 position, rotation;
    Instance->GetPosition(position);
    GetRotation(&rotation);
    // The angles as the common part set them (read back from the matrix they differ in the last bits).
    const bool turned = (Instance->stateFlags & INSTS_TURNED) != 0;
    // A model the world placed turned under a vehicle that is not (one of skeleton-kind nodes)
    // holds the angles half round from what it reads: the reading is what was saved.
    const FVEC3 savedAngles = turned && (Flags & HLOF_TURNED) == 0 ? rotation : Instance->rotation;
    RestorePhysics(s.linear, s.angular, s.speeds, s.q, s.awake, position, rotation);
    // An asleep body has handed its pose to the instance already: it does not hand it again at
    // its first step (the instance keeps the saved angles below).
    constexpr uint32_t kWasAwake = 0x4;
    if (s.awake == 0 && !IsFlying()) Dynamics->SetFlags(Dynamics->GetFlags() & ~kWasAwake);
    // The instance keeps its restored place exactly (the physics placing it again would move
    // the last bits).
    Instance->SetPosition(position, 1);
    // Angles read back from the matrix they build differ from them: the heading is read from a
    // point one unit ahead less the instance's place, so far from the origin it comes back in
    // steps of some thousandths of a degree. The angles set are searched, each by the error left
    // in its read-back (the step halved whenever the error changes sign, down to single units
    // of the last place), until they read back as saved, so that a second save repeats the first.
    hlovehiclesave::MatchReadBack(savedAngles, [&](const FVEC3& angles) {
        if (turned) Instance->SetRotationTurned(angles);
        else Instance->SetRotation(angles);
        FVEC3 got;
        GetRotation(&got);
        return got;
    });
}

void CHLOVehicle::RestorePhysics(const FVEC3& linear, const FVEC3& angular, const float speeds[2],
                                 const plat::PhysQuat& q, int32_t awake, const FVEC3& position, const FVEC3& rotation)
{
    hlovehiclesave::KindState s;
    s.linear = linear;
    s.angular = angular;
    s.speeds[0] = speeds[0];
    s.speeds[1] = speeds[1];
    s.q = q;
    s.awake = awake;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: {
        auto* car = static_cast<CWheeledDynObject*>(Dynamics);
        car->SetPlacement(position, rotation);
        car->SetOrientation(s.q.w, s.q.x, s.q.y, s.q.z);
        car->SetMotion(s.linear, s.angular, s.speeds[0]);
        car->Freeze(s.awake);
        break;
    }
    case PROP_TRACKS: {
        auto* tank = static_cast<CTankDynObject*>(Dynamics);
        tank->MoveTo(position, rotation);
        tank->SetOrientation(s.q);
        tank->SetVelocityState(s.linear, s.angular, s.speeds[0], s.speeds[1]);
        tank->RestoreAwake(s.awake);
        break;
    }
    case PROP_HALFTRACKS: {
        auto* half = static_cast<CHalfTrackDynObject*>(Dynamics);
        half->MoveTo(position, rotation);
        half->SetOrientation(s.q);
        half->SetVelocityState(s.linear, s.angular, s.speeds[0]);
        half->RestoreAwake(s.awake);
        break;
    }
    case PROP_TRAIN:
    case PROP_TROLLY: {
        auto* train = static_cast<CTrainDynObject*>(Dynamics);
        train->MoveTo(position, rotation);
        train->SetOrientation(s.q);
        train->SetVelocityState(s.linear, s.angular, s.speeds[0]);
        train->RestoreAwake(s.awake);
        break;
    }
    case PROP_DRIVABLEPLANE: {
        auto* plane = static_cast<CDrivablePlaneDynObject*>(Dynamics);
        plane->MoveTo(position, rotation);
        plane->SetOrientation(s.q);
        plane->SetVelocityState(s.linear, s.angular);
        plane->RestoreAwake(s.awake);
        break;
    }
    case PROP_BIKE: {
        auto* bike = static_cast<CBikeDynObject*>(Dynamics);
        bike->SetPlacement(position, rotation, 0);
        bike->SetOrientation(s.q);
        // The body's centre lies off the instance's origin by its centre of mass turned as it
        // lies (a fallen bike's is not above the origin).
        if (plat::PhysBody* body = bike->GetBody()) {
            const float* c = bike->GetCentreOfMass();
            const FVEC3 off = hlovehiclesave::Rotate(s.q, FVEC3{c[0], c[1], c[2]});
            plat::PhysBodySetPosition(body, plat::PhysVec3{position.x * 0.01f + off.x, position.y * 0.01f + off.y,
                                                           position.z * 0.01f + off.z});
        }
        bike->SetMotion(s.linear, s.angular, s.speeds[0]);
        bike->Freeze(s.awake);
        break;
    }
    case PROP_CHINOOK:
    case PROP_APACHE: {
        auto* heli = static_cast<CHeliDynObject*>(Dynamics);
        heli->SetPosition(s.linear);
        heli->SetAngles(s.angular);
        heli->SetSpeed(s.speeds[0], 1);
        heli->SetClimb(s.speeds[1], 1);
        break;
    }
    case PROP_AIRPLANE: {
        auto* plane = static_cast<CPlaneDynObject*>(Dynamics);
        plane->SetPosition(s.linear);
        plane->SetAngles(s.angular);
        plane->SetSpeed(s.speeds[0], 1);
        plane->SetClimb(s.speeds[1], 1);
        break;
    }
    default: break;
    }
}

// ---- The vehicles' turrets and burning chunk ----

namespace vehicleturretburn {

constexpr int kEntries = CNodeOverrideList::kMaxEntries;
// Turret angles stay within a turn either way (the controller and the aim keep them there).
constexpr float kMostDegrees = 360.0f;

struct Record {
    int32_t id = -1;
    uint32_t burnOutTime = 0;
    float blastTimer = 0.0f;
    FVEC3 angles[kEntries];
    FVEC3 targets[kEntries];
};

bool IsZero(const FVEC3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool HasState(const CHLOVehicle& v) {
    if (v.BurnOutTime != 0 || v.BurnBlastTimer != 0.0f) return true;
    for (int i = 0; i < kEntries; ++i)
        if (!IsZero(v.TurretAngles[i]) || !IsZero(v.TurretTargets[i])) return true;
    return false;
}

Record RecordOf(const CHLOVehicle& v) {
    Record r;
    r.id = v.ID;
    r.burnOutTime = v.BurnOutTime;
    r.blastTimer = v.BurnBlastTimer;
    for (int i = 0; i < kEntries; ++i) {
        r.angles[i] = v.TurretAngles[i];
        r.targets[i] = v.TurretTargets[i];
    }
    return r;
}

std::vector<Record> Collect() {
    std::vector<Record> found;
    if (g_pHLOManager == nullptr) return found;
    g_pHLOManager->WalkSaved(HLOT_VEHICLE, kInstanceNotSaved, [&found](CHLO* hlo) {
        if (const auto* v = dynamic_cast<const CHLOVehicle*>(hlo); v != nullptr && HasState(*v))
            found.push_back(RecordOf(*v));
        return true;
    });
    return found;
}

Record ReadRecord(ByteReader& in) {
    Record r;
    r.id = in.I32();
    r.burnOutTime = in.U32();
    r.blastTimer = in.F32();
    for (FVEC3& a : r.angles) a = ReadSaveVec3(in);
    for (FVEC3& t : r.targets) t = ReadSaveVec3(in);
    return r;
}

bool IsAngle(float a) { return std::isfinite(a) && std::fabs(a) <= kMostDegrees; }
bool IsAngles(const FVEC3& v) { return IsAngle(v.x) && IsAngle(v.y) && IsAngle(v.z); }

// A record's values are the vehicle's own: angles within a turn, a blast timer that is a number
// and not below zero by more than a frame's worth (the burning step leaves it so).
bool IsSound(const Record& r) {
    if (!std::isfinite(r.blastTimer) || r.blastTimer < -1.0f) return false;
    for (int i = 0; i < kEntries; ++i)
        if (!IsAngles(r.angles[i]) || !IsAngles(r.targets[i])) return false;
    return true;
}

void Apply(const Record& r) {
    CHLO* hlo = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(r.id) : nullptr;
    auto* v = dynamic_cast<CHLOVehicle*>(hlo);
    if (v == nullptr) {
        DebugMessage("Load: saved vehicle %d is not a vehicle of this level; its turrets and burning are skipped", r.id);
        return;
    }
    v->BurnOutTime = r.burnOutTime;
    v->BurnBlastTimer = r.blastTimer;
    for (int i = 0; i < kEntries; ++i) {
        v->TurretAngles[i] = r.angles[i];
        v->TurretTargets[i] = r.targets[i];
    }
    v->PoseTurretNodes();
}

}  // namespace vehicleturretburn

uint32_t VehicleTurretBurnTag() { return CalcHash("VEHICLE_TURRET_BURN_SAVE"); }

bool SaveVehicleTurretBurnState(ByteWriter& out, size_t room) {
    using namespace vehicleturretburn;
    const std::vector<Record> records = Collect();
    if (records.empty()) return out.Ok();
    const size_t size = kVehicleTurretBurnHeaderSize + records.size() * kVehicleTurretBurnRecordSize;
    if (size > room) {
        DebugMessage("Save: no room for the turrets and burning of %zu vehicles (%zu bytes, %zu left); they are not saved",
                     records.size(), size, room);
        return out.Ok();
    }
    out.U32(VehicleTurretBurnTag());
    out.U32(kVehicleTurretBurnVersion);
    out.U32(static_cast<uint32_t>(records.size()));
    for (const Record& r : records) {
        out.I32(r.id);
        out.U32(r.burnOutTime);
        out.F32(r.blastTimer);
        for (const FVEC3& a : r.angles) WriteSaveVec3(out, a);
        for (const FVEC3& t : r.targets) WriteSaveVec3(out, t);
    }
    return out.Ok();
}

void RestoreVehicleTurretBurnState(ByteReader& in) {
    using namespace vehicleturretburn;
    if (!in.CanRead(1, kVehicleTurretBurnHeaderSize)) return;
    const size_t start = in.Position();
    const uint32_t tag = in.U32();
    const uint32_t version = in.U32();
    const uint32_t count = in.U32();
    // A save written without the chunk (or before it was saved) is zero here.
    if (tag == 0 && version == 0 && count == 0) {
        in.Seek(start);
        return;
    }
    if (tag != VehicleTurretBurnTag() || version != kVehicleTurretBurnVersion) {
        DebugMessage("Load: the vehicles' turrets and burning are not readable (tag %08x, version %u); they are ignored",
                     tag, version);
        in.Seek(start);
        return;
    }
    if (!in.CanRead(count, kVehicleTurretBurnRecordSize)) {
        DebugMessage("Load: the vehicles' turrets and burning count %u records, more than the save holds; they are "
                     "ignored",
                     count);
        in.Seek(start);
        return;
    }
    // Every record is checked before any vehicle changes, so a damaged chunk changes nothing.
    std::vector<Record> records;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Record r = ReadRecord(in);
        if (!IsSound(r)) {
            DebugMessage("Load: the turrets or burning of vehicle %d are out of range; the vehicles' chunk is ignored",
                         r.id);
            return;
        }
        records.push_back(r);
    }
    for (const Record& r : records) Apply(r);
}
