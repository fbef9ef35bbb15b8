/*
 * Holds the two ends of an alarm. The raising behaviour reacts once to a new unfriendly target and
 * is finished. The responding one starts on a held alarm noise, takes over the target of the unit
 * behind it where it can, moves off and, when its route wait ends, opens a search window. A unit
 * that joins a target this way delays its move order by one update, with m_moving and m_updates
 * carrying that wait from Start to Update.
 */
#include "ai/brain/AlarmBehaviours.h"

#include "Core/ByteStream.h"
#include "ai/CollectiveManager.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/SearchBehaviour.h"
#include "objects/Unit.h"
#include "world/NoiseEventManager.h"

namespace alarmbehaviours {

constexpr uint32_t kRememberMs = 20000;
constexpr int32_t kAlarmKind = 1;
constexpr uint32_t kSearchWindowMs = 5000;
constexpr int32_t kHoldRule = 27;

}  // namespace alarmbehaviours

int CBehaviourAlarmRespond::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    if (unit.Alertness == SLEEPING || unit.SleepingWord == 1) return 0;
    const NoiseEvent* noise = brain::HeldNoise(unit);
    return noise != nullptr && (brain::NoiseFlags(*noise) & brain::kNoiseAlarm) != 0 ? 1 : 0;
}

void CBehaviourAlarmRespond::Start()
{
    using namespace alarmbehaviours;
    CHLOUnit& unit = *GetOwner();
    unit.SetAlertness(ALARMED, 0);
    const NoiseEvent* noise = brain::HeldNoise(unit);
    // With no noise held any more the unit's own position stands in, so the move below still has a
    // point.
    const FVEC3 shout = noise != nullptr ? noise->position : brain::PositionOf(unit);
    // Only a unit without a target of its own takes one over; the others just head for the shout.
    if (unit.PrimaryTarget == nullptr && noise != nullptr) {
        if (CHLOUnit* source = brain::NoiseSourceUnit(*noise)) {
            // A player-controlled source is itself the target; from another source the unit takes
            // whatever that source is targeting.
            CHLO* target = brain::IsPlayerControlled(source) ? source : source->PrimaryTarget;
            // The source may be targeting this very unit, which must not become its own attacker.
            if (target != nullptr && target != &unit && target->IsUnit()) {
                unit.RememberAttacker(static_cast<CHLOUnit*>(target), kRememberMs, kAlarmKind);
                if (g_pCollectiveManager != nullptr) g_pCollectiveManager->UpdateMembership(&unit);
                // The shout's place serves as the destination unless the collective assigns
                // another.
                m_destination = shout;
                m_moving = 1;
                brain::Log(unit, "alarm", "join %d", static_cast<int>(target->ID));
            }
        }
    }
    if (m_moving == 0) {
        const int ordered = unit.MoveTo(&shout, 0xFFFF, 0);
        brain::Log(unit, "alarm", "respond to %.0f %.0f%s", shout.x, shout.z, ordered != 0 ? "" : " refused");
    }
    brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_NOISE);
}

int CBehaviourAlarmRespond::Update()
{
    using namespace alarmbehaviours;
    CHLOUnit& unit = *GetOwner();
    // After a join the first update only counts; the second, with m_updates at 1, fetches the
    // assigned position and orders the move; the third goes on to the route check below.
    if (m_moving != 0) {
        // The first turn waits: the collective plans the group the unit has joined in between.
        if (m_updates > 0) {
            FVEC3 assigned;
            if (g_pCollectiveManager != nullptr && g_pCollectiveManager->GetAssignedPosition(&unit, &assigned) == 1)
                m_destination = assigned;
            unit.MoveTo(&m_destination, 0xFFFF, 0);
            brain::Log(unit, "alarm", "run to %.0f %.0f", m_destination.x, m_destination.z);
            m_moving = 0;
        }
        ++m_updates;
        return 1;
    }
    CHLOUnit* attacker = unit.GetRememberedAttacker(kAlarmKind);
    if (attacker == &unit) {
        unit.RememberAttacker(nullptr, 0, 0);
        attacker = nullptr;
    } else if (attacker != nullptr) {
        // Renewed on each update that gets here, so the 20000 ms do not run out during a long run.
        unit.RememberAttacker(attacker, kRememberMs, kAlarmKind);
    }
    // A result of 0 keeps the behaviour running; the steps below happen once, on its last update.
    if (unit.StartFollowingRoute() == 0) return 1;
    if (attacker != nullptr) {
        unit.RequestAction(kHoldRule);
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
    }
    OpenSearchWindow(unit, brain::Now() + kSearchWindowMs);
    return 0;
}

void CBehaviourAlarmRespond::Stop()
{
    // Start orders its direct move only while m_moving is 0, so a value left over would make the
    // next response skip it.
    m_moving = 0;
    m_updates = 0;
}

void CBehaviourAlarmRespond::Save(ByteWriter& out) const
{
    // Load reads these five values in the same order.
    out.I32(m_moving);
    out.F32(m_destination.x);
    out.F32(m_destination.y);
    out.F32(m_destination.z);
    out.U32(m_updates);
}

void CBehaviourAlarmRespond::Load(ByteReader& in)
{
    m_moving = in.I32() != 0 ? 1 : 0;
    m_destination.x = in.F32();
    m_destination.y = in.F32();
    m_destination.z = in.F32();
    m_updates = in.U32();
    // A destination that is no point sends nobody anywhere.
    if (!brain::IsFinitePoint(m_destination)) {
        m_destination = FVEC3{};
        m_moving = 0;
    }
}

int CBehaviourAlarmRaise::CanStart()
{
    const CHLOUnit& unit = *GetOwner();
    CHLO* target = unit.PrimaryTarget;
    // Only the latest target is remembered, so staying on one target raises a single alarm, while
    // going from A to B and back to A raises three.
    if (!brain::AlarmOn() || target == nullptr || target == m_lastTarget) return 0;
    return brain::IsFriendly(target, unit) ? 0 : 1;
}

// Recorded here so that Update reports this target even if PrimaryTarget changes in between.
void CBehaviourAlarmRaise::Start() { m_lastTarget = GetOwner()->PrimaryTarget; }

int CBehaviourAlarmRaise::Update()
{
    CHLOUnit& unit = *GetOwner();
    brain::Log(unit, "alarm", "raise at %d", static_cast<int>(brain::IdOf(m_lastTarget)));
    unit.ReactToUnit(m_lastTarget, 0xFFFF);
    return 0;
}

// Saved so that a loaded unit does not raise the alarm again over the same target.
void CBehaviourAlarmRaise::Save(ByteWriter& out) const { brain::SaveObject(out, m_lastTarget); }

void CBehaviourAlarmRaise::Load(ByteReader& in) { m_lastTarget = brain::LoadUnit(in); }
