#include "shell/gui/GUIInput.h"

#include "Core/Clock.h"

int CGUIInput::Poll() {
    // The game sets the poll function before the first update; until then no input is held.
    if (!m_poll || !m_poll(m_index)) {
        m_lastFire = 0;
        return 0;
    }
    const uint32_t now = g_pRealClock ? g_pRealClock->GetMilliseconds() : 0;
    // 64-bit sum: a fire time near the top of the clock's range must not wrap into a repeat.
    if (m_lastFire != 0 && static_cast<uint64_t>(now) < static_cast<uint64_t>(m_lastFire) + kRepeatMs) return 0;
    // 0 stands for "released", so a press at clock time 0 is kept as 1.
    m_lastFire = now ? now : 1;
    return 1;
}
