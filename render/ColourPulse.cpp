/*
 * Runs two timers from the caller's clock: one spaces random colour changes, the other alternates
 * active phases with pauses. Colours change at random only while ACTIVE is set, and both timers
 * start at zero in Init.
 */
#include "render/ColourPulse.h"

#include "Core/CrtRandom.h"

void CColourPulse::Init(const CColour& first, const CColour& second, float interval, float activeLength,
                        float pauseLength, uint32_t flags)
{
    m_first = first;
    m_second = second;
    m_interval = interval;
    m_activeLength = activeLength;
    m_pauseLength = pauseLength;
    m_flags = flags;
    m_lastChange = 0.0f;
    m_phaseStart = 0.0f;
}

const CColour& CColourPulse::GetColour() const
{
    if (m_flags & BLEND) return m_blend;
    return (m_flags & SECOND_CURRENT) ? m_second : m_first;
}

int CColourPulse::Update(float now)
{
    int changed = 0;
    if ((m_flags & ACTIVE) && now - m_lastChange >= m_interval) {
        const int r = CrtRand() & 0xFF;
        if (m_flags & BLEND) {
            // The random byte becomes a blend factor from 0 to 1, both ends included.
            m_first.Lerp(m_blend, m_second, static_cast<float>(r) / 255.0f);
            m_lastChange = now;
            changed = 1;
        } else if (r > 128) {
            // 127 of the 256 values pass. A failed draw leaves m_lastChange alone, so the next
            // Update draws again without waiting another interval.
            m_flags ^= SECOND_CURRENT;
            m_lastChange = now;
            changed = 1;
        }
    }
    if (m_flags & ACTIVE) {
        if (now - m_phaseStart >= m_activeLength) {
            m_flags &= ~ACTIVE;
            if (m_flags & PAUSE_FIRST) {
                m_flags &= ~SECOND_CURRENT;
            } else {
                m_flags |= SECOND_CURRENT;
            }
            m_phaseStart = now;
            return 1;
        }
    } else if (now - m_phaseStart >= m_pauseLength) {
        m_flags |= ACTIVE;
        m_phaseStart = now;
        return 1;
    }
    return changed;
}
