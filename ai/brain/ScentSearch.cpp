#include "ai/brain/ScentSearch.h"

#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/TraceMarks.h"
#include "objects/Unit.h"
#include "shell/LevelStart.h"
#include "world/Environment.h"

namespace scent {

namespace {

constexpr uint32_t kSightRayFlags = 0x802;
constexpr int32_t kHeadJoint = 21;
// How far above a mark the scent's sight line ends.
constexpr float kMarkSightLift = 10.0f;
// Near enough to a mark to take the next one without waiting for the walk to end.
constexpr float kReachSq = 100.0f * 100.0f;

// Whether the trail from the mark passes the ended trail's last mark: a trail already followed.
bool LeadsTo(const TraceMark* from, const Trail& ended)
{
    const TraceMark* last = CurrentMark(ended);
    if (last == nullptr) return false;
    for (int steps = 0; from != nullptr && steps < kTraceMarkCount; ++steps, from = NextOnTrail(from))
        if (from == last) return true;
    return false;
}

void WalkTo(CHLOUnit& unit, const TraceMark& mark, int32_t index, const char* what)
{
    const FVEC3 at = mark.Position;
    const int ordered = unit.MoveTo(&at, 0xFFFF, 0);
    // The log names what the dog has the scent of: a footprint or a blood mark, and who left it.
    const char* kind = mark.Kind == TRACE_BLOOD ? "blood" : mark.Kind == TRACE_FOOTPRINT ? "footprint" : "mark";
    brain::Log(unit, "scent", "%s %d (%s of %d) at %.0f %.0f%s", what, static_cast<int>(index), kind,
               mark.Maker != nullptr ? static_cast<int>(mark.Maker->ID) : -1, at.x, at.z, ordered != 0 ? "" : " refused");
}

FVEC3 HeadOf(const CHLOUnit& unit)
{
    FVEC3 at;
    if (unit.GetJointPosition(kHeadJoint, &at) != 0) return at;
    return brain::PositionOf(unit);
}

}  // namespace

bool IsCandidate(const CHLOUnit& unit, int32_t index, float* distanceSq)
{
    if (g_pTraceMarks == nullptr || index < 0 || index >= kTraceMarkCount) return false;
    const TraceMark& mark = g_pTraceMarks->marks[index];
    if (mark.Kind != TRACE_FOOTPRINT && mark.Kind != TRACE_BLOOD) return false;
    const CHLO* maker = mark.Maker;
    if (maker == nullptr || maker->Player >= kSideCount || unit.Player >= kSideCount) return false;
    if (g_sideRelation[maker->Player][unit.Player] != 1) return false;
    if (brain::IsPlayerControlled(maker) && maker->Type == HLOT_SOLDIER && CHLOGrunt::GetUniformClass(maker) > 2) return false;
    const FVEC3 head = HeadOf(unit);
    // The line ends a little above the mark, so the ground the mark lies on is not in the way; a
    // mark is the dog's when the line reaches it (the cast answers 1 when nothing is struck). It
    // leaves the head over the dog's own back: its body is no wall.
    const FVEC3 seen{mark.Position.x, mark.Position.y + kMarkSightLift, mark.Position.z};
    RecordAIRay(unit.Probe.zone, head, seen, kSightRayFlags);
    const perception::HiddenFromRays own(unit.Instance);
    if (g_pEnvironment != nullptr &&
        g_pEnvironment->CastRay(unit.Probe.zone, head, seen, kSightRayFlags, nullptr, nullptr, nullptr) == 0)
        return false;
    *distanceSq = brain::DistanceSq(head, mark.Position);
    return true;
}

int32_t FindScentMark(const CHLOUnit& unit, Pass& pass)
{
    if (pass.cursor <= 0) {
        pass.cursor = 0;
        pass.best = kNoMark;
    }
    if (g_pTraceMarks == nullptr) {
        pass.cursor = 0;
        return kNoMark;
    }
    const TraceMark* marks = g_pTraceMarks->marks;
    while (pass.cursor < kTraceMarkCount && (marks[pass.cursor].Kind == TRACE_FREE || marks[pass.cursor].Kind == TRACE_SURFACE))
        ++pass.cursor;
    const int32_t end = pass.cursor + kBatch < kTraceMarkCount ? pass.cursor + kBatch : kTraceMarkCount;
    // The best mark of earlier calls is weighed again: it may have gone or moved out of sight.
    float bestSq = 0.0f;
    if (!IsCandidate(unit, pass.best, &bestSq)) pass.best = kNoMark;
    for (int32_t i = pass.cursor; i < end; ++i) {
        float sq = 0.0f;
        if (!IsCandidate(unit, i, &sq)) continue;
        if (pass.best == kNoMark || sq < bestSq) {
            pass.best = i;
            bestSq = sq;
        }
    }
    if (end < kTraceMarkCount) {
        pass.cursor = end;
        return -1;
    }
    pass.cursor = 0;
    return pass.best;
}

bool StartTrail(Trail& trail, int32_t index)
{
    trail = Trail{};
    if (g_pTraceMarks == nullptr || index < 0 || index >= kTraceMarkCount || g_pTraceMarks->marks[index].Kind == TRACE_FREE)
        return false;
    trail.mark = index;
    trail.generation = g_pTraceMarks->marks[index].Generation;
    return true;
}

const TraceMark* CurrentMark(const Trail& trail)
{
    if (g_pTraceMarks == nullptr || trail.mark < 0 || trail.mark >= kTraceMarkCount || trail.steps >= kTraceMarkCount) return nullptr;
    const TraceMark* mark = &g_pTraceMarks->marks[trail.mark];
    return mark->Kind != TRACE_FREE && mark->Generation == trail.generation ? mark : nullptr;
}

bool Advance(Trail& trail)
{
    const TraceMark* next = NextOnTrail(CurrentMark(trail));
    if (next == nullptr) {
        trail = Trail{};
        return false;
    }
    trail.mark = static_cast<int32_t>(next - g_pTraceMarks->marks);
    trail.generation = next->Generation;
    ++trail.steps;
    return true;
}

int HuntStep(CHLOUnit& unit, Hunt& hunt)
{
    if (hunt.trail.mark < 0) {
        const int32_t found = FindScentMark(unit, hunt.pass);
        if (found == -1 || found == kNoMark) return 0;
        if (LeadsTo(&g_pTraceMarks->marks[found], hunt.ended)) {
            // Back on the trail followed before: on from where it ended, if it has grown since.
            hunt.trail = hunt.ended;
            hunt.trail.steps = 0;
            if (!Advance(hunt.trail)) return 0;
            WalkTo(unit, g_pTraceMarks->marks[hunt.trail.mark], hunt.trail.mark, "follow");
            return 1;
        }
        if (!StartTrail(hunt.trail, found)) return 0;
        WalkTo(unit, g_pTraceMarks->marks[found], found, "found");
        return 1;
    }
    const TraceMark* mark = CurrentMark(hunt.trail);
    if (mark == nullptr) {
        brain::Log(unit, "scent", "lost at %d", static_cast<int>(hunt.trail.mark));
        hunt.trail = Trail{};
        return 0;
    }
    const bool reached = brain::DistanceSq(brain::PositionOf(unit), mark->Position) <= kReachSq;
    if (!reached && unit.StartFollowingRoute() == 0) return 1;
    const Trail at = hunt.trail;
    if (!Advance(hunt.trail)) {
        // The trail's last mark, or a link to a mark since freed or laid anew.
        brain::Log(unit, "scent", "trail ends at %d", static_cast<int>(at.mark));
        hunt.ended = at;
        return 0;
    }
    WalkTo(unit, g_pTraceMarks->marks[hunt.trail.mark], hunt.trail.mark, "follow");
    return 1;
}

void DropTrail(CHLOUnit& unit, Hunt& hunt)
{
    if (hunt.trail.mark < 0) return;
    brain::Log(unit, "scent", "dropped");
    hunt.trail = Trail{};
}

}  // namespace scent
