/*
 * Nested timers share one depth counter, so only the scope that finds it at zero, inside a timed
 * frame, reads the clock and reports.
 */
#include "player/PlayerShareTimer.h"

#include "player/LevelTable.h"

namespace playersharetimer {

int g_depth = 0;

}  // namespace playersharetimer

PlayerShareTimer::PlayerShareTimer() : m_outermost(playersharetimer::g_depth == 0 && InTimedFrame()) {
    ++playersharetimer::g_depth;
    if (!m_outermost) return;
    m_levelAtStart = LevelCallNsSoFar();
    m_start = FrameClockNs();
}

PlayerShareTimer::~PlayerShareTimer() {
    --playersharetimer::g_depth;
    if (!m_outermost) return;
    const int64_t elapsed = FrameClockNs() - m_start;
    // With 900 ns elapsed and 200 of them in level calls, 700 are added.
    AddPlayerShareNs(elapsed - (LevelCallNsSoFar() - m_levelAtStart));
}
