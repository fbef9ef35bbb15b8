/*
 * Drives two behaviours for soldiers on vehicles: returning to a lost one and attacking from the
 * saddle. The hooks feed the remount, which needs both a remembered vehicle and the wish to
 * remount, then walks the soldier there and boards. The attack fixes its target and bike in Start,
 * and Update measures both on the ground plane once the order gap is over; far targets get an
 * intercept order, near ones go to UpdateNear, which picks a manoeuvre from the target's speed and
 * heading. Stop releases the target lock and the bike's attack flag that Start set.
 */
#include "ai/brain/BikeBehaviours.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "ai/AIBrain.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/QuadTree.h"
#include "dynamics/BikeDynObject.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"

namespace bikebehaviours {

constexpr uint32_t kRetryMs = 2000;
constexpr float kBoardSq = 250000.0f;
constexpr uint32_t kOrderGapMs = 250;
constexpr float kFarSq = 1500.0f * 1500.0f;
constexpr float kStrikeCone = 0.75f;
constexpr float kStrikeSq = 62500.0f;
constexpr int32_t kStrikeLeft = 136;
constexpr int32_t kStrikeRight = 137;
constexpr float kStandingSpeed = 50.0f;
constexpr float kStopSq = 250000.0f;
constexpr float kCrossRun = 1500.0f;
constexpr float kTrackOffset = 500.0f;
constexpr float kTrackLength = 10000.0f;
constexpr float kRunPast = 1000.0f;
constexpr float kChaseFactor = 1.5f;

CHLOVehicle* VehicleOf(CHLO* object)
{
    return object != nullptr && object->Type == HLOT_VEHICLE ? static_cast<CHLOVehicle*>(object) : nullptr;
}

CHLOVehicle* RiddenVehicle(const CHLO* unit)
{
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr ? soldier->Vehicle : nullptr;
}

FVEC3 Flat(FVEC3 p)
{
    p.y = 0.0f;
    return p;
}

// Only the yaw is used, so the result lies flat with length 1. A zero direction falls back to +z
// instead of dividing by zero.
FVEC3 Heading(const CHLO& object)
{
    FVEC3 rotation, direction;
    object.GetRotation(&rotation);
    AnglesToDirection(FVEC3{0.0f, rotation.y, 0.0f}, direction);
    direction.y = 0.0f;
    const float len = std::sqrt(Vec3LengthSq(direction));
    return len > 0.0f ? Vec3Scale(direction, 1.0f / len) : FVEC3{0.0f, 0.0f, 1.0f};
}

// The intercept of the mover with the point moving at the velocity; the point itself when none.
FVEC3 InterceptOr(const CHLOUnit& mover, const FVEC3& point, const FVEC3& velocity)
{
    FVEC3 p;
    return CHLOUnit::GetInterceptPoint(&mover, point, velocity, &p) != 0 ? p : point;
}

void Clamp(const CHLOUnit& mover, FVEC3* point, const FVEC3& from)
{
    FVEC3 start = from;
    CHLOUnit::ClampMoveTarget(&mover, point, &start, 1, 1);
}

// Measures how far a straight run of 10000 units stays unblocked on the ground plane. Without a
// quad tree, or with nothing in the way, the full 10000 comes back; a block 300 along x and 400
// along z gives 500.
float ClearLength(const FVEC3& from, const FVEC3& ahead)
{
    const FVEC3 to = Vec3Add(from, Vec3Scale(ahead, kTrackLength));
    if (g_pQuadTree == nullptr) return kTrackLength;
    QuadPoint blocked;
    if (g_pQuadTree->FindBlockedPoint(QuadPoint{from.x, from.z}, QuadPoint{to.x, to.z}, &blocked) == 0) return kTrackLength;
    const float dx = blocked.x - from.x, dz = blocked.z - from.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace bikebehaviours

// What one update measured: t and b are the flat positions of the tracked object and the bike, ft
// and fb their flat headings, n the unit direction from bike to tracked object, vt the tracked
// object's velocity and dSq the squared distance.
struct BikeGeometry {
    CHLOVehicle* targetVehicle;
    FVEC3 t, b, fb, ft, n, vt;
    float dSq;
};

// Remembering the vehicle does not start a remount by itself; CanStart also waits for the wish
// that NoteThrownFromBike sets.
void NoteVehicleBoarded(CHLOUnit* unit, CHLOVehicle* vehicle)
{
    if (unit == nullptr || unit->Brain == nullptr || vehicle == nullptr) return;
    if (auto* remount = dynamic_cast<CBehaviourRemountVehicle*>(unit->Brain->GetBehaviour(BEHAVIOUR_REMOUNT_VEHICLE)))
        remount->SetVehicle(vehicle);
}

void NoteThrownFromBike(CHLOUnit* unit)
{
    if (unit == nullptr || unit->Brain == nullptr) return;
    if (auto* remount = dynamic_cast<CBehaviourRemountVehicle*>(unit->Brain->GetBehaviour(BEHAVIOUR_REMOUNT_VEHICLE)))
        remount->SetRemountWanted(1);
}

// ---- Remount ----------------------------------------------------------------------------------

int CBehaviourRemountVehicle::CanStart()
{
    const CHLOUnit& unit = *GetOwner();
    return m_vehicle != nullptr && m_vehicle->Life > 0.0f && m_wanted != 0 && bikebehaviours::RiddenVehicle(&unit) == nullptr ? 1 : 0;
}

void CBehaviourRemountVehicle::Start()
{
    CHLOUnit& unit = *GetOwner();
    if (m_vehicle == nullptr) return;
    const FVEC3 there = brain::PositionOf(*m_vehicle);
    unit.MoveTo(&there, 0xFFFF, 0);
    m_nextTry = brain::Now() + bikebehaviours::kRetryMs;
    brain::Log(unit, "remount", "walk to %d", static_cast<int>(m_vehicle->ID));
}

int CBehaviourRemountVehicle::Update()
{
    using namespace bikebehaviours;
    CHLOUnit& unit = *GetOwner();
    if (m_vehicle == nullptr || m_vehicle->Life <= 0.0f) {
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        brain::Log(unit, "remount", "bike lost");
        return 0;
    }
    const uint32_t now = brain::Now();
    // The signed difference keeps the time test right when the millisecond counter wraps.
    if (unit.StartFollowingRoute() == 0 || static_cast<int32_t>(now - m_nextTry) < 0) return 1;
    const FVEC3 there = brain::PositionOf(*m_vehicle);
    // The bike may have moved since Start, so the walk is ordered again to where it is now until
    // the soldier is within 500 units.
    if (brain::DistanceSq(brain::PositionOf(unit), there) > kBoardSq) {
        unit.MoveTo(&there, 0xFFFF, 0);
        return 1;
    }
    int32_t role = 0, seat = 0;
    CHLOGrunt* soldier = AsGrunt(&unit);
    if (soldier != nullptr && m_vehicle->CanEmbark(&unit, &role, &seat) != 0 && soldier->EnterVehicle(seat, m_vehicle, role) != 0) {
        if (m_vehicle->MoveInfo.GetStatus() == MOVE_HAS_ROUTE) m_vehicle->VehicleAction = VA_FOLLOW_ROUTE;
        brain::Log(unit, "remount", "board %d", static_cast<int>(m_vehicle->ID));
    }
    // The wish is dropped whether or not boarding worked, so the behaviour does not start again
    // until it is set anew.
    m_wanted = 0;
    return 0;
}

void CBehaviourRemountVehicle::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_vehicle);
    out.I32(m_wanted);
    out.U32(m_nextTry);
}

