#include "ai/brain/IntruderSpotBehaviours.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/OBBox.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AlarmedHearingBehaviours.h"
#include "ai/brain/ArmedFiring.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/QueryRecorder.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "player/LevelEvents.h"
#include "world/Environment.h"
#include "world/NoiseEventManager.h"
#include "world/RegionManager.h"

namespace intruderspot {

constexpr int kHidingQuestion = 61;
constexpr uint32_t kCallInterval = 3000;
constexpr uint32_t kEscalateAfter = 12500;
constexpr int32_t kEscalatedOffence = 12;
constexpr float kBesideHut = 200.0f;
constexpr float kAheadArc = 40.0f;
constexpr int kSayDoorSeen = 2485;
constexpr int kSayFoundAtDoor = 2418;
constexpr uint32_t kChallengeMs = 5000;
constexpr float kInFrontOfDoor = 150.0f;
constexpr float kBesideDoor = 100.0f;
constexpr float kCloseReachSq = 75.0f * 75.0f;
constexpr uint32_t kDoorSightRayFlags = 0x2802;
constexpr float kDoorSightLift = 50.0f;
constexpr int32_t kCapturedStateA = 145;
constexpr int32_t kCapturedStateB = 167;
constexpr int32_t kDisguiseUniform = 3;

// Which region the target hides under: the level's answer to 61 (-1 when it does not hide).
int32_t AskHidingRegion(const CHLO& target) { return AskLevel(kHidingQuestion, {target.ID}); }

// The guard's call-out at the target: an alarm noise heard 2000 around for a second.
void CallOut(CHLOUnit& unit, const CHLO& target)
{
    const FVEC3 at = brain::PositionOf(target);
    NoiseEventRequest noise;
    noise.x = at.x;
    noise.y = at.y;
    noise.z = at.z;
    noise.valueA = 0;
    noise.duration = 1000;
    noise.radius = 2000.0f;
    noise.source = &unit;
    noise.kind = 2;
    noise.forced = brain::kNoiseAlarm;
    unit.MakeNoise(noise);
    brain::Log(unit, "callout", "at %d", static_cast<int>(target.ID));
}

// The turn to the target that StopAction's way of setting an action gives (not while stuck or
// already turning to it).
void FaceTarget(CHLOUnit& unit)
{
    if (unit.Action != STUCK_WHILST_ROUTING && unit.Action != TURN_ON_SPOT_TO_FACE_TARGET)
        unit.SetAction(0, TURN_ON_SPOT_TO_FACE_TARGET);
}

// The target's bearing off the unit's heading, in [0, 360).
float RelativeBearing(const CHLOUnit& unit, const CHLO& target)
{
    const FVEC3 here = brain::PositionOf(unit);
    const FVEC3 there = brain::PositionOf(target);
    FVEC3 rotation;
    unit.GetRotation(&rotation);
    float r = std::atan2(there.x - here.x, there.z - here.z) * kRadiansToDegrees - rotation.y;
    r = std::fmod(r, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
}

FVEC3 EyeOf(const CHLOUnit& unit)
{
    FVEC3 eye;
    if (unit.GetJointPosition(kUnitHeadJoint, &eye)) return eye;
    unit.GetPosition(&eye);
    eye.y += 160.0f;
    return eye;
}

// The unit's view direction is given as angles (facing plus torso and head); a kind that gives
// none looks along its own view angles.
FVEC3 ViewAnglesOf(const CHLOUnit& unit)
{
    FVEC3 angles;
    unit.GetViewAngles(&angles);
    unit.GetViewDirection(&angles);
    return angles;
}

// Whether the door's opener is someone the unit would notice: hostile to it, and not a
// player-controlled soldier in a uniform of class 3 or more.
bool NoticesOpener(const CHLOUnit& unit, const CHLOUnit& opener)
{
    if (brain::SideRelation(&opener, &unit) != 1) return false;
    if (opener.Type == HLOT_SOLDIER && opener.IsInState(1) != 0 && CHLOGrunt::GetUniformClass(&opener) >= kDisguiseUniform)
        return false;
    return true;
}

FVEC3 DoorPosition(const CHLODoor& door) { return brain::PositionOf(door); }

FVEC3 DoorDirection(const CHLODoor& door, float extraYaw)
{
    FVEC3 rotation;
    door.GetRotation(&rotation);
    rotation.y += extraYaw;
    FVEC3 d;
    AnglesToDirection(rotation, d);
    return d;
}

}  // namespace intruderspot

namespace brain {

FVEC3 HutFaceDirection(const OBBOX& box, int face)
{
    const FVEC3 axis = face == 0 || face == 1 ? box.xAxis : box.zAxis;
    return face % 2 == 0 ? Vec3Scale(axis, -1.0f) : axis;
}

}  // namespace brain

// ---- Under the hut ----

int CBehaviourSpotUnderHut::CanStart()
{
    using namespace intruderspot;
    CHLOUnit& unit = *GetOwner();
    CHLO* target = unit.PrimaryTarget;
    if (const NoiseEvent* noise = brain::HeldNoise(unit);
        noise != nullptr && (brain::NoiseFlags(*noise) & (brain::kNoiseLoud | brain::kNoiseAlarm)) != 0) {
        // A comrade's call-out: the guard takes up what the caller is after.
        if (CHLOUnit* caller = brain::NoiseSourceUnit(*noise); caller != nullptr && brain::SideRelation(caller, &unit) == 0)
            target = caller->PrimaryTarget;
    }
    if (target == nullptr || unit.BusyWord == 1 || !brain::LevelActive()) return 0;
    const int32_t region = AskHidingRegion(*target);
    if (region < 0) return 0;
    m_target = target;
    m_region = region;
    return 1;
}

void CBehaviourSpotUnderHut::Start()
{
    using namespace intruderspot;
    CHLOUnit& unit = *GetOwner();
    const uint32_t now = brain::Now();
    if (g_pDetectionMonitor != nullptr) {
        g_pDetectionMonitor->RaiseAlarm(0);
        brain::Log(unit, "alarm", "on level %d", static_cast<int>(g_pDetectionMonitor->alarmLevel));
    }
    if (m_target != nullptr) {
        unit.AddSeenTarget(m_target, 0);
        unit.SetPrimaryTarget(m_target);
    }
    unit.BusyWord = 1;
    const _REGION* region = g_pRegionManager != nullptr ? g_pRegionManager->GetRegion(m_region) : nullptr;
    if (region != nullptr && m_target != nullptr) {
        const FVEC3 from = brain::PositionOf(unit);
        const FVEC3 to = brain::PositionOf(*m_target);
        FVEC3 crossing;
        int face = 0;
        float fraction = 0.0f;
        if (region->box.IntersectSegmentNearest(from, to, crossing, face, fraction) != 0) {
            const FVEC3 goal = Vec3Add(crossing, Vec3Scale(brain::HutFaceDirection(region->box, face), kBesideHut));
            unit.MoveTo(&goal, 0xFFFF, 0);
        }
    }
    m_arrivalTime = 0;
    m_nextCallTime = now + kCallInterval;
}

int CBehaviourSpotUnderHut::Update()
{
    using namespace intruderspot;
    CHLOUnit& unit = *GetOwner();
    if (m_target == nullptr || unit.PrimaryTarget != m_target) return 0;
    // Any answer below 0 counts as "not hiding" (the start asks for 0 or more as well).
    if (brain::LevelActive() && AskHidingRegion(*m_target) < 0) return 0;
    const uint32_t now = brain::Now();
    if (now > m_nextCallTime) {
        CallOut(unit, *m_target);
        m_nextCallTime = now + kCallInterval;
    }
    if (m_arrivalTime == 0) {
        if (unit.StartFollowingRoute() != 1) return 1;
        m_arrivalTime = now;
        FaceTarget(unit);
    }
    if (now - m_arrivalTime > kEscalateAfter) {
        if (g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmLevel < 1) {
            g_pDetectionMonitor->RaiseAlarm(1);
            brain::Log(unit, "alarm", "on level %d", static_cast<int>(g_pDetectionMonitor->alarmLevel));
        }
        if (CHLOGrunt* hidden = AsGrunt(m_target)) hidden->RaiseConspicuousness(kEscalatedOffence);
    }
    CHLOGrunt* soldier = AsGrunt(&unit);
    if (soldier != nullptr && unit.HasWeapon() != 0 && unit.GetCurrentItem() != nullptr && brain::AlarmLevel() == 1 &&
        brain::AlarmOn()) {
        const float r = RelativeBearing(unit, *m_target);
        const bool ahead = unit.HasMoved() ? r >= 360.0f - kAheadArc : (r <= kAheadArc || r >= 360.0f - kAheadArc);
        if (!ahead) return 1;
        brain::ArmedFiringStep(*soldier);
    }
    return 1;
}

void CBehaviourSpotUnderHut::Stop()
{
    using namespace intruderspot;
    CHLOUnit& unit = *GetOwner();
    if (unit.PrimaryTarget != nullptr) CallOut(unit, *unit.PrimaryTarget);
    unit.BusyWord = 0;
    unit.SetMovementMode(MOVE_WALK, 1);
}

void CBehaviourSpotUnderHut::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    out.U32(m_arrivalTime);
    out.I32(m_region);
}

