// The objects a graphics device creates: textures (flat and cube), vertex and index buffers and
// surfaces. Every one keeps its contents in memory in its own format, so that the caller can
// lock and edit it at any time (the managed pool of the original); the backend copies what was
// changed to the graphics card before the next draw that uses it. Objects are reference
// counted: the creator holds one reference and gives it back with Release.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace plat {

class GfxResource;

// The device side of a resource: told when one goes away so that it can free its copy.
class GfxResourceOwner {
public:
    virtual void ResourceDestroyed(GfxResource* resource) = 0;

protected:
    ~GfxResourceOwner() = default;
};

// What a backend keeps with a resource (for OpenGL: the object name and what was uploaded).
struct GfxNativeData {
    uint32_t name = 0;
    uint32_t paletteNumber = 0xFFFFFFFFu;  // palette a P8 texture was expanded with
    uint32_t paletteStamp = 0;
    uint32_t samplerKey = 0xFFFFFFFFu;     // sampler settings last put on the texture object
    uint32_t allocatedSize = 0;            // bytes the card copy was created with
};

class GfxResource {
public:
    GfxResource(const GfxResource&) = delete;
    GfxResource& operator=(const GfxResource&) = delete;

    uint32_t AddRef() { return ++m_references; }
    // Gives back one reference and deletes the object with the last; returns what is left.
    uint32_t Release();
    ResourceType GetType() const { return m_type; }
    uint32_t GetPool() const { return m_pool; }
    uint32_t GetUsage() const { return m_usage; }

    // For backends only.
    GfxNativeData& Native() { return m_native; }
    GfxResourceOwner* Owner() const { return m_owner; }
    void DetachOwner() { m_owner = nullptr; }
    // Serial number, unique among the resources of the process (traces name resources by it).
    uint32_t Serial() const { return m_serial; }

protected:
    GfxResource(GfxResourceOwner* owner, ResourceType type, uint32_t usage, uint32_t pool);
    virtual ~GfxResource();

private:
    GfxResourceOwner* m_owner;
    ResourceType m_type;
    uint32_t m_usage;
    uint32_t m_pool;
    uint32_t m_references = 1;
    uint32_t m_serial;
    GfxNativeData m_native;
};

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

// A vertex or index buffer: plain bytes, with the range changed since the last upload.
class GfxBuffer : public GfxResource {
public:
    // Use GfxDevice::CreateVertexBuffer or CreateIndexBuffer.
    GfxBuffer(GfxResourceOwner* owner, ResourceType type, uint32_t length, uint32_t usage, uint32_t format,
              uint32_t fvf, uint32_t pool);

    // A size of 0 locks from the offset to the end. LOCK_READONLY leaves the buffer unchanged.
    GfxResult Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    GfxResult Unlock();
    GfxResult GetDesc(BufferDesc& desc) const;
    uint32_t GetLength() const { return static_cast<uint32_t>(m_data.size()); }
    uint32_t GetFormat() const { return m_format; }
    uint32_t GetFVF() const { return m_fvf; }

    // For backends.
    const uint8_t* Data() const { return m_data.data(); }
    bool IsDirty() const { return m_dirtyEnd > m_dirtyBegin; }
    uint32_t DirtyBegin() const { return m_dirtyBegin; }
    uint32_t DirtyEnd() const { return m_dirtyEnd; }
    void ClearDirty() { m_dirtyBegin = m_dirtyEnd = 0; }
    // Counts the locks that could change the contents (for caches of derived facts).
    uint32_t Generation() const { return m_generation; }

private:
    std::vector<uint8_t> m_data;
    uint32_t m_generation = 0;
    uint32_t m_format;
    uint32_t m_fvf;
    uint32_t m_dirtyBegin = 0, m_dirtyEnd = 0;
};
using GfxVertexBuffer = GfxBuffer;
using GfxIndexBuffer = GfxBuffer;

// The back buffer or the depth-stencil surface. They live on the card and cannot be locked.
class GfxSurface : public GfxResource {
public:
    GfxSurface(GfxResourceOwner* owner, uint32_t width, uint32_t height, uint32_t format, uint32_t usage);
    GfxResult GetDesc(SurfaceDesc& desc) const;

private:
    uint32_t m_width, m_height, m_format;
};

}  // namespace plat