void CBehaviourRemountVehicle::Load(ByteReader& in)
{
    // A saved vehicle that is no vehicle here leaves none.
    m_vehicle = bikebehaviours::VehicleOf(brain::LoadObject(in));
    m_wanted = in.I32() != 0 ? 1 : 0;
    m_nextTry = in.U32();
}

// ---- Bike attack ------------------------------------------------------------------------------

int CBehaviourBikeAttack::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    CHLOVehicle* bike = bikebehaviours::RiddenVehicle(&unit);
    // Only the driver attacks; a passenger on the same bike fails here.
    if (bike == nullptr || bike->GetDriver() != &unit || unit.PrimaryTarget == nullptr) return 0;
    return brain::AlarmOn() && brain::AlarmLevel() == 1 ? 1 : 0;
}

void CBehaviourBikeAttack::Start()
{
    using namespace bikebehaviours;
    CHLOUnit& unit = *GetOwner();
    m_bike = RiddenVehicle(&unit);
    m_target = unit.PrimaryTarget;
    // A vehicle as target is swapped for its active driver. With no active driver m_target becomes
    // null, and Update then ends the behaviour on its first call.
    if (CHLOVehicle* vehicle = VehicleOf(m_target)) m_target = vehicle->GetActiveDriver();
    if (m_target == nullptr) {
        brain::Log(unit, "bike", "no target");
        return;
    }
    unit.ClearThreats();
    unit.AddSeenTarget(m_target, 1);
    unit.SetPrimaryTarget(m_target);
    unit.LockedOnTarget = 1;
    brain::SetAIState(unit, HOLD_POSITION);
    CHLOUnit::MoveToHLO(m_target, &unit);
    m_lastOrder = brain::Now();
    if (m_bike != nullptr) m_bike->BikeAttackActive = 1;
    brain::Log(unit, "bike", "attack %d", static_cast<int>(m_target->ID));
}

