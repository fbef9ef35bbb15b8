// The parts of a render effect that the world's render-effects reader builds and the mesh draws
// read: geometry drawn in place of a mesh part's own, and reflection pages per texture. The
// record itself is render/RenderEffect.h.
#pragma once

#include <cstdint>

#include "render/RenderEffect.h"

class CTexturePage;
namespace plat {
class GfxBuffer;
}

struct RenderEffectGeometry {
    uint32_t isStrip = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    plat::GfxBuffer* vertexBuffer = nullptr;
    plat::GfxBuffer* indexBuffer = nullptr;
};

// Entry i applies to mesh parts whose page is pages[i]; a single entry applies to every part.
struct RenderEffectReflections {
    CTexturePage** pages = nullptr;
    CTexturePage** reflections = nullptr;
    float* amounts = nullptr;
    uint32_t count = 0;
};

// Render-effect kinds that are also shader modes.
constexpr uint32_t kRenderEffectFade = 24;
constexpr uint32_t kRenderEffectAdditive = 25;