void CBehaviourSpotUnderHut::Load(ByteReader& in)
{
    m_target = brain::LoadObject(in);
    m_arrivalTime = in.U32();
    m_region = in.I32();
    m_nextCallTime = 0;
}

// ---- The open door ----

int CBehaviourSpotOpenDoor::CanStart()
{
    using namespace intruderspot;
    CHLOUnit& unit = *GetOwner();
    if (const CHLOGrunt* soldier = AsGrunt(&unit);
        soldier != nullptr && (soldier->MovementState == kCapturedStateA || soldier->MovementState == kCapturedStateB))
        return 0;
    if (g_pHLOManager == nullptr) return 0;
    const FVEC3 eye = EyeOf(unit);
    const FVEC3 view = ViewAnglesOf(unit);
    for (int player = 0; player < 4; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_DOOR); hlo != nullptr; hlo = hlo->Next) {
            CHLODoor* door = CHLODoor::AsDoor(hlo);
            if (door == nullptr || (door->DoorFlags & CHLODoor::kClosed) != 0 || door->Operator == nullptr) continue;
            if (!NoticesOpener(unit, *door->Operator)) continue;
            const FVEC3 at = DoorPosition(*door);
            if (isInViewCone(&eye, &at, &view, unit.GetFieldOfView(), unit.GetVerticalFieldOfView()) == 0) continue;
            const float range = unit.GetSightRange(door);
            if (brain::DistanceSq(eye, at) >= range * range) continue;
            // The line ends a little above the door's base: the floor it stands on is not in the way.
            const FVEC3 seen{at.x, at.y + kDoorSightLift, at.z};
            RecordAIRay(unit.Probe.zone, eye, seen, kDoorSightRayFlags);
            if (g_pEnvironment != nullptr &&
                g_pEnvironment->CastRay(unit.Probe.zone, eye, seen, kDoorSightRayFlags, nullptr, nullptr, nullptr) == 0)
                continue;
            m_door = door;
            return 1;
        }
    }
    return 0;
}

