/*
 * Hunts for a lost opponent: each Update makes one choice in a fixed order, after any walk under
 * way is finished. A remembered attacker comes first, then a pending marker search, then a scent
 * trail, and without a trail a random walk over the route markers. The trace pass and the marker
 * pass share m_cursor and m_best, which works because each ends with the cursor at 0 and a pass
 * that begins at 0 discards the old best. Both time limits count from the start time set in Start.
 */
#include "ai/brain/SearchBehaviour.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/FastTrig.h"
#include "Core/RandomTables.h"
#include "ai/CollectiveManager.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/ScentSearch.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/nav/RouteMarker.h"
#include "objects/HLOGrunt.h"
#include "objects/PlayLevelSettings.h"
#include "objects/TraceMarks.h"
#include "player/LevelEvents.h"
#include "shell/LevelStart.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace searchbehaviour {

constexpr int32_t kAttackerKinds = 1 | 2 | 4;
constexpr uint32_t kRememberMs = 20000;
constexpr int32_t kHoldRule = 27;
constexpr uint32_t kSearchMs = 15000;
constexpr uint32_t kTrailSearchMs = 240000;
constexpr float kSpread = 1.5f;
constexpr float kFraction = 0.17f;
constexpr float kLeastRadius = 150.0f;
constexpr float kKeepAway = 300.0f;
constexpr float kGroundReach = 500.0f;

float FactorA() { return g_pPlayLevelSettings != nullptr ? g_pPlayLevelSettings->GetModifierA(4) : 1.0f; }

// The level's modifier scales the limit: 15000 ms with a factor of 2 runs for 30000 ms. The
// comparison is strict, so the time is not yet up at the limit itself.
bool TimeUp(uint32_t start, uint32_t ms)
{
    return brain::Now() > start + static_cast<uint32_t>(static_cast<float>(ms) * FactorA());
}

}  // namespace searchbehaviour

uint32_t SearchUntilOf(const CHLOUnit& unit)
{
    const CHLOGrunt* soldier = AsGrunt(&unit);
    const uint32_t own = soldier != nullptr ? soldier->SearchUntil : 0;
    return own > unit.SearchHoldOffTime ? own : unit.SearchHoldOffTime;
}

// Both words are written because SearchUntilOf takes the later of the two: if one kept an older,
// later time, a shorter window could not take effect.
void OpenSearchWindow(CHLOUnit& unit, uint32_t until)
{
    unit.SearchHoldOffTime = until;
    if (CHLOGrunt* soldier = AsGrunt(&unit)) soldier->SearchUntil = until;
}

int CBehaviourSearch::CanStart()
{
    const CHLOUnit& unit = *GetOwner();
    return !brain::IsFrozen(unit) && brain::Now() < SearchUntilOf(unit) ? 1 : 0;
}

void CBehaviourSearch::Start()
{
    CHLOUnit& unit = *GetOwner();
    m_startTime = brain::Now();
    m_trail = scent::Trail{};
    m_cursor = 0;
    m_best = -1;
    m_needMarker = 0;
    // Update waits for a move under way before it looks at the attacker, so an old walk is
    // cancelled here or it would be finished first.
    if (unit.GetRememberedAttacker(searchbehaviour::kAttackerKinds) != nullptr) brain::CancelMove(unit);
    brain::Log(unit, "search", "start");
}

int32_t CBehaviourSearch::ScanTraces()
{
    scent::Pass pass{m_cursor, m_best};
    const int32_t found = scent::FindScentMark(*GetOwner(), pass);
    m_cursor = pass.cursor;
    m_best = pass.best;
    return found;
}

// Looks at up to 50 markers per call, so 120 markers take three calls: 0 to 49, 50 to 99 and 100
// to 119. With no markers the call answers kNoMarkers at once. On equal distance the lower index
// stays.
int32_t CBehaviourSearch::FindNearestMarker()
{
    const int32_t count = g_pMarkerManager != nullptr ? static_cast<int32_t>(g_pMarkerManager->GetCount()) : 0;
    if (m_cursor <= 0) {
        m_cursor = 0;
        m_best = -1;
    }
    const FVEC3 here = brain::PositionOf(*GetOwner());
    const int32_t end = m_cursor + kBatch < count ? m_cursor + kBatch : count;
    // Only the index is kept between calls; its distance is measured again because the unit may
    // have moved since.
    float bestSq = m_best >= 0 && m_best < count ? brain::DistanceSq(here, g_pMarkerManager->GetMarkerPosition(static_cast<uint32_t>(m_best))) : 0.0f;
    if (m_best >= count) m_best = -1;
    for (int32_t i = m_cursor; i < end; ++i) {
        const float sq = brain::DistanceSq(here, g_pMarkerManager->GetMarkerPosition(static_cast<uint32_t>(i)));
        if (m_best < 0 || sq < bestSq) {
            m_best = i;
            bestSq = sq;
        }
    }
    if (end < count) {
        m_cursor = end;
        return -1;
    }
    m_cursor = 0;
    return m_best >= 0 ? m_best : kNoMarkers;
}

