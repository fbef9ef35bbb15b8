// One particle of the world's particle ring, as far as the renderer's effects set it up. The
// world environment owns the full particle system; this is the part the surface debris fills.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CParticle {
public:
    enum : uint32_t {
        FLAG_COLOUR_SET = 0x2000,
    };

    void SetSize(float size, float globalSizeFactor) { this->size = size * globalSizeFactor; }
    void SetPackedColour(uint32_t argb) { colour = argb; }

    FVEC3 position;
    FVEC3 velocity;
    int32_t kind = 0;
    float sprite = 0.0f;
    float size = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float alpha = 1.0f;
    uint32_t flags = 0;
    int32_t count = 0;
};
