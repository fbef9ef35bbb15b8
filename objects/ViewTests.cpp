#include "objects/ViewTests.h"

#include <cmath>
#include <limits>

#include "Core/Angles.h"
#include "Core/FastTrig.h"
#include "render/DebugDraw.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "world/Environment.h"
#include "world/HeightMap.h"

namespace viewtests {

constexpr int kRimPoints = 20;
constexpr float kRimStep = 360.0f / kRimPoints;

// Normalised on the ground plane; left at zero when both ground components are zero.
FVEC3 GroundUnit(float x, float z) {
    if (x == 0.0f && z == 0.0f) return FVEC3{};
    const float length = std::sqrt(x * x + z * z);
    return FVEC3{x / length, 0.0f, z / length};
}

// How far a bearing's quick cosine must lie from the edge's for the quick answer. The quick cosine,
// the arc cosine and the scaling to degrees each err by a few units in the seventh place; this is
// a hundred times their sum.
constexpr float kEdgeMargin = 1e-4f;

// The cosine of half a field of view, for the last few fields asked (units ask with their own, the
// levels with a fixed one). A field whose half is not strictly between 0 and 180 degrees answers
// NaN, which no comparison passes, so the exact comparison always decides it.
float EdgeCosine(float fov) {
    constexpr int kKept = 4;
    struct Kept {
        float fov;
        float cosine;
    };
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    thread_local Kept kept[kKept] = {{0.0f, kNone}, {0.0f, kNone}, {0.0f, kNone}, {0.0f, kNone}};
    thread_local int next = 0;
    for (const Kept& k : kept)
        if (k.fov == fov) return k.cosine;
    const float half = fov * 0.5f;
    const float cosine = half > 0.0f && half < 180.0f
                             ? static_cast<float>(std::cos(static_cast<double>(half) * (3.14159265358979323846 / 180.0)))
                             : kNone;  // NaN fields land here too
    kept[next] = Kept{fov, cosine};
    next = (next + 1) % kKept;
    return cosine;
}

struct ConeVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

}  // namespace viewtests

int isWithinRange(const FVEC3* a, const FVEC3* b, float range) {
    return Vec3LengthSq(Vec3Sub(*b, *a)) < range * range ? 1 : 0;
}

int isInFieldOfView(const FVEC3* eye, float yaw, const FVEC3* target, float fov) {
    const float dx = target->x - eye->x;
    const float dz = target->z - eye->z;
    const float radians = yaw * (1.0f / 360.0f) * kTwoPi;
    const float sine = FastSin(radians);
    const float cosine = FastCos(radians);
    // Most bearings lie well clear of the edge: a cosine formed in one step (a few units in the
    // seventh place from the one below) settles their answer without the arc cosine. Lengths too
    // small or too large to square, and bearings near the edge, take the exact comparison below.
    const float edge = viewtests::EdgeCosine(fov);
    const float lengths = (dx * dx + dz * dz) * (sine * sine + cosine * cosine);
    if (std::isnormal(lengths)) {
        const float quick = (dx * sine + dz * cosine) / std::sqrt(lengths);
        if (quick > edge + viewtests::kEdgeMargin) return 1;
        if (quick < edge - viewtests::kEdgeMargin) return 0;
    }
    const FVEC3 d = viewtests::GroundUnit(dx, dz);
    const FVEC3 f = viewtests::GroundUnit(sine, cosine);
    float c = d.x * f.x + d.z * f.z;
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;  // rounding past straight behind would give no angle at all
    const float angle = std::acos(c) * (360.0f / kTwoPi);
    return fov * 0.5f > angle ? 1 : 0;
}

int isInVerticalView(const FVEC3* eye, float elevation, const FVEC3* target, float vfov) {
    FVEC3 angles;
    DirectionToAngles(Vec3Sub(*target, *eye), angles);
    const float e = std::fabs(angles.x - elevation);
    const float half = vfov * 0.5f;
    return e < half || e > 360.0f - half ? 1 : 0;
}

int isInViewCone(const FVEC3* eye, const FVEC3* target, const FVEC3* viewAngles, float fov, float vfov) {
    if (isInFieldOfView(eye, viewAngles->y, target, fov) == 0) return 0;
    FVEC3 direction;
    AnglesToDirection(FVEC3{-viewAngles->x, viewAngles->y, viewAngles->z}, direction);
    const float y = direction.y < -1.0f ? -1.0f : (direction.y > 1.0f ? 1.0f : direction.y);
    const float elevation = 90.0f - std::acos(y) * kRadiansToDegrees;
    return isInVerticalView(eye, elevation, target, vfov);
}

void drawViewCone(const FVEC3* eye, float yaw, float pitch, float fov, float vfov, float range, uint32_t colour) {
    CRenderDevice* device = ReadyRenderDevice();
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (eye == nullptr || device == nullptr || camera == nullptr) return;
    const CHeightMap* heights = g_pEnvironment != nullptr ? g_pEnvironment->GetHeightMap() : nullptr;
    viewtests::ConeVertex vertices[viewtests::kRimPoints + 2];
    vertices[0] = viewtests::ConeVertex{eye->x, eye->y, eye->z, colour, 0.0f, 0.0f};
    for (int i = 0; i < viewtests::kRimPoints; ++i) {
        const float angle = static_cast<float>(i) * viewtests::kRimStep * kDegreesToRadians;
        FVEC3 direction;
        AnglesToDirection(FVEC3{pitch + std::sin(angle) * vfov * 0.5f, yaw + std::cos(angle) * fov * 0.5f, 0.0f},
                          direction);
        FVEC3 rim = Vec3Add(*eye, Vec3Scale(direction, range));
        if (heights != nullptr) {
            FVEC3 cut;
            heights->IntersectSegment(cut, *eye, rim);
            rim = cut;
        }
        vertices[i + 1] = viewtests::ConeVertex{rim.x, rim.y, rim.z, colour & 0x00FFFFFFu, 0.0f, 0.0f};
    }
    vertices[viewtests::kRimPoints + 1] = vertices[1];
    DrawDebugShape(*device, *camera, DebugShape::Fan, viewtests::kRimPoints, vertices, sizeof(viewtests::ConeVertex));
}
