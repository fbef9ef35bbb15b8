#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxResource.h"

namespace plat {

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
    // For the device: the index range last checked in this buffer and what it held, so that
    // a mesh drawn every frame is scanned once.
    struct IndexScan {
        uint32_t generation = 0xFFFFFFFFu, start = 0, count = 0, lowest = 0, highest = 0;
    };
    IndexScan& LastIndexScan() { return m_scan; }

private:
    std::vector<uint8_t> m_data;
    uint32_t m_generation = 0;
    IndexScan m_scan;
    uint32_t m_format;
    uint32_t m_fvf;
    uint32_t m_dirtyBegin = 0, m_dirtyEnd = 0;
};
using GfxVertexBuffer = GfxBuffer;
using GfxIndexBuffer = GfxBuffer;

}  // namespace plat
