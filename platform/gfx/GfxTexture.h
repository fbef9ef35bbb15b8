#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxResource.h"

namespace plat {

// A flat texture (one face) or a cube texture (six faces), each face a chain of levels.
class GfxTexture : public GfxResource {
public:
    // Use GfxDevice::CreateTexture or CreateCubeTexture; the sizes are checked there.
    GfxTexture(GfxResourceOwner* owner, bool cube, uint32_t width, uint32_t height, uint32_t levels,
               uint32_t usage, uint32_t format, uint32_t pool);

    bool IsCube() const { return m_faces == 6; }
    uint32_t GetLevelCount() const { return m_levels; }
    uint32_t GetFormat() const { return m_format; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    GfxResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) const;
    // The level's memory; a rectangle (texel units, block-aligned for compressed formats) gives
    // the address of its first texel. Marks the level changed unless LOCK_READONLY is given.
    GfxResult LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags);
    GfxResult UnlockRect(uint32_t level);
    // The cube texture's forms, with the face first.
    GfxResult LockRect(uint32_t face, uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags);
    GfxResult UnlockRect(uint32_t face, uint32_t level);

    // For backends: level contents and the levels changed since the last upload.
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    const uint8_t* LevelData(uint32_t face, uint32_t level) const;
    uint32_t LevelPitchBytes(uint32_t level) const;
    uint32_t FaceCount() const { return m_faces; }
    // Bit per changed level of the face (textures have at most 16 levels).
    uint16_t DirtyLevels(uint32_t face) const { return face < 6 ? m_dirty[face] : 0; }
    bool AnyDirty() const;
    void ClearDirty();
    void MarkAllDirty();

private:
    size_t Index(uint32_t face, uint32_t level) const { return face * m_levels + level; }
    GfxResult Lock(uint32_t face, uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags);

    uint32_t m_faces;
    uint32_t m_width, m_height, m_levels, m_format;
    std::vector<std::vector<uint8_t>> m_data;
    uint16_t m_dirty[6] = {};
};

}  // namespace plat
