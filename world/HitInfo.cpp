#include "world/HitInfo.h"

#include "world/EnvInstance.h"

const FVEC3& _HITINFO::GetWorldPoint() {
    if ((flags & HITF_WORLDPOINT) != 0) return worldPoint;
    worldPoint = hitPoint;
    if (instance != nullptr) instance->LocalToWorldPoint(object, hitPoint, worldPoint);
    flags |= HITF_WORLDPOINT;
    return worldPoint;
}

void _HITINFO::SlideVector(const FVEC3& vector, FVEC3& out) const {
    FVEC3 normal = plane.normal;
    if (instance != nullptr) instance->LocalToWorldVector(object, plane.normal, normal);
    normal = Vec3Normalize(normal);
    out = Vec3Sub(vector, Vec3Scale(normal, Vec3Dot(normal, vector)));
    auto zero = [](float& v) {
        if (v > -1e-4f && v < 1e-4f) v = 0.0f;
    };
    zero(out.x);
    zero(out.y);
    zero(out.z);
}
