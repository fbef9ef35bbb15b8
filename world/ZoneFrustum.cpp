#include "world/ZoneFrustum.h"

#include "render/Frustum.h"
#include "world/OcTree.h"

#include <cmath>

void ZoneFrustum::CopyFrom(const CFrustum& frustum) {
    count = frustum.planeCount < kMaxPlanes ? frustum.planeCount : kMaxPlanes;
    for (int i = 0; i < count; ++i) planes[i] = frustum.planes[i];
}

int ZoneFrustum::TestSphere(const BSPHERE& sphere, int* crossing) const {
    for (int i = 0; i < count; ++i) {
        const float distance = planes[i].Distance(sphere.centre);
        if (distance < -CFrustum::kTolerance && sphere.radius < -distance) return 0;
        if (sphere.radius >= std::fabs(distance) && crossing != nullptr) *crossing = 1;
    }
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
