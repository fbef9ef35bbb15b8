/*
 * Casts a segment through the environment's zones and, on a hit, rewrites the result's points in
 * place. The flags stay set afterwards, so running hitPointsToWorld twice on one result would
 * transform its points twice.
 */
#include "shell/CastRayAlong.h"

#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace castrayalong {

void toWorld(const _HITINFO& result, FVEC3& point) {
    // The copy keeps the input apart from the output, because point is also the destination of the
    // call.
    const FVEC3 local = point;
    result.instance->LocalToWorldPoint(result.object, local, point);
}

}  // namespace castrayalong

void hitPointsToWorld(_HITINFO& result) {
    if (result.instance == nullptr) return;
    if ((result.flags & HITF_LIST) != 0) castrayalong::toWorld(result, result.entryPoint);
    if ((result.flags & HITF_BOXCORNER) != 0) castrayalong::toWorld(result, result.boxCorner);
    if ((result.flags & HITF_EXACT) != 0) {
        castrayalong::toWorld(result, result.hitPoint);
        result.worldPoint = result.hitPoint;
        result.flags |= HITF_WORLDPOINT;
    }
    if ((result.flags & HITF_CORNERCOPY) != 0) castrayalong::toWorld(result, result.cornerCopy);
}

int castRayAlong(const FVEC3& start, const FVEC3& direction, _HITINFO& result, CEnvInstance* startInstance,
                 float length) {
    if (g_pEnvironment == nullptr) {
        result.Clear();
        return 0;
    }
    // The direction is not normalised here: (0, 0, 2) with length 5 ends 10 units from start.
    const FVEC3 end{start.x + direction.x * length, start.y + direction.y * length, start.z + direction.z * length};
    const int hit = g_pEnvironment->CastRayThroughZones(startInstance, start, end, result, kCastRayAlongFlags, nullptr);
    if (hit != 0) hitPointsToWorld(result);
    return hit;
}