// Picks a goal a few links away from start and orders a single move there; the markers in between
// only serve to choose it. A dead end stops the choosing early, at worst with start itself as the
// goal.
void CBehaviourSearch::RandomWalk(uint16_t start)
{
    CHLOUnit& unit = *GetOwner();
    if (brain::IsPlayerControlled(unit.PrimaryTarget) && unit.PrimaryTarget->Type == HLOT_SOLDIER) {
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        return;
    }
    if (g_pMarkerManager == nullptr || g_pMarkerManager->GetMarker(start) == nullptr) return;
    const int steps = RandIntRange(2, 5);
    uint16_t at = start;
    // 0xFFFF matches no neighbour that passes the filter, so the first step may take any valid
    // link; later steps leave out the marker just come from.
    uint16_t from = 0xFFFF;
    for (int step = 0; step < steps; ++step) {
        const CRouteMarker* marker = g_pMarkerManager->GetMarker(at);
        uint16_t choices[kMarkerLinks];
        int count = 0;
        for (const CRouteLink& link : marker->links) {
            if (link.neighbour >= 0xFFFF || link.neighbour == from || g_pMarkerManager->GetMarker(link.neighbour) == nullptr) continue;
            choices[count++] = link.neighbour;
        }
        if (count == 0) break;
        const int pick = count == 1 ? 1 : RandIntRange(1, count);
        from = at;
        at = choices[pick - 1];
    }
    const FVEC3 goal = g_pMarkerManager->GetMarkerPosition(at);
    const int ordered = unit.MoveTo(&goal, 0xFFFF, 0);
    brain::Log(unit, "search", "walk to marker %u%s", static_cast<unsigned>(at), ordered != 0 ? "" : " refused");
}

// Walks to a random point around the attacker. When the point is not walkable no move is ordered,
// and Update, which answers 1 either way, draws another next time if the attacker is still
// remembered.
void CBehaviourSearch::SearchNearAttacker(const CHLOUnit& attacker)
{
    using namespace searchbehaviour;
    CHLOUnit& unit = *GetOwner();
    const FVEC3 a = brain::PositionOf(attacker);
    const FVEC3 u = brain::PositionOf(unit);
    const float d = std::sqrt(brain::DistanceSq(a, u));
    const float dx = u.x - a.x, dz = u.z - a.z;
    // The angle is measured from the z axis, which is why sine goes with x and cosine with z
    // below. It begins on the unit's side of the attacker, but a spread of 1.5 pi either way
    // covers the whole circle.
    float angle = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
    angle += RandFloatRange(-kSpread * kPi, kSpread * kPi);
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0f) angle += kTwoPi;
    float radius = RandFloatRange(0.5f * d, kFraction * d);
    if (radius < kLeastRadius) radius = kLeastRadius;
    FVEC3 p{a.x + radius * FastSin(angle), a.y, a.z + radius * FastCos(angle)};
    const FVEC3 away = Vec3Sub(p, u);
    const float awaySq = Vec3LengthSq(away);
    // A goal nearer than 300 to the unit is pushed out to 300 along the same line. With the unit
    // 200 from the attacker and p at 150 on the unit's side, p is 50 away and ends up 100 beyond
    // the attacker.
    if (awaySq < kKeepAway * kKeepAway) {
        const FVEC3 dir = awaySq > 0.0f ? Vec3Normalize(away) : FVEC3{FastSin(angle), 0.0f, FastCos(angle)};
        p = Vec3Add(u, Vec3Scale(dir, kKeepAway));
    }
    // The ground probe moves the point only up or down, and the walkable test reads only x and
    // z: a point on a blocked leaf is dropped without casting the probe's ray.
    if (g_pQuadTree == nullptr || g_pQuadTree->IsWalkableFast(p) == 0) return;
    if (g_pEnvironment != nullptr) {
        _HITINFO hit;
        RecordAIGroundProbe(p, kGroundReach, 1);
        if (g_pEnvironment->ProbeVertical(p, kGroundReach, hit, 1) != 0) p = hit.hitPoint;
    }
    if (g_pQuadTree->IsWalkableFast(p) != 0) {
        brain::Log(unit, "search", "near %d at %.0f %.0f", static_cast<int>(attacker.ID), p.x, p.z);
        unit.MoveTo(&p, 0xFFFF, 0);
    }
}

