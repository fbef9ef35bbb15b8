/*
 * Makes a unit react to the noise it holds: it turns to the spot and, if the noise is flagged for
 * investigation, walks near it and looks around for a while. CanStart filters the noise and
 * already records the investigating mode, Start copies source and position, and Update works from
 * those copies through turn, pause, walk and look-around. Stop clears the mode again. The ferret's
 * version follows the same pattern with a phase counter, but it can walk to plain noises too.
 */
#include "ai/brain/HearingBehaviours.h"

#include <cmath>

#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/QueryRecorder.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "world/Environment.h"
#include "world/NoiseEventManager.h"

namespace hearingbehaviours {

constexpr int kSayHeard = 510;
constexpr int kSayDone = 1332;
constexpr float kLookRaise = 150.0f;
constexpr float kNearNoise = 200.0f;
constexpr float kShortOfNoise = 100.0f;
constexpr uint32_t kSightRayFlags = 0x6800;
constexpr int kSoldierTurnRule = 27;
constexpr int kUnitTurnRule = 4;
constexpr int32_t kSearchlight = 16;

FVEC3 Raised(const FVEC3& p) { return FVEC3{p.x, p.y + kLookRaise, p.z}; }

// Falls back to the object's position raised by 160 when it is not a unit or the joint cannot be
// had, so an object at height 20 gives 180.
FVEC3 JointOrPosition(const CHLO& object, int32_t joint)
{
    FVEC3 at;
    if (object.IsUnit() && static_cast<const CHLOUnit&>(object).GetJointPosition(joint, &at)) return at;
    object.GetPosition(&at);
    at.y += 160.0f;
    return at;
}

// A searchlight's operator stops turning once the light's mount is at an end of its traverse.
bool SearchlightAtLimit(const CHLOUnit& unit)
{
    const CHLOGrunt* soldier = AsGrunt(&unit);
    const CHLOVehicle* light = soldier != nullptr ? soldier->Vehicle : nullptr;
    if (light == nullptr || light->GetPropulsion() != kSearchlight) return false;
    return light->IsTurretAtLimit(0) != 0;
}

}  // namespace hearingbehaviours

// The else keeps this to one step: a sleeping unit ends at PASSIVE and does not run on to ALERT in
// the same call. Other levels stay as they are.
void RaiseOneAlertnessStep(CHLOUnit& unit)
{
    if (unit.Alertness == SLEEPING) unit.SetAlertness(PASSIVE, 0);
    else if (unit.Alertness == PASSIVE) unit.SetAlertness(ALERT, 0);
}

// The strongest claims are tested first. An alarm noise starts a soldier with AimModeWord above 0
// even without a source, and an investigate noise needs just an acceptable source. A plain noise
// must also pass the alarm or level test, must not come from a source CanSee accepts, and depends
// on the ray between the two heads.
int CBehaviourHearing::CanStart()
{
    using namespace hearingbehaviours;
    CHLOUnit& unit = *GetOwner();
    const NoiseEvent* noise = brain::HeldNoise(unit);
    if (noise == nullptr || unit.SleepingWord == 1) return 0;
    const int32_t flags = brain::NoiseFlags(*noise);
    if (unit.Type == HLOT_SOLDIER && (flags & brain::kNoiseAlarm) != 0 && unit.AimModeWord > 0) return 1;
    CHLO* source = noise->source;
    if (source == nullptr) return 0;
    if (brain::IsFriendly(source, unit) && !brain::IsPlayerControlled(source)) return 0;
    if ((flags & brain::kNoiseInvestigate) != 0) {
        m_investigating = 1;
        m_lookAroundEnd = 0;
        m_deadline = 0;
        return 1;
    }
    const int32_t alarm = g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmOn : 0;
    // A missing monitor counts as alarm off, where an active level must answer above 0. At 1 the
    // level is not asked, and other values refuse the noise.
    if (alarm == 0) {
        if (!brain::LevelActive()) return 0;
        if (AskLevelSighting(source->ID, -1, brain::DisguiseFlag(source), true) <= 0) return 0;
    } else if (alarm != 1) {
        return 0;
    }
    // Range, zones and view cone without the ray: the clear line is the cast below.
    if (unit.CanSee(source, unit.GetTargetJoint(), 0, 1, 0, 0) != 0) return 0;
    if (g_pEnvironment == nullptr) return 0;
    const FVEC3 from = JointOrPosition(unit, kUnitHeadJoint);
    const FVEC3 to = JointOrPosition(*source, kUnitHeadJoint);
    RecordAIRay(unit.Probe.zone, from, to, kSightRayFlags);
    return g_pEnvironment->CastRay(unit.Probe.zone, from, to, kSightRayFlags, nullptr, nullptr, nullptr) != 0 ? 1 : 0;
}

