#include "platform/gfx/GfxSurface.h"

namespace plat {

GfxSurface::GfxSurface(GfxResourceOwner* owner, uint32_t width, uint32_t height, uint32_t format, uint32_t usage)
    : GfxResource(owner, RTYPE_SURFACE, usage, POOL_DEFAULT), m_width(width), m_height(height), m_format(format) {}

GfxResult GfxSurface::GetDesc(SurfaceDesc& desc) const {
    desc = SurfaceDesc{};
    desc.format = m_format;
    desc.type = RTYPE_SURFACE;
    desc.usage = GetUsage();
    desc.pool = POOL_DEFAULT;
    desc.width = m_width;
    desc.height = m_height;
    return GFX_OK;
}

}  // namespace plat
