#include "objects/ViewTests.h"

#include <cmath>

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
    const FVEC3 d = viewtests::GroundUnit(target->x - eye->x, target->z - eye->z);
    const float radians = yaw * (1.0f / 360.0f) * kTwoPi;
    const FVEC3 f = viewtests::GroundUnit(FastSin(radians), FastCos(radians));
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
