/*
 * Runs the lowest-ranked behaviours as step functions: Start sets up the state, Update does one
 * step and returns 1 to go on or 0 to end. Idling first decides in Start whether the unit must
 * walk back to its post. Update then finishes that walk before it touches the patrol, and last
 * handles waking or the idle sound. Timers are absolute brain::Now() times in milliseconds, with 0
 * in the hold timer meaning none.
 */
#include "ai/brain/IdleBehaviours.h"

#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "ai/brain/BehaviourCommon.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "shell/LevelStart.h"
#include "world/NoiseEventManager.h"

namespace idlebehaviours {

constexpr int kEventAtPost = 55;
// Both limits are squared to match DistanceSq. A return begins beyond 50 but counts as finished
// within 100, so a route ending 80 away (6400 against 10000) is accepted.
constexpr float kReturnStartSq = 50.0f * 50.0f;
constexpr float kReturnEndSq = 100.0f * 100.0f;
constexpr float kWakeRange = 50.0f;
constexpr float kIdleSoundEnemyRange = 1500.0f;
constexpr int kIdleSound = 3173;
constexpr float kIdleSoundRange = 2000.0f;
constexpr int kIdleSoundPriority = 7;
constexpr int kDuckAction = 77;
constexpr uint32_t kDuckLockOut = 5000;

uint32_t NextIdleSoundTime() { return brain::Now() + 1000u * static_cast<uint32_t>(RandIntRange(40, 60)); }

// Whether the unit is on its patrol or on its way somewhere. A unit whose route has ended keeps
// FOLLOW_ROUTE as its action; it is going nowhere, and its patrol is taken up again (else a guard
// back at its post after a return would stand there for good).
bool Patrols(const CHLOUnit& unit)
{
    const int32_t action = unit.Action;
    if (action == FOLLOW_ROUTE) return unit.MoveInfo.GetStatus() == MOVE_HAS_ROUTE;
    return action == FOLLOW_WAYPOINTS || action == ROUTE_SCANNING || action == STUCK_WHILST_ROUTING ||
           action == ROUTING_RANDOM_DIR;
}

// Does nothing for a unit that AsGrunt does not give as a soldier.
void SetLookAround(CHLOUnit& unit, int32_t on)
{
    if (CHLOGrunt* soldier = AsGrunt(&unit)) soldier->IdleLookEnabled = on;
}

}  // namespace idlebehaviours

CBehaviourIdle::CBehaviourIdle(CHLOUnit* owner) : CBehaviour(owner)
{
    if (owner == nullptr) return;
    owner->GetPosition(&m_homePosition);
    owner->GetRotation(&m_homeRotation);
    // With this action Patrols() is already true, so Update leaves the waypoint alone until
    // something else changes the action.
    if (brain::HasWaypoint(*owner)) brain::SetAIState(*owner, FOLLOW_WAYPOINTS);
}

// The flag is read twice: Update returns 0 on it, then Start sees it and leaves m_advanceWaypoint
// at 0, so the patrol resumes at the same waypoint.
void CBehaviourIdle::Restart()
{
    m_restart = 1;
    m_advanceWaypoint = 0;
}

void CBehaviourIdle::SendAtPost() { TellLevel(idlebehaviours::kEventAtPost, {GetOwner()->ID}); }

void CBehaviourIdle::Start()
{
    using namespace idlebehaviours;
    CHLOUnit& unit = *GetOwner();
    m_holdUntil = 0;
    m_nextIdleSound = NextIdleSoundTime();
    // Without a patrol the unit idles where it stands: no walk back and no hold.
    if (m_patrol == 0) {
        m_returning = 0;
        SendAtPost();
        m_restart = 0;
        return;
    }
    const FVEC3 post = brain::PostOf(unit);
    if (brain::DistanceSq(brain::PositionOf(unit), post) > kReturnStartSq) {
        unit.MoveTo(&post, 0xFFFF, 0);
        m_returning = 1;
    } else {
        m_returning = 0;
        m_holdUntil = brain::Now() + static_cast<uint32_t>(RandIntRange(5000, 7500));
        SendAtPost();
    }
    // Must come before m_restart is cleared, as it decides whether the waypoint is skipped.
    m_advanceWaypoint = m_restart == 0 ? 1 : 0;
    m_restart = 0;
}

