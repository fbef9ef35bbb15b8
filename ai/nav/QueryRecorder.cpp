/*
 * Collects the navigation and world queries asked while a recorder is installed and can ask any
 * one of them again. Each recording function starts from a default record, fills the fields its
 * kind needs and passes it to the installed recorder, which appends it and updates its totals. The
 * replay switches on the kind and reads those same fields back, so the two sides must agree on
 * what a, b and mode hold.
 */
#include "ai/nav/QueryRecorder.h"

#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "world/Environment.h"

CAIQueryRecorder* g_pAIQueryRecorder = nullptr;

void CAIQueryRecorder::Add(const AIQueryRecord& r)
{
    records.push_back(r);
    // Ground probes count as rays too, so this total covers both kinds.
    if (r.kind == AIQUERY_RAY || r.kind == AIQUERY_GROUND_PROBE) ++rays;
    if (r.kind == AIQUERY_ROUTER_SEARCH) ++searches;
}

void CAIQueryRecorder::Clear()
{
    records.clear();
    rays = searches = 0;
}

void RecordAIQuery(AIQueryKind kind, const FVEC3& from, const FVEC3& to, uint32_t a, uint32_t b, int32_t mode)
{
    if (g_pAIQueryRecorder == nullptr) return;
    AIQueryRecord r;
    r.kind = kind;
    r.from = from;
    r.to = to;
    r.a = a;
    r.b = b;
    r.mode = mode;
    g_pAIQueryRecorder->Add(r);
}

void RecordAIRay(CEnvInstance* zone, const FVEC3& from, const FVEC3& to, uint32_t flags)
{
    if (g_pAIQueryRecorder == nullptr) return;
    AIQueryRecord r;
    r.kind = AIQUERY_RAY;
    r.from = from;
    r.to = to;
    r.a = flags;
    // Only the pointer is kept, and a replay hands it to CastRay again, so the instance must still
    // exist by then.
    r.zone = zone;
    g_pAIQueryRecorder->Add(r);
}

void RecordAIGroundProbe(const FVEC3& point, float reach, int32_t nearest)
{
    if (g_pAIQueryRecorder == nullptr) return;
    AIQueryRecord r;
    r.kind = AIQUERY_GROUND_PROBE;
    r.from = point;
    r.reach = reach;
    r.mode = nearest;
    g_pAIQueryRecorder->Add(r);
}

int ReplayAIQuery(const AIQueryRecord& r)
{
    CAIQueryRecorder* const kept = g_pAIQueryRecorder;
    // Queries such as Search and FindNearestIndex record themselves. With the pointer cleared they
    // add nothing, so a caller can walk the record list while replaying it.
    g_pAIQueryRecorder = nullptr;
    int answer = 0;
    switch (r.kind) {
    case AIQUERY_CLEAR_LINE:
        answer = g_pQuadTree != nullptr ? g_pQuadTree->IsClearLine(r.from, r.to) : 0;
        break;
    case AIQUERY_BLOCKED_POINT:
        if (g_pQuadTree != nullptr) {
            QuadPoint out{};
            answer = g_pQuadTree->FindBlockedPoint(QuadPoint{r.from.x, r.from.z}, QuadPoint{r.to.x, r.to.z}, &out);
        }
        break;
    case AIQUERY_ROUTER_SEARCH:
        if (g_pRouter != nullptr) {
            // A replay times the search itself, not the frame's budget.
            g_pRouter->ResetSearchBudget();
            // The answer is the route status. The search also replaces the router's previous
            // result.
            answer = g_pRouter->Search(r.a, r.b, r.mode, g_pMarkerManager);
        }
        break;
    case AIQUERY_MARKER_SCAN:
        // The step's distance tests over the markers it looked at (its sight rays are records of
        // their own); answers the nearest one.
        if (g_pMarkerManager != nullptr) {
            // Negative means nothing found yet, since a squared distance cannot be. With a = 10
            // and b = 4, markers 10 to 13 are tested; ties keep the lower index.
            float best = -1.0f;
            for (uint32_t i = r.a; i < r.a + r.b; ++i) {
                const CRouteMarker* marker = g_pMarkerManager->GetMarker(i);
                if (marker == nullptr) break;
                if ((marker->flags & RMF_ISOLATED) != 0) continue;
                const float d = Vec3LengthSq(Vec3Sub(marker->position, r.from));
                if (best < 0.0f || d < best) best = d, answer = static_cast<int>(i);
            }
        }
        break;
    case AIQUERY_NEAREST_MARKER:
        answer = g_pMarkerManager != nullptr ? g_pMarkerManager->FindNearestIndex(r.from) : 0;
        break;
    case AIQUERY_RAY:
        answer = g_pEnvironment != nullptr ? g_pEnvironment->CastRay(r.zone, r.from, r.to, r.a, nullptr, nullptr, nullptr) : 0;
        break;
    case AIQUERY_GROUND_PROBE:
        if (g_pEnvironment != nullptr) {
            _HITINFO hit;
            answer = g_pEnvironment->ProbeVertical(r.from, r.reach, hit, r.mode);
        }
        break;
    }
    g_pAIQueryRecorder = kept;
    return answer;
}
