// The render-state cache: the value last sent for each render state, so that a state reaches
// the graphics device only when it changes. Indexed by the render-state number.
#pragma once

#include <cstdint>

class CStateCache {
public:
    static constexpr uint32_t kStateCount = 171;
    // A value no state takes, so that the next set of every state is sent.
    static constexpr uint32_t kUnknown = 0xDEADFACE;

    CStateCache() { Reset(); }

    void Reset();
    // Every entry becomes its bitwise complement, so that the next set of each state differs
    // from the cache even when the caller asks for the value the device held before a reset.
    void Invert();
    // The cached value (kUnknown for a number outside the cache).
    uint32_t Get(uint32_t state) const { return state < kStateCount ? m_values[state] : kUnknown; }
    // Stores the value; true when it differs from the cache and must be sent. States outside
    // the cache are never cached: always true.
    bool Update(uint32_t state, uint32_t value) {
        if (state >= kStateCount) return true;
        if (m_values[state] == value) return false;
        m_values[state] = value;
        return true;
    }

private:
    uint32_t m_values[kStateCount];
};
