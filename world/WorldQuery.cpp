/*
 * Lets world queries run inside one another by giving each a slot of a fixed stack. Enter takes
 * the next slot and Leave gives it back; the two must pair up, because the sphere callback is
 * global and each level restores the one it found.
 */
#include "world/WorldQuery.h"

#include "Core/DebugMessage.h"

CWorldQuery CWorldQuery::s_stack[kQueryDepth];
int CWorldQuery::s_depth = 0;
int32_t CWorldQuery::s_queryStamp = 0;
uint32_t CWorldQuery::s_visitStamp = 0;
uint32_t CWorldQuery::s_zoneWalkStamp = 0;
uint64_t CWorldQuery::s_droppedCandidates = 0;
uint64_t CWorldQuery::s_refusedQueries = 0;
uint64_t CWorldQuery::s_exactRayTests = 0;
uint64_t CWorldQuery::s_sphereRejections = 0;

// Zeroing the counts empties the candidate arrays; their old contents stay until overwritten.
void CWorldQuery::Reset() {
    rayCount = 0;
    sphereCount = 0;
    sphere = BSPHERE{};
    motion = FVEC3{};
    limitRadius = 0.0f;
    objectFlags = 0;
    polygonCallback = nullptr;
    userRecord = nullptr;
    currentCandidate = nullptr;
    rayStart = FVEC3{};
}

// Returns null when the stack is full. The caller must then not call Leave, which would close the
// outer query.
CWorldQuery* CWorldQuery::Enter() {
    if (s_depth >= kQueryDepth) {
        ++s_refusedQueries;
        DebugMessage("World query refused: %d queries already run (one inside another)\n", s_depth);
        return nullptr;
    }
    CWorldQuery* query = &s_stack[s_depth++];
    query->Reset();
    query->m_callbackBefore = FBSPGetSphereCallback();
    return query;
}

void CWorldQuery::Leave() {
    if (s_depth <= 0) return;
    --s_depth;
    FBSPSetSphereCallback(s_stack[s_depth].m_callbackBefore);
}

// The slot just left keeps its results only until the next Enter clears it.
CWorldQuery& CWorldQuery::Finished() { return s_stack[s_depth < kQueryDepth ? s_depth : kQueryDepth - 1]; }

bool CWorldQuery::AddRay(const RayCandidate& candidate) {
    if (rayCount >= kQueryCandidates) {
        ++s_droppedCandidates;
        return false;
    }
    rays[rayCount++] = candidate;
    return true;
}

SphereCandidate* CWorldQuery::AddSphere() {
    if (sphereCount >= kQueryCandidates) {
        ++s_droppedCandidates;
        return nullptr;
    }
    spheres[sphereCount] = SphereCandidate{};
    return &spheres[sphereCount++];
}

void CWorldQuery::SetPolygonCallback(FBSPSphereCallback callback, void* user) {
    polygonCallback = callback;
    userRecord = user;
    FBSPSetSphereCallback(callback);
}