void CBehaviourBikeAttack::Stop()
{
    GetOwner()->LockedOnTarget = 0;
    if (m_bike != nullptr) {
        m_bike->BikeAttackActive = 0;
        if (m_bike->Propulsion == PROP_BIKE && m_bike->DynamicsActive != 0) SetSpeedFactor(1.0f);
    }
}

void CBehaviourBikeAttack::SetSpeedFactor(float factor)
{
    if (factor != m_speedFactor) brain::Log(*GetOwner(), "bike", "speed %.1f", static_cast<double>(factor));
    m_speedFactor = factor;
    if (m_bike != nullptr) m_bike->SetBikeSpeedFactor(factor);
}

int CBehaviourBikeAttack::Update()
{
    using namespace bikebehaviours;
    CHLOUnit& unit = *GetOwner();
    if (RiddenVehicle(&unit) == nullptr || m_target == nullptr || m_bike == nullptr) return 0;
    if (m_target->IsUnit() && static_cast<CHLOUnit*>(m_target)->Life <= 0.0f) return 0;
    const uint32_t now = brain::Now();
    // Unsigned subtraction still gives the elapsed time after the counter wraps. Until the gap is
    // over the last order stands.
    if (now - m_lastOrder <= kOrderGapMs) return 1;
    // Each decision starts at normal speed; only the chase in UpdateNear raises it to 1.5, so the
    // raised speed does not carry into another manoeuvre.
    SetSpeedFactor(1.0f);
    BikeGeometry g{};
    g.targetVehicle = RiddenVehicle(m_target);
    const CHLO& tracked = g.targetVehicle != nullptr ? static_cast<const CHLO&>(*g.targetVehicle) : *m_target;
    g.t = Flat(brain::PositionOf(tracked));
    g.b = Flat(brain::PositionOf(*m_bike));
    g.fb = Heading(*m_bike);
    g.ft = Heading(tracked);
    const FVEC3 toward = Vec3Sub(g.t, g.b);
    const float len = std::sqrt(Vec3LengthSq(toward));
    // With both at one spot n stays zero, which avoids a division by zero and makes the dot
    // products with it 0.
    g.n = len > 0.0f ? Vec3Scale(toward, 1.0f / len) : FVEC3{};
    if (tracked.IsUnit()) static_cast<const CHLOUnit&>(tracked).GetVelocity(&g.vt);
    g.dSq = len * len;
    if (g.dSq >= kFarSq) {
        FVEC3 p;
        int ordered = 0;
        // The intercept is used only when it exists and lies within the quad tree; otherwise the
        // bike simply heads for the target.
        if (CHLOUnit::GetInterceptPoint(m_bike, g.t, g.vt, &p) != 0 && g_pQuadTree != nullptr && g_pQuadTree->IsInBounds(p) != 0) {
            Clamp(*m_bike, &p, g.b);
            ordered = unit.MoveTo(&p, 0xFFFF, 0);
        } else {
            ordered = CHLOUnit::MoveToHLO(m_target, &unit);
        }
        if (ordered == 0) return 0;
        m_lastOrder = now;
        return 1;
    }
    return UpdateNear(g);
}

