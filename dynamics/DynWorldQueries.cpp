/*
 * Passes sphere, ray and zone-change queries to the global environment and returns a neutral
 * result when there is none. Ray hits are translated from the world's hit record into the smaller
 * result used by physics.
 */
#include "dynamics/DynWorldQueries.h"

#include "world/Environment.h"
#include "world/HitInfo.h"

void DynCollideSphereInstances(CEnvInstance* start, const FVEC3& centre, float radius, uint8_t queryFlags,
                               DynSphereInstanceVisitor visitor, void* user) {
    if (g_pEnvironment == nullptr || visitor == nullptr) return;
    g_pEnvironment->CollideSphereInstances(start, centre, radius, queryFlags, visitor, user);
}

namespace dyn_world_queries {
uint32_t g_rayCasts = 0;
}

int DynCastRayThroughZones(CEnvInstance* start, const FVEC3& from, const FVEC3& to, DynRayResult* result,
                           uint32_t flags, CEnvInstance** zoneOut) {
    // Counted before the environment is tested, so a cast without a world counts too.
    ++dyn_world_queries::g_rayCasts;
    // Reset before the first return, so a miss leaves no values from an earlier cast in a reused
    // result.
    if (result != nullptr) *result = DynRayResult{};
    if (zoneOut != nullptr) *zoneOut = nullptr;
    if (g_pEnvironment == nullptr) return 0;
    _HITINFO hit;
    if (g_pEnvironment->CastRayThroughZones(start, from, to, hit, flags, zoneOut) == 0) return 0;
    if (result != nullptr) {
        result->instance = hit.instance;
        if ((hit.flags & HITF_POLYGON) != 0 && hit.triangle) result->surface = hit.triangle.Surface();
        result->point = hit.GetWorldPoint();
    }
    return 1;
}

int DynChangeZoneAfterMove(CEnvInstance* instance, const FVEC3& from, const FVEC3& to) {
    if (g_pEnvironment == nullptr || instance == nullptr) return 0;
    return g_pEnvironment->ChangeZoneAfterMove(instance, from, to);
}
