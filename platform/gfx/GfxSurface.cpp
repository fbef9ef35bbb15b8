/*
 * Builds the two kinds of surface and describes and locks them; m_image separates image surfaces,
 * which own a byte array, from card surfaces, whose array stays empty and whose locks are refused.
 */
#include "platform/gfx/GfxSurface.h"

#include "platform/gfx/GfxFormatInfo.h"

namespace plat {

GfxSurface::GfxSurface(GfxResourceOwner* owner, uint32_t width, uint32_t height, uint32_t format, uint32_t usage)
    : GfxResource(owner, RTYPE_SURFACE, usage, POOL_DEFAULT), m_width(width), m_height(height), m_format(format) {}

GfxSurface* GfxSurface::MakeImage(GfxResourceOwner* owner, uint32_t width, uint32_t height, uint32_t format) {
    auto* surface = new GfxSurface(owner, width, height, format, 0);
    surface->m_image = true;
    surface->m_pitch = width * FormatBytesPerTexel(format);
    surface->m_pixels.assign(static_cast<size_t>(surface->m_pitch) * height, 0);
    return surface;
}

GfxResult GfxSurface::GetDesc(SurfaceDesc& desc) const {
    desc = SurfaceDesc{};
    desc.format = m_format;
    desc.type = RTYPE_SURFACE;
    desc.usage = GetUsage();
    // The base class was given POOL_DEFAULT for both kinds, so only this description, not GetPool,
    // reports an image surface as system memory.
    desc.pool = m_image ? POOL_SYSTEMMEM : POOL_DEFAULT;
    desc.width = m_width;
    desc.height = m_height;
    desc.size = static_cast<uint32_t>(m_pixels.size());
    return GFX_OK;
}

GfxResult GfxSurface::LockRect(LockedRect& locked, const Rect* rect, uint32_t) {
    if (!m_image) return GFXERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > static_cast<int32_t>(m_width) || rect->bottom > static_cast<int32_t>(m_height)) {
            return GFXERR_INVALIDCALL;
        }
        // At 4 bytes a texel and 64 texels a row the pitch is 256, so left 3, top 2 gives 2 * 256
        // + 3 * 4 = 524.
        offset = static_cast<size_t>(rect->top) * m_pitch + static_cast<size_t>(rect->left) * FormatBytesPerTexel(m_format);
    }
    locked.pitch = static_cast<int32_t>(m_pitch);
    locked.bits = m_pixels.data() + offset;
    return GFX_OK;
}

GfxResult GfxSurface::UnlockRect() { return m_image ? GFX_OK : GFXERR_INVALIDCALL; }

}  // namespace plat
