#include "shell/gui/GUIInput.h"

#include "Core/Clock.h"

int CGUIInput::Poll() {
    // The game sets the poll function before the first update; until then no input is held.
    if (!m_poll || !m_poll(m_index)) {
        m_lastFire = 0;
        m_held = false;
        return 0;
    }
    const uint32_t now = g_pRealClock ? g_pRealClock->GetMilliseconds() : 0;
    // A new press fires at once, whatever the clock reads; 64-bit so that a fire time near the
    // top of the clock's range cannot wrap into an early repeat.
    if (m_held && static_cast<uint64_t>(now) < static_cast<uint64_t>(m_lastFire) + kRepeatMs) return 0;
    m_held = true;
    m_lastFire = now;
    return 1;
}
