// World queries that only the tests ask: the game's own steps take the ray casts, sweeps and
// moves they are built from.
#include "Core/Collision.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Portal.h"
#include "world/WorldQuery.h"
#include "world/Zone.h"

// Tries the portals of the root instance's zone in list order and answers the target of the first
// one the segment passes through, which need not be the one nearest to start.
CEnvInstance* CEnvironment::FindPortalCrossed(CEnvInstance* instance, const FVEC3& start, const FVEC3& end) {
    if (instance == nullptr) return nullptr;
    CEnvInstance* root = instance->GetRoot();
    if (root->zone == nullptr) return nullptr;
    for (CPortal* portal = root->zone->portalList; portal != nullptr; portal = portal->nextPortal) {
        FVEC3 crossing;
        float t = 0.0f;
        if (!portal->polygon.plane.IntersectSegmentFrontFace(start, end, crossing, t)) continue;
        // The plane has no edges, so the crossing point must also lie inside the portal's polygon.
        const FFace face{portal->polygon.plane, static_cast<int>(portal->polygon.pointCount), portal->polygon.points};
        if (PointInFace(crossing, face)) return portal->target;
    }
    return nullptr;
}

// The result is reset before the arguments are checked, so a call refused with -1 leaves no old
// contact behind, only the distance 1e8.
int CEnvironment::SweepSpheres(CEnvInstance* startZone, const BSPHERE* spheres, int count, const FVEC3& motion,
                               _HITINFO& result, uint32_t objectFlags) {
    constexpr float kNoContactYet = 1e8f;
    result.Clear();
    result.distance = kNoContactYet;
    if (count < 1 || spheres == nullptr) return -1;
    WorldQueryScope scope;
    if (!scope.ok()) return -1;
    return NearestSphereContact(startZone, spheres, count, motion, result, objectFlags);
}

// Answers the region of the first entry whose node box holds the point, so the earlier entry wins
// where boxes overlap; -1 when none does.
int32_t CEnvInstance::FindHitRegionAt(const FVEC3& point) const {
    if (object == nullptr || object->hitRegions == nullptr) return -1;
    constexpr float kHitRegionMargin = 0.0001f;
    for (int32_t i = 0; i < object->hitRegionCount; ++i) {
        const HitRegionEntry& entry = object->hitRegions[i];
        if (entry.node == nullptr) continue;
        FVEC3 local;
        // The box is compared in the node's own space, so the world point is converted for each
        // entry.
        WorldToLocalPoint(entry.node, point, local);
        const BoundRecord& box = entry.node->nodeBounds;
        if (local.x >= box.minimum.x - kHitRegionMargin && local.x <= box.maximum.x + kHitRegionMargin &&
            local.y >= box.minimum.y - kHitRegionMargin && local.y <= box.maximum.y + kHitRegionMargin &&
            local.z >= box.minimum.z - kHitRegionMargin && local.z <= box.maximum.z + kHitRegionMargin) {
            return entry.region;
        }
    }
    return -1;
}

// Takes away the part of the vector along the hit plane's normal: with normal (0, 1, 0), (3, -2,
// 1) becomes (3, 0, 1).
void _HITINFO::SlideVector(const FVEC3& vector, FVEC3& out) const {
    FVEC3 normal = plane.normal;
    if (instance != nullptr) instance->LocalToWorldVector(object, plane.normal, normal);
    // The projection needs unit length; a normal of length 2 would take away four times too much.
    normal = Vec3Normalize(normal);
    out = Vec3Sub(vector, Vec3Scale(normal, Vec3Dot(normal, vector)));
    // Clears what rounding leaves, so a blocked direction gives exactly zero.
    auto zero = [](float& v) {
        if (v > -1e-4f && v < 1e-4f) v = 0.0f;
    };
    zero(out.x);
    zero(out.y);
    zero(out.z);
}
