// A colour that flickers or blends between two colours at an interval, with active phases and
// pauses; lights pulse with it.
#pragma once

#include <cstdint>

#include "render/Colour.h"

class CColourPulse {
public:
    enum : uint32_t {
        TOGGLE = 0x1,          // also the mode when neither mode bit is set
        BLEND = 0x2,
        PAUSE_FIRST = 0x4,     // during the pause the first colour stands
        SECOND_CURRENT = 0x8,  // toggle mode: the second colour is shown
        ACTIVE = 0x10,
    };

    void Init(const CColour& first, const CColour& second, float interval, float activeLength, float pauseLength,
              uint32_t flags);
    const CColour& GetColour() const;
    // now in seconds; 1 when the current colour or the phase changed.
    int Update(float now);

    uint32_t Flags() const { return m_flags; }

private:
    float m_lastChange = 0.0f;
    uint32_t m_flags = 0;
    float m_interval = 0.0f;
    float m_phaseStart = 0.0f;
    float m_activeLength = 0.0f;
    float m_pauseLength = 0.0f;
    CColour m_first;
    CColour m_second;
    CColour m_blend;
};