void CBehaviourHearing::Start()
{
    using namespace hearingbehaviours;
    CHLOUnit& unit = *GetOwner();
    RaiseOneAlertnessStep(unit);
    // Copied so that Update can go on without the held noise. If none is held here, the former
    // values stay.
    if (const NoiseEvent* noise = brain::HeldNoise(unit)) {
        m_source = noise->source;
        m_position = noise->position;
    }
    if (m_investigating != 0) {
        const FVEC3 look = Raised(m_position);
        unit.LookAt(&look);
        m_lookAroundEnd = m_deadline = 0;
        brain::Say(unit, kSayHeard);
    }
    m_turning = 1;
    if (unit.Action == FOLLOW_ROUTE) unit.RequestAction(unit.Type == HLOT_SOLDIER ? kSoldierTurnRule : kUnitTurnRule);
    unit.TurnToFacePosition(&m_position, 1);
}

int CBehaviourHearing::Update()
{
    using namespace hearingbehaviours;
    CHLOUnit& unit = *GetOwner();
    const uint32_t now = brain::Now();
    if (m_turning != 0) {
        // At the end of its traverse the light may never face the noise, so the operator gives up
        // instead of turning forever.
        if (SearchlightAtLimit(unit)) return 0;
        if (brain::Faces(unit, m_position)) {
            m_turning = 0;
            // The pause after facing is a random 1 to 3 seconds when investigating, so a roll of
            // 2.5 at 40000 ms gives 42500. For a plain noise it is one second.
            m_deadline = m_investigating != 0 ? now + static_cast<uint32_t>(1000.0f * RandFloatRange(1.0f, 3.0f)) : now + 1000;
            return 1;
        }
        if (unit.Action != TURN_ON_SPOT_TO_FACE_POSITION) unit.TurnToFacePosition(&m_position, 1);
        return 1;
    }
    if (m_investigating != 0) {
        const FVEC3 look = Raised(m_position);
        unit.LookAt(&look);
    }
    if (m_deadline != 0 && now < m_deadline) {
        // A plain noise is finished once faced, so the next update within that second returns 0,
        // while an investigator stands and waits.
        if (m_investigating == 0) return 0;
        return 1;
    }
    if (m_deadline != 0 && m_investigating != 0) {
        // The wait after facing the noise is over: walk to just short of it.
        const FVEC3 d = Vec3Sub(brain::PositionOf(unit), m_position);
        const float length = std::sqrt(Vec3LengthSq(d));
        if (length <= kNearNoise) {
            brain::CancelMove(unit);
        } else {
            // The vector d points from the noise to the unit, so the goal lies on the unit's side.
            // From 500 units away the scale is 0.2 and the goal is 100 units from the noise. The
            // branch above takes lengths up to 200, which also keeps zero out of the division.
            const FVEC3 goal = Vec3Add(m_position, Vec3Scale(d, kShortOfNoise / length));
            if (unit.MoveTo(&goal, unit.MoveInfo.GetNearestDynamicIndex(), 0) == 0) brain::CancelMove(unit);
        }
        // The time runs from the start of the walk. With a roll of 11, a 4-second walk leaves 7
        // seconds of looking around, and a 15-second walk ends the search on arrival.
        m_lookAroundEnd = now + static_cast<uint32_t>(1000.0f * RandFloatRange(10.0f, 12.0f));
        // Zero makes this step run once; later updates go straight to the route check.
        m_deadline = 0;
    }
    if (unit.Action == STUCK_WHILST_ROUTING) brain::CancelMove(unit);
    if (unit.StartFollowingRoute() != 1) return 1;
    if (m_investigating == 0) return 0;
    if (now < m_lookAroundEnd) return 1;
    brain::Say(unit, kSayDone);
    return 0;
}

// The mode has to be cleared here, because CanStart sets it for an investigate noise but does not
// reset it for a plain one.
void CBehaviourHearing::Stop()
{
    m_investigating = 0;
    m_lookAroundEnd = 0;
    m_deadline = 0;
}

void CBehaviourHearing::Save(ByteWriter& out) const
{
    out.F32(m_position.x);
    out.F32(m_position.y);
    out.F32(m_position.z);
    out.I32(m_turning);
    brain::SaveObject(out, m_source);
    out.I32(m_investigating);
    out.U32(m_lookAroundEnd);
    out.U32(m_deadline);
}

void CBehaviourHearing::Load(ByteReader& in)
{
    m_position.x = in.F32();
    m_position.y = in.F32();
    m_position.z = in.F32();
    m_turning = in.I32();
    m_source = brain::LoadObject(in);
    m_investigating = in.I32();
    m_lookAroundEnd = in.U32();
    m_deadline = in.U32();
}

// ---- The ferret's hearing ----