int CBehaviourBikeAttack::UpdateNear(const BikeGeometry& g)
{
    using namespace bikebehaviours;
    CHLOUnit& unit = *GetOwner();
    const float c = Vec3Dot(g.n, g.fb);
    // The target must be within 250 units and well to the side: a cosine within 0.75 either way
    // means about 41 to 139 degrees off the bike's heading.
    if (c >= -kStrikeCone && c <= kStrikeCone && g.dSq < kStrikeSq) {
        // The sign tells the side. Heading along +z with the target at +x gives 1 * 1 - 0 * 0 = 1,
        // the right; a target at -x gives -1, the left.
        const float s = g.fb.z * g.n.x - g.n.z * g.fb.x;
        if (s < 0.0f) {
            brain::Log(unit, "bike", "kick left");
            unit.RequestAction(kStrikeLeft);
        } else if (m_bike->Dynamics == nullptr || m_bike->GetBikeBodyState() == CBikeDynObject::kStateOnWheels) {
            brain::Log(unit, "bike", "kick right");
            unit.RequestAction(kStrikeRight);
        }
    }
    const FVEC3 side{g.ft.z, 0.0f, g.ft.x};
    if (g.targetVehicle != nullptr && NearlyEqual(g.targetVehicle->GetSpeed(), 0.0f, kStandingSpeed) == 0) {
        // This is the cosine between the target's heading and the line from bike to target. Below
        // -0.5 the target comes towards the bike, from -0.5 up to 0.5 it crosses, and from 0.5 it
        // rides away. A target ahead at +z driving along -z gives -1 and is met head-on.
        const float e = Vec3Dot(g.ft, g.n);
        if (e < -0.5f) {
            FVEC3 p = InterceptOr(*m_bike, g.t, g.ft);
            Clamp(*m_bike, &p, g.b);
            // Within 500 units of the meeting point the bike stops as an obstacle instead of being
            // ordered on.
            if (brain::DistanceSq(p, g.b) < kStopSq) {
                m_bike->VehicleAction = VA_HOLD_POSITION;
                m_bike->SetThrottle(0.0f, 1);
                SetSpeedFactor(1.0f);
                brain::Log(unit, "bike", "block");
                return 1;
            }
            if (unit.MoveTo(&p, 0xFFFF, 0) == 0) return 0;
            SetSpeedFactor(1.0f);
            return 1;
        }
        const FVEC3 p = InterceptOr(*m_bike, g.t, g.vt);
        if (e < 0.5f) {
            FVEC3 q = Vec3Add(p, Vec3Scale(g.ft, kCrossRun));
            Clamp(unit, &q, p);
            if (unit.MoveTo(&q, 0xFFFF, 0) == 0) return 0;
            SetSpeedFactor(1.0f);
            return 1;
        }
        const float left = ClearLength(Vec3Add(g.t, Vec3Scale(side, kTrackOffset)), g.ft);
        const float right = ClearLength(Vec3Sub(g.t, Vec3Scale(side, kTrackOffset)), g.ft);
        FVEC3 q = right < left ? Vec3Add(p, side) : Vec3Sub(p, side);
        Clamp(unit, &q, p);
        if (unit.MoveTo(&q, 0xFFFF, 0) == 0) return 0;
        SetSpeedFactor(kChaseFactor);
        return 1;
    }
    FVEC3 p = InterceptOr(*m_bike, g.t, g.ft);
    Clamp(*m_bike, &p, g.b);
    // Reached for a target on foot or in a nearly standing vehicle. A meeting point 300 units away
    // is under the 500 limit, so the aim becomes 1000 ahead; if the clamp leaves that only 400
    // away, the aim becomes 1000 behind.
    if (brain::DistanceSq(p, g.b) < kStopSq) {
        p = Vec3Add(g.b, Vec3Scale(g.fb, kRunPast));
        Clamp(*m_bike, &p, g.b);
        if (brain::DistanceSq(p, g.b) < kStopSq) {
            p = Vec3Sub(g.b, Vec3Scale(g.fb, kRunPast));
            Clamp(*m_bike, &p, g.b);
            brain::Log(unit, "bike", "turn back");
        } else {
            brain::Log(unit, "bike", "ride past");
        }
    }
    m_bike->MoveTo(&p, 0xFFFF, 0);
    return 1;
}

// The speed factor is not written; the next decision in Update sets it to 1.0 anyway.
void CBehaviourBikeAttack::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    brain::SaveObject(out, m_bike);
    out.U32(m_lastOrder);
}

void CBehaviourBikeAttack::Load(ByteReader& in)
{
    // A target that is no unit, or a bike that is no vehicle, loads as none.
    m_target = brain::LoadUnit(in);
    m_bike = bikebehaviours::VehicleOf(brain::LoadObject(in));
    m_lastOrder = in.U32();
}
