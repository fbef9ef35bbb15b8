#pragma once

#include <cstdint>

#include "platform/gfx/GfxResource.h"

namespace plat {

// The back buffer or the depth-stencil surface. They live on the card and cannot be locked.
class GfxSurface : public GfxResource {
public:
    GfxSurface(GfxResourceOwner* owner, uint32_t width, uint32_t height, uint32_t format, uint32_t usage);
    GfxResult GetDesc(SurfaceDesc& desc) const;

private:
    uint32_t m_width, m_height, m_format;
};

}  // namespace plat