int CBehaviourSearch::SearchOver()
{
    CHLOUnit& unit = *GetOwner();
    brain::Log(unit, "search", "over");
    if (brain::LevelActive()) TellLevel(EvSearchOver::code, {unit.ID});
    return 0;
}

int CBehaviourSearch::FollowTrail()
{
    CHLOUnit& unit = *GetOwner();
    // A mark freed or taken anew since it was found is no longer the trail.
    const TraceMark* mark = scent::CurrentMark(m_trail);
    if (mark == nullptr) {
        brain::Log(unit, "search", "trail lost");
        m_trail = scent::Trail{};
        return 1;
    }
    const FVEC3 at = mark->Position;
    unit.MoveTo(&at, 0xFFFF, 0);
    // The trail moves on as soon as the walk is ordered, so while the unit walks m_trail already
    // names the mark after this one. At the last mark it is left empty and the next choice is a
    // new scan.
    scent::Advance(m_trail);
    return 1;
}

int CBehaviourSearch::Update()
{
    using namespace searchbehaviour;
    CHLOUnit& unit = *GetOwner();
    // 1. A move under way.
    if (unit.StartFollowingRoute() == 0) return 1;
    // 2. The remembered attacker.
    if (CHLOUnit* attacker = unit.GetRememberedAttacker(kAttackerKinds)) {
        CCollectiveGroup* group = nullptr;
        const int slot = g_pCollectiveManager != nullptr ? g_pCollectiveManager->FindMember(&unit, &group) : -1;
        // The unit holds when it is not flagged close itself while its group counts both close and
        // seeing members. Each such update renews the memory of the attacker for 20 s, so it does
        // not lapse during the hold.
        if (group != nullptr && slot >= 0 && (group->memberFlags[slot] & COLLF_CLOSE) == 0 && group->closeCount > 0 &&
            group->seeingCount > 0) {
            unit.RememberAttacker(attacker, kRememberMs, unit.RememberValue);
            unit.RequestAction(kHoldRule);
            brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
            brain::CancelMove(unit);
            return 1;
        }
        SearchNearAttacker(*attacker);
        return 1;
    }
    // 3. The nearest marker, found over several turns.
    if (m_needMarker != 0) {
        const int32_t i = FindNearestMarker();
        if (i == -1) return 1;
        if (i == kNoMarkers) return SearchOver();
        m_needMarker = 0;
        RandomWalk(static_cast<uint16_t>(i));
        return 1;
    }
    // 4. No trail.
    if (m_trail.mark < 0) {
        // Without a trail the limit is 15 s, with one 240 s, both from the same start. At factor 1
        // a trail that runs out after 60 s therefore ends the search here instead of leading to a
        // new scan.
        if (TimeUp(m_startTime, kSearchMs)) return SearchOver();
        const int32_t r = ScanTraces();
        if (r == -1) return 1;
        if (r == kNoTrace) {
            uint16_t start = unit.MoveInfo.GetNearestDynamicIndex();
            if (start == 0xFFFF) {
                const FVEC3 here = brain::PositionOf(unit);
                if (unit.MoveInfo.IsScanValid(0, &here) != 0) {
                    start = unit.MoveInfo.GetScanResult(0, 1);
                } else {
                    m_needMarker = 1;
                    return 1;
                }
            }
            if (start == 0xFFFF) return 1;
            RandomWalk(start);
            return 1;
        }
        scent::StartTrail(m_trail, r);
        brain::Log(unit, "search", "trace %d found", static_cast<int>(r));
        return 1;
    }
    // 5. Following the trail.
    if (TimeUp(m_startTime, kTrailSearchMs)) return SearchOver();
    return FollowTrail();
}

void CBehaviourSearch::Save(ByteWriter& out) const
{
    out.I32(m_needMarker);
    out.I32(m_cursor);
    out.I32(m_best);
    out.U32(m_startTime);
}

void CBehaviourSearch::Load(ByteReader& in)
{
    m_needMarker = in.I32() != 0 ? 1 : 0;
    m_cursor = in.I32();
    // A cursor outside both tables starts a new pass.
    if (m_cursor < 0 || m_cursor >= kTraceMarkCount) m_cursor = 0;
    m_best = in.I32();
    m_startTime = in.U32();
    m_trail = scent::Trail{};
}
