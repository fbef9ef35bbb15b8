// The render-effect record that the world's render-effects file gives an instance and that the
// mesh draws take along (copied whole into deferred order-table entries). The world environment
// builds these; the renderer only reads them.
#pragma once

#include <cstdint>

class CTexturePage;
namespace plat {
class GfxBuffer;
}

// Geometry drawn in place of a mesh part's own.
struct RenderEffectGeometry {
    uint32_t isStrip = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    plat::GfxBuffer* vertexBuffer = nullptr;
    plat::GfxBuffer* indexBuffer = nullptr;
};

// Reflection pages per texture: entry i applies to mesh parts whose page is pages[i] (a single
// entry applies to every part).
struct RenderEffectReflections {
    CTexturePage** pages = nullptr;
    CTexturePage** reflections = nullptr;
    float* amounts = nullptr;
    uint32_t count = 0;
};

struct RenderEffect {
    enum : uint16_t {
        FLAG_DRAW_AT_ONCE = 0x1,
        FLAG_LAST_BUCKET = 0x2,
        FLAG_FIRST_BUCKET = 0x4,
        FLAG_STENCIL_OFF = 0x8,
    };
    // Kinds that are also shader modes.
    static constexpr uint32_t KIND_FADE = 24;
    static constexpr uint32_t KIND_ADDITIVE = 25;

    uint32_t kind = 0;
    uint32_t colour = 0xFFFFFFFFu;
    const void* waving = nullptr;
    const RenderEffectGeometry* geometry = nullptr;
    uint16_t flags = 0;
    int16_t bucketOffset = 0;
    const RenderEffectReflections* reflections = nullptr;
    uint16_t depthBias = 0;
};
