// The chips a shot knocks out of a surface: how many, which sprites and colours, how fast and
// how large. Read with the surface records and spawned as particles of the surface-chunk kind.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

struct _SURFACEPROP;

class CSurfaceDebris {
public:
    static constexpr int kMaxVariants = 4;
    static constexpr int kChunkParticleKind = 13;

    enum : uint32_t {
        DEBRIS_SPARKLE = 0x1,  // particle flags 0x22
        DEBRIS_HEAVY = 0x2,    // particle flags 0x40000, template count x 13
    };

    // Throws the surface's chips from the hit point along the direction (a unit vector).
    // Returns the number of particles made.
    static int Spawn(const FVEC3& hitPoint, const FVEC3& direction, const _SURFACEPROP& surface);

    uint32_t debrisFlags = 0;
    int32_t variantCount = 0;
    int32_t sprites[kMaxVariants] = {};
    uint32_t colours[kMaxVariants] = {};
    int32_t minCount = 0;
    int32_t maxCount = 0;
    float fastSpeed = 0.0f;
    float slowSpeed = 0.0f;
    float minSize = 0.0f;
    float maxSize = 0.0f;
};
