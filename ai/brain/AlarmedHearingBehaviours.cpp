/*
 * Gives two answers to a loud noise. The aggressive behaviour goes to the place the noise points
 * to, or turns to face it when it is close or no move is accepted. The watchtower behaviour sends
 * no move order, aims at that place for a limited time, and also answers alarm noises. Both get
 * the place from LoudNoiseTargetPoint, which looks past the noise to what its source is fighting.
 * Start fixes the point and Update works from it, so later movement of the target does not change
 * it.
 */
#include "ai/brain/AlarmedHearingBehaviours.h"

#include "Core/ByteStream.h"
#include "ai/SeatTable.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/QuadTree.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "shell/LevelStart.h"
#include "world/NoiseEventManager.h"

namespace alarmedhearing {
// Squared, to match the squared distance it is compared with.
constexpr float kCloseEnoughSq = 300.0f * 300.0f;
constexpr uint32_t kWatchMs = 5000;

bool FiresAtPoint(const CHLO* object)
{
    const CHLOGrunt* soldier = AsGrunt(object);
    return soldier != nullptr && (soldier->GruntFlags2 & GRUNTF2_ATTACKPOINT) != 0;
}
}  // namespace alarmedhearing

namespace brain {

int32_t SideRelation(const CHLO* subject, const CHLO* observer)
{
    // Sides from kSideCount up have no entry in the relation table and must not index it.
    if (subject == nullptr || observer == nullptr || subject->Player >= kSideCount || observer->Player >= kSideCount)
        return 0;
    return g_sideRelation[subject->Player][observer->Player];
}

// Follows the source's fight only when its relation to the listener is 0: first its target, then
// the attack point of an engaged soldier. If a soldier at A with that relation is firing on a unit
// at B, the listener is sent to B; in the remaining cases the noise's own position is used.
FVEC3 LoudNoiseTargetPoint(const CHLOUnit& listener, const NoiseEvent& noise, CHLO** redirect)
{
    // Cleared first, so a caller sees null whenever no target was followed.
    if (redirect != nullptr) *redirect = nullptr;
    CHLOUnit* source = NoiseSourceUnit(noise);
    if (source == nullptr || SideRelation(source, &listener) != 0) return noise.position;
    if (source->PrimaryTarget != nullptr) {
        if (redirect != nullptr) *redirect = source->PrimaryTarget;
        return PositionOf(*source->PrimaryTarget);
    }
    if (const CHLOGrunt* soldier = AsGrunt(source); soldier != nullptr && soldier->EngagedWord != 0)
        return soldier->AttackPoint;
    return noise.position;
}

}  // namespace brain

// ---- Aggressive ----

int CBehaviourHearingAggressive::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    const NoiseEvent* noise = brain::HeldNoise(unit);
    if (noise == nullptr || unit.SleepingWord == 1) return 0;
    // The noise and its start time together identify one event, so the same noise is answered
    // once, while a later start time counts as new.
    if (unit.HeardNoise == m_reactedNoise && unit.HeardNoiseStart == m_reactedNoiseStart) return 0;
    return (brain::NoiseFlags(*noise) & brain::kNoiseLoud) != 0 ? 1 : 0;
}

void CBehaviourHearingAggressive::Start()
{
    CHLOUnit& unit = *GetOwner();
    unit.SetAlertness(ALARMED, 0);
    const NoiseEvent* noise = brain::HeldNoise(unit);
    if (noise == nullptr) return;
    m_reactedNoise = unit.HeardNoise;
    m_reactedNoiseStart = unit.HeardNoiseStart;
    m_source = noise->source;
    m_position = noise->position;
    // Only soldiers sit on the seat table's seats.
    if (g_pSeatTable != nullptr && seatIsOccupiedBy(g_pSeatTable, &unit) != 0) seatStandUp(g_pSeatTable, &unit, 0);
    CHLO* redirect = nullptr;
    m_position = brain::LoudNoiseTargetPoint(unit, *noise, &redirect);
    // The source must match the new position, because Update may go to the object itself when the
    // point is not walkable.
    if (redirect != nullptr) m_source = redirect;
}