int CBehaviourHearingFerret::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    const NoiseEvent* noise = brain::HeldNoise(unit);
    if (noise == nullptr || unit.SleepingWord == 1) return 0;
    CHLO* source = noise->source;
    // Only an unflagged noise is put to the level; flagged ones are reacted to without asking.
    if (brain::NoiseFlags(*noise) == 0 && brain::LevelActive() && source != nullptr && !brain::AlarmOn()) {
        // An answer of 0 alone refuses here, while CBehaviourHearing refuses negative answers as
        // well.
        if (AskLevelSighting(source->ID, unit.ID, brain::DisguiseFlag(source), true) == 0) return 0;
    }
    if (source == nullptr) return 0;
    if (brain::IsFriendly(source, unit) && !brain::IsPlayerControlled(source)) return 0;
    if (unit.CanSee(source, 20, 1, 0, 0, 0) != 0) return 0;
    if ((brain::NoiseFlags(*noise) & brain::kNoiseInvestigate) != 0) {
        // The 12 seconds run from this decision, so turning and walking use them up too: from
        // 40000 ms the investigation lasts until at least 52000.
        m_investigationEnd = brain::Now() + 12000;
        m_investigating = 1;
    }
    return 1;
}

void CBehaviourHearingFerret::Start()
{
    using namespace hearingbehaviours;
    CHLOUnit& unit = *GetOwner();
    RaiseOneAlertnessStep(unit);
    if (const NoiseEvent* noise = brain::HeldNoise(unit)) {
        m_source = noise->source;
        m_position = noise->position;
    }
    if (m_investigating != 0) {
        brain::Say(unit, kSayHeard);
        const FVEC3 d = Vec3Sub(brain::PositionOf(unit), m_position);
        const float length = std::sqrt(Vec3LengthSq(d));
        if (length <= kNearNoise) {
            // Close enough already: it only turns to the noise.
            m_walkTarget = brain::PositionOf(unit);
            // With no walk wanted, Update ignores the route's state and simply waits out the
            // investigation time after the turn.
            m_walkWanted = 0;
            unit.TurnToFacePosition(&m_position, 1);
            m_phase = 0;
            return;
        }
        m_walkTarget = Vec3Add(m_position, Vec3Scale(d, kShortOfNoise / length));
    }
    m_walkWanted = 1;
    unit.TurnToFacePosition(&m_position, 1);
    m_phase = 0;
}

int CBehaviourHearingFerret::Update()
{
    using namespace hearingbehaviours;
    CHLOUnit& unit = *GetOwner();
    const uint32_t now = brain::Now();
    if (m_phase == 0) {
        if (!brain::Faces(unit, m_position)) {
            if (unit.Action != TURN_ON_SPOT_TO_FACE_POSITION) unit.TurnToFacePosition(&m_position, 1);
            return 1;
        }
        if ((unit.Flags & HLOF_UNIT10) != 0) return 0;
        if (m_walkWanted == 1) {
            if (m_investigating != 0) {
                unit.MoveTo(&m_walkTarget, unit.MoveInfo.GetNearestDynamicIndex(), 0);
            } else {
                const bool walkable = g_pQuadTree == nullptr || g_pQuadTree->IsWalkable(m_position) != 0;
                if (!walkable && m_source == nullptr) {
                    // Nowhere to walk to and nobody to walk to.
                } else if (!walkable && brain::DistanceSq(brain::PositionOf(unit), m_position) <= 100.0f * 100.0f) {
                    // The source cannot be null here, because the branch before took that case, so
                    // their order matters. An unwalkable spot more than 100 units away still gets
                    // the plain move below.
                    CHLOUnit::MoveToHLO(m_source, &unit);
                } else {
                    unit.MoveTo(&m_position, 0xFFFF, 0);
                }
            }
        }
        m_phase = 1;
        return 1;
    }
    if (m_investigating != 0) unit.LookAt(&m_position);
    if (unit.Action == STUCK_WHILST_ROUTING) brain::CancelMove(unit);
    if (unit.StartFollowingRoute() == 0 && m_walkWanted != 0) return 1;
    if (m_investigating != 0) {
        if (now < m_investigationEnd) return 1;
        brain::Say(unit, kSayDone);
        m_investigating = 0;
    }
    unit.SearchHoldOffTime = now + 5000;
    return 0;
}

void CBehaviourHearingFerret::Stop()
{
    m_investigating = 0;
    m_investigationEnd = 0;
}

void CBehaviourHearingFerret::Save(ByteWriter& out) const
{
    out.F32(m_position.x);
    out.F32(m_position.y);
    out.F32(m_position.z);
    out.I32(m_phase);
    out.I32(m_walkWanted);
    brain::SaveObject(out, m_source);
    out.I32(m_investigating);
    out.F32(m_walkTarget.x);
    out.F32(m_walkTarget.y);
    out.F32(m_walkTarget.z);
    out.U32(m_investigationEnd);
}

// Must read in the order Save writes. The walk goal is stored because Start works it out once from
// where the unit then stood, and it could not be rebuilt after the unit has moved.
void CBehaviourHearingFerret::Load(ByteReader& in)
{
    m_position.x = in.F32();
    m_position.y = in.F32();
    m_position.z = in.F32();
    m_phase = in.I32();
    m_walkWanted = in.I32();
    m_source = brain::LoadObject(in);
    m_investigating = in.I32();
    m_walkTarget.x = in.F32();
    m_walkTarget.y = in.F32();
    m_walkTarget.z = in.F32();
    m_investigationEnd = in.U32();
}
