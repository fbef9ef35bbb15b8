// Keeps back up to 32 environment instances that asked to be drawn after the opaque pass and
// draws them just before the order table, in the order they were queued.
#pragma once

#include <cstdint>

class CEnvInstance;

class CLateRenderer {
public:
    static constexpr int kCapacity = 32;

    CLateRenderer();
    ~CLateRenderer();
    CLateRenderer(const CLateRenderer&) = delete;
    CLateRenderer& operator=(const CLateRenderer&) = delete;

    // Dropped silently when 32 are queued already.
    void Add(CEnvInstance* instance, uint32_t crossing);
    void Render();
    int IsRendering() const { return m_rendering; }
    int GetCount() const { return m_count; }

private:
    struct Entry {
        uint32_t crossing = 0;
        CEnvInstance* instance = nullptr;
    };
    int m_rendering = 0;
    int m_count = 0;
    int m_capacity = kCapacity;
    Entry* m_entries = nullptr;
};
