/*
 * Keeps every face and level of a texture in its own byte array and records per face which levels
 * were handed out for writing. Both LockRect forms end in Lock, which checks the request, finds
 * the address and sets the dirty bit. A backend reads the bits and LevelData, then calls
 * ClearDirty to start the next round of changes.
 */
#include "platform/gfx/GfxTexture.h"

#include "platform/gfx/GfxFormatInfo.h"

namespace plat {

GfxTexture::GfxTexture(GfxResourceOwner* owner, bool cube, uint32_t width, uint32_t height, uint32_t levels,
                       uint32_t usage, uint32_t format, uint32_t pool)
    : GfxResource(owner, cube ? RTYPE_CUBETEXTURE : RTYPE_TEXTURE, usage, pool),
      m_faces(cube ? 6 : 1),
      m_width(width),
      m_height(height),
      m_levels(levels),
      m_format(format) {
    m_data.resize(static_cast<size_t>(m_faces) * m_levels);
    for (uint32_t face = 0; face < m_faces; ++face) {
        for (uint32_t level = 0; level < m_levels; ++level) {
            m_data[Index(face, level)].assign(LevelSize(format, LevelWidth(level), LevelHeight(level)), 0);
        }
    }
    // Everything starts dirty, so even a texture that is never locked has its zeroed levels
    // reported as changed.
    MarkAllDirty();
}

// Each level halves the one before and stops at 1: a width of 64 gives 1 at level 6, and at level
// 7 the shift gives 0, which is raised to 1. The test against 32 avoids a shift by the full width
// of the type, which is undefined.
uint32_t GfxTexture::LevelWidth(uint32_t level) const {
    const uint32_t w = level < 32 ? m_width >> level : 0;
    return w ? w : 1;
}

uint32_t GfxTexture::LevelHeight(uint32_t level) const {
    const uint32_t h = level < 32 ? m_height >> level : 0;
    return h ? h : 1;
}

uint32_t GfxTexture::LevelPitchBytes(uint32_t level) const { return LevelPitch(m_format, LevelWidth(level)); }

const uint8_t* GfxTexture::LevelData(uint32_t face, uint32_t level) const {
    if (face >= m_faces || level >= m_levels) return nullptr;
    return m_data[Index(face, level)].data();
}

void GfxTexture::MarkAllDirty() {
    for (uint32_t face = 0; face < m_faces; ++face) {
        // Four levels give (1 << 4) - 1 = 0x000F. From 16 levels on the mask is full, which also
        // keeps the shift below 32.
        m_dirty[face] = static_cast<uint16_t>(m_levels >= 16 ? 0xFFFFu : (1u << m_levels) - 1);
    }
}

bool GfxTexture::AnyDirty() const {
    for (uint32_t face = 0; face < m_faces; ++face) {
        if (m_dirty[face]) return true;
    }
    return false;
}

void GfxTexture::ClearDirty() {
    for (uint16_t& bits : m_dirty) bits = 0;
}

GfxResult GfxTexture::GetLevelDesc(uint32_t level, SurfaceDesc& desc) const {
    if (level >= m_levels) return GFXERR_INVALIDCALL;
    desc = SurfaceDesc{};
    desc.format = m_format;
    desc.type = RTYPE_SURFACE;
    desc.usage = GetUsage();
    desc.pool = GetPool();
    desc.width = LevelWidth(level);
    desc.height = LevelHeight(level);
    desc.size = static_cast<uint32_t>(LevelSize(m_format, desc.width, desc.height));
    return GFX_OK;
}

GfxResult GfxTexture::Lock(uint32_t face, uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) {
    if (face >= m_faces || level >= m_levels) return GFXERR_INVALIDCALL;
    std::vector<uint8_t>& data = m_data[Index(face, level)];
    const uint32_t pitch = LevelPitchBytes(level);
    size_t offset = 0;
    if (rect) {
        const int32_t w = static_cast<int32_t>(LevelWidth(level));
        const int32_t h = static_cast<int32_t>(LevelHeight(level));
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > w || rect->bottom > h) {
            return GFXERR_INVALIDCALL;
        }
        if (IsCompressedFormat(m_format)) {
            // Compressed data is addressable only by whole 4x4 blocks, so the corner must sit on
            // one. Right and bottom may fall inside a block, as they must on levels smaller than 4
            // texels.
            if ((rect->left & 3) || (rect->top & 3)) return GFXERR_INVALIDCALL;
            // With a pitch of 128 and 8-byte blocks, left 8, top 4 gives 1 * 128 + 2 * 8 = 144.
            offset = static_cast<size_t>(rect->top / 4) * pitch +
                     static_cast<size_t>(rect->left / 4) * FormatBlockBytes(m_format);
        } else {
            offset = static_cast<size_t>(rect->top) * pitch +
                     static_cast<size_t>(rect->left) * FormatBytesPerTexel(m_format);
        }
    }
    locked.pitch = static_cast<int32_t>(pitch);
    locked.bits = data.data() + offset;
    // The whole level is marked, even for a small rectangle, and already at the lock, because
    // UnlockRect changes no state. Writes made through the pointer after a ClearDirty are
    // therefore not recorded; lock again first.
    if (!(flags & LOCK_READONLY) && level < 16) m_dirty[face] = static_cast<uint16_t>(m_dirty[face] | 1u << level);
    return GFX_OK;
}

GfxResult GfxTexture::LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) {
    return Lock(0, level, locked, rect, flags);
}

GfxResult GfxTexture::UnlockRect(uint32_t level) { return level < m_levels ? GFX_OK : GFXERR_INVALIDCALL; }

GfxResult GfxTexture::LockRect(uint32_t face, uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) {
    return Lock(face, level, locked, rect, flags);
}

GfxResult GfxTexture::UnlockRect(uint32_t face, uint32_t level) {
    return face < m_faces && level < m_levels ? GFX_OK : GFXERR_INVALIDCALL;
}

}  // namespace plat
