// The render-effect record that mesh draws take along (built by the world's render-effects
// reader) and the copy of the object light selection that deferred draws restore. Both are
// copied whole into order-table entries, so they are plain values.
#pragma once

#include <cstdint>

struct RenderEffectGeometry;
struct RenderEffectReflections;

struct RenderEffect {
    enum : uint16_t { DRAW_AT_ONCE = 0x1, LAST_BUCKET = 0x2, FIRST_BUCKET = 0x4, NO_STENCIL = 0x8 };

    uint32_t kind = 0;
    uint32_t colour = 0;
    void* waving = nullptr;
    RenderEffectGeometry* geometry = nullptr;
    uint16_t flags = 0;
    int16_t bucketOffset = 0;
    RenderEffectReflections* reflections = nullptr;
    uint16_t depthBias = 0;
};

// The ranked lights of the object being drawn, as the device's per-pixel set-up reads them.
struct ObjectLightSelection {
    uint8_t ids[5] = {255, 255, 255, 255, 255};
    float weights[5] = {};
};
