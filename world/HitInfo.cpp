/*
 * Converts the hit point to world space once; while the flag stays set, later changes to hitPoint
 * or instance are not picked up.
 */
#include "world/HitInfo.h"

#include "world/EnvInstance.h"

const FVEC3& _HITINFO::GetWorldPoint() {
    if ((flags & HITF_WORLDPOINT) != 0) return worldPoint;
    worldPoint = hitPoint;
    if (instance != nullptr) instance->LocalToWorldPoint(object, hitPoint, worldPoint);
    flags |= HITF_WORLDPOINT;
    return worldPoint;
}