void CBehaviourSpotOpenDoor::Start()
{
    using namespace intruderspot;
    CHLOUnit& unit = *GetOwner();
    m_phase = 0;
    m_challengeEnd = 0;
    if (m_door == nullptr) return;
    m_door->Operator = nullptr;
    FVEC3 p;
    m_door->GetApproachPoint(&p, 0, 0);
    // The point 150 in front of the doorway on the unit's own side (of the two along the door's
    // direction, the nearer: the doors' side test names the side the door faces).
    const FVEC3 d = Vec3Scale(DoorDirection(*m_door, 0.0f), kInFrontOfDoor);
    const FVEC3 here = brain::PositionOf(unit);
    const FVEC3 ahead = Vec3Add(p, d), behind = Vec3Sub(p, d);
    p = brain::DistanceSq(here, ahead) <= brain::DistanceSq(here, behind) ? ahead : behind;
    unit.MoveTo(&p, 0xFFFF, 0);
    brain::Say(unit, kSayDoorSeen);
}

int CBehaviourSpotOpenDoor::Update()
{
    using namespace intruderspot;
    CHLOUnit& unit = *GetOwner();
    if (m_door == nullptr) return 0;
    if (m_phase == 0) {
        if (unit.StartFollowingRoute() == 0) return 1;
        if (unit.PrimaryTarget == nullptr) {
            m_phase = 1;
            return 1;
        }
        const uint32_t now = brain::Now();
        if (m_challengeEnd == 0) {
            brain::Say(unit, kSayFoundAtDoor);
            m_challengeEnd = now + kChallengeMs;
        }
        if (now < m_challengeEnd) FaceTarget(unit);
        else m_phase = 1;
        return 1;
    }
    if ((m_door->DoorFlags & CHLODoor::kClosed) != 0) return 0;
    const FVEC3 door = DoorPosition(*m_door);
    // The point lies along the leaf as it stands open, so a unit walking to it is stopped by the
    // leaf short of the route's end and steers round it for ever: within reach counts as arrived,
    // whatever the route still says.
    const FVEC3 beside = Vec3Add(door, Vec3Scale(DoorDirection(*m_door, 90.0f), kBesideDoor));
    const FVEC3 here = brain::PositionOf(unit);
    const float dx = here.x - beside.x, dz = here.z - beside.z;
    const bool withinReach = dx * dx + dz * dz < kCloseReachSq;
    if (!withinReach && unit.StartFollowingRoute() != 1) return 1;
    if (withinReach) {
        if (brain::Faces(unit, door)) m_door->Operate(1, &unit, 1, CHLODoor::kDefaultSound, 0);
        else unit.TurnToFacePosition(&door, 0);
    } else {
        unit.MoveTo(&beside, 0xFFFF, 0);
    }
    return 1;
}

void CBehaviourSpotOpenDoor::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_door);
    out.U32(m_challengeEnd);
    out.I32(m_phase);
}

void CBehaviourSpotOpenDoor::Load(ByteReader& in)
{
    m_door = CHLODoor::AsDoor(brain::LoadObject(in));
    m_challengeEnd = in.U32();
    m_phase = in.I32();
}
