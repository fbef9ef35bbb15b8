// The base of every object a graphics device creates. Objects are reference counted: the
// creator holds one reference and gives it back with Release. Each keeps its contents in memory
// in its own format, so that the caller can lock and edit it at any time (the managed pool of
// the original); the backend copies what was changed to the graphics card before the next draw
// that uses it.
#pragma once

#include <cstdint>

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

}  // namespace plat
