#include "ai/brain/AvoidBehaviours.h"

#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/FastTrig.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/QuadTree.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/StatNames.h"
#include "objects/Unit.h"

namespace avoidbehaviours {

constexpr uint32_t kGrenadeRunMs = 5000;
constexpr float kFlightRadius = 800.0f;
constexpr int kFlightPoints = 8;
constexpr float kStraightRun = 600.0f;
constexpr float kSideStep = 500.0f;
// Both side points nearer than 200: there is no room to step aside.
constexpr float kNoRoomSq = 200.0f * 200.0f;
constexpr float kAlarmNear = 800.0f;
// Distance over speed below 2500, compared squared.
constexpr float kTimeLimitSq = 6250000.0f;
constexpr float kSteeringScale = 360.0f * 0.15915494f;
constexpr float kSteeringGain = -2.5f;
constexpr float kSteeringClamp = 60.0f;
// Under this much steering (degrees) a vehicle is taken to hold its line.
constexpr float kSteadySteering = 5.0f;
constexpr int32_t kVehicleSide = 1;
constexpr int32_t kVehicleSightJoint = 21;

// Danger half-angles by propulsion name, read through the statistics' propulsion vocabulary.
struct HalfAngleRow {
    const char* propulsion;
    float degrees;
};
constexpr HalfAngleRow kHalfAngles[] = {
    {"Wheels", 40.0f}, {"Tracks", 40.0f}, {"Halftracks", 40.0f}, {"Bike", 25.0f},
    {"Train", 15.0f},  {"Truck", 40.0f},  {"DrivablePlane", 40.0f},
};

// The unit vector of v; the zero vector stays as it is.
FVEC3 UnitOrSame(const FVEC3& v)
{
    const float length = Vec3Length(v);
    return length > 0.0f ? Vec3Scale(v, 1.0f / length) : v;
}

// The vehicle's speed with forward positive. A wheeled vehicle's or truck's physics keeps its drive
// demand as the negated throttle, so its speed reading is negative while it drives forward; read
// as it stands, a truck driving at a unit would be judged by its heading turned round and never
// dodged, and one backing away would be.
float TravelSpeed(const CHLOVehicle& vehicle)
{
    const float speed = vehicle.GetSpeed();
    const bool negatedDrive = vehicle.DynamicsActive != 0 && vehicle.Dynamics != nullptr &&
                              (vehicle.GetPropulsion() == PROP_WHEELS || vehicle.GetPropulsion() == PROP_TRUCK);
    return negatedDrive ? -speed : speed;
}

// The unit takes up running as its Start ends.
void Run(CHLOUnit& unit)
{
    if (unit.MoveMode != MOVE_RUN) unit.SetMovementMode(MOVE_RUN, 1);
}

// A move straight to the point without routing: the direct destination set, walked backwards
// when the unit would turn its back on the spotted player, and FOLLOW_ROUTE taken up even when
// the unit already follows a route (a unit stuck whilst routing keeps its state).
void RunStraightTo(CHLOUnit& unit, const FVEC3& point)
{
    unit.MoveEnded = 0;
    unit.MoveInfo.SetReversed(0);
    unit.MoveInfo.SetDirectRoute(point);
    unit.SetDestination(&point);
    FVEC3 target = point;
    if (unit.Type == HLOT_SOLDIER && unit.CanBackUpTo(&target, 0) != 0) unit.MoveInfo.SetReversed(1);
    unit.BeginRoute();
}

}  // namespace avoidbehaviours

float AvoidVehicleHalfAngle(int32_t propulsion)
{
    for (const avoidbehaviours::HalfAngleRow& row : avoidbehaviours::kHalfAngles)
        if (getPropulsionTypeFromName(row.propulsion) == propulsion) return row.degrees;
    return 0.0f;
}

// ---- Avoid grenade ----------------------------------------------------------------------------

int CBehaviourAvoidGrenade::CanStart()
{
    const CHLOGrunt* soldier = AsGrunt(GetOwner());
    return soldier != nullptr && (soldier->GruntFlags & GRUNTF_GRENADEALERT) != 0 ? 1 : 0;
}