int CBehaviourIdle::Update()
{
    using namespace idlebehaviours;
    CHLOUnit& unit = *GetOwner();
    const uint32_t now = brain::Now();
    // Cleared at each step and set again below only while a soldier holds position, so it cannot
    // outlast that action.
    SetLookAround(unit, 0);
    if (m_holdUntil != 0 && now > m_holdUntil) {
        m_holdUntil = 0;
        brain::StopAction(unit);
    }
    bool stepOn = false;
    if (m_returning != 0) {
        // Nonzero means the walk is over; until then the patrol below is held off.
        if (unit.StartFollowingRoute() != 0) {
            const FVEC3 post = brain::PostOf(unit);
            if (brain::DistanceSq(brain::PositionOf(unit), post) > kReturnEndSq) {
                if (unit.MoveTo(&post, 0xFFFF, 0) != 0) stepOn = true;
                else brain::StopAction(unit);
            } else if (!(m_patrol != 0 && brain::HasWaypoint(unit))) {
                brain::StopAction(unit);
            }
            // Arrival and a refused order both end the return, so a post that cannot be reached is
            // not tried for ever.
            if (!stepOn) {
                m_returning = 0;
                SendAtPost();
            }
        }
        // Set on arrival too: the patrol is taken up at the next step, when m_returning is 0.
        stepOn = true;
    }
    if (!stepOn) {
        if (m_patrol == 1 && brain::HasWaypoint(unit) && !Patrols(unit)) {
            if (m_advanceWaypoint == 1) {
                m_advanceWaypoint = 0;
                unit.AdvanceWaypoint();
            }
            const FVEC3 post = brain::PostOf(unit);
            if (brain::DistanceSq(brain::PositionOf(unit), post) <= kReturnEndSq) {
                unit.AdvanceWaypoint();
                unit.SetWaypoint(unit.Waypoint);
            } else {
                unit.SetWaypoint(unit.Waypoint);
                unit.RouteToWaypoint();
            }
            // Makes Patrols() true, otherwise the next step would come here again and move the
            // waypoint on once more.
            brain::SetAIState(unit, FOLLOW_WAYPOINTS);
        } else if (unit.Action == HOLD_POSITION && unit.Type == HLOT_SOLDIER) {
            SetLookAround(unit, 1);
        }
    }
    if (unit.Alertness == SLEEPING) {
        CHLOUnit* enemy = unit.NearestEnemy;
        if (enemy != nullptr && unit.NearestEnemyDistance < kWakeRange && enemy->IsPlayerSide()) {
            unit.SetAlertness(ALERT, 3);
            unit.AddSeenTarget(enemy, 0);
            unit.SetPrimaryTarget(enemy);
        }
    } else if (now > m_nextIdleSound) {
        // Renewed before the tests, so a failed one costs the full wait of 40 to 60 seconds
        // instead of a retry each step.
        m_nextIdleSound = NextIdleSoundTime();
        // Both sides are checked against kSideCount before they index the relation table.
        const bool hostile = unit.Player < kSideCount && g_localSide < kSideCount &&
                             g_sideRelation[unit.Player][g_localSide] == 1;
        if (g_pSoundManager != nullptr && g_pSoundManager->IsSoundPlaying(unit.SoundKey) == 0 && !brain::AlarmOn() &&
            unit.NearestEnemy != nullptr && unit.NearestEnemyDistance < kIdleSoundEnemyRange &&
            unit.Type == HLOT_SOLDIER && hostile) {
            FVEC3 here = brain::PositionOf(unit);
            brain::Log(unit, "sound", "%d", kIdleSound);
            g_pSoundManager->PlaySound3D(unit.SoundBank, kIdleSound, &here, kIdleSoundRange, unit.SoundKey,
                                         kIdleSoundPriority);
        }
    }
    return m_restart != 0 ? 0 : 1;
}

void CBehaviourIdle::Stop() { idlebehaviours::SetLookAround(*GetOwner(), 0); }

// Load reads the same fields in the same order and widths; a change to one needs the same change
// in the other.
void CBehaviourIdle::Save(ByteWriter& out) const
{
    for (const FVEC3* v : {&m_homePosition, &m_homeRotation}) {
        out.F32(v->x);
        out.F32(v->y);
        out.F32(v->z);
    }
    out.I32(m_returning);
    out.I32(m_restart);
    out.I32(m_advanceWaypoint);
    out.I32(m_patrol);
    out.U32(m_nextIdleSound);
    out.U32(m_holdUntil);
}

void CBehaviourIdle::Load(ByteReader& in)
{
    for (FVEC3* v : {&m_homePosition, &m_homeRotation}) {
        v->x = in.F32();
        v->y = in.F32();
        v->z = in.F32();
    }
    m_returning = in.I32();
    m_restart = in.I32();
    m_advanceWaypoint = in.I32();
    m_patrol = in.I32();
    m_nextIdleSound = in.U32();
    m_holdUntil = in.U32();
}

// Takes the posture from the unit's current movement mode, replacing an earlier SetMode; 0 becomes
// 1.
void CBehaviourWaitHere::Start()
{
    const int32_t mode = GetOwner()->MoveMode;
    m_mode = mode == 0 ? 1 : mode;
}

void CBehaviourWaitHere::Save(ByteWriter& out) const { out.I32(m_mode); }

void CBehaviourWaitHere::Load(ByteReader& in) { m_mode = in.I32(); }

int CBehaviourDuckAndCover::CanStart()
{
    const uint32_t now = brain::Now();
    // A start at 20000 blocks others through 24999 and allows one at 25000; 0 means it has not
    // started yet.
    if (m_lastStart != 0 && now < m_lastStart + idlebehaviours::kDuckLockOut) return 0;
    CHLOUnit& unit = *GetOwner();
    if (unit.Type != HLOT_SOLDIER) return 0;
    const NoiseEvent* noise = brain::HeldNoise(unit);
    return noise != nullptr && (brain::NoiseFlags(*noise) & brain::kNoiseDuck) != 0 ? 1 : 0;
}

void CBehaviourDuckAndCover::Start() { m_lastStart = brain::Now(); }

// Asks for the action once and ends at once; the lock-out stamped in Start keeps a noise still
// held from setting it off again.
int CBehaviourDuckAndCover::Update()
{
    GetOwner()->RequestAction(idlebehaviours::kDuckAction);
    return 0;
}

void CBehaviourDuckAndCover::Save(ByteWriter& out) const { out.U32(m_lastStart); }

void CBehaviourDuckAndCover::Load(ByteReader& in) { m_lastStart = in.U32(); }
