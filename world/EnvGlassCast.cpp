// The glass test of the ray casts: intact panes stop a ray like any wall, and tell which pane
// was hit, where and from which side.
#include <algorithm>

#include "Core/Collision.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Glass.h"

namespace envglasscast {

// Starts closer to the plane than this count as on it.
constexpr float kOnPlane = 7.6e-6f;
// Casts that never see glass: box-start casts, casts skipping flagged instances, glass-free casts.
constexpr uint32_t kNoGlassQueries = QUERYF_SKIPFLAGGED | QUERYF_BOXSTART | QUERYF_NOGLASS;

}  // namespace envglasscast

int CEnvironment::CastRayGlass(const FVEC3& start, const FVEC3& end, _HITINFO& result, uint32_t flags) {
    if ((flags & envglasscast::kNoGlassQueries) != 0 || m_glassManager == nullptr) return result.hit;
    CGlazier& glass = *m_glassManager;
    for (int32_t i = 0; i < glass.GetPaneCount(); ++i) {
        const CPane* pane = glass.GetPaneConst(i);
        if (pane == nullptr || (pane->flags & 0x3u) != PANEF_INTACT) continue;
        const bool attached = (pane->flags & PANEF_ATTACHED) != 0 && pane->attached != nullptr;
        FVEC3 s = start;
        FVEC3 e = end;
        if (attached) {
            pane->attached->WorldToLocalPoint(nullptr, start, s);
            pane->attached->WorldToLocalPoint(nullptr, end, e);
        }
        const FPLANE& plane = pane->polygon.plane;
        const float ds = plane.Distance(s);
        const bool front = ds > envglasscast::kOnPlane;
        const bool back = ds < -envglasscast::kOnPlane;
        float t = 0.0f;
        FVEC3 point = s;
        if (front || back) {
            const float de = plane.Distance(e);
            if (ds == de) continue;
            t = ds / (ds - de);
            if (t < 0.0f || t > 1.0f) continue;
            point = Vec3Lerp(s, e, t);
        }
        if (t > result.distance) continue;
        const FFace face{plane, static_cast<int>(std::min<uint32_t>(pane->polygon.vertexCount, kPaneMaxVertices)),
                         pane->polygon.vertices};
        if (!PointInFace(point, face)) continue;
        FVEC3 world = point;
        if (attached) pane->attached->LocalToWorldPoint(nullptr, point, world);
        // A nearer pane replaces a farther one whole, its side included.
        result.flags = (result.flags & ~HITF_GLASSFRONT) | HITF_ZONED | HITF_GLASSPANE | HITF_GLASSPOINT |
                       (front ? HITF_GLASSFRONT : 0u);
        result.hit = 1;
        result.glassPane = i;
        result.glassPoint = world;
        result.distance = t;
    }
    return result.hit;
}
