#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxResource.h"

namespace plat {

// The back buffer or the depth-stencil surface, which live on the card and cannot be locked; or
// an image surface (CreateImageSurface), kept in memory, which can be locked and copied into the
// render target.
class GfxSurface : public GfxResource {
public:
    GfxSurface(GfxResourceOwner* owner, uint32_t width, uint32_t height, uint32_t format, uint32_t usage);
    // An image surface of a colour format: width x height texels, zeroed.
    static GfxSurface* MakeImage(GfxResourceOwner* owner, uint32_t width, uint32_t height, uint32_t format);
    GfxResult GetDesc(SurfaceDesc& desc) const;
    // Image surfaces only: the whole surface, or the rectangle, which must lie inside it.
    GfxResult LockRect(LockedRect& locked, const Rect* rect, uint32_t flags);
    GfxResult UnlockRect();

    // For the device: whether this is an image surface, its rows and their pitch in bytes.
    bool IsImage() const { return m_image; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    uint32_t Pitch() const { return m_pitch; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Format() const { return m_format; }

private:
    uint32_t m_width, m_height, m_format;
    bool m_image = false;
    uint32_t m_pitch = 0;
    std::vector<uint8_t> m_pixels;
};

}  // namespace plat
