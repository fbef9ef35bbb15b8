// owenv's ground sampler drops a ray down every column of the world; the game's own ground
// probes start near the point instead, so the whole-column ray lives with the tool (the unit
// tests that check it add this file too).
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

int CEnvironment::CastVerticalRay(float x, float z, _HITINFO& result) {
    constexpr uint32_t kVerticalFlags = 0x4800;
    const FVEC3 top{x, m_worldMax.y, z};
    const FVEC3 bottom{x, m_worldMin.y, z};
    const int hit = s_verticalZoneMode != 0 ? CastRayAllZones(top, bottom, result, kVerticalFlags)
                                            : CastRayAllInstances(top, bottom, result, kVerticalFlags);
    if (hit != 0) {
        FVEC3 world = result.hitPoint;
        if (result.instance != nullptr) result.instance->LocalToWorldPoint(result.object, result.hitPoint, world);
        result.hitPoint = world;
    }
    return hit;
}