int CBehaviourHearingAggressive::Update()
{
    using namespace alarmedhearing;
    CHLOUnit& unit = *GetOwner();
    // No order is given until this returns 1; until then the behaviour goes on running.
    if (unit.StartFollowingRoute() != 1) return 1;
    // Within 300 units, the limit included, turning is enough and no move is ordered.
    if (brain::DistanceSq(brain::PositionOf(unit), m_position) <= kCloseEnoughSq) {
        unit.TurnToFacePosition(&m_position, 0);
        return 0;
    }
    int ordered = -1;  // -1: no move ordered
    // Without a quad tree the point is taken as walkable. Otherwise an unwalkable point falls back
    // to the source itself at relation 1, or to the point a soldier is firing at.
    if (g_pQuadTree == nullptr || g_pQuadTree->IsWalkable(m_position) != 0) {
        ordered = unit.MoveTo(&m_position, 0xFFFF, 0);
    } else if (m_source != nullptr && brain::SideRelation(m_source, &unit) == 1) {
        ordered = CHLOUnit::MoveToHLO(m_source, &unit);
    } else if (m_source != nullptr && FiresAtPoint(m_source)) {
        // AsGrunt cannot be null here, since FiresAtPoint has just tested it.
        const FVEC3 point = AsGrunt(m_source)->AttackPoint;
        ordered = unit.MoveTo(&point, 0xFFFF, 0);
    }
    // Catches both a refused order and the -1 of no order, so the unit at least faces the noise.
    if (ordered != 1) unit.TurnToFacePosition(&m_position, 0);
    return 0;
}

void CBehaviourHearingAggressive::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_source);
    out.F32(m_position.x);
    out.F32(m_position.y);
    out.F32(m_position.z);
}

void CBehaviourHearingAggressive::Load(ByteReader& in)
{
    m_source = brain::LoadObject(in);
    m_position.x = in.F32();
    m_position.y = in.F32();
    m_position.z = in.F32();
}

// ---- Watchtower ----

int CBehaviourHearingWatchtower::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    const NoiseEvent* noise = brain::HeldNoise(unit);
    // A unit that already has a target keeps to it instead of watching a noise.
    if (noise == nullptr || unit.PrimaryTarget != nullptr || unit.SleepingWord == 1) return 0;
    return (brain::NoiseFlags(*noise) & (brain::kNoiseLoud | brain::kNoiseAlarm)) != 0 ? 1 : 0;
}

void CBehaviourHearingWatchtower::Start()
{
    CHLOUnit& unit = *GetOwner();
    unit.SetAlertness(ALARMED, 0);
    const NoiseEvent* noise = brain::HeldNoise(unit);
    // Only the point matters here, so no redirect is asked for; without a noise it is the unit's
    // own position.
    const FVEC3 point = noise != nullptr ? brain::LoudNoiseTargetPoint(unit, *noise, nullptr) : brain::PositionOf(unit);
    // Saved before it is overwritten, since Stop puts this value back.
    m_savedAimMode = unit.AimModeWord;
    unit.AimModeWord = 1;
    if (CHLOGrunt* soldier = AsGrunt(&unit)) soldier->AttackPoint = point;
    m_endTime = brain::Now() + alarmedhearing::kWatchMs;
}

int CBehaviourHearingWatchtower::Update()
{
    // Ends at the time limit or as soon as a target appears: started at 12000, it runs while the
    // clock is below 17000.
    return brain::Now() < m_endTime && GetOwner()->PrimaryTarget == nullptr ? 1 : 0;
}

void CBehaviourHearingWatchtower::Stop() { GetOwner()->AimModeWord = m_savedAimMode; }

void CBehaviourHearingWatchtower::Save(ByteWriter& out) const
{
    // Load reads this word and drops it; leaving it out on one side would shift the two values
    // after it.
    out.I32(0);
    out.U32(m_endTime);
    // Kept in the save so that a Stop after loading still restores the earlier aim mode.
    out.I32(m_savedAimMode);
}

void CBehaviourHearingWatchtower::Load(ByteReader& in)
{
    in.I32();
    m_endTime = in.U32();
    m_savedAimMode = in.I32();
}
