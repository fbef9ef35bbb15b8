#include "world/ZoneFrustum.h"

#include "render/Frustum.h"
#include "world/OcTree.h"

#include <cmath>

void ZoneFrustum::CopyFrom(const CFrustum& frustum) {
    count = frustum.planeCount < kMaxPlanes ? frustum.planeCount : kMaxPlanes;
    for (int i = 0; i < count; ++i) planes[i] = frustum.planes[i];
}

// Every plane is looked at, without a branch on its outcome (which would be guessed wrong half
// the time): a sphere is out when it lies wholly behind any plane, and crosses the volume's
// edge when any plane cuts it. The crossing is only told for a sphere that is not out.
int ZoneFrustum::TestSphere(const BSPHERE& sphere, int* crossing) const {
    bool out = false;
    bool cut = false;
    for (int i = 0; i < count; ++i) {
        const float distance = planes[i].Distance(sphere.centre);
        out |= (distance < -CFrustum::kTolerance) & (sphere.radius < -distance);
        cut |= sphere.radius >= std::fabs(distance);
    }
    if (out) return 0;
    if (cut && crossing != nullptr) *crossing = 1;
    return 1;
}

int ZoneFrustum::ClipPolygon(const FVEC3* points, int count_, FVEC3* out) const {
    if (count_ < 3 || count_ > kMaxPoints) return 0;
    FVEC3 buffer[2][kMaxPoints];
    const FVEC3* source = points;
    int n = count_;
    int which = 0;
    for (int i = 0; i < count; ++i) {
        n = ClipPointPolygonToPlane(planes[i], source, n, buffer[which], kMaxPoints);
        if (n < 3) return n;
        source = buffer[which];
        which ^= 1;
    }
    for (int i = 0; i < n; ++i) out[i] = source[i];
    return n;
}

OcTreeFrustum ZoneFrustum::ForOcTree(FVEC4* store) const {
    for (int i = 0; i < count; ++i) {
        store[i] = FVEC4{planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].d};
    }
    OcTreeFrustum walk;
    walk.count = count;
    walk.planes = store;
    return walk;
}
