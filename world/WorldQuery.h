// The shared state of the world queries: the ray and sphere candidate lists, the current query
// sphere and motion, the polygon callback with its user record, the ray start of a zoned cast
// and the last slide contact. Each running query has its own context on a small fixed stack, so
// a query started from a polygon callback leaves the outer one exactly as it was; the stamps
// (query, instance visit, zone walk) are program-wide and only ever advance.
#pragma once

#include <cstdint>

#include "Core/BSphere.h"
#include "Core/Collision.h"
#include "Core/Vector.h"
#include "world/EnvInstance.h"
#include "world/HitInfo.h"
#include "world/OcTree.h"
#include "world/RayCandidate.h"

class CEnvInstance;
class CEnvObject;

constexpr int kQueryCandidates = 128;
// Queries running at once (one from a polygon callback of another, and so on).
constexpr int kQueryDepth = 4;

struct SphereCandidate {
    CEnvInstance* instance = nullptr;
    CEnvObject* object = nullptr;
    uint32_t kept[3] = {};
    BSPHERE localSphere;
    FVEC3 localMotion{};
};

// The user record handed to CEnvironment::CollideSphere's polygon callback.
struct CollideSphereUser {
    uint8_t flags = 0;
    uint32_t value = 0;
    FVEC3 localCentre{};
    CEnvInstance* instance = nullptr;
    CEnvObject* object = nullptr;
};

class CWorldQuery {
public:
    // Takes the next context of the stack for a query (cleared lists, inherited nothing); null,
    // with a report, when kQueryDepth queries already run.
    static CWorldQuery* Enter();
    // Gives the context back and puts back the polygon callback that was installed when it was
    // taken (the outer query's, or a caller's own).
    static void Leave();
    // The context of the innermost running query (null when none runs). Inline: the per-instance
    // stages of every query ask for it.
    static CWorldQuery* Active() { return s_depth > 0 ? &s_stack[s_depth - 1] : nullptr; }
    // The context the last query at this depth used (its last contact stays readable).
    static CWorldQuery& Finished();
    static int Depth() { return s_depth; }

    // Appends a candidate; false (and counted as dropped) when the list is full.
    bool AddRay(const RayCandidate& candidate);
    // The next sphere candidate record, cleared; null (counted as dropped) when the list is full.
    SphereCandidate* AddSphere();
    void SetPolygonCallback(FBSPSphereCallback callback, void* user);

    RayCandidate rays[kQueryCandidates];
    int rayCount = 0;
    SphereCandidate spheres[kQueryCandidates];
    int sphereCount = 0;
    // The query sphere (world), the sweep's motion, the shell stage's limit radius and the
    // sweep's object flags.
    BSPHERE sphere;
    FVEC3 motion{};
    float limitRadius = 0.0f;
    uint32_t objectFlags = 0;
    FBSPSphereCallback polygonCallback = nullptr;
    void* userRecord = nullptr;
    const SphereCandidate* currentCandidate = nullptr;
    FVEC3 rayStart{};
    _HITINFO lastContact;

    // Stamps shared by every query and the render pass.
    static int32_t s_queryStamp;
    static uint32_t s_visitStamp;
    static uint32_t s_zoneWalkStamp;
    // Candidates dropped because a list was full, since the program started (frame statistics).
    static uint64_t s_droppedCandidates;
    // Exact segment tests of zone walks, and the candidates their sphere test spared one.
    static uint64_t s_exactRayTests;
    static uint64_t s_sphereRejections;
    // Queries refused because kQueryDepth already ran.
    static uint64_t s_refusedQueries;

private:
    void Reset();
    FBSPSphereCallback m_callbackBefore = nullptr;
    static CWorldQuery s_stack[kQueryDepth];
    static int s_depth;
};

// Calls the function for every instance listed in the octree cell that this zone pass has not
// visited yet (null entries skipped), stamping each with the current visit stamp.
template <class Function>
void ForEachNewLeafInstance(COcTree* leafNode, Function&& function) {
    const COcTreeLeaf* leaf = leafNode->GetLeaf();
    if (leaf == nullptr || leaf->instances == nullptr) return;
    for (uint32_t i = 0; i < leaf->count; ++i) {
        CEnvInstance* instance = leaf->instances[i];
        if (instance == nullptr || instance->visitStamp == CWorldQuery::s_visitStamp) continue;
        instance->visitStamp = CWorldQuery::s_visitStamp;
        function(instance);
    }
}

// The world point where a sweep's contact touched (the polygon or bound contact point taken
// through the hit instance).
FVEC3 SweepContactWorldPoint(const _HITINFO& hit);

// Runs a query in a context of its own for the scope; ok() is false when it was refused.
class WorldQueryScope {
public:
    WorldQueryScope() : m_query(CWorldQuery::Enter()) {}
    ~WorldQueryScope() {
        if (m_query != nullptr) CWorldQuery::Leave();
    }
    WorldQueryScope(const WorldQueryScope&) = delete;
    WorldQueryScope& operator=(const WorldQueryScope&) = delete;
    bool ok() const { return m_query != nullptr; }
    CWorldQuery& query() const { return *m_query; }

private:
    CWorldQuery* m_query;
};
