// What the rag-doll fall tests measure: how low the rag-doll's collision shapes reach.
#pragma once

#include <algorithm>
#include <cmath>

#include "dynamics/RagDollDynObject.h"
#include "platform/physics/Physics.h"

namespace ragdollfall {

// The lowest point of the eleven shapes in metres: a sphere's bottom, or a capsule's lower end
// (its radius below the end of its axis, which runs along the body's third axis).
inline float LowestShapePoint(const CRagDollDynObject& doll) {
    static const float radii[kRagDollBodyCount] = {0.12f, 0.1f, 0.07f, 0.1f, 0.07f, 0.1f,
                                                   0.1f,  0.07f, 0.07f, 0.07f, 0.07f};
    float lowest = 1.0e9f;
    for (int b = 0; b < kRagDollBodyCount; ++b) {
        float t[16];
        plat::PhysBodyGetTransform(doll.GetBody(b), t);
        const float reach = radii[b] + std::fabs(t[9]) * doll.GetLimbLength(b) * 0.5f;
        lowest = std::min(lowest, t[13] - reach);
    }
    return lowest;
}

}  // namespace ragdollfall
