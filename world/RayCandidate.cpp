/*
 * Finds where a segment enters a box by crossing it with the box's planes and keeping crossings
 * that land inside the grown box. A start already inside answers at once, before the planes are
 * tried. Otherwise the plane loop keeps the smallest fraction, and the result fields are written
 * only once it ends.
 */
#include "world/RayCandidate.h"

#include <cmath>

#include "world/EnvObject.h"

namespace raycandidate {

bool InsideGrownBox(const BoundRecord& box, const FVEC3& p) {
    return p.x >= box.minimum.x - kRayBoxMargin && p.x <= box.maximum.x + kRayBoxMargin &&
           p.y >= box.minimum.y - kRayBoxMargin && p.y <= box.maximum.y + kRayBoxMargin &&
           p.z >= box.minimum.z - kRayBoxMargin && p.z <= box.maximum.z + kRayBoxMargin;
}

}  // namespace raycandidate

int RayBoxClip(const BoundRecord& box, const FVEC3& start, const FVEC3& end, RayCandidate& out, int mode) {
    out.boxHit = 0;
    out.entryDistance = kRayNoEntry;
    if (raycandidate::InsideGrownBox(box, start)) {
        out.boxHit = 1;
        out.entryDistance = 0.0f;
        out.entryPoint = start;
        return 1;
    }
    if (mode == RAYBOX_STARTINSIDE) return 0;
    const FVEC3 delta{end.x - start.x, end.y - start.y, end.z - start.z};
    bool crossed = false;
    float bestT = 0.0f;
    FVEC3 bestPoint{};
    for (const FPLANE& plane : box.planes) {
        const float denominator = plane.normal.x * delta.x + plane.normal.y * delta.y + plane.normal.z * delta.z;
        // A plane parallel to the segment gives no crossing of its own.
        if (denominator == 0.0f) continue;
        const float distance = plane.Distance(start);
        float t = 0.0f;
        FVEC3 point = start;
        if (std::fabs(distance) >= kRayBoxPlaneTolerance) {
            // The result is a fraction of the segment, not a length: from x = -10 to x = 10, a
            // plane at x = -2 with normal +x gives 8 / 20 = 0.4.
            t = -distance / denominator;
            if (t < -kRayBoxPlaneTolerance || t > 1.0f + kRayBoxPlaneTolerance) continue;
            t = std::fmin(std::fmax(t, 0.0f), 1.0f);
            point = FVEC3{start.x + delta.x * t, start.y + delta.y * t, start.z + delta.z * t};
        }
        // A plane runs on past its face, so a crossing counts only if it lies within the box.
        if (!raycandidate::InsideGrownBox(box, point)) continue;
        // The caller gets 1 here while boxHit stays 0 and entryDistance stays kRayNoEntry.
        if (mode == RAYBOX_ANY) return 1;
        if (!crossed || t < bestT) {
            crossed = true;
            bestT = t;
            bestPoint = point;
        }
    }
    if (!crossed) return 0;
    out.boxHit = 1;
    out.entryDistance = bestT;
    out.entryPoint = bestPoint;
    return 1;
}
