#include "platform/gfx/GfxResource.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<uint32_t> g_nextSerial{1};
}

GfxResource::GfxResource(GfxResourceOwner* owner, ResourceType type, uint32_t usage, uint32_t pool)
    : m_owner(owner), m_type(type), m_usage(usage), m_pool(pool), m_serial(g_nextSerial++) {}

GfxResource::~GfxResource() = default;

uint32_t GfxResource::Release() {
    if (m_references == 0) return 0;
    const uint32_t left = --m_references;
    if (left == 0) {
        // The owner frees the card copy while the object is still whole.
        if (m_owner) m_owner->ResourceDestroyed(this);
        delete this;
    }
    return left;
}

}  // namespace plat
