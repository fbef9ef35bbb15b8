#include "world/ZoneFrustum.h"

#include "render/Frustum.h"
#include "world/FourLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using fourlanes::Four;
using fourlanes::FourMask;
using fourlanes::Load;
using fourlanes::Splat;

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

static_assert(ZoneFrustum::kMaxPlanes % 4 == 0);

ZoneFrustumSpheres::ZoneFrustumSpheres(const ZoneFrustum& frustum) {
    const int count = frustum.count < ZoneFrustum::kMaxPlanes ? frustum.count : ZoneFrustum::kMaxPlanes;
    this->count = count;
    steps = (count + 3) / 4;
    for (int i = 0; i < steps * 4; ++i) {
        const bool real = i < count;
        x[i] = real ? frustum.planes[i].normal.x : 0.0f;
        y[i] = real ? frustum.planes[i].normal.y : 0.0f;
        z[i] = real ? frustum.planes[i].normal.z : 0.0f;
        d[i] = real ? frustum.planes[i].d : std::numeric_limits<float>::quiet_NaN();
    }
}

int ZoneFrustumSpheres::TestSphere(const BSPHERE& sphere, int* crossing) const {
    const Four cx = Splat(sphere.centre.x), cy = Splat(sphere.centre.y), cz = Splat(sphere.centre.z);
    const Four radius = Splat(sphere.radius);
    const Four tolerance = Splat(-CFrustum::kTolerance);
    const FourMask magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    FourMask out = {0, 0, 0, 0};
    FourMask cut = {0, 0, 0, 0};
    for (int step = 0; step < steps; ++step) {
        const int at = step * 4;
        const Four distance = Load(x + at) * cx + Load(y + at) * cy + Load(z + at) * cz + Load(d + at);
        const Four size = reinterpret_cast<Four>(reinterpret_cast<FourMask>(distance) & magnitude);
        out |= (distance < tolerance) & (radius < -distance);
        cut |= radius >= size;
    }
    if ((out[0] | out[1] | out[2] | out[3]) != 0) return 0;
    if ((cut[0] | cut[1] | cut[2] | cut[3]) != 0 && crossing != nullptr) *crossing = 1;
    return 1;
}

// The same sums and comparisons as TestSphere, with a sphere in each lane: four spheres at a time
// against every plane in turn, their answers kept in registers until the four are done.
void ZoneFrustumSpheres::TestSpheres(const float* sx, const float* sy, const float* sz, const float* sr, int spheres,
                                     uint32_t& outBits, uint32_t& cutBits) const {
    constexpr int kMaxGroups = 8;
    // Lanes are all ones or all zeros: one bit of each.
    auto bits = [](FourMask lanes) {
        return static_cast<uint32_t>((lanes[0] & 1) | (lanes[1] & 2) | (lanes[2] & 4) | (lanes[3] & 8));
    };
    const int groups = std::min((spheres + 3) / 4, kMaxGroups);
    const Four tolerance = Splat(-CFrustum::kTolerance);
    const FourMask magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    outBits = 0;
    cutBits = 0;
    for (int g = 0; g < groups; ++g) {
        const Four cx = Load(sx + 4 * g), cy = Load(sy + 4 * g), cz = Load(sz + 4 * g);
        const Four radius = Load(sr + 4 * g);
        FourMask out = {0, 0, 0, 0};
        FourMask cut = {0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const Four distance = Splat(x[i]) * cx + Splat(y[i]) * cy + Splat(z[i]) * cz + Splat(d[i]);
            const Four size = reinterpret_cast<Four>(reinterpret_cast<FourMask>(distance) & magnitude);
            out |= (distance < tolerance) & (radius < -distance);
            cut |= radius >= size;
        }
        outBits |= bits(out) << (4 * g);
        cutBits |= bits(cut) << (4 * g);
    }
}

int ZoneFrustum::ClipPolygon(const FVEC3* points, int count_, FVEC3* out) const {
    if (count_ < 3 || count_ > kMaxPoints) return 0;
    FVEC3 buffer[2][kMaxPoints];
    const FVEC3* source = points;
    int n = count_;
    int which = 0;
    for (int i = 0; i < count; ++i) {
        // A plane that has every point inside would give the same points back in their order.
        bool inside = true;
        for (int k = 0; k < n; ++k) inside &= planes[i].Distance(source[k]) > -CFrustum::kTolerance;
        if (inside) continue;
        n = ClipPointPolygonToPlane(planes[i], source, n, buffer[which], kMaxPoints);
        if (n < 3) return n;
        source = buffer[which];
        which ^= 1;
    }
    for (int i = 0; i < n; ++i) out[i] = source[i];
    return n;
}
