// How intense the interactive music is: a level from 0 to 3.9 (intensity 1.0 to 4.9) that falls
// back by 0.1 a second unless held. The music source picks its next segment by the whole part.
#pragma once

#include <cstdint>

class CMusicIntensity {
public:
    CMusicIntensity() { Reset(); }
    float Get() const { return m_level + 1.0f; }
    // Stored as given; the next update clamps it.
    void Set(float intensity) { m_level = intensity - 1.0f; }
    void Reset() {
        m_level = 0.0f;
        m_hold = 0;
        for (uint32_t& word : m_words) word = 0;
    }
    void SetHold(bool hold) { m_hold = hold ? 1 : 0; }
    bool IsHeld() const { return m_hold != 0; }
    // Lets the level fall by 0.1 a second unless held, within 0 to 3.9.
    void Update(float frameSeconds) {
        if (!m_hold) m_level -= frameSeconds * 0.1f;
        if (!(m_level >= 0.0f)) m_level = 0.0f;  // also a level that is no number
        if (m_level > 3.9f) m_level = 3.9f;
    }

private:
    float m_level = 0.0f;
    uint8_t m_hold = 0;
    uint32_t m_words[10] = {};
};