void CBehaviourAvoidGrenade::Start()
{
    using namespace avoidbehaviours;
    CHLOUnit& unit = *GetOwner();
    CHLOGrunt* soldier = AsGrunt(&unit);
    m_endTime = brain::Now() + kGrenadeRunMs;
    if (soldier == nullptr) return;
    soldier->GruntFlags &= ~GRUNTF_GRENADEALERT;
    const FVEC3 grenade = soldier->GrenadeWarning;
    const FVEC3 here = brain::PositionOf(unit);
    const FVEC3 away = Vec3Sub(here, grenade);
    brain::Log(unit, "avoid", "grenade at %.0f %.0f %.0f", static_cast<double>(grenade.x), static_cast<double>(grenade.y),
               static_cast<double>(grenade.z));

    const CQuadTree* tree = g_pQuadTree;
    const QuadNode* hereLeaf = tree != nullptr ? tree->GetLeafAt(here) : nullptr;
    if (hereLeaf == nullptr) {
        Run(unit);
        return;
    }
    float angle = std::atan2(away.x, away.z);
    if (angle < 0.0f) angle += kTwoPi;
    for (int i = 0; i < kFlightPoints; ++i, angle += kPi / 4.0f) {
        const FVEC3 flight{grenade.x + kFlightRadius * FastSin(angle), grenade.y, grenade.z + kFlightRadius * FastCos(angle)};
        if (tree->IsClearLine(flight, here) != 0) {
            unit.MoveTo(&flight, 0xFFFF, 0);
            Run(unit);
            return;
        }
        const QuadNode* leaf = tree->GetLeafAt(flight);
        if (leaf == nullptr) {
            // Off the tree: the search ends here with no order; the run still lasts its time.
            Run(unit);
            return;
        }
        if (leaf->IsWalkable() && (hereLeaf->IsWalkable() || unit.MoveInfo.IsScanValid(0, &here) != 0)) {
            unit.MoveTo(&flight, 0xFFFF, 0);
            Run(unit);
            return;
        }
    }
    // Nowhere to flee to: straight away from the grenade, without routing.
    const FVEC3 straight = Vec3Add(grenade, Vec3Scale(UnitOrSame(away), kStraightRun));
    RunStraightTo(unit, straight);
    Run(unit);
}

int CBehaviourAvoidGrenade::Update() { return brain::Now() > m_endTime ? 0 : 1; }

void CBehaviourAvoidGrenade::Save(ByteWriter& out) const { out.U32(m_endTime); }

void CBehaviourAvoidGrenade::Load(ByteReader& in) { m_endTime = in.U32(); }

// ---- Avoid vehicle ----------------------------------------------------------------------------

bool CBehaviourAvoidVehicle::Threatens(CHLOVehicle& vehicle, const FVEC3& here, FVEC3* away, FVEC3* travel) const
{
    using namespace avoidbehaviours;
    const float halfAngle = AvoidVehicleHalfAngle(vehicle.GetPropulsion());
    if (halfAngle <= 0.0f) return false;
    const float speed = TravelSpeed(vehicle);
    if (speed == 0.0f || std::isnan(speed)) return false;
    const FVEC3 at = brain::PositionOf(vehicle);
    if (NavIsClearLine(here, at) == 0) return false;

    FVEC3 rotation;
    vehicle.GetRotation(&rotation);
    float heading = rotation.y;
    if (speed < 0.0f) heading -= 180.0f;
    const float steering = std::clamp(vehicle.GetSteering() * kSteeringScale * vehicle.Throttle * kSteeringGain,
                                      -kSteeringClamp, kSteeringClamp);
    const float course = (heading + steering) * kDegreesToRadians;
    const FVEC3 direction{std::sin(course), 0.0f, std::cos(course)};
    const FVEC3 offset = Vec3Sub(here, at);
    const FVEC3 n = UnitOrSame(offset);
    if (Vec3Dot(n, direction) <= std::cos(halfAngle * kDegreesToRadians)) return false;
    const float distanceSq = Vec3LengthSq(offset);
    if (!(distanceSq / (speed * speed) < kTimeLimitSq)) return false;

    CHLOUnit& unit = *GetOwner();
    const bool alarmedAndNear = brain::AlarmOn() && distanceSq < kAlarmNear * kAlarmNear;
    if (!alarmedAndNear &&
        unit.CanSee(&vehicle, kVehicleSightJoint, 0, 1, 0, 0, 0) != 1)
        return false;
    *away = n;
    *travel = direction;
    return true;
}

