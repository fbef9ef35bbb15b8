#include "objects/ViewTests.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/FastTrig.h"

namespace viewtests {

// Normalised on the ground plane; left at zero when both ground components are zero.
FVEC3 GroundUnit(float x, float z) {
    if (x == 0.0f && z == 0.0f) return FVEC3{};
    const float length = std::sqrt(x * x + z * z);
    return FVEC3{x / length, 0.0f, z / length};
}

}  // namespace viewtests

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
