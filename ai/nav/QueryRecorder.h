// A record of the world and route queries the AI asks, kept while a recorder is installed (the AI
// benchmark installs one around the turns it times) so that the same queries can be replayed alone
// and their cost set against the AI's own. Without a recorder each query pays one pointer test.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

class CEnvInstance;

enum AIQueryKind : uint8_t {
    AIQUERY_CLEAR_LINE,     // CQuadTree::IsClearLine (from, to)
    AIQUERY_BLOCKED_POINT,  // CQuadTree::FindBlockedPoint (from, to)
    AIQUERY_ROUTER_SEARCH,  // CRouter::Search (start, goal, mode) that got past the budget
    AIQUERY_NEAREST_MARKER, // CMarkerManager::FindNearestIndex (from)
    AIQUERY_RAY,            // CEnvironment::CastRay (zone, from, to, flags)
    AIQUERY_GROUND_PROBE,   // CEnvironment::ProbeVertical (from, reach, nearest)
    AIQUERY_MARKER_SCAN,    // one call's step of a nearest-marker scan (from, first marker, markers looked at)
};

struct AIQueryRecord {
    AIQueryKind kind = AIQUERY_CLEAR_LINE;
    FVEC3 from{}, to{};
    uint32_t a = 0, b = 0;  // markers, ray flags, a scan step's first marker and count
    int32_t mode = 0;       // search mode, probe's nearest switch
    float reach = 0.0f;
    CEnvInstance* zone = nullptr;
};

class CAIQueryRecorder {
public:
    std::vector<AIQueryRecord> records;
    uint32_t rays = 0, searches = 0;
    void Add(const AIQueryRecord& r);
    void Clear();
};

// Installed by whoever records (null otherwise).
extern CAIQueryRecorder* g_pAIQueryRecorder;

inline bool AIQueriesRecorded() { return g_pAIQueryRecorder != nullptr; }
void RecordAIQuery(AIQueryKind kind, const FVEC3& from, const FVEC3& to, uint32_t a = 0, uint32_t b = 0, int32_t mode = 0);
void RecordAIRay(CEnvInstance* zone, const FVEC3& from, const FVEC3& to, uint32_t flags);
void RecordAIGroundProbe(const FVEC3& point, float reach, int32_t nearest);
// Asks the recorded query again, with the recorder (if any) out of the way; answers its result.
int ReplayAIQuery(const AIQueryRecord& r);
