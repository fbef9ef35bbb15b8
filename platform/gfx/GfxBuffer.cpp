/*
 * Keeps a vertex or index buffer's bytes in memory, hands out pointers straight into them, and
 * records which range a backend has to upload.
 */
#include "platform/gfx/GfxBuffer.h"

namespace plat {

GfxBuffer::GfxBuffer(GfxResourceOwner* owner, ResourceType type, uint32_t length, uint32_t usage, uint32_t format,
                     uint32_t fvf, uint32_t pool)
    : GfxResource(owner, type, usage, pool), m_data(length, 0), m_format(format), m_fvf(fvf) {
    // The whole buffer starts as changed, so the first upload covers all of it.
    m_dirtyBegin = 0;
    m_dirtyEnd = length;
}

GfxResult GfxBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (!data) return GFXERR_INVALIDCALL;
    const uint32_t length = GetLength();
    if (offset > length) return GFXERR_INVALIDCALL;
    if (size == 0) size = length - offset;
    // Compared by subtraction because offset + size could overflow 32 bits; offset <= length is
    // already certain here.
    if (size > length - offset) return GFXERR_INVALIDCALL;
    *data = m_data.data() + offset;
    if (!(flags & LOCK_READONLY) && size > 0) {
        ++m_generation;
        if (m_dirtyEnd <= m_dirtyBegin) {
            m_dirtyBegin = offset;
            m_dirtyEnd = offset + size;
        } else {
            // One range covers all changes: 10-20 and then 40-50 become 10-50, including the
            // unchanged bytes between.
            if (offset < m_dirtyBegin) m_dirtyBegin = offset;
            if (offset + size > m_dirtyEnd) m_dirtyEnd = offset + size;
        }
    }
    return GFX_OK;
}

// Nothing is left to do, since Lock has already noted the range.
GfxResult GfxBuffer::Unlock() { return GFX_OK; }

GfxResult GfxBuffer::GetDesc(BufferDesc& desc) const {
    desc = BufferDesc{};
    desc.format = m_format;
    desc.type = GetType();
    desc.usage = GetUsage();
    desc.pool = GetPool();
    desc.size = GetLength();
    desc.fvf = m_fvf;
    return GFX_OK;
}

}  // namespace plat