int CBehaviourAvoidVehicle::CanStart()
{
    using namespace avoidbehaviours;
    CHLOUnit& unit = *GetOwner();
    if (const CHLOGrunt* soldier = AsGrunt(&unit); soldier != nullptr && soldier->Vehicle != nullptr) return 0;
    if (unit.Action == ROUTE_SCANNING || g_pHLOManager == nullptr) return 0;
    const FVEC3 here = brain::PositionOf(unit);
    for (CHLO* hlo = g_pHLOManager->GetActiveList(kVehicleSide, HLOT_VEHICLE); hlo != nullptr; hlo = hlo->Next) {
        auto* vehicle = dynamic_cast<CHLOVehicle*>(hlo);
        FVEC3 away, travel;
        if (vehicle == nullptr || !Threatens(*vehicle, here, &away, &travel)) continue;
        m_vehicle = hlo;
        m_away = away;
        m_travel = travel;
        return 1;
    }
    return 0;
}

void CBehaviourAvoidVehicle::Start()
{
    using namespace avoidbehaviours;
    CHLOUnit& unit = *GetOwner();
    const FVEC3 here = brain::PositionOf(unit);
    const FVEC3 n = m_away;
    const FVEC3 side{-n.z, 0.0f, n.x};
    FVEC3 points[3] = {Vec3Add(here, Vec3Scale(side, kSideStep)), Vec3Sub(here, Vec3Scale(side, kSideStep)),
                       Vec3Add(here, Vec3Scale(n, kSideStep))};
    bool usable[3] = {};
    for (int i = 0; i < 3; ++i) {
        FVEC3 from = points[i];
        CHLOUnit::ClampMoveTarget(&unit, &points[i], &from, 1, 1);
        usable[i] = g_pQuadTree != nullptr && g_pQuadTree->IsWalkable(points[i]) != 0;
        if (!usable[i]) points[i] = here;
    }
    const FVEC3 *a = &points[0], *b = &points[1], *c = &points[2];
    const bool aOk = usable[0], bOk = usable[1], cOk = usable[2];

    const FVEC3* chosen = nullptr;
    const bool noRoom = Vec3LengthSq(Vec3Sub(*a, here)) < kNoRoomSq && Vec3LengthSq(Vec3Sub(*b, here)) < kNoRoomSq;
    if (noRoom) {
        chosen = cOk ? c : nullptr;
    } else {
        const auto* vehicle = dynamic_cast<const CHLOVehicle*>(m_vehicle);
        const float steering = vehicle != nullptr ? std::fabs(vehicle->GetSteering() * kSteeringScale) : 0.0f;
        const bool steady = steering < kSteadySteering;
        const float s = m_travel.z * n.x - m_travel.x * n.z;
        const FVEC3* first = s < 0.0f ? a : b;
        const FVEC3* second = s < 0.0f ? b : a;
        const bool firstOk = s < 0.0f ? aOk : bOk;
        const bool secondOk = s < 0.0f ? bOk : aOk;
        if (firstOk) chosen = first;
        else if (secondOk && steady) chosen = second;
        else if (cOk) chosen = c;
    }
    if (chosen == nullptr) {
        brain::Log(unit, "avoid", "vehicle %d: nowhere to step", brain::IdOf(m_vehicle));
        Run(unit);
        return;
    }
    brain::Log(unit, "avoid", "vehicle %d: step to %.0f %.0f %.0f", brain::IdOf(m_vehicle), static_cast<double>(chosen->x),
               static_cast<double>(chosen->y), static_cast<double>(chosen->z));
    const FVEC3 target = *chosen;
    unit.MoveTo(&target, 0xFFFF, 0);
    Run(unit);
}

int CBehaviourAvoidVehicle::Update()
{
    CHLOUnit& unit = *GetOwner();
    if (unit.StartFollowingRoute() != 1) return 1;
    if (m_vehicle != nullptr) {
        const FVEC3 at = brain::PositionOf(*m_vehicle);
        unit.TurnToFacePosition(&at, 0);
    }
    return 0;
}

void CBehaviourAvoidVehicle::Save(ByteWriter& out) const { brain::SaveObject(out, m_vehicle); }

void CBehaviourAvoidVehicle::Load(ByteReader& in) { m_vehicle = brain::LoadObject(in); }
