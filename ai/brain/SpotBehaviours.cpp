/*
 * Two reactions of a unit to its primary target: one challenges it, turns to it and watches until
 * it is gone, the other turns the alarm on over a player-controlled one. The first lasts over many
 * updates, timed from Start; the second does its work in a single Update and ends.
 */
#include "ai/brain/SpotBehaviours.h"

#include "Core/ByteStream.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/BehaviourCommon.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"

namespace spotbehaviours {
constexpr int kSayChallenge = 510;
constexpr int kSayGone = 1332;
constexpr uint32_t kWatchMs = 2000;
constexpr uint32_t kWatchAlarmedMs = 1000;
}  // namespace spotbehaviours

int CBehaviourSpotTarget::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    CHLO* target = unit.PrimaryTarget;
    if (target == nullptr || unit.BusyWord == 1 || unit.IgnoreTargetsWord == 1) return 0;
    if (brain::LevelActive()) {
        if (AskLevelSighting(target->ID, unit.ID, brain::DisguiseFlag(target), true) == 0) return 0;
    } else if (brain::IsFriendly(target, unit)) {
        return 0;
    }
    // The alarm is tested last, so an active level is asked about the sighting even while the
    // alarm is on.
    return brain::AlarmOn() ? 0 : 1;
}

void CBehaviourSpotTarget::Start()
{
    CHLOUnit& unit = *GetOwner();
    brain::Say(unit, spotbehaviours::kSayChallenge);
    if (unit.PrimaryTarget != nullptr) {
        const FVEC3 at = brain::PositionOf(*unit.PrimaryTarget);
        unit.TurnToFacePosition(&at, 0);
    }
    m_startTime = brain::Now();
}

int CBehaviourSpotTarget::Update()
{
    using namespace spotbehaviours;
    CHLOUnit& unit = *GetOwner();
    if (unit.Action == TURN_ON_SPOT_TO_FACE_POSITION) return 1;
    const uint32_t watch = brain::AlarmLevel() != 0 ? kWatchAlarmedMs : kWatchMs;
    if (brain::Now() <= m_startTime + watch) return 1;
    // The watch time is only a minimum: 2000 ms, or 1000 when the alarm level is not 0. After it
    // the unit keeps watching as long as it has a target, and speaks once that is gone.
    if (unit.PrimaryTarget != nullptr) return 1;
    brain::Say(unit, kSayGone);
    return 0;
}

void CBehaviourSpotTarget::Save(ByteWriter& out) const { out.U32(m_startTime); }

void CBehaviourSpotTarget::Load(ByteReader& in) { m_startTime = in.U32(); }

int CBehaviourSpotPlayer::CanStart()
{
    const CHLOUnit& unit = *GetOwner();
    if (g_pDetectionMonitor == nullptr || !brain::IsPlayerControlled(unit.PrimaryTarget)) return 0;
    return (m_passive ? g_pDetectionMonitor->alarmOn == 0 : g_pDetectionMonitor->alarmLevel == 0) ? 1 : 0;
}

int CBehaviourSpotPlayer::Update()
{
    CDetectionMonitor* monitor = g_pDetectionMonitor;
    if (monitor == nullptr) return 0;
    // An alarm that is already on keeps its first start time.
    if (monitor->alarmOn == 0) monitor->alarmStartTime = brain::Now();
    monitor->alarmOn = 1;
    // Raises the level to at least 1 and leaves a higher one alone.
    if (!m_passive && monitor->alarmLevel < 1) monitor->alarmLevel = 1;
    brain::Log(*GetOwner(), "alarm", "on level %d", static_cast<int>(monitor->alarmLevel));
    return 0;
}
